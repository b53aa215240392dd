// BugslayerUtil.dll: the crash-dump library of the program's crash report.
// A minidump and texts on a fault, over the system's debug help library;
// the program imports it by name.
#pragma once

#include <windows.h>

// Bits of the stack-trace options.
enum {
  BSU_GSTSO_PARAMS = 1,
  BSU_GSTSO_MODULE = 2,
  BSU_GSTSO_SYMBOL = 4,
  BSU_GSTSO_SRCLINE = 8
};

typedef BOOL(WINAPI* TCreateCurrentProcessMiniDumpA)(int type, const char* fileName, DWORD threadId,
                                                     EXCEPTION_POINTERS* pointers);
typedef const char*(WINAPI* TGetFaultReason)(EXCEPTION_POINTERS* pointers);
typedef const char*(WINAPI* TGetRegisterString)(EXCEPTION_POINTERS* pointers);
typedef const char*(WINAPI* TGetStackTraceString)(DWORD options, EXCEPTION_POINTERS* pointers);
typedef BOOL(WINAPI* TGetLoadedModules)(DWORD processId, UINT capacity, HMODULE* modules, DWORD* count);
