// CColumnSortListCtrl: the column click sorts ascending.
#include "lmsortlist.h"

#include <olectl.h>

BOOL CColumnSortListCtrl::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == OCM_NOTIFY && ((const NMHDR*)lParam)->code == LVN_COLUMNCLICK) {
    // iSubItem is the clicked column; the 1 asks for ascending each time, so a second click on it
    // keeps the order.
    SortByColumn(((const NMLISTVIEW*)lParam)->iSubItem, 1, 0, -1);
    *result = 0;
    return TRUE;
  }
  return CListCtrl::OnWndMsg(message, wParam, lParam, result);
}
