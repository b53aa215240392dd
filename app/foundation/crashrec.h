// What the program's exception handler leaves behind: the crash key
// "Exception" with the faulting module, and a walk of the faulting
// thread's stack through the image help library, loaded when needed.
#pragma once

#include <windows.h>

enum { QV_CRASH_PATH_SIZE = 260 };

// The module that holds the address (its allocation base); name, when
// given, gets its path or "<unknown>".
HMODULE GetModuleFromAddress(const void* address, char* name, int size);
// Replaces the parent's "Exception" key by this crash; 0 when the key
// cannot be created.
int WriteExceptionKey(HKEY parent, const EXCEPTION_RECORD* record);

// One frame: the walk goes on while it returns non-zero.
typedef int (*TCrashFrameProc)(void* argument, int frame, DWORD pc, HMODULE module, const char* path);
// Skipped, silently, when the image help library is missing.
void WalkCrashStack(const CONTEXT* context, TCrashFrameProc callback, void* argument);
