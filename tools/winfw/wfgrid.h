// The suite's grid control: a view of a cell data map in rows and
// columns, with fixed header rows, header cells joined across columns,
// column widths in characters, rows scrolled under the headers, the
// redraw of one cell, and printing page by page.
#pragma once

#include <windows.h>

#include <map>

#include "wfcells.h"
#include "wfgdi.h"
#include "wfviews.h"

class CGridView : public CView {
 public:
  // The cells shown; not owned. Null shows empty cells.
  void SetCellSource(CCellDataMap* cells) { m_cells = cells; }
  CCellDataMap* GetCellSource() const { return m_cells; }
  void SetRowCount(long rows);
  long GetRowCount() const { return m_rows; }
  void SetColumnCount(int columns) { m_columns = columns > 0 ? columns : 0; }
  int GetColumnCount() const { return m_columns; }
  void SetFixedRows(int rows) { m_fixedRows = rows > 0 ? rows : 0; }
  int GetFixedRows() const { return m_fixedRows; }
  // Width in average characters of the grid's font (10 by default).
  void SetColumnWidth(int column, int width) { m_widths[column] = width; }
  int GetColumnWidth(int column) const;
  // The cell at the row and first column spans the columns to the last.
  void JoinCells(long row, int firstColumn, int lastColumn);
  // The first and last column of the cell that covers the row and column.
  void GetJoinedCells(long row, int column, int* first, int* last) const;
  void SetRowBackground(long row, COLORREF colour) { m_rowBackgrounds[row] = colour; }

  // Whole-grid settings.
  void SetGridTitle(const char* title) { m_title = title ? title : ""; }
  void SetBackColor(COLORREF colour) { m_back = colour; }
  void SetHeaderColor(COLORREF colour) { m_header = colour; }
  void SetGridFont(const char* face, int points);
  void SetLineColor(COLORREF colour) { m_lines = colour; }
  void SetPrintCaption(const char* caption) { m_caption = caption ? caption : ""; }
  const CString& GetPrintCaption() const { return m_caption; }
  void SetTextColor(COLORREF colour) { m_text = colour; }
  void SetGridCursor(HCURSOR cursor) { m_cursor = cursor; }

  CString GetCellText(long row, int column) const;
  // The cell's rectangle in client pixels (joined cells whole); FALSE
  // for a data row scrolled out of sight or a cell outside the grid.
  BOOL GetCellRect(long row, int column, RECT* rect) const;
  void RedrawCell(long row, int column);
  long GetTopRow() const { return m_topRow; }
  void ScrollToRow(long row);

  // Prints every row as one job over as many pages as they need, headers
  // on each, under the caption: the pages printed, 0 when the job failed.
  int PrintGrid(CDC* dc, int pageWidth, int pageHeight);

  void OnInitialUpdate() override { OnLayout(); }

 protected:
  DECLARE_MESSAGE_MAP()
  // Where a grid sets its columns and fixed rows; called at the initial
  // update.
  virtual void OnLayout() {}
  void OnDraw(HDC dc) override;
  LRESULT OnVScroll(WPARAM, LPARAM);
  LRESULT OnMouseWheel(WPARAM, LPARAM);
  LRESULT OnSetCursor(WPARAM, LPARAM);
  void OnSize(UINT type, int cx, int cy);

 private:
  // Draws the headers and the data rows from the first into the area at
  // the scale; the row after the last drawn.
  long DrawRows(HDC dc, const RECT& area, long firstRow, double scale) const;
  int ColumnLeft(int column, int charWidth) const;
  int RowHeight(HDC dc, double scale, int* charWidth) const;
  HFONT MakeFont(double scale) const;
  void UpdateScrollBar();

  CCellDataMap* m_cells = nullptr;
  long m_rows = 0;
  int m_columns = 0;
  int m_fixedRows = 0;
  std::map<int, int> m_widths;
  std::map<long, std::map<int, int>> m_joins;  // row: first column -> last
  std::map<long, COLORREF> m_rowBackgrounds;
  CString m_title, m_caption;
  CString m_face = "Arial";
  int m_points = 10;
  COLORREF m_back = RGB(255, 255, 255), m_header = RGB(192, 192, 192), m_lines = RGB(128, 128, 128),
           m_text = RGB(0, 0, 0);
  HCURSOR m_cursor = nullptr;
  long m_topRow = 0;  // the first data row shown under the headers
};
