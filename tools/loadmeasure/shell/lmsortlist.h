// Report lists whose rows the operator sorts by clicking a column
// header: the class library's CSortListCtrl turns the direction round on
// the same column again, CColumnSortListCtrl always sorts ascending.
#pragma once

#include <windows.h>

#include "winfw.h"

// The file-analysis dialog's lists: a click on a column heading (the
// list's own column click) sorts all rows ascending by that column. The
// dialog makes the columns.
class CColumnSortListCtrl : public CListCtrl {
 public:
  ~CColumnSortListCtrl() override { DestroyWindow(); }
  int SortByColumn(int column, int ascending, int low, int high) {
    return SortListByColumn(*this, column, ascending, low, high);
  }

 protected:
  // The column click comes back from the parent as OCM_NOTIFY.
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
