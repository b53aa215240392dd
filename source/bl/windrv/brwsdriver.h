// The driver object behind a module's entry points: the handle that the
// library holds. A driver module compiles brwsentry.cpp beside its own code
// and defines what is declared at the end.
#pragma once

#include "brws.h"

#include <ddeml.h>

class TBrwsDriver {
 public:
  virtual ~TBrwsDriver() {}
  // Before the object is freed.
  virtual void Done() {}
  virtual int Config(int, void*, unsigned) { return BRWS_NOT_SUPPORTED; }
  virtual int Activate(int type) = 0;
  virtual int Request(const DriverRequestRecord& request) = 0;
  // Nonzero when handled, the window procedure's answer in result.
  virtual int Message(UINT, WPARAM, LPARAM, LRESULT*) { return 0; }
  virtual int Fetch(const DriverFetchRecord&) { return BRWS_NOT_SUPPORTED; }
  virtual int CanClose() { return 1; }
  virtual int AddPages(HWND, void*, HANDLE) { return 0; }
  virtual int DeletePages(HWND, void*) { return 0; }
};

// What the module says of itself, its instance (set by its DllMain), and
// its objects: null when one cannot start.
extern const BrwsIdentity DriverIdentity;
extern HINSTANCE DriverInstance;
TBrwsDriver* NewDriver(const BrowserInitRecord& init);

// True while a DDE conversation of a driver is still up. A viewer that
// ended while its notices went unread leaves, under Wine, its conversation
// without a disconnect; such a conversation cannot be taken up again, and
// its instance refuses a new one on the same service and topic until the
// instance is made afresh.
bool BrwsConversationUp(HCONV conversation);
