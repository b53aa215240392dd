// Receiving and sending through a channel window against the exchange
// emulator: the login's prompts (setup text and password), the input line
// filled from outside, the pane limits and line words, the output pane's
// reading position and paint state, and a release while the port opens.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "appguids.h"
#include "chancmds.h"
#include "cmdwin.h"
#include "iowin.h"
#include "pxtest_dir.h"
#include "pxtrace.h"
#include "pxtest_wait.h"
#include "roadlink.h"
#include "showwin.h"
#include "tracetest.h"
#include "trmflags.h"

namespace {

// Types into the input pane's window as the operator does.
void Type(TIOWin* win, const char* text, bool enter = true) {
  HWND pane = win->CmdPane()->Handle();
  for (const char* p = text; *p; ++p) SendMessageA(pane, WM_CHAR, (WPARAM)(unsigned char)*p, 1);
  if (enter) SendMessageA(pane, WM_KEYDOWN, VK_RETURN, 1);
}

std::vector<std::string> History(TIOWin* win) {
  std::vector<std::string> lines;
  TQvDocument* doc = win->CmdPane()->GetDocument();
  for (int i = 0; i < doc->GetLineCount(); ++i) lines.push_back(doc->GetLinePtr(i) ? doc->GetLinePtr(i) : "");
  return lines;
}

bool HistoryHas(TIOWin* win, const char* part) {
  for (const std::string& line : History(win))
    if (line.find(part) != std::string::npos) return true;
  return false;
}

// ---------------------------------------------------------------- login

// The emulator asks "USERCODE:" and "PASSWORD:" before its prompt; neither
// is a prompt of the target. The channel switches to Setup mode on the
// user prompt (its switch text), so that the login's lines go out at once.
class LoginTest : public TEmulatorChannelTest {
 protected:
  static void SetUpTestSuite() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    ASSERT_TRUE(Nc.Load());
    TMmlEmulatorOptions options;
    options.login = true;
    Emulator = new TMmlEmulator(options);
    ASSERT_NE(0, Emulator->Start());
    // The trace takes its level when it first writes: before the bench
    // cleans the program's keys.
    TPxTrace::instance().Log(PXTRACE_QV | PXTRACE_DETAILED, "login tests start");
  }
  static void TearDownTestSuite() { StopEmulator(); }
  void SetUp() override { StartBench("loginchn", "login", "login"); }
  void TearDown() override { StopBench(); }

  void Login() {
    link.lists[15] = {"PASSWORD:", "PASSWORD: "};  // the password prompts
    const char text[] = "USERCODE:";
    ASSERT_TRUE(Nc.SetChannelProp(win->NcChannel(), &GUID_QV_SWITCH_TEXT, 0, text, sizeof text));
    ASSERT_STREQ(text, win->Comm().File().ReloadSwitchText());
    win->Records().link.switchOnText = 1;
    ASSERT_EQ(TIOWin::ModeBuffered, win->SendMode());
    ASSERT_TRUE(link.Open(Emulator->Port()));
    Attach(&link);
    ASSERT_TRUE(ReadUntil([&] { return win->SendMode() == TIOWin::ModeSetup; }, 30000))
        << "the user prompt turns the channel to Setup mode";
    int client = LastClient();
    Type(win, "SYSTEM");
    ASSERT_TRUE(ReadUntil([&] { return win->CmdPane()->HiddenInput() != 0; }, 30000))
        << "the password prompt hides the typing";
    Type(win, "SECRET", false);
    EXPECT_STREQ("******", History(win).back().c_str());
    SendMessageA(win->CmdPane()->Handle(), WM_KEYDOWN, VK_RETURN, 1);
    ASSERT_TRUE(ReadUntil([&] { return win->promptState == 2; }, 30000)) << "the exchange's prompt";
    EXPECT_TRUE(Emulator->Client(client).loggedIn);
    EXPECT_EQ(std::vector<std::string>({"SECRET"}), Emulator->Client(client).passwords);
    EXPECT_EQ(TIOWin::ModeBuffered, win->SendMode()) << "the prompt ends Setup mode";
    EXPECT_EQ(0, win->CmdPane()->HiddenInput());

    // The user code is filed; the password nowhere, neither plain nor as
    // its stars.
    EXPECT_TRUE(HistoryHas(win, "SYSTEM"));
    EXPECT_FALSE(HistoryHas(win, "SECRET"));
    EXPECT_FALSE(HistoryHas(win, "*"));
    EXPECT_EQ(std::string::npos, win->lastCommand.find("SECRET"));
    EXPECT_EQ(std::string::npos, win->lastEntered.find("SECRET"));
    EXPECT_STRNE("SECRET", win->Engine().send.LastCommandWord());
  }

  TSocketLink link;
};

TEST_F(LoginTest, ThePasswordOfTheLoginIsHiddenAndNotFiled) { Login(); }

// Run by TheTraceMasksThePassword in a process of its own, started with the
// detailed trace on.
TEST_F(LoginTest, DISABLED_TracedLogin) { Login(); }

// The detailed trace writes what is sent and what diverting names its
// printouts after; a password is masked in both.
TEST(LoginTrace, TheTraceMasksThePassword) {
  DWORD code = 0;
  const std::string text = RunTraced("LoginTest.DISABLED_TracedLogin", &code);
  EXPECT_EQ(0u, code) << "the traced login passed";
  ASSERT_NE(std::string::npos, text.find("cmd='SYSTEM'")) << "the trace ran: " << text;
  EXPECT_NE(std::string::npos, text.find("hidden line sent: '******'"));
  EXPECT_EQ(std::string::npos, text.find("SECRET")) << "the password in the trace";
}

// ------------------------------------------------------ the input line

class SendRecvTest : public TEmulatorChannelTest {
 protected:
  static void SetUpTestSuite() {
    StartEmulator();
    Emulator->AddCommand("EXEX", {"EXECUTED"}, false);
  }
  static void TearDownTestSuite() { StopEmulator(); }
  void SetUp() override { StartBench("srchn", "sendrecv", "sr"); }
  void TearDown() override { StopBench(); }

  TSocketLink link;
};

// Pasted and inserted texts become the input line (their first line), with
// the caret at the end; sent only in TTY mode with hidden characters or
// when forced.
TEST_F(SendRecvTest, PasteAndInsertFillTheInputLineOrSend) {
  Connect(link);
  int client = LastClient();
  TCmdWin* pane = win->CmdPane();
  Type(win, "ABC", false);

  win->PasteToInput("EXEX:N=1;\r\nSECOND;");
  EXPECT_EQ("EXEX:N=1;", History(win).back());
  EXPECT_EQ(pane->GetDocument()->GetLineCount() - 1, pane->CaretLine());
  EXPECT_EQ(9, pane->CaretColumn());
  EXPECT_EQ(win->Number(), frame->GetActiveChannelNo()) << "the channel comes to the front";
  win->PasteToInput("");
  EXPECT_EQ("EXEX:N=1;", History(win).back()) << "an empty text does nothing";

  win->SendOrInsert("EXEX:N=2;", 4, 0);
  EXPECT_EQ("EXEX:N=2;", History(win).back()) << "inserted, not sent";
  EXPECT_TRUE(Commands(client).empty());

  win->SendOrInsert("EXEX:N=3;", 4, 1);
  ASSERT_TRUE(ReadUntil([&] { return Commands(client).size() == 1 && win->promptState == 2; }));
  EXPECT_EQ("EXEX:N=3;", Commands(client)[0]);

  win->Records().appearance.hideTtyChars = 1;
  win->Engine().send.SetSendMode(TIOWin::ModeTty);
  win->SendOrInsert("EXEX:N=4;", 4, 0);
  ASSERT_TRUE(ReadUntil([&] { return Commands(client).size() == 2; }));
  EXPECT_EQ("EXEX:N=4;", Commands(client)[1]);
}

// The appearance's line limits reach both panes; the oldest lines go.
TEST_F(SendRecvTest, LineLimitsReachBothPanes) {
  Connect(link);
  for (int i = 0; i < 12; ++i) win->ShowPane()->PutLine(("OUT" + std::to_string(i)).c_str(), 0, 1, 0, 0);
  TQvDocument* in = win->CmdPane()->GetDocument();
  for (int i = 0; i < 12; ++i) in->InsertLine(in->GetLineCount() - 1, ("IN" + std::to_string(i)).c_str());
  win->SetLineLimits(5, 4);
  EXPECT_EQ(5, win->ShowPane()->MaxLines());
  EXPECT_EQ(5, win->ShowPane()->GetDocument()->GetLineCount());
  EXPECT_EQ("OUT11", PaneLine(win, -1));
  EXPECT_EQ(4, in->GetLineCount());
  EXPECT_STREQ("IN9", in->GetLinePtr(0));
  EXPECT_STREQ("", in->GetLinePtr(3)) << "the input line stays";
}

// A command-line element completes the command on Tab: the line goes
// without its end and the channel turns to TTY mode, as auto TTY; Enter
// then returns a Generic NE to Buffered mode. Other targets keep the
// editor's Tab.
TEST_F(SendRecvTest, TabOfACommandLineElementTurnsToAutoTty) {
  Connect(link);
  HWND pane = win->CmdPane()->Handle();
  Type(win, "EXE", false);
  SendMessageA(pane, WM_KEYDOWN, VK_TAB, 1);
  EXPECT_EQ(TIOWin::ModeBuffered, win->SendMode()) << "an exchange target";
  EXPECT_EQ(0, win->IsAutoTty());
  EXPECT_EQ(std::string::npos, link.written.find("EXE"));

  link.type = 10;
  win->CmdPane()->Command(TCmdWin::CmClearLine, 0);
  Type(win, "EXE  ", false);
  SendMessageA(pane, WM_KEYDOWN, VK_TAB, 1);
  EXPECT_EQ(TIOWin::ModeTty, win->SendMode());
  EXPECT_EQ(1, win->IsAutoTty());
  EXPECT_NE(std::string::npos, link.written.find("EXE")) << link.written;
  EXPECT_EQ(std::string::npos, link.written.find("EXE ")) << "trailing blanks go";
  EXPECT_EQ(std::string::npos, link.written.find("EXE\r"));
  SendMessageA(pane, WM_KEYDOWN, VK_RETURN, 1);
  EXPECT_EQ(TIOWin::ModeBuffered, win->SendMode());
  EXPECT_EQ(0, win->AutoTty());
}

// The queued-command indicator counts the waiting lines while the channel
// has the keyboard; the frame offers its queue dialog while any wait.
TEST_F(SendRecvTest, QueueIndicatorFollowsTheFocusAndTheQueue) {
  Connect(link);
  int client = LastClient();
  ShowWindow(frame->Handle(), SW_SHOW);
  ShowWindow(win->Handle(), SW_SHOW);
  SetForegroundWindow(frame->Handle());
  SetActiveWindow(frame->Handle());
  TQueuedWin* indicator = win->CmdPane()->QueueIndicator();
  auto queueOffered = [&] {
    HMENU menu = frame->FrameMenu();
    return menu && !(GetMenuState(menu, 266, MF_BYCOMMAND) & MF_GRAYED);
  };
  // The hidden test frame has no menu bar: one with the queue item.
  HMENU bar = CreateMenu();
  AppendMenuA(bar, MF_STRING | MF_GRAYED, 266, "&Queue...");
  SetMenu(frame->Handle(), bar);
  ASSERT_EQ(bar, frame->FrameMenu());
  SetFocus(nullptr);
  PumpPending();
  // Held as while the queue dialog is open: the prompt sends nothing.
  win->fTrm |= TrmHoldQueue;
  ASSERT_EQ(1, win->Engine().send.SendCommand("EXEX:N=1;", 4, 1, 0));
  ASSERT_EQ(1, win->Engine().send.SendCommand("EXEX:N=2;", 4, 1, 0));
  ASSERT_EQ(1, win->Engine().send.QueuedCount()) << "the second waits for the prompt";
  EXPECT_EQ(0, indicator->Count()) << "no pane has the keyboard";
  EXPECT_TRUE(queueOffered());

  SetFocus(win->CmdPane()->Handle());
  PumpPending();
  ASSERT_EQ(win->CmdPane()->Handle(), GetFocus());
  EXPECT_EQ(1, indicator->Count());
  EXPECT_STREQ("1 command queued", indicator->Text());
  EXPECT_TRUE(IsWindowVisible(indicator->Handle()));
  SetFocus(nullptr);
  PumpPending();
  EXPECT_EQ(0, indicator->Count()) << "the focus left the channel";

  SetFocus(win->ShowPane()->Handle());
  PumpPending();
  EXPECT_EQ(1, indicator->Count()) << "the output pane counts too";
  // The output pane with the keyboard holds what arrives.
  SetFocus(win->CmdPane()->Handle());
  ASSERT_TRUE(ReadUntil([&] { return Commands(client).size() == 1 && win->promptState == 2; }));
  EXPECT_EQ(1, win->Engine().send.QueuedCount());
  win->fTrm &= ~TrmHoldQueue;
  ASSERT_EQ(1, win->Engine().send.SendNextQueued());
  ASSERT_TRUE(ReadUntil([&] { return Commands(client).size() == 2 && win->promptState == 2; }));
  EXPECT_EQ(0, win->Engine().send.QueuedCount());
  EXPECT_EQ(0, indicator->Count());
  EXPECT_FALSE(IsWindowVisible(indicator->Handle()));
  EXPECT_FALSE(queueOffered());
  ShowWindow(frame->Handle(), SW_HIDE);
}

// Ctrl+N and Ctrl+P of a command-line element recall its own commands in
// TTY mode; on an exchange they stay the editor's error moves.
TEST_F(SendRecvTest, RecallKeysOfACommandLineElement) {
  Connect(link);
  HWND pane = win->CmdPane()->Handle();
  SendMessageA(pane, WM_COMMAND, TCmdWin::CmRecallNext, 0);
  EXPECT_EQ(TIOWin::ModeBuffered, win->SendMode());
  EXPECT_EQ(std::string::npos, link.written.find('\x0e'));
  link.type = 12;
  SendMessageA(pane, WM_COMMAND, TCmdWin::CmRecallPrevious, 0);
  EXPECT_EQ(TIOWin::ModeTty, win->SendMode());
  EXPECT_EQ(1, win->IsAutoTty());
  EXPECT_NE(std::string::npos, link.written.find('\x10'));
  SendMessageA(pane, WM_COMMAND, TCmdWin::CmRecallNext, 0);
  EXPECT_NE(std::string::npos, link.written.find('\x0e'));
}

// In TTY mode the keys land at the output pane's terminal caret: it shows
// while the input pane has the keyboard.
TEST_F(SendRecvTest, TheTerminalCaretShowsWhileTtyTypingHasTheKeyboard) {
  Connect(link);
  ShowWindow(frame->Handle(), SW_SHOW);
  ShowWindow(win->Handle(), SW_SHOW);
  SetForegroundWindow(frame->Handle());
  TShowWin* shown = win->ShowPane();
  SetFocus(win->CmdPane()->Handle());
  PumpPending();
  ASSERT_EQ(win->CmdPane()->Handle(), GetFocus());
  EXPECT_EQ(0, shown->TerminalCaretShown()) << "not in Buffered mode";
  win->Engine().send.SetSendMode(TIOWin::ModeTty);
  EXPECT_EQ(1, shown->TerminalCaretShown());
  SetFocus(nullptr);
  PumpPending();
  EXPECT_EQ(0, shown->TerminalCaretShown()) << "the keyboard left the channel";
  SetFocus(win->CmdPane()->Handle());
  PumpPending();
  EXPECT_EQ(1, shown->TerminalCaretShown());
  win->Engine().send.SetSendMode(TIOWin::ModeBuffered);
  EXPECT_EQ(0, shown->TerminalCaretShown());
  ShowWindow(frame->Handle(), SW_HIDE);
}

// The output pane's reading position is the status position of the view,
// and its paint state tells the receive engine when to read on.
TEST_F(SendRecvTest, ReadingPositionAndPaintState) {
  Connect(link);
  TShowWin* shown = win->ShowPane();
  SendMessageA(shown->Handle(), WM_COMMAND, TViewWin::CmSelectAll, 0);
  POINT at = {-5, -5};
  EXPECT_EQ(1, shown->GetReadingPos(&at));
  EXPECT_EQ(shown->SearchColumn(), at.x);
  EXPECT_EQ(shown->SearchLine(), at.y);
  POINT search = {-5, -5};
  EXPECT_EQ(1, static_cast<TViewWin*>(shown)->GetSearchPos(&search));
  EXPECT_EQ(at.x, search.x);
  EXPECT_EQ(at.y, search.y);

  // Shown, the pane paints what it got before the channel reads on.
  ShowWindow(frame->Handle(), SW_SHOWNOACTIVATE);
  ShowWindow(win->Handle(), SW_SHOWNOACTIVATE);
  ASSERT_TRUE(IsWindowVisible(shown->Handle()));
  UpdateWindow(frame->Handle());
  EXPECT_EQ(1, shown->IsPaintDone());
  int client = LastClient();
  ASSERT_EQ(1, win->Engine().send.SendCommand("EXEX:N=1;", 4, 1, 0));
  ASSERT_TRUE(Emulator->WaitFor([&] { return Commands(client).size() == 1; }, 30000));
  InvalidateRect(shown->Handle(), nullptr, FALSE);
  EXPECT_EQ(0, shown->IsPaintDone());
  int reads = link.reads;
  win->Receive();
  EXPECT_EQ(reads, link.reads) << "nothing read while a paint is due";
  UpdateWindow(shown->Handle());
  EXPECT_EQ(1, shown->IsPaintDone());
  EXPECT_TRUE(ReadUntil([&] { return FindPaneLine(win, "EXECUTED") >= 0 && win->promptState == 2; }));

  // Focused at the end of the output, the reading goes on from the last
  // line; it keeps to its text while the oldest lines go.
  shown->SetMaxLines(100);
  for (int i = 0; i < 120; ++i) shown->PutLine(("LINE" + std::to_string(i)).c_str(), 0, 1, 0, 0);
  shown->SetCaretPos(0, shown->GetDocument()->GetLineCount() - 1);
  SendMessageA(shown->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
  SetForegroundWindow(frame->Handle());
  SetFocus(shown->Handle());
  PumpPending();
  ASSERT_EQ(shown->Handle(), GetFocus());
  ASSERT_EQ(1, shown->GetReadingPos(&at));
  EXPECT_EQ(2000, at.x);
  EXPECT_EQ(99, at.y);
  shown->PutLine("ONE MORE", 0, 1, 0, 0);
  shown->GetReadingPos(&at);
  EXPECT_EQ(98, at.y) << "the line read moved up with its text";
  SetFocus(win->CmdPane()->Handle());

  // A minimised channel is painted no more: it reads on all the same.
  ShowWindow(win->Handle(), SW_MINIMIZE);
  InvalidateRect(shown->Handle(), nullptr, FALSE);
  reads = link.reads;
  win->Receive();
  EXPECT_LT(reads, link.reads) << "read while minimised";
  ShowWindow(win->Handle(), SW_RESTORE);
  ShowWindow(frame->Handle(), SW_HIDE);
}

// The lines' texts and flag words as the views read and write them.
TEST_F(SendRecvTest, LineTextAndFlagWordsOfAPane) {
  TShowWin* shown = win->ShowPane();
  shown->PutLine("FIRST", 0, 1, 0, 0x08);
  shown->PutLine("LAST", 0, 1, 0, 0x10);
  TQvDocument* doc = shown->GetDocument();
  int last = doc->GetLineCount() - 1;
  EXPECT_EQ(1, shown->SetLineText(last - 1, "CHANGED"));
  EXPECT_STREQ("CHANGED", doc->GetLinePtr(last - 1));
  EXPECT_EQ(0x08u, doc->GetLineFlags(last - 1)) << "the flags stay with the line";
  EXPECT_EQ(0, shown->SetLineText(last + 1, "NONE"));
  EXPECT_EQ(last + 1, doc->GetLineCount());

  EXPECT_EQ(0x10u, shown->GetLastLineFlags());
  shown->SetLastLineFlags(0x20);
  EXPECT_EQ(0x20u, doc->GetLineFlags(last));
  shown->SetCaretPos(0, last - 1);
  EXPECT_EQ(0x08u, shown->GetCaretLineFlags());
  shown->SetCaretPos(0, last);
  EXPECT_EQ(0x20u, shown->GetCaretLineFlags());
}

// ------------------------------------------------- a release while opening

// Release while the port is still opening gives the opening up: the
// communication interface is told to abort and the port closes.
class OpeningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Nc.Load());
    bench = new TFrameBench("openchn", "opening");
    frame = bench->frame;
    ASSERT_EQ(1, bench->started);
  }
  void TearDown() override { delete bench; }
  TFrameBench* bench = nullptr;
  TQuiskWin* frame = nullptr;
};

TEST_F(OpeningTest, AReleaseWhileOpeningAbortsTheOpening) {
  TTestChannelFile setup;
  setup.name = "opening";
  setup.protocol = "lhfake.prt";
  setup.target = "apptrg_good.trg";
  std::string path = WriteTestChannelFile(bench->folder, "opening.chn", 1, setup);
  ASSERT_TRUE(frame->OpenChannelFile(path.c_str(), 0, 0, TIOWin::OpenNoConnect));
  TIOWin* win = frame->GetChannel(0);
  ASSERT_TRUE(win && win->Handle());
  // The fake driver's "plain" opening lasts until it is aborted.
  ASSERT_EQ(1, win->Ports().OpenPort("plain", TIOWin::OpenAsync));
  ASSERT_EQ(3, win->Comm().CommState());
  ASSERT_EQ(PORT_CONNECTING, win->GetPortState());
  SendMessageA(win->Handle(), WM_COMMAND, CmChanRelease, 0);
  ASSERT_TRUE(PumpUntil([&] { return win->Comm().CommState() != 3; }, 30000)) << "the opening was aborted";
  EXPECT_EQ(1, win->Comm().CommState());
  EXPECT_EQ(PORT_CLOSED, win->GetPortState());
  EXPECT_EQ(0u, win->StateFlags() & CHS_PORT_OPEN);
}

}  // namespace
