// A folder watcher that posts a message to a window on every change of a
// file or folder name in the folder.
#pragma once

#include <windows.h>

class TDirectoryMonitorThread {
 public:
  TDirectoryMonitorThread();
  // Stops the thread without waiting for it: it holds copies of everything
  // it needs, so it may end after this object is gone.
  ~TDirectoryMonitorThread();

  // Posts message (wParam 0, lParam) to window on every change below path
  // (its whole subtree when subtree is non-zero). 1 when the thread runs.
  int Start(HWND window, const char* path, UINT message, LPARAM lParam, int subtree);

  char path[MAX_PATH];
  HWND window;
  UINT message;
  LPARAM lParam;
  int subtree;
  HANDLE stopEvent;

 private:
  TDirectoryMonitorThread(const TDirectoryMonitorThread&) = delete;
  TDirectoryMonitorThread& operator=(const TDirectoryMonitorThread&) = delete;
};
