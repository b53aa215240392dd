// sshkit: start-up of the crypto libraries, once per module.
//
// libgcrypt's entropy slow poll asks NtQuerySystemInformation for every
// class from 0 to 63. Under Wine 8 the system handle list (class 16) walks
// past the end of a process's handle table when a process is just starting,
// and the wineserver crashes, taking every program on it down. The list adds
// nothing the other classes do not, so under Wine the library is given an
// entry point that refuses it.
#include "kitint.h"

#include <windows.h>
#include <libssh2.h>
#include <string.h>

namespace {

typedef LONG(WINAPI* QueryFn)(ULONG, PVOID, ULONG, PULONG);
typedef FARPROC(WINAPI* GetProcFn)(HMODULE, LPCSTR);

const ULONG kSystemHandleInformation = 16;
const ULONG kSystemExtendedHandleInformation = 64;
const LONG kStatusInvalidInfoClass = (LONG)0xC0000003L;

QueryFn realQuery;
GetProcFn realGetProc;
volatile LONG refused;

LONG WINAPI GuardedQuery(ULONG kind, PVOID buffer, ULONG size, PULONG returned) {
  if (kind == kSystemHandleInformation || kind == kSystemExtendedHandleInformation) {
    InterlockedIncrement(&refused);
    if (returned) *returned = 0;
    return kStatusInvalidInfoClass;
  }
  return realQuery(kind, buffer, size, returned);
}

FARPROC WINAPI GuardedGetProc(HMODULE module, LPCSTR name) {
  FARPROC found = realGetProc(module, name);
  // A name below 64K is an ordinal, not a pointer.
  if (found && (ULONG_PTR)name > 0xFFFF && strcmp(name, "NtQuerySystemInformation") == 0 &&
      module == GetModuleHandleA("ntdll.dll")) {
    realQuery = (QueryFn)found;
    return (FARPROC)GuardedQuery;
  }
  return found;
}

// Points this module's imported GetProcAddress at the guard; the crypto
// library is linked in statically, so it imports through the same table.
void GuardThisModule() {
  HMODULE self = 0;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          (LPCSTR)&GuardThisModule, &self))
    return;
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  realGetProc = (GetProcFn)GetProcAddress(kernel, "GetProcAddress");
  BYTE* base = (BYTE*)self;
  IMAGE_NT_HEADERS* nt = (IMAGE_NT_HEADERS*)(base + ((IMAGE_DOS_HEADER*)base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!dir.VirtualAddress) return;
  for (IMAGE_IMPORT_DESCRIPTOR* d = (IMAGE_IMPORT_DESCRIPTOR*)(base + dir.VirtualAddress); d->Name; ++d) {
    for (IMAGE_THUNK_DATA* t = (IMAGE_THUNK_DATA*)(base + d->FirstThunk); t->u1.Function; ++t) {
      if ((FARPROC)t->u1.Function != (FARPROC)realGetProc) continue;
      DWORD old;
      if (!VirtualProtect(&t->u1.Function, sizeof t->u1.Function, PAGE_READWRITE, &old)) continue;
      t->u1.Function = (ULONG_PTR)GuardedGetProc;
      VirtualProtect(&t->u1.Function, sizeof t->u1.Function, old, &old);
    }
  }
}

bool UnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

bool StartOnce() {
  if (UnderWine()) GuardThisModule();
  return libssh2_init(0) == 0;
}

}  // namespace

bool KitLibraryReady() {
  // Function-local statics start once, also with several threads.
  static const bool ready = StartOnce();
  return ready;
}

long KitRefusedHandleLists() { return refused; }
