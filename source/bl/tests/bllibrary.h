// The browser library loaded by name from its folder, and channels of the
// naming module that select a driver for it: what the library's tests and
// the drivers' tests share.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "brws.h"
#include "cfgvault.h"
#include "shelfcore.h"

namespace {

// Loads shelfcore.dll from the test program's own folder and wraps a naming-module channel in an
// object that records what the library tells its owner. The constructor stores driver, settings
// and book as channel properties, which must be there before Start. Start passes the object's
// address as the owner value, and OwnerEvents casts it back to log each event. Tests that wait for
// timers or viewer notices must run Pump, since these arrive as messages on the thread.
const GUID CurrentBook = {0x574864A0, 0xC2F0, 0x11D1, {0xB9, 0xE4, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};

// The trailing backslash is kept, so a file name can be appended directly. Without any backslash
// npos + 1 wraps to 0 and the result is empty.
std::string BinFolder() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string text = path;
  return text.substr(0, text.find_last_of('\\') + 1);
}

// When the load fails every pointer stays null, so a test checks module before it calls through
// one.
struct TLibrary {
  HMODULE module = nullptr;
  decltype(&BLStartUp) StartUp = nullptr;
  decltype(&BLShutDown) ShutDown = nullptr;
  decltype(&BLGetInfo) GetInfo = nullptr;
  decltype(&BLGetLastError) LastError = nullptr;
  decltype(&BLFormatError) FormatError = nullptr;
  decltype(&BLActivate) Activate = nullptr;
  decltype(&BLRequest) Request = nullptr;
  decltype(&BLFetch) Fetch = nullptr;
  decltype(&BLGetCurrentBook) CurrentBook = nullptr;
  TLibrary() {
    module = LoadLibraryA((BinFolder() + "shelfcore.dll").c_str());
    if (!module) return;
    // Bound by ordinal, as callers may.
    StartUp = (decltype(StartUp))GetProcAddress(module, MAKEINTRESOURCEA(2));
    ShutDown = (decltype(ShutDown))GetProcAddress(module, MAKEINTRESOURCEA(3));
    GetInfo = (decltype(GetInfo))GetProcAddress(module, MAKEINTRESOURCEA(4));
    LastError = (decltype(LastError))GetProcAddress(module, MAKEINTRESOURCEA(5));
    FormatError = (decltype(FormatError))GetProcAddress(module, MAKEINTRESOURCEA(6));
    Activate = (decltype(Activate))GetProcAddress(module, MAKEINTRESOURCEA(8));
    Request = (decltype(Request))GetProcAddress(module, MAKEINTRESOURCEA(9));
    Fetch = (decltype(Fetch))GetProcAddress(module, MAKEINTRESOURCEA(10));
    CurrentBook = (decltype(CurrentBook))GetProcAddress(module, "BLGetCurrentBook");
  }
};

// Loaded on the first call and kept for the whole process.
TLibrary& Library() {
  static TLibrary library;
  return library;
}

// Declared ahead because Start needs its address, while its body needs the complete TChannel.
DWORD WINAPI OwnerEvents(void*, DWORD ownerValue, DWORD event, DWORD first, DWORD);

// One channel with the given browser driver file (none when empty).
struct TChannel {
  NCHANNEL channel = nullptr;
  // Grows in step with seconds: entry i of both belongs to the same event.
  std::vector<std::pair<DWORD, DWORD>> events;  // (event, first value)
  std::vector<DWORD> seconds;  // the second value of each event
  std::vector<std::string> data;  // what came with each data event
  // The counter gives each channel a name of its own. A null driver leaves the browser type unset.
  explicit TChannel(const char* driver, const char* settings = nullptr, const char* book = nullptr) {
    static int counter = 0;
    std::string parameters = "name=\"BL" + std::to_string(++counter) +
                             "\",protocol=\"telnet\",host=\"127.0.0.1\",port=\"23\"";
    channel = NCSelectChannelParam(parameters.c_str(), 0);
    if (!channel) return;
    if (driver) {
      NCDRIVERSEL selection = {};
      lstrcpynA(selection.DriverFile, driver, sizeof selection.DriverFile);
      NCSetProp(channel, &GUID_NC_BROWSER_TYPE, 0, &selection, sizeof selection);
    }
    if (settings) NCSetProp(channel, &GUID_NC_BROWSER_DATA, 0, settings, lstrlenA(settings) + 1);
    if (book) NCSetProp(channel, &CurrentBook, 0, book, lstrlenA(book) + 1);
  }
  // The library lets go of the channel first, while its handle is still valid.
  ~TChannel() {
    if (channel) {
      Library().ShutDown(channel);
      NCDeselectChannel(channel);
    }
  }
  int Start(HWND owner = nullptr) {
    BrowserStartupRecord record = {};
    record.size = sizeof record;
    // The address fits a DWORD because pointers are 32 bits here. The object must not move while
    // the channel is started.
    record.ownerValue = (DWORD)this;
    record.callback = OwnerEvents;
    record.owner = owner;
    record.ownerWord = 0x55;
    record.driverOptions = 5;
    return Library().StartUp(channel, &record, nullptr);
  }
  DWORD Error() { return Library().LastError(channel); }
};

DWORD WINAPI OwnerEvents(void*, DWORD ownerValue, DWORD event, DWORD first, DWORD second) {
  ((TChannel*)ownerValue)->events.push_back({event, first});
  ((TChannel*)ownerValue)->seconds.push_back(second);
  // For a data event the first value is the length and the second the address of the text, which
  // is copied for later checks.
  if (event == BLEVENT_DATA && second) ((TChannel*)ownerValue)->data.push_back(std::string((const char*)second, first));
  return 77;
}

// Runs the thread's messages for a while.
inline void Pump(DWORD ms) {
  // The signed difference survives the tick counter's wrap: an end of 0x10 seen from 0xFFFFFFF0
  // leaves 32 ms.
  DWORD end = GetTickCount() + ms;
  while ((LONG)(end - GetTickCount()) > 0) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    Sleep(10);
  }
}

}  // namespace
