// Test helper: xferdesk.exe started as a program beside the test and
// driven from outside by messages to its frame, on the exchange emulator
// mmlemu.exe started as a program too: its I/O group (--iogroup 11) on a
// free port, the channel file that reaches it written in the test prefix
// (--node: the file names the Ravix 11 target kind the tool opens),
// and the commands it received read back from what it prints. The boxes
// of the tool are answered with DialogAnswerer given the tool's process
// (Options::process).
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <shlwapi.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pxtest_answer.h"
#include "pxtest_program.h"

namespace xdprogram {

// Long enough for Wine under an emulating processor.
const DWORD kDeadline = 180000;
// The tool's profile: HKEY_CURRENT_USER\Software\Norvalis\Xferdesk.
const char kProfileKey[] = "Software\\Norvalis\\Xferdesk";

// The tool's commands, as its menus and tool bar send them.
enum : UINT {
  kOpenChannel = 32772,
  kCloseChannel = 32773,
  kRecentFirst = 32789,
  kLargeIcons = 32819,
  kDetails = 32822,
  kUpOneLevel = 32818,
  kAppExit = 0xE141,
};

inline std::string WindowCaption(HWND wnd) { return StoredWindowText(wnd); }

inline void SetProfileString(const char* section, const char* entry, const std::string& value) {
  std::string key = std::string(kProfileKey) + "\\" + section;
  SHSetValueA(HKEY_CURRENT_USER, key.c_str(), entry, REG_SZ, value.c_str(), (DWORD)value.size() + 1);
}
inline std::string ProfileString(const char* section, const char* entry) {
  std::string key = std::string(kProfileKey) + "\\" + section;
  char data[1024] = "";
  DWORD size = sizeof data;
  if (SHGetValueA(HKEY_CURRENT_USER, key.c_str(), entry, nullptr, data, &size) != ERROR_SUCCESS) return "";
  return data;
}
inline void SetProfileInt(const char* section, const char* entry, DWORD value) {
  std::string key = std::string(kProfileKey) + "\\" + section;
  SHSetValueA(HKEY_CURRENT_USER, key.c_str(), entry, REG_DWORD, &value, sizeof value);
}
// The recent channels gone, so a case starts from its own list.
inline void ClearRecent() {
  std::string key = std::string(kProfileKey) + "\\MRU";
  SHDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
}

// mmlemu.exe --iogroup 11 with its output in a file beside the test; the
// channel file it writes names it.
class TEmulatorProcess {
 public:
  explicit TEmulatorProcess(const char* channelFile = "xdprogram.chn", const std::string& extra = "")
      : channel(BesideTest(channelFile)), log(BesideTest((std::string(channelFile) + ".log").c_str())) {
    DeleteFileA(channel.c_str());
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    output = CreateFileA(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    std::string command =
        "\"" + BesideTest("mmlemu.exe") + "\" --iogroup 11 --node --channel-file \"" + channel + "\" " + extra;
    STARTUPINFOA start = {sizeof start};
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = nullptr;
    start.hStdOutput = start.hStdError = output;
    started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &start,
                             &process) != FALSE;
  }
  ~TEmulatorProcess() {
    Stop();
    if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
  }
  // Gone, its port closed: an exchange that cannot be reached.
  void Stop() {
    if (!started) return;
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 60000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    started = false;
  }
  TEmulatorProcess(const TEmulatorProcess&) = delete;
  TEmulatorProcess& operator=(const TEmulatorProcess&) = delete;

  // Listening, with its channel file written.
  bool WaitListening() {
    return started && PollUntil([&] { return Output().find("mmlemu: listening on") != std::string::npos; }, kDeadline);
  }
  std::string Output() const {
    std::ifstream in(log, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The commands of its clients in the order they came, empty ones left
  // out.
  std::vector<std::string> Commands() const {
    std::vector<std::string> commands;
    std::istringstream lines(Output());
    std::string line;
    const std::string mark = ": command ";
    while (std::getline(lines, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      size_t at = line.find(mark);
      if (line.rfind("mmlemu: client ", 0) != 0 || at == std::string::npos) continue;
      std::string command = line.substr(at + mark.size());
      if (!command.empty()) commands.push_back(command);
    }
    return commands;
  }
  bool WasSent(const std::string& command) const {
    for (const std::string& sent : Commands())
      if (sent == command) return true;
    return false;
  }
  bool WaitSent(const std::string& command, DWORD limit = kDeadline) const {
    return PollUntil([&] { return WasSent(command); }, limit);
  }

  const std::string channel;
  const std::string log;
  bool started = false;
  PROCESS_INFORMATION process = {};

 private:
  HANDLE output = INVALID_HANDLE_VALUE;
};

struct TFrameSearch {
  DWORD process;
  HWND found;
  static BOOL CALLBACK Visit(HWND wnd, LPARAM arg) {
    TFrameSearch* search = (TFrameSearch*)arg;
    DWORD owner = 0;
    GetWindowThreadProcessId(wnd, &owner);
    if (owner != search->process || !GetMenu(wnd)) return TRUE;
    std::string caption = WindowCaption(wnd);
    if (caption.rfind("Xferdesk - ", 0) != 0 || caption == "Xferdesk - MML Console") return TRUE;
    search->found = wnd;
    return FALSE;
  }
};

struct TTreeSearch {
  HWND found;
  static BOOL CALLBACK Visit(HWND wnd, LPARAM arg) {
    char cls[32] = "";
    GetClassNameA(wnd, cls, sizeof cls);
    if (lstrcmpiA(cls, WC_TREEVIEWA)) return TRUE;
    ((TTreeSearch*)arg)->found = wnd;
    return FALSE;
  }
};
// The frame's tree control; null when it has none.
inline HWND FrameTree(HWND frame) {
  TTreeSearch search = {nullptr};
  EnumChildWindows(frame, TTreeSearch::Visit, (LPARAM)&search);
  return search.found;
}

// The tool's tree, its nodes' texts read through memory of the tool's
// process (the control takes a pointer of its own process); handles and
// selection need none.
class TRemoteTree {
 public:
  TRemoteTree(HWND frame, DWORD process) : tree(FrameTree(frame)) {
    owner = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process);
    if (owner) memory = (char*)VirtualAllocEx(owner, nullptr, 4096, MEM_COMMIT, PAGE_READWRITE);
  }
  ~TRemoteTree() {
    if (memory) VirtualFreeEx(owner, memory, 0, MEM_RELEASE);
    if (owner) CloseHandle(owner);
  }
  TRemoteTree(const TRemoteTree&) = delete;
  TRemoteTree& operator=(const TRemoteTree&) = delete;

  bool Ready() const { return tree && memory; }
  HTREEITEM Next(HTREEITEM item, UINT how) const {
    return (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, how, (LPARAM)item);
  }
  std::string Text(HTREEITEM item) const {
    TVITEMA query = {};
    query.mask = TVIF_TEXT;
    query.hItem = item;
    query.pszText = memory + sizeof query;
    query.cchTextMax = 256;
    char text[257] = "";
    SIZE_T moved = 0;
    if (!WriteProcessMemory(owner, memory, &query, sizeof query, &moved) ||
        !SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)memory) ||
        !ReadProcessMemory(owner, memory + sizeof query, text, 256, &moved))
      return "";
    return text;
  }
  // The node down the path of texts from the root; null while it is not
  // there.
  HTREEITEM Find(const std::vector<std::string>& path) const {
    HTREEITEM item = Next(nullptr, TVGN_ROOT);
    for (size_t i = 0; item && i < path.size(); ++i) {
      while (item && Text(item) != path[i]) item = Next(item, TVGN_NEXT);
      if (item && i + 1 < path.size()) item = Next(item, TVGN_CHILD);
    }
    return item;
  }
  // The first node, in the tree's order, whose text begins with the
  // prefix; null when there is none.
  HTREEITEM FindStartingWith(const std::string& prefix) const {
    for (HTREEITEM at = Next(nullptr, TVGN_ROOT); at;) {
      if (Text(at).rfind(prefix, 0) == 0) return at;
      HTREEITEM next = Next(at, TVGN_CHILD);
      for (HTREEITEM up = at; !next && up; up = Next(up, TVGN_PARENT)) next = Next(up, TVGN_NEXT);
      at = next;
    }
    return nullptr;
  }
  // Every node's text, indented by depth, for a failure's message.
  std::string Dump(HTREEITEM item = nullptr, int depth = 0) const {
    std::string out;
    for (item = item ? item : Next(nullptr, TVGN_ROOT); item; item = Next(item, TVGN_NEXT)) {
      out += std::string(depth * 2, ' ') + Text(item) + "\n";
      if (HTREEITEM child = Next(item, TVGN_CHILD)) out += Dump(child, depth + 1);
    }
    return out;
  }
  // Selected as a click selects it, once it is there.
  bool Select(const std::vector<std::string>& path) {
    HTREEITEM item = nullptr;
    if (!PollUntil([&] { return (item = Find(path)) != nullptr; }, kDeadline)) return false;
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)item);
    return Next(nullptr, TVGN_CARET) == item;
  }

  HWND tree;
  HANDLE owner = nullptr;
  char* memory = nullptr;
};

// A visible dialog of the process with the about box's product line: the
// splash (or the about box).
struct TSplashSearch {
  DWORD process;
  bool up;
  static BOOL CALLBACK Visit(HWND wnd, LPARAM arg) {
    TSplashSearch* search = (TSplashSearch*)arg;
    DWORD owner = 0;
    GetWindowThreadProcessId(wnd, &owner);
    char cls[32] = "";
    GetClassNameA(wnd, cls, sizeof cls);
    if (owner != search->process || lstrcmpA(cls, "#32770") || !IsWindowVisible(wnd) || !GetDlgItem(wnd, 1003))
      return TRUE;
    search->up = true;
    return FALSE;
  }
};

// xferdesk.exe with the arguments, from the test's folder (beside its
// drivers and printout models), its frame found once it is shown and the
// splash has gone: the boxes to answer come after that.
class TXferdeskProgram {
 public:
  explicit TXferdeskProgram(const std::string& arguments = "") : program("xferdesk.exe", arguments, kDeadline) {}
  DWORD Process() const { return program.process.dwProcessId; }
  bool Started() const { return program.started != FALSE; }
  // The frame, shown; null when it did not come in time.
  HWND WaitFrame() {
    PollUntil(
        [&] {
          TFrameSearch search = {Process(), nullptr};
          EnumWindows(TFrameSearch::Visit, (LPARAM)&search);
          frame = search.found;
          TSplashSearch splash = {Process(), false};
          EnumWindows(TSplashSearch::Visit, (LPARAM)&splash);
          return frame && IsWindowVisible(frame) && !splash.up;
        },
        kDeadline);
    return frame;
  }
  std::string Title() const { return frame ? WindowCaption(frame) : ""; }
  bool WaitTitle(const std::string& title) {
    return PollUntil([&] { return Title() == title; }, kDeadline);
  }
  // The command, as its menu item or tool button sends it.
  void Command(UINT id) { PostMessageA(frame, WM_COMMAND, id, 0); }
  // For DialogAnswerer, made once the frame is there: the tool's boxes
  // (its message boxes and reports are captioned "Xferdesk"; the Working
  // dialog is not one to answer).
  DialogAnswerer::Options Boxes() const {
    DialogAnswerer::Options options = {nullptr, 0};
    options.process = Process();
    return options;
  }
  // Closed as the user closes it; its exit code.
  DWORD Close() {
    PostMessageA(frame, WM_CLOSE, 0, 0);
    return program.Wait();
  }
  bool Running() { return program.Running(); }

  TProgramProcess program;
  HWND frame = nullptr;
};

// The emulator's channel file as the tool's recent channel 1, the AU
// preference as given; the emulator listening.
inline ::testing::AssertionResult PrepareRecent(TEmulatorProcess& emulator, bool autoUpdate) {
  if (!emulator.started) return ::testing::AssertionFailure() << "mmlemu.exe did not start";
  if (!emulator.WaitListening()) return ::testing::AssertionFailure() << "mmlemu.exe: " << emulator.Output();
  ClearRecent();
  SetProfileString("MRU", "File1", emulator.channel);
  SetProfileInt("Preferences", "AU", autoUpdate ? 1 : 0);
  return ::testing::AssertionSuccess();
}

}  // namespace xdprogram
