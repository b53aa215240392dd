// Crash report and exception filters.
#include "crashreport.h"

#include <setjmp.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "bugslayer.h"
#include "crashrec.h"
#include "propaccess.h"
#include "pxtrace.h"
#include "regset.h"
#include "sysinfo.h"

// Writes a minidump and a text log for an exception. Both filters set the base name first, because
// WriteCrashFiles builds the two file names from it. That function makes the dump, opens the log
// in CrashLogHandle and lets WriteCrashLog fill it through WritePiece. HandleProgramCrash then
// also reports the fault to the trace and the registry and prepares CrashMessage. The state is
// global and has no lock.
char CrashBaseName[260];
int CrashBaseLength;
int CrashOverwrite;
HANDLE CrashLogHandle = INVALID_HANDLE_VALUE;
// Allocated at the first program crash with 1024 bytes and then reused. It stays null if that
// allocation fails, so readers have to test it.
char* CrashMessage;

namespace {

const DWORD kStackOptions = BSU_GSTSO_PARAMS | BSU_GSTSO_MODULE | BSU_GSTSO_SYMBOL | BSU_GSTSO_SRCLINE;
const char kBaseName[] = "tellarc.log";

// The library's entry points, bound by name on first use.
struct TCrashLibrary {
  TCreateCurrentProcessMiniDumpA createDump = nullptr;
  TGetFaultReason faultReason = nullptr;
  TGetRegisterString registers = nullptr;
  TGetStackTraceString firstFrame = nullptr;
  TGetStackTraceString nextFrame = nullptr;
  TGetLoadedModules loadedModules = nullptr;
};

const TCrashLibrary& CrashLibrary() {
  static TCrashLibrary bound;
  static bool loaded = false;
  if (!loaded) {
    // Set before loading, so a missing library is tried once and not again. Its pointers then stay
    // null, and for this reason each use tests the pointer first.
    loaded = true;
    HMODULE library = LoadLibraryA("BugslayerUtil.dll");
    if (library) {
      bound.createDump = (TCreateCurrentProcessMiniDumpA)(void*)GetProcAddress(library, "CreateCurrentProcessMiniDumpA");
      bound.faultReason = (TGetFaultReason)(void*)GetProcAddress(library, "GetFaultReason");
      bound.registers = (TGetRegisterString)(void*)GetProcAddress(library, "GetRegisterString");
      bound.firstFrame = (TGetStackTraceString)(void*)GetProcAddress(library, "GetFirstStackTraceString");
      bound.nextFrame = (TGetStackTraceString)(void*)GetProcAddress(library, "GetNextStackTraceString");
      bound.loadedModules = (TGetLoadedModules)(void*)GetProcAddress(library, "GetLoadedModules");
    }
  }
  return bound;
}

void WritePiece(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  int length = vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (length < 0) return;
  // vsnprintf returns the length the full text would have had. A text of 1500 characters is
  // written as its first 1023.
  if (length >= (int)sizeof text) length = sizeof text - 1;
  DWORD written;
  WriteFile(CrashLogHandle, text, (DWORD)length, &written, nullptr);
}

void WriteWindowsVersion() {
  OSVERSIONINFOA info;
  memset(&info, 0, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info)) return;
  char text[400];
  // The crash log's version text names no product type.
  FormatWindowsVersion(info, "", text);
  WritePiece("%s", text);
}

void WriteModuleList() {
  const TCrashLibrary& library = CrashLibrary();
  HMODULE modules[250];
  DWORD count = 0;
  if (!library.loadedModules || !library.loadedModules(GetCurrentProcessId(), 250, modules, &count) || !count) {
    WritePiece("Failed getting loaded modules for this process!\n");
    return;
  }
  for (DWORD i = 0; i < count; ++i) {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(modules[i], path, sizeof path);
    // The first module is taken as the program itself, so its path heads the list together with
    // the command line.
    if (i == 0) {
      WritePiece("Process: %s, pid: %u\n", path, (unsigned)GetCurrentProcessId());
      WritePiece("Command line: %s\n", GetCommandLineA());
      WritePiece("\nBase        Version         Path\n");
    }
    // A module without version information still gets its line, with the version column left
    // blank.
    WORD parts[4];
    if (GetFileVersionParts(path, parts))
      WritePiece("0x%08x  %i.%02i.%04i.%04i  %s\n", (unsigned)(UINT_PTR)modules[i], parts[0], parts[1], parts[2],
                 parts[3], path);
    else
      WritePiece("0x%08x                  %s\n", (unsigned)(UINT_PTR)modules[i], path);
  }
}

// The system part of the crash text; a fault in it ends the text.
thread_local bool InSystemPart;
// One per thread, so the guard acts on a fault of the thread that writes the text and passes on
// those of other threads.
thread_local jmp_buf* SystemPartExit;

LONG CALLBACK SystemPartGuard(EXCEPTION_POINTERS* pointers) {
  if (!InSystemPart || !SystemPartExit) return EXCEPTION_CONTINUE_SEARCH;
  DWORD code = pointers->ExceptionRecord->ExceptionCode;
  // Only faults, not the debug output or C++ exceptions of others.
  if (code != EXCEPTION_ACCESS_VIOLATION && code != EXCEPTION_IN_PAGE_ERROR && code != EXCEPTION_STACK_OVERFLOW &&
      code != EXCEPTION_INT_DIVIDE_BY_ZERO && code != EXCEPTION_ILLEGAL_INSTRUCTION)
    return EXCEPTION_CONTINUE_SEARCH;
  // Cleared before the jump, so a further fault is not caught here and cannot jump a second time.
  InSystemPart = false;
  // Continues in WriteSystemPart as if setjmp had returned 1, which skips the rest of the system
  // part.
  longjmp(*SystemPartExit, 1);
}

void WriteSystemPart() {
  jmp_buf exit;
  PVOID guard = AddVectoredExceptionHandler(1, SystemPartGuard);
  SystemPartExit = &exit;
  // The flag is set only after setjmp has filled the buffer; a jump before that would use an empty
  // one. Pieces written before a fault remain in the log.
  if (!setjmp(exit)) {
    InSystemPart = true;
    WritePiece("\n*----> System Information <----*\n\n");
    WriteWindowsVersion();
    WritePiece("\n\n*----> Task List <----*\n\n");
    WriteModuleList();
  }
  InSystemPart = false;
  // The buffer is a local of this function, so the pointer must not outlive it.
  SystemPartExit = nullptr;
  if (guard) RemoveVectoredExceptionHandler(guard);
}

// A stack frame of a fatal fault in the trace and the "Exception" key.
int LogCrashFrame(void* key, int frame, DWORD pc, HMODULE, const char* path) {
  TPxTrace::instance().Log(QV_TRACE_ERROR, "Stack frame %2d: %08X %08X %s", frame, (unsigned)pc, 0u, path);
  // Without a registry key the frame goes to the trace alone.
  if (key) {
    char name[32], text[400];
    snprintf(name, sizeof name, "Stack frame %d", frame);
    snprintf(text, sizeof text, "%08X %08X %s", (unsigned)pc, 0u, path);
    RegSetValueExA((HKEY)key, name, 0, REG_SZ, (const BYTE*)text, (DWORD)strlen(text) + 1);
  }
  return 1;
}

}  // namespace

// Cuts the name at its last dot, so "tellarc.log" becomes "tellarc" with length 7. A null name
// gives an empty base, and a long one is cut to 259 characters.
void SetCrashBaseName(const char* name) {
  lstrcpynA(CrashBaseName, name ? name : "", sizeof CrashBaseName);
  char* dot = strrchr(CrashBaseName, '.');
  if (dot) *dot = 0;
  CrashBaseLength = (int)strlen(CrashBaseName);
}

// CrashLogHandle must be open. Where a library function is missing, its section keeps the heading
// and stays empty.
void WriteCrashLog(EXCEPTION_POINTERS* pointers) {
  const TCrashLibrary& library = CrashLibrary();
  SYSTEMTIME now;
  GetLocalTime(&now);
  char stamp[64];
  snprintf(stamp, sizeof stamp, "%04u-%02u-%02u @ %02u:%02u:%02u.%03u", now.wYear, now.wMonth, now.wDay, now.wHour,
           now.wMinute, now.wSecond, now.wMilliseconds);
  WritePiece("\n\n#====> Application exception occurred at %s <====#\n", stamp);
  const char* reason = library.faultReason ? library.faultReason(pointers) : nullptr;
  WritePiece("\n%s.\n", reason ? reason : "");
  const char* registers = library.registers ? library.registers(pointers) : nullptr;
  WritePiece("\n\n*----> Processor register dump for Thread id 0x%x <----*\n\n%s\n", (unsigned)GetCurrentThreadId(),
             registers ? registers : "");
  WritePiece("\n*----> Stack Back Trace <----*\n\n");
  const char* frame = library.firstFrame ? library.firstFrame(kStackOptions, pointers) : nullptr;
  WritePiece("FrameAddr      Param#1    Param#2    Param#3    Param#4     Module         Function name\n");
  // The first call starts the walk and each later one gives the next frame, until null ends it.
  while (frame) {
    WritePiece("%s\n", frame);
    frame = library.nextFrame ? library.nextFrame(kStackOptions, pointers) : nullptr;
  }
  // Comes last because a fault may cut it short; the reason, registers and stack are written by
  // then.
  WriteSystemPart();
}

// The time in the dump's name is read through this pointer, so another clock can be put in. The
// stamp inside the log calls GetLocalTime directly.
void (WINAPI *CrashClock)(SYSTEMTIME* now) = GetLocalTime;

void WriteCrashFiles(EXCEPTION_POINTERS* pointers, int writeDump, int writeLog) {
  char dumpName[400];
  // With overwriting there is one dump name, and the former file is deleted first. Otherwise the
  // local time makes the name: at 14:07:09 it ends in "_140709.dmp".
  if (CrashOverwrite) {
    snprintf(dumpName, sizeof dumpName, "%s.%s", CrashBaseName, "dmp");
    DeleteFileA(dumpName);
  } else {
    SYSTEMTIME now;
    CrashClock(&now);
    snprintf(dumpName, sizeof dumpName, "%s_%04u%02u%02u_%02u%02u%02u.%s", CrashBaseName, now.wYear, now.wMonth,
             now.wDay, now.wHour, now.wMinute, now.wSecond, "dmp");
  }
  // A dump that succeeded brings the log with it even if writeLog is 0. Nothing more is written
  // when there is no dump and no log was asked for.
  int dumped = 0;
  if (writeDump) {
    const TCrashLibrary& library = CrashLibrary();
    dumped = library.createDump && library.createDump(4, dumpName, GetCurrentThreadId(), pointers);
  }
  // A failed dump still leaves the log.
  if (!(writeDump && dumped) && !writeLog) return;
  char logName[400];
  snprintf(logName, sizeof logName, "%s.log", CrashBaseName);
  // An existing log is kept and, after the seek to its end, extended. No sharing is allowed, so
  // the open fails while another handle holds the file, and the log is then left out.
  CrashLogHandle = CreateFileA(logName, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_FLAG_WRITE_THROUGH, nullptr);
  if (CrashLogHandle == INVALID_HANDLE_VALUE) return;
  SetFilePointer(CrashLogHandle, 0, nullptr, FILE_END);
  WriteCrashLog(pointers);
  CloseHandle(CrashLogHandle);
  CrashLogHandle = INVALID_HANDLE_VALUE;
}

LONG WINAPI PluginExceptionFilter(EXCEPTION_POINTERS* pointers) {
  CrashOverwrite = 0;
  SetCrashBaseName(kBaseName);
  WriteCrashFiles(pointers, 1, 1);
  // Ends the search for a handler, so the caller's own except block runs.
  return EXCEPTION_EXECUTE_HANDLER;
}

int HandleProgramCrash(EXCEPTION_POINTERS* pointers, int* exitCode) {
  SetErrorMode(0);
  if (exitCode) *exitCode = 1;
  CrashOverwrite = 0;
  SetCrashBaseName(kBaseName);
  // The files are written before the trace, the registry and the stack walk, so they exist even if
  // one of these later steps fails.
  WriteCrashFiles(pointers, 1, 1);
  const EXCEPTION_RECORD* record = pointers ? pointers->ExceptionRecord : nullptr;
  DWORD code = record ? record->ExceptionCode : 0;
  DWORD address = record ? (DWORD)(UINT_PTR)record->ExceptionAddress : 0;
  char module[QV_CRASH_PATH_SIZE];
  HMODULE base = GetModuleFromAddress(record ? record->ExceptionAddress : nullptr, module, sizeof module);
  TPxTrace& trace = TPxTrace::instance();
  trace.Log(QV_TRACE_ERROR, "Exception %08X occurred at address %08X", (unsigned)code, (unsigned)address);
  trace.Log(QV_TRACE_ERROR, "Module \"%s\" (base address %08X)", module, (unsigned)(UINT_PTR)base);
  HKEY product = nullptr, exception = nullptr;
  // The Exception key is opened only after WriteExceptionKey has succeeded. Otherwise the handle
  // stays null and LogCrashFrame writes no registry values.
  if (record && RegOpenKeyExA(HKEY_CURRENT_USER, QV_PRODUCT_KEY, 0, KEY_ALL_ACCESS, &product) == ERROR_SUCCESS) {
    if (WriteExceptionKey(product, record)) RegOpenKeyExA(product, "Exception", 0, KEY_WRITE, &exception);
  }
  if (pointers && pointers->ContextRecord) WalkCrashStack(pointers->ContextRecord, LogCrashFrame, exception);
  if (exception) RegCloseKey(exception);
  if (product) RegCloseKey(product);
  if (!CrashMessage) CrashMessage = (char*)HeapAlloc(GetProcessHeap(), 0, 1024);
  if (CrashMessage)
    snprintf(CrashMessage, 1024,
             "Exception %08X occurred at address %08X, which is in module\n\"%s\" with base address %08X.\n\n"
             "Tellarc will be terminated.\nDo you want to save any unsaved data and settings?",
             (unsigned)code, (unsigned)address, module, (unsigned)(UINT_PTR)base);
  return 1;
}
