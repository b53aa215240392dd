// What the library's parts share: the drivers loaded for a channel, the
// channel's context, and the library's own state.
#pragma once

#include <windows.h>

#include <string>

#include "brws.h"
#include "drvlist.h"
#include "shelfcore.h"

extern const GUID CurrentBookGuid;

struct BrowserContext;

class TBrsLib : public TLib {
 public:
  TBrsLib(HMODULE module, BrowserContext* context) : TLib(module), context(context) {}
  bool usable = false;
  BrowserContext* context;
  void* handle = nullptr;
  HWND hidden = nullptr;
  BRWSGETINFO getInfo = nullptr;
  BRWSINIT init = nullptr;
  BRWSDONE done = nullptr;
  BRWSCONFIG config = nullptr;
  BRWSACTIVATE activate = nullptr;
  BRWSREQUEST request = nullptr;
  BRWSMESSAGE message = nullptr;
  BRWSFETCH fetch = nullptr;
  BRWSCANCLOSE canClose = nullptr;
  BRWSADDPAGES addPages = nullptr;
  BRWSDELPAGES delPages = nullptr;
  BrowserInfoRecord info = {};

  bool Bind() {
    static const char* const names[BRWS_ENTRY_COUNT] = {BRWS_ENTRY_NAMES};
    FARPROC* slots[BRWS_ENTRY_COUNT] = {(FARPROC*)&getInfo, (FARPROC*)&init, (FARPROC*)&done,
        (FARPROC*)&config, (FARPROC*)&activate, (FARPROC*)&request, (FARPROC*)&message, (FARPROC*)&fetch,
        (FARPROC*)&canClose, (FARPROC*)&addPages, (FARPROC*)&delPages};
    bool all = true;
    for (int i = 0; i < BRWS_ENTRY_COUNT; ++i) {
      *slots[i] = GetProcAddress(module, names[i]);
      if (!*slots[i]) all = false;
    }
    return all;
  }
};

struct BrowserContext {
  BrowserContext* next = nullptr;
  void* channel = nullptr;
  DWORD ownerValue = 0;
  DWORD ownerWord = 0;
  HWND owner = nullptr;
  DWORD driverOptions = 0;
  DWORD* settings[4] = {};
  char currentBook[100] = "";
  DWORD lastError = BRWS_NO_DRIVER;
  DWORD defaultError = BRWS_NO_DRIVER;
  BLOWNERPROC callback = nullptr;
  TBrsLib* driver = nullptr;
  // The wait of a request: set by a finishing notification or timer 1.
  bool waiting = false;
  bool closeAfterWait = false;
  bool finished = false;
  DWORD finishCode = 0;
};

extern HINSTANCE Instance;
// The driver list, built at its first use (the property page): checking
// every driver beside the library loads each of them, which a start that
// never shows the page need not pay, and a loader call has no place in the
// library's attach. Null when it could not be allocated.
TLibList* DriverList();
extern HWND HelpWindow;
extern bool HelpOpened;

// The channel's context, or null.
BrowserContext* FindContext(void* channel);
// A context for the channel, entered in its slot and the list, with the
// channel's current book; no driver yet.
BrowserContext* NewContext(void* channel);
// Unloads its driver, leaves the list and the slot, and frees it.
void DeleteContext(void* channel, BrowserContext* context);
// Loads the driver module at path for the context (not made its driver);
// null when it cannot be used.
TBrsLib* OpenDriver(BrowserContext* context, const std::string& path);
// Ends the driver and frees its module.
void CloseDriver(TBrsLib* driver);
// The book of the channel's settings text offered to a freshly loaded driver.
void OfferSettingsBook(TBrsLib* driver, char* book, size_t size);
// The channel's target type number, the option word of the drivers.
DWORD ChannelTargetType(void* channel);
DWORD NotifyOwner(BrowserContext* context, DWORD event, DWORD first, DWORD second);
// The "Browser" page offered to every channel property sheet.
void RegisterBrowserPage();
