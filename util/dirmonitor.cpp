#include "dirmonitor.h"

#include <string.h>

namespace {

// What the thread works on: its own copy, freed by the thread.
struct TMonitorJob {
  char path[MAX_PATH];
  HWND window;
  UINT message;
  LPARAM lParam;
  int subtree;
  HANDLE stop;
  HANDLE change;   // made before the thread starts; invalid for a missing folder
  HMODULE module;  // keeps the code of the thread loaded until it ends
};

DWORD WINAPI MonitorMain(void* argument) {
  TMonitorJob* job = static_cast<TMonitorJob*>(argument);
  HANDLE change = job->change;
  if (change != INVALID_HANDLE_VALUE) {
    HANDLE waits[2] = {job->stop, change};
    for (;;) {
      DWORD which = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
      if (which != WAIT_OBJECT_0 + 1) break;
      PostMessageA(job->window, job->message, 0, job->lParam);
      if (!FindNextChangeNotification(change)) break;
    }
    FindCloseChangeNotification(change);
  }
  CloseHandle(job->stop);
  HMODULE module = job->module;
  delete job;
  if (module) FreeLibraryAndExitThread(module, 0);
  return 0;
}

}  // namespace

TDirectoryMonitorThread::TDirectoryMonitorThread()
    : window(0), message(0), lParam(0), subtree(0), stopEvent(CreateEventA(0, TRUE, FALSE, 0)), thread(0) {
  path[0] = 0;
}

TDirectoryMonitorThread::~TDirectoryMonitorThread() {
  Stop();
  // Bounded: a monitor deleted while the loader lock is held (a library
  // being unloaded) cannot see its thread end.
  WaitEnded(10000);
  if (thread) CloseHandle(thread);
  if (stopEvent) CloseHandle(stopEvent);
}

void TDirectoryMonitorThread::Stop() {
  if (stopEvent) SetEvent(stopEvent);
}

int TDirectoryMonitorThread::WaitEnded(DWORD ms) {
  if (!thread) return 1;
  return WaitForSingleObject(thread, ms) == WAIT_OBJECT_0;
}

int TDirectoryMonitorThread::Start(HWND toWindow, const char* folder, UINT toMessage, LPARAM value, int whole) {
  if (!stopEvent || !folder || thread) return 0;
  lstrcpynA(path, folder, sizeof path);
  window = toWindow;
  message = toMessage;
  lParam = value;
  subtree = whole;

  TMonitorJob* job = new TMonitorJob;
  memcpy(job->path, path, sizeof path);
  job->window = window;
  job->message = message;
  job->lParam = lParam;
  job->subtree = subtree;
  job->module = 0;
  // The watch starts here, not in the thread: a change made as soon as Start
  // returns is seen however late the thread runs.
  job->change = FindFirstChangeNotificationA(path, subtree ? TRUE : FALSE,
                                             FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME);
  if (!DuplicateHandle(GetCurrentProcess(), stopEvent, GetCurrentProcess(), &job->stop, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    if (job->change != INVALID_HANDLE_VALUE) FindCloseChangeNotification(job->change);
    delete job;
    return 0;
  }
  // A library that holds this code could be unloaded while the thread
  // still runs: the thread keeps a reference of its own.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&MonitorMain), &job->module);
  thread = CreateThread(0, 0, MonitorMain, job, 0, 0);
  if (!thread) {
    if (job->change != INVALID_HANDLE_VALUE) FindCloseChangeNotification(job->change);
    CloseHandle(job->stop);
    if (job->module) FreeLibrary(job->module);
    delete job;
    return 0;
  }
  return 1;
}
