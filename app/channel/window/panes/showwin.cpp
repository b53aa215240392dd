// The output pane: lines in under the limit, keys for command-line
// targets, the terminal caret.
#include "showwin.h"

#include "paneactivation.h"

#include <stdio.h>
#include <string.h>

#include "docwin.h"
#include "edithooks.h"
#include "frameforward.h"

#include "regset.h"

// The base view is built before the members, so GetDocument() already returns the document when
// lines takes it. From here on the pane works with three separate positions: the view's own
// caretLine, the reading position in searchLine, and the terminal caret kept by lines. The channel
// may be null, and the code tests for that before each call through it.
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
  // The fixed text takes 15 characters, so 20 bytes hold a number of four digits and the closing
  // null. A longer number is cut by snprintf, and a smaller buffer is left untouched with 0
  // returned.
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
    // Control characters and codes past one byte stay with the view. Only 32 to 255 is passed on
    // as typing.
    if (code < 32 || code > 255) return TViewWin::Key(msg);
    // Typing in the output pane types into the input pane.
    if (channel) channel->FocusInput();
    // The focus is asked for after FocusInput, so the character goes to whichever window has it
    // now. If the focus did not move, the test against hWnd keeps the pane from sending the
    // message to itself without end.
    HWND focus = GetFocus();
    if (focus && focus != hWnd) SendMessageA(focus, msg.message, msg.wParam, msg.lParam);
    return 1;
  }
  if (msg.message != WM_KEYDOWN) return TViewWin::Key(msg);
  const int key = (int)msg.wParam;
  // Return and Escape only move the focus. Unlike a typed character, the key itself is not passed
  // on.
  if (key == VK_RETURN || key == VK_ESCAPE) {
    if (channel) channel->FocusInput();
    return 1;
  }
  const bool commandLine = channel && channel->TargetType() == TargetHexoNcli;
  // Left and Right are used up here for every target, while Up, Down and Delete are taken only for
  // a command-line target. For the others those three keep their meaning in the view.
  if (key == VK_LEFT || key == VK_RIGHT || (commandLine && (key == VK_UP || key == VK_DOWN || key == VK_DELETE))) {
    // Each key that gets this far has an entry in CommandLineKey, so the loop needs no test for
    // null. A key added to the condition above needs a sequence there too.
    if (commandLine)
      for (const char* p = CommandLineKey(key); *p; ++p) channel->TypeChar(*p);
    return 1;
  }
  return TViewWin::Key(msg);
}

int TShowWin::PutLine(const char* text, int kind, int complete, int insertBeforeLast, DWORD flags) {
  // Hiding clears caretState, so within a batch only the first line does this work. caretHidden
  // remembers that ShowPutLines has to bring the caret back.
  if (caretState) {
    HideTerminalCaret();
    caretHidden = 1;
  }
  // The reading line stays on its text while the oldest lines go.
  lines.SetReadingLine(searchLine);
  int dropped = lines.PutLine(text, kind, complete, insertBeforeLast, flags);
  searchLine = lines.ReadingLine();
  if (hWnd) {
    int changed = lines.CaretLine() - (insertBeforeLast ? 1 : 0) - dropped;
    if (changed < 0) changed = 0;
    // Lines that went move what waits to be painted up.
    if (pendingFirst >= 0) {
      // With 3 lines dropped, a waiting range of 40 to 45 becomes 37 to 42. A start that would
      // fall before the first line is held at 0, because -1 is kept for "nothing waits".
      pendingFirst = pendingFirst > dropped ? pendingFirst - dropped : 0;
      pendingEnd -= dropped;
    }
    // There is one range only, and it grows to cover old and new alike. A wait of 37 to 42 joined
    // by a change at 44 becomes 37 to 46, so the lines between are painted as well.
    if (pendingFirst < 0 || changed < pendingFirst) pendingFirst = changed;
    if (pendingEnd < changed + 2) pendingEnd = changed + 2;
  }
  if (!batchDepth) ShowPutLines();
  return dropped;
}

void TShowWin::EndLines() {
  // Batches may nest, and only the outermost end shows the lines. An end without a beginning does
  // nothing, since the depth is not taken below 0.
  if (batchDepth > 0 && --batchDepth == 0) ShowPutLines();
}

void TShowWin::ShowPutLines() {
  if (hWnd && pendingFirst >= 0) {
    const int count = GetDocument()->GetLineCount();
    RelayoutWindow(count);
    // New output brings the end into view. The scroll is not the
    // operator's: a held Shift key does not extend the selection by it.
    if (count > topLine + linesPerPage) {
      const int saved = scrollCommand;
      scrollCommand = 1;
      VScroll(SkEnd, 0);
      scrollCommand = saved;
    }
    InvalidateLines(pendingFirst, pendingEnd - pendingFirst);
  }
  pendingFirst = -1;
  pendingEnd = 0;
  // The caret returns last because PlaceSystemCaret works from topLine, which the scroll above may
  // have changed.
  if (caretHidden) {
    caretHidden = 0;
    ShowTerminalCaret();
  }
}

void TShowWin::DropPartialLine() {
  if (lines.LastLineComplete()) return;
  // What waits is shown first, so that no pending range still counts the line about to be deleted.
  ShowPutLines();
  TQvDocument* doc = GetDocument();
  {
    // The lock covers only the count and the deletion. The block ends before the window is laid
    // out again.
    TDocLock lock(doc);
    if (doc->GetLineCount() > 0) doc->DeleteLines(doc->GetLineCount() - 1, 1);
  }
  lines.MarkLastLineComplete();
  if (hWnd) {
    RelayoutWindow(doc->GetLineCount());
    InvalidateRect(hWnd, nullptr, TRUE);
  }
}

void TShowWin::SetMaxLines(int count) {
  // Waiting line numbers would no longer fit once the oldest lines are dropped, so they are shown
  // and cleared before the limit changes. The reading line is then carried through lines, as in
  // PutLine.
  ShowPutLines();
  lines.SetReadingLine(searchLine);
  const int dropped = lines.SetMaxLines(count);
  searchLine = lines.ReadingLine();
  if (dropped && hWnd) {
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
    caretState = hWnd ? caretState : 0;
    return;
  }
  CreateCaret(hWnd, nullptr, 2, lineHeight);
  // The state must be set before the caret is placed, since PlaceSystemCaret does nothing while it
  // is 0. The caret is made hidden, so it appears only once it is in position.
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
  lines.SetTerminalCaret(column, line);
  PlaceSystemCaret();
}

void TShowWin::MoveTerminalCaret(int columns, int lineCount) {
  const int oldColumn = lines.CaretColumn(), oldLine = lines.CaretLine();
  SetTerminalCaret(oldColumn + columns, oldLine + lineCount);
  // The new position is read back from lines rather than computed, so the view hears where the
  // caret really ended up. A move within the line is not reported.
  if (lineCount) CaretLineChanged(oldColumn, oldLine, lines.CaretColumn(), lines.CaretLine());
}

// ------------------------------------------------------------ context menu

int TShowWin::TestIacEnabled() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, QV_PRODUCT_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  char value[19] = "";
  DWORD size = sizeof value, type = 0;
  // A missing value, one that is not a string or one too long for the buffer all count as off. The
  // registry is read at each call, so a change shows in the next menu that is built.
  LONG got = RegQueryValueExA(key, "TestIac", nullptr, &type, (BYTE*)value, &size);
  RegCloseKey(key);
  return got == ERROR_SUCCESS && type == REG_SZ && value[0] == '1';
}

// The caller owns the popup until it is attached to a menu, which then destroys it along with
// itself. The ids lie within 490 to 501, the range that IsFrameCommand lets through to the frame,
// so a new item should stay inside it.
HMENU TShowWin::TestIacMenu(int sessionFlag) {
  HMENU popup = CreatePopupMenu();
  AppendMenuA(popup, MF_STRING, 490, "Change Parameters \t[MMLSETUP SENDSUPPORTED]");
  AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(popup, MF_STRING, 492, "Enable Server Generated Command ID\t[DO COMMANDID]");
  AppendMenuA(popup, MF_STRING, 493, "Enable Client Generated Command ID\t[WILL COMMANDID]");
  AppendMenuA(popup, MF_STRING, 491, "Client Send Command ID...\t[COMMANDID <commandid>]");
  AppendMenuA(popup, MF_STRING, 494, "Disable Command ID\t[DONT COMMANDID]");
  AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(popup, MF_STRING, 497, "Enable Alarms \t[SET ALARMS TRUE]");
  AppendMenuA(popup, MF_STRING, 498, "Disable Alarms \t[SET ALARMS FALSE]");
  AppendMenuA(popup, MF_STRING, 500, "Enable Queue Printouts \t[SET QUEUEPRTS TRUE]");
  AppendMenuA(popup, MF_STRING, 501, "Disable Queue Printouts \t[SET QUEUEPRTS FALSE]");
  AppendMenuA(popup, MF_STRING, 499, "Set Output Device... \t[SET OUTPUDEV ...");
  AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(popup, MF_STRING | (sessionFlag ? MF_CHECKED : 0), 496, "Show IAC");
  return popup;
}

HMENU TShowWin::ConnectMenu(const TPaneMenuState& state) {
  HMENU popup = CreatePopupMenu();
  AppendMenuA(popup, MF_STRING | (state.connectedNode == 1 ? MF_CHECKED : 0), 247, "A&ctive node");
  // Without readable addresses only the active node is offered. With them both nodes are listed,
  // and one whose address is empty is greyed.
  if (state.nodeAddresses) {
    AppendMenuA(popup, MF_STRING | (state.connectedNode == 2 ? MF_CHECKED : 0) | (state.nodeA[0] ? 0 : MF_GRAYED), 248,
                "Node &A");
    AppendMenuA(popup, MF_STRING | (state.connectedNode == 3 ? MF_CHECKED : 0) | (state.nodeB[0] ? 0 : MF_GRAYED), 249,
                "Node &B");
  }
  return popup;
}

void TShowWin::BuildContextMenu(HMENU menu, const TPaneMenuState& state) {
  // Either lock greys Properties and Log Off, but Mode is greyed by the user's lock alone.
  const UINT locked = state.lockedByUser || state.lockedByClient ? MF_GRAYED : 0;
  AppendMenuA(menu, MF_STRING | (state.hasSelection ? 0 : MF_GRAYED), 67, "Copy \t Ctrl+C");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  HMENU mode = CreatePopupMenu();
  AppendMenuA(mode, MF_STRING, 394, "&TTY");
  AppendMenuA(mode, MF_STRING, 395, "&Setup");
  AppendMenuA(mode, MF_STRING, 396, "&Buffered");
  // The ids run in step with the send mode, so mode 1 marks 395. A value outside 0 to 2 leaves all
  // three unmarked.
  if (state.sendMode >= 0 && state.sendMode <= 2) CheckMenuRadioItem(mode, 394, 396, 394 + state.sendMode, MF_BYCOMMAND);
  AppendMenuA(menu, MF_POPUP | (state.lockedByUser ? MF_GRAYED : 0), (UINT_PTR)mode, "&Mode \t Alt+F5");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  if (TestIacEnabled()) {
    AppendMenuA(menu, MF_POPUP, (UINT_PTR)TestIacMenu(state.sessionFlag), "Test IAC");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  }
  if (state.targetType == 7) AppendMenuA(menu, MF_POPUP, (UINT_PTR)ConnectMenu(state), "&Connect to");
  AppendMenuA(menu, MF_STRING, 386, "C&lone \t Alt-F9");
  if (state.targetType == 7) {
    const DWORD caretFlags = GetDocument()->GetLineFlags(caretLine);
    AppendMenuA(menu, MF_STRING | (caretFlags & TShowLines::PrintoutFlags ? 0 : MF_GRAYED), 251, "Compare printouts...");
  }
  AppendMenuA(menu, MF_STRING | (state.lockedByUser ? MF_CHECKED : 0), 268, "&Lock...");
  AppendMenuA(menu, MF_STRING | (state.outputLogOpen ? MF_CHECKED : 0), 280, "Log ou&tput... \t F8");
  AppendMenuA(menu, MF_STRING, 278, "P&rint... \t F6");
  if (blockActive) AppendMenuA(menu, MF_STRING, 308, "&Write block... \t Ctrl+W");
  AppendMenuA(menu, MF_STRING, 274, "&Save \t Ctrl+S");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, 316, "&Next error \t Ctrl+N");
  AppendMenuA(menu, MF_STRING, 318, "&Previous error \t Ctrl+P");
  AppendMenuA(menu, MF_STRING, 346, "&Hex convert... \t Ctrl+H");
  AppendMenuA(menu, MF_STRING, 310, "&Find text... \t Ctrl+F");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING | (state.canLookUpDocument ? 0 : MF_GRAYED), 380, "&Documentation \t Ctrl+F1");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING | locked, 260, "Properties");
  if (state.targetType == 9) {
    // The fixed text and a full sessionName need 8 + 63 + 1 = 72 bytes, so the name is not cut.
    char text[96];
    snprintf(text, sizeof text, "Log Off %s", state.sessionName);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING | locked, 245, text);
  }
  if (state.insertPluginMenus) state.insertPluginMenus(menu, 12, state.context);
}

int TShowWin::GetReadingPos(POINT* position) {
  if (position) {
    position->x = SearchColumn();
    position->y = SearchLine();
  }
  return 1;
}

// The FALSE makes this a mere question: nothing is erased and the update region stays. A pane
// without a window has nothing to paint and counts as done.
int TShowWin::IsPaintDone() const { return !hWnd || !GetUpdateRect(hWnd, nullptr, FALSE); }

int TShowWin::Paint() {
  int result = TViewWin::Paint();
  // The command is posted, not sent, so the read starts from the message loop after this paint has
  // returned.
  if (GetOwner() && GetOwner()->Handle()) PostMessageA(GetOwner()->Handle(), WM_COMMAND, ReadCommand, 0);
  return result;
}

int TShowWin::IntoFocus(TWin* previous) {
  // At the end of the output the reading goes on from its last line, at its
  // start from the first: where the pane stood as it got the focus (the
  // scroll bars it then shows may move it by a line or two).
  const int percent = ScrollPercent();
  int result = TViewWin::IntoFocus(previous);
  if (channel) channel->ShowScrollPercent(percent);
  // Anywhere between the two ends the reading position stays as it was. A pane whose text all fits
  // reports 100 and so reads on from its last line.
  if (percent == 100) {
    searchColumn = 2000;
    searchLine = GetDocument()->GetLineCount() > 0 ? GetDocument()->GetLineCount() - 1 : 0;
  } else if (percent == 0) {
    searchColumn = searchLine = 0;
  }
  return result;
}

// The hex conversion ids are left out on purpose: Command tries the value at the caret first and
// adds them to the forwarded ones itself.
int TShowWin::IsFrameCommand(int id) {
  switch (id) {
    case 66: case 67: case 68: case 245: case 247: case 248: case 249: case 251: case 260: case 262:
    case 268: case 274: case 278: case 280: case 308: case 310: case 386: case 394: case 395: case 396:
    case 406:
      return 1;
  }
  return id >= 490 && id <= 501;
}

int TShowWin::Command(int id, unsigned notifyCode) {
  const int hexConvert = id == 346 || id == 4387;
  if (hexConvert && (caretColumn != -1 || caretLine != -1)) {
    ShowValueAtCaret(caretColumn, caretLine);
    return 1;
  }
  if ((hexConvert || IsFrameCommand(id)) && ForwardToFrame(FrameWindow(), forwarding, id, notifyCode)) return 1;
  return TViewWin::Command(id, notifyCode);
}

int TShowWin::OutofFocus(TWin* next) {
  int result = TViewWin::OutofFocus(next);
  if (!focusHold) {
    if (channel) channel->ClearDataReceived();
    ClearBlock(caretColumn, caretLine);
  }
  return result;
}

void TShowWin::KeepCaretInView() {
  if (!hasFocus) return;
  // With topLine 100 and 20 lines to a page the last line is 119, so a reading line of 150 becomes
  // 119 and one of 90 becomes 100. On a page without room for a line, last falls before topLine
  // and topLine is used.
  const int last = topLine + linesPerPage - 1;
  if (searchLine < topLine)
    searchLine = topLine;
  else if (searchLine > last)
    searchLine = last > topLine ? last : topLine;
  if (channel) channel->ShowScrollPercent(ScrollPercent());
}

int TShowWin::Other(TMsg& msg) {
  if (msg.message == WM_MOUSEACTIVATE) {
    msg.result = PaneMouseActivation();
    return 1;
  }
  return TViewWin::Other(msg);
}
