/*
 * Shows the document's value grid as pairs of columns, a time and a value for each measurement, or
 * a single pair for a log. The texts live in the document: SetCellText and GetCellText go through
 * to it, and the view adds the row count, headings and layout. Rows 0 and 1 hold the names and
 * axis titles and stay fixed while the samples scroll. Without a document the grid has no rows and
 * writes are dropped.
 */
#include "lmdataview.h"

#include "lmmeasure.h"

CcDataView::CcDataView() {
  SetGridTitle("");
  SetBackColor(RGB(255, 255, 255));
  SetHeaderColor(GetSysColor(COLOR_BTNFACE));
  SetGridFont("Arial", 10);
  SetLineColor(GetSysColor(COLOR_3DDKSHADOW));
  SetPrintCaption("GridView Print Caption");
  SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
  SetGridCursor(LoadCursor(nullptr, IDC_ARROW));
}

long CcDataView::RowCount() const {
  CRavixtDoc* doc = GetDiagram();
  if (!doc) return 0;
  if (doc->m_log) return doc->m_lastDataRow + 1;
  long rows = 0;
  // Measurements may differ in length; the longest decides, so with next rows of 12 and 30 the
  // grid has 30 rows.
  for (int k = 0; k < doc->m_measurements.GetSize(); ++k) {
    long count = static_cast<CMeasurement*>(doc->m_measurements[k])->GetNextRow();
    if (count > rows) rows = count;
  }
  return rows;
}

void CcDataView::OnInitialUpdate() {
  CRavixtDoc* doc = GetDiagram();
  if (!doc) return;
  SetCellSource(&doc->m_valueGrid);
  SetRowBackground(0, GetSysColor(COLOR_BTNFACE));
  SetRowBackground(1, GetSysColor(COLOR_BTNFACE));
  SetRowCount(RowCount());
  if (doc->m_log) {
    SetColumnCount(2);
    JoinCells(0, 0, 1);
  } else {
    SetColumnCount(2 * doc->m_measurements.GetSize());
    // Measurement k owns columns 2k and 2k + 1, so the third one uses 4 and 5; its name spans
    // both.
    for (int k = 0; k < doc->m_measurements.GetSize(); ++k) {
      CMeasurement* m = static_cast<CMeasurement*>(doc->m_measurements[k]);
      JoinCells(0, 2 * k, 2 * k + 1);
      doc->m_valueGrid.SetCellText(0, 2 * k, m->GetName());
      doc->m_valueGrid.SetCellText(1, 2 * k, m->GetTimeTitle());
      doc->m_valueGrid.SetCellText(1, 2 * k + 1, m->GetValueTitle());
    }
  }
  CGridView::OnInitialUpdate();
}

void CcDataView::OnLayout() {
  // A log shows one pair of columns.
  CRavixtDoc* doc = GetDiagram();
  int measurements = doc && !doc->m_log ? doc->m_measurements.GetSize() : 1;
  // Even columns hold times and are wider than the odd ones, which hold values.
  for (int column = 0; column <= 2 * measurements; ++column) SetColumnWidth(column, column % 2 ? 12 : 22);
  SetFixedRows(2);
}

void CcDataView::OnUpdate(CView*, LPARAM, void*) {
  SetRowCount(RowCount());
  Invalidate();
}

void CcDataView::SetCellText(long row, int column, const char* text) {
  CRavixtDoc* doc = GetDiagram();
  if (!doc) return;
  doc->m_valueGrid.SetCellText(row, column, text);
  RedrawCell(row, column);
  if (m_hWnd) UpdateWindow();
}

CString CcDataView::GetCellText(long row, int column) const {
  CRavixtDoc* doc = GetDiagram();
  return doc ? doc->m_valueGrid.GetCellText(row, column) : CString();
}
