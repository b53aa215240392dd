// Mouse, keyboard, cursor, caret and clipboard.
#include "pxinput.h"
#include "pxapp.h"
#include "pxgdi.h"
#include "pxwnd.h"

namespace {

// Thin wrappers over the system's calls for mouse, keyboard, cursor, caret and clipboard. Window
// arguments go through WinHandle, so a null window reaches the system as a null handle, except in
// TCursor::Clip, which refuses it. The state lives in the system, apart from the previous cursor
// that a TTempCursor keeps from construction to destruction.
HWND WinHandle(TWin* win) { return win ? win->Handle() : (HWND)0; }

// Cursors named by the program come from the application's module; a
// process without an application object uses its executable.
HINSTANCE AppInstance() {
  TApp* app = TApp::GetApp();
  return app ? (HINSTANCE)app->Handle() : GetModuleHandleA(0);
}

}  // namespace

// --- TMouse ---

TWin* TMouse::Capture() { return TWin::GetWin(GetCapture()); }

// Returns the window that held the capture before, not the one that gets it now.
TWin* TMouse::Capture(TWin* win) { return TWin::GetWin(SetCapture(WinHandle(win))); }

BOOL TMouse::Release() { return ReleaseCapture(); }

UINT TMouse::DoubleClickTime() { return GetDoubleClickTime(); }

BOOL TMouse::DoubleClickTime(unsigned short ms) { return SetDoubleClickTime(ms); }

BOOL TMouse::SwapButtons(int swap) { return SwapMouseButton(swap); }

int TMouse::ButtonsSwapped() { return GetSystemMetrics(SM_SWAPBUTTON); }

int TMouse::Present() { return GetSystemMetrics(SM_MOUSEPRESENT); }

// --- TKeyBoard ---

UINT TKeyBoard::CodePage() { return GetKBCodePage(); }

int TKeyBoard::Type() { return GetKeyboardType(0); }

int TKeyBoard::SubType() { return GetKeyboardType(1); }

int TKeyBoard::NumFnKeys() { return GetKeyboardType(2); }

// The lParam is that of a key message, since the system reads the scan code and the extended-key
// flag from it.
int TKeyBoard::KeyName(LPARAM lParam, char* buffer, int size) {
  return GetKeyNameTextA((LONG)lParam, buffer, size);
}

// The high bit tells that the key is down, the low bit that a toggle key is on.
SHORT TKeyBoard::State(int virtKey) { return GetKeyState(virtKey); }

BOOL TKeyBoard::GetState(BYTE* table256) { return GetKeyboardState(table256); }

BOOL TKeyBoard::SetState(BYTE* table256) { return SetKeyboardState(table256); }

// --- TCursor ---

HCURSOR TCursor::Set(const char* name) {
  return SetCursor(LoadCursorA(AppInstance(), name));
}

HCURSOR TCursor::Set(int id) { return Set(MAKEINTRESOURCEA(id)); }

HCURSOR TCursor::Set(HCURSOR cursor) { return SetCursor(cursor); }

HCURSOR TCursor::SetSys(const char* name) { return SetCursor(::LoadCursorA(name)); }

TPoint TCursor::GetPos() {
  TPoint p;
  GetCursorPos(&p);
  return p;
}

BOOL TCursor::SetPos(const POINT& p) { return SetCursorPos(p.x, p.y); }

BOOL TCursor::SetPos(int x, int y) { return SetCursorPos(x, y); }

BOOL TCursor::Clip(const TRect& r) { return ClipCursor(&r); }

BOOL TCursor::Clip(TWin* win) {
  HWND wnd = WinHandle(win);
  if (!wnd)
    return FALSE;
  RECT r;
  if (!GetClientRect(wnd, &r))
    return FALSE;
  // ClipCursor wants screen coordinates. The rectangle is mapped as two points, its top left and
  // bottom right corners.
  MapWindowPoints(wnd, 0, (POINT*)&r, 2);
  return ClipCursor(&r);
}

BOOL TCursor::Unclip() { return ClipCursor(0); }

// The system keeps a display count and shows the cursor while it is 0 or more, so each Hide needs
// its own Show.
int TCursor::Show() { return ShowCursor(TRUE); }

int TCursor::Hide() { return ShowCursor(FALSE); }

// --- TTempCursor ---

void TTempCursor::Begin(HCURSOR cursor) {
  // The replaced cursor is kept for the destructor, which also takes back the count raised below.
  // Nested objects must therefore end in reverse order.
  prevCursor = SetCursor(cursor);
  ShowCursor(TRUE);
}

TTempCursor::TTempCursor(int id) { Begin(LoadCursorA(AppInstance(), MAKEINTRESOURCEA(id))); }

TTempCursor::TTempCursor(const char* name) { Begin(LoadCursorA(AppInstance(), name)); }

// The unnamed int only selects this overload, which loads a system cursor instead of one from the
// application's module.
TTempCursor::TTempCursor(const char* sysName, int) { Begin(::LoadCursorA(sysName)); }

TTempCursor::~TTempCursor() {
  ShowCursor(FALSE);
  SetCursor(prevCursor);
}

TWaitCursor::TWaitCursor() : TTempCursor(IDC_WAIT, 0) {}

TStartCursor::TStartCursor() : TTempCursor(IDC_APPSTARTING, 0) {}

// --- TCaret ---

BOOL TCaret::Create(TWin* win, int width, int height, int gray) {
  // CreateCaret takes the bitmap handle 1 as a gray caret and 0 as a solid one.
  return CreateCaret(WinHandle(win), (HBITMAP)(gray == 1 ? 1 : 0), width, height);
}

BOOL TCaret::Create(TWin* win, TBitMap& bitmap) {
  // With a real bitmap the caret takes its size from it, so the zeros are ignored.
  return CreateCaret(WinHandle(win), bitmap.GetHandle(), 0, 0);
}

BOOL TCaret::Destroy() { return DestroyCaret(); }

BOOL TCaret::Hide(TWin* win) { return HideCaret(WinHandle(win)); }

BOOL TCaret::Show(TWin* win) { return ShowCaret(WinHandle(win)); }

TPoint TCaret::GetPos() {
  TPoint p;
  GetCaretPos(&p);
  return p;
}

BOOL TCaret::SetPos(const POINT& p) { return SetCaretPos(p.x, p.y); }

BOOL TCaret::SetPos(int x, int y) { return SetCaretPos(x, y); }

BOOL TCaret::SetBlinkTime(unsigned short ms) { return SetCaretBlinkTime(ms); }

UINT TCaret::GetBlinkTime() { return GetCaretBlinkTime(); }

// --- TClipBoard ---

BOOL TClipBoard::Open(TWin* win) { return OpenClipboard(WinHandle(win)); }

BOOL TClipBoard::Close() { return CloseClipboard(); }

BOOL TClipBoard::Available(UINT format) { return IsClipboardFormatAvailable(format); }

// The clipboard must have been opened first, or the call fails.
BOOL TClipBoard::Clear() { return EmptyClipboard(); }

int TClipBoard::NumFormats() { return CountClipboardFormats(); }

int TClipBoard::FormatName(UINT format, char* buffer, int size) {
  return GetClipboardFormatNameA(format, buffer, size);
}

// Gives the first format in the list that is available, 0 for an empty clipboard and -1 when none
// of them matches.
int TClipBoard::GetPriorityFormat(UINT* list, int count) {
  return GetPriorityClipboardFormat(list, count);
}

// A name registered before gives the same number again, which lets programs share a format.
UINT TClipBoard::RegisterFormat(const char* name) { return RegisterClipboardFormatA(name); }
