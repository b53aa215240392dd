// One line with its tab-expanded form and the maps between display columns
// and character indexes, made on the stack for each question about a line.
#pragma once

class TDocument;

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
