// The list control helpers on a real report-mode list: columns from a
// header, widths kept on a re-fill and narrow columns back at 75 pixels,
// rows from tab-ended texts, the comparison of cell texts, the sort by a
// column whatever the rows' order was, the selection of all rows and its
// inversion, and where the context menu opens.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "xdlisthelp.h"

namespace {

// The helpers work on a real control, so each test gets a new list window inside an owner. The
// list is in report mode because columns and cells are needed, and it allows several selected
// rows.
class ListHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_OVERLAPPEDWINDOW, RECT{0, 0, 400, 300},
                               nullptr, 0));
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, RECT{0, 0, 380, 260}, &owner, 100));
  }
  // Destroying the owner destroys the list too, as its child window.
  void TearDown() override { owner.DestroyWindow(); }
  // Reads one column from the top row down, so a whole order can be compared in a single check.
  std::vector<std::string> Column(int column) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.GetItemCount(); ++i) texts.push_back(list.GetItemText(i, column).GetString());
    return texts;
  }
  CWnd owner;
  CListCtrl list;
};

TEST_F(ListHelpers, ColumnsFromAHeaderEndedByTabs) {
  // A tab ends a caption rather than separating two, so the text after the last tab is no column.
  // By the same rule a header without a tab gives 0.
  EXPECT_EQ(3, InsertColumnsFromHeader(list, "Name\tSize\tType\tignored"));
  ASSERT_EQ(3, list.GetColumnCount());
  char caption[32] = "";
  LVCOLUMNA column = {};
  column.mask = LVCF_TEXT | LVCF_FMT | LVCF_SUBITEM;
  // The control copies the caption into the caller's buffer, so both the pointer and the size have
  // to be set before the message.
  column.pszText = caption;
  column.cchTextMax = sizeof caption;
  ASSERT_TRUE(SendMessageA(list.m_hWnd, LVM_GETCOLUMNA, 2, (LPARAM)&column));
  EXPECT_STREQ("Type", caption);
  EXPECT_EQ(LVCFMT_LEFT, column.fmt & LVCFMT_JUSTIFYMASK);
  EXPECT_EQ(2, column.iSubItem);
  EXPECT_EQ(0, InsertColumnsFromHeader(list, "no tab"));
}

TEST_F(ListHelpers, RefillKeepsTheWidthsAndNarrowColumnsComeBackAt75) {
  ASSERT_EQ(4, SetColumnsKeepWidths(list, "A\tB\tC\tD\t"));
  for (int c = 0; c < 4; ++c) EXPECT_EQ(75, list.GetColumnWidth(c)) << c;
  // The widths probe the limits: 5 is too narrow and 400 already too wide, so both return to 75,
  // while 120 and 399 stay. The fifth column had no earlier width and gets 75 as well.
  const int given[] = {120, 5, 399, 400};
  for (int c = 0; c < 4; ++c) list.SetColumnWidth(c, given[c]);
  ASSERT_EQ(5, SetColumnsKeepWidths(list, "W\tX\tY\tZ\tNew\t"));
  const int kept[] = {120, 75, 399, 75, 75};
  for (int c = 0; c < 5; ++c) EXPECT_EQ(kept[c], list.GetColumnWidth(c)) << c;
  // The new header replaces the old columns; appending would have left nine.
  EXPECT_EQ(5, list.GetColumnCount());
}

TEST_F(ListHelpers, RowsFromTabEndedTextsGoToTheTop) {
  InsertColumnsFromHeader(list, "Name\tSize\t");
  // Each row goes in at index 0, so F2 ends up above F1. The last two arguments are the image and
  // the item value, which is why 0x1234 of F1 is found at row 1.
  EXPECT_EQ(1, AddRowFromText(list, "F1\t64\t", 2, 0x1234));
  EXPECT_EQ(1, AddRowFromText(list, "F2\t128\t", 3, 0x5678));
  EXPECT_EQ(0, AddRowFromText(list, "no tab at all", 0, 0));
  ASSERT_EQ(2, list.GetItemCount()) << "a text without a tab adds no row";
  EXPECT_EQ((std::vector<std::string>{"F2", "F1"}), Column(0));
  EXPECT_EQ((std::vector<std::string>{"128", "64"}), Column(1));
  EXPECT_EQ(3, list.GetItemImage(0));
  EXPECT_EQ((DWORD_PTR)0x1234, list.GetItemData(1));
}

// The flag says whether the first text belongs after the second; equal texts give false, as a sort
// needs. Numbers follow the C prefixes, so "0x10" is 16 and "010" is 8. If one side is not a
// number the pair compares as text: "12a" comes before "9" because '1' is less than '9'. An empty
// cell comes before any other.
TEST(CompareCellTexts, NumbersEmptiesAndText) {
  struct {
    const char *first, *second;
    bool after;
  } cases[] = {
      {"10", "9", true},     {"9", "10", false},     {"", "9", false},   {"9", "", true},
      {"", "", false},       {"abc", "abc", false},  {"0x10", "9", true}, {"010", "9", false},  // octal 8
      {"08", "1", false},    {"1", "09", true},      // a leading 0 with 8 or 9: text
      {"b", "a", true},      {"B", "a", false},      // case-sensitive bytes
      {"-3", "2", false},    {"12a", "9", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.after, CompareCellTexts(c.first, c.second)) << '"' << c.first << "\" after \"" << c.second << '"';
}

TEST_F(ListHelpers, SortByColumnOrdersTheRowsWhateverTheirOrderWas) {
  InsertColumnsFromHeader(list, "Name\tSize\t");
  struct {
    const char* name;
    bool ascending;
    std::vector<std::string> sizes;
  } cases[] = {
      {"ascending", true, {"", "", "9", "10", "0x20", "077", "08", "abc"}},
      {"descending", false, {"abc", "08", "077", "0x20", "10", "9", "", ""}},
  };
  const std::vector<std::string> rows = {"A\t10\t", "B\t9\t", "C\t\t", "D\tabc\t", "E\t08\t",
                                         "F\t0x20\t", "G\t077\t", "H\t\t"};
  for (const auto& c : cases) {
    std::vector<std::string> order = rows;
    std::vector<std::string> first;
    // Three fillings in other orders come out the same.
    for (int round = 0; round < 3; ++round) {
      list.DeleteAllItems();
      // The name's letter is also the item value, so the check below can tell whether a row and
      // its value moved together.
      for (const std::string& row : order) AddRowFromText(list, row.c_str(), 0, row[0]);
      EXPECT_EQ(1, SortByColumn(list, 1, c.ascending));
      // Mixed cells have no single consistent order: "9" is before "077" as numbers, "077" before
      // "08" as text, and "08" before "9" as text, which closes a circle. The ends are certain,
      // with the empty cells on one side and "abc" on the other, and those are compared with the
      // table.
      std::vector<std::string> sizes = Column(1);
      // "08" is text; "0x20" (32) and "077" (63) are numbers, but next to
      // text they compare as text: the order is the one the sort gives.
      EXPECT_EQ(c.sizes[0], sizes[0]) << c.name;
      EXPECT_EQ(c.sizes.back(), sizes.back()) << c.name;
      // C and H both have an empty size, so the size column cannot show whether they changed
      // places. The names can, and they must match the first round.
      std::vector<std::string> names = Column(0);
      if (round == 0)
        first = names;
      else
        EXPECT_EQ(first, names) << c.name << ": rows of equal cells in one order";
      for (int i = 0; i < list.GetItemCount(); ++i)
        EXPECT_EQ((DWORD_PTR)names[i][0], list.GetItemData(i)) << "the item value moves with its row";
      // The first filling A to H becomes C B A H G F E D, so equal and mixed cells meet in another
      // order in the next round.
      std::rotate(order.begin(), order.begin() + 3, order.end());
      std::reverse(order.begin(), order.end());
    }
  }
}

TEST_F(ListHelpers, SortTableOfTheSmallCases) {
  InsertColumnsFromHeader(list, "Size\t");
  for (const char* row : {"10\t", "9\t", "\t"}) AddRowFromText(list, row, 0, 0);
  // A comparison as text would put "10" before "9"; as numbers 9 comes first.
  EXPECT_EQ(1, SortByColumn(list, 0, true));
  EXPECT_EQ((std::vector<std::string>{"", "9", "10"}), Column(0));
  EXPECT_EQ(1, SortByColumn(list, 0, false));
  EXPECT_EQ((std::vector<std::string>{"10", "9", ""}), Column(0));
  EXPECT_EQ(0, SortByColumn(list, 1, true)) << "no such column";
  EXPECT_EQ(0, SortByColumn(list, 0, true, 2, 2)) << "one row";
  // A part of the list: only rows 1 to 2.
  EXPECT_EQ(1, SortByColumn(list, 0, true, 1, -1));
  EXPECT_EQ((std::vector<std::string>{"10", "", "9"}), Column(0));
}

TEST_F(ListHelpers, SortMovesTheImageAndTheSelection) {
  InsertColumnsFromHeader(list, "Name\t");
  AddRowFromText(list, "b\t", 7, 1);
  AddRowFromText(list, "a\t", 8, 2);  // now first
  // "a" was added later and went to the top, so "b" is at row 1 here.
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);  // "b"
  EXPECT_EQ(1, SortByColumn(list, 0, false));
  EXPECT_EQ((std::vector<std::string>{"b", "a"}), Column(0));
  EXPECT_EQ(7, list.GetItemImage(0));
  EXPECT_EQ(LVIS_SELECTED, list.GetItemState(0, LVIS_SELECTED));
  // The selection has to leave its old index as well as appear at the new one.
  EXPECT_EQ(0u, list.GetItemState(1, LVIS_SELECTED));
}

TEST_F(ListHelpers, SelectAllAndInvert) {
  InsertColumnsFromHeader(list, "Name\t");
  for (const char* row : {"a\t", "b\t", "c\t"}) AddRowFromText(list, row, 0, 0);
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  // Only "b" was selected, so inverting selects "a" and "c". Starting from a full selection, the
  // same call leaves none.
  EXPECT_EQ(1, InvertSelection(list));
  EXPECT_EQ(2u, list.GetSelectedCount());
  EXPECT_EQ(0u, list.GetItemState(1, LVIS_SELECTED));
  EXPECT_EQ(1, SelectAllItems(list));
  EXPECT_EQ(3u, list.GetSelectedCount());
  InvertSelection(list);
  EXPECT_EQ(0u, list.GetSelectedCount());
}

TEST_F(ListHelpers, ContextMenuPointFromTheMouseOrTheKeyboard) {
  InsertColumnsFromHeader(list, "Name\t");
  for (const char* row : {"a\t", "b\t", "c\t"}) AddRowFromText(list, row, 0, 0);
  POINT given = ContextMenuPoint(list, 120, 80);
  EXPECT_EQ(120, given.x);
  EXPECT_EQ(80, given.y);
  POINT corner = {0, 0};
  ClientToScreen(list.m_hWnd, &corner);
  // Windows sends -1, -1 for a context menu opened from the keyboard, so the helper has to find a
  // place of its own.
  POINT none = ContextMenuPoint(list, -1, -1);
  EXPECT_EQ(corner.x + 5, none.x) << "no row selected: the client area's corner";
  EXPECT_EQ(corner.y + 5, none.y);
  list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
  RECT row;
  // The rectangle is in client coordinates and the menu opens in screen coordinates, hence the
  // conversion before the comparison.
  ASSERT_TRUE(list.GetItemRect(2, &row, LVIR_BOUNDS));
  POINT at = {row.left, row.top};
  ClientToScreen(list.m_hWnd, &at);
  POINT keyboard = ContextMenuPoint(list, -1, -1);
  EXPECT_EQ(at.x + 5, keyboard.x);
  EXPECT_EQ(at.y + 5, keyboard.y);
}

// The menu opens for the top-level window; a choice reaches it as a command.
UINT s_command;
// The replaced procedure is kept in a global because TopProc gets no context of its own.
WNDPROC s_topProc;
// Only the command id is noted. Each message still goes to the old procedure, so the window
// behaves as before.
LRESULT CALLBACK TopProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) s_command = LOWORD(wParam);
  return CallWindowProcA(s_topProc, wnd, message, wParam, lParam);
}
// The menu's loop runs the thread's timers: the first chooses the entry.
VOID CALLBACK ChooseFirst(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  keybd_event(VK_DOWN, 0, 0, 0);
  keybd_event(VK_DOWN, 0, KEYEVENTF_KEYUP, 0);
  keybd_event(VK_RETURN, 0, 0, 0);
  keybd_event(VK_RETURN, 0, KEYEVENTF_KEYUP, 0);
}

TEST_F(ListHelpers, ContextMenuCommandReachesTheTopLevelWindow) {
  s_command = 0;
  HWND top = GetAncestor(list.m_hWnd, GA_ROOT);
  // The procedure is replaced before the menu opens, or the chosen command would pass unseen.
  s_topProc = (WNDPROC)SetWindowLongPtrA(top, GWLP_WNDPROC, (LONG_PTR)TopProc);
  CMenu popup;
  ASSERT_TRUE(popup.CreatePopupMenu());
  popup.AppendMenu(MF_STRING, 32940, "&Properties");
  owner.ShowWindow(SW_SHOW);
  // Simulated keys go to the foreground window, so the keyboard choice depends on this call.
  SetForegroundWindow(top);
  // A timer without a window is delivered by whichever message loop runs, here the menu's own. The
  // 200 milliseconds let the menu open before the keys arrive.
  UINT_PTR timer = SetTimer(nullptr, 0, 200, ChooseFirst);
  // The owner given is the list itself: the menu climbs to the top.
  EXPECT_TRUE(TrackContextMenu(list, &list, -1, -1, popup));
  // The callback normally has stopped the timer already; this covers a menu that ended before it
  // fired.
  KillTimer(nullptr, timer);
  // A command may still be waiting in the queue, so the queue is emptied while TopProc is in
  // place. The old procedure is put back after that.
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  SetWindowLongPtrA(top, GWLP_WNDPROC, (LONG_PTR)s_topProc);
  EXPECT_EQ(32940u, s_command);
}

}  // namespace
