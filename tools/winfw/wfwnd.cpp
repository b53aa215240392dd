// Message routing from window procedures to the objects' message maps.
#include "wfwnd.h"

#include <algorithm>

#include <olectl.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "wfapp.h"
#include "wfcreate.h"

namespace {

// Windows of one process are bound on its user-interface thread; the lock
// only keeps the maps whole when another thread looks something up.
struct THandleMaps {
  // Guards both maps. The permanent map points to bound objects it does not own. The temporary map
  // owns its wrappers, which DeleteTempMap deletes.
  CRITICAL_SECTION lock;
  std::map<HWND, CWnd*> permanent;
  std::map<HWND, CWnd*> temporary;
  THandleMaps() { InitializeCriticalSection(&lock); }
};

// Built on first use, so the lock and maps exist even for a window object set up during static
// initialisation.
THandleMaps& Maps() {
  static THandleMaps maps;
  return maps;
}

struct TMapLock {
  TMapLock() { EnterCriticalSection(&Maps().lock); }
  ~TMapLock() { LeaveCriticalSection(&Maps().lock); }
};

// The object whose window is being created on this thread: the creation
// hook binds the first window made while it is set.
thread_local CWnd* t_creating = nullptr;
// The hook of the innermost TWfCreating on this thread; null when no creation is under way or the
// hook could not be set.
thread_local HHOOK t_hook = nullptr;

// The system calls this before the new window gets its first message, so binding here lets the
// object's map see WM_NCCREATE and WM_CREATE too. t_creating is cleared before the subclassing, so
// windows created from within those messages are not bound to the same object.
LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND && t_creating) {
    CWnd* wnd = t_creating;
    t_creating = nullptr;
    wnd->SubclassWindow((HWND)wParam);
  }
  return CallNextHookEx(t_hook, code, wParam, lParam);
}

}  // namespace

// Scope guard around one CreateWindowExA call. It saves the outer object and hook, because a
// WM_CREATE handler may itself create child windows and nest another guard.
TWfCreating::TWfCreating(CWnd* wnd) : previous_(t_creating), hook_(t_hook) {
  t_creating = wnd;
  t_hook = SetWindowsHookExA(WH_CBT, CreationHook, nullptr, GetCurrentThreadId());
}

TWfCreating::~TWfCreating() {
  // t_hook still holds this guard's own hook here, so the unhooking has to come before the outer
  // values are put back.
  if (t_hook) UnhookWindowsHookEx(t_hook);
  t_hook = hook_;
  t_creating = previous_;
}

// ---- CCmdTarget and its map ----

const TWfMessageMap* CCmdTarget::GetThisMessageMap() {
  static const TWfMsgMapEntry entries[] = {{0, 0, 0, 0, WfSigEnd, nullptr}};
  static const TWfMessageMap map = {nullptr, entries};
  return &map;
}

// Walks from the most derived class's map to its bases and returns the first match, so a derived
// entry hides a base entry for the same message. Commands and notifications must also match the
// code and lie in the id range, both ends included: an entry for 100 to 105 takes 105 but not 106.
// Other messages match by number alone.
const TWfMsgMapEntry* CCmdTarget::FindEntry(UINT message, UINT code, UINT id) const {
  for (const TWfMessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
    for (const TWfMsgMapEntry* e = map->entries; e->sig != WfSigEnd; ++e) {
      if (e->message != message) continue;
      if (message == WM_COMMAND || message == WM_NOTIFY) {
        if (e->code == code && id >= e->id && id <= e->idLast) return e;
      } else {
        return e;
      }
    }
  }
  return nullptr;
}

// Serves two questions. With a ui object it looks for an enabling handler, stored under code -1;
// without one it runs the command handler for the code. queryOnly reports that a handler exists
// without calling it.
BOOL CCmdTarget::OnCmdMsg(UINT id, int code, CCmdUI* ui, BOOL queryOnly) {
  if (ui) {
    const TWfMsgMapEntry* e = FindEntry(WM_COMMAND, (UINT)-1, id);
    if (!e) return FALSE;
    if (queryOnly) return TRUE;
    // Cleared before the call, so a handler counts as having answered unless it sets the flag
    // again; then the result is FALSE and the caller goes on as if unhandled.
    ui->m_bContinueRouting = FALSE;
    (this->*reinterpret_cast<void (CCmdTarget::*)(CCmdUI*)>(e->handler))(ui);
    return !ui->m_bContinueRouting;
  }
  const TWfMsgMapEntry* e = FindEntry(WM_COMMAND, (UINT)code, id);
  // The signature decides the cast used for the call below, so an entry of any other signature is
  // refused rather than called with the wrong arguments.
  if (!e || (e->sig != WfSigCommand && e->sig != WfSigCommandId)) return FALSE;
  if (queryOnly) return TRUE;
  if (e->sig == WfSigCommandId) (this->*reinterpret_cast<void (CCmdTarget::*)(UINT)>(e->handler))(id);
  else (this->*e->handler)();
  return TRUE;
}

// ---- CCmdUI ----

void CCmdUI::Enable(BOOL on) {
  if (m_hMenu) {
    EnableMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
  } else if (m_hOther) {
    // A control losing the focus by being disabled would leave the
    // dialog without one: the focus moves on first.
    if (!on && GetFocus() == m_hOther) SendMessageA(GetParent(m_hOther), WM_NEXTDLGCTL, 0, FALSE);
    EnableWindow(m_hOther, on);
  }
  // Set even when the state stays the same: DoUpdate reads it as "the handler has decided" and
  // then leaves its default out.
  m_bEnableChanged = TRUE;
}

// A menu item knows only checked or not, so 2 shows as checked there, while a button gets the
// value unchanged. Controls that do not report themselves as buttons are left alone.
void CCmdUI::SetCheck(int check) {
  if (m_hMenu) {
    CheckMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
  } else if (m_hOther && (SendMessageA(m_hOther, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON)) {
    SendMessageA(m_hOther, BM_SETCHECK, check, 0);
  }
}

void CCmdUI::SetRadio(BOOL on) {
  if (m_hMenu) {
    MENUITEMINFOA item = {sizeof item};
    // The type is read, changed and written back, so the item's other type bits survive;
    // MFT_RADIOCHECK only chooses a bullet as the mark, and SetCheck below turns it on or off.
    item.fMask = MIIM_FTYPE;
    if (GetMenuItemInfoA(m_hMenu, m_nIndex, TRUE, &item)) {
      item.fType |= MFT_RADIOCHECK;
      SetMenuItemInfoA(m_hMenu, m_nIndex, TRUE, &item);
    }
  }
  SetCheck(on ? 1 : 0);
}

void CCmdUI::SetText(const char* text) {
  if (m_hMenu) {
    // ModifyMenuA replaces the item's flags as a whole, so the greyed and checked state is read
    // first and passed along with the new text.
    UINT state = GetMenuState(m_hMenu, m_nIndex, MF_BYPOSITION);
    ModifyMenuA(m_hMenu, m_nIndex, MF_BYPOSITION | MF_STRING | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)),
                m_nID, text);
  } else if (m_hOther) {
    SetWindowTextA(m_hOther, text);
  }
}

// Asks the enabling handler first. If none answers and nothing called Enable, the item is enabled
// exactly when the target has a command handler for code 0, so a command nobody handles turns
// grey.
BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler) {
  m_bEnableChanged = FALSE;
  BOOL handled = target->OnCmdMsg(m_nID, -1, this);
  if (!handled && disableIfNoHandler && !m_bEnableChanged)
    Enable(target->OnCmdMsg(m_nID, 0, nullptr, TRUE));
  return handled;
}

// ---- CWnd ----

const TWfMessageMap* CWnd::GetThisMessageMap() {
  static const TWfMsgMapEntry entries[] = {{0, 0, 0, 0, WfSigEnd, nullptr}};
  static const TWfMessageMap map = {&CCmdTarget::GetThisMessageMap, entries};
  return &map;
}

// Destroys the window only if this object is the one bound to it, attached windows included; call
// Detach first to keep the window. Temporary wrappers never destroy theirs.
CWnd::~CWnd() {
  if (m_hWnd && !m_temporary && FromHandlePermanent(m_hWnd) == this) {
    // The window goes with its object; its last messages must not reach
    // the half-destroyed object.
    HWND wnd = m_hWnd;
    // Once unbound, WfWndProc no longer finds the object. The saved procedure is put back next, so
    // that a subclassed control still receives its own destruction messages and can release its
    // data.
    UnbindHandle();
    if (m_superProc) SetWindowLongPtrA(wnd, GWLP_WNDPROC, (LONG_PTR)m_superProc);
    ::DestroyWindow(wnd);
  }
}

CWnd* CWnd::FromHandlePermanent(HWND wnd) {
  if (!wnd) return nullptr;
  TMapLock lock;
  auto at = Maps().permanent.find(wnd);
  return at == Maps().permanent.end() ? nullptr : at->second;
}

// Gives the bound object or else a temporary wrapper, one per handle until DeleteTempMap runs.
// Callers must not keep the pointer beyond that, nor delete it.
CWnd* CWnd::FromHandle(HWND wnd) {
  if (!wnd) return nullptr;
  if (CWnd* bound = FromHandlePermanent(wnd)) return bound;
  TMapLock lock;
  // The index operator inserts a null slot for a new handle, and the reference lets the wrapper be
  // stored without a second lookup.
  CWnd*& temp = Maps().temporary[wnd];
  if (!temp) {
    temp = new CWnd;
    temp->m_hWnd = wnd;
    temp->m_temporary = true;
  }
  return temp;
}

void CWnd::DeleteTempMap() {
  std::map<HWND, CWnd*> temporary;
  {
    // The map is swapped out under the lock and its wrappers are deleted after the lock is
    // released, so other threads do not wait for the destructors.
    TMapLock lock;
    temporary.swap(Maps().temporary);
  }
  for (auto& entry : temporary) {
    entry.second->m_hWnd = nullptr;
    delete entry.second;
  }
}

void CWnd::BindHandle(HWND wnd) {
  m_hWnd = wnd;
  TMapLock lock;
  Maps().permanent[wnd] = this;
  // A temporary object of the same window would now be stale.
  auto temp = Maps().temporary.find(wnd);
  if (temp != Maps().temporary.end()) temp->second->m_hWnd = wnd;
}

void CWnd::UnbindHandle() {
  if (!m_hWnd) return;
  TMapLock lock;
  auto at = Maps().permanent.find(m_hWnd);
  // The entry is erased only when it names this object, so a binding that belongs to another
  // object stays.
  if (at != Maps().permanent.end() && at->second == this) Maps().permanent.erase(at);
  m_hWnd = nullptr;
}

// Keeps the pairing one to one: refused for a null handle, for an object that already has a
// window, and for a window already bound to an object.
BOOL CWnd::Attach(HWND wnd) {
  if (!wnd || m_hWnd || FromHandlePermanent(wnd)) return FALSE;
  BindHandle(wnd);
  return TRUE;
}

HWND CWnd::Detach() {
  HWND wnd = m_hWnd;
  UnbindHandle();
  return wnd;
}

// The object is bound before the procedure is swapped, so the first message through WfWndProc
// already finds it.
BOOL CWnd::SubclassWindow(HWND wnd) {
  if (!Attach(wnd)) return FALSE;
  WNDPROC old = (WNDPROC)GetWindowLongPtrA(wnd, GWLP_WNDPROC);
  // Windows of classes from AfxRegisterWndClass already run WfWndProc. Saving that as m_superProc
  // would make DefWindowProc call back into WfWndProc without end.
  if (old != WfWndProc) {
    m_superProc = old;
    SetWindowLongPtrA(wnd, GWLP_WNDPROC, (LONG_PTR)WfWndProc);
  }
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  HWND control = parent ? ::GetDlgItem(parent->m_hWnd, id) : nullptr;
  return control ? SubclassWindow(control) : FALSE;
}

// The procedure is restored while m_hWnd is still set, since Detach clears it. The window lives on
// and its handle is returned.
HWND CWnd::UnsubclassWindow() {
  if (m_superProc) SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, (LONG_PTR)m_superProc);
  m_superProc = nullptr;
  return Detach();
}

BOOL CWnd::CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT_PTR idOrMenu, void* param) {
  if (m_hWnd) return FALSE;
  if (!className) className = AfxRegisterWndClass(0);
  HWND wnd;
  {
    // The scope ends right after the creation call, so the hook does not stay installed for
    // windows made later.
    TWfCreating creating(this);
    // A rectangle that starts at CW_USEDEFAULT leaves place and size to
    // the system.
    bool byDefault = rect.left == CW_USEDEFAULT;
    // CreateWindowExA wants a size, not a right and bottom edge: left 10 and right 110 give a
    // width of 100.
    wnd = CreateWindowExA(exStyle, className, windowName, style, rect.left, byDefault ? CW_USEDEFAULT : rect.top,
                          byDefault ? CW_USEDEFAULT : rect.right - rect.left,
                          byDefault ? CW_USEDEFAULT : rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                          (HMENU)idOrMenu, AfxGetInstanceHandle(), param);
  }
  if (!wnd && m_hWnd) UnbindHandle();  // refused in WM_NCCREATE or WM_CREATE
  return wnd != nullptr;
}

BOOL CWnd::Create(const char* className, const char* windowName, DWORD style, const RECT& rect, CWnd* parent,
                  UINT id, void* param) {
  return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id, param);
}

BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

// A subclassed control's default behaviour lies in its former procedure, so that one is called
// when there is one; plain windows go to the system's.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_superProc) return CallWindowProcA(m_superProc, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

// Returns TRUE when a handler took the message, with its answer in result; on FALSE, WindowProc
// falls back to the default processing. The entry's signature selects how wParam and lParam are
// unpacked for the handler.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    *result = 0;
    return TRUE;
  }
  if (message == WM_NOTIFY) return OnNotify(wParam, lParam, result);
  const TWfMsgMapEntry* e = FindEntry(message, 0, 0);
  if (!e) return FALSE;
  switch (e->sig) {
    case WfSigMessage:
      *result = (this->*reinterpret_cast<LRESULT (CCmdTarget::*)(WPARAM, LPARAM)>(e->handler))(wParam, lParam);
      return TRUE;
    case WfSigTimer:
      (this->*reinterpret_cast<void (CCmdTarget::*)(UINT_PTR)>(e->handler))((UINT_PTR)wParam);
      *result = 0;
      return TRUE;
    case WfSigVoid:
      (this->*e->handler)();
      *result = 0;
      return TRUE;
    case WfSigCreate:
      *result = (this->*reinterpret_cast<int (CCmdTarget::*)(LPCREATESTRUCT)>(e->handler))((LPCREATESTRUCT)lParam);
      return TRUE;
    // The two halves of lParam are sign-extended through short, so 0xFFFF arrives as -1 and not as
    // 65535.
    case WfSigSize:
      (this->*reinterpret_cast<void (CCmdTarget::*)(UINT, int, int)>(e->handler))(
          (UINT)wParam, (short)LOWORD(lParam), (short)HIWORD(lParam));
      *result = 0;
      return TRUE;
    default:
      return FALSE;
  }
}

// An accelerator for command 100 arrives as wParam 0x00010064 with no control handle; its code 1
// becomes 0, so it reaches the same entry as the menu item. Messages from controls keep their
// code.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  int code = HIWORD(wParam);
  // Menu items and accelerators (code 1) are the same command.
  if (!lParam && code == 1) code = 0;
  return OnCmdMsg(id, code, nullptr);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  NMHDR* header = (NMHDR*)lParam;
  if (!header) return FALSE;
  const TWfMsgMapEntry* e = FindEntry(WM_NOTIFY, header->code, (UINT)header->idFrom);
  if (!e) {
    // What the parent's map leaves goes back to the control that sent it,
    // as OCM_NOTIFY: a control may handle its own notifications.
    CWnd* child = header->hwndFrom ? FromHandlePermanent(header->hwndFrom) : nullptr;
    // Calling OnWndMsg directly, not WindowProc, lets an unhandled notification return FALSE, so
    // the default processing is done for the parent's WM_NOTIFY. The test against this stops a
    // window from handing its own notification to itself.
    return child && child != this && child->OnWndMsg(OCM_NOTIFY, wParam, lParam, result);
  }
  *result = 0;
  (this->*reinterpret_cast<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(e->handler))(header, result);
  return TRUE;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// These base handlers pass the message on to the default processing with its parameters packed
// again. CWnd's own map has no entries for them; derived handlers call them to keep the standard
// behaviour.
void CWnd::OnTimer(UINT_PTR id) { DefWindowProc(WM_TIMER, id, 0); }
int CWnd::OnCreate(LPCREATESTRUCT create) { return (int)DefWindowProc(WM_CREATE, 0, (LPARAM)create); }
void CWnd::OnDestroy() { DefWindowProc(WM_DESTROY, 0, 0); }
void CWnd::OnClose() { DefWindowProc(WM_CLOSE, 0, 0); }
void CWnd::OnPaint() { DefWindowProc(WM_PAINT, 0, 0); }
void CWnd::OnSize(UINT type, int cx, int cy) { DefWindowProc(WM_SIZE, type, MAKELPARAM(cx, cy)); }

void CWnd::WinHelp(DWORD_PTR data, UINT command) {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(data, command);
}

void CWnd::CenterWindow() {
  RECT mine, over;
  ::GetWindowRect(m_hWnd, &mine);
  HWND parent = ::GetParent(m_hWnd);
  if (!parent || !::GetWindowRect(parent, &over)) SystemParametersInfoA(SPI_GETWORKAREA, 0, &over, 0);
  int width = mine.right - mine.left, height = mine.bottom - mine.top;
  // With a parent from 100 to 500 and a window 200 wide, x is 100 + (400 - 200) / 2 = 200.
  int x = over.left + (over.right - over.left - width) / 2, y = over.top + (over.bottom - over.top - height) / 2;
  // A window larger than its parent, or a parent near the edge, must not
  // put the caption off the screen: kept inside the work area, its top
  // left corner first.
  RECT work;
  if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) {
    // The lower bound is applied last and so wins: in a work area from 0 to 1000, a window 1200
    // wide is first moved to -200 and then back to 0.
    x = (std::max)((LONG)(std::min)((LONG)x, work.right - width), work.left);
    y = (std::max)((LONG)(std::min)((LONG)y, work.bottom - height), work.top);
  }
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Visits direct children only, each with a fresh CCmdUI, so one control's enabling result does not
// carry over to the next.
void CWnd::UpdateDialogControls(CCmdTarget* target, BOOL disableIfNoHandler) {
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    CCmdUI ui;
    ui.m_nID = ::GetDlgCtrlID(child);
    ui.m_hOther = child;
    // Only push buttons and check boxes stand for commands.
    if (!(::SendMessageA(child, WM_GETDLGCODE, 0, 0) & (DLGC_BUTTON | DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
      continue;
    ui.DoUpdate(target, disableIfNoHandler);
  }
}

void CWnd::GetWindowText(CString& text) const {
  int length = ::GetWindowTextLengthA(m_hWnd);
  char* buffer = text.GetBuffer(length + 1);
  int n = ::GetWindowTextA(m_hWnd, buffer, length + 1);
  // The reported length can be larger than the text actually copied, so the string is cut to the
  // copied count; a failed read leaves it empty.
  text.ReleaseBuffer(n > 0 ? n : 0);
}

int CWnd::GetDlgItemText(int id, CString& text) const {
  HWND control = ::GetDlgItem(m_hWnd, id);
  if (!control) { text.Empty(); return 0; }
  FromHandle(control)->GetWindowText(text);
  return text.GetLength();
}

int CWnd::MessageBox(const char* text, const char* caption, UINT type) {
  if (!caption) caption = AfxGetAppName();
  return ::MessageBoxA(m_hWnd, text, caption, type);
}

BOOL WfPreTranslate(MSG* msg) {
  // Starts at the window the message is for and goes up through its parents, so the innermost
  // object is asked first. The climb ends after the first window without WS_CHILD, so a dialog's
  // owner is not asked. A message without a window gives FALSE.
  for (HWND wnd = msg->hwnd; wnd; wnd = (GetWindowLongA(wnd, GWL_STYLE) & WS_CHILD) ? GetParent(wnd) : nullptr) {
    CWnd* object = CWnd::FromHandlePermanent(wnd);
    if (object && object->PreTranslateMessage(msg)) return TRUE;
  }
  return FALSE;
}

LRESULT CALLBACK WfWndProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* object = CWnd::FromHandlePermanent(wnd);
  if (!object) return ::DefWindowProcA(wnd, message, wParam, lParam);
  LRESULT result = object->WindowProc(message, wParam, lParam);
  // WM_NCDESTROY is the last message a window gets. It is handled first, as that still needs the
  // handle and m_superProc; then both are cleared, leaving the object free for another window.
  // PostNcDestroy comes last, and the object is not touched after it.
  if (message == WM_NCDESTROY) {
    object->UnbindHandle();
    object->m_superProc = nullptr;
    object->PostNcDestroy();
  }
  return result;
}

// Registers one class per combination of style, cursor, background and icon, and returns the
// stored name on later calls. The pointer stays valid because entries of the static map are
// neither moved nor removed.
const char* AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
  static struct TClasses {
    std::map<std::vector<UINT_PTR>, std::string> names;
    CRITICAL_SECTION lock;
    TClasses() { InitializeCriticalSection(&lock); }
  } classes;
  std::vector<UINT_PTR> key = {classStyle, (UINT_PTR)cursor, (UINT_PTR)background, (UINT_PTR)icon};
  EnterCriticalSection(&classes.lock);
  std::string& name = classes.names[key];
  if (name.empty()) {
    char text[96];
    // Style 3 with no cursor, background or icon gives "WfWnd:3:0:0:0".
    sprintf(text, "WfWnd:%x:%x:%x:%x", classStyle, (UINT)(UINT_PTR)cursor, (UINT)(UINT_PTR)background,
            (UINT)(UINT_PTR)icon);
    WNDCLASSA wc = {};
    wc.style = classStyle;
    wc.lpfnWndProc = WfWndProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.lpszClassName = text;
    // A class that already exists under this name counts as success. After any other failure the
    // name stays empty, so the caller gets null and the next call tries again.
    if (RegisterClassA(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS) name = text;
  }
  const char* result = name.empty() ? nullptr : name.c_str();
  LeaveCriticalSection(&classes.lock);
  return result;
}
