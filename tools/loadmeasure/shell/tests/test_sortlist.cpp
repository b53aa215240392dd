// The sortable report list: its columns from a header text, one table of
// column sorts, and header clicks in both forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lmsortlist.h"

namespace {

class SortListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    host = CreateWindowExA(0, "STATIC", "host", WS_POPUP, 10, 10, 400, 300, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(host);
    hostWnd.Attach(host);
    RECT rect = {0, 0, 300, 200};
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, rect, &hostWnd, 1000));
  }
  void TearDown() override {
    list.DestroyWindow();
    DestroyWindow(host);
    hostWnd.Detach();
  }
  void Fill(const std::vector<std::vector<const char*>>& rows) {
    list.DeleteAllItems();
    for (size_t r = 0; r < rows.size(); ++r) {
      list.InsertItem((int)r, rows[r][0]);
      list.SetItemData((int)r, 100 + r);
      for (size_t c = 1; c < rows[r].size(); ++c) list.SetItemText((int)r, (int)c, rows[r][c]);
    }
  }
  std::string Column(int column) {
    std::string texts;
    for (int r = 0; r < list.GetItemCount(); ++r) texts += std::string(r ? "," : "") + (const char*)list.GetItemText(r, column);
    return texts;
  }
  void Click(int column, UINT code = HDN_ITEMCLICKA, int button = 0) {
    NMHEADERA click = {};
    click.hdr.hwndFrom = ListView_GetHeader(list.m_hWnd);
    click.hdr.code = code;
    click.iItem = column;
    click.iButton = button;
    SendMessageA(list.m_hWnd, WM_NOTIFY, 0, (LPARAM)&click);
  }
  HWND host = nullptr;
  CWnd hostWnd;
  CSortListCtrl list;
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
  for (const Case& c : cases) {
    Fill(c.rows);
    EXPECT_EQ(c.result, list.SortByColumn(c.column, c.ascending, 0, -1)) << c.what;
    std::string names = Column(0), expected = c.names;
    if (expected == "c,?,?") names = names.substr(0, 2) + "?,?";
    EXPECT_EQ(expected, names) << c.what;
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

}  // namespace
