// The channel window's panes as the operator meets them: keys in TTY mode
// that never end a line, the output pane's focus and the status bar's
// scroll percentage, data-received mark and send mode, Home and End and
// the documentation commands of the input pane, the mode change.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <string.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "cmdwin.h"
#include "doclink.h"
#include "edithooks.h"
#include "iowin.h"
#include "pxtest_wait.h"
#include "roadlink.h"
#include "showwin.h"
#include "shotsave.h"
#include "statwin.h"

namespace {

// The documentation browser as a test sees it: ready or not, and what it
// was asked.
class TRecordingDocLink : public TDocLink {
 public:
  int Ready() override { return ready; }
  int RequestOutputKeyword(TDocument* output) override {
    asked.push_back(output);
    return 0;
  }
  int ready = 0;
  std::vector<TDocument*> asked;
};

// The views that the documentation hook was called with.
std::vector<TViewWin*> DocumentationViews;
int RecordDocumentation(TViewWin* view, int, int) {
  DocumentationViews.push_back(view);
  return 1;
}

// Holds the keys down in this thread's keyboard state while it lives.
class THeldKeys {
 public:
  THeldKeys(std::initializer_list<int> keys) {
    GetKeyboardState(saved);
    BYTE state[256];
    memcpy(state, saved, sizeof state);
    for (int key : keys) state[key] |= 0x80;
    SetKeyboardState(state);
  }
  ~THeldKeys() { SetKeyboardState(saved); }

 private:
  BYTE saved[256];
};

class Panes2Test : public TEmulatorChannelTest {
 protected:
  static void SetUpTestSuite() {
    StartEmulator();
    Emulator->AddCommand("EXA", {"EXECUTED"}, false);
  }
  static void TearDownTestSuite() { StopEmulator(); }
  void SetUp() override {
    StartBench("panes2chn", "panes2", "p2");
    ASSERT_TRUE(frame->statusBar);
  }
  void TearDown() override {
    TEditHooks::hooks[TEditHooks::Documentation] = nullptr;
    if (docsGiven) frame->Parts().docs = docsGiven;
    StopBench();
  }

  // The frame and the channel shown, the channel its active child.
  void ShowActive() {
    ShowWindow(frame->Handle(), SW_SHOW);
    ShowWindow(win->Handle(), SW_SHOW);
    SendMessageA(frame->ClientHandle(), WM_MDIACTIVATE, (WPARAM)win->Handle(), 0);
    SetForegroundWindow(frame->Handle());
    PumpPending();
    ASSERT_EQ(win->Handle(), (HWND)SendMessageA(frame->ClientHandle(), WM_MDIGETACTIVE, 0, 0));
  }
  void Focus(TViewWin* pane) {
    SetFocus(pane->Handle());
    PumpPending();
    ASSERT_EQ(pane->Handle(), GetFocus());
  }
  void Key(TViewWin* pane, int key) {
    SendMessageA(pane->Handle(), WM_KEYDOWN, key, 1);
    SendMessageA(pane->Handle(), WM_KEYUP, key, 0xC0000001);
  }
  void InstallDocs() {
    docsGiven = frame->Parts().docs;
    frame->Parts().docs = &docs;
  }

  TScriptLink link;
  TRecordingDocLink docs;
  TDocLink* docsGiven = nullptr;
};

// A full-screen host driven by cursor keys alone never sees a line end: the
// keys go on going out long after a line's worth of characters.
TEST_F(Panes2Test, TtyKeysKeepGoingOutWithoutALineEnd) {
  Attach(&link);
  link.type = TShowWin::TargetHexoNcli;
  win->Engine().send.SetSendMode(TIOWin::ModeTty);
  TShowWin* shown = win->ShowPane();
  const int presses = 1000;  // 3000 bytes: more than a typed line holds
  for (int i = 0; i < presses; ++i) Key(shown, VK_UP);
  ASSERT_EQ((size_t)presses * 3, link.written.size());
  EXPECT_EQ("\x1b[A", link.written.substr(link.written.size() - 3));
  EXPECT_EQ(1, win->Engine().send.TypeChar('x'));
  EXPECT_EQ(1, win->Engine().send.TypeChar('\r')) << "the line end goes out too";
  EXPECT_EQ("x\r", link.written.substr(link.written.size() - 2));
  EXPECT_EQ(1, win->Engine().send.TypeChar('y')) << "a new line after the line end";
}

// The output pane tells the status bar where its page stands, and keeps
// the reading line on the page as it scrolls.
TEST_F(Panes2Test, TheOutputPaneShowsItsScrollPercentage) {
  ShowActive();
  TShowWin* shown = win->ShowPane();
  for (int i = 0; i < 300; ++i) shown->PutLine(("LINE" + std::to_string(i)).c_str(), 0, 1, 0, 0);
  SendMessageA(shown->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
  ASSERT_GT(shown->MaxTopLine(), 0);
  TStatWin* bar = frame->statusBar;
  bar->SetLineInfo(55);
  Focus(shown);
  EXPECT_EQ(100, bar->percent);

  SendMessageA(shown->Handle(), WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(0, bar->percent);
  POINT at;
  shown->GetReadingPos(&at);
  EXPECT_GE(at.y, shown->TopLine());
  EXPECT_LT(at.y, shown->TopLine() + shown->LinesPerPage()) << "the reading line stays on the page";

  SendMessageA(shown->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, shown->MaxTopLine() / 2), 0);
  EXPECT_EQ(shown->ScrollPercent(), bar->percent);
  EXPECT_GT(bar->percent, 0);
  EXPECT_LT(bar->percent, 100);
  shown->GetReadingPos(&at);
  EXPECT_GE(at.y, shown->TopLine());
  EXPECT_LT(at.y, shown->TopLine() + shown->LinesPerPage());

  // Without the focus the bar is the input pane's to tell.
  Focus(win->CmdPane());
  bar->SetLineInfo(55);
  SendMessageA(shown->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(55, bar->percent);
  ShowWindow(frame->Handle(), SW_HIDE);
}

// What an output pane shows after lines were put, to compare two panes.
struct TPaneView {
  std::vector<std::string> lines;
  int top, maxTop, reading, caretColumn, caretLine, caretShown;
  bool operator==(const TPaneView& o) const {
    return lines == o.lines && top == o.top && maxTop == o.maxTop && reading == o.reading &&
           caretColumn == o.caretColumn && caretLine == o.caretLine && caretShown == o.caretShown;
  }
};
std::ostream& operator<<(std::ostream& out, const TPaneView& v) {
  return out << v.lines.size() << " lines, top " << v.top << "/" << v.maxTop << ", reading " << v.reading
             << ", caret " << v.caretColumn << "," << v.caretLine << (v.caretShown ? " shown" : "");
}
TPaneView ViewOf(TShowWin& pane) {
  TPaneView v;
  TDocument* doc = pane.GetDocument();
  for (int i = 0; i < doc->GetLineCount(); ++i) v.lines.push_back(doc->GetLinePtr(i));
  v.top = pane.TopLine();
  v.maxTop = pane.MaxTopLine();
  v.reading = pane.SearchLine();
  v.caretColumn = pane.TerminalCaretColumn();
  v.caretLine = pane.TerminalCaretLine();
  v.caretShown = pane.TerminalCaretShown();
  return v;
}

// The lines of one read reach the pane together: laid out, scrolled and
// painted once, the pane ends as it would have line by line.
TEST_F(Panes2Test, LinesPutTogetherEndAsLinesPutOneByOne) {
  ShowActive();
  struct Put {
    std::string text;
    int complete, beforeLast;
  };
  auto Numbered = [](const char* stem, int count) {
    std::vector<Put> puts;
    for (int i = 0; i < count; ++i) puts.push_back({stem + std::to_string(i), 1, 0});
    return puts;
  };
  struct Case {
    const char* name;
    std::vector<Put> before, together;
    int limit, fromTop, caret;
  } cases[] = {
      {"fits the page", Numbered("A", 2), Numbered("B", 3), 5000, 0, 0},
      {"scrolls", Numbered("A", 5), Numbered("B", 200), 5000, 0, 1},
      {"scrolled away first", Numbered("A", 100), Numbered("B", 20), 5000, 1, 0},
      {"at the limit", Numbered("A", 40), Numbered("B", 90), 50, 0, 1},
      {"at the limit, scrolled away", Numbered("A", 60), Numbered("B", 7), 50, 1, 0},
      {"partial lines",
       Numbered("A", 30),
       {{"par", 0, 0}, {"partial", 1, 0}, {"x", 1, 0}, {"## note", 1, 1}, {"tail", 0, 0}, {"tail end", 0, 0}},
       5000, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TShowWin one(win, nullptr, 1, c.limit), together(win, nullptr, 1, c.limit);
    TShowWin* panes[] = {&one, &together};
    for (TShowWin* pane : panes) {
      ASSERT_TRUE(pane->Create());
      MoveWindow(pane->Handle(), 0, 0, 300, 200, TRUE);
      ShowWindow(pane->Handle(), SW_SHOW);
      for (const Put& p : c.before) pane->PutLine(p.text.c_str(), 0, p.complete, p.beforeLast, 0);
      if (c.fromTop) SendMessageA(pane->Handle(), WM_VSCROLL, SB_TOP, 0);
      if (c.caret) pane->ShowTerminalCaret();
      UpdateWindow(pane->Handle());
      ASSERT_TRUE(pane->IsPaintDone());
    }
    ASSERT_EQ(ViewOf(one), ViewOf(together));
    for (const Put& p : c.together) one.PutLine(p.text.c_str(), 0, p.complete, p.beforeLast, 0);
    together.BeginLines();
    const int topBefore = together.TopLine();
    for (const Put& p : c.together) together.PutLine(p.text.c_str(), 0, p.complete, p.beforeLast, 0);
    EXPECT_EQ(topBefore, together.TopLine()) << "nothing scrolls before the end";
    EXPECT_TRUE(together.IsPaintDone()) << "nothing to paint before the end";
    together.EndLines();
    EXPECT_EQ(ViewOf(one), ViewOf(together));
    EXPECT_FALSE(together.IsPaintDone()) << "what came waits to be painted";
    if (c.fromTop || c.together.size() > 100) EXPECT_EQ(together.MaxTopLine(), together.TopLine());
    for (TShowWin* pane : panes) pane->Destroy();
  }
  ShowWindow(frame->Handle(), SW_HIDE);
}

// Lines that reach a pane nobody sees (itself or its frame hidden) paint
// nothing then; once it is seen again it paints whole, and ends as a pane
// that was seen all along.
TEST_F(Panes2Test, LinesPutWhileHiddenArePaintedOnceShown) {
  struct Case {
    const char* name;
    bool hideFrame;
    int before, put;
  } cases[] = {
      {"pane hidden, scrolls", false, 5, 200},
      {"pane hidden, fits the page", false, 0, 3},
      {"frame hidden, scrolls", true, 30, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShowActive();
    TShowWin seen(win, nullptr, 1, 5000), hidden(win, nullptr, 1, 5000);
    TShowWin* panes[] = {&seen, &hidden};
    for (TShowWin* pane : panes) {
      ASSERT_TRUE(pane->Create());
      MoveWindow(pane->Handle(), 0, 0, 300, 200, TRUE);
      ShowWindow(pane->Handle(), SW_SHOW);
      for (int i = 0; i < c.before; ++i) pane->PutLine(("A" + std::to_string(i)).c_str(), 0, 1, 0, 0);
      UpdateWindow(pane->Handle());
      ASSERT_TRUE(pane->IsPaintDone());
    }
    seen.BeginLines();
    for (int i = 0; i < c.put; ++i) seen.PutLine(("B" + std::to_string(i)).c_str(), 0, 1, 0, 0);
    seen.EndLines();
    UpdateWindow(seen.Handle());
    HWND away = c.hideFrame ? frame->Handle() : hidden.Handle();
    ShowWindow(away, SW_HIDE);
    ASSERT_FALSE(IsWindowVisible(hidden.Handle()));
    hidden.BeginLines();
    for (int i = 0; i < c.put; ++i) hidden.PutLine(("B" + std::to_string(i)).c_str(), 0, 1, 0, 0);
    hidden.EndLines();
    ShowWindow(away, SW_SHOW);
    ASSERT_TRUE(IsWindowVisible(hidden.Handle()));
    EXPECT_EQ(ViewOf(seen), ViewOf(hidden));
    EXPECT_FALSE(hidden.IsPaintDone()) << "seen again, the pane waits to be painted";
    UpdateWindow(hidden.Handle());
    EXPECT_TRUE(hidden.IsPaintDone());
    for (TShowWin* pane : panes) pane->Destroy();
  }
  ShowWindow(frame->Handle(), SW_HIDE);
}

// Output that scrolls the pane is no scroll of the operator's: a Shift key
// held meanwhile leaves the selection as it was, whether the pane has the
// focus or not.
TEST_F(Panes2Test, OutputThatScrollsKeepsTheSelectionUnderAHeldShift) {
  ShowActive();
  TShowWin* shown = win->ShowPane();
  for (int i = 0; i < 5; ++i) shown->PutLine(("LINE" + std::to_string(i)).c_str(), 0, 1, 0, 0);
  int line = 0;
  for (int focused : {1, 0}) {
    SCOPED_TRACE(focused);
    Focus(focused ? static_cast<TViewWin*>(shown) : static_cast<TViewWin*>(win->CmdPane()));
    // The caret inside the selection, at neither of its ends.
    shown->MoveCaretTo(2, 1);
    SendMessageA(shown->Handle(), WM_COMMAND, TViewWin::CmSelectAll, 0);
    ASSERT_EQ(1, shown->BlockActive());
    ASSERT_EQ(1, shown->CaretLine());
    const int anchor[] = {shown->AnchorColumn(), shown->AnchorLine(), shown->EndColumn(), shown->EndLine()};
    const int top = shown->TopLine();
    {
      THeldKeys shift({VK_SHIFT});
      ASSERT_LT(GetKeyState(VK_SHIFT), 0);
      for (int i = 0; i < 60; ++i) shown->PutLine(("MORE" + std::to_string(line++)).c_str(), 0, 1, 0, 0);
    }
    ASSERT_GT(shown->TopLine(), top) << "the output scrolled";
    EXPECT_EQ(1, shown->BlockActive());
    const int after[] = {shown->AnchorColumn(), shown->AnchorLine(), shown->EndColumn(), shown->EndLine()};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(anchor[i], after[i]) << "corner value " << i;
  }
  ShowWindow(frame->Handle(), SW_HIDE);
}

// Leaving the output pane clears the data-received mark and the selection,
// unless the window holds them (as while it asks about a log).
TEST_F(Panes2Test, FocusHoldKeepsTheMarkAndTheSelection) {
  ShowActive();
  TShowWin* shown = win->ShowPane();
  for (int i = 0; i < 5; ++i) shown->PutLine(("LINE" + std::to_string(i)).c_str(), 0, 1, 0, 0);
  TStatWin* bar = frame->statusBar;
  for (int hold : {1, 0}) {
    SCOPED_TRACE(hold);
    Focus(shown);
    SendMessageA(shown->Handle(), WM_COMMAND, TViewWin::CmSelectAll, 0);
    ASSERT_EQ(1, shown->BlockActive());
    bar->SetDataReceived(1);
    shown->SetFocusHold(hold);
    Focus(win->CmdPane());
    EXPECT_EQ(hold, bar->received);
    EXPECT_EQ(hold, shown->BlockActive());
  }
  ShowWindow(frame->Handle(), SW_HIDE);
}

// The status bar's mode item is the active channel's send mode: as it
// changes and when the channel becomes active.
TEST_F(Panes2Test, TheStatusBarShowsTheActiveChannelsMode) {
  ShowActive();
  ASSERT_EQ(win->Number(), frame->GetActiveChannelNo());
  TStatWin* bar = frame->statusBar;
  win->Engine().send.SetSendMode(TIOWin::ModeTty);
  EXPECT_EQ(TIOWin::ModeTty, bar->sendMode);
  win->Engine().send.SetSendMode(TIOWin::ModeSetup);
  EXPECT_EQ(TIOWin::ModeSetup, bar->sendMode);
  win->Engine().send.SetSendMode(TIOWin::ModeBuffered);
  EXPECT_EQ(TIOWin::ModeBuffered, bar->sendMode);

  bar->SetTransmitState(TIOWin::ModeTty);
  frame->SetActiveWindowType(1, win->Number());
  EXPECT_EQ(TIOWin::ModeBuffered, bar->sendMode) << "taken from the channel as it becomes active";
  EXPECT_EQ(TIOWin::ModeBuffered + 2, bar->stateIndex);
  ShowWindow(frame->Handle(), SW_HIDE);
}

// Home and End: the ends of the line while typing one, the ends of the
// history with Ctrl; the other way round in TTY mode, where they scroll.
TEST_F(Panes2Test, HomeAndEndOfTheInputPane) {
  ShowActive();
  TCmdWin* pane = win->CmdPane();
  Focus(pane);
  std::vector<std::string> history;
  for (int i = 0; i < 60; ++i) history.push_back("HISTORY" + std::to_string(i));
  ASSERT_EQ(60, pane->AddHistoryLines(history));
  HWND handle = pane->Handle();
  for (const char* p = "ABC"; *p; ++p) SendMessageA(handle, WM_CHAR, (WPARAM)*p, 1);
  const int last = pane->GetDocument()->GetLineCount() - 1;
  ASSERT_EQ(last, pane->CaretLine());
  ASSERT_EQ(3, pane->CaretColumn());

  Key(pane, VK_HOME);
  EXPECT_EQ(0, pane->CaretColumn());
  EXPECT_EQ(last, pane->CaretLine());
  Key(pane, VK_END);
  EXPECT_EQ(3, pane->CaretColumn());
  {
    THeldKeys shift({VK_SHIFT});
    Key(pane, VK_HOME);
  }
  EXPECT_EQ(0, pane->CaretColumn());
  EXPECT_EQ(1, pane->BlockActive()) << "Shift extends the selection";
  Key(pane, VK_END);
  EXPECT_EQ(0, pane->BlockActive());
  {
    THeldKeys ctrl({VK_CONTROL});
    Key(pane, VK_HOME);
  }
  EXPECT_EQ(0, pane->CaretLine());
  EXPECT_EQ(0, pane->TopLine());
  {
    THeldKeys ctrl({VK_CONTROL});
    Key(pane, VK_END);
  }
  EXPECT_EQ(last, pane->CaretLine());
  ASSERT_GT(pane->TopLine(), 0);

  // TTY mode: the keys scroll; the caret stays at the end of the last line.
  win->Engine().send.SetSendMode(TIOWin::ModeTty);
  const int column = pane->CaretColumn();
  Key(pane, VK_HOME);
  EXPECT_EQ(0, pane->TopLine());
  EXPECT_EQ(last, pane->CaretLine());
  EXPECT_EQ(column, pane->CaretColumn());
  Key(pane, VK_END);
  EXPECT_EQ(pane->MaxTopLine(), pane->TopLine());
  {
    THeldKeys ctrl({VK_CONTROL});
    Key(pane, VK_HOME);
  }
  EXPECT_EQ(pane->MaxTopLine(), pane->TopLine()) << "Ctrl+Home in TTY mode is the line's start";
  EXPECT_EQ(last, pane->CaretLine());
  ShowWindow(frame->Handle(), SW_HIDE);
}

// Documentation from the input pane: the output's look-up in TTY mode, the
// channel's for the reply on an empty input line (nothing without a
// browser), else the editor's for the line.
TEST_F(Panes2Test, DocumentationCommandsOfTheInputPane) {
  InstallDocs();
  TEditHooks::hooks[TEditHooks::Documentation] = RecordDocumentation;
  DocumentationViews.clear();
  TCmdWin* pane = win->CmdPane();
  HWND handle = pane->Handle();

  for (int id : {380, 460}) {
    SCOPED_TRACE(id);
    DocumentationViews.clear();
    docs.asked.clear();
    docs.ready = 0;
    SendMessageA(handle, WM_COMMAND, id, 0);
    EXPECT_TRUE(DocumentationViews.empty());
    EXPECT_TRUE(docs.asked.empty()) << "no browser: nothing requested";
    docs.ready = 1;
    SendMessageA(handle, WM_COMMAND, id, 0);
    ASSERT_EQ(1u, docs.asked.size());
    EXPECT_EQ(win->ShowPane()->GetDocument(), docs.asked[0]);
  }

  DocumentationViews.clear();
  docs.asked.clear();
  for (const char* p = "EXEX:N=1;"; *p; ++p) SendMessageA(handle, WM_CHAR, (WPARAM)*p, 1);
  SendMessageA(handle, WM_COMMAND, 380, 0);
  ASSERT_EQ(1u, DocumentationViews.size());
  EXPECT_EQ(static_cast<TViewWin*>(pane), DocumentationViews[0]) << "the typed line's look-up";
  EXPECT_TRUE(docs.asked.empty());

  win->Engine().send.SetSendMode(TIOWin::ModeTty);
  DocumentationViews.clear();
  SendMessageA(handle, WM_COMMAND, 460, 0);
  ASSERT_EQ(1u, DocumentationViews.size());
  EXPECT_EQ(static_cast<TViewWin*>(win->ShowPane()), DocumentationViews[0]) << "TTY typing lands in the output";
  EXPECT_TRUE(docs.asked.empty());
}

// The mode change in the active channel: the input pane's own caret goes in
// TTY mode, where typing goes on at the end of its last line, and comes back
// with Buffered mode.
TEST_F(Panes2Test, TheModeChangeMovesTheCarets) {
  ShowActive();
  TCmdWin* pane = win->CmdPane();
  ASSERT_EQ(2, pane->AddHistoryLines({"FIRST", "SECOND"}));
  Focus(pane);
  for (const char* p = "ABCD"; *p; ++p) SendMessageA(pane->Handle(), WM_CHAR, (WPARAM)*p, 1);
  pane->SetCaretPos(1, 0);
  SendMessageA(pane->Handle(), WM_COMMAND, TViewWin::CmSelectAll, 0);
  ASSERT_EQ(1, pane->BlockActive());
  ASSERT_EQ(0, pane->IsCaretHidden());

  win->Engine().send.SetSendMode(TIOWin::ModeTty);
  EXPECT_EQ(1, pane->IsCaretHidden());
  const int last = pane->GetDocument()->GetLineCount() - 1;
  EXPECT_EQ(last, pane->CaretLine());
  EXPECT_EQ(0, pane->BlockActive());
  EXPECT_EQ(1, win->ShowPane()->TerminalCaretShown());
  EXPECT_STREQ("TTYACCEL", pane->Accelerators());

  win->Engine().send.SetSendMode(TIOWin::ModeBuffered);
  EXPECT_EQ(0, pane->IsCaretHidden());
  EXPECT_EQ(0, win->ShowPane()->TerminalCaretShown());
  ShowWindow(frame->Handle(), SW_HIDE);
}

// What the exchange sends while the output pane has the keyboard waits: the
// status bar marks it until the pane loses the focus, and then it shows.
TEST_F(Panes2Test, DataWhileTheOutputPaneHasTheFocusIsMarkedAndShownAfter) {
  TSocketLink socket;
  Connect(socket);
  ShowActive();
  TShowWin* shown = win->ShowPane();
  TStatWin* bar = frame->statusBar;
  Focus(shown);
  ASSERT_EQ(0, bar->received);
  ASSERT_EQ(1, win->Engine().send.SendCommand("EXA;", 4, 1, 0));
  ASSERT_TRUE(ReadUntil([&] { return bar->received == 1; })) << "the mark";
  EXPECT_LT(FindPaneLine(win, "EXECUTED"), 0) << "held while the pane has the keyboard";
  Focus(win->CmdPane());
  EXPECT_EQ(0, bar->received) << "the mark goes with the focus";
  EXPECT_TRUE(ReadUntil([&] { return FindPaneLine(win, "EXECUTED") >= 0; }));
  win->SetTargetLink(nullptr);
  ShowWindow(frame->Handle(), SW_HIDE);
}

// The WM_COMMAND messages this thread's windows get, by window and id.
std::map<std::pair<HWND, int>, int> CommandsSeen;
int Seen(HWND window, int id) { return CommandsSeen[std::make_pair(window, id)]; }
LRESULT CALLBACK SeeCommands(int code, WPARAM wParam, LPARAM lParam) {
  const CWPSTRUCT* message = (const CWPSTRUCT*)lParam;
  if (code == HC_ACTION && message->message == WM_COMMAND)
    ++CommandsSeen[{message->hwnd, (int)LOWORD(message->wParam)}];
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The output pane hands the channel's commands to the frame; one that
// neither the frame nor the pane acts on ends there instead of circling.
TEST_F(Panes2Test, TheOutputPaneHandsTheChannelsCommandsToTheFrame) {
  ShowActive();
  TShowWin* shown = win->ShowPane();
  HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, SeeCommands, nullptr, GetCurrentThreadId());
  ASSERT_TRUE(hook);
  for (int id : {245, 251, 406, 495, 501}) {
    SCOPED_TRACE(id);
    CommandsSeen.clear();
    SendMessageA(shown->Handle(), WM_COMMAND, id, 0);
    EXPECT_EQ(1, Seen(shown->Handle(), id));
    EXPECT_EQ(1, Seen(frame->Handle(), id)) << "once to the frame";
  }
  // The frame's copy comes back to the pane, which copies.
  shown->PutLine("COPIED TEXT", 0, 1, 0, 0);
  Focus(shown);
  SendMessageA(shown->Handle(), WM_COMMAND, TViewWin::CmSelectAll, 0);
  CommandsSeen.clear();
  SendMessageA(shown->Handle(), WM_COMMAND, 67, 0);
  EXPECT_EQ(1, Seen(frame->Handle(), 67));
  EXPECT_LE(Seen(shown->Handle(), 67), 2);
  UnhookWindowsHookEx(hook);
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_TEXT);
  std::string copied = data ? (const char*)GlobalLock(data) : "";
  if (data) GlobalUnlock(data);
  CloseClipboard();
  EXPECT_NE(std::string::npos, copied.find("COPIED TEXT"));
  ShowWindow(frame->Handle(), SW_HIDE);
}

}  // namespace

namespace {

// The input pane hands the channel's commands to the frame, which acts on
// the active channel: the mode commands change its send mode. A command
// that neither the frame nor the pane acts on ends at the frame.
TEST_F(Panes2Test, TheInputPaneHandsTheChannelsCommandsToTheFrame) {
  ShowActive();
  TCmdWin* in = win->CmdPane();
  Focus(in);
  const struct {
    int id;
    int mode;
  } modes[] = {{394, TIOWin::ModeTty}, {396, TIOWin::ModeBuffered}, {395, TIOWin::ModeSetup}, {396, TIOWin::ModeBuffered}};
  for (const auto& row : modes) {
    SCOPED_TRACE(row.id);
    SendMessageA(in->Handle(), WM_COMMAND, row.id, 0);
    EXPECT_EQ(row.mode, win->SendMode());
  }
  HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, SeeCommands, nullptr, GetCurrentThreadId());
  ASSERT_TRUE(hook);
  for (int id : {245, 247, 495, 501}) {
    SCOPED_TRACE(id);
    CommandsSeen.clear();
    SendMessageA(in->Handle(), WM_COMMAND, id, 0);
    EXPECT_EQ(1, Seen(in->Handle(), id));
    EXPECT_EQ(1, Seen(frame->Handle(), id)) << "once to the frame";
  }
  UnhookWindowsHookEx(hook);
  ShowWindow(frame->Handle(), SW_HIDE);
}

// The pane's own sending commands reach the exchange: 240 sends the caret
// line and files it, the frame's clock command sends the clock setting,
// but not while the channel is locked.
TEST_F(Panes2Test, TheInputPaneSendsTheCaretLineAndTheClockCommand) {
  TSocketLink socket;
  Connect(socket);
  const int client = LastClient();
  TCmdWin* in = win->CmdPane();
  in->ReplaceInputLine("EXA;");
  SendMessageA(in->Handle(), WM_COMMAND, TCmdWin::CmSendCaretLine, 0);
  ASSERT_TRUE(ReadUntil([&] { return Commands(client).size() >= 1; }));
  EXPECT_EQ("EXA;", Commands(client)[0]);
  char text[2100] = "";
  ASSERT_GE(in->GetLineCount(), 2);
  in->GetLineText(in->GetLineCount() - 2, text);
  EXPECT_STREQ("EXA;", text) << "filed";
  ASSERT_TRUE(ReadUntil([&] { return win->promptState == 2; }));

  ASSERT_EQ(1, win->SetLocked(1));
  SendMessageA(in->Handle(), WM_COMMAND, TCmdWin::CmClockCacls, 0);
  ASSERT_EQ(1, win->SetLocked(0));
  SendMessageA(in->Handle(), WM_COMMAND, TCmdWin::CmClockCatii, 0);
  ASSERT_TRUE(ReadUntil([&] { return Commands(client).size() >= 2; }));
  EXPECT_EQ(0u, Commands(client)[1].find("CATII:DATE=")) << Commands(client)[1];
  EXPECT_EQ(2u, Commands(client).size()) << "nothing while locked";
  win->SetTargetLink(nullptr);
}

}  // namespace

namespace {

class PanesPictures : public Panes2Test {
 protected:
  void SetUp() override {
    if (!TSystem::GetSystem()) system = new TSystem;
    Panes2Test::SetUp();
  }
  void TearDown() override {
    Panes2Test::TearDown();
    delete system;
  }
  TSystem* system = nullptr;
};

// Not a test: the picture that scripts/panes-shots.sh takes under Xvfb of a
// channel whose output pane holds the keyboard while the exchange answers:
// the status bar's "Data received" mark, as QV_SHOT_FOLDER\\panes-received.bmp.
TEST_F(PanesPictures, DISABLED_Pictures) {
  char shots[MAX_PATH] = "";
  if (!GetEnvironmentVariableA("QV_SHOT_FOLDER", shots, sizeof shots)) GTEST_SKIP() << "no QV_SHOT_FOLDER";
  TSocketLink socket;
  Connect(socket);
  ShowWindow(frame->Handle(), SW_SHOWNORMAL);
  MoveWindow(frame->Handle(), 0, 0, 760, 520, TRUE);
  ShowWindow(win->Handle(), SW_SHOWMAXIMIZED);
  ShowActive();
  Focus(win->ShowPane());
  ASSERT_EQ(1, win->Engine().send.SendCommand("EXA;", 4, 1, 0));
  ASSERT_TRUE(ReadUntil([&] { return frame->statusBar->received == 1; }));
  DWORD start = GetTickCount();
  while (GetTickCount() - start < 1500) {
    RedrawWindow(frame->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpPending();
    Sleep(50);
  }
  EXPECT_TRUE(SaveWindow(frame->Handle(), std::string(shots) + "\\panes-received.bmp"));
  printf("picture: panes-received.bmp\n");
  win->SetTargetLink(nullptr);
}

}  // namespace
