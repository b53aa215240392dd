// A folder watcher that posts a message to a window on every change of a
// file or folder name in the folder.
#pragma once

#include <windows.h>

class TDirectoryMonitorThread {
 public:
  TDirectoryMonitorThread();
  // Stops the thread and waits for it to end, so that nothing is posted
  // after the object is gone and the folder is no longer held open. The
  // thread works on its own copy of the fields, so a wait cut short by the
  // deadline is still safe.
  ~TDirectoryMonitorThread();
  // Asks the thread to end; it may still post one last message.
  void Stop();
  // Waits up to ms for the thread to end; 1 when it has ended.
  int WaitEnded(DWORD ms);

  // Posts message (wParam 0, lParam) to window on every change below path
  // (its whole subtree when subtree is non-zero). 1 when the thread runs.
  int Start(HWND window, const char* path, UINT message, LPARAM lParam, int subtree);

  char path[MAX_PATH];
  HWND window;
  UINT message;
  LPARAM lParam;
  int subtree;
  HANDLE stopEvent;
  HANDLE thread;

 private:
  TDirectoryMonitorThread(const TDirectoryMonitorThread&) = delete;
  TDirectoryMonitorThread& operator=(const TDirectoryMonitorThread&) = delete;
};
