// The text view: caret, block, scrolling, keys, painting and files.
#include "viewwin.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "docwin.h"
#include "apprec.h"
#include "dociter.h"
#include "edithooks.h"
#include "fonts.h"
#include "linepainter.h"
#include "colours.h"
#include "pxfile.h"
#include "pxgdi.h"
#include "tabline.h"

// The values are matched to the fields of TViewOptions by position, so a field added or moved
// there needs the same change here. They hold until ApplyEditorOptions and ApplyAssistOptions
// replace them.
TViewOptions ViewOptions = {170, 0, 1, 2, 1, 0, 0, 0, 1, 0, 1};

// Brings stored values into the ranges the views rely on. A line size of 40 becomes 80, a tab size
// of 1 becomes 2, and a right margin out of range becomes 0, which DrawRightMargin takes as no
// line. It sets just the shared values: an open view takes a new line size at its next Layout.
void ApplyEditorOptions(const PreferenceRecord& record) {
  int lineSize = record.iLineSize;
  ViewOptions.lineSize = lineSize < 80 ? 80 : lineSize > TTabLine::MaxColumns ? TTabLine::MaxColumns : lineSize;
  ViewOptions.rightMargin = record.iRightMargin < 0 || record.iRightMargin > TTabLine::MaxColumns ? 0 : record.iRightMargin;
  TTabLine::TabSize = record.iTabSize < 2 ? 2 : record.iTabSize > 10 ? 10 : record.iTabSize;
  ViewOptions.track = record.bTrack != 0;
  ViewOptions.blockType = record.uBlockType >= 0 && record.uBlockType <= 2 ? (int)record.uBlockType : 2;
  ViewOptions.horCaret = record.bHorCaret != 0;
  ViewOptions.dynCaret = record.bDynCaret != 0;
  ViewOptions.caretInTabs = record.bCaretInTabs != 0;
  ViewOptions.indent = record.bIndent != 0;
  ViewOptions.oldKeys = record.bOldKeys != 0;
}
// The options come as an array read by index. The count is tested for each entry, so a shorter
// array leaves the later options as they were.
void ApplyAssistOptions(const LONG* options, int count) {
  if (options && count > 2) ViewOptions.commandTips = options[2] != 0;
  // "Automatically show list with all MML commands".
  if (options && count > 5) ViewOptions.autoList = options[5] != 0;
}
// One switch for every view. It changes how the same anchor and end are read by IsBlockActive,
// GetBlockRange and GetBlockText, so blocks should be redrawn when it changes.
int SquareBlockMode = 0;
int InsertMode = 1;
// Nonzero while a scroll comes from a command or from following the caret. AfterScroll then leaves
// the block alone even if Shift is down.
int TViewWin::scrollCommand = 0;
TMsgFileItems* TViewWin::fileItems = nullptr;
int TViewWin::caretScrolling = 0;
int TViewWin::macroSending = 0;

namespace {

long viewCounter = 0;
// Classes of views whose windows are gone; unregistered once no window of
// them is left (a class with windows refuses to go).
std::vector<std::string> classesToDrop;
HINSTANCE classInstance = nullptr;

// The index moves on only when a class is kept, because erasing an entry brings the next one to
// the same place. A class that no longer exists is dropped as well, or its name would stay in the
// list for good.
void DropOldClasses() {
  for (size_t i = 0; i < classesToDrop.size();) {
    if (UnregisterClassA(classesToDrop[i].c_str(), classInstance))
      classesToDrop.erase(classesToDrop.begin() + i);
    else if (GetLastError() == ERROR_CLASS_DOES_NOT_EXIST)
      classesToDrop.erase(classesToDrop.begin() + i);
    else
      ++i;
  }
}

// The metrics of the fixed font that views without a font record use.
void DefaultMetrics(int* width, int* height) {
  // Measured once and then kept for the run of the program. If the font gives no usable metrics, 8
  // by 16 is kept, so the divisions by these sizes never meet a zero.
  static int w = 0, h = 0;
  if (!w) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    TEXTMETRICA metrics;
    if (GetTextMetricsA(dc, &metrics) && metrics.tmAveCharWidth > 0 && metrics.tmHeight > 0) {
      w = metrics.tmAveCharWidth;
      h = metrics.tmHeight + metrics.tmExternalLeading;
    } else {
      w = 8;
      h = 16;
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
  }
  *width = w;
  *height = h;
}

// The low bound must not exceed the high one: Clamp(0, 0, -1) gives -1. Callers that pass the line
// count less one as high bound therefore need a document with at least one line.
int Clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

}  // namespace

int IsBlockActive(int anchorColumn, int anchorLine, int endColumn, int endLine) {
  if (SquareBlockMode) return anchorColumn != endColumn;
  return anchorColumn != endColumn || anchorLine != endLine;
}

void MoveWinRepaint(TWin* window, const RECT& rect) {
  if (!window || !window->Handle()) return;
  MoveWindow(window->Handle(), rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
  InvalidateRect(window->Handle(), nullptr, TRUE);
}

// Setting a scroll bar draws it at once, which costs far more than the
// layout that asks for it: a bar that is shown with these values already is
// left alone, and a hidden view's bars are drawn when it is shown.
static void SetScrollBarIfChanged(HWND wnd, int bar, const SCROLLINFO& wanted) {
  SCROLLINFO shown = {};
  shown.cbSize = sizeof shown;
  shown.fMask = SIF_ALL;
  // The style is checked besides the values, since a bar that is not shown can still hold the
  // wanted numbers and would otherwise be skipped and stay away.
  LONG style = GetWindowLongA(wnd, GWL_STYLE);
  bool visible = (style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0;
  if (visible && GetScrollInfo(wnd, bar, &shown) && shown.nMin == wanted.nMin && shown.nMax == wanted.nMax &&
      shown.nPage == wanted.nPage && shown.nPos == wanted.nPos)
    return;
  SetScrollInfo(wnd, bar, &wanted, IsWindowVisible(wnd));
}

// The terminating zero counts as a separator, so a scan for a word's end stops at the end of the
// line without a test of its own.
bool IsWordSeparator(char c) {
  return c == 0 || strchr(" \t\n\r\"#$&'()*+,-./:;<=>!", c) != nullptr;
}

// ------------------------------------------------------------ lifetime

TViewWin::TViewWin(TMdiWin* owner, const char* name)
    : TWin(nullptr, owner, ViewId),
      caretColumn(0),
      caretLine(0),
      mdiClient(nullptr),
      owner(owner),
      syntaxCheck(0),
      document(nullptr),
      linesPerPage(1),
      scrollShift(0),
      maxLeftColumn(0),
      maxTopLine(0),
      leftColumn(0),
      topLine(0),
      scrollBars(0),
      charWidth(8),
      lineHeight(16),
      extraHeight(0),
      flags(0),
      hasFocus(0),
      blockActive(0),
      completionBlock(0),
      dragActive(0),
      anchorColumn(0),
      anchorLine(0),
      endColumn(0),
      endLine(0),
      searchColumn(0),
      searchLine(0),
      autoScrollH(0),
      autoScrollV(0),
      linkKind(0),
      toolTip(nullptr),
      transmitNext(-1),
      transmitEndColumn(0),
      transmitEndLine(0),
      transmitStartColumn(0),
      transmitStartLine(0),
      transmitSquare(0),
      editLock(0),
      busy(0) {
  // The destructor just queues its class name. The classes are unregistered here, when a later
  // view is made and the old windows have had time to go.
  classInstance = wca.wc.hInstance;
  DropOldClasses();
  // Without a given name the view gets a class of its own, the first one being QvView00000001. The
  // background brush belongs to the window class, so views with different colours can't share one.
  if (name && *name)
    snprintf(className, sizeof className, "%s", name);
  else
    snprintf(className, sizeof className, "QvView%08ld", ++viewCounter);
  memset(tabStops, 0, sizeof tabStops);
  SetRectEmpty(&scrollRect);
  SetRectEmpty(&clientRect);
  hoverPoint.x = hoverPoint.y = 0;
  // The class record keeps a pointer to this member buffer, not a copy, so the name must stay
  // unchanged for as long as the record is used.
  wca.wc.lpszClassName = className;
  wca.wc.style = CS_DBLCLKS;
  // With a class cursor Windows would put that shape back on mouse moves. The WM_SETCURSOR case in
  // Other chooses the shape instead.
  wca.wc.hCursor = nullptr;
  const TColorTable* colours = owner ? owner->ViewOptionsTable() : nullptr;
  wca.wc.hbrBackground = colours && colours->BrushHandle() ? colours->BrushHandle() : (HBRUSH)(COLOR_WINDOW + 1);
  // No bars at first: a view shows them while it has the focus, and bars
  // made with the window would be taken away again at once, each a frame
  // change of its own.
  wca.style = WS_CHILD | WS_CLIPSIBLINGS;
  wca.nId = ViewId;
  if (owner) mdiClient = owner->GetClient() ? owner->GetClient()->Handle() : nullptr;
  document = new TQvDocument;
  document->InitEmpty();
  // The default sizes come first so that charWidth and lineHeight are set even if the owner's font
  // is missing or has no valid metrics. No relayout is asked for, as there is no window yet.
  DefaultMetrics(&charWidth, &lineHeight);
  if (owner) SetMetrics(owner->EditOptions(), 0);
}

TViewWin::~TViewWin() {
  CloseToolTip();
  // The argument 1 skips making a fresh empty document and resetting the view, which would be
  // wasted just before the document is deleted.
  ClearDocument(1);
  delete document;
  document = nullptr;
  classesToDrop.push_back(className);
}

// The window starts without bars, and Layout needs the real client size, so both are dealt with as
// soon as the window exists. Until then the view works with an empty client rectangle.
int TViewWin::Create() {
  if (!TWin::Create()) return 0;
  scrollBars = 0;
  ScrollRange(SB_HORZ, 0, 0, FALSE);
  ScrollRange(SB_VERT, 0, 0, FALSE);
  GetClientRect(hWnd, &clientRect);
  Layout(clientRect.right, clientRect.bottom);
  return 1;
}

// ------------------------------------------------------------ hooks

void TViewWin::PaintBegin(HDC) {}
// Most methods of this group do nothing or give a neutral answer here. The painting and scrolling
// code calls CaretOff and CaretOn in pairs around its drawing, and new drawing code should keep to
// those pairs.
void TViewWin::PaintEnd(HDC) {}
void TViewWin::CaretOff() {}
void TViewWin::CaretOn() {}
int TViewWin::CaretMoved() { return 1; }
int TViewWin::IsCaretHidden() { return 0; }
void TViewWin::KeepCaretInView() {}
void TViewWin::SetMouseCursor() { SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_ARROW)); }
void TViewWin::CaretLineChanged(int, int, int, int) {}
int TViewWin::ReplaceAtMatch(int*, int, int* replaced, int*) {
  if (replaced) *replaced = 0;
  return 0;
}
int TViewWin::GetEditLock() { return 0; }
void TViewWin::CompleteLine(const char*, int) {}
const char* TViewWin::GetActionWord() { return ""; }
void TViewWin::HideSenseList() {}
void TViewWin::RecreateCaret() {}
int TViewWin::GetDocLinkAt(const char* text, int line, int* first, int* last) {
  // The focus, the owner and the hook pointer are tested before the call. A view without the focus
  // reports no link, which is why gaining or losing the focus repaints the view when the look-up
  // is ready.
  if (!hasFocus || !owner || !TEditHooks::docLinkAt || !owner->IsDocumentLookUpReady()) return 0;
  return TEditHooks::docLinkAt(this, text, line, first, last);
}
int TViewWin::GetSearchPos(POINT* position) {
  // The search position is filled in even though the result is 0, so a caller can use the point
  // without regard to the return value.
  if (position) {
    position->x = searchColumn;
    position->y = searchLine;
  }
  return 0;
}
int TViewWin::GetCaretLineNumber() { return caretLine + 1; }
void TViewWin::PushMoveUndo(int, int, int, int, int, int, int) {}
void TViewWin::GrabFindText() {}
int TViewWin::GetTitle(char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // The buffer is terminated first, so it holds an empty string if there is no window to ask.
  buffer[0] = 0;
  return hWnd ? GetWindowTextA(hWnd, buffer, size) : 0;
}
void TViewWin::SetBusy(int value) { busy = value; }
int TViewWin::IsCompletable() { return 0; }
int TViewWin::CanModifyBlock() { return 0; }
void TViewWin::ResetScroll() {
  topLine = 0;
  RelayoutWindow();
}
void TViewWin::FileLoaded(const char*) {}
void TViewWin::Hold(int) {}

char* TViewWin::GetBlockText(int* length) {
  // The caller owns the returned array and must free it with delete[]. The length leaves out the
  // final zero. Without an active block the result is null and the length 0.
  if (length) *length = 0;
  if (!blockActive) return nullptr;
  POINT first, last;
  GetBlockRange(&first, &last);
  std::string text;
  TTabLine tab;
  for (int line = first.y; line <= last.y && line < GetLineCount(); ++line) {
    tab.Load(document, line);
    int from, to;
    if (SquareBlockMode) {
      from = first.x;
      to = last.x;
    } else {
      from = line == first.y ? first.x : 0;
      // On lines before the last the right bound lies beyond any column, so the loop ends at the
      // end of the text instead.
      to = line == last.y ? last.x : TTabLine::MaxColumns + 1;
    }
    // Columns past the text count as blanks in square blocks and on a
    // normal block's last line.
    std::string part;
    // Walks over screen columns, not characters, as a tab covers several. With tab size 4 the text
    // a, tab, b puts the tab on columns 1 to 3. A block from 2 to 5 meets it at column 2, adds it
    // once, skips column 3 and adds b at column 4.
    for (int column = from; column < to; ++column) {
      if (column < tab.Columns()) {
        int index = tab.ColumnToChar(column);
        // A tab goes whole, once, where its gap starts or where the block
        // starts inside it.
        if (tab.Text()[index] == '\t') {
          if (column == from || tab.CharToColumn(index) == column) part += '\t';
          continue;
        }
        part += tab.Text()[index];
      } else if (SquareBlockMode || line == last.y) {
        // A block ending past its line's text reaches it with blanks.
        part += ' ';
      } else {
        break;
      }
    }
    text += part;
    // The line end is put between lines and not after the last. A normal block that ends at column
    // 0 of the next line still closes with one, because that line follows as an empty part.
    if (SquareBlockMode ? line < last.y : line < last.y) text += "\r\n";
  }
  char* copy = new char[text.size() + 1];
  memcpy(copy, text.c_str(), text.size() + 1);
  if (length) *length = (int)text.size();
  return copy;
}

// ------------------------------------------------------------ caret and block

void TViewWin::SetCaretPos(int column, int line) {
  int oldColumn = caretColumn, oldLine = caretLine;
  // Runs before the members change, so CaretLineChanged still finds the view at the old line and
  // gets the new position as arguments. The position is stored as given: limits on line and column
  // are up to the caller.
  if (line != caretLine) CaretLineChanged(oldColumn, oldLine, column, line);
  caretColumn = column;
  caretLine = line;
  CaretMoved();
  if (oldColumn != column || oldLine != line) EnableFrameCommand(TEditHooks::CmCompleteWord, IsCompletable());
}

void TViewWin::RedrawBlockChange(int oldAnchorLine, int oldEndLine) {
  int first = oldAnchorLine, last = oldAnchorLine;
  int lines[3] = {oldEndLine, anchorLine, endLine};
  for (int value : lines) {
    if (value < first) first = value;
    if (value > last) last = value;
  }
  InvalidateLines(first, last - first + 1);
}

void TViewWin::FireEditCommands() {
  // A view that is neither in the active window nor focused must stay silent, or its block would
  // decide the edit commands of the view the user works in.
  if (owner && (owner->IsActivated() || hasFocus)) owner->UpdateEditCommands(EditCommandBits());
}

// Bit 1 says that there is a block and bit 2 that it may be changed. The second needs the first,
// so the result is 0, 1 or 3.
int TViewWin::EditCommandBits() { return (blockActive ? 1 : 0) | (blockActive && CanModifyBlock() ? 2 : 0); }

// Collapses the block to one point instead of just switching it off, so a later extension starts
// from there. The old lines are saved first because the repaint needs them after the members have
// changed.
void TViewWin::ClearBlock(int column, int line) {
  int oldAnchor = anchorLine, oldEnd = endLine;
  int wasActive = blockActive;
  anchorColumn = endColumn = column;
  anchorLine = endLine = line;
  blockActive = 0;
  completionBlock = 0;
  FireEditCommands();
  if (wasActive) RedrawBlockChange(oldAnchor, oldEnd);
}

void TViewWin::SetBlock(int newEndColumn, int newEndLine, int restart, int newAnchorColumn, int newAnchorLine) {
  // An anchor of -1, -1 stands for the present one. With restart the new end becomes the anchor
  // too, which leaves an empty block there and ignores any anchor passed in.
  bool keepAnchor = newAnchorColumn == -1 && newAnchorLine == -1;
  // Nothing would change, so the commands and the repaint are spared. This matters because mouse
  // and key handling can repeat the same position many times.
  if (!restart && keepAnchor && newEndColumn == endColumn && newEndLine == endLine) return;
  int oldAnchor = anchorLine, oldEnd = endLine;
  if (restart) {
    anchorColumn = newEndColumn;
    anchorLine = newEndLine;
  } else if (!keepAnchor) {
    anchorColumn = newAnchorColumn;
    anchorLine = newAnchorLine;
  }
  endColumn = newEndColumn;
  endLine = newEndLine;
  blockActive = IsBlockActive(anchorColumn, anchorLine, endColumn, endLine);
  completionBlock = 0;
  FireEditCommands();
  RedrawBlockChange(oldAnchor, oldEnd);
}

void TViewWin::ExtendBlock(int oldColumn, int oldLine, int restart) {
  if (ViewOptions.blockType != 0) {
    SetBlock(caretColumn, caretLine, restart);
    return;
  }
  int newAnchorColumn, newAnchorLine;
  // With block type 0 the end where the caret stood moves and the opposite one stays. For a block
  // from column 2 to 8 with the caret going from 2 to 5, column 8 becomes the anchor and the block
  // runs from 5 to 8. A caret at neither end starts a new block at its old position.
  if (oldColumn == endColumn && oldLine == endLine) {
    newAnchorColumn = anchorColumn;
    newAnchorLine = anchorLine;
  } else if (oldColumn == anchorColumn && oldLine == anchorLine) {
    newAnchorColumn = endColumn;
    newAnchorLine = endLine;
  } else {
    newAnchorColumn = oldColumn;
    newAnchorLine = oldLine;
  }
  SetBlock(caretColumn, caretLine, 0, newAnchorColumn, newAnchorLine);
}

void TViewWin::GetBlockRange(POINT* first, POINT* last) const {
  POINT a = {anchorColumn, anchorLine}, e = {endColumn, endLine};
  if (SquareBlockMode) {
    first->x = a.x < e.x ? a.x : e.x;
    last->x = a.x < e.x ? e.x : a.x;
    first->y = a.y < e.y ? a.y : e.y;
    last->y = a.y < e.y ? e.y : a.y;
    return;
  }
  bool anchorFirst = a.y < e.y || (a.y == e.y && a.x <= e.x);
  *first = anchorFirst ? a : e;
  *last = anchorFirst ? e : a;
}

int TViewWin::IsCaretInBlock() const {
  // Without a block the answer is 1, so this does not tell whether a block exists. With one, both
  // borders count as inside.
  if (!blockActive) return 1;
  POINT first, last;
  GetBlockRange(&first, &last);
  if (SquareBlockMode)
    return caretLine >= first.y && caretLine <= last.y && caretColumn >= first.x && caretColumn <= last.x;
  if (caretLine < first.y || caretLine > last.y) return 0;
  if (caretLine == first.y && caretColumn < first.x) return 0;
  if (caretLine == last.y && caretColumn > last.x) return 0;
  return 1;
}

void TViewWin::SelectLine(int, int line) {
  // The old state has to be read before SetCaretPos and SetBlock change it, since the move record
  // describes the way back.
  int oldColumn = caretColumn, oldLine = caretLine;
  int oldAnchorColumn = anchorColumn, oldAnchorLine = anchorLine, oldEndColumn = endColumn, oldEndLine = endLine;
  int wasActive = blockActive;
  line = Clamp(line, 0, GetLineCount() - 1);
  SetCaretPos(0, line);
  // The block normally reaches to column 0 of the next line and so takes in the line end. The last
  // line has no next one, and a square block between two zero columns would be empty, so both use
  // the highest column instead.
  if (line >= GetLineCount() - 1 || SquareBlockMode)
    SetBlock(0, line, 0, TTabLine::MaxColumns, line);
  else
    SetBlock(0, line, 0, 0, line + 1);
  ScrollCaretIntoView(0);
  PushMoveUndo(oldColumn, oldLine, oldAnchorColumn, oldAnchorLine, oldEndColumn, oldEndLine,
               wasActive != blockActive || oldAnchorLine != anchorLine);
}

void TViewWin::SelectRange(int line, int firstColumn, int length) {
  line = Clamp(line, 0, GetLineCount() - 1);
  if (firstColumn < 0) firstColumn = 0;
  // A negative length counts as 0 and the end is cut to the highest column. The caret goes to the
  // end of the range with the anchor at its start. Unlike SelectWord, this pushes no move record.
  int last = firstColumn + (length > 0 ? length : 0);
  if (last > TTabLine::MaxColumns) last = TTabLine::MaxColumns;
  SetCaretPos(last, line);
  SetBlock(last, line, 0, firstColumn, line);
  ScrollCaretIntoView(1);
}

void TViewWin::GetViewState(TViewState* record) const {
  record->leftColumn = leftColumn;
  record->topLine = topLine;
  record->caretColumn = caretColumn;
  record->caretLine = caretLine;
  record->anchorColumn = anchorColumn;
  record->anchorLine = anchorLine;
  record->endColumn = endColumn;
  record->endLine = endLine;
}

// ------------------------------------------------------------ geometry

int TViewWin::GetLineCount() const { return document ? document->GetLineCount() : 0; }

int TViewWin::VisibleColumns() const {
  int width = clientRect.right - clientRect.left;
  // One column less than the width holds, and never below 0: 808 pixels at a width of 8 give 100.
  // The caret scrolling and the horizontal range both build on this number.
  int columns = charWidth > 0 ? width / charWidth - 1 : 0;
  return columns > 0 ? columns : 0;
}

int TViewWin::ColumnToX(int column) const { return (column - leftColumn) * charWidth + LeftMargin; }

int TViewWin::LineToY(int line) const { return (line - topLine) * lineHeight; }

POINT TViewWin::PointToPosition(int x, int y) const {
  POINT position;
  int dx = x - LeftMargin;
  // Rounds to the nearest gap between characters. At a width of 8, an offset of 3 gives the gap
  // before the character and 4 the one after it.
  position.x = leftColumn + (dx >= 0 ? (dx + charWidth / 2) / charWidth : 0);
  if (position.x > TTabLine::MaxColumns) position.x = TTabLine::MaxColumns;
  // A point above the window gives the line before the top one. The line is not checked against
  // the document, so callers must handle a value past the last line.
  position.y = topLine + (y >= 0 ? y / lineHeight : -1);
  if (position.y < 0) position.y = 0;
  return position;
}

int TViewWin::IsOwnerMinimized() const { return owner && owner->Handle() && ::IsIconic(owner->Handle()); }

// Scroll messages carry a 16-bit position, so tall documents are scaled by a power of two. A
// highest top line of 100000 gives a shift of 2 and a bar position of 25000. The thumb then moves
// in steps of four lines.
int TViewWin::ComputeScrollShift(int maxTop) const {
  if (maxTop <= 0x7FFF) return 0;
  int shift = 0;
  for (unsigned rest = (unsigned)maxTop >> 15; rest; rest >>= 1) ++shift;
  return shift;
}

void TViewWin::ComputeTabStops() {
  for (int i = 0; i < 25; ++i) tabStops[i] = i * charWidth * TTabLine::TabSize;
}

// Recomputes the limits, then pulls topLine and leftColumn inside them. With 100 lines and 30 to a
// page the highest top line is 70, or 85 when half a page past the end is allowed.
void TViewWin::Layout(int width, int height) {
  linesPerPage = lineHeight > 0 ? height / lineHeight : 1;
  if (linesPerPage < 1) linesPerPage = 1;
  int lines = GetLineCount();
  maxTopLine = lines - linesPerPage;
  if (flags & VfHalfPagePast) maxTopLine += linesPerPage / 2;
  if (maxTopLine < 0 || IsOwnerMinimized()) maxTopLine = 0;
  scrollShift = ComputeScrollShift(maxTopLine);
  int oldLeft = leftColumn;
  clientRect.left = clientRect.top = 0;
  clientRect.right = width;
  clientRect.bottom = height;
  int lineSize = ViewOptions.lineSize > TTabLine::MaxColumns ? TTabLine::MaxColumns : ViewOptions.lineSize;
  // VisibleColumns reads clientRect, so the new size must be stored before this. A line size of
  // 170 with 80 visible columns lets the view start as far right as column 91.
  maxLeftColumn = lineSize - VisibleColumns() + 1;
  if (maxLeftColumn < 0) maxLeftColumn = 0;
  if (leftColumn > maxLeftColumn) leftColumn = maxLeftColumn;
  if (topLine > maxTopLine) topLine = maxTopLine;
  ComputeTabStops();
  // Bars belong to the focused view. For others the numbers are kept, and IntoFocus lays the view
  // out again to show them.
  if (hasFocus) UpdateScrollBars();
  if (hWnd && leftColumn != oldLeft) ScrollWindowEx(hWnd, (oldLeft - leftColumn) * charWidth, 0, nullptr, nullptr,
                                                    nullptr, nullptr, SW_INVALIDATE);
}

void TViewWin::UpdateScrollBars() {
  if (!hWnd) return;
  SCROLLINFO info = {};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
  info.nMin = 0;
  // Windows stops the thumb at nMax - nPage + 1, so the page is added to the range. A highest top
  // line of 70 and a page of 30 give nMax 99, and the thumb then ends at exactly 70.
  info.nMax = (maxTopLine >> scrollShift) + ((linesPerPage >> scrollShift) > 1 ? (linesPerPage >> scrollShift) : 1) - 1;
  info.nPage = (linesPerPage >> scrollShift) > 1 ? (linesPerPage >> scrollShift) : 1;
  info.nPos = topLine >> scrollShift;
  SetScrollBarIfChanged(hWnd, SB_VERT, info);
  info.nMax = maxLeftColumn + VisibleColumns() - 1;
  info.nPage = VisibleColumns() > 0 ? VisibleColumns() : 1;
  if (info.nMax < 0) info.nMax = 0;
  info.nPos = leftColumn;
  SetScrollBarIfChanged(hWnd, SB_HORZ, info);
  scrollBars = (maxLeftColumn > 0 ? 1 : 0) | (maxTopLine > 0 ? 2 : 0);
}

void TViewWin::RelayoutWindow(int) {
  // In a minimized owner Layout would set the highest top line to 0 and the view would lose its
  // place, so the last layout is kept.
  if (IsOwnerMinimized()) return;
  RECT r = clientRect;
  if (hWnd) GetClientRect(hWnd, &r);
  Layout(r.right - r.left, r.bottom - r.top);
}

void TViewWin::RelayoutNow(int lineCount) {
  // Undo recording is off during the relayout and comes back only if it was on before, so a caller
  // that switched it off itself finds it still off.
  DWORD old = ModifyFlags(VfUndo, 0);
  RelayoutWindow(lineCount);
  if (old & VfUndo) flags |= VfUndo;
}

void TViewWin::SetMetrics(const TAppFont* font, int relayout) {
  // A missing font or one with a zero size leaves the old metrics in place, because other code
  // divides by the width and height.
  if (font && font->charWidth > 0 && font->lineHeight > 0) {
    charWidth = font->charWidth;
    lineHeight = font->lineHeight;
  }
  extraHeight = 0;
  if (relayout) {
    RelayoutWindow();
    if (hWnd) Invalidate();
    RecreateCaret();
  }
}

void TViewWin::SetDisplayOption(int lineSize) {
  if (lineSize < 1) lineSize = 1;
  // The line size is shared, so the other views take the new value at their next layout. The lower
  // limit is 1 here, not the 80 of the preferences.
  ViewOptions.lineSize = lineSize > TTabLine::MaxColumns ? TTabLine::MaxColumns : lineSize;
  RelayoutWindow();
  if (hWnd) Invalidate();
}

void TViewWin::SetDisplayOption(int which, int value) {
  if (which == 0) SetDisplayOption(value);
}

// ------------------------------------------------------------ scrolling

void TViewWin::VScroll(int kind, int position) {
  // A frozen view returns before AfterScroll as well, so neither the caret nor the block is
  // touched.
  if (flags & VfFrozenV) return;
  int top = topLine;
  switch (kind) {
    case SkLineBack: top = topLine - 1; break;
    case SkLineForward: top = topLine + 1; break;
    case SkPageBack: top = topLine - linesPerPage + 1; break;
    case SkPageForward: top = topLine + linesPerPage - 1; break;
    case SkThumbPos: top = position; break;
    // Without the track option the text stays while the thumb is dragged and moves when SkThumbPos
    // arrives at the end.
    case SkThumbTrack: top = ViewOptions.track ? position : topLine; break;
    case SkStart: top = 0; break;
    case SkEnd: top = maxTopLine; break;
    default: break;
  }
  top = Clamp(top, 0, maxTopLine);
  if (top != topLine) {
    int old = topLine;
    topLine = top;
    if (hWnd) {
      // After a move of more than half a page little of the picture can be reused, so the whole
      // view is repainted. Smaller moves shift the pixels and repaint the uncovered strip.
      if (abs(old - top) > linesPerPage / 2) {
        Invalidate();
      } else {
        // The caret goes before the pixels are shifted, or its image would be moved along with the
        // text and stay behind as a stray mark.
        CaretOff();
        ScrollWindowEx(hWnd, 0, (old - top) * lineHeight, IsRectEmpty(&scrollRect) ? nullptr : &scrollRect, nullptr,
                       nullptr, nullptr, SW_INVALIDATE);
        CaretOn();
      }
      if (IsWindowVisible(hWnd)) UpdateWindow(hWnd);
      // The bar counts in scaled units, so the top line is shifted down here, and Scrolled shifts
      // it up again.
      if (hasFocus) SetScrollPos(hWnd, SB_VERT, topLine >> scrollShift, TRUE);
    }
  }
  AfterScroll();
}

void TViewWin::HScroll(int kind, int position) {
  if (flags & VfFrozenH) return;
  // A horizontal page is half the width of the view: 640 pixels at a width of 8 give a step of 40
  // columns.
  int half = charWidth > 0 ? ((clientRect.right - clientRect.left) / charWidth) / 2 : 1;
  int left = leftColumn;
  switch (kind) {
    case SkLineBack: left = leftColumn - 1; break;
    case SkLineForward: left = leftColumn + 1; break;
    case SkPageBack: left = leftColumn - half; break;
    case SkPageForward: left = leftColumn + half; break;
    case SkThumbPos:
    case SkThumbTrack: left = position; break;
    case SkStart: left = 0; break;
    case SkEnd: left = maxLeftColumn; break;
    default: break;
  }
  left = Clamp(left, 0, maxLeftColumn);
  if (left != leftColumn) {
    int old = leftColumn;
    leftColumn = left;
    ComputeTabStops();
    if (hWnd) {
      CaretOff();
      ScrollWindowEx(hWnd, (old - left) * charWidth, 0, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
      CaretOn();
      if (hasFocus) SetScrollPos(hWnd, SB_HORZ, leftColumn, TRUE);
      if (IsWindowVisible(hWnd)) UpdateWindow(hWnd);
    }
  }
  AfterScroll();
}

void TViewWin::AfterScroll() {
  int oldColumn = caretColumn, oldLine = caretLine;
  int clamped = caretColumn;
  int columns = GetLineColumns(caretLine);
  if (clamped > columns) clamped = columns;
  // Has to be worked out before KeepCaretInView moves the caret. The clamped column also matches a
  // block end at the end of the text while the caret stands beyond it.
  bool onEnd = caretLine == endLine && (caretColumn == endColumn || clamped == endColumn);
  KeepCaretInView();
  // With Shift down, a caret pulled along by scrolling extends the block from its old position. If
  // it did not stand on the block's end, a restart is asked for. Scrolls with scrollCommand set
  // never do this.
  if (!scrollCommand && GetKeyState(VK_SHIFT) < 0) ExtendBlock(oldColumn, oldLine, !onEnd);
}

void TViewWin::SendVScroll(int kind, int position) {
  // The message is queued, so the view still has its old top line when this returns. The position
  // travels in the high 16 bits.
  if (hWnd && !(flags & VfFrozenV)) PostMsg(WM_VSCROLL, MAKEWPARAM(kind, position), 0);
}

void TViewWin::SendHScroll(int kind, int position) {
  if (hWnd && !(flags & VfFrozenH)) PostMsg(WM_HSCROLL, MAKEWPARAM(kind, position), 0);
}

void TViewWin::ScrollCaretIntoView(int mode, int resetLeft) {
  // An editable view with its caret switched off stays where it is, since there is no visible
  // caret to follow.
  if ((flags & VfEditable) && !(flags & VfCaretShown)) return;
  int third = linesPerPage / 3;
  int topLimit = GetLineCount() - linesPerPage;
  if (flags & VfHalfPagePast) topLimit += linesPerPage / 2;
  int wanted = caretLine - third;
  // -1 stands for no vertical move. In a short document the limit is negative, so the results
  // taken from it are raised to 0 to keep them apart from that mark.
  int newTop = -1;
  if (mode == 2 && (caretLine < topLine + third || caretLine > topLine + 2 * third)) {
    newTop = wanted < topLimit ? wanted : topLimit;
    if (newTop < 0) newTop = 0;
  } else if (caretLine >= topLine + linesPerPage) {
    if (mode == 0) {
      newTop = caretLine - linesPerPage + 1;
    } else {
      newTop = caretLine - 2 * third < topLimit ? caretLine - 2 * third : topLimit;
      if (newTop < 0) newTop = 0;
    }
  } else if (caretLine < topLine) {
    if (mode == 0) {
      newTop = caretLine;
    } else {
      newTop = wanted < topLimit ? wanted : topLimit;
      if (newTop < 0) newTop = 0;
    }
  }
  // Both flags are saved and put back, not just cleared, because this can run inside a scroll
  // command that has set them already.
  int saved = scrollCommand, savedCaret = caretScrolling;
  scrollCommand = 1;
  caretScrolling = 1;
  if (newTop >= 0 && newTop != topLine) VScroll(SkThumbPos, newTop);
  int visible = VisibleColumns();
  if (caretColumn >= leftColumn + visible)
    HScroll(SkThumbPos, caretColumn - visible + 1);
  else if (caretColumn < leftColumn)
    HScroll(SkThumbPos, caretColumn);
  // On request the view returns to its left edge, provided the caret can still be seen from there.
  if (resetLeft && leftColumn != 0 && caretColumn < visible) HScroll(SkStart, 0);
  scrollCommand = saved;
  caretScrolling = savedCaret;
  CaretMoved();
}

void TViewWin::DoScrollCommand(int id) {
  // Marks the scrolls below as commands, so Shift held with a scroll key does not extend the
  // block. The ids are those KeyCommand returns, and an id outside the list scrolls nothing.
  scrollCommand = 1;
  switch (id) {
    case 4096: HScroll(SkStart, 0); break;
    case 4097: HScroll(SkEnd, 0); break;
    case 4098:
      VScroll(SkStart, 0);
      HScroll(SkStart, 0);
      break;
    case 4099:
      HScroll(SkStart, 0);
      VScroll(SkEnd, 0);
      break;
    case 4100: VScroll(SkStart, 0); break;
    case 4101: VScroll(SkEnd, 0); break;
    case 4102: HScroll(SkLineBack, 0); break;
    case 4103: HScroll(SkLineForward, 0); break;
    case 4106:
    case 4108: VScroll(SkLineBack, 0); break;
    case 4107:
    case 4109: VScroll(SkLineForward, 0); break;
    case 4110: VScroll(SkPageBack, 0); break;
    case 4111: VScroll(SkPageForward, 0); break;
    default: break;
  }
  scrollCommand = 0;
}

// ------------------------------------------------------------ drawing

void TViewWin::InvalidateLines(int first, int count) {
  // A hidden view has nothing to invalidate: showing it invalidates it whole.
  if (!hWnd || count <= 0 || !IsWindowVisible(hWnd)) return;
  // The row after the last full one may be partly visible, so a range starting at topLine +
  // linesPerPage is still invalidated.
  if (first + count <= topLine || first > topLine + linesPerPage) return;
  RECT r = clientRect;
  GetClientRect(hWnd, &r);
  int top = LineToY(first), bottom = LineToY(first + count);
  if (top > r.top) r.top = top;
  if (bottom < r.bottom) r.bottom = bottom;
  if (r.bottom > r.top) InvalidateRect(hWnd, &r, TRUE);
}

void TViewWin::DrawLines(int first, int last) {
  if (!hWnd) return;
  const int count = GetLineCount();
  // The first line is held inside the document but the last is not. After lines at the end went,
  // their rows are still walked and get the background. One row beyond the page covers a partly
  // visible line.
  if (first < topLine) first = topLine;
  if (first > count - 1) first = count - 1;
  if (last > topLine + linesPerPage + 1) last = topLine + linesPerPage + 1;
  if (first < 0 || last < first) return;
  CaretOff();
  HDC dc = GetDC(hWnd);
  RECT client;
  GetClientRect(hWnd, &client);
  {
    // The painter lives in an inner block so that it is destroyed before the device context it
    // draws on is released.
    TLinePainter painter(dc, this, owner, BlockCorner(0), BlockCorner(1), BlockShape(), charWidth, lineHeight,
                         extraHeight);
    painter.SetY(LineToY(first));
    for (int line = first; line <= last; ++line) {
      if (line < count) {
        DrawDocumentLine(painter, line, client.right);
      } else {
        // A line that went: its row shows the background.
        RECT row = {0, painter.Y(), client.right, painter.Y() + lineHeight};
        FillBackground(dc, painter, row);
        painter.SetY(row.bottom);
      }
    }
    DrawRightMargin(dc);
  }
  ReleaseDC(hWnd, dc);
  CaretOn();
}

void TViewWin::DrawBlock() {
  int first = anchorLine < endLine ? anchorLine : endLine;
  int last = anchorLine < endLine ? endLine : anchorLine;
  DrawLines(first, last);
}

void TViewWin::DrawLineNow(int line) {
  // While a macro is sending, the line is just invalidated. Many quick changes then share one
  // paint instead of being drawn one by one.
  if (macroSending) {
    InvalidateLines(line, 1);
    return;
  }
  CaretOff();
  DrawLines(line, line);
  CaretOn();
}

POINT TViewWin::BlockCorner(int which) const {
  POINT first, last;
  GetBlockRange(&first, &last);
  return which ? last : first;
}

int TViewWin::BlockShape() const {
  if (!blockActive) return TLinePainter::BlockNone;
  return SquareBlockMode ? TLinePainter::BlockSquare : TLinePainter::BlockNormal;
}

void TViewWin::DrawDocumentLine(TLinePainter& painter, int line, int rightEdge) {
  char text[TTabLine::Size + 1] = "";
  DWORD lineFlags = 0;
  {
    // Text and flags are copied under one lock so that they belong to the same state of the line,
    // and the slower drawing runs after it ends. A missing line is drawn as empty text, a longer
    // one is cut to the buffer.
    TDocLock lock(document);
    if (const char* stored = document->GetLinePtr(line)) {
      strncpy(text, stored, TTabLine::Size);
      text[TTabLine::Size] = 0;
    }
    lineFlags = document->GetLineFlags(line);
  }
  painter.DrawLine(text, line, flags, lineFlags, rightEdge);
}

void TViewWin::FillBackground(HDC dc, const TLinePainter& painter, const RECT& rect) {
  if (rect.bottom <= rect.top || rect.right <= rect.left) return;
  HBRUSH brush = CreateSolidBrush(painter.ClassColour(TLinePainter::ClsBackground));
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void TViewWin::PaintArea(HDC dc, const RECT& area) {
  TLinePainter painter(dc, this, owner, BlockCorner(0), BlockCorner(1), BlockShape(), charWidth, lineHeight,
                       extraHeight);
  const int rightEdge = clientRect.right > area.right ? clientRect.right : area.right;
  const int count = GetLineCount();
  int line = topLine + area.top / lineHeight;
  painter.SetY(LineToY(line));
  // The loop relies on DrawLine to move the painter's Y down by a row, as nothing here does so.
  // The space below the last line is filled as one rectangle.
  while (painter.Y() <= area.bottom) {
    if (line >= count) {
      RECT rest = {area.left, painter.Y(), area.right, area.bottom};
      FillBackground(dc, painter, rest);
      break;
    }
    DrawDocumentLine(painter, line++, rightEdge);
  }
  DrawRightMargin(dc);
}

void TViewWin::DrawRightMargin(HDC dc) {
  if (ViewOptions.rightMargin <= 0) return;
  RECT client = clientRect;
  if (hWnd) GetClientRect(hWnd, &client);
  // The margin moves with the horizontal scroll: margin 80 with column 10 at the left edge lies 70
  // characters after the left margin of the text.
  const int x = (ViewOptions.rightMargin - leftColumn) * charWidth + LeftMargin;
  COLORREF colour = DefaultPaletteColor(12);
  // If the pen would match the background the line could not be seen, so another palette colour is
  // taken.
  if (GetBkColor(dc) == colour) colour = DefaultPaletteColor(7);
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x, client.top, nullptr);
  LineTo(dc, x, client.bottom);
  SelectObject(dc, old);
  DeleteObject(pen);
}

int TViewWin::FindMarkedSpan(const char* text, int* first, int* last) {
  if (!TEditHooks::lineMarks) return 0;
  // The array is static to keep it off the stack, so it must be cleared on each call and two calls
  // must not overlap.
  static DWORD words[TTabLine::Size];
  memset(words, 0, sizeof words);
  TTabLine tab;
  tab.Assign(text ? text : "");
  // The hook gets the text with its tabs expanded, so the indexes it marks are screen columns. The
  // result is the first run of marked columns, with both ends inclusive.
  char expanded[TTabLine::Size + 1];
  memcpy(expanded, tab.Expanded(), (size_t)tab.Columns());
  expanded[tab.Columns()] = 0;
  TEditHooks::lineMarks(expanded, words, owner, 1);
  for (int c = 0; c < TTabLine::Size; ++c) {
    if (!(words[c] & TLinePainter::AttrWavy)) continue;
    int end = c;
    while (end + 1 < TTabLine::Size && (words[end + 1] & TLinePainter::AttrWavy)) ++end;
    if (first) *first = c;
    if (last) *last = end;
    return 1;
  }
  return 0;
}

int TViewWin::Paint() {
  PAINTSTRUCT ps;
  // BeginPaint validates the invalid area. Without it Windows would go on sending paint messages
  // for the same area.
  HDC dc = BeginPaint(hWnd, &ps);
  CaretOff();
  PaintArea(dc, ps.rcPaint);
  CaretOn();
  EndPaint(hWnd, &ps);
  return 1;
}

// ------------------------------------------------------------ messages

int TViewWin::KeyCommand(int virtualKey, int ctrl, int) {
  // The movement keys here scroll the view and do not move the caret: End alone goes to the last
  // page, with Ctrl also to the left edge. A result of 0 passes the key on to the hot keys, as
  // with Ctrl and Page Up.
  switch (virtualKey) {
    case VK_ESCAPE: return CmEscape;
    case VK_PRIOR: return ctrl ? 0 : 4110;
    case VK_NEXT: return ctrl ? 0 : 4111;
    case VK_END: return ctrl ? 4099 : 4101;
    case VK_HOME: return ctrl ? 4098 : 4100;
    case VK_LEFT: return ctrl ? 4096 : 4102;
    case VK_RIGHT: return ctrl ? 4097 : 4103;
    case VK_UP: return ctrl ? 4108 : 4106;
    case VK_DOWN: return ctrl ? 4109 : 4107;
    case VK_INSERT: return CmInsertToggle;
    default: return 0;
  }
}

int TViewWin::Key(TMsg& msg) {
  if (msg.message != WM_KEYDOWN) return 0;
  int ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
  int id = KeyCommand((int)msg.wParam, ctrl, shift);
  if (id == CmEscape) {
    // Escape counts as handled even when Shift is down or there is no owner, so it never reaches
    // the hot keys.
    if (!shift && owner && owner->Handle()) owner->SendCmd(CmEscape);
    return 1;
  }
  if (id) {
    Command(id, 0);
    return 1;
  }
  return HandleHotKey(msg);
}

int TViewWin::IntoFocus(TWin*) {
  // Set before the relayout because Layout updates the bars of a focused view only.
  hasFocus = 1;
  RelayoutWindow();
  // Reset before the view pulls its caret in, so that a view that shows its
  // scroll position there sets it again.
  TEditHooks::Call(TEditHooks::LineItem, this, -1, 0);
  KeepCaretInView();
  TEditHooks::Call(TEditHooks::EditModeItem, this, GetEditLock(), 0);
  if (owner) {
    owner->Modified(owner->Modified());
    owner->FocusChanged(2);
    owner->UpdateEditCommands(EditCommandBits());
    if (owner->IsDocumentLookUpReady()) Invalidate(0);
  }
  TEditHooks::Call(TEditHooks::SyntaxFront, this, 0, 0);
  return 0;
}

int TViewWin::OutofFocus(TWin*) {
  hasFocus = 0;
  // Remembers which bars the view needs, although both ranges are cleared below while another
  // window has the focus.
  scrollBars = (maxLeftColumn > 0 ? 1 : 0) | (maxTopLine > 0 ? 2 : 0);
  if (hWnd) {
    ScrollRange(SB_HORZ, 0, 0, TRUE);
    ScrollRange(SB_VERT, 0, 0, TRUE);
  }
  if (owner) {
    owner->FocusChanged(1);
    if (owner->IsDocumentLookUpReady()) Invalidate(0);
  }
  ShowLinkHint(0);
  return 0;
}

int TViewWin::MenuSelected(int item, unsigned menuFlags, HMENU menu) {
  HWND frameWnd = FrameWindow();
  if (frameWnd) SendMessageA(frameWnd, WM_MENUSELECT, MAKEWPARAM(item, menuFlags), (LPARAM)menu);
  return 1;
}

int TViewWin::Scrolled(unsigned code, int id, int pos) {
  int kind;
  switch (code) {
    case SB_LINEUP: kind = SkLineBack; break;
    case SB_LINEDOWN: kind = SkLineForward; break;
    case SB_PAGEUP: kind = SkPageBack; break;
    case SB_PAGEDOWN: kind = SkPageForward; break;
    case SB_THUMBPOSITION: kind = SkThumbPos; break;
    case SB_THUMBTRACK: kind = SkThumbTrack; break;
    case SB_TOP: kind = SkStart; break;
    case SB_BOTTOM: kind = SkEnd; break;
    // Other codes, such as the one sent at the end of a scroll, count as handled without any
    // movement.
    default: return 1;
  }
  if (id == -2)
    HScroll(kind, pos);
  else if (id == -1)
    VScroll(kind, (int)((unsigned)(pos & 0xFFFF) << scrollShift));
  else
    return 0;
  return 1;
}

int TViewWin::Sized(TRect& rect, unsigned) {
  Layout(rect.right - rect.left, rect.bottom - rect.top);
  return 1;
}

int TViewWin::Other(TMsg& msg) {
  switch (msg.message) {
    case WM_MOUSEWHEEL: {
      // The cast to short keeps the sign, as turning towards the user gives a negative value. A
      // full notch of 120 scrolls four lines. Movements under 30 are ignored and not added up.
      int delta = (short)HIWORD(msg.wParam);
      if (delta > -30 && delta < 30) return 1;
      int top = topLine - delta / 30;
      if (top < 0) top = 0;
      VScroll(SkThumbPos, top);
      return 1;
    }
    case WM_SYSKEYDOWN:
      return HandleHotKey(msg);
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_UNDO: {
      // The standard edit messages become commands of the owner, so they take the same way as its
      // own menu commands.
      int id = msg.message == WM_CUT ? 66 : msg.message == WM_COPY ? 67 : msg.message == WM_PASTE ? 68 : 64;
      if (owner && owner->Handle()) owner->SendCmd(id);
      return 1;
    }
    case WM_SETCURSOR:
      if (LOWORD(msg.lParam) == HTCLIENT) {
        if (linkKind)
          SetCursor(HandCursor());
        else
          SetMouseCursor();
        // Result 1 tells Windows that the cursor is set. Outside the client area the default
        // handling goes on and gives the borders their usual shapes.
        msg.result = 1;
        return 1;
      }
      return 0;
    default: return 0;
  }
}

int TViewWin::Command(int id, unsigned) {
  // Scroll commands are taken first, as their ids lie below the limit tested next. Ids above that
  // limit go to the frame, and an id unknown to the switch returns 0 so that the caller can try
  // elsewhere.
  if (id >= CmScrollFirst && id <= CmScrollLast) {
    DoScrollCommand(id);
    return 1;
  }
  if (id > 0x2FFF) {
    HWND frameWnd = FrameWindow();
    if (frameWnd) SendMessageA(frameWnd, WM_COMMAND, id, 0);
    return 1;
  }
  int oldColumn = caretColumn, oldLine = caretLine;
  int oldAnchorColumn = anchorColumn, oldAnchorLine = anchorLine, oldEndColumn = endColumn, oldEndLine = endLine;
  switch (id) {
    case CmRefreshBars:
      if (hasFocus) UpdateScrollBars();
      return 1;
    case 302:
    case CmSelectAll: {
      int last = GetLineCount() - 1;
      // The anchor goes to the end of the text and the block's end to its start. The caret is not
      // moved, so selecting everything does not scroll the view.
      SetBlock(0, 0, 0, GetLineColumns(last), last);
      PushMoveUndo(oldColumn, oldLine, oldAnchorColumn, oldAnchorLine, oldEndColumn, oldEndLine, 1);
      return 1;
    }
    case 304:
    case CmSelectFromCaret: {
      int last = GetLineCount() - 1;
      SetBlock(caretColumn, caretLine, 0, GetLineColumns(last), last);
      PushMoveUndo(oldColumn, oldLine, oldAnchorColumn, oldAnchorLine, oldEndColumn, oldEndLine, 1);
      return 1;
    }
    case 316:
    case 4378:
      FindNextError(1);
      return 1;
    case 318:
    case 4379:
      FindNextError(0);
      return 1;
    case 378:
      TEditHooks::Call(TEditHooks::CommandForm, this, caretLine, 0);
      return 1;
    case 380:
    case 460:
      TEditHooks::Call(TEditHooks::Documentation, this, blockActive, 0);
      return 1;
    case 432: {
      // Opens the menu below the caret line if a caret is shown, otherwise at the top left corner
      // of the view. The point must be in screen coordinates.
      POINT at = {0, 0};
      if ((flags & VfEditable) && (flags & VfCaretShown)) {
        at.x = ColumnToX(caretColumn);
        at.y = LineToY(caretLine + 1);
      }
      if (hWnd) ClientToScreen(hWnd, &at);
      ShowContextMenu(at);
      return 1;
    }
    case 435: RunUserButtonHotKey(VK_F10, 0, 1, 0); return 1;
    case 436: RunUserButtonHotKey(VK_F10, 0, 0, 1); return 1;
    case CmClearBlock:
      ClearBlock(caretColumn, caretLine);
      PushMoveUndo(oldColumn, oldLine, oldAnchorColumn, oldAnchorLine, oldEndColumn, oldEndLine, 1);
      return 1;
    default: return 0;
  }
}

HWND TViewWin::FrameWindow() const {
  if (ProgramFrame && ProgramFrame->Handle()) return ProgramFrame->Handle();
  return owner ? owner->FrameWnd() : nullptr;
}

void TViewWin::EnableFrameCommand(int id, int on) {
  HWND frameWnd = FrameWindow();
  HMENU menu = frameWnd ? GetMenu(frameWnd) : nullptr;
  if (menu) EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
  TEditHooks::Call(TEditHooks::EnableCommand, this, id, on);
}

// ------------------------------------------------------------ content

int TViewWin::AppendLine(const char* text) {
  int count = GetLineCount();
  // At the line limit nothing is added and the result is 0, so a caller that appends in a loop
  // must check it.
  if (count >= TDocument::MaxLines) return 0;
  if (!document->InsertLine(count, text ? text : "")) return 0;
  RelayoutWindow();
  InvalidateLines(count, 1);
  NotifyLinesInserted(count, 1);
  return 1;
}

void TViewWin::SetCurrentLineText(const char* text, int argument) {
  if (!document->SetLine(caretLine, text ? text : "")) return;
  // Flags describe the old text, so they are cleared together with the change. The caret then goes
  // to the end of the new text, and this method pushes no undo record.
  document->SetLineFlags(caretLine, 0);
  NotifyLinesChanged(caretLine, 1);
  DrawLineNow(caretLine);
  int column = GetLineColumns(caretLine);
  SetCaretPos(column, caretLine);
  ClearBlock(column, caretLine);
  ScrollCaretIntoView(0);
  if (argument && owner) owner->SendText(argument, 1);
}

// With keep set, the document is left cleared and the view's positions stay as they were, so the
// caller must fill or delete the document at once. LoadFile does the first and the destructor the
// second.
void TViewWin::ClearDocument(int keep) {
  HCURSOR old = SetCursor(LoadCursorA((LPCSTR)IDC_WAIT));
  TEditHooks::Call(TEditHooks::SyntaxReset, this, 0, 0);
  if (document) document->Clear();
  // The records name lines of the text that went.
  undoList.Clear();
  redoList.Clear();
  DropViewBookmarks();
  if (!keep && document) {
    document->InitEmpty();
    caretColumn = caretLine = 0;
    topLine = leftColumn = 0;
    anchorColumn = anchorLine = endColumn = endLine = 0;
    blockActive = completionBlock = dragActive = 0;
    searchColumn = searchLine = 0;
    autoScrollH = autoScrollV = 0;
    NotifyUndoStates();
    if (owner) owner->Modified(0);
    RelayoutWindow();
    if (hWnd) Invalidate();
  }
  SetCursor(old);
}

void TViewWin::SetModified(int modified) {
  if (!owner) return;
  // A changed text no longer matches its backup, so that mark goes before the owner is told.
  // Setting the state to 0 does not bring it back.
  if (modified) owner->SetBackupCurrent(0);
  owner->Modified(modified);
}

// Returns the flags as they were before, so a caller can restore a bit afterwards, as RelayoutNow
// does.
DWORD TViewWin::ModifyFlags(DWORD bits, int set) {
  DWORD old = flags;
  if (set)
    flags |= bits;
  else
    flags &= ~bits;
  return old;
}

int TViewWin::InsertTextAtCaret(const char* text) {
  if (busy || !text) return 0;
  TTabLine tab;
  tab.Load(document, caretLine);
  std::string line = tab.Text();
  int index = caretColumn >= tab.Columns() ? (int)line.size() : tab.ColumnToChar(caretColumn);
  // A caret beyond the text is reached with blanks: ab with the caret on column 5 becomes ab and
  // three blanks before the new text is added.
  if (caretColumn > tab.Columns()) line.append(caretColumn - tab.Columns(), ' '), index = (int)line.size();
  std::string head = line.substr(0, index), tail = line.substr(index);
  // Split the text at its line ends.
  std::vector<std::string> parts;
  std::string current;
  for (const char* p = text; *p; ++p) {
    if (*p == '\r' || *p == '\n') {
      // A carriage return followed by a line feed is one line end, and either of them alone is one
      // too. A text that closes with a line end gives an empty last part, so the tail moves to a
      // line of its own.
      if (*p == '\r' && p[1] == '\n') ++p;
      parts.push_back(current);
      current.clear();
    } else {
      current += *p;
    }
  }
  parts.push_back(current);
  // The limits are checked before the document is touched, so a refused text leaves the view as it
  // was.
  if (parts.size() > 1 && GetLineCount() + (int)parts.size() - 1 > TDocument::MaxLines) return 0;
  std::string first = head + parts[0];
  std::string last = parts.back() + tail;
  if (parts.size() == 1) first += tail;
  if (first.size() >= TTabLine::Size || last.size() >= TTabLine::Size) {
    MessageBeep(MB_OK);
    return 0;
  }
  {
    // The first part joins the text before the caret and the last part the text after it.
    // Inserting x, line end, y between ab and cd gives the lines abx and ycd.
    TDocLock lock(document);
    document->SetLine(caretLine, first.c_str());
    document->SetLineFlags(caretLine, 0);
    for (size_t i = 1; i < parts.size(); ++i) {
      std::string text2 = i + 1 == parts.size() ? last : parts[i];
      document->InsertLine(caretLine + (int)i, text2.c_str());
    }
  }
  int lastLine = caretLine + (int)parts.size() - 1;
  if (parts.size() > 1) NotifyLinesInserted(caretLine + 1, (int)parts.size() - 1);
  NotifyLinesChanged(caretLine, 1);
  TTabLine end;
  // The caret column is measured on the text up to the end of the insertion, without the tail, so
  // that tabs before it count with their full width.
  end.Assign((parts.size() == 1 ? head + parts[0] : parts.back()).c_str());
  int column = end.Columns();
  RelayoutWindow();
  InvalidateLines(caretLine, GetLineCount() - caretLine);
  SetCaretPos(column, lastLine);
  ClearBlock(column, lastLine);
  ScrollCaretIntoView(0);
  SetModified(1);
  return 1;
}

// This form counts lines from 0, the one with a column from 1. The two must not be mixed up when a
// call is changed.
void TViewWin::GoToLine(int line) { GoToLine(line + 1, 0); }

void TViewWin::GoToLine(int line, int column) {
  if (GetLineCount() <= 0) return;
  // Line numbers out of range go to the first or last line. The column is only kept from being
  // negative, so the caret may land beyond the text.
  line = Clamp(line, 1, GetLineCount()) - 1;
  if (column < 0) column = 0;
  int oldColumn = caretColumn, oldLine = caretLine;
  int oldAnchorColumn = anchorColumn, oldAnchorLine = anchorLine, oldEndColumn = endColumn, oldEndLine = endLine;
  SetCaretPos(column, line);
  ClearBlock(column, line);
  ScrollCaretIntoView(1);
  PushMoveUndo(oldColumn, oldLine, oldAnchorColumn, oldAnchorLine, oldEndColumn, oldEndLine, 0);
}

int TViewWin::LoadFile(const char* path) {
  HCURSOR old = SetCursor(LoadCursorA((LPCSTR)IDC_WAIT));
  ClearDocument(1);
  int loadFlags = 0;
  int code = document->LoadWithMessages(path, &loadFlags, fileItems);
  // After a failed load, or a file without lines, the view gets a fresh empty document, so the
  // code below does not work on a cleared one.
  if (code != TDocument::DocOk || document->GetLineCount() == 0) {
    document->Clear();
    document->InitEmpty();
  }
  caretColumn = caretLine = 0;
  topLine = leftColumn = 0;
  anchorColumn = anchorLine = endColumn = endLine = 0;
  blockActive = completionBlock = 0;
  searchColumn = searchLine = 0;
  if (code == TDocument::DocOk) {
    // One load can set several of these flags. The order decides which is reported: the stop at a
    // zero byte comes first, then the limit, then cut lines.
    if (loadFlags & TDocument::LoadNulStop)
      code = 53;
    else if (loadFlags & TDocument::LoadLimit)
      code = 47;
    else if (loadFlags & TDocument::LoadCut)
      code = 45;
  }
  if (hWnd && path) SetWindowTextA(hWnd, path);
  NotifyUndoStates();
  RelayoutWindow();
  if (hWnd) Invalidate();
  // After a partial load the view's text differs from the file, so it counts as modified from the
  // start.
  if (owner) owner->Modified(code == 45 || code == 47 || code == 53);
  if (code == 0 || code == 45 || code == 47 || code == 53) FileLoaded(path);
  SetCursor(old);
  return code;
}

int TViewWin::SaveFile(const char* path, int keepBackup, int renameWindow) {
  if (!path || !*path) return TDocument::DocCannotCreate;
  // The new text is written whole before the old file is touched; only then
  // is the old file copied to the backup and replaced.
  TSaveFile out;
  if (!out.Begin(path)) return TDocument::DocCannotCreate;
  // The range is the whole document, from column 0 of the first line to beyond the highest column
  // of the last.
  int code = document->WriteRange(out, path, 0, 0, TTabLine::MaxColumns + 1, GetLineCount() - 1);
  if (code == TDocument::DocOk && keepBackup) CopyToBackup(path, BackupName(path).c_str());
  if (code == TDocument::DocOk && !out.Commit()) code = TDocument::DocWriteFailed;
  if (code != TDocument::DocOk) out.Discard();
  // The owner takes the new name only after the file has been replaced. The modified state and the
  // undo marks are not touched here, so MarkUndoAfterSave needs its own call.
  if (code == TDocument::DocOk && renameWindow && owner) owner->FileName(path);
  return code;
}

int TViewWin::CopyToBackup(const char* path, const char* backup) {
  HANDLE in = PxOpenForRead(path);
  if (in == INVALID_HANDLE_VALUE) return 0;
  TSaveFile out;
  int ok = out.Begin(backup);
  char buffer[32768];
  DWORD got = 0;
  while (ok && ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got > 0) ok = out.Write(buffer, got);
  CloseHandle(in);
  if (ok) ok = out.Commit();
  if (!ok) out.Discard();
  return ok;
}

std::string TViewWin::BackupName(const char* path) {
  std::string name = path ? path : "";
  size_t slash = name.find_last_of("\\/:");
  size_t dot = name.find_last_of('.');
  // A dot counts as the start of an extension only after the last separator. The name song.txt
  // becomes song.bak, while a file song in a folder a.b keeps the folder's dot and becomes
  // song.bak there.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
  return name + ".bak";
}

int TViewWin::WriteBlockToFile(const char* path) {
  if (!blockActive) return 0;
  int length = 0;
  char* text = GetBlockText(&length);
  if (!text) return 0;
  TSaveFile out;
  int code = TDocument::DocOk;
  if (!out.Begin(path))
    code = TDocument::DocCannotCreate;
  else if (!out.Write(text, (unsigned)length) || !out.Commit())
    code = TDocument::DocWriteFailed;
  delete[] text;
  return code;
}

// ------------------------------------------------------------ other

void TViewWin::ShowContextMenu(POINT point) {
  if (!owner || !hWnd) return;
  // The owner window receives the chosen command, so it and this view get the focus before the
  // menu opens.
  if (!owner->HasFocus() && owner->Handle()) ::SetFocus(owner->Handle());
  if (!hasFocus) SetFocus();
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  if (owner->FillContextMenu(menu) && GetMenuItemCount(menu) > 0)
    TrackPopupMenu(menu, TPM_RIGHTBUTTON, point.x, point.y, 0, owner->Handle(), nullptr);
  DestroyMenu(menu);
}

void TViewWin::SetCaretVisible(int on) {
  if (on) {
    flags |= VfCaretShown;
    RecreateCaret();
  } else {
    // The caret is taken off while its flag is still set, and only then does RecreateCaret see the
    // new state.
    CaretOff();
    flags &= ~VfCaretShown;
    RecreateCaret();
  }
  // The status bar shows the position, or none while the caret is hidden.
  CaretMoved();
}

void TViewWin::Channel(int channel) {
  if (owner) owner->Channel(channel);
}

void TViewWin::SendLines(int code, int wholeDocument) {
  if (hWnd) ::KillTimer(hWnd, 20);
  int channel = owner ? owner->ChannelNumber() : 0;
  if (wholeDocument) {
    int last = GetLineCount() - 1;
    // Sending the whole document marks it as the block, so the cases below need no path of their
    // own for it.
    SetBlock(0, 0, 0, TTabLine::MaxColumns, last);
  }
  if (!blockActive) {
    TTabLine tab;
    tab.Load(document, caretLine);
    TEditHooks::SendCommand(channel, tab.Text(), code);
    return;
  }
  POINT first, last;
  GetBlockRange(&first, &last);
  if (first.y == last.y || (last.y == first.y + 1 && last.x == 0 && !SquareBlockMode)) {
    TTabLine tab;
    tab.Load(document, first.y);
    int to = first.y == last.y ? last.x : TTabLine::MaxColumns + 1;
    int from = first.x < tab.Columns() ? tab.ColumnToChar(first.x) : (int)strlen(tab.Text());
    int stop = to < tab.Columns() ? tab.ColumnToChar(to) : (int)strlen(tab.Text());
    std::string part(tab.Text() + from, stop > from ? stop - from : 0);
    transmitNext = -1;
    TEditHooks::SendCommand(channel, part.c_str(), code);
    return;
  }
  transmitStartColumn = first.x;
  transmitStartLine = first.y;
  transmitEndColumn = last.x;
  transmitEndLine = last.y;
  transmitSquare = SquareBlockMode;
  // Larger blocks are not copied. The corners are stored in order, and the transmission fetches
  // the lines one by one through GetTransmitLine, so the range must be complete before
  // TransmitView is called.
  transmitNext = first.y;
  SetMouseMode(2);
  TEditHooks::TransmitView(channel, this, code);
}

void TViewWin::BeginTransmitRange(int startLine, int paused) {
  transmitStartColumn = 0;
  transmitStartLine = 0;
  // The highest column means that the last line is not cut. The range covers the whole document
  // even when sending starts further down, so earlier lines can still be chosen with
  // SetNextTransmitLine.
  transmitEndColumn = TTabLine::MaxColumns;
  transmitEndLine = GetLineCount() - 1;
  transmitSquare = 0;
  transmitNext = startLine;
  SetMouseMode(paused ? 1 : 2);
}

// Bit 4 is a lock of its own beside the transmission state. Setting 4, then 2, then 0 gives 4, 6
// and 4 again, and the value ~4 is what takes the bit away.
void TViewWin::SetMouseMode(int value) {
  if (value == 4)
    editLock |= 4;
  else if (value == ~4)
    editLock &= ~4;
  else
    editLock = value | (editLock & 4);
  // Ending the transmission state also ends the range, so GetTransmitLine returns nothing more.
  // Setting or clearing bit 4 does not do this.
  if (value == 0 && !(editLock & ~4)) transmitNext = -1;
  if (hasFocus && owner) {
    owner->UpdateEditCommands(EditCommandBits());
    owner->CanPaste();
    owner->FocusChanged(4);
  }
  if (hasFocus) TEditHooks::Call(TEditHooks::EditModeItem, this, value, 0);
}


void TViewWin::NotifyLinesInserted(int first, int count) {
  if (syntaxCheck) TEditHooks::Call(TEditHooks::LinesInserted, this, first, count);
  MoveBreakpoints(first, count);
}
void TViewWin::NotifyLinesDeleted(int first, int count) {
  if (syntaxCheck) TEditHooks::Call(TEditHooks::LinesDeleted, this, first, count);
  // A negative count tells the breakpoint hook that lines went. Breakpoints move even when the
  // syntax check is off.
  MoveBreakpoints(first, -count);
}
// Only a command file's lines carry breakpoints.
void TViewWin::MoveBreakpoints(int first, int count) {
  if (!count || !owner || owner->Kind() != TMdiWin::KindCmdFile) return;
  const char* file = owner->FileName();
  if (file && *file) TEditHooks::Call(TEditHooks::BreakpointLines, this, first, count);
}
void TViewWin::NotifyLinesChanged(int first, int count) {
  if (syntaxCheck) TEditHooks::Call(TEditHooks::LinesChanged, this, first, count);
}

int TViewWin::GetWordAt(POINT* position) {
  if (!position || position->y < 0 || position->y >= GetLineCount()) return 0;
  TTabLine tab;
  tab.Load(document, position->y);
  return tab.GetWordBounds(position);
}

int TViewWin::SelectWord(int column, int line, int length) {
  // An empty word counts as done and leaves the caret and the block where they are. The length is
  // in columns, like the position.
  if (length <= 0) return 1;
  int oldColumn = caretColumn, oldLine = caretLine;
  int oldAnchorColumn = anchorColumn, oldAnchorLine = anchorLine, oldEndColumn = endColumn, oldEndLine = endLine;
  int wasActive = blockActive;
  SetCaretPos(column + length, line);
  SetBlock(column + length, line, 0, column, line);
  ScrollCaretIntoView(0);
  PushMoveUndo(oldColumn, oldLine, oldAnchorColumn, oldAnchorLine, oldEndColumn, oldEndLine,
               wasActive != blockActive || oldAnchorLine != anchorLine || oldAnchorColumn != anchorColumn);
  return 1;
}

// ------------------------------------------------------------ tab columns

int TViewWin::GetLineColumns(int line) {
  TTabLine tabs;
  // Counts screen columns, not characters: with tab size 4 the text a, tab, b has five.
  return tabs.Load(GetDocument(), line).Columns();
}

int TViewWin::IsInsideTab(int column, int line) {
  if (column <= 0) return 0;
  TTabLine tabs;
  tabs.Load(GetDocument(), line);
  // Two neighbouring columns that belong to the same character lie in the gap of a tab. With a,
  // tab, b and tab size 4, column 2 is inside, while column 1, where the tab starts, is not.
  return tabs.ColumnToChar(column - 1) == tabs.ColumnToChar(column);
}

int TViewWin::SnapColumnRight(int column, int line) {
  TTabLine tabs;
  return tabs.Load(GetDocument(), line).SnapColumnRight(column);
}

int TViewWin::SnapColumnLeft(int column, int line) {
  TTabLine tabs;
  return tabs.Load(GetDocument(), line).SnapColumnLeft(column);
}

// ------------------------------------------------------------ line access

int TViewWin::SetLineText(int line, const char* text) {
  if (!document || line < 0 || line >= document->GetLineCount()) return 0;
  int done;
  {
    TDocLock lock(document);
    done = document->SetLine(line, text ? text : "");
  }
  // The hooks and the repaint run after the lock has ended, and only if the line was stored. The
  // caret stays where it is, even if the new text is shorter.
  if (done) {
    NotifyLinesChanged(line, 1);
    if (hWnd) InvalidateLines(line, 1);
  }
  return done ? 1 : 0;
}

DWORD TViewWin::GetCaretLineFlags() { return document ? document->GetLineFlags(caretLine) : 0; }

DWORD TViewWin::GetLastLineFlags() {
  return document && document->GetLineCount() ? document->GetLineFlags(document->GetLineCount() - 1) : 0;
}

void TViewWin::RecheckDocument() {
  int count = GetLineCount();
  TEditHooks::Call(TEditHooks::SyntaxRecheck, this, owner && owner->GetChannel() ? 1 : 0, count);
  if (!document) return;
  // Clears the flags of the lines on the page after the hook has been told. The test against the
  // count covers a page that reaches past the end of the document.
  for (int i = 0; i < linesPerPage && topLine + i < count; ++i) document->SetLineFlags(topLine + i, 0);
}

void TViewWin::SetLastLineFlags(DWORD flags) {
  if (document && document->GetLineCount()) document->SetLineFlags(document->GetLineCount() - 1, flags);
}
