// Single- and multi-line edits: text link, character filter, selection on
// focus, pasting, and the sunken frame of the old 3D look.
#include "pxedit.h"
#include "pxapp.h"
#include "pxdc.h"

#include <string.h>

int TEdit::bSpinAltOnly = 0;

TEdit::TEdit(TWin* parent, int id, long style)
    : TControl("Edit", parent, id, style), text(0), maxLen(0), legalChars(0) {}

TEdit::~TEdit() {}

TControl* TEdit::New(TWin* parent, int id) {
  return new TEdit(parent, id, WS_BORDER | ES_AUTOHSCROLL);
}

int TEdit::Key(TMsg& msg) {
  if (msg.message != WM_CHAR || !legalChars)
    return 0;
  // Control characters pass, and so do the characters from 128 up (below
  // 32 as signed bytes): the filter knows only the plain ones.
  signed char c = (signed char)msg.wParam;
  if (c < 32 || strchr(legalChars, (char)c))
    return 0;
  MessageBeep(MB_OK);
  return 1;
}

int TEdit::IntoFocus(TWin*) {
  SendMessageA(hWnd, EM_SETSEL, 0, 0x7FFFFFFF);
  return 0;
}

int TEdit::Paint() {
  TApp* app = TApp::GetApp();
  TSystem* sys = TSystem::GetSystem();
  if (app && app->Use3D() && sys && !sys->NewShell()) {
    HWND parent = ::GetParent(hWnd);
    if (parent) {
      TWinDC dc(parent);
      TRect frame(hWnd, parent);
      frame.left -= 1;
      frame.top -= 1;
      dc.PaintShadow(frame, 1);
    }
  }
  return 0;
}

void TEdit::SetDataLink(char* buffer, int len) {
  text = buffer;
  maxLen = len;
  SendMessageA(hWnd, EM_LIMITTEXT, len, 0);
}

void TEdit::SetDataLink(void* data, int size) { SetDataLink((char*)data, size); }

int TEdit::GetData() {
  if (!text)
    return 0;
  return ReadTextLink(text, maxLen, 1);
}

void TEdit::SetData() {
  if (text)
    SetWindowTextA(hWnd, text);
}

int TEdit::NotifyCtrl(int, unsigned code) {
  if (code == EN_CHANGE)
    Changed();
  return 0;
}

void TEdit::Changed() {}

int TEdit::GetSel(int& start, int& end) const {
  DWORD s = 0, e = 0;
  SendMessageA(hWnd, EM_GETSEL, (WPARAM)&s, (LPARAM)&e);
  start = (int)s;
  end = (int)e;
  return start != end;
}

void TEdit::Paste(int clearClipboard) {
  int start, end;
  GetSel(start, end);
  SendMessageA(hWnd, WM_PASTE, 0, 0);
  if (clearClipboard && OpenClipboard(hWnd)) {
    EmptyClipboard();
    CloseClipboard();
  }
  int caretStart, caretEnd;
  GetSel(caretStart, caretEnd);
  SetSel(start, caretEnd);
}

// --- TMultiEdit ---

TMultiEdit::TMultiEdit(TWin* parent, int id, long style) : TEdit(parent, id, style) {}

TControl* TMultiEdit::New(TWin* parent, int id) {
  return new TMultiEdit(parent, id, WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL);
}

int TMultiEdit::IntoFocus(TWin*) { return 0; }

int TMultiEdit::GetLine(int line, char* buf, int size) {
  if (!buf || size < 1)
    return 0;
  // The count travels in the buffer's first two bytes.
  if (size < 2) {
    char small[2];
    *(WORD*)small = (WORD)size;
    int got = (int)SendMessageA(hWnd, EM_GETLINE, line, (LPARAM)small);
    if (got > 0)
      buf[0] = small[0];
    return got;
  }
  *(WORD*)buf = (WORD)size;
  return (int)SendMessageA(hWnd, EM_GETLINE, line, (LPARAM)buf);
}

int TMultiEdit::LineScroll(int chars, int lines) {
  // The packed form (characters high, lines low) is the 16-bit message's;
  // the 32-bit message takes them apart.
  return (int)SendMessageA(hWnd, EM_LINESCROLL, chars, lines);
}
