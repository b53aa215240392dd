// The sortable report lists: the columns from a header text, one table of
// column sorts for both lists, header clicks in both forms, and the column
// clicks of the list that always sorts ascending.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lmsortlist.h"

namespace {

class SortListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    // A window of the class library, so that the lists' notifications
    // take the way they take in a dialog.
    ASSERT_TRUE(hostWnd.CreateEx(0, nullptr, "host", WS_POPUP, CFrameWnd::rectDefault, nullptr, 0));
    RECT rect = {0, 0, 300, 200};
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, rect, &hostWnd, 1000));
    ASSERT_TRUE(columnList.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, rect, &hostWnd, 1001));
  }
  void TearDown() override {
    list.DestroyWindow();
    columnList.DestroyWindow();
    hostWnd.DestroyWindow();
  }
  void Fill(CListCtrl& to, const std::vector<std::vector<const char*>>& rows) {
    to.DeleteAllItems();
    for (size_t r = 0; r < rows.size(); ++r) {
      to.InsertItem((int)r, rows[r][0]);
      to.SetItemData((int)r, 100 + r);
      for (size_t c = 1; c < rows[r].size(); ++c) to.SetItemText((int)r, (int)c, rows[r][c]);
    }
  }
  void Fill(const std::vector<std::vector<const char*>>& rows) { Fill(list, rows); }
  std::string Column(CListCtrl& of, int column) {
    std::string texts;
    for (int r = 0; r < of.GetItemCount(); ++r) texts += std::string(r ? "," : "") + (const char*)of.GetItemText(r, column);
    return texts;
  }
  std::string Column(int column) { return Column(list, column); }
  // The header's item click as the header sends it to its list.
  void Click(CListCtrl& on, int column, UINT code = HDN_ITEMCLICKA, int button = 0) {
    NMHEADERA click = {};
    click.hdr.hwndFrom = ListView_GetHeader(on.m_hWnd);
    click.hdr.idFrom = 0;
    click.hdr.code = code;
    click.iItem = column;
    click.iButton = button;
    SendMessageA(on.m_hWnd, WM_NOTIFY, 0, (LPARAM)&click);
  }
  void Click(int column, UINT code = HDN_ITEMCLICKA, int button = 0) { Click(list, column, code, button); }
  CWnd hostWnd;
  CSortListCtrl list;
  CColumnSortListCtrl columnList;
};

TEST_F(SortListTest, ColumnsFromTheHeaderText) {
  EXPECT_EQ(-1, list.ColumnCount());
  EXPECT_EQ(1, list.SetColumns("Name\tSize\t"));
  EXPECT_EQ(2, list.ColumnCount());
  EXPECT_EQ(100, list.GetColumnWidth(0));
  EXPECT_EQ(60, list.GetColumnWidth(1));
  EXPECT_EQ(LVS_REPORT, GetWindowLongA(list.m_hWnd, GWL_STYLE) & LVS_TYPEMASK);
  CSortListCtrl second;
  RECT rect = {0, 0, 300, 200};
  ASSERT_TRUE(second.Create(WS_CHILD, rect, &hostWnd, 1001));
  // The second title lacks its tab: one column.
  second.SetColumns("Name\tSize");
  EXPECT_EQ(1, second.ColumnCount());
  second.DestroyWindow();
}

TEST_F(SortListTest, SortsByAColumn) {
  list.SetColumns("Name\tSize\tClass\t");
  struct Case {
    const char* what;
    std::vector<std::vector<const char*>> rows;
    int column, ascending, result;
    const char* names;
  } cases[] = {
      {"texts", {{"C", "1", "x"}, {"A", "2", "y"}, {"B", "3", "z"}}, 0, 1, 1, "A,B,C"},
      {"texts down", {{"C", "1", "x"}, {"A", "2", "y"}, {"B", "3", "z"}}, 0, 0, 1, "C,B,A"},
      // Numbers compare as texts.
      {"numbers", {{"a", "9", ""}, {"b", "10", ""}, {"c", "2", ""}}, 1, 1, 1, "b,c,a"},
      {"ties", {{"a", "1", "k"}, {"b", "1", "k"}, {"c", "0", "k"}}, 1, 1, 1, "c,?,?"},
      {"case", {{"b", "", ""}, {"B", "", ""}, {"a", "", ""}}, 0, 1, 1, "B,a,b"},
      {"one row", {{"only", "1", "x"}}, 0, 1, 0, "only"},
      {"beyond the header", {{"b", "1", "x"}, {"a", "2", "y"}}, 3, 1, 0, "b,a"},
  };
  // The second list makes no columns of its own.
  for (const char* title : {"Name", "Size", "Class"})
    columnList.InsertColumn(Header_GetItemCount(ListView_GetHeader(columnList.m_hWnd)), title, LVCFMT_LEFT, 50);
  struct Sorter {
    const char* name;
    CListCtrl& list;
    std::function<int(int, int)> sort;
  } sorters[] = {
      {"CSortListCtrl", list, [&](int column, int ascending) { return list.SortByColumn(column, ascending, 0, -1); }},
      {"CColumnSortListCtrl", columnList,
       [&](int column, int ascending) { return columnList.SortByColumn(column, ascending, 0, -1); }},
  };
  for (const Sorter& sorter : sorters)
    for (const Case& c : cases) {
      Fill(sorter.list, c.rows);
      EXPECT_EQ(c.result, sorter.sort(c.column, c.ascending)) << sorter.name << ": " << c.what;
      std::string names = Column(sorter.list, 0), expected = c.names;
      if (expected == "c,?,?") names = names.substr(0, 2) + "?,?";
      EXPECT_EQ(expected, names) << sorter.name << ": " << c.what;
    }
  // A row's other columns and its data move with it.
  Fill({{"C", "1", "x"}, {"A", "2", "y"}, {"B", "3", "z"}});
  list.SortByColumn(0, 1, 0, -1);
  EXPECT_EQ("2,3,1", Column(1));
  EXPECT_EQ("y,z,x", Column(2));
  EXPECT_EQ(101u, list.GetItemData(0));
  EXPECT_EQ(100u, list.GetItemData(2));
}

TEST_F(SortListTest, HeaderClicksInBothForms) {
  list.SetColumns("Name\tSize\t");
  Fill({{"B", "2"}, {"A", "3"}, {"C", "1"}});
  Click(0);
  EXPECT_EQ("A,B,C", Column(0));
  Click(0, HDN_ITEMCLICKW);
  EXPECT_EQ("C,B,A", Column(0));
  EXPECT_EQ(0, list.SortAscending());
  Click(1);
  EXPECT_EQ("1,2,3", Column(1));
  EXPECT_EQ(1, list.SortAscending());
  EXPECT_EQ(1, list.SortColumn());
  // The right button sorts nothing.
  Click(0, HDN_ITEMCLICKA, 1);
  EXPECT_EQ("1,2,3", Column(1));
}

// The list's own column click, which the list view sends its parent for
// the header's item click: ascending every time, a column beyond the
// header and a list of one row change nothing.
TEST_F(SortListTest, ColumnClicksSortAscending) {
  for (const char* title : {"Name", "Volume", "FClass"})
    columnList.InsertColumn(Header_GetItemCount(ListView_GetHeader(columnList.m_hWnd)), title, LVCFMT_LEFT, 50);
  Fill(columnList, {{"B", "V2", "CMP"}, {"C", "V1", "SEQ"}, {"A", "V3", "ABC"}});
  Click(columnList, 0, HDN_ITEMCLICKW);
  EXPECT_EQ("A,B,C", Column(columnList, 0));
  Click(columnList, 0, HDN_ITEMCLICKW);
  EXPECT_EQ("A,B,C", Column(columnList, 0));
  Click(columnList, 1, HDN_ITEMCLICKW);
  EXPECT_EQ("V1,V2,V3", Column(columnList, 1));
  EXPECT_EQ("C,B,A", Column(columnList, 0));
  // Sent as the list view sends it: a column beyond the header.
  NMLISTVIEW click = {};
  click.hdr.hwndFrom = columnList.m_hWnd;
  click.hdr.idFrom = 1001;
  click.hdr.code = LVN_COLUMNCLICK;
  click.iItem = -1;
  click.iSubItem = 2;
  EXPECT_EQ(0, hostWnd.SendMessage(WM_NOTIFY, 1001, (LPARAM)&click));
  EXPECT_EQ("ABC,CMP,SEQ", Column(columnList, 2));
  click.iSubItem = 5;
  hostWnd.SendMessage(WM_NOTIFY, 1001, (LPARAM)&click);
  EXPECT_EQ("ABC,CMP,SEQ", Column(columnList, 2));
  Fill(columnList, {{"only", "V1", "SEQ"}});
  Click(columnList, 1, HDN_ITEMCLICKW);
  EXPECT_EQ("only", Column(columnList, 0));
}

}  // namespace
