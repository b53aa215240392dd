// Test helper: removes a current-user key with all its subkeys (the
// prefix's registry outlives a run).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

inline void DeleteRegTree(const std::string& path) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    char name[256];
    std::vector<std::string> subkeys;
    for (DWORD i = 0;; ++i) {
      DWORD size = sizeof name;
      if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      subkeys.push_back(name);
    }
    RegCloseKey(key);
    for (const std::string& sub : subkeys) DeleteRegTree(path + "\\" + sub);
  }
  RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str());
}
