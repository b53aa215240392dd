/*
 * Loads the driver modules matching *.brs in a folder just long enough to check the record each
 * one fills, and keeps the path, write time and name of those that pass in a linked list. Build
 * puts new entries at the head, so First and Next walk them in reverse order of finding, through
 * one cursor that the whole list shares. Find compares full paths without regard to case.
 */
#include "drvlist.h"

#include <string.h>

bool CheckDriverInfo(HMODULE module, BrowserInfoRecord* info) {
  BRWSGETINFO getInfo = (BRWSGETINFO)GetProcAddress(module, "BRWSGetInfo");
  ZeroMemory(info, sizeof *info);
  info->size = sizeof *info;
  if (!getInfo || !getInfo(info)) return false;
  return info->interfaceVersion == BRWS_INTERFACE_VERSION && !(info->flags & BRWSF_REFUSED);
}

TLibList::~TLibList() {
  while (head) {
    TLibEntry* next = head->next;
    delete head;
    head = next;
  }
}

void TLibList::Build(const std::string& directory) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((directory + "*.brs").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    std::string path = directory + found.cFileName;
    if (path.size() >= MAX_PATH) continue;
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) continue;
    BrowserInfoRecord info;
    if (CheckDriverInfo(module, &info)) {
      WIN32_FILE_ATTRIBUTE_DATA attributes;
      if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &attributes)) {
        TLibEntry* entry = new TLibEntry();
        strcpy(entry->path, path.c_str());
        entry->written = attributes.ftLastWriteTime;
        entry->present = true;
        // The name is copied while the module is still loaded, since text inside the driver may
        // vanish with the FreeLibrary below.
        entry->name = info.name ? info.name : "";
        entry->next = head;
        head = entry;
      }
    }
    FreeLibrary(module);
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

TLibEntry* TLibList::First() {
  cursor = head;
  return cursor;
}

TLibEntry* TLibList::Next() {
  if (cursor) cursor = cursor->next;
  return cursor;
}

TLibEntry* TLibList::Find(const char* path) const {
  for (TLibEntry* entry = head; entry; entry = entry->next)
    if (path && !lstrcmpiA(entry->path, path)) return entry;
  return nullptr;
}
