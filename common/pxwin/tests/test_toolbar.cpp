// Tool bars: tools built from a tool map by the resource conventions,
// docking to the owner's sides, button states and clicks, tool tips and the
// mouse-left notice, menu buttons and the rebar wrapper.
#include "pxtest_app.h"
#include "pxtest_dlg.h"

#include <string>
#include <iterator>
#include <utility>
#include <vector>

#include "pxstatus.h"
#include "pxtool.h"
#include "test_toolbar_res.h"

namespace {

// Each entry is the id and code of one Command call, in order of arrival, so comparing two lists
// checks the number and order of the commands as well as their values.
typedef std::vector<std::pair<int, unsigned>> Commands;

// The size given to the bar for its buttons. Positions in the tests are worked out from it: two
// buttons with the 8-pixel separator between them start 32 pixels apart in a row and 30 in a
// column.
const TPoint kButton(24, 22);
// Thickness of the docked bar as a row and as a column. A row is one pixel higher than a button's
// 22, so a button that starts a few pixels down runs past the bar's lower edge.
enum { RowHeight = 23, ColumnWidth = 27 };

class TTestPrompt : public TPromptWin {
public:
  explicit TTestPrompt(TWin* parent) : TPromptWin("PxToolTestPrompt", parent) {
    wca.x = 0;
    wca.y = 0;
    wca.cx = 10;
    wca.cy = 10;
    Create();
  }
};

// The bar's owner: records its commands and docks the bar on the side that
// a side command names.
class TFrame : public TWin {
public:
  // The frame's window is made before the prompt, because TTestPrompt creates its own window
  // during construction with this frame as parent. The bar comes later from the fixture, so bar is
  // still null here.
  TFrame() : TWin("PxToolTestFrame", nullptr, 0) {
    wca.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    wca.x = 40;
    wca.y = 40;
    wca.cx = 420;
    wca.cy = 320;
    Create();
    prompt = new TTestPrompt(this);
  }
  TPromptWin* GetPromptWin() override { return prompt; }
  // Every command is recorded before it is acted on, so side commands appear in the list too. The
  // side is the distance from the first side id: with the ids 60 to 63 that the context menu test
  // expects, 62 gives side 2. The new side must be set before Layout, which moves the bar to the
  // rectangle of its current side.
  int Command(int id, unsigned code) override {
    commands.push_back({id, code});
    if (bar && id >= TToolBar::Orient2ID[0] && id <= TToolBar::Orient2ID[3]) {
      bar->Orientation(id - TToolBar::Orient2ID[0]);
      Layout();
    }
    return 1;
  }
  // Computes the rectangles of all four sides from the present client area, then moves the bar to
  // the one for its current side. In a client area of 400 x 280 the bottom row starts at y 257 and
  // the right column at x 373. It uses bar unchecked, so bar must be set before a call.
  void Layout() {
    TRect c = ClientRect();
    int w = c.Width();
    int h = c.Height();
    bar->SetSizeRect(TToolBar::Top, 0, 0, w, RowHeight);
    bar->SetSizeRect(TToolBar::Left, 0, 0, ColumnWidth, h);
    bar->SetSizeRect(TToolBar::Bottom, 0, h - RowHeight, w, RowHeight);
    bar->SetSizeRect(TToolBar::Right, w - ColumnWidth, 0, ColumnWidth, h);
    bar->MoveWin(bar->pSizeRects[bar->Orientation()]);
  }
  // Null until the fixture has built the bar, and set back to null by a test that destroys the
  // bar's window; Command checks it for that reason.
  TToolBar* bar = nullptr;
  TTestPrompt* prompt = nullptr;
  Commands commands;
};

// Records the calls round its drop-down menu; with endSoon the menu is
// closed from a timer of the menu's own loop.
class TRecMenuBut : public TMenuBut {
public:
  using TMenuBut::TMenuBut;
  // The timer is started only for a menu with items. An empty menu is expected not to be shown, so
  // no menu loop would run and the timer would fire in some later pumping of messages instead.
  void AboutToShowMenu() override {
    events.push_back("about");
    if (endSoon && GetMenuItemCount(GetMenu()) > 0) {
      // A timer callback gets no user data, so the button it has to question is passed through
      // this static pointer.
      running = this;
      ::SetTimer(0, 0, 10, EndMenuSoon);
    }
  }
  void HasShownMenu(int shown) override { events.push_back(shown ? "shown" : "not shown"); }

  // Dispatched by the menu's modal loop. The timer belongs to no window, so it is stopped by the
  // id Windows passes in. The state and the answer to a second RunPullDownMenu are taken before
  // EndMenu, while the menu is still up.
  static VOID CALLBACK EndMenuSoon(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(0, id);
    running->stateDuring = running->GetState();
    running->againDuring = running->RunPullDownMenu();
    EndMenu();
  }

  static TRecMenuBut* running;
  int endSoon = 0;
  // -1 means that the timer callback did not run, which is what the test expects for an empty
  // menu. The same holds for againDuring.
  int stateDuring = -1;
  int againDuring = -1;
  std::vector<std::string> events;
};

TRecMenuBut* TRecMenuBut::running = nullptr;

// Clicks on the tools of the map below, by kind.
struct ClickRow {
  // The label for the failure trace.
  const char* what;
  // Index into the fixture's tool map, not a command id.
  int index;
  // Modifier keys sent with both the press and the release.
  WPARAM keys;
  int clicks;
  Commands sent;
  // The answer expected from Get after the last click of the row.
  int checked;
};
// Used for tools with windows and for tools drawn by the bar, so both must behave alike. The rows
// run in order on the same tools and state carries over within a test: the toggle is clicked twice
// and ends at 0, while the latch stays at 1 and its second click sends nothing.
const ClickRow kClicks[] = {
    {"push", 0, 0, 1, {{IDT_OPEN, 0}}, 0},
    {"shift-click sends the next id", 0, MK_SHIFT, 1, {{IDT_OPEN + 1, 0}}, 0},
    {"toggle: the new state, then 0", 2, 0, 2, {{IDT_LOG, 1}, {IDT_LOG, 0}}, 0},
    {"latch: once only", 3, 0, 2, {{IDT_HOLD, 1}}, 1},
    {"push without picture", 5, 0, 1, {{IDT_BARE, 0}}, 0},
};

// Gives each test a new frame with its prompt and an empty bar docked on top. The tests call
// SetTools themselves, so that they can first set the modes that affect how tools are built. The
// helpers send mouse messages straight to a window and move the real cursor only where tips depend
// on it.
class ToolBarTest : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    // An existing system object is used as it is. The member system is set only when the fixture
    // made one, so the delete in TearDown leaves a foreign object alone and does nothing on null.
    if (!TSystem::GetSystem())
      system = new TSystem;
    // These are statics that outlive a test. A tip state left over from the test before would
    // shorten the delay of the next tip and upset the checks of RestTicks.
    TToolTip::iToolTipVisible = 0;
    TToolTip::VisibleToolTip = nullptr;
    TToolCtrl::s_bLarge = 0;
    TToolCtrl::s_bCustomize = 0;
    TStatusWin::uHowPrompt = 0;
    frame = new TFrame;
    Own(frame->Handle());
    app->SetPromptWin(frame->prompt);
    bar = new TToolBar(frame, kButton, TToolBar::Top);
    // Layout works through frame->bar, so the pointer is set before the call.
    frame->bar = bar;
    frame->Layout();
    SetForegroundWindow(frame->Handle());
    SetActiveWindow(frame->Handle());
  }
  void TearDown() override {
    AppTest::TearDown();
    delete system;
    TToolCtrl::s_bLarge = 0;
  }

  // Reads the map afresh on each call, so after a refill it gives the new tool. The cast is
  // unchecked: use it after SetTools and for the entries 0, 2, 3 and 5. Entry 1 is a separator and
  // stays null, and the text item at 4 is reached as a TToolCtrl.
  TToolBut* But(int index) { return static_cast<TToolBut*>(map[index].pCtrl); }
  // Calls the window procedure directly, so the message goes to the given window whatever lies
  // under the point, and its effects are complete on return. Each coordinate is packed into 16
  // bits: -5 travels as 0xFFFB and has to be read back as a signed value.
  LRESULT Send(TWin* win, UINT message, int x, int y, WPARAM keys = 0) {
    return SendMessageA(win->Handle(), message, keys, MAKELPARAM(x, y));
  }
  // The release leaves out MK_LBUTTON, since the button is already up by then. With MK_SHIFT the
  // press carries 5 and the release 4.
  void Click(TWin* win, WPARAM keys = 0) {
    Send(win, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON | keys);
    Send(win, WM_LBUTTONUP, 5, 5, keys);
  }
  // Top-left of a child window in its parent's client area.
  TPoint PosIn(TWin* parent, TWin* child) {
    TRect r = child->WindowRect();
    TPoint p(r.left, r.top);
    parent->Screen2Client(p);
    return p;
  }
  // A point of the owner's client area in the bar's.
  TPoint OwnerToBar(TPoint p) {
    // Goes through screen coordinates because both windows have their own origin. The result holds
    // for the bar's present place: with the bar's client area starting at y 257, the owner's point
    // (100, 5) becomes (100, -252). Work it out again after the bar has moved.
    frame->Client2Screen(p);
    bar->Screen2Client(p);
    return p;
  }
  // Near the middle of the owner's edge on that side.
  TPoint EdgePoint(unsigned side) {
    // Five pixels in from the edge and half way along it, so that this side is clearly the
    // nearest. In a client area of 400 x 280, Left gives (5, 140) and Bottom (200, 275).
    TRect c = frame->ClientRect();
    switch (side) {
      case TToolBar::Left: return TPoint(5, c.Height() / 2);
      case TToolBar::Bottom: return TPoint(c.Width() / 2, c.Height() - 5);
      case TToolBar::Right: return TPoint(c.Width() - 5, c.Height() / 2);
      default: return TPoint(c.Width() / 2, 5);
    }
  }
  void Drag(TPoint ownerPoint) {
    // Converted before the press, because a drop may make the owner move the bar and so change
    // what the bar's coordinates mean. The press goes to the bar's own window, so a tool window
    // lying at (2, 2) cannot take it.
    TPoint p = OwnerToBar(ownerPoint);
    Send(bar, WM_LBUTTONDOWN, 2, 2, MK_LBUTTON);
    Send(bar, WM_MOUSEMOVE, p.x, p.y, MK_LBUTTON);
    EXPECT_TRUE(bar->IsDragging());
    Send(bar, WM_LBUTTONUP, p.x, p.y, 0);
    EXPECT_FALSE(bar->IsDragging());
  }
  void CursorOn(TWin* win) {
    // Moves the real cursor, which the messages made by Send do not do. A showing tip hides once
    // this cursor is off its tool, so tip tests need it in place.
    TRect r = win->WindowRect();
    SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // Tools react to the mouse only in the active window, and other test
  // programs on the same desktop may take the activation while messages
  // are pumped: take it back right before the move.
  void Activate() {
    SetForegroundWindow(frame->Handle());
    SetActiveWindow(frame->Handle());
    // A failed ASSERT in a helper returns from the helper alone; the test that called it runs on.
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == frame->Handle(); }, 20000));
  }
  // Activate pumps messages, so it comes before the move. Nothing is pumped after the move, which
  // lets a caller read the tip's fresh Delay before any timer can fire.
  void Hover(TWin* win) {
    CursorOn(win);
    Activate();
    Send(win, WM_MOUSEMOVE, 5, 5);
  }
  int ChildCount(HWND parent) {
    int n = 0;
    // Walks the direct children through the sibling chain; windows inside those children are not
    // counted.
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      ++n;
    return n;
  }

  TSystem* system = nullptr;
  TFrame* frame = nullptr;
  TToolBar* bar = nullptr;
  enum { Tools = 6 };
  // The bar writes to this map. SetTools fills in the control pointers and replaces the zero sizes
  // of buttons with the bar's button size, while the separator's 8 and the text item's width of 60
  // stand. Being a member of the fixture, the map starts fresh in each test.
  TToolMap map[Tools] = {
      {TToolCtrl::KindPush, IDT_OPEN, 0, 0, nullptr},
      {TToolCtrl::KindSeparator, 0, 8, 8, nullptr},
      {TToolCtrl::KindToggle, IDT_LOG, 0, 0, nullptr},
      {TToolCtrl::KindLatch, IDT_HOLD, 0, 0, nullptr},
      {TToolCtrl::KindText, IDT_LABEL, 60, 0, nullptr},
      {TToolCtrl::KindPush, IDT_BARE, 0, 0, nullptr},
  };
};

// Checks what each id yields from the resources. IDT_BARE shows the fallback: with neither string
// nor picture the button still has a tip object, but with an empty name and a text size of zero,
// and hovering leaves the prompt line alone.
TEST_F(ToolBarTest, ToolMapGivesButtonsWithPromptsTipsAndBitmaps) {
  bar->SetTools(map, Tools);
  EXPECT_EQ(nullptr, map[1].pCtrl) << "a separator has no window";
  // Six map entries less the separator.
  EXPECT_EQ(5, ChildCount(bar->Handle()));
  struct Row {
    int index;
    int id;
    const char* prompt;  // none: the prompt line keeps its text
    const char* tip;
    int bitmap;
  };
  const Row rows[] = {
      {0, IDT_OPEN, "Opens the station", "Open", IDT_OPEN},
      {2, IDT_LOG, "Shows the session log", "Log", IDT_LOG},
      {3, IDT_HOLD, "Holds the line", "Hold", IDT_HOLD},
      {5, IDT_BARE, nullptr, "", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    TToolBut* but = But(row.index);
    ASSERT_NE(nullptr, but);
    EXPECT_EQ(but, TWin::GetWin(GetDlgItem(bar->Handle(), row.id)));
    char cls[32] = "";
    GetClassNameA(but->Handle(), cls, sizeof cls);
    EXPECT_STREQ("PxToolButton", cls);
    // The map held 0 here, so this proves that the size used was written back.
    EXPECT_EQ(kButton.x, map[row.index].cx);
    EXPECT_EQ(kButton.y, map[row.index].cy);
    EXPECT_EQ(kButton, but->ClientRect().Extent());
    EXPECT_EQ(row.bitmap, but->BitmapID());
    EXPECT_EQ(row.bitmap != 0, but->GetBitmap() != nullptr);
    ASSERT_NE(nullptr, but->GetToolTip());
    EXPECT_STREQ(row.tip, but->GetToolTip()->GetName());
    // Both sides are truth values: the text size is zero exactly when the name is empty.
    EXPECT_EQ(row.tip[0] == 0, but->GetToolTip()->TextSize() == TPoint(0, 0));

    // A known text is put on the line first. Without it, a row that has no prompt could not be
    // told from one that cleared the line.
    frame->prompt->Prompt("before", 0);
    Send(but, WM_MOUSEMOVE, 3, 3);
    EXPECT_EQ(TToolCtrl::Over, but->GetState());
    EXPECT_STREQ(row.prompt ? row.prompt : "before", frame->prompt->PromptText());
    // Ends the hover, so the next row starts with no tool under the mouse.
    SendMessageA(but->Handle(), WM_PXMOUSELEFT, 0, 0);
    EXPECT_EQ(TToolCtrl::Idle, but->GetState());
  }

  TToolCtrl* text = map[4].pCtrl;
  ASSERT_NE(nullptr, text);
  EXPECT_EQ(nullptr, text->GetToolTip());
  // The text item is 60 x 23, one pixel higher than a button.
  EXPECT_EQ(TPoint(60, kButton.y + 1), text->ClientRect().Extent());
  EXPECT_EQ(60, map[4].cx) << "a text item keeps its width";
}

TEST_F(ToolBarTest, LargeModeTakesTheNextBitmapFirst) {
  // Set before the bar is filled, so that the tools choose their pictures in large mode.
  TToolCtrl::s_bLarge = 1;
  bar->SetTools(map, Tools);
  EXPECT_EQ(IDT_OPEN + 1, But(0)->BitmapID());
  EXPECT_EQ(60, But(0)->GetBitmap()->Width());
  EXPECT_EQ(IDT_LOG, But(2)->BitmapID()) << "no large picture: the normal one";
  TToolCtrl::s_bLarge = 0;
  // The tool already exists, so Refresh is called to make it choose its picture again for the
  // changed mode. The strip test treats this picture as three images: 48 pixels make 16 for each,
  // the large 60 make 20.
  But(0)->Refresh();
  EXPECT_EQ(IDT_OPEN, But(0)->BitmapID());
  EXPECT_EQ(48, But(0)->GetBitmap()->Width());
}

TEST_F(ToolBarTest, FillingAgainReplacesTheTools) {
  bar->SetTools(map, Tools);
  // Plain window handles are kept, not object pointers, because refilling replaces the tools and
  // IsWindow can still be asked about a handle that is gone.
  HWND first = But(0)->Handle();
  // The tip has its window once it was asked to show.
  Hover(But(0));
  HWND firstTip = But(0)->GetToolTip()->Handle();
  ASSERT_TRUE(IsWindow(firstTip));
  SendMessageA(But(0)->Handle(), WM_PXMOUSELEFT, 0, 0);
  bar->SetTools(map, Tools);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_FALSE(IsWindow(firstTip)) << "a tip goes with its tool";
  EXPECT_EQ(5, ChildCount(bar->Handle()));
  // Each new pointer must lead to its window and back to the same object; a stale entry in the map
  // would fail here. The separator has no control and is skipped.
  for (const TToolMap& tool : map) {
    if (tool.pCtrl) {
      EXPECT_EQ(tool.pCtrl, TWin::GetWin(tool.pCtrl->Handle()));
    }
  }
  // No map or a negative count changes nothing.
  bar->SetTools(nullptr, 3);
  bar->SetTools(map, -1);
  EXPECT_EQ(map, bar->GetTools());
  EXPECT_EQ(5, ChildCount(bar->Handle()));
}

TEST_F(ToolBarTest, FirstToolOffsetsBySideAndLook) {
  TSystem* sys = TSystem::GetSystem();
  // Added to the expected y on the top and bottom sides, so the table holds on systems with either
  // font setting.
  int large = sys->LargeFonts();
  int saved = sys->NewShell();
  struct Row {
    int newShell;
    unsigned side;
    TPoint normal;
    TPoint zoomed;
  };
  const Row rows[] = {
      {1, TToolBar::Top, TPoint(2, large + 4), TPoint(4, large + 4)},
      {1, TToolBar::Left, TPoint(1, 4), TPoint(2, 4)},
      {1, TToolBar::Bottom, TPoint(2, large + 2), TPoint(4, large + 2)},
      {1, TToolBar::Right, TPoint(3, 4), TPoint(2, 4)},
      {0, TToolBar::Top, TPoint(5, large + 4), TPoint(5, large + 4)},
      {0, TToolBar::Left, TPoint(4, 4), TPoint(4, 4)},
      {0, TToolBar::Bottom, TPoint(4, large + 5), TPoint(4, large + 5)},
      {0, TToolBar::Right, TPoint(5, 4), TPoint(5, 4)},
  };
  for (const Row& row : rows) {
    // The tens digit of the trace is the look, the units digit the side.
    SCOPED_TRACE(row.newShell * 10 + row.side);
    // The look is the system object's second field.
    ((int*)sys)[1] = row.newShell;
    // The look has been changed behind the object's back, so the offsets are recomputed before
    // they are read.
    bar->InitOffsets();
    EXPECT_EQ(row.side, bar->Orientation(row.side));
    EXPECT_EQ(row.normal, bar->GetOffset(0));
    EXPECT_EQ(row.zoomed, bar->GetOffset(1));
  }
  ((int*)sys)[1] = saved;
}

TEST_F(ToolBarTest, DraggedToEachSideTheOwnerDocksItAndTheToolsFollow) {
  // The bar starts on top and the sides below are visited with Top last, so each drag ends on a
  // side other than the current one. A drop on the own side would send no command.
  bar->uDockSides = TToolBar::DockTopBottom | TToolBar::DockLeftRight;
  bar->SetTools(map, Tools);
  for (unsigned side : {TToolBar::Left, TToolBar::Bottom, TToolBar::Right, TToolBar::Top}) {
    SCOPED_TRACE(side);
    frame->commands.clear();
    Drag(EdgePoint(side));
    EXPECT_EQ(Commands({{TToolBar::Orient2ID[side], 0}}), frame->commands);
    EXPECT_EQ(side, bar->Orientation());
    // The size rectangles are in the owner's client area, so the window's screen rectangle is
    // converted before comparing.
    TRect placed = bar->WindowRect();
    frame->Screen2Client(placed);
    EXPECT_EQ(TRect(bar->pSizeRects[side]), placed);
    // A row on top and bottom, a column left and right; the separator
    // advances by its own size.
    TPoint first = PosIn(bar, But(0));
    // Index 2 is the tool after the separator.
    TPoint second = PosIn(bar, But(2));
    EXPECT_EQ(bar->ptOffset, first);
    bool row = side == TToolBar::Top || side == TToolBar::Bottom;
    // Button plus separator along the docking direction: 24 + 8 = 32 to the right in a row, 22 + 8
    // = 30 down in a column.
    TPoint step = row ? TPoint(kButton.x + 8, 0) : TPoint(0, kButton.y + 8);
    EXPECT_EQ(first + step, second);
    EXPECT_EQ(nullptr, GetCapture());
  }
}

TEST_F(ToolBarTest, OwnSideLostCaptureOrNoSidesSendNothing) {
  bar->uDockSides = TToolBar::DockTopBottom | TToolBar::DockLeftRight;
  // The drag itself starts and ends as usual; only the command is left out.
  Drag(EdgePoint(TToolBar::Top));
  EXPECT_TRUE(frame->commands.empty()) << "dropped on its own side";

  TPoint left = OwnerToBar(EdgePoint(TToolBar::Left));
  Send(bar, WM_LBUTTONDOWN, 2, 2, MK_LBUTTON);
  Send(bar, WM_MOUSEMOVE, left.x, left.y, MK_LBUTTON);
  ASSERT_TRUE(bar->IsDragging());
  EXPECT_EQ(bar->Handle(), GetCapture());
  // Windows tells the window that loses the capture before this call returns, so the drag is
  // already off at the next check. The release that follows must not count as a drop.
  ReleaseCapture();
  EXPECT_FALSE(bar->IsDragging());
  Send(bar, WM_LBUTTONUP, left.x, left.y, 0);
  EXPECT_TRUE(frame->commands.empty()) << "capture lost";

  // With no side admitted, the same press and move do not even begin a drag.
  bar->uDockSides = 0;
  Send(bar, WM_LBUTTONDOWN, 2, 2, MK_LBUTTON);
  Send(bar, WM_MOUSEMOVE, left.x, left.y, MK_LBUTTON);
  EXPECT_FALSE(bar->IsDragging());
  Send(bar, WM_LBUTTONUP, left.x, left.y, 0);
  EXPECT_TRUE(frame->commands.empty());
  EXPECT_EQ(TToolBar::Top, bar->Orientation());
}

// Dock value 1 admits top and bottom, 2 left and right, 3 all four sides. With one pair, only the
// half the point lies in counts: (2, h - 2) gives Bottom under 1 although it also touches the left
// edge. With both pairs, the points near an edge give that edge. With 0 the answer is Top, where
// the bar is, even for a point at the bottom.
TEST_F(ToolBarTest, SideUnderThePointerFollowsTheAdmittedSides) {
  TRect c = frame->ClientRect();
  int w = c.Width();
  int h = c.Height();
  struct Row {
    unsigned dock;
    TPoint at;  // in the owner's client area
    unsigned side;
  };
  const Row rows[] = {
      {1, TPoint(w / 2, h / 2 - 10), TToolBar::Top},
      {1, TPoint(w / 2, h / 2 + 10), TToolBar::Bottom},
      {1, TPoint(2, h - 2), TToolBar::Bottom},
      {2, TPoint(w / 2 - 10, 2), TToolBar::Left},
      {2, TPoint(w / 2 + 10, h - 2), TToolBar::Right},
      {3, TPoint(w - 1, h / 2), TToolBar::Right},
      {3, TPoint(0, h / 2), TToolBar::Left},
      {3, TPoint(w / 2, 1), TToolBar::Top},
      {3, TPoint(w / 2, h - 2), TToolBar::Bottom},
      {0, TPoint(w / 2, h - 2), TToolBar::Top},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.dock << " at " << row.at.x << "," << row.at.y);
    bar->uDockSides = row.dock;
    EXPECT_EQ(row.side, bar->NewBarOrient(OwnerToBar(row.at)));
  }
}

TEST_F(ToolBarTest, ContextMenuOffersTheAdmittedSidesAndChecksTheCurrent) {
  struct Row {
    unsigned dock;
    unsigned side;
    std::vector<int> ids;
  };
  const Row rows[] = {
      {0, TToolBar::Top, {}},
      {1, TToolBar::Bottom, {60, 62}},
      {2, TToolBar::Left, {61, 63}},
      {3, TToolBar::Right, {60, 61, 62, 63}},
  };
  // Indexed by command id less 60, so 62 finds "&Bottom".
  const char* const names[] = {"&Top", "&Left", "&Bottom", "&Right"};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.dock);
    bar->uDockSides = row.dock;
    bar->Orientation(row.side);
    // Null means that there is nothing to offer. Otherwise the menu is the caller's to destroy.
    HMENU menu = bar->BuildPopupMenu();
    if (row.ids.empty()) {
      EXPECT_EQ(nullptr, menu);
      continue;
    }
    ASSERT_NE(nullptr, menu);
    ASSERT_EQ((int)row.ids.size(), GetMenuItemCount(menu));
    for (int i = 0; i < (int)row.ids.size(); ++i) {
      int id = row.ids[i];
      EXPECT_EQ((UINT)id, GetMenuItemID(menu, i));
      char text[32] = "";
      GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
      EXPECT_STREQ(names[id - 60], text);
      bool checked = (GetMenuState(menu, i, MF_BYPOSITION) & MF_CHECKED) != 0;
      // Compared for each item, so the current side must be checked and the others must not be.
      EXPECT_EQ(id == TToolBar::Orient2ID[row.side], checked) << id;
    }
    DestroyMenu(menu);
  }
}

TEST_F(ToolBarTest, ClicksSendCommandsByKind) {
  bar->SetTools(map, Tools);
  for (const ClickRow& row : kClicks) {
    SCOPED_TRACE(row.what);
    frame->commands.clear();
    TToolBut* but = But(row.index);
    for (int i = 0; i < row.clicks; ++i)
      Click(but, row.keys);
    EXPECT_EQ(row.sent, frame->commands);
    EXPECT_EQ(row.checked, but->Get());
    EXPECT_EQ(row.checked, bar->Get(map[row.index].iID));
    // The release came at (5, 5), still inside the button, so the tool goes back to Over and not
    // to Idle.
    EXPECT_EQ(TToolCtrl::Over, but->GetState());
    EXPECT_EQ(nullptr, GetCapture());
  }
}

// Follows one press through leaving, coming back and leaving again. (200, 200) lies beyond the 24
// x 22 button, and -5 checks a negative coordinate, which would pass for a large positive one if
// read unsigned.
TEST_F(ToolBarTest, PressMoveOutAndReleaseSendsNothing) {
  bar->SetTools(map, Tools);
  TToolBut* but = But(0);
  Send(but, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
  EXPECT_EQ(TToolCtrl::HeldInside, but->GetState());
  EXPECT_EQ(but->Handle(), GetCapture());
  Send(but, WM_MOUSEMOVE, 200, 200, MK_LBUTTON);
  EXPECT_EQ(TToolCtrl::HeldOutside, but->GetState());
  Send(but, WM_MOUSEMOVE, 5, 5, MK_LBUTTON);
  EXPECT_EQ(TToolCtrl::HeldInside, but->GetState()) << "back inside: pressed again";
  Send(but, WM_MOUSEMOVE, -5, 5, MK_LBUTTON);
  Send(but, WM_LBUTTONUP, -5, 5, 0);
  EXPECT_EQ(TToolCtrl::Idle, but->GetState());
  EXPECT_EQ(nullptr, GetCapture());
  EXPECT_TRUE(frame->commands.empty());
}

TEST_F(ToolBarTest, DisabledToolsIgnoreClicksAndUnknownIdsAnswerZero) {
  bar->SetTools(map, Tools);
  // Enable answers with the new state, not the one before: 0 after disabling, 1 after enabling.
  EXPECT_EQ(0, bar->Enable(IDT_OPEN, 0));
  EXPECT_EQ(0, But(0)->IsEnabled());
  Click(But(0));
  EXPECT_TRUE(frame->commands.empty());
  EXPECT_EQ(TToolCtrl::Idle, But(0)->GetState());
  EXPECT_EQ(1, bar->Enable(IDT_OPEN, 1));
  Click(But(0));
  EXPECT_EQ(Commands({{IDT_OPEN, 0}}), frame->commands);

  bar->Set(IDT_LOG, 1);
  EXPECT_EQ(1, bar->Get(IDT_LOG));
  EXPECT_EQ(0, bar->Get(999));
  // An unknown id also answers 0, so the answer alone does not tell it from a tool that was
  // disabled.
  EXPECT_EQ(0, bar->Enable(999, 1));
  bar->Set(999, 1);  // nothing to set
}

TEST_F(ToolBarTest, TipShowsAfterTheRestAndTheMouseLeftNoticeEndsTracking) {
  bar->SetTools(map, Tools);
  TToolBut* but = But(0);
  TToolTip* tip = but->GetToolTip();
  ASSERT_NE(nullptr, tip);
  Hover(but);
  EXPECT_EQ(TToolTip::RestTicks, tip->Delay()) << "first tip: after 500 ms";
  EXPECT_FALSE(IsWindowVisible(tip->Handle()));
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(tip->Handle()) != 0; }, 20000));
  EXPECT_EQ(tip, TToolTip::VisibleToolTip);
  // The static runs through three values in this test: 2 while a tip shows, 1 for a while after it
  // has hidden, then 0. The last step needs messages to be pumped, since a timer drives it.
  EXPECT_EQ(2, TToolTip::iToolTipVisible);
  EXPECT_EQ(tip->TextSize(), tip->WindowRect().Extent());
  EXPECT_STREQ("Opens the station", frame->prompt->PromptText());

  // Sent, not posted, so the tool's state, its tip and the prompt line can be checked at once.
  EXPECT_EQ(0, SendMessageA(but->Handle(), WM_PXMOUSELEFT, 0, 0));
  EXPECT_EQ(TToolCtrl::Idle, but->GetState());
  EXPECT_FALSE(IsWindowVisible(tip->Handle()));
  EXPECT_EQ(nullptr, TToolTip::VisibleToolTip);
  EXPECT_STREQ("", frame->prompt->PromptText());
  EXPECT_EQ(1, TToolTip::iToolTipVisible);
  EXPECT_TRUE(PumpUntil([&] { return TToolTip::iToolTipVisible == 0; }, 20000))
      << "the recent-tip state ends after its linger time";
}

// A tip renamed before it ever showed shows the new name at the new name's
// size; tools that go before their tips ever showed leave no tip behind.
TEST_F(ToolBarTest, TipRenamedBeforeItShowedTakesTheNewNamesSize) {
  bar->SetTools(map, Tools);
  TToolTip* tip = But(0)->GetToolTip();
  ASSERT_NE(nullptr, tip);
  But(0)->Rename("A much longer name than the resource's");
  EXPECT_STREQ("A much longer name than the resource's", tip->GetName());
  TPoint renamed = tip->TextSize();
  // A second tool with the same name gives a size to compare with, so the test depends on no font
  // measurements.
  But(2)->Rename("A much longer name than the resource's");
  EXPECT_EQ(But(2)->GetToolTip()->TextSize(), renamed) << "the same text measures the same";
  Hover(But(0));
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(tip->Handle()) != 0; }, 20000));
  EXPECT_EQ(renamed, tip->WindowRect().Extent());
  // Without this, two sizes of zero would pass the comparison above.
  EXPECT_GT(renamed.x, 0);
  SendMessageA(But(0)->Handle(), WM_PXMOUSELEFT, 0, 0);

  DWORD thread = GetCurrentThreadId();
  // Counts the top-level tip windows of this thread. Other programs on the desktop may have
  // windows of the same class, so the owning thread decides; each comparison adds 0 or 1.
  auto tips = [thread] {
    int n = 0;
    for (HWND w = FindWindowExA(nullptr, nullptr, "PxToolTipWin", nullptr); w;
         w = FindWindowExA(nullptr, w, "PxToolTipWin", nullptr))
      n += GetWindowThreadProcessId(w, nullptr) == thread;
    return n;
  };
  EXPECT_GE(tips(), 1);
  bar->SetTools(map, Tools);
  EXPECT_EQ(0, tips());
  EXPECT_EQ(nullptr, TToolTip::VisibleToolTip);
}

// The values 7 and 6 differ in the lowest bit alone, and with 6 the tool's prompt stays on the
// line after the mouse has left. The fixture's 0 also empties the line, as the tip test shows.
TEST_F(ToolBarTest, MouseLeftKeepsTheFocusedControlsPrompt) {
  bar->SetTools(map, Tools);
  struct Row {
    unsigned howPrompt;
    const char* prompt;
  };
  const Row rows[] = {{7, ""}, {6, "Opens the station"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.howPrompt);
    Activate();
    Send(But(0), WM_MOUSEMOVE, 5, 5);
    // Set after the hover because it is the leaving that is under test; the next SetUp puts it
    // back to 0.
    TStatusWin::uHowPrompt = row.howPrompt;
    SendMessageA(But(0)->Handle(), WM_PXMOUSELEFT, 0, 0);
    EXPECT_EQ(TToolCtrl::Idle, But(0)->GetState());
    EXPECT_EQ(0, But(0)->GetToolTip()->Delay()) << "the tip is called off";
    EXPECT_STREQ(row.prompt, frame->prompt->PromptText());
  }
}

TEST_F(ToolBarTest, SecondTipSoonAfterShowsAtOnceAndHidesWhenTheCursorLeaves) {
  bar->SetTools(map, Tools);
  TToolTip* first = But(0)->GetToolTip();
  TToolTip* second = But(2)->GetToolTip();
  Hover(But(0));
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(first->Handle()) != 0; }, 20000));
  // Nothing is pumped between the first tip's hiding and the second move,
  // so its linger time cannot run out in between, however slow the machine.
  Activate();
  // The cursor goes to the second tool before the first is told that the mouse left, so the second
  // tip finds the cursor on its own tool.
  CursorOn(But(2));
  SendMessageA(But(0)->Handle(), WM_PXMOUSELEFT, 0, 0);
  Send(But(2), WM_MOUSEMOVE, 5, 5);
  EXPECT_EQ(TToolTip::AgainTicks, second->Delay()) << "a tip shown lately: after 50 ms";
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(second->Handle()) != 0; }, 20000));
  // The first tip's linger time ending now leaves the showing tip alone.
  first->Timer(TToolTip::TimerLinger);
  EXPECT_EQ(2, TToolTip::iToolTipVisible);
  EXPECT_EQ(second, TToolTip::VisibleToolTip);

  // The frame was placed at (40, 40), so the screen's corner is off the tool.
  SetCursorPos(0, 0);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(second->Handle()); }, 20000))
      << "the tip hides once the cursor is off its tool";
  EXPECT_EQ(nullptr, TToolTip::VisibleToolTip);
}

TEST_F(ToolBarTest, TipNearTheRightScreenEdgeEndsAtTheEdge) {
  HDC ic = CreateICA("DISPLAY", 0, 0, 0);
  int screen = GetDeviceCaps(ic, HORZRES);
  DeleteDC(ic);
  bar->SetTools(map, Tools);
  TToolBut* but = But(0);
  // The first button ends up a few pixels from the right edge.
  TRect b = but->WindowRect();
  TRect f = frame->WindowRect();
  // Shifts the frame so that the button's right edge lands 6 pixels short of the screen's. On a
  // screen 1920 wide with that edge at 75, the shift is 1839 and the edge ends at 1914.
  frame->MoveWin(f.left + (screen - 6 - b.right), f.top, f.Width(), f.Height());
  Hover(but);
  TToolTip* tip = but->GetToolTip();
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(tip->Handle()) != 0; }, 20000));
  TRect r = tip->WindowRect();
  POINT cursor;
  GetCursorPos(&cursor);
  // The tip's right side meets the screen's width exactly: it is moved left to fit, not cut off.
  EXPECT_EQ(screen, r.right);
  EXPECT_EQ(cursor.y + 19, r.top);
}

TEST_F(ToolBarTest, PictureFromTheStripByStateAndWidth) {
  bar->SetTools(map, Tools);
  const COLORREF red = RGB(255, 0, 0);
  const COLORREF green = RGB(0, 255, 0);
  const COLORREF blue = RGB(0, 0, 255);
  // The pressed state comes from a real press message, since PaintBitmap takes the enabled state
  // as an argument but not the pressed one.
  struct Row {
    const char* what;
    int index;
    int pressed;
    int enabled;
    COLORREF centre;
  };
  const Row rows[] = {
      {"three images", 0, 0, 1, red},
      {"three images, pressed: the same picture", 0, 1, 1, red},
      {"five images", 2, 0, 1, red},
      {"five images, pressed: the pressed picture", 2, 1, 1, blue},
      {"a third narrower than the button: three images", 3, 1, 1, green},
      {"disabled: embossed", 0, 0, 0, GetSysColor(COLOR_BTNSHADOW)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TToolBut* but = But(row.index);
    if (row.pressed)
      Send(but, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    HDC screen = GetDC(0);
    // Made compatible with the screen and not with the new memory context, which starts with a
    // monochrome bitmap and would give a picture without colours.
    HBITMAP image = CreateCompatibleBitmap(screen, kButton.x, kButton.y);
    {
      // The library context owns the memory context and deletes it.
      TDC dc(CreateCompatibleDC(screen));
      HGDIOBJ old = SelectObject(dc.GetHandle(), image);
      // A white ground makes a centre that was not painted differ from the red, green and blue
      // expected below.
      PatBlt(dc.GetHandle(), 0, 0, kButton.x, kButton.y, WHITENESS);
      EXPECT_EQ(1, but->PaintBitmap(dc, 2, 2, row.enabled));
      EXPECT_EQ(row.centre, GetPixel(dc.GetHandle(), kButton.x / 2, kButton.y / 2));
      // A bitmap cannot be deleted while it is selected, so the old one goes back first. The end
      // of the block then deletes the context, before the bitmap is deleted.
      SelectObject(dc.GetHandle(), old);
    }
    ReleaseDC(0, screen);
    DeleteObject(image);
    if (row.pressed)
      Send(but, WM_LBUTTONUP, -1, -1, 0);
  }
  {
    TDC dc(CreateCompatibleDC(0));
    EXPECT_EQ(0, But(5)->PaintBitmap(dc, 2, 2, 1)) << "no picture";
  }
  EXPECT_TRUE(frame->commands.empty());
}

TEST_F(ToolBarTest, MenuButtonDropsItsMenuWithoutACommand) {
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 300, "&Connect");
  // Stays without items to take the path on which no menu is shown.
  HMENU empty = CreatePopupMenu();
  struct Row {
    HMENU menu;
    std::vector<std::string> events;
    int stateDuring;
  };
  const Row rows[] = {
      {menu, {"about", "shown"}, TToolCtrl::HeldInside},
      {empty, {"about", "not shown"}, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.events.back());
    TRecMenuBut* but = new TRecMenuBut(bar, 110, row.menu, frame->Handle());
    TToolMap tools[] = {{TToolCtrl::KindPush, 110, 0, 0, but}};
    bar->SetTools(tools, 1);
    EXPECT_EQ(but, tools[0].pCtrl) << "a given control is kept";
    but->endSoon = 1;
    frame->commands.clear();
    {
      LoopGuard guard(60000);
      // Does not return until the menu has closed, because the press runs the menu's loop. That is
      // why the closing timer is started from AboutToShowMenu.
      Send(but, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    }
    EXPECT_EQ(row.events, but->events);
    EXPECT_EQ(row.stateDuring, but->stateDuring);
    if (row.stateDuring != -1) {
      EXPECT_EQ(0, but->againDuring) << "a running menu is not run again";
    }
    EXPECT_EQ(TToolCtrl::Idle, but->GetState());
    EXPECT_EQ(nullptr, GetCapture());
    EXPECT_TRUE(frame->commands.empty());
    DrainMessages();
    // A count of 0 empties the bar. The bar keeps a pointer to the array it was filled from, and
    // tools ends with this pass of the loop; the button is also gone before its menu is destroyed
    // below.
    bar->SetTools(map, 0);
  }
  DestroyMenu(menu);
  DestroyMenu(empty);
}

TEST_F(ToolBarTest, ReBarWrappersAnswerZeroWhenAccepted) {
  TReBar* rebar = new TReBar(frame, 120, WS_CHILD | WS_VISIBLE | RBS_VARHEIGHT | CCS_NODIVIDER);
  ASSERT_TRUE(rebar->Create());
  char cls[32] = "";
  GetClassNameA(rebar->Handle(), cls, sizeof cls);
  EXPECT_STREQ("ReBarWindow32", cls);
  EXPECT_EQ(120, GetDlgCtrlID(rebar->Handle()));
  EXPECT_TRUE(GetWindowLongA(rebar->Handle(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);

  // The size field must be filled in before the control accepts the structure; the band structures
  // below need the same in cbSize.
  REBARINFO info = {sizeof info, 0, 0};
  EXPECT_EQ(0, rebar->GetBarInfo(&info));
  EXPECT_EQ(0, rebar->SetBarInfo(&info));

  HWND child = CreateWindowA("STATIC", "child", WS_CHILD | WS_VISIBLE, 0, 0, 80, 20,
                             frame->Handle(), 0, 0, 0);
  char text[] = "Tools";
  REBARBANDINFOA band = {};
  band.cbSize = sizeof band;
  band.fMask = RBBIM_TEXT | RBBIM_CHILD | RBBIM_CHILDSIZE;
  band.lpText = text;
  band.hwndChild = child;
  band.cxMinChild = 80;
  band.cyMinChild = 20;
  // The control's own insert message answers nonzero on success; the wrapper turns this round, so
  // 0 means accepted here.
  EXPECT_EQ(0, rebar->AppendBand(&band));
  EXPECT_EQ(1, rebar->GetBandCount());
  EXPECT_GE(rebar->GetRowCount(), 1);
  EXPECT_GT(rebar->GetRowHeight(0), 0);

  char read[32] = "";
  REBARBANDINFOA got = {};
  got.cbSize = sizeof got;
  got.fMask = RBBIM_TEXT;
  got.lpText = read;
  // The control copies the text into this buffer and needs its size to do so.
  got.cch = sizeof read;
  EXPECT_EQ(0, rebar->GetBandInfo(0, &got));
  EXPECT_STREQ("Tools", read);
  EXPECT_EQ(0, rebar->SetBandInfo(0, &band));

  // The only band has index 0, so 5 is refused with 1.
  EXPECT_EQ(1, rebar->DeleteBand(5)) << "no such band";
  EXPECT_EQ(0, rebar->DeleteBand(0));
  EXPECT_EQ(0, rebar->GetBandCount());
  // The first answer is the control's own idea of its parent; after a set,
  // the one set.
  rebar->SetNotificationParent(child);
  // The call answers with the parent before, so the second call returns the window set by the
  // first.
  EXPECT_EQ(child, rebar->SetNotificationParent(frame->Handle()));
}

// A button that records the commands of its context menu and its end.
class TRecBut : public TToolBut {
public:
  // The counter lives outside the object because it is read after the object is gone. It is not
  // owned and may be null.
  TRecBut(TToolBar* bar, int id, int* gone) : TToolBut(bar, KindPush, id, 0, 0), pGone(gone) {}
  ~TRecBut() override {
    if (pGone)
      ++*pGone;
  }
  // Answers 1 and does not pass the command on, so the owner's list stays empty when a tool gets
  // its own menu command.
  int Command(int id, unsigned code) override {
    commands.push_back({id, code});
    return 1;
  }
  Commands commands;
  int* pGone;
};

// Picks the first item of the context menu that runs, from the menu's own
// loop.
VOID CALLBACK PickFirstItem(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(0, id);
  // "#32768" is the window class of Windows menus. The keys are posted because the menu's loop
  // takes its input from the message queue: Down marks the first item and Return picks it.
  HWND menu = FindWindowA("#32768", nullptr);
  PostMessageA(menu, WM_KEYDOWN, VK_DOWN, 0);
  PostMessageA(menu, WM_KEYDOWN, VK_RETURN, 0);
}

// The same tools on a bar that draws them: no windows; the bar's points
// reach them.
class DrawnToolBarTest : public ToolBarTest {
protected:
  void SetUp() override {
    ToolBarTest::SetUp();
    // Set before the bar is filled, because the tools are then made without windows.
    bar->DrawTools();
    bar->SetTools(map, Tools);
  }
  TPoint At(int index, int dx = 5, int dy = 5) {
    // In the bar's client area, not the tool's. The origin is asked for on each call, so the point
    // follows the tool when the bar changes sides.
    return bar->ToolOrigin(map[index].pCtrl) + TPoint(dx, dy);
  }
  void SendAt(UINT message, TPoint p, WPARAM keys = 0) { Send(bar, message, p.x, p.y, keys); }
  void ClickAt(TPoint p, WPARAM keys = 0) {
    // The same pair as in Click, but sent to the bar, which has to find the tool under the point.
    SendAt(WM_LBUTTONDOWN, p, MK_LBUTTON | keys);
    SendAt(WM_LBUTTONUP, p, keys);
  }
  // The middle of the separator between the first two buttons.
  TPoint Gap() { return bar->ToolOrigin(map[0].pCtrl) + TPoint(kButton.x + 4, 5); }
};

TEST_F(DrawnToolBarTest, ToolsHaveNoWindowsAndTakeTheirWindowsPlaces) {
  EXPECT_EQ(0, ChildCount(bar->Handle()));
  EXPECT_TRUE(bar->DrawsTools());
  TPoint first = bar->ptOffset;
  struct Row {
    int index;
    TPoint origin;
    TPoint size;
  };
  // From the first tool the origins run 0, 32, 56, 80 and 140: a button takes 24, the separator 8
  // and the text item 60.
  const Row rows[] = {
      {0, first, kButton},
      {2, first + TPoint(kButton.x + 8, 0), kButton},
      {3, first + TPoint(2 * kButton.x + 8, 0), kButton},
      {4, first + TPoint(3 * kButton.x + 8, 0), TPoint(60, kButton.y + 1)},
      {5, first + TPoint(3 * kButton.x + 8 + 60, 0), kButton},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.index);
    TToolCtrl* tool = map[row.index].pCtrl;
    ASSERT_NE(nullptr, tool);
    EXPECT_EQ(nullptr, tool->Handle());
    EXPECT_TRUE(tool->IsDrawnByBar());
    EXPECT_EQ(TRect(row.origin, row.origin + row.size), tool->ToolRect());
    EXPECT_EQ(row.size, tool->ClientRect().Extent());
    TRect screen(row.origin, row.origin + row.size);
    bar->Client2Screen(screen);
    EXPECT_EQ(screen, tool->WindowRect());
    EXPECT_EQ(tool, bar->DrawnToolAt(row.origin));
    // The last pixel that still belongs to the tool. One further right, at the tool with origin
    // 32, is 56, where the next button begins.
    EXPECT_EQ(tool, bar->DrawnToolAt(row.origin + row.size - TPoint(1, 1)));
  }
  EXPECT_EQ(nullptr, bar->DrawnToolAt(Gap())) << "a separator is no tool";
  EXPECT_EQ(nullptr, bar->DrawnToolAt(TPoint(0, 0)));
  EXPECT_EQ(kButton.x, map[0].cx);
  EXPECT_EQ(60, map[4].cx);
  EXPECT_STREQ("Open", But(0)->GetToolTip()->GetName());
  EXPECT_EQ(nullptr, map[4].pCtrl->GetToolTip());

  // On another side the tools follow.
  bar->Orientation(TToolBar::Left);
  // On the left side the second button starts 22 + 8 = 30 pixels below the first.
  EXPECT_EQ(bar->ptOffset + TPoint(0, kButton.y + 8), bar->ToolOrigin(map[2].pCtrl));
  EXPECT_EQ(map[2].pCtrl, bar->DrawnToolAt(bar->ptOffset + TPoint(5, kButton.y + 8 + 5)));
}

TEST_F(DrawnToolBarTest, ClicksOnTheBarSendCommandsByKind) {
  std::vector<ClickRow> rows(std::begin(kClicks), std::end(kClicks));
  // The text item has an id in the map but sends nothing when clicked. It is not a button, which
  // is why the checks below use the map's pointer instead of But.
  rows.push_back({"a text item", 4, 0, 1, {}, 0});
  for (const ClickRow& row : rows) {
    SCOPED_TRACE(row.what);
    frame->commands.clear();
    for (int i = 0; i < row.clicks; ++i)
      ClickAt(At(row.index), row.keys);
    EXPECT_EQ(row.sent, frame->commands);
    EXPECT_EQ(row.checked, map[row.index].pCtrl->Get());
    EXPECT_EQ(row.checked, bar->Get(map[row.index].iID));
    EXPECT_EQ(nullptr, GetCapture());
  }
  frame->commands.clear();
  ClickAt(Gap());
  EXPECT_TRUE(frame->commands.empty()) << "a click between the tools";
  EXPECT_FALSE(bar->IsDragging());
}

TEST_F(DrawnToolBarTest, PressMoveOutAndReleaseSendsNothing) {
  TToolBut* but = But(0);
  SendAt(WM_LBUTTONDOWN, At(0), MK_LBUTTON);
  EXPECT_EQ(TToolCtrl::HeldInside, but->GetState());
  EXPECT_EQ(bar->Handle(), GetCapture()) << "the bar holds the mouse for its tool";
  // Over the next tool the held one keeps the mouse.
  SendAt(WM_MOUSEMOVE, At(2), MK_LBUTTON);
  EXPECT_EQ(TToolCtrl::HeldOutside, but->GetState());
  EXPECT_EQ(TToolCtrl::Idle, But(2)->GetState());
  SendAt(WM_MOUSEMOVE, At(0), MK_LBUTTON);
  EXPECT_EQ(TToolCtrl::HeldInside, but->GetState()) << "back inside: pressed again";
  SendAt(WM_MOUSEMOVE, At(2), MK_LBUTTON);
  SendAt(WM_LBUTTONUP, At(2), 0);
  // The release over the second button sends no command for either: the press belonged to the
  // first, and the mouse was outside it.
  EXPECT_EQ(TToolCtrl::Idle, but->GetState());
  EXPECT_EQ(nullptr, GetCapture());
  EXPECT_TRUE(frame->commands.empty());

  // A disabled tool ignores clicks until enabled again, found by its id.
  EXPECT_EQ(0, bar->Enable(IDT_OPEN, 0));
  ClickAt(At(0));
  EXPECT_TRUE(frame->commands.empty());
  EXPECT_EQ(1, bar->Enable(IDT_OPEN, 1));
  ClickAt(At(0));
  EXPECT_EQ(Commands({{IDT_OPEN, 0}}), frame->commands);
  EXPECT_EQ(0, bar->Enable(999, 1));
}

TEST_F(DrawnToolBarTest, MovingOffAToolLeavesItAndTheBarPassesTheMouseLeftNotice) {
  Activate();
  SendAt(WM_MOUSEMOVE, At(0));
  EXPECT_EQ(TToolCtrl::Over, But(0)->GetState());
  EXPECT_STREQ("Opens the station", frame->prompt->PromptText());
  // Both tools share one window, so no mouse-left notice comes between them; the bar itself has to
  // notice that the first tool was left.
  SendAt(WM_MOUSEMOVE, At(2));
  EXPECT_EQ(TToolCtrl::Idle, But(0)->GetState()) << "the tool the mouse left";
  EXPECT_EQ(0, But(0)->GetToolTip()->Delay());
  EXPECT_EQ(TToolCtrl::Over, But(2)->GetState());
  EXPECT_STREQ("Shows the session log", frame->prompt->PromptText());
  SendAt(WM_MOUSEMOVE, Gap());
  EXPECT_EQ(TToolCtrl::Idle, But(2)->GetState()) << "onto a separator";
  EXPECT_STREQ("", frame->prompt->PromptText());
  SendAt(WM_MOUSEMOVE, At(3));
  EXPECT_EQ(TToolCtrl::Over, But(3)->GetState());
  EXPECT_EQ(0, SendMessageA(bar->Handle(), WM_PXMOUSELEFT, 0, 0)) << "never reported as handled";
  EXPECT_EQ(TToolCtrl::Idle, But(3)->GetState()) << "the mouse left the bar";
  EXPECT_STREQ("", frame->prompt->PromptText());
}

TEST_F(DrawnToolBarTest, TipShowsOverItsToolAndHidesWhenTheCursorLeavesIt) {
  TToolBut* but = But(0);
  TToolTip* tip = but->GetToolTip();
  // The cursor goes to the middle of the button, at (12, 11) from its corner, in screen
  // coordinates as SetCursorPos needs.
  TPoint at = At(0, kButton.x / 2, kButton.y / 2);
  bar->Client2Screen(at);
  SetCursorPos(at.x, at.y);
  Activate();
  SendAt(WM_MOUSEMOVE, At(0));
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(tip->Handle()) != 0; }, 20000));
  EXPECT_EQ(tip, TToolTip::VisibleToolTip);
  // Still on the bar's window, but off the tool.
  TPoint gap = Gap();
  bar->Client2Screen(gap);
  // The cursor is still over the same window, so the tip has to go by the tool's rectangle and not
  // by the window under the cursor.
  SetCursorPos(gap.x, gap.y);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(tip->Handle()); }, 20000));
  EXPECT_EQ(nullptr, TToolTip::VisibleToolTip);
}

TEST_F(DrawnToolBarTest, ContextMenuCommandsReachTheirToolAndToolsGoWithTheirBar) {
  int gone = 0;
  TRecBut* but = new TRecBut(bar, IDT_OPEN, &gone);
  TRecBut* other = new TRecBut(bar, IDT_LOG, &gone);
  // The test supplies both controls itself; the bar takes them over and deletes them later, as the
  // counter shows.
  TToolMap tools[] = {{TToolCtrl::KindCaller, IDT_OPEN, 0, 0, but},
                      {TToolCtrl::KindCaller, IDT_LOG, 0, 0, other}};
  bar->SetTools(tools, 2);
  EXPECT_EQ(nullptr, but->Handle());
  EXPECT_EQ(0, gone);
  {
    LoopGuard guard(60000);
    ::SetTimer(0, 0, 10, PickFirstItem);
    TPoint p = bar->ToolOrigin(but) + TPoint(5, 5);
    // Runs the context menu's loop and returns after the menu has closed, so the timer that picks
    // an item had to be set before.
    Send(bar, WM_RBUTTONDOWN, p.x, p.y, MK_RBUTTON);
  }
  EXPECT_TRUE(but->commands.empty()) << "posted, as a menu's command is";
  // The command waits in the queue until messages are pumped.
  ASSERT_TRUE(PumpUntil([&] { return !but->commands.empty(); }, 20000));
  EXPECT_EQ(Commands({{9, 0}}), but->commands) << "\"What's This?\"";
  EXPECT_TRUE(other->commands.empty());
  EXPECT_TRUE(frame->commands.empty());

  // Filling the bar again deletes its drawn tools; so does the bar's end.
  int* count = &gone;
  TToolMap again[] = {{TToolCtrl::KindCaller, IDT_OPEN, 0, 0, new TRecBut(bar, IDT_OPEN, count)}};
  bar->SetTools(again, 1);
  // The two old tools are gone and the one in the new array is alive. The old array's pointer is
  // cleared as well.
  EXPECT_EQ(2, gone);
  EXPECT_EQ(nullptr, tools[0].pCtrl);
  DestroyWindow(bar->Handle());
  // Command would otherwise go on using the pointer after the bar's window has ended.
  frame->bar = nullptr;
  EXPECT_EQ(3, gone);
}

}  // namespace

TEST_F(DrawnToolBarTest, AHeldBarMarksAndPaintsWhatItsToolsChangedOnceWhenTheLastHoldEnds) {
  HWND wnd = bar->Handle();
  // The bar must be visible and fully painted first, or the update areas below would include paint
  // left over from its creation.
  ShowWindow(frame->Handle(), SW_SHOWNOACTIVATE);
  UpdateWindow(frame->Handle());
  RECT client, due;
  GetClientRect(wnd, &client);
  ASSERT_FALSE(IsRectEmpty(&client));
  ASSERT_FALSE(GetUpdateRect(wnd, &due, FALSE)) << "painted before the holds";

  // Changes that only mark their tool: those tools are due when the last
  // hold ends, nothing before.
  bar->HoldPaint(1);
  // Holds are counted: two calls with 1 need two with 0.
  bar->HoldPaint(1);
  But(0)->Enable(0);
  But(5)->Enable(0);
  EXPECT_FALSE(GetUpdateRect(wnd, &due, FALSE)) << "held: no tool marked";
  bar->HoldPaint(0);
  EXPECT_FALSE(GetUpdateRect(wnd, &due, FALSE)) << "one hold left";
  bar->HoldPaint(0);
  // (clipped to the bar: a tool's lowest rows fall outside it)
  RECT first = map[0].pCtrl->ToolRect(), last = map[5].pCtrl->ToolRect(), both;
  // GetUpdateRect answers with the bounding rectangle of all that is due, so the two changed tools
  // are joined before comparing.
  UnionRect(&both, &first, &last);
  IntersectRect(&both, &both, &client);
  ASSERT_TRUE(GetUpdateRect(wnd, &due, FALSE));
  EXPECT_TRUE(EqualRect(&both, &due)) << due.left << "," << due.top << "-" << due.right << "," << due.bottom;
  // The bounding rectangle cannot show a gap, so the exact region is fetched. GetUpdateRgn needs
  // an existing region to fill.
  HRGN marked = CreateRectRgn(0, 0, 0, 0);
  GetUpdateRgn(wnd, marked, FALSE);
  // Half way between the changed tools: counted from the first tool's left edge, (24 + 140) / 2 =
  // 82, which lies in the unchanged text item.
  POINT between = {(first.right + last.left) / 2, first.top + 2};
  EXPECT_FALSE(PtInRegion(marked, between.x, between.y)) << "only the tools that changed";
  EXPECT_TRUE(PtInRegion(marked, first.left + 2, first.top + 2));
  EXPECT_TRUE(PtInRegion(marked, last.left + 2, last.top + 2));
  DeleteObject(marked);
  // Paints what is due, so the next step starts with nothing marked.
  UpdateWindow(wnd);

  // A change that paints at once is painted, with the rest, at the end.
  bar->HoldPaint(1);
  // Set paints at once and Enable merely marks. Both under one hold show that a single painting
  // change makes the release paint everything that is pending, unlike the release above, which
  // left the tools marked.
  But(2)->Set(1);
  But(0)->Enable(1);
  EXPECT_FALSE(GetUpdateRect(wnd, &due, FALSE));
  bar->HoldPaint(0);
  EXPECT_FALSE(GetUpdateRect(wnd, &due, FALSE)) << "painted when the hold ended";
  EXPECT_EQ(1, But(2)->Get());
  EXPECT_EQ(1, But(0)->IsEnabled());

  // Without a hold a change marks its tool alone, and a release without a
  // hold does nothing.
  bar->HoldPaint(0);
  EXPECT_FALSE(GetUpdateRect(wnd, &due, FALSE));
  But(0)->Enable(0);
  ASSERT_TRUE(GetUpdateRect(wnd, &due, FALSE));
  RECT shown;
  // Clipped to the client area, since Windows records nothing outside it as due.
  IntersectRect(&shown, &first, &client);
  EXPECT_TRUE(EqualRect(&due, &shown)) << due.left << "," << due.top << "-" << due.right << "," << due.bottom;
}
