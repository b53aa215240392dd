// The browser library's test driver bltest.brs as the program's tests meet
// it: a channel file selecting it, and its record of calls. The test keeps
// the driver loaded, so the record outlives the channels that used it.
#pragma once

#include <windows.h>

#include <string>

#include "cfgvault.h"
#include "pxprop.h"
#include "testdrv.h"

inline HMODULE DocTestDriverModule() {
  static HMODULE module = [] {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder = path;
    folder = folder.substr(0, folder.find_last_of('\\') + 1);
    return LoadLibraryA((folder + "bltest.brs").c_str());
  }();
  return module;
}

inline TdRecord* DocTestDriver() {
  HMODULE module = DocTestDriverModule();
  TDSTATE state = module ? (TDSTATE)GetProcAddress(module, "TdState") : nullptr;
  return state ? state() : nullptr;
}

// The driver notifies the library as a viewer's event would make it.
inline DWORD DocTestDriverNotifies(DWORD type, DWORD first, DWORD second) {
  HMODULE module = DocTestDriverModule();
  TDNOTIFY notify = module ? (TDNOTIFY)GetProcAddress(module, "TdNotify") : nullptr;
  return notify ? notify(type, first, second) : 0;
}

// The record's counts and answers as at the start, the last start kept.
inline TdRecord* ResetDocTestDriver() {
  TdRecord* state = DocTestDriver();
  if (!state) return nullptr;
  BrowserInitRecord init = state->init;
  *state = TdRecord();
  state->init = init;
  return state;
}

// A channel file's browser selection.
inline void SelectDocBrowser(TPropList& list, const char* driver) {
  NCDRIVERSEL browser = {};
  lstrcpynA(browser.DriverFile, driver, sizeof browser.DriverFile);
  list.Set(&GUID_NC_BROWSER_TYPE, 0, &browser, sizeof browser);
}
