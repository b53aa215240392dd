// Helpers over a report-mode list control: the selection of all rows,
// columns and rows from tab-ended texts, the sort by a column's texts and
// the context menu at the right place. They keep no state of their own.
#pragma once

#include "winfw.h"

// Every row selected, or every row's selection toggled; 1.
int SelectAllItems(CListCtrl& list);
int InvertSelection(CListCtrl& list);

// A left-aligned column for each tab-ended piece of the header (text after
// the last tab is ignored); the number added, -1 when a column is refused.
int InsertColumnsFromHeader(CListCtrl& list, const char* header);
// The columns replaced by the header's, each as wide as the old column of
// its position when that was above 5 and below 400 pixels, else 75; the
// number of columns, -1 when one is refused.
int SetColumnsKeepWidths(CListCtrl& list, const char* header);
static const int kDefaultColumnWidth = 75;

// A row at the top from tab-ended pieces: the first the row's text, the
// others its sub-items. 1; 0 when the text has no tab (nothing inserted)
// or a sub-item was refused.
int AddRowFromText(CListCtrl& list, const char* row, int image, DWORD_PTR data);

// Whether the first text sorts after the second: empty texts first, whole
// integers (decimal, octal with a leading 0, hexadecimal with 0x) as
// numbers, anything else byte by byte.
bool CompareCellTexts(const char* first, const char* second);

// The rows first to last (-1: the last row) ordered by the column's texts;
// rows whose texts in the column are equal keep an order of their own
// contents, so the result never depends on the rows' order before. 1 when
// sorted, 0 when the column is not in the header or fewer than two rows.
int SortByColumn(CListCtrl& list, int column, bool ascending, int first = 0, int last = -1);

// Where the context menu of the list opens: the point given, or for (-1,
// -1) from the keyboard the first selected row's corner (the client area's
// when none is selected) on the screen, 5 pixels right and down.
POINT ContextMenuPoint(CListCtrl& list, int x, int y);
// The popup shown at that point for the owner's first ancestor that is not
// a child window, so its commands reach the frame.
BOOL TrackContextMenu(CListCtrl& list, CWnd* owner, int x, int y, CMenu& popup);
