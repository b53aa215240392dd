// The string grid.
#include "grids.h"

#include <algorithm>

#include "paintwin.h"

// The editor hands the moving keys to the grid.
class TStringGrid::TGridEditor : public TEdit {
 public:
  TGridEditor(TStringGrid* grid) : TEdit(grid), grid_(grid) {}

 protected:
  bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    // Asks a dialog's key handling to leave the arrows, Tab and Enter to the editor, which would
    // otherwise move the focus or press a button.
    if (message == WM_GETDLGCODE) {
      result = DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS;
      return true;
    }
    if (message == WM_KEYDOWN) {
      int col = grid_->col_, row = grid_->row_;
      switch (wParam) {
        case VK_UP: --row; break;
        case VK_DOWN: ++row; break;
        case VK_TAB: ++col; break;
        case VK_RETURN: ++col; break;
        case VK_PRIOR: row -= grid_->VisibleRowCount(); break;
        case VK_NEXT: row += grid_->VisibleRowCount(); break;
        default: return TEdit::Message(message, wParam, lParam, result);
      }
      // Stepping past the last column goes on in the first unfixed column of the next row: with 3
      // columns and 1 fixed, column 2 leads to 1. On the last row the limit below keeps the row,
      // so the step wraps within it.
      if (col >= grid_->cols_) col = grid_->FixedCols, ++row;
      row = std::max(0, std::min(row, grid_->rows_ - 1));
      grid_->SelectCell(col, row);
      result = 0;
      return true;
    }
    // Tab and Enter also arrive as characters after their key press; they are swallowed because
    // the press has already moved the selection.
    if (message == WM_CHAR && (wParam == '\t' || wParam == '\r')) {
      result = 0;
      return true;
    }
    return TEdit::Message(message, wParam, lParam, result);
  }

 private:
  TStringGrid* grid_;
};

TStringGrid::TStringGrid(TWinControl* parent) {
  CreateHandle(ContainerClass(), WS_VSCROLL | WS_CLIPCHILDREN | WS_TABSTOP, WS_EX_CLIENTEDGE | WS_EX_CONTROLPARENT,
               parent ? parent->Handle() : nullptr);
  Colour = clWhite;
  widths_.assign(cols_, 64);
  // The cells and widths must have their sizes before PlaceEditor reads the selected one.
  Resize();
  editor_ = new TGridEditor(this);
  editor_->OnChange = [this] { EditorChanged(); };
  if (parent) parent->Add(this);
  PlaceEditor();
}

TStringGrid::~TStringGrid() = default;

// Fits the cells, widths, selection and top row to the new counts. Text in the remaining cells
// stays, and added columns take the width of the last one. Shrinking from 5 to 3 columns with
// column 4 selected moves the selection to 2.
void TStringGrid::Resize() {
  cells_.resize(rows_);
  for (auto& row : cells_) row.resize(cols_);
  widths_.resize(cols_, widths_.empty() ? 64 : widths_.back());
  col_ = std::max(FixedCols, std::min(col_, cols_ - 1));
  row_ = std::max(0, std::min(row_, rows_ - 1));
  top_ = std::max(0, std::min(top_, rows_ - 1));
}

void TStringGrid::SetColCount(int count) {
  cols_ = std::max(1, count);
  Resize();
  Invalidate();
  if (editor_) PlaceEditor();
}

void TStringGrid::SetRowCount(int count) {
  rows_ = std::max(1, count);
  Resize();
  UpdateScroll();
  Invalidate();
  if (editor_) PlaceEditor();
}

void TStringGrid::SetDefaultColWidth(int width) {
  widths_.assign(cols_, width);
  Invalidate();
}

void TStringGrid::SetColWidth(int col, int width) {
  if (col < 0 || col >= cols_) return;
  widths_[col] = width;
  Invalidate();
  PlaceEditor();
}

AnsiString TStringGrid::Cell(int col, int row) const {
  if (col < 0 || col >= cols_ || row < 0 || row >= rows_) return AnsiString();
  return cells_[row][col];
}

void TStringGrid::SetCell(int col, int row, const AnsiString& text) {
  if (col < 0 || col >= cols_ || row < 0 || row >= rows_) return;
  cells_[row][col] = text;
  InvalidateCell(col, row);
  // Text that already matches is not set again. While loading_ is set EditorChanged returns at
  // once, so text put in by the program is not reported as typing.
  if (col == col_ && row == row_ && editor_ && editor_->Text() != text) {
    loading_ = true;
    editor_->SetText(text);
    loading_ = false;
  }
}

// Moves the selection, the view and the editor together. A fixed column, a cell out of range or a
// refusal by OnSelectCell gives false and leaves the selection where it was.
bool TStringGrid::SelectCell(int col, int row) {
  if (col < FixedCols || col >= cols_ || row < 0 || row >= rows_) return false;
  bool can = true;
  if (OnSelectCell) OnSelectCell(col, row, can);
  if (!can) {
    InvalidateCell(col_, row_);
    return false;
  }
  InvalidateCell(col_, row_);
  col_ = col;
  row_ = row;
  if (row_ < top_) SetTopRow(row_);
  // Scrolls just far enough to make the row the last whole one: with 5 visible rows, selecting row
  // 7 from top row 0 makes the top row 3.
  if (row_ >= top_ + VisibleRowCount()) SetTopRow(row_ - VisibleRowCount() + 1);
  InvalidateCell(col_, row_);
  PlaceEditor();
  return true;
}

// Limits the row so that the last page stays full, or to 0 when all rows fit. The selection does
// not move, so it can scroll out of view.
void TStringGrid::SetTopRow(int row) {
  row = std::max(0, std::min(row, std::max(0, rows_ - VisibleRowCount())));
  if (row == top_) return;
  top_ = row;
  UpdateScroll();
  Invalidate();
  PlaceEditor();
}

// Counts whole rows, each with its one-pixel line: a client height of 100 and a row height of 24
// give 4. At least 1 is returned, so paging always moves.
int TStringGrid::VisibleRowCount() const {
  RECT client = ClientRect();
  return std::max(1, (int)(client.bottom / (DefaultRowHeight + 1)));
}

// Gives client coordinates without the lines at the right and bottom. With widths of 64, column 2
// spans 130 to 194. A row above the top one gets a negative top; the column must be valid, as its
// width is read unchecked.
RECT TStringGrid::CellRect(int col, int row) const {
  int left = 0;
  for (int c = 0; c < col && c < cols_; ++c) left += widths_[c] + 1;
  int top = (row - top_) * (DefaultRowHeight + 1);
  return RECT{left, top, left + widths_[col], top + DefaultRowHeight};
}

bool TStringGrid::CellAt(POINT client, int& col, int& row) const {
  // Division rounds towards zero, so a point just above the client area would otherwise count as
  // the top row.
  if (client.y < 0) return false;
  row = top_ + client.y / (DefaultRowHeight + 1);
  if (row >= rows_) return false;
  int left = 0;
  for (col = 0; col < cols_; ++col) {
    // The line right of a cell belongs to that cell.
    if (client.x >= left && client.x < left + widths_[col] + 1) return true;
    left += widths_[col] + 1;
  }
  return false;
}

void TStringGrid::InvalidateCell(int col, int row) {
  if (!handle_ || col < 0 || col >= cols_) return;
  RECT r = CellRect(col, row);
  // The extra pixel takes in the lines around the cell.
  InflateRect(&r, 1, 1);
  InvalidateRect(handle_, &r, FALSE);
}

void TStringGrid::SetBounds(int left, int top, int width, int height) {
  TWinControl::SetBounds(left, top, width, height);
  UpdateScroll();
  PlaceEditor();
}

// Loads the selected cell into the editor and lays the editor over it. Called after changes to the
// selection, scroll position or bounds; the editor is hidden when the selected row is not among
// the whole visible ones.
void TStringGrid::PlaceEditor() {
  if (!editor_) return;
  AnsiString mask;
  if (OnGetEditMask) OnGetEditMask(col_, row_, mask);
  if (mask != editor_->EditMask()) editor_->SetEditMask(mask);
  loading_ = true;
  editor_->SetText(Cell(col_, row_));
  loading_ = false;
  RECT r = CellRect(col_, row_);
  bool shown = row_ >= top_ && row_ < top_ + VisibleRowCount();
  editor_->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
  editor_->SetVisible(shown);
}

// Stores typed text directly rather than through SetCell, and before the handler runs, so a
// handler that reads the cell gets the new text.
void TStringGrid::EditorChanged() {
  if (loading_) return;
  AnsiString text = editor_->Text();
  cells_[row_][col_] = text;
  if (OnSetEditText) OnSetEditText(col_, row_, text);
}

void TStringGrid::UpdateScroll() {
  if (!handle_) return;
  SCROLLINFO info = {sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS};
  info.nMin = 0;
  // The range includes its last row. With 20 rows and a page of 6 the bar stops at 19 - 6 + 1 =
  // 14, the same limit SetTopRow applies.
  info.nMax = rows_ - 1;
  info.nPage = VisibleRowCount();
  info.nPos = top_;
  SetScrollInfo(handle_, SB_VERT, &info, TRUE);
}

void TStringGrid::Paint(TCanvas& canvas) {
  RECT client = ClientRect();
  canvas.BrushColour = clWhite;
  canvas.FillRect(client);
  canvas.FontName = "MS Sans Serif";
  canvas.FontHeight = 13;
  // One row more than the whole ones, for a row cut off at the bottom.
  int last = std::min(rows_, top_ + VisibleRowCount() + 1);
  for (int row = top_; row < last; ++row) {
    for (int col = 0; col < cols_; ++col) {
      RECT r = CellRect(col, row);
      bool fixed = col < FixedCols;
      bool selected = col == col_ && row == row_;
      canvas.BrushColour = fixed ? SystemColour(COLOR_BTNFACE) : selected ? SystemColour(COLOR_HIGHLIGHT) : clWhite;
      // Filling also covers text that ran over from the cell to the left, since cells are painted
      // left to right.
      canvas.FillRect(r);
      canvas.PenColour = clSilver;
      canvas.MoveTo(r.right, r.top);
      // The extra pixel makes up for the end point LineTo leaves out, closing the corner.
      canvas.LineTo(r.right, r.bottom + 1);
      canvas.MoveTo(r.left, r.bottom);
      canvas.LineTo(r.right + 1, r.bottom);
      canvas.FontColour = selected && !fixed ? clWhite : clBlack;
      canvas.TextOut(r.left + 2, r.top + 2, cells_[row][col]);
    }
  }
}

bool TStringGrid::Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_PAINT:
      PaintWindow(handle_, [this](TCanvas& canvas) { Paint(canvas); });
      result = 0;
      return true;
    case WM_LBUTTONDOWN: {
      int col, row;
      // The casts keep the sign of coordinates left of or above the client area.
      if (CellAt(POINT{(short)LOWORD(lParam), (short)HIWORD(lParam)}, col, row)) SelectCell(col, row);
      if (editor_->Visible()) editor_->SetFocus();
      result = 0;
      return true;
    }
    case WM_SETFOCUS:
      // Passes the focus on, so that keys reach the editor, which handles the moves between cells.
      if (editor_->Visible()) editor_->SetFocus();
      result = 0;
      return true;
    case WM_VSCROLL: {
      int row = top_;
      switch (LOWORD(wParam)) {
        case SB_LINEUP: --row; break;
        case SB_LINEDOWN: ++row; break;
        case SB_PAGEUP: row -= VisibleRowCount(); break;
        case SB_PAGEDOWN: row += VisibleRowCount(); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: row = HIWORD(wParam); break;
      }
      // The cases above may step out of range, as SetTopRow limits the result.
      SetTopRow(row);
      result = 0;
      return true;
    }
    case WM_MOUSEWHEEL:
      // Turning away from the user is positive and scrolls up, three rows a notch: a value of 240
      // moves the top row up by 6.
      SetTopRow(top_ - (short)HIWORD(wParam) / WHEEL_DELTA * 3);
      result = 0;
      return true;
  }
  return TWinControl::Message(message, wParam, lParam, result);
}
