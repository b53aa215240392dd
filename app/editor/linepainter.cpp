// The painter of a text view's lines.
#include "linepainter.h"

#include <string.h>

#include "colours.h"
#include "dociter.h"
#include "docwin.h"
#include "edithooks.h"
#include "fonts.h"
#include "viewwin.h"

// The second character is read only after the first has matched, so a text ending in '/' is not
// read beyond its null.
int IsCommentStart(const char* text, DWORD viewFlags) {
  if (!text) return 0;
  if (viewFlags & TViewWin::VfBangComments) return text[0] == '!';
  return text[0] == '/' && text[1] == '*';
}

// In '!' mode the same character opens and closes a comment, so a caller has to step over the
// opening one before it asks here.
int IsCommentEnd(const char* text, DWORD viewFlags) {
  if (!text) return 0;
  if (viewFlags & TViewWin::VfBangComments) return text[0] == '!' || text[0] == ';';
  return text[0] == '*' && text[1] == '/';
}

namespace {

// The system colours of the classes when the owner has no table.
const int kSystemColours[TLinePainter::ClassCount] = {
    COLOR_WINDOW,     COLOR_WINDOWTEXT, COLOR_HIGHLIGHT,  COLOR_HIGHLIGHTTEXT, COLOR_GRAYTEXT,   COLOR_WINDOWTEXT,
    COLOR_WINDOWTEXT, COLOR_WINDOWTEXT, COLOR_WINDOWTEXT, COLOR_WINDOWTEXT,    COLOR_WINDOWTEXT, COLOR_WINDOWTEXT,
    COLOR_INFOBK,     COLOR_HOTLIGHT,   COLOR_WINDOWTEXT, COLOR_BTNFACE,       COLOR_WINDOWTEXT, COLOR_BTNFACE};

// Packs the foreground class into bits 0-7 and the background class into bits 8-15: a comment on a
// breakpoint line, classes 4 and 12, gives 0x0C04. The attribute bits start above these, at
// 0x10000.
DWORD Word(int foreground, int background) { return (DWORD)(foreground & 0xFF) | (DWORD)(background & 0xFF) << 8; }

int ScriptMarksWanted() {
  // The second syntax option: "Syntax check of script commands".
  int options[8] = {};
  // The array starts as zeros, so an option that isn't filled in counts as off.
  TQvDocument::SyntaxCheck().ReadOptions(options, 8);
  return options[1] != 0;
}

}  // namespace

// Selects a font and opaque background mode into the caller's dc; the destructor puts both back,
// so the dc must outlive the painter. Widths and heights of zero or less become 8 and 16, which
// also keeps DrawLine from dividing by zero.
TLinePainter::TLinePainter(HDC dc, TViewWin* view, TMdiWin* owner, POINT blockFirst, POINT blockLast, int blockShape,
                           int charWidth, int lineHeight, int extraHeight)
    : dc(dc),
      view(view),
      owner(owner),
      font(owner ? owner->EditOptions() : nullptr),
      colours(owner ? owner->ViewOptionsTable() : nullptr),
      terminal(view && (view->Flags() & TViewWin::VfTerminal) ? 1 : 0),
      breakpoint(0),
      blockShape(blockShape),
      blockFirst(blockFirst),
      blockLast(blockLast),
      charWidth(charWidth > 0 ? charWidth : 8),
      lineHeight(lineHeight > 0 ? lineHeight : 16),
      extraHeight(extraHeight),
      scriptMarks(ScriptMarksWanted()),
      wavy(LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(WavyBitmapId))),
      wavyDc(nullptr),
      wavyOld(nullptr),
      x(0),
      y(0),
      columns(0) {
  if (wavy) {
    wavyDc = CreateCompatibleDC(dc);
    if (wavyDc) wavyOld = SelectObject(wavyDc, wavy);
  }
  oldMode = SetBkMode(dc, OPAQUE);
  oldFont = SelectObject(dc, FontOf(0));
  // The x of column 0, left of the window once the view is scrolled: at left column 10 and width 8
  // it lies 80 pixels before the margin. this-> is needed because the parameter of the same name
  // lacks the fallback width.
  xOrigin = TViewWin::LeftMargin - (view ? view->LeftColumn() : 0) * this->charWidth;
  expanded[0] = 0;
  memset(words, 0, sizeof words);
  if (view) view->PaintBegin(dc);
}

TLinePainter::~TLinePainter() {
  if (view) view->PaintEnd(dc);
  SelectObject(dc, oldFont);
  SetBkMode(dc, oldMode);
  // The bitmap must be out of its memory dc before it is deleted, hence the old object is selected
  // back first.
  if (wavyDc) {
    SelectObject(wavyDc, wavyOld);
    DeleteDC(wavyDc);
  }
  if (wavy) DeleteObject(wavy);
}

// The handles belong to the window's font objects or to the system, so callers must not delete
// them. Bold falls back to the plain font when there is no bold one.
HFONT TLinePainter::FontOf(DWORD word) const {
  if (font && font->font) {
    if ((word & AttrBold) && font->boldFont) return (HFONT)font->boldFont->GetHandle();
    return (HFONT)font->font->GetHandle();
  }
  return (HFONT)GetStockObject(ANSI_FIXED_FONT);
}

COLORREF TLinePainter::ClassColour(int index) const {
  if (colours && colours->Words() && index >= 0 && index < colours->Count()) {
    COLORREF colour = colours->Color(index);
    // A high byte of 1 marks a palette index instead of an RGB value: 0x01000005 is looked up as
    // palette entry 5.
    if ((colour & 0xFF000000) == 0x01000000) colour = DefaultPaletteColor((int)(colour & 0xFFFF));
    return colour;
  }
  return GetSysColor(index >= 0 && index < ClassCount ? kSystemColours[index] : COLOR_WINDOWTEXT);
}

int TLinePainter::ClassIsBold(int index) const {
  return colours && colours->Words() && index >= 0 && index < colours->Count() &&
         (colours->Words()[index] & CWORD_BOLD) != 0;
}

// AttrFixed changes the meaning of both colour bytes. Index 4 is the comment class without it and
// yellow with it.
COLORREF TLinePainter::Colour(DWORD word, int shift) const {
  const int index = (int)((word >> shift) & 0xFF);
  if (!(word & AttrFixed)) return ClassColour(index);
  static const COLORREF fixed[] = {RGB(0, 0, 0),     RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(0, 0, 255),
                                   RGB(255, 255, 0), RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};
  if (index < 8) return fixed[index];
  // A screen's default colours (8 its background, 9 its text) are the
  // window's, so that a reset screen looks like the rest of the view.
  if (index == 8) return ClassColour(ClsBackground);
  if (index == 10) return RGB(135, 206, 250);
  return ClassColour(ClsText);
}

// The range is half-open and is clipped to the array, so callers may pass a column count beyond
// its end.
void TLinePainter::Fill(int from, int to, DWORD word) {
  if (from < 0) from = 0;
  if (to > TTabLine::Size) to = TTabLine::Size;
  for (int c = from; c < to; ++c) words[c] = word;
}

void TLinePainter::ColourComments(DWORD viewFlags) {
  const DWORD comment = Word(ClsComment, breakpoint ? ClsBreakBack : ClsBackground) |
                        (ClassIsBold(ClsComment) ? AttrBold : 0);
  const bool bang = (viewFlags & TViewWin::VfBangComments) != 0;
  for (int c = 0; c < columns;) {
    if (!IsCommentStart(expanded + c, viewFlags)) {
      ++c;
      continue;
    }
    int end = bang ? c + 1 : c + 2;
    while (end < columns && !IsCommentEnd(expanded + end, viewFlags)) ++end;
    if (end < columns) {
      // '!' and "*/" belong to the comment; ';' keeps the line's colour.
      if (!bang) end += 2;
      else if (expanded[end] == '!') end += 1;
    }
    if (end > columns) end = columns;
    Fill(c, end, comment);
    c = end;
  }
}

void TLinePainter::ApplyBlock(int line) {
  if (blockShape == BlockNone || line < blockFirst.y || line > blockLast.y) return;
  int from, to;
  if (blockShape == BlockSquare) {
    from = blockFirst.x;
    to = blockLast.x;
  } else {
    from = line == blockFirst.y ? blockFirst.x : 0;
    to = line == blockLast.y ? blockLast.x : TTabLine::Size;
  }
  if (from < 0) from = 0;
  if (to > TTabLine::Size) to = TTabLine::Size;
  // On a breakpoint line the block's background colour serves as the text colour, so the
  // breakpoint background stays visible under the selection.
  const DWORD block = (breakpoint ? Word(ClsBlockBack, ClsBreakBack) : Word(ClsBlockText, ClsBlockBack)) |
                      (ClassIsBold(ClsBlockText) ? AttrBold : 0);
  // The coloured mark bits survive the highlight, so wavy lines stay visible in a block. Bold,
  // underline and AttrFixed come from the new word or are dropped.
  for (int c = from; c < to; ++c) words[c] = (words[c] & AttrWavy) | block;
}

// Works in layers, later ones overwriting earlier ones: line class, comments, plug-in marks,
// flagged line, link, VT100 colours, block. Changing the order changes which one shows.
void TLinePainter::ComputeAttributes(const char* text, int line, DWORD viewFlags, DWORD lineFlags) {
  if (!text) text = "";
  breakpoint = owner && owner->HasBreakpointAt(line) ? 1 : 0;
  int cls = ClsText;
  if (terminal) {
    cls = ClsTerminal;
  } else if (breakpoint) {
    cls = ClsBreakText;
  } else {
    const char* p = text;
    while (IsBlank(*p)) ++p;
    // Blanks may stand before '@', but "##" must be at the very start of the line. A lone "@" and
    // "@;" do not count as script and go on to the tests below.
    if (p[0] == '@' && p[1] && strcmp(p + 1, ";") != 0)
      cls = ClsScript;
    else if (text[0] == '#' && text[1] == '#')
      cls = ClsMessage;
    else if (owner)
      cls = owner->ClassifyLine(text);
  }
  // The whole array is filled, not just the text, so the background also continues to the right of
  // the line's end.
  Fill(0, TTabLine::Size, Word(cls, breakpoint ? ClsBreakBack : ClsBackground) | (ClassIsBold(cls) ? AttrBold : 0));

  {
    TTabLine tab;
    tab.Assign(text);
    columns = tab.Columns();
    memcpy(expanded, tab.Expanded(), (size_t)columns);
    expanded[columns] = 0;
  }
  // Comments are looked for in plain text lines only; a line of another class keeps one colour
  // throughout.
  if (cls == ClsText) ColourComments(viewFlags);

  // The hook gets the attribute array itself and so can change it. It works on expanded columns,
  // which is why the tabs are resolved before.
  if (!terminal && !breakpoint && scriptMarks && TEditHooks::lineMarks) {
    unsigned markFlags = ((viewFlags & TViewWin::VfEditable) ? 1 : 0) | ((viewFlags & TViewWin::VfBangComments) ? 2 : 0);
    TEditHooks::lineMarks(expanded, words, owner, markFlags);
  }

  if (!terminal) {
    // The colour reaches one column past the text and covers at least 81 columns: a line of 100
    // columns gets 101. Fill replaces whole words, so marks set above disappear under it.
    const int flagged = (columns > 80 ? columns : 80) + 1;
    if (lineFlags & LineFlag8)
      Fill(0, flagged, Word(ClsFlag8Text, ClsFlag8Back));
    else if (lineFlags & LineFlag10)
      Fill(0, flagged, Word(ClsFlag10Text, ClsFlag10Back));
    int first = 0, last = -1;
    if (view && view->ViewHasFocus() && view->GetDocLinkAt(expanded, line, &first, &last) > 0) {
      // The span includes its last column. Keeping 0xFF00 leaves the background, so a link on a
      // flagged line stays on the flag's colour.
      const DWORD link = ClsLink | AttrUnderline | (ClassIsBold(ClsLink) ? AttrBold : 0);
      for (int c = first < 0 ? 0 : first; c <= last && c < TTabLine::Size; ++c) words[c] = (words[c] & 0xFF00) | link;
    }
  }

  // Only a channel's output view answers: the lines of its own VT100 screen.
  if (view) view->GetLineAttrs(expanded, line, words, TTabLine::Size);

  // The block comes last so that a selection shows over all other colours.
  ApplyBlock(line);
}

void TLinePainter::DrawLine(const char* text, int line, DWORD viewFlags, DWORD lineFlags, int rightEdge) {
  ComputeAttributes(text, line, viewFlags, lineFlags);
  const int left = view ? view->LeftColumn() : 0;
  // The margin left of the first column.
  RECT margin = {0, y, TViewWin::LeftMargin, y + lineHeight};
  SetBkColor(dc, ClassColour(ClsBackground));
  ExtTextOutA(dc, 0, y, ETO_OPAQUE, &margin, "", 0, nullptr);
  // Rounds up so that a partly visible column is drawn too: 100 pixels right of the margin at
  // width 8 give 13 columns.
  int end = left + (rightEdge - TViewWin::LeftMargin + charWidth - 1) / charWidth;
  if (end > TTabLine::Size) end = TTabLine::Size;
  // Forces every character onto the column grid, whatever the font's own widths, so bold text
  // lines up with plain. The array is shared by all painters and refilled when the width changes;
  // it starts as zeros, so the first line fills it.
  static INT spacing[TTabLine::Size];
  if (spacing[0] != charWidth)
    for (INT& d : spacing) d = charWidth;
  x = xOrigin + left * charWidth;
  for (int c = left; c < end;) {
    const DWORD word = words[c];
    const bool inText = c < columns;
    // A run also breaks at the end of the text, even with equal attributes, because expanded holds
    // no characters beyond columns; the rest is just filled with background.
    int stop = c + 1;
    while (stop < end && words[stop] == word && (stop < columns) == inText) ++stop;
    RECT cell = {x, y, x + (stop - c) * charWidth, y + lineHeight};
    SetBkColor(dc, Colour(word, 8));
    if (inText) {
      // The whole row, the rows below the font included, gets the background.
      SelectObject(dc, FontOf(word));
      SetTextColor(dc, Colour(word, 0));
      ExtTextOutA(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &cell, expanded + c, (UINT)(stop - c), spacing);
    } else {
      ExtTextOutA(dc, x, y, ETO_OPAQUE, &cell, "", 0, nullptr);
    }
    x = cell.right;
    c = stop;
  }
  // Marks follow when all runs are out, as the opaque text would paint over them. They use y, so
  // it moves on afterwards.
  DrawMarks(left, end < columns ? end : columns);
  y += lineHeight;
}

// Runs are formed by mark bits alone, so a change of text colour doesn't break a wavy line. Wavy
// marks win over the underline, and with several colour bits red comes before blue and blue before
// green.
void TLinePainter::DrawMarks(int firstColumn, int lastColumn) {
  for (int c = firstColumn; c < lastColumn;) {
    const DWORD marks = words[c] & AttrMarks;
    int stop = c + 1;
    while (stop < lastColumn && (words[stop] & AttrMarks) == marks) ++stop;
    const int start = xOrigin + c * charWidth, width = (stop - c) * charWidth;
    if (marks & AttrWavy) {
      const COLORREF colour = (marks & AttrRedMark)    ? RGB(255, 0, 0)
                              : (marks & AttrBlueMark) ? RGB(0, 0, 255)
                                                       : RGB(0, 128, 0);
      DrawWavy(start, width, colour);
    } else if (marks & AttrUnderline) {
      // The underline takes the text colour of the run's first column.
      HPEN pen = CreatePen(PS_SOLID, 1, ClassColour((int)(words[c] & 0xFF)));
      HGDIOBJ old = SelectObject(dc, pen);
      MoveToEx(dc, start, y + lineHeight - 2, nullptr);
      LineTo(dc, start + width, y + lineHeight - 2);
      SelectObject(dc, old);
      DeleteObject(pen);
    }
    c = stop;
  }
}

void TLinePainter::DrawWavy(int left, int width, COLORREF colour) {
  if (!wavyDc || width <= 0) return;
  HBRUSH brush = CreateSolidBrush(colour);
  HGDIOBJ old = SelectObject(dc, brush);
  // The monochrome bitmap's black becomes 0 bits, its white 1 bits: the
  // raster operation takes the brush where the source is 0.
  COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0)), oldBack = SetBkColor(dc, RGB(255, 255, 255));
  // The wave takes the lowest three pixel rows of the line.
  const int top = y + lineHeight - 3;
  for (int px = left; px < left + width;) {
    // The phase follows the x position, so waves drawn in separate pieces join up. The added 4
    // keeps it positive left of the window: -3 gives 1. From x 10 the phase is 2 and the piece 38
    // wide, so the next one starts at 48 with phase 0.
    const int phase = ((px % 4) + 4) % 4;
    int w = 40 - phase;
    if (w > left + width - px) w = left + width - px;
    // Where the source is 1 the raster operation leaves the destination alone, so the text behind
    // the wave stays.
    BitBlt(dc, px, top, w, 3, wavyDc, phase, 0, WavyRop);
    px += w;
  }
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
  SelectObject(dc, old);
  DeleteObject(brush);
}
