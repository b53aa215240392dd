// Windows as objects: CCmdTarget with its message map, CCmdUI for command
// enabling, and CWnd, which owns or borrows a window handle and routes the
// window's messages through the map of its most derived class.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "wfstring.h"

// Command ids the library itself handles, and the message that asks a
// window to refresh its command states while the loop is idle.
#define ID_FILE_NEW 0xE100
#define ID_FILE_OPEN 0xE101
#define ID_FILE_PRINT_SETUP 0xE106
#define ID_FILE_PRINT_DIRECT 0xE108
#define ID_APP_ABOUT 0xE140
#define ID_APP_EXIT 0xE141
#define ID_HELP_INDEX 0xE142
#define ID_HELP_USING 0xE144
#define ID_HELP 0xE146
#define WM_IDLEUPDATECMDUI 0x0363

class CCmdTarget;
class CCmdUI;
class CWnd;

// Handler shapes of the message map; each entry says which one it holds.
enum TWfSig {
  WfSigEnd = 0,
  WfSigMessage,  // LRESULT (WPARAM, LPARAM)
  WfSigTimer,    // void (UINT_PTR)
  WfSigCommand,  // void ()
  WfSigCommandId,  // void (UINT): a command of a range, with its id
  WfSigCmdUI,    // void (CCmdUI*)
  WfSigNotify,   // void (NMHDR*, LRESULT*)
  WfSigVoid,     // void (): WM_DESTROY, WM_CLOSE, WM_PAINT
  WfSigCreate,   // int (LPCREATESTRUCT)
  WfSigSize,     // void (UINT, int, int)
  WfSigBool,     // BOOL (): WM_INITDIALOG through OnInitDialog is virtual instead
};

typedef void (CCmdTarget::*TWfHandler)();

struct TWfMsgMapEntry {
  UINT message;   // WM_COMMAND and WM_NOTIFY: with code and id below
  UINT code;      // notification code (0 for menu commands)
  UINT id;        // first control or command id
  UINT idLast;    // last id of a range
  TWfSig sig;
  TWfHandler handler;
};

struct TWfMessageMap {
  const TWfMessageMap* (*base)();
  const TWfMsgMapEntry* entries;
};

#define DECLARE_MESSAGE_MAP()                   \
 protected:                                     \
  static const TWfMessageMap* GetThisMessageMap(); \
  const TWfMessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                    \
  const TWfMessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const TWfMessageMap* theClass::GetThisMessageMap() {                            \
    typedef theClass ThisClass;                                                   \
    typedef baseClass TheBaseClass;                                               \
    static const TWfMsgMapEntry entries[] = {
#define END_MESSAGE_MAP()                                                  \
  { 0, 0, 0, 0, WfSigEnd, nullptr }                                        \
  };                                                                       \
  static const TWfMessageMap map = {&TheBaseClass::GetThisMessageMap, entries}; \
  return &map;                                                             \
  }

#define WF_HANDLER(type, fn) reinterpret_cast<TWfHandler>(static_cast<type>(fn))

#define ON_MESSAGE(message, fn) \
  {message, 0, 0, 0, WfSigMessage, WF_HANDLER(LRESULT (CCmdTarget::*)(WPARAM, LPARAM), &ThisClass::fn)},
#define ON_WM_TIMER() {WM_TIMER, 0, 0, 0, WfSigTimer, WF_HANDLER(void (CCmdTarget::*)(UINT_PTR), &ThisClass::OnTimer)},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, WfSigVoid, WF_HANDLER(void (CCmdTarget::*)(), &ThisClass::OnDestroy)},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, WfSigVoid, WF_HANDLER(void (CCmdTarget::*)(), &ThisClass::OnClose)},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, WfSigVoid, WF_HANDLER(void (CCmdTarget::*)(), &ThisClass::OnPaint)},
#define ON_WM_CREATE() \
  {WM_CREATE, 0, 0, 0, WfSigCreate, WF_HANDLER(int (CCmdTarget::*)(LPCREATESTRUCT), &ThisClass::OnCreate)},
#define ON_WM_SIZE() {WM_SIZE, 0, 0, 0, WfSigSize, WF_HANDLER(void (CCmdTarget::*)(UINT, int, int), &ThisClass::OnSize)},
#define ON_COMMAND(id, fn) {WM_COMMAND, 0, (UINT)(id), (UINT)(id), WfSigCommand, WF_HANDLER(void (CCmdTarget::*)(), &ThisClass::fn)},
#define ON_COMMAND_RANGE(id, idLast, fn) \
  {WM_COMMAND, 0, (UINT)(id), (UINT)(idLast), WfSigCommand, WF_HANDLER(void (CCmdTarget::*)(), &ThisClass::fn)},
// The handler gets the command's id.
#define ON_COMMAND_EX_RANGE(id, idLast, fn) \
  {WM_COMMAND, 0, (UINT)(id), (UINT)(idLast), WfSigCommandId, WF_HANDLER(void (CCmdTarget::*)(UINT), &ThisClass::fn)},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, fn) \
  {WM_COMMAND, (UINT)-1, (UINT)(id), (UINT)(idLast), WfSigCmdUI, WF_HANDLER(void (CCmdTarget::*)(CCmdUI*), &ThisClass::fn)},
#define ON_UPDATE_COMMAND_UI(id, fn) \
  {WM_COMMAND, (UINT)-1, (UINT)(id), (UINT)(id), WfSigCmdUI, WF_HANDLER(void (CCmdTarget::*)(CCmdUI*), &ThisClass::fn)},
#define ON_CONTROL(code, id, fn) \
  {WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(id), WfSigCommand, WF_HANDLER(void (CCmdTarget::*)(), &ThisClass::fn)},
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
#define ON_NOTIFY(code, id, fn) \
  {WM_NOTIFY, (UINT)(code), (UINT)(id), (UINT)(id), WfSigNotify, WF_HANDLER(void (CCmdTarget::*)(NMHDR*, LRESULT*), &ThisClass::fn)},

// The base of every object that receives commands through a message map.
class CCmdTarget {
 public:
  virtual ~CCmdTarget() {}
  // Runs the command's handler (code 0 or a control notification), or,
  // with ui given, its enabling handler; TRUE when one was found.
  // With queryOnly set nothing runs: TRUE tells that a command handler
  // exists along the route.
  virtual BOOL OnCmdMsg(UINT id, int code, CCmdUI* ui, BOOL queryOnly = FALSE);

 protected:
  static const TWfMessageMap* GetThisMessageMap();
  virtual const TWfMessageMap* GetMessageMap() const { return GetThisMessageMap(); }
  // The first entry of the map chain, most derived class first.
  const TWfMsgMapEntry* FindEntry(UINT message, UINT code, UINT id) const;
  friend class CCmdUI;
};

// The state of one command's user interface (a menu item or a dialog
// button) while its enabling handler runs.
class CCmdUI {
 public:
  UINT m_nID = 0;
  UINT m_nIndex = 0;
  HMENU m_hMenu = nullptr;  // the menu item's menu, or null
  HWND m_hOther = nullptr;  // the control, or null
  BOOL m_bEnableChanged = FALSE;
  BOOL m_bContinueRouting = FALSE;

  virtual ~CCmdUI() {}
  virtual void Enable(BOOL on = TRUE);
  virtual void SetCheck(int check = 1);
  // A check of one of a group: a menu item shows it as a dot.
  virtual void SetRadio(BOOL on = TRUE);
  virtual void SetText(const char* text);
  void ContinueRouting() { m_bContinueRouting = TRUE; }
  // Asks the target; with no enabling handler and no command handler
  // either, the item is disabled when disableIfNoHandler is set.
  BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);
};

class CWnd : public CCmdTarget {
 public:
  HWND m_hWnd = nullptr;

  CWnd() {}
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  operator HWND() const { return m_hWnd; }
  HWND GetSafeHwnd() const { return m_hWnd; }

  // The object bound to the window, or a temporary one that lasts until
  // the message loop next goes idle.
  static CWnd* FromHandle(HWND wnd);
  static CWnd* FromHandlePermanent(HWND wnd);
  static void DeleteTempMap();

  // Binds the object to a window made elsewhere (Attach) or to a control
  // whose messages then pass through this object's map (SubclassWindow).
  BOOL Attach(HWND wnd);
  HWND Detach();
  BOOL SubclassWindow(HWND wnd);
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();

  // A window of a class registered with AfxRegisterWndClass, or of any
  // class: its messages reach this object's map from WM_NCCREATE on.
  virtual BOOL CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, const RECT& rect,
                        CWnd* parent, UINT_PTR idOrMenu, void* param = nullptr);
  virtual BOOL Create(const char* className, const char* windowName, DWORD style, const RECT& rect, CWnd* parent,
                      UINT id, void* param = nullptr);
  virtual BOOL DestroyWindow();
  // Called after the last message; a class that deletes itself does it here.
  virtual void PostNcDestroy() {}

  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual BOOL PreTranslateMessage(MSG* msg);
  virtual void WinHelp(DWORD_PTR data, UINT command = HELP_CONTEXT);
  // Centred on the parent (or owner), or on the work area without one.
  void CenterWindow();
  // The handlers a derived class names in its map call these for the
  // default processing of their message.
  void OnTimer(UINT_PTR id);
  int OnCreate(LPCREATESTRUCT create);
  void OnDestroy();
  void OnClose();
  void OnPaint();
  void OnSize(UINT type, int cx, int cy);

  // Runs the enabling handlers of this window's child controls against
  // the target, as the message loop does for the commands of a dialog.
  void UpdateDialogControls(CCmdTarget* target, BOOL disableIfNoHandler);

  UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr) { return ::SetTimer(m_hWnd, id, elapse, proc); }
  BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
  }
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
  }
  void SetWindowText(const char* text) { ::SetWindowTextA(m_hWnd, text); }
  void GetWindowText(CString& text) const;
  int GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
  CWnd* GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
  int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
  void SetDlgItemText(int id, const char* text) { ::SetDlgItemTextA(m_hWnd, id, text); }
  int GetDlgItemText(int id, CString& text) const;
  void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE) { ::SetDlgItemInt(m_hWnd, id, value, isSigned); }
  UINT GetDlgItemInt(int id, BOOL* ok = nullptr, BOOL isSigned = TRUE) const {
    return ::GetDlgItemInt(m_hWnd, id, ok, isSigned);
  }
  void CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
  UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
  CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
  CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
  static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
  BOOL ShowWindow(int show) { return ::ShowWindow(m_hWnd, show); }
  BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
  BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
  BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE) {
    ::MoveWindow(m_hWnd, x, y, width, height, repaint);
  }
  void MoveWindow(const RECT& rect, BOOL repaint = TRUE) {
    MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
  }
  BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
    return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
  }
  void GetWindowRect(RECT* rect) const { ::GetWindowRect(m_hWnd, rect); }
  void GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
  void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
  void UpdateWindow() { ::UpdateWindow(m_hWnd); }
  int MessageBox(const char* text, const char* caption = nullptr, UINT type = MB_OK);
  HMENU GetMenu() const { return ::GetMenu(m_hWnd); }
  LONG GetStyle() const { return ::GetWindowLongA(m_hWnd, GWL_STYLE); }

 protected:
  static const TWfMessageMap* GetThisMessageMap();
  const TWfMessageMap* GetMessageMap() const override { return GetThisMessageMap(); }
  // Dialogs answer unhandled messages with FALSE instead of the class's
  // default procedure; they set this.
  bool m_isDialog = false;
  WNDPROC m_superProc = nullptr;  // the class procedure a subclassed window had

  friend LRESULT CALLBACK WfWndProc(HWND, UINT, WPARAM, LPARAM);
  friend INT_PTR CALLBACK WfDlgProc(HWND, UINT, WPARAM, LPARAM);
  friend class CDialog;

 private:
  void BindHandle(HWND wnd);
  void UnbindHandle();
  bool m_temporary = false;
};

// Offers the message to the objects of its window and the window's
// parents up to the top-level one; TRUE when one of them consumed it.
BOOL WfPreTranslate(MSG* msg);

// The window procedure of the classes this library registers.
LRESULT CALLBACK WfWndProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);

// Registers (once) a window class of WfWndProc with these attributes and
// answers its name.
const char* AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                                HICON icon = nullptr);
