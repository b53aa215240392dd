// The crash-dump library: the dump through dbghelp's MiniDumpWriteDump,
// the fault, register and stack texts from the exception record and a
// stack walk, the module list through the process-status functions.
// The texts live in static buffers: a crash report runs once at a time.
#include "bugslayer.h"

#include <dbghelp.h>
#include <psapi.h>
#include <stdio.h>
#include <string.h>

namespace {

// Turns a crash's exception pointers into a minidump file and into printable texts. dbghelp is
// bound at run time through Bind, so without the library, or without one of its functions, the
// exported functions return less text or fail instead of keeping the program from starting. The
// fault text and the stack texts share the symbol handler, which SymbolsReady starts when needed.
// A stack trace is a sequence: GetFirstStackTraceString loads the shared Walk from the crash
// context, then GetNextStackTraceString moves it one frame per call until it returns null.
// Returned texts stay valid until the same kind of text is asked for again.
typedef BOOL(WINAPI* TMiniDumpWriteDump)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                         PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);
typedef BOOL(WINAPI* TSymInitialize)(HANDLE, PCSTR, BOOL);
typedef DWORD(WINAPI* TSymSetOptions)(DWORD);
typedef BOOL(WINAPI* TStackWalk)(DWORD, HANDLE, HANDLE, LPSTACKFRAME, PVOID, PREAD_PROCESS_MEMORY_ROUTINE,
                                 PFUNCTION_TABLE_ACCESS_ROUTINE, PGET_MODULE_BASE_ROUTINE, PTRANSLATE_ADDRESS_ROUTINE);
typedef BOOL(WINAPI* TSymFromAddr)(HANDLE, DWORD64, PDWORD64, PSYMBOL_INFO);
typedef BOOL(WINAPI* TSymGetLineFromAddr)(HANDLE, DWORD, PDWORD, PIMAGEHLP_LINE);
typedef BOOL(WINAPI* TEnumProcessModules)(HANDLE, HMODULE*, DWORD, LPDWORD);

// The static is set by the first call and the library is not freed here, so bound function
// pointers stay usable. A failed load is remembered too and is not tried again.
HMODULE DebugHelp() {
  static HMODULE library = LoadLibraryA("dbghelp.dll");
  return library;
}

// Looks the function up on each call. Null means that the library or this export is absent, so
// callers test the pointer before they use it.
template <typename T>
T Bind(const char* name) {
  HMODULE library = DebugHelp();
  return library ? (T)(void*)GetProcAddress(library, name) : nullptr;
}

struct TExceptionName {
  DWORD code;
  const char* name;
};
const TExceptionName kExceptionNames[] = {
    {EXCEPTION_ACCESS_VIOLATION, "EXCEPTION_ACCESS_VIOLATION"},
    {EXCEPTION_DATATYPE_MISALIGNMENT, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {EXCEPTION_BREAKPOINT, "EXCEPTION_BREAKPOINT"},
    {EXCEPTION_SINGLE_STEP, "EXCEPTION_SINGLE_STEP"},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {EXCEPTION_FLT_DENORMAL_OPERAND, "EXCEPTION_FLT_DENORMAL_OPERAND"},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {EXCEPTION_FLT_INEXACT_RESULT, "EXCEPTION_FLT_INEXACT_RESULT"},
    {EXCEPTION_FLT_INVALID_OPERATION, "EXCEPTION_FLT_INVALID_OPERATION"},
    {EXCEPTION_FLT_OVERFLOW, "EXCEPTION_FLT_OVERFLOW"},
    {EXCEPTION_FLT_STACK_CHECK, "EXCEPTION_FLT_STACK_CHECK"},
    {EXCEPTION_FLT_UNDERFLOW, "EXCEPTION_FLT_UNDERFLOW"},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {EXCEPTION_INT_OVERFLOW, "EXCEPTION_INT_OVERFLOW"},
    {EXCEPTION_PRIV_INSTRUCTION, "EXCEPTION_PRIV_INSTRUCTION"},
    {EXCEPTION_IN_PAGE_ERROR, "EXCEPTION_IN_PAGE_ERROR"},
    {EXCEPTION_ILLEGAL_INSTRUCTION, "EXCEPTION_ILLEGAL_INSTRUCTION"},
    {EXCEPTION_NONCONTINUABLE_EXCEPTION, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {EXCEPTION_STACK_OVERFLOW, "EXCEPTION_STACK_OVERFLOW"},
    {EXCEPTION_INVALID_DISPOSITION, "EXCEPTION_INVALID_DISPOSITION"},
    {EXCEPTION_GUARD_PAGE, "EXCEPTION_GUARD_PAGE"},
    {EXCEPTION_INVALID_HANDLE, "EXCEPTION_INVALID_HANDLE"},
};

// Returns a string of the table or the caller's buffer, so the buffer must live as long as the
// result is used. A code outside the table, say 0xE0000001, gives "exception 0xE0000001": 20
// characters and the terminator.
const char* ExceptionName(DWORD code, char* other, int size) {
  for (const TExceptionName& row : kExceptionNames)
    if (row.code == code) return row.name;
  snprintf(other, size, "exception 0x%08X", (unsigned)code);
  return other;
}

// The file name part of the module holding address, or "<unknown>".
HMODULE ModuleOf(DWORD address, char* name, int size) {
  MEMORY_BASIC_INFORMATION info;
  HMODULE module = nullptr;
  // For a loaded image the allocation base is the module's load address, which is also its
  // HMODULE. Committed memory that is no image, such as generated code, passes this test, but
  // GetModuleFileNameA then fails and the name becomes "<unknown>".
  if (VirtualQuery((void*)(UINT_PTR)address, &info, sizeof info) && info.State == MEM_COMMIT)
    module = (HMODULE)info.AllocationBase;
  char path[MAX_PATH];
  if (!module || !GetModuleFileNameA(module, path, sizeof path)) {
    lstrcpynA(name, "<unknown>", size);
    return nullptr;
  }
  const char* slash = strrchr(path, '\\');
  lstrcpynA(name, slash ? slash + 1 : path, size);
  return module;
}

// "Function+0x12", or empty when no symbol is known.
void SymbolText(DWORD address, char* out, int size) {
  out[0] = 0;
  TSymFromAddr fromAddress = Bind<TSymFromAddr>("SymFromAddr");
  if (!fromAddress) return;
  // SYMBOL_INFO ends in a one-character name array that dbghelp writes past, so the buffer carries
  // 256 more bytes. MaxNameLen tells dbghelp how much of that it may use.
  char buffer[sizeof(SYMBOL_INFO) + 256];
  SYMBOL_INFO* symbol = (SYMBOL_INFO*)buffer;
  memset(buffer, 0, sizeof buffer);
  symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
  symbol->MaxNameLen = 255;
  DWORD64 displacement = 0;
  // The displacement is the distance from the symbol's start: address 0x00401012 in a function
  // that starts at 0x00401000 gives "+0x12".
  if (fromAddress(GetCurrentProcess(), address, &displacement, symbol))
    snprintf(out, size, "%s+0x%X", symbol->Name, (unsigned)displacement);
}

// The walk of one report: started by the first text, moved by the next.
struct TWalk {
  bool started = false;
  // StackWalk updates the context and the frame together, and each step continues from what the
  // last one left, so both must survive between calls.
  CONTEXT context;
  STACKFRAME frame;
} Walk;

typedef BOOL(WINAPI* TSymCleanup)(HANDLE);

// Holds the result of this library's last SymInitialize. It can be out of date when other code has
// ended the handler, which is why SymbolsAlive also asks dbghelp.
bool SymbolsLoaded = false;

// The symbol handler is started again when another user of dbghelp in the
// process (the crash record's own walk) has ended it meanwhile.
void RestartSymbols() {
  TSymInitialize symInitialize = Bind<TSymInitialize>("SymInitialize");
  TSymCleanup symCleanup = Bind<TSymCleanup>("SymCleanup");
  TSymSetOptions symSetOptions = Bind<TSymSetOptions>("SymSetOptions");
  // A process handle can't be initialised twice without a cleanup between, so a handler that was
  // started here is ended first.
  if (SymbolsLoaded && symCleanup) symCleanup(GetCurrentProcess());
  // The options are set before SymInitialize because its TRUE argument enumerates the process's
  // modules at once, and they govern how symbols are loaded. Without SYMOPT_LOAD_LINES there would
  // be no line numbers for the source part of a stack text.
  if (symSetOptions) symSetOptions(SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS | SYMOPT_LOAD_LINES);
  SymbolsLoaded = symInitialize && symInitialize(GetCurrentProcess(), nullptr, TRUE);
}

typedef DWORD(WINAPI* TSymGetModuleBase)(HANDLE, DWORD);

// Whether the handler of this process still knows this library.
bool SymbolsAlive() {
  TSymGetModuleBase moduleBase = Bind<TSymGetModuleBase>("SymGetModuleBase");
  // Uses the address of this very function as a probe: it lies in a module that a working handler
  // has listed, so a base of 0 means the handler is gone or doesn't know the module.
  return SymbolsLoaded && moduleBase && moduleBase(GetCurrentProcess(), (DWORD)(UINT_PTR)&SymbolsAlive);
}

// Called before symbols are looked up or the stack is walked. It costs one probe while the handler
// lives and restarts it otherwise. False still lets the callers go on, with addresses but no
// names.
bool SymbolsReady() {
  if (!SymbolsAlive()) RestartSymbols();
  return SymbolsLoaded;
}

char StackText[1024];

const char* NextFrameText(DWORD options) {
  TStackWalk stackWalk = Bind<TStackWalk>("StackWalk");
  PFUNCTION_TABLE_ACCESS_ROUTINE tableAccess = Bind<PFUNCTION_TABLE_ACCESS_ROUTINE>("SymFunctionTableAccess");
  PGET_MODULE_BASE_ROUTINE moduleBase = Bind<PGET_MODULE_BASE_ROUTINE>("SymGetModuleBase");
  // StackWalk calls back into dbghelp for function tables and module bases, so all three functions
  // are needed before a step can be made.
  if (!stackWalk || !tableAccess || !moduleBase) return nullptr;
  SymbolsReady();
  if (!stackWalk(IMAGE_FILE_MACHINE_I386, GetCurrentProcess(), GetCurrentThread(), &Walk.frame, &Walk.context, nullptr,
                 tableAccess, moduleBase, nullptr))
    return nullptr;
  // A step can succeed and still give a zero program counter, which marks the end of the frame
  // chain.
  if (!Walk.frame.AddrPC.Offset) return nullptr;
  DWORD pc = Walk.frame.AddrPC.Offset;
  int at = snprintf(StackText, sizeof StackText, "%08X  ", (unsigned)Walk.frame.AddrFrame.Offset);
  if (options & BSU_GSTSO_PARAMS)
    at += snprintf(StackText + at, sizeof StackText - at, "(0x%08X 0x%08X 0x%08X 0x%08X)  ",
                   (unsigned)Walk.frame.Params[0], (unsigned)Walk.frame.Params[1], (unsigned)Walk.frame.Params[2],
                   (unsigned)Walk.frame.Params[3]);
  if (options & BSU_GSTSO_MODULE) {
    char module[MAX_PATH];
    ModuleOf(pc, module, sizeof module);
    // Short names are padded to 14 characters, so the addresses after them line up; a longer name
    // is printed whole.
    at += snprintf(StackText + at, sizeof StackText - at, "%-14s ", module);
  }
  at += snprintf(StackText + at, sizeof StackText - at, "%08X", (unsigned)pc);
  if (options & BSU_GSTSO_SYMBOL) {
    char symbol[300];
    SymbolText(pc, symbol, sizeof symbol);
    if (symbol[0]) at += snprintf(StackText + at, sizeof StackText - at, " %s", symbol);
  }
  if (options & BSU_GSTSO_SRCLINE) {
    TSymGetLineFromAddr lineFromAddress = Bind<TSymGetLineFromAddr>("SymGetLineFromAddr");
    IMAGEHLP_LINE line;
    memset(&line, 0, sizeof line);
    line.SizeOfStruct = sizeof line;
    DWORD displacement = 0;
    if (lineFromAddress && lineFromAddress(GetCurrentProcess(), pc, &displacement, &line) && line.FileName)
      snprintf(StackText + at, sizeof StackText - at, ", %s line %u", line.FileName, (unsigned)line.LineNumber);
  }
  return StackText;
}

}  // namespace

extern "C" {

// Needs a file name and dbghelp; a missing one of either gives ERROR_NOT_SUPPORTED before any file
// is touched. CREATE_ALWAYS replaces an earlier dump of the same name.
BOOL WINAPI CreateCurrentProcessMiniDumpA(int type, const char* fileName, DWORD threadId,
                                          EXCEPTION_POINTERS* pointers) {
  TMiniDumpWriteDump write = Bind<TMiniDumpWriteDump>("MiniDumpWriteDump");
  if (!write || !fileName || !fileName[0]) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  HANDLE file = CreateFileA(fileName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  MINIDUMP_EXCEPTION_INFORMATION exception;
  exception.ThreadId = threadId;
  exception.ExceptionPointers = pointers;
  // FALSE says that the exception pointers are addresses in the calling process, which is the
  // process being dumped.
  exception.ClientPointers = FALSE;
  // Without exception pointers the dump is still written, only with no exception stream.
  BOOL written = write(GetCurrentProcess(), GetCurrentProcessId(), file, (MINIDUMP_TYPE)type,
                       pointers ? &exception : nullptr, nullptr, nullptr);
  // The error is saved because closing and deleting the file can overwrite it. A failed dump
  // leaves no partial file behind, and the caller gets the dump's own error.
  DWORD error = GetLastError();
  CloseHandle(file);
  if (!written) {
    DeleteFileA(fileName);
    SetLastError(error);
  }
  return written;
}

// Builds one line such as "app.exe caused an EXCEPTION_ACCESS_VIOLATION in module app.exe at
// 001B:00401012, Run+0x12 (reading address 00000000)". Without a context record the segment prints
// as 0000; without a symbol that part is left out.
const char* WINAPI GetFaultReason(EXCEPTION_POINTERS* pointers) {
  static char text[1024];
  if (!pointers || !pointers->ExceptionRecord) return nullptr;
  const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
  char self[MAX_PATH] = "", module[MAX_PATH], symbol[300], other[40];
  GetModuleFileNameA(nullptr, self, sizeof self);
  const char* program = strrchr(self, '\\');
  DWORD address = (DWORD)(UINT_PTR)record->ExceptionAddress;
  ModuleOf(address, module, sizeof module);
  SymbolsReady();
  SymbolText(address, symbol, sizeof symbol);
  int at = snprintf(text, sizeof text, "%s caused an %s in module %s at %04X:%08X",
                    program ? program + 1 : self, ExceptionName(record->ExceptionCode, other, sizeof other), module,
                    pointers->ContextRecord ? (unsigned)pointers->ContextRecord->SegCs : 0u, (unsigned)address);
  if (symbol[0]) at += snprintf(text + at, sizeof text - at, ", %s", symbol);
  // For an access violation the first parameter tells the kind of access, 1 for a write and 8 for
  // an execute, and the second is the address that was touched. The count is tested because both
  // entries are read.
  if (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2)
    snprintf(text + at, sizeof text - at, " (%s address %08X)",
             record->ExceptionInformation[0] == 1 ? "writing" : record->ExceptionInformation[0] == 8 ? "executing"
                                                                                                   : "reading",
             (unsigned)record->ExceptionInformation[1]);
  return text;
}

// Null without a context record. The text has its own buffer, so it can be held together with the
// fault and stack texts.
const char* WINAPI GetRegisterString(EXCEPTION_POINTERS* pointers) {
  static char text[512];
  if (!pointers || !pointers->ContextRecord) return nullptr;
  const CONTEXT* c = pointers->ContextRecord;
  snprintf(text, sizeof text,
           "EAX=%08X  EBX=%08X  ECX=%08X  EDX=%08X  ESI=%08X\n"
           "EDI=%08X  EBP=%08X  ESP=%08X  EIP=%08X  FLG=%08X\n"
           "CS =%04X      DS =%04X      SS =%04X      ES =%04X      FS =%04X      GS =%04X",
           (unsigned)c->Eax, (unsigned)c->Ebx, (unsigned)c->Ecx, (unsigned)c->Edx, (unsigned)c->Esi, (unsigned)c->Edi,
           (unsigned)c->Ebp, (unsigned)c->Esp, (unsigned)c->Eip, (unsigned)c->EFlags, (unsigned)c->SegCs,
           (unsigned)c->SegDs, (unsigned)c->SegSs, (unsigned)c->SegEs, (unsigned)c->SegFs, (unsigned)c->SegGs);
  return text;
}

const char* WINAPI GetFirstStackTraceString(DWORD options, EXCEPTION_POINTERS* pointers) {
  if (!pointers || !pointers->ContextRecord) return nullptr;
  // The walk changes the context as it unwinds: it works on a copy.
  Walk.context = *pointers->ContextRecord;
  // StackWalk keeps its own state in the frame between steps, so a new walk has to begin with a
  // cleared one. Only the starting program counter, stack and frame pointers are then filled in,
  // as flat addresses.
  memset(&Walk.frame, 0, sizeof Walk.frame);
  Walk.frame.AddrPC.Offset = Walk.context.Eip;
  Walk.frame.AddrPC.Mode = AddrModeFlat;
  Walk.frame.AddrStack.Offset = Walk.context.Esp;
  Walk.frame.AddrStack.Mode = AddrModeFlat;
  Walk.frame.AddrFrame.Offset = Walk.context.Ebp;
  Walk.frame.AddrFrame.Mode = AddrModeFlat;
  Walk.started = true;
  SymbolsReady();
  return NextFrameText(options);
}

// The pointers are only tested for null: the position comes from Walk, so the first-frame call
// must have come before. Once a step gives null, later calls return null until a new walk is
// started.
const char* WINAPI GetNextStackTraceString(DWORD options, EXCEPTION_POINTERS* pointers) {
  if (!pointers || !Walk.started) return nullptr;
  const char* text = NextFrameText(options);
  if (!text) Walk.started = false;
  return text;
}

// Fills modules with up to capacity handles. A capacity of 0 with a null array is accepted, as a
// way to ask for the count.
BOOL WINAPI GetLoadedModules(DWORD processId, UINT capacity, HMODULE* modules, DWORD* count) {
  if (!count || (capacity && !modules)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *count = 0;
  HMODULE psapi = LoadLibraryA("psapi.dll");
  TEnumProcessModules enumModules =
      psapi ? (TEnumProcessModules)(void*)GetProcAddress(psapi, "EnumProcessModules") : nullptr;
  if (!enumModules) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  // GetCurrentProcess gives a pseudo handle that needs no closing; a handle from OpenProcess is
  // closed below, before the result is examined.
  HANDLE process = processId == GetCurrentProcessId()
                       ? GetCurrentProcess()
                       : OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
  if (!process) return FALSE;
  DWORD needed = 0;
  BOOL ok = enumModules(process, modules, capacity * sizeof(HMODULE), &needed);
  if (process != GetCurrentProcess()) CloseHandle(process);
  if (!ok) return FALSE;
  *count = needed / sizeof(HMODULE);
  // The count keeps the full number even on this failure, so the caller can come back with a
  // larger array. With 4-byte handles and a capacity of 10, 60 bytes needed give a count of 15 and
  // ERROR_INSUFFICIENT_BUFFER.
  if (*count > capacity) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
