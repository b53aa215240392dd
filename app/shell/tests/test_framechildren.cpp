// The frame's operations over its real MDI children: channel windows opened
// from channel files against the exchange emulator and command-file windows
// of the frame, in a hidden frame with the program's menu bar.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "apprec.h"
#include "apptest.h"
#include "barwin.h"
#include "cfwin.h"
#include "chanlogs.h"
#include "chanrec.h"
#include "colours.h"
#include "dispatch.h"
#include "edithooks.h"
#include "fileview.h"
#include "fonts.h"
#include "frametest.h"
#include "iowin.h"
#include "letest.h"
#include "mmlemu.h"
#include "msgdlg.h"
#include "pxapp.h"
#include "pxhelp.h"
#include "pxtest_answer.h"
#include "pxtest_dir.h"
#include "pxtest_wait.h"
#include "pxtool.h"
#include "quiskwin.h"
#include "sendkinds.h"
#include "sheetdriver.h"
#include "statwin.h"
#include "styledlg.h"
#include "viewwin.h"

namespace {

// Drives the real frame against an exchange emulator that is started once and shared by the whole
// suite, while each test gets a new bench with its own frame and work folder. Open writes a
// channel file that points at the emulator's port and opens its window without connecting; Connect
// then brings the channel to its first prompt, and ReadUntil pumps messages and reads the port
// until a condition holds. CmdWindow supplies the command-file children. The tests call the
// frame's operations on these windows and check the children, menus, bars and stored settings.
// Emulator records and program-wide settings outlive a single test, so tests measure against
// values taken beforehand or set their own.
class FrameChildren : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(Nc.Load()) << "cfgvault.dll bound by ordinal";
    // A Ravix 11 without a login that prompts ETX "<".
    TMmlEmulatorOptions options;
    // The hex escape stops at "<", which is no hex digit, so the prompt is two bytes: 03 and 3C.
    options.prompt = "\x03<";
    Emulator = new TMmlEmulator(options);
    Emulator->AddCommand("EXEX", {"EXECUTED"}, false);
    // Has to run before a test opens a channel, because Open writes Emulator->Port() into the
    // channel file.
    ASSERT_NE(0, Emulator->Start());
  }
  static void TearDownTestSuite() {
    delete Emulator;
    Emulator = nullptr;
  }
  void SetUp() override {
    // Created before the bench and deleted after it, so the guard also spans the frame's start and
    // its teardown.
    guard = new THangGuard(180000);
    bench = new TFrameBench("childchn", "children");
    // frame is only a shortcut to the bench's pointer. A test that destroys the frame itself has
    // to clear both, as the last test does. Both shortcuts are set before the assert; gtest runs
    // TearDown even when SetUp fails, so the bench is freed in that case too.
    frame = bench->frame;
    folder = bench->folder;
    ASSERT_EQ(1, bench->started);
    frame->AttachAppMenu();
  }
  void TearDown() override {
    delete bench;
    bench = nullptr;
    delete guard;
  }

  // A channel window under the number (0: the frame chooses), not
  // connected.
  TIOWin* Open(const std::string& name, unsigned number = 0, bool dailyLog = false) {
    TTestChannelFile channel;
    channel.name = name;
    channel.target = "tgtravix.trg";
    // Runs while the channel file is written. dailyLog is captured by value, and the logging
    // record starts zeroed, so the daily log is the one logging option a caller can switch on
    // here.
    channel.extra = [dailyLog](TPropList& list) {
      LoginSettings settings = Settings(false, false);
      list.Set(&GUID_LE_LOGIN_SETTINGS, 0, &settings, sizeof settings);
      ChannelLoggingOptions extra = {};
      extra.dailyLog = dailyLog;
      list.Set(&GUID_QV_CHANNEL_SETTINGS, 4, &extra, sizeof extra);
    };
    std::string path = WriteTestChannelFile(folder, name + ".chn", Emulator->Port(), channel);
    if (!frame->OpenChannelFile(path.c_str(), 0, number, TIOWin::OpenNoConnect)) return nullptr;
    // With number 0 the caller does not know which number the frame picked, so the active channel
    // is asked for; this relies on the new window having become the active one. A window without a
    // handle counts as not opened.
    TIOWin* win = frame->GetChannel(number ? number : (unsigned)frame->GetActiveChannelNo());
    return win && win->Handle() ? win : nullptr;
  }
  // Opens the port and waits until the channel talks to the exchange.
  bool Connect(TIOWin* win) {
    // The asynchronous open returns before the connection stands, so a result of 1 only means that
    // it was started. The wait below decides whether the channel is usable.
    if (win->Ports().OpenPort(nullptr, TIOWin::OpenAsync) != 1) return false;
    return PumpUntil(
        [&] {
          // Input is fetched by hand on each pass once the state is 2. Both conditions are needed:
          // the line is up before the first prompt has arrived, and a command sent in between
          // would not meet a waiting exchange.
          if (win->Comm().CommState() == 2) win->Receive();
          return win->Comm().CommState() == 2 && win->promptState == 2;
        },
        90000);
  }
  bool ReadUntil(TIOWin* win, const std::function<bool()>& condition) {
    return PumpUntil(
        [&] {
          // Receives before the condition is asked, so the condition already sees what arrived in
          // this pass. A port that is no longer in state 2 is not read, but the condition is still
          // tried until the time is up.
          if (win->Comm().CommState() == 2) win->Receive();
          return condition();
        },
        60000);
  }
  // A command-file window of a new file in the work folder.
  TCFWin* CmdWindow(const std::string& file, int channel) {
    std::string path = folder + "\\" + file;
    // Share mode 0 keeps others from opening the file while this handle exists, so it is closed
    // before the window loads the file. CREATE_ALWAYS empties a file left under the same name. The
    // 7 bytes are "EXEX;" and the line end.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(h, "EXEX;\r\n", 7, &written, nullptr);
    CloseHandle(h);
    TCFWin* win = frame->NewWindow(path.c_str(), nullptr, channel);
    if (win) win->LoadFile(path.c_str(), nullptr, 0);
    return win;
  }
  void Close(TIOWin* win) {
    // Pumping afterwards lets messages posted during the destruction be handled before the caller
    // looks at the frame's state.
    win->Destroy();
    PumpPending();
  }
  std::vector<TCFWin*> CmdWindows() {
    std::vector<TCFWin*> found;
    for (TMdiWin* w = NextMdiWin(frame->ClientHandle(), nullptr); w; w = NextMdiWin(frame->ClientHandle(), w))
      if (TCFWin* cmd = dynamic_cast<TCFWin*>(w)) found.push_back(cmd);
    return found;
  }

  static inline TMmlEmulator* Emulator = nullptr;
  THangGuard* guard = nullptr;
  TFrameBench* bench = nullptr;
  TQuiskWin* frame = nullptr;
  std::string folder;
};

// The pane's text as one string per document line. A null pane or a pane without a document gives
// an empty list, because doc is part of the loop condition.
std::vector<std::string> Lines(TViewWin* pane) {
  std::vector<std::string> lines;
  TQvDocument* doc = pane ? pane->GetDocument() : nullptr;
  char buffer[4096];
  for (int i = 0; doc && i < doc->GetLineCount(); ++i) {
    // Emptied for each line, so a call that writes nothing adds an empty string and not the text
    // of the line before.
    buffer[0] = 0;
    doc->GetLineText(i, buffer);
    lines.push_back(buffer);
  }
  return lines;
}

// Compares whole lines: "EXECUTED" is not found in a line "EXECUTED ALPHA", nor in one with
// trailing blanks.
bool HasLine(TViewWin* pane, const std::string& text) {
  for (const std::string& line : Lines(pane))
    if (line == text) return true;
  return false;
}

// The messages the windows of the thread were sent while the hook was in.
std::vector<CWPSTRUCT> Seen;
HHOOK SeenHook = nullptr;
// This hook type sees a sent message before its window procedure does; posted messages taken from
// the queue do not pass through it. The copies in Seen can be compared by value, but a pointer in
// lParam must not be followed later, since it may be valid only during the call.
LRESULT CALLBACK SeenProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    CWPSTRUCT message = *(const CWPSTRUCT*)lParam;
    // The position record is gone after the call: its flags are kept.
    if (message.message == WM_WINDOWPOSCHANGED) message.lParam = (LPARAM)((const WINDOWPOS*)message.lParam)->flags;
    Seen.push_back(message);
  }
  return CallNextHookEx(SeenHook, code, wParam, lParam);
}
// All four values must match, and each comparison adds 1 or 0. The result is therefore the number
// of identical sends to that one window, which lets a test tell "once" from "more than once".
int SeenCount(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
  int n = 0;
  for (const CWPSTRUCT& m : Seen) n += m.hwnd == wnd && m.message == message && m.wParam == wParam && m.lParam == lParam;
  return n;
}

// Only stores the font; the frame takes it up when SendFontChangeToAllWins runs. A negative
// lfHeight asks for a character height without the internal leading, so -19 means 19 units. The
// assert leaves only this helper, and the calling test goes on after a failure.
void StoreFrameFont(LONG height) {
  WindowFontRecord record = {};
  record.font.lfHeight = height;
  record.font.lfWeight = FW_NORMAL;
  record.font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  lstrcpyA(record.font.lfFaceName, "Courier New");
  record.extra = -1;
  ASSERT_TRUE(SaveWindowFont(nullptr, &record));
}

// ------------------------------------------------------------ sending

TEST_F(FrameChildren, SendingGoesOutOnTheActiveChannelOrIntoItsInputLine) {
  {
    // The answerer lives only in this block, so it is gone before a channel is opened. The return
    // value and the box are checked separately, and the pump allows for a box that comes up after
    // the call has returned.
    DialogAnswerer ok({}, IDOK, "Tellarc");
    EXPECT_EQ(0, frame->SendToActiveChannel("EXEX;", 4, 1));
    ASSERT_TRUE(PumpUntil([&] { return ok.Used() > 0; }, 30000));
    ASSERT_EQ(1u, ok.Used());
    EXPECT_EQ("No channel window exists, so a command cannot be sent", ok.SeenBoxes()[0].text);
  }
  TIOWin* win = Open("sender");
  ASSERT_TRUE(win);
  ASSERT_TRUE(Connect(win)) << "first prompt";
  // Taken after the connect, the count serves as the number of the newest client. Connections that
  // earlier tests made to the shared emulator are therefore not mistaken for this one.
  const int client = Emulator->ClientCount();
  EXPECT_EQ(1, frame->SendToActiveChannel("EXEX;", 4, 1));
  EXPECT_TRUE(ReadUntil(win, [&] { return HasLine(win->OutputPane(), "EXECUTED"); }));
  std::vector<std::string> sent = Emulator->Client(client).commands;
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ("EXEX;", sent.back());
  // Not forced, outside TTY mode: the text waits in the input line.
  EXPECT_EQ(1, frame->SendToActiveChannel("DSPLY;", 4, 0));
  EXPECT_TRUE(HasLine(win->InputPane(), "DSPLY;"));
  // Gives a send that was merely queued the chance to run before the commands are counted; without
  // it the equal counts would prove little.
  PumpPending();
  EXPECT_EQ(sent.size(), Emulator->Client(client).commands.size()) << "nothing more went out";
}

// ------------------------------------------------ closing a channel

// A command-file window's line goes out on its channel, which also answers
// for its send command; no channel, or one past the limit, sends nothing.
TEST_F(FrameChildren, ACommandFilesLineGoesOutOnItsChannel) {
  TIOWin* win = Open("cmdsend");
  ASSERT_TRUE(win);
  ASSERT_TRUE(Connect(win)) << "first prompt";
  TCFWin* bound = CmdWindow("send.cmd", win->Number());
  ASSERT_TRUE(bound);
  EXPECT_EQ(win->CanSend(), bound->CanSend()) << "the channel answers";
  const int client = Emulator->ClientCount();
  // Counted after the connect and before the send, so the check below can demand exactly one more
  // command: a line sent twice would give before + 2.
  const size_t before = Emulator->Client(client).commands.size();
  // The file holds a single command in its first line, so the caret is put there for SendText to
  // pick up.
  bound->View()->SetCaretPos(0, 0);
  bound->SendText(SendKindCmdFile, 1);
  EXPECT_TRUE(ReadUntil(win, [&] { return HasLine(win->OutputPane(), "EXECUTED"); }));
  std::vector<std::string> sent = Emulator->Client(client).commands;
  ASSERT_EQ(before + 1, sent.size());
  EXPECT_EQ("EXEX;", sent.back());
  EXPECT_EQ(0, TEditHooks::SendCommand(0, "EXEX;", SendKindCmdFile));
  EXPECT_EQ(0, TEditHooks::SendCommand((int)frame->ChannelLimit() + 1, "EXEX;", SendKindCmdFile));
}

TEST_F(FrameChildren, AClosedChannelsCommandFilesGoToTheFirstOpenChannel) {
  // The gaps between the numbers make the new owner recognisable. Closing 3 moves a.cmd to 1,
  // closing 1 moves it to 5, and closing 5 leaves it at 0. b.cmd keeps 5 until its own channel
  // closes.
  TIOWin* one = Open("one", 1);
  TIOWin* three = Open("three", 3);
  TIOWin* five = Open("five", 5);
  ASSERT_TRUE(one && three && five);
  TCFWin* ofThree = CmdWindow("a.cmd", 3);
  TCFWin* ofFive = CmdWindow("b.cmd", 5);
  ASSERT_TRUE(ofThree && ofFive);
  ASSERT_EQ(3, ofThree->ChannelNumber());
  // Makes channel 3 the active one first, so that closing it has to change the active entry as
  // well as the binding of a.cmd.
  frame->SetActiveWindowType(1, 3);
  ASSERT_EQ(3, frame->GetActiveChannelNo());

  Close(three);
  EXPECT_EQ(nullptr, frame->GetChannel(3));
  EXPECT_EQ(1, ofThree->ChannelNumber()) << "rebound to channel 1";
  EXPECT_EQ(5, ofFive->ChannelNumber());
  // The first open channel took the active entry; the window the MDI client
  // activated next may have taken it since.
  EXPECT_NE(3, frame->GetActiveChannelNo());
  // Number 0 asks for the active channel, so a window here shows that the entry was filled again
  // and not just cleared.
  EXPECT_TRUE(frame->GetChannel(0));
  char title[200] = "";
  GetWindowTextA(ofThree->Handle(), title, sizeof title);
  // The compared three characters include the blank, so a title that starts with "#10" or "#11"
  // would not pass for channel 1.
  EXPECT_EQ(0, strncmp(title, "#1 ", 3)) << title;

  Close(one);
  EXPECT_EQ(5, ofThree->ChannelNumber());
  EXPECT_EQ(5, frame->GetActiveChannelNo()) << "the only one left";
  Close(five);
  EXPECT_EQ(0, ofThree->ChannelNumber());
  EXPECT_EQ(0, ofFive->ChannelNumber());
  EXPECT_EQ(0, frame->GetActiveChannelNo()) << "closing the last channel leaves the active entry empty";
  EXPECT_EQ(nullptr, frame->GetChannel(0));
}

// ------------------------------------------------ fonts and colours

TEST_F(FrameChildren, FontChangesReachChannelsAndUnboundCommandFiles) {
  // Opened before any channel exists, which is what leaves it unbound: a channel opened later
  // takes it over, as the check further down shows.
  TCFWin* unbound = CmdWindow("free.cmd", 0);
  ASSERT_TRUE(unbound);
  ASSERT_EQ(0, unbound->ChannelNumber());
  StoreFrameFont(-19);
  frame->SendFontChangeToAllWins();
  const TAppFont* holder = frame->GetChannelEditOptions(0);
  ASSERT_TRUE(holder && holder->font);
  EXPECT_EQ(holder, unbound->EditOptions()) << "the unbound window draws with the frame's holder";
  EXPECT_EQ(-19, holder->record.font.lfHeight);
  EXPECT_EQ(holder, frame->GetChannelEditOptions(7)) << "no such channel: the frame's";

  TIOWin* win = Open("fonts");
  ASSERT_TRUE(win);
  EXPECT_EQ(win->Number(), unbound->ChannelNumber()) << "the new channel takes the unbound window";
  StoreFrameFont(-23);
  // The list is emptied and the hook set just around the one call, so messages from opening the
  // windows are not counted. The hook comes out again before the checks, and a failed one cannot
  // leave it installed.
  Seen.clear();
  SeenHook = SetWindowsHookExA(WH_CALLWNDPROC, SeenProc, nullptr, GetCurrentThreadId());
  ASSERT_TRUE(SeenHook);
  frame->SendFontChangeToAllWins();
  UnhookWindowsHookEx(SeenHook);
  EXPECT_EQ(1, SeenCount(win->Handle(), WM_FONTCHANGE, 1, 0)) << "the channel re-reads its font";
  // Looks for the same message with the frame's holder as lParam; a command-file window that
  // belongs to a channel must not get it.
  EXPECT_EQ(0, SeenCount(unbound->Handle(), WM_FONTCHANGE, 1, (LPARAM)frame->GetChannelEditOptions(0)));
  EXPECT_NE(frame->GetChannelEditOptions(0), unbound->EditOptions())
      << "a window bound to a channel is not handed the frame's holder while a channel is active";
}

TEST_F(FrameChildren, ColourChangesGiveUnboundCommandFilesTheFramesTable) {
  TCFWin* unbound = CmdWindow("colours.cmd", 0);
  ASSERT_TRUE(unbound);
  // Both records are stored, but ApplyColors is given only the input record's values, so the
  // background expected in the table is the input one. The other input entries stay 0, which is
  // black as a COLORREF.
  WindowColourRecord output, input;
  for (int i = 0; i < QV_STYLE_ENTRIES; ++i) output.values[i] = DefaultStyleWords[i];
  output.values[STYLE_BACKGROUND] = CWORD_OWNCOLOR;
  memset(&input, 0, sizeof input);
  input.values[STYLE_BACKGROUND] = RGB(10, 20, 30);
  ASSERT_TRUE(SaveWindowStyles(nullptr, &output, &input));
  frame->ApplyColors((const COLORREF*)input.values);
  const TColorTable* table = frame->GetChannelViewOptions(0);
  ASSERT_TRUE(table);
  EXPECT_EQ(RGB(10, 20, 30), table->Color(STYLE_BACKGROUND));
  EXPECT_EQ(table, unbound->ViewOptionsTable());
  ASSERT_TRUE(unbound->View() && unbound->View()->Handle());
  // A background brush belongs to the window class and not to one window, so it is read from the
  // class. Other views of the same class are erased with this brush too.
  EXPECT_EQ((ULONG_PTR)table->BrushHandle(), GetClassLongPtrA(unbound->View()->Handle(), GCLP_HBRBACKGROUND))
      << "the view's background is the table's brush";

  // The window styles at start-up keep the stored colours and add the two
  // fixed ones.
  frame->LoadWindowStyles();
  EXPECT_EQ(RGB(10, 20, 30), frame->DefaultColour(STYLE_BACKGROUND));
  // A COLORREF holds blue, green and red from the high byte down: 00EAFFFF is red 255, green 255,
  // blue 234, and 00FFF4F4 is red 244, green 244, blue 255.
  EXPECT_EQ(0x00EAFFFFu, frame->DefaultColour(15));
  EXPECT_EQ(0x00FFF4F4u, frame->DefaultColour(17));
}

// --------------------------------------------- closing by target type

TEST_F(FrameChildren, ClosingByTargetTypeClosesThosePortsOnly) {
  TIOWin* win = Open("target");
  ASSERT_TRUE(win);
  ASSERT_TRUE(Connect(win)) << "first prompt";
  const int type = win->TargetType();
  // The call gives 1 whether or not a port matched, so the return value proves nothing about
  // closing; the connection state does. Pumping before that check gives a wrongly started close
  // time to show.
  EXPECT_EQ(1, frame->CloseWindowsOfTargetType(type + 1));
  PumpPending();
  EXPECT_EQ(2, win->Comm().CommState()) << "another target type stays connected";
  EXPECT_EQ(1, frame->CloseWindowsOfTargetType(type));
  // The close need not be finished when the call returns, so the state is polled while messages
  // are pumped.
  EXPECT_TRUE(PumpUntil([&] { return win->Comm().CommState() != 2; }, 30000)) << "the port closed";
  EXPECT_TRUE(frame->GetChannel((unsigned)win->Number())) << "the window stays";
}

// ------------------------------------------------------ disk space

// The warning box runs its own loop on this thread: a timer of the thread
// reads its text and presses its OK (button 8).
std::vector<std::string> WarningTexts;
// Returning TRUE moves the enumeration on to the next window, and FALSE ends it after the box has
// been answered. The visible state, the standard dialog class "#32770" and the caption must all
// fit, so other windows of the thread are not touched.
BOOL CALLBACK PressIfWarning(HWND wnd, LPARAM) {
  char name[16] = "", caption[64] = "", text[200] = "";
  GetClassNameA(wnd, name, sizeof name);
  GetWindowTextA(wnd, caption, sizeof caption);
  if (!IsWindowVisible(wnd) || strcmp(name, "#32770") || strcmp(caption, "Tellarc - Warning")) return TRUE;
  GetDlgItemTextA(wnd, 15, text, sizeof text);
  WarningTexts.push_back(text);
  // Sent and not posted: the click has been handled by the time the enumeration ends, so the next
  // timer tick does not normally find the same box and record its text a second time.
  SendMessageA(GetDlgItem(wnd, 8), BM_CLICK, 0, 0);
  return FALSE;
}
void CALLBACK PressWarningOk(HWND, UINT, UINT_PTR, DWORD) { EnumThreadWindows(GetCurrentThreadId(), PressIfWarning, 0); }

TEST_F(FrameChildren, LowDiskSpaceIsToldOnlyForAnOpenDailyLog) {
  TFullDisk disk("children");
  ASSERT_FALSE(disk.Folder().empty()) << "the test command mounts the small disk (TELLARC_TEST_FULLDISK)";
  // Set before the channel is opened, because the daily log is created in this directory at that
  // moment.
  SetDirSetting(disk.Folder().c_str(), 3);
  frame->SetRememberFlags(0, 0);
  // Runs one check with the button presser active only for its duration, and ties the result to
  // what was seen: a result of 1 needs exactly one box, 0 needs none. The timer has no window, so
  // the identifier returned by SetTimer is needed to stop it.
  auto warnings = [&](int skip) {
    WarningTexts.clear();
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, PressWarningOk);
    const int told = frame->CheckLogDiskSpace(skip);
    KillTimer(nullptr, timer);
    EXPECT_EQ(told ? 1u : 0u, WarningTexts.size()) << "the warning box";
    if (!WarningTexts.empty()) {
      EXPECT_EQ("Daily log file is active and disk space is low!", WarningTexts[0]);
    }
    return told;
  };
  TIOWin* plain = Open("plain");
  ASSERT_TRUE(plain);
  // Opened while there is room: the daily log lives on the small disk.
  TIOWin* daily = Open("daily", 0, true);
  ASSERT_TRUE(daily);
  ASSERT_TRUE(daily->Logs().HasDaily());
  ASSERT_TRUE(disk.Fill(4096));
  // The frame shows its warning only while it is visible.
  ShowWindow(frame->Handle(), SW_SHOWNOACTIVATE);
  EXPECT_EQ(1, warnings(0));
  daily->Logs().Close(TChannelLogs::All);
  ASSERT_FALSE(daily->Logs().HasDaily());
  EXPECT_EQ(0, warnings(0)) << "no daily log open";
  EXPECT_EQ(1, warnings(1)) << "the skip flag checks all the same";
  ShowWindow(frame->Handle(), SW_HIDE);
  EXPECT_EQ(0, warnings(1)) << "hidden frame";
  // Shown again before the disk is freed; otherwise the 0 below could come from the hidden frame
  // and not from the free space.
  ShowWindow(frame->Handle(), SW_SHOWNOACTIVATE);
  disk.Free();
  EXPECT_EQ(0, warnings(1)) << "enough room";
  // The local disk holds far more than 4 GB would wrap to in 32 bits.
  SetDirSetting(folder.c_str(), 3);
  // A byte count cut to 32 bits wraps at 4,294,967,296, so a disk with 4 GB and 1 KB free would
  // look like one with 1 KB and set off the warning.
  EXPECT_EQ(0, warnings(1));
}

// The status bar's "Log: " field names the daily log while neither pane log
// is open.
TEST_F(FrameChildren, TheStatusBarNamesTheDailyLogOfTheActiveChannel) {
  TIOWin* daily = Open("dailyshown", 0, true);
  ASSERT_TRUE(daily);
  ASSERT_TRUE(daily->Logs().HasDaily());
  ASSERT_TRUE(frame->statusBar);
  // Reporting the window type makes the frame refresh the field. The test therefore reports it
  // again after each change, including the closing of the logs, before it reads the text.
  frame->SetActiveWindowType(2, daily->Number());
  ASSERT_TRUE(frame->statusBar->logFile != nullptr);
  EXPECT_EQ(daily->Logs().DailyName(), frame->statusBar->logFile);
  frame->SetActiveWindowType(1, daily->Number());
  EXPECT_EQ(daily->Logs().DailyName(), frame->statusBar->logFile) << "the input pane too";
  daily->Logs().Close(TChannelLogs::All);
  frame->SetActiveWindowType(2, daily->Number());
  EXPECT_STREQ("", frame->statusBar->logFile);
}

// ------------------------------------------------------ children

TEST_F(FrameChildren, CommandFileWindowsAndTheMaximisedChild) {
  EXPECT_EQ(nullptr, frame->FindFirstCmdFileWin());
  EXPECT_EQ(0, frame->HasCmdFileWindow());
  TIOWin* win = Open("kinds");
  ASSERT_TRUE(win);
  EXPECT_EQ(nullptr, frame->FindFirstCmdFileWin()) << "a channel window is not a command-file window";
  EXPECT_EQ(0, frame->HasCmdFileWindow());
  TCFWin* first = CmdWindow("first.cmd", 0);
  TCFWin* second = CmdWindow("second.cmd", 0);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(1, frame->HasCmdFileWindow());
  // The newest child comes first in the window order.
  EXPECT_EQ(second, frame->FindFirstCmdFileWin());

  EXPECT_EQ(0, frame->IsChildMaximized());
  second->Maximize();
  PumpPending();
  EXPECT_EQ(1, frame->IsChildMaximized());
  // Pushed off its place, the maximised child comes back over the client.
  HWND client = frame->ClientHandle();
  // Moves the window without restoring it, so it is still maximised but covers only 50 by 40 at
  // 5,5. FitActiveChild has to bring back the full size from that state.
  SetWindowPos(second->Handle(), nullptr, 5, 5, 50, 40, SWP_NOZORDER | SWP_NOACTIVATE);
  frame->FitActiveChild();
  RECT inner, child;
  GetClientRect(client, &inner);
  GetWindowRect(second->Handle(), &child);
  // GetWindowRect gives screen coordinates while the client rectangle starts at 0,0, so the two
  // corner points are converted first. The comparisons allow an overhang because the borders of a
  // maximised child lie outside the client area.
  MapWindowPoints(nullptr, client, (POINT*)&child, 2);
  EXPECT_LE(child.left, inner.left);
  EXPECT_LE(child.top, inner.top);
  EXPECT_GE(child.right, inner.right);
  EXPECT_GE(child.bottom, inner.bottom);
  second->Restore();
  PumpPending();
  EXPECT_EQ(0, frame->IsChildMaximized());
}

TEST_F(FrameChildren, RefreshingTheChildrenSizesEachAndPutsItBack) {
  TCFWin* plain = CmdWindow("plain.cmd", 0);
  TCFWin* small = CmdWindow("small.cmd", 0);
  ASSERT_TRUE(plain && small);
  ShowWindow(small->Handle(), SW_MINIMIZE);
  PumpPending();
  ASSERT_TRUE(small->IsIconic());
  // Both places are taken after the minimising, so the small window is compared as an icon before
  // and after.
  RECT before[2];
  GetWindowRect(plain->Handle(), &before[0]);
  GetWindowRect(small->Handle(), &before[1]);
  Seen.clear();
  SeenHook = SetWindowsHookExA(WH_CALLWNDPROC, SeenProc, nullptr, GetCurrentThreadId());
  ASSERT_TRUE(SeenHook);
  frame->DispatchCommand(TQuiskWin::CmRefreshChildren, 0);
  UnhookWindowsHookEx(SeenHook);
  for (HWND child : {plain->Handle(), small->Handle()}) {
    // Counts position changes that moved or sized the child. SeenProc left the flags in lParam;
    // with SWP_NOSIZE 1 and SWP_NOMOVE 2, flags of 1 (moved only) count, while flags of 3 changed
    // neither and do not. Two are needed because the final rectangles alone would also be equal if
    // nothing had happened.
    int sized = 0;
    // A minimised child keeps its icon's size: it moves.
    for (const CWPSTRUCT& m : Seen)
      sized += m.hwnd == child && m.message == WM_WINDOWPOSCHANGED &&
               (m.lParam & (SWP_NOSIZE | SWP_NOMOVE)) != (SWP_NOSIZE | SWP_NOMOVE);
    EXPECT_GE(sized, 2) << (child == small->Handle() ? "minimised" : "normal") << ": out and back";
  }
  RECT after[2];
  GetWindowRect(plain->Handle(), &after[0]);
  GetWindowRect(small->Handle(), &after[1]);
  EXPECT_TRUE(EqualRect(&before[0], &after[0]));
  EXPECT_TRUE(EqualRect(&before[1], &after[1]));
  EXPECT_TRUE(small->IsIconic());
}

TEST_F(FrameChildren, CommandFileWindowsTellTheFrameTheirWindowType) {
  TIOWin* win = Open("typed", 2);
  ASSERT_TRUE(win);
  TCFWin* bound = CmdWindow("bound.cmd", 2);
  TCFWin* other = CmdWindow("other.cmd", 0);
  ASSERT_TRUE(bound && other);
  frame->SetActiveWindowType(1, 2);
  bound->FocusChanged(2);
  EXPECT_EQ(3, frame->ActiveWindowType()) << "a command-file window in focus";
  EXPECT_EQ(2, frame->GetActiveChannelNo()) << "its channel is the current one";
  EXPECT_EQ(bound, CurrentCmdWin);
  // Read-only while it is transmitted: type 4.
  bound->View()->ModifyFlags(TViewWin::VfEditable, 0);
  bound->FocusChanged(2);
  EXPECT_EQ(4, frame->ActiveWindowType());
  // Minimised with another command-file window about, the type stays.
  ShowWindow(other->Handle(), SW_MINIMIZE);
  PumpPending();
  EXPECT_EQ(4, frame->ActiveWindowType());
  // The channel window is a child as well, so it has to go along with both command-file windows
  // before the type can drop to 0.
  Close(win);
  ShowWindow(other->Handle(), SW_RESTORE);
  bound->Destroy();
  other->Destroy();
  PumpPending();
  EXPECT_EQ(0, frame->ActiveWindowType()) << "the last child went";
}

// ------------------------------------------------------------ menus

TEST_F(FrameChildren, TheWindowMenuListsEightCommandFilesAndFindsThePopupsWhenMaximised) {
  HMENU bar = frame->FrameMenu();
  ASSERT_TRUE(bar);
  // The hidden frame's menu is not opened by a user, so the preparation that precedes its display
  // is called directly, and again after each change of the windows.
  frame->MenuInit(bar);
  EXPECT_TRUE(GetMenuState(bar, 75, MF_BYCOMMAND) & MF_GRAYED) << "Close all without a command-file window";
  EXPECT_TRUE(GetMenuState(bar, 484, MF_BYCOMMAND) & MF_GRAYED);
  TIOWin* win = Open("menus");
  ASSERT_TRUE(win);
  std::vector<TCFWin*> windows;
  for (int i = 0; i < 9; ++i) windows.push_back(CmdWindow("list" + std::to_string(i) + ".cmd", 0));
  frame->MenuInit(bar);
  // The eight identifiers 475 to 482 carry the digits 1 to 8: 475 - 474 gives "&1 " and 482 - 474
  // gives "&8 ".
  for (UINT id = 475; id <= 482; ++id) {
    char text[300] = "";
    EXPECT_LT(0, GetMenuStringA(bar, id, text, sizeof text, MF_BYCOMMAND)) << id;
    EXPECT_EQ("&" + std::to_string(id - 474) + " ", std::string(text).substr(0, 3)) << text;
  }
  // With a null buffer the call returns the length of the text, and 0 when there is no such item.
  EXPECT_EQ(0, GetMenuStringA(bar, 483, nullptr, 0, MF_BYCOMMAND)) << "a ninth is not listed";
  EXPECT_FALSE(GetMenuState(bar, 75, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_FALSE(GetMenuState(bar, 484, MF_BYCOMMAND) & MF_GRAYED);

  // A maximised child puts its system menu first: the Channel popups are
  // found one place further on.
  windows.back()->Maximize();
  PumpPending();
  ASSERT_EQ(1, frame->MenuOffset());
  frame->MenuInit(bar);
  // With the offset of 1 the Channel popup is at position 1 and no longer at 0. The Mode entry
  // inside it is searched by its text, so the test does not depend on its place; -1 means it was
  // not found.
  HMENU channel = GetSubMenu(bar, 1);
  ASSERT_TRUE(channel);
  int modeAt = -1;
  for (int i = 0; i < GetMenuItemCount(channel); ++i) {
    char text[64] = "";
    GetMenuStringA(channel, (UINT)i, text, sizeof text, MF_BYPOSITION);
    if (!strncmp(text, "&Mode", 5)) modeAt = i;
  }
  ASSERT_LE(0, modeAt);
  EXPECT_EQ(262, frame->PopupMenuSelected(GetSubMenu(channel, modeAt))) << "the Mode popup's prompt";
  windows.back()->Restore();
  PumpPending();
}

// Tools: the active channel's documentation browser under its name, at
// its place; without a channel the item is left as it is.
TEST_F(FrameChildren, TheToolsMenuNamesTheChannelsBrowser) {
  HMENU bar = frame->FrameMenu();
  ASSERT_TRUE(bar);
  HMENU tools = GetSubMenu(bar, 6);
  ASSERT_TRUE(tools);
  frame->MenuInit(bar);
  // GetMenuState answers -1 for an identifier that is not in the menu, which is different from an
  // item that is merely greyed.
  EXPECT_EQ((UINT)-1, GetMenuState(bar, 400, MF_BYCOMMAND)) << "no channel, no browser item";
  TIOWin* win = Open("browser");
  ASSERT_TRUE(win);
  const struct {
    const char* name;
    int shown;
    const char* text;
  } rows[] = {{"Hyperbook", 0, "Hyperbook \t Shift+F1"}, {"", 1, "Browser \t Shift+F1"}};
  for (const auto& row : rows) {
    TestParts().browserName = row.name;
    TestParts().documentsShown = row.shown;
    frame->MenuInit(bar);
    int count = 0, at = -1;
    for (int i = 0; i < GetMenuItemCount(tools); ++i)
      if (GetMenuItemID(tools, i) == 400) ++count, at = i;
    // MenuInit has run several times by now; exactly one item shows that it renames the existing
    // entry and does not add another.
    EXPECT_EQ(1, count) << row.text;
    EXPECT_EQ(6, at) << row.text;
    char text[64] = "";
    GetMenuStringA(tools, 400, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(row.text, text);
    EXPECT_EQ(!row.shown, (GetMenuState(bar, 400, MF_BYCOMMAND) & MF_GRAYED) != 0) << row.text;
  }
  Close(win);
  // The new name must not appear, since no channel is left to ask. The text set by the second row
  // stays.
  TestParts().browserName = "Other";
  frame->MenuInit(bar);
  char text[64] = "";
  GetMenuStringA(tools, 400, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ("Browser \t Shift+F1", text) << "kept without a channel";
}

// Opening the menu bar and leaving the program hide the bar's tool tip.
TEST_F(FrameChildren, TheMenuAndTheDeactivationHideTheToolTip) {
  ASSERT_TRUE(ButtonBars);
  TToolTip* tip = nullptr;
  // Takes the first button whose tip has a text. The break leaves only the inner loop, so the
  // outer one tests tip as well.
  for (int band = 0; !tip && band < ButtonBars->BandCount(); ++band)
    for (const TToolMap& entry : ButtonBars->Band(band)->map)
      if (entry.pCtrl && entry.pCtrl->GetToolTip() && entry.pCtrl->GetToolTip()->GetName()[0]) {
        tip = entry.pCtrl->GetToolTip();
        break;
      }
  ASSERT_TRUE(tip) << "a bar button with a tip";
  const std::vector<std::pair<const char*, std::function<void()>>> rows = {
      {"menu", [&] { frame->MenuInit(frame->FrameMenu()); }},
      {"deactivation", [&] { SendMessageA(frame->Handle(), WM_ACTIVATEAPP, FALSE, 0); }},
  };
  for (const auto& row : rows) {
    // As the tip's timer leaves it once it shows.
    TToolTip::VisibleToolTip = tip;
    // The visible tip and its state are shared by the whole program, and the trigger of one row
    // clears them, so both are set anew for each row.
    TToolTip::iToolTipVisible = 2;
    row.second();
    EXPECT_EQ(nullptr, TToolTip::VisibleToolTip) << row.first;
    EXPECT_NE(2, TToolTip::iToolTipVisible) << row.first;
  }
}

// The Window menu marks the listed command file that is active, but not
// while it may not be edited.
TEST_F(FrameChildren, AReadOnlyCommandFileGetsNoWindowMark) {
  HMENU bar = frame->FrameMenu();
  ASSERT_TRUE(bar);
  TCFWin* win = CmdWindow("marked.cmd", 0);
  ASSERT_TRUE(win);
  win->ActivateChild();
  win->FocusChanged(2);
  ASSERT_EQ(3, frame->ActiveWindowType());
  frame->MenuInit(bar);
  EXPECT_TRUE(GetMenuState(bar, 475, MF_BYCOMMAND) & MF_CHECKED) << "the active listed window";
  win->View()->ModifyFlags(TViewWin::VfEditable, 0);
  win->FocusChanged(2);
  ASSERT_EQ(4, frame->ActiveWindowType());
  frame->MenuInit(bar);
  // A missing item would answer with all bits set and fail here, so this also proves that each of
  // the items exists. The window is still listed under 475; just its mark is gone.
  for (UINT id : {475u, 368u, 370u, 374u, 1446u})
    EXPECT_FALSE(GetMenuState(bar, id, MF_BYCOMMAND) & MF_CHECKED) << id;
}

// The children's edit commands reach the bar's buttons through the frame.
TEST_F(FrameChildren, TheChildrensEditCommandsEnableTheBarButtons) {
  ASSERT_TRUE(ButtonBars);
  TCFWin* win = CmdWindow("edits.cmd", 0);
  ASSERT_TRUE(win);
  // A tool may have buttons in several bands. The result is 1 only if all of them are enabled, 0
  // if at least one is not, and -1 if there is no button, so a missing button fails either
  // expectation.
  auto enabled = [](int tool) {
    int seen = 0, on = 0;
    for (int band = 0; band < ButtonBars->BandCount(); ++band)
      for (const TToolMap& entry : ButtonBars->Band(band)->map)
        if (entry.iID == tool && entry.pCtrl) ++seen, on += entry.pCtrl->IsEnabled() ? 1 : 0;
    return seen ? (on == seen ? 1 : 0) : -1;
  };
  // Bit 1: a block that may be cut; bit 0: one that may be copied.
  const struct {
    int flags;
    int cut, copy;
  } rows[] = {{3, 1, 1}, {1, 0, 1}, {0, 0, 0}};
  for (const auto& row : rows) {
    win->UpdateEditCommands(row.flags);
    EXPECT_EQ(row.cut, enabled(TMdiWin::CmdCut)) << row.flags;
    EXPECT_EQ(row.copy, enabled(TMdiWin::CmdCopy)) << row.flags;
  }
  // Undo has its own call apart from the flags, and it must reach both the bar's button and menu
  // item 64.
  win->SetUndoEnabled(1);
  EXPECT_EQ(1, enabled(TMdiWin::CmdUndo));
  EXPECT_FALSE(GetMenuState(frame->FrameMenu(), 64, MF_BYCOMMAND) & MF_GRAYED);
  win->SetUndoEnabled(0);
  EXPECT_EQ(0, enabled(TMdiWin::CmdUndo));
  EXPECT_TRUE(GetMenuState(frame->FrameMenu(), 64, MF_BYCOMMAND) & MF_GRAYED);
}

// The restored file view takes its saved place, or its default one when the
// children were maximised; the end of the restore gives F1 back to help.
TEST_F(FrameChildren, TheRestoredFileViewsPlaceAndTheHelpKey) {
  if (frame->fileViewWnd) SendMessageA(frame->fileViewWnd, WM_CLOSE, 0, 0);
  PumpPending();
  ASSERT_FALSE(frame->fileViewWnd);
  // Without a stored record the state is set to 0. The stored width of 233 is the mark by which
  // the saved place is recognised later.
  FileViewRecord record = {};
  if (!ReadFileViewRecord(&record)) record.state = 0;
  record.left = 0, record.top = 0, record.right = 233, record.bottom = 200;
  ASSERT_TRUE(StoreFileViewRecord(record));
  for (int maximised : {0, 1}) {
    DesktopOptions options;
    // Loaded first, so saving changes just these three values and keeps the other desktop options.
    options.Load();
    options.FileTree = 1;
    options.Maximized = maximised;
    options.NumCFWin = 0;
    options.Save();
    // Set to another key beforehand; otherwise finding F1 afterwards would not show that the
    // restore had set it.
    HelpKey = VK_F2;
    frame->RestoreSession(0, 0, 0);
    EXPECT_EQ(VK_F1, HelpKey) << maximised;
    ASSERT_TRUE(frame->fileViewWnd && IsWindow(frame->fileViewWnd)) << maximised;
    RECT r;
    GetWindowRect(frame->fileViewWnd, &r);
    if (maximised)
      EXPECT_NE(233, r.right - r.left) << "the default place";
    else
      EXPECT_EQ(233, r.right - r.left) << "the saved place";
    // The view is closed after each pass, so the second pass has to open it again and choose its
    // place anew.
    SendMessageA(frame->fileViewWnd, WM_CLOSE, 0, 0);
    PumpPending();
    ASSERT_FALSE(frame->fileViewWnd);
  }
}

// The frame names the program's help file beside the program.
TEST_F(FrameChildren, TheHelpFileIsBesideTheProgram) {
  const char* file = bench->app.GetHelpFile();
  ASSERT_TRUE(file);
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, sizeof program);
  std::string expected = program;
  // Cuts after the last backslash and keeps it: "C:\bin\tests.exe" becomes "C:\bin\tellarc.hlp".
  expected = expected.substr(0, expected.rfind('\\') + 1) + "tellarc.hlp";
  EXPECT_STREQ(expected.c_str(), file);
}

// -------------------------------------------------- frame commands

TEST_F(FrameChildren, SquareBlocksToggleTheModeAndTheMenuCheck) {
  // The mode is shared by the program and may have either value here, so it is read and not
  // assumed. The second toggle puts it back, and later tests find it unchanged.
  const int before = TQuiskWin::SquareBlocks();
  ASSERT_TRUE(frame->FrameMenu());
  frame->DispatchCommand(CmSqrBut, 0);
  EXPECT_EQ(!before, TQuiskWin::SquareBlocks());
  EXPECT_EQ(!before, frame->IsMenuItemChecked(CmSqrBut));
  EXPECT_EQ(!before, SquareBlockMode) << "every view reads the program-wide mode";
  frame->DispatchCommand(CmSqrBut, 0);
  EXPECT_EQ(before, TQuiskWin::SquareBlocks());
  EXPECT_EQ(before, frame->IsMenuItemChecked(CmSqrBut));
}

TEST_F(FrameChildren, FileNewOpensAnUnnamedCommandFileWindow) {
  frame->Command(TFileWin::CmNew, 0);
  TCFWin* made = frame->FindFirstCmdFileWin();
  ASSERT_TRUE(made);
  std::string name = made->FileName() ? made->FileName() : "";
  EXPECT_NE(std::string::npos, name.find("noname")) << name;
  EXPECT_EQ(3, frame->ActiveWindowType());
}

TEST_F(FrameChildren, TheFramePlacementKeepsTheFramesValues) {
  ASSERT_TRUE(frame->statusBar);
  const int insert = frame->statusBar->insert;
  // Switched away from its starting value, so the stored one can only match if it was read from
  // the status bar.
  frame->statusBar->ToggleInsertMode();
  frame->SetRememberFlags(0x11, 0x20);
  SetWindowPos(frame->Handle(), nullptr, 30, 40, 640, 480, SWP_NOZORDER | SWP_NOACTIVATE);
  frame->SaveFramePlacement();
  FramePlacement placement;
  placement.Load();
  EXPECT_EQ(!insert, placement.Insert) << "the status bar's insert mode";
  EXPECT_EQ(0x11, placement.Dir);
  EXPECT_EQ(0x20, placement.Ext);
  EXPECT_EQ(0, placement.WinMax);
  // The right and bottom fields hold the size and not the edges: as edges they would be 30 + 640 =
  // 670 and 40 + 480 = 520.
  EXPECT_EQ((std::vector<LONG>{30, 40, 640, 480}),
            (std::vector<LONG>{placement.frame.left, placement.frame.top, placement.frame.right, placement.frame.bottom}))
      << "x, y, width and height";
}

// The tip names of the bars' buttons of a tool.
std::vector<std::string> ButtonNames(int tool) {
  // One name for each button of the tool, over all bands. The result is empty when there are no
  // bars, so a caller that loops over the names must first check that there are some, or it tests
  // nothing.
  std::vector<std::string> names;
  for (int band = 0; ButtonBars && band < ButtonBars->BandCount(); ++band)
    for (const TToolMap& entry : ButtonBars->Band(band)->map)
      if (entry.iID == tool && entry.pCtrl && entry.pCtrl->GetToolTip())
        names.push_back(entry.pCtrl->GetToolTip()->GetName());
  return names;
}

TEST_F(FrameChildren, TheBarsUndoAndRedoFollowTheActiveChild) {
  ASSERT_TRUE(ButtonBars);
  ASSERT_FALSE(ButtonNames(TMdiWin::CmdUndo).empty()) << "the editing band holds Undo";
  TCFWin* win = CmdWindow("undo.cmd", 0);
  ASSERT_TRUE(win);
  win->ActivateChild();
  // A false caption is put in first, so the names below can be right only if the refresh really
  // rewrote them.
  ButtonBars->RenameButtons(TMdiWin::CmdUndo, "stale");
  ButtonBars->RenameButtons(TMdiWin::CmdRedo, "stale");
  frame->RefreshCommandStates();
  // The document windows keep no named undo steps yet: the plain captions.
  const char* undo = win->UndoName();
  const char* redo = win->RedoName();
  for (const std::string& name : ButtonNames(TMdiWin::CmdUndo))
    EXPECT_EQ(undo && *undo ? std::string("Undo ") + undo : "Undo", name);
  for (const std::string& name : ButtonNames(TMdiWin::CmdRedo))
    EXPECT_EQ(redo && *redo ? std::string("Redo ") + redo : "Redo", name);
}

TEST_F(FrameChildren, TheMacroTimerContinuesTheMacroOnce) {
  frame->SetMacroTimer(1);
  ASSERT_TRUE(PumpUntil([&] { return TestParts().Called("ContinueMacro"); }, 30000));
  // Timer messages are delivered only while messages are pumped, so the wait comes first and the
  // pump second. A timer still running would then raise the count to 2.
  Sleep(50);
  PumpPending();
  EXPECT_EQ(1, TestParts().Count("ContinueMacro")) << "the timer stops itself";
  frame->SetMacroTimer(1);
  // Killed before any message is pumped, so this timer had no chance to fire. The count adds up
  // over the test, and the expected 1 is the call from the first part.
  frame->KillMacroTimer();
  Sleep(50);
  PumpPending();
  EXPECT_EQ(1, TestParts().Count("ContinueMacro")) << "killed before it fired";
}

TEST_F(FrameChildren, TheFramesEndClosesItsHelpAndFileView) {
  ASSERT_TRUE(ShowFileView(frame, 1, 0));
  ASSERT_TRUE(frame->fileViewWnd);
  EXPECT_EQ(9, frame->ActiveWindowType()) << "the file view tells the frame its window type";
  HWND pane = frame->fileViewWnd;
  // The last help request is kept for the whole program and may come from earlier work, so its
  // count is noted and exactly one more is expected.
  TPxHelpRequest before = {};
  PxLastHelp(&before);
  // Marks help as used, so the frame's end has something to close: it sends HELP_QUIT and resets
  // the mark to 0.
  bench->app.HelpUsed(1);
  // Kept because the handle is checked after Destroy, when the frame must no longer be asked for
  // it.
  HWND wnd = frame->Handle();
  frame->Destroy();
  EXPECT_FALSE(IsWindow(pane));
  EXPECT_FALSE(IsWindow(wnd));
  TPxHelpRequest last = {};
  ASSERT_TRUE(PxLastHelp(&last));
  EXPECT_EQ(before.count + 1, last.count);
  EXPECT_EQ((UINT)HELP_QUIT, last.command);
  EXPECT_EQ(0, bench->app.HelpUsed());
  // The frame has already ended, so the bench's pointer is cleared along with the shortcut;
  // TearDown then deletes a bench that no longer refers to it.
  bench->frame = frame = nullptr;
  PumpPending();
}

}  // namespace
