// The VCL's registry-as-ini-file object: a key under a root hive, where a
// section names a subkey and an entry a value. Texts are REG_SZ; integers
// and booleans are REG_DWORD and also read back from a text holding a number.
#pragma once

#include <windows.h>

#include "sysutils.h"

class TRegIniFile {
 public:
  explicit TRegIniFile(const AnsiString& keyPath, HKEY root = HKEY_CURRENT_USER);
  const AnsiString& FileName() const { return keyPath_; }
  AnsiString ReadString(const AnsiString& section, const AnsiString& name, const AnsiString& fallback) const;
  int ReadInteger(const AnsiString& section, const AnsiString& name, int fallback) const;
  bool ReadBool(const AnsiString& section, const AnsiString& name, bool fallback) const;
  bool ValueExists(const AnsiString& section, const AnsiString& name) const;
  // false (nothing written) when the key cannot be created or written.
  bool WriteString(const AnsiString& section, const AnsiString& name, const AnsiString& value);
  bool WriteInteger(const AnsiString& section, const AnsiString& name, int value);
  bool WriteBool(const AnsiString& section, const AnsiString& name, bool value);

 private:
  AnsiString SubKey(const AnsiString& section) const;
  bool Write(const AnsiString& section, const AnsiString& name, DWORD type, const void* data, DWORD size);
  HKEY root_;
  AnsiString keyPath_;
};
