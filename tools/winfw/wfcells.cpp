// Cells kept by (row, column).
#include "wfcells.h"

// Stores just the cells written, in a map sorted by row and then column, so a lookup adds nothing
// and the last entry gives the row count.
void CCellDataMap::SetCellText(long row, int column, const char* text) {
  cells_[std::make_pair(row, column)] = text;
}

CString CCellDataMap::GetCellText(long row, int column) const {
  auto at = cells_.find(std::make_pair(row, column));
  return at == cells_.end() ? CString() : at->second;
}

bool CCellDataMap::HasCell(long row, int column) const {
  return cells_.count(std::make_pair(row, column)) != 0;
}

long CCellDataMap::GetRowCount() const { return cells_.empty() ? 0 : cells_.rbegin()->first.first + 1; }

// Rows sort first, so the widest column may be anywhere: cells (0, 5) and (2, 1) give 6.
int CCellDataMap::GetColumnCount() const {
  int columns = 0;
  for (const auto& cell : cells_)
    if (cell.first.second + 1 > columns) columns = cell.first.second + 1;
  return columns;
}

void CCellDataMap::RemoveCell(long row, int column) { cells_.erase(std::make_pair(row, column)); }
