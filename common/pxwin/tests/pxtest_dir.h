// A fresh folder under the prefix's temporary folder for one test.
#pragma once

#include <windows.h>
#include <stdio.h>

#include <string>

// Process ids repeat from run to run in a fresh wineserver: a folder left
// behind by an earlier run is skipped. Empty when no folder can be made.
inline std::string NewTestFolder(const char* stem) {
  char temp[MAX_PATH];
  if (!GetTempPathA(sizeof temp, temp)) return std::string();
  static int serial = 0;
  for (;;) {
    char name[64];
    snprintf(name, sizeof name, "%s_%lu_%lu_%d", stem, GetCurrentProcessId(), GetTickCount(), ++serial);
    std::string dir = std::string(temp) + name;
    if (CreateDirectoryA(dir.c_str(), nullptr)) return dir;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return std::string();
  }
}
