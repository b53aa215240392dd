// The tree and the list as the record model sees them, without a
// database: the tree's images, greyed old items, expansion buttons, text
// cut at 120 characters, replaced items, sorted children and deleted
// levels; the list's column widths (never below 2 percent of the unit),
// the icon column, row images, ghosted removed rows, cell columns, sorted
// rows and the text of the list.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ivframe.h"
#include "ivres.h"
#include "ivtypes.h"

namespace {

// Each test opens a real popup window, creates one view as its child, drives it through the calls
// the record model makes, and reads the outcome back from the common control underneath. Record
// builds the field lists handed in, so the views hold data as they would in use. Within a test the
// steps build on each other: sorting, deleting and counting expect the items that earlier steps
// left behind.
struct TWindow {
  CWnd owner;
  TWindow() {
    InitCommonControls();
    RECT area = {0, 0, 400, 300};
    owner.CreateEx(0, nullptr, "views test", WS_POPUP | WS_VISIBLE, area, nullptr, 0);
  }
  // Each test declares its TWindow before the view, so the view object is destroyed first and the
  // owner window after it.
  ~TWindow() { owner.DestroyWindow(); }
};

// A record of the child view with one text attribute.
std::vector<uint8_t> Record(uint16_t view, const char* name) {
  TRecord record;
  record.AppendHeader(kKindRow, view);
  record.Append(100, name, strlen(name));
  // The bytes are copied into a vector because the local record ends with this function and cannot
  // back a pointer held by the caller.
  const TFieldList* data = record.Data();
  return std::vector<uint8_t>(data, data + FieldListLength(data));
}

TEST(TreeView, ItemsAsTheModelInsertsThem) {
  TWindow w;
  CInvtrakTree tree;
  RECT area = {0, 0, 200, 300};
  ASSERT_TRUE(tree.CreateView(&w.owner, 0xE900, area));
  tree.OnInitialUpdate();
  CTreeCtrl& control = tree.GetTreeCtrl();
  EXPECT_TRUE(control.GetStyle() & TVS_HASBUTTONS);
  EXPECT_EQ(33, ImageList_GetImageCount(control.GetImageList(TVSIL_NORMAL)));
  // Icons -1 and 1 both give the pair 1 and 2, and 8 gives 8 and 9. Icons 9 and 0 show the same
  // image whether the item is selected or not.
  struct Case {
    int icon;
    bool old, leaf;
    int image, selected;
  } cases[] = {
      {-1, false, false, 1, 2}, {1, false, true, 1, 2}, {8, true, false, 8, 9}, {9, false, false, 9, 9},
      {0, false, false, 0, 0},
  };
  std::vector<uint8_t> record = Record(2, "M1");
  for (const Case& c : cases) {
    TTreeItem item = tree.InsertItem(nullptr, "item", c.icon, c.old, record.data(), c.leaf);
    ASSERT_NE(nullptr, item);
    // The start value -5 is no expected image, so an output that was never filled in fails the
    // checks.
    int image = -5, selected = -5;
    control.GetItemImage((HTREEITEM)item, image, selected);
    EXPECT_EQ(c.image, image) << c.icon;
    EXPECT_EQ(c.selected, selected) << c.icon;
    EXPECT_EQ(c.old ? (UINT)TVIS_CUT : 0u, control.GetItemState((HTREEITEM)item, TVIS_CUT)) << c.icon;
    // No children have been inserted yet, so this reads the flag behind the expansion button: an
    // item that is not a leaf shows one before its children exist.
    EXPECT_EQ(!c.leaf, control.ItemHasChildren((HTREEITEM)item) != FALSE) << c.icon;
    // The pointer must differ while the bytes agree, which lets the caller drop its own record
    // after the insert.
    EXPECT_NE(record.data(), tree.GetRecord(item)) << "a copy";
    EXPECT_EQ(0, memcmp(record.data(), tree.GetRecord(item), record.size()));
  }
  std::string text(130, 'a');
  TTreeItem top = tree.InsertItem(nullptr, text.c_str(), 3, false, record.data(), false);
  EXPECT_EQ(std::string(120, 'a'), std::string(control.GetItemText((HTREEITEM)top)));

  // Replaced: image 1 and -1 show 1 and 2, others themselves.
  struct Update {
    int icon, image, selected;
  } updates[] = {{1, 1, 2}, {-1, 1, 2}, {4, 4, 4}};
  for (const Update& u : updates) {
    // This record ends with each pass, and the item was inserted as not old, so the pass shows
    // both a new copy of the data and the change to the cut state.
    std::vector<uint8_t> other = Record(3, "B7");
    tree.UpdateItem(top, "updated", u.icon, true, other.data());
    int image = -5, selected = -5;
    control.GetItemImage((HTREEITEM)top, image, selected);
    EXPECT_EQ(u.image, image) << u.icon;
    EXPECT_EQ(u.selected, selected) << u.icon;
    EXPECT_EQ((UINT)TVIS_CUT, control.GetItemState((HTREEITEM)top, TVIS_CUT));
    EXPECT_EQ(0, memcmp(other.data(), tree.GetRecord(top), other.size()));
  }

  // Children sorted by their records, then deleted with their own.
  for (const char* name : {"C", "A", "B"}) {
    // The names go in as C, A, B, so neither insertion order nor its reverse can pass for the
    // sorted order. Each child also gets an item below it, which gives DeleteChildren a second
    // level to remove.
    std::vector<uint8_t> r = Record(2, name);
    TTreeItem child = tree.InsertItem(top, name, 3, false, r.data(), false);
    std::vector<uint8_t> below = Record(3, "x");
    tree.InsertItem(child, "below", 4, false, below.data(), true);
  }
  // The key names attribute 100, the one Record writes; the sort goes by the stored records, not
  // by the text shown.
  TRecordKey key = {100, kTypeText, 0};
  ASSERT_TRUE(tree.SortChildren(top, &key, 1));
  std::vector<std::string> order;
  for (TTreeItem at = tree.GetChildItem(top); at; at = tree.GetNextItem(at))
    order.push_back(std::string(control.GetItemText((HTREEITEM)at)));
  EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), order);
  EXPECT_EQ(top, tree.GetParentItem(tree.GetChildItem(top)));
  EXPECT_TRUE(tree.SortChildren(tree.GetChildItem(tree.GetChildItem(top)), &key, 1)) << "no children: in order";
  tree.DeleteChildren(top);
  EXPECT_EQ(nullptr, tree.GetChildItem(top));
  tree.DeleteItem(top);
  // The five items left are those of the cases table. They stand beside top at the root, so
  // deleting top must not touch them.
  EXPECT_EQ(5u, control.GetCount());
  // A null parent stands for the root level, so this empties the whole tree.
  tree.DeleteChildren(nullptr);
  EXPECT_EQ(0u, control.GetCount());
  EXPECT_EQ(nullptr, tree.GetRecord(nullptr));
}

TEST(ListView, RowsAndColumnsAsTheModelMakesThem) {
  TWindow w;
  CInvtrakList list;
  RECT area = {0, 0, 400, 300};
  ASSERT_TRUE(list.CreateView(&w.owner, 0xE901, area));
  CListCtrl& control = list.GetListCtrl();
  EXPECT_EQ(1, control.GetColumnCount()) << "the icon column";
  int iconWidth = CInvtrakList::kIconColumnWidth;
  EXPECT_EQ(iconWidth, list.ColumnWidth(0));
  int unit = list.WidthUnit();
  EXPECT_GT(unit, 20);
  struct Column {
    int percent, width;
  } columns[] = {{0, 2}, {1, 2}, {2, 2}, {50, 50}};
  // The model counts its columns from 0 without the icon column, so its column i is the control's
  // column i + 1, and attribute 100 ends up at index 1.
  for (int i = 0; i < 4; ++i) list.InsertColumn(i, (uint16_t)(100 + i), i == 3, columns[i].percent, "Head");
  ASSERT_EQ(5, control.GetColumnCount());
  for (int i = 0; i < 4; ++i) {
    // The division is in whole pixels: with a unit of 500, the heads of 0, 1 and 2 percent are all
    // 10 wide and the one of 50 percent is 250.
    EXPECT_EQ(columns[i].width * unit / 100, list.ColumnWidth(i + 1)) << columns[i].percent;
    EXPECT_EQ(100 + i, list.ColumnAttribute(i + 1));
  }
  std::vector<uint8_t> b = Record(3, "B"), a = Record(3, "A");
  EXPECT_EQ(0, list.InsertItem(-1, false, b.data()));
  EXPECT_EQ(1, list.InsertItem(5, true, a.data()));
  EXPECT_EQ(1, control.GetItemImage(0));
  EXPECT_EQ(5, control.GetItemImage(1));
  EXPECT_EQ(0u, control.GetItemState(0, LVIS_CUT));
  EXPECT_EQ((UINT)LVIS_CUT, control.GetItemState(1, LVIS_CUT));
  list.SetItemText(0, 0, "b0");
  list.SetItemText(0, 3, "b3");
  list.SetItemText(1, 0, "a0");
  EXPECT_STREQ("b0", control.GetItemText(0, 1));
  EXPECT_STREQ("b3", control.GetItemText(0, 4));
  TRecordKey key = {100, kTypeText, 0};
  ASSERT_TRUE(list.SortItems(&key, 1));
  // The row with record A was inserted second and now comes first, together with its cell text.
  EXPECT_STREQ("a0", control.GetItemText(0, 1));
  std::string text;
  list.ExportText(&text);
  // The heads come first, then the rows, with tabs between cells and CR LF after each line. Empty
  // cells keep their tabs, so b3 stays in the fourth place, and the icon column is left out.
  EXPECT_EQ("Head\tHead\tHead\tHead\r\na0\t\t\t\r\nb0\t\t\tb3\r\n", text);
  // Replaced data is a copy of its own.
  std::vector<uint8_t> c = Record(3, "C");
  list.SetItemData(0, c.data());
  EXPECT_EQ(0, memcmp(c.data(), list.GetItemData(0), c.size()));
  // Unlike InsertColumn, this index counts the icon column: index 2 held attribute 101, and 102
  // moves into its place.
  list.DeleteColumn(2);
  EXPECT_EQ(102, list.ColumnAttribute(2));
  list.SetTitle(7, "Node N1");
  EXPECT_STREQ("Node N1", list.GetTitleText());
  EXPECT_EQ(7, list.CurrentView());
  list.DeleteItem(0);
  EXPECT_EQ(1, list.GetItemCount());
  // Clear: no rows, the icon column alone, no title.
  list.Clear();
  EXPECT_EQ(0, list.GetItemCount());
  EXPECT_EQ(1, control.GetColumnCount());
  EXPECT_STREQ("", list.GetTitleText());
  EXPECT_EQ(0, list.CurrentView());
  // The string still holds the earlier export, so the call must replace its content and not append
  // to it.
  list.ExportText(&text);
  EXPECT_EQ("", text) << "the frame makes it one blank";
}

}  // namespace
