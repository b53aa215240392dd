// The input pane: Enter, the history, short commands, hidden input, TTY
// mode and the queued-command indicator.
#include "cmdwin.h"

#include "paneactivation.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "docwin.h"
#include "document.h"
#include "frameforward.h"
#include "linekinds.h"
#include "tabline.h"

namespace {

// Keeps the typed command as the last line of an editor document whose earlier lines are the
// history, and sends it through TCmdChannel. Key passes Return to Enter, which opens the port,
// sends hidden text, expands a short command, ends a TTY line or calls SendCaretLine; that takes
// the text from CaretText and files it with EnterLine. The fields tty and hidden decide which path
// a key takes. saved holds the caret line's text as the caret found it, so CaretLineChanged can
// undo edits, and fillFrom marks where a pending completion starts.
int ConfirmationOf(const char* text, void* context) { return ((TCmdChannel*)context)->IsConfirmation(text); }

}  // namespace

TCmdWin::TCmdWin(TMdiWin* owner, TCmdChannel* cmdChannel, int channelNumber, int limit)
    : TEditWin(owner),
      channel(cmdChannel),
      number(channelNumber),
      maxLines(limit > 0 ? limit : 100),
      justEntered(0),
      tty(0),
      hidden(0),
      lastEditColumn(0),
      fillFrom(-1),
      filling(0),
      queued(nullptr) {
  wca.nId = InputId;
  // The indicator's constructor fills the create arguments that the
  // view's Create still needs.
  const WINCREATEARGS view = wca;
  queued = new TQueuedWin(this);
  wca = view;
  saved[0] = 0;
  memset(hiddenText, 0, sizeof hiddenText);
}

TCmdWin::~TCmdWin() {
  // ShowQueueCount makes the popup only on demand, so there may be no window to destroy here,
  // while the object itself exists from the constructor on.
  if (queued->Handle()) DestroyWindow(queued->Handle());
  delete queued;
  memset(hiddenText, 0, sizeof hiddenText);
}

int TCmdWin::Create() {
  wca.nId = InputId;
  // The indicator's popup is made when the first command waits: most
  // panes never show it, and a start reopening many channels made one
  // window more for each.
  return TEditWin::Create();
}

int TCmdWin::GetTitle(char* buffer, int size) {
  // "Input window #" takes 14 characters, so 19 bytes leave room for four digits and the
  // terminator.
  if (!buffer || size < 19) return 0;
  snprintf(buffer, size, "Input window #%d", number);
  return 1;
}

int TCmdWin::Moved(int x, int y) {
  queued->Follow();
  return TEditWin::Moved(x, y);
}

// A locked channel shows the lock panel in place of its lines.
int TCmdWin::Paint() {
  // The two ways of painting exclude each other: the panel below does its own BeginPaint and
  // EndPaint, which use up the update region.
  if (!channel || !channel->IsLocked()) return TEditWin::Paint();
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hWnd, &ps);
  RECT all;
  GetClientRect(hWnd, &all);
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNSHADOW));
  LOGFONTA face = {};
  face.lfHeight = 32;
  face.lfWeight = FW_NORMAL;
  lstrcpynA(face.lfFaceName, "Arial", LF_FACESIZE);
  HFONT font = CreateFontIndirectA(&face);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNFACE));
  const char* text =
      channel->LockedByClient() ? "This channel is locked by a client application" : channel->LockText();
  if (!text) text = "";
  // The text scrolls sideways with the view: at leftColumn 3 and a charWidth of 8 it starts 24
  // pixels further left.
  TextOutA(dc, LeftMargin - charWidth * leftColumn, 0, text, (int)strlen(text));
  // A font still selected into a device context cannot be deleted, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(font);
  EndPaint(hWnd, &ps);
  return 1;
}

int TCmdWin::IntoFocus(TWin* previous) {
  int result = TEditWin::IntoFocus(previous);
  // The accelerator table follows the focus: the pane's own table by mode here, NRMACCEL again in
  // OutofFocus. The output pane's terminal caret goes on and off with it, but only in TTY mode.
  if (channel) channel->SetAccelerators(Accelerators());
  if (channel && tty) channel->TerminalCaret(1);
  return result;
}

int TCmdWin::OutofFocus(TWin* next) {
  int result = TEditWin::OutofFocus(next);
  if (channel) channel->SetAccelerators("NRMACCEL");
  if (channel && tty) channel->TerminalCaret(0);
  return result;
}

// Besides returning the text this changes the document: with "al" typed and completed to "allip",
// fillFrom is 2 and the line is cut back to "al". A line of nothing but blanks and tabs comes back
// empty when trimmed.
std::string TCmdWin::CaretText(int trimRight) {
  const char* text = GetDocument()->GetLinePtr(caretLine);
  std::string line = text ? text : "";
  // A pending completion is not part of what is sent or filed.
  if (fillFrom >= 0 && caretLine == GetDocument()->GetLineCount() - 1 && (size_t)fillFrom < line.size()) {
    line.erase(fillFrom);
    GetDocument()->SetLine(caretLine, line.c_str());
    fillFrom = -1;
  }
  if (trimRight) {
    size_t end = line.find_last_not_of(" \t");
    line.erase(end == std::string::npos ? 0 : end + 1);
  }
  return line;
}

void TCmdWin::SetHiddenInput(int on) {
  const int was = hidden;
  hidden = on ? 1 : 0;
  if (!hidden) {
    memset(hiddenText, 0, sizeof hiddenText);
    return;
  }
  // A repeated call must not start over, or the characters collected so far would be lost. In TTY
  // mode Enter does not send from the buffer, so nothing is moved there.
  if (was || tty) return;
  // What was typed on the input line before the prompt stood still is part
  // of the password: it goes to the hidden buffer and shows as stars.
  TQvDocument* doc = GetDocument();
  const int last = doc->GetLineCount() - 1;
  const char* text = caretLine == last ? doc->GetLinePtr(last) : nullptr;
  if (!text || !*text) return;
  memset(hiddenText, 0, sizeof hiddenText);
  snprintf(hiddenText, sizeof hiddenText, "%s", text);
  // The stars are counted from the buffer, not from the line, so both have the same length even if
  // the text was cut at 2000 characters. Key uses the caret column as an index into the buffer.
  std::string stars(strlen(hiddenText), '*');
  doc->SetLine(last, stars.c_str());
  if (hWnd) InvalidateLines(last, 1);
}

void TCmdWin::ReplaceInputLine(const char* text) {
  if (hWnd) {
    SendMessageA(hWnd, WM_COMMAND, CmRefreshBars, 0);
    // SendMessageA returns only when the command has been handled, so the caretLine read below is
    // the one it left behind.
    SendMessageA(hWnd, WM_COMMAND, 4099, 0);  // to the end
  }
  TQvDocument* doc = GetDocument();
  const int line = caretLine >= 0 && caretLine < doc->GetLineCount() ? caretLine : doc->GetLineCount() - 1;
  std::string value = text ? text : "";
  // Only the first line of a text fits the input line.
  value.erase(std::min(value.find_first_of("\r\n"), value.size()));
  if (value.size() > 1999) value.resize(1999);
  doc->SetLine(line, value.c_str());
  caretLine = line;
  // The column is measured with tabs expanded and can be larger than the number of characters.
  caretColumn = TabbedTextWidth(value.c_str());
  if (hWnd) {
    InvalidateLines(line, 1);
    SetCaretPos(caretColumn, caretLine);
  }
}

void TCmdWin::SetMaxLines(int count) {
  if (count <= 0) return;
  maxLines = count;
  TQvDocument* doc = GetDocument();
  int surplus = doc->GetLineCount() - count;
  if (surplus > 0) {
    {
      TDocLock lock(doc);
      doc->DeleteLines(0, surplus);
    }
    // View and caret stay with their text. Cutting 120 lines to 100 gives a surplus of 20:
    // caretLine 119 becomes 99, and a topLine of 15 stops at 0.
    topLine = topLine > surplus ? topLine - surplus : 0;
    caretLine = caretLine > surplus ? caretLine - surplus : 0;
    if (hWnd) {
      RelayoutWindow(doc->GetLineCount());
      InvalidateRect(hWnd, nullptr, TRUE);
    }
  }
}

void TCmdWin::ShowQueueCount(int count) {
  // A count of 0 never makes the window, but SetCount is still called so that an existing
  // indicator learns of it.
  if (count > 0 && hWnd && !queued->Handle()) queued->Create();
  queued->SetCount(count);
}

void TCmdWin::EnterLine() {
  TCmdHistory::Options options;
  options.circular = channel ? channel->Circular() : 0;
  options.maxLines = maxLines;
  if (channel) {
    options.isConfirmation = ConfirmationOf;
    options.context = channel;
  }
  const char* sent = GetDocument()->GetLinePtr(caretLine);
  // This has to be settled before the history call, which may change the document under the
  // pointer. Empty lines and confirmations do not count as filed.
  const int filed = sent && *sent && !(channel && channel->IsConfirmation(sent));
  int line = TCmdHistory::EnterLine(GetDocument(), caretLine, saved, options);
  caretLine = line;
  caretColumn = 0;
  // Tells the next CaretLineChanged that the line being left was sent, so its text is not replaced
  // by saved.
  if (filed) justEntered = 1;
  const char* text = GetDocument()->GetLinePtr(caretLine);
  // From here on edits are measured against the new caret line, so saved must hold that line's
  // text.
  snprintf(saved, sizeof saved, "%s", text ? text : "");
  if (hWnd) {
    RelayoutWindow(GetDocument()->GetLineCount());
    InvalidateRect(hWnd, nullptr, TRUE);
    SetCaretPos(0, caretLine);
  }
}

int TCmdWin::AddHistoryLines(const std::vector<std::string>& lines) {
  TQvDocument* doc = GetDocument();
  if (!doc) return 0;
  int at = doc->GetLineCount() - 1;
  if (at < 0) at = 0;
  int added = 0;
  for (const std::string& line : lines) {
    // Lines go in above the last one in their given order: with 5 lines in the document, three new
    // ones land at 4, 5 and 6 and the typed line moves from 4 to 7. The first refusal ends the
    // loop, so the result can be smaller than the list.
    if (doc->GetLineCount() >= TDocument::MaxLines || !doc->InsertLine(at + added, line.c_str())) break;
    ++added;
  }
  if (!added) return 0;
  // The typed line moves down with its text; the caret stays on it.
  if (caretLine >= at) caretLine += added;
  NotifyLinesInserted(at, added);
  if (hWnd) {
    RelayoutWindow(doc->GetLineCount());
    InvalidateRect(hWnd, nullptr, TRUE);
    SetCaretPos(caretColumn, caretLine);
  }
  return added;
}

void TCmdWin::SendCaretLine(int kind, int file) {
  // A copy is needed because EnterLine changes the document. With file 0, as for Ctrl+Enter, line
  // and caret stay where they are.
  std::string text = CaretText(1);
  if (channel) channel->SendCommand(text.c_str(), kind, 1, 0);
  if (file) EnterLine();
}

void TCmdWin::Enter(int ctrl) {
  if (!channel || channel->IsLocked()) return;
  // Without a connection Enter only opens the port; the typed line stays and needs another Enter
  // to be sent.
  if (!channel->IsConnected()) {
    channel->OpenPort();
    return;
  }
  if (ctrl) {
    SendCaretLine(SendKindCtrlEnter, 0);
    return;
  }
  if (hidden && !tty) {
    // The password goes from the hidden buffer; the line shows nothing of
    // it and is not filed.
    GetDocument()->SetLine(caretLine, "");
    // The order matters: the buffer itself is passed to the channel, so it is wiped only after the
    // send, and EnterLine runs on a line already emptied of its stars.
    channel->SendCommand(hiddenText, SendKindEnter, 1, 1);
    memset(hiddenText, 0, sizeof hiddenText);
    EnterLine();
    hidden = 0;
    return;
  }
  if (!tty) {
    std::string text = CaretText(1);
    if (!text.empty() && text[0] == '%') {
      char name[2001];
      snprintf(name, sizeof name, "%s", text.c_str());
      // An expansion only replaces the line, which the user can complete before the next Enter
      // sends it. A name without an expansion falls through and is sent as typed.
      if (const char* expansion = shortCommands.Expand(name)) {
        GetDocument()->SetLine(caretLine, expansion);
        caretColumn = TShortCommands::CaretColumn(expansion);
        if (hWnd) {
          InvalidateLines(caretLine, 1);
          SetCaretPos(caretColumn, caretLine);
        }
        // In overwrite mode, typing at the caret would eat the expansion's text behind it.
        if (!InsertMode) InsertMode = 1;
        return;
      }
    }
    SendCaretLine(SendKindEnter, 1);
    return;
  }
  // In TTY mode the characters have gone to the target one by one, so only the carriage return is
  // left to send.
  channel->TypeChar('\r');
  if (hidden) {
    // A password typed in TTY mode is not filed either.
    GetDocument()->SetLine(caretLine, "");
    SetHiddenInput(0);
    return;
  }
  if (!channel->HideTtyCharacters()) EnterLine();
  // For type 10 the TTY mode that Tab or a recall turned on lasts for one command and ends with
  // Enter; type 12 stays in it.
  if (channel->TargetType() == 10 && channel->AutoTty()) {
    channel->SetAutoTty(0);
    channel->SetSendMode(2);
  }
}

int TCmdWin::Key(TMsg& msg) {
  if (channel && channel->Vt100Key(msg.message, msg.wParam, msg.lParam)) return 1;
  if (msg.message == WM_CHAR) {
    // Return was dealt with as WM_KEYDOWN; its character must not reach the editor as well.
    if (msg.wParam == 13) return 1;
    if (hidden && !tty) {
      const int c = caretColumn;
      int length = (int)strlen(hiddenText);
      if (msg.wParam == 8) {
        // The editor has moved the caret left already.
        if (c < length && (c > 0 || lastEditColumn > 0)) memmove(hiddenText + c, hiddenText + c + 1, length - c);
      } else if (c < (int)sizeof hiddenText - 1) {
        // Inserting moves the tail with its terminator: "abd" with the caret at 2 shifts "d" to 3,
        // and "c" then makes "abcd". In overwrite mode the character at the caret is just
        // replaced.
        if (c < length && InsertMode && length < (int)sizeof hiddenText - 1)
          memmove(hiddenText + c + 1, hiddenText + c, length - c + 1);
        hiddenText[c] = (char)msg.wParam;
        // The editor gets a star in place of the character, so the document shows only the length
        // of the password.
        msg.wParam = '*';
      }
      lastEditColumn = c;
    }
    return TEditWin::Key(msg);
  }
  if (msg.message != WM_KEYDOWN) return TEditWin::Key(msg);
  const int key = (int)msg.wParam;
  const int ctrl = GetKeyState(VK_CONTROL) < 0;
  // While the completion list is open, Return belongs to it and goes on to the base class.
  if (key == VK_RETURN && !senseList) {
    Enter(ctrl);
    return 1;
  }
  if (key == VK_TAB && channel && (channel->TargetType() == 10 || channel->TargetType() == 12)) {
    // The element completes the command itself: the line goes unterminated
    // and the channel turns to TTY mode.
    if (tty || channel->IsLocked()) return 1;
    std::string text = CaretText(1);
    // The line is sent without a line end and is not filed, since EnterLine is not called.
    channel->SendCommand(text.c_str(), SendKindCtrlEnter, 0, 0);
    channel->SetSendMode(0);
    channel->SetAutoTty(1);
    return 1;
  }
  if ((key == VK_HOME || key == VK_END) && !senseList) {
    // In TTY mode plain Home and End go to the ends of the history, with
    // Ctrl to those of the line: the other way round from typing a line.
    const int whole = tty != ctrl;
    // Typing a line, Home gives 4096 and Ctrl+Home 4098; in TTY mode it is the reverse. Comparing
    // tty with ctrl works because both are exactly 0 or 1.
    const int id = key == VK_HOME ? (whole ? 4098 : 4096) : (whole ? 4099 : 4097);
    if (tty)
      Command(id, 0);
    else
      CaretCommand(id, GetKeyState(VK_SHIFT) < 0);
    return 1;
  }
  if ((key == VK_LEFT || key == VK_RIGHT) && !(tty && channel && channel->TargetType() == 12)) {
    lastEditColumn = caretColumn;
    if (tty) return 1;
  }
  if (key == VK_DELETE && hidden) {
    int length = (int)strlen(hiddenText);
    // The count includes the terminator: for "abcd" with the caret at 1, three bytes move down and
    // "acd" remains. The base class then deletes the matching star.
    if (caretColumn < length) memmove(hiddenText + caretColumn, hiddenText + caretColumn + 1, length - caretColumn);
  }
  return TEditWin::Key(msg);
}

int TCmdWin::IsFrameCommand(int id) {
  switch (id) {
    case 66: case 67: case 68: case 245: case 247: case 248: case 249: case 260: case 262: case 266:
    case 268: case 386: case 394: case 395: case 396:
      return 1;
  }
  return id >= 490 && id <= 501;
}

int TCmdWin::Command(int id, unsigned notifyCode) {
  const int locked = channel && channel->IsLocked();
  // The choice is replaced before anything else looks at the id, so only the concrete command goes
  // on; without a channel it is CmLineEndOther.
  if (id == CmLineEndChoice) id = channel && channel->TargetType() == 3 ? CmLineEndKestrax : CmLineEndOther;
  if (IsFrameCommand(id) && ForwardToFrame(FrameWindow(), forwarding, id, notifyCode)) return 1;
  switch (id) {
    case CmSendCaretLine:
      SetFocus();
      SendCaretLine(SendKindEnter, 1);
      return TEditWin::Command(id, notifyCode);
    case CmClockCacls:
    case CmClockCatii:
      if (!locked) {
        if (id == CmClockCacls)
          InsertCaclsCommand(SendKindMacro);
        else
          InsertCatiiCommand(SendKindMacro);
      }
      return 1;
    case CmOpenLineBelow:  // Ctrl+K
      if (channel) channel->Beep();
      return 1;
    case CmDelete:
    case CmDeleteLine:
    case CmDeleteWord:
      if (locked) return 1;
      if (tty) {
        if (channel) channel->Beep();
        return 1;
      }
      if (id == CmDeleteLine) {
        // The last line is the one being typed and has to exist, so it is emptied rather than
        // removed.
        if (caretLine == GetDocument()->GetLineCount() - 1) {
          GetDocument()->SetLine(caretLine, "");
          saved[0] = 0;
          caretColumn = 0;
          if (hWnd) InvalidateLines(caretLine, 1);
          return 1;
        }
        int result = TEditWin::Command(id, notifyCode);
        const char* text = GetDocument()->GetLinePtr(caretLine);
        // Another line now stands at the caret. With the old saved text, leaving it would write
        // the deleted line over it.
        snprintf(saved, sizeof saved, "%s", text ? text : "");
        return result;
      }
      return TEditWin::Command(id, notifyCode);
    case CmClearLine:
      // Going through Command again applies the lock and TTY checks of the delete commands.
      return Command(CmDeleteLine, notifyCode);
    case CmNewLine:
      if (tty || locked) return 1;
      return TEditWin::Command(id, notifyCode);
    case CmTypeChar:
      if (locked) return 1;
      if (tty) {
        if (channel) channel->TypeChar((char)notifyCode);
        return 1;
      }
      return TEditWin::Command(id, notifyCode);
    case CmTab:
      if (locked) return 1;
      return TEditWin::Command(id, notifyCode);
    case CmTtyBackspace:
      if (!locked && channel) channel->TypeChar(127);
      return 1;
    case CmSendCtrlE:
      if (!locked && channel) channel->TypeChar(5);
      return 1;
    case CmSendCtrlZ:
      if (!locked && channel) channel->TypeChar(26);
      return 1;
    case CmModeChange:
      ModeChange(notifyCode ? 1 : 0);
      return 1;
    case 380:
    case 460: {
      if (tty) {
        // What is typed lands in the output pane: its look-up.
        if (channel) channel->OutputDocumentation();
        return 1;
      }
      const int last = GetDocument()->GetLineCount() - 1;
      const char* text = GetDocument()->GetLinePtr(caretLine);
      if (caretLine == last && (!text || !*text)) {
        if (channel) channel->LookUpDocForInputLine();
        return 1;
      }
      break;
    }
    case CmRecallNext:
    case CmRecallPrevious:
      // A command-line element recalls its own commands, in TTY mode.
      if (channel && (channel->TargetType() == 10 || channel->TargetType() == 12)) {
        channel->SetSendMode(0);
        channel->SetAutoTty(1);
        // 14 and 16 are Ctrl+N and Ctrl+P, which command-line editors commonly take as next and
        // previous command.
        channel->SendChar(id == CmRecallNext ? 14 : 16);
        return 1;
      }
      break;
    case CmClearWindow:
      ClearDocument();
      saved[0] = 0;
      caretLine = caretColumn = 0;
      if (hWnd) InvalidateRect(hWnd, nullptr, TRUE);
      return 1;
  }
  if (tty && id >= CmScrollFirst && id <= CmScrollLast) {
    DoScrollCommand(id);
    return 1;
  }
  return TEditWin::Command(id, notifyCode);
}

int TCmdWin::ChannelWindowActive() {
  HWND window = owner ? owner->Handle() : nullptr;
  HWND client = window ? ::GetParent(window) : nullptr;
  // The owner's window is an MDI child, so its parent is the MDI client, which knows the active
  // child. Without a window the answer is 0.
  return client && (HWND)SendMessageA(client, WM_MDIGETACTIVE, 0, 0) == window;
}

void TCmdWin::ModeChange(int on) {
  const int was = tty;
  tty = on;
  ModifyFlags(VfTerminal, tty);
  const int locked = channel && channel->IsLocked();
  // A lock keeps the caret as the lock left it. The mode is given again
  // each time a target driver loads: a caret already as wanted is not made
  // again.
  const int caretShown = (flags & VfCaretShown) != 0;
  if (tty) {
    if (caretShown || was != tty) SetCaretVisible(0);
  } else if (!locked && (!caretShown || was != tty)) {
    SetCaretVisible(1);
  }
  // Caret and scroll position are touched only in the active channel window; a mode change in the
  // background leaves them alone.
  if (ChannelWindowActive()) {
    if (was && !tty && hasFocus && channel) channel->TerminalCaret(0);
    if (tty) {
      // TTY typing goes on at the end of the last line.
      const int last = std::max(GetDocument()->GetLineCount() - 1, 0);
      SetCaretPos(GetLineColumns(last), last);
      UpdateUndoState(-1, 1);
      ClearBlock(caretColumn, caretLine);
      if (hasFocus && channel) channel->TerminalCaret(1);
    } else {
      ScrollCaretIntoView();
    }
    POINT at;
    RECT area;
    // Windows asks for a new pointer shape only when the mouse moves, so one resting over the pane
    // is changed here.
    if (hWnd && GetCursorPos(&at) && GetWindowRect(hWnd, &area) && PtInRect(&area, at))
      SetCursor(LoadCursorA(nullptr, tty ? (LPCSTR)IDC_ARROW : (LPCSTR)IDC_IBEAM));
  }
  // Accelerators reads tty, so this has to come after the new mode is set.
  if (hasFocus && channel) channel->SetAccelerators(Accelerators());
  if (hWnd) InvalidateRect(hWnd, nullptr, TRUE);
}

void TCmdWin::LineChanged(int column, int line, const char* text) {
  TEditWin::LineChanged(column, line, text);
  fillFrom = -1;
  // filling keeps a change made by the completion itself from starting another. Hidden input is
  // left out because its line holds stars, not text to match.
  if (filling || !channel || !channel->AutoFill() || hidden || tty) return;
  TCmdHistory::Options options;
  options.isConfirmation = ConfirmationOf;
  options.context = channel;
  std::string rest = TCmdHistory::Completion(GetDocument(), line, text, options);
  if (rest.empty()) return;
  std::string filled = std::string(text ? text : "") + rest;
  if (filled.size() > 1999) return;
  filling = 1;
  GetDocument()->SetLine(line, filled.c_str());
  const int from = (int)strlen(text ? text : "");
  const int to = (int)filled.size();
  // The completion is selected with the caret at its end.
  SetBlock(from, line, 1);
  SetCaretPos(to, line);
  SetBlock(to, line, 0);
  if (hWnd) InvalidateLines(line, 1);
  // Set last, because a LineChanged caused by the SetLine above would reset it to -1.
  fillFrom = from;
  filling = 0;
}

void TCmdWin::CaretLineChanged(int oldColumn, int oldLine, int column, int line) {
  TQvDocument* doc = GetDocument();
  {
    TDocLock lock(doc);
    // A completion is dropped when its line is left.
    if (fillFrom >= 0 && oldLine == doc->GetLineCount() - 1) {
      const char* text = doc->GetLinePtr(oldLine);
      if (text && (size_t)fillFrom < strlen(text)) {
        std::string cut(text, fillFrom);
        doc->SetLine(oldLine, cut.c_str());
      }
      fillFrom = -1;
    }
    const char* old = doc->GetLinePtr(oldLine);
    // An edited history line that was not sent gets its text back.
    if (old && oldLine < doc->GetLineCount() - 1 && !justEntered && strcmp(old, saved) != 0) {
      doc->SetLine(oldLine, saved);
      doc->SetLineFlags(oldLine, 0);
      if (hWnd) InvalidateLines(oldLine, 1);
    }
    const char* now = doc->GetLinePtr(line);
    snprintf(saved, sizeof saved, "%s", now ? now : "");
  }
  // The exemption for a sent line holds for one caret move only.
  justEntered = 0;
  TEditWin::CaretLineChanged(oldColumn, oldLine, column, line);
}

int TCmdWin::Other(TMsg& msg) {
  if (msg.message == WM_MOUSEACTIVATE) {
    msg.result = PaneMouseActivation();
    return 1;
  }
  return TEditWin::Other(msg);
}
