// Tab expansion: display columns, the maps both ways and caret snapping.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "docstandins.h"
#include "doctest.h"
#include "document.h"
#include "tabline.h"

namespace {

// TabSize is static and shared by all tab lines. The old value comes back at the end of the scope,
// even after a failed ASSERT, so no test changes the tab stops of the next.
class TabSizeScope {
 public:
  explicit TabSizeScope(int size) : old(TTabLine::TabSize) { TTabLine::TabSize = size; }
  ~TabSizeScope() { TTabLine::TabSize = old; }

 private:
  int old;
};

// A tab fills up to the next multiple of the tab size. At size 8, "a\tb" puts a in column 0,
// blanks in 1 to 7 and b in column 8, so 9 columns.
TEST(TabLine, ExpandsToTheNextStop) {
  struct {
    int tab;
    const char* text;
    const char* expanded;  // up to the width
    int columns;
  } cases[] = {
      {8, "a\tb", "a       b", 9},
      {8, "\tx", "        x", 9},
      {8, "1234567\tx", "1234567 x", 9},
      {4, "ab\tc\td", "ab  c   d", 9},
      {4, "\t\t", "        ", 8},
      {4, "", "", 0},
      {3, "x\t", "x  ", 3},
  };
  for (auto& c : cases) {
    TabSizeScope size(c.tab);
    TTabLine line;
    line.Assign(c.text);
    EXPECT_EQ(c.columns, line.Columns()) << c.text;
    EXPECT_EQ(std::string(c.expanded), std::string(line.Expanded(), c.columns)) << c.text;
    // The rest of the buffer must be blank up to Size, with the terminator there and not behind
    // the text.
    EXPECT_EQ(std::string(TTabLine::Size - c.columns, ' '), std::string(line.Expanded() + c.columns)) << c.text;
  }
}

TEST(TabLine, MapsColumnsAndCharacters) {
  TabSizeScope size(8);
  TTabLine line;
  line.Assign("a\tb");
  // Columns 1 to 7 all belong to the tab, character 1. Column 8 is the b, and columns past the end
  // give 3, the position behind the last character.
  const int columnToChar[] = {0, 1, 1, 1, 1, 1, 1, 1, 2, 3, 3};
  for (int c = 0; c < 11; ++c) EXPECT_EQ(columnToChar[c], line.ColumnToChar(c)) << "column " << c;
  const int charToColumn[] = {0, 1, 8, 9, 9};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(charToColumn[i], line.CharToColumn(i)) << "character " << i;
  EXPECT_EQ(3, line.ColumnToChar(5000)) << "clamped to the last column";

  struct {
    // Column 1 is where the tab begins, so a caret may stand there. Columns 2 to 7 lie inside it
    // and move to 8 or back to 1. Column 20, past the end, stays.
    int column, right, left;
  } snaps[] = {{0, 0, 0}, {1, 1, 1}, {2, 8, 1}, {3, 8, 1}, {7, 8, 1}, {8, 8, 8}, {9, 9, 9}, {20, 20, 20}};
  for (auto& s : snaps) {
    EXPECT_EQ(s.right, line.SnapColumnRight(s.column)) << "right from " << s.column;
    EXPECT_EQ(s.left, line.SnapColumnLeft(s.column)) << "left from " << s.column;
  }
}

TEST(TabLine, LongLinesStopAtTheLastColumn) {
  TTabLine line;
  std::string text(2000, 'w');
  line.Assign(text.c_str());
  // One less than the 2000 characters given: the columns stop at 1999 while the text keeps all
  // 2000.
  EXPECT_EQ(1999, line.Columns());
  EXPECT_EQ(1999, line.CharToColumn(1999));
  EXPECT_EQ(1998, line.ColumnToChar(1998));
  EXPECT_EQ(1999, line.ColumnToChar(1999));
  // Longer than the tab line holds: its first characters are kept.
  std::string longer(2500, 'v');
  line.Assign(longer.c_str());
  EXPECT_EQ(std::string(2000, 'v'), line.Text());
  // None changes nothing.
  line.Assign("kept");
  line.Assign(nullptr);
  // SetText with null changes nothing either and returns the text already held.
  EXPECT_STREQ("kept", line.SetText(nullptr));
}

TEST(TabLine, LinesPastTheEndAreEmpty) {
  TabSizeScope size(8);
  TDocument doc;
  ASSERT_EQ(1, doc.InitEmpty());
  ASSERT_EQ(1, doc.SetLine(0, "a\tb"));
  TTabLine past;
  past.Load(&doc, 5);
  EXPECT_EQ(0, past.Columns());
  EXPECT_STREQ("", past.Text());
  EXPECT_EQ(std::string(2000, ' '), past.Expanded());
  // Loading must give back any lock it took on the document, for a missing line too.
  EXPECT_EQ(0, doc.GetLockCount());
}


TEST(TabLine, WordAndParameterMoves) {
  TabSizeScope size(8);
  // Positions are display columns, not characters: in "\tword" the next word from 0 is at 8. In
  // "DSP CELL:ID=12;" the colon and the equals sign separate words, so the stops are 4, 9 and 12.
  struct {
    const char* text;
    int from;
    int next, prev;
  } words[] = {
      {"x a", 3, 3, 0},          // a one-letter word before the caret is skipped
      {"x a", 0, 2, 0},
      {"DSP CELL:ID=12;", 0, 4, 0},
      {"DSP CELL:ID=12;", 4, 9, 0},
      {"DSP CELL:ID=12;", 9, 12, 4},
      {"DSP CELL:ID=12;", 15, 15, 12},
      {"ab%?_@x y", 0, 8, 0},     // % ? _ @ are word characters
      {"\tword", 0, 8, 0},
      {"", 0, 0, 0},
  };
  for (auto& w : words) {
    TTabLine line;
    line.Assign(w.text);
    EXPECT_EQ(w.next, line.NextWord(w.from)) << w.text << " next from " << w.from;
    EXPECT_EQ(w.prev, line.PrevWord(w.from)) << w.text << " previous from " << w.from;
  }

  TTabLine mml;
  mml.Assign("CMD:A=1,B=2;");
  // Each step lands just behind an equals sign, at 6 and then 10. With none left it goes to the
  // semicolon at 11 and stays there.
  int steps[] = {6, 10, 11, 11};
  int at = 0;
  for (int expected : steps) {
    at = mml.NextParameter(at);
    EXPECT_EQ(expected, at);
  }
  struct {
    // Going back, a caret inside a value first returns to its start, 7 to 6; from the first value
    // it goes to column 0.
    int from, prev;
  } back[] = {{12, 10}, {10, 6}, {6, 0}, {7, 6}, {0, 0}};
  for (auto& b : back) EXPECT_EQ(b.prev, mml.PrevParameter(b.from)) << "from " << b.from;
  TTabLine plain;
  plain.Assign("no parameters");
  // Without parameters or a semicolon the move ends behind the last character.
  EXPECT_EQ(13, plain.NextParameter(0));
}

// H' and the digits after it count as one word, so each spot in H'1F gives start 2 and length 4.
TEST(TabLine, WordBoundsKeepTheHexPrefix) {
  struct {
    const char* text;
    int column;
    int start, length;
  } cases[] = {
      {"X=H'1F,", 4, 2, 4},   // on the digit 1
      {"X=H'1F,", 2, 2, 4},   // on the H
      {"X=h'1f", 5, 2, 4},    // on the last digit, at the end
      {"ab cd", 2, 0, 2},     // a blank after a word: the word before it
      {"ab  cd", 3, 3, 0},    // a blank between blanks: no word
      {"ab cd", 5, 3, 2},     // the end of the line: the last word
      {"ab cd", 9, 9, 0},     // past the end
      {"", 0, 0, 0},
      {"H'", 0, 0, 1},        // a lone prefix is no hexadecimal value
  };
  for (auto& c : cases) {
    TTabLine line;
    line.Assign(c.text);
    // GetWordBounds moves x to the start of the word and leaves y alone; with no word found, x
    // stays where it was.
    POINT position = {c.column, 7};
    EXPECT_EQ(c.length, line.GetWordBounds(&position)) << c.text << " at " << c.column;
    EXPECT_EQ(c.start, position.x) << c.text << " at " << c.column;
    EXPECT_EQ(7, position.y);
  }
}

TEST(TabLine, WidthAndClipAgreeWithExpand) {
  TabSizeScope size(8);
  // The width is not capped, but the cut keeps at most 1999 columns unless a tab crosses the
  // limit. After 1995 characters the tab runs to column 2000 and is kept whole, so 1996 characters
  // remain.
  struct {
    std::string text;
    int width, tooWide;
    size_t cutAt;
  } cases[] = {
      {"a\tb", 9, 0, 3},
      {"a\tb\tc", 17, 0, 5},
      {"\t", 8, 0, 1},
      {std::string(1998, 'x'), 1998, 0, 1998},
      {std::string(1999, 'x'), 1999, 0, 1999},
      {std::string(2500, 'x'), 2500, 1, 1999},
      {std::string(1995, 'x') + "\tz", 2001, 1, 1996},  // the tab is taken whole
  };
  for (auto& c : cases) {
    EXPECT_EQ(c.width, TabbedTextWidth(c.text.c_str())) << c.text.size();
    TTabLine line;
    line.Assign(c.text.c_str());
    // Checked below the limit only, since Columns() stops at 1999 while the width goes on
    // counting.
    if (c.width < TTabLine::MaxColumns) {
      EXPECT_EQ(c.width, line.Columns());
    }
    std::string copy = c.text;
    // The clip works in the caller's buffer, so it gets a copy. With 0 it only reports whether the
    // text is too wide; with 1 it also cuts.
    EXPECT_EQ(c.tooWide, TabbedTextClip(&copy[0], 0));
    EXPECT_EQ(c.text.size(), strlen(copy.c_str())) << "not cut without the flag";
    EXPECT_EQ(c.tooWide, TabbedTextClip(&copy[0], 1));
    EXPECT_EQ(c.cutAt, strlen(copy.c_str()));
  }
  EXPECT_EQ(0, TabbedTextWidth(""));
}

}  // namespace
