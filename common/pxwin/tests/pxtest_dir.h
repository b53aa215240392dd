// Test helpers: a fresh folder for one test, and a lock shared by the test
// programs of a prefix.
#pragma once

#include <windows.h>
#include <stdio.h>

#include <string>

// Process ids repeat from run to run in a fresh wineserver: a folder left
// behind by an earlier run is skipped. Empty when no folder can be made.
// The whole content of a file; empty when it cannot be read.
inline std::string ReadFileBytes(const std::string& path) {
  std::string bytes;
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return bytes;
  char block[4096];
  size_t got;
  while ((got = fread(block, 1, sizeof block, file)) > 0) bytes.append(block, got);
  fclose(file);
  return bytes;
}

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

// Holds a named mutex for as long as it lives: test programs of one prefix
// run at the same time and take turns at the settings they change.
class TTestLock {
 public:
  explicit TTestLock(const char* name) : mutex(CreateMutexA(nullptr, FALSE, name)) {
    DWORD wait = mutex ? WaitForSingleObject(mutex, 600000) : WAIT_FAILED;
    held = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
  }
  ~TTestLock() {
    if (held) ReleaseMutex(mutex);
    if (mutex) CloseHandle(mutex);
  }
  bool Held() const { return held; }

 private:
  TTestLock(const TTestLock&) = delete;
  TTestLock& operator=(const TTestLock&) = delete;
  HANDLE mutex;
  bool held;
};
