// One line with its tab-expanded form and the maps between display columns
// and character indexes, made on the stack for each question about a line.
#pragma once

#include <windows.h>

class TDocument;

// Display width of a text with tabs expanded, without the column limit.
int TabbedTextWidth(const char* text);
// 1 when the text reaches past the column limit; with cut set, the text is
// ended where the limit stops it.
int TabbedTextClip(char* text, int cut);
inline int IsBlank(int c) { return c == ' ' || c == '\t'; }

class TTabLine {
 public:
  enum { Size = 2000, MaxColumns = 1999 };
  // The editor's tab size; the preferences set it.
  static int TabSize;

  TTabLine() { Assign(""); }
  TTabLine& Load(TDocument* document, int line);
  void Assign(const char* line);
  char* SetText(const char* line) {
    Assign(line);
    return text;
  }
  void Expand();

  int ColumnToChar(int column) const;
  int CharToColumn(int index) const;
  int SnapColumnRight(int column) const;
  int SnapColumnLeft(int column) const;
  // Caret moves over words and MML parameters, on display columns.
  int NextWord(int column) const;
  int PrevWord(int column) const;
  int NextParameter(int column) const;
  int PrevParameter(int column) const;
  // The word at a position (x a column, y a line): its length, with x moved
  // to its start; a hexadecimal value keeps its H' prefix. 0 when no word.
  int GetWordBounds(POINT* position) const;
  static int IsSeparator(int c);

  int Columns() const { return columns; }
  const char* Text() const { return text; }
  const char* Expanded() const { return expanded; }

 private:
  char text[Size + 1];
  char expanded[Size + 1];
  int columnToChar[Size + 1];
  int charToColumn[Size + 1];
  int columns;
};
