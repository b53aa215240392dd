// The report list whose rows the operator sorts by clicking a column
// header: columns from a tabbed header, small icons from the resources,
// rows added at the top, and a partition sort on one column's texts that
// moves whole rows. A second click on the same column turns the order
// round; the header shows the sorted column's mark.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "wfviews.h"

class CSortListCtrl : public CListCtrl {
 public:
  CSortListCtrl() {}
  ~CSortListCtrl() override;

  // Columns from the titles, each followed by a tab (a rest after the last
  // tab makes none): the first a third of the width, the others a fifth.
  // Switches the list to report view.
  int SetColumns(const char* header);
  // The small icons from the program's resources, in order: an icon's
  // position is its image index.
  int SetIcons(int count, const UINT* ids);
  // A row at the top with the first text and the image, the further texts
  // in columns 1 to n - 1 (n -1: the column count). The row's index (0);
  // -1 when the list refused it.
  int AddRow(const char* const* texts, int image, int n = -1);
  // Sorts rows low to high (-1: the last row) by the texts of the column:
  // 0 when there was nothing to sort.
  int SortByColumn(int column, int ascending, int low, int high);

  int ColumnCount() const { return m_columns; }
  int IconCount() const { return m_icons; }
  int SortColumn() const { return m_sortColumn; }
  int SortAscending() const { return m_ascending; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The click of the left button on a heading.
  void OnHeaderClick(int column);

 private:
  int m_columns = -1;
  int m_icons = -1;
  int m_sortColumn = -1;
  int m_ascending = 1;
  HIMAGELIST m_images = nullptr;
};

// The sort every sortable list shares: rows low to high (-1: the last row)
// of the list by the texts of the column, byte by byte, each row moved
// whole (texts, image, item data and state); 0 when there was nothing to
// sort.
int SortListByColumn(CListCtrl& list, int column, int ascending, int low, int high);
