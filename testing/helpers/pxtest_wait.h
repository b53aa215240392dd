// Test helpers: running this thread's messages until a condition holds,
// with a deadline, instead of sleeping for a guessed time.
#pragma once

#include <windows.h>

#include <functional>

// Handles whatever is queued now.
inline void PumpPending() {
  MSG message;
  while (PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

// Dispatches this thread's messages until the condition holds or the time
// is up; returns the condition. The condition is asked after every message:
// the one that makes it hold may be followed by one the caller must handle
// first (a modal dialog the test goes on to close), and a steady stream of
// messages must not keep the deadline from being seen.
inline bool PumpUntil(const std::function<bool()>& condition, DWORD timeout = 30000) {
  DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start >= timeout) return condition();
    MSG message;
    if (PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    } else {
      MsgWaitForMultipleObjects(0, 0, FALSE, 10, QS_ALLINPUT);
    }
  }
  return true;
}

// Dispatches this thread's messages (timers, hidden windows) for a while,
// and what came in at the end.
inline void PumpFor(DWORD milliseconds) {
  PumpUntil([] { return false; }, milliseconds);
  PumpPending();
}

// A top-level window of this process with the class (null: any) and the
// caption: test programs run side by side on one desktop, and another
// program's box of the same caption must not be taken for ours.
struct TOwnWindowSearch {
  const char *className, *caption;
  HWND found;
  static BOOL CALLBACK Next(HWND window, LPARAM data) {
    TOwnWindowSearch* s = (TOwnWindowSearch*)data;
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != GetCurrentProcessId()) return TRUE;
    char text[256] = "";
    if (s->className) {
      GetClassNameA(window, text, sizeof text);
      if (lstrcmpA(text, s->className)) return TRUE;
    }
    // Read without a message: the window's thread may be busy.
    WCHAR wide[256] = L"";
    int n = InternalGetWindowText(window, wide, 256);
    text[WideCharToMultiByte(CP_ACP, 0, wide, n, text, sizeof text - 1, nullptr, nullptr)] = 0;
    if (lstrcmpA(text, s->caption)) return TRUE;
    s->found = window;
    return FALSE;
  }
};

inline HWND FindOwnWindow(const char* className, const char* caption) {
  TOwnWindowSearch search = {className, caption, nullptr};
  EnumWindows(TOwnWindowSearch::Next, (LPARAM)&search);
  return search.found;
}
