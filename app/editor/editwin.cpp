// The edit view: keys, typing, line editing, blocks and the caret.
#include "editwin.h"

#include <stdio.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "docwin.h"
#include "msgdlg.h"
#include "dociter.h"
#include "edithooks.h"
#include "filedlg.h"
#include "senselist.h"
#include "squaretext.h"
#include "tabline.h"

TViewState InitialViewState = {0, 0, 0, 0, 0, 0, 0, 0};

namespace {

void Beep() { MessageBeep(MB_OK); }

std::string Blanks(int n) { return n > 0 ? std::string((size_t)n, ' ') : std::string(); }

int LineLimit() {
  int size = ViewOptions.lineSize;
  return size > 0 && size < TTabLine::MaxColumns ? size : TTabLine::MaxColumns;
}

// The display width of a text.
int WidthOf(const std::string& text) {
  TTabLine tab;
  tab.Assign(text.c_str());
  return tab.Columns();
}

// A line of the document as the editor sees it.
struct TLineAt {
  TTabLine tab;
  std::string text;
  TLineAt(TDocument* document, int line) {
    tab.Load(document, line);
    text = tab.Text();
  }
  int Columns() const { return tab.Columns(); }
  // The index of the character at a column inside the text.
  int Index(int column) const { return column < Columns() ? tab.ColumnToChar(column) : (int)text.size(); }
  // Blanks for the part of a tab gap left of the column (0 elsewhere).
  int GapBefore(int column) const {
    if (column >= Columns()) return 0;
    int index = tab.ColumnToChar(column);
    return text[index] == '\t' ? column - tab.CharToColumn(index) : 0;
  }
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

TEditWin::TEditWin(TMdiWin* owner, const char* name)
    : TViewWin(owner, name), caretX(0), caretY(0), checkedLine(-1), waitingLine(-1), senseList(nullptr), caretCreated(0) {
  lastSent[0] = 0;
  flags = VfEditable | VfMultiLine | VfUndo | VfIndent | VfCaretShown;
  syntaxCheck = 1;
  wca.nId = ViewId;
  anchorColumn = InitialViewState.anchorColumn;
  anchorLine = InitialViewState.anchorLine;
  endColumn = InitialViewState.endColumn;
  endLine = InitialViewState.endLine;
}

TEditWin::~TEditWin() { CloseSenseList(); }

int TEditWin::Create() {
  if (!TViewWin::Create()) return 0;
  if (!owner || !owner->ViewFocusHeld()) SetFocus();
  return 1;
}

void TEditWin::SetLastTransmitted(const char* text) {
  snprintf(lastSent, sizeof lastSent, "%s", text ? text : "");
}

// ------------------------------------------------------------ keys

int TEditWin::KeyCommand(int virtualKey, int ctrl, int shift) {
  switch (virtualKey) {
    case VK_BACK: return ctrl ? CmDeleteWord : CmBackSpace;
    case VK_TAB: return ViewOptions.oldKeys ? (shift ? CmPrevEqual : CmNextEqual) : 0;
    case VK_RETURN: return CmNewLine;
    case VK_ESCAPE: return CmEscape;
    case VK_PRIOR: return ctrl ? 0 : 4110;
    case VK_NEXT: return ctrl ? (ViewOptions.oldKeys ? CmDeleteLine : 0) : 4111;
    case VK_END: return ctrl ? 4099 : 4097;
    case VK_HOME: return ctrl ? 4098 : 4096;
    case VK_LEFT: return ctrl ? (ViewOptions.oldKeys ? 4096 : 4104) : 4102;
    case VK_RIGHT: return ctrl ? (ViewOptions.oldKeys ? 4097 : 4105) : 4103;
    case VK_UP: return ctrl ? 4108 : 4106;
    case VK_DOWN: return ctrl ? 4109 : 4107;
    case VK_DELETE: return CmDelete;
    default: return TViewWin::KeyCommand(virtualKey, ctrl, shift) == CmInsertToggle ? CmInsertToggle : 0;
  }
}

int TEditWin::Key(TMsg& msg) {
  if (msg.message == WM_CHAR) {
    int c = (unsigned char)msg.wParam;
    if (c == '\t' || (c >= 32 && c != 127)) {
      Command(CmTypeChar, (unsigned)c);
      return 1;
    }
    return 0;
  }
  if (msg.message != WM_KEYDOWN) return 0;
  int ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
  int key = (int)msg.wParam;
  if (senseList) {
    if (key == VK_RETURN) {
      senseList->Accept();
      return 1;
    }
    if (key == VK_ESCAPE) {
      CloseSenseList();
      return 1;
    }
    if (key == VK_PRIOR || key == VK_NEXT || key == VK_END || key == VK_HOME || key == VK_UP || key == VK_DOWN) {
      if (senseList->ListBox()) SendMessageA(senseList->ListBox(), WM_KEYDOWN, msg.wParam, msg.lParam);
      return 1;
    }
  }
  int id = KeyCommand(key, ctrl, shift);
  if (id == CmEscape) {
    if (!shift && owner && owner->Handle()) owner->SendCmd(CmEscape);
    return 1;
  }
  if (id >= 4096 && id <= 4127) return CaretCommand(id, shift), 1;
  if (id) return Command(id, 0), 1;
  if (key == VK_TAB) return 0;  // the character follows
  return RunUserButtonHotKey(key, shift, ctrl, GetKeyState(VK_MENU) < 0);
}

int TEditWin::Command(int id, unsigned notifyCode) {
  switch (id) {
    case 66: case 67: case 68: case 274: case 278: case 280: case 282: case 296: case 308: case 310: case 320:
    case 346: case 429: case 1370: {
      HWND frameWnd = FrameWindow();
      if (frameWnd) SendMessageA(frameWnd, WM_COMMAND, MAKEWPARAM(id, notifyCode), 0);
      return 1;
    }
    case 330:
      if (owner && owner->Handle()) owner->SendCmd(330, notifyCode);
      return 1;
    case 378:
    case 463: TEditHooks::Call(TEditHooks::CommandForm, this, caretLine, 0); return 1;
    case 380:
    case 460: TEditHooks::Call(TEditHooks::Documentation, this, blockActive, 0); return 1;
    case 710: {
      // Help on the text where the caret is: the pointer goes there and the
      // topic of the text window opens (or the missing help file is told).
      POINT at = {144, LineToY(caretLine) + 4};
      if (hWnd) ClientToScreen(hWnd, &at);
      SetCursorPos(at.x, at.y);
      Help(710, HELP_CONTEXT);
      return 1;
    }
    case CmInsertToggle: InsertMode = !InsertMode; return 1;
    case CmDelete: DeleteChar(0, 1); return 1;
    case CmBackSpace: DeleteChar(1, 1); return 1;
    case CmNewLine: NewLine(1); return 1;
    case CmTypeChar:
      if ((int)notifyCode == '\t') return Command(CmTab, 0);
      TypeChar((int)notifyCode);
      return 1;
    case CmTab:
      if (!ViewOptions.oldKeys) TypeChar('\t');
      return 1;
    case CmDeleteLine: DeleteLine(); return 1;
    case CmOpenLineBelow: OpenLineBelow(); return 1;
    case CmDeleteWord: DeleteWord(); return 1;
    case CmInsertTime: InsertTime(); return 1;
    case CmInsertDate: InsertDate(); return 1;
    default: break;
  }
  if (id >= 8192 && id <= 8447) {
    if (owner && owner->Handle()) owner->SendCmd(id, notifyCode);
    return 1;
  }
  if (id >= 4096 && id <= 4127) {
    CaretCommand(id, notifyCode & 1);
    return 1;
  }
  return TViewWin::Command(id, notifyCode);
}

// ------------------------------------------------------------ caret

int TEditWin::CaretCommand(int id, int shift) {
  if (hWnd) ::KillTimer(hWnd, TimerCompletion);
  HideSenseList();
  scrollCommand = 1;
  // The caret moves where the command says, not where a scroll pulls it.
  int savedCaretScrolling = caretScrolling;
  caretScrolling = 1;
  int wasActive = blockActive;
  int oldColumn = caretColumn, oldLine = caretLine;
  int oldAnchorColumn = anchorColumn, oldAnchorLine = anchorLine, oldEndColumn = endColumn, oldEndLine = endLine;
  TLineAt here(document, caretLine);
  int clamped = caretColumn < here.Columns() ? caretColumn : here.Columns();
  int restart = !(caretLine == endLine && (caretColumn == endColumn || clamped == endColumn));
  int column = caretColumn, line = caretLine;
  int last = GetLineCount() - 1;
  switch (id) {
    case 4096:
      column = 0;
      HScroll(SkStart, 0);
      break;
    case 4098:
      line = 0;
      column = 0;
      VScroll(SkStart, 0);
      HScroll(SkStart, 0);
      break;
    case 4097: column = here.Columns(); break;
    case 4099: {
      line = last;
      VScroll(SkEnd, 0);
      TLineAt end(document, line);
      column = end.Columns();
      break;
    }
    case 4102:
      if (column > 0) {
        --column;
        if (!ViewOptions.caretInTabs && column < here.Columns()) column = here.tab.SnapColumnLeft(column);
      }
      break;
    case 4103:
      if (column < LineLimit()) {
        ++column;
        if (!ViewOptions.caretInTabs && column < here.Columns() && here.GapBefore(column))
          column = here.tab.SnapColumnRight(column);
      }
      break;
    case 4104: {
      if (column == 0) {
        if (line > 0) {
          --line;
          column = TLineAt(document, line).Columns();
        }
        break;
      }
      const char* e = here.tab.Expanded();
      int c = column < here.Columns() ? column : here.Columns();
      while (c > 0 && IsWordSeparator(e[c - 1])) --c;
      while (c > 0 && !IsWordSeparator(e[c - 1])) --c;
      column = c;
      break;
    }
    case 4105: {
      if (column >= here.Columns()) {
        if (line < last) {
          ++line;
          column = 0;
        }
        break;
      }
      const char* e = here.tab.Expanded();
      int c = column, n = here.Columns();
      while (c < n && !IsWordSeparator(e[c])) ++c;
      while (c < n && IsWordSeparator(e[c])) ++c;
      column = c;
      break;
    }
    case 4106:
      if (line > 0) --line;
      break;
    case 4107:
      if (line < last) ++line;
      break;
    case 4108:
    case 4109:
      caretScrolling = savedCaretScrolling;
      VScroll(id == 4108 ? SkLineBack : SkLineForward, 0);
      scrollCommand = 0;
      return 1;
    case 4110:
    case 4111: {
      int step = linesPerPage - 1 > 0 ? linesPerPage - 1 : 1;
      line = id == 4110 ? line - step : line + step;
      if (line < 0) line = 0;
      if (line > last) line = last;
      VScroll(id == 4110 ? SkPageBack : SkPageForward, 0);
      break;
    }
    case CmPrevEqual: {
      const char* e = here.tab.Expanded();
      int c = column < here.Columns() ? column : here.Columns();
      if (c > 0 && e[c - 1] == '=') --c;
      while (c > 0 && e[c - 1] != '=') --c;
      column = c;
      break;
    }
    case CmNextEqual: {
      const char* e = here.tab.Expanded();
      int c = column, n = here.Columns();
      while (c < n && e[c] != '=' && e[c] != ';') ++c;
      column = c < n && e[c] == '=' ? c + 1 : c;
      break;
    }
    default: break;
  }
  SetCaretPos(column, line);
  ScrollCaretIntoView(0);
  caretScrolling = savedCaretScrolling;
  if (shift) {
    ExtendBlock(oldColumn, oldLine, restart);
  } else if (ViewOptions.blockType != 0 || completionBlock) {
    if (blockActive) {
      ClearBlock(caretColumn, caretLine);
    } else {
      anchorColumn = endColumn = caretColumn;
      anchorLine = endLine = caretLine;
    }
  }
  PushMoveUndo(oldColumn, oldLine, oldAnchorColumn, oldAnchorLine, oldEndColumn, oldEndLine,
               wasActive && !blockActive);
  scrollCommand = 0;
  return 1;
}

void TEditWin::PlaceCaret(int create) {
  if (!hWnd) return;
  caretX = ColumnToX(caretColumn);
  caretY = LineToY(caretLine);
  if (!hasFocus || !(flags & VfCaretShown)) {
    if (caretCreated) {
      DestroyCaret();
      caretCreated = 0;
    }
    return;
  }
  if (create || !caretCreated) {
    if (caretCreated) DestroyCaret();
    int width = 2, height = lineHeight, y = caretY;
    if (ViewOptions.horCaret) {
      TLineAt here(document, caretLine);
      bool offStart = caretColumn >= here.Columns() || here.GapBefore(caretColumn);
      width = charWidth;
      height = ViewOptions.dynCaret && offStart ? 4 : 2;
      y = caretY + lineHeight - height;
    }
    CreateCaret(hWnd, nullptr, width, height);
    caretCreated = 1;
    ::SetCaretPos(caretX, y);
    ShowCaret(hWnd);
    return;
  }
  int y = caretY;
  if (ViewOptions.horCaret) y = caretY + lineHeight - 2;
  ::SetCaretPos(caretX, y);
}

void TEditWin::CaretOff() {
  if (caretCreated && hWnd) HideCaret(hWnd);
}

void TEditWin::CaretOn() {
  if (caretCreated && hWnd) ShowCaret(hWnd);
}

int TEditWin::CaretMoved() {
  // A laying caret changes its height off a character start.
  PlaceCaret(ViewOptions.horCaret && ViewOptions.dynCaret);
  ShowCaretPosition();
  return 1;
}

void TEditWin::ShowCaretPosition() {
  if (!hasFocus) return;
  int shown = (flags & VfCaretShown) != 0;
  TEditHooks::Call(TEditHooks::CaretItem, this, shown ? caretColumn + 1 : 0, shown ? caretLine + 1 : 0);
}

int TEditWin::IsCaretHidden() { return !(flags & VfCaretShown); }

void TEditWin::KeepCaretInView() {
  if (!(flags & VfCaretShown) || caretScrolling) return;
  int column = caretColumn, line = caretLine;
  int visible = VisibleColumns();
  if (column < leftColumn) column = leftColumn;
  if (visible > 0 && column > leftColumn + visible - 1) column = leftColumn + visible - 1;
  if (line < topLine) line = topLine;
  if (line > topLine + linesPerPage - 1) line = topLine + linesPerPage - 1;
  if (line > GetLineCount() - 1) line = GetLineCount() - 1;
  if (line < 0) line = 0;
  if (column == caretColumn && line == caretLine) return;
  int oldColumn = caretColumn, oldLine = caretLine;
  int oldAnchorColumn = anchorColumn, oldAnchorLine = anchorLine, oldEndColumn = endColumn, oldEndLine = endLine;
  SetCaretPos(column, line);
  if (ViewOptions.blockType != 0 && GetKeyState(VK_SHIFT) >= 0) ClearBlock(column, line);
  if (flags & VfUndo) PushMoveUndo(oldColumn, oldLine, oldAnchorColumn, oldAnchorLine, oldEndColumn, oldEndLine, 0);
}

void TEditWin::SetMouseCursor() {
  if ((editLock & 3) == 2)
    SetCursor(LoadSendCursor());
  else if (editLock & 4)
    SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_ARROW));
  else
    SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_IBEAM));
}

void TEditWin::CaretLineChanged(int, int, int, int) {}

int TEditWin::GetEditLock() { return editLock; }

void TEditWin::PushMoveUndo(int oldColumn, int oldLine, int oldAnchorColumn, int oldAnchorLine, int oldEndColumn,
                            int oldEndLine, int type) {
  if (!(flags & VfUndo)) return;
  TUndoMove* record = new (std::nothrow) TUndoMove("Move");
  if (!record) {
    ShowMemoryFull();
    return;
  }
  record->SetBefore(TUndoPlace{oldColumn, oldLine, oldAnchorColumn, oldAnchorLine, oldEndColumn, oldEndLine});
  PushUndo(record, type);
}

void TEditWin::RecordLine(const char* name, const TUndoPlace& before, int line, const std::string& old,
                          const std::string& now, int type) {
  if (!(flags & VfUndo) || old == now) return;
  TUndoLine* record = new (std::nothrow) TUndoLine(name, line, old.c_str(), now.c_str());
  if (!record) {
    ShowMemoryFull();
    return;
  }
  record->SetBefore(before);
  PushUndo(record, type);
}

void TEditWin::RecordSquare(const char* name, const TUndoPlace& before, int left, int first,
                            std::vector<std::string> lines, int lineCount, int type) {
  if (!(flags & VfUndo)) return;
  TUndoSquare* record = new (std::nothrow) TUndoSquare(name, left, first, std::move(lines), lineCount);
  if (!record) {
    ShowMemoryFull();
    return;
  }
  record->SetBefore(before);
  PushUndo(record, type);
}

void TEditWin::RecordRange(TUndoRange* record, const TUndoPlace& before, int type) {
  if (!record) {
    ShowMemoryFull();
    return;
  }
  if (!(flags & VfUndo)) {
    delete record;
    return;
  }
  TTabLine tab;
  record->startNow = tab.Load(document, record->startLine).Text();
  record->SetBefore(before);
  PushUndo(record, type);
}

const char* TEditWin::GetActionWord() { return "Insert"; }

void TEditWin::HideSenseList() { CloseSenseList(); }

void TEditWin::RecreateCaret() {
  if (caretCreated && hWnd) {
    DestroyCaret();
    caretCreated = 0;
  }
  PlaceCaret(1);
}

int TEditWin::GetSearchPos(POINT* position) {
  if (position) {
    position->x = caretColumn;
    position->y = caretLine;
  }
  return 1;
}

int TEditWin::IsCompletable() { return IsCompletableLine(caretLine, nullptr, 0); }

int TEditWin::CanModifyBlock() {
  if (!blockActive || !(flags & VfEditable)) return 0;
  int lock = editLock & 3;
  if (editLock & 4) return 0;
  if (lock == 0) return 1;
  return lock == 1 && anchorLine == endLine;
}

char* TEditWin::GetBlockText(int* length) { return TViewWin::GetBlockText(length); }

void TEditWin::ResetScroll() {
  const TViewState& state = InitialViewState;
  if (state.caretLine >= 0 && state.caretLine < GetLineCount()) {
    caretColumn = state.caretColumn;
    caretLine = state.caretLine;
    anchorColumn = state.anchorColumn;
    anchorLine = state.anchorLine < GetLineCount() ? state.anchorLine : caretLine;
    endColumn = state.endColumn;
    endLine = state.endLine < GetLineCount() ? state.endLine : caretLine;
  } else {
    caretColumn = caretLine = anchorColumn = anchorLine = endColumn = endLine = 0;
  }
  blockActive = IsBlockActive(anchorColumn, anchorLine, endColumn, endLine);
  FireEditCommands();
  RelayoutWindow();
  leftColumn = state.leftColumn < maxLeftColumn ? state.leftColumn : maxLeftColumn;
  topLine = state.topLine < maxTopLine ? state.topLine : maxTopLine;
  if (leftColumn < 0) leftColumn = 0;
  if (topLine < 0) topLine = 0;
  if (hasFocus) UpdateScrollBars();
  PlaceCaret(0);
  ScrollCaretIntoView(0);
  if (hWnd) Invalidate();
}

// ------------------------------------------------------------ focus, mouse, timers

int TEditWin::IntoFocus(TWin* previous) {
  TViewWin::IntoFocus(previous);
  PlaceCaret(1);
  ShowCaretPosition();
  return 0;
}

int TEditWin::OutofFocus(TWin* next) {
  // The list stays while the focus goes to it or to its list box.
  HWND to = next ? next->Handle() : GetFocus();
  if (!senseList || (to != senseList->Handle() && to != senseList->ListBox())) CloseSenseList();
  TViewWin::OutofFocus(next);
  if (caretCreated) {
    DestroyCaret();
    caretCreated = 0;
  }
  return 0;
}

int TEditWin::Mouse(unsigned message, TPoint p, unsigned keys) {
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN) HideSenseList();
  return TViewWin::Mouse(message, p, keys);
}

int TEditWin::Timer(int id) {
  if (id == TimerCompletion) {
    ::KillTimer(hWnd, TimerCompletion);
    if (waitingLine >= 0) UpdateCompletion(waitingLine);
    return 1;
  }
  return TViewWin::Timer(id);
}

int TEditWin::Other(TMsg& msg) {
  if (msg.message == (UINT)MsgLineChecked) {
    int line = (int)msg.wParam;
    if (line != checkedLine || line < 0) return 1;
    checkedLine = -1;
    if (line == waitingLine || senseList) {
      if (hWnd) ::KillTimer(hWnd, TimerCompletion);
      UpdateCompletion(line);
    } else if (ViewOptions.autoList) {
      if (IsCompletableLine(line, nullptr, 1)) {
        waitingLine = line;
        if (hWnd) ::SetTimer(hWnd, TimerCompletion, 700, nullptr);
      } else {
        CloseSenseList();
      }
    }
    return 1;
  }
  return TViewWin::Other(msg);
}

void TEditWin::RequestCompletion() {
  checkedLine = caretLine;
  waitingLine = caretLine;
  TEditHooks::Call(TEditHooks::LineEdited, this, caretLine, 1);
}

// ------------------------------------------------------------ completion list

int TEditWin::IsCompletableLine(int line, std::string* code, int needText) {
  if (code) code->clear();
  int channel = owner ? owner->ChannelNumber() : 0;
  if (!TEditHooks::HasCommandList(channel)) return 0;
  if (line < 0 || line >= GetLineCount() || line != caretLine) return 0;
  TLineAt here(document, line);
  if (needText && here.text.empty()) return 0;
  size_t start = 0;
  while (start < here.text.size() && IsBlank(here.text[start])) ++start;
  std::string typed = GetMmlCommandCode(here.text.c_str() + start);
  for (char c : typed)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '_')) return 0;
  int from = start < here.text.size() ? here.tab.CharToColumn((int)start) : here.Columns();
  int at = caretColumn - from, length = (int)typed.size();
  size_t after = start + typed.size();
  bool onBlank = at == length + 1 && after < here.text.size() && here.text[after] == ' ';
  if (at != length && !onBlank) return 0;
  if (code) *code = typed;
  return 1;
}

void TEditWin::UpdateCompletion(int line) {
  std::string typed;
  if (IsCompletableLine(line, &typed, 0))
    ShowSenseList(owner ? owner->ChannelNumber() : 0, typed.c_str());
  else
    CloseSenseList();
}

POINT TEditWin::PlaceSenseList() {
  POINT at = {ColumnToX(caretColumn) - 20, LineToY(caretLine) + lineHeight + 2};
  if (hWnd) {
    POINT origin = {0, 0};
    ClientToScreen(hWnd, &origin);
    at.x += origin.x;
    at.y += origin.y;
  }
  RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  bool tip = toolTip && IsWindowVisible(toolTip);
  if (at.y + TSenseList::Height > work.bottom || tip) at.y -= lineHeight + TSenseList::Height + 2;
  if (at.x > work.right - TSenseList::Width) at.x = work.right - TSenseList::Width;
  if (at.x < 0) at.x = 0;
  return at;
}

void TEditWin::ShowSenseList(int channel, const char* typed) {
  POINT at = PlaceSenseList();
  if (senseList) {
    senseList->MoveTo(at.x, at.y);
  } else {
    senseList = new TSenseList(this, channel, at.x, at.y);
    if (!senseList->ShowSized()) {
      CloseSenseList();
      return;
    }
  }
  senseList->SelectMatching(typed);
}

void TEditWin::CloseSenseList() {
  TSenseList* list = senseList;
  if (!list) return;
  senseList = nullptr;
  if (list->Handle())
    DestroyWindow(list->Handle());
  else
    delete list;
}

void TEditWin::SenseListGone(TSenseList* list) {
  if (senseList == list) senseList = nullptr;
}

void TEditWin::CompleteWith(const char* text) {
  ClearBlock(caretColumn, caretLine);
  if (text && !strchr(text, ';')) {
    // A bare command code takes the place of the typed one; what follows
    // it on the line (parameters, comment) stays.
    TLineAt here(document, caretLine);
    size_t start = 0;
    while (start < here.text.size() && IsBlank(here.text[start])) ++start;
    size_t typed = GetMmlCommandCode(here.text.c_str() + start).size();
    std::string head = here.text.substr(0, start) + text;
    std::string line = head + here.text.substr(start + typed);
    if (line.size() >= TTabLine::Size)
      Beep();
    else
      ReplaceWithUndo(here.text, line, WidthOf(head));
  } else {
    CompleteLine(text, 0);
  }
  CloseSenseList();
  if (hWnd && GetFocus() != hWnd) SetFocus();
}

void TEditWin::CompleteLine(const char* text, int caretAtStart) {
  if (!text) return;
  TLineAt here(document, caretLine);
  std::string old = here.text;
  std::string line = SplitMmlCommand(old.c_str(), text);
  int column = caretAtStart ? 0 : WidthOf(line);
  ReplaceWithUndo(old, line, column);
}

// The caret line becomes text (when it differs, as one undo step
// "Replace"); the caret goes to the column.
void TEditWin::ReplaceWithUndo(const std::string& old, const std::string& line, int column) {
  if (line != old) {
    const TUndoPlace before = UndoPlace();
    if (ReplaceLine(caretLine, line.c_str())) {
      SetCaretPos(column, caretLine);
      TUndoLine* record = new TUndoLine("Replace", caretLine, old.c_str(), line.c_str());
      record->SetBefore(before);
      PushUndo(record);
      SetModified(1);
    }
  }
  SetCaretPos(column, caretLine);
  ScrollCaretIntoView(0);
}

// ------------------------------------------------------------ editing

int TEditWin::ReplaceLine(int line, const char* text) {
  int ok;
  {
    TDocLock lock(document);
    ok = document->SetLine(line, text);
    if (ok) document->SetLineFlags(line, 0);
  }
  if (ok) {
    NotifyLinesChanged(line, 1);
    DrawLineNow(line);
  }
  return ok;
}

void TEditWin::LineChanged(int, int line, const char* text) {
  if (hWnd) ::KillTimer(hWnd, TimerCompletion);
  bool blank = true;
  for (const char* p = text; p && *p; ++p)
    if (!IsBlank(*p)) blank = false;
  if (blank) return;
  checkedLine = line;
  waitingLine = -1;
  TEditHooks::Call(TEditHooks::LineEdited, this, line, 0);
}

int TEditWin::TypeChar(int character) {
  if (editLock != 0 && editLock != 1) {
    Beep();
    return 1;
  }
  if (character == '\t' && blockActive && anchorLine != endLine) {
    ShiftBlock(GetKeyState(VK_SHIFT) < 0 ? -1 : 1);
    return 1;
  }
  if ((character < 32 && character != '\t') || character == 127) return 0;
  int insert = InsertMode;
  int joined = 2;
  if ((ViewOptions.blockType == 2 || completionBlock) && blockActive && CanModifyBlock()) {
    int wasCompletion = completionBlock;
    if (!DeleteBlockForTyping()) return 1;
    joined = 1;
    if (!wasCompletion) insert = 1;
  }
  const TUndoPlace place = UndoPlace();
  TLineAt here(document, caretLine);
  int column = caretColumn;
  std::string before, after;
  if (column < here.Columns()) {
    int index = here.Index(column);
    before = here.text.substr(0, (size_t)index) + Blanks(here.GapBefore(column));
    after = insert ? here.text.substr((size_t)index) : here.text.substr((size_t)index + 1);
  } else {
    before = here.text + Blanks(column - here.Columns());
  }
  std::string line = before + (char)character + after;
  int newColumn = character == '\t' ? (column / TTabLine::TabSize + 1) * TTabLine::TabSize : column + 1;
  if (line.size() >= TTabLine::Size || WidthOf(line) > LineLimit()) {
    Beep();
    return 1;
  }
  int oldWidth = here.Columns();
  if (!ReplaceLine(caretLine, line.c_str())) {
    Beep();
    return 1;
  }
  int advance = newColumn - column;
  SetCaretPos(newColumn, caretLine);
  if (ViewOptions.blockType != 0) {
    ClearBlock(newColumn, caretLine);
  } else if (WidthOf(line) != oldWidth) {
    if (anchorLine == caretLine && anchorColumn > column) anchorColumn += advance;
    if (endLine == caretLine && endColumn > column) endColumn += advance;
  }
  if (WidthOf(line) != oldWidth) AdjustBookmarks(caretLine, 0, column, WidthOf(line) - oldWidth);
  RecordLine(GetActionWord(), place, caretLine, here.text, line, joined);
  LineChanged(newColumn, caretLine, line.c_str());
  SetModified(1);
  DrawLineNow(caretLine);
  ScrollCaretIntoView(0);
  return 1;
}

int TEditWin::DeleteChar(int backspace, int recordUndo) {
  if (!backspace) HideSenseList();
  if (editLock != 0 && editLock != 1) {
    Beep();
    return 1;
  }
  int joined = 2;
  if (recordUndo && blockActive && CanModifyBlock()) {
    if (ViewOptions.blockType == 2) {
      int wasCompletion = completionBlock;
      DeleteBlockForTyping();
      if (!wasCompletion) return 1;
      joined = 1;
    } else if (completionBlock) {
      DeleteBlockForTyping();
      joined = 1;
    }
  }
  const char* name = backspace ? "BackSpace" : "Delete";
  const TUndoPlace place = UndoPlace();
  TLineAt here(document, caretLine);
  int column = caretColumn, line = caretLine;
  if (backspace) {
    if (column > 0) {
      int left = column - 1;
      if (left < here.Columns()) left = here.tab.SnapColumnLeft(left);
      if (left >= here.Columns()) {
        SetCaretPos(left, line);
        if (ViewOptions.blockType != 0) ClearBlock(left, line);
        ScrollCaretIntoView(0);
        return 1;
      }
      int index = here.Index(left);
      std::string text = here.text;
      text.erase((size_t)index, 1);
      if (!ReplaceLine(line, text.c_str())) return 1;
      SetCaretPos(left, line);
      if (ViewOptions.blockType != 0) ClearBlock(left, line);
      ScrollCaretIntoView(0);
      AdjustBookmarks(line, 0, left, WidthOf(text) - here.Columns());
      RecordLine(name, place, line, here.text, text, joined);
      LineChanged(left, line, text.c_str());
      SetModified(1);
      return 1;
    }
    if (line == 0 || !(flags & VfMultiLine) || editLock == 1) return 0;
    TLineAt previous(document, line - 1);
    SetCaretPos(previous.Columns(), line - 1);
    return JoinNext(0, name, place, joined);
  }
  if (column < here.Columns()) {
    int index = here.Index(column);
    std::string text = here.text.substr(0, (size_t)index) + Blanks(here.GapBefore(column)) +
                       here.text.substr((size_t)index + 1);
    if (text.size() > TTabLine::Size || WidthOf(text) >= TTabLine::Size) {
      Beep();
      return 1;
    }
    if (!ReplaceLine(line, text.c_str())) return 1;
    SetCaretPos(column, line);
    if (ViewOptions.blockType != 0) ClearBlock(column, line);
    ScrollCaretIntoView(0);
    AdjustBookmarks(line, 0, column, WidthOf(text) - here.Columns());
    RecordLine(name, place, line, here.text, text, joined);
    LineChanged(column, line, text.c_str());
    checkedLine = -1;
    SetModified(1);
    return 1;
  }
  if (line >= GetLineCount() - 1 || !(flags & VfMultiLine) || editLock == 1) return 0;
  return JoinNext(0, name, place, joined);
}

// Joins the next line to the caret line at the caret; trim removes the
// next line's leading blanks and tabs.
int TEditWin::JoinNext(int trim, const char* name, const TUndoPlace& place, int type) {
  int line = caretLine, column = caretColumn;
  if (line >= GetLineCount() - 1) return 0;
  TLineAt here(document, line);
  TLineAt next(document, line + 1);
  std::string rest = next.text;
  if (trim) {
    size_t start = 0;
    while (start < rest.size() && IsBlank(rest[start])) ++start;
    rest.erase(0, start);
  }
  std::string text = here.text + Blanks(column - here.Columns()) + rest;
  if (text.size() >= TTabLine::Size || WidthOf(text) >= TTabLine::Size || WidthOf(text) > TTabLine::MaxColumns) {
    Beep();
    return 1;
  }
  {
    TDocLock lock(document);
    document->SetLine(line, text.c_str());
    document->SetLineFlags(line, 0);
    document->DeleteLines(line + 1, 1);
  }
  NotifyLinesDeleted(line + 1, 1);
  NotifyLinesChanged(line, 1);
  const int joinedAt = WidthOf(here.text + Blanks(column - here.Columns()));
  const int removed = (int)(next.text.size() - rest.size());
  AdjustBookmarks(line + 1, -1, 0, joinedAt - WidthOf(next.text.substr(0, (size_t)removed)));
  TUndoDelete* record = new (std::nothrow)
      TUndoDelete(name, column, line, WidthOf(next.text.substr(0, (size_t)removed)), line + 1);
  if (record) {
    record->text = "\r\n" + next.text.substr(0, (size_t)removed);
    record->startText = here.text;
    record->endText = next.text;
  }
  RelayoutWindow();
  InvalidateLines(line, GetLineCount() - line + 1);
  SetCaretPos(column, line);
  if (ViewOptions.blockType != 0) ClearBlock(column, line);
  ScrollCaretIntoView(0);
  RecordRange(record, place, type);
  LineChanged(column, line, text.c_str());
  SetModified(1);
  return 1;
}

int TEditWin::NewLine(int) {
  if (editLock != 0 || GetLineCount() >= TDocument::MaxLines) {
    Beep();
    return 1;
  }
  int joined = 2;
  if ((ViewOptions.blockType == 2 || completionBlock) && blockActive && CanModifyBlock()) {
    if (!DeleteBlockForTyping()) return 1;
    joined = 1;
  }
  const TUndoPlace place = UndoPlace();
  int line = caretLine, column = caretColumn;
  TLineAt here(document, line);
  int newColumn = 0;
  if (column == 0) {
    {
      TDocLock lock(document);
      if (!document->InsertLine(line, "")) {
        Beep();
        return 1;
      }
    }
    NotifyLinesInserted(line, 1);
  } else {
    int index = here.Index(column);
    if (here.GapBefore(column)) ++index;  // the tab stays with the first part
    std::string first = here.text.substr(0, (size_t)index);
    std::string second = here.text.substr((size_t)index);
    if (ViewOptions.indent && (flags & VfIndent)) {
      size_t n = 0;
      while (n < here.text.size() && IsBlank(here.text[n])) ++n;
      std::string prefix = here.text.substr(0, n);
      if ((size_t)index < n) prefix = prefix.substr(0, (size_t)index);
      second = prefix + second;
      newColumn = WidthOf(prefix);
    }
    {
      TDocLock lock(document);
      if (!document->InsertLine(line + 1, second.c_str())) {
        Beep();
        return 1;
      }
      document->SetLine(line, first.c_str());
      document->SetLineFlags(line, 0);
    }
    NotifyLinesInserted(line + 1, 1);
    NotifyLinesChanged(line, 1);
  }
  RelayoutWindow();
  InvalidateLines(line, GetLineCount() - line + 1);
  SetCaretPos(newColumn, line + 1);
  if (ViewOptions.blockType != 0) {
    ClearBlock(newColumn, line + 1);
  } else {
    if (anchorLine > line || (anchorLine == line && anchorColumn >= column)) ++anchorLine;
    if (endLine > line || (endLine == line && endColumn >= column)) ++endLine;
  }
  AdjustBookmarks(line, 1, column, newColumn - column);
  TUndoInsert* record = new (std::nothrow) TUndoInsert("New line", column, line, newColumn, line + 1);
  if (record) record->startText = here.text;
  RecordRange(record, place, joined);
  ScrollCaretIntoView(0);
  SetModified(1);
  return 1;
}

int TEditWin::OpenLineBelow() {
  if (editLock != 0 || GetLineCount() >= TDocument::MaxLines) {
    Beep();
    return 1;
  }
  int line = caretLine;
  const TUndoPlace place = UndoPlace();
  TLineAt here(document, line);
  {
    TDocLock lock(document);
    if (!document->InsertLine(line + 1, "")) {
      Beep();
      return 1;
    }
  }
  NotifyLinesInserted(line + 1, 1);
  AdjustBookmarks(line + 1, 1, 0, 0);
  TUndoInsert* record = new (std::nothrow) TUndoInsert("New line", here.Columns(), line, 0, line + 1);
  if (record) record->startText = here.text;
  RelayoutWindow();
  InvalidateLines(line + 1, GetLineCount() - line);
  if (ViewOptions.blockType != 0) {
    ClearBlock(caretColumn, caretLine);
  } else {
    if (anchorLine > line) ++anchorLine;
    if (endLine > line) ++endLine;
  }
  RecordRange(record, place, 2);
  SetModified(1);
  return 1;
}

int TEditWin::DeleteLine() {
  if (editLock != 0) {
    Beep();
    return 1;
  }
  int line = caretLine, last = GetLineCount() - 1;
  const TUndoPlace place = UndoPlace();
  if (line < last) {
    TLineAt gone(document, line);
    TLineAt next(document, line + 1);
    {
      TDocLock lock(document);
      document->DeleteLines(line, 1);
    }
    NotifyLinesDeleted(line, 1);
    RemoveBookmarks(line, 1);
    AdjustBookmarks(line, -1, 0, 0);
    TUndoDelete* record = new (std::nothrow) TUndoDelete("Delete", 0, line, 0, line + 1);
    if (record) {
      record->text = gone.text + "\r\n";
      record->startText = gone.text;
      record->endText = next.text;
    }
    SetCaretPos(0, line);
    RecordRange(record, place, 2);
    RelayoutWindow();
    InvalidateLines(line, GetLineCount() - line + 1);
    if (ViewOptions.blockType == 0) {
      if (anchorLine == line) anchorColumn = 0;
      else if (anchorLine > line) --anchorLine;
      if (endLine == line) endColumn = 0;
      else if (endLine > line) --endLine;
    }
  } else {
    TLineAt here(document, line);
    if (here.text.empty()) {
      if (caretColumn == 0 && !blockActive) return 1;
    } else {
      ReplaceLine(line, "");
      SetCaretPos(0, line);
      RecordLine("Delete", place, line, here.text, "", 2);
    }
  }
  SetCaretPos(0, line);
  if (ViewOptions.blockType != 0) ClearBlock(0, line);
  ScrollCaretIntoView(0);
  LineChanged(0, line, TLineAt(document, line).text.c_str());
  SetModified(1);
  return 1;
}

int TEditWin::DeleteWord() {
  if (ViewOptions.blockType != 0 && blockActive) ClearBlock(caretColumn, caretLine);
  TLineAt here(document, caretLine);
  int column = caretColumn, line = caretLine;
  if (column < here.Columns()) {
    const char* e = here.tab.Expanded();
    int n = here.Columns(), end = column;
    if (IsWordSeparator(e[end])) {
      ++end;
      while (end < n && e[end] == ' ') ++end;
    } else {
      while (end < n && !IsWordSeparator(e[end])) ++end;
      if (end < n && e[end] == ' ')
        while (end < n && e[end] == ' ') ++end;
    }
    int from = here.Index(column);
    int to = end < n ? here.Index(end) : (int)here.text.size();
    // The end inside a tab's gap takes the whole tab.
    if (end < n && here.GapBefore(end)) ++to;
    std::string text = here.text.substr(0, (size_t)from) + Blanks(here.GapBefore(column)) + here.text.substr((size_t)to);
    const TUndoPlace place = UndoPlace();
    if (!ReplaceLine(line, text.c_str())) return 1;
    SetCaretPos(column, line);
    ScrollCaretIntoView(0);
    AdjustBookmarks(line, 0, column, WidthOf(text) - here.Columns());
    RecordLine("Delete", place, line, here.text, text, 2);
    LineChanged(column, line, text.c_str());
    SetModified(1);
    return 1;
  }
  if (!(flags & VfMultiLine) || line >= GetLineCount() - 1) return 0;
  return JoinNext(1, "Delete", UndoPlace(), 2);
}

int TEditWin::InsertString(const char* text) {
  if (!text) return 0;
  if (ViewOptions.blockType != 0 && blockActive) ClearBlock(caretColumn, caretLine);
  TLineAt here(document, caretLine);
  int column = caretColumn;
  int index = here.Index(column);
  std::string before = column < here.Columns() ? here.text.substr(0, (size_t)index) + Blanks(here.GapBefore(column))
                                               : here.text + Blanks(column - here.Columns());
  std::string after = column < here.Columns() ? here.text.substr((size_t)index) : std::string();
  std::string line = before + text + after;
  if (line.size() >= TTabLine::Size) return 0;
  const TUndoPlace place = UndoPlace();
  if (!ReplaceLine(caretLine, line.c_str())) return 0;
  RecordLine("Insert", place, caretLine, here.text, line, 2);
  int newColumn = WidthOf(before + text);
  if (ViewOptions.blockType == 0) {
    int advance = newColumn - column;
    if (anchorLine == caretLine && anchorColumn > column) anchorColumn += advance;
    if (endLine == caretLine && endColumn > column) endColumn += advance;
  }
  SetCaretPos(newColumn, caretLine);
  ScrollCaretIntoView(0);
  LineChanged(newColumn, caretLine, line.c_str());
  SetModified(1);
  return 1;
}

int TEditWin::InsertTime() {
  char text[64] = "";
  GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, text, sizeof text);
  return InsertString(text);
}

int TEditWin::InsertDate() {
  char text[64] = "";
  GetDateFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, text, sizeof text);
  return InsertString(text);
}

// ------------------------------------------------------------ blocks

int TEditWin::DeleteBlockText(int recordUndo, const char* name, int type, int moveCaret) {
  if (!blockActive) return 0;
  POINT first, last;
  GetBlockRange(&first, &last);
  if (first.x > TTabLine::MaxColumns) first.x = TTabLine::MaxColumns;
  if (last.x > TTabLine::MaxColumns) last.x = TTabLine::MaxColumns;
  const TUndoPlace place = UndoPlace();
  const int lineCount = GetLineCount();
  if (SquareBlockMode) {
    std::vector<std::string> saved;
    {
      TDocLock lock(document);
      for (int line = first.y; line <= last.y && line < GetLineCount(); ++line) {
        TLineAt here(document, line);
        saved.push_back(here.text);
        if (first.x >= here.Columns()) continue;
        int from = here.Index(first.x);
        int to = last.x < here.Columns() ? here.Index(last.x) : (int)here.text.size();
        if (last.x < here.Columns() && here.GapBefore(last.x)) ++to;
        std::string text =
            here.text.substr(0, (size_t)from) + Blanks(here.GapBefore(first.x)) + here.text.substr((size_t)to);
        document->SetLine(line, text.c_str());
        document->SetLineFlags(line, 0);
        AdjustBookmarks(line, 0, first.x, -(last.x - first.x));
      }
    }
    NotifyLinesChanged(first.y, last.y - first.y + 1);
    InvalidateLines(first.y, last.y - first.y + 1);
    if (moveCaret) SetCaretPos(first.x, first.y);
    ClearBlock(first.x, first.y);
    ScrollCaretIntoView(0);
    if (recordUndo) RecordSquare(name, place, first.x, first.y, std::move(saved), lineCount, type);
    SetModified(1);
    return 1;
  }
  int length = 0;
  char* blockText = recordUndo && last.y > first.y ? TViewWin::GetBlockText(&length) : nullptr;
  TLineAt head(document, first.y);
  TLineAt tail(document, last.y);
  std::string start = first.x < head.Columns() ? head.text.substr(0, (size_t)head.Index(first.x)) +
                                                     Blanks(head.GapBefore(first.x))
                                               : head.text + Blanks(first.x - head.Columns());
  std::string end = last.x < tail.Columns() ? tail.text.substr((size_t)tail.Index(last.x)) : std::string();
  if (last.x < tail.Columns() && tail.GapBefore(last.x)) end = Blanks(tail.tab.CharToColumn(tail.Index(last.x) + 1) - last.x) + end.substr(1);
  std::string text = start + end;
  if (text.size() >= TTabLine::Size) text.resize(TTabLine::Size - 1);
  {
    TDocLock lock(document);
    document->SetLine(first.y, text.c_str());
    document->SetLineFlags(first.y, 0);
    if (last.y > first.y) document->DeleteLines(first.y + 1, last.y - first.y);
  }
  if (last.y > first.y) {
    NotifyLinesDeleted(first.y + 1, last.y - first.y);
    RemoveBookmarks(first.y + 1, last.y - first.y);
    AdjustBookmarks(last.y, -(last.y - first.y), 0, 0);
  } else {
    AdjustBookmarks(first.y, 0, first.x, -(last.x - first.x));
  }
  NotifyLinesChanged(first.y, 1);
  RelayoutWindow();
  InvalidateLines(first.y, GetLineCount() - first.y + 1);
  if (moveCaret) SetCaretPos(first.x, first.y);
  ClearBlock(first.x, first.y);
  ScrollCaretIntoView(0);
  if (recordUndo) {
    if (last.y == first.y) {
      RecordLine(name, place, first.y, head.text, text, type);
    } else {
      TUndoDelete* record = new (std::nothrow) TUndoDelete(name, first.x, first.y, last.x, last.y);
      if (record) {
        record->text = blockText ? blockText : "";
        record->startText = head.text;
        record->endText = tail.text;
      }
      RecordRange(record, place, type);
    }
  }
  delete[] blockText;
  SetModified(1);
  return 1;
}

int TEditWin::DeleteBlockForTyping() {
  if (!blockActive || !(ViewOptions.blockType == 2 || completionBlock) || !CanModifyBlock()) return 1;
  if (BlockTextSize() == SquareTooBig) {
    TEditHooks::Prompt("Block too big to delete (undo information cannot be saved).", 0);
    return 0;
  }
  DeleteBlockText(1, "Delete", 0, 1);
  if (owner) owner->CanPaste();
  return 2;
}

unsigned TEditWin::BlockTextSize() {
  if (!blockActive) return 0;
  POINT first, last;
  GetBlockRange(&first, &last);
  if (SquareBlockMode) {
    TSquareBlock block;
    block.width = last.x - first.x;
    block.rows.resize((size_t)(last.y - first.y + 1));
    return SquareRecordSize(block);
  }
  unsigned long long total = 1;
  for (int line = first.y; line <= last.y; ++line) {
    total += line == last.y ? (unsigned long long)last.x : (unsigned long long)GetLineColumns(line) + 2;
    if (total > 0xFFFFEF) return SquareTooBig;
  }
  return (unsigned)total;
}

int TEditWin::MoveBlock(int clearLine, const char* name) {
  if (!CanModifyBlock()) {
    Beep();
    return 0;
  }
  int line;
  {
    POINT first, last;
    GetBlockRange(&first, &last);
    line = first.y;
  }
  if (BlockTextSize() == SquareTooBig) {
    TEditHooks::Prompt("Block too big to cut, paste or delete!", 0);
    return 0;
  }
  if (!DeleteBlockText(1, name, 0, 1)) return 0;
  if (owner) owner->CanPaste();
  if (clearLine && GetLineCount() > 1 && line < GetLineCount() - 1 && TLineAt(document, line).text.empty()) {
    {
      TDocLock lock(document);
      document->DeleteLines(line, 1);
    }
    NotifyLinesDeleted(line, 1);
    RelayoutWindow();
    InvalidateLines(line, GetLineCount() - line + 1);
  }
  return 1;
}

int TEditWin::CopyBlockToCaret(int move) {
  if (!blockActive || (editLock != 0 && editLock != 1)) {
    Beep();
    return 0;
  }
  if (move && IsCaretInBlock()) return 0;
  if (BlockTextSize() == SquareTooBig) {
    TEditHooks::Prompt("Block to big to copy or move!", 0);
    return 0;
  }
  POINT first, last;
  GetBlockRange(&first, &last);
  const int square = SquareBlockMode;
  TSquareBlock rows;
  int length = 0;
  char* text = nullptr;
  if (square)
    rows = TakeSquareBlock(document, first.x, first.y, last.x, last.y);
  else if (!(text = TViewWin::GetBlockText(&length)))
    return 0;
  int column = caretColumn, line = caretLine;
  if (move) {
    if (!square) {
      if (line > last.y) {
        line -= last.y - first.y;
      } else if (line == last.y && column >= last.x) {
        column = first.x + (column - last.x);
        line = first.y;
      }
    } else if (line >= first.y && line <= last.y && column >= last.x) {
      column -= last.x - first.x;
    }
    DeleteBlockText(1, "Delete", 0, 0);
  }
  SetCaretPos(column, line);
  ClearBlock(column, line);
  int done = square ? PasteSquare(rows, 1, move) : InsertStream(text, "Paste", 1, move);
  delete[] text;
  return done;
}

void TEditWin::ShiftBlock(int direction) {
  if (!(flags & VfEditable) || !(flags & VfMultiLine) || SquareBlockMode) {
    Beep();
    return;
  }
  POINT first, last;
  GetBlockRange(&first, &last);
  int bottom = last.y;
  if (last.x == 0 && bottom > first.y) --bottom;
  const int count = bottom - first.y + 1;
  if (count > 100000) {
    TEditHooks::Prompt("Block too big move!", 0);
    return;
  }
  const TUndoPlace place = UndoPlace();
  HCURSOR old = count > 20000 ? SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT)) : nullptr;
  std::vector<std::string> prefixes;
  {
    TDocLock lock(document);
    for (int line = first.y; line <= bottom; ++line) {
      TLineAt here(document, line);
      std::string text = here.text;
      std::string prefix;
      if (direction > 0) {
        if (text.size() < (size_t)TTabLine::MaxColumns && here.Columns() < TTabLine::MaxColumns) prefix = "\t";
        text = prefix + text;
      } else {
        // Blanks up to the tab length, or blanks up to and including a tab.
        size_t n = 0;
        while (n < text.size() && n < (size_t)TTabLine::TabSize && text[n] == ' ') ++n;
        if (n < text.size() && n < (size_t)TTabLine::TabSize && text[n] == '\t') ++n;
        prefix = text.substr(0, n);
        text.erase(0, n);
      }
      prefixes.push_back(prefix);
      if (prefix.empty()) continue;
      document->SetLine(line, text.c_str());
      document->SetLineFlags(line, 0);
      int width = prefix.back() == '\t' ? TTabLine::TabSize : (int)prefix.size();
      AdjustBookmarks(line, 0, 0, direction > 0 ? width : -width);
    }
  }
  NotifyLinesChanged(first.y, count);
  InvalidateLines(first.y, count);
  int after = bottom + 1 < GetLineCount() ? bottom + 1 : bottom;
  SetCaretPos(0, after);
  SetBlock(0, after, 0, 0, first.y);
  if (flags & VfUndo) {
    TUndoShift* record = new (std::nothrow)
        TUndoShift(direction > 0 ? "Right shift" : "Left shift", first.y, std::move(prefixes), direction < 0);
    if (record) {
      record->SetBefore(place);
      PushUndo(record, 0);
    } else {
      ShowMemoryFull();
    }
  }
  SetModified(1);
  FireEditCommands();
  if (old) SetCursor(old);
}

int TEditWin::PasteText(const TPasteRecord* record) {
  if (!record || !record->text) return 0;
  if (editLock != 0 && editLock != 1) {
    Beep();
    return 0;
  }
  std::string text(record->text, record->length >= 0 ? (size_t)record->length : strlen(record->text));
  if (record->singleLine) {
    size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos) text.erase(end);
  }
  if (!record->square) return InsertStream(text.c_str(), "Paste", 1, 0);
  // Rows of a column block, one per line.
  TSquareBlock block;
  std::string current;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      block.rows.push_back(current);
      current.clear();
    } else {
      current += text[i];
    }
  }
  if (!current.empty() || block.rows.empty()) block.rows.push_back(current);
  for (const std::string& row : block.rows)
    if ((int)row.size() > block.width) block.width = (int)row.size();
  if (block.width < 1) block.width = 1;
  return PasteSquare(block, 1, 0);
}

int TEditWin::PasteSquare(const TSquareBlock& block, int recordUndo, int type) {
  if (block.width < 1 || block.rows.empty()) return 0;
  if (editLock == 1 && block.rows.size() > 1) {
    Beep();
    return 0;
  }
  const TUndoPlace place = UndoPlace();
  const int lineCount = GetLineCount();
  int column = caretColumn, top = caretLine;
  int truncated = 0, limit = 0, appended = 0, lastEnd = column;
  std::vector<std::string> saved;
  {
    TDocLock lock(document);
    for (size_t i = 0; i < block.rows.size(); ++i) {
      int line = top + (int)i;
      if (line >= GetLineCount()) {
        if (GetLineCount() >= TDocument::MaxLines) {
          limit = 1;
          break;
        }
        std::string text = Blanks(column) + block.rows[i];
        if (text.size() >= TTabLine::Size) text.resize(TTabLine::Size - 1), truncated = 1;
        document->InsertLine(GetLineCount(), text.c_str());
        ++appended;
        lastEnd = WidthOf(text);
        continue;
      }
      TLineAt here(document, line);
      saved.push_back(here.text);
      std::string head = column < here.Columns()
                             ? here.text.substr(0, (size_t)here.Index(column)) + Blanks(here.GapBefore(column))
                             : here.text + Blanks(column - here.Columns());
      std::string tail = column < here.Columns() ? here.text.substr((size_t)here.Index(column)) : std::string();
      std::string joined = head + block.rows[i] + tail;
      lastEnd = WidthOf(head + block.rows[i]);
      if (joined.size() >= TTabLine::Size || WidthOf(joined) > TTabLine::MaxColumns) {
        while (!joined.empty() && (joined.size() >= TTabLine::Size || WidthOf(joined) > TTabLine::MaxColumns))
          joined.pop_back();
        truncated = 1;
      }
      document->SetLine(line, joined.c_str());
      document->SetLineFlags(line, 0);
      AdjustBookmarks(line, 0, column, WidthOf(block.rows[i]));
    }
  }
  const int rows = (int)saved.size();
  if (rows) NotifyLinesChanged(top, rows);
  if (appended) NotifyLinesInserted(lineCount, appended);
  RelayoutWindow();
  InvalidateLines(top, GetLineCount() - top + 1);
  int lastLine = top + rows + appended - 1;
  if (lastEnd > TTabLine::MaxColumns) lastEnd = TTabLine::MaxColumns;
  SetCaretPos(lastEnd, lastLine);
  ScrollCaretIntoView(0);
  if (recordUndo) {
    ClearBlock(caretColumn, caretLine);
    RecordSquare("Paste", place, column, top, std::move(saved), lineCount, type);
  }
  SetModified(1);
  ReportInsertLimits(truncated, limit);
  return 1;
}

void TEditWin::ReportInsertLimits(int truncated, int lineLimit) {
  if (truncated) {
    Beep();
    TEditHooks::Prompt("Pasted text is truncated to prevent line overflow", 0);
  } else if (lineLimit) {
    Beep();
    TEditHooks::Prompt("Not all text pasted, maximum number of lines reached", 0);
  }
}

int TEditWin::InsertStream(const char* text, const char* name, int recordUndo, int type) {
  if (!text) return 0;
  size_t size = 0;
  while (text[size] && text[size] != 26) ++size;  // Ctrl+Z ends the text
  return InsertLines(std::string(text, size), name, recordUndo, type);
}

int TEditWin::InsertLines(const std::string& text, const char* name, int recordUndo, int type) {
  if (text.empty()) return 1;
  const bool multiLine = text.find_first_of("\r\n") != std::string::npos;
  if (multiLine && editLock == 1) return 0;
  if (multiLine && GetLineCount() > 9999999) {
    Beep();
    TEditHooks::Prompt("Text cannot be pasted, maximum number of lines reached", 0);
    return 0;
  }
  if (SquareBlockMode) SetSquareBlocks(0);
  const TUndoPlace place = UndoPlace();
  const int line = caretLine, column = caretColumn;
  TLineAt here(document, line);
  const std::string head = column < here.Columns()
                               ? here.text.substr(0, (size_t)here.Index(column)) + Blanks(here.GapBefore(column))
                               : here.text + Blanks(column - here.Columns());
  const std::string rest = column < here.Columns() ? here.text.substr((size_t)here.Index(column)) : std::string();
  // Split at CR LF, LF CR, or a single CR or LF.
  std::vector<std::string> parts;
  std::string current;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c) ++i;
      parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  parts.push_back(current);
  int truncated = 0, limit = 0;
  auto fit = [&truncated](std::string value) {
    if (value.size() >= TTabLine::Size || WidthOf(value) > TTabLine::MaxColumns) {
      while (!value.empty() && (value.size() >= TTabLine::Size || WidthOf(value) > TTabLine::MaxColumns))
        value.pop_back();
      truncated = 1;
    }
    return value;
  };
  std::string first = fit(head + parts[0]);
  int endColumn = WidthOf(first);
  int inserted = 0;
  {
    TDocLock lock(document);
    if (parts.size() == 1) {
      std::string whole = first + rest;
      if (whole.size() >= TTabLine::Size || WidthOf(whole) > TTabLine::MaxColumns) whole = fit(whole);
      document->SetLine(line, whole.c_str());
    } else {
      document->SetLine(line, first.c_str());
      for (size_t i = 1; i < parts.size(); ++i) {
        if (GetLineCount() >= TDocument::MaxLines) {
          limit = 1;
          break;
        }
        std::string value = fit(parts[i]);
        if (i + 1 == parts.size()) {
          // The rest of the caret line follows the last line.
          endColumn = WidthOf(value);
          value = fit(value + rest);
        }
        document->InsertLine(line + (int)i, value.c_str());
        ++inserted;
      }
      if (limit && inserted == 0) endColumn = WidthOf(first);
    }
    document->SetLineFlags(line, 0);
  }
  const int lastLine = line + inserted;
  if (inserted) {
    NotifyLinesInserted(line + 1, inserted);
    AdjustBookmarks(line, inserted, column, endColumn - column);
  } else {
    AdjustBookmarks(line, 0, column, endColumn - column);
  }
  NotifyLinesChanged(line, 1);
  RelayoutWindow();
  InvalidateLines(line, GetLineCount() - line + 1);
  int caret = endColumn > TTabLine::MaxColumns ? TTabLine::MaxColumns : endColumn;
  SetCaretPos(caret, lastLine);
  if (recordUndo) ClearBlock(caret, lastLine);
  ScrollCaretIntoView(0);
  if (recordUndo) {
    if (!inserted) {
      TTabLine now;
      RecordLine(name, place, line, here.text, now.Load(document, line).Text(), type);
    } else {
      TUndoInsert* record = new (std::nothrow) TUndoInsert(name, column, line, caret, lastLine);
      if (record) record->startText = here.text;
      RecordRange(record, place, type);
    }
  }
  SetModified(1);
  LineChanged(caret, lastLine, TLineAt(document, lastLine).text.c_str());
  ReportInsertLimits(truncated, limit);
  return 1;
}

int TEditWin::InsertText(const char* text) {
  if (!text) return 0;
  if (editLock != 0 && editLock != 1) {
    Beep();
    return 0;
  }
  if (editLock == 1 && strpbrk(text, "\r\n")) {
    Beep();
    return 0;
  }
  HCURSOR old = SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
  int deleted = DeleteBlockForTyping();
  int done = deleted ? InsertStream(text, "Paste", 1, deleted == 2) : 0;
  SetCursor(old);
  return done;
}

int TEditWin::ImportFile(const char* path) {
  HCURSOR old = SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
  int code = 0;
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    SetCursor(old);
    return 46;
  }
  std::string data;
  char buffer[0x8000];
  DWORD read = 0;
  // A file above one buffer shows what is read, and how far.
  const DWORD size = GetFileSize(file, nullptr);
  const bool progress = size != INVALID_FILE_SIZE && size > 0x8000 && document;
  if (progress) {
    char text[MAX_PATH + 32];
    snprintf(text, sizeof text, "Reading %s ...", path);
    document->SetProgressText(text);
    document->OpenBar((long)size);
  }
  for (;;) {
    if (!ReadFile(file, buffer, 0x7FFF, &read, nullptr)) {
      code = 50;
      break;
    }
    if (read == 0) break;
    if (progress) document->DrawBar((long)(data.size() + read));
    if (memchr(buffer, 0, read)) {
      code = 53;
      break;
    }
    buffer[read] = 0;
    OemToCharBuffA(buffer, buffer, read);
    data.append(buffer, read);
    if (memchr(buffer, 26, read)) break;
  }
  CloseHandle(file);
  if (progress) {
    document->CloseBar();
    document->SetProgressText(nullptr);
  }
  // Nothing changes when the first chunk already failed.
  if (!data.empty()) {
    int deleted = DeleteBlockForTyping();
    if (deleted) InsertStream(data.c_str(), "Import", 1, deleted == 2);
  }
  SetCursor(old);
  return code;
}

int TEditWin::GetLineText(int line, char* buffer) {
  if (!buffer) return 0;
  buffer[0] = 0;
  if (line < 0 || line >= GetLineCount()) return 0;
  TTabLine tab;
  tab.Load(document, line);
  strcpy(buffer, tab.Text());
  return 1;
}
