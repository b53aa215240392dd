/*
 * Reads and writes typed registry values under one key path, where a section picks a subkey. Reads
 * go through Query, which opens the key, copies the value's type and bytes and closes the key; the
 * typed readers then check the type and fall back when it does not fit. Writes go through Write,
 * which creates a missing key first. No key opened here outlives its call.
 */
#include "registry.h"

#include <vector>

TRegIniFile::TRegIniFile(const AnsiString& keyPath, HKEY root) : root_(root), keyPath_(keyPath) {}

AnsiString TRegIniFile::SubKey(const AnsiString& section) const {
  return section.empty() ? keyPath_ : keyPath_ + "\\" + section;
}

namespace {

// The value's type and bytes; false when the key or value is missing.
bool Query(HKEY root, const AnsiString& key, const AnsiString& name, DWORD& type, std::vector<char>& data) {
  HKEY handle;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  LONG rc = RegQueryValueExA(handle, name.c_str(), nullptr, &type, nullptr, &size);
  if (rc == ERROR_SUCCESS) {
    // The first query asked for the size alone. The extra byte keeps the buffer's pointer non-null
    // for a value of no bytes, and resize drops it again. If the value grows between the two
    // queries, the second one fails and so does Query.
    data.assign(size + 1, 0);
    rc = RegQueryValueExA(handle, name.c_str(), nullptr, &type, (BYTE*)data.data(), &size);
    data.resize(size);
  }
  RegCloseKey(handle);
  return rc == ERROR_SUCCESS;
}

// Registry texts may be stored with or without their terminator: the text ends at the first NUL
// or, without one, at the last byte.
AnsiString TextOf(const std::vector<char>& data) {
  AnsiString text(data.begin(), data.end());
  size_t end = text.find('\0');
  return end == AnsiString::npos ? text : text.substr(0, end);
}

}  // namespace

bool TRegIniFile::ValueExists(const AnsiString& section, const AnsiString& name) const {
  DWORD type;
  std::vector<char> data;
  return Query(root_, SubKey(section), name, type, data);
}

AnsiString TRegIniFile::ReadString(const AnsiString& section, const AnsiString& name,
                                   const AnsiString& fallback) const {
  DWORD type;
  std::vector<char> data;
  // A REG_EXPAND_SZ text is returned with its %NAME% parts unexpanded.
  if (!Query(root_, SubKey(section), name, type, data) || (type != REG_SZ && type != REG_EXPAND_SZ)) return fallback;
  return TextOf(data);
}

int TRegIniFile::ReadInteger(const AnsiString& section, const AnsiString& name, int fallback) const {
  DWORD type;
  std::vector<char> data;
  if (!Query(root_, SubKey(section), name, type, data)) return fallback;
  if (type == REG_DWORD && data.size() == 4) return *(const int*)data.data();
  int value;
  if ((type == REG_SZ || type == REG_EXPAND_SZ) && TryStrToInt(Trim(TextOf(data)), value)) return value;
  return fallback;
}

bool TRegIniFile::ReadBool(const AnsiString& section, const AnsiString& name, bool fallback) const {
  return ReadInteger(section, name, fallback ? 1 : 0) != 0;
}

bool TRegIniFile::Write(const AnsiString& section, const AnsiString& name, DWORD type, const void* data,
                        DWORD size) {
  HKEY handle;
  if (RegCreateKeyExA(root_, SubKey(section).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr) !=
      ERROR_SUCCESS)
    return false;
  LONG rc = RegSetValueExA(handle, name.c_str(), 0, type, (const BYTE*)data, size);
  RegCloseKey(handle);
  return rc == ERROR_SUCCESS;
}

bool TRegIniFile::WriteString(const AnsiString& section, const AnsiString& name, const AnsiString& value) {
  // The size counts the closing NUL: "abc" is written as 4 bytes.
  return Write(section, name, REG_SZ, value.c_str(), (DWORD)value.size() + 1);
}

bool TRegIniFile::WriteInteger(const AnsiString& section, const AnsiString& name, int value) {
  return Write(section, name, REG_DWORD, &value, sizeof value);
}

bool TRegIniFile::WriteBool(const AnsiString& section, const AnsiString& name, bool value) {
  return WriteInteger(section, name, value ? 1 : 0);
}
