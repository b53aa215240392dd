// The VCL's string grid: columns and rows of texts, painted by the grid,
// fixed columns at the left, one selected cell and an editor over it that
// is always shown, with an edit mask per cell from the owner.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "stdctrls.h"

class TStringGrid : public TWinControl {
 public:
  explicit TStringGrid(TWinControl* parent);
  ~TStringGrid() override;
  int ColCount() const { return cols_; }
  int RowCount() const { return rows_; }
  void SetColCount(int count);
  void SetRowCount(int count);
  int FixedCols = 1;
  int DefaultRowHeight = 17;
  void SetDefaultColWidth(int width);
  int ColWidth(int col) const { return widths_[col]; }
  void SetColWidth(int col, int width);
  AnsiString Cell(int col, int row) const;
  // Sets a text without calling OnSetEditText (the editor follows).
  void SetCell(int col, int row, const AnsiString& text);
  int Col() const { return col_; }
  int Row() const { return row_; }
  // Moves the selection when OnSelectCell allows; false when refused.
  bool SelectCell(int col, int row);
  int TopRow() const { return top_; }
  void SetTopRow(int row);
  int VisibleRowCount() const;
  RECT CellRect(int col, int row) const;
  // The cell at a point of the grid; false outside the cells.
  bool CellAt(POINT client, int& col, int& row) const;
  TEdit* Editor() const { return editor_; }
  // Redraws one cell.
  void InvalidateCell(int col, int row);
  void SetBounds(int left, int top, int width, int height) override;

  std::function<void(int col, int row, bool& canSelect)> OnSelectCell;
  std::function<void(int col, int row, AnsiString& mask)> OnGetEditMask;
  // The operator changed the text of the cell in the editor.
  std::function<void(int col, int row, const AnsiString& text)> OnSetEditText;

 protected:
  bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  class TGridEditor;
  void Paint(TCanvas& canvas);
  void PlaceEditor();
  void EditorChanged();
  void UpdateScroll();
  void Resize();
  int cols_ = 5, rows_ = 5;
  std::vector<int> widths_;
  std::vector<std::vector<AnsiString>> cells_;
  int col_ = 1, row_ = 0, top_ = 0;
  TEdit* editor_ = nullptr;
  bool loading_ = false;
};
