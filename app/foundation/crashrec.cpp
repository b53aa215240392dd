// The crash record and the stack walk.
#include "crashrec.h"

#include <imagehlp.h>
#include <stdio.h>
#include <string.h>

// Records a crash in two separate ways: as values under a registry key, and as stack frames handed
// one by one to a callback. Both turn a code address into a module and its path by the same
// lookup, which works because a loaded module's handle is the base address of its allocation. The
// stack walk finds its library and functions at run time, so a program on a system that lacks them
// still runs and merely gets no frames.
HMODULE GetModuleFromAddress(const void* address, char* name, int size) {
  MEMORY_BASIC_INFORMATION info;
  HMODULE module = nullptr;
  if (VirtualQuery(address, &info, sizeof info)) module = (HMODULE)info.AllocationBase;
  if (name && size > 0) {
    // Heap or stack memory has an allocation base too, but no module file, so the name becomes
    // "<unknown>" while the returned handle can still be non-null.
    if (!module || !GetModuleFileNameA(module, name, size)) lstrcpynA(name, "<unknown>", size);
  }
  return module;
}

int WriteExceptionKey(HKEY parent, const EXCEPTION_RECORD* record) {
  // The result is ignored because there may be no earlier key. If the old one cannot be deleted,
  // the create call opens it and the values below overwrite its own.
  RegDeleteKeyA(parent, "Exception");
  HKEY key;
  if (RegCreateKeyExA(parent, "Exception", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) return 0;
  char path[QV_CRASH_PATH_SIZE];
  HMODULE module = GetModuleFromAddress(record->ExceptionAddress, path, sizeof path);
  DWORD code = record->ExceptionCode;
  DWORD address = (DWORD)(UINT_PTR)record->ExceptionAddress;
  DWORD instance = (DWORD)(UINT_PTR)module;
  SYSTEMTIME now;
  GetLocalTime(&now);
  char stamp[40];
  snprintf(stamp, sizeof stamp, "%4d%02d%02d  %02d:%02d:%02d", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
           now.wSecond);
  RegSetValueExA(key, "Code", 0, REG_DWORD, (const BYTE*)&code, sizeof code);
  RegSetValueExA(key, "Address", 0, REG_DWORD, (const BYTE*)&address, sizeof address);
  // The size of a REG_SZ value includes the terminating NUL, hence the 1 added.
  RegSetValueExA(key, "Module", 0, REG_SZ, (const BYTE*)path, (DWORD)strlen(path) + 1);
  RegSetValueExA(key, "Instance", 0, REG_DWORD, (const BYTE*)&instance, sizeof instance);
  RegSetValueExA(key, "TimeStamp", 0, REG_SZ, (const BYTE*)stamp, (DWORD)strlen(stamp) + 1);
  RegCloseKey(key);
  return 1;
}

namespace {

typedef BOOL(WINAPI* TSymInitialize)(HANDLE, PCSTR, BOOL);
typedef BOOL(WINAPI* TSymCleanup)(HANDLE);
typedef BOOL(WINAPI* TStackWalk)(DWORD, HANDLE, HANDLE, LPSTACKFRAME, PVOID, PREAD_PROCESS_MEMORY_ROUTINE,
                                 PFUNCTION_TABLE_ACCESS_ROUTINE, PGET_MODULE_BASE_ROUTINE, PTRANSLATE_ADDRESS_ROUTINE);

const DWORD kMachineI386 = 332;

// The walk itself; the library and its functions are there.
void Walk(HMODULE library, const CONTEXT* context, TCrashFrameProc callback, void* argument) {
  TSymInitialize symInitialize = (TSymInitialize)GetProcAddress(library, "SymInitialize");
  TSymCleanup symCleanup = (TSymCleanup)GetProcAddress(library, "SymCleanup");
  PFUNCTION_TABLE_ACCESS_ROUTINE tableAccess =
      (PFUNCTION_TABLE_ACCESS_ROUTINE)GetProcAddress(library, "SymFunctionTableAccess");
  PGET_MODULE_BASE_ROUTINE moduleBase = (PGET_MODULE_BASE_ROUTINE)GetProcAddress(library, "SymGetModuleBase");
  TStackWalk stackWalk = (TStackWalk)GetProcAddress(library, "StackWalk");
  // Checked before symInitialize runs, so this early return owes no symCleanup.
  if (!symInitialize || !symCleanup || !tableAccess || !moduleBase || !stackWalk) return;

  HANDLE process = GetCurrentProcess();
  HANDLE thread = GetCurrentThread();
  // TRUE loads symbol data for the modules already in the process; tableAccess and moduleBase look
  // addresses up there during the walk.
  symInitialize(process, nullptr, TRUE);
  // StackWalk writes to the context as it unwinds: it walks a copy.
  CONTEXT walked = *context;
  STACKFRAME frame;
  memset(&frame, 0, sizeof frame);
  frame.AddrPC.Offset = walked.Eip;
  frame.AddrPC.Mode = AddrModeFlat;
  frame.AddrStack.Offset = walked.Esp;
  frame.AddrStack.Mode = AddrModeFlat;
  frame.AddrFrame.Offset = walked.Ebp;
  frame.AddrFrame.Mode = AddrModeFlat;
  for (int number = 0;; ++number) {
    // frame and walked carry the position from one call to the next, so both must outlive the loop
    // body.
    if (!stackWalk(kMachineI386, process, thread, &frame, &walked, nullptr, tableAccess, moduleBase, nullptr)) break;
    char path[QV_CRASH_PATH_SIZE];
    HMODULE module = GetModuleFromAddress((const void*)(UINT_PTR)frame.AddrPC.Offset, path, sizeof path);
    if (!callback(argument, number, frame.AddrPC.Offset, module, path)) break;
  }
  symCleanup(process);
}

}  // namespace

void WalkCrashStack(const CONTEXT* context, TCrashFrameProc callback, void* argument) {
  if (!context || !callback) return;
  HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  HMODULE library = LoadLibraryA("imagehlp.dll");
  if (!library) {
    SetCursor(cursor);
    return;
  }
  Walk(library, context, callback, argument);
  // Only after Walk has returned, since the functions it calls lie inside this library.
  FreeLibrary(library);
  SetCursor(cursor);
}
