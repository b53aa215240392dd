// Report lists whose rows the operator sorts by clicking a column
// header: CSortListCtrl turns the direction round on the same column
// again, CColumnSortListCtrl always sorts ascending.
#pragma once

#include <windows.h>

#include "winfw.h"

class CSortListCtrl : public CListCtrl {
 public:
  CSortListCtrl() {}
  ~CSortListCtrl() override;

  // Columns from the titles, each followed by a tab (a rest after the last
  // tab makes none): the first a third of the width, the others a fifth.
  int SetColumns(const char* header);
  // The small icons from the program's resources, in order.
  int SetIcons(int count, const UINT* ids);
  // Sorts rows low to high (-1: the last row) by the texts of the column:
  // 0 when there was nothing to sort.
  int SortByColumn(int column, int ascending, int low, int high);

  int ColumnCount() const { return m_columns; }
  int SortColumn() const { return m_sortColumn; }
  int SortAscending() const { return m_ascending; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnHeaderClick(int column);

 private:
  int m_columns = -1;
  int m_icons = -1;
  int m_sortColumn = -1;
  int m_ascending = 1;
  HIMAGELIST m_images = nullptr;
};

// The sort both lists share: rows low to high (-1: the last row) of the
// list by the texts of the column, each row moved whole; 0 when there was
// nothing to sort.
int SortListByColumn(CListCtrl& list, int column, int ascending, int low, int high);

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
