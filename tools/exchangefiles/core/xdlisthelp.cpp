// The list control helpers.
#include "xdlisthelp.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "xdtext.h"

namespace {

// The tab-ended pieces of a text.
std::vector<std::string> Pieces(const char* text) {
  std::vector<std::string> pieces;
  if (!text) return pieces;
  const char* start = text;
  // Only a tab closes a piece: "Name\tSize\t" gives two, "Name\tSize" gives just "Name", and two
  // tabs in a row give an empty piece.
  for (const char* tab = strchr(start, '\t'); tab; tab = strchr(start, '\t')) {
    pieces.emplace_back(start, tab - start);
    start = tab + 1;
  }
  return pieces;
}

int HeaderColumns(const CListCtrl& list) {
  HWND header = (HWND)::SendMessageA(list.m_hWnd, LVM_GETHEADER, 0, 0);
  return header ? (int)::SendMessageA(header, HDM_GETITEMCOUNT, 0, 0) : 0;
}

// Returns the number of columns inserted, or -1 at the first refusal, with the columns before it
// left in place. Null widths leave the width to the control.
int InsertColumns(CListCtrl& list, const char* header, const std::vector<int>* widths) {
  std::vector<std::string> captions = Pieces(header);
  for (int i = 0; i < (int)captions.size(); ++i) {
    LVCOLUMNA column = {};
    column.mask = LVCF_FMT | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.pszText = (char*)captions[i].c_str();
    column.iSubItem = i;
    if (widths) {
      column.mask |= LVCF_WIDTH;
      // A width of 0, or a caption beyond the end of the widths, gets the default.
      column.cx = i < (int)widths->size() && (*widths)[i] ? (*widths)[i] : kDefaultColumnWidth;
    }
    if (::SendMessageA(list.m_hWnd, LVM_INSERTCOLUMNA, i, (LPARAM)&column) < 0) return -1;
  }
  return (int)captions.size();
}

// Whole integer as strtol's base 0 reads it; a leading 0 makes it octal,
// so "08" is not one.
bool WholeNumber(const char* text, long* value) {
  if (!text || !*text) return false;
  // The text counts only if strtol used it up: "0x1F" is 31, while "12a" stops at the "a" and is
  // refused.
  char* end = nullptr;
  *value = strtol(text, &end, 0);
  return end && *end == 0 && end != text;
}

// A row as the sort moves it: every cell, the image, the value and the state.
struct Row {
  std::vector<std::string> cells;
  int image = 0;
  LPARAM data = 0;
  UINT state = 0;
};

// Reading and writing share this mask, so a row's state bits move with it and bits outside the
// mask are not touched.
const UINT kStateMask = 0xFF0F;

Row ReadRow(const CListCtrl& list, int item, int columns) {
  Row row;
  for (int c = 0; c < columns; ++c) row.cells.push_back(list.GetItemText(item, c).GetString());
  LVITEMA read = {};
  read.mask = LVIF_IMAGE | LVIF_PARAM | LVIF_STATE;
  read.iItem = item;
  read.stateMask = kStateMask;
  list.GetItem(&read);
  row.image = read.iImage;
  row.data = read.lParam;
  row.state = read.state & kStateMask;
  return row;
}

// Overwrites an existing item in place, empty cells included, so nothing of the row that stood
// there before shows through.
void WriteRow(CListCtrl& list, int item, const Row& row) {
  LVITEMA write = {};
  write.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_STATE;
  write.iItem = item;
  write.pszText = (char*)(row.cells.empty() ? "" : row.cells[0].c_str());
  write.iImage = row.image;
  write.lParam = row.data;
  write.state = row.state;
  write.stateMask = kStateMask;
  list.SetItem(&write);
  for (int c = 1; c < (int)row.cells.size(); ++c) list.SetItemText(item, c, row.cells[c].c_str());
}

// A total order of the rows' own contents: the start of the sort, so that
// rows of equal sort texts end in the same order whatever their order was.
bool ContentsBefore(const Row& a, const Row& b) {
  if (a.cells != b.cells) return a.cells < b.cells;
  if (a.image != b.image) return a.image < b.image;
  return a.data < b.data;
}

class CColumnSort {
 public:
  CColumnSort(std::vector<Row>& rows, int column, bool ascending)
      : m_rows(rows), m_column(column), m_ascending(ascending) {}
  void Sort(int first, int last) {
    // The smaller half recursively, the larger in the loop: the depth
    // stays within log2 of the rows.
    while (first < last) {
      int low = first, high = last;
      // A copy, not a reference: the swaps below move rows, and a reference would change its text
      // in the middle of the partition.
      const std::string pivot = Text((first + last) / 2);
      // The tests against last and first keep both scans inside the range whatever the comparison
      // answers.
      while (low <= high) {
        while (low < last && Before(Text(low), pivot)) ++low;
        while (high > first && Before(pivot, Text(high))) --high;
        if (low <= high) {
          // Rows of equal text are not exchanged, but both indexes still step past them, or the
          // loop would not end.
          if (Text(low) != Text(high)) std::swap(m_rows[low], m_rows[high]);
          ++low;
          --high;
        }
      }
      // For 3, 1, 2 ascending the pivot is 1: the first pass gives 1, 3, 2 with low 1 and high 0.
      // The left part is the smaller and goes to the recursion, and the loop goes on with rows 1
      // and 2.
      if (high - first < last - low) {
        Sort(first, high);
        first = low;
      } else {
        Sort(low, last);
        last = high;
      }
    }
  }

 private:
  const std::string& Text(int row) const { return m_rows[row].cells[m_column]; }
  // Whether a belongs before b in the sort's direction.
  bool Before(const std::string& a, const std::string& b) const {
    // CompareCellTexts answers whether its first text is the greater, so ascending order asks it
    // with the arguments exchanged. Empty cells thus come first ascending and last descending.
    return m_ascending ? CompareCellTexts(b.c_str(), a.c_str()) : CompareCellTexts(a.c_str(), b.c_str());
  }
  std::vector<Row>& m_rows;
  int m_column;
  bool m_ascending;
};

}  // namespace

int SelectAllItems(CListCtrl& list) {
  for (int item = list.GetNextItem(-1, LVNI_ALL); item != -1; item = list.GetNextItem(item, LVNI_ALL))
    list.SetItemState(item, LVIS_SELECTED, LVIS_SELECTED);
  return 1;
}

int InvertSelection(CListCtrl& list) {
  for (int item = list.GetNextItem(-1, LVNI_ALL); item != -1; item = list.GetNextItem(item, LVNI_ALL)) {
    UINT selected = list.GetItemState(item, LVIS_SELECTED) & LVIS_SELECTED;
    // The mask limits the change to the selection bit; focus and the other states stay.
    list.SetItemState(item, selected ? 0 : LVIS_SELECTED, LVIS_SELECTED);
  }
  return 1;
}

int InsertColumnsFromHeader(CListCtrl& list, const char* header) { return InsertColumns(list, header, nullptr); }

// Replaces all columns, handing each old width to the new column at the same position.
int SetColumnsKeepWidths(CListCtrl& list, const char* header) {
  std::vector<int> widths;
  for (int position = 0; HeaderColumns(list) > 0; ++position) {
    // Column 0 is read each time because deleting it moves the next one into its place.
    int width = list.GetColumnWidth(0);
    // Only widths from 6 to 399 are kept: 120, 3, 90 becomes 120, 0, 90, and the 0 turns into the
    // default width.
    widths.push_back(width > 5 && width < 400 ? width : 0);
    // A refused deletion must end the loop, as the column count would never reach 0.
    if (!::SendMessageA(list.m_hWnd, LVM_DELETECOLUMN, 0, 0)) break;
  }
  return InsertColumns(list, header, &widths);
}

// Inserts the row at the top and returns 1. A text without a tab adds nothing and returns 0; a
// cell refused later also returns 0, but the row stays.
int AddRowFromText(CListCtrl& list, const char* row, int image, DWORD_PTR data) {
  std::vector<std::string> pieces = Pieces(row);
  if (pieces.empty()) return 0;
  LVITEMA item = {};
  item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
  item.iItem = 0;
  item.pszText = (char*)pieces[0].c_str();
  item.iImage = image;
  item.lParam = (LPARAM)data;
  // The index returned is used from here on, since a list with a sort style may place the item
  // elsewhere than at 0.
  int index = list.InsertItem(&item);
  if (index < 0) return 0;
  for (int i = 1; i < (int)pieces.size(); ++i)
    if (!list.SetItemText(index, i, pieces[i].c_str())) return 0;
  return 1;
}

// Whether first is strictly greater than second. An empty or null text is below all others, and
// two of them are equal.
bool CompareCellTexts(const char* first, const char* second) {
  if (!first || !*first) return false;
  if (!second || !*second) return true;
  if (strcmp(first, second) == 0) return false;
  long a = 0, b = 0;
  // Two whole numbers compare by value, so "10" is above "9"; if either is not one, both compare
  // as text and "10" is below "9a".
  if (WholeNumber(first, &a) && WholeNumber(second, &b)) return a > b;
  return strcmp(first, second) > 0;
}

// Sorts the items first to last, both included. Returns 0, with the list unchanged, for a column
// that does not exist or fewer than two rows.
int SortByColumn(CListCtrl& list, int column, bool ascending, int first, int last) {
  int columns = HeaderColumns(list);
  if (column < 0 || column >= columns) return 0;
  int count = list.GetItemCount();
  // A negative or too large last means the final item: with 10 items, -1 becomes 9.
  if (last < 0 || last >= count) last = count - 1;
  if (first < 0) first = 0;
  if (last - first < 1) return 0;
  std::vector<Row> rows;
  for (int item = first; item <= last; ++item) rows.push_back(ReadRow(list, item, columns));
  std::sort(rows.begin(), rows.end(), ContentsBefore);
  CColumnSort(rows, column, ascending).Sort(0, (int)rows.size() - 1);
  // Row i returns to item first + i, so items outside the range keep their places.
  for (int i = 0; i < (int)rows.size(); ++i) WriteRow(list, first + i, rows[i]);
  return 1;
}

POINT ContextMenuPoint(CListCtrl& list, int x, int y) {
  POINT point = {x, y};
  // Windows sends -1, -1 when the menu was asked for by keyboard; other points are screen
  // coordinates already and go back unchanged.
  if (x != -1 || y != -1) return point;
  point.x = point.y = 0;
  int selected = list.GetNextItem(-1, LVNI_SELECTED);
  RECT row;
  // The item's rectangle is in client coordinates, hence the conversion below. Without a selected
  // item the list's own corner serves.
  if (selected >= 0 && list.GetItemRect(selected, &row, LVIR_BOUNDS)) {
    point.x = row.left;
    point.y = row.top;
  }
  ::ClientToScreen(list.m_hWnd, &point);
  point.x += 5;
  point.y += 5;
  return point;
}

// Climbs from the owner, or from the list without one, to the first window that is not a child;
// that window receives the chosen command.
BOOL TrackContextMenu(CListCtrl& list, CWnd* owner, int x, int y, CMenu& popup) {
  POINT point = ContextMenuPoint(list, x, y);
  HWND top = owner ? owner->m_hWnd : list.m_hWnd;
  while (top && (::GetWindowLongA(top, GWL_STYLE) & WS_CHILD)) top = ::GetParent(top);
  if (!top || !popup.m_hMenu) return FALSE;
  // The return value tells whether the menu was shown, not what was chosen.
  return ::TrackPopupMenu(popup.m_hMenu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0, top, nullptr);
}
