/*
 * File helpers for disk images: names and extensions, size and error texts, copying, creating,
 * renaming and deleting, and a check of the boot block. The copy and the creation write to a
 * ".new" file beside the target and move it into place when it is complete, so an existing target
 * survives a failure. Failures are reported in two ways: CopyPlainFile throws, while the others
 * answer false, some of them with an error text.
 */
#include "imageops.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "classes.h"
#include "regutil.h"
#include "scsifile.h"

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = (char)tolower((unsigned char)c);
  return text;
}

// The extension, from the last dot after the last path separator.
std::string ExtensionOf(const std::string& name) {
  // A dot before the last separator belongs to a directory: "C:\a.b\disk" has no extension.
  size_t dot = name.find_last_of('.');
  size_t sep = name.find_last_of("\\/:");
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return std::string();
  return name.substr(dot);
}

// A name beside the path for a file being made.
std::string BesideName(const std::string& path) { return path + ".new"; }

// A path that cannot be resolved or does not fit the buffer is returned as given.
std::string FullPath(const std::string& path) {
  char full[MAX_PATH];
  DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  return n && n < sizeof full ? std::string(full, n) : path;
}

}  // namespace

// The comparison ignores case, so "DISK.ODI" stays as it is; "disk.img" and "disk" both become
// "disk.odi".
std::string EnsureOdiExtension(const std::string& name) {
  std::string ext = ExtensionOf(name);
  if (Lower(ext) == ".odi") return name;
  std::string out = name;
  if (!ext.empty()) out.erase(out.find(ext), ext.size());
  return out + ".odi";
}

// Divides in whole numbers and moves to the next unit only above 1024: 1024 gives "1024Bytes",
// 1025 gives "1KB" and 2097152 gives "2MB".
std::string SizeText(uint32_t bytes) {
  const char* unit = "Bytes";
  if (bytes > 1024) {
    bytes /= 1024;
    unit = "KB";
    if (bytes > 1024) {
      bytes /= 1024;
      unit = "MB";
    }
  }
  return std::to_string(bytes) + unit;
}

// Must run straight after the failed call, before another system call replaces the error code. No
// error gives an empty text.
std::string SystemErrorText() {
  DWORD code = GetLastError();
  if (code == 0) return std::string();
  std::string text = GetSystemErrorText(code);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text.substr(0, 80);
}

// True only when all the bits are set. A missing file reports a value with every bit set, so that
// case is tested first.
bool HasAttributes(const std::string& path, DWORD bits) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & bits) == bits;
}

// True for a directory as well.
bool FileExistsAt(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string FileNamePart(const std::string& path) {
  size_t sep = path.find_last_of("\\/:");
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

int CopyPlainFile(const std::string& source, const std::string& destination) {
  std::string target = FullPath(destination);
  // Windows refuses to replace a read-only file; Wine's move does not.
  if (HasAttributes(target, FILE_ATTRIBUTE_READONLY)) throw EFCreateError("Cannot create file " + target);
  HANDLE in = CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) throw EFOpenError("Cannot open file " + source);
  std::string temp = BesideName(target);
  HANDLE out = CreateFileA(temp.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    CloseHandle(in);
    throw EFCreateError("Cannot create file " + target);
  }
  std::vector<char> piece(8192);
  int pieces = 0;
  std::string failure;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in, piece.data(), (DWORD)piece.size(), &got, nullptr)) {
      failure = "Cannot read file " + source + " " + SystemErrorText();
      break;
    }
    // The final short or empty read counts as a piece: 10000 bytes give 2, exactly 16384 give 3
    // and an empty file gives 1.
    ++pieces;
    DWORD put = 0;
    if (got && (!WriteFile(out, piece.data(), got, &put, nullptr) || put != got)) {
      failure = "Cannot write to file: " + target + " " + SystemErrorText();
      break;
    }
    if (got < piece.size()) break;
  }
  // Both handles are closed before the move, since the new file was opened without sharing and
  // could not be renamed while open.
  CloseHandle(in);
  CloseHandle(out);
  if (failure.empty() && !MoveFileExA(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
    failure = "Cannot write to file: " + target + " " + SystemErrorText();
  if (!failure.empty()) {
    DeleteFileA(temp.c_str());
    throw EWriteError(failure);
  }
  return pieces;
}

bool CreateImageFile(const std::string& path, int32_t sectorSize, int32_t sectors, std::string* error) {
  if (HasAttributes(path, FILE_ATTRIBUTE_READONLY)) {
    if (error) *error = "Cannot create file " + path;
    return false;
  }
  std::string temp = BesideName(path);
  int32_t status = -1;
  std::string text;
  {
    // The object lives only in this block, so it is gone before the file is moved or deleted; its
    // error text is taken while it still exists.
    SCSIFileObj image;
    image.CreateImage(temp, sectorSize, sectors, status);
    text = image.GetErrorText();
  }
  if (status == 0 && !MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    status = -1;
    text = SystemErrorText();
  }
  if (status != 0) {
    DeleteFileA(temp.c_str());
    if (error) *error = text.empty() ? "Cannot create file " + path : text;
    return false;
  }
  return true;
}

// Fills the block only on success. Sectors under 256 bytes are refused, because one sector must
// supply the whole block.
bool ReadBootBlock(const std::string& path, uint8_t block[256]) {
  SCSIFileObj image;
  if (!image.OpenReadOnly(path)) return false;
  int32_t last = 0, size = 0, status = -1;
  if (!image.ReadCapacity(last, size, status) || status != 0 || size < 256) return false;
  void* buffer = nullptr;
  int32_t count = size;
  image.ReadSectors(2, count, status, buffer);
  bool ok = status == 0 && buffer && count >= 256;
  if (ok) memcpy(block, buffer, 256);
  free(buffer);
  return ok;
}

// Adds 128 big-endian words modulo 65536 and expects 0: a single word 1234 hex needs EDCC hex as
// the last word. An all-zero block also sums to 0, so a nonzero word before the last is required.
bool IsBootBlockMarked(const uint8_t block[256]) {
  uint16_t sum = 0;
  bool any = false;
  for (int i = 0; i < 128; ++i) {
    uint16_t word = (uint16_t)(block[2 * i] << 8 | block[2 * i + 1]);
    if (i < 127 && word) any = true;
    sum = (uint16_t)(sum + word);
  }
  return any && sum == 0;
}

bool RenameImage(const std::string& dir, const std::string& from, const std::string& to, std::string& error) {
  // Only the name part of the new name is used, so the image stays in its directory. MoveFileA
  // fails when the target exists, so no other image is overwritten.
  const std::string target = dir + "\\" + EnsureOdiExtension(FileNamePart(to));
  if (MoveFileA((dir + "\\" + from).c_str(), target.c_str())) return true;
  error = "Cannot rename " + from + " to " + target + " " + SystemErrorText();
  return false;
}

bool DeleteImage(const std::string& path, std::string& error) {
  if (DeleteFileA(path.c_str())) return true;
  error = "Cannot delete " + path;
  return false;
}
