// One hidden window per thread for all the objects of a module on that
// thread: under Wine a window costs a few dozen server calls, and a start
// that restores many channels would otherwise make one for each.
#pragma once

#include <windows.h>

#include <vector>

class TThreadWindows {
 public:
  TThreadWindows(const char* className, WNDPROC proc);
  ~TThreadWindows();
  TThreadWindows(const TThreadWindows&) = delete;
  TThreadWindows& operator=(const TThreadWindows&) = delete;

  // The calling thread's window (class and title the class name, 100 by
  // 100, no parent), made for its first user; null when it cannot be made.
  HWND Acquire(HINSTANCE instance);
  // One user of the window less; the last one destroys it, and the class
  // goes with the module's last window.
  void Release(HWND window);

 private:
  struct TEntry {
    DWORD thread;
    HWND window;
    int users;
  };
  const char* className;
  WNDPROC proc;
  HINSTANCE instance;
  CRITICAL_SECTION lock;
  std::vector<TEntry> entries;
};
