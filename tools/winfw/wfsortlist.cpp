// CSortListCtrl: the columns, the icons, the rows and the partition sort
// on one column's texts.
#include "wfsortlist.h"

#include <mbstring.h>

#include "wfapp.h"
#include "wftreelist.h"

// Adds columns, icons and click sorting to a list control. SetColumns comes before AddRow, which
// by default fills as many columns as were counted there. A click on the header reaches WindowProc
// as a notification; OnHeaderClick picks the direction, sorts through SortListByColumn and marks
// the header. The sort works on the control itself, reading cell texts and swapping whole rows,
// and it and the header mark functions also serve lists and headers of other classes.
CSortListCtrl::~CSortListCtrl() {
  if (m_images) ImageList_Destroy(m_images);
}

int CSortListCtrl::SetColumns(const char* header) {
  m_columns = 0;
  RECT rect = {};
  ::GetWindowRect(m_hWnd, &rect);
  int width = rect.right - rect.left;
  CString rest(header ? header : "");
  // Each title has to end in a tab, and text after the last tab makes no column: "Name\tSize\t"
  // gives two. In a control 600 wide they get 200 and 120.
  for (int tab = rest.Find('\t'); tab >= 0; tab = rest.Find('\t')) {
    CString title = rest.Left(tab);
    rest = rest.Mid(tab + 1);
    InsertColumn(m_columns, title, LVCFMT_LEFT, m_columns == 0 ? width / 3 : width / 5);
    ++m_columns;
  }
  ::SetWindowLongA(m_hWnd, GWL_STYLE, (::GetWindowLongA(m_hWnd, GWL_STYLE) & ~LVS_TYPEMASK) | LVS_REPORT);
  return 1;
}

int CSortListCtrl::SetIcons(int count, const UINT* ids) {
  m_icons = count;
  if (m_images) ImageList_Destroy(m_images);
  m_images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, count, 4);
  for (int i = 0; i < count; ++i) {
    HICON icon = (HICON)::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(ids[i]), IMAGE_ICON, 16, 16, 0);
    ImageList_AddIcon(m_images, icon);
    // The image list keeps its own copy of the picture, so the loaded icon can go.
    if (icon) ::DestroyIcon(icon);
  }
  ::SendMessageA(m_hWnd, LVM_SETIMAGELIST, LVSIL_SMALL, (LPARAM)m_images);
  return 1;
}

int CSortListCtrl::AddRow(const char* const* texts, int image, int n) {
  if (n == -1) n = m_columns;
  LVITEMA item = {};
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.pszText = (char*)(n > 0 && texts[0] ? texts[0] : "");
  item.iImage = image;
  // The item's index is left at 0, so a new row goes on top unless the list's style sorts; the
  // other columns are filled at the index returned.
  int row = InsertItem(&item);
  if (row < 0) return -1;
  for (int column = 1; column < n; ++column) SetItemText(row, column, texts[column] ? texts[column] : "");
  return row;
}

int CSortListCtrl::SortByColumn(int column, int ascending, int low, int high) {
  return SortListByColumn(*this, column, ascending, low, high);
}

void CSortListCtrl::OnHeaderClick(int column) {
  // A new column starts ascending; another click on the same one reverses the order.
  m_ascending = column != m_sortColumn ? 1 : !m_ascending;
  m_sortColumn = column;
  SortByColumn(column, m_ascending, 0, -1);
  HWND header = ListView_GetHeader(m_hWnd);
  if (column >= 0 && column < Header_GetItemCount(header)) SetHeaderSortMark(header, column, m_ascending ? 1 : -1);
}

LRESULT CSortListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    // The list is the header's parent, so the header's clicks arrive here.
    const NMHDR* header = (const NMHDR*)lParam;
    // Both forms of the header's click; the left button only.
    if ((header->code == HDN_ITEMCLICKA || header->code == HDN_ITEMCLICKW) &&
        ((const NMHEADERA*)lParam)->iButton == 0) {
      OnHeaderClick(((const NMHEADERA*)lParam)->iItem);
      return 0;
    }
  }
  return CListCtrl::WindowProc(message, wParam, lParam);
}

namespace {

// Byte-wise and case-sensitive, multibyte characters whole.
int Compare(const CString& a, const CString& b) {
  return _mbscmp((const unsigned char*)(const char*)a, (const unsigned char*)(const char*)b);
}

// The texts of every column and the item's image, parameter and state.
void SwapRows(CListCtrl& list, int a, int b) {
  int columns = Header_GetItemCount(ListView_GetHeader(list.m_hWnd));
  for (int c = 0; c < columns; ++c) {
    CString first = list.GetItemText(a, c), second = list.GetItemText(b, c);
    list.SetItemText(a, c, second);
    list.SetItemText(b, c, first);
  }
  LVITEMA items[2] = {};
  int rows[2] = {a, b};
  for (int k = 0; k < 2; ++k) {
    // Without LVIF_TEXT, as the loop above has already exchanged the texts.
    items[k].mask = LVIF_IMAGE | LVIF_PARAM | LVIF_STATE;
    items[k].iItem = rows[k];
    items[k].stateMask = 0xFF0F;
    list.GetItem(&items[k]);
  }
  // Starts only after both rows are read, since writing the first would destroy what the second
  // needs.
  for (int k = 0; k < 2; ++k) {
    LVITEMA item = items[1 - k];
    item.iItem = rows[k];
    item.iSubItem = 0;
    item.stateMask = 0xFF0F;
    list.SetItem(&item);
  }
}

}  // namespace

// A quicksort on the texts of one column; a high of -1 stands for the last row. It returns 0 when
// the column does not exist or fewer than two rows are in range. Rows with equal texts may change
// their order.
int SortListByColumn(CListCtrl& list, int column, int ascending, int low, int high) {
  if (column < 0 || column >= Header_GetItemCount(ListView_GetHeader(list.m_hWnd))) return 0;
  if (high == -1) high = list.GetItemCount() - 1;
  if (low >= high) return 0;
  auto text = [&](int row) { return list.GetItemText(row, column); };
  // Held as a copy of the text, because the pivot's row may be swapped away during the pass.
  const CString pivot = text((low + high) / 2);
  int i = low, j = high;
  while (j >= i) {
    if (ascending) {
      while (i < high && Compare(text(i), pivot) < 0) ++i;
      while (j > low && Compare(text(j), pivot) > 0) --j;
    } else {
      while (i < high && Compare(text(i), pivot) > 0) ++i;
      while (j > low && Compare(text(j), pivot) < 0) --j;
    }
    if (j >= i) {
      // Equal texts need no swap, but both indexes still move on, or the loop would never end.
      if (Compare(text(i), text(j)) != 0) SwapRows(list, i, j);
      ++i;
      --j;
    }
  }
  // The pass leaves j below i, with any row between them equal to the pivot. Texts "a", "b" end
  // with i = 1 and j = -1; the test keeps that -1 from being passed on, where it would mean the
  // whole list.
  if (low < j) SortListByColumn(list, column, ascending, low, j);
  if (i < high) SortListByColumn(list, column, ascending, i, high);
  return 1;
}

// Marks one column and clears the arrows of all others; a direction of 0 clears every arrow.
BOOL SetHeaderSortMark(HWND header, int column, int direction) {
  int count = Header_GetItemCount(header);
  if (column < 0 || column >= count) return FALSE;
  for (int c = 0; c < count; ++c) {
    HDITEMA item = {};
    item.mask = HDI_FORMAT;
    if (!Header_GetItem(header, c, &item)) continue;
    int format = item.fmt & ~(HDF_SORTUP | HDF_SORTDOWN);
    if (c == column && direction) format |= direction > 0 ? HDF_SORTUP : HDF_SORTDOWN;
    // Columns whose format stays the same are not written again.
    if (format == item.fmt) continue;
    item.fmt = format;
    Header_SetItem(header, c, &item);
  }
  return TRUE;
}

// Gives 1 for up and -1 for down; 0 covers no mark, a column out of range and a failed read.
int GetHeaderSortMark(HWND header, int column) {
  HDITEMA item = {};
  item.mask = HDI_FORMAT;
  if (column < 0 || column >= Header_GetItemCount(header) || !Header_GetItem(header, column, &item)) return 0;
  return item.fmt & HDF_SORTUP ? 1 : item.fmt & HDF_SORTDOWN ? -1 : 0;
}
