// What the splash library's stand-in (bin/standin/qvsplash.dll) received:
// the calls so far, the last record's bytes, the splash's arguments and the
// about box's windows.
#pragma once

#include <windows.h>

#include <string>

struct TSplashStandIn {
  LONG splash = 0, about = 0;
  BYTE got[48] = {};
  DWORD args[2] = {};
  HWND windows[2] = {};

  // Reads them from the loaded stand-in; false when it is not loaded.
  bool Read() {
    typedef void(WINAPI * TStandInCalls)(LONG*, LONG*, BYTE*, DWORD*, HWND*);
    HMODULE library = GetModuleHandleA("qvsplash.dll");
    TStandInCalls calls = library ? (TStandInCalls)(void*)GetProcAddress(library, "StandInCalls") : nullptr;
    if (!calls) return false;
    calls(&splash, &about, got, args, windows);
    return true;
  }
  // The record's text at the byte offset.
  std::string TextAt(int offset) const {
    const char* text = *(const char* const*)(got + offset);
    return std::string(text ? text : "(null)");
  }
};
