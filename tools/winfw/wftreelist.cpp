// The tree-list control: rows' records, their order, the header's sort
// images, the painting of the columns and the horizontal scrolling.
#include "wftreelist.h"

#include <ctype.h>
#include <string.h>

#include "wfapp.h"

// Shows rows of several text columns on top of a standard tree, which holds empty labels and, as
// item data, a pointer to the row's record. Painting runs in two passes: the tree draws its lines
// and images, then PaintRows lays the column texts over them. The container keeps header, tree and
// scroll bar in step through the tree's m_totalWidth and m_offset, so a width change has to be
// followed by RecomputeTotalWidth and then FitHorizontalScroll. The window class must be
// registered before a dialog using it is created, and Attach then turns the plain control into the
// working one.
BOOL RegisterTreeListClass() {
  WNDCLASSA wc = {};
  if (GetClassInfoA(nullptr, kTreeListClass, &wc)) return TRUE;
  // CS_GLOBALCLASS lets windows created by another module of the process find the class as well.
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  // The bare window does nothing of its own; the behaviour comes when Attach subclasses it.
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hbrBackground = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
  wc.lpszClassName = kTreeListClass;
  return RegisterClassA(&wc) != 0;
}

// ------------------------------------------------------------ row record

CTreeListItem::CTreeListItem(const char* text) : m_text(text ? text : "") {
  // The system colour is read once when the row is made, and a column keeps it until SetItemColor
  // replaces it.
  COLORREF color = GetSysColor(COLOR_WINDOWTEXT);
  for (int i = 0; i < kColumns; ++i) {
    m_colors[i] = color;
    m_bold[i] = FALSE;
  }
}

// Skips one separator per column and takes the text up to the next one. With | standing for the
// separator, column 1 of "a|bc|d" gives start 2 and end 4, hence "bc".
CString CTreeListItem::GetColumnText(int column) const {
  int start = 0;
  for (int i = 0; i < column; ++i) {
    int next = m_text.Find(kSeparator, start);
    // The row has fewer fields than asked for, which is a normal state and reads as empty.
    if (next < 0) return CString();
    start = next + 1;
  }
  int end = m_text.Find(kSeparator, start);
  return end < 0 ? m_text.Mid(start) : m_text.Mid(start, end - start);
}

// Pads the row, then replaces one field between its separators. Setting column 2 of "a" first
// makes "a||", so start becomes 3 and the new text goes to the end. The text must not hold the
// separator itself, or the later columns shift.
void CTreeListItem::SetColumnText(int column, const char* text) {
  int fields = 1;
  for (int i = 0; i < m_text.GetLength(); ++i)
    if (m_text[i] == kSeparator) ++fields;
  // After this padding the Find calls that locate the field cannot fail, so start is valid.
  for (; fields <= column; ++fields) m_text += kSeparator;
  int start = 0;
  for (int i = 0; i < column; ++i) start = m_text.Find(kSeparator, start) + 1;
  int end = m_text.Find(kSeparator, start);
  // The rest begins with the separator that closes the field, so the later columns stay in place.
  CString rest = end < 0 ? CString() : m_text.Mid(end);
  m_text = m_text.Left(start) + (text ? text : "") + rest;
}

// ------------------------------------------------------------ order

namespace {
// The text before the first digit, and the number of the digits there
// (-1: none).
long long SplitNumber(const char* text, CString& prefix) {
  // The cast matters because isdigit is undefined for negative values, which a plain char above
  // 127 can be.
  const char* digit = text;
  while (*digit && !isdigit((unsigned char)*digit)) ++digit;
  prefix = CString(text, (int)(digit - text));
  if (!*digit) return -1;
  long long number = 0;
  // The bound is tested before each multiplication, so the number stays below 10^15 and cannot
  // overflow. Digits after the first 15 significant ones are left out of it.
  for (; isdigit((unsigned char)*digit) && number < 100000000000000LL; ++digit) number = number * 10 + (*digit - '0');
  return number;
}
}  // namespace

// "Row 9" and "Row 10" share the prefix "Row ", so 9 against 10 decides and "Row 9" comes first,
// where a plain text comparison would put it last. Equal numbers fall through to the text
// comparison, so "7a" still precedes "7b". With the same prefix, a text without a digit counts as
// -1 and precedes the numbered ones.
int CompareTreeListTexts(const char* first, const char* second, BOOL ascending) {
  CString firstPrefix, secondPrefix;
  long long a = SplitNumber(first, firstPrefix), b = SplitNumber(second, secondPrefix);
  int result;
  if ((a >= 0 || b >= 0) && firstPrefix == secondPrefix && a != b)
    result = a < b ? -1 : 1;
  else
    result = lstrcmpiA(first, second);
  return ascending ? result : -result;
}

int TreeListScrollPosition(int request, int p, int limit, int width, int thumb) {
  // Positions run from 0 to one below the limit, and stay at 0 when the limit is 1 or less.
  int last = limit - 1 > 0 ? limit - 1 : 0;
  switch (request) {
    // Steps of 6 pixels that cannot go below 0: from 7 the position becomes 1, from 6 it becomes
    // 0.
    case SB_LINELEFT: return p >= 7 ? p - 6 : 0;
    case SB_LINERIGHT: return p + 6 < last ? p + 6 : last;
    case SB_PAGELEFT: return p - width > 0 ? p - width : 0;
    case SB_PAGERIGHT: return p + width < last ? p + width : last;
    case SB_LEFT: return 0;
    case SB_RIGHT: return last;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      if (thumb == 0) return 0;
      // Goes to the next multiple of 6 above the thumb, so 12 and 13 both give 18. With a limit of
      // 100, a thumb at 98 would give 102 and is held at 99.
      int next = (thumb / 6 + 1) * 6;
      return next < last ? next : last;
    }
    // Other requests, such as SB_ENDSCROLL, leave the position as it is.
    default: return p;
  }
}

// ------------------------------------------------------------ header

CImageList* CTreeListHeader::SetImageList(CImageList* images) {
  // The former list goes back to the caller and is not destroyed here.
  CImageList* previous = m_images;
  m_images = images;
  // Without a window the list is merely remembered, which is why CreateChildren creates the header
  // before it sets the images.
  if (m_hWnd) ::SendMessageA(m_hWnd, HDM_SETIMAGELIST, 0, (LPARAM)(images ? images->m_hImageList : nullptr));
  return previous;
}

int CTreeListHeader::GetColumnImage(int column) const {
  // Looks up with find, so that asking about a column adds no entry to the map.
  auto found = m_columnImages.find(column);
  return found == m_columnImages.end() ? -1 : found->second;
}

void CTreeListHeader::SetColumnImage(int column, int image) {
  // Recorded even without a window, because SortByHeaderColumn reads the sort direction back from
  // this map.
  m_columnImages[column] = image;
  if (!m_hWnd) return;
  HDITEMA item = {};
  item.mask = HDI_FORMAT;
  // The present format is read first because writing HDI_FORMAT replaces all of it, and the
  // column's alignment would be lost.
  GetItem(column, &item);
  item.mask = HDI_FORMAT | HDI_IMAGE;
  // Cleared in any case and set again just for a real image, so -1 takes an earlier image away.
  item.fmt &= ~HDF_IMAGE;
  if (image >= 0) item.fmt |= HDF_IMAGE;
  item.iImage = image;
  SetItem(column, &item);
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// ------------------------------------------------------------ tree

int CTreeListTree::InsertColumn(int index, const char* title, int alignment, int width) {
  HDITEMA item = {};
  item.mask = HDI_TEXT | HDI_FORMAT | HDI_WIDTH;
  item.pszText = (char*)title;
  item.fmt = alignment == 1 ? HDF_RIGHT : alignment == 2 ? HDF_CENTER : HDF_LEFT;
  // A negative width is replaced by the measured title plus 16 pixels: a title measuring 50 gives
  // 66.
  if (width < 0) {
    HDC dc = ::GetDC(m_header.m_hWnd);
    SIZE size = {};
    GetTextExtentPoint32A(dc, title, lstrlenA(title), &size);
    ::ReleaseDC(m_header.m_hWnd, dc);
    width = size.cx + 16;
  }
  item.cxy = width;
  int inserted = m_header.InsertItem(index, &item);
  if (inserted < 0) return -1;
  ++m_columns;
  // The first column inserted starts with image 0, the ascending one in SortByHeaderColumn, so a
  // first click on it sorts descending.
  if (m_columns == 1) m_header.SetColumnImage(inserted, 0);
  RecomputeTotalWidth();
  return inserted;
}

int CTreeListTree::GetColumnWidth(int column) const {
  HDITEMA item = {};
  item.mask = HDI_WIDTH;
  // A column the header cannot supply counts as width 0, which PaintRow skips.
  return m_header.GetItem(column, &item) ? item.cxy : 0;
}

int CTreeListTree::GetColumnAlignment(int column) const {
  HDITEMA item = {};
  item.mask = HDI_FORMAT;
  if (!m_header.GetItem(column, &item)) return 0;
  // The mask separates the justification from the other format flags, such as the one for the sort
  // image.
  int format = item.fmt & HDF_JUSTIFYMASK;
  return format == HDF_RIGHT ? 1 : format == HDF_CENTER ? 2 : 0;
}

// Painting and scrolling read this stored sum and not the header, so it has to be refreshed after
// a change of columns or widths.
void CTreeListTree::RecomputeTotalWidth() {
  m_totalWidth = 0;
  for (int i = 0; i < m_header.GetItemCount(); ++i) m_totalWidth += GetColumnWidth(i);
}

HTREEITEM CTreeListTree::InsertItem(const char* text, int image, int selectedImage, HTREEITEM parent,
                                    HTREEITEM after) {
  CTreeListItem* record = new CTreeListItem(text);
  // The label is left empty since PaintRow draws the text; the record travels as the item's data
  // and belongs to the row from here on.
  HTREEITEM item = CTreeCtrl::InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, "", image,
                                         selectedImage, 0, 0, (LPARAM)record, parent, after);
  if (!item) {
    // No row took the record over, so it must be freed here.
    delete record;
    return nullptr;
  }
  // One more row can bring up the tree's vertical scroll bar, which narrows the horizontal one.
  if (m_container) m_container->FitHorizontalScroll();
  return item;
}

BOOL CTreeListTree::SetItemText(HTREEITEM item, int column, const char* text) {
  CTreeListItem* record = GetRecord(item);
  // A row whose record has been freed has nothing to change.
  if (!record) return FALSE;
  record->SetColumnText(column, text);
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
  return TRUE;
}

CString CTreeListTree::GetItemText(HTREEITEM item, int column) const {
  CTreeListItem* record = GetRecord(item);
  return record ? record->GetColumnText(column) : CString();
}

BOOL CTreeListTree::SetItemColor(HTREEITEM item, int column, COLORREF color, BOOL redraw) {
  CTreeListItem* record = item ? GetRecord(item) : nullptr;
  // The colour array has kColumns entries, so the index is checked here; texts have no such bound,
  // and PaintRow gives columns past it the default colour.
  if (!record || column < 0 || column >= CTreeListItem::kColumns) return 0;
  record->m_colors[column] = color;
  if (redraw) ::InvalidateRect(m_hWnd, nullptr, FALSE);
  return 1;
}

BOOL CTreeListTree::SetItemBold(HTREEITEM item, int column, BOOL bold, BOOL redraw) {
  CTreeListItem* record = item ? GetRecord(item) : nullptr;
  if (!record || column < 0 || column >= CTreeListItem::kColumns) return 0;
  record->m_bold[column] = bold;
  // A caller that changes many cells can pass FALSE and have just the last change repaint.
  if (redraw) ::InvalidateRect(m_hWnd, nullptr, FALSE);
  return 1;
}

namespace {
// The sort's settings, handed to CompareRows by address. The structure can live on the stack of
// SortChildren because the tree finishes sorting before the call returns.
struct TSortBy {
  int column;
  BOOL ascending;
};
int CALLBACK CompareRows(LPARAM first, LPARAM second, LPARAM sort) {
  const TSortBy* by = (const TSortBy*)sort;
  // The arguments are the items' data, that is the record pointers, and not tree handles. A
  // missing record sorts as an empty text.
  CString a = first ? ((CTreeListItem*)first)->GetColumnText(by->column) : CString();
  CString b = second ? ((CTreeListItem*)second)->GetColumnText(by->column) : CString();
  return CompareTreeListTexts(a, b, by->ascending);
}
}  // namespace

// Orders one level alone; SortAll goes down through the branches.
BOOL CTreeListTree::SortChildren(HTREEITEM parent, int column, BOOL ascending) {
  TSortBy by = {column, ascending};
  TVSORTCB sort = {parent, CompareRows, (LPARAM)&by};
  return SortChildrenCB(&sort);
}

// Frees the children before their parent's record and leaves the items themselves in the tree.
// With the data set to 0, GetRecord gives null for them, so painting skips them and a second call
// deletes nothing twice.
void CTreeListTree::FreeRecords(HTREEITEM from) {
  for (HTREEITEM item = GetChildItem(from == TVI_ROOT ? nullptr : from); item; item = GetNextSiblingItem(item)) {
    FreeRecords(item);
    delete GetRecord(item);
    SetItemData(item, 0);
  }
}

// At 7 pixels a character and a width of 50, ten characters take 70 and exceed the 42 allowed. Six
// fit, one more goes for the dots, and the result is five characters and "...". If not even one
// character fits, the dots stand alone.
CString CTreeListTree::FitColumnText(HDC dc, const char* text, int width) {
  CString fitted(text ? text : "");
  SIZE size = {};
  GetTextExtentPoint32A(dc, fitted, fitted.GetLength(), &size);
  if (size.cx <= width - 8) return fitted;
  // Shortened until it fits, then by one more for the dots.
  while (fitted.GetLength() > 0) {
    fitted = fitted.Left(fitted.GetLength() - 1);
    GetTextExtentPoint32A(dc, fitted, fitted.GetLength(), &size);
    if (size.cx <= width - 8) break;
  }
  if (fitted.GetLength() > 0) fitted = fitted.Left(fitted.GetLength() - 1);
  return fitted + "...";
}

void CTreeListTree::PaintRows(HDC dc) {
  for (HTREEITEM item = GetFirstVisibleItem(); item; item = GetNextVisibleItem(item)) PaintRow(dc, item);
}

void CTreeListTree::PaintRow(HDC dc, HTREEITEM item) {
  CTreeListItem* record = GetRecord(item);
  RECT row, label;
  // The first rectangle spans the whole row, the second just the label, whose left edge lies past
  // the indentation, button and image.
  if (!record || !GetItemRect(item, &row, FALSE) || !GetItemRect(item, &label, TRUE)) return;
  // A row that is the target of a drag is painted like a selected one.
  BOOL selected = (GetItemState(item, TVIS_SELECTED | TVIS_DROPHILITED) & (TVIS_SELECTED | TVIS_DROPHILITED)) != 0;
  HFONT base = (HFONT)::SendMessageA(m_hWnd, WM_GETFONT, 0, 0);
  if (!base) base = (HFONT)GetStockObject(DEFAULT_GUI_FONT);
  LOGFONTA boldFont = {};
  GetObjectA(base, sizeof boldFont, &boldFont);
  boldFont.lfWeight = FW_BOLD;
  // The bold font is derived from the tree's present font and lives for this one row; it is
  // deleted at the end, after the last cell has selected it out again.
  HFONT bold = CreateFontIndirectA(&boldFont);
  int firstRight = m_offset + GetColumnWidth(0);
  // Holds the start inside a narrow first column. With offset 0, a first column of 30 and a label
  // at 40, x0 is 30; the first cell then starts at 32, right of its own end, and is skipped.
  int x0 = m_columns >= 2 && firstRight < label.left ? firstRight : label.left;
  if (selected) {
    // The highlight ends with the last column, not at the window's edge: an offset of -20 and a
    // total width of 300 end it at 280.
    RECT highlight = {x0, row.top, m_offset + m_totalWidth, row.bottom};
    FillRect(dc, &highlight, GetSysColorBrush(COLOR_HIGHLIGHT));
    DrawFocusRect(dc, &highlight);
  }
  SetBkMode(dc, TRANSPARENT);
  // Starting from the offset, 0 or negative, moves the cells along with the header.
  int left = m_offset;
  for (int column = 0; column < m_columns; ++column) {
    int width = GetColumnWidth(column);
    RECT cell = {left, row.top, left + width, row.bottom};
    if (column == 0) cell.left = x0 + 2;
    // Advanced before the width test, so a skipped column cannot displace the ones after it.
    left += width;
    // A column of width 0 takes no space.
    if (width <= 0 || cell.right <= cell.left) continue;
    // Columns beyond the record's arrays are drawn in the base font.
    HFONT old = (HFONT)SelectObject(dc, column < CTreeListItem::kColumns && record->m_bold[column] ? bold : base);
    if (selected)
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    else
      SetTextColor(dc, column < CTreeListItem::kColumns ? record->m_colors[column] : GetSysColor(COLOR_WINDOWTEXT));
    int alignment = GetColumnAlignment(column);
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX |
                  (alignment == 1 ? DT_RIGHT : alignment == 2 ? DT_CENTER : DT_LEFT);
    RECT text = cell;
    text.right -= 4;
    // Clipped to the column, so a text never runs into the next one.
    CString value = FitColumnText(dc, record->GetColumnText(column), width);
    if (text.right > text.left) DrawTextA(dc, value, value.GetLength(), &text, format);
    // The old font is put back for each cell, since a font still selected in the DC must not be
    // deleted.
    SelectObject(dc, old);
  }
  DeleteObject(bold);
}

LRESULT CTreeListTree::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      // The tree draws its lines, buttons and images with empty labels;
      // the columns go over them.
      LRESULT result = CTreeCtrl::WindowProc(message, wParam, lParam);
      HDC dc = ::GetDC(m_hWnd);
      PaintRows(dc);
      ::ReleaseDC(m_hWnd, dc);
      return result;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_KEYDOWN: {
      // The tree's own scroll bar may have come or gone.
      LRESULT result = CTreeCtrl::WindowProc(message, wParam, lParam);
      if (m_container) m_container->FitHorizontalScroll();
      return result;
    }
    case WM_DESTROY:
      // The records must go while the items still exist, because they are reached through them.
      FreeRecords();
      break;
  }
  return CTreeCtrl::WindowProc(message, wParam, lParam);
}

// ------------------------------------------------------------ container

CTreeListCtrl::~CTreeListCtrl() {
  // WM_SETFONT hands over no ownership, so the font shared by header and tree is freed here.
  if (m_font) DeleteObject(m_font);
}

BOOL CTreeListCtrl::Attach(UINT id, CWnd* host) {
  if (!host || !SubclassDlgItem(id, host)) return FALSE;
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return CreateChildren();
}

BOOL CTreeListCtrl::CreateChildren() {
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  int w = client.right, h = client.bottom;
  // The host's font, copied, for the header and the rows.
  HFONT hostFont = (HFONT)::SendMessageA(::GetParent(m_hWnd), WM_GETFONT, 0, 0);
  LOGFONTA font = {};
  GetObjectA(hostFont ? (HGDIOBJ)hostFont : GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
  // An own copy stays valid whatever the host does with its font.
  m_font = CreateFontIndirectA(&font);
  HDC dc = ::GetDC(m_hWnd);
  HGDIOBJ old = SelectObject(dc, m_font);
  SIZE size = {};
  GetTextExtentPoint32A(dc, "A", 1, &size);
  SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  m_headerHeight = size.cy + 4;
  // Placed one pixel outside at the top and left, so the header's outer edges are cut off; its
  // full height is still m_headerHeight.
  RECT header = {-1, -1, w, m_headerHeight - 1};
  if (!m_tree.m_header.Create(WS_CHILD | WS_VISIBLE | HDS_BUTTONS, header, this, kHeaderId)) return FALSE;
  m_tree.m_header.SendMessage(WM_SETFONT, (WPARAM)m_font, TRUE);
  // A bitmap that cannot be loaded is no failure: the header then simply has no images.
  if (m_images.Create(kHeaderImages, 16, 10, RGB(192, 192, 192))) m_tree.m_header.SetImageList(&m_images);
  int scrollHeight = GetSystemMetrics(SM_CYHSCROLL);
  // Leaves a strip for the scroll bar. In a client area of 100 by 100 with a bar 17 high, the tree
  // ends at 79 and the bar at 96.
  RECT tree = {0, m_headerHeight, w - 4, h - scrollHeight - 4};
  // Set before any row can be inserted, because InsertItem reaches the container through it.
  m_tree.m_container = this;
  if (!m_tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                     tree, this, kTreeId))
    return FALSE;
  m_tree.SendMessage(WM_SETFONT, (WPARAM)m_font, TRUE);
  RECT bar = {0, tree.bottom, tree.right - GetSystemMetrics(SM_CXVSCROLL), tree.bottom + scrollHeight};
  BOOL created = m_scroll.Create(WS_CHILD | WS_VISIBLE | WS_DISABLED | SBS_HORZ, bar, this, kScrollId);
  SortAll(0, TRUE);
  return created;
}

void CTreeListCtrl::SetColumnWidth(int column, int width) {
  HDITEMA item = {};
  item.mask = HDI_WIDTH;
  item.cxy = width;
  m_tree.m_header.SetItem(column, &item);
  // The total has to be current first, since FitHorizontalScroll compares it with the client
  // width.
  m_tree.RecomputeTotalWidth();
  FitHorizontalScroll();
}

void CTreeListCtrl::FitHorizontalScroll() {
  // A WM_SIZE may arrive before the children exist, as when Attach sizes the control.
  if (!m_hWnd || !m_tree.m_hWnd) return;
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  int width = client.right, total = m_tree.m_totalWidth;
  int scrollHeight = GetSystemMetrics(SM_CYHSCROLL);
  // The tree adds and removes its vertical bar by itself, so its style tells whether one is
  // showing now.
  BOOL treeScrolls = (::GetWindowLongA(m_tree.m_hWnd, GWL_STYLE) & WS_VSCROLL) != 0;
  int treeBottom = client.bottom;
  if (width < total) {
    treeBottom -= scrollHeight;
    int barWidth = width - (treeScrolls ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    ::SetWindowPos(m_scroll.m_hWnd, nullptr, 0, treeBottom, barWidth, scrollHeight, SWP_NOZORDER | SWP_SHOWWINDOW);
    m_scroll.EnableWindow(TRUE);
    // With a width of 200 and a total of 350 the range is 0 to 150, and an offset of -40 is shown
    // as position 40.
    SCROLLINFO info = {sizeof info, SIF_RANGE | SIF_POS, 0, total - width, 0, -m_tree.m_offset, 0};
    m_scroll.SetScrollInfo(&info);
  } else {
    m_scroll.ShowWindow(SW_HIDE);
    m_scroll.EnableWindow(FALSE);
    SCROLLINFO info = {sizeof info, SIF_RANGE | SIF_POS, 0, 0, 0, 0, 0};
    m_scroll.SetScrollInfo(&info);
    // Everything fits, so an earlier scroll is undone and the header goes back to its starting
    // place below.
    m_tree.m_offset = 0;
    // Stretches the header at least to the right edge: a total of 150 in a width of 200 gives (0 +
    // 1) * 200 = 200. A width of 0 is kept out of the division.
    int headerWidth = width > 0 ? (total / width + 1) * width : total;
    ::SetWindowPos(m_tree.m_header.m_hWnd, nullptr, -1, -1, headerWidth + 1, m_headerHeight,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ::SetWindowPos(m_tree.m_hWnd, nullptr, 0, m_headerHeight, width, treeBottom - m_headerHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void CTreeListCtrl::SortAll(int column, BOOL ascending, HTREEITEM start) {
  if (!m_tree.m_hWnd) return;
  // The level is sorted before it is walked, so the sibling links followed below no longer change.
  // Each child's branch is then sorted by the recursive call.
  m_tree.SortChildren(start, column, ascending);
  for (HTREEITEM item = m_tree.GetChildItem(start == TVI_ROOT ? nullptr : start); item;
       item = m_tree.GetNextSiblingItem(item))
    SortAll(column, ascending, item);
}

void CTreeListCtrl::SortByHeaderColumn(int column) {
  int image = m_tree.m_header.GetColumnImage(column);
  // An unsorted column, or one now descending (image 1), becomes ascending; image 0 turns to
  // descending. This must be read before the loop clears the images.
  BOOL ascending = image == -1 || image == 1;
  for (int i = 0; i < m_tree.m_header.GetItemCount(); ++i) m_tree.m_header.SetColumnImage(i, -1);
  m_tree.m_header.SetColumnImage(column, ascending ? 0 : 1);
  SortAll(column, ascending);
  ::UpdateWindow(m_tree.m_hWnd);
}

void CTreeListCtrl::OnHorizontalScroll(int request, int thumb) {
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  int limit = m_tree.m_totalWidth - client.right;
  // The columns fit, so there is nowhere to scroll.
  if (limit <= 0) return;
  int position = TreeListScrollPosition(request, -m_tree.m_offset, limit, client.right, thumb);
  // The offset is the negative of the bar's position. A line to the right from 60 gives 66 where
  // the limit allows it, hence an offset of -66 and a header at -67, in line with the columns.
  m_tree.m_offset = -position;
  m_scroll.SetScrollPos(position);
  ::SetWindowPos(m_tree.m_header.m_hWnd, nullptr, -1 - position, -1, m_tree.m_totalWidth + client.right,
                 m_headerHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  ::InvalidateRect(m_tree.m_hWnd, nullptr, TRUE);
}

LRESULT CTreeListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_HSCROLL:
      // The bar's handle tells its messages from others, which go on to the base class.
      if ((HWND)lParam == m_scroll.m_hWnd) {
        OnHorizontalScroll(LOWORD(wParam), (short)HIWORD(wParam));
        return 0;
      }
      break;
    case WM_NOTIFY: {
      const NMHDR* header = (const NMHDR*)lParam;
      if (header->idFrom != kHeaderId) break;
      // The header may send either form of the code, and the column index lies at the same place
      // in both structures.
      if (header->code == HDN_ITEMCLICKA || header->code == HDN_ITEMCLICKW) {
        SortByHeaderColumn(((const NMHEADERA*)lParam)->iItem);
        return 0;
      }
      if (header->code == HDN_ITEMCHANGEDA || header->code == HDN_ITEMCHANGEDW) {
        int before = m_tree.m_totalWidth;
        RECT own;
        ::GetClientRect(m_hWnd, &own);
        // At the end: where the scroll requests stop, one short of the limit.
        int oldLimit = before - own.right;
        // With 500 before and a client width of 200 the old limit is 300, so position 299 counts
        // as the end. This is judged before the new total is computed.
        BOOL atEnd = m_tree.m_offset < 0 && -m_tree.m_offset >= oldLimit - 1;
        m_tree.RecomputeTotalWidth();
        FitHorizontalScroll();
        RECT client;
        ::GetClientRect(m_tree.m_hWnd, &client);
        // Shrunk while scrolled to the end, or so far that the contents
        // would stop short of the right edge: the last column ends at the
        // tree's right edge. Scrolled elsewhere, the contents stay.
        int end = client.right - m_tree.m_totalWidth;
        // If the columns now fit, FitHorizontalScroll has already set the offset to 0 and nothing
        // is moved here. Otherwise a total of 450 in a tree 200 wide gives an end of -250, and an
        // offset of -299 is drawn in to it.
        if (m_tree.m_totalWidth < before && m_tree.m_offset < 0 && client.right < m_tree.m_totalWidth &&
            (atEnd || m_tree.m_offset < end)) {
          m_tree.m_offset = end;
          m_scroll.SetScrollPos(-end);
          ::SetWindowPos(m_tree.m_header.m_hWnd, nullptr, -1 + m_tree.m_offset, -1, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        ::InvalidateRect(m_tree.m_hWnd, nullptr, TRUE);
        return 0;
      }
      break;
    }
    case WM_SIZE: {
      LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      // The new client width can make the horizontal bar appear, change its range or go.
      FitHorizontalScroll();
      return result;
    }
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
