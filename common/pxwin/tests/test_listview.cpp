// List views, header controls and image lists: the operations reach the
// control, the report list view selects by line, turns keys and double
// clicks into commands of its parent and sorts by column both ways.
#include "pxtest_app.h"
#include "pxtest_dlg.h"
#include "pxtest_hook.h"
#include "test_listview_res.h"

#include <climits>
#include <string>
#include <vector>

#include "pxdc.h"
#include "pxdlg.h"
#include "pxlview.h"

namespace {

// The four ids run without a gap, and TRecDlg::Command tests for the range from kCmdDouble to
// kCmdEnter. An id added outside 701 to 704 would go to the base class and never be recorded.
const int kCmdDouble = 701;
const int kCmdInsert = 702;
const int kCmdDelete = 703;
const int kCmdEnter = 704;

// The parent: records the commands of the view and the notifications that
// the list view's own handling sends.
class TRecDlg : public TModelessDlg {
public:
  TRecDlg() : TModelessDlg(MAKEINTRESOURCEA(IDD_LIST), nullptr) {}
  // Each recorded command adds one entry to commands and one to codes, so equal indexes belong
  // together. Ids out of the range, such as that of the OK button, keep their usual dialog
  // handling.
  int Command(int id, unsigned code) override {
    if (id >= kCmdDouble && id <= kCmdEnter) {
      commands.push_back(id);
      codes.push_back(code);
      return 1;
    }
    return TModelessDlg::Command(id, code);
  }
  // Recording does not replace handling: every notification still goes on to the base, whether
  // noted or not. The check of hdr comes first because idFrom is read through it.
  int Notify(int id, NMHDR* hdr, long* result) override {
    if (hdr && hdr->idFrom == IDC_LIST)
      notes.push_back(hdr->code);
    return TModelessDlg::Notify(id, hdr, result);
  }
  // The notes pile up until a test clears them, so the answer covers everything since the last
  // clear and not just the latest action.
  bool Noted(UINT code) const {
    for (UINT n : notes)
      if (n == code)
        return true;
    return false;
  }
  std::vector<int> commands;
  std::vector<unsigned> codes;
  std::vector<UINT> notes;
};

// A shown modeless dialog from the test's template, destroyed at the end
// of the scope.
struct Dlg : ScopedDlg<TRecDlg> {
  Dlg() { ShowWindow(H(), SW_SHOW); }
};

// Column i also gets sub-item number i, so the number in a column click, the sub-item given to
// SetItemText and the column given to Compare all mean the same thing. The cast is needed because
// the record's text pointer is not const, though insertion only reads the text.
void AddColumns(TListView& view, const std::vector<const char*>& titles) {
  for (size_t i = 0; i < titles.size(); i++) {
    LVCOLUMNA col = {};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    col.pszText = (char*)titles[i];
    col.cx = 80;
    col.iSubItem = (int)i;
    view.InsertColumn((int)i, &col);
  }
}

// Appends a line whose item parameter is param; answers its index.
int AddLine(TListView& view, const std::vector<std::string>& texts, long param) {
  // The texts must hold at least one entry, since the first becomes the item's own text. The item
  // parameter is what later reaches a comparison, not the line's index.
  LVITEMA item = {};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = view.GetItemCount();
  item.pszText = (char*)texts[0].c_str();
  item.lParam = param;
  int index = view.Insert(&item);
  // A list view takes only the item itself on insertion. Sub-item texts can be set once the item
  // exists, at the index that the insertion answered.
  for (size_t i = 1; i < texts.size(); i++)
    view.SetItemText(index, (int)i, texts[i].c_str());
  return index;
}

std::string TextOf(const TListView& view, int index, int sub = 0) {
  // Texts of more than 63 characters come back cut, so the tests keep their lines shorter than
  // that.
  char buf[64] = "";
  view.GetItemText(index, sub, buf, sizeof buf);
  return buf;
}

// Reads column 0 in the order of display, which makes the result of a sort visible to a test.
std::vector<std::string> Names(const TListView& view) {
  std::vector<std::string> names;
  for (int i = 0; i < view.GetItemCount(); i++)
    names.push_back(TextOf(view, i));
  return names;
}

// The blank goes in front of each element once the result holds text, so {"a", "b"} gives "a b"
// with none at either end. A whole order can then be compared as one string, and a failure prints
// all of it.
std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& e : v)
    s += (s.empty() ? "" : " ") + e;
  return s;
}

// Indexes of the items that are selected, of those that are focused.
std::vector<int> WithState(const TListView& view, unsigned state) {
  // The state serves both as the mask of the query and as the test, so with several bits an item
  // counts when it has one of them. Indexes come out ascending, which lets the tests compare
  // against a literal list.
  std::vector<int> found;
  for (int i = 0; i < view.GetItemCount(); i++)
    if (view.GetItemState(i, state) & state)
      found.push_back(i);
  return found;
}

// The files shown: column 0 the name (case does not count), 1 the
// extension, 2 the size (a number).
struct File {
  const char* name;
  const char* ext;
  int size;
};

// The order given here equals none of the six sorted orders (three columns, two directions), so a
// view that was never sorted cannot pass for a sorted one. No column holds a value twice, which
// leaves no ties whose order would be open.
const File kFiles[] = {
    {"beta", "txt", 9},
    {"Alpha", "doc", 100},
    {"gamma", "bmp", 10},
    {"Delta", "exe", 25},
};

class TFileView : public TPxListView {
public:
  TFileView(TWin* parent, int id, const std::vector<File>& files)
      : TPxListView(parent, id, 0), rows(files) {}
  // The two parameters are indexes into rows, not line numbers. A sort therefore moves lines of
  // the view only, and rows must not be reordered or shortened while lines refer to it. The answer
  // is always in the ascending sense; turning it round for a descending sort is left to the base
  // class.
  int Compare(long lParam1, long lParam2, int column) override {
    compared++;
    const File& a = rows[lParam1];
    const File& b = rows[lParam2];
    switch (column) {
      case 0: return lstrcmpiA(a.name, b.name);
      case 1: return lstrcmpA(a.ext, b.ext);
      case 2: return a.size < b.size ? -1 : a.size > b.size ? 1 : 0;
    }
    return 0;
  }
  // Gives line i the parameter i, its index in rows. It also adds the columns, so it is meant to
  // run once for a view.
  void Fill() {
    AddColumns(*this, {"Name", "Ext", "Size"});
    for (size_t i = 0; i < rows.size(); i++)
      AddLine(*this, {rows[i].name, rows[i].ext, std::to_string(rows[i].size)}, (long)i);
  }
  // Adds a file to the data and to the view, unsorted.
  void Append(const File& f) {
    // The row goes in first, so that size minus one is its index: after the four initial files the
    // next one gets parameter 4. Compare can then find it as soon as the line exists.
    rows.push_back(f);
    AddLine(*this, {f.name, f.ext, std::to_string(f.size)}, (long)rows.size() - 1);
  }
  std::vector<File> rows;
  // Counts the calls of Compare, so a test can tell that the sort really went through the
  // override.
  int compared = 0;
};

// A click as the system reports it to the view's window.
void Press(HWND wnd, UINT message, int x, int y) {
  // The message is sent, not posted, so the view has handled it completely on return and the state
  // can be checked at once.
  SendMessageA(wnd, message, MK_LBUTTON, MAKELPARAM(x, y));
}
void Click(HWND wnd, int x, int y) {
  Press(wnd, WM_LBUTTONDOWN, x, y);
  SendMessageA(wnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}
// Windows reports a double click as down, up, double click, up. The first press is an ordinary
// click, so the view handles the same line twice and must still issue its command only once.
void DoubleClick(HWND wnd, int x, int y) {
  Click(wnd, x, y);
  Press(wnd, WM_LBUTTONDBLCLK, x, y);
  SendMessageA(wnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// A point in the middle of a line, to the right of every column: the view
// selects by line, not by what is under the point.
TPoint OnLine(const TListView& view, int index) {
  TRect r;
  // The rectangle is in client coordinates and follows the scrolling, so the line has to be
  // visible for the point to fall on it.
  view.GetItemRect(index, &r, LVIR_BOUNDS);
  TRect client = view.ClientRect();
  return TPoint(client.right - 4, (r.top + r.bottom) / 2);
}

class ListViewTest : public AppTest {
protected:
  // The class set covers the list view and the header control. It has to be registered before a
  // Dlg is built, because a dialog template that names an unknown window class cannot be created.
  void SetUp() override {
    AppTest::SetUp();
    INITCOMMONCONTROLSEX init = {sizeof init, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&init);
  }
};

// --- TListView ---

TEST_F(ListViewTest, BindsToTheDialogItem) {
  Dlg d;
  ASSERT_TRUE(d.Item(IDC_LIST));
  TListView view(&d.dlg, IDC_LIST, 0);
  EXPECT_EQ(view.Handle(), d.Item(IDC_LIST));
  EXPECT_EQ(TWin::GetWin(d.Item(IDC_LIST)), &view);
  EXPECT_EQ(view.GetID(), IDC_LIST);
}

TEST_F(ListViewTest, CreateWithoutItemMakesARealListView) {
  Dlg d;
  TListView view(&d.dlg, 990, LVS_REPORT);
  // No item of the dialog has the id 990, so the constructor finds nothing to bind to and the
  // handle stays null until Create makes the window.
  ASSERT_EQ(view.Handle(), (HWND)0);
  ASSERT_EQ(view.Create(), 1);
  char cls[32] = "";
  GetClassNameA(view.Handle(), cls, sizeof cls);
  EXPECT_STREQ(cls, "SysListView32");
  EXPECT_EQ(GetDlgCtrlID(view.Handle()), 990);
  // The mask leaves only the bits that choose the kind of view, so other style bits added on
  // creation do not matter.
  EXPECT_EQ(view.Style() & LVS_TYPEMASK, LVS_REPORT);
  // A plain window of that name would answer nothing.
  AddColumns(view, {"One"});
  AddLine(view, {"first"}, 1);
  EXPECT_EQ(view.GetItemCount(), 1);
  EXPECT_EQ(TextOf(view, 0), "first");
}

TEST_F(ListViewTest, ItemsColumnsAndTexts) {
  Dlg d;
  TListView view(&d.dlg, IDC_LIST, 0);
  AddColumns(view, {"Name", "Ext"});
  EXPECT_EQ(AddLine(view, {"one", "a"}, 11), 0);
  EXPECT_EQ(AddLine(view, {"two", "b"}, 22), 1);
  EXPECT_EQ(AddLine(view, {"three", "c"}, 33), 2);
  EXPECT_EQ(view.GetItemCount(), 3);

  // Texts of items and sub-items, cut to the buffer.
  EXPECT_EQ(TextOf(view, 1, 0), "two");
  EXPECT_EQ(TextOf(view, 2, 1), "c");
  // A short buffer gets the start of the text, terminated, and nothing
  // beyond its end.
  struct {
    // Both members are char arrays, so guard follows text without padding. A write past the third
    // byte of text would change a 'g'.
    char text[3];
    char guard[4];
  } small = {{'x', 'x', 'x'}, {'g', 'g', 'g', 'g'}};
  // Three bytes hold two characters and the terminator, so "three" becomes "th" and the answer is
  // the length 2, not the size of the buffer.
  EXPECT_EQ(view.GetItemText(2, 0, small.text, sizeof small.text), 2);
  EXPECT_STREQ(small.text, "th");
  EXPECT_EQ(std::string(small.guard, 4), "gggg");
  char one[1] = {'x'};
  // A single byte has room for the terminator alone: the length is 0 and the 'x' must have been
  // overwritten.
  EXPECT_EQ(view.GetItemText(2, 0, one, 1), 0);
  EXPECT_EQ(one[0], 0);
  EXPECT_TRUE(view.SetItemText(0, 1, "changed"));
  EXPECT_EQ(TextOf(view, 0, 1), "changed");

  // The item record, the parameter given at insertion included.
  LVITEMA item = {};
  char text[32] = "";
  item.mask = LVIF_PARAM | LVIF_TEXT;
  item.iItem = 2;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  ASSERT_TRUE(view.GetItem(&item));
  EXPECT_EQ(item.lParam, 33);
  EXPECT_STREQ(text, "three");
  // With only the parameter in the mask, the text pointer still in the record is ignored and the
  // item keeps its text.
  item.mask = LVIF_PARAM;
  item.iItem = 1;
  item.lParam = 99;
  EXPECT_TRUE(view.SetItem(&item));
  // Cleared so that the 99 checked next can only have come from the control.
  item.lParam = 0;
  view.GetItem(&item);
  EXPECT_EQ(item.lParam, 99);

  // Finding by text and by parameter.
  LVFINDINFOA find = {};
  find.flags = LVFI_STRING;
  find.psz = "three";
  // A start of -1 begins the search at the first item; another start index would itself be left
  // out.
  EXPECT_EQ(view.FindItem(-1, &find), 2);
  find.flags = LVFI_PARAM;
  find.lParam = 99;
  // Item 1 was inserted with 22 and changed to 99 above, so this also shows that the search uses
  // the current parameter.
  EXPECT_EQ(view.FindItem(-1, &find), 1);
  find.lParam = 12345;
  EXPECT_EQ(view.FindItem(-1, &find), -1);

  // Columns.
  LVCOLUMNA col = {};
  char title[32] = "";
  col.mask = LVCF_TEXT | LVCF_WIDTH;
  col.pszText = title;
  col.cchTextMax = sizeof title;
  ASSERT_TRUE(view.GetColumn(1, &col));
  EXPECT_STREQ(title, "Ext");
  EXPECT_EQ(col.cx, 80);
  col.mask = LVCF_TEXT;
  col.pszText = (char*)"Type";
  EXPECT_TRUE(view.SetColumn(1, &col));
  // The pointer was aimed at a string literal for SetColumn. It has to go back to the buffer
  // first, because GetColumn writes through it.
  col.pszText = title;
  view.GetColumn(1, &col);
  EXPECT_STREQ(title, "Type");
  EXPECT_TRUE(view.SetColumnWidth(1, 123));
  EXPECT_EQ(view.GetColumnWidth(1), 123);
  EXPECT_TRUE(view.DeleteColumn(1));
  // A column that no longer exists has width 0, so this tells the removal from a mere change of
  // width.
  EXPECT_EQ(view.GetColumnWidth(1), 0);

  // Deleting one item, then all.
  EXPECT_TRUE(view.Delete(0));
  EXPECT_EQ(view.GetItemCount(), 2);
  EXPECT_EQ(TextOf(view, 0), "two");
  EXPECT_TRUE(view.Clear());
  EXPECT_EQ(view.GetItemCount(), 0);
}

TEST_F(ListViewTest, StatesSelectionAndNextItem) {
  Dlg d;
  TListView view(&d.dlg, IDC_LIST, 0);
  AddColumns(view, {"Name"});
  for (int i = 0; i < 5; i++)
    AddLine(view, {"item" + std::to_string(i)}, i);
  EXPECT_EQ(view.GetSelectedCount(), 0);
  EXPECT_EQ(view.GetNextItem(-1, LVNI_SELECTED), -1);
  // State and mask travel in the record: only the masked bits change.
  EXPECT_TRUE(view.SetItemState(3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED));
  EXPECT_EQ(view.GetItemState(3, LVIS_SELECTED | LVIS_FOCUSED), (unsigned)LVIS_SELECTED);
  view.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(view.GetSelectedCount(), 2);
  // The search starts after the given index and leaves that item out. With 1 and 3 selected,
  // starting from -1 finds 1, from 1 finds 3, and from 3 finds nothing.
  EXPECT_EQ(view.GetNextItem(-1, LVNI_SELECTED), 1);
  EXPECT_EQ(view.GetNextItem(1, LVNI_SELECTED), 3);
  EXPECT_EQ(view.GetNextItem(3, LVNI_SELECTED), -1);
  view.SetItemState(3, 0, LVIS_SELECTED);
  EXPECT_EQ(view.GetSelectedCount(), 1);
}

TEST_F(ListViewTest, GeometryAndScrolling) {
  Dlg d;
  TListView view(&d.dlg, IDC_LIST, 0);
  AddColumns(view, {"Name", "Ext"});
  // Two different widths, neither of them the 80 of AddColumns, make the sum checked below, 60 +
  // 70 = 130, unmistakable.
  view.SetColumnWidth(0, 60);
  view.SetColumnWidth(1, 70);
  for (int i = 0; i < 40; i++)
    AddLine(view, {"item" + std::to_string(i), "x"}, i);

  // The code travels in the rectangle: the whole line or the label only.
  TRect bounds, label;
  ASSERT_TRUE(view.GetItemRect(0, &bounds, LVIR_BOUNDS));
  ASSERT_TRUE(view.GetItemRect(0, &label, LVIR_LABEL));
  EXPECT_EQ(bounds.Width(), 130);
  EXPECT_GT(bounds.Height(), 0);
  EXPECT_LE(label.right, bounds.left + 60);
  EXPECT_LT(label.Width(), bounds.Width());
  TRect second;
  view.GetItemRect(1, &second, LVIR_BOUNDS);
  EXPECT_EQ(second.top, bounds.bottom);

  int perPage = view.GetCountPerPage();
  EXPECT_GT(perPage, 0);
  EXPECT_LT(perPage, 40);
  EXPECT_EQ(view.GetTopIndex(), 0);
  EXPECT_TRUE(view.EnsureVisible(39, 0));
  EXPECT_GT(view.GetTopIndex(), 0);
  TRect last;
  view.GetItemRect(39, &last, LVIR_BOUNDS);
  EXPECT_LE(last.bottom, view.ClientRect().bottom);
  // Back up by lines: report views scroll by whole lines of dy pixels.
  int top = view.GetTopIndex();
  // A negative distance scrolls towards the start. Three line heights move the top index back by
  // exactly 3, which needs at least three lines above the current top.
  EXPECT_TRUE(view.Scroll(0, -3 * bounds.Height()));
  EXPECT_EQ(view.GetTopIndex(), top - 3);

  EXPECT_GT(view.GetStringWidth("abcabc"), view.GetStringWidth("abc"));
  EXPECT_GT(view.GetStringWidth("abc"), 0);
}

TEST_F(ListViewTest, ItemPositionsInIconView) {
  Dlg d;
  // Items have free positions only in the icon views; in a report the line decides where an item
  // stands.
  TListView view(&d.dlg, 991, LVS_ICON);
  ASSERT_EQ(view.Create(), 1);
  view.MoveWin(0, 0, 300, 200);
  AddLine(view, {"a"}, 1);
  AddLine(view, {"b"}, 2);
  view.SetItemPosition(1, TPoint(40, 50));
  TPoint p;
  ASSERT_TRUE(view.GetItemPosition(1, &p));
  EXPECT_EQ(p.x, 40);
  EXPECT_EQ(p.y, 50);
  // Starts at a value the view would not answer, so that the zeros below prove the point was
  // written. An origin of 0, 0 means that the view is not scrolled and its coordinates equal those
  // of the client area.
  TPoint origin(-1, -1);
  EXPECT_TRUE(view.GetOrigin(&origin));
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(origin.y, 0);
  // The items' area reaches the moved item.
  TRect area;
  ASSERT_TRUE(view.GetViewRect(&area));
  EXPECT_GE(area.bottom, 50);
  EXPECT_GE(area.right, 40);
}

TEST_F(ListViewTest, ColoursAndCallbackMask) {
  Dlg d;
  TListView view(&d.dlg, IDC_LIST, 0);
  // Three different colours, so that an operation reaching the setting of another one would show
  // in the answers.
  EXPECT_TRUE(view.SetBkColor(RGB(1, 2, 3)));
  EXPECT_TRUE(view.SetTextColor(RGB(4, 5, 6)));
  EXPECT_TRUE(view.SetTextBkColor(RGB(7, 8, 9)));
  EXPECT_EQ(view.GetBkColor(), RGB(1, 2, 3));
  EXPECT_EQ(view.GetTextColor(), RGB(4, 5, 6));
  EXPECT_EQ(view.GetTextBkColor(), RGB(7, 8, 9));
  EXPECT_EQ(view.GetCallbackMask(), 0u);
  EXPECT_TRUE(view.SetCallbackMask(LVIS_FOCUSED));
  EXPECT_EQ(view.GetCallbackMask(), (unsigned)LVIS_FOCUSED);
}

// The sort value is handed to the comparison as the message's wParam.
LPARAM gSortSeen = 0;
// The difference is taken the other way round, so the larger parameter comes first: the lines with
// 1, 3 and 2 end as 3, 2, 1, which reads "high mid low".
int CALLBACK ByParamDown(LPARAM a, LPARAM b, LPARAM sort) {
  gSortSeen = sort;
  return (int)(b - a);
}

TEST_F(ListViewTest, SortItemsPassesTheSortValue) {
  Dlg d;
  TListView view(&d.dlg, IDC_LIST, 0);
  AddColumns(view, {"Name"});
  AddLine(view, {"low"}, 1);
  AddLine(view, {"high"}, 3);
  AddLine(view, {"mid"}, 2);
  gSortSeen = 0;
  EXPECT_TRUE(view.SortItems(ByParamDown, 1234));
  EXPECT_EQ(gSortSeen, 1234);
  EXPECT_EQ(Join(Names(view)), "high mid low");
}

TEST_F(ListViewTest, ImageListsOfTheView) {
  Dlg d;
  TListView view(&d.dlg, IDC_LIST, 0);
  // Declared after the view, the list is destroyed before it. That is why the view has to let go
  // of the handle at the end of the test, while both still exist.
  TImageList small(16, 16, ILC_COLOR32, 2, 2);
  EXPECT_EQ(view.GetImageList(LVSIL_SMALL), (HIMAGELIST)0);
  // The answer is the list that was set before, here none.
  EXPECT_EQ(view.SetImageList(small, LVSIL_SMALL), (HIMAGELIST)0);
  EXPECT_EQ(view.GetImageList(LVSIL_SMALL), small.Handle());
  EXPECT_EQ(view.GetImageList(LVSIL_NORMAL), (HIMAGELIST)0);
  // The view must not destroy the list that the object owns.
  view.SetImageList(0, LVSIL_SMALL);
}

// --- THdrCtrl ---

TEST_F(ListViewTest, HeaderItems) {
  Dlg d;
  THdrCtrl hdr(&d.dlg, IDC_HEADER, 0);
  ASSERT_EQ(hdr.Handle(), d.Item(IDC_HEADER));
  const char* titles[] = {"Name", "Size", "Date"};
  for (int i = 0; i < 3; i++) {
    HDITEMA item = {};
    item.mask = HDI_TEXT | HDI_WIDTH;
    item.pszText = (char*)titles[i];
    // Widths of 50, 60 and 70 tell the items apart, so the 70 read back below belongs to item 2
    // and to no other.
    item.cxy = 50 + 10 * i;
    EXPECT_EQ(hdr.Insert(i, &item), i) << titles[i];
  }
  EXPECT_EQ(hdr.GetCount(), 3);

  HDITEMA item = {};
  char text[32] = "";
  item.mask = HDI_TEXT | HDI_WIDTH;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  ASSERT_TRUE(hdr.GetItem(2, &item));
  EXPECT_STREQ(text, "Date");
  EXPECT_EQ(item.cxy, 70);

  item.mask = HDI_WIDTH;
  item.cxy = 33;
  EXPECT_TRUE(hdr.SetItem(0, &item));
  item.cxy = 0;
  hdr.GetItem(0, &item);
  EXPECT_EQ(item.cxy, 33);

  // Item 1 now spans 33 to 93; its middle is clear of the dividers.
  HDHITTESTINFO hit = {};
  hit.pt.x = 63;
  hit.pt.y = 3;
  EXPECT_EQ(hdr.HitTest(&hit), 1);
  EXPECT_EQ(hit.iItem, 1);

  EXPECT_TRUE(hdr.Delete(1));
  EXPECT_EQ(hdr.GetCount(), 2);
  item.mask = HDI_TEXT;
  hdr.GetItem(1, &item);
  EXPECT_STREQ(text, "Date");

  // Layout places the header at the top of the given rectangle.
  RECT area = {0, 0, 200, 100};
  WINDOWPOS pos = {};
  // The record only holds pointers, so the answers arrive in area and pos: pos gets the header's
  // place, and the top of area moves down by its height to leave the space for the content.
  HDLAYOUT layout = {&area, &pos};
  EXPECT_TRUE(hdr.Layout(&layout));
  EXPECT_GT(pos.cy, 0);
  EXPECT_EQ(area.top, pos.cy);
}

TEST_F(ListViewTest, HeaderCreatedWithoutItem) {
  Dlg d;
  THdrCtrl hdr(&d.dlg, 992, 0);
  ASSERT_EQ(hdr.Create(), 1);
  char cls[32] = "";
  GetClassNameA(hdr.Handle(), cls, sizeof cls);
  EXPECT_STREQ(cls, "SysHeader32");
  HDITEMA item = {};
  item.mask = HDI_TEXT;
  item.pszText = (char*)"x";
  EXPECT_EQ(hdr.Insert(0, &item), 0);
  EXPECT_EQ(hdr.GetCount(), 1);
}

// --- TPxListView: construction and identifiers ---

TEST_F(ListViewTest, PxViewStartsAscendingOnColumnZeroWithoutCommands) {
  Dlg d;
  TPxListView view(&d.dlg, IDC_LIST, 0);
  EXPECT_EQ(view.Handle(), d.Item(IDC_LIST));
  // This is the state before anything was sorted. A first click on column 0 therefore counts as a
  // repeated one and sorts descending, while a first click on another column sorts ascending.
  EXPECT_EQ(view.IsAscending(), 1);
  EXPECT_EQ(view.GetSortColumn(), 0);
  EXPECT_EQ(view.GetParentWin(), &d.dlg);
  EXPECT_EQ(view.GetDoubleClickId(), 0);
  EXPECT_EQ(view.GetInsertId(), 0);
  EXPECT_EQ(view.GetDeleteId(), 0);
  EXPECT_EQ(view.GetEnterId(), 0);
  // Four different ids, so that two arguments stored in each other's place would be noticed. The
  // order is double click, insert, delete, enter.
  view.LinkIdentifiers(kCmdDouble, kCmdInsert, kCmdDelete, kCmdEnter);
  EXPECT_EQ(view.GetDoubleClickId(), kCmdDouble);
  EXPECT_EQ(view.GetInsertId(), kCmdInsert);
  EXPECT_EQ(view.GetDeleteId(), kCmdDelete);
  EXPECT_EQ(view.GetEnterId(), kCmdEnter);
  // The base compares every pair as equal.
  EXPECT_EQ(view.Compare(1, 2, 0), 0);
  EXPECT_EQ(view.Compare(2, 1, 3), 0);
}

// --- sorting ---

struct SortStep {
  int column;  // clicked
  int ascending;
  const char* names;  // the order of column 0 afterwards
};

TEST_F(ListViewTest, ColumnClicksSortEachColumnBothWays) {
  // Sizes compare as numbers (9 10 25 100, not 10 100 25 9) and names
  // without regard to case (Alpha beta Delta gamma).
  const SortStep steps[] = {
      {2, 1, "beta gamma Delta Alpha"},  // a new column: ascending
      {2, 0, "Alpha Delta gamma beta"},  // the same again: reversed
      {0, 1, "Alpha beta Delta gamma"},  // another column: ascending again
      {0, 0, "gamma Delta beta Alpha"},
      {0, 1, "Alpha beta Delta gamma"},  // and back
      {1, 1, "gamma Alpha Delta beta"},  // bmp doc exe txt
      {1, 0, "beta Delta Alpha gamma"},
      {2, 1, "beta gamma Delta Alpha"},  // from a descending column
  };
  Dlg d;
  TFileView view(&d.dlg, IDC_LIST, std::vector<File>(std::begin(kFiles), std::end(kFiles)));
  view.Fill();
  // The steps build on each other: each click acts on the column and direction left by the one
  // before, so inserting or moving a step changes what the later ones must show.
  for (size_t i = 0; i < sizeof steps / sizeof *steps; i++) {
    const SortStep& s = steps[i];
    NMLISTVIEW click = {};
    click.hdr.hwndFrom = view.Handle();
    click.hdr.idFrom = IDC_LIST;
    click.hdr.code = LVN_COLUMNCLICK;
    click.iItem = -1;
    // The clicked column travels in the sub-item; the item is -1 because a click on a heading
    // concerns no line.
    click.iSubItem = s.column;
    view.ColumnClick(&click);
    EXPECT_EQ(view.GetSortColumn(), s.column) << "step " << i;
    EXPECT_EQ(view.IsAscending(), s.ascending) << "step " << i;
    EXPECT_EQ(Join(Names(view)), s.names) << "step " << i << ", column " << s.column;
  }
  EXPECT_GT(view.compared, 0);
}

TEST_F(ListViewTest, SortKeepsDirectionAndSortLastReappliesIt) {
  Dlg d;
  TFileView view(&d.dlg, IDC_LIST, std::vector<File>(std::begin(kFiles), std::end(kFiles)));
  view.Fill();
  NMLISTVIEW click = {};
  // Column 2 is not the initial sort column, so the first call sorts ascending and the second, on
  // the same column, reverses it.
  click.iSubItem = 2;
  view.ColumnClick(&click);
  view.ColumnClick(&click);  // size, descending
  ASSERT_EQ(Join(Names(view)), "Alpha Delta gamma beta");
  // Sort changes the column, not the direction.
  view.Sort(0);
  EXPECT_EQ(view.GetSortColumn(), 0);
  EXPECT_EQ(view.IsAscending(), 0);
  EXPECT_EQ(Join(Names(view)), "gamma Delta beta Alpha");
  // Back to sizes, still descending, which is the order that the two appended files have to be
  // fitted into.
  view.Sort(2);

  // New lines arrive at the end; SortLast puts them in their place.
  view.Append({"eps", "zip", 50});
  view.Append({"zeta", "ini", 1});
  ASSERT_EQ(Join(Names(view)), "Alpha Delta gamma beta eps zeta");
  // In descending size the order is 100, 50, 25, 10, 9, 1, so "eps" with 50 moves up behind
  // "Alpha" while "zeta" with 1 stays last.
  view.SortLast();
  EXPECT_EQ(Join(Names(view)), "Alpha eps Delta gamma beta zeta");
  EXPECT_EQ(view.GetSortColumn(), 2);
  EXPECT_EQ(view.IsAscending(), 0);
}

TEST_F(ListViewTest, ColumnClickWithoutRecordChangesNothing) {
  Dlg d;
  TFileView view(&d.dlg, IDC_LIST, std::vector<File>(std::begin(kFiles), std::end(kFiles)));
  view.Fill();
  // If the missing record were taken as a click on column 0, the direction would flip, since that
  // is the initial column. An unchanged direction rules this out.
  view.ColumnClick(nullptr);
  EXPECT_EQ(view.IsAscending(), 1);
  EXPECT_EQ(view.GetSortColumn(), 0);
  EXPECT_EQ(Join(Names(view)), "beta Alpha gamma Delta");
}

// A comparison that answers with the extremes of its type, as one that
// subtracts may: descending must still reverse the order.
class TExtremeView : public TPxListView {
public:
  TExtremeView(TWin* parent, int id) : TPxListView(parent, id, 0) {}
  int Compare(long a, long b, int) override { return a < b ? INT_MIN : a > b ? INT_MAX : 0; }
};

TEST_F(ListViewTest, DescendingReversesExtremeComparisons) {
  Dlg d;
  TExtremeView view(&d.dlg, IDC_LIST);
  AddColumns(view, {"Name"});
  AddLine(view, {"two"}, 2);
  AddLine(view, {"one"}, 1);
  AddLine(view, {"three"}, 3);
  NMLISTVIEW click = {};
  click.iSubItem = 0;
  view.ColumnClick(&click);  // column 0 again: descending
  ASSERT_EQ(view.IsAscending(), 0);
  EXPECT_EQ(Join(Names(view)), "three two one");
  view.ColumnClick(&click);
  EXPECT_EQ(Join(Names(view)), "one two three");
  // The function the view hands to the list view, directly.
  EXPECT_LT(TPxListView::CompareFunc(1, 2, (LPARAM)&view), 0);
  view.ColumnClick(&click);
  EXPECT_GT(TPxListView::CompareFunc(1, 2, (LPARAM)&view), 0);
  EXPECT_LT(TPxListView::CompareFunc(2, 1, (LPARAM)&view), 0);
  // Equal items must stay equal in a descending sort too, or the comparison would contradict
  // itself.
  EXPECT_EQ(TPxListView::CompareFunc(2, 2, (LPARAM)&view), 0);
}

// --- selection ---

class PxViewTest : public ListViewTest {
protected:
  // Lines 0 to count-1 named item0...
  void Fill(TListView& view, int count) {
    AddColumns(view, {"Name", "Ext"});
    for (int i = 0; i < count; i++)
      AddLine(view, {"item" + std::to_string(i), "x"}, i);
  }
};

TEST_F(PxViewTest, FocusItemLeavesOneSelectedAndFocusedItem) {
  Dlg d;
  TPxListView view(&d.dlg, IDC_LIST, 0);
  Fill(view, 6);
  // Several selected (the template allows it) and another focused.
  view.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  view.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
  // A list view has one focused item at most, so the next line takes the focus from 5. Items 0, 2
  // and 5 are then selected and 4 is focused, and FocusItem has to clear all four.
  view.SetItemState(5, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  view.SetItemState(4, LVIS_FOCUSED, LVIS_FOCUSED);

  view.FocusItem(3);
  EXPECT_EQ(WithState(view, LVIS_SELECTED), std::vector<int>({3}));
  EXPECT_EQ(WithState(view, LVIS_FOCUSED), std::vector<int>({3}));

  // Index 0 is a valid line and must not be mistaken for none.
  view.FocusItem(0);
  EXPECT_EQ(WithState(view, LVIS_SELECTED), std::vector<int>({0}));
  EXPECT_EQ(WithState(view, LVIS_FOCUSED), std::vector<int>({0}));
}

TEST_F(PxViewTest, FocusItemOutsideTheListClearsEverything) {
  // -1 addresses every item of a list view at once: it must select none.
  const int outside[] = {-1, 6, 100, -7};
  Dlg d;
  TPxListView view(&d.dlg, IDC_LIST, 0);
  Fill(view, 6);
  for (int index : outside) {
    // Set again in every round, because the FocusItem of the round before has cleared it and an
    // empty result would prove nothing.
    view.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    view.SetItemState(4, LVIS_SELECTED, LVIS_SELECTED);
    view.FocusItem(index);
    EXPECT_TRUE(WithState(view, LVIS_SELECTED).empty()) << "index " << index;
    EXPECT_TRUE(WithState(view, LVIS_FOCUSED).empty()) << "index " << index;
  }
}

TEST_F(PxViewTest, ClickAnywhereOnALineSelectsItAlone) {
  Dlg d;
  TPxListView view(&d.dlg, IDC_LIST, 0);
  Fill(view, 6);
  view.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  view.SetItemState(5, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  // The focus is put elsewhere first, so that finding it on the view at the end shows that a click
  // brought it there.
  SetFocus(d.Item(IDOK));
  ASSERT_NE(GetFocus(), view.Handle());

  for (int line : {3, 0, 5, 1}) {
    TPoint p = OnLine(view, line);
    Click(view.Handle(), p.x, p.y);
    EXPECT_EQ(WithState(view, LVIS_SELECTED), std::vector<int>({line})) << "line " << line;
    EXPECT_EQ(WithState(view, LVIS_FOCUSED), std::vector<int>({line})) << "line " << line;
  }
  // The top and bottom edges of a line belong to it.
  TRect r;
  view.GetItemRect(2, &r, LVIR_BOUNDS);
  Click(view.Handle(), 5, r.top);
  EXPECT_EQ(WithState(view, LVIS_SELECTED), std::vector<int>({2}));
  Click(view.Handle(), 5, r.bottom - 1);
  EXPECT_EQ(WithState(view, LVIS_SELECTED), std::vector<int>({2}));
  Click(view.Handle(), 5, r.bottom);
  EXPECT_EQ(WithState(view, LVIS_SELECTED), std::vector<int>({3}));

  EXPECT_EQ(GetFocus(), view.Handle());
  // The view's own click handling did not run.
  PumpPending();
  EXPECT_FALSE(d.dlg.Noted(NM_CLICK));
  EXPECT_TRUE(d.dlg.commands.empty());
}

TEST_F(PxViewTest, ClickCountsLinesFromTheTopIndex) {
  Dlg d;
  TPxListView view(&d.dlg, IDC_LIST, 0);
  Fill(view, 40);
  view.EnsureVisible(39, 0);
  int top = view.GetTopIndex();
  ASSERT_GT(top, 0);
  TPoint p = OnLine(view, top);
  Click(view.Handle(), p.x, p.y);
  EXPECT_EQ(WithState(view, LVIS_SELECTED), std::vector<int>({top}));
  p = OnLine(view, top + 2);
  Click(view.Handle(), p.x, p.y);
  EXPECT_EQ(WithState(view, LVIS_SELECTED), std::vector<int>({top + 2}));
}

TEST_F(PxViewTest, ClickBelowTheLastItemSelectsNothing) {
  Dlg d;
  TPxListView view(&d.dlg, IDC_LIST, 0);
  Fill(view, 3);
  view.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  view.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  TRect last;
  view.GetItemRect(2, &last, LVIR_BOUNDS);
  ASSERT_LT(last.bottom + 2 * last.Height(), view.ClientRect().bottom);
  Click(view.Handle(), 5, last.bottom + 2 * last.Height());
  EXPECT_TRUE(WithState(view, LVIS_SELECTED).empty());
  EXPECT_TRUE(WithState(view, LVIS_FOCUSED).empty());
  EXPECT_EQ(view.GetSelectedCount(), 0);
}

TEST_F(PxViewTest, DoubleClickSelectsAndPostsTheCommandOnce) {
  Dlg d;
  TPxListView view(&d.dlg, IDC_LIST, 0);
  Fill(view, 5);
  view.LinkIdentifiers(kCmdDouble, kCmdInsert, kCmdDelete, kCmdEnter);
  view.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  TPoint p = OnLine(view, 4);
  DoubleClick(view.Handle(), p.x, p.y);
  // Posted, not sent: nothing arrived yet.
  EXPECT_TRUE(d.dlg.commands.empty());
  EXPECT_EQ(WithState(view, LVIS_SELECTED), std::vector<int>({4}));
  EXPECT_EQ(WithState(view, LVIS_FOCUSED), std::vector<int>({4}));
  PumpPending();
  EXPECT_EQ(d.dlg.commands, std::vector<int>({kCmdDouble}));
  // The code is 0, the same as for a choice from a menu, so the parent can handle both in one
  // place.
  EXPECT_EQ(d.dlg.codes, std::vector<unsigned>({0u}));
  EXPECT_FALSE(d.dlg.Noted(NM_DBLCLK));
  EXPECT_FALSE(d.dlg.Noted(NM_CLICK));
}

TEST_F(PxViewTest, DoubleClickWithoutCommandOnlySelects) {
  Dlg d;
  TPxListView view(&d.dlg, IDC_LIST, 0);
  Fill(view, 5);
  // Only the double click is without an id. The other three stay linked, so a command taken from
  // the wrong one would be recorded.
  view.LinkIdentifiers(0, kCmdInsert, kCmdDelete, kCmdEnter);
  TPoint p = OnLine(view, 2);
  DoubleClick(view.Handle(), p.x, p.y);
  PumpPending();
  EXPECT_EQ(WithState(view, LVIS_SELECTED), std::vector<int>({2}));
  EXPECT_TRUE(d.dlg.commands.empty());
  EXPECT_FALSE(d.dlg.Noted(NM_DBLCLK));
}

// --- keys ---

struct KeyCase {
  const char* name;
  WPARAM key;
  int command;
};

TEST_F(PxViewTest, EnterInsertAndDeleteSendTheirCommands) {
  const KeyCase keys[] = {
      {"Enter", VK_RETURN, kCmdEnter},
      {"Insert", VK_INSERT, kCmdInsert},
      {"Delete", VK_DELETE, kCmdDelete},
  };
  Dlg d;
  TPxListView view(&d.dlg, IDC_LIST, 0);
  Fill(view, 3);
  view.LinkIdentifiers(kCmdDouble, kCmdInsert, kCmdDelete, kCmdEnter);
  for (const KeyCase& k : keys) {
    // Cleared for each key, so that every round is judged on its own and a command left from the
    // key before cannot satisfy it.
    d.dlg.commands.clear();
    d.dlg.codes.clear();
    d.dlg.notes.clear();
    // Sent straight to the window, the key bypasses the message loop, where dialog handling could
    // take Enter for the default button.
    SendMessageA(view.Handle(), WM_KEYDOWN, k.key, 1);
    // Sent: it has arrived when the key returns.
    EXPECT_EQ(d.dlg.commands, std::vector<int>({k.command})) << k.name;
    EXPECT_EQ(d.dlg.codes, std::vector<unsigned>({0u})) << k.name;
    PumpPending();
    EXPECT_EQ(d.dlg.commands.size(), 1u) << k.name;
    EXPECT_FALSE(d.dlg.Noted(LVN_KEYDOWN)) << k.name << " reached the list view";
  }
  // Delete only tells the parent; the view itself removes no line.
  EXPECT_EQ(view.GetItemCount(), 3);
}

TEST_F(PxViewTest, KeysWithoutCommandAreSwallowed) {
  const KeyCase keys[] = {
      {"Enter", VK_RETURN, 0},
      {"Insert", VK_INSERT, 0},
      {"Delete", VK_DELETE, 0},
  };
  Dlg d;
  TPxListView view(&d.dlg, IDC_LIST, 0);
  Fill(view, 3);
  view.FocusItem(1);
  for (const KeyCase& k : keys) {
    d.dlg.notes.clear();
    SendMessageA(view.Handle(), WM_KEYDOWN, k.key, 1);
    PumpPending();
    EXPECT_TRUE(d.dlg.commands.empty()) << k.name;
    EXPECT_FALSE(d.dlg.Noted(LVN_KEYDOWN)) << k.name << " reached the list view";
  }
  EXPECT_EQ(view.GetItemCount(), 3);
  EXPECT_EQ(WithState(view, LVIS_SELECTED), std::vector<int>({1}));
}

TEST_F(PxViewTest, OtherKeysReachTheListView) {
  Dlg d;
  TPxListView view(&d.dlg, IDC_LIST, 0);
  Fill(view, 3);
  view.LinkIdentifiers(kCmdDouble, kCmdInsert, kCmdDelete, kCmdEnter);
  view.FocusItem(0);
  view.SetFocus();
  SendMessageA(view.Handle(), WM_KEYDOWN, VK_DOWN, 1);
  PumpPending();
  EXPECT_TRUE(d.dlg.Noted(LVN_KEYDOWN));
  EXPECT_TRUE(d.dlg.commands.empty());
  EXPECT_EQ(WithState(view, LVIS_FOCUSED), std::vector<int>({1}));
}

// --- TImageList ---

HBITMAP SolidBitmap(int cx, int cy, COLORREF colour) {
  HDC screen = GetDC(0);
  HDC mem = CreateCompatibleDC(screen);
  // Made to suit the screen and not the memory context: a new memory context holds a monochrome
  // bitmap, and one compatible with it would have no colours.
  HBITMAP bmp = CreateCompatibleBitmap(screen, cx, cy);
  HGDIOBJ old = SelectObject(mem, bmp);
  HBRUSH brush = CreateSolidBrush(colour);
  RECT r = {0, 0, cx, cy};
  FillRect(mem, &r, brush);
  DeleteObject(brush);
  // The bitmap must leave the context before it can be used elsewhere or deleted. The caller owns
  // the result and has to delete it.
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(0, screen);
  return bmp;
}

// A white 32-bit canvas whose pixels read back exactly.
struct Canvas {
  Canvas(int cx, int cy) : dc(CreateCompatibleDC(0)) {
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = cx;
    // A negative height puts the first row at the top, so the rows of the bitmap run in the same
    // direction as the y of At.
    bi.bmiHeader.biHeight = -cy;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bmp = CreateDIBSection(dc.Handle(), &bi, DIB_RGB_COLORS, 0, 0, 0);
    old = SelectObject(dc.Handle(), bmp);
    RECT r = {0, 0, cx, cy};
    FillRect(dc.Handle(), &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
  }
  ~Canvas() {
    // A bitmap cannot be deleted while a context holds it, so the old one goes back first. This
    // body runs before the member dc is destroyed, so the context still exists here.
    SelectObject(dc.Handle(), old);
    DeleteObject(bmp);
  }
  COLORREF At(int x, int y) { return GetPixel(dc.Handle(), x, y); }
  TDC dc;
  HBITMAP bmp;
  HGDIOBJ old;
};

TEST_F(ListViewTest, ImageListAddsImagesInOrder) {
  TImageList list(16, 16, ILC_COLOR32 | ILC_MASK, 1, 4);
  ASSERT_TRUE(list.Handle());
  EXPECT_EQ(list.GetCount(), 0);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(list, &cx, &cy);
  EXPECT_EQ(cx, 16);
  EXPECT_EQ(cy, 16);

  // A strip twice as wide holds two images.
  HBITMAP strip = SolidBitmap(32, 16, RGB(255, 0, 0));
  // The answer is the index of the first image added. The strip of 32 pixels fills the places 0
  // and 1, which is why the next image gets 2.
  EXPECT_EQ(list.Add(strip, 0), 0);
  EXPECT_EQ(list.GetCount(), 2);
  HBITMAP green = SolidBitmap(16, 16, RGB(0, 255, 0));
  EXPECT_EQ(list.AddMasked(green, RGB(255, 255, 255)), 2);
  EXPECT_EQ(list.AddIcon(::LoadIconA(0, (LPCSTR)IDI_APPLICATION)), 3);
  EXPECT_EQ(list.AddIcon(IDI_BLUE), 4);
  EXPECT_EQ(list.GetCount(), 5);
  // The image list keeps copies of the pixels, so the bitmaps still belong to the test.
  DeleteObject(strip);
  DeleteObject(green);
}

TEST_F(ListViewTest, ImageListMissingIconAddsNothing) {
  TImageList list(16, 16, ILC_COLOR32 | ILC_MASK, 1, 4);
  EXPECT_EQ(list.AddIcon(IDI_MISSING), -1);
  EXPECT_EQ(list.AddIcon((HICON)0), -1);
  EXPECT_EQ(list.GetCount(), 0);
  // Index 0 shows that the two failed attempts used up no place.
  EXPECT_EQ(list.AddIcon(IDI_BLUE), 0);
  EXPECT_EQ(list.GetCount(), 1);
}

TEST_F(ListViewTest, ImageListDrawsAtThePosition) {
  TImageList list(16, 16, ILC_COLOR32, 2, 2);
  HBITMAP red = SolidBitmap(16, 16, RGB(255, 0, 0));
  ASSERT_EQ(list.Add(red, 0), 0);
  DeleteObject(red);
  ASSERT_EQ(list.AddIcon(IDI_BLUE), 1);

  Canvas c(64, 64);
  // Drawn at 5, 6, the 16 by 16 image covers x from 5 to 20 and y from 6 to 21. The checks take
  // two opposite corners and the pixels just outside on three sides.
  EXPECT_TRUE(list.Draw(0, c.dc, TPoint(5, 6), ILD_NORMAL));
  EXPECT_EQ(c.At(5, 6), RGB(255, 0, 0));
  EXPECT_EQ(c.At(20, 21), RGB(255, 0, 0));
  EXPECT_EQ(c.At(4, 6), RGB(255, 255, 255));
  EXPECT_EQ(c.At(21, 6), RGB(255, 255, 255));
  EXPECT_EQ(c.At(5, 22), RGB(255, 255, 255));

  // Only 4 by 3 pixels from the image's corner.
  EXPECT_TRUE(list.DrawEx(1, c.dc, TPoint(40, 30), TPoint(4, 3), CLR_NONE, CLR_NONE, ILD_NORMAL));
  // The part covers x from 40 to 43 and y from 30 to 32, so 44 and 33 are the first coordinates
  // that must stay white.
  EXPECT_EQ(c.At(40, 30), RGB(0, 0, 255));
  EXPECT_EQ(c.At(43, 32), RGB(0, 0, 255));
  EXPECT_EQ(c.At(44, 30), RGB(255, 255, 255));
  EXPECT_EQ(c.At(40, 33), RGB(255, 255, 255));
}

HIMAGELIST gDestroyed[4];
int gDestroyCount = 0;
ImportHook<BOOL(WINAPI*)(HIMAGELIST)>* gDestroyHook = nullptr;
// Keeps the first four handles but counts every call, so surplus calls are noticed without writing
// past the array. It passes the call on, so the list is really destroyed, and gDestroyHook must
// therefore be set before one goes.
BOOL WINAPI RecordDestroy(HIMAGELIST list) {
  if (gDestroyCount < 4)
    gDestroyed[gDestroyCount] = list;
  gDestroyCount++;
  return gDestroyHook->Original()(list);
}

TEST_F(ListViewTest, ImageListDestroysItsHandleOnce) {
  ImportHook<BOOL(WINAPI*)(HIMAGELIST)> hook("comctl32.dll", "ImageList_Destroy", RecordDestroy);
  ASSERT_TRUE(hook.Installed());
  // The replacement is a plain function and can reach the hook only through this global. The hook
  // is a local object, so the pointer is cleared again before the test ends.
  gDestroyHook = &hook;
  gDestroyCount = 0;
  HIMAGELIST handle;
  {
    TImageList list(8, 8, ILC_COLOR32, 1, 1);
    handle = list.Handle();
    ASSERT_TRUE(handle);
    EXPECT_EQ(gDestroyCount, 0);
  }
  EXPECT_EQ(gDestroyCount, 1);
  EXPECT_EQ(gDestroyed[0], handle);
  gDestroyHook = nullptr;
}

TEST_F(ListViewTest, ImageListDragFollowsTheHotspot) {
  Dlg d;
  TImageList list(16, 16, ILC_COLOR32, 1, 1);
  ASSERT_EQ(list.AddIcon(IDI_BLUE), 0);
  ASSERT_TRUE(list.BeginDrag(0, TPoint(3, 4)));
  POINT at = {}, hot = {};
  EXPECT_TRUE(ImageList_GetDragImage(&at, &hot));
  EXPECT_EQ(hot.x, 3);
  EXPECT_EQ(hot.y, 4);
  EXPECT_TRUE(list.DragEnter(&d.dlg, TPoint(10, 10)));
  // The hotspot stays fixed within the image while the position follows each move, so the position
  // read next must be 30, 20 and no longer the 10, 10 of DragEnter.
  EXPECT_TRUE(list.DragMove(TPoint(30, 20)));
  EXPECT_TRUE(ImageList_GetDragImage(&at, &hot));
  EXPECT_EQ(at.x, 30);
  EXPECT_EQ(at.y, 20);
  EXPECT_TRUE(list.DragShowNolock(0));
  EXPECT_TRUE(list.DragLeave(&d.dlg));
  // The common controls keep one drag image at a time for all lists, so a drag left open would
  // outlast this test and stand in the way of the next BeginDrag.
  list.EndDrag();
  EXPECT_EQ(ImageList_GetDragImage(&at, &hot), (HIMAGELIST)0);
}

}  // namespace
