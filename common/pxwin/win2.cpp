// Window lookups, geometry helpers and the small window helpers.
#include "pxwnd.h"

// Turns the window handles the system gives back into TWin objects by way of GetWin, and wraps its
// rectangle calls for TRect. TWinDefer collects moves and has them carried out together when it is
// destroyed. TChildWinList walks a parent's children, with First and then Next. The free helpers
// register classes, activate windows and load shared cursors.
TWin* TWin::GetActiveWin() { return GetWin(GetActiveWindow()); }

TWin* TWin::GetFocusWin() { return GetWin(GetFocus()); }

TWin* TWin::FindWin(const char* className, const char* title) {
  return GetWin(FindWindowA(className, title));
}

TWin* TWin::WinFromPoint(TPoint p) { return GetWin(WindowFromPoint(p)); }

TWin* TWin::GetParent() const { return GetWin(::GetParent(hWnd)); }

TWin* TWin::GetTopChild() const { return GetWin(GetTopWindow(hWnd)); }

TWin* TWin::ChildFromPoint(TPoint p) const { return GetWin(ChildWindowFromPoint(hWnd, p)); }

TWin* TWin::GetChild(int id) const { return GetWin(GetDlgItem(hWnd, id)); }

void TWin::SetParent(TWin* parent) { ::SetParent(hWnd, parent ? parent->hWnd : (HWND)0); }

// The message has the form of a control's own notification: id in the low word, code in the high
// word, handle in lParam. It is sent, not posted, so the parent's answer is the result.
LRESULT TWin::NotifyParent(unsigned code) {
  HWND parent = ::GetParent(hWnd);
  if (!parent)
    return 0;
  return SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetID(), code), (LPARAM)hWnd);
}

TRect TWin::ClientRect() const {
  TRect r;
  GetClientRect(hWnd, &r);
  return r;
}

TRect TWin::WindowRect() const {
  TRect r;
  GetWindowRect(hWnd, &r);
  return r;
}

TRect TWin::UpdateRect(int erase) const {
  TRect r;
  GetUpdateRect(hWnd, &r, erase);
  return r;
}

BOOL TWin::Validate(const TRect& r) {
  TRect n = r;
  n.Normalize();
  return ValidateRect(hWnd, &n);
}

BOOL TWin::Invalidate(const TRect& r, int erase) {
  TRect n = r;
  n.Normalize();
  return InvalidateRect(hWnd, &n, erase);
}

// The rectangle is read as two points, left/top and right/bottom, so TRect must keep the four
// fields of a RECT in that order.
BOOL TWin::Client2Screen(TRect& r) const {
  POINT* corners = (POINT*)&r;
  return ClientToScreen(hWnd, &corners[0]) && ClientToScreen(hWnd, &corners[1]);
}

BOOL TWin::Screen2Client(TRect& r) const {
  POINT* corners = (POINT*)&r;
  return ScreenToClient(hWnd, &corners[0]) && ScreenToClient(hWnd, &corners[1]);
}

// --- TWinDefer ---

TWinDefer::TWinDefer(int count) : hdwp(BeginDeferWindowPos(count)) {}

// The collected moves take effect here, so the windows stay where they were until the object goes.
TWinDefer::~TWinDefer() {
  if (hdwp)
    EndDeferWindowPos(hdwp);
}

// The insert-after window is 0, which is HWND_TOP: without SWP_NOZORDER in flags the window also
// comes to the top of the order.
void TWinDefer::Position(TWin* win, int x, int y, int cx, int cy, unsigned flags) {
  // A failed step frees the whole set; the later ones are then dropped.
  if (hdwp && win)
    hdwp = DeferWindowPos(hdwp, win->Handle(), 0, x, y, cx, cy, flags);
}

void TWinDefer::Position(TWin* win, const TRect& r, unsigned flags) {
  Position(win, r.left, r.top, r.Width(), r.Height(), flags);
}

// --- TChildWinList ---

TWin* TChildWinList::FromHere(HWND wnd) {
  // Windows without a TWin are passed over. Reaching the end clears current, so Next then gives 0
  // until First is called again.
  for (; wnd; wnd = GetWindow(wnd, GW_HWNDNEXT)) {
    if (TWin* win = TWin::GetWin(wnd))
      return current = win;
  }
  return current = 0;
}

TWin* TChildWinList::First() {
  return FromHere(parent && parent->Handle() ? GetWindow(parent->Handle(), GW_CHILD) : (HWND)0);
}

// Reads the handle of the object last returned, so that object must still exist.
TWin* TChildWinList::Next() {
  return FromHere(current && current->Handle() ? GetWindow(current->Handle(), GW_HWNDNEXT)
                                               : (HWND)0);
}

// --- free helpers ---

void ActivateWindow(HWND wnd) {
  if (IsIconic(wnd))
    ShowWindow(wnd, SW_RESTORE);
  else
    SetForegroundWindow(wnd);
}

LRESULT SendMsg(HWND wnd, const TMsg& msg) {
  return SendMessageA(wnd, msg.message, msg.wParam, msg.lParam);
}

UINT RegisterPxWinClass(HINSTANCE instance, const char* className, UINT style,
                        WNDPROC windowProc, HCURSOR cursor, HBRUSH brush, HICON icon,
                        const char* menuName, int classExtra, int windowExtra) {
  WNDCLASSA wc;
  // A name already registered counts as success and keeps its first settings; 1 stands in for the
  // atom.
  if (GetClassInfoA(instance, className, &wc))
    return 1;
  wc.style = style;
  wc.lpfnWndProc = windowProc ? windowProc : DefWindowProcA;
  wc.cbClsExtra = classExtra;
  wc.cbWndExtra = windowExtra;
  wc.hInstance = instance;
  wc.hIcon = icon;
  wc.hCursor = cursor == (HCURSOR)1 ? ::LoadCursorA(0, (LPCSTR)IDC_ARROW) : cursor;
  wc.hbrBackground = brush;
  wc.lpszMenuName = menuName;
  wc.lpszClassName = className;
  return RegisterClassA(&wc);
}

HICON LoadIconA(const char* name) { return ::LoadIconA(0, name); }

HCURSOR LoadCursorA(const char* name) {
  // A system cursor is one shared handle for the program's life, and each
  // load of it costs the window system a round of requests: each is loaded
  // once. The IDC_ numbers lie in one small range; an aligned handle is
  // written whole, so two threads at worst load the same one twice.
  enum { First = 32512, Count = 160 };
  static HCURSOR loaded[Count];
  UINT_PTR id = (UINT_PTR)name;
  if (!IS_INTRESOURCE(name) || id < First || id >= First + Count) return ::LoadCursorA(0, name);
  // IDC_ARROW, 32512, takes slot 0. A failed load leaves the slot at 0 and is tried again next
  // time.
  HCURSOR& slot = loaded[id - First];
  if (!slot) slot = ::LoadCursorA(0, name);
  return slot;
}
