// The output pane: lines in under the limit, keys for command-line
// targets, the terminal caret.
#include "showwin.h"

#include <stdio.h>
#include <string.h>

// Shows the lines a channel receives in a document view, passes typing on to the channel and keeps
// a system caret at the terminal's position. The line store works on the view's own document and
// holds the terminal caret's column and line; the window adds only caretState, nonzero while the
// system caret exists. PutLine changes the store first and then lays out, scrolls and repaints
// from what the store reports.
TShowWin::TShowWin(TMdiWin* owner, TPaneChannel* paneChannel, int channelNumber, int maxLines)
    : TViewWin(owner),
      channel(paneChannel),
      number(channelNumber),
      lines(GetDocument(), paneChannel, maxLines),
      focusHold(0),
      caretState(0) {
  wca.nId = OutputId;
}

TShowWin::~TShowWin() {}

int TShowWin::GetTitle(char* buffer, int size) {
  // The fixed text takes 15 characters, so 20 bytes hold a four-digit number and the ending null;
  // snprintf cuts longer numbers to the buffer.
  if (!buffer || size < 20) return 0;
  snprintf(buffer, size, "Output window #%d", number);
  return 1;
}

const char* TShowWin::CommandLineKey(int virtualKey) {
  switch (virtualKey) {
    case VK_LEFT:
      return "\x1b[D";
    case VK_RIGHT:
      return "\x1b[C";
    case VK_UP:
      return "\x1b[A";
    case VK_DOWN:
      return "\x1b[B";
    case VK_DELETE:
      return "\x7f";
  }
  return nullptr;
}

int TShowWin::Key(TMsg& msg) {
  if (msg.message == WM_CHAR) {
    unsigned code = (unsigned)msg.wParam;
    if (code < 32 || code > 255) return TViewWin::Key(msg);
    // Typing in the output pane types into the input pane.
    if (channel) channel->FocusInput();
    // Read after FocusInput, so the character goes to whichever window has the focus by then. This
    // pane is excluded, or the character would come straight back to it.
    HWND focus = GetFocus();
    if (focus && focus != hWnd) SendMessageA(focus, msg.message, msg.wParam, msg.lParam);
    return 1;
  }
  if (msg.message != WM_KEYDOWN) return TViewWin::Key(msg);
  const int key = (int)msg.wParam;
  if (key == VK_RETURN || key == VK_ESCAPE) {
    if (channel) channel->FocusInput();
    return 1;
  }
  const bool commandLine = channel && channel->TargetType() == TargetHexoNcli;
  // Left and Right are consumed for other targets too, without sending anything; Up, Down and
  // Delete then fall through to the view. A key added here needs a sequence in CommandLineKey, as
  // the loop below doesn't test for null.
  if (key == VK_LEFT || key == VK_RIGHT || (commandLine && (key == VK_UP || key == VK_DOWN || key == VK_DELETE))) {
    if (commandLine)
      for (const char* p = CommandLineKey(key); *p; ++p) channel->TypeChar(*p);
    return 1;
  }
  return TViewWin::Key(msg);
}

int TShowWin::PutLine(const char* text, int kind, int complete, int insertBeforeLast, DWORD flags) {
  // Remembered before hiding, which clears caretState; showing again at the end creates the caret
  // at its new place.
  const int shown = caretState != 0;
  if (shown) HideTerminalCaret();
  int dropped = lines.PutLine(text, kind, complete, insertBeforeLast, flags);
  if (hWnd) {
    const int count = GetDocument()->GetLineCount();
    RelayoutWindow(count);
    // New output brings the end into view.
    if (count > topLine + linesPerPage) VScroll(SkEnd, 0);
    int changed = lines.CaretLine() - (insertBeforeLast ? 1 : 0) - dropped;
    InvalidateLines(changed > 0 ? changed : 0, 2);
  }
  if (shown) ShowTerminalCaret();
  return dropped;
}

void TShowWin::SetMaxLines(int count) {
  // The store is asked first, so the limit reaches it even before the window exists.
  if (lines.SetMaxLines(count) && hWnd) {
    RelayoutWindow(GetDocument()->GetLineCount());
    InvalidateRect(hWnd, nullptr, TRUE);
  }
}

int TShowWin::FindDivertedPrintoutFile(char* buffer) { return lines.FindDivertedPrintoutFile(caretLine, buffer); }

int TShowWin::ScrollPercent() const { return maxTopLine ? topLine * 100 / maxTopLine : 100; }

void TShowWin::PlaceSystemCaret() {
  if (!hWnd || !caretState) return;
  SetCaretPos((lines.CaretColumn() - leftColumn) * charWidth + LeftMargin, (lines.CaretLine() - topLine) * lineHeight);
}

void TShowWin::ShowTerminalCaret() {
  if (caretState || !hWnd) {
    // Without a window the state falls back to 0, so a later call can create the caret afresh.
    caretState = hWnd ? caretState : 0;
    return;
  }
  CreateCaret(hWnd, nullptr, 2, lineHeight);
  // Set before placing, because PlaceSystemCaret returns early while the state is 0.
  caretState = 3;
  PlaceSystemCaret();
  ShowCaret(hWnd);
}

void TShowWin::HideTerminalCaret() {
  if (!caretState) return;
  caretState = 0;
  if (hWnd) {
    HideCaret(hWnd);
    DestroyCaret();
  }
}

void TShowWin::SetTerminalCaret(int column, int line) {
  // The store moves even while the caret is hidden, so the next show finds the right position.
  lines.SetTerminalCaret(column, line);
  PlaceSystemCaret();
}

void TShowWin::MoveTerminalCaret(int columns, int lineCount) {
  const int oldColumn = lines.CaretColumn(), oldLine = lines.CaretLine();
  SetTerminalCaret(oldColumn + columns, oldLine + lineCount);
  if (lineCount) CaretLineChanged(oldColumn, oldLine, lines.CaretColumn(), lines.CaretLine());
}
