// The command line as real processes: tellarc.exe started with a channel
// file opens that channel without the desktop's (/B), and a second start
// hands its command line over to the running frame, which opens the
// channel named in it. The channel files name the loopback emulator.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <string>

#include "apptest.h"
#include "mmlemu.h"
#include "pxtest_dir.h"
#include "regset.h"
#include "regutil.h"
#include "startup.h"

namespace {

// Wine starts programs slowly in an emulated machine.
const DWORD kDeadline = 600000;

std::string Bin(const char* file) {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  *strrchr(path, '\\') = 0;
  return std::string(path) + "\\" + file;
}

class TProgram {
 public:
  explicit TProgram(const std::string& arguments) {
    std::string command = "\"" + Bin("tellarc.exe") + "\" " + arguments;
    STARTUPINFOA start = {sizeof start};
    started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process);
  }
  ~TProgram() {
    if (!started) return;
    // Ended without closing: the test leaves no desktop file behind.
    if (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0) {
      TerminateProcess(process.hProcess, 99);
      WaitForSingleObject(process.hProcess, 60000);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  bool Ended(DWORD* code) {
    if (!started || WaitForSingleObject(process.hProcess, kDeadline) != WAIT_OBJECT_0) return false;
    GetExitCodeProcess(process.hProcess, code);
    return true;
  }
  bool Running() { return started && WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT; }
  HWND Frame() {
    HWND frame = nullptr;
    while ((frame = FindWindowExA(nullptr, frame, QV_FRAME_CLASS, nullptr)) != nullptr) {
      DWORD owner = 0;
      GetWindowThreadProcessId(frame, &owner);
      if (owner == process.dwProcessId) return frame;
    }
    return nullptr;
  }
  BOOL started;
  PROCESS_INFORMATION process = {};
};

struct TFound {
  std::string name;
  HWND window;
};

BOOL CALLBACK FindChannelWindow(HWND wnd, LPARAM arg) {
  TFound* found = (TFound*)arg;
  char cls[32] = "", title[300] = "";
  GetClassNameA(wnd, cls, sizeof cls);
  if (strcmp(cls, "QvChannel")) return TRUE;
  // Read without a message: the frame's thread may be busy.
  WCHAR wide[300] = L"";
  InternalGetWindowText(wnd, wide, 300);
  WideCharToMultiByte(CP_ACP, 0, wide, -1, title, sizeof title, nullptr, nullptr);
  if (!strstr(title, found->name.c_str())) return TRUE;
  found->window = wnd;
  return FALSE;
}

// The channel window of that name in the program's frame, waited for.
HWND WaitForChannel(TProgram& program, const std::string& name) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < kDeadline && program.Running()) {
    if (HWND frame = program.Frame()) {
      TFound found = {name, nullptr};
      EnumChildWindows(frame, FindChannelWindow, (LPARAM)&found);
      if (found.window) return found.window;
    }
    WaitForSingleObject(program.process.hProcess, 200);
  }
  return nullptr;
}

void PutText(TPropList& list, const GUID& guid, unsigned index, const std::string& text) {
  list.Set(&guid, index, text.c_str(), (unsigned)text.size() + 1);
}

class CommandLine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    emulator = new TMmlEmulator();
    ASSERT_NE(0, emulator->Start());
  }
  static void TearDownTestSuite() {
    delete emulator;
    emulator = nullptr;
  }
  void SetUp() override {
    folder = NewTestFolder("cmdline");
    ASSERT_FALSE(folder.empty());
  }
  // A channel file that names the emulator.
  std::string ChannelFile(const std::string& file, const std::string& name) {
    std::string path = folder + "\\" + file;
    TPropList list("CHN", 256);
    PutText(list, GUID_NC_NAME, 0, name);
    PutText(list, GUID_NC_CHANNEL_ID, NCPROP_FILENAME, path);
    std::string port = std::to_string(emulator->Port());
    PutText(list, GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, path + ";127.0.0.1;" + port);
    NCDRIVERSEL protocol = {};
    strcpy(protocol.DriverFile, "telnet.prt");
    list.Set(&GUID_NC_PROTOCOL, 0, &protocol, sizeof protocol);
    PutText(list, GUID_NC_PROTOCOL_DATA, 0, "telnet.host=\"127.0.0.1\",telnet.port=\"" + port + "\"");
    NCDRIVERSEL target = {};
    strcpy(target.DriverFile, "tgtravix.trg");
    list.Set(&GUID_NC_TARGET_TYPE, 0, &target, sizeof target);
    EXPECT_TRUE(list.Write(path.c_str(), 0)) << path;
    return path;
  }
  // The program's keys, the channel folder and the single-instance rule:
  // a second start hands over.
  TCleanInstall keys;
  TChannelFolder channels{"cmdchn"};
  std::string folder;
  static TMmlEmulator* emulator;
};
TMmlEmulator* CommandLine::emulator = nullptr;

}  // namespace

TEST_F(CommandLine, AChannelFileOpensAndASecondStartHandsItsChannelOver) {
  std::string first = ChannelFile("first.chn", "emu first");
  std::string second = ChannelFile("second.chn", "emu second");
  TProgram running("/B \"" + first + "\"");
  ASSERT_TRUE(running.started);
  ASSERT_NE(nullptr, WaitForChannel(running, "emu first")) << "the channel of the command line";

  TProgram handing("\"" + second + "\"");
  ASSERT_TRUE(handing.started);
  DWORD code = 0xDEAD;
  ASSERT_TRUE(handing.Ended(&code)) << "the second start ends after handing over";
  EXPECT_EQ(0u, code);
  EXPECT_NE(nullptr, WaitForChannel(running, "emu second")) << "opened by the first frame";
  EXPECT_TRUE(running.Running());
}
