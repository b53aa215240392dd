// Tree view objects: building, finding, expanding and deleting items
// through the object, and a tree emptied when its object goes.
#include "pxtest_app.h"
#include "pxtest_dlg.h"
#include "test_treeview_res.h"

#include <string>
#include <vector>

#include "pxdlg.h"
#include "pxlview.h"
#include "pxtree.h"

namespace {

// The parent; accepts edited labels.
class TTreeDlg : public TModelessDlg {
public:
  // The map goes straight to the base class. Most tests leave it null and bind their own tree
  // object to the dialog item, while ControlMapLinksNothing passes a map and lets the dialog make
  // the tree.
  explicit TTreeDlg(TControlMap* map = nullptr)
      : TModelessDlg(MAKEINTRESOURCEA(IDD_TREE), nullptr, map) {}
  int Notify(int id, NMHDR* hdr, long* result) override {
    // The tree sends the ANSI or the wide code depending on the notify format agreed with its
    // parent, so both are taken. The cast to the ANSI record serves both, since only the text
    // pointer is compared with null and the characters are not read.
    if (hdr && (hdr->code == TVN_ENDLABELEDITA || hdr->code == TVN_ENDLABELEDITW)) {
      // A cancelled edit comes without text.
      endsWithText.push_back(((NMTVDISPINFOA*)hdr)->item.pszText != nullptr);
      *result = 1;
      // Returning 1 marks the notification as handled, so that *result travels back to the tree. A
      // nonzero result lets the tree take over the new label; with 0 it would keep the old text
      // and the rename in EditLabelCommitsOrCancels would fail.
      return 1;
    }
    return TModelessDlg::Notify(id, hdr, result);
  }
  // One entry for each label edit that ended, in order: true when a text came with it, false when
  // it was cancelled. The edit test clears it between its two halves.
  std::vector<bool> endsWithText;
};

// Shows the dialog as soon as it exists. Declare it before a TTreeView on the stack: locals go in
// reverse order, so the tree object is then destroyed while its window is still alive and can
// still be emptied.
struct Dlg : ScopedDlg<TTreeDlg> {
  explicit Dlg(TControlMap* map = nullptr) : ScopedDlg<TTreeDlg>(map) {
    ShowWindow(H(), SW_SHOW);
  }
};

// Appends an item and returns its handle, or 0 if the tree refuses. A parent of 0 stands for the
// top level, the same convention as in Children. TVI_LAST keeps siblings in the order of the
// calls, which Sample and the sort test count on.
HTREEITEM Add(TTreeView& tree, HTREEITEM parent, const char* text, LPARAM param = 0) {
  TVINSERTSTRUCTA ins = {};
  ins.hParent = parent ? parent : TVI_ROOT;
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask = TVIF_TEXT | TVIF_PARAM;
  // The record wants a non-const pointer, but inserting just reads the text and the tree makes its
  // own copy. A temporary string, as in EnsureVisibleScrollsToTheItem, therefore needs to live no
  // longer than the call.
  ins.item.pszText = (char*)text;
  ins.item.lParam = param;
  return tree.Insert(&ins);
}

std::string TextOf(TTreeView& tree, HTREEITEM item) {
  char buf[64] = "";
  TVITEMA tv = {};
  tv.mask = TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = buf;
  tv.cchTextMax = sizeof buf;
  if (!tree.GetItem(&tv))
    return "<none>";
  return buf;
}

// Finds an item by its path of names ("A/A2/A2x") with the object's
// navigation alone.
HTREEITEM Find(TTreeView& tree, const std::string& path) {
  // Each round handles one name of the path and one level of the tree. For "A/A2/A2x" start is 0,
  // then 2, then 5, and the names cut out are "A", "A2" and "A2x"; at the last one no slash is
  // found and the rest of the path is taken.
  HTREEITEM item = tree.GetRoot();
  size_t start = 0;
  while (item) {
    size_t slash = path.find('/', start);
    std::string name = path.substr(start, slash == std::string::npos ? std::string::npos
                                                                      : slash - start);
    // Walks along one level until the name fits. Among siblings of the same name the first one
    // wins.
    while (item && TextOf(tree, item) != name)
      item = tree.GetNextSibling(item);
    // Two ends meet here: no sibling had the name, so item is 0, or the last name of the path was
    // found, so item is the answer.
    if (!item || slash == std::string::npos)
      return item;
    start = slash + 1;
    item = tree.GetChild(item);
  }
  // Reached when the tree is empty, or when the path goes on below an item without children, as
  // "A/A1/x" would.
  return 0;
}

// Lists the labels of one level in display order, without going deeper. A parent of 0 lists the
// top level, because GetRoot gives the first top-level item and the others are its siblings.
std::vector<std::string> Children(TTreeView& tree, HTREEITEM parent) {
  std::vector<std::string> names;
  for (HTREEITEM c = parent ? tree.GetChild(parent) : tree.GetRoot(); c;
       c = tree.GetNextSibling(c))
    names.push_back(TextOf(tree, c));
  return names;
}

// A       B
//   A1      B1
//   A2
//     A2x
struct Sample {
  // Parents are inserted before their children, since each child needs its parent's handle. The
  // parameters follow the names, so 121 belongs to A2x. The handles kept here go stale once their
  // items are deleted.
  explicit Sample(TTreeView& tree) {
    a = Add(tree, 0, "A", 1);
    a1 = Add(tree, a, "A1", 11);
    a2 = Add(tree, a, "A2", 12);
    a2x = Add(tree, a2, "A2x", 121);
    b = Add(tree, 0, "B", 2);
    b1 = Add(tree, b, "B1", 21);
  }
  HTREEITEM a, a1, a2, a2x, b, b1;
};

class TreeViewTest : public AppTest {
protected:
  // Loads and registers the tree view window class. This has to happen before a dialog is made
  // from the template, because a dialog with a control of an unknown class normally fails to open.
  void SetUp() override {
    AppTest::SetUp();
    INITCOMMONCONTROLSEX init = {sizeof init, ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&init);
  }
  // Asks the window itself, so that the count can be read after the tree object is gone.
  unsigned WindowCount(HWND wnd) { return (unsigned)SendMessageA(wnd, TVM_GETCOUNT, 0, 0); }
};

TEST_F(TreeViewTest, BindsToTheDialogItem) {
  Dlg d;
  // The dialog already has an item with this id, so the constructor binds to its window at once
  // and no Create call is needed.
  TTreeView tree(&d.dlg, IDC_TREE, 0);
  EXPECT_EQ(tree.Handle(), d.Item(IDC_TREE));
  EXPECT_EQ(TWin::GetWin(d.Item(IDC_TREE)), &tree);
  EXPECT_EQ(tree.GetCount(), 0u);
  EXPECT_EQ(tree.GetRoot(), (HTREEITEM)0);
}

TEST_F(TreeViewTest, CreateWithoutItemMakesARealTreeView) {
  Dlg d;
  // The dialog has no item 990, so the object starts without a window and the style given here is
  // used when Create makes one.
  TTreeView tree(&d.dlg, 990, TVS_HASLINES);
  ASSERT_EQ(tree.Handle(), (HWND)0);
  ASSERT_EQ(tree.Create(), 1);
  char cls[32] = "";
  GetClassNameA(tree.Handle(), cls, sizeof cls);
  EXPECT_STREQ(cls, "SysTreeView32");
  EXPECT_EQ(GetDlgCtrlID(tree.Handle()), 990);
  HTREEITEM item = Add(tree, 0, "only");
  ASSERT_TRUE(item);
  EXPECT_EQ(tree.GetCount(), 1u);
  EXPECT_EQ(tree.GetRoot(), item);
}

TEST_F(TreeViewTest, FindsItemsByTheirRelations) {
  Dlg d;
  TTreeView tree(&d.dlg, IDC_TREE, 0);
  Sample s(tree);
  EXPECT_EQ(tree.GetCount(), 6u);

  // The two misses differ: "C" is found nowhere, while "A/B1" names an item that exists under B,
  // so a search that strayed into another branch would find it.
  struct Case {
    const char* path;
    HTREEITEM want;
  } cases[] = {
      {"A", s.a}, {"A/A1", s.a1}, {"A/A2", s.a2}, {"A/A2/A2x", s.a2x},
      {"B", s.b}, {"B/B1", s.b1}, {"C", 0},       {"A/B1", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Find(tree, c.path), c.want) << c.path;

  EXPECT_EQ(tree.GetParent(s.a2x), s.a2);
  EXPECT_EQ(tree.GetParent(s.a2), s.a);
  // A top-level item answers 0 for its parent, not the TVI_ROOT value that was used to insert it.
  EXPECT_EQ(tree.GetParent(s.a), (HTREEITEM)0);
  EXPECT_EQ(tree.GetPrevSibling(s.a2), s.a1);
  EXPECT_EQ(tree.GetPrevSibling(s.a1), (HTREEITEM)0);
  EXPECT_EQ(tree.GetNextSibling(s.a2), (HTREEITEM)0);
  EXPECT_EQ(tree.GetNextItem(s.a, TVGN_NEXT), s.b);
  EXPECT_EQ(tree.GetChild(s.a1), (HTREEITEM)0);
  // The window's parent object is still there beside the item's parent.
  EXPECT_EQ(tree.TWin::GetParent(), &d.dlg);

  TVITEMA tv = {};
  tv.mask = TVIF_PARAM;
  tv.hItem = s.a2x;
  ASSERT_TRUE(tree.GetItem(&tv));
  EXPECT_EQ(tv.lParam, 121);
}

TEST_F(TreeViewTest, ExpandShowsAndHidesChildren) {
  Dlg d;
  TTreeView tree(&d.dlg, IDC_TREE, 0);
  Sample s(tree);
  // New items start collapsed, so the visible order is just A, B although the tree holds six
  // items.
  EXPECT_EQ(tree.GetFirstVisible(), s.a);
  EXPECT_EQ(tree.GetNextVisible(s.a), s.b);
  EXPECT_EQ(tree.GetVisibleCount() > 2, true);

  // A collapsed item's child has no rectangle.
  TRect r;
  EXPECT_EQ(tree.GetItemRect(s.a1, &r, 0), 0);
  EXPECT_EQ(tree.GetItemRect(s.a2x, &r, 1), 0);

  EXPECT_TRUE(tree.Expand(s.a, TVE_EXPAND));
  TVITEMA tv = {};
  tv.mask = TVIF_STATE;
  tv.hItem = s.a;
  tv.stateMask = TVIS_EXPANDED;
  tree.GetItem(&tv);
  EXPECT_TRUE(tv.state & TVIS_EXPANDED);
  // With A open and A2 still closed the visible order is A, A1, A2, B. That is why the step after
  // A2 leads to B and not to A2x.
  EXPECT_EQ(tree.GetNextVisible(s.a), s.a1);
  EXPECT_EQ(tree.GetNextVisible(s.a2), s.b);
  EXPECT_EQ(tree.GetPrevVisible(s.a1), s.a);
  TRect ra, ra1;
  ASSERT_NE(tree.GetItemRect(s.a, &ra, 0), 0);
  ASSERT_NE(tree.GetItemRect(s.a1, &ra1, 0), 0);
  // A1 must start at or below the end of A's row, but less than one row further. With a row 16
  // high, A covers 0 to 16 and A1 may start at 16 to 31.
  EXPECT_GE(ra1.top, ra.bottom);
  EXPECT_LT(ra1.top, ra.bottom + ra.Height());
  // Still hidden one level further down.
  EXPECT_EQ(tree.GetItemRect(s.a2x, &r, 0), 0);

  EXPECT_TRUE(tree.Expand(s.a, TVE_COLLAPSE));
  EXPECT_EQ(tree.GetNextVisible(s.a), s.b);
  EXPECT_EQ(tree.GetItemRect(s.a1, &r, 0), 0);
  // The toggle starts from the collapsed state left by the call above, so it has to open A again.
  tree.Expand(s.a, TVE_TOGGLE);
  EXPECT_EQ(tree.GetNextVisible(s.a), s.a1);
}

TEST_F(TreeViewTest, ItemRectOfTheTextOnly) {
  Dlg d;
  TTreeView tree(&d.dlg, IDC_TREE, 0);
  Sample s(tree);
  // A1 has a rectangle only while A is open. The last argument of GetItemRect chooses between the
  // whole row (0) and the label alone (1).
  tree.Expand(s.a, TVE_EXPAND);
  TRect line, text;
  ASSERT_NE(tree.GetItemRect(s.a1, &line, 0), 0);
  ASSERT_NE(tree.GetItemRect(s.a1, &text, 1), 0);
  EXPECT_EQ(line.left, 0);
  EXPECT_GT(text.left, line.left);
  EXPECT_LT(text.Width(), line.Width());
  EXPECT_EQ(text.top, line.top);
  // An item nested deeper starts its text further right.
  tree.Expand(s.a2, TVE_EXPAND);
  TRect deeper;
  ASSERT_NE(tree.GetItemRect(s.a2x, &deeper, 1), 0);
  EXPECT_GT(deeper.left, text.left);
}

TEST_F(TreeViewTest, DeleteRemovesTheSubtree) {
  Dlg d;
  TTreeView tree(&d.dlg, IDC_TREE, 0);
  Sample s(tree);
  // Deleting A2 takes A2x with it, so 6 items become 4: A, A1, B and B1. From here on s.a2 and
  // s.a2x are stale, and the check below searches by name instead.
  EXPECT_TRUE(tree.Delete(s.a2));
  EXPECT_EQ(tree.GetCount(), 4u);
  EXPECT_EQ(Children(tree, s.a), std::vector<std::string>({"A1"}));
  EXPECT_EQ(Find(tree, "A/A2/A2x"), (HTREEITEM)0);
  EXPECT_TRUE(tree.Delete(s.b));
  EXPECT_EQ(Children(tree, 0), std::vector<std::string>({"A"}));
  EXPECT_TRUE(tree.DeleteAllItems());
  EXPECT_EQ(tree.GetCount(), 0u);
  EXPECT_EQ(tree.GetRoot(), (HTREEITEM)0);
  // Nothing left to delete.
  tree.DeleteAllItems();
  EXPECT_EQ(tree.GetCount(), 0u);
}

TEST_F(TreeViewTest, DestroyingTheObjectEmptiesTheLivingWindow) {
  Dlg d;
  // The handle is kept apart because the checks after the block run without a tree object. The
  // dialog outlives the block, so the window does too.
  HWND wnd = d.Item(IDC_TREE);
  {
    TTreeView tree(&d.dlg, IDC_TREE, 0);
    Sample s(tree);
    ASSERT_EQ(WindowCount(wnd), 6u);
  }
  EXPECT_TRUE(IsWindow(wnd));
  // The object's destructor deletes the items and releases the window but does not destroy it.
  EXPECT_EQ(WindowCount(wnd), 0u);
  EXPECT_EQ(TWin::GetWin(wnd), (TWin*)0);
  // The window still works without its object.
  TVINSERTSTRUCTA ins = {};
  ins.hParent = TVI_ROOT;
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask = TVIF_TEXT;
  ins.item.pszText = (char*)"again";
  EXPECT_TRUE(SendMessageA(wnd, TVM_INSERTITEMA, 0, (LPARAM)&ins));
  EXPECT_EQ(WindowCount(wnd), 1u);
}

// Tells when it goes.
class TFlagTree : public TTreeView {
public:
  TFlagTree(TWin* parent, int id, bool* goneFlag) : TTreeView(parent, id, 0), gone(goneFlag) {}
  ~TFlagTree() override { *gone = true; }
  bool* gone;
};

TEST_F(TreeViewTest, ObjectMadeWithNewGoesWithItsWindow) {
  // Declared outside the block because the destructor writes to it while the dialog is being torn
  // down, and it is read after that.
  bool gone = false;
  {
    Dlg d;
    // There is no delete in this test: an object made with new deletes itself when its window
    // goes, and a second delete would free it twice.
    TFlagTree* tree = new TFlagTree(&d.dlg, IDC_TREE, &gone);
    ASSERT_EQ(tree->Handle(), d.Item(IDC_TREE));
    EXPECT_TRUE(tree->IsAutoDelete());
    Sample s(*tree);
    EXPECT_FALSE(gone);
  }
  EXPECT_TRUE(gone);
}

TEST_F(TreeViewTest, SelectionAndDropTarget) {
  Dlg d;
  TTreeView tree(&d.dlg, IDC_TREE, 0);
  Sample s(tree);
  EXPECT_EQ(tree.GetSelection(), (HTREEITEM)0);
  EXPECT_TRUE(tree.SelectItem(s.b));
  EXPECT_EQ(tree.GetSelection(), s.b);
  // Selecting a hidden item shows it.
  EXPECT_TRUE(tree.SelectItem(s.a2x));
  EXPECT_EQ(tree.GetSelection(), s.a2x);
  TRect r;
  EXPECT_NE(tree.GetItemRect(s.a2x, &r, 0), 0);

  EXPECT_EQ(tree.GetDropHilight(), (HTREEITEM)0);
  // The drop highlight is kept apart from the selection: A1 is marked while A2x stays selected,
  // and a target of 0 takes the mark away.
  EXPECT_TRUE(tree.SelectDropTarget(s.a1));
  EXPECT_EQ(tree.GetDropHilight(), s.a1);
  EXPECT_EQ(tree.GetSelection(), s.a2x);
  tree.SelectDropTarget(0);
  EXPECT_EQ(tree.GetDropHilight(), (HTREEITEM)0);

  EXPECT_TRUE(tree.SelectSetFirstVisible(s.a));
  EXPECT_EQ(tree.GetFirstVisible(), s.a);
}

TEST_F(TreeViewTest, EnsureVisibleScrollsToTheItem) {
  Dlg d;
  TTreeView tree(&d.dlg, IDC_TREE, 0);
  std::vector<HTREEITEM> items;
  // Sixty rows are meant to be more than the window can show. The assertions on the visible count
  // check this, since without overflow nothing would scroll and the later checks would mean
  // nothing.
  for (int i = 0; i < 60; i++)
    items.push_back(Add(tree, 0, ("n" + std::to_string(i)).c_str(), i));
  unsigned visible = tree.GetVisibleCount();
  ASSERT_GT(visible, 0u);
  ASSERT_LT(visible, 60u);
  EXPECT_EQ(tree.GetFirstVisible(), items[0]);
  tree.EnsureVisible(items[59]);
  EXPECT_NE(tree.GetFirstVisible(), items[0]);
  TRect r;
  ASSERT_NE(tree.GetItemRect(items[59], &r, 0), 0);
  EXPECT_LE(r.bottom, tree.ClientRect().bottom);
  // An item can stand at the top only if enough rows follow to fill the window. Fifty rows, 10 to
  // 59, are there for this.
  EXPECT_TRUE(tree.SelectSetFirstVisible(items[10]));
  EXPECT_EQ(tree.GetFirstVisible(), items[10]);
}

TEST_F(TreeViewTest, ItemRecordsIndentAndSearchString) {
  Dlg d;
  TTreeView tree(&d.dlg, IDC_TREE, 0);
  Sample s(tree);
  TVITEMA tv = {};
  tv.mask = TVIF_TEXT | TVIF_PARAM;
  tv.hItem = s.b1;
  tv.pszText = (char*)"Bee one";
  tv.lParam = 777;
  EXPECT_TRUE(tree.SetItem(&tv));
  EXPECT_EQ(TextOf(tree, s.b1), "Bee one");
  tv.mask = TVIF_PARAM;
  // Cleared first, so that the 777 read back must come from the tree and not from the record used
  // to set it.
  tv.lParam = 0;
  tree.GetItem(&tv);
  EXPECT_EQ(tv.lParam, 777);

  tree.SetIndent(31);
  EXPECT_EQ(tree.GetIndent(), 31u);

  char search[32] = "x";
  // No incremental search is under way, so the length returned is 0.
  EXPECT_EQ(tree.GetISearchString(search), 0);
}

// Orders by item parameter, times the direction given.
int CALLBACK ByParam(LPARAM a, LPARAM b, LPARAM direction) { return (int)((a - b) * direction); }

TEST_F(TreeViewTest, SortChildrenByTextAndByCallback) {
  Dlg d;
  TTreeView tree(&d.dlg, IDC_TREE, 0);
  HTREEITEM p = Add(tree, 0, "P");
  // Neither the names nor the parameters are inserted in order, so both sorts have something to
  // move. Apple's children go in as z, y to show whether a sort reaches below the level asked for.
  Add(tree, p, "cherry", 2);
  HTREEITEM apple = Add(tree, p, "apple", 3);
  Add(tree, p, "banana", 1);
  Add(tree, apple, "z", 0);
  Add(tree, apple, "y", 0);
  EXPECT_TRUE(tree.SortChildren(p, 0));
  EXPECT_EQ(Children(tree, p), std::vector<std::string>({"apple", "banana", "cherry"}));
  // Not recursive: the grandchildren keep their order.
  EXPECT_EQ(Children(tree, apple), std::vector<std::string>({"z", "y"}));

  TVSORTCB sort = {};
  sort.hParent = p;
  sort.lpfnCompare = ByParam;
  sort.lParam = -1;  // by parameter, descending
  // The callback gets the item parameters and the direction -1. For apple (3) and cherry (2) it
  // gives (3 - 2) * -1 = -1, so apple comes first; the whole order is 3, 2, 1.
  EXPECT_TRUE(tree.SortChildrenCB(&sort, 0));
  EXPECT_EQ(Children(tree, p), std::vector<std::string>({"apple", "cherry", "banana"}));
}

TEST_F(TreeViewTest, HitTestFindsTheItemUnderAPoint) {
  Dlg d;
  TTreeView tree(&d.dlg, IDC_TREE, 0);
  Sample s(tree);
  TRect text;
  ASSERT_NE(tree.GetItemRect(s.b, &text, 1), 0);
  TVHITTESTINFO hit = {};
  hit.pt.x = (text.left + text.right) / 2;
  hit.pt.y = (text.top + text.bottom) / 2;
  EXPECT_EQ(tree.HitTest(&hit), s.b);
  EXPECT_EQ(hit.hItem, s.b);
  EXPECT_TRUE(hit.flags & TVHT_ONITEMLABEL);
  // Just the rows of A and B are showing, so a point two pixels above the lower edge lies under
  // the last row and hits no item.
  hit.pt.y = tree.ClientRect().bottom - 2;
  EXPECT_EQ(tree.HitTest(&hit), (HTREEITEM)0);
}

TEST_F(TreeViewTest, EditLabelCommitsOrCancels) {
  Dlg d;
  TTreeView tree(&d.dlg, IDC_TREE, 0);
  Sample s(tree);
  // The tree must have the focus before a label edit is started.
  tree.SetFocus();
  HWND edit = tree.EditLabel(s.a);
  ASSERT_TRUE(edit);
  EXPECT_EQ(tree.GetEditControl(), edit);
  SetWindowTextA(edit, "renamed");
  // The argument 0 commits and 1 cancels. Committing asks the parent first, and TTreeDlg accepts,
  // so the item takes the text typed into the edit control.
  EXPECT_TRUE(tree.EndEditLabelNow(0));
  EXPECT_EQ(TextOf(tree, s.a), "renamed");
  EXPECT_EQ(tree.GetEditControl(), (HWND)0);
  ASSERT_FALSE(d.dlg.endsWithText.empty());
  EXPECT_TRUE(d.dlg.endsWithText[0]);

  // Cancelled: the parent hears of the end without a new text. (Some
  // trees then commit anyway when the hidden edit loses the focus.)
  d.dlg.endsWithText.clear();
  edit = tree.EditLabel(s.b);
  ASSERT_TRUE(edit);
  SetWindowTextA(edit, "dropped");
  // Just the first record of this second edit is checked below, because a commit that follows the
  // cancel would add another one.
  tree.EndEditLabelNow(1);
  ASSERT_FALSE(d.dlg.endsWithText.empty());
  EXPECT_FALSE(d.dlg.endsWithText[0]);
  EXPECT_EQ(tree.GetEditControl(), (HWND)0);
  EXPECT_FALSE(IsWindow(edit));
}

TEST_F(TreeViewTest, ImageListsAndDragImage) {
  Dlg d;
  TTreeView tree(&d.dlg, IDC_TREE, 0);
  Sample s(tree);
  TImageList images(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
  ASSERT_EQ(images.AddIcon(::LoadIconA(0, (LPCSTR)IDI_APPLICATION)), 0);
  EXPECT_EQ(tree.GetImageList(TVSIL_NORMAL), (HIMAGELIST)0);
  tree.SetImageList(images, TVSIL_NORMAL);
  EXPECT_EQ(tree.GetImageList(TVSIL_NORMAL), images.Handle());
  EXPECT_EQ(tree.GetImageList(TVSIL_STATE), (HIMAGELIST)0);
  // The drag image is built from the item's label and its picture, so the tree needs its normal
  // image list set before this call.
  HIMAGELIST drag = tree.CreateDragImage(s.b);
  ASSERT_TRUE(drag);
  int cx = 0, cy = 0;
  EXPECT_TRUE(ImageList_GetIconSize(drag, &cx, &cy));
  EXPECT_GT(cx, 0);
  EXPECT_GT(cy, 0);
  // The drag image is a new list that belongs to the caller, unlike the list set on the tree,
  // which stays with the images object.
  ImageList_Destroy(drag);
  // The tree must not keep the list that the object destroys.
  tree.SetImageList(0, TVSIL_NORMAL);
}

TEST_F(TreeViewTest, ControlMapLinksNothing) {
  int value = 42;
  // The first entry ties the id to a variable, its size and a function that makes the control; the
  // entry with id 0 ends the map. The tree is made with new, so it goes with its window.
  TControlMap map[] = {
      {IDC_TREE, &value, (int)sizeof value,
       [](TWin* parent, int id) -> TControl* { return new TTreeView(parent, id, 0); }, nullptr},
      {0, nullptr, 0, nullptr, nullptr},
  };
  Dlg d(map);
  ASSERT_TRUE(map[0].control);
  TTreeView* tree = static_cast<TTreeView*>(map[0].control);
  EXPECT_EQ(tree->Handle(), d.Item(IDC_TREE));
  Add(*tree, 0, "item");
  // A tree has no single value to exchange, so neither direction may change the variable or the
  // items, although the map names a variable for it.
  EXPECT_EQ(d.dlg.GetData(), 0);
  d.dlg.SetData();
  EXPECT_EQ(value, 42);
  EXPECT_EQ(tree->GetCount(), 1u);
}

}  // namespace
