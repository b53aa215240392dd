// The text view's mouse by its messages: the focusing click, the third
// click and the whole text, the double click on a hexadecimal value, the
// Ctrl line drag, the automatic scrolling below the window, the hover tip
// with a command's full name, and the function-key hot keys.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "cfwin.h"
#include "docwin.h"
#include "edithooks.h"
#include "editlines.h"
#include "editwin.h"
#include "partfakes.h"
#include "pxtest_app.h"
#include "pxtest_wait.h"
#include "quiskwin.h"
#include "viewwin.h"

namespace {

// The channel's catalogue as the hover tip asks it: DSP is "Display".
class TTipChannels : public TEditChannels {
 public:
  enum { Channel = 3 };
  int SendCommand(int, const char*, int) override { return 0; }
  int TransmitView(int, TViewWin*, int) override { return 0; }
  TIOWin* ChannelWindow(int) override { return nullptr; }
  TMdiWin* ChannelMdiWindow(int) override { return nullptr; }
  int ClassifyLine(int, const char*) override { return 1; }
  // Gives the code's place as a half-open column range: for "  DSP:MODE=ON;" two blanks are
  // skipped, so first is 2 and last is 5. The function gets no mouse column, so whether the
  // pointer lies on the code is left to the caller. On a return of 0 the outputs are not written.
  int FindCommandTitle(int channel, const char* line, char* out, int size, int* first, int* last) override {
    const char* p = line;
    while (*p == ' ') ++p;
    if (channel != Channel || strncmp(p, "DSP", 3) != 0) return 0;
    *first = (int)(p - line);
    *last = *first + 3;
    lstrcpynA(out, "Display the status", size);
    return 1;
  }
};

// Shared by the hook and the test because the hook is a plain function without a context; it must
// be cleared before each key.
std::vector<int> HotKeys;
int RecordHotKey(TViewWin*, int code, int) {
  HotKeys.push_back(code);
  return code == 0x15;
}

// A shown command-file window of the channel, at least 12 lines high, with
// lines "line 0" to "line 99".
class ViewMouse : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    frame = CreateMainFrame(TestParts().Parts());
    // The creation values go through static fields, so they must be set before Create.
    TWin::wca.x = TWin::wca.y = 10;
    TWin::wca.cx = 800;
    TWin::wca.cy = 600;
    TWin::wca.style = WS_OVERLAPPEDWINDOW;
    ASSERT_TRUE(frame->Create());
    Own(frame->Handle());
    // The hooks are given the address of a fixture member, which is why TearDown sets them back to
    // null.
    TEditHooks::SetChannels(&channels);
    win = CreateCmdFileWindow(frame, nullptr, nullptr, TTipChannels::Channel);
    ASSERT_NE(nullptr, win);
    view = win->EditView();
    ShowWindow(frame->Handle(), SW_SHOW);
    win->ActivateChild();
    PumpPending();
    MoveWindow(win->Handle(), 0, 0, 760, 500, TRUE);
    PumpPending();
    Lines lines;
    for (int i = 0; i < 100; ++i) lines.push_back("line " + std::to_string(i));
    SetLines(view, lines);
    // With the view at the top, window row n shows document line n, and the tests use the two
    // interchangeably until they scroll.
    view->VScroll(TViewWin::SkStart, 0);
    view->HScroll(TViewWin::SkStart, 0);
    ASSERT_GE(view->LinesPerPage(), 12);
  }
  // The hooks are static and would outlive the test, so they are reset here even when the test
  // stopped early. The frame is null if SetUp failed before creating it.
  void TearDown() override {
    TEditHooks::SetChannels(nullptr);
    TEditHooks::hooks[TEditHooks::UserButtonHotKey] = nullptr;
    if (frame && frame->Handle()) ShowWindow(frame->Handle(), SW_HIDE);
    AppTest::TearDown();
  }
  // A failed assertion in here only leaves this helper; the calling test still goes on.
  void Focus() {
    view->SetFocus();
    PumpPending();
    ASSERT_EQ(view->Handle(), GetFocus());
    // A move of the focused view: the next press is taken.
    Send(WM_MOUSEMOVE, 0, 0, 0);
  }
  // The client point inside the column and row (the row counted from the
  // top line).
  int X(int column) const { return view->ColumnToX(column) + view->CharWidth() / 2; }
  // Aims at the middle of the row. A row past the page gives a point below the window, which the
  // drag test uses.
  int Y(int row) const { return row * view->LineHeight() + view->LineHeight() / 2; }
  void Send(UINT message, WPARAM keys, int column, int row) {
    SendMessageA(view->Handle(), message, keys, MAKELPARAM(X(column), Y(row)));
  }
  // The button's own flag is set on the press only, since Windows reports a release with that
  // button already up.
  void Click(int column, int row, WPARAM keys = 0) {
    Send(WM_LBUTTONDOWN, keys | MK_LBUTTON, column, row);
    Send(WM_LBUTTONUP, keys, column, row);
  }
  void Block(POINT* first, POINT* last) { view->GetBlockRange(first, last); }

  TTipChannels channels;
  TQuiskWin* frame = nullptr;
  TCFWin* win = nullptr;
  TEditWin* view = nullptr;
};

TEST_F(ViewMouse, AFocusingClickOnlyFocuses) {
  SetFocus(nullptr);
  PumpPending();
  ASSERT_NE(view->Handle(), GetFocus());
  Click(3, 4);
  EXPECT_EQ(view->Handle(), GetFocus());
  EXPECT_EQ(0, view->CaretLine()) << "the focusing click places no caret";
  Click(3, 4);
  EXPECT_EQ(0, view->CaretLine()) << "nor a second click without a move";
  Send(WM_MOUSEMOVE, 0, 3, 4);
  Click(3, 4);
  EXPECT_EQ(4, view->CaretLine());
  EXPECT_EQ(3, view->CaretColumn());
  // Below the last line: the end of the last line.
  SetLines(view, {"ab", "abcd"});
  Click(1, 10);
  EXPECT_EQ(1, view->CaretLine());
  EXPECT_EQ(4, view->CaretColumn());
}

TEST_F(ViewMouse, AThirdClickSelectsTheLineAndADoubleClickThenTheWholeText) {
  Focus();
  Click(1, 2);
  Send(WM_LBUTTONDBLCLK, MK_LBUTTON, 1, 2);
  Send(WM_LBUTTONUP, 0, 1, 2);
  EXPECT_TRUE(view->Flags() & TViewWin::VfClickPending);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 1, 2);
  Send(WM_LBUTTONUP, 0, 1, 2);
  POINT first, last;
  Block(&first, &last);
  EXPECT_EQ(0, first.x);
  EXPECT_EQ(2, first.y);
  EXPECT_EQ(0, last.x);
  EXPECT_EQ(3, last.y);
  Send(WM_LBUTTONDBLCLK, MK_LBUTTON, 1, 2);
  EXPECT_EQ(0, view->EndColumn());
  EXPECT_EQ(0, view->EndLine());
  EXPECT_EQ(99, view->AnchorLine());
  EXPECT_EQ(7, view->AnchorColumn());
  // On the last line the third click is a plain click.
  view->VScroll(TViewWin::SkEnd, 0);
  const int row = 99 - view->TopLine();
  Click(1, row);
  Send(WM_LBUTTONDBLCLK, MK_LBUTTON, 1, row);
  Send(WM_LBUTTONUP, 0, 1, row);
  Click(2, row);
  EXPECT_FALSE(view->BlockActive());
  EXPECT_EQ(2, view->CaretColumn());
}

TEST_F(ViewMouse, ADoubleClickOnAHexadecimalValueKeepsItsPrefix) {
  Focus();
  SetLines(view, {"X=H'1F;", "ABC  DEF"});
  // In "X=H'1F;" the value with its prefix covers columns 2 to 5, so the block is 2 to 6 whether
  // the click hits a digit or the prefix's neighbour. In "ABC  DEF" the blank at 3 directly
  // follows ABC and takes that word; the second blank at 4 takes nothing.
  struct {
    int column, line;
    int first, last;  // first == last: nothing selected
  } cases[] = {{5, 0, 2, 6}, {4, 0, 2, 6}, {3, 1, 0, 3}, {4, 1, 4, 4}};
  for (auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.column) + "," + std::to_string(c.line));
    view->ClearBlock(0, 0);
    Send(WM_LBUTTONDBLCLK, MK_LBUTTON, c.column, c.line);
    Send(WM_LBUTTONUP, 0, c.column, c.line);
      // The timer message is sent by hand, so it is handled before the checks and before the next
      // case.
      SendMessageA(view->Handle(), WM_TIMER, 17, 0);
    if (c.first == c.last) {
      EXPECT_FALSE(view->BlockActive());
      continue;
    }
    POINT first, last;
    Block(&first, &last);
    EXPECT_EQ(c.first, first.x);
    EXPECT_EQ(c.last, last.x);
    EXPECT_EQ(c.last, view->CaretColumn());
  }
}

TEST_F(ViewMouse, ACtrlDragAboveTheAnchorLeavesTheAnchorLineOut) {
  Focus();
  Send(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, 3, 5);
  POINT first, last;
  Block(&first, &last);
  EXPECT_EQ(5, first.y);
  EXPECT_EQ(6, last.y) << "down: the pressed line whole";
  Send(WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, 3, 2);
  Send(WM_LBUTTONUP, MK_CONTROL, 3, 2);
  Block(&first, &last);
  EXPECT_EQ(0, first.x);
  EXPECT_EQ(2, first.y);
  EXPECT_EQ(0, last.x);
  EXPECT_EQ(5, last.y);
  EXPECT_EQ(5, view->AnchorLine());
}

TEST_F(ViewMouse, DraggingNineRowsBelowScrollsFiveLinesATick) {
  Focus();
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 2, 3);
  const int rows = view->LinesPerPage();
  Send(WM_MOUSEMOVE, MK_LBUTTON, 2, rows + 9);
  EXPECT_EQ(5, view->AutoScrollLines());
  EXPECT_EQ(0, view->AutoScrollColumns());
  // The test gives the ticks.
  KillTimer(view->Handle(), 16);
  EXPECT_EQ(3, view->CaretLine()) << "the caret waits for the ticks";
  // Each tick moves the top line and the caret by the same five lines: top 0 to 5, caret 3 to 8.
  // The block's end follows the caret while the anchor stays at 3.
  SendMessageA(view->Handle(), WM_TIMER, 16, 0);
  EXPECT_EQ(5, view->TopLine());
  EXPECT_EQ(8, view->CaretLine());
  SendMessageA(view->Handle(), WM_TIMER, 16, 0);
  EXPECT_EQ(10, view->TopLine());
  EXPECT_EQ(13, view->CaretLine());
  EXPECT_EQ(13, view->EndLine());
  EXPECT_EQ(3, view->AnchorLine());
  // Back in the window the scrolling stops.
  Send(WM_MOUSEMOVE, MK_LBUTTON, 2, 10);
  EXPECT_EQ(0, view->AutoScrollLines());
  EXPECT_EQ(20, view->CaretLine());
  Send(WM_LBUTTONUP, 0, 2, 10);
  EXPECT_EQ(20, view->EndLine());
}

TEST_F(ViewMouse, AHoverTipShowsTheCommandsFullName) {
  Focus();
  SetLines(view, {"  DSP:MODE=ON;", "DSP;", "XYZ;"});
  view->GetDocument()->SetLineFlags(0, 7);
  view->GetDocument()->SetLineFlags(2, 7);
  // ShowCommandTip takes screen points, while TrackHover below takes client points.
  auto screen = [&](int column, int row) {
    POINT p = {X(column), Y(row)};
    ClientToScreen(view->Handle(), &p);
    return p;
  };
  view->ShowCommandTip(screen(3, 0));
  ASSERT_NE(nullptr, view->ToolTipText());
  EXPECT_STREQ("Display the status", view->ToolTipText());
  RECT tip;
  GetWindowRect(FindWindowA("QvViewTipWin", nullptr), &tip);
  EXPECT_EQ(screen(3, 0).x - 6, tip.left);
  EXPECT_EQ(screen(3, 0).y + 12, tip.top);
  // Moving off the point closes it; a press too.
  view->TrackHover(0, X(3), Y(0));
  EXPECT_NE(nullptr, view->ToolTipText()) << "the same point keeps it";
  view->TrackHover(0, X(4), Y(0));
  EXPECT_EQ(nullptr, view->ToolTipText());
  // Column 4 is the last one of the code, whose range is 2 to 5 with 5 excluded.
  view->ShowCommandTip(screen(4, 0));
  ASSERT_NE(nullptr, view->ToolTipText());
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 4, 0);
  Send(WM_LBUTTONUP, 0, 4, 0);
  EXPECT_EQ(nullptr, view->ToolTipText());
  struct {
    const char* name;
    int column, row;
  } none[] = {{"past the code", 6, 0}, {"no grammar model", 1, 1}, {"not in the catalogue", 1, 2}};
  for (auto& c : none) {
    view->ShowCommandTip(screen(c.column, c.row));
    EXPECT_EQ(nullptr, view->ToolTipText()) << c.name;
  }
  // The options are global and TearDown does not restore them. The check below is an EXPECT, so
  // the line that switches the option on again is reached even if it fails.
  ViewOptions.commandTips = 0;
  view->ShowCommandTip(screen(3, 0));
  EXPECT_EQ(nullptr, view->ToolTipText()) << "the option is off";
  ViewOptions.commandTips = 1;
}

TEST_F(ViewMouse, FunctionKeyHotKeys) {
  Focus();
  TEditHooks::hooks[TEditHooks::UserButtonHotKey] = RecordHotKey;
  BYTE keys[256];
  GetKeyboardState(keys);
  BYTE saved[256];
  // The copy is taken before any case changes the array, so the thread's own key state can be put
  // back at the end.
  memcpy(saved, keys, sizeof keys);
  struct {
    bool shift, ctrl;
    UINT message;
    // Bit 29 of a key message's lParam says that Alt is held.
    LPARAM lParam;
    // F5 gives 5, with 0x10 added for Shift, 0x20 for Ctrl and 0x30 for Alt; two of them together
    // give no hot key.
    int code;  // 0: none
  } cases[] = {{true, false, WM_KEYDOWN, 0, 0x15},
               {true, true, WM_KEYDOWN, 0, 0},
               {false, true, WM_KEYDOWN, 0, 0x25},
               {false, false, WM_SYSKEYDOWN, 1 << 29, 0x35},
               {true, false, WM_SYSKEYDOWN, 1 << 29, 0}};
  for (auto& c : cases) {
    HotKeys.clear();
    keys[VK_SHIFT] = c.shift ? 0x80 : 0;
    keys[VK_CONTROL] = c.ctrl ? 0x80 : 0;
    // A sent key message does not change the thread's key state, so Shift and Ctrl must be set
    // here first; 0x80 is the bit for a key held down.
    SetKeyboardState(keys);
    SendMessageA(view->Handle(), c.message, VK_F5, c.lParam);
    // Comparing the whole list also catches a hook called twice for one key.
    EXPECT_EQ(c.code ? std::vector<int>{c.code} : std::vector<int>{}, HotKeys)
        << c.shift << c.ctrl << " " << c.message;
  }
  SetKeyboardState(saved);
}

}  // namespace
