// Test helpers: the kernel handles this process holds, for leak checks.
#pragma once

#include <windows.h>

#include <vector>

// What the static thread runtime of a DLL keeps each time the DLL is loaded
// and freed again on a thread that lives on: the runtime gives the loading
// thread a record (a duplicate of the thread's handle and an event) and
// frees it only when that thread ends while the DLL is still loaded. Leak
// checks of rounds that load a driver allow this much per load, no more.
const int kRuntimeHandlesPerLoad = 2;

// Counts this process's entries in the system's handle table; -1 when the
// table cannot be read. GetProcessHandleCount answers 0 under Wine, so a
// check on it could never fail.
inline int OpenHandleCount() {
  struct Entry {  // one handle of the table (32-bit layout)
    ULONG ownerPid;
    BYTE objectType, flags;
    USHORT value;
    PVOID object;
    ULONG access;
  };
  typedef LONG(WINAPI * QueryFn)(ULONG, PVOID, ULONG, PULONG);
  const ULONG kSystemHandleInformation = 16;
  const LONG kLengthMismatch = (LONG)0xC0000004;
  static QueryFn query = (QueryFn)GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation");
  if (!query) return -1;
  std::vector<char> buffer(1 << 16);
  ULONG needed = 0;
  LONG status;
  while ((status = query(kSystemHandleInformation, buffer.data(), (ULONG)buffer.size(), &needed)) == kLengthMismatch)
    buffer.resize(needed > buffer.size() ? needed + 4096 : buffer.size() * 2);
  if (status != 0) return -1;
  ULONG total = *(ULONG*)buffer.data();
  const Entry* entries = (const Entry*)(buffer.data() + sizeof(ULONG));
  int count = 0;
  for (ULONG i = 0; i < total; ++i)
    if (entries[i].ownerPid == GetCurrentProcessId()) ++count;
  return count;
}
