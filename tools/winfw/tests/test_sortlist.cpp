// The class library's sortable list: rows added at the top, header clicks
// that sort ascending then descending with the header's mark following,
// upper case before lower case; and the placing of a resizable dialog's
// controls.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "winfw.h"

namespace {

// Exercises a list control that sorts itself when its header is clicked, and the helpers that
// place dialog controls. The fixture makes a hidden host window, a list in it and three columns;
// clicks are imitated by sending the list the notification its header would send. Tests then read
// whole columns as comma-joined text, top row first, and the sort mark of the header.
class SortList : public ::testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP, CFrameWnd::rectDefault, nullptr, 0));
    RECT rect = {0, 0, 300, 200};
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, rect, &host, 1000));
    // The tab after "Type" ends the last name and adds no fourth column, as the count of 3 below
    // shows.
    list.SetColumns("Name\tLocation\tType\t");
  }
  void TearDown() override {
    list.DestroyWindow();
    host.DestroyWindow();
  }
  std::string Column(int column) {
    std::string texts;
    for (int r = 0; r < list.GetItemCount(); ++r) texts += std::string(r ? "," : "") + (const char*)list.GetItemText(r, column);
    return texts;
  }
  void Click(int column, int button = 0) {
    NMHEADERA click = {};
    // The list is told which header sent the click, so the message looks like a real one without
    // any mouse input.
    click.hdr.hwndFrom = ListView_GetHeader(list.m_hWnd);
    click.hdr.code = HDN_ITEMCLICKA;
    click.iItem = column;
    click.iButton = button;
    SendMessageA(list.m_hWnd, WM_NOTIFY, 0, (LPARAM)&click);
  }
  int Mark(int column) { return GetHeaderSortMark(ListView_GetHeader(list.m_hWnd), column); }
  CWnd host;
  CSortListCtrl list;
};

TEST_F(SortList, RowsGoOnTop) {
  EXPECT_EQ(3, list.ColumnCount());
  EXPECT_EQ(-1, list.IconCount());
  const char* first[] = {"a", "\\X", "Volume"};
  const char* second[] = {"b", "\\Y", "Subfile"};
  EXPECT_EQ(0, list.AddRow(first, 2));
  // The 2 limits the row to its first two texts, so "Subfile" is dropped and column 2 of this row
  // stays empty.
  EXPECT_EQ(0, list.AddRow(second, 5, 2));
  EXPECT_EQ("b,a", Column(0));
  EXPECT_EQ("\\Y,\\X", Column(1));
  // Only the columns asked for.
  EXPECT_EQ(",Volume", Column(2));
  EXPECT_EQ(5, list.GetItemImage(0));
  EXPECT_EQ(2, list.GetItemImage(1));
}

TEST_F(SortList, HeaderClicksSortAndMark) {
  const char* rows[][3] = {{"b", "1", "Z"}, {"B", "2", "y"}, {"a", "3", "x"}, {"A", "4", "W"}};
  // Rows go on top, so the list starts as A, a, B, b, which is not sorted in either direction.
  for (auto& row : rows) list.AddRow(row, 0);
  Click(0);
  // Byte-wise: upper case first.
  EXPECT_EQ("A,B,a,b", Column(0));
  // The numbers stand for the order of adding, so they prove that the other columns travel with
  // the sorted one.
  EXPECT_EQ("4,2,3,1", Column(1)) << "rows move whole";
  EXPECT_EQ(1, Mark(0));
  Click(0);
  EXPECT_EQ("b,a,B,A", Column(0));
  EXPECT_EQ(-1, Mark(0));
  // A new column starts ascending, whatever the last direction was: W (87), Z (90), x (120), y
  // (121).
  Click(2);
  EXPECT_EQ("W,Z,x,y", Column(2));
  EXPECT_EQ(1, Mark(2));
  EXPECT_EQ(0, Mark(0)) << "one column carries the mark";
  // The right button and a column beyond the header sort nothing.
  Click(0, 1);
  EXPECT_EQ("W,Z,x,y", Column(2));
  // The columns are 0 to 2, so 3 is just past the end.
  Click(3);
  EXPECT_EQ("W,Z,x,y", Column(2));
  EXPECT_EQ(1, Mark(2));
}

TEST(DialogLayout, PlacesAndKeepsEdges) {
  CWnd dialog;
  RECT area = {0, 0, 400, 300};
  ASSERT_TRUE(dialog.CreateEx(0, nullptr, "layout", WS_POPUP, area, nullptr, 0));
  HWND button = CreateWindowA("BUTTON", "b", WS_CHILD, 10, 20, 80, 25, dialog.m_hWnd, (HMENU)7, nullptr, nullptr);
  ASSERT_TRUE(button);
  // Left and right are given and top and bottom kept: the button, made at 10, 20 with size 80 by
  // 25, moves to 310..390 and still spans 20..45.
  ASSERT_TRUE(PlaceDlgItem(dialog.m_hWnd, 7, 310, kKeepEdge, 390, kKeepEdge));
  RECT r = DlgItemClientRect(dialog.m_hWnd, 7);
  EXPECT_EQ(310, r.left);
  EXPECT_EQ(20, r.top);
  EXPECT_EQ(390, r.right);
  EXPECT_EQ(45, r.bottom);
  // There is no control 8: placing it fails, and its rectangle comes back empty.
  EXPECT_FALSE(PlaceDlgItem(dialog.m_hWnd, 8, 0, 0, 1, 1));
  RECT none = DlgItemClientRect(dialog.m_hWnd, 8);
  EXPECT_TRUE(IsRectEmpty(&none));
  dialog.DestroyWindow();
}

}  // namespace
