// The test drivers take their behaviour from the name they were copied
// under, so one binary can play several drivers.
#pragma once

#include <windows.h>

#include <string.h>

// Base name of the module (no folder, no extension), as the file is named.
inline void DriverBaseName(HMODULE module, char* base, size_t size) {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(module, path, sizeof path);
  if (length == 0 || length >= sizeof path)
    path[0] = 0;
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/')
      name = p + 1;
  size_t n = 0;
  while (name[n] && name[n] != '.' && n + 1 < size) {
    base[n] = name[n];
    ++n;
  }
  base[n] = 0;
}

// Case-insensitive prefix test.
inline bool NameStarts(const char* name, const char* prefix) {
  return _strnicmp(name, prefix, strlen(prefix)) == 0;
}
