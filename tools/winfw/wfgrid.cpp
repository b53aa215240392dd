/*
 * Shows a table of cell texts in a scrolling window and prints the same table page by page. Both
 * go through DrawRows, which takes a scale: OnDraw passes 1.0, PrintGrid a factor taken from the
 * printer's resolution and the page width. m_topRow is the first data row under the fixed rows;
 * the scroll handlers change it through ScrollToRow, which clamps it, updates the scroll bar and
 * repaints. GetCellRect repeats DrawRows' arithmetic with the same RowHeight and ColumnLeft, so a
 * change to one layout needs the other changed too.
 */
#include "wfgrid.h"

BEGIN_MESSAGE_MAP(CGridView, CView)
ON_MESSAGE(WM_VSCROLL, OnVScroll)
ON_MESSAGE(WM_MOUSEWHEEL, OnMouseWheel)
ON_MESSAGE(WM_SETCURSOR, OnSetCursor)
ON_WM_SIZE()
END_MESSAGE_MAP()

void CGridView::SetRowCount(long rows) {
  m_rows = rows > 0 ? rows : 0;
  // Pulls the top row back when the grid shrinks: with 5 rows, 1 of them fixed, a top row of 8
  // becomes 4. With no data rows left it rests at m_fixedRows.
  if (m_topRow >= m_rows) m_topRow = m_rows - 1 > m_fixedRows ? m_rows - 1 : m_fixedRows;
  UpdateScrollBar();
}

int CGridView::GetColumnWidth(int column) const {
  auto found = m_widths.find(column);
  return found == m_widths.end() ? 10 : found->second;
}

void CGridView::JoinCells(long row, int firstColumn, int lastColumn) {
  // A span that does not reach past its first column is ignored, so it leaves an earlier join from
  // that column in place.
  if (lastColumn > firstColumn) m_joins[row][firstColumn] = lastColumn;
}

void CGridView::GetJoinedCells(long row, int column, int* first, int* last) const {
  *first = *last = column;
  auto joins = m_joins.find(row);
  if (joins == m_joins.end()) return;
  // The loop runs on after a match, so where joins overlap the one that starts furthest right
  // wins.
  for (const auto& join : joins->second)
    if (column >= join.first && column <= join.second) *first = join.first, *last = join.second;
}

void CGridView::SetGridFont(const char* face, int points) {
  m_face = face ? face : "Arial";
  m_points = points > 0 ? points : 10;
}

CString CGridView::GetCellText(long row, int column) const {
  return m_cells ? m_cells->GetCellText(row, column) : CString();
}

HFONT CGridView::MakeFont(double scale) const {
  LOGFONTA font = {};
  // Points become pixels at 96 to the inch, in whole numbers before scaling: 10 points give 13,
  // and at a scale of 6.25 give 81. The minus sign asks for character height, without the internal
  // leading.
  font.lfHeight = -(LONG)(m_points * 96 / 72 * scale + 0.5);
  font.lfCharSet = ANSI_CHARSET;
  lstrcpynA(font.lfFaceName, m_face, LF_FACESIZE);
  return CreateFontIndirectA(&font);
}

int CGridView::RowHeight(HDC dc, double scale, int* charWidth) const {
  HFONT font = MakeFont(scale);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA metrics;
  GetTextMetricsA(dc, &metrics);
  // The old font goes back first, as a font must not be deleted while selected into a context.
  SelectObject(dc, old);
  DeleteObject(font);
  *charWidth = metrics.tmAveCharWidth > 0 ? metrics.tmAveCharWidth : 1;
  return metrics.tmHeight + (int)(4 * scale + 0.5);
}

int CGridView::ColumnLeft(int column, int charWidth) const {
  int left = 0;
  for (int c = 0; c < column; ++c) left += GetColumnWidth(c) * charWidth;
  return left;
}

BOOL CGridView::GetCellRect(long row, int column, RECT* rect) const {
  if (row < 0 || row >= m_rows || column < 0 || column >= m_columns || !m_hWnd) return FALSE;
  // m_topRow starts at 0 and may lie among the fixed rows; the first data row is then meant.
  long top = m_topRow > m_fixedRows ? m_topRow : m_fixedRows;
  if (row >= m_fixedRows && row < top) return FALSE;
  HDC dc = ::GetDC(m_hWnd);
  int charWidth;
  int height = RowHeight(dc, 1.0, &charWidth);
  ::ReleaseDC(m_hWnd, dc);
  int first, last;
  GetJoinedCells(row, column, &first, &last);
  // Counts rows from the window's top. With 1 fixed row and top row 5, row 7 is at position 1 + (7
  // - 5) = 3. Rows below the bottom edge still get a rectangle.
  long shown = row < m_fixedRows ? row : m_fixedRows + (row - top);
  rect->left = ColumnLeft(first, charWidth);
  rect->right = ColumnLeft(last + 1, charWidth);
  rect->top = (LONG)(shown * height);
  rect->bottom = rect->top + height;
  return TRUE;
}

void CGridView::RedrawCell(long row, int column) {
  RECT rect;
  if (GetCellRect(row, column, &rect)) ::InvalidateRect(m_hWnd, &rect, TRUE);
}

void CGridView::ScrollToRow(long row) {
  long last = m_rows - 1;
  if (row > last) row = last;
  // Tested after the upper limit, so that a grid without data rows ends at m_fixedRows and not
  // above it.
  if (row < m_fixedRows) row = m_fixedRows;
  m_topRow = row;
  UpdateScrollBar();
  Invalidate();
}

long CGridView::DrawRows(HDC dc, const RECT& area, long firstRow, double scale) const {
  int charWidth;
  int height = RowHeight(dc, scale, &charWidth);
  HFONT font = MakeFont(scale);
  HGDIOBJ oldFont = SelectObject(dc, font);
  HPEN pen = CreatePen(PS_SOLID, 1, m_lines);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  ::SetTextColor(dc, m_text);
  SetBkMode(dc, TRANSPARENT);
  int top = area.top;
  long row = 0;
  auto drawRow = [&](long r) {
    auto background = m_rowBackgrounds.find(r);
    // A colour set for the row wins over the header colour, which wins over the plain background.
    COLORREF fill = background != m_rowBackgrounds.end() ? background->second : r < m_fixedRows ? m_header : m_back;
    for (int column = 0; column < m_columns; ++column) {
      int first, last;
      GetJoinedCells(r, column, &first, &last);
      // The first column of a join paints the whole span; the columns it covers draw nothing.
      if (first != column) continue;
      RECT cell = {area.left + ColumnLeft(first, charWidth), top, area.left + ColumnLeft(last + 1, charWidth),
                   top + height};
      HBRUSH brush = CreateSolidBrush(fill);
      FillRect(dc, &cell, brush);
      DeleteObject(brush);
      // Only the bottom and right edges are drawn; the neighbours above and to the left supply the
      // others. LineTo leaves out its end point, hence the extra pixel at the top.
      MoveToEx(dc, cell.left, cell.bottom - 1, nullptr);
      LineTo(dc, cell.right - 1, cell.bottom - 1);
      LineTo(dc, cell.right - 1, cell.top - 1);
      CString text = GetCellText(r, column);
      RECT inside = {cell.left + (int)(3 * scale), cell.top, cell.right - (int)(3 * scale), cell.bottom};
      DrawTextA(dc, text, -1, &inside,
                DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | (r < m_fixedRows ? DT_CENTER : DT_LEFT));
    }
    top += height;
  };
  for (long r = 0; r < m_fixedRows && r < m_rows; ++r) drawRow(r);
  // A data row is drawn only if it fits whole: an area 100 high with rows of 20 and one header
  // takes 4. The row that stops the loop is returned and starts the next page.
  for (row = firstRow < m_fixedRows ? m_fixedRows : firstRow; row < m_rows && top + height <= area.bottom; ++row)
    drawRow(row);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  SelectObject(dc, oldFont);
  DeleteObject(font);
  return row;
}

void CGridView::OnDraw(HDC dc) {
  RECT client;
  GetClientRect(&client);
  HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_APPWORKSPACE));
  FillRect(dc, &client, back);
  DeleteObject(back);
  // A row cut by the bottom edge is drawn too.
  client.bottom += 200;
  DrawRows(dc, client, m_topRow, 1.0);
}

int CGridView::PrintGrid(CDC* dc, int pageWidth, int pageHeight) {
  if (!dc || !dc->m_hDC || pageWidth <= 0 || pageHeight <= 0) return 0;
  // The grid is as wide on paper as on a 96-dots-an-inch screen, at
  // least, or narrowed to fit the page.
  double scale = dc->GetDeviceCaps(LOGPIXELSX) / 96.0;
  if (scale <= 0) scale = 1;
  HDC screen = ::GetDC(nullptr);
  int charWidth;
  // Called for the character width alone, to measure the grid as it is on screen.
  RowHeight(screen, 1.0, &charWidth);
  ::ReleaseDC(nullptr, screen);
  int width = ColumnLeft(m_columns, charWidth);
  // At 600 dots an inch the scale is 6.25, so a grid 1000 pixels wide needs 6250. On a page 4800
  // wide it may take 4320, and the scale drops to 4.32. The remaining tenth is the two margins.
  if (width * scale > pageWidth * 0.9) scale = pageWidth * 0.9 / (width > 0 ? width : 1);
  int margin = pageWidth / 20;
  long row = m_fixedRows;
  int pages = 0;
  if (dc->StartDoc(m_caption.IsEmpty() ? "Grid" : (const char*)m_caption) <= 0) return 0;
  do {
    if (dc->StartPage() <= 0) {
      dc->AbortDoc();
      return 0;
    }
    HFONT font = MakeFont(scale);
    HGDIOBJ old = SelectObject(*dc, font);
    TEXTMETRICA metrics;
    GetTextMetricsA(*dc, &metrics);
    ::SetTextColor(*dc, m_text);
    TextOutA(*dc, margin, margin, m_caption, m_caption.GetLength());
    SelectObject(*dc, old);
    DeleteObject(font);
    RECT area = {margin, margin + 2 * metrics.tmHeight, pageWidth - margin, pageHeight - margin};
    long next = DrawRows(*dc, area, row, scale);
    if (dc->EndPage() <= 0) {
      dc->AbortDoc();
      return 0;
    }
    ++pages;
    // Without this the same row would be tried on page after page without end. A grid with no data
    // rows also leaves here, after one page of headers.
    if (next == row) break;  // not even one row fits
    row = next;
  } while (row < m_rows);
  dc->EndDoc();
  return pages;
}

void CGridView::UpdateScrollBar() {
  // The setters may run before the window exists; OnSize brings the bar up to date later.
  if (!m_hWnd) return;
  SCROLLINFO info = {sizeof info, SIF_RANGE | SIF_POS | SIF_PAGE};
  info.nMin = m_fixedRows;
  info.nMax = m_rows > m_fixedRows ? m_rows - 1 : m_fixedRows;
  RECT client;
  GetClientRect(&client);
  HDC dc = ::GetDC(m_hWnd);
  int charWidth;
  int height = RowHeight(dc, 1.0, &charWidth);
  ::ReleaseDC(m_hWnd, dc);
  // The headers do not scroll, so they are taken off the page: 400 pixels at 20 a row with 1 fixed
  // row make a page of 19.
  long visible = client.bottom / (height > 0 ? height : 1) - m_fixedRows;
  info.nPage = visible > 0 ? visible : 1;
  info.nPos = m_topRow < m_fixedRows ? m_fixedRows : m_topRow;
  SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
}

LRESULT CGridView::OnVScroll(WPARAM wParam, LPARAM) {
  SCROLLINFO info = {sizeof info, SIF_ALL};
  GetScrollInfo(m_hWnd, SB_VERT, &info);
  long row = m_topRow;
  switch (LOWORD(wParam)) {
    case SB_LINEUP: --row; break;
    case SB_LINEDOWN: ++row; break;
    case SB_PAGEUP: row -= info.nPage; break;
    case SB_PAGEDOWN: row += info.nPage; break;
    case SB_THUMBTRACK:
    // The message carries just 16 bits of position; nTrackPos has the full value, which long grids
    // need.
    case SB_THUMBPOSITION: row = info.nTrackPos; break;
    case SB_TOP: row = m_fixedRows; break;
    case SB_BOTTOM: row = m_rows - 1; break;
  }
  ScrollToRow(row);
  return 0;
}

LRESULT CGridView::OnMouseWheel(WPARAM wParam, LPARAM) {
  // One notch of 120 moves three rows, upward when positive. Multiplying before dividing keeps
  // small steps of fine wheels: 40 still moves one row.
  ScrollToRow(m_topRow - 3 * (short)HIWORD(wParam) / WHEEL_DELTA);
  return 0;
}

LRESULT CGridView::OnSetCursor(WPARAM wParam, LPARAM lParam) {
  // Outside the client area the default handling keeps the system's cursors, such as those for
  // sizing.
  if (m_cursor && LOWORD(lParam) == HTCLIENT) {
    ::SetCursor(m_cursor);
    return TRUE;
  }
  return DefWindowProc(WM_SETCURSOR, wParam, lParam);
}

void CGridView::OnSize(UINT, int, int) { UpdateScrollBar(); }
