// The diagram's value grid: the time and load texts of every measurement
// of the diagram, or of a log, from the document's value grid, which the
// chart view fills as values arrive.
#pragma once

#include "lmdoc.h"
#include "winfw.h"

class CcDataView : public CGridView {
 public:
  CcDataView();
  CRavixtDoc* GetDiagram() const { return static_cast<CRavixtDoc*>(GetDocument()); }
  // Writes into the document's value grid and shows it at once.
  void SetCellText(long row, int column, const char* text);
  CString GetCellText(long row, int column) const;

  void OnInitialUpdate() override;
  void OnUpdate(CView* sender, LPARAM hint, void* hintObject) override;

 protected:
  void OnLayout() override;

 private:
  // The last log row + 1, or the largest row count of the measurements.
  long RowCount() const;
};
