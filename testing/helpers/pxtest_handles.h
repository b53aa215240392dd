// Test helpers: the kernel handles this process holds, for leak checks.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

// What the static thread runtime of a DLL keeps each time the DLL is loaded
// and freed again on a thread that lives on: the runtime gives the loading
// thread a record (a duplicate of the thread's handle and an event) and
// frees it only when that thread ends while the DLL is still loaded. Leak
// checks of rounds that load a driver allow this much per load, no more.
const int kRuntimeHandlesPerLoad = 2;

// Counts this process's handles by asking for each handle value in turn
// whether it is open; -1 when nothing answers. GetProcessHandleCount answers
// 0 under Wine, so a check on it could never fail; and the system's handle
// table (NtQuerySystemInformation, class 16) must not be read: Wine 8's
// server crashes on it when a process is starting, taking down every
// program of the prefix. Handle values are handed out low first and reused,
// so a long run of closed values past the last open one ends the search.
inline int OpenHandleCount() {
  const UINT_PTR kStep = 4, kClosedRun = 1024;
  int count = 0;
  UINT_PTR closed = 0;
  for (UINT_PTR value = kStep; closed < kClosedRun; value += kStep) {
    DWORD flags;
    if (GetHandleInformation((HANDLE)value, &flags)) {
      ++count;
      closed = 0;
    } else {
      ++closed;
    }
  }
  return count ? count : -1;
}

// The threads of this process; -1 when they cannot be listed.
inline int ProcessThreadCount() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry;
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  CloseHandle(snapshot);
  return count;
}
