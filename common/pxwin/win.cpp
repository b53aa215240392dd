// Window objects: construction, binding, dispatch and help.
#include "pxwnd.h"
#include "pxapp.h"
#include "pxhelp.h"

#include <stdlib.h>

#include <mutex>
#include <unordered_set>

#include "ownwin.h"

namespace {

// Windows of any thread of the process.
std::mutex& OwnLock() {
  // A local static is built on first use and its construction is thread-safe, so the lock also
  // works for windows made while other globals are still being set up.
  static std::mutex lock;
  return lock;
}
std::unordered_set<HWND>& OwnWindows() {
  // The set has no lock of its own; the three functions below take OwnLock before they touch it.
  static std::unordered_set<HWND> windows;
  return windows;
}

// Marks the library's windows for the clients' keyboard filters, and tells
// GetWin that the user data of a window holds one of our objects.
const char kHelpHookProp[] = "PXHelpHook";

HINSTANCE AppInstance() {
  TApp* app = TApp::GetApp();
  return app ? app->Handle() : (HINSTANCE)0;
}

}  // namespace

void MarkOwnWindow(HWND wnd) {
  std::lock_guard<std::mutex> guard(OwnLock());
  OwnWindows().insert(wnd);
}

// Removing a handle that is not in the set does nothing, so unlinking and the destructor may both
// call this.
void UnmarkOwnWindow(HWND wnd) {
  std::lock_guard<std::mutex> guard(OwnLock());
  OwnWindows().erase(wnd);
}

bool IsOwnWindow(HWND wnd) {
  std::lock_guard<std::mutex> guard(OwnLock());
  return OwnWindows().count(wnd) != 0;
}

// One set of creation arguments serves all window objects. A constructor fills it and Create reads
// it, so no other window object may be constructed between the two.
WINCREATEARGS TWin::wca;
DWORD TWin::dwNewWinTls = TLS_OUT_OF_INDEXES;
int TWin::bEatHelpMessage = 0;

// Leaves the new block's address in thread-local storage, where InitNew finds it. As the operator
// is noexcept, a null result makes the new expression yield null without running the constructor.
void* TWin::operator new(size_t size) noexcept {
  void* p = malloc(size ? size : 1);
  if (p && dwNewWinTls != TLS_OUT_OF_INDEXES)
    TlsSetValue(dwNewWinTls, p);
  return p;
}

void TWin::operator delete(void* p) { free(p); }

void TWin::InitNew(int id) {
  oldWndProc = 0;
  hWnd = 0;
  createId = id;
  savedPromptWin = 0;
  autoDelete = 0;
  if (dwNewWinTls != TLS_OUT_OF_INDEXES) {
    // The object came from operator new exactly if its address is the one stored there. The slot
    // is then cleared, so an object constructed later on the stack can't be taken for a heap
    // object.
    autoDelete = TlsGetValue(dwNewWinTls) == (void*)this;
    TlsSetValue(dwNewWinTls, 0);
  }
}

TWin::TWin(const char* className, TWin* parent, int id) {
  InitNew(id);
  InitCreateArgs(className, parent ? parent->hWnd : (HWND)0, id);
}

// Sets each creation argument afresh, so nothing is left over from the window before. With a
// parent the style is that of a visible child; without one it is 0 and the derived class has to
// choose.
void TWin::InitCreateArgs(const char* className, HWND parentWnd, int id) {
  wca.wc.style = CS_HREDRAW | CS_VREDRAW;
  wca.wc.lpfnWndProc = DefWindowProcA;
  wca.wc.cbClsExtra = 0;
  wca.wc.cbWndExtra = 0;
  wca.wc.hInstance = AppInstance();
  wca.wc.hIcon = 0;
  wca.wc.hCursor = ::LoadCursorA((LPCSTR)IDC_ARROW);
  wca.wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wca.wc.lpszMenuName = 0;
  wca.wc.lpszClassName = className;
  wca.title = 0;
  wca.style = parentWnd ? WS_CHILD | WS_VISIBLE : 0;
  wca.exStyle = 0;
  wca.x = wca.y = wca.cx = wca.cy = CW_USEDEFAULT;
  wca.nId = (UINT_PTR)id;
  wca.parent = parentWnd;
  wca.param = 0;
}

// Binds the object to a window that already exists. Its procedure is not replaced, so oldWndProc
// stays null and unlinking leaves the procedure alone.
TWin::TWin(HWND wnd, int id) {
  InitNew(id);
  hWnd = wnd;
  if (wnd) {
    SetWindowLongPtrA(wnd, GWLP_USERDATA, (LONG_PTR)this);
    ::SetPropA(wnd, kHelpHookProp, (HANDLE)1);
    MarkOwnWindow(wnd);
  }
}

TWin::~TWin() {
  // The handle is kept because UnlinkWindow sets hWnd to 0, and the help call below still needs
  // it.
  HWND wnd = hWnd;
  // An object deleted while its window lives must not stay reachable from
  // the window, or the next message would reach freed memory.
  if (hWnd && GetWin(hWnd) == this)
    UnlinkWindow();
  // A window that went without its unlinking leaves no stale record.
  if (hWnd && !IsWindow(hWnd))
    UnmarkOwnWindow(hWnd);
  TApp* app = TApp::GetApp();
  // The end of the main window object ends the application: help is closed if it was used, then
  // the pointer is cleared before Quit.
  if (app && app->GetMainWin() == this) {
    if (app->HelpUsed())
      PxHelp(wnd, app->GetHelpFile(), HELP_QUIT, 0);
    app->SetMainWin(0);
    app->Quit(0);
  }
}

// Must run after the constructor, which would overwrite these values, and before Create, which
// uses them.
void TWin::InitAsMain(unsigned long style) {
  wca.style = style;
  wca.wc.lpszMenuName = "AppMenu";
  HICON icon = ::LoadIconA(AppInstance(), MAKEINTRESOURCEA(1));
  wca.wc.hIcon = icon ? icon : ::LoadIconA(0, (LPCSTR)IDI_APPLICATION);
}

int TWin::Create() {
  if (hWnd)
    return 1;
  WNDCLASSA known;
  // The class is looked up under the instance, then among the system's, and registered only if
  // both fail. For a class already known the values in wca.wc, such as the background brush, have
  // no effect.
  if (!GetClassInfoA(wca.wc.hInstance, wca.wc.lpszClassName, &known) &&
      !GetClassInfoA(0, wca.wc.lpszClassName, &known) && !RegisterClassA(&wca.wc))
    return 0;
  HWND wnd = CreateWindowExA(wca.exStyle, wca.wc.lpszClassName, wca.title, wca.style, wca.x,
                             wca.y, wca.cx, wca.cy, wca.parent, (HMENU)wca.nId,
                             wca.wc.hInstance, wca.param);
  if (wnd) {
    // The object is linked only after CreateWindowExA returns, so messages sent during creation,
    // such as WM_CREATE, go to the class's procedure and not through this object.
    LinkWindow(wnd);
    UpdatePromptWin(1);
  }
  return hWnd != 0;
}

int TWin::Create(const char* title) {
  wca.title = title;
  return Create();
}

int TWin::Destroy() { return DestroyWindow(hWnd); }

void TWin::LinkWindow(HWND wnd) {
  hWnd = wnd;
  // User data and mark are set before the procedure is replaced, so GetWin already finds the
  // object when the client procedure receives its first message.
  SetWindowLongPtrA(wnd, GWLP_USERDATA, (LONG_PTR)this);
  ::SetPropA(wnd, kHelpHookProp, (HANDLE)1);
  MarkOwnWindow(wnd);
  TApp* app = TApp::GetApp();
  WNDPROC client = app ? app->GetWndProc() : (WNDPROC)0;
  // Without a client procedure there is nothing to subclass with.
  if (client) {
    oldWndProc = (WNDPROC)GetWindowLongPtrA(wnd, GWLP_WNDPROC);
    SetWindowLongPtrA(wnd, GWLP_WNDPROC, (LONG_PTR)client);
  }
}

void TWin::UnlinkWindow() {
  if (!hWnd)
    return;
  // The old procedure goes back first, so that no message reaches the client procedure after the
  // link to the object is cut.
  if (oldWndProc) {
    SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)oldWndProc);
    oldWndProc = 0;
  }
  SetWindowLongPtrA(hWnd, GWLP_USERDATA, 0);
  ::RemovePropA(hWnd, kHelpHookProp);
  UnmarkOwnWindow(hWnd);
  hWnd = 0;
}

TWin* TWin::GetWin(HWND wnd) {
  // The user data of a window that is not ours (another library's, another
  // process's) is no object of ours.
  if (!wnd || !IsOwnWindow(wnd))
    return 0;
  return (TWin*)GetWindowLongPtrA(wnd, GWLP_USERDATA);
}

// The two query messages bypass the dispatch because their 0 is an answer, a refusal; elsewhere a
// handler's 0 means not handled and leads to the default procedure.
LRESULT TWin::MsgProc(TMsg& msg) {
  switch (msg.message) {
    case WM_QUERYENDSESSION: return QueryEnd(1);
    case WM_QUERYOPEN: return QueryMaximize();
  }
  if (DispatchEvent(msg))
    return msg.result;
  return DfltMsgProc(msg);
}

LRESULT TWin::DfltMsgProc(TMsg& msg) {
  if (!oldWndProc)
    return 0;
  return CallWindowProcA(oldWndProc, hWnd, msg.message, msg.wParam, msg.lParam);
}

namespace {

// The cast through short keeps the sign: 0xFFFF becomes -1 and not 65535. Points left of or above
// the client area depend on it.
inline int SignedLo(DWORD v) { return (short)LOWORD(v); }
inline int SignedHi(DWORD v) { return (short)HIWORD(v); }

TWin* WinOfParam(WPARAM wParam) {
  HWND wnd = (HWND)wParam;
  return wnd && IsWindow(wnd) ? TWin::GetWin(wnd) : (TWin*)0;
}

}  // namespace

// Unpacks each message for its virtual handler. Nonzero means handled, and MsgProc then returns
// msg.result, which a handler can set only if it is given the message or, like Notify, a pointer
// to the result.
LRESULT TWin::DispatchEvent(TMsg& msg) {
  UINT m = msg.message;
  WPARAM w = msg.wParam;
  LPARAM l = msg.lParam;
  switch (m) {
    case WM_MOVE: return Moved(SignedLo(l), SignedHi(l));
    case WM_SIZE: {
      TRect rect;
      GetClientRect(hWnd, &rect);
      rect.right = rect.left + SignedLo(l);
      rect.bottom = rect.top + SignedHi(l);
      return Sized(rect, (unsigned)w);
    }
    case WM_ACTIVATE: {
      // The prompt window is switched before Activated runs on activation and restored after it on
      // deactivation, so the handler finds this window's prompt in place both times.
      unsigned state = LOWORD(w);
      if (state)
        UpdatePromptWin(state);
      int handled = Activated(state, HIWORD(w));
      if (!state)
        UpdatePromptWin(0);
      return handled;
    }
    case WM_SETFOCUS: return IntoFocus(WinOfParam(w));
    case WM_KILLFOCUS: return OutofFocus(WinOfParam(w));
    case WM_ENABLE: return Enabled((int)w);
    case WM_PAINT: return Paint();
    case WM_CLOSE: return Closed();
    case WM_NOTIFY: return Notify((int)w, (NMHDR*)l, &msg.result);
    case WM_HELP: return HelpContext((HELPINFO*)l);
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_DEADCHAR: return Key(msg);
    case WM_COMMAND: return Command(LOWORD(w), HIWORD(w));
    case WM_SYSCOMMAND: return SysCommand(LOWORD(w), TPoint(SignedLo(l), SignedHi(l)));
    case WM_TIMER: return Timer((int)w);
    case WM_HSCROLL:
    case WM_VSCROLL: {
      // The window's own bars have no control: -2 horizontal, -1 vertical.
      int id = l ? GetDlgCtrlID((HWND)l) : (m == WM_HSCROLL ? -2 : -1);
      return Scrolled(LOWORD(w), id, HIWORD(w));
    }
    case WM_INITMENU: return MenuInit((HMENU)w);
    // When a menu closes, the high word is 0xFFFF; sign extension turns it into an unsigned with
    // all bits set.
    case WM_MENUSELECT: return MenuSelected(LOWORD(w), (unsigned)SignedHi(w), (HMENU)l);
  }
  // The mouse wheel message lies just past this range and so goes to Other.
  if (m >= WM_MOUSEMOVE && m <= WM_MBUTTONDBLCLK)
    return Mouse(m, TPoint(SignedLo(l), SignedHi(l)), (unsigned)w);
  return Other(msg);
}

// On activation it saves the current prompt window and installs the first one found on this window
// or its parents; on deactivation it puts the saved one back.
void TWin::UpdatePromptWin(unsigned activate) {
  TApp* app = TApp::GetApp();
  if (!app)
    return;
  if (!activate) {
    if (savedPromptWin)
      app->SetPromptWin(savedPromptWin);
    return;
  }
  savedPromptWin = app->GetPromptWin();
  TPromptWin* found = GetPromptWin();
  for (HWND wnd = ::GetParent(hWnd); !found && wnd; wnd = ::GetParent(wnd)) {
    if (TWin* win = GetWin(wnd))
      found = win->GetPromptWin();
  }
  if (found)
    app->SetPromptWin(found);
}

// ID 3 opens the help finder, 50 the help on help, and 0 stands for the application's current ID.
// If that is 0 too, no help is called. A success is noted in the application, and the destructor
// reads that to close help.
int TWin::Help(int helpId, unsigned command) {
  bEatHelpMessage = 0;
  TApp* app = TApp::GetApp();
  if (!app || !app->GetHelpFile())
    return 0;
  int result;
  if (helpId == 3) {
    result = PxHelp(hWnd, app->GetHelpFile(), HELP_FINDER, 0);
  } else {
    if (!helpId)
      helpId = app->GetHelpId();
    if (helpId == 50)
      result = PxHelp(hWnd, app->GetHelpFile(), HELP_HELPONHELP, 0);
    else if (!helpId)
      return 0;
    else
      result = PxHelp(hWnd, app->GetHelpFile(), command, (ULONG_PTR)helpId);
  }
  if (result)
    app->HelpUsed(1);
  return result;
}

int TWin::HelpID() {
  TApp* app = TApp::GetApp();
  return app ? app->GetHelpId() : 0;
}

void TWin::HelpID(int id) {
  if (TApp* app = TApp::GetApp())
    app->SetHelpId(id);
}

char* TWin::HelpFile() {
  TApp* app = TApp::GetApp();
  return app ? app->GetHelpFile() : (char*)0;
}

void TWin::HelpFile(char* file) {
  if (TApp* app = TApp::GetApp())
    app->SetHelpFile(file);
}

// --- default handlers ---

TPromptWin* TWin::GetPromptWin() {
  // This default gives the application's current prompt window, so the climb in UpdatePromptWin
  // starts only if an override returns null or there is none yet.
  TApp* app = TApp::GetApp();
  return app ? app->GetPromptWin() : (TPromptWin*)0;
}

int TWin::IsDialog() { return 0; }
int TWin::IsControl() { return 0; }
void TWin::DlgStarted(TModalDlg*) {}
int TWin::OwnHelpID(TPoint) { return createId; }
int TWin::HelpContext(HELPINFO*) { return 0; }
// As with most handlers here, 0 leaves the message to the window's former procedure.
int TWin::Activated(unsigned, int) { return 0; }
int TWin::Closed() { return 0; }
int TWin::Enabled(int) { return 0; }
int TWin::Key(TMsg&) { return 0; }
int TWin::IntoFocus(TWin*) { return 0; }
int TWin::OutofFocus(TWin*) { return 0; }
int TWin::MenuInit(HMENU) { return 0; }
int TWin::MenuSelected(int, unsigned, HMENU) { return 0; }
int TWin::Mouse(unsigned, TPoint, unsigned) { return 0; }
int TWin::Moved(int, int) { return 0; }
// Here 1 is consent: a window that does not override this lets the session end.
int TWin::QueryEnd(int) { return 1; }
int TWin::QueryMaximize() { return 1; }
int TWin::Scrolled(unsigned, int, int) { return 0; }
int TWin::Sized(TRect&, unsigned) { return 0; }
int TWin::Timer(int) { return 0; }
int TWin::Other(TMsg&) { return 0; }
int TWin::SysCommand(int, TPoint) { return 0; }
int TWin::Command(int, unsigned) { return 0; }
int TWin::Notify(int, NMHDR*, long*) { return 0; }
int TWin::Paint() { return 0; }
