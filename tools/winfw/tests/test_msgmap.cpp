// Message maps on hidden windows: timers, user messages, commands and
// their enabling reach the handlers of the most derived class, and windows
// and objects let go of each other when either goes.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "pxtest_wait.h"
#include "winfw.h"

namespace {

const UINT kUserMessage = WM_USER + 11;  // as the Parts number theirs
// kCmdBase is mapped in TBaseWnd alone and kCmdNone in neither class, so the tests can ask what
// becomes of a command handled further up and of one handled nowhere.
const UINT kCmdStart = 200, kCmdStop = 201, kCmdBase = 202, kCmdNone = 203;

class TBaseWnd : public CWnd {
 public:
  int baseCommands = 0;
  std::vector<UINT> baseUserMessages;

 protected:
  void OnBase() { ++baseCommands; }
  // The call is recorded so that a test can show it did not happen: a TLinkWnd has its own entry
  // for kUserMessage, and this list must then stay empty.
  LRESULT OnUser(WPARAM wParam, LPARAM) {
    baseUserMessages.push_back((UINT)wParam);
    return 1;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TBaseWnd, CWnd)
  ON_COMMAND(kCmdBase, OnBase)
  ON_MESSAGE(kUserMessage, OnUser)
END_MESSAGE_MAP()

class TLinkWnd : public TBaseWnd {
 public:
  std::vector<UINT_PTR> timers;
  std::vector<std::pair<WPARAM, LPARAM>> userMessages;
  int starts = 0;
  bool running = false;
  int destroyed = 0;
  int finalMessages = 0;

  // Timer 100 is a one-shot: its first tick is recorded and then kills it. A tick of another id is
  // recorded too, but goes on to the base class and the timer keeps running.
  void OnTimer(UINT_PTR id) {
    timers.push_back(id);
    if (id == 100) KillTimer(100);
    else CWnd::OnTimer(id);
  }

 protected:
  // Overrides the base's handler of the same message.
  LRESULT OnUser(WPARAM wParam, LPARAM lParam) {
    userMessages.push_back({wParam, lParam});
    // The 1000 tells this result from the base handler's plain 1, so a sender can see which class
    // answered.
    return 1000 + (LRESULT)wParam;
  }
  void OnStart() { ++starts; running = true; }
  void OnStop() { running = false; }
  // One flag drives both menu items in opposite directions: Start is enabled while running is
  // false, Stop is enabled and checked while it is true.
  void OnUpdateStart(CCmdUI* ui) { ui->Enable(!running); }
  void OnUpdateStop(CCmdUI* ui) {
    ui->Enable(running);
    ui->SetCheck(running);
  }
  // Counted apart from finalMessages, because WM_DESTROY and PostNcDestroy are two steps of a
  // window's end and each must come once.
  void OnDestroy() { ++destroyed; }
  void PostNcDestroy() override { ++finalMessages; }
  DECLARE_MESSAGE_MAP()
};

// This map is searched before that of TBaseWnd, the class named as its base. kCmdBase has no entry
// here, so the search for it goes on to the base map.
BEGIN_MESSAGE_MAP(TLinkWnd, TBaseWnd)
  ON_WM_TIMER()
  ON_WM_DESTROY()
  ON_MESSAGE(kUserMessage, OnUser)
  ON_COMMAND(kCmdStart, OnStart)
  ON_COMMAND(kCmdStop, OnStop)
  ON_UPDATE_COMMAND_UI(kCmdStart, OnUpdateStart)
  ON_UPDATE_COMMAND_UI(kCmdStop, OnUpdateStop)
END_MESSAGE_MAP()

RECT Nowhere() { return RECT{0, 0, 10, 10}; }

TEST(MessageMap, TimerAndUserMessageReachTheirHandlers) {
  TLinkWnd link;
  ASSERT_TRUE(link.CreateEx(0, AfxRegisterWndClass(0), "link", WS_POPUP, Nowhere(), nullptr, 0));
  EXPECT_FALSE(IsWindowVisible(link.m_hWnd));
  EXPECT_EQ(&link, CWnd::FromHandlePermanent(link.m_hWnd));

  link.SetTimer(100, 20);
  // WM_TIMER is handed out only when messages are fetched, so the test has to pump; merely
  // sleeping would leave the list empty.
  ASSERT_TRUE(PumpUntil([&] { return !link.timers.empty(); }));
  EXPECT_EQ(100u, link.timers[0]);
  // The handler stopped it: no second tick comes.
  PumpFor(200);
  EXPECT_EQ(1u, link.timers.size());

  link.PostMessage(kUserMessage, 7, 8);
  // A posted message waits in the queue until it is pumped. The SendMessage further down calls the
  // window procedure directly and needs no pumping.
  ASSERT_TRUE(PumpUntil([&] { return !link.userMessages.empty(); }));
  EXPECT_EQ(7u, link.userMessages[0].first);
  EXPECT_EQ(8, link.userMessages[0].second);
  EXPECT_EQ(1009, link.SendMessage(kUserMessage, 9, 0)) << "the handler's result is the message's";
  EXPECT_TRUE(link.baseUserMessages.empty()) << "the derived class's entry comes first";
}

TEST(MessageMap, CommandsRunAndFallThroughToBaseAndDefault) {
  TLinkWnd link;
  ASSERT_TRUE(link.CreateEx(0, nullptr, "link", WS_POPUP, Nowhere(), nullptr, 0));
  link.SendMessage(WM_COMMAND, MAKEWPARAM(kCmdStart, 0), 0);
  // The high word of wParam is 0 for a menu and 1 for an accelerator. Both count as the command,
  // so starts reaches 2.
  link.SendMessage(WM_COMMAND, MAKEWPARAM(kCmdStart, 1), 0);  // an accelerator
  EXPECT_EQ(2, link.starts);
  link.SendMessage(WM_COMMAND, MAKEWPARAM(kCmdBase, 0), 0);
  EXPECT_EQ(1, link.baseCommands);
  // A false result is how the caller learns that no map in the chain has an entry for the id.
  EXPECT_FALSE(link.OnCmdMsg(kCmdNone, 0, nullptr));
  // A control notification is not the menu command of the same id.
  link.SendMessage(WM_COMMAND, MAKEWPARAM(kCmdStart, BN_SETFOCUS), (LPARAM)link.m_hWnd);
  EXPECT_EQ(2, link.starts);
}

TEST(MessageMap, EnablingFollowsTheUpdateHandlers) {
  TLinkWnd link;
  ASSERT_TRUE(link.CreateEx(0, nullptr, "link", WS_POPUP, Nowhere(), nullptr, 0));
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, kCmdStart, "Start");
  AppendMenuA(menu, MF_STRING, kCmdStop, "Stop");
  AppendMenuA(menu, MF_STRING, kCmdBase, "Base");
  AppendMenuA(menu, MF_STRING, kCmdNone, "None");
  // Does for each menu item what a frame does before showing a menu: a fresh CCmdUI carries the
  // id, position and menu, and DoUpdate offers it to the handlers of link. With autoDisable set,
  // an item without any handler is grayed.
  auto update = [&](bool autoDisable) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      CCmdUI ui;
      ui.m_nID = GetMenuItemID(menu, i);
      ui.m_nIndex = i;
      ui.m_hMenu = menu;
      ui.DoUpdate(&link, autoDisable);
    }
  };
  auto enabled = [&](UINT id) { return !(GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED); };
  auto checked = [&](UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0; };

  update(true);
  EXPECT_TRUE(enabled(kCmdStart));
  EXPECT_FALSE(enabled(kCmdStop));
  EXPECT_TRUE(enabled(kCmdBase)) << "a command handler without an enabling handler";
  EXPECT_FALSE(enabled(kCmdNone)) << "no handler at all";
  // The high word is zero here as well, so this is the menu command. It sets running, which is
  // what turns the two items round in the next update.
  link.SendMessage(WM_COMMAND, kCmdStart, 0);
  update(true);
  EXPECT_FALSE(enabled(kCmdStart));
  EXPECT_TRUE(enabled(kCmdStop));
  EXPECT_TRUE(checked(kCmdStop));
  // The menu was never attached to a window, so no window destroys it along with itself.
  DestroyMenu(menu);
}

TEST(Windows, HiddenChildGoesWithItsParent) {
  TLinkWnd parent;
  TLinkWnd child;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP, Nowhere(), nullptr, 0));
  ASSERT_TRUE(child.Create(nullptr, "child", 0, Nowhere(), &parent, 5));
  EXPECT_FALSE(IsWindowVisible(child.m_hWnd));
  EXPECT_EQ(5, child.GetDlgCtrlID());
  EXPECT_EQ(&child, parent.GetDlgItem(5));
  EXPECT_EQ(&parent, child.GetParent());
  // The handle is kept apart because m_hWnd is null once the window is gone, and the last check
  // still has to look the old handle up.
  HWND childWnd = child.m_hWnd;
  // Windows destroys the child windows together with their parent, so child gets its closing
  // messages without a call of its own.
  parent.DestroyWindow();
  EXPECT_EQ(nullptr, child.m_hWnd);
  EXPECT_EQ(nullptr, parent.m_hWnd);
  EXPECT_EQ(1, child.destroyed);
  EXPECT_EQ(1, child.finalMessages);
  EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(childWnd));
}

TEST(Windows, ObjectGoingDestroysItsWindow) {
  HWND wnd;
  {
    TLinkWnd link;
    ASSERT_TRUE(link.CreateEx(0, nullptr, "link", WS_POPUP, Nowhere(), nullptr, 0));
    wnd = link.m_hWnd;
    // The short interval makes it likely that ticks are due around the time link leaves its scope.
    link.SetTimer(7, 10);
  }
  EXPECT_FALSE(IsWindow(wnd));
  // A tick queued for the gone window must not reach the gone object.
  PumpFor(100);
}

TEST(Windows, ControlSubclassedSeesItsMessagesFirst) {
  TLinkWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP, Nowhere(), nullptr, 0));
  // For a child window the menu argument holds the control id. This 9 is what SubclassDlgItem
  // looks for below owner.
  HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 50, 20, owner.m_hWnd, (HMENU)9, nullptr, nullptr);
  TLinkWnd wrapper;
  ASSERT_TRUE(wrapper.SubclassDlgItem(9, &owner));
  // 1000 + 5 shows that the map of wrapper answered, not the edit control.
  EXPECT_EQ(1005, SendMessageA(edit, kUserMessage, 5, 0));
  // Messages it does not map still reach the edit control.
  SetWindowTextA(edit, "kept");
  CString text;
  wrapper.GetWindowText(text);
  EXPECT_STREQ("kept", text);
  EXPECT_EQ(edit, wrapper.UnsubclassWindow());
  // After the unsubclassing the same message gets the control's own answer, 0, and the list in
  // wrapper stays at its one entry.
  EXPECT_EQ(0, SendMessageA(edit, kUserMessage, 5, 0));
  EXPECT_EQ(1u, wrapper.userMessages.size());
}

TEST(Windows, TemporaryObjectsForForeignWindows) {
  HWND wnd = CreateWindowExA(0, "STATIC", "foreign", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  CWnd* temp = CWnd::FromHandle(wnd);
  ASSERT_NE(nullptr, temp);
  // Asking again for the same handle gives the same temporary object, while the permanent lookup
  // does not find it.
  EXPECT_EQ(temp, CWnd::FromHandle(wnd));
  EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(wnd));
  CString text;
  temp->GetWindowText(text);
  EXPECT_STREQ("foreign", text);
  // The pointer temp is not used from here on. The window was made by the test, which destroys it
  // itself.
  CWnd::DeleteTempMap();
  DestroyWindow(wnd);
}

}  // namespace
