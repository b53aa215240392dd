// The browser drivers found beside the library when it was loaded.
#pragma once

#include <windows.h>

#include <string>

#include "brws.h"

// A loaded module, freed with the object.
class TLib {
 public:
  explicit TLib(HMODULE module) : module(module) {}
  virtual ~TLib() {
    if (module) FreeLibrary(module);
  }
  HMODULE Module() const { return module; }

 protected:
  HMODULE module;
};

// True when the module is a driver the library may use: its BRWSGetInfo
// fills a record with interface version 0x600 and without the refusal flag.
bool CheckDriverInfo(HMODULE module, BrowserInfoRecord* info);

struct TLibEntry {
  char path[MAX_PATH];
  FILETIME written;
  bool present;
  TLibEntry* next;
  std::string name;
};

class TLibList {
 public:
  ~TLibList();
  // Every "*.brs" in directory (ending in a backslash) that passes the check.
  void Build(const std::string& directory);
  TLibEntry* First();
  TLibEntry* Next();
  TLibEntry* Find(const char* path) const;

 private:
  TLibEntry* head = nullptr;
  TLibEntry* cursor = nullptr;
};
