// ravixt.exe itself against the emulator's I/O group: a channel named on
// its command line, alone or after the launch's "-channel" switch, opens
// (the I/O group type and the SPGs) with the channel in the caption, and
// "&Init session..." brings back the measurements the exchange holds and
// the volumes into the measurement list; the name goes to
// "channelName.txt"; without one the program starts without a channel;
// "E&xit" ends the program; "&File analysis..." runs the dialog and the
// analysis of the files chosen, again from the listing after a busy command
// block; every icon of the program keeps pictures of its own.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "linktest.h"
#include "lmanalysisres.h"
#include "lmshellres.h"

namespace {

std::string ProgramPath() {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string path(self);
  return path.substr(0, path.rfind('\\') + 1) + "ravixt.exe";
}

struct TFound {
  DWORD process;
  const char* title;
  HWND window;
  bool withMenu = false;  // the main frame, not the splash of its caption
};
BOOL CALLBACK FindTitled(HWND window, LPARAM data) {
  TFound* found = (TFound*)data;
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char title[256] = "";
  GetWindowTextA(window, title, sizeof title);
  if (process != found->process) return TRUE;
  // The main frame's caption names the open channel after the program's
  // name; the measurement list and the console have menus too.
  bool frame = strcmp(title, "RavixTool") == 0 ||
               (strncmp(title, "RavixTool - ", 12) == 0 && strcmp(title, "RavixTool - Measurement list") != 0 &&
                strcmp(title, "RavixTool - MML Console") != 0);
  if (found->withMenu ? !frame || !GetMenu(window) : strcmp(title, found->title) != 0) return TRUE;
  found->window = window;
  return FALSE;
}

// A window of the class below the parent, in any process.
struct TClassSearch {
  const char* className;
  HWND found;
};
BOOL CALLBACK FindClassBelow(HWND window, LPARAM data) {
  TClassSearch* search = (TClassSearch*)data;
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  if (strcmp(name, search->className) != 0) return TRUE;
  search->found = window;
  return FALSE;
}
HWND FindBelow(HWND parent, const char* className) {
  TClassSearch search = {className, nullptr};
  if (parent) EnumChildWindows(parent, FindClassBelow, (LPARAM)&search);
  return search.found;
}
// The program's question dialog of the caption, once shown.
struct TQuestion {
  DWORD process;
  const char* caption;
  HWND found;
};
BOOL CALLBACK FindQuestion(HWND window, LPARAM data) {
  TQuestion* question = (TQuestion*)data;
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char name[32] = "", title[128] = "";
  GetClassNameA(window, name, sizeof name);
  GetWindowTextA(window, title, sizeof title);
  if (process != question->process || strcmp(name, "#32770") || strcmp(title, question->caption) ||
      !IsWindowVisible(window))
    return TRUE;
  question->found = window;
  return FALSE;
}
std::string TextOf(HWND window) {
  char text[512] = "";
  DWORD_PTR n = 0;
  if (window) SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, (LPARAM)text, SMTO_ABORTIFHUNG, 5000, &n);
  return text;
}

// The program started in the folder of its printout models, ended at the
// test's end if it is still running.
// The error boxes of the program ("RavixTool - Information", such as the
// start's list of printout models not yet in the build) are answered with
// OK and their texts kept.
class TProgram {
 public:
  bool Start(const std::string& argument) { return StartWith("\"" + argument + "\""); }
  bool StartWith(const std::string& arguments) {
    std::string program = ProgramPath();
    std::string line = "\"" + program + "\"" + (arguments.empty() ? "" : " " + arguments);
    std::string folder = program.substr(0, program.rfind('\\'));
    STARTUPINFOA startup = {sizeof startup};
    if (!CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &process))
      return false;
    answerer = std::thread([this] {
      while (!stopping) {
        if (HWND box = Window("RavixTool - Information")) {
          if (IsWindowVisible(box)) {
            char text[1024] = "";
            HWND headline = GetDlgItem(box, IDC_ERROR_HEADLINE);
            // The headline is a read-only edit of another process: its text
            // is asked of it.
            DWORD_PTR n = 0;
            if (headline)
              SendMessageTimeoutA(headline, WM_GETTEXT, sizeof text, (LPARAM)text, SMTO_ABORTIFHUNG, 5000, &n);
            {
              std::lock_guard<std::mutex> lock(mutex);
              boxes.push_back(text);
            }
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            // Counted once: the next look is for a box after this one.
            for (DWORD began = GetTickCount(); IsWindow(box) && GetTickCount() - began < 10000;) Sleep(20);
          }
        }
        Sleep(50);
      }
    });
    return true;
  }
  std::vector<std::string> Boxes() {
    std::lock_guard<std::mutex> lock(mutex);
    return boxes;
  }
  ~TProgram() {
    stopping = true;
    if (answerer.joinable()) answerer.join();
    if (!process.hProcess) return;
    if (!Ended(0)) {
      TerminateProcess(process.hProcess, 1);
      WaitForSingleObject(process.hProcess, 10000);
    }
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  HWND Window(const char* title) {
    TFound found = {process.dwProcessId, title, nullptr};
    EnumWindows(FindTitled, (LPARAM)&found);
    return found.window;
  }
  DWORD Id() const { return process.dwProcessId; }
  HWND Frame() {
    TFound found = {process.dwProcessId, "RavixTool", nullptr, true};
    EnumWindows(FindTitled, (LPARAM)&found);
    return found.window && IsWindowVisible(found.window) ? found.window : nullptr;
  }
  // The window once it is shown, within the time.
  HWND Shown(const char* title, DWORD ms) {
    DWORD began = GetTickCount();
    for (;;) {
      HWND window = Window(title);
      if (window && IsWindowVisible(window)) return window;
      if (GetTickCount() - began > ms || Ended(0)) return nullptr;
      Sleep(50);
    }
  }
  // The exit code once ended; STILL_ACTIVE before. A fault ends it with
  // the exception's code.
  DWORD ExitCode() {
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process.hProcess, &code);
    return code;
  }
  bool Ended(DWORD ms) {
    DWORD began = GetTickCount();
    for (;;) {
      DWORD code = 0;
      if (GetExitCodeProcess(process.hProcess, &code) && code != STILL_ACTIVE) return true;
      if (GetTickCount() - began >= ms) return false;
      Sleep(50);
    }
  }

 private:
  PROCESS_INFORMATION process = {};
  std::thread answerer;
  std::atomic<bool> stopping{false};
  std::mutex mutex;
  std::vector<std::string> boxes;
};

// The last line of "channelName.txt" beside the program, which starts
// there.
std::string LastRecordedChannel() {
  std::string program = ProgramPath();
  std::ifstream in(program.substr(0, program.rfind('\\')) + "\\channelName.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string all = text.str();
  if (all.size() < 2 || all.compare(all.size() - 2, 2, "\r\n") != 0) return "<no line>";
  all.erase(all.size() - 2);
  size_t feed = all.rfind('\n');
  return feed == std::string::npos ? all : all.substr(feed + 1);
}

BOOL CALLBACK CountRows(HWND window, LPARAM data) {
  char cls[64] = "";
  GetClassNameA(window, cls, sizeof cls);
  if (strcmp(cls, WC_LISTVIEWA) == 0) *(int*)data += (int)SendMessageA(window, LVM_GETITEMCOUNT, 0, 0);
  return TRUE;
}

// The program's profile: the volume for result files is one the I/O group
// lists, so the start asks nothing.
void SetProgramVolume(const char* volume) {
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Norvalis\\RavixTool\\PR", 0, nullptr, 0,
                                           KEY_WRITE, nullptr, &key, nullptr));
  RegSetValueExA(key, "MeasuremVolume", 0, REG_SZ, (const BYTE*)volume, (DWORD)strlen(volume) + 1);
  RegCloseKey(key);
}

const DWORD kStartMs = 600000;  // emulated machines start slowly

TEST(Program, AChannelOnTheCommandLineStartsTheSessionAndCloseEnds) {
  SetProgramVolume("VOL1");
  TMmlEmulator emulator(IoGroupOptions());
  int port = emulator.Start();
  ASSERT_NE(0, port);
  std::string channel = NewTestFolder("ravixt") + "\\iogroup.chn";
  ASSERT_TRUE(WriteMmlChannelFile(channel, "iogroup", port, 0));
  TProgram program;
  ASSERT_TRUE(program.Start(channel)) << ProgramPath();
  HWND frame = program.Shown("RavixTool - iogroup", kStartMs);
  ASSERT_TRUE(frame) << "the opened channel names the caption";
  TSentLog sent(emulator);
  // The open sequence as the exchange saw it: the type in the sub-mode,
  // the SPGs; the session's measurements are not read yet.
  EXPECT_EQ((std::vector<std::string>{"IMLIT:SPG=0;", "IMHWP;", "END;", "EXSLP:SPG=ALL;"}), sent.All());
  sent.Mark();
  // "&Init session..." reads the SPGs' files, the measuring programs and
  // the volumes, and shows the list with the exchange's two programs.
  PostMessageA(frame, WM_COMMAND, ID_INIT_SESSION, 0);
  HWND list = program.Shown("RavixTool - Measurement list", kStartMs);
  ASSERT_TRUE(list) << "the session's start shows the measurement list";
  std::vector<std::string> expected = {"INMCT:SPG=0;", "INFIP;", "PLSMP:MP=ALL;", "INVOP;", "END;"};
  EXPECT_TRUE(emulator.WaitFor([&] { return sent.InOrder(expected) && sent.All().back() == "END;"; }, kStartMs));
  int rows = 0;
  for (DWORD began = GetTickCount(); rows < 2 && GetTickCount() - began < kStartMs; Sleep(50)) {
    rows = 0;
    EnumChildWindows(list, CountRows, (LPARAM)&rows);
  }
  EXPECT_EQ(2, rows);

  // "E&xit" settles the session (nothing to ask here) and ends the program.
  PostMessageA(frame, WM_COMMAND, ID_APP_EXIT, 0);
  EXPECT_TRUE(program.Ended(kStartMs)) << "the program goes on after \"E&xit\"";
  EXPECT_EQ(0u, program.ExitCode());
  emulator.Stop();
}

// Presses "&Add >>" (its first file is selected) and the analysis in the
// file-analysis dialog, once it shows.
void ChooseTheFirstFile(TProgram& program) {
  HWND dialog = program.Shown("RavixTool - File Analysis", kStartMs);
  ASSERT_TRUE(dialog) << "no file-analysis dialog";
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_FA_ADD, BN_CLICKED), (LPARAM)GetDlgItem(dialog, IDC_FA_ADD));
  DWORD began = GetTickCount();
  while (!IsWindowEnabled(GetDlgItem(dialog, IDOK)) && GetTickCount() - began < kStartMs) Sleep(50);
  ASSERT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDOK))) << "\"&Add >>\" chose nothing";
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  for (began = GetTickCount(); IsWindow(dialog) && GetTickCount() - began < kStartMs;) Sleep(50);
}

// The menu's "&File analysis...": the file table read in the sub-mode, the
// dialog over it (its first file selected, which "&Add >>" takes), and the
// run of that file over the program's own link, ended in the main mode. The
// exchange's command block is busy once: OK to the question starts again
// from the listing. Its rows show in a result window, which the exit asks
// to save.
TEST(Program, TheFileAnalysisCommandRunsTheChosenFiles) {
  SetProgramVolume("VOL1");
  TMmlEmulatorOptions options = IoGroupOptions();
  TMmlRefusal busy;
  busy.verb = "INFUP";
  busy.fault = 12;
  busy.reason = "FUNCTION BUSY";
  busy.times = 1;
  options.ioGroup.refusals = {busy};
  TMmlEmulator emulator(options);
  int port = emulator.Start();
  ASSERT_NE(0, port);
  std::string channel = NewTestFolder("ravixtanalysis") + "\\analysis.chn";
  ASSERT_TRUE(WriteMmlChannelFile(channel, "analysis", port, 0));
  TProgram program;
  ASSERT_TRUE(program.Start(channel));
  HWND frame = program.Shown("RavixTool - analysis", kStartMs);
  ASSERT_TRUE(frame) << "the channel did not open";
  TSentLog sent(emulator);
  sent.Mark();
  PostMessageA(frame, WM_COMMAND, ID_FILE_ANALYSIS, 0);
  ChooseTheFirstFile(program);
  HWND box = program.Shown("RavixTool - Command Block busy", kStartMs);
  ASSERT_TRUE(box) << "no question after the busy command block";
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  ChooseTheFirstFile(program);
  // The listing, the run up to the busy step; the listing again and the
  // whole run.
  std::vector<std::string> listing = {"INMCT:SPG=0;", "INFIP;", "END;"};
  std::vector<std::string> run = {"INMCT:SPG=0;", "INFIP;", "END;", "IOIFP;", "INFUP;"};
  std::vector<std::string> expected = listing;
  expected.insert(expected.end(), run.begin(), run.end());
  expected.insert(expected.end(), listing.begin(), listing.end());
  expected.insert(expected.end(), run.begin(), run.end());
  expected.insert(expected.end(), {"INMCT:SPG=0;", "INFIP:FILE=RESCP1;", "END;"});
  EXPECT_TRUE(emulator.WaitFor([&] { return sent.InOrder(expected); }, kStartMs));
  EXPECT_EQ(expected, sent.Sent());
  for (const std::string& box : program.Boxes()) EXPECT_EQ(std::string::npos, box.find("Could not")) << box;
  // The run ends in its result window: a child of the frame with the
  // tree-list of the analysed file.
  HWND treeList = nullptr;
  for (DWORD began = GetTickCount(); !treeList && GetTickCount() - began < kStartMs; Sleep(50))
    treeList = FindBelow(frame, "TESSALTREELISTCTRL");
  ASSERT_TRUE(treeList) << "no result window";
  HWND tree = FindBelow(treeList, WC_TREEVIEWA);
  ASSERT_TRUE(tree);
  EXPECT_LE(1, (int)SendMessageA(tree, TVM_GETCOUNT, 0, 0));
  HWND result = GetParent(GetParent(treeList));
  std::string title = TextOf(result);
  EXPECT_FALSE(title.empty());
  // The analysis is not saved: the exit asks for it, and "No" lets it go.
  PostMessageA(frame, WM_COMMAND, ID_APP_EXIT, 0);
  TQuestion question = {program.Id(), "RavixTool", nullptr};
  for (DWORD began = GetTickCount(); !question.found && GetTickCount() - began < kStartMs; Sleep(50))
    EnumWindows(FindQuestion, (LPARAM)&question);
  ASSERT_TRUE(question.found) << "no question for the unsaved analysis";
  EXPECT_EQ("Save " + title + "?", TextOf(GetDlgItem(question.found, 1055)));
  PostMessageA(question.found, WM_COMMAND, 3, 0);
  EXPECT_TRUE(program.Ended(kStartMs));
  EXPECT_EQ(0u, program.ExitCode());
  emulator.Stop();
}

// A launch tool's start: the switch is passed over and the channel file
// after it opens, and is recorded.
TEST(Program, TheLaunchSwitchIsPassedOverAndTheChannelRecorded) {
  SetProgramVolume("VOL1");
  TMmlEmulator emulator(IoGroupOptions());
  int port = emulator.Start();
  ASSERT_NE(0, port);
  std::string channel = NewTestFolder("ravixtlaunch") + "\\launch.chn";
  ASSERT_TRUE(WriteMmlChannelFile(channel, "launch", port, 0));
  TProgram program;
  ASSERT_TRUE(program.StartWith("-channel \"" + channel + "\""));
  ASSERT_TRUE(program.Shown("RavixTool - launch", kStartMs)) << "the channel did not open";
  EXPECT_TRUE(emulator.WaitFor([&] { return !emulator.Client(1).commands.empty(); }, kStartMs));
  EXPECT_EQ(channel, LastRecordedChannel());
  HWND frame = program.Frame();
  ASSERT_TRUE(frame);
  PostMessageA(frame, WM_COMMAND, ID_APP_EXIT, 0);
  EXPECT_TRUE(program.Ended(kStartMs));
  EXPECT_EQ(0u, program.ExitCode());
  emulator.Stop();
}

// The measurement list's "Appearance" flag as an earlier run left it.
void SetListShownFlag(DWORD shown) {
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Norvalis\\RavixTool\\Appearance", 0,
                                           nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
  RegSetValueExA(key, "Measlist", 0, REG_DWORD, (const BYTE*)&shown, sizeof shown);
  RegCloseKey(key);
}

// "E&xit" or the close box while the open sequence still runs (its waits
// take the program's messages) is carried out once the sequence is over:
// the sequence goes on to its end and the program then ends cleanly. Once
// the channel was closed under the open, which then used the freed channel.
TEST(Program, ACloseDuringTheOpenSequenceWaitsForItsEnd) {
  struct TCase {
    const char* name;
    bool listShownBefore;  // a run before left the list shown: it shows with the frame
    const char* slowVerb;  // the close comes while this command's answer is slow
    UINT message, command;
  };
  const TCase cases[] = {
      {"close at once, the list shown from the start", true, "", WM_COMMAND, ID_APP_EXIT},
      {"exit in the open sequence", false, "IMHWP", WM_COMMAND, ID_APP_EXIT},
      {"close box in the open sequence", false, "EXSLP", WM_CLOSE, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetProgramVolume("VOL1");
    SetListShownFlag(c.listShownBefore ? 1 : 0);
    TMmlEmulatorOptions options = IoGroupOptions();
    options.ioGroup.slowVerb = c.slowVerb;
    options.ioGroup.slowMs = 2000;
    TMmlEmulator emulator(options);
    int port = emulator.Start();
    ASSERT_NE(0, port);
    std::string channel = NewTestFolder("ravixtclose") + "\\close.chn";
    ASSERT_TRUE(WriteMmlChannelFile(channel, "close", port, 0));
    TProgram program;
    ASSERT_TRUE(program.Start(channel));
    HWND frame = nullptr;
    DWORD began = GetTickCount();
    while (!(frame = program.Frame()) && GetTickCount() - began < kStartMs && !program.Ended(0)) Sleep(20);
    ASSERT_TRUE(frame) << "the main frame did not show";
    if (*c.slowVerb) {
      std::string verb = c.slowVerb;
      ASSERT_TRUE(emulator.WaitFor(
          [&] {
            for (const std::string& sent : emulator.Client(1).commands)
              if (sent.compare(0, verb.size(), verb) == 0) return true;
            return false;
          },
          kStartMs));
    }
    PostMessageA(frame, c.message, c.command, 0);
    EXPECT_TRUE(program.Ended(kStartMs)) << "the program goes on after the close";
    EXPECT_EQ(0u, program.ExitCode()) << "the program faulted";
    std::vector<std::string> sent = emulator.Client(1).commands;
    EXPECT_NE(sent.end(), std::find(sent.begin(), sent.end(), "EXSLP:SPG=ALL;")) << "the open sequence was cut off";
    emulator.Stop();
  }
  SetListShownFlag(0);
}

// Without arguments: no channel, an empty line recorded, the caption the
// program's name alone.
TEST(Program, WithoutArgumentsItStartsWithoutAChannel) {
  TProgram program;
  ASSERT_TRUE(program.StartWith(""));
  HWND frame = nullptr;
  DWORD began = GetTickCount();
  while (!(frame = program.Frame()) && GetTickCount() - began < kStartMs && !program.Ended(0)) Sleep(100);
  ASSERT_TRUE(frame) << "the main frame did not show";
  EXPECT_EQ("", LastRecordedChannel());
  for (const std::string& box : program.Boxes())
    EXPECT_EQ(std::string::npos, box.find("Could not open channel")) << box;
  PostMessageA(frame, WM_COMMAND, ID_APP_EXIT, 0);
  EXPECT_TRUE(program.Ended(kStartMs));
  EXPECT_EQ(0u, program.ExitCode());
}

struct TGroups {
  HMODULE module;
  std::vector<WORD> pictures;
  int groups;
};

// Each picture of the group found with its size.
BOOL CALLBACK CheckGroup(HMODULE module, LPCSTR, LPSTR name, LONG_PTR data) {
  TGroups* groups = (TGroups*)data;
  ++groups->groups;
  HRSRC found = FindResourceA(module, name, RT_GROUP_ICON);
  const BYTE* header = found ? (const BYTE*)LockResource(LoadResource(module, found)) : nullptr;
  if (!header) return TRUE;
  WORD count = *(const WORD*)(header + 4);
  for (WORD i = 0; i < count; ++i) {
    const BYTE* entry = header + 6 + i * 14;
    DWORD bytes = *(const DWORD*)(entry + 8);
    WORD id = *(const WORD*)(entry + 12);
    groups->pictures.push_back(id);
    HRSRC picture = FindResourceA(module, MAKEINTRESOURCEA(id), RT_ICON);
    EXPECT_TRUE(picture && SizeofResource(module, picture) == bytes) << "picture " << id;
  }
  return TRUE;
}

// Each icon's pictures are its own: the shell's and the measurements'
// icons numbered once.
TEST(Program, EveryIconHasPicturesOfItsOwn) {
  HMODULE module = LoadLibraryExA(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(module) << ProgramPath();
  TGroups groups = {module, {}, 0};
  EnumResourceNamesA(module, RT_GROUP_ICON, CheckGroup, (LONG_PTR)&groups);
  FreeLibrary(module);
  EXPECT_EQ(11, groups.groups) << "the program's, the alarm, console, stop and progress icons, the file analysis' two "
                                  "and the file browser's four";
  std::vector<WORD> sorted = groups.pictures;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted.end(), std::adjacent_find(sorted.begin(), sorted.end())) << "two icons share a picture";
}

}  // namespace
