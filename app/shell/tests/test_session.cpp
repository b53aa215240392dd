// An operator's session with the real program: tellarc.exe started by the
// test in a prefix of its own, driven only through its windows as the
// operator's menus and dialogs reach them. Two channels are opened from the
// channel browser and connect to the exchange emulator, one is locked and
// gets another send mode in its property sheet, a bar band is hidden and
// the frame moved, a user button is defined in the bar preferences and its
// hot key sends its command to the exchange; the program ends
// (answering the question about the locked channel) and starts again with
// no arguments: the channels under their numbers, the frame placement, the
// bars and the recent channels come back, and Reopen brings back a channel
// closed after the restart.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shlwapi.h>

#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "apptest.h"
#include "appguids.h"
#include "bardlgs.h"
#include "chanlock.h"
#include "chanpages.h"
#include "dispatch.h"
#include "frametest.h"
#include "mmlemu.h"
#include "pxtest_answer.h"
#include "pxtest_dir.h"
#include "pxtest_program.h"
#include "regset.h"
#include "regutil.h"
#include "startup.h"

namespace {

// Wine may run emulated, many times slower.
const DWORD kDeadline = 600000;
const int kSheetOk = 294;
const int kHistoryList = 317, kShowList = 323;
const int kYes = 6, kQuestionText = 15;

std::string Bin(const char* file) { return BesideTest(file); }

// Window walks with a function: false from it stops the walk.
typedef std::function<bool(HWND)> TVisit;
BOOL CALLBACK VisitProc(HWND wnd, LPARAM arg) { return (*(TVisit*)arg)(wnd) ? TRUE : FALSE; }
void EachTopWindow(TVisit visit) { EnumWindows(VisitProc, (LPARAM)&visit); }
void EachChild(HWND parent, TVisit visit) { EnumChildWindows(parent, VisitProc, (LPARAM)&visit); }

bool WaitUntil(const std::function<bool()>& condition, DWORD limit = kDeadline) { return PollUntil(condition, limit); }

// The running program, seen from outside.
class TProgram : public TProgramProcess {
 public:
  explicit TProgram(const std::string& arguments) : TProgramProcess("tellarc.exe", arguments, kDeadline) {}
  HWND Frame() { return TopWindow(QV_FRAME_CLASS); }
  // A shown top-level window of the program whose caption begins so, and
  // that holds a control of the id (0: any).
  HWND Box(const std::string& prefix, int control = 0) {
    HWND found = nullptr;
    EachTopWindow([&](HWND wnd) {
      if (!Owns(wnd) || !IsWindowVisible(wnd) || StoredWindowText(wnd).rfind(prefix, 0) != 0) return true;
      if (control && !FindDescendant(wnd, control)) return true;
      found = wnd;
      return false;
    });
    return found;
  }
  // A shown dialog of the program other than the one waited for.
  HWND OtherDialog(HWND awaited) {
    HWND found = nullptr;
    EachTopWindow([&](HWND wnd) {
      if (wnd == awaited || !Owns(wnd) || !IsWindowVisible(wnd) || ClassOf(wnd) != "#32770") return true;
      found = wnd;
      return false;
    });
    return found;
  }
  // Waits for the box; another box of the program ends the wait (after a
  // moment, so that a box that is just closing goes first).
  HWND WaitForBox(const std::string& prefix, int control = 0) {
    HWND box = nullptr;
    DWORD otherSince = 0;
    WaitUntil([&] {
      if ((box = Box(prefix, control)) != nullptr || !Running()) return true;
      if (!OtherDialog(nullptr)) return (otherSince = 0), false;
      if (!otherSince) otherSince = GetTickCount();
      return GetTickCount() - otherSince > 10000;
    });
    return box;
  }
  // The channel windows in the frame, "#n name" each.
  std::vector<std::string> ChannelTitles() {
    std::vector<std::string> titles;
    if (HWND frame = Frame())
      EachChild(frame, [&](HWND wnd) {
        if (ClassOf(wnd) == "QvChannel") titles.push_back(StoredWindowText(wnd));
        return true;
      });
    return titles;
  }
  HWND ChannelWindow(const std::string& title) {
    HWND found = nullptr;
    if (HWND frame = Frame())
      EachChild(frame, [&](HWND wnd) {
        if (ClassOf(wnd) != "QvChannel" || StoredWindowText(wnd).rfind(title, 0) != 0) return true;
        found = wnd;
        return false;
      });
    return found;
  }
  HWND WaitForChannel(const std::string& title) {
    HWND win = nullptr;
    WaitUntil([&] { return (win = ChannelWindow(title)) != nullptr || !Running(); });
    return win;
  }
  // What the program shows now, for a failure's message.
  std::string Shown() {
    std::string text;
    if (!Running()) {
      DWORD code = 0;
      GetExitCodeProcess(process.hProcess, &code);
      text = "(ended with " + std::to_string(code) + ")";
    }
    EachTopWindow([&](HWND wnd) {
      if (!Owns(wnd) || !IsWindowVisible(wnd)) return true;
      text += "[" + StoredWindowText(wnd) + "]";
      EachChild(wnd, [&](HWND child) {
        std::string t = StoredWindowText(child);
        if (!t.empty() && IsWindowVisible(child)) text += " '" + t + "'";
        return true;
      });
      return true;
    });
    return text;
  }

  static std::string ClassOf(HWND wnd) {
    char name[64] = "";
    GetClassNameA(wnd, name, sizeof name);
    return name;
  }
  static HWND ChildOfClass(HWND parent, const char* name) {
    HWND found = nullptr;
    EachChild(parent, [&](HWND wnd) {
      if (ClassOf(wnd) != name) return true;
      found = wnd;
      return false;
    });
    return found;
  }
};

// A list view of the program read and selected through memory in its
// process: the control's messages carry pointers of its own.
class TRemoteList {
 public:
  TRemoteList(TProgram& program, HWND list) : process(program.process.hProcess), list(list) {
    block = VirtualAllocEx(process, nullptr, 4096, MEM_COMMIT, PAGE_READWRITE);
  }
  ~TRemoteList() {
    if (block) VirtualFreeEx(process, block, 0, MEM_RELEASE);
  }
  int Rows() { return (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0); }
  std::string Text(int row) {
    LVITEMA item = {};
    item.iSubItem = 0;
    item.cchTextMax = 512;
    item.pszText = (char*)block + 1024;
    WriteProcessMemory(process, block, &item, sizeof item, nullptr);
    SendMessageA(list, LVM_GETITEMTEXTA, row, (LPARAM)block);
    char text[513] = "";
    ReadProcessMemory(process, (char*)block + 1024, text, 512, nullptr);
    return text;
  }
  int Find(const std::string& text) {
    for (int row = 0; row < Rows(); ++row)
      if (Text(row) == text) return row;
    return -1;
  }
  void Select(int row) {
    LVITEMA state = {};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    WriteProcessMemory(process, block, &state, sizeof state, nullptr);
    SendMessageA(list, LVM_SETITEMSTATE, row, (LPARAM)block);
  }
  bool Usable() const { return block != nullptr; }

 private:
  HANDLE process;
  HWND list;
  void* block;
};

std::string Value(const std::string& key, const char* name) {
  char text[2048];
  if (!RegReadValue(HKEY_CURRENT_USER, key.c_str(), name, text, sizeof text)) return std::string();
  return text;
}

// The recent channels as the registry keeps them, newest first.
std::vector<std::string> RecentChannels() {
  std::vector<std::string> entries;
  std::string key = std::string(QV_PRODUCT_KEY) + "\\MRU Channels";
  for (int n = 1; n <= 9; ++n) {
    std::string entry = Value(key, ("MRU" + std::to_string(n)).c_str());
    if (entry.empty()) break;
    entries.push_back(entry);
  }
  return entries;
}

class OperatorSession : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A Ravix 11 without a login that prompts ETX "<".
    TMmlEmulatorOptions options;
    options.prompt = "\x03<";
    emulator = new TMmlEmulator(options);
    emulator->AddCommand("ALLIP", {"ALARM LIST", "", "NO ALARMS"});
    ASSERT_NE(0, emulator->Start());
  }
  static void TearDownTestSuite() {
    delete emulator;
    emulator = nullptr;
  }
  void SetUp() override {
    folder = NewTestFolder("session");
    ASSERT_FALSE(folder.empty());
    // The desktop and system files in the test's folder.
    ASSERT_TRUE(WriteAppPath(QV_DIR_DESKTOP, folder.c_str(), 0));
    ASSERT_TRUE(WriteAppPath(QV_DIR_SYSTEM, folder.c_str(), 0));
  }
  std::string Channel(const std::string& file, const std::string& name) {
    TTestChannelFile setup;
    setup.name = name;
    setup.target = "tgtravix.trg";
    return WriteTestChannelFile(channels.folder, file, emulator->Port(), setup);
  }
  // Opens a channel as the operator does: Open channel, the name chosen in
  // the browser's list, Open.
  void OpenFromBrowser(TProgram& program, const std::string& name, bool post) {
    HWND frame = program.Frame();
    ASSERT_TRUE(frame != nullptr);
    if (post) PostMessageA(frame, WM_COMMAND, CmOpenChannel, 0);
    HWND sheet = program.WaitForBox("Tellarc - Roredi Dizoder", kHistoryList);
    ASSERT_TRUE(sheet != nullptr) << "the channel browser; shown: " << program.Shown();
    HWND list = FindDescendant(sheet, kHistoryList);
    SendMessageA(GetParent(list), WM_COMMAND, kShowList, 0);
    TRemoteList rows(program, list);
    ASSERT_TRUE(rows.Usable());
    int row = -1;
    ASSERT_TRUE(WaitUntil([&] { return (row = rows.Find(name)) >= 0; }, 120000)) << name << " in the browser";
    rows.Select(row);
    PostMessageA(sheet, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(sheet); }));
  }
  // Defines a user button as the operator does: the bar preferences'
  // "Buttons" page, Add, the action and a hot key, OK.
  void DefineUserButton(TProgram& program, const char* action, UINT key) {
    HWND frame = program.Frame();
    PostMessageA(frame, WM_COMMAND, CmButBarDlg, 0);
    HWND sheet = program.WaitForBox("Tellarc - Preferences", IDC_BUT_ADD);
    ASSERT_TRUE(sheet != nullptr) << program.Shown();
    HWND add = FindDescendant(sheet, IDC_BUT_ADD);
    PostMessageA(GetParent(add), WM_COMMAND, MAKEWPARAM(IDC_BUT_ADD, BN_CLICKED), (LPARAM)add);
    HWND box = program.WaitForBox("Tellarc - User button", IDC_UB_ACTION);
    ASSERT_TRUE(box != nullptr) << program.Shown();
    SendMessageA(GetDlgItem(box, IDC_UB_ACTION), WM_SETTEXT, 0, (LPARAM)action);
    // Alt and the key, as the hot-key field receives it.
    SendMessageA(GetDlgItem(box, IDC_UB_HOTKEY), WM_SYSKEYDOWN, key, 1 | (1 << 29));
    HWND ok = GetDlgItem(box, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(ok) != 0; }, 60000)) << "OK with an action and a hot key";
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)ok);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
    PostMessageA(sheet, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(sheet); }));
  }
  // The pane of the channel window that holds the focus, as the operator's
  // click leaves it; null when it never gets there. The frame's active
  // channel follows the focus, and an activation alone moves no focus while
  // the frame is not the active window (as after a closed sheet, under load).
  static HWND FocusedPane(TProgram& program, const std::string& channel) {
    HWND win = program.ChannelWindow(channel);
    if (!win) return nullptr;
    const DWORD thread = GetWindowThreadProcessId(win, nullptr);
    HWND pane = nullptr;
    WaitUntil([&] {
      GUITHREADINFO info = {sizeof info};
      if (GetGUIThreadInfo(thread, &info) && info.hwndFocus && IsChild(win, info.hwndFocus) &&
          TProgram::ClassOf(info.hwndFocus).rfind("QvView", 0) == 0)
        return (pane = info.hwndFocus) != nullptr;
      DWORD_PTR ignored = 0;
      SendMessageTimeoutA(win, WM_COMMAND, CmIdmInput, 0, SMTO_NORMAL, 5000, &ignored);
      return false;
    }, 120000);
    return pane;
  }
  // Alt and the key, as a pane receives them.
  static void PressHotKey(HWND pane, UINT key) { SendMessageA(pane, WM_SYSKEYDOWN, key, 1 | (1 << 29)); }
  static bool HeardBy(int client, const std::string& command) {
    for (const std::string& heard : emulator->Client(client).commands)
      if (heard == command) return true;
    return false;
  }
  // Answers a question box of the program with a button; its text.
  std::string Answer(TProgram& program, const std::string& caption, int button) {
    HWND box = program.WaitForBox(caption, kQuestionText);
    if (!box) return "(no box: " + program.Shown() + ")";
    std::string text;
    EachChild(box, [&](HWND child) {
      if (GetDlgCtrlID(child) == kQuestionText) text = StoredWindowText(child);
      return true;
    });
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), (LPARAM)GetDlgItem(box, button));
    return text;
  }
  // What the exchange heard, for a failure's message.
  static std::string Heard() {
    std::string text;
    for (const TMmlClientLog& client : emulator->Clients()) {
      text += " client " + std::to_string(client.number) + (client.connected ? " connected:" : ":");
      for (const std::string& command : client.commands) text += " '" + command + "'";
    }
    return text;
  }
  static int BandCount(HWND frame) {
    HWND rebar = TProgram::ChildOfClass(frame, REBARCLASSNAMEA);
    return rebar ? (int)SendMessageA(rebar, RB_GETBANDCOUNT, 0, 0) : -1;
  }
  static RECT Placement(HWND frame) {
    WINDOWPLACEMENT where = {sizeof where};
    GetWindowPlacement(frame, &where);
    return where.rcNormalPosition;
  }

  TCleanInstall keys;
  TChannelFolder channels{"sesschn"};
  std::string folder;
  static TMmlEmulator* emulator;
};
TMmlEmulator* OperatorSession::emulator = nullptr;

TEST_F(OperatorSession, ChannelsPlacementBarsAndRecentListComeBackAfterARestart) {
  std::string alpha = Channel("alpha.chn", "Alpha");
  std::string bravo = Channel("bravo.chn", "Bravo");
  const RECT moved = {60, 40, 60 + 700, 40 + 520};
  int bands = 0;
  {
    TProgram program("");
    ASSERT_TRUE(program.started);
    ASSERT_TRUE(WaitUntil([&] { return program.Frame() && IsWindowVisible(program.Frame()); }))
        << "the frame is shown";
    HWND frame = program.Frame();
    // A new desktop opens the browser by itself; the second channel comes
    // from the Channel menu's Open.
    ASSERT_NO_FATAL_FAILURE(OpenFromBrowser(program, "Alpha", false));
    ASSERT_TRUE(program.WaitForChannel("#1 Alpha")) << program.Shown();
    // Alpha's connection first, so that it is the emulator's first client.
    ASSERT_TRUE(emulator->WaitFor([] { return emulator->ClientCount() >= 1; }, kDeadline)) << Heard();
    ASSERT_NO_FATAL_FAILURE(OpenFromBrowser(program, "Bravo", true));
    ASSERT_TRUE(program.WaitForChannel("#2 Bravo")) << program.Shown();
    // Both connect to the exchange as their settings ask.
    ASSERT_TRUE(emulator->WaitFor([] { return emulator->ClientCount() >= 2; }, kDeadline)) << Heard();

    // Bravo, the active channel, locked by the operator "op".
    PostMessageA(frame, WM_COMMAND, CmLockChannel, 0);
    HWND lock = program.WaitForBox("", IDC_LOCK_USER);
    ASSERT_TRUE(lock != nullptr) << program.Shown();
    SendMessageA(GetDlgItem(lock, IDC_LOCK_USER), WM_SETTEXT, 0, (LPARAM) "op");
    CheckRadioButton(lock, IDC_LOCK_CURRENT, IDC_LOCK_ALL, IDC_LOCK_CURRENT);
    PostMessageA(lock, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(lock, IDOK));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(lock); }));

    // TTY as its send mode in its sheet.
    PostMessageA(frame, WM_COMMAND, CmChannelProps, 0);
    HWND sheet = program.WaitForBox("Tellarc - Channel Properties #2", IDC_MODE_TTY);
    ASSERT_TRUE(sheet != nullptr) << program.Shown();
    HWND page = GetParent(FindDescendant(sheet, IDC_MODE_TTY));
    CheckRadioButton(page, IDC_MODE_TTY, IDC_MODE_BUFFERED, IDC_MODE_TTY);
    PostMessageA(sheet, WM_COMMAND, kSheetOk, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(sheet); }));

    // The second band hidden, the frame moved.
    bands = BandCount(frame);
    ASSERT_GT(bands, 1) << "the button bar's bands";
    PostMessageA(frame, WM_COMMAND, CmBandFirst + 1, 0);
    ASSERT_TRUE(WaitUntil([&] { return BandCount(frame) == bands - 1; }));
    ShowWindow(frame, SW_RESTORE);
    SetWindowPos(frame, nullptr, moved.left, moved.top, moved.right - moved.left, moved.bottom - moved.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(WaitUntil([&] {
      RECT at = Placement(frame);
      return EqualRect(&moved, &at) != 0;
    }));

    // A user button with the hot key Alt+F2, pressed in Alpha: its command
    // reaches the exchange on Alpha's connection only.
    ASSERT_NO_FATAL_FAILURE(DefineUserButton(program, "ALLIP;", VK_F2));
    HWND alphaPane = FocusedPane(program, "#1 Alpha");
    ASSERT_TRUE(alphaPane != nullptr) << "a pane of Alpha";
    PressHotKey(alphaPane, VK_F2);
    EXPECT_TRUE(emulator->WaitFor([&] { return HeardBy(1, "ALLIP;"); }, kDeadline)) << Heard();
    EXPECT_FALSE(HeardBy(2, "ALLIP;")) << "Bravo sent nothing";

    // The end: the close query asks about the locked channel.
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ("Channel #2 is locked. Do you still want to exit Tellarc?", Answer(program, "Exit Tellarc", kYes));
    EXPECT_EQ(0u, program.Wait()) << program.Shown();
  }
  // Bravo's send mode went into its channel file.
  TPropFile file = TPropFile::Load(bravo);
  ASSERT_TRUE(file.valid) << file.why;
  std::string link = file.Value(GUID_QV_CHANNEL_SETTINGS, 1);
  ASSERT_GE(link.size(), 8u);
  EXPECT_EQ(0u, LittleLong(link, 4)) << "TTY";
  std::vector<std::string> recent = RecentChannels();
  ASSERT_EQ(2u, recent.size());
  EXPECT_EQ("2|Bravo|" + bravo, recent[0]);
  EXPECT_EQ("1|Alpha|" + alpha, recent[1]);

  {
    TProgram program("");
    ASSERT_TRUE(program.started);
    ASSERT_TRUE(program.WaitForChannel("#1 Alpha")) << program.Shown();
    ASSERT_TRUE(program.WaitForChannel("#2 Bravo")) << program.Shown();
    HWND frame = program.Frame();
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(frame) != 0; }));
    RECT at = Placement(frame);
    EXPECT_TRUE(EqualRect(&moved, &at)) << at.left << "," << at.top << " " << at.right << "," << at.bottom;
    EXPECT_EQ(bands - 1, BandCount(frame)) << "the hidden band stays hidden";
    EXPECT_EQ(2u, program.ChannelTitles().size());
    // The restore reopens from the highest number down, each newest in turn.
    const std::vector<std::string> restored = {"1|Alpha|" + alpha, "2|Bravo|" + bravo};
    EXPECT_TRUE(WaitUntil([&] { return RecentChannels() == restored; })) << RecentChannels().size() << " entries";

    // The user button came back with the desktop: its hot key in Alpha sends
    // again, on Alpha's new connection. The channel may still be opening its
    // port when first pressed, so the operator presses again until it goes.
    ASSERT_TRUE(emulator->WaitFor([] { return emulator->ClientCount() >= 4; }, kDeadline)) << Heard();
    HWND pane = FocusedPane(program, "#1 Alpha");
    ASSERT_TRUE(pane != nullptr) << "a pane of Alpha";
    DWORD pressed = 0;
    EXPECT_TRUE(WaitUntil([&] {
      if (HeardBy(3, "ALLIP;") || HeardBy(4, "ALLIP;")) return true;
      if (!pressed || GetTickCount() - pressed > 5000) PressHotKey(pane, VK_F2), pressed = GetTickCount();
      return false;
    }, 120000)) << Heard();

    // Bravo closed, then reopened from the recent channels under its number.
    HWND bravoWin = program.ChannelWindow("#2 Bravo");
    ASSERT_TRUE(FocusedPane(program, "#2 Bravo") != nullptr) << "a pane of Bravo";
    PostMessageA(frame, WM_COMMAND, CmCloseChannel, 0);
    // A connected channel asks first.
    HWND question = nullptr;
    WaitUntil([&] { return !IsWindow(bravoWin) || (question = program.Box("Tellarc", kQuestionText)) != nullptr; });
    if (IsWindow(bravoWin) && question)
      PostMessageA(question, WM_COMMAND, MAKEWPARAM(kYes, BN_CLICKED), (LPARAM)GetDlgItem(question, kYes));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(bravoWin); })) << program.Shown();
    int position = 0;
    std::vector<std::string> now = RecentChannels();
    for (size_t i = 0; i < now.size(); ++i)
      if (now[i].rfind("2|", 0) == 0) position = (int)i + 1;
    ASSERT_GT(position, 0) << "Bravo among the recent channels";
    PostMessageA(frame, WM_COMMAND, CmReopenFirst + position - 1, 0);
    EXPECT_TRUE(program.WaitForChannel("#2 Bravo")) << program.Shown();

    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, program.Wait()) << program.Shown();
  }
}

}  // namespace
