// The painter of a text view's lines: colour classes, comments, printout
// kinds, breakpoint and flagged lines, the plug-ins' marks, the link span,
// a VT100 screen's own colours and the block highlight.
#pragma once

#include <windows.h>

#include "tabline.h"

class TAppFont;
class TColorTable;
class TMdiWin;
class TViewWin;

// A comment starts at the text position ('!' with view flag 0x100, else
// "/*").
int IsCommentStart(const char* text, DWORD viewFlags);
// The comment ends here: at '!' (taken into the comment) or ';' (not
// taken) with view flag 0x100, else at "*/".
int IsCommentEnd(const char* text, DWORD viewFlags);

// Made on the stack for one paint or redraw of a view.
class TLinePainter {
 public:
  // Colour classes of the window colour table.
  enum {
    ClsBackground = 0, ClsText = 1, ClsBlockBack = 2, ClsBlockText = 3, ClsComment = 4, ClsHeading = 5,
    ClsScript = 8, ClsMessage = 9, ClsTerminal = 10, ClsBreakText = 11, ClsBreakBack = 12, ClsLink = 13,
    ClsFlag8Text = 14, ClsFlag8Back = 15, ClsFlag10Text = 16, ClsFlag10Back = 17, ClassCount = 18
  };
  // Bits of an attribute word beyond the two colour indexes.
  enum {
    AttrBold = 0x10000, AttrRedMark = 0x20000, AttrGreenMark = 0x40000, AttrBlueMark = 0x80000,
    AttrWavy = 0xE0000, AttrUnderline = 0x100000, AttrMarks = 0x1E0000, AttrFixed = 0x200000
  };
  enum { BlockNone = 0, BlockNormal = 1, BlockSquare = 2, WavyBitmapId = 20560, WavyRop = 0xB8074A };
  // Line flag bits that colour a line.
  enum { LineFlag8 = 0x8, LineFlag10 = 0x10 };

  // blockFirst and blockLast: the normalised block (x column, y line).
  TLinePainter(HDC dc, TViewWin* view, TMdiWin* owner, POINT blockFirst, POINT blockLast, int blockShape,
               int charWidth, int lineHeight, int extraHeight);
  ~TLinePainter();

  // Draws one line at the current y and moves y on by a line height;
  // rightEdge: the x up to which the line is filled.
  void DrawLine(const char* text, int line, DWORD viewFlags, DWORD lineFlags, int rightEdge);
  // The attribute words of a line as DrawLine paints them; the expanded
  // text is kept as well.
  void ComputeAttributes(const char* text, int line, DWORD viewFlags, DWORD lineFlags);
  void SetY(int value) { y = value; }
  int Y() const { return y; }
  // The colour of an attribute word's foreground (shift 0) or background
  // (shift 8).
  COLORREF Colour(DWORD word, int shift) const;
  // A window colour class, with the system's colours when the owner has
  // no table.
  COLORREF ClassColour(int index) const;
  int ClassIsBold(int index) const;
  const DWORD* Words() const { return words; }
  const char* Expanded() const { return expanded; }
  int Columns() const { return columns; }
  int IsBreakpointLine() const { return breakpoint; }

 private:
  TLinePainter(const TLinePainter&) = delete;
  TLinePainter& operator=(const TLinePainter&) = delete;
  void Fill(int from, int to, DWORD word);
  void ColourComments(DWORD viewFlags);
  void ApplyBlock(int line);
  void DrawMarks(int firstColumn, int lastColumn);
  void DrawWavy(int x, int width, COLORREF colour);
  HFONT FontOf(DWORD word) const;

  HDC dc;
  TViewWin* view;
  TMdiWin* owner;
  const TAppFont* font;
  const TColorTable* colours;
  int terminal;
  int breakpoint;
  int blockShape;
  POINT blockFirst, blockLast;
  int charWidth, lineHeight, extraHeight;
  int scriptMarks;
  HBITMAP wavy;
  HDC wavyDc;
  HGDIOBJ wavyOld;
  HGDIOBJ oldFont;
  int oldMode;
  int x, xOrigin, y;
  int columns;
  DWORD words[TTabLine::Size];
  char expanded[TTabLine::Size + 1];
};
