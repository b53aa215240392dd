// ravixt.exe itself against the emulator's I/O group: a channel named on
// its command line opens with the whole session's start (the I/O group
// type, the SPGs, the measurements the exchange holds, the volumes) and
// fills the measurement list; "&Close" ends the program; every icon of the
// program keeps pictures of its own.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "linktest.h"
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
};
BOOL CALLBACK FindTitled(HWND window, LPARAM data) {
  TFound* found = (TFound*)data;
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char title[256] = "";
  GetWindowTextA(window, title, sizeof title);
  if (process != found->process || strcmp(title, found->title) != 0) return TRUE;
  found->window = window;
  return FALSE;
}

// The program started in the folder of its printout models, ended at the
// test's end if it is still running.
class TProgram {
 public:
  bool Start(const std::string& argument) {
    std::string program = ProgramPath();
    std::string line = "\"" + program + "\" \"" + argument + "\"";
    std::string folder = program.substr(0, program.rfind('\\'));
    STARTUPINFOA startup = {sizeof startup};
    return CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                          &process) != 0;
  }
  ~TProgram() {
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
};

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
  RegSetValueExA(key, "Volume", 0, REG_SZ, (const BYTE*)volume, (DWORD)strlen(volume) + 1);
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
  HWND list = program.Shown("RavixTool - Measurement list", kStartMs);
  ASSERT_TRUE(list) << "the session's start shows the measurement list";

  // The open sequence as the exchange saw it: the type in the sub-mode,
  // the SPGs, their files, the measuring programs, the volumes.
  std::vector<std::string> expected = {"IMLIT:SPG=0;", "IMHWP;",        "END;",   "EXSLP:SPG=ALL;", "INMCT:SPG=0;",
                                       "INFIP;",       "PLSMP:MP=ALL;", "INVOP;", "END;"};
  ASSERT_TRUE(emulator.WaitFor(
      [&] {
        std::vector<std::string> sent = emulator.Client(1).commands;
        return !sent.empty() && sent.back() == "END;" &&
               std::find(sent.begin(), sent.end(), "INVOP;") != sent.end();
      },
      kStartMs));
  std::vector<std::string> sent = emulator.Client(1).commands;
  size_t at = 0;
  for (const std::string& command : expected) {
    auto found = std::find(sent.begin() + at, sent.end(), command);
    ASSERT_NE(sent.end(), found) << command << " after " << (at ? sent[at - 1] : std::string("the open"));
    at = found - sent.begin() + 1;
  }
  // The exchange's two measuring programs are back in the list.
  int rows = 0;
  EnumChildWindows(list, CountRows, (LPARAM)&rows);
  EXPECT_EQ(2, rows);

  // "&Close" settles the session (nothing to ask here) and ends the program.
  HWND frame = program.Window("RavixTool");
  ASSERT_TRUE(frame);
  PostMessageA(frame, WM_COMMAND, ID_FILE_CLOSE, 0);
  EXPECT_TRUE(program.Ended(kStartMs)) << "the program goes on after \"&Close\"";
  emulator.Stop();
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
  EXPECT_EQ(3, groups.groups) << "the alarm, console and stop icons";
  std::vector<WORD> sorted = groups.pictures;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted.end(), std::adjacent_find(sorted.begin(), sorted.end())) << "two icons share a picture";
}

}  // namespace
