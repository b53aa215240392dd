// The cell data map: the text of each cell of a grid by row and column,
// shared by the measurement value tables and the grid views.
#pragma once

#include <map>
#include <utility>

#include "wfstring.h"

class CCellDataMap {
 public:
  void SetCellText(long row, int column, const char* text);
  // Empty for a cell never written.
  CString GetCellText(long row, int column) const;
  bool HasCell(long row, int column) const;
  // One past the highest row written (0 when empty), and the same for columns.
  long GetRowCount() const;
  int GetColumnCount() const;
  void RemoveCell(long row, int column);
  void RemoveAll() { cells_.clear(); }

 private:
  std::map<std::pair<long, int>, CString> cells_;
};
