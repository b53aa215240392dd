// The static splitter stacks its panes at their heights, the last taking
// the rest, and a dragged bar resizes the pane above it down to its
// minimum; a list control's callback rows show the owner's texts; the
// list view holds its control; an image list made of icons keeps their places.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>


#include "winfw.h"

namespace {

int Height(CWnd* pane) {
  RECT rect;
  pane->GetWindowRect(&rect);
  return rect.bottom - rect.top;
}

TEST(Splitter, StacksAndDragsItsPanes) {
  InitCommonControls();
  CWnd owner;
  RECT area = {0, 0, 300, 400};
  ASSERT_TRUE(owner.CreateEx(0, nullptr, "splitter test", WS_POPUP, area, nullptr, 0));
  CSplitterWnd splitter;
  ASSERT_TRUE(splitter.CreateStatic(&owner, 3, 1));
  CView views[3];
  for (int row = 0; row < 3; ++row) ASSERT_TRUE(splitter.CreateView(row, 0, &views[row], SIZE{300, 100}));
  splitter.MoveWindow(0, 0, 300, 400);
  EXPECT_EQ(splitter.IdFromRowCol(2, 0), (UINT)views[2].GetDlgCtrlID());
  EXPECT_EQ(&views[1], splitter.GetPane(1, 0));
  EXPECT_EQ(nullptr, splitter.GetPane(3, 0));
  EXPECT_EQ(100, Height(&views[0]));
  EXPECT_EQ(100, Height(&views[1]));
  EXPECT_EQ(400 - 200 - 2 * CSplitterWnd::kBar, Height(&views[2]));

  struct Case {
    int grab, to;  // y of the mouse on the bar and where it is let go
    int first, second;
  } cases[] = {
      {103, 150, 150, 100},  // the first bar down
      {150 + 6 + 100 + 2, 300, 150, 144},  // the second bar
      {152, 5, 20, 144},  // not below the first pane's minimum
      {70, 300, 20, 144},  // a press on a pane is no drag
  };
  splitter.SetRowInfo(0, 100, 20);
  for (const Case& c : cases) {
    splitter.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, c.grab));
    splitter.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, c.to));
    splitter.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, c.to));
    EXPECT_EQ(c.first, Height(&views[0])) << c.grab << " to " << c.to;
    EXPECT_EQ(c.second, Height(&views[1])) << c.grab << " to " << c.to;
  }
  owner.DestroyWindow();
}

int Width(CWnd* pane) {
  RECT rect;
  pane->GetWindowRect(&rect);
  return rect.right - rect.left;
}

// Columns side by side at their widths, the last taking the rest; the
// bar between them drags down to the left column's minimum.
TEST(Splitter, ColumnsAtTheirWidths) {
  InitCommonControls();
  CWnd owner;
  RECT area = {0, 0, 306, 200};
  ASSERT_TRUE(owner.CreateEx(0, nullptr, "splitter test", WS_POPUP, area, nullptr, 0));
  CSplitterWnd splitter;
  ASSERT_TRUE(splitter.CreateStatic(&owner, 1, 2));
  CView views[2];
  ASSERT_TRUE(splitter.CreateView(0, 0, &views[0], SIZE{100, 200}));
  ASSERT_TRUE(splitter.CreateView(0, 1, &views[1], SIZE{200, 200}));
  splitter.MoveWindow(0, 0, 306, 200);
  EXPECT_EQ(splitter.IdFromRowCol(0, 1), (UINT)views[1].GetDlgCtrlID());
  EXPECT_EQ(100, Width(&views[0]));
  EXPECT_EQ(306 - 100 - CSplitterWnd::kBar, Width(&views[1]));
  EXPECT_EQ(200, Height(&views[1]));
  // 7:3, as a frame sets it from its own width.
  splitter.SetColumnInfo(0, 210, 40);
  splitter.RecalcLayout();
  EXPECT_EQ(210, Width(&views[0]));
  EXPECT_EQ(90, Width(&views[1]));
  int current = 0, minimum = 0;
  splitter.GetColumnInfo(0, current, minimum);
  EXPECT_EQ(210, current);
  EXPECT_EQ(40, minimum);

  struct Case {
    int grab, to;  // x of the mouse on the bar and where it is let go
    int left;
  } cases[] = {
      {212, 150, 150},  // the bar to the left
      {152, 10, 40},  // not below the minimum
      {100, 200, 40},  // a press on a pane is no drag
  };
  for (const Case& c : cases) {
    splitter.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.grab, 50));
    splitter.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(c.to, 50));
    splitter.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(c.to, 50));
    EXPECT_EQ(c.left, Width(&views[0])) << c.grab << " to " << c.to;
    EXPECT_EQ(306 - c.left - CSplitterWnd::kBar, Width(&views[1])) << c.grab << " to " << c.to;
  }
  owner.DestroyWindow();
}

// Texts the control asks for come from its owner on demand.
class TOwner : public CWnd {
 public:
  CListCtrl list;
  int asked = 0;

 protected:
  void OnDispInfo(NMHDR* header, LRESULT* result) {
    NMLVDISPINFOA* info = (NMLVDISPINFOA*)header;
    ++asked;
    wsprintfA(text, "row %d col %d", info->item.iItem, info->item.iSubItem);
    info->item.pszText = text;
    *result = 0;
  }
  DECLARE_MESSAGE_MAP()
  char text[64] = "";
};

BEGIN_MESSAGE_MAP(TOwner, CWnd)
ON_NOTIFY(LVN_GETDISPINFOA, 77, OnDispInfo)
END_MESSAGE_MAP()

TEST(ListCtrl, CallbackRows) {
  InitCommonControls();
  TOwner owner;
  RECT area = {0, 0, 300, 200};
  ASSERT_TRUE(owner.CreateEx(0, nullptr, "list test", WS_POPUP, area, nullptr, 0));
  ASSERT_TRUE(owner.list.Create(WS_VISIBLE | LVS_REPORT, area, &owner, 77));
  owner.list.InsertColumn(0, "A", LVCFMT_LEFT, 50);
  owner.list.InsertColumn(1, "B", LVCFMT_LEFT, 50);
  EXPECT_EQ(2, owner.list.GetColumnCount());
  EXPECT_STREQ("B", owner.list.GetColumnHeading(1));
  EXPECT_STREQ("", owner.list.GetColumnHeading(2)) << "no such column";
  for (int i = 0; i < 2; ++i) {
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = i;
    item.pszText = LPSTR_TEXTCALLBACKA;
    item.lParam = 40 + i;
    ASSERT_EQ(i, owner.list.InsertItem(&item));
  }
  EXPECT_STREQ("row 1 col 1", owner.list.GetItemText(1, 1));
  EXPECT_EQ(41u, owner.list.GetItemData(1));
  EXPECT_GT(owner.asked, 0);
  owner.list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(1u, owner.list.GetSelectedCount());
  EXPECT_EQ(1, owner.list.GetNextItem(-1, LVNI_SELECTED));
  owner.DestroyWindow();
}

}  // namespace

namespace {

class TTestList : public CListView {
 public:
  std::vector<int> clicked;

 protected:
  void OnColumnClick(NMHDR* header, LRESULT*) { clicked.push_back(((NMLISTVIEW*)header)->iSubItem); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TTestList, CListView)
ON_NOTIFY(LVN_COLUMNCLICK, kListId, OnColumnClick)
END_MESSAGE_MAP()

}  // namespace

// The list view's control fills its client area, follows its size and
// sends its notifications to the view's map.
TEST(ListView, TheControlFillsTheViewAndNotifiesIt) {
  InitCommonControls();
  CWnd owner;
  RECT area = {0, 0, 300, 200};
  ASSERT_TRUE(owner.CreateEx(0, nullptr, "list view test", WS_POPUP | WS_VISIBLE, area, nullptr, 0));
  TTestList view;
  ASSERT_TRUE(view.CreateView(&owner, 0xE900, area));
  CListCtrl& list = view.GetListCtrl();
  ASSERT_NE(nullptr, list.m_hWnd);
  EXPECT_EQ(LVS_REPORT, list.GetStyle() & LVS_TYPEMASK);
  view.MoveWindow(0, 0, 250, 150);
  RECT inner;
  list.GetClientRect(&inner);
  RECT outer;
  ::GetWindowRect(list.m_hWnd, &outer);
  EXPECT_EQ(250, outer.right - outer.left);
  EXPECT_EQ(150, outer.bottom - outer.top);
  list.InsertColumn(0, "Name", LVCFMT_LEFT, 80);
  list.InsertColumn(1, "Type", LVCFMT_LEFT, 80);
  // The header's left click arrives as the control's column click.
  NMLISTVIEW click = {};
  click.hdr.hwndFrom = list.m_hWnd;
  click.hdr.idFrom = CListView::kListId;
  click.hdr.code = LVN_COLUMNCLICK;
  click.iItem = -1;
  click.iSubItem = 1;
  view.SendMessage(WM_NOTIFY, CListView::kListId, (LPARAM)&click);
  EXPECT_EQ(std::vector<int>({1}), view.clicked);
  owner.DestroyWindow();
}

// An icon the module lacks still takes its place, so that the images stay
// at the positions of their ids.
TEST(ImageList, FromIconsKeepsEveryPosition) {
  const UINT missing[] = {31001, 31002, 31003};
  CImageList small, large;
  ASSERT_TRUE(small.CreateFromIcons(missing, 3, 16));
  EXPECT_EQ(3, small.GetImageCount());
  ASSERT_TRUE(large.CreateFromIcons(missing, 2, 32));
  EXPECT_EQ(2, large.GetImageCount());
  int cx = 0, cy = 0;
  ImageList_GetIconSize(large.m_hImageList, &cx, &cy);
  EXPECT_EQ(32, cx);
}
