// Menus: menus built from a template or a resource read back their ids,
// states and texts; item changes, pop-ups that are attached or freed,
// system menus, highlighting and tracking.
#include "pxtest_app.h"
#include "pxtest_hook.h"
#include "test_menu_res.h"

#include <set>
#include <string>
#include <vector>

#include "pxgdi.h"
#include "pxmenu.h"
#include "pxwnd.h"

namespace {

// One line of a menu description: depth 0 is the menu bar, 1 the items of
// the pop-up above, and so on. A separator has no text.
struct Row {
  // Depth together with the order of the rows gives the tree: a pop-up's items follow it directly,
  // one level deeper, until a row of its own depth or less.
  int depth;
  const char* text;
  UINT id;
  UINT flags;  // MF_POPUP, MF_GRAYED, MF_CHECKED...
};

// The description as a menu template in memory (texts are wide in
// templates, whichever call reads them).
std::vector<WORD> BuildTemplate(const std::vector<Row>& rows) {
  // The two zero words are the template header: version 0 and no extra bytes before the first
  // item.
  std::vector<WORD> t = {0, 0};
  for (size_t i = 0; i < rows.size(); i++) {
    const Row& r = rows[i];
    bool last = true;
    // Looks ahead for a sibling. Deeper rows are passed over, a shallower row closes the pop-up,
    // and a row of equal depth means this one is not the last. For "&File" the scan passes the
    // deeper rows and stops at "&Edit", so it gets no MF_END; "b.txt" meets the shallower "E&xit"
    // at once and does.
    for (size_t j = i + 1; j < rows.size(); j++) {
      if (rows[j].depth < r.depth)
        break;
      if (rows[j].depth == r.depth) {
        last = false;
        break;
      }
    }
    bool separator = !r.text;
    // In a template a separator is an item with no flags, id 0 and an empty text, so the row's own
    // flags and id are dropped.
    WORD option = separator ? 0 : (WORD)r.flags;
    if (last)
      option |= MF_END;
    t.push_back(option);
    // A pop-up has no id word in the template format. Writing one would shift the words behind it,
    // and the loader would read the id as the start of the text.
    if (!(option & MF_POPUP))
      t.push_back(separator ? 0 : (WORD)r.id);
    // The cast through unsigned char keeps characters above 0x7F from being sign-extended when
    // they are widened.
    for (const char* p = r.text ? r.text : ""; *p; p++)
      t.push_back((WORD)(unsigned char)*p);
    t.push_back(0);
  }
  return t;
}

// The flags that tell items apart; a pop-up's state has its item count in
// the high byte, and the system marks separators grayed as well.
UINT Kind(UINT state) {
  // The answer for a missing item has all bits set, so it must be caught before the bit tests,
  // which would take it for a separator.
  if (state == (UINT)-1)
    return state;
  if (state & MF_SEPARATOR)
    return MF_SEPARATOR;
  // Drops the item count: "&Recent" with two items reads 0x0210 and becomes 0x10, which is
  // MF_POPUP.
  if (state & MF_POPUP)
    state &= 0xFF;
  return state & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR | MF_HILITE);
}

std::string Text(const TMenu& m, UINT idOrPos, UINT flags) {
  // The "?" start value gives a call that leaves the buffer untouched a visible wrong text instead
  // of uninitialised bytes.
  char buffer[64] = "?";
  m.GetText(idOrPos, buffer, sizeof buffer, flags);
  return buffer;
}

// Commands that reached the test window.
std::vector<int>& Commands() {
  // Static because the window procedure is a plain function with no way to reach the fixture. The
  // list therefore outlives a test, and SetUp has to empty it.
  static std::vector<int> commands;
  return commands;
}

LRESULT CALLBACK OwnerProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The low word of wParam is the command id. The message is recorded and still goes on to the
  // default procedure.
  if (message == WM_COMMAND)
    Commands().push_back(LOWORD(wParam));
  return DefWindowProcA(wnd, message, wParam, lParam);
}

// Gives each test a registered window class, an empty command list and a list of menus to clean
// up. Tests hand a menu to Keep when no window or parent menu is sure to destroy it.
class MenuTest : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    Commands().clear();
    WNDCLASSA wc = {};
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = GetModuleHandleA(0);
    wc.lpszClassName = "PxMenuTestWin";
    // The result is not checked: once one test in the process has registered the class, later
    // calls fail because the name exists, and the earlier registration serves them too.
    RegisterClassA(&wc);
  }
  void TearDown() override {
    // A kept handle may be dead by now, destroyed by the test itself or along with a parent menu
    // or a window, hence the IsMenu test. The cleanup also runs when an ASSERT has left the test
    // early.
    for (HMENU m : menus)
      if (IsMenu(m))
        DestroyMenu(m);
    AppTest::TearDown();
  }
  // A top-level window with a system menu and, when given, a menu bar.
  HWND Window(HMENU bar) {
    // The window takes over the bar: the system destroys a window's menu together with the window.
    return Own(CreateWindowA("PxMenuTestWin", "menus", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, 0,
                             bar, GetModuleHandleA(0), 0));
  }
  // Returns its argument so that a call can wrap the expression that makes the menu.
  HMENU Keep(HMENU m) {
    menus.push_back(m);
    return m;
  }
  std::vector<HMENU> menus;
};

const std::vector<Row> kDescription = {
    {0, "&File", 0, MF_POPUP},
    {1, "&New", 11, 0},
    {1, "&Open", 12, MF_GRAYED},
    {1, nullptr, 0, 0},
    {1, "&Recent", 0, MF_POPUP},
    {2, "a.txt", 21, MF_CHECKED},
    {2, "b.txt", 22, 0},
    {1, "E&xit", 13, MF_CHECKED | MF_GRAYED},
    {0, "&Edit", 0, MF_POPUP},
    {1, "&Undo", 31, 0},
};

TEST_F(MenuTest, PopupFromDescriptionHasExpectedIdsStatesAndTexts) {
  std::vector<WORD> templ = BuildTemplate(kDescription);
  TMenu bar((const MENUTEMPLATEA*)templ.data());
  ASSERT_TRUE(IsMenu(bar())) << "template not loaded";
  // Keeping the bar is enough, since DestroyMenu also destroys the submenus below it.
  Keep(bar());
  EXPECT_EQ(2, bar.Count());

  TSubMenu file(bar, 0);
  ASSERT_TRUE(IsMenu(file()));
  EXPECT_EQ(5, file.Count());
  struct Expect {
    int pos;
    UINT id;
    UINT kind;
    const char* text;
  } rows[] = {
      {0, 11, 0, "&New"},
      {1, 12, MF_GRAYED, "&Open"},
      {2, 0, MF_SEPARATOR, ""},
      {3, (UINT)-1, MF_POPUP, "&Recent"},
      {4, 13, MF_CHECKED | MF_GRAYED, "E&xit"},
  };
  for (const Expect& e : rows) {
    SCOPED_TRACE("position " + std::to_string(e.pos));
    EXPECT_EQ(e.id, file.ItemID(e.pos));
    EXPECT_EQ(e.kind, Kind(file.State(e.pos, MF_BYPOSITION)));
    EXPECT_EQ(e.text, Text(file, e.pos, MF_BYPOSITION));
    // Separators report id 0 and pop-ups report -1, so neither can be looked up by command. The
    // remaining rows are read a second time by id and must agree with the reading by position.
    if (e.id != 0 && e.id != (UINT)-1) {
      EXPECT_EQ(e.kind, Kind(file.State(e.id)));
      EXPECT_EQ(e.text, Text(file, e.id, MF_BYCOMMAND));
      EXPECT_EQ(e.pos, file.ItemPos(e.id));
    }
  }
  // The pop-up's state carries its item count.
  EXPECT_EQ(2u, HIBYTE(LOWORD(file.State(3, MF_BYPOSITION))));

  // Both forms of SubMenuIndex are tried, with the wrapper and with the bare handle. The bar must
  // answer -1 because "&Recent" hangs below "&File", not directly on the bar.
  TSubMenu recent(file, 3);
  EXPECT_EQ(3, file.SubMenuIndex(recent));
  EXPECT_EQ(3, file.SubMenuIndex(recent()));
  EXPECT_EQ(-1, bar.SubMenuIndex(recent)) << "only direct submenus count";
  EXPECT_EQ((UINT)MF_CHECKED, Kind(recent.State(21)));
  EXPECT_EQ(0u, Kind(recent.State(22)));
  // A command of a submenu is found from the pop-up above it by id.
  EXPECT_EQ((UINT)MF_CHECKED, Kind(file.State(21)));

  TSubMenu edit(bar, 1);
  EXPECT_EQ(31u, edit.ItemID(0));
  EXPECT_EQ(1, bar.SubMenuIndex(edit));
  // A command item has no submenu.
  EXPECT_EQ(nullptr, TSubMenu(file, 0)());
}

TEST_F(MenuTest, WindowMenuFromResource) {
  // Not handed to Keep, because the window created next owns the menu.
  HMENU res = LoadMenuA(GetModuleHandleA(0), MAKEINTRESOURCEA(IDM_MAIN));
  ASSERT_TRUE(res);
  HWND wnd = Window(res);
  ASSERT_TRUE(wnd);
  TWin win(wnd, 0);
  // Built from the window, this wrapper must name the very handle that was loaded, not a copy of
  // the menu.
  TMenu bar(win);
  EXPECT_EQ(res, bar());
  EXPECT_TRUE(bar == TMenu(res));
  EXPECT_EQ(3, bar.Count());
  EXPECT_EQ(9u, bar.ItemID(2));
  EXPECT_EQ(2, bar.ItemPos(9));

  TSubMenu file(bar, 0);
  EXPECT_EQ(0, bar.SubMenuIndex(file));
  EXPECT_EQ(2, file.ItemPos(CM_SAVE));
  EXPECT_EQ((UINT)MF_GRAYED, Kind(file.State(CM_SAVE)));
  EXPECT_EQ("&Save", Text(file, CM_SAVE, MF_BYCOMMAND));
  EXPECT_EQ(5, file.ItemPos(CM_EXIT));
  // ItemPos looks at the menu's own items, unlike State by command, which also searches the
  // submenus.
  EXPECT_EQ(-1, file.ItemPos(CM_CUT)) << "an item of another pop-up";
  TSubMenu recent(file, 3);
  EXPECT_EQ((UINT)MF_CHECKED, Kind(recent.State(CM_RECENT2)));

  // A window without a menu gives none.
  HWND plain = Window(0);
  TWin plainWin(plain, 0);
  EXPECT_EQ(nullptr, TMenu(plainWin)());
}

TEST_F(MenuTest, ItemPosFindsTheFirstCommandWithTheId) {
  TPopupMenu m;
  Keep(m());
  // Needs no Keep of its own: once appended it belongs to m and is destroyed with it.
  HMENU sub = CreatePopupMenu();
  ASSERT_TRUE(m.Append(5, "a"));
  ASSERT_TRUE(m.Append(7, "b"));
  ASSERT_TRUE(m.Append(TMenu(sub), "sub"));
  ASSERT_TRUE(m.AppendSep());
  ASSERT_TRUE(m.Append(5, "a again"));
  ASSERT_TRUE(m.Append(9, "d"));
  struct {
    int id;
    int pos;
    const char* why;
  } rows[] = {
      {5, 0, "an id that occurs twice gives its first position"},
      {7, 1, "a plain item"},
      {9, 5, "an item behind a pop-up and a separator"},
      {42, -1, "a missing id"},
      {-1, -1, "a pop-up item is no command"},
  };
  // The positions are 5, 7, pop-up, separator, 5, 9. The -1 row guards a special case: the system
  // reports -1 as the id of a pop-up, so a bare comparison of ids would match position 2.
  for (auto& r : rows)
    EXPECT_EQ(r.pos, m.ItemPos(r.id)) << r.why;
  EXPECT_EQ(-1, TMenu((HMENU)0).ItemPos(5)) << "no menu";
}

TEST_F(MenuTest, SubMenuIndexOfMissingOrNullMenus) {
  TPopupMenu m;
  Keep(m());
  TPopupMenu first, second, stranger;
  // The stranger is attached to nothing and so needs its own cleanup, while first and second go
  // with m.
  Keep(stranger());
  ASSERT_TRUE(m.Append(1, "plain"));
  ASSERT_TRUE(m.Append(first, "first"));
  ASSERT_TRUE(m.Append(second, "second"));
  EXPECT_EQ(1, m.SubMenuIndex(first));
  EXPECT_EQ(2, m.SubMenuIndex(second()));
  EXPECT_EQ(-1, m.SubMenuIndex(stranger));
  // Command items have no submenu: a null menu matches none of them.
  EXPECT_EQ(-1, m.SubMenuIndex((HMENU)0));
}

TEST_F(MenuTest, CheckAndEnableAddTheirBits) {
  enum Op { Check, Enable };
  struct {
    const char* name;
    Op op;
    UINT idOrPos;
    int on;
    UINT flags;
    // Differs from idOrPos where the call goes by position or names a missing command. Position 1,
    // for example, is item 8, and after a failed call on 99 item 7 must be unchanged.
    UINT probeId;    // item whose state is read afterwards
    UINT kind;       // its state then
    DWORD previous;  // what the call answers
  } rows[] = {
      {"enable 0 with no flags grays by command id", Enable, 7, 0, 0, 7, MF_GRAYED, MF_ENABLED},
      {"enable 1 ungrays", Enable, 8, 1, 0, 8, 0, MF_GRAYED},
      {"enable 0 by position", Enable, 0, 0, MF_BYPOSITION, 7, MF_GRAYED, MF_ENABLED},
      {"enable 0 keeps the caller's disabled bit", Enable, 7, 0, MF_DISABLED, 7,
       MF_GRAYED | MF_DISABLED, MF_ENABLED},
      {"enable 0 of a missing command", Enable, 99, 0, 0, 7, 0, (DWORD)-1},
      {"check 1 checks by command id", Check, 7, 1, 0, 7, MF_CHECKED, MF_UNCHECKED},
      {"check 0 unchecks", Check, 9, 0, 0, 9, 0, MF_CHECKED},
      {"check 1 by position", Check, 1, 1, MF_BYPOSITION, 8, MF_CHECKED | MF_GRAYED,
       MF_UNCHECKED},
      {"check 1 of a missing command", Check, 99, 1, 0, 7, 0, (DWORD)-1},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.name);
    // A new menu per row keeps one row's change from reaching the next. Item 8 starts grayed and
    // item 9 checked, so that the clearing rows have something to clear.
    TPopupMenu m;
    Keep(m());
    m.Append(7, "seven");
    m.Append(8, "eight", MF_GRAYED);
    m.Append(9, "nine", MF_CHECKED);
    // The previous state covers just the kind of bit being changed: checking the grayed item 8
    // answers MF_UNCHECKED, though the item ends up both checked and grayed. The cast lets the -1
    // for a missing item compare as a DWORD.
    DWORD answer = r.op == Check ? m.CheckItem(r.idOrPos, r.on, r.flags)
                                 : (DWORD)m.EnableItem(r.idOrPos, r.on, r.flags);
    EXPECT_EQ(r.previous, answer);
    EXPECT_EQ(r.kind, Kind(m.State(r.probeId)));
  }
}

TEST_F(MenuTest, InsertModifyRemoveAndDelete) {
  TPopupMenu m;
  Keep(m());
  ASSERT_TRUE(m.Append(1, "one"));
  ASSERT_TRUE(m.Append(2, "two"));

  // Insert goes by position unless told otherwise.
  ASSERT_TRUE(m.Insert(0, 40, "forty"));
  EXPECT_EQ(40u, m.ItemID(0));
  ASSERT_TRUE(m.Insert(2, 41, "before two", MF_BYCOMMAND | MF_GRAYED));
  EXPECT_EQ(2, m.ItemPos(41));
  EXPECT_EQ((UINT)MF_GRAYED, Kind(m.State(41)));
  ASSERT_TRUE(m.InsertSep(1));
  EXPECT_EQ((UINT)MF_SEPARATOR, Kind(m.State(1, MF_BYPOSITION)));
  // 40, sep, 1, 41, 2
  ASSERT_EQ(5, m.Count());

  TPopupMenu kept, dropped;
  ASSERT_TRUE(m.Insert(1, kept, "kept"));
  EXPECT_EQ(1, m.SubMenuIndex(kept));
  EXPECT_EQ("kept", Text(m, 1, MF_BYPOSITION));

  // Modify replaces the whole item, id included, so command 40 can no longer be found afterwards.
  ASSERT_TRUE(m.Modify(0, 50, "fifty"));
  EXPECT_EQ(50u, m.ItemID(0));
  EXPECT_EQ("fifty", Text(m, 50, MF_BYCOMMAND));
  EXPECT_EQ(-1, m.ItemPos(40));
  // Turns the plain item 50 into a pop-up in place. From here m owns the dropped menu.
  ASSERT_TRUE(m.Modify(50, dropped, "dropped", MF_BYCOMMAND));
  EXPECT_EQ(0, m.SubMenuIndex(dropped));
  EXPECT_EQ("dropped", Text(m, 0, MF_BYPOSITION));
  // dropped, kept, sep, 1, 41, 2
  ASSERT_EQ(6, m.Count());

  // Remove detaches: the submenu lives on.
  ASSERT_TRUE(m.Remove(1));
  EXPECT_EQ(5, m.Count());
  EXPECT_EQ(-1, m.SubMenuIndex(kept));
  EXPECT_TRUE(IsMenu(kept()));
  // After Remove no parent owns this menu any more, so the fixture has to destroy it.
  Keep(kept());
  // Delete destroys the submenu with the item.
  ASSERT_TRUE(m.Delete(0));
  EXPECT_EQ(4, m.Count());
  EXPECT_FALSE(IsMenu(dropped()));
  ASSERT_TRUE(m.Delete(41, MF_BYCOMMAND));
  EXPECT_EQ(-1, m.ItemPos(41));
  // The items are now separator, 1, 2. Taking out the separator moves both commands up by one.
  ASSERT_TRUE(m.Remove(0));  // the separator
  EXPECT_EQ(0, m.ItemPos(1));
  EXPECT_EQ(1, m.ItemPos(2));
  EXPECT_FALSE(m.Remove(7)) << "no such position";
}

TEST_F(MenuTest, AppendAndInsertPopupAttachNewMenus) {
  TMenu bar;
  ASSERT_TRUE(IsMenu(bar()));
  Keep(bar());
  ASSERT_TRUE(bar.Append(1, "one"));
  HMENU last = bar.AppendPopup("&View");
  ASSERT_TRUE(last);
  EXPECT_TRUE(IsMenu(last));
  EXPECT_EQ(1, bar.SubMenuIndex(last));
  EXPECT_EQ("&View", Text(bar, 1, MF_BYPOSITION));
  HMENU front = bar.InsertPopup(0, "&File");
  ASSERT_TRUE(front);
  EXPECT_EQ(0, bar.SubMenuIndex(front));
  EXPECT_EQ(2, bar.SubMenuIndex(last));
  // The order is now "&File", "&Edit", "one", "&View", which is why the last check finds "&View"
  // at position 3.
  HMENU byId = bar.InsertPopup(1, "&Edit", MF_BYCOMMAND);
  ASSERT_TRUE(byId);
  EXPECT_EQ(1, bar.SubMenuIndex(byId)) << "inserted before command 1";
  // The new menus take items as usual.
  TMenu view(last);
  EXPECT_TRUE(view.Append(20, "zoom"));
  EXPECT_EQ(20u, TSubMenu(bar, 3).ItemID(0));
}

// Counts the menus that the library makes and destroys.
struct MenuTracker {
  // The sets sit in static functions because the hooks are plain functions without an object to
  // keep state in.
  static std::set<HMENU>& Made() {
    static std::set<HMENU> made;
    return made;
  }
  static std::set<HMENU>& Freed() {
    static std::set<HMENU> freed;
    return freed;
  }
  static HMENU WINAPI Create() {
    HMENU m = CreateMenu();
    Made().insert(m);
    return m;
  }
  static BOOL WINAPI Destroy(HMENU m) {
    Freed().insert(m);
    return DestroyMenu(m);
  }
};

TEST_F(MenuTest, PopupOnAnInvalidMenuReturnsNoneAndLeaksNothing) {
  MenuTracker::Made().clear();
  MenuTracker::Freed().clear();
  ImportHook<HMENU(WINAPI*)()> create("user32.dll", "CreateMenu", &MenuTracker::Create);
  ImportHook<BOOL(WINAPI*)(HMENU)> destroy("user32.dll", "DestroyMenu", &MenuTracker::Destroy);
  ASSERT_TRUE(create.Installed() && destroy.Installed());

  HMENU gone = CreatePopupMenu();
  DestroyMenu(gone);
  struct {
    const char* name;
    HMENU menu;
  } rows[] = {{"no menu", 0}, {"a destroyed menu", gone}};
  for (auto& r : rows) {
    SCOPED_TRACE(r.name);
    // Cleared for each row, so that neither the destruction of the menu above nor the previous row
    // is counted.
    MenuTracker::Made().clear();
    MenuTracker::Freed().clear();
    TMenu m(r.menu);
    EXPECT_EQ(nullptr, m.AppendPopup("lost"));
    EXPECT_EQ(nullptr, m.InsertPopup(0, "lost"));
    EXPECT_EQ(2u, MenuTracker::Made().size()) << "each call makes its menu";
    // Equal sets mean that each menu made for a failed call was destroyed again and that no other
    // menu was, the invalid one included.
    EXPECT_EQ(MenuTracker::Made(), MenuTracker::Freed());
    for (HMENU made : MenuTracker::Made())
      EXPECT_FALSE(IsMenu(made));
  }
}

TEST_F(MenuTest, CopiesShareTheHandleAndDestroyClearsIt) {
  TPopupMenu popup;
  ASSERT_TRUE(IsMenu(popup()));
  TMenu copy = popup;
  EXPECT_TRUE(copy == popup);
  EXPECT_EQ(popup(), copy());
  copy.Append(3, "three");
  EXPECT_EQ(1, popup.Count()) << "both name one menu";

  TMenu other;
  // Kept before the assignments below, after which this wrapper no longer names the menu it was
  // made with.
  Keep(other());
  EXPECT_TRUE(other != copy);
  other = popup();
  EXPECT_TRUE(other == popup);
  other = (HMENU)0;
  EXPECT_EQ(nullptr, other());

  // Saved first, because the wrapper holds null after Destroy and could not show that the menu
  // itself is gone.
  HMENU h = copy();
  EXPECT_TRUE(copy.Destroy());
  EXPECT_EQ(nullptr, copy());
  EXPECT_FALSE(IsMenu(h));
  EXPECT_FALSE(copy.Destroy()) << "nothing left to destroy";
}

TEST_F(MenuTest, SystemMenuAndRevert) {
  HWND wnd = Window(0);
  ASSERT_TRUE(wnd);
  TWin win(wnd, 0);
  TSysMenu sys(win);
  ASSERT_TRUE(IsMenu(sys()));
  // Counted at run time, since the standard items of a system menu are the system's choice.
  int defaultCount = sys.Count();
  EXPECT_GT(defaultCount, 0);
  EXPECT_EQ(GetSystemMenu(wnd, FALSE), sys());
  ASSERT_TRUE(sys.AppendSep());
  ASSERT_TRUE(sys.Append(0x100, "Extra"));
  // A second wrapper sees the two new items, so they went into the window's own copy of the system
  // menu.
  EXPECT_EQ(defaultCount + 2, TSysMenu(win).Count());

  // Reverting discards the window's modified copy, so the old handle is useless and the wrapper is
  // emptied. The restored menu has to be fetched anew.
  sys.Revert(win);
  EXPECT_EQ(nullptr, sys());
  TSysMenu fresh(win);
  EXPECT_EQ(defaultCount, fresh.Count());
  EXPECT_EQ(-1, fresh.ItemPos(0x100));
}

TEST_F(MenuTest, CheckMarkBitmaps) {
  TPopupMenu m;
  Keep(m());
  m.Append(1, "one");
  m.Append(2, "two");
  TBitMap unchecked(RGB(255, 0, 0));
  TBitMap checked(RGB(0, 0, 255));
  ASSERT_TRUE(unchecked() && checked());
  struct {
    const char* name;
    UINT idOrPos;
    UINT flags;
    UINT id;
  } rows[] = {{"by position", 1, MF_BYPOSITION, 2}, {"by command", 1, MF_BYCOMMAND, 1}};
  // Both rows pass 1 but mean different items: position 1 is "two" with id 2, command 1 is "one".
  // Reading back by id tells the two apart.
  for (auto& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(m.SetBitMaps(r.idOrPos, unchecked, checked, r.flags));
    MENUITEMINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_CHECKMARKS;
    ASSERT_TRUE(GetMenuItemInfoA(m(), r.id, FALSE, &info));
    EXPECT_EQ(unchecked(), info.hbmpUnchecked);
    EXPECT_EQ(checked(), info.hbmpChecked);
  }
  // A menu does not own its check mark bitmaps. It is destroyed here, while the bitmaps still
  // exist, and TearDown then skips the dead handle.
  m.Destroy();
}

// What the library last asked of HiliteMenuItem and TrackPopupMenu.
struct Asked {
  HWND wnd;
  HMENU menu;
  UINT item;
  UINT flags;
  int x, y;
  // Set by the test before the call. The hooks return it and carry it over when they overwrite the
  // rest of the record.
  BOOL answer;
  static Asked& Last() {
    static Asked last;
    return last;
  }
  static BOOL WINAPI Hilite(HWND wnd, HMENU menu, UINT item, UINT flags) {
    Last() = {wnd, menu, item, flags, 0, 0, Last().answer};
    return Last().answer;
  }
  static BOOL WINAPI Track(HMENU menu, UINT flags, int x, int y, int, HWND wnd, const RECT*) {
    Last() = {wnd, menu, 0, flags, x, y, Last().answer};
    return Last().answer;
  }
};

TEST_F(MenuTest, HiliteAddsTheBitOnTheWindow) {
  HWND wnd = Window(0);
  TWin win(wnd, 0);
  TMenu bar;
  // The bar is empty and not attached to the window. That does not matter here, as the hook stands
  // in for the system call and just the passed arguments are compared.
  Keep(bar());
  ImportHook<BOOL(WINAPI*)(HWND, HMENU, UINT, UINT)> hook("user32.dll", "HiliteMenuItem",
                                                         &Asked::Hilite);
  ASSERT_TRUE(hook.Installed());
  struct {
    const char* name;
    UINT idOrPos;
    int on;
    UINT flags;
    UINT expectFlags;
    BOOL answer;
  } rows[] = {
      {"on by command", 9, 1, MF_BYCOMMAND, MF_HILITE | MF_BYCOMMAND, TRUE},
      {"off by position", 2, 0, MF_BYPOSITION, MF_UNHILITE | MF_BYPOSITION, TRUE},
      {"the system's answer comes back", 4, 1, MF_BYPOSITION, MF_HILITE | MF_BYPOSITION, FALSE},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.name);
    // Clears the record so that values left by the previous row cannot satisfy the checks; the
    // answer must be set after this, not before.
    Asked::Last() = {};
    Asked::Last().answer = r.answer;
    EXPECT_EQ(r.answer, bar.HiliteItem(win, r.idOrPos, r.on, r.flags));
    EXPECT_EQ(wnd, Asked::Last().wnd);
    EXPECT_EQ(bar(), Asked::Last().menu);
    EXPECT_EQ(r.idOrPos, Asked::Last().item);
    EXPECT_EQ(r.expectFlags, Asked::Last().flags);
  }
}

TEST_F(MenuTest, HiliteShowsOnTheMenuBar) {
  HMENU res = Keep(LoadMenuA(GetModuleHandleA(0), MAKEINTRESOURCEA(IDM_MAIN)));
  HWND wnd = Window(res);
  TWin win(wnd, 0);
  TMenu bar(win);
  // Runs against the real system call, without a hook, and gives no flags; item 9 is then found by
  // its command id.
  EXPECT_TRUE(bar.HiliteItem(win, 9, 1));
  EXPECT_TRUE(bar.State(9) & MF_HILITE);
  EXPECT_FALSE(bar.State(0, MF_BYPOSITION) & MF_HILITE);
}

TEST_F(MenuTest, TrackPopupAsksForTheLeftButtonAtThePoint) {
  HWND wnd = Window(0);
  TWin win(wnd, 0);
  TPopupMenu m;
  Keep(m());
  m.Append(1, "one");
  ImportHook<BOOL(WINAPI*)(HMENU, UINT, int, int, int, HWND, const RECT*)> hook(
      "user32.dll", "TrackPopupMenu", &Asked::Track);
  ASSERT_TRUE(hook.Installed());
  for (BOOL answer : {TRUE, FALSE}) {
    Asked::Last() = {};
    Asked::Last().answer = answer;
    EXPECT_EQ(answer, m.TrackPopup(win, TPoint(30, 40)));
    EXPECT_EQ(m(), Asked::Last().menu);
    // TPM_LEFTBUTTON is zero, so this shows that no other flag was passed. That the call arrived
    // at all is shown by the menu, point and window checks.
    EXPECT_EQ((UINT)TPM_LEFTBUTTON, Asked::Last().flags);
    EXPECT_EQ(30, Asked::Last().x);
    EXPECT_EQ(40, Asked::Last().y);
    EXPECT_EQ(wnd, Asked::Last().wnd);
  }
}

// Ends a menu loop that the keys did not end.
void CALLBACK EndStuckMenu(HWND, UINT, UINT_PTR, DWORD) { EndMenu(); }

TEST_F(MenuTest, TrackedPopupSendsTheChosenCommandToTheWindow) {
  HWND wnd = Window(0);
  // The window is shown without being activated.
  ShowWindow(wnd, SW_SHOWNA);
  TWin win(wnd, 0);
  std::vector<WORD> templ = BuildTemplate(kDescription);
  TMenu bar((const MENUTEMPLATEA*)templ.data());
  Keep(bar());
  TSubMenu file(bar, 0);
  // As a user would: down to the first item, then Enter (read by the menu
  // loop as its character).
  PostMessageA(wnd, WM_KEYDOWN, VK_DOWN, 0);
  PostMessageA(wnd, WM_CHAR, '\r', 0);
  // Tracking runs its own message loop and blocks until the menu closes, so the keys are posted
  // beforehand. If they fail to end it, the timer closes the menu after ten seconds and the test
  // fails instead of hanging.
  UINT_PTR guard = SetTimer(0, 0, 10000, EndStuckMenu);
  EXPECT_TRUE(file.TrackPopup(win, TPoint(50, 50)));
  // A timer without a window is known by the id that SetTimer returned, so that value is needed to
  // stop it.
  KillTimer(0, guard);
  MSG msg;
  // The chosen command is posted to the window rather than sent, so it reaches OwnerProc when the
  // queue is emptied here. The expected 11 is "&New", the first item of the pop-up.
  while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE))
    DispatchMessageA(&msg);
  EXPECT_EQ(std::vector<int>{11}, Commands());
}

}  // namespace
