// Loading a library and binding its table on first use.
#include "lazylib.h"

#include <stdio.h>
#include <string.h>

TLazyLibrary::TLazyLibrary(const char* fileName, const char* what, void* table, size_t tableSize,
                           const TEntry* entries, size_t count)
    : fileName(fileName), what(what), table(table), tableSize(tableSize), entries(entries), count(count) {
  memset(table, 0, tableSize);
}

bool TLazyLibrary::Bind() {
  TLockGuard hold(lock);
  if (state == kUnbound) Load();
  return state == kBound;
}

bool TLazyLibrary::Tried() {
  TLockGuard hold(lock);
  return state != kUnbound;
}

const char* TLazyLibrary::Error() {
  TLockGuard hold(lock);
  return error;
}

void TLazyLibrary::Load() {
  state = kFailed;
  HMODULE module = LoadLibraryA(fileName);
  if (!module) {
    snprintf(error, sizeof error, "The %s %s cannot be loaded (error %lu)", what, fileName, GetLastError());
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    FARPROC function = GetProcAddress(module, entries[i].name);
    if (!function) {
      snprintf(error, sizeof error, "The %s %s lacks %s", what, fileName, entries[i].name);
      memset(table, 0, tableSize);
      FreeLibrary(module);
      return;
    }
    memcpy(static_cast<char*>(table) + entries[i].offset, &function, sizeof function);
  }
  // It stays loaded for the rest of the process: what its calls made may
  // outlive every caller.
  state = kBound;
}
