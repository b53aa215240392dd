// The crash report: a minidump and a crash log written through the crash-
// dump library, for a fault of the program and for one inside a plug-in
// call, and the exception record and question of a fatal fault.
#pragma once

#include <windows.h>

#include "fileversion.h"  // GetFileVersionParts

// The report state; one for the program, not locked.
extern char CrashBaseName[260];
extern int CrashBaseLength;
extern int CrashOverwrite;
extern HANDLE CrashLogHandle;
// The question of the last fatal fault, for the start routine; null before.
extern char* CrashMessage;

// The clock that names the dumps (to the second); tests stop it.
extern void (WINAPI *CrashClock)(SYSTEMTIME* now);

// Copies the name and cuts it at its last ".".
void SetCrashBaseName(const char* name);
void WriteCrashFiles(EXCEPTION_POINTERS* pointers, int writeDump, int writeLog);
void WriteCrashLog(EXCEPTION_POINTERS* pointers);

// The filter around calls into a plug-in: the call is abandoned.
LONG WINAPI PluginExceptionFilter(EXCEPTION_POINTERS* pointers);
// A fatal fault of the program: report, trace, "Exception" key with the
// stack frames, and CrashMessage; exitCode gets 1. Returns 1.
int HandleProgramCrash(EXCEPTION_POINTERS* pointers, int* exitCode);
