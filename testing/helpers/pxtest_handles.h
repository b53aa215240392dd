// Test helpers: the kernel handles this process holds, for leak checks.
#pragma once

#include <windows.h>

#include <vector>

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
