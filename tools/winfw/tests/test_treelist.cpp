// The tree-list control: the row record's columns, the row order, the
// scroll positions, and the control attached to a host's custom control:
// its children, columns, rows, sorting by header clicks and the horizontal
// scroll bar.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "winfw.h"

namespace {

// Tests the tree-list from its parts up to the attached control. A row keeps its columns in one
// text with \xB6 between them; plain functions compare two texts and work out scroll positions.
// The fixture then attaches the control to a child window and drives it with header and scroll
// messages, reading rows back through Tree(). Column widths set the total width, which decides the
// scroll bar's range and state and the drawing offset.
TEST(TreeListItem, ColumnsBetweenSeparators) {
  CTreeListItem item("file");
  EXPECT_STREQ("file", item.GetColumnText(0));
  // A column the text does not reach reads as empty and is no error.
  EXPECT_STREQ("", item.GetColumnText(3));
  // The row has column 0 alone, so setting column 2 adds the separators in between and leaves
  // column 1 empty.
  item.SetColumnText(2, "VOL1");
  EXPECT_STREQ("file\xB6\xB6VOL1", item.Text());
  item.SetColumnText(1, "CMP");
  item.SetColumnText(0, "other");
  // The literal is split because C is a hex digit: "\xB6CMP" would take it into the escape. V is
  // none, so VOL1 can follow directly.
  EXPECT_STREQ("other\xB6" "CMP\xB6VOL1", item.Text());
  EXPECT_STREQ("CMP", item.GetColumnText(1));
  EXPECT_STREQ("VOL1", item.GetColumnText(2));
  // A record has 50 columns, so 49 is the last; colours start as the system's text colour and bold
  // starts off.
  EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), item.m_colors[49]);
  EXPECT_FALSE(item.m_bold[0]);
}

// Brings a comparison result down to -1, 0 or 1, so the tests rely on its sign and not on its
// size.
int Sign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

// Prefixes compare with their case: "FILE9" and "file10" compare as texts.
TEST(TreeListOrder, NumbersAfterEqualPrefixesElseTextWithoutCase) {
  // "file9" and "file10" share the prefix "file", so 9 < 10 decides. "FILE9" and "file10" do not
  // match in case, so the whole texts are compared without case and '9' comes after '1'. "RES12A"
  // follows "RES3B" because 12 > 3, although '1' comes before '3'.
  struct Case {
    const char* first;
    const char* second;
    int ascending;
  } cases[] = {
      {"file9", "file10", -1}, {"file10", "file9", 1},   {"FILE9", "file10", 1},
      {"ABC", "abc", 0},       {"abc", "abd", -1},       {"a10", "b2", -1},
      {"x5", "x5", 0},         {"", "a", -1},           {"RES12A", "RES3B", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.ascending, Sign(CompareTreeListTexts(c.first, c.second, TRUE))) << c.first << " " << c.second;
    // Descending is the exact opposite, and equal texts stay equal.
    EXPECT_EQ(-c.ascending, Sign(CompareTreeListTexts(c.first, c.second, FALSE))) << c.first << " " << c.second;
  }
}

TEST(TreeListOrder, ScrollPositions) {
  // With 200 and 100 passed below, a line moves by 6, a page by 100, and results stay within 0 to
  // 199: 195 + 6 becomes 199. A thumb of 0 gives 0; another goes to the next multiple of 6 above
  // it, so 7 gives 12, 12 gives 18, and 198 stops at 199.
  struct Case {
    int request, position, thumb, result;
  } cases[] = {
      {SB_LINELEFT, 10, 0, 4},      {SB_LINELEFT, 6, 0, 0},        {SB_LINERIGHT, 10, 0, 16},
      {SB_LINERIGHT, 195, 0, 199},  {SB_PAGELEFT, 80, 0, 0},       {SB_PAGELEFT, 150, 0, 50},
      {SB_PAGERIGHT, 50, 0, 150},   {SB_PAGERIGHT, 150, 0, 199},   {SB_LEFT, 77, 0, 0},
      {SB_RIGHT, 7, 0, 199},        {SB_THUMBTRACK, 30, 0, 0},     {SB_THUMBTRACK, 30, 7, 12},
      {SB_THUMBPOSITION, 0, 12, 18}, {SB_THUMBPOSITION, 0, 198, 199}, {SB_ENDSCROLL, 33, 0, 33},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.result, TreeListScrollPosition(c.request, c.position, 200, 100, c.thumb))
        << c.request << " " << c.position << " " << c.thumb;
}

// A host window with the control as the custom control 1000, as a dialog
// template places it.
class TreeListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The class must be registered before a window can be created with its name.
    ASSERT_TRUE(RegisterTreeListClass());
    host = CreateWindowExA(0, "STATIC", "host", WS_POPUP | WS_VISIBLE, 10, 10, 400, 300, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(host);
    HWND control = CreateWindowExA(0, kTreeListClass, "TreeListCtrl", WS_CHILD | WS_VISIBLE, 5, 5, 250, 200, host,
                                   (HMENU)1000, GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(control);
    // The host is wrapped first, since the list finds its window as control 1000 of that wrapper.
    hostWnd.Attach(host);
    ASSERT_TRUE(list.Attach(1000, &hostWnd));
  }
  void TearDown() override {
    // Ending the host ends the control and its children too; the wrapper then lets go of the
    // handle.
    DestroyWindow(host);
    hostWnd.Detach();
  }
  std::vector<std::string> Column(int column, HTREEITEM parent = nullptr) {
    std::vector<std::string> texts;
    CTreeListTree& tree = list.Tree();
    // A null parent walks the top level; otherwise the direct children of that item are read.
    for (HTREEITEM item = tree.GetChildItem(parent); item; item = tree.GetNextSiblingItem(item))
      texts.push_back((const char*)tree.GetItemText(item, column));
    return texts;
  }
  void ClickHeader(int column) {
    NMHEADERA click = {};
    // Sender, id and code are filled as the header would fill them, so the control takes its
    // normal path for a click.
    click.hdr.hwndFrom = list.Tree().m_header.m_hWnd;
    click.hdr.idFrom = CTreeListCtrl::kHeaderId;
    click.hdr.code = HDN_ITEMCLICKA;
    click.iItem = column;
    SendMessageA(list.m_hWnd, WM_NOTIFY, CTreeListCtrl::kHeaderId, (LPARAM)&click);
  }
  HWND host = nullptr;
  CWnd hostWnd;
  CTreeListCtrl list;
};

TEST_F(TreeListTest, AttachMakesTheChildrenInA100By100Control) {
  RECT rect;
  GetWindowRect(list.m_hWnd, &rect);
  // The control was created 250 by 200; attaching brings it to 100 by 100, the size the scroll
  // tests count on.
  EXPECT_EQ(100, rect.right - rect.left);
  EXPECT_EQ(100, rect.bottom - rect.top);
  EXPECT_TRUE(GetDlgItem(list.m_hWnd, CTreeListCtrl::kHeaderId));
  EXPECT_TRUE(GetDlgItem(list.m_hWnd, CTreeListCtrl::kTreeId));
  EXPECT_TRUE(GetDlgItem(list.m_hWnd, CTreeListCtrl::kScrollId));
  EXPECT_GT(list.HeaderHeight(), 4);
  // A class registered twice is no failure.
  EXPECT_TRUE(RegisterTreeListClass());
}

TEST_F(TreeListTest, ColumnsRowsAndSortingByTheHeader) {
  CTreeListTree& tree = list.Tree();
  EXPECT_EQ(0, tree.InsertColumn(0, "File", 0, 80));
  EXPECT_EQ(1, tree.InsertColumn(1, "Size", 1, 50));
  EXPECT_EQ(2, tree.InsertColumn(2, "Volume", 2, 70));
  // The total follows the inserts: 80 + 50 + 70 = 200.
  EXPECT_EQ(200, tree.m_totalWidth);
  EXPECT_EQ(50, tree.GetColumnWidth(1));
  // A column that does not exist has width 0.
  EXPECT_EQ(0, tree.GetColumnWidth(7));
  EXPECT_EQ(1, tree.GetColumnAlignment(1));
  EXPECT_EQ(2, tree.GetColumnAlignment(2));
  // The header image shows the sort: 0 for ascending, 1 for descending and -1 for none. Column 0
  // has the ascending image before anything is sorted.
  EXPECT_EQ(0, tree.m_header.GetColumnImage(0));
  EXPECT_EQ(-1, tree.m_header.GetColumnImage(1));
  struct Row {
    const char* file;
    const char* size;
  } rows[] = {{"file10", "700"}, {"file9", "40"}, {"File2", "100"}};
  HTREEITEM first = nullptr;
  for (const Row& row : rows) {
    HTREEITEM item = tree.InsertItem(row.file, 0, 0);
    ASSERT_TRUE(item);
    // Keeps the handle of "file10", which gets the children below. The handle stays good while
    // sorting moves the row.
    if (!first) first = item;
    EXPECT_TRUE(tree.SetItemText(item, 1, row.size));
  }
  HTREEITEM sub = tree.InsertItem("sub2", 0, 0, first);
  tree.InsertItem("sub10", 0, 0, first);
  tree.InsertItem("Sub1", 0, 0, first);
  EXPECT_EQ(1, tree.SetItemColor(sub, 2, RGB(255, 0, 0)));
  // Columns run from 0 to 49, so 50 is refused with 0 while 49 below is accepted; a null item is
  // refused as well.
  EXPECT_EQ(0, tree.SetItemColor(sub, 50, RGB(255, 0, 0)));
  EXPECT_EQ(1, tree.SetItemBold(sub, 49, TRUE));
  EXPECT_EQ(0, tree.SetItemBold(nullptr, 0, TRUE));
  EXPECT_EQ(RGB(255, 0, 0), tree.GetRecord(sub)->m_colors[2]);

  // One call sorts the top level and the children under it.
  list.SortAll(0, TRUE);
  EXPECT_EQ((std::vector<std::string>{"File2", "file9", "file10"}), Column(0));
  // "Sub1" differs from "sub" in case, so it is compared as text and comes before both; "sub2" and
  // "sub10" share a prefix and go by number.
  EXPECT_EQ((std::vector<std::string>{"Sub1", "sub2", "sub10"}), Column(0, first));
  // Column 0 starts ascending: its first click sorts it descending, the
  // next ascending again; another column's first click sorts ascending.
  ClickHeader(0);
  EXPECT_EQ((std::vector<std::string>{"file10", "file9", "File2"}), Column(0));
  EXPECT_EQ((std::vector<std::string>{"sub10", "sub2", "Sub1"}), Column(0, first));
  EXPECT_EQ(1, tree.m_header.GetColumnImage(0));
  ClickHeader(0);
  EXPECT_EQ((std::vector<std::string>{"File2", "file9", "file10"}), Column(0));
  ClickHeader(1);
  // With no prefix the sizes compare as numbers; as texts "100" would come before "40".
  EXPECT_EQ((std::vector<std::string>{"40", "100", "700"}), Column(1));
  EXPECT_EQ(-1, tree.m_header.GetColumnImage(0));
  EXPECT_EQ(0, tree.m_header.GetColumnImage(1));
  ClickHeader(1);
  EXPECT_EQ((std::vector<std::string>{"700", "100", "40"}), Column(1));
  EXPECT_EQ(1, tree.m_header.GetColumnImage(1));
}

TEST_F(TreeListTest, TheScrollBarFollowsTheColumnsWidth) {
  CTreeListTree& tree = list.Tree();
  HWND bar = list.ScrollBar();
  tree.InsertColumn(0, "File", 0, 60);
  tree.InsertColumn(1, "Size", 0, 30);
  list.FitHorizontalScroll();
  // 60 + 30 = 90 fits into the 100 pixels, so there is nothing to scroll.
  EXPECT_FALSE(IsWindowEnabled(bar));
  EXPECT_FALSE(IsWindowVisible(bar));
  // Wider than the 100 pixels of the control.
  list.SetColumnWidth(1, 190);
  EXPECT_EQ(250, tree.m_totalWidth);
  EXPECT_TRUE(IsWindowEnabled(bar));
  EXPECT_TRUE(IsWindowVisible(bar));
  int low = -1, high = -1;
  GetScrollRange(bar, SB_CTL, &low, &high);
  RECT client;
  GetClientRect(list.m_hWnd, &client);
  // The top of the range is the hidden part: the total of 250 less what the client area shows.
  EXPECT_EQ(250 - client.right, high);
  SendMessageA(list.m_hWnd, WM_HSCROLL, SB_LINERIGHT, (LPARAM)bar);
  // The offset is the negative of the scroll position: one line to the right moves the contents 6
  // pixels left.
  EXPECT_EQ(-6, tree.m_offset);
  EXPECT_EQ(6, GetScrollPos(bar, SB_CTL));
  SendMessageA(list.m_hWnd, WM_HSCROLL, SB_LEFT, (LPARAM)bar);
  EXPECT_EQ(0, tree.m_offset);
  // Width 0 hides a column.
  list.SetColumnWidth(1, 0);
  EXPECT_EQ(60, tree.m_totalWidth);
  // The 60 pixels left fit again, so the bar goes away.
  EXPECT_FALSE(IsWindowVisible(bar));
}

// Each case's rows under a parent of their own, so one sort orders all.
TEST_F(TreeListTest, NumbersCountOnlyAfterPrefixesOfTheSameCase) {
  CTreeListTree& tree = list.Tree();
  tree.InsertColumn(0, "File", 0, 80);
  // "B10" and "B9" share a prefix and go by number, which puts B9 first. "B10" and "b9" do not, so
  // they go by text, where '1' comes before '9'.
  struct Case {
    std::vector<std::string> rows, sorted;
  } cases[] = {
      {{"B10", "B9", "A"}, {"A", "B9", "B10"}},
      {{"B10", "b9", "A"}, {"A", "B10", "b9"}},
  };
  std::vector<HTREEITEM> parents;
  for (const Case& c : cases) {
    HTREEITEM parent = tree.InsertItem("case", 0, 0);
    for (const std::string& row : c.rows) tree.InsertItem(row.c_str(), 0, 0, parent);
    // The handles are kept because the parents have the same text and could not be told apart by
    // it.
    parents.push_back(parent);
  }
  list.SortAll(0, TRUE);
  for (size_t i = 0; i < parents.size(); ++i) EXPECT_EQ(cases[i].sorted, Column(0, parents[i])) << i;
  // Column 0 starts ascending: a click reverses, the next click restores.
  ClickHeader(0);
  for (size_t i = 0; i < parents.size(); ++i) {
    // No two rows of a case compare equal, so descending must be the exact mirror.
    std::vector<std::string> reversed(cases[i].sorted.rbegin(), cases[i].sorted.rend());
    EXPECT_EQ(reversed, Column(0, parents[i])) << i;
  }
  ClickHeader(0);
  for (size_t i = 0; i < parents.size(); ++i) EXPECT_EQ(cases[i].sorted, Column(0, parents[i])) << i;
}

// The dark pixels of a band of a white picture, as their leftmost and
// rightmost x (-1 when none).
void DarkSpan(HDC dc, int left, int right, int top, int bottom, int& first, int& last) {
  // The scan goes column by column from the left: the first column with a pixel that is not white
  // sets first, and later ones move last. One such pixel settles a column, hence the break. right
  // and bottom are not included.
  first = last = -1;
  for (int x = left; x < right; ++x)
    for (int y = top; y < bottom; ++y)
      if (GetPixel(dc, x, y) != RGB(255, 255, 255)) {
        if (first < 0) first = x;
        last = x;
        break;
      }
}

TEST_F(TreeListTest, ColumnsPaintInTheirOwnSpace) {
  CTreeListTree& tree = list.Tree();
  tree.InsertColumn(0, "File", 0, 60);
  // Width 0 hides this column, so column 2 spans 60 to 100.
  tree.InsertColumn(1, "Size", 0, 0);
  tree.InsertColumn(2, "Volume", 0, 40);
  tree.InsertColumn(3, "Class", 0, 50);
  HTREEITEM item = tree.InsertItem("", 0, 0);
  tree.SetItemText(item, 1, "HIDDEN");
  tree.SetItemText(item, 2, "WWWWWWWWWWWWWWWWWWWW");
  // A selected row could be drawn with a highlight, which would count as dark pixels.
  tree.SelectItem(nullptr);
  RECT row;
  ASSERT_TRUE(tree.GetItemRect(item, &row, FALSE));
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen's DC: a new memory DC holds a one-pixel monochrome bitmap, and a bitmap
  // compatible with that would have no colours.
  HBITMAP picture = CreateCompatibleBitmap(screen, 200, row.bottom + 4);
  ReleaseDC(nullptr, screen);
  HGDIOBJ oldPicture = SelectObject(dc, picture);
  RECT all = {0, 0, 200, row.bottom + 4};
  // A new bitmap's contents are undefined, and DarkSpan needs a white ground.
  FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
  tree.PaintRows(dc);
  int first = -1, last = -1;
  // The width-0 column takes no space: the long text starts at 60, where
  // column 0 ends, and stays inside its column less 4 pixels.
  DarkSpan(dc, 0, 200, row.top, row.bottom, first, last);
  EXPECT_GE(first, 60);
  EXPECT_LT(first, 64);
  // 60 + 40 - 4 = 96 is the column's end less its margin. Passing 80 below shows that the text
  // fills more than half of the column.
  EXPECT_LE(last, 96);
  EXPECT_GT(last, 80);
  // Drawn shortened, with the dots at its end.
  HFONT font = (HFONT)SendMessageA(tree.m_hWnd, WM_GETFONT, 0, 0);
  // Measuring needs the font the tree draws with. The control answers null when it uses the system
  // font, which a new DC has already.
  if (font) SelectObject(dc, font);
  CString fitted = CTreeListTree::FitColumnText(dc, "WWWWWWWWWWWWWWWWWWWW", 40);
  EXPECT_EQ("...", std::string((const char*)fitted.Right(3)));
  // The 20 letters and three dots would make 23, so fewer means that letters were dropped.
  EXPECT_LT(fitted.GetLength(), 23);
  SIZE size = {};
  GetTextExtentPoint32A(dc, fitted, fitted.GetLength(), &size);
  // The dots count too: the shortened text must fit 40 - 4 = 36 pixels.
  EXPECT_LE(size.cx, 36);
  EXPECT_STREQ("W", CTreeListTree::FitColumnText(dc, "W", 40));
  // The old bitmap goes back first, because a bitmap still selected into a DC cannot be deleted.
  SelectObject(dc, oldPicture);
  DeleteObject(picture);
  DeleteDC(dc);
  // Column 50 has no colour to set; the record stays as it was.
  EXPECT_EQ(0, tree.SetItemColor(item, 50, RGB(0, 255, 0)));
  for (COLORREF color : tree.GetRecord(item)->m_colors) EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), color);
}

TEST_F(TreeListTest, ShrinkingColumnsWhileScrolled) {
  CTreeListTree& tree = list.Tree();
  HWND bar = list.ScrollBar();
  tree.InsertColumn(0, "File", 0, 60);
  tree.InsertColumn(1, "Size", 0, 190);
  RECT client;
  GetClientRect(tree.m_hWnd, &client);
  // Scrolled a little: a narrower column leaves the contents where they are.
  SendMessageA(list.m_hWnd, WM_HSCROLL, SB_LINERIGHT, (LPARAM)bar);
  list.SetColumnWidth(1, 180);
  // The total falls from 250 to 240, but position 6 is still inside the shorter range and so is
  // kept.
  EXPECT_EQ(-6, tree.m_offset);
  EXPECT_EQ(6, GetScrollPos(bar, SB_CTL));
  // Scrolled to the end: the last column keeps ending at the right edge.
  SendMessageA(list.m_hWnd, WM_HSCROLL, SB_RIGHT, (LPARAM)bar);
  list.SetColumnWidth(1, 170);
  // The range now ends at 230 less the client width, 10 below the old end, so position and offset
  // are pulled back to it.
  EXPECT_EQ(client.right - 230, tree.m_offset);
  EXPECT_EQ(230 - client.right, GetScrollPos(bar, SB_CTL));
  // Narrower than the window: no scroll bar and no offset.
  list.SetColumnWidth(1, 20);
  // 60 + 20 = 80 is less than the window, so the contents return to the left edge.
  EXPECT_EQ(0, tree.m_offset);
  EXPECT_EQ(0, GetScrollPos(bar, SB_CTL));
  EXPECT_FALSE(IsWindowVisible(bar));
  EXPECT_FALSE(IsWindowEnabled(bar));
}

}  // namespace
