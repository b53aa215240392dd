// The foreign UDF volumes that the test command makes with mkudffs
// (revisions 1.02 and 2.01, 20,000 blocks of 2,048 bytes) in plain files.
#pragma once

#include <windows.h>
#include <stdlib.h>

#include <string>

// The volume's file; empty when the test command made none.
inline std::string UdfFile(const char* revision) {
  const char* dir = getenv("TELLARC_TEST_UDF_DIR");
  if (!dir) return std::string();
  std::string path = std::string(dir) + "\\udf" + revision + ".raw";
  return GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES ? std::string() : path;
}

// A copy of the volume in a temporary file, for a test that may change it
// or must show it unchanged; empty when it could not be made.
inline std::string UdfCopy(const std::string& file) {
  char dir[MAX_PATH], copy[MAX_PATH];
  if (!GetTempPathA(sizeof dir, dir) || !GetTempFileNameA(dir, "udf", 0, copy) ||
      !CopyFileA(file.c_str(), copy, FALSE))
    return std::string();
  return copy;
}
