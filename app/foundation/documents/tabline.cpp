// Tab expansion of one line and the word and column questions on it.
#include "tabline.h"

#include <string.h>

#include "document.h"

// Copies one line into fixed buffers, expands its tabs and builds two maps, from display column to
// character index and back. Load and Assign both end in Expand, and the column, word and parameter
// questions read what it left, so a change to the text or TabSize counts only after another
// Expand. The two functions for whole texts work out tab stops by themselves and need no TTabLine.
int TTabLine::TabSize = 4;

TTabLine& TTabLine::Load(TDocument* document, int line) {
  // Emptied first, so a line that gives no pointer expands as an empty line and not as the
  // previous one.
  text[0] = 0;
  TDocLock lock(document);
  // A line longer than the tab line keeps its first characters.
  if (const char* stored = document->GetLinePtr(line)) {
    strncpy(text, stored, Size);
    // strncpy writes no terminator when the source fills all Size characters.
    text[Size] = 0;
  }
  Expand();
  return *this;
}

void TTabLine::Assign(const char* line) {
  // Null leaves the previous text and maps in place.
  if (!line) return;
  strncpy(text, line, Size);
  text[Size] = 0;
  Expand();
}

// With a tab size of 4, "a\tb" puts a in column 0, the tab in columns 1 to 3 and b in column 4;
// columnToChar then begins 0, 1, 1, 1, 2 and charToColumn 0, 1, 4.
void TTabLine::Expand() {
  // A tab size of zero or less counts as 1, which also keeps the countdown running.
  const int stop = TabSize > 0 ? TabSize : 1;
  int countdown = stop, column = 0, index = 0;
  for (; text[index] && column < MaxColumns; ++index) {
    columnToChar[column] = index;
    charToColumn[index] = column;
    --countdown;
    if (text[index] == '\t') {
      expanded[column++] = ' ';
      for (; countdown > 0 && column < MaxColumns; --countdown) {
        columnToChar[column] = index;
        expanded[column++] = ' ';
      }
    } else {
      expanded[column++] = text[index];
    }
    if (countdown <= 0) countdown = stop;
  }
  columns = column;
  // Columns past the text map to the index where expansion stopped and read as blanks, so a caret
  // beyond the end still resolves to a valid index.
  for (int c = column; c <= Size; ++c) {
    columnToChar[c] = index;
    expanded[c] = ' ';
  }
  for (int i = index; i <= Size; ++i) charToColumn[i] = column;
  expanded[Size] = 0;
}

int TTabLine::ColumnToChar(int column) const {
  if (column > MaxColumns) column = MaxColumns;
  if (column < 0) column = 0;
  return columnToChar[column];
}

int TTabLine::CharToColumn(int index) const {
  if (index > Size) index = Size;
  if (index < 0) index = 0;
  return charToColumn[index];
}

// Moves a column inside a tab to the column after it: for "a\tb" with tab size 4, column 2 becomes
// 4, while SnapColumnLeft takes it to 1. The tab's own first column stays put in both.
int TTabLine::SnapColumnRight(int column) const {
  if (column <= 0 || column >= columns) return column;
  while (column < columns && columnToChar[column] == columnToChar[column - 1]) ++column;
  return column;
}

int TTabLine::SnapColumnLeft(int column) const {
  if (column <= 0 || column >= columns) return column;
  while (column > 0 && columnToChar[column] == columnToChar[column - 1]) --column;
  return column;
}

// ------------------------------------------------------------ words

int TTabLine::IsSeparator(int c) {
  return c == 0 || strchr("\t\n\r \"#$&'()*+,-./:;<=>!", c) != nullptr;
}

int TTabLine::NextWord(int column) const {
  if (column < 0) column = 0;
  if (column >= columns) return column;
  while (column < columns && !IsSeparator((unsigned char)expanded[column])) ++column;
  while (column < columns && IsSeparator((unsigned char)expanded[column])) ++column;
  return column;
}

int TTabLine::PrevWord(int column) const {
  if (column > columns) column = columns;
  if (column <= 0) return 0;
  if (!IsSeparator((unsigned char)expanded[column - 1])) --column;
  while (column > 0 && IsSeparator((unsigned char)expanded[column - 1])) --column;
  while (column > 0 && !IsSeparator((unsigned char)expanded[column - 1])) --column;
  return column;
}

// In "A=1,B=2;" column 0 leads to 2, then 6, then 7, where the semicolon holds the caret.
int TTabLine::NextParameter(int column) const {
  if (column < 0) column = 0;
  for (; column < columns; ++column) {
    if (expanded[column] == '=') return column + 1;
    if (expanded[column] == ';') return column;
  }
  return columns;
}

int TTabLine::PrevParameter(int column) const {
  if (column > columns) column = columns;
  if (column <= 0) return 0;
  // Steps over the equals sign just before the caret; otherwise a caret at the start of a value
  // would stay there.
  if (expanded[column - 1] == '=') --column;
  while (column > 0 && expanded[column - 1] != '=') --column;
  return column;
}

int TTabLine::GetWordBounds(POINT* position) const {
  int c = position->x;
  const int n = columns;
  if (c < 0 || c > n || n == 0) return 0;
  // A caret just behind a word still counts as on it.
  if (c == n || IsSeparator((unsigned char)expanded[c])) --c;
  if (c < 0 || IsSeparator((unsigned char)expanded[c])) return 0;
  while (c > 0 && !IsSeparator((unsigned char)expanded[c - 1])) --c;
  int start = c;
  // H'1F: the digits after the prefix, or the prefix itself.
  if (c > 1 && expanded[c - 1] == '\'' && (expanded[c - 2] == 'H' || expanded[c - 2] == 'h')) start -= 2;
  int end = c;
  // The apostrophe is a separator, so a word starting at H must jump over it: in "H'1F" any column
  // from 0 to 4 gives start 0 and length 4.
  if (c + 2 < n && (expanded[c] == 'H' || expanded[c] == 'h') && expanded[c + 1] == '\'') end = c + 2;
  while (end < n && !IsSeparator((unsigned char)expanded[end])) ++end;
  position->x = start;
  return end - start;
}

// ------------------------------------------------------------ whole texts

int TabbedTextWidth(const char* text) {
  const int stop = TTabLine::TabSize > 0 ? TTabLine::TabSize : 1;
  int column = 0;
  // A tab goes to the next multiple of the stop: with 4, column 5 becomes 8, and column 4 also
  // becomes 8.
  for (; text && *text; ++text) column = *text == '\t' ? (column / stop + 1) * stop : column + 1;
  return column;
}

int TabbedTextClip(char* text, int cut) {
  if (!text) return 0;
  const int stop = TTabLine::TabSize > 0 ? TTabLine::TabSize : 1;
  int column = 0;
  char* p = text;
  for (; *p && column < TTabLine::MaxColumns; ++p) column = *p == '\t' ? (column / stop + 1) * stop : column + 1;
  // Reaching the terminator means the whole text fits: 1999 plain characters return 0, and 2000
  // return 1 with the cut at index 1999.
  if (!*p) return 0;
  if (cut) *p = 0;
  return 1;
}
