// The one reader of version resources.
#include "fileversion.h"

#include <cstdio>
#include <string>

namespace {

// The whole version resource of a file, on the process heap: the crash
// log reads versions too, when the C library's heap may be the damage.
class TVersionData {
 public:
  explicit TVersionData(const char* path) {
    DWORD handle = 0;
    DWORD size = path ? GetFileVersionInfoSizeA(path, &handle) : 0;
    // A null path or a file without a version resource gives size 0, so nothing is allocated.
    if (!size || !(m_data = HeapAlloc(GetProcessHeap(), 0, size))) return;
    if (!GetFileVersionInfoA(path, 0, size, m_data)) {
      HeapFree(GetProcessHeap(), 0, m_data);
      // Null is the failure sign the readers test through Data(), and it keeps the destructor from
      // freeing the block twice.
      m_data = nullptr;
    }
  }
  ~TVersionData() {
    if (m_data) HeapFree(GetProcessHeap(), 0, m_data);
  }
  TVersionData(const TVersionData&) = delete;
  TVersionData& operator=(const TVersionData&) = delete;
  void* Data() const { return m_data; }

 private:
  void* m_data = nullptr;
};

}  // namespace

BOOL GetFileVersionFixed(const char* path, VS_FIXEDFILEINFO* out) {
  TVersionData data(path);
  if (!data.Data() || !out) return FALSE;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  // The root block is the fixed part; info points into data's block, so it is copied out before
  // data frees it.
  if (!VerQueryValueA(data.Data(), "\\", (void**)&info, &length) || !info || length < sizeof *info) return FALSE;
  *out = *info;
  return TRUE;
}

BOOL GetFileVersionParts(const char* path, WORD parts[4]) {
  VS_FIXEDFILEINFO info;
  if (!GetFileVersionFixed(path, &info)) return FALSE;
  // The high word comes first: MS 0x00050002 and LS 0x0001000C give 5, 2, 1, 12.
  parts[0] = HIWORD(info.dwFileVersionMS);
  parts[1] = LOWORD(info.dwFileVersionMS);
  parts[2] = HIWORD(info.dwFileVersionLS);
  parts[3] = LOWORD(info.dwFileVersionLS);
  return TRUE;
}

BOOL GetFileVersionText(const char* path, char* out) {
  if (!out) return FALSE;
  out[0] = 0;
  WORD parts[4];
  if (!GetFileVersionParts(path, parts)) return FALSE;
  // The longest text, 65535.65535.65535.65535, is 23 characters and fills the 24 bytes with its
  // terminator.
  snprintf(out, 24, "%d.%d.%d.%d", parts[0], parts[1], parts[2], parts[3]);
  return out[0] != 0;
}

BOOL GetFileVersionString(const char* path, const char* block, const char* name, char* out, int size) {
  if (!out || size <= 0) return FALSE;
  out[0] = 0;
  TVersionData data(path);
  if (!data.Data() || !block || !name) return FALSE;
  // Block 040904E4 and name CompanyName ask for \StringFileInfo\040904E4\CompanyName.
  std::string query = std::string("\\StringFileInfo\\") + block + "\\" + name;
  char* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(data.Data(), query.c_str(), (void**)&value, &length) || !value) return FALSE;
  // Cuts a long text to size - 1 characters and a terminator: with size 8, "Example Text" becomes
  // "Example".
  lstrcpynA(out, value, size);
  return TRUE;
}
