// Saving a file through a new file beside it, and opening a stored file so
// that such a save can replace it meanwhile.
#include "pxfile.h"

#include <stdio.h>
#include <string.h>

namespace {

// A replace or an open that meets another process's handle waits this long
// for it to go: readers and writers of our files hold them only briefly.
const DWORD kSharingWait = 3000;
const DWORD kReplace = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
// The old file of a save while it steps aside for the new one.
const char kAsideEnding[] = ".old";

bool IsSharingConflict(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION || code == ERROR_ACCESS_DENIED;
}

// Length of the folder part of a path, its last separator included.
size_t FolderLength(const char* path) {
  const char* slash = strrchr(path, '\\');
  const char* other = strrchr(path, '/');
  if (other > slash) slash = other;
  if (slash) return (size_t)(slash + 1 - path);
  return path[0] && path[1] == ':' ? 2 : 0;
}

// Whether a save in the file's folder has an old file stepped aside: for
// that moment the file's own name is missing.
bool SaveUnderway(const char* name) {
  char pattern[MAX_PATH];
  size_t folder = FolderLength(name);
  if (folder + 12 >= sizeof pattern) return false;
  memcpy(pattern, name, folder);
  sprintf(pattern + folder, "~px*%s", kAsideEnding);
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(pattern, &found);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return true;
}

}  // namespace

TSaveFile::TSaveFile() : hFile(INVALID_HANDLE_VALUE), error(0) {
  target[0] = 0;
  temporary[0] = 0;
}

TSaveFile::~TSaveFile() { Discard(); }

int TSaveFile::Fail(DWORD code) {
  error = code ? code : ERROR_WRITE_FAULT;
  Discard();
  return 0;
}

int TSaveFile::Begin(const char* name, DWORD attributes) {
  Discard();
  error = 0;
  if (!name || !*name || strlen(name) >= sizeof target) return Fail(ERROR_INVALID_NAME);
  strcpy(target, name);
  // What could never be replaced fails here, before anything is written.
  DWORD existing = GetFileAttributesA(target);
  if (existing != INVALID_FILE_ATTRIBUTES &&
      (existing & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
    return Fail(ERROR_ACCESS_DENIED);

  // The new file must lie on the target's volume, or the replace would
  // become a copy that can fail half-way.
  char folder[MAX_PATH];
  strcpy(folder, target);
  folder[FolderLength(folder)] = 0;

  static LONG serial;
  for (int attempt = 0; attempt < 100; ++attempt) {
    int length = snprintf(temporary, sizeof temporary, "%s~px%lx%lx.tmp", folder, GetCurrentProcessId(),
                          (unsigned long)InterlockedIncrement(&serial));
    if (length <= 0 || length >= (int)sizeof temporary) {
      temporary[0] = 0;
      return Fail(ERROR_FILENAME_EXCED_RANGE);
    }
    hFile = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
    if (hFile != INVALID_HANDLE_VALUE) return 1;
    DWORD code = GetLastError();
    temporary[0] = 0;
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) return Fail(code);
  }
  return Fail(ERROR_FILE_EXISTS);
}

int TSaveFile::Write(const void* data, unsigned n) {
  if (hFile == INVALID_HANDLE_VALUE) return 0;
  const char* p = static_cast<const char*>(data);
  while (n) {
    DWORD done = 0;
    if (!WriteFile(hFile, p, n, &done, nullptr) || done == 0) return Fail(GetLastError());
    p += done;
    n -= done;
  }
  return 1;
}

int TSaveFile::Commit(int mustExist) {
  if (hFile == INVALID_HANDLE_VALUE) {
    if (!error) error = ERROR_INVALID_HANDLE;
    return 0;
  }
  // Buffered data that the disk cannot take fails here, not after the old
  // file is gone.
  if (!FlushFileBuffers(hFile)) return Fail(GetLastError());
  HANDLE file = hFile;
  hFile = INVALID_HANDLE_VALUE;
  if (!CloseHandle(file)) return Fail(GetLastError());

  DWORD start = GetTickCount();
  for (;;) {
    if (mustExist && GetFileAttributesA(target) == INVALID_FILE_ATTRIBUTES) return Fail(ERROR_FILE_NOT_FOUND);
    if (MoveFileExA(temporary, target, kReplace)) {
      temporary[0] = 0;
      return 1;
    }
    DWORD code = GetLastError();
    if (IsSharingConflict(code) && StepAside()) {
      temporary[0] = 0;
      return 1;
    }
    if (!IsSharingConflict(code) || GetTickCount() - start > kSharingWait) return Fail(code);
    Sleep(10);
  }
}

// A file that somebody holds open cannot be replaced, but it can be renamed
// when it was opened with delete sharing (as our readers open it): the old
// file steps aside under a name of its own, the new one takes the target's
// name, and the old one goes when its last reader lets go.
bool TSaveFile::StepAside() {
  char aside[MAX_PATH];
  size_t length = strlen(temporary);
  if (length < 4 || length >= sizeof aside) return false;
  memcpy(aside, temporary, length - 4);
  strcpy(aside + length - 4, kAsideEnding);
  if (!MoveFileExA(target, aside, MOVEFILE_WRITE_THROUGH)) return false;
  if (MoveFileExA(temporary, target, kReplace)) {
    DeleteFileA(aside);
    return true;
  }
  // The target's name was taken meanwhile, or the move failed: the old
  // file goes back to its name.
  DWORD code = GetLastError();
  if (!MoveFileExA(aside, target, MOVEFILE_WRITE_THROUGH)) MoveFileExA(aside, target, kReplace);
  SetLastError(code);
  return false;
}

void TSaveFile::Discard() {
  if (hFile != INVALID_HANDLE_VALUE) CloseHandle(hFile);
  hFile = INVALID_HANDLE_VALUE;
  if (temporary[0]) DeleteFileA(temporary);
  temporary[0] = 0;
}

HANDLE PxOpenForRead(const char* name, int whileWritten) {
  if (!name) return INVALID_HANDLE_VALUE;
  DWORD start = GetTickCount();
  DWORD share = FILE_SHARE_READ | FILE_SHARE_DELETE | (whileWritten ? FILE_SHARE_WRITE : 0);
  for (;;) {
    HANDLE file = CreateFileA(name, GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    DWORD code = GetLastError();
    // Looked at in this order, one of the two shows a save that is moving
    // the file (the old one goes aside before the new one takes its name).
    bool wait = code == ERROR_SHARING_VIOLATION ||
                (code == ERROR_FILE_NOT_FOUND &&
                 (SaveUnderway(name) || GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES));
    if (!wait || GetTickCount() - start > kSharingWait) {
      SetLastError(code);
      return INVALID_HANDLE_VALUE;
    }
    Sleep(code == ERROR_FILE_NOT_FOUND ? 1 : 10);
  }
}
