// The report list's plain items and cells and the geometry an editor laid
// over a cell uses: cell rectangles by the columns' widths, scrolled or
// not, the cell under a point, the columns' alignment, the single
// selection, and cell texts longer than a first buffer.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "winfw.h"

namespace {

struct TList {
  CWnd owner;
  CListCtrl list;
  TList() {
    InitCommonControls();
    RECT area = {0, 0, 300, 200};
    owner.CreateEx(0, nullptr, "list cells test", WS_POPUP | WS_VISIBLE, area, nullptr, 0);
    RECT inside = {0, 0, 250, 150};
    list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, inside, &owner, 7);
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 100);
    list.InsertColumn(1, "Value", LVCFMT_RIGHT, 120);
    list.InsertColumn(2, "More", LVCFMT_CENTER, 90);
    for (int row = 0; row < 3; ++row) {
      int at = list.InsertItem(row, ("row " + std::to_string(row)).c_str());
      list.SetItemText(at, 1, ("value " + std::to_string(row)).c_str());
      list.SetItemData(at, 10 + row);
    }
  }
  ~TList() { owner.DestroyWindow(); }
};

TEST(ListCells, ItemsCellsAndAlignment) {
  TList t;
  ASSERT_EQ(3, t.list.GetItemCount());
  EXPECT_STREQ("row 1", t.list.GetItemText(1, 0));
  EXPECT_STREQ("value 2", t.list.GetItemText(2, 1));
  EXPECT_EQ(11u, t.list.GetItemData(1));
  EXPECT_EQ(LVCFMT_LEFT, t.list.GetColumnAlignment(0));
  EXPECT_EQ(LVCFMT_RIGHT, t.list.GetColumnAlignment(1));
  EXPECT_EQ(LVCFMT_CENTER, t.list.GetColumnAlignment(2));
  EXPECT_EQ(LVCFMT_LEFT, t.list.GetColumnAlignment(9)) << "no such column";
  t.list.SelectRow(2);
  EXPECT_EQ(2, t.list.GetSelectedRow());
  t.list.SelectRow(0);
  EXPECT_EQ(0, t.list.GetSelectedRow());
  EXPECT_EQ(1u, t.list.GetSelectedCount()) << "one row alone";
  t.list.SelectRow(-1);
  EXPECT_EQ(-1, t.list.GetSelectedRow());
  // A text longer than the first buffer comes back whole.
  std::string longText(5000, 'x');
  t.list.SetItemText(0, 1, longText.c_str());
  EXPECT_EQ(longText, std::string(t.list.GetItemText(0, 1)));
}

TEST(ListCells, CellRectanglesAndTheCellUnderAPoint) {
  TList t;
  RECT row, cell;
  ASSERT_TRUE(t.list.GetItemRect(1, &row, LVIR_BOUNDS));
  struct Case {
    int column, left, width;
  } cases[] = {{0, 0, 100}, {1, 100, 120}, {2, 220, 90}};
  for (const Case& c : cases) {
    ASSERT_TRUE(t.list.GetCellRect(1, c.column, &cell)) << c.column;
    EXPECT_EQ(row.left + c.left, cell.left) << c.column;
    EXPECT_EQ(c.width, cell.right - cell.left) << c.column;
    EXPECT_EQ(row.top, cell.top) << c.column;
    EXPECT_EQ(row.bottom, cell.bottom) << c.column;
    int column = -5;
    POINT inside = {cell.left + 5, cell.top + 1};
    EXPECT_EQ(1, t.list.CellFromPoint(inside, &column)) << c.column;
    EXPECT_EQ(c.column, column);
  }
  EXPECT_FALSE(t.list.GetCellRect(1, 3, &cell)) << "beyond the columns";
  int column = -5;
  EXPECT_EQ(-1, t.list.CellFromPoint(POINT{5, 140}, &column)) << "below the rows";
  // Scrolled to the right, the cells move left with the row.
  t.list.Scroll(SIZE{60, 0});
  RECT scrolled;
  ASSERT_TRUE(t.list.GetCellRect(1, 1, &scrolled));
  ASSERT_TRUE(t.list.GetItemRect(1, &row, LVIR_BOUNDS));
  EXPECT_EQ(row.left + 100, scrolled.left);
  EXPECT_LT(scrolled.left, 100);
}

}  // namespace
