// The raw traffic log file.
#include "rawlog.h"

#include <shlobj.h>
#include <stdio.h>

// Each caller value maps to one log file, which Open creates at the path PathFor builds and holds
// by a single handle until Close. A null handle means logging is off, and the writing methods then
// return without touching a file, so a driver may call them either way. Masked data goes out
// through Write after its bytes are replaced.
std::string TRawLog::PathFor(DWORD callerValue) {
  char documents[MAX_PATH];
  if (FAILED(SHGetFolderPathA(0, CSIDL_PERSONAL, 0, SHGFP_TYPE_CURRENT, documents))) return std::string();
  std::string folder = std::string(documents) + "\\Tellarc\\LogFiles";
  DWORD attributes = GetFileAttributesA(folder.c_str());
  // An ordinary file with the folder's name counts as no folder. The failure value has every bit
  // set, so it must be ruled out before the directory bit is tested.
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) folder = documents;
  char name[32];
  snprintf(name, sizeof name, "RawLog%d.log", (int)callerValue);
  return folder + "\\" + name;
}

int TRawLog::Open(DWORD callerValue) {
  // An open log is kept as it is, since creating the file again would truncate it.
  if (file) return 1;
  std::string path = PathFor(callerValue);
  if (path.empty()) return 0;
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, 0, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, 0);
  if (handle == INVALID_HANDLE_VALUE) return 0;
  file = handle;
  return 1;
}

int TRawLog::Close() {
  if (!file) return 1;
  BOOL closed = CloseHandle(file);
  file = 0;
  return closed ? 1 : 0;
}

void TRawLog::Write(BYTE marker, const void* data, int length) {
  if (!file) return;
  DWORD written = 0;
  WriteFile(file, &marker, 1, &written, 0);
  if (data && length > 0) WriteFile(file, data, (DWORD)length, &written, 0);
}

void TRawLog::Append(const void* data, int length) {
  if (!file || !data || length <= 0) return;
  DWORD written = 0;
  WriteFile(file, data, (DWORD)length, &written, 0);
}

void TRawLog::WriteMasked(BYTE marker, const void* data, int length) {
  if (!file || !data || length <= 0) {
    // Data that is null or empty still leaves its marker in the log.
    Write(marker, 0, 0);
    return;
  }
  // The masking works on a copy, so the caller's buffer keeps its bytes.
  std::string masked(static_cast<const char*>(data), (size_t)length);
  for (char& c : masked)
    if (c != '\r' && c != '\n') c = '*';
  Write(marker, masked.data(), length);
}
