// The report list's plain items and cells, and the cell geometry that an
// editor laid over one cell works from.
#include "wfviews.h"

// Puts plain text and data into a report list through the system's item structures, and works out
// where single cells lie. GetCellRect goes from row and column to a rectangle, CellFromPoint from
// a client point back to row and column. Both add up column widths from the row's left edge, so
// they agree while the list is scrolled sideways.
int CListCtrl::InsertItem(int item, const char* text) {
  LVITEMA info = {};
  info.mask = LVIF_TEXT;
  info.iItem = item;
  info.pszText = const_cast<char*>(text ? text : "");
  return InsertItem(&info);
}

BOOL CListCtrl::SetItemText(int item, int subItem, const char* text) {
  LVITEMA info = {};
  // The row travels in the message's wParam, so only the column is set here.
  info.iSubItem = subItem;
  info.pszText = const_cast<char*>(text ? text : "");
  return (BOOL)::SendMessageA(m_hWnd, LVM_SETITEMTEXTA, item, (LPARAM)&info);
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
  LVITEMA info = {};
  info.mask = LVIF_PARAM;
  info.iItem = item;
  info.lParam = (LPARAM)data;
  return SetItem(&info);
}

int CListCtrl::GetColumnAlignment(int column) const {
  LVCOLUMNA info = {};
  info.mask = LVCF_FMT;
  if (!::SendMessageA(m_hWnd, LVM_GETCOLUMNA, column, (LPARAM)&info)) return LVCFMT_LEFT;
  // The format also carries image and other flags; the mask leaves the alignment to compare.
  return info.fmt & LVCFMT_JUSTIFYMASK;
}

BOOL CListCtrl::GetItemRect(int item, RECT* rect, UINT code) const {
  // The message reads the wanted part of the item from left, then overwrites the whole rectangle.
  rect->left = (LONG)code;
  return (BOOL)::SendMessageA(m_hWnd, LVM_GETITEMRECT, item, (LPARAM)rect);
}

BOOL CListCtrl::GetCellRect(int item, int subItem, RECT* rect) const {
  int columns = GetColumnCount();
  if (subItem < 0 || subItem >= columns) return FALSE;
  RECT row;
  if (!GetItemRect(item, &row, LVIR_BOUNDS)) return FALSE;
  // The row's left edge is where column 0 starts, scrolled or not.
  int left = row.left;
  // With the row's left edge at -20 and widths 50, 80 and 60, column 2 runs from 110 to 170.
  for (int c = 0; c < subItem; ++c) left += GetColumnWidth(c);
  *rect = RECT{left, row.top, left + GetColumnWidth(subItem), row.bottom};
  return TRUE;
}

int CListCtrl::CellFromPoint(POINT client, int* subItem) const {
  if (subItem) *subItem = -1;
  int count = GetItemCount();
  int first = GetTopIndex();
  if (first < 0) first = 0;
  // One row more than a page, so that a row cut by the bottom edge can be hit.
  int last = first + GetCountPerPage() + 1;
  if (last > count) last = count;
  for (int item = first; item < last; ++item) {
    RECT row;
    if (!GetItemRect(item, &row, LVIR_BOUNDS) || client.y < row.top || client.y >= row.bottom) continue;
    if (subItem) {
      int left = row.left;
      for (int c = 0, columns = GetColumnCount(); c < columns; ++c) {
        int width = GetColumnWidth(c);
        if (client.x >= left && client.x < left + width) {
          *subItem = c;
          break;
        }
        left += width;
      }
    }
    // A point beside the columns still finds its row, with subItem left at -1.
    return item;
  }
  return -1;
}

void CListCtrl::SelectRow(int item) {
  // Index -1 addresses every item, so a negative item just clears the selection.
  SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  if (item >= 0) SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}
