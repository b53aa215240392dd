// A frame window: its menus are enabled along the command route (view,
// frame, application) when they drop down, and its status bar keeps the
// panes' texts.
#include <gtest/gtest.h>
#include <windows.h>

#include "pxtest_wait.h"
#include "winfw.h"

namespace {

// Sends window messages straight to frames and menu owners, then reads back menu states, pane
// texts, rectangles and counters. TApp, TView and TFrame each map one command to their own
// counter, so a count of 1 tells which object on the route took it, while kNoCmd is in none of the
// three maps. The frame tests make a TApp before the frame, and most of them destroy the window
// while its objects still live. The menu test runs a blocking pop-up that its owner has to end
// from inside.
const UINT kViewCmd = 300, kFrameCmd = 301, kAppCmd = 302, kNoCmd = 303, kPaneCmd = 304;

class TApp : public CWinApp {
 public:
  TApp() : CWinApp("WfFrameTest") {}
  int appCommands = 0;

 protected:
  void OnAppCmd() { ++appCommands; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TApp, CWinApp)
  ON_COMMAND(kAppCmd, OnAppCmd)
END_MESSAGE_MAP()

class TView : public CWnd {
 public:
  int viewCommands = 0;

 protected:
  void OnViewCmd() { ++viewCommands; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TView, CWnd)
  ON_COMMAND(kViewCmd, OnViewCmd)
END_MESSAGE_MAP()

class TFrame : public CFrameWnd {
 public:
  bool frameEnabled = false;
  int frameCommands = 0;
  CString paneText = "idle";

 protected:
  void OnFrameCmd() { ++frameCommands; }
  // Reads the flag anew on every update, so the test can flip it between two menu openings and see
  // the item change.
  void OnUpdateFrameCmd(CCmdUI* ui) { ui->Enable(frameEnabled); }
  void OnUpdatePane(CCmdUI* ui) { ui->SetText(paneText); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TFrame, CFrameWnd)
  ON_COMMAND(kFrameCmd, OnFrameCmd)
  ON_UPDATE_COMMAND_UI(kFrameCmd, OnUpdateFrameCmd)
  ON_UPDATE_COMMAND_UI(kPaneCmd, OnUpdatePane)
END_MESSAGE_MAP()

TEST(Frame, MenuItemsEnabledAlongTheCommandRoute) {
  TApp app;
  TFrame frame;
  ASSERT_TRUE(frame.Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW));
  TView view;
  RECT r = {0, 0, 10, 10};
  ASSERT_TRUE(view.Create(nullptr, "", WS_VISIBLE, r, &frame, 1));
  // Puts the view at the head of the route for kViewCmd. It is declared after the frame and so
  // destructs first; DestroyWindow at the end takes its child window down while both objects live.
  frame.SetActiveView(&view);

  HMENU bar = CreateMenu();
  HMENU popup = CreatePopupMenu();
  AppendMenuA(popup, MF_STRING, kViewCmd, "View");
  AppendMenuA(popup, MF_STRING, kFrameCmd, "Frame");
  AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(popup, MF_STRING, kAppCmd, "App");
  AppendMenuA(popup, MF_STRING, kNoCmd, "None");
  AppendMenuA(bar, MF_POPUP, (UINT_PTR)popup, "Menu");
  // The window owns the menu bar from here on: destroying the frame destroys the bar and the
  // pop-up in it, so neither is destroyed by hand.
  SetMenu(frame.m_hWnd, bar);
  // For an id that is not in the menu GetMenuState gives (UINT)-1, which has the MF_GRAYED bit
  // set, so a missing item counts as disabled.
  auto enabled = [&](UINT id) { return !(GetMenuState(popup, id, MF_BYCOMMAND) & MF_GRAYED); };

  // Stands in for the menu dropping down. kFrameCmd is greyed by its update handler and kNoCmd for
  // want of any handler; the other two have a command handler and no update handler, which is
  // enough to enable them.
  frame.SendMessage(WM_INITMENUPOPUP, (WPARAM)popup, 0);
  EXPECT_TRUE(enabled(kViewCmd));
  EXPECT_FALSE(enabled(kFrameCmd));
  EXPECT_TRUE(enabled(kAppCmd));
  EXPECT_FALSE(enabled(kNoCmd));
  frame.frameEnabled = true;
  frame.SendMessage(WM_INITMENUPOPUP, (WPARAM)popup, 0);
  EXPECT_TRUE(enabled(kFrameCmd));

  // A zero high word and a zero LPARAM are how a menu choice arrives. kNoCmd goes along to show
  // that an unhandled command disturbs no counter.
  for (UINT id : {kViewCmd, kFrameCmd, kAppCmd, kNoCmd}) frame.SendMessage(WM_COMMAND, id, 0);
  EXPECT_EQ(1, view.viewCommands);
  EXPECT_EQ(1, frame.frameCommands);
  EXPECT_EQ(1, app.appCommands);
  frame.DestroyWindow();
}

TEST(Frame, StatusBarPanesAtTheFoot) {
  TApp app;
  TFrame frame;
  ASSERT_TRUE(frame.Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW));
  frame.SetWindowPos(nullptr, 0, 0, 400, 300, SWP_NOZORDER);
  // Only pane 1 carries a command id and gets its text from an update handler; panes 0 and 2 take
  // theirs directly.
  const UINT panes[] = {0, kPaneCmd, 0};
  ASSERT_TRUE(frame.CreateStatusBar(panes, 3));
  CStatusBar* bar = frame.GetStatusBar();
  ASSERT_NE(nullptr, bar);
  EXPECT_EQ(3, bar->GetCount());
  EXPECT_EQ(1, bar->CommandToIndex(kPaneCmd));
  // With no array given, SB_GETPARTS just returns the number of parts, so this asks the control
  // itself and not the object's own count.
  EXPECT_EQ(3, (int)bar->SendMessage(SB_GETPARTS, 0, 0));

  frame.SetMessageText("Ready");
  EXPECT_STREQ("Ready", bar->GetPaneText(0));
  EXPECT_TRUE(bar->SetPaneText(2, "Connected"));
  EXPECT_STREQ("Connected", bar->GetPaneText(2));
  EXPECT_FALSE(bar->SetPaneText(3, "no such pane"));

  // Idle refresh runs the pane's enabling handler.
  frame.paneText = "running 2";
  frame.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_STREQ("running 2", bar->GetPaneText(1));

  RECT client, barRect;
  frame.GetClientRect(&client);
  bar->GetWindowRect(&barRect);
  // GetWindowRect answers in screen coordinates; both corners are mapped into the frame's client
  // area so that the two bottoms can be compared.
  MapWindowPoints(nullptr, frame.m_hWnd, (POINT*)&barRect, 2);
  EXPECT_EQ(client.bottom, barRect.bottom);
  frame.DestroyWindow();
}

// The lock-key panes show their names only while the key is on.
TEST(Frame, LockKeyIndicators) {
  TApp app;
  TFrame frame;
  ASSERT_TRUE(frame.Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW));
  frame.SetWindowPos(nullptr, 0, 0, 400, 300, SWP_NOZORDER);
  const UINT panes[] = {0, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
  ASSERT_TRUE(frame.CreateStatusBar(panes, 4));
  CStatusBar* bar = frame.GetStatusBar();
  // The order matters: each later case turns off a key that the one before had on, so a pane that
  // failed to clear its text would show.
  struct Case {
    bool caps, num, scroll;
    const char *capsText, *numText, *scrollText;
  } cases[] = {
      {true, false, false, "CAP", "", ""},
      {false, true, true, "", "NUM", "SCRL"},
      {false, false, false, "", "", ""},
  };
  BYTE keys[256];
  for (const Case& c : cases) {
    GetKeyboardState(keys);
    // The low bit of an entry is the toggle state; the high bit, left at 0 here, would mean that
    // the key is held down.
    keys[VK_CAPITAL] = c.caps ? 1 : 0;
    keys[VK_NUMLOCK] = c.num ? 1 : 0;
    keys[VK_SCROLL] = c.scroll ? 1 : 0;
    // This changes the key table of the calling thread only, which is enough because SendMessage
    // runs the frame's handler on the same thread.
    ASSERT_TRUE(SetKeyboardState(keys));
    frame.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    EXPECT_STREQ(c.capsText, bar->GetPaneText(1));
    EXPECT_STREQ(c.numText, bar->GetPaneText(2));
    EXPECT_STREQ(c.scrollText, bar->GetPaneText(3));
    // A new layout leaves the states as they are.
    frame.SetWindowPos(nullptr, 0, 0, 420, 300, SWP_NOZORDER | SWP_NOMOVE);
    // No idle message is sent after the resize, so the text has to survive the layout itself.
    EXPECT_STREQ(c.numText, bar->GetPaneText(2));
  }
  frame.DestroyWindow();
}

// A menu made at run time: entries found through every submenu, and a
// pop-up shown at a point (ended here by a timer while it shows).
class TMenuOwner : public CWnd {
 public:
  CString shown;
  int commands = 0;

 protected:
  LRESULT OnInitMenuPopup(WPARAM menu, LPARAM) {
    CMenu popup;
    popup.Attach((HMENU)menu);
    for (int i = 0; i < popup.GetMenuItemCount(); ++i) shown += popup.GetMenuString(i, MF_BYPOSITION) + ";";
    SetTimer(1, 10);
    return 0;
  }
  LRESULT OnTimerMsg(WPARAM, LPARAM) {
    // Makes the timer a single shot; it would otherwise fire again every 10 ms after the menu is
    // gone.
    KillTimer(1);
    EndMenu();
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TMenuOwner, CWnd)
  ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopup)
  ON_MESSAGE(WM_TIMER, OnTimerMsg)
END_MESSAGE_MAP()

// Centred on a small parent at the top of the screen, a taller window keeps
// its caption on the screen; on a large parent it sits in the middle.
TEST(Wnd, CenteredWindowStaysInsideTheWorkArea) {
  RECT work;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  CWnd parent;
  RECT top = {work.left, work.top, work.left + 200, work.top + 100};
  ASSERT_TRUE(parent.CreateEx(0, "Static", "parent", WS_POPUP, top, nullptr, 0));
  struct {
    int width, height;
    // True where plain centring would leave the work area: a 300 by 400 child on the 200 by 100
    // parent would start 50 left of it and 150 above it.
    bool inside;
  } cases[] = {{300, 400, true}, {100, 50, false}};
  for (const auto& c : cases) {
    CWnd child;
    RECT size = {0, 0, c.width, c.height};
    ASSERT_TRUE(child.CreateEx(0, "Static", "child", WS_POPUP, size, &parent, 0));
    child.CenterWindow();
    RECT at;
    ::GetWindowRect(child.m_hWnd, &at);
    if (c.inside) {
      EXPECT_EQ(work.left, at.left);
      EXPECT_EQ(work.top, at.top) << "the caption above the screen";
    } else {
      // (200 - 100) / 2 = 50 across and (100 - 50) / 2 = 25 down.
      EXPECT_EQ(work.left + 50, at.left);
      EXPECT_EQ(work.top + 25, at.top);
    }
    child.DestroyWindow();
  }
  parent.DestroyWindow();
}

TEST(Menu, BuiltAtRunTimeAndShownAtAPoint) {
  CMenu bar, file, add;
  ASSERT_TRUE(bar.CreateMenu());
  ASSERT_TRUE(file.CreatePopupMenu());
  ASSERT_TRUE(add.CreatePopupMenu());
  file.AppendMenu(MF_STRING, 10, "&Open");
  file.AppendMenu(MF_SEPARATOR);
  file.AppendMenu(MF_STRING, 11, "&Close");
  add.AppendMenu(MF_STRING, 5000, "Board");
  add.AppendMenu(MF_STRING, 5001, "Cabinet");
  // Goes in before the separator, so the order becomes Open, Add, separator, Close, and id 11 is
  // found at position 3.
  file.InsertMenu(1, MF_BYPOSITION | MF_POPUP, (UINT_PTR)add.m_hMenu, "&Add");
  // Detach hands the pop-up to the bar, which destroys it along with itself; the file object must
  // not keep the handle as well.
  bar.AppendMenu(MF_POPUP, (UINT_PTR)file.Detach(), "&File");
  HMENU in = nullptr;
  int at = -1;
  ASSERT_TRUE(CMenu::FindMenuItem(bar, 11, &in, &at));
  EXPECT_EQ(::GetSubMenu(bar, 0), in);
  EXPECT_EQ(3, at);
  ASSERT_TRUE(CMenu::FindMenuItem(bar, 5001, &in, &at));
  EXPECT_EQ(add.m_hMenu, in);
  EXPECT_EQ(1, at);
  EXPECT_FALSE(CMenu::FindMenuItem(bar, 99, &in, &at));

  // Taken out, the pop-up stays alive for the next time.
  CMenu fileMenu;
  fileMenu.Attach(::GetSubMenu(bar, 0));
  // RemoveMenu only unlinks a submenu, where DeleteMenu would destroy the one that add still
  // holds. Of four entries three remain.
  ASSERT_TRUE(fileMenu.RemoveMenu(1, MF_BYPOSITION));
  EXPECT_EQ(3, fileMenu.GetMenuItemCount());
  EXPECT_EQ(2, add.GetMenuItemCount());
  EXPECT_STREQ("Cabinet", add.GetMenuString(5001, MF_BYCOMMAND));

  TMenuOwner owner;
  RECT area = {0, 0, 200, 200};
  ASSERT_TRUE(owner.CreateEx(0, nullptr, "menu test", WS_POPUP | WS_VISIBLE, area, nullptr, 0));
  // Does not return until the menu closes. Its own message loop still delivers WM_TIMER, so the
  // timer started as the menu opens can end it.
  add.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, 20, 20, &owner);
  EXPECT_STREQ("Board;Cabinet;", owner.shown);
  add.RemoveAll();
  EXPECT_EQ(0, add.GetMenuItemCount());
  owner.DestroyWindow();
}

TEST(App, MainFrameClosingEndsTheLoop) {
  TApp app;
  TFrame* frame = new TFrame;
  ASSERT_TRUE(frame->Create(nullptr, "Main", WS_OVERLAPPEDWINDOW));
  app.m_pMainWnd = frame;
  // Posted, not sent: the command waits in the queue until Run takes it out, whereas a sent one
  // would be handled before the loop had started.
  frame->PostMessage(WM_COMMAND, ID_APP_EXIT);
  EXPECT_EQ(0, app.Run());
  EXPECT_EQ(nullptr, app.m_pMainWnd);
  EXPECT_EQ(nullptr, frame->m_hWnd);
  // Closing destroys the window but not the object, which is why m_hWnd can still be read above
  // and the test frees the frame itself.
  delete frame;
}

}  // namespace
