// bench_startup: the time from starting tellarc.exe to its idle, visible
// main frame, beside a bare program that shows one window, in one run: an
// empty start (/B) and a start that restores 20 channel windows from the
// program's desktop file, their channel files naming the loopback exchange
// emulator that runs in this process.
// The splash keeps a start for at least a second, so it is switched off for
// the run and put back after; so is the desktop file.
// bench_startup [ROUNDS [FOLDER]]: with FOLDER, the tellarc.exe of another
// build there (with its libraries and plug-ins) starts in each round too,
// after this build's, so old and new are timed alternately under one load.
#include <winsock2.h>
#include <windows.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "benchphase.h"
#include "cfgvault.h"
#include "desktoprec.h"
#include "mmlemu.h"
#include "pxprop.h"
#include "setfiles.h"
#include "startup.h"

namespace {

const char kEnableKey[] = "SOFTWARE\\Norvalis\\Tellarc\\7.2\\Enable";
const unsigned kChannels = 20;
// Generous: the emulated test machine is many times slower than native Wine.
const DWORD kDeadline = 600000;

double Elapsed(const LARGE_INTEGER& start) {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return (now.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart;
}

struct TFind {
  DWORD process;
  const char* cls;
  HWND found;
  bool visible;
};

BOOL CALLBACK FindWindowOf(HWND wnd, LPARAM arg) {
  TFind* find = (TFind*)arg;
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  char cls[64] = "";
  GetClassNameA(wnd, cls, sizeof cls);
  if (pid == find->process && !strcmp(cls, find->cls)) {
    find->found = wnd;
    find->visible = IsWindowVisible(wnd) != 0;
    if (find->visible) return FALSE;
  }
  return TRUE;
}

// The channel windows among the frame's MDI children. Walking every
// window below the frame and asking each its class cost the server more
// requests at each look, every millisecond, than the program's start did:
// the program measured waited behind them.
unsigned CountChannels(HWND frame) {
  HWND client = FindWindowExA(frame, nullptr, "MDICLIENT", nullptr);
  unsigned count = 0;
  for (HWND child = nullptr; client && (child = FindWindowExA(client, child, "QvChannel", nullptr));) ++count;
  return count;
}

// Milliseconds from the start of a process to each mark; -1 for a mark that
// did not come.
struct TStart {
  double window = -1;   // its window exists, shown or not
  double idle = -1;     // the window is visible and the program waits for input
  double first = -1;    // the first channel window
  double all = -1;      // every channel window wanted
};

// Starts the command and waits for its window of that class to be visible
// with the program idle and, when channels are wanted, for that many
// channel windows in it; then closes it.
TStart TimeStart(const std::string& command, const char* cls, unsigned channels) {
  TStart marks;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  std::string line = command;
  LARGE_INTEGER start;
  QueryPerformanceCounter(&start);
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return marks;
  TFind find = {process.dwProcessId, cls, nullptr, false};
  unsigned look = 0;
  for (DWORD begun = GetTickCount(); GetTickCount() - begun < kDeadline; ++look) {
    if (!find.visible) {
      find.found = nullptr;
      EnumWindows(FindWindowOf, (LPARAM)&find);
    }
    if (find.found && marks.window < 0) marks.window = Elapsed(start);
    if (find.visible && marks.idle < 0 && WaitForInputIdle(process.hProcess, 0) == 0) marks.idle = Elapsed(start);
    // The channels are counted every fourth look (a mark up to 4 ms late on
    // a restore of about a second): a count is a request per window, and
    // counting twenty windows every millisecond made the server serve the
    // benchmark as much as the program it times.
    if (find.found && channels && marks.all < 0 && look % 4 == 0) {
      unsigned count = CountChannels(find.found);
      if (count && marks.first < 0) marks.first = Elapsed(start);
      if (count >= channels) marks.all = Elapsed(start);
    }
    if (marks.idle >= 0 && (!channels || marks.all >= 0)) break;
    if (WaitForSingleObject(process.hProcess, 1) == WAIT_OBJECT_0) break;
  }
  if (find.found) PostMessageA(find.found, WM_CLOSE, 0, 0);
  // A program that does not end is stopped: its channel reservations die
  // with it, and the desktop file is written afresh before each start.
  if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, 30000);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return marks;
}

double Median(std::vector<double> values) {
  values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }), values.end());
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
}

void PutText(TPropList& list, const GUID& guid, unsigned index, const std::string& text) {
  list.Set(&guid, index, text.c_str(), (unsigned)text.size() + 1);
}

// A channel file that names the emulator; returns the channel's identifier.
std::string WriteChannelFile(const std::string& path, const std::string& name, int port) {
  TPropList list("CHN", 256);
  PutText(list, GUID_NC_NAME, 0, name);
  PutText(list, GUID_NC_CHANNEL_ID, NCPROP_FILENAME, path);
  std::string identifier = path + ";127.0.0.1;" + std::to_string(port);
  PutText(list, GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, identifier);
  NCDRIVERSEL protocol = {};
  strcpy(protocol.DriverFile, "telnet.prt");
  list.Set(&GUID_NC_PROTOCOL, 0, &protocol, sizeof protocol);
  PutText(list, GUID_NC_PROTOCOL_DATA, 0, "telnet.host=\"127.0.0.1\",telnet.port=\"" + std::to_string(port) + "\"");
  NCDRIVERSEL target = {};
  strcpy(target.DriverFile, "tgtravix.trg");
  list.Set(&GUID_NC_TARGET_TYPE, 0, &target, sizeof target);
  return list.Write(path.c_str(), 0) ? identifier : std::string();
}

// The program's desktop file as it was, with the channels' records and
// their open identities over it.
bool WriteDesktop(const std::string& path, const std::vector<std::string>& identities,
                  const std::vector<std::string>& files) {
  TPropList desktop("DSK", QV_LIST_VERSION);
  desktop.Read(path.c_str(), QV_OLDEST_VERSION);
  LONG version = QV_DESKTOP_VERSION;
  desktop.Set(&GUID_QV_DESKTOP_VERSION, 0, &version, sizeof version);
  for (unsigned n = 1; n <= 100; ++n) desktop.Set(&GUID_QV_OPEN_CHANNEL_ID, n, nullptr, 0);
  for (unsigned i = 0; i < identities.size(); ++i) {
    unsigned number = i + 1;
    const std::string& id = identities[i];
    std::vector<BYTE> record = BuildChannelDesktopRecord(("emu " + std::to_string(number)).c_str(), 0, 0,
                                                         files[i].c_str(), id.c_str(), (unsigned)id.size() + 1);
    desktop.Set(&GUID_QV_DESKTOP_CHANNEL, number, record.data(), (unsigned)record.size());
    PutText(desktop, GUID_QV_OPEN_CHANNEL_ID, number, id);
  }
  return desktop.Write(path.c_str(), 0) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? atoi(argv[1]) : 5;
  if (rounds < 1) rounds = 1;
  char folder[MAX_PATH];
  GetModuleFileNameA(nullptr, folder, sizeof folder);
  *strrchr(folder, '\\') = 0;
  std::string bare = std::string("\"") + folder + "\\bench_barewin.exe\"";
  std::string program = std::string("\"") + folder + "\\tellarc.exe\"";
  std::string tellarc = program + " /B";
  std::string other = argc > 2 ? std::string("\"") + argv[2] + "\\tellarc.exe\"" : std::string();
  if (!other.empty() && GetFileAttributesA(other.substr(1, other.size() - 2).c_str()) == INVALID_FILE_ATTRIBUTES) {
    printf("no tellarc.exe in %s\n", argv[2]);
    return 1;
  }

  HKEY key;
  DWORD old = 1, size = sizeof old, type = 0;
  bool had = false;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kEnableKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
      ERROR_SUCCESS) {
    had = RegQueryValueExA(key, "SplashScreen", nullptr, &type, (BYTE*)&old, &size) == ERROR_SUCCESS;
    DWORD off = 0;
    RegSetValueExA(key, "SplashScreen", 0, REG_DWORD, (const BYTE*)&off, sizeof off);
  }
  // The desktop file where the program looks for it, kept aside before
  // any start writes it, to be put back (or removed) after the run.
  NameSettingsFiles("");
  std::string desktopPath = DesktopFileName;
  std::string saved = desktopPath + ".bench-saved";
  bool hadDesktop = GetFileAttributesA(desktopPath.c_str()) != INVALID_FILE_ATTRIBUTES &&
                    CopyFileA(desktopPath.c_str(), saved.c_str(), FALSE);

  // The first start of each warms the caches and is not counted; it also
  // lets the program make its folders as a first start does.
  TimeStart(bare, "BareBenchWin", 0);
  TimeStart(tellarc, QV_FRAME_CLASS, 0);
  if (!other.empty()) TimeStart(other + " /B", QV_FRAME_CLASS, 0);

  TMmlEmulator emulator;
  std::vector<std::string> identities, files;
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string channelFolder = std::string(temp) + "bench_startup_" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(channelFolder.c_str(), nullptr);
  bool restorable = emulator.Start() != 0;
  for (unsigned n = 1; restorable && n <= kChannels; ++n) {
    std::string file = channelFolder + "\\emu" + std::to_string(n) + ".chn";
    std::string id = WriteChannelFile(file, "emu " + std::to_string(n), emulator.Port());
    if (id.empty()) restorable = false;
    identities.push_back(id);
    files.push_back(file);
  }
  if (restorable) restorable = WriteDesktop(desktopPath, identities, files);
  if (restorable) TimeStart(program, QV_FRAME_CLASS, kChannels);

  std::vector<double> bareTimes, emptyTimes, idleTimes, allTimes, windowTimes, firstTimes, otherEmpty, otherRestored;
  for (int i = 0; i < rounds; ++i) {
    PhaseBegin("bare-window");
    bareTimes.push_back(TimeStart(bare, "BareBenchWin", 0).idle);
    PhaseEnd("bare-window", 1, "start");
    PhaseBegin("tellarc-empty");
    emptyTimes.push_back(TimeStart(tellarc, QV_FRAME_CLASS, 0).idle);
    PhaseEnd("tellarc-empty", 1, "start");
    if (!other.empty()) {
      PhaseBegin("other-empty");
      otherEmpty.push_back(TimeStart(other + " /B", QV_FRAME_CLASS, 0).idle);
      PhaseEnd("other-empty", 1, "start");
    }
    if (restorable && WriteDesktop(desktopPath, identities, files)) {
      PhaseBegin("tellarc-restored");
      TStart marks = TimeStart(program, QV_FRAME_CLASS, kChannels);
      PhaseEnd("tellarc-restored", 1, "start");
      idleTimes.push_back(marks.idle);
      allTimes.push_back(marks.all);
      windowTimes.push_back(marks.window);
      firstTimes.push_back(marks.first);
    }
    if (!other.empty() && restorable && WriteDesktop(desktopPath, identities, files)) {
      PhaseBegin("other-restored");
      TStart marks = TimeStart(other, QV_FRAME_CLASS, kChannels);
      PhaseEnd("other-restored", 1, "start");
      otherRestored.push_back(std::max(marks.idle, marks.all));
    }
  }

  if (had)
    RegSetValueExA(key, "SplashScreen", 0, REG_DWORD, (const BYTE*)&old, sizeof old);
  else
    RegDeleteValueA(key, "SplashScreen");
  RegCloseKey(key);
  if (hadDesktop)
    MoveFileExA(saved.c_str(), desktopPath.c_str(), MOVEFILE_REPLACE_EXISTING);
  else
    DeleteFileA(desktopPath.c_str());
  for (const std::string& file : files) DeleteFileA(file.c_str());
  RemoveDirectoryA(channelFolder.c_str());

  double b = Median(bareTimes), e = Median(emptyTimes);
  printf("bare window program : %8.1f ms (median of %d)\n", b, rounds);
  printf("tellarc, no channels: %8.1f ms\n", e);
  if (b > 0 && e > 0) printf("ratio empty/bare    : %8.2f (goal at most 1.50)\n", e / b);
  double oe = Median(otherEmpty);
  if (!other.empty()) {
    printf("other build, empty  : %8.1f ms (%s)\n", oe, argv[2]);
    if (b > 0 && oe > 0) printf("other empty/bare    : %8.2f\n", oe / b);
  }
  double idle = Median(idleTimes), all = Median(allTimes), window = Median(windowTimes), first = Median(firstTimes);
  if (!restorable) {
    printf("restored channels   : not measured: the emulator, channel files or desktop file %s could not be set up\n",
           desktopPath.c_str());
    return 1;
  }
  printf("restored, idle frame: %8.1f ms (%u channels from %s)\n", idle, kChannels, desktopPath.c_str());
  printf("restored, %u windows: %8.1f ms\n", kChannels, all);
  double restored = std::max(idle, all);
  if (b > 0 && restored > 0) printf("ratio restored/bare : %8.2f\n", restored / b);
  double otherRestoredTime = Median(otherRestored);
  if (!other.empty() && b > 0 && otherRestoredTime > 0)
    printf("other build restored: %8.1f ms (ratio to bare %.2f)\n", otherRestoredTime, otherRestoredTime / b);
  if (window > 0 && first > 0 && all > 0 && restored > 0) {
    // The marks of the restored start split it into the program's own start
    // up to its frame, the channels one after another, and what follows.
    double perChannel = kChannels > 1 ? (all - first) / (kChannels - 1) : 0;
    double before = std::max(0.0, first - perChannel);
    double opening = all - before;
    double after = restored - all;
    printf("restored start marks: frame window %.1f ms, first channel %.1f ms, last channel %.1f ms, idle %.1f ms\n",
           window, first, all, idle);
    printf("restored start parts: start before the channels %.1f ms, opening %u channels %.1f ms (%.1f ms each), "
           "after the last channel %.1f ms\n",
           before, kChannels, opening, perChannel, after);
    if (e > 0) printf("restored minus empty: %8.1f ms (%.1f ms a channel)\n", restored - e, (restored - e) / kChannels);
    const char* bound = opening >= before && opening >= after ? "opening the channels one by one in the frame's thread"
                        : before >= after                     ? "the program's own start before the channels"
                                                              : "the work after the last channel window";
    printf("restored start bound: %s (%.0f%% of it)\n", bound,
           100.0 * std::max(opening, std::max(before, after)) / restored);
  } else {
    printf("restored channels   : incomplete: not every channel window came within the deadline\n");
  }
  return b > 0 && e > 0 && idle > 0 && all > 0 ? 0 : 1;
}
