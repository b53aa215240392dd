/*
 * Shares one window among all users on a thread, found by thread id in a table that one lock
 * guards. Acquire counts a user in and registers the window class before the first window; Release
 * counts a user out. Windows are made and destroyed with the lock free.
 */
#include "threadwindow.h"

#include <string.h>

TThreadWindows::TThreadWindows(const char* name, WNDPROC windowProc)
    : className(name), proc(windowProc), instance(0) {
  InitializeCriticalSection(&lock);
}

TThreadWindows::~TThreadWindows() { DeleteCriticalSection(&lock); }

HWND TThreadWindows::Acquire(HINSTANCE module) {
  DWORD thread = GetCurrentThreadId();
  EnterCriticalSection(&lock);
  for (TEntry& entry : entries) {
    if (entry.thread != thread) continue;
    ++entry.users;
    HWND window = entry.window;
    LeaveCriticalSection(&lock);
    return window;
  }
  if (!instance) {
    WNDCLASSA windowClass;
    memset(&windowClass, 0, sizeof windowClass);
    windowClass.lpfnWndProc = proc;
    windowClass.hInstance = module;
    windowClass.lpszClassName = className;
    // A class of that name that exists already will do as well; a nonzero instance marks the class
    // as registered.
    if (RegisterClassA(&windowClass) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS) instance = module;
  }
  bool registered = instance != 0;
  LeaveCriticalSection(&lock);
  if (!registered) return 0;
  // Only this thread makes its own window: no lock while it is made.
  HWND window = CreateWindowExA(0, className, className, 0, 0, 0, 100, 100, 0, 0, module, 0);
  if (!window) return 0;
  EnterCriticalSection(&lock);
  entries.push_back(TEntry{thread, window, 1});
  LeaveCriticalSection(&lock);
  return window;
}

void TThreadWindows::Release(HWND window) {
  if (!window) return;
  EnterCriticalSection(&lock);
  bool last = false, none = false;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].window != window) continue;
    last = --entries[i].users == 0;
    if (last) entries.erase(entries.begin() + (long)i);
    none = entries.empty();
    break;
  }
  LeaveCriticalSection(&lock);
  if (!last) return;
  // Only the thread that made a window can destroy it, so the last Release must come from there.
  DestroyWindow(window);
  if (!none) return;
  EnterCriticalSection(&lock);
  // Another thread may have added an entry while the lock was free, so the table is looked at
  // again.
  if (entries.empty() && instance) {
    UnregisterClassA(className, instance);
    instance = 0;
  }
  LeaveCriticalSection(&lock);
}
