// Module frame of cmdcore: start-up and shutdown, the interface query, the
// module's errors and their texts, and the per-thread lower-layer text.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <new>

#include "meres.h"
#include "mmlint.h"
#include "modpath.h"
#include "pxtrace.h"

namespace {

// MmlModuleStart fills this state when the DLL is loaded, and the small accessors further down
// hand it out. The instance is also the module whose string table MML_IMaster3_FormatError reads.
HINSTANCE instance;
DWORD pollSlot = TLS_OUT_OF_INDEXES;  // per thread: the poll timer's identifier
DWORD textSlot = TLS_OUT_OF_INDEXES;  // per thread: the lower layer's last text
int channelSlot = -1;
// Stays -1 until start-up allocates it; MmlRecordHandleError stores nothing while it is negative.
int errorSlot = -1;
bool inServer;
char helpPath[MAX_PATH];
void* assertProc;
CRITICAL_SECTION listLock;

// MML_IMaster3_GetInterface compares a caller's identifier with these entries byte for byte; the
// position in the table carries no meaning.
const GUID kInterfaces[] = {
    {0x134FFAF0, 0x75E7, 0x11D1, {0xB9, 0xC2, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}},
    {0x134FFAF1, 0x75E7, 0x11D1, {0xB9, 0xC2, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}},
    {0x134FFAF3, 0x75E7, 0x11D1, {0xB9, 0xC2, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}},
    {0x134FFAF4, 0x75E7, 0x11D1, {0xB9, 0xC2, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}},
    {0x134FFAF5, 0x75E7, 0x11D1, {0xB9, 0xC2, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}},
    {0xF912B340, 0x1C95, 0x11D2, {0xBA, 0x0A, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}},
    {0x22F9FBD0, 0x09E7, 0x11D3, {0x8B, 0x00, 0x00, 0x08, 0xC7, 0x25, 0x02, 0x78}},
    {0xC2D931B0, 0x77A1, 0x11D2, {0x80, 0x48, 0x00, 0x08, 0xC7, 0x82, 0x90, 0xB5}},
};

// Frees the calling thread's text only, since thread-local storage gives no access to another
// thread's value. The slot is set to null afterwards, so a second call deletes null, which does
// nothing, instead of the same block again.
void FreeThreadText() {
  if (textSlot == TLS_OUT_OF_INDEXES) return;
  char* text = (char*)TlsGetValue(textSlot);
  delete[] text;
  TlsSetValue(textSlot, 0);
}

// "%s: %s" with the system's text for the last error.
void TraceSystemError(const char* what) {
  // Read before anything else, because a later system call may replace the thread's last error.
  DWORD code = GetLastError();
  char text[256] = "";
  // No arguments are passed, so inserts such as %1 must be left as they are. If the call fails,
  // the text stays empty and only the caller's words are traced.
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, 0, code, 0, text, sizeof text, 0);
  size_t length = strlen(text);
  while (length && (text[length - 1] == '\r' || text[length - 1] == '\n')) text[--length] = 0;
  if (text[0]) MmlTrace("%s: %s", what, text);
  else MmlTrace("%s", what);
}

}  // namespace

// Only a missing thread-local slot makes the start fail. A failed start of the N&C module, a
// failed callback registration or an unusable help path is traced, and the module still loads.
bool MmlModuleStart(HINSTANCE self) {
  instance = self;
  pollSlot = TlsAlloc();
  textSlot = TlsAlloc();
  if (pollSlot == TLS_OUT_OF_INDEXES || textSlot == TLS_OUT_OF_INDEXES) return false;
  InitializeCriticalSection(&listLock);
  MmlTrace("DllMain - calling TChannel::GlobalInit()");
  if (!NCStartup(NC_VERSION, 0)) MmlTrace("Cannot start up N&C module");
  channelSlot = NCAllocIndex();
  errorSlot = NCAllocIndex();
  if (!NCRegisterCallBack(NC_ORDER_TARGET_PAGES, MmlAddPropertyPages)) MmlTrace("Cannot register property page callback function");
  inServer = false;
  if (NCIsRunningInServer()) inServer = true;
  MmlBuildInstalledDrivers();
  MmlTrace("Initialisation complete");

  std::string directory = MmlModuleDirectory();
  std::string path = directory + "mml.hlp";
  // The terminator must fit too: with MAX_PATH at 260, a path of 259 characters is copied and one
  // of 260 is refused. On refusal helpPath stays empty, and the error is set by hand so that
  // TraceSystemError has a text to show.
  if (directory.empty() || path.size() >= sizeof helpPath) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    TraceSystemError("lstrcpy failed");
  } else {
    memcpy(helpPath, path.c_str(), path.size() + 1);
  }
  return true;
}

void MmlModuleStop() {
  MmlTrace("DllMain - calling TChannel::GlobalDone()");
  MmlFreeInstalledDrivers();
  NCFreeIndex((unsigned)channelSlot);
  NCFreeIndex((unsigned)errorSlot);
  NCShutDown();
  MmlTrace("Shut down complete");
  DeleteCriticalSection(&listLock);
  // The text has to go while its slot still exists; after TlsFree its pointer could no longer be
  // fetched.
  FreeThreadText();
  TlsFree(pollSlot);
  TlsFree(textSlot);
}

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, void*) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      return MmlModuleStart(self) ? TRUE : FALSE;
    // Threads that were running before the DLL was loaded get no attach call; their slots are
    // already zero from TlsAlloc.
    case DLL_THREAD_ATTACH:
      TlsSetValue(pollSlot, 0);
      TlsSetValue(textSlot, 0);
      break;
    case DLL_THREAD_DETACH:
      FreeThreadText();
      break;
    case DLL_PROCESS_DETACH:
      MmlModuleStop();
      break;
  }
  return TRUE;
}

// ---------------------------------------------------------------- internal

HINSTANCE MmlInstance() { return instance; }
int MmlChannelSlot() { return channelSlot; }
bool MmlInServer() { return inServer; }
void MmlSetInServer(bool on) { inServer = on; }
const char* MmlHelpPath() { return helpPath; }
CRITICAL_SECTION& MmlListLock() { return listLock; }
void MmlLockList() { EnterCriticalSection(&listLock); }
void MmlUnlockList() { LeaveCriticalSection(&listLock); }

// Zero means that this thread has stored no timer.
UINT_PTR MmlThreadPollTimer() { return (UINT_PTR)TlsGetValue(pollSlot); }
void MmlSetThreadPollTimer(UINT_PTR id) { TlsSetValue(pollSlot, (void*)id); }

std::string MmlModuleDirectory() { return ThisModuleFolder(); }

namespace {

// Asked for once: the receive path writes a few lines per received line,
// and the trace object is found under the trace's lock.
TPxTrace& Trace() {
  static TPxTrace& trace = TPxTrace::instance();
  return trace;
}

}  // namespace

// The mask strips the other bits of the level word, so that only the level itself is compared.
bool MmlTraceOn() { return (Trace().Level() & PXTRACE_LEVELMASK) >= PXTRACE_DETAILED; }

void MmlTrace(const char* format, ...) {
  if (!MmlTraceOn()) return;
  TPxTrace& trace = Trace();
  va_list args;
  va_start(args, format);
  trace.LogV(PXTRACE_ME | PXTRACE_DETAILED, format, args);
  va_end(args);
}

// Keeps an error with the handle, for MML_IMaster3_GetLastError to find when no TChannel belongs
// to it. The result is 1 for code 0 and otherwise 0, so a caller can return it directly.
int MmlRecordHandleError(HCHANNEL channel, DWORD code) {
  if (channel && errorSlot >= 0) NCSetHandleToLocalData(channel, errorSlot, code);
  return code == 0 ? 1 : 0;
}

void MmlStoreLowerLayerText(HCHANNEL channel) {
  char buffer[256] = "";
  int severity = 0;
  CAError(channel, &severity, buffer, 255);
  buffer[255] = 0;
  FreeThreadText();
  size_t length = strlen(buffer);
  // If memory runs out, the slot is set to null, the old text being already freed;
  // MML_IMaster3_FormatError then falls back to the string table.
  char* text = new (std::nothrow) char[length + 1];
  if (text) memcpy(text, buffer, length + 1);
  TlsSetValue(textSlot, text);
}

const char* PortStateName(DWORD state) {
  static const char* const names[] = {"Closed(0)", "XModem(1)", "Setup(2)", "Released(3)", "Connected(4)",
                                      "Connecting(5)", "Breaking(6)", "?(7)", "?(8)", "?(9)"};
  // States 7 to 9 have entries of their own; from 10 on the answer is a plain "?".
  return state < sizeof names / sizeof names[0] ? names[state] : "?";
}

// ---------------------------------------------------------------- exports

MMLAPI int WINAPI MML_IMaster3_GetInterface(const GUID* identifier, DWORD* version, DWORD) {
  if (!version) return 0;
  // Done before the identifier is checked, so a caller can ask for the version alone with a null
  // identifier, although the call then returns 0. A version of 0 on entry is left untouched.
  if (*version != 0) *version = MML_INTERFACE_VERSION;
  if (!identifier) return 0;
  for (const GUID& known : kInterfaces)
    if (memcmp(identifier, &known, sizeof known) == 0) return 1;
  return 0;
}

MMLAPI DWORD WINAPI MML_IMaster3_GetLastError(HCHANNEL channel) {
  TChannel* object = TChannel::FromHandle(channel);
  if (object) return object->lastError;
  if (channel && NCIsChannelSelected(channel)) {
    // A stored 0 means no error was recorded for the handle, and the call ends with
    // MMLERR_INVALID_CHANNEL.
    DWORD code = NCGetHandleToLocalData(channel, errorSlot);
    if (code) return code;
  }
  return MMLERR_INVALID_CHANNEL;
}

MMLAPI int WINAPI MML_IMaster3_FormatError(DWORD code, char* buffer, DWORD size, DWORD) {
  if (!buffer || size < 1) return 0;
  // The stored text is per thread, so it is found only when this is called on the thread that ran
  // MmlStoreLowerLayerText.
  if (code == MMLERR_COMMAPI) {
    const char* text = (const char*)TlsGetValue(textSlot);
    if (text && *text) {
      lstrcpynA(buffer, text, (int)size);
      buffer[size - 1] = 0;
      return 1;
    }
  }
  buffer[0] = 0;
  // String identifiers are 16 bits wide. Comparing this way round keeps the sum below from passing
  // 0xFFFF, and a huge code cannot wrap round to a valid identifier.
  if (code > 0xFFFF - IDS_ERROR_BASE) return 0;
  int length = LoadStringA(instance, IDS_ERROR_BASE + code, buffer, (int)size);
  if (length <= 0) {
    buffer[0] = 0;
    return 0;
  }
  return 1;
}

MMLAPI int WINAPI MML_IMaster3_RegisterAssertProc(void* procedure) {
  assertProc = procedure;
  return 1;
}
