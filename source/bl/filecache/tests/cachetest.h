// The cache tests' source files: one of a given size whose bytes tell it
// apart, in the test's folder.
#pragma once

#include <windows.h>
#include <stdio.h>

#include <string>

inline std::string WriteSourceFile(const std::string& folder, const char* name, DWORD size, char fill) {
  std::string path = folder + "\\" + name;
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return path;
  std::string bytes(size, fill);
  fwrite(bytes.data(), 1, bytes.size(), file);
  fclose(file);
  return path;
}

inline bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
