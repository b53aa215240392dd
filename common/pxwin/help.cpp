// Help requests of every module: the help engine for installed files, a
// notice that needs no answer for missing ones (the engine would show a
// modal box that never closes), and the last request for tests.
#include "pxhelp.h"

#include <stdio.h>
#include <string.h>

#include "pxapp.h"
#include "pxwnd.h"

extern HINSTANCE pxLibInstance;

// Exported under the plain names too, so that modules that do not link the
// library find them with GetProcAddress.
__asm__(".section .drectve\n"
        ".ascii \" -export:PxHelp=PxHelp@16\"\n"
        ".ascii \" -export:PxLastHelp=PxLastHelp@4\"\n"
        ".text\n");

namespace {

// The notice closes by itself after this time, or on a click.
const UINT kNoticeMs = 8000;
const UINT_PTR kNoticeTimer = 1;

CRITICAL_SECTION* RequestLock() {
  static CRITICAL_SECTION lock;
  static LONG state = 0;  // 0 new, 1 being made, 2 ready
  if (InterlockedCompareExchange(&state, 1, 0) == 0) {
    InitializeCriticalSection(&lock);
    InterlockedExchange(&state, 2);
  }
  while (state != 2)
    Sleep(0);
  return &lock;
}

TPxHelpRequest lastRequest;

void Record(HWND owner, const char* file, UINT command, ULONG_PTR data) {
  CRITICAL_SECTION* lock = RequestLock();
  EnterCriticalSection(lock);
  lastRequest.owner = owner;
  lstrcpynA(lastRequest.file, file ? file : "", sizeof lastRequest.file);
  lastRequest.command = command;
  lastRequest.data = data;
  lastRequest.count++;
  LeaveCriticalSection(lock);
}

int IsRelative(const char* name) {
  return !strchr(name, '\\') && !strchr(name, '/') && !(name[0] && name[1] == ':');
}

// The file as an existing full path beside the module's file; 0 when it is
// not there.
int BesideModule(HMODULE module, const char* name, char* out, int size) {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(module, path, sizeof path);
  if (!length || length >= sizeof path)
    return 0;
  char* slash = strrchr(path, '\\');
  if (!slash)
    return 0;
  slash[1] = 0;
  if (snprintf(out, size, "%s%s", path, name) >= size)
    return 0;
  DWORD attributes = GetFileAttributesA(out);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int FindHelpFile(const char* name, HMODULE caller, char* out, int size) {
  if (!name || !*name)
    return 0;
  if (IsRelative(name))
    return BesideModule(caller, name, out, size) || BesideModule(0, name, out, size);
  if (lstrlenA(name) >= size)
    return 0;
  lstrcpyA(out, name);
  DWORD attributes = GetFileAttributesA(out);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Commands that only tidy up or set things for a later request.
int IsQuietCommand(UINT command) {
  switch (command & 0x7FFF) {  // without the training-card bit
    case HELP_QUIT:
    case HELP_SETCONTENTS:
    case HELP_SETWINPOS:
    case HELP_FORCEFILE:
      return 1;
  }
  return 0;
}

LRESULT CALLBACK NoticeProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_KEYDOWN:
      DestroyWindow(wnd);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(wnd, &ps);
      RECT r;
      GetClientRect(wnd, &r);
      InflateRect(&r, -8, -6);
      char text[400];
      GetWindowTextA(wnd, text, sizeof text);
      HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      SetBkMode(dc, TRANSPARENT);
      DrawTextA(dc, text, -1, &r, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
      SelectObject(dc, oldFont);
      EndPaint(wnd, &ps);
      return 0;
    }
  }
  return DefWindowProcA(wnd, message, wParam, lParam);
}

// A small window near the owner that goes away by itself: it never takes
// the focus and waits for nobody.
void ShowNotice(HWND owner, const char* text) {
  WNDCLASSA wc = {};
  if (!GetClassInfoA(pxLibInstance, PX_HELPNOTICE_CLASS, &wc)) {
    wc.lpfnWndProc = NoticeProc;
    wc.hInstance = pxLibInstance;
    wc.hCursor = ::LoadCursorA(0, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_INFOBK + 1);
    wc.lpszClassName = PX_HELPNOTICE_CLASS;
    RegisterClassA(&wc);
  }
  HWND top = owner ? GetAncestor(owner, GA_ROOT) : (HWND)0;
  // One notice at a time on this thread: a second request replaces the
  // text. Other programs' notices are passed over.
  HWND notice = 0;
  while ((notice = FindWindowExA(0, notice, PX_HELPNOTICE_CLASS, 0)) != 0)
    if (GetWindowThreadProcessId(notice, 0) == GetCurrentThreadId())
      break;
  if (!notice) {
    RECT at;
    if (!top || !GetWindowRect(top, &at))
      SetRect(&at, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    int cx = 360, cy = 48;
    notice = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE,
                             PX_HELPNOTICE_CLASS, text, WS_POPUP | WS_BORDER,
                             at.left + (at.right - at.left - cx) / 2,
                             at.top + (at.bottom - at.top - cy) / 2, cx, cy, top, 0,
                             pxLibInstance, 0);
    if (!notice)
      return;
  } else {
    SetWindowTextA(notice, text);
    InvalidateRect(notice, 0, TRUE);
  }
  SetTimer(notice, kNoticeTimer, kNoticeMs, 0);
  ShowWindow(notice, SW_SHOWNOACTIVATE);
}

// Said in a notice of its own rather than on the status bar, where the
// next prompt would take its place before the user has seen it.
void TellNotInstalled(HWND owner, const char* file) {
  char text[400];
  const char* name = file && *file ? file : "";
  for (const char* p = name; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':')
      name = p + 1;
  if (!*name)
    snprintf(text, sizeof text, "No help file is named: help cannot be shown.");
  else if (name == file)
    snprintf(text, sizeof text, "The help file '%s' cannot be found.", name);
  else
    snprintf(text, sizeof text, "The help file '%s' cannot be found (%s).", name, file);
  ShowNotice(owner, text);
}

}  // namespace

extern "C" PXAPI BOOL WINAPI PxHelp(HWND owner, const char* helpFile, UINT command,
                                    ULONG_PTR data) {
  Record(owner, helpFile, command, data);
  // Relative names belong to the module that asked.
  HMODULE caller = 0;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     (const char*)__builtin_return_address(0), &caller);
  char path[MAX_PATH];
  if (FindHelpFile(helpFile, caller, path, sizeof path))
    return WinHelpA(owner, path, command, data);
  if (IsQuietCommand(command))
    return TRUE;
  TellNotInstalled(owner, helpFile);
  return FALSE;
}

extern "C" PXAPI BOOL WINAPI PxLastHelp(TPxHelpRequest* out) {
  CRITICAL_SECTION* lock = RequestLock();
  EnterCriticalSection(lock);
  int any = lastRequest.count != 0;
  if (out)
    *out = lastRequest;
  LeaveCriticalSection(lock);
  return any;
}
