// A browser driver for the library's tests: answers as steered and
// records every call.
#include <windows.h>

#include <string.h>

#include "brws.h"
#include "testdrv.h"

#ifndef TD_INTERFACE
// Acts as a browser driver whose answers come from one module-wide record, which also takes down
// the calls. A test gets that record through TdState, sets the steering fields and then calls the
// library. BRWSInit must come first, as it supplies the notify callback and hidden window used
// later. A request may stay pending, which BRWSCanClose reports, until the timer message reaches
// BRWSMessage and ends it. The build can define another interface version or other flags to make
// variants.
#define TD_INTERFACE BRWS_INTERFACE_VERSION
#endif
#ifndef TD_FLAGS
#define TD_FLAGS 0x20900
#endif

namespace {
HINSTANCE Module = nullptr;
// One record serves all channels on this module, so their calls add up in the same counters.
TdRecord State;
const UINT_PTR LaterTimer = 512;
// Null becomes empty text, so bookNull is what tells a null book from an empty one.
const char* Text(const char* text) { return text ? text : ""; }
// Volatile keeps the compiler from dropping the write that raises the fault.
volatile int* volatile Null = nullptr;
}  // namespace

extern "C" TdRecord* WINAPI TdState() { return &State; }

// A notification as the viewer's events would make the driver send it.
extern "C" DWORD WINAPI TdNotify(DWORD type, DWORD first, DWORD second) {
  // Answers 0 before BRWSInit has supplied a callback.
  return State.init.notify ? State.init.notify(type, first, second, State.init.context) : 0;
}

extern "C" int WINAPI BRWSGetInfo(BrowserInfoRecord* info) {
  ++State.infos;
  int filled = BrwsFillInfo(info, BrwsIdentity{0x110, "Test driver " TD_NAME, TD_FLAGS}, Module);
  // Replaced after the shared code has filled the record, and only if it did.
  if (filled) info->interfaceVersion = TD_INTERFACE;
  return filled;
}

extern "C" void* WINAPI BRWSInit(const BrowserInitRecord* init) {
  ++State.inits;
  State.init = *init;
  return &State;
}

extern "C" int WINAPI BRWSDone(void*) {
  ++State.dones;
  return 1;
}

extern "C" int WINAPI BRWSConfig(void*, int operation, void* buffer, unsigned size) {
  switch (operation) {
    case BRWSCFG_SETTINGS_BOOK:
      return BrwsSettingsBook(State.init.getProp, State.init.channel, TD_NAME ".book=", (char*)buffer, size)
                 ? BRWS_OK : BRWS_FAILED;
    case BRWSCFG_SET_BOOK:
      ++State.setBooks;
      State.setBook = Text((const char*)buffer);
      return BRWS_OK;
    case BRWSCFG_GET_BOOK:
      if (!State.driverBook[0]) return BRWS_FAILED;
      lstrcpynA((char*)buffer, State.driverBook, size);
      return BRWS_OK;
  }
  return BRWS_NOT_SUPPORTED;
}

extern "C" int WINAPI BRWSActivate(void*, int type) {
  ++State.activates;
  State.lastActivate = type;
  return State.activateAnswer;
}

extern "C" int WINAPI BRWSRequest(void*, const DriverRequestRecord* request) {
  ++State.requests;
  State.bookNull = request->book == nullptr;
  State.book = Text(request->book);
  State.word = Text(request->word);
  State.faultCode = Text(request->faultCode);
  State.parameter = Text(request->parameter);
  State.category = request->category;
  if (State.mode == TD_FAULT) *Null = 1;
  // A refused request leaves pending as it was and sets no timer.
  if (State.requestAnswer) return State.requestAnswer;
  State.pending = State.mode != TD_DONE_AT_ONCE;
  if (State.mode == TD_DONE_LATER) SetTimer(State.init.hidden, LaterTimer, State.laterMs, nullptr);
  return BRWS_OK;
}

extern "C" int WINAPI BRWSMessage(void*, UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
  if (message != WM_TIMER || wParam != LaterTimer) return 0;
  // A window timer repeats until killed; this keeps it to one finish per request.
  KillTimer(State.init.hidden, LaterTimer);
  // Cleared before the notification, so that BRWSCanClose already answers 1 if it is asked from
  // within the callback.
  State.pending = false;
  State.init.notify(BRWSN_FINISHED, State.finishCode, 0, State.init.context);
  *result = 0;
  return 1;
}

extern "C" int WINAPI BRWSFetch(void*, const DriverFetchRecord* fetch) {
  ++State.fetches;
  State.fetchBook = Text(fetch->book);
  State.fetchDocument = Text(fetch->document);
  State.fetchDestination = Text(fetch->destination);
  State.fetchTimeout = fetch->timeout;
  return State.fetchAnswer;
}

extern "C" int WINAPI BRWSCanClose(void*) { return !State.pending; }
extern "C" int WINAPI BRWSAddPropPages(void*, HWND, void*, HANDLE) { return 0; }
extern "C" int WINAPI BRWSDelPropPages(void*, HWND, void*, HANDLE) { return 0; }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) Module = instance;
  return TRUE;
}
