// TFile and TBufFile: binary files on system handles.
#include "pxfile.h"

#include <string.h>

#include <new>

// Wraps one system file handle and adds buffered reading of whole records on top.
// INVALID_HANDLE_VALUE marks a file that is not open, and opening or creating closes an earlier
// handle first. Failures come back as 0 or an error code and are kept in lastError. The buffered
// class refills its memory through the plain Read and hands out a record only when it is complete.
TFile::TFile() : hFile(INVALID_HANDLE_VALUE), lastError(PXF_OK), readOnly(1) {}

TFile::~TFile() {
  if (hFile != INVALID_HANDLE_VALUE) Close();
}

int TFile::Open(const char* name, int mode) {
  // A handle still open would otherwise leak and, unshared, lock the file
  // against this very reopen.
  if (hFile != INVALID_HANDLE_VALUE) Close();
  DWORD share = (mode & 1) ? (FILE_SHARE_READ | FILE_SHARE_WRITE) : 0;
  hFile = CreateFileA(name, GENERIC_READ, share, NULL, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL, NULL);
  readOnly = (mode & 3) == 0;
  lastError = hFile == INVALID_HANDLE_VALUE ? PXF_CANTOPEN : PXF_OK;
  return lastError;
}

int TFile::Create(const char* name, int flags) {
  DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
  if (flags & 1) attributes |= FILE_ATTRIBUTE_READONLY;
  if (flags & 2) attributes |= FILE_ATTRIBUTE_HIDDEN;
  if (flags & 4) attributes |= FILE_ATTRIBUTE_SYSTEM;
  if (hFile != INVALID_HANDLE_VALUE) Close();
  // An existing file is emptied. Others may read it while it is open, and a read-only attribute
  // does not stop writing through this handle.
  hFile = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL,
                      CREATE_ALWAYS, attributes, NULL);
  readOnly = 0;
  lastError = hFile == INVALID_HANDLE_VALUE ? PXF_CANTCREATE : PXF_OK;
  return lastError;
}

BOOL TFile::Close() {
  BOOL ok = CloseHandle(hFile);
  hFile = INVALID_HANDLE_VALUE;
  if (!ok) lastError = readOnly ? PXF_READERROR : PXF_WRITEERROR;
  return ok;
}

// The end of the file and a failure both return 0; lastError tells them apart, PXF_OK for the end.
unsigned TFile::Read(void* data, unsigned n) {
  DWORD done = 0;
  if (!ReadFile(hFile, data, n, &done, NULL)) {
    lastError = PXF_READERROR;
    return 0;
  }
  lastError = PXF_OK;
  return done;
}

unsigned TFile::Write(void* data, unsigned n) {
  DWORD done = 0;
  if (!WriteFile(hFile, data, n, &done, NULL)) {
    lastError = PXF_WRITEERROR;
    return 0;
  }
  lastError = PXF_OK;
  return done;
}

unsigned long TFile::Length() {
  DWORD size = GetFileSize(hFile, NULL);
  // 0xFFFFFFFF can also be a true size, so the system's last error decides.
  if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
    lastError = PXF_READERROR;
    return 0;
  }
  return size;
}

unsigned long TFile::Position() {
  DWORD pos = SetFilePointer(hFile, 0, NULL, FILE_CURRENT);
  if (pos == INVALID_SET_FILE_POINTER) {
    lastError = PXF_READERROR;
    return 0;
  }
  return pos;
}

unsigned long TFile::Seek(long offset, int origin) {
  DWORD pos = SetFilePointer(hFile, offset, NULL, origin);
  if (pos == INVALID_SET_FILE_POINTER) {
    lastError = PXF_READERROR;
    return 0;
  }
  lastError = PXF_OK;
  return pos;
}

TBufFile::TBufFile(unsigned bufferSize)
    : bufSize(bufferSize), inBuffer(0), readPos(0), consumedBefore(0) {
  buffer = new (std::nothrow) char[bufferSize ? bufferSize : 1];
  if (!buffer) bufSize = 0;
}

TBufFile::~TBufFile() {
  delete[] buffer;
  // The base destructor closes the handle.
}

int TBufFile::Open(const char* name, int mode) {
  // What is buffered belongs to the former file and must not be served from the new one.
  inBuffer = 0;
  readPos = 0;
  consumedBefore = 0;
  return TFile::Open(name, mode);
}

unsigned TBufFile::Read(void* destination, unsigned n) {
  // A record larger than the buffer could never be served from it.
  if (!destination || !buffer || n > bufSize) return 0;
  // Moves the unread bytes to the front and fills up behind them. With 100 bytes buffered, readPos
  // 90 and a record of 30, 10 bytes move and up to 90 are read. If the file ends first, 0 is
  // returned and the rest stays buffered.
  while (inBuffer - readPos < n) {
    unsigned unread = inBuffer - readPos;
    memmove(buffer, buffer + readPos, unread);
    consumedBefore += readPos;
    readPos = 0;
    inBuffer = unread;
    unsigned got = TFile::Read(buffer + inBuffer, bufSize - inBuffer);
    if (got == 0) return 0;
    inBuffer += got;
  }
  memcpy(destination, buffer + readPos, n);
  readPos += n;
  return n;
}
