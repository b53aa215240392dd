// Page control and tab sheets, list view, header control, list box and
// memo over the system's controls.
#include "comctrls.h"

#include <commctrl.h>

#include <algorithm>

namespace {

HWND ParentWindow(TWinControl* parent) { return parent ? parent->Handle() : nullptr; }

// Registers the window classes of the list view, header and tab controls before the first of them
// is created. A failed registration leaves the flag unset, so the next constructor tries again.
void InitCommonControlsOnce() {
  static bool done;
  if (done) return;
  INITCOMMONCONTROLSEX init = {sizeof init, ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES};
  done = InitCommonControlsEx(&init) != 0;
}

}  // namespace

// ------------------------------------------------------------ pages

TTabSheet::TTabSheet(TPageControl* pages) : pages_(pages) {
  CreateHandle("TVclfwContainer", WS_CLIPCHILDREN, 0, pages->Handle());
  pages->Add(this);
}

void TTabSheet::SetCaption(const AnsiString& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  pages_->RebuildTabs();
}

void TTabSheet::SetTabVisible(bool visible) {
  if (visible == tabVisible_) return;
  tabVisible_ = visible;
  pages_->RebuildTabs();
}

TPageControl::TPageControl(TWinControl* parent) {
  InitCommonControlsOnce();
  CreateHandle(WC_TABCONTROLA, WS_CLIPCHILDREN, 0, ParentWindow(parent));
  if (parent) parent->Add(this);
}

// The page's constructor adds no tab; the tab appears once the page is in pages_ and RebuildTabs
// runs. Without an active page so far, the new one becomes active.
TTabSheet* TPageControl::AddPage(const AnsiString& caption) {
  TTabSheet* page = new TTabSheet(this);
  page->caption_ = caption;
  pages_.push_back(page);
  if (!active_) active_ = page;
  RebuildTabs();
  return page;
}

void TPageControl::SetActivePage(TTabSheet* page) {
  active_ = page;
  RebuildTabs();
}

std::vector<AnsiString> TPageControl::TabTexts() const {
  std::vector<AnsiString> texts;
  int n = (int)SendMessageA(handle_, TCM_GETITEMCOUNT, 0, 0);
  for (int i = 0; i < n; ++i) {
    char text[256] = "";
    TCITEMA item = {};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(handle_, TCM_GETITEMA, i, (LPARAM)&item);
    texts.push_back(text);
  }
  return texts;
}

// Empties the control and inserts the visible pages again in the order of pages_. Each tab carries
// its page in lParam, because a hidden page makes tab numbers and page indexes differ: with pages
// A, B (hidden) and C, the tab of C is 1 while its page index is 2. Notify relies on that pointer.
void TPageControl::RebuildTabs() {
  SendMessageA(handle_, TCM_DELETEALLITEMS, 0, 0);
  int n = 0, selected = -1;
  for (TTabSheet* page : pages_) {
    if (!page->tabVisible_) continue;
    TCITEMA item = {};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = const_cast<char*>(page->caption_.c_str());
    item.lParam = (LPARAM)page;
    SendMessageA(handle_, TCM_INSERTITEMA, n, (LPARAM)&item);
    if (page == active_) selected = n;
    ++n;
  }
  if (selected >= 0) SendMessageA(handle_, TCM_SETCURSEL, selected, 0);
  PlacePages();
}

// TCM_ADJUSTRECT with FALSE shrinks the client rectangle to the area the tabs leave free. Hidden
// pages get that size too. If the active page's tab is hidden, no page is shown.
void TPageControl::PlacePages() {
  RECT r = ClientRect();
  SendMessageA(handle_, TCM_ADJUSTRECT, FALSE, (LPARAM)&r);
  for (TTabSheet* page : pages_) {
    page->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    page->SetVisible(page == active_ && page->tabVisible_);
  }
}

void TPageControl::SetBounds(int left, int top, int width, int height) {
  TWinControl::SetBounds(left, top, width, height);
  PlacePages();
}

// The control has already switched its tab when TCN_SELCHANGE arrives, so the page is read back
// from the current tab's lParam. If that lookup fails, active_ stays as it was.
bool TPageControl::Notify(const NMHDR& header, LRESULT& result) {
  if (header.code != (UINT)TCN_SELCHANGE) return false;
  int at = (int)SendMessageA(handle_, TCM_GETCURSEL, 0, 0);
  TCITEMA item = {};
  item.mask = TCIF_PARAM;
  if (at >= 0 && SendMessageA(handle_, TCM_GETITEMA, at, (LPARAM)&item)) active_ = (TTabSheet*)item.lParam;
  PlacePages();
  result = 0;
  return true;
}

// ------------------------------------------------------------ memo

TMemo::TMemo(TWinControl* parent) {
  // ES_READONLY stops the operator's typing but not EM_REPLACESEL, through which Add, Append and
  // Delete edit the text.
  CreateHandle("EDIT", WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL,
               WS_EX_CLIENTEDGE, ParentWindow(parent));
  // Pane texts are far longer than the control's default limit.
  SendMessageA(handle_, EM_SETLIMITTEXT, 0, 0);
  LOGFONTA lf = {};
  lf.lfHeight = -13;
  lstrcpynA(lf.lfFaceName, "Courier New", LF_FACESIZE);
  font_ = CreateFontIndirectA(&lf);
  SendMessageA(handle_, WM_SETFONT, (WPARAM)font_, FALSE);
  if (parent) parent->Add(this);
}

void TMemo::Clear() {
  lines_.Clear();
  SetWindowTextA(handle_, "");
}

// The separator goes in front of the new line, so none follows the last one: "a" and then "b" give
// "a", CR LF, "b". It depends on the count before lines_ grows.
void TMemo::Add(const AnsiString& line) {
  AnsiString text = (lines_.Count() ? "\r\n" : "") + line;
  lines_.Add(line);
  int end = GetWindowTextLengthA(handle_);
  SendMessageA(handle_, EM_SETSEL, end, end);
  SendMessageA(handle_, EM_REPLACESEL, FALSE, (LPARAM)text.c_str());
}

// Works out the line's character range from lines_, so lines_ and the control's text must agree;
// an index out of range is ignored. With "ab", "cde", "f", deleting 1 gives start 4 and end 7,
// extended to 9 to take the CR LF behind it. Deleting 2 gives 9 to 10, and start moves back to 7
// to take the CR LF before it. A sole line has no separator to remove.
void TMemo::Delete(int index) {
  if (index < 0 || index >= lines_.Count()) return;
  // The control's text has CR LF between the lines, none after the last.
  int start = 0;
  for (int i = 0; i < index; ++i) start += (int)lines_[i].size() + 2;
  int end = start + (int)lines_[index].size();
  if (index + 1 < lines_.Count())
    end += 2;
  else if (index > 0)
    start -= 2;
  lines_.Delete(index);
  SendMessageA(handle_, EM_SETSEL, start, end);
  SendMessageA(handle_, EM_REPLACESEL, FALSE, (LPARAM) "");
}

AnsiString TMemo::Text() const {
  AnsiString text;
  for (int i = 0; i < lines_.Count(); ++i) text += lines_[i] + "\r\n";
  return text;
}

// A press is reported to OnClick and still goes on to the edit control, which needs it for caret
// and selection. A double-click with a handler set is consumed here, so the control does not
// select a word as well.
bool TMemo::Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (message == WM_LBUTTONDOWN && OnClick) OnClick();
  if (message != WM_LBUTTONDBLCLK || !OnDblClick) return TWinControl::Message(message, wParam, lParam, result);
  OnDblClick();
  result = 0;
  return true;
}

// Gathers the new lines into one string and inserts it once, where repeated Add calls would insert
// line by line. lines_ grows inside the loop, so the separator is left out just for the first line
// of an empty memo. A from at or past the end adds nothing.
void TMemo::Append(const TStrings& lines, int from) {
  AnsiString text;
  for (int i = from; i < lines.Count(); ++i) {
    if (lines_.Count()) text += "\r\n";
    lines_.Add(lines[i]);
    text += lines[i];
  }
  if (text.empty()) return;
  int end = GetWindowTextLengthA(handle_);
  SendMessageA(handle_, EM_SETSEL, end, end);
  SendMessageA(handle_, EM_REPLACESEL, FALSE, (LPARAM)text.c_str());
}

void TMemo::SetLines(const TStrings& lines) {
  lines_.Assign(lines);
  AnsiString text;
  for (int i = 0; i < lines.Count(); ++i) text += (i ? "\r\n" : "") + lines[i];
  SetWindowTextA(handle_, text.c_str());
}

AnsiString TMemo::ControlText() const {
  int n = GetWindowTextLengthA(handle_);
  AnsiString text(n + 1, '\0');
  GetWindowTextA(handle_, &text[0], n + 1);
  text.resize(n);
  return text;
}

// Calls nest: the outermost BeginUpdate stops drawing and its matching EndUpdate resumes it, so a
// bracketed change can run inside a larger batch.
void TMemo::BeginUpdate() {
  if (updating_++ == 0) SendMessageA(handle_, WM_SETREDRAW, FALSE, 0);
}

void TMemo::EndUpdate() {
  if (updating_ > 0 && --updating_ == 0) {
    SendMessageA(handle_, WM_SETREDRAW, TRUE, 0);
    // Turning redraw back on does not repaint what changed meanwhile, so the whole window is
    // invalidated.
    InvalidateRect(handle_, nullptr, TRUE);
  }
}

void TMemo::ScrollLines(int count) { SendMessageA(handle_, EM_LINESCROLL, 0, count); }

int TMemo::FirstVisibleLine() const { return (int)SendMessageA(handle_, EM_GETFIRSTVISIBLELINE, 0, 0); }

// Reached through the parent, which a read-only edit asks for its colours with WM_CTLCOLORSTATIC.
// The control paints with the returned brush after this method ends, so the brush is kept in
// background_ and deleted at the next call, when one for the current Colour replaces it.
bool TMemo::ChildColours(HDC dc, LRESULT& result) {
  SetTextColor(dc, FontColour);
  SetBkColor(dc, Colour);
  if (background_) DeleteObject(background_);
  background_ = CreateSolidBrush(Colour);
  result = (LRESULT)background_;
  return true;
}

// ------------------------------------------------------------ list view

TListView::TListView(TWinControl* parent) {
  InitCommonControlsOnce();
  CreateHandle(WC_LISTVIEWA, LVS_REPORT | LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED, WS_EX_CLIENTEDGE,
               ParentWindow(parent));
  SendMessageA(handle_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  if (parent) parent->Add(this);
}

void TListView::AddColumn(const AnsiString& caption, int width, TAlignment alignment, int tag) {
  columns_.push_back(TListColumn{caption, width, alignment, tag});
  LVCOLUMNA column = {};
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
  column.fmt = alignment == taRightJustify ? LVCFMT_RIGHT : alignment == taCenter ? LVCFMT_CENTER : LVCFMT_LEFT;
  column.cx = width;
  column.pszText = const_cast<char*>(columns_.back().Caption.c_str());
  SendMessageA(handle_, LVM_INSERTCOLUMNA, columns_.size() - 1, (LPARAM)&column);
}

int TListView::ColumnWidth(int index) const {
  return (int)SendMessageA(handle_, LVM_GETCOLUMNWIDTH, index, 0);
}

void TListView::SetColumnWidth(int index, int width) {
  columns_[index].Width = width;
  SendMessageA(handle_, LVM_SETCOLUMNWIDTH, index, MAKELPARAM(width, 0));
}

// The list view owns the item, and Clear ends the life of the returned pointer. New rows go last,
// so row numbers and indexes in items_ stay equal, which DrawItem, Selected and Sort depend on.
TListItem* TListView::AddItem(const AnsiString& caption, void* data) {
  TListItem* item = new TListItem;
  item->Caption = caption;
  item->Data = data;
  items_.emplace_back(item);
  LVITEMA row = {};
  row.mask = LVIF_TEXT | LVIF_PARAM;
  row.iItem = (int)items_.size() - 1;
  row.pszText = const_cast<char*>(item->Caption.c_str());
  row.lParam = (LPARAM)item;
  SendMessageA(handle_, LVM_INSERTITEMA, 0, (LPARAM)&row);
  return item;
}

int TListView::IndexOfData(const void* data) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i]->Data == data) return (int)i;
  return -1;
}

void TListView::Clear() {
  SendMessageA(handle_, LVM_DELETEALLITEMS, 0, 0);
  items_.clear();
}

bool TListView::Selected(int index) const {
  return (SendMessageA(handle_, LVM_GETITEMSTATE, index, LVIS_SELECTED) & LVIS_SELECTED) != 0;
}

void TListView::SetSelected(int index, bool selected) {
  LVITEMA state = {};
  // Selecting also moves the focus to the row; deselecting leaves the focus out of the mask, so it
  // stays where it is.
  state.stateMask = LVIS_SELECTED | (selected ? LVIS_FOCUSED : 0);
  state.state = selected ? LVIS_SELECTED | LVIS_FOCUSED : 0;
  SendMessageA(handle_, LVM_SETITEMSTATE, index, (LPARAM)&state);
}

int TListView::SelectedIndex() const { return (int)SendMessageA(handle_, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED); }

int TListView::SelectedCount() const { return (int)SendMessageA(handle_, LVM_GETSELECTEDCOUNT, 0, 0); }

void TListView::SelectAll() {
  for (int i = 0; i < Count(); ++i) SetSelected(i, true);
}

// Pairs each item with its row's selection, sorts the pairs and rebuilds the rows from them. If c
// (selected), a, b sort to a, b, c, the flag travels with c and row 2 is selected again. While
// OnCompare runs, items_ holds emptied pointers, so it must work from its two arguments and not
// call Item.
void TListView::Sort() {
  if (!OnCompare) return;
  std::vector<bool> selected;
  for (int i = 0; i < Count(); ++i) selected.push_back(Selected(i));
  std::vector<std::pair<std::unique_ptr<TListItem>, bool>> rows;
  for (int i = 0; i < Count(); ++i) rows.emplace_back(std::move(items_[i]), selected[i]);
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const std::pair<std::unique_ptr<TListItem>, bool>& a,
                       const std::pair<std::unique_ptr<TListItem>, bool>& b) {
                     return OnCompare(*a.first, *b.first) < 0;
                   });
  items_.clear();
  for (auto& row : rows) items_.push_back(std::move(row.first));
  // Rebuild reads items_, so the new order has to be in place by now. It also loses the selection,
  // which is why the flags are applied afterwards.
  Rebuild();
  for (int i = 0; i < Count(); ++i)
    if (rows[i].second) SetSelected(i, true);
}

void TListView::Rebuild() {
  SendMessageA(handle_, LVM_DELETEALLITEMS, 0, 0);
  for (size_t i = 0; i < items_.size(); ++i) {
    LVITEMA row = {};
    row.mask = LVIF_TEXT | LVIF_PARAM;
    row.iItem = (int)i;
    row.pszText = const_cast<char*>(items_[i]->Caption.c_str());
    row.lParam = (LPARAM)items_[i].get();
    SendMessageA(handle_, LVM_INSERTITEMA, 0, (LPARAM)&row);
  }
}

RECT TListView::ItemRect(int index) const {
  RECT r = {};
  r.left = LVIR_BOUNDS;
  SendMessageA(handle_, LVM_GETITEMRECT, index, (LPARAM)&r);
  return r;
}

bool TListView::DrawItem(const DRAWITEMSTRUCT& item) {
  if (!OnDrawItem || item.itemID >= items_.size()) return false;
  OnDrawItem((int)item.itemID, item.rcItem, (item.itemState & ODS_SELECTED) != 0, item.hDC);
  return true;
}

bool TListView::Notify(const NMHDR& header, LRESULT& result) {
  switch (header.code) {
    case LVN_COLUMNCLICK:
      if (OnColumnClick) OnColumnClick(((const NMLISTVIEW&)header).iSubItem);
      result = 0;
      return true;
    case LVN_ITEMCHANGED: {
      const NMLISTVIEW& change = (const NMLISTVIEW&)header;
      // Lets through changes of the selected bit; a row that merely gains the focus flips another
      // bit and is not reported. Losing the selection counts like gaining it, so one click can
      // call OnSelectItem more than once.
      if ((change.uChanged & LVIF_STATE) && ((change.uOldState ^ change.uNewState) & LVIS_SELECTED) && OnSelectItem)
        OnSelectItem();
      result = 0;
      return true;
    }
    case LVN_KEYDOWN:
      if (((const NMLVKEYDOWN&)header).wVKey == 'A' && (GetKeyState(VK_CONTROL) & 0x8000)) SelectAll();
      result = 0;
      return true;
  }
  return false;
}

bool TListView::Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  (void)message, (void)wParam, (void)lParam, (void)result;
  return false;
}

// ------------------------------------------------------------ header

THeaderControl::THeaderControl(TWinControl* parent) {
  InitCommonControlsOnce();
  CreateHandle(WC_HEADERA, HDS_HORZ, 0, ParentWindow(parent));
  if (parent) parent->Add(this);
}

void THeaderControl::AddSection(const AnsiString& text, int width) {
  widths_.push_back(width);
  HDITEMA item = {};
  item.mask = HDI_TEXT | HDI_WIDTH;
  item.cxy = width;
  item.pszText = const_cast<char*>(text.c_str());
  SendMessageA(handle_, HDM_INSERTITEMA, widths_.size() - 1, (LPARAM)&item);
}

void THeaderControl::SetSectionWidth(int index, int width) {
  widths_[index] = width;
  HDITEMA item = {};
  item.mask = HDI_WIDTH;
  item.cxy = width;
  SendMessageA(handle_, HDM_SETITEMA, index, (LPARAM)&item);
}

// Adds up the stored widths before the section: with widths 50, 80 and 30, index 2 gives 130. An
// index past the end gives the total width.
int THeaderControl::SectionLeft(int index) const {
  int left = 0;
  for (int i = 0; i < index && i < (int)widths_.size(); ++i) left += widths_[i];
  return left;
}

// ------------------------------------------------------------ list box

TListBox::TListBox(TWinControl* parent, int itemHeight) {
  CreateHandle("LISTBOX", WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, WS_EX_CLIENTEDGE,
               ParentWindow(parent));
  SendMessageA(handle_, LB_SETITEMHEIGHT, 0, itemHeight);
  if (parent) parent->Add(this);
}

// The list box is owner-drawn without LBS_HASSTRINGS, so the pointer passed in place of a string
// becomes the entry's data, which Object reads back. The list box does not own the object.
int TListBox::AddItem(const AnsiString& text, void* object) {
  (void)text;
  int at = (int)SendMessageA(handle_, LB_ADDSTRING, 0, (LPARAM)object);
  return at;
}

int TListBox::Count() const { return (int)SendMessageA(handle_, LB_GETCOUNT, 0, 0); }

void* TListBox::Object(int index) const { return (void*)SendMessageA(handle_, LB_GETITEMDATA, index, 0); }

int TListBox::IndexOfObject(const void* object) const {
  for (int i = 0; i < Count(); ++i)
    if (Object(i) == object) return i;
  return -1;
}

RECT TListBox::ItemRect(int index) const {
  RECT r = {};
  SendMessageA(handle_, LB_GETITEMRECT, index, (LPARAM)&r);
  return r;
}

int TListBox::ItemIndex() const { return (int)SendMessageA(handle_, LB_GETCURSEL, 0, 0); }

// An index of -1 clears the selection. LB_SETCURSEL sends no LBN_SELCHANGE, so OnClick stays
// silent for changes made by code.
void TListBox::SetItemIndex(int index) { SendMessageA(handle_, LB_SETCURSEL, index, 0); }

void TListBox::Delete(int index) { SendMessageA(handle_, LB_DELETESTRING, index, 0); }

void TListBox::SetItemHeight(int height) {
  SendMessageA(handle_, LB_SETITEMHEIGHT, 0, height);
  Invalidate();
}

int TListBox::ItemHeight() const { return (int)SendMessageA(handle_, LB_GETITEMHEIGHT, 0, 0); }

// The message returns the nearest entry in the low word and a non-zero high word for a point
// outside the client area. The comparison with Count covers the empty list, where even 0 is no
// valid index.
int TListBox::ItemAtPos(POINT client) const {
  LRESULT at = SendMessageA(handle_, LB_ITEMFROMPOINT, 0, MAKELPARAM(client.x, client.y));
  if (HIWORD(at) || (int)LOWORD(at) >= Count()) return -1;
  return LOWORD(at);
}

bool TListBox::Command(WORD code) {
  if (code != LBN_SELCHANGE) return false;
  if (OnClick) OnClick();
  return true;
}

bool TListBox::DrawItem(const DRAWITEMSTRUCT& item) {
  // An empty list box can ask for its focus mark with an itemID of -1; that is left to the default
  // handling.
  if (!OnDrawItem || (int)item.itemID < 0) return false;
  OnDrawItem((int)item.itemID, item.rcItem, (item.itemState & ODS_SELECTED) != 0, item.hDC);
  return true;
}
