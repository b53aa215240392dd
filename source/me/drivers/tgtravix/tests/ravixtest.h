// Helpers of the tgtravix tests: the driver and its targets, the timeout
// settings of the registry (changed under a lock and put back), and the
// prompts file in the current folder.
#pragma once

#include <windows.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "pxtest_dir.h"
#include "trghost.h"

enum {
  RAVIX_11 = 0,
  RAVIX_3 = 1,
  RAVIX_20 = 2,
  SARNEX_30 = 3,
  OSS_CORVID = 4,
  SARNEX_40 = 5,
  GENERIC_NE = 6,
  HEXO_NCLI = 7,
  RAVIX_TYPES = 8
};

const char kDriverFile[] = "tgtravix.trg";
const char kTargetKey[] = "Software\\Norvalis\\Orvel Kit\\Target";
const char kRegistryLock[] = "pxtest-target-registry";
const char kPromptsLock[] = "pxtest-prompts-file";

// A target of the driver, done (without saving) when it goes.
class TTargetOf {
 public:
  TTargetOf(TDriver& driver, HCHANNEL channel, TargetInitRecord* record)
      : driver(driver), handle(driver.init(channel, record)) {}
  ~TTargetOf() { Done(0); }
  void Done(int save) {
    if (handle) driver.done(handle, save);
    handle = 0;
  }
  void* Handle() const { return handle; }
  operator void*() const { return handle; }

 private:
  TTargetOf(const TTargetOf&) = delete;
  TTargetOf& operator=(const TTargetOf&) = delete;
  TDriver& driver;
  void* handle;
};

// One value under the target settings key; what was there comes back when
// the object goes. Hold the registry lock for as long as it lives.
class TTargetSetting {
 public:
  explicit TTargetSetting(const char* name) : name(name) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kTargetKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return;
    BYTE data[1024];
    DWORD size = sizeof data;
    if (RegQueryValueExA(key, name, 0, &type, data, &size) == ERROR_SUCCESS) {
      existed = true;
      saved.assign((const char*)data, size);
    }
    RegCloseKey(key);
  }
  ~TTargetSetting() {
    if (existed)
      Write(type, saved.data(), (DWORD)saved.size());
    else
      Remove();
  }
  bool SetText(const std::string& text) { return Write(REG_SZ, text.c_str(), (DWORD)text.size() + 1); }
  bool SetNumber(DWORD value) { return Write(REG_DWORD, &value, sizeof value); }
  void Remove() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kTargetKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueA(key, name.c_str());
    RegCloseKey(key);
  }

 private:
  bool Write(DWORD valueType, const void* data, DWORD size) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kTargetKey, 0, 0, 0, KEY_SET_VALUE, 0, &key, 0) != ERROR_SUCCESS)
      return false;
    bool ok = RegSetValueExA(key, name.c_str(), 0, valueType, (const BYTE*)data, size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
  }
  TTargetSetting(const TTargetSetting&) = delete;
  TTargetSetting& operator=(const TTargetSetting&) = delete;
  std::string name;
  bool existed = false;
  DWORD type = 0;
  std::string saved;
};

// The registry lock with both timeouts at their defaults.
class TDefaultTimeouts {
 public:
  TDefaultTimeouts() {
    connect.Remove();
    breakTime.Remove();
  }
  bool Held() const { return lock.Held(); }
  TTestLock lock{kRegistryLock};
  TTargetSetting connect{"ConnectTimeout"};
  TTargetSetting breakTime{"BreakTimeout"};
};

// A prompts file in the current folder for as long as the object lives.
// Hold the prompts lock around it (and around any read of lists 15 and 16
// that expects the built-in lists).
class TPromptsFile {
 public:
  explicit TPromptsFile(const std::string& content) {
    FILE* file = fopen("prompts.xml", "wb");
    if (!file) return;
    written = fwrite(content.data(), 1, content.size(), file) == content.size();
    fclose(file);
  }
  ~TPromptsFile() { DeleteFileA("prompts.xml"); }
  bool Written() const { return written; }

 private:
  bool written = false;
};

// True when the text ends with one of the list's texts.
inline bool EndsWithAny(const std::string& text, const char* list) {
  for (const std::string& ending : Texts(list))
    if (text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0)
      return true;
  return false;
}

// Pumps messages until the condition holds or the time is up.
template <class TCondition>
bool PumpUntil(TCondition condition, DWORD timeout = 30000) {
  DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start > timeout) return false;
    PumpFor(10);
  }
  return true;
}
