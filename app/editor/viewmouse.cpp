// The text view's mouse: caret placing and drag selection with automatic
// scrolling, word, line and whole-text selection by double and third
// clicks, the right-click menu, documentation hot spots under the mouse
// with their hints and hand cursor, the hover tip with a command's full name
// and the function-key hot keys of the user buttons.
#include <windows.h>

#include <string.h>

#include <string>

#include "docwin.h"
#include "edithooks.h"
#include "ownclass.h"
#include "tabline.h"
#include "viewwin.h"

namespace {

// Timer tells the view's timers apart by these ids. HoverMs only stands in when the system gives
// no hover time.
enum { TimerAutoScroll = 16, TimerThirdClick = 17, TimerHover = 19, AutoScrollMs = 10, HoverMs = 400 };

// One for all views: whether the view lacked the focus at the last mouse
// move (or press that started a drag), and whether a third click selected a
// line, so that a double click after it takes the whole text.
int cameWithoutFocus = 0;
int lineSelected = 0;
// The caret and block at the start of a drag, for its move record.
struct {
  // Taken at the press, before DragTo moves anything, and handed to PushMoveUndo at the release.
  int caretColumn, caretLine, anchorColumn, anchorLine, endColumn, endLine;
  int wasEmpty;
  // Set for a press without Shift until the first block is set, so a press with Shift extends the
  // old block from its anchor.
  int restart;
} dragStart;

// Indexed by link kind. ShowLinkHint looks up kinds 1 to 4 only, so the null in slot 0 is never
// shown.
const char* const kLinkHints[] = {
    nullptr,
    "Show the Command Description (COD) in the documentation browser",
    "Show the Printout Description (POD) in the documentation browser",
    "Show the Operational Instruction (OPI) in the documentation browser",
    "Show the Manual Page (MAN) in the documentation browser",
};

// Rounds down below zero too: FloorDiv(-1, 16) is -1 where plain division gives 0. A mouse just
// above the window thus falls on the line above topLine, which is what starts scrolling upwards.
int FloorDiv(int a, int b) { return b > 0 ? (a >= 0 ? a / b : -((-a + b - 1) / b)) : 0; }

}  // namespace

// ------------------------------------------------------------ tool tip

TViewToolTip::TViewToolTip(const char* tip) : TWin("QvViewTipWin", nullptr, 0), text(tip ? tip : "") {}

int TViewToolTip::Create() {
  SetOwnWindowClass("QvViewTipWin", CS_SAVEBITS, nullptr);
  return TWin::Create();
}

// The caller owns the font and must delete it; on null it keeps the device context's own font.
HFONT TViewToolTip::Font() {
  NONCLIENTMETRICSA metrics = {};
  metrics.cbSize = sizeof metrics;
  if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    return CreateFontIndirectA(&metrics.lfStatusFont);
  return nullptr;
}

SIZE TViewToolTip::Measure() {
  SIZE size = {0, 0};
  // The size is needed before the window exists, so it is measured on the screen's device context.
  HDC dc = GetDC(nullptr);
  HFONT font = Font();
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  GetTextExtentPoint32A(dc, text.c_str(), (int)text.size(), &size);
  if (old) SelectObject(dc, old);
  if (font) DeleteObject(font);
  ReleaseDC(nullptr, dc);
  // Room for the frame and margins: Paint puts the text at 3, 2, which leaves four pixels on the
  // right and two below.
  size.cx += 7;
  size.cy += 4;
  return size;
}

int TViewToolTip::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hWnd, &ps);
  RECT client;
  GetClientRect(hWnd, &client);
  // Systems without a tip colour get light yellow.
  COLORREF back = GetSysColorBrush(COLOR_INFOBK) ? GetSysColor(COLOR_INFOBK) : RGB(255, 255, 128);
  HBRUSH brush = CreateSolidBrush(back);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  Rectangle(dc, client.left, client.top, client.right, client.bottom);
  // The old objects go back first, because a brush must not be deleted while it is selected.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(brush);
  HFONT font = Font();
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  if (GetSysColorBrush(COLOR_INFOTEXT)) SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  TextOutA(dc, 3, 2, text.c_str(), (int)text.size());
  if (oldFont) SelectObject(dc, oldFont);
  if (font) DeleteObject(font);
  EndPaint(hWnd, &ps);
  return 1;
}

// Takes screen coordinates and moves the tip into the work area. With a right edge at 1024, a tip
// 100 wide asked for at 1000 opens at 924.
void TViewWin::OpenToolTip(int x, int y, const char* text) {
  CloseToolTip();
  TViewToolTip* tip = new TViewToolTip(text);
  SIZE size = tip->Measure();
  RECT work;
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) SetRect(&work, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  if (x + size.cx > work.right) x = work.right - size.cx;
  if (y + size.cy > work.bottom) y = work.bottom - size.cy;
  // Left and top are checked last, so a tip larger than the work area still shows its beginning.
  if (x < work.left) x = work.left;
  if (y < work.top) y = work.top;
  // Disabled and shown without activation, the tip leaves the keyboard focus where it is.
  tip->wca.style = WS_POPUP | WS_DISABLED;
  tip->wca.exStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  tip->wca.x = x;
  tip->wca.y = y;
  tip->wca.cx = size.cx;
  tip->wca.cy = size.cy;
  tip->wca.parent = hWnd;
  // Until a window exists the object belongs to this method and is deleted here; afterwards the
  // window's end takes it along, as CloseToolTip relies on.
  if (!tip->Create() || !tip->Handle()) {
    delete tip;
    return;
  }
  ShowWindow(tip->Handle(), SW_SHOWNOACTIVATE);
  toolTip = tip->Handle();
  tipWindow = tip;
  // The tip stays while the mouse stays where it was asked for.
  POINT client = {x, y};
  if (hWnd) ScreenToClient(hWnd, &client);
  hoverPoint = client;
}

void TViewWin::CloseToolTip() {
  if (!tipWindow) return;
  TViewToolTip* tip = tipWindow;
  // Both members are cleared before the window is destroyed, so a call that comes back here
  // meanwhile finds no tip to close a second time.
  tipWindow = nullptr;
  toolTip = nullptr;
  // The window's end takes the object with it.
  if (tip->Handle())
    DestroyWindow(tip->Handle());
  else
    delete tip;
}

const char* TViewWin::ToolTipText() const { return tipWindow ? tipWindow->Text() : nullptr; }

// While no tip is up, each move sets the same timer id again, which restarts the wait, so the tip
// comes only once the mouse rests. With a tip up, a real change of position closes it.
void TViewWin::TrackHover(unsigned buttons, int x, int y) {
  if ((buttons & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) || dragActive || !hWnd) return;
  if (!tipWindow) {
    hoverPoint.x = x;
    hoverPoint.y = y;
    UINT hover = 0;
    if (!SystemParametersInfoA(SPI_GETMOUSEHOVERTIME, 0, &hover, 0) || !hover) hover = HoverMs;
    ::SetTimer(hWnd, TimerHover, hover, nullptr);
  } else if (x != hoverPoint.x || y != hoverPoint.y) {
    CloseToolTip();
  }
}

void TViewWin::ShowCommandTip(POINT screenPoint) {
  CloseToolTip();
  if (!ViewOptions.commandTips || !hWnd || !owner) return;
  POINT client = screenPoint;
  ScreenToClient(hWnd, &client);
  RECT area;
  GetClientRect(hWnd, &area);
  // The mouse may have left the view by the time the hover timer fires.
  if (!PtInRect(&area, client)) return;
  POINT at = MouseToPosition(client.x, client.y);
  if (at.y < 0 || at.y >= GetLineCount() || !(document->GetLineFlags(at.y) & 4)) return;
  const int channel = owner->ChannelNumber();
  if (!channel) return;
  TTabLine tab;
  // The title is looked up in the tab-expanded text, so its columns can be compared with the mouse
  // column.
  tab.Load(document, at.y);
  char name[2048];
  int first = 0, last = 0;
  if (!TEditHooks::FindCommandTitle(channel, tab.Expanded(), name, sizeof name, &first, &last)) return;
  // Here last is the column after the title, whereas the last of a link in LinkAt still belongs to
  // it.
  if (at.x >= first && at.x < last) {
    OpenToolTip(screenPoint.x - 6, screenPoint.y + 12, name);
    // OpenToolTip has stored the tip's corner. TrackHover compares with the mouse, so without this
    // the next move message would close the tip even with the mouse at rest.
    if (tipWindow) hoverPoint = client;
  }
}

// ------------------------------------------------------------ links

HCURSOR TViewWin::HandCursor() {
  // Loaded once and shared by all views: the program's own cursor if it has one, otherwise the
  // system's hand.
  static HCURSOR hand = nullptr;
  if (!hand) hand = LoadCursorA(GetModuleHandleA(nullptr), "HANDCUR");
  if (!hand) hand = LoadCursorA(nullptr, (LPCSTR)IDC_HAND);
  return hand;
}

void TViewWin::ShowLinkHint(int kind) {
  // Mouse calls this for every message without a block, so only a change goes on to the prompt;
  // otherwise each move would overwrite whatever stands there.
  if (kind == linkKind) return;
  linkKind = kind;
  if (!kind)
    TEditHooks::Prompt(nullptr, 0);
  else
    TEditHooks::Prompt(kind >= 1 && kind <= 4 ? kLinkHints[kind] : "Show a description in the documentation browser",
                       0);
}

int TViewWin::LinkAt(POINT at, std::string* text) {
  if (blockActive || at.y < 0 || at.y >= GetLineCount()) return 0;
  TTabLine tab;
  tab.Load(document, at.y);
  int first = 0, last = 0;
  int kind = GetDocLinkAt(tab.Expanded(), at.y, &first, &last);
  if (kind <= 0 || at.x < first || at.x > last) return 0;
  // The last column is included, so 4 to 9 gives six characters; the end is held at the line's
  // width.
  if (text) *text = std::string(tab.Expanded() + first, tab.Expanded() + (last < tab.Columns() ? last + 1 : tab.Columns()));
  return kind;
}

int TViewWin::RequestDocument(const char* text, int kind) {
  return TEditHooks::docOpen ? TEditHooks::docOpen(this, text, kind) : 0;
}

// ------------------------------------------------------------ mouse

POINT TViewWin::MouseToPosition(int x, int y) const {
  // Positions are tab-expanded columns and document lines. Either can be negative for a mouse left
  // of or above the text, so callers check or clamp them.
  POINT at;
  at.y = topLine + FloorDiv(y, lineHeight);
  const int count = GetLineCount();
  // Below the last line the position is that line's end, whatever the mouse's x.
  if (count > 0 && at.y >= count) {
    at.y = count - 1;
    TTabLine tab;
    tab.Load(document, at.y);
    at.x = tab.Columns();
    return at;
  }
  at.x = charWidth > 0 ? leftColumn + (x - LeftMargin) / charWidth : leftColumn;
  if (at.x > ViewOptions.lineSize) at.x = ViewOptions.lineSize;
  return at;
}

int TViewWin::UpdateAutoScroll(int column, int line) {
  const int wasScrolling = autoScrollH || autoScrollV;
  const int bottom = GetLineCount() < topLine + linesPerPage ? GetLineCount() : topLine + linesPerPage;
  // The step grows with the distance: one line above the window scrolls by -1, five lines above by
  // -3. The columns below work alike with steps of a third.
  if (line < topLine)
    autoScrollV = (line - topLine - 1) / 2;
  else if (line >= bottom)
    autoScrollV = (line - bottom + 2) / 2;
  else
    autoScrollV = 0;
  RECT client = clientRect;
  if (hWnd) GetClientRect(hWnd, &client);
  const int visible = charWidth > 0 ? (client.right - client.left) / charWidth : 0;
  if (column < leftColumn)
    autoScrollH = (column - leftColumn - 2) / 3;
  else if (column >= leftColumn + visible - 1)
    autoScrollH = (column - leftColumn - visible + 4) / 3;
  else
    autoScrollH = 0;
  const int scrolling = autoScrollH || autoScrollV;
  if (hWnd) {
    // The timer is touched only when scrolling starts or stops; setting it at each mouse move
    // would restart its interval and hold the scrolling back.
    if (scrolling && !wasScrolling)
      ::SetTimer(hWnd, TimerAutoScroll, AutoScrollMs, nullptr);
    else if (!scrolling && wasScrolling)
      ::KillTimer(hWnd, TimerAutoScroll);
  }
  return scrolling;
}

void TViewWin::EndHover() {
  if (hWnd) ::KillTimer(hWnd, TimerHover);
  CloseToolTip();
}

void TViewWin::DragTo(POINT at, unsigned keys) {
  if (at.y < 0) return;
  const int last = GetLineCount() - 1;
  int restart = dragStart.restart;
  if ((keys & MK_CONTROL) && !SquareBlockMode) {
    // Whole lines: the anchor line stays in the block only downwards.
    if (restart) {
      // The anchor is placed by hand at the line's start, so the restart is used up here and
      // SetBlock gets 0.
      anchorColumn = 0;
      anchorLine = at.y;
      dragStart.restart = restart = 0;
    }
    if (at.y < anchorLine) {
      at.x = 0;
    } else if (at.y + 1 > last && !(autoScrollH || autoScrollV)) {
      at.x = TTabLine::MaxColumns + 1;
      at.y = last;
    } else {
      at.x = 0;
      at.y = at.y + 1;
    }
  }
  // While scrolling, the timer moves caret and block. A pending restart stays set for the next
  // call that gets past here.
  if (UpdateAutoScroll(at.x, at.y)) return;
  if (at.y > last) at.y = last;
  if (at.x < 0) at.x = 0;
  SetCaretPos(at.x < TTabLine::MaxColumns ? at.x : TTabLine::MaxColumns, at.y);
  SetBlock(at.x, at.y, restart);
  dragStart.restart = 0;
}

// Returns 1 for a handled message and 0 otherwise. Link hint and hand cursor are brought up to
// date first, whatever the message, as long as no block is active.
int TViewWin::Mouse(unsigned message, TPoint p, unsigned keys) {
  POINT at = MouseToPosition(p.x, p.y);
  if (!blockActive) {
    const int kind = LinkAt(at, nullptr);
    ShowLinkHint(kind);
    if (kind)
      SetCursor(HandCursor());
    else if (message == WM_MOUSEMOVE)
      SetMouseCursor();
  }
  switch (message) {
    case WM_LBUTTONDOWN: {
      EndHover();
      // The click that brings the focus does nothing else, so caret and block stay put. Further
      // presses are passed over until a mouse move finds the view focused and clears
      // cameWithoutFocus.
      if (!hasFocus) {
        if (hWnd) SetFocus();
        cameWithoutFocus = 1;
        return 1;
      }
      if (cameWithoutFocus) return 0;
      if (IsCaretHidden()) return 1;
      // A press while the double click's timer still runs is the third click. On the last line
      // without square blocks it goes on as a plain press.
      if (flags & VfClickPending) {
        flags &= ~VfClickPending;
        if (hWnd) ::KillTimer(hWnd, TimerThirdClick);
        if (at.y < GetLineCount() - 1 || SquareBlockMode) {
          SelectLine(at.x, at.y);
          lineSelected = 1;
          return 1;
        }
      }
      lineSelected = 0;
      // With the capture, moves and the release still arrive when the mouse leaves the window,
      // which the automatic scrolling depends on.
      if (hWnd) SetCapture(hWnd);
      CaretOff();
      dragActive = 1;
      cameWithoutFocus = 0;
      dragStart = {caretColumn, caretLine, anchorColumn, anchorLine, endColumn, endLine, !blockActive,
                   !(keys & MK_SHIFT)};
      // Run at the press already, so that a plain click places the caret without any move.
      DragTo(at, keys);
      return 1;
    }
    case WM_MOUSEMOVE:
      TrackHover(keys, p.x, p.y);
      cameWithoutFocus = !hasFocus;
      if (!dragActive) return 1;
      DragTo(at, keys);
      return 1;
    case WM_LBUTTONUP: {
      if (!dragActive) return 1;
      // The scrolling must end before the caret is brought into view, or the next tick would move
      // it on.
      if (autoScrollH || autoScrollV) {
        autoScrollH = autoScrollV = 0;
        if (hWnd) ::KillTimer(hWnd, TimerAutoScroll);
      }
      ScrollCaretIntoView(0);
      CaretOn();
      ReleaseCapture();
      dragActive = 0;
      // Only a click that neither made a block nor began with one follows a link, so dragging over
      // a link just selects.
      if (!blockActive && dragStart.wasEmpty) {
        std::string text;
        if (int kind = LinkAt(at, &text)) RequestDocument(text.c_str(), kind);
      }
      PushMoveUndo(dragStart.caretColumn, dragStart.caretLine, dragStart.anchorColumn, dragStart.anchorLine,
                   dragStart.endColumn, dragStart.endLine, dragStart.wasEmpty && !blockActive ? 0 : 2);
      return 1;
    }
    case WM_LBUTTONDBLCLK: {
      EndHover();
      if (!hasFocus) {
        if (hWnd) SetFocus();
        return 1;
      }
      // Kept before the selection changes them, since the move record needs the old caret and
      // block.
      const int oldColumn = caretColumn, oldLine = caretLine;
      const int oldAnchorColumn = anchorColumn, oldAnchorLine = anchorLine, oldEndColumn = endColumn,
                oldEndLine = endLine;
      if (lineSelected) {
        lineSelected = 0;
        const int last = GetLineCount() - 1;
        // The anchor goes to the end of the text and the moving end to its start.
        SetBlock(0, 0, 0, GetLineColumns(last), last);
        PushMoveUndo(oldColumn, oldLine, oldAnchorColumn, oldAnchorLine, oldEndColumn, oldEndLine, 2);
        return 1;
      }
      if (at.y < 0 || at.y >= GetLineCount() || IsCaretHidden()) return 1;
      // For one double-click time a further press counts as the third click; Timer clears the flag
      // afterwards.
      if (hWnd) ::SetTimer(hWnd, TimerThirdClick, GetDoubleClickTime(), nullptr);
      flags |= VfClickPending;
      POINT word = at;
      const int length = GetWordAt(&word);
      if (length > 0) SelectWord(word.x, word.y, length);
      return 1;
    }
    case WM_RBUTTONDOWN:
      EndHover();
      if (!(flags & VfFrozenV)) {
        if (at.y > GetLineCount() - 1) at.y = GetLineCount() - 1;
        if (at.y < 0) at.y = 0;
        const int columns = GetLineColumns(at.y);
        if (at.x > columns) at.x = columns;
        if (at.x < 0) at.x = 0;
        // An active block is left alone, so it is still there when the menu opens at the release.
        // Without one the caret moves to the click.
        if (!blockActive) {
          const int oldColumn = caretColumn, oldLine = caretLine;
          const int oldAnchorColumn = anchorColumn, oldAnchorLine = anchorLine, oldEndColumn = endColumn,
                    oldEndLine = endLine;
          SetCaretPos(at.x, at.y);
          if (flags & VfEditable) {
            ClearBlock(at.x, at.y);
            PushMoveUndo(oldColumn, oldLine, oldAnchorColumn, oldAnchorLine, oldEndColumn, oldEndLine, 0);
          }
        }
      }
      return 1;
    case WM_RBUTTONUP: {
      // The menu's own loop starts once the button is up, so that the press
      // does not end up in it.
      POINT screen = {p.x, p.y};
      if (hWnd) ClientToScreen(hWnd, &screen);
      ShowContextMenu(screen);
      return 1;
    }
    default: return 0;
  }
}

int TViewWin::Timer(int id) {
  switch (id) {
    case TimerAutoScroll: {
      // A tick may still arrive after the drag or the scrolling has ended; it then only stops the
      // timer.
      if (!dragActive || !(autoScrollH || autoScrollV)) {
        autoScrollH = autoScrollV = 0;
        ::KillTimer(hWnd, TimerAutoScroll);
        return 1;
      }
      const int count = GetLineCount();
      // The caret moves with the window: it is not pulled in meanwhile.
      const int savedScroll = scrollCommand, savedCaret = caretScrolling;
      // Both are saved and put back, so a state set by an outer call survives the tick.
      scrollCommand = caretScrolling = 1;
      if (autoScrollV) {
        int top = topLine + autoScrollV;
        int line = caretLine + autoScrollV;
        top = top < 0 ? 0 : top > count - 1 ? count - 1 : top;
        line = line < 0 ? 0 : line > count - 1 ? count - 1 : line;
        VScroll(SkThumbPos, top);
        SetCaretPos(caretColumn, line);
        // When both directions scroll, the block is set once, below, after the column has moved
        // too.
        if (!autoScrollH) SetBlock(caretColumn, caretLine, 0);
      }
      if (autoScrollH) {
        int left = leftColumn + autoScrollH;
        int column = caretColumn + autoScrollH;
        left = left < 0 ? 0 : left > ViewOptions.lineSize ? ViewOptions.lineSize : left;
        column = column < 0 ? 0 : column > ViewOptions.lineSize ? ViewOptions.lineSize : column;
        HScroll(SkThumbPos, left);
        SetCaretPos(column, caretLine);
        SetBlock(caretColumn, caretLine, 0);
      }
      scrollCommand = savedScroll;
      caretScrolling = savedCaret;
      return 1;
    }
    case TimerThirdClick:
      ::KillTimer(hWnd, TimerThirdClick);
      flags &= ~VfClickPending;
      return 1;
    case TimerHover: {
      ::KillTimer(hWnd, TimerHover);
      // The position is read at the tick, because the mouse may have moved on since the timer was
      // set.
      POINT cursor;
      GetCursorPos(&cursor);
      ShowCommandTip(cursor);
      return 1;
    }
    default: return 0;
  }
}

// ------------------------------------------------------------ hot keys

int TViewWin::MakeFKeyCode(int virtualKey, int shift, int ctrl, int alt) {
  if (virtualKey < VK_F1 || virtualKey > VK_F12) return 0;
  // The key number 1 to 12 fits the low four bits and the modifier goes above them: F5 is 5,
  // Shift+F5 0x15, Ctrl+F5 0x25 and Alt+F5 0x35. No key gives 0, which therefore means no hot key.
  int code = virtualKey - VK_F1 + 1;
  // Alt counts only alone, Shift with Ctrl is no hot key.
  if (alt) return shift || ctrl ? 0 : code | 0x30;
  if (shift && ctrl) return 0;
  if (ctrl) return code | 0x20;
  if (shift) return code | 0x10;
  return code;
}

int TViewWin::RunUserButtonHotKey(int virtualKey, int shift, int ctrl, int alt) {
  int code = MakeFKeyCode(virtualKey, shift, ctrl, alt);
  if (!code) return 0;
  return TEditHooks::Call(TEditHooks::UserButtonHotKey, this, code, 0);
}

int TViewWin::HandleHotKey(const TMsg& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return 0;
  // F10 arrives as WM_SYSKEYDOWN even without Alt, so the message alone does not prove Alt; bit 29
  // is set only while it is held.
  const int alt = msg.message == WM_SYSKEYDOWN && (msg.lParam & (1 << 29));
  return RunUserButtonHotKey((int)msg.wParam, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0, alt ? 1 : 0);
}
