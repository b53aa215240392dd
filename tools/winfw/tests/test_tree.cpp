// The tree control keeps its items' texts, images, states and data, walks
// parents, children and siblings, hit-tests and sorts by a callback; the
// tree view fills its client area with it and gets its expansion and
// selection notifications in its own map.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "winfw.h"

namespace {

// Tests a tree control alone and inside a view that owns it. This view adds styles through
// TreeStyle, and its message map catches the control's expansion and selection notifications,
// writing them to seen in order of arrival. TTreeWindow builds the owner window and the view for
// each test, and the tests reach the control through GetTreeCtrl. They cover item data and order,
// sorting, refused expansion, hit-testing and later style changes.
class TTestTree : public CTreeView {
 public:
  std::vector<std::string> seen;
  BOOL refuseExpand = FALSE;

 protected:
  DWORD TreeStyle() const override {
    // Adds to the base styles, so what CTreeView itself asks for is kept.
    return CTreeView::TreeStyle() | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
  }
  void OnExpanding(NMHDR* header, LRESULT* result) {
    NMTREEVIEWA* info = (NMTREEVIEWA*)header;
    // The text is copied at once, since the item may be gone when the test compares.
    seen.push_back("expanding " + std::string(GetTreeCtrl().GetItemText(info->itemNew.hItem)));
    *result = refuseExpand;
  }
  void OnSelChanged(NMHDR* header, LRESULT*) {
    NMTREEVIEWA* info = (NMTREEVIEWA*)header;
    seen.push_back("selected " + std::string(GetTreeCtrl().GetItemText(info->itemNew.hItem)));
  }
  DECLARE_MESSAGE_MAP()
};

// Both entries are bound to kTreeId, the id the view gives its tree; a notification from another
// id would not get here.
BEGIN_MESSAGE_MAP(TTestTree, CTreeView)
ON_NOTIFY(TVN_ITEMEXPANDINGA, kTreeId, OnExpanding)
ON_NOTIFY(TVN_SELCHANGEDA, kTreeId, OnSelChanged)
END_MESSAGE_MAP()

int CALLBACK ByData(LPARAM a, LPARAM b, LPARAM descending) {
  // Plain subtraction is enough for the small item data used here. The third argument is the
  // lParam of the sort request: with 5 and 2 the order is 3 when it is 0 and -3 otherwise.
  int order = (int)a - (int)b;
  return descending ? -order : order;
}

std::vector<std::string> Children(CTreeCtrl& tree, HTREEITEM parent) {
  std::vector<std::string> texts;
  // A null parent means the top level: the walk starts at the root item and follows the siblings
  // until there is none.
  for (HTREEITEM at = parent ? tree.GetChildItem(parent) : tree.GetRootItem(); at; at = tree.GetNextSiblingItem(at))
    texts.push_back(std::string(tree.GetItemText(at)));
  return texts;
}

// An owner window with the view in it, 300 by 400 pixels, visible so that the layout is real.
// Ending the owner's window takes the child windows with it, so the view needs no call of its own.
struct TTreeWindow {
  CWnd owner;
  TTestTree view;
  TTreeWindow() {
    InitCommonControls();
    RECT area = {0, 0, 300, 400};
    owner.CreateEx(0, nullptr, "tree test", WS_POPUP | WS_VISIBLE, area, nullptr, 0);
    view.CreateView(&owner, 0xE900, area);
  }
  ~TTreeWindow() { owner.DestroyWindow(); }
};

TEST(TreeCtrl, ItemsAndTheirParts) {
  TTreeWindow w;
  CTreeCtrl& tree = w.view.GetTreeCtrl();
  ASSERT_TRUE(tree.m_hWnd);
  RECT view, control;
  w.view.GetClientRect(&view);
  tree.GetWindowRect(&control);
  // A client rectangle starts at 0, 0, so its right and bottom are the size that the control's
  // window must match.
  EXPECT_EQ(view.right, control.right - control.left);
  EXPECT_EQ(view.bottom, control.bottom - control.top);

  // Inserts with image 3, selected image 4, the cut state and data 77. The call has no argument
  // for the child count, though the mask names it, so SetItem supplies it next.
  HTREEITEM top = tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE |
                                      TVIF_CHILDREN,
                                  "top", 3, 4, TVIS_CUT, TVIS_CUT, 77, TVI_ROOT, TVI_LAST);
  ASSERT_TRUE(top);
  TVITEMA children = {};
  children.mask = TVIF_CHILDREN;
  children.hItem = top;
  children.cChildren = 1;
  tree.SetItem(&children);
  // The short form adds at the top level behind "top", as the sibling checks below expect.
  HTREEITEM second = tree.InsertItem("second", 1, 2);
  HTREEITEM a = tree.InsertItem("a", top);
  HTREEITEM b = tree.InsertItem("b", top);
  EXPECT_EQ(4u, tree.GetCount());
  EXPECT_EQ(top, tree.GetRootItem());
  EXPECT_EQ(second, tree.GetNextSiblingItem(top));
  EXPECT_EQ(top, tree.GetPrevSiblingItem(second));
  EXPECT_EQ(a, tree.GetChildItem(top));
  EXPECT_EQ(b, tree.GetNextSiblingItem(a));
  EXPECT_EQ(top, tree.GetParentItem(b));
  EXPECT_EQ(nullptr, tree.GetParentItem(top));
  EXPECT_EQ(77u, tree.GetItemData(top));
  int image = 0, selected = 0;
  ASSERT_TRUE(tree.GetItemImage(top, image, selected));
  EXPECT_EQ(3, image);
  EXPECT_EQ(4, selected);
  // The second argument is a mask: the answer holds just the bits asked for.
  EXPECT_EQ((UINT)TVIS_CUT, tree.GetItemState(top, TVIS_CUT));
  EXPECT_TRUE(tree.ItemHasChildren(top));
  EXPECT_FALSE(tree.ItemHasChildren(second));
  // A button before any child is there: the children count alone.
  ASSERT_TRUE(tree.SetItemChildren(second, 1));
  EXPECT_TRUE(tree.ItemHasChildren(second));

  // A text of 200 characters shows that reading one back does not cut it short.
  ASSERT_TRUE(tree.SetItemText(a, std::string(200, 'x').c_str()));
  EXPECT_EQ(std::string(200, 'x'), std::string(tree.GetItemText(a)));
  // The data become the sort keys: b with 2 comes before a with 5, the reverse of the order of
  // insertion.
  tree.SetItemData(a, 5);
  tree.SetItemData(b, 2);
  tree.SetItemImage(b, 7, 7);
  // The new state 0 under the mask TVIS_CUT clears that one bit and leaves the others.
  tree.SetItemState(top, 0, TVIS_CUT);
  EXPECT_EQ(0u, tree.GetItemState(top, TVIS_CUT));
  ASSERT_TRUE(tree.GetItemImage(b, image, selected));
  EXPECT_EQ(7, selected);

  // Sorts the direct children of top. ByData gets the 0 as its third argument and orders
  // ascending; the second run passes 1 and turns the order round.
  TVSORTCB sort = {top, ByData, 0};
  ASSERT_TRUE(tree.SortChildrenCB(&sort));
  EXPECT_EQ(b, tree.GetChildItem(top));
  sort.lParam = 1;
  tree.SortChildrenCB(&sort);
  EXPECT_EQ(a, tree.GetChildItem(top));

  ASSERT_TRUE(tree.DeleteItem(a));
  EXPECT_EQ((std::vector<std::string>{"b"}), Children(tree, top));
  ASSERT_TRUE(tree.DeleteAllItems());
  EXPECT_EQ(0u, tree.GetCount());
  EXPECT_EQ(nullptr, tree.GetRootItem());
}

TEST(TreeView, NotificationsReachTheView) {
  TTreeWindow w;
  CTreeCtrl& tree = w.view.GetTreeCtrl();
  HTREEITEM top = tree.InsertItem("top");
  tree.InsertItem("child", top);
  HTREEITEM other = tree.InsertItem("other");

  // Items made afresh matter here: the control announces an expansion made by message just the
  // first time an item is opened.
  ASSERT_TRUE(tree.Expand(top, TVE_EXPAND));
  EXPECT_TRUE(tree.GetItemState(top, TVIS_EXPANDED) & TVIS_EXPANDED);
  // "other" cannot be expanded yet, so this adds a selection entry and nothing else.
  ASSERT_TRUE(tree.SelectItem(other));
  EXPECT_EQ(other, tree.GetSelectedItem());
  // A refused expansion leaves the item closed; one with a button and no
  // children yet is asked too, so that its children can be loaded then.
  ASSERT_TRUE(tree.SetItemChildren(other, 1));
  w.view.refuseExpand = TRUE;
  tree.Expand(other, TVE_EXPAND);
  EXPECT_FALSE(tree.GetItemState(other, TVIS_EXPANDED) & TVIS_EXPANDED);
  // Compared before the selection is cleared below, so the record covers these three actions.
  EXPECT_EQ((std::vector<std::string>{"expanding top", "selected other", "expanding other"}), w.view.seen);
  ASSERT_TRUE(tree.SelectItem(nullptr));
  EXPECT_EQ(nullptr, tree.GetSelectedItem());
}

TEST(TreeCtrl, HitTestsAndRectangles) {
  TTreeWindow w;
  CTreeCtrl& tree = w.view.GetTreeCtrl();
  HTREEITEM first = tree.InsertItem("first");
  HTREEITEM second = tree.InsertItem("second");
  RECT label, row;
  // TRUE asks for the rectangle of the text, FALSE for that of the whole row.
  ASSERT_TRUE(tree.GetItemRect(second, &label, TRUE));
  ASSERT_TRUE(tree.GetItemRect(second, &row, FALSE));
  EXPECT_LT(label.left, label.right);
  EXPECT_LE(row.left, label.left);
  // The middle of the text, so that small font differences do not matter.
  POINT at = {(label.left + label.right) / 2, (label.top + label.bottom) / 2};
  UINT flags = 0;
  EXPECT_EQ(second, tree.HitTest(at, &flags));
  EXPECT_TRUE(flags & TVHT_ONITEMLABEL);
  // Still on the same row, but past its text: the item is found all the same, and the flags tell
  // the two cases apart.
  at.x = label.right + 20;
  EXPECT_EQ(second, tree.HitTest(at, &flags));
  EXPECT_TRUE(flags & TVHT_ONITEMRIGHT);
  // Two rows end far above y = 390 in a tree 400 pixels high, so this point lies on the empty
  // part.
  at = {10, 390};
  EXPECT_EQ(nullptr, tree.HitTest(at, &flags));
  EXPECT_TRUE(flags & TVHT_NOWHERE);
  // EnsureVisible answers TRUE when it had to scroll, so a FALSE is accepted as long as the item
  // is the first one in view.
  EXPECT_TRUE(tree.EnsureVisible(first) || tree.GetFirstVisibleItem() == first);
  EXPECT_GT(tree.GetItemHeight(), 0);

  CImageList images;
  // The return value is the list set before; there was none.
  EXPECT_EQ(nullptr, tree.SetImageList(&images, TVSIL_NORMAL));
  // Styles changed after creation reach the control.
  w.view.ModifyTreeStyle(TVS_HASLINES, TVS_CHECKBOXES);
  EXPECT_FALSE(tree.GetStyle() & TVS_HASLINES);
  EXPECT_TRUE(tree.GetStyle() & TVS_CHECKBOXES);
}

}  // namespace
