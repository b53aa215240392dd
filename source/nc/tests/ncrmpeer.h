// The tests' resource manager (ncrmpeer.dll beside the test programs):
// its registration in the prefix's registry under a ProgID of the test's
// choice, removed again, and the peer's object counts.
#pragma once

#include <windows.h>
#include <string.h>

#include <string>
#include <vector>

#include "nctest_files.h"

inline bool SetClassKey(const std::string& path, const char* name, const std::string& value) {
  HKEY key;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, 0, 0, KEY_WRITE, 0, &key, 0) != ERROR_SUCCESS) return false;
  LONG result = RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)value.c_str(), (DWORD)value.size() + 1);
  RegCloseKey(key);
  return result == ERROR_SUCCESS;
}

inline void DeleteClassKey(const std::string& path) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    char sub[256];
    std::vector<std::string> subs;
    for (DWORD i = 0; RegEnumKeyA(key, i, sub, sizeof sub) == ERROR_SUCCESS; ++i) subs.push_back(sub);
    RegCloseKey(key);
    for (const std::string& s : subs) DeleteClassKey(path + "\\" + s);
  }
  RegDeleteKeyA(HKEY_CLASSES_ROOT, path.c_str());
}

class TRegisteredPeer {
 public:
  // classId: one of the test program's own (test programs run at once).
  TRegisteredPeer(const char* progId, const char* classId) : progId(progId), classId(classId) {
    const std::string server = std::string("CLSID\\") + classId + "\\InprocServer32";
    ok = SetClassKey(this->progId + "\\CLSID", 0, classId) &&
         SetClassKey(server, 0, TestBinFolder() + "\\ncrmpeer.dll") && SetClassKey(server, "ThreadingModel", "Both");
    peer = LoadLibraryA("ncrmpeer.dll");
  }
  ~TRegisteredPeer() {
    DeleteClassKey(progId);
    DeleteClassKey(std::string("CLSID\\") + classId);
    if (peer) FreeLibrary(peer);
  }
  LONG Created() const { return Call("RmPeerCreatedObjects"); }
  LONG Live() const { return Call("RmPeerLiveObjects"); }
  bool ok;

 private:
  TRegisteredPeer(const TRegisteredPeer&) = delete;
  TRegisteredPeer& operator=(const TRegisteredPeer&) = delete;
  LONG Call(const char* name) const {
    typedef LONG(WINAPI * TCount)();
    TCount count = peer ? (TCount)GetProcAddress(peer, name) : 0;
    return count ? count() : -1;
  }
  std::string progId;
  std::string classId;
  HMODULE peer;
};
