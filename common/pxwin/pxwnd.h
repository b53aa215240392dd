// Window objects: binding of window handles to objects, message dispatch to
// virtual handlers, and the prompt-window base.
#pragma once

#include "pxdefs.h"
#include "pxgeom.h"

class TApp;
class TPromptWin;
class TModalDlg;

// A message as the handlers see it.
struct TMsg {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result;
};

static_assert(sizeof(TMsg) == 16, "TMsg: message, wParam, lParam, result");

// What the next Create makes; filled by every TWin constructor and adjusted
// by derived constructors.
struct WINCREATEARGS {
  WNDCLASSA wc;
  const char* title;
  DWORD style;
  DWORD exStyle;
  int x;
  int y;
  int cx;
  int cy;
  UINT_PTR nId;  // child id, or menu handle of a top-level window
  HWND parent;
  void* param;

  int id() const { return (int)nId; }
};

static_assert(sizeof(WINCREATEARGS) == 80, "WINCREATEARGS field layout");

class PXAPI TWin {
public:
  TWin(const char* className, TWin* parent, int id);
  // Binds an existing window without subclassing it.
  TWin(HWND wnd, int id);

  // Handlers return nonzero when they handled the message; zero lets the
  // old window procedure answer.
  virtual LRESULT MsgProc(TMsg& msg);
  virtual TPromptWin* GetPromptWin();
  virtual ~TWin();
  virtual int IsDialog();
  virtual int IsControl();
  virtual int Create();
  virtual int Destroy();
  virtual void DlgStarted(TModalDlg* dlg);
  virtual int OwnHelpID(TPoint p);
  virtual int Help(int helpId, unsigned command);
  virtual int HelpContext(HELPINFO* info);
  virtual int Activated(unsigned state, int minimized);
  virtual int Closed();
  virtual int Enabled(int enable);
  virtual int Key(TMsg& msg);
  virtual int IntoFocus(TWin* previous);
  virtual int OutofFocus(TWin* next);
  virtual int MenuInit(HMENU menu);
  virtual int MenuSelected(int item, unsigned flags, HMENU menu);
  virtual int Mouse(unsigned message, TPoint p, unsigned keys);
  virtual int Moved(int x, int y);
  virtual int QueryEnd(int);
  virtual int QueryMaximize();
  virtual int Scrolled(unsigned code, int id, int pos);
  virtual int Sized(TRect& rect, unsigned type);
  virtual int Timer(int id);
  virtual int Other(TMsg& msg);
  virtual int SysCommand(int command, TPoint p);
  virtual int Command(int id, unsigned notifyCode);
  virtual int Notify(int id, NMHDR* hdr, long* result);
  virtual int Paint();

  // Sets the title of the next window, then creates it.
  int Create(const char* title);

  // Heap objects remember that they were allocated here, so that the client
  // window procedure deletes them with their window.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);

  HWND Handle() const { return hWnd; }
  int IsAutoDelete() const { return autoDelete; }
  int GetCreateId() const { return createId; }
  WNDPROC GetOldWndProc() const { return oldWndProc; }

  void LinkWindow(HWND wnd);
  void UnlinkWindow();
  LRESULT DispatchEvent(TMsg& msg);
  LRESULT DfltMsgProc(TMsg& msg);
  void UpdatePromptWin(unsigned activate);

  static TWin* GetWin(HWND wnd);
  static TWin* GetActiveWin();
  static TWin* GetFocusWin();
  static TWin* FindWin(const char* className, const char* title);
  static TWin* WinFromPoint(TPoint p);
  TWin* GetParent() const;
  TWin* GetTopChild() const;
  TWin* ChildFromPoint(TPoint p) const;
  TWin* GetChild(int id) const;
  void SetParent(TWin* parent);

  LRESULT SendMsg(TMsg& msg) { return SendMessageA(hWnd, msg.message, msg.wParam, msg.lParam); }
  LRESULT SendMsg(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendMessageA(hWnd, msg, wParam, lParam);
  }
  BOOL PostMsg(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    return PostMessageA(hWnd, msg, wParam, lParam);
  }
  LRESULT SendCmd(int id, unsigned code = 0) {
    return SendMsg(WM_COMMAND, MAKEWPARAM(id, code), 0);
  }
  BOOL PostCmd(int id, unsigned code = 0) { return PostMsg(WM_COMMAND, MAKEWPARAM(id, code), 0); }
  LRESULT SendVScroll(int code, int pos = 0) { return SendMsg(WM_VSCROLL, MAKEWPARAM(code, pos), 0); }
  LRESULT SendHScroll(int code, int pos = 0) { return SendMsg(WM_HSCROLL, MAKEWPARAM(code, pos), 0); }
  BOOL PostVScroll(int code, int pos = 0) { return PostMsg(WM_VSCROLL, MAKEWPARAM(code, pos), 0); }
  BOOL PostHScroll(int code, int pos = 0) { return PostMsg(WM_HSCROLL, MAKEWPARAM(code, pos), 0); }
  LRESULT NotifyParent(unsigned code);

  HANDLE GetPropA(const char* name) const { return ::GetPropA(hWnd, name); }
  BOOL SetPropA(const char* name, HANDLE data) { return ::SetPropA(hWnd, name, data); }
  HANDLE RemovePropA(const char* name) { return ::RemovePropA(hWnd, name); }
  int GetID() const { return GetDlgCtrlID(hWnd); }
  int ChildExists(int id) const { return GetDlgItem(hWnd, id) != 0; }

  TRect ClientRect() const;
  TRect WindowRect() const;
  TRect UpdateRect(int erase = 0) const;
  BOOL Validate() { return ValidateRect(hWnd, 0); }
  BOOL Invalidate(int erase = 1) { return InvalidateRect(hWnd, 0, erase); }
  BOOL Validate(const TRect& r);
  BOOL Invalidate(const TRect& r, int erase = 1);

  BOOL SetPos(TPoint p) { return SetWindowPos(hWnd, 0, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }
  BOOL SetSize(int cx, int cy) { return SetWindowPos(hWnd, 0, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER); }
  BOOL MoveWin(int x, int y, int w, int h, int repaint = 1) { return MoveWindow(hWnd, x, y, w, h, repaint); }
  BOOL MoveWin(const TRect& r, int repaint = 1) { return MoveWin(r.left, r.top, r.Width(), r.Height(), repaint); }
  BOOL SetAfter(HWND after) {
    return SetWindowPos(hWnd, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  BOOL SetAfter(TWin* after) { return SetAfter(after ? after->hWnd : (HWND)0); }
  BOOL BringToTop() { return BringWindowToTop(hWnd); }
  BOOL BringToBottom() { return SetAfter(HWND_BOTTOM); }
  BOOL SetForeground() { return SetForegroundWindow(hWnd); }

  UINT_PTR SetTimer(int id, unsigned ms) { return ::SetTimer(hWnd, id, ms, 0); }
  BOOL KillTimer(int id) { return ::KillTimer(hWnd, id); }
  int MsgBox(const char* text, const char* caption, unsigned type) {
    return MessageBoxA(hWnd, text, caption, type);
  }
  int MsgBox(const char* text, unsigned type) { return MessageBoxA(hWnd, text, 0, type); }

  BOOL Client2Screen(TPoint& p) const { return ClientToScreen(hWnd, &p); }
  BOOL Client2Screen(TRect& r) const;
  BOOL Screen2Client(TPoint& p) const { return ScreenToClient(hWnd, &p); }
  BOOL Screen2Client(TRect& r) const;

  BOOL ScrollWin(int dx, int dy) { return ScrollWindow(hWnd, dx, dy, 0, 0); }
  BOOL ScrollWin(int dx, int dy, const RECT* scroll, const RECT* clip) {
    return ScrollWindow(hWnd, dx, dy, scroll, clip);
  }
  int ScrollPos(int bar, int pos, int redraw = 1) { return SetScrollPos(hWnd, bar, pos, redraw); }
  BOOL ScrollRange(int bar, int min, int max, int redraw = 1) {
    return SetScrollRange(hWnd, bar, min, max, redraw);
  }

  HWND SetFocus() { return ::SetFocus(hWnd); }
  void SetRedraw(int redraw) { SendMsg(WM_SETREDRAW, redraw, 0); }
  BOOL Update() { return UpdateWindow(hWnd); }
  BOOL Show(int cmd) { return ShowWindow(hWnd, cmd); }
  BOOL Hide() { return ShowWindow(hWnd, SW_HIDE); }
  BOOL ShowOwnedPopups(int show) { return ::ShowOwnedPopups(hWnd, show); }

  BOOL SetText(const char* text) { return SetWindowTextA(hWnd, text); }
  int GetText() const { return GetWindowTextLengthA(hWnd); }
  int GetText(char* buffer, int size) const { return GetWindowTextA(hWnd, buffer, size); }

  void Close() { SendMsg(WM_CLOSE, 0, 0); }
  // Minimizes without destroying.
  BOOL Minimize() { return CloseWindow(hWnd); }
  BOOL Maximize() { return ShowWindow(hWnd, SW_MAXIMIZE); }
  BOOL Restore() { return ShowWindow(hWnd, SW_RESTORE); }
  BOOL IsZoomed() const { return ::IsZoomed(hWnd); }
  BOOL IsMaximized() const { return ::IsZoomed(hWnd); }
  BOOL IsMinimized() const { return ::IsIconic(hWnd); }
  BOOL IsIconic() const { return ::IsIconic(hWnd); }
  BOOL OpenIcon() { return ::OpenIcon(hWnd); }
  BOOL Enable(int enable) { return EnableWindow(hWnd, enable); }
  BOOL IsEnabled() const { return IsWindowEnabled(hWnd); }
  BOOL IsVisible() const { return IsWindowVisible(hWnd); }
  BOOL Flash(int invert) { return FlashWindow(hWnd, invert); }
  int GetClassNameA(char* buffer, int size) const { return ::GetClassNameA(hWnd, buffer, size); }
  long Style() const { return GetWindowLongA(hWnd, GWL_STYLE); }
  long Style(long style) { return SetWindowLongA(hWnd, GWL_STYLE, style); }
  BOOL SetMenu(HMENU menu) { return ::SetMenu(hWnd, menu); }
  BOOL DrawMenu() { return DrawMenuBar(hWnd); }

  // The application's current help context and help file (kept, not copied).
  static int HelpID();
  static void HelpID(int id);
  static char* HelpFile();
  static void HelpFile(char* file);

  static WINCREATEARGS wca;
  static DWORD dwNewWinTls;
  // Set by a client's keyboard filter that turned F1 into a help command
  // itself; Help clears it.
  static int bEatHelpMessage;

protected:
  void InitAsMain(unsigned long style);
  // The creation arguments of the constructor: a window of that class,
  // a visible child when it has a parent.
  static void InitCreateArgs(const char* className, HWND parent, int id);

  WNDPROC oldWndProc;
  int autoDelete;
  TPromptWin* savedPromptWin;
  int createId;
  HWND hWnd;

private:
  TWin(const TWin&) = delete;
  TWin& operator=(const TWin&) = delete;
  void InitNew(int id);
};

// The window procedure a client program gives its application object. It is
// compiled into the client, so that objects deleted with their window go
// back to the heap they came from.
inline LRESULT CALLBACK PxClientWndProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TWin* win = TWin::GetWin(wnd);
  if (!win)
    return 0;
  if (message == WM_DESTROY) {
    int autoDelete = win->IsAutoDelete();
    win->UnlinkWindow();
    if (autoDelete)
      delete win;
    return 0;
  }
  TMsg msg = {message, wParam, lParam, 0};
  return win->MsgProc(msg);
}

static_assert(sizeof(TWin) == 24, "TWin field layout");

// Base of the status bar and of the dialog prompt line.
class PXAPI TPromptWin : public TWin {
public:
  enum { TextSize = 128 };

  TPromptWin(const char* className, TWin* parent);

  virtual void Prompt(const char* text, int arg);
  // Prompts a text chosen by mode, mostly a string resource; returns id.
  virtual int Prompt(HINSTANCE instance, int id, unsigned mode, int arg);
  virtual void Restore(int arg);

  void SetFocusCtrl(HINSTANCE instance, HWND control, int id);
  int GetFocusId() const { return focusId; }
  HWND GetFocusWin() const { return focusWnd; }
  const char* PromptText() const { return promptText; }

protected:
  char promptText[TextSize];
  HWND focusWnd;
  int focusId;
};

static_assert(sizeof(TPromptWin) == 160, "TPromptWin field layout");

// Moves several windows at once when it goes out of scope.
class PXAPI TWinDefer {
public:
  explicit TWinDefer(int count);
  ~TWinDefer();
  void Position(TWin* win, int x, int y, int cx, int cy, unsigned flags);
  void Position(TWin* win, const TRect& r, unsigned flags);

private:
  TWinDefer(const TWinDefer&) = delete;
  TWinDefer& operator=(const TWinDefer&) = delete;
  HDWP hdwp;
};

// Walks the children of a window that have objects.
class PXAPI TChildWinList {
public:
  explicit TChildWinList(TWin* parentWin) : parent(parentWin), current(0) {}
  TWin* First();
  TWin* Next();

private:
  TWin* FromHere(HWND wnd);
  TWin* parent;
  TWin* current;
};

PXAPI void ActivateWindow(HWND wnd);
PXAPI LRESULT SendMsg(HWND wnd, const TMsg& msg);
// Returns 1 when the class exists already, else the new class atom (0 on
// failure). A cursor of 1 stands for the system's arrow.
PXAPI UINT RegisterPxWinClass(HINSTANCE instance, const char* className, UINT style,
                              WNDPROC windowProc, HCURSOR cursor, HBRUSH brush, HICON icon,
                              const char* menuName, int classExtra, int windowExtra);
// A system icon or cursor (a system cursor is loaded once).
PXAPI HICON LoadIconA(const char* name);
PXAPI HCURSOR LoadCursorA(const char* name);
