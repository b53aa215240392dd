// Test helpers: a fresh folder for one test, and a lock shared by the test
// programs of a prefix.
#pragma once

#include <windows.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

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

// A new folder in base (which ends with a backslash). Process ids repeat
// from run to run in a fresh wineserver: a folder left behind by an earlier
// run is skipped. Empty when no folder can be made.
inline std::string NewTestFolderIn(const std::string& base, const char* stem) {
  static int serial = 0;
  for (;;) {
    char name[64];
    snprintf(name, sizeof name, "%s_%lu_%lu_%d", stem, GetCurrentProcessId(), GetTickCount(), ++serial);
    std::string dir = base + name;
    if (CreateDirectoryA(dir.c_str(), nullptr)) return dir;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return std::string();
  }
}

// Ends the test program when the folder cannot be made (a full disk): its
// callers would otherwise write their files into the root of the drive.
inline std::string NewTestFolder(const char* stem) {
  char temp[MAX_PATH];
  std::string dir;
  if (GetTempPathA(sizeof temp, temp)) dir = NewTestFolderIn(temp, stem);
  if (dir.empty()) {
    DWORD error = GetLastError();
    fprintf(stderr, "no test folder \"%s\" can be made in the temporary folder (error %lu)\n", stem, error);
    fflush(stderr);
    ExitProcess(4);
  }
  return dir;
}

// Holds a named mutex for as long as it lives: test programs of one prefix
// run at the same time and take turns at the settings they change.
class TTestLock {
 public:
  // The wait is long: in a slow prefix a queue of holders can keep a
  // program waiting for many minutes, and giving up early lets two programs
  // change the same settings at once.
  explicit TTestLock(const char* name) : mutex(CreateMutexA(nullptr, FALSE, name)) {
    DWORD wait = mutex ? WaitForSingleObject(mutex, 45 * 60 * 1000) : WAIT_FAILED;
    held = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    if (!held) fprintf(stderr, "test lock \"%s\" not taken (wait %lu)\n", name, wait);
  }
  // For holders that cannot go on without it.
  void Require() const {
    if (held) return;
    fflush(stderr);
    ExitProcess(5);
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

// The small disk that the test command mounts for failed writes, as the
// drive that TELLARC_TEST_FULLDISK names. Test programs take turns at it.
// Fill writes a filler file until the disk is full and then gives back
// about `room` bytes; the filler and the test's folder go with the object.
class TFullDisk {
 public:
  explicit TFullDisk(const char* stem) : lock("pxtest-fulldisk") {
    const char* root = getenv("TELLARC_TEST_FULLDISK");
    if (!root || !*root || !lock.Held()) return;
    std::string base = root;
    if (base[base.size() - 1] != '\\') base += '\\';
    folder = NewTestFolderIn(base, stem);
    filler = base + "filler.bin";
    DeleteFileA(filler.c_str());  // one that a crashed run left behind
  }
  ~TFullDisk() {
    Free();
    if (!folder.empty()) RemoveTree(folder);
  }
  // Empty when the disk is not there: the test command mounts it as root.
  const std::string& Folder() const { return folder; }
  std::string Path(const std::string& name) const { return folder + "\\" + name; }

  bool Fill(unsigned room = 0) {
    Free();
    HANDLE file = CreateFileA(filler.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    static char block[65536];
    DWORD total = 0, error = 0;
    for (DWORD chunk = sizeof block; chunk; chunk /= 4) {
      DWORD done = 0;
      while (WriteFile(file, block, chunk, &done, nullptr) && done == chunk) total += done;
      error = GetLastError();
      total += done;
      SetFilePointer(file, total, nullptr, FILE_BEGIN);
    }
    bool full = error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
    if (room) {
      SetFilePointer(file, total > room ? total - room : 0, nullptr, FILE_BEGIN);
      SetEndOfFile(file);
    }
    CloseHandle(file);
    return full;
  }
  void Free() {
    if (!filler.empty()) DeleteFileA(filler.c_str());
  }
  // Files whose names match the pattern, in the test's folder and below.
  int Count(const char* pattern) const { return CountIn(folder, pattern); }

  static int CountIn(const std::string& dir, const char* pattern) {
    int n = 0;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((dir + "\\" + pattern).c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      do ++n;
      while (FindNextFileA(find, &found));
      FindClose(find);
    }
    find = FindFirstFileA((dir + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return n;
    do {
      std::string name = found.cFileName;
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != "..")
        n += CountIn(dir + "\\" + name, pattern);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return n;
  }
  static void RemoveTree(const std::string& dir) {
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((dir + "\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        std::string name = found.cFileName, path = dir + "\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          if (name != "." && name != "..") RemoveTree(path);
        } else {
          SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
          DeleteFileA(path.c_str());
        }
      } while (FindNextFileA(find, &found));
      FindClose(find);
    }
    RemoveDirectoryA(dir.c_str());
  }

 private:
  TFullDisk(const TFullDisk&) = delete;
  TFullDisk& operator=(const TFullDisk&) = delete;
  TTestLock lock;
  std::string folder, filler;
};
