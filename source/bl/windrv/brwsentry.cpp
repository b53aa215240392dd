// The eleven entry points of a driver module, over its driver objects.
#include "brwsdriver.h"

// Forwards the C calls of a driver module to the C++ object behind the library's handle. BRWSInit
// hands out the object NewDriver makes, the later calls cast the handle back, and BRWSDone ends
// it, so the handle is dead after that. Null handles are answered here and never reach a virtual
// call.
HINSTANCE DriverInstance = nullptr;

namespace {
TBrwsDriver* Driver(void* handle) { return (TBrwsDriver*)handle; }
}  // namespace

extern "C" int WINAPI BRWSGetInfo(BrowserInfoRecord* info) {
  return BrwsFillInfo(info, DriverIdentity, DriverInstance);
}

extern "C" void* WINAPI BRWSInit(const BrowserInitRecord* init) {
  // A larger record passes too; a smaller one would have fields read past its end.
  if (!init || init->size < sizeof *init) return nullptr;
  return NewDriver(*init);
}

extern "C" int WINAPI BRWSDone(void* handle) {
  if (!handle) return 0;
  // Done runs while the object is still whole, so an override may yet use its own members.
  Driver(handle)->Done();
  delete Driver(handle);
  return 1;
}

extern "C" int WINAPI BRWSConfig(void* handle, int operation, void* buffer, unsigned size) {
  return handle ? Driver(handle)->Config(operation, buffer, size) : BRWS_INVALID;
}

extern "C" int WINAPI BRWSActivate(void* handle, int type) {
  return handle ? Driver(handle)->Activate(type) : BRWS_INVALID;
}

extern "C" int WINAPI BRWSRequest(void* handle, const DriverRequestRecord* request) {
  return handle && request ? Driver(handle)->Request(*request) : BRWS_INVALID;
}

extern "C" int WINAPI BRWSMessage(void* handle, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  return handle ? Driver(handle)->Message(message, wParam, lParam, result) : 0;
}

extern "C" int WINAPI BRWSFetch(void* handle, const DriverFetchRecord* fetch) {
  return handle && fetch ? Driver(handle)->Fetch(*fetch) : BRWS_INVALID;
}

extern "C" int WINAPI BRWSCanClose(void* handle) { return handle ? Driver(handle)->CanClose() : 1; }

extern "C" int WINAPI BRWSAddPropPages(void* handle, HWND sheet, void* addPage, HANDLE position) {
  return handle ? Driver(handle)->AddPages(sheet, addPage, position) : 0;
}

extern "C" int WINAPI BRWSDelPropPages(void* handle, HWND sheet, void* deletePage, HANDLE) {
  return handle ? Driver(handle)->DeletePages(sheet, deletePage) : 0;
}
