// Helpers of the channel and channel-file tests: own folders, channel
// files written by the property list itself, and the channel directory
// pointed at a folder of the test's own.
#pragma once

#include <windows.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "pxtest_dir.h"
#include "cfgvault.h"
#include "pxprop.h"
#include "regutil.h"

// The module's exports bound by name at run time, as the suite's clients
// bind them (by ordinal or name), not through an import library.
namespace nc {

inline FARPROC Proc(const char* name) {
  static HMODULE module = LoadLibraryA("cfgvault.dll");
  return module ? GetProcAddress(module, name) : 0;
}

#define NC_TEST_BIND(result, name, params, args)      \
  inline result name params {                         \
    typedef result(WINAPI * TProc) params;            \
    static TProc bound = (TProc)Proc(#name);          \
    return bound args;                                \
  }

NC_TEST_BIND(int, NCStartup, (int version, unsigned flags), (version, flags))
NC_TEST_BIND(int, NCShutDown, (), ())
NC_TEST_BIND(DWORD, NCGetLastError, (NCHANNEL channel), (channel))
NC_TEST_BIND(int, NCFormatError, (int code, char* buffer, int size, void* reserved), (code, buffer, size, reserved))
NC_TEST_BIND(int, NCRegisterAssertProc, (void* proc), (proc))
NC_TEST_BIND(int, NCAllocIndex, (), ())
NC_TEST_BIND(int, NCFreeIndex, (unsigned index), (index))
NC_TEST_BIND(DWORD, NCSetHandleToLocalData, (NCHANNEL channel, int index, DWORD value), (channel, index, value))
NC_TEST_BIND(DWORD, NCGetHandleToLocalData, (NCHANNEL channel, int index), (channel, index))
NC_TEST_BIND(int, NCIsRunningInServer, (), ())
NC_TEST_BIND(int, NCRegisterNotificationProc, (NCNOTIFYPROC callback, DWORD user, int add), (callback, user, add))
NC_TEST_BIND(int, NCEnumChannels, (NCENUMPROC callback, DWORD user), (callback, user))
NC_TEST_BIND(unsigned, NCGetProp, (NCHANNEL channel, const GUID* guid, unsigned index, void* buffer, unsigned size),
             (channel, guid, index, buffer, size))
NC_TEST_BIND(int, NCSetProp, (NCHANNEL channel, const GUID* guid, unsigned index, const void* data, unsigned size),
             (channel, guid, index, data, size))
NC_TEST_BIND(NCHANNEL, NCSelectChannelDirectly, (char* identifier, unsigned flags), (identifier, flags))
NC_TEST_BIND(int, NCDeselectChannel, (NCHANNEL channel), (channel))
NC_TEST_BIND(int, NCIsChannelSelected, (NCHANNEL channel), (channel))
NC_TEST_BIND(int, NCIsChannelReserved, (char* identifier), (identifier))
NC_TEST_BIND(NCHANNEL, NCSelectChannelParam, (const char* parameters, unsigned flags), (parameters, flags))
NC_TEST_BIND(NCHANNEL, NCCreateChannelFromTemplate, (const char* templateText, const char* name, unsigned flags),
             (templateText, name, flags))
NC_TEST_BIND(int, NCWritePropertiesToFile, (NCHANNEL channel, unsigned reserved, unsigned flags),
             (channel, reserved, flags))
NC_TEST_BIND(int, NCCloneChannelFile, (const char* source, char* newPath, void* reserved), (source, newPath, reserved))
NC_TEST_BIND(int, NCRenameChannel, (const char* file, char* newName, char* newPath), (file, newName, newPath))
NC_TEST_BIND(int, NCRegisterCallBack, (unsigned order, NCPAGEPROVIDER provider), (order, provider))
NC_TEST_BIND(int, NCShowProperties, (NCHANNEL channel, HWND parent, unsigned page, const char* caption),
             (channel, parent, page, caption))
NC_TEST_BIND(HANDLE, NCAddPropertyPage, (HWND sheet, const PropertyPageRecord* record), (sheet, record))
NC_TEST_BIND(HANDLE, NCGetPropertyPage, (HWND sheet, int number), (sheet, number))
NC_TEST_BIND(int, NCDeletePropertyPage, (HWND sheet, HANDLE entry), (sheet, entry))
NC_TEST_BIND(int, NCFocusPropertyPage, (HWND sheet, HANDLE entry), (sheet, entry))

#undef NC_TEST_BIND

}  // namespace nc

inline std::string NewFolder(const char* stem) { return NewTestFolder(stem); }

inline bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

inline std::string ReadBytes(const std::string& path) { return ReadFileBytes(path); }

inline bool WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return fclose(file) == 0 && ok;
}

inline void SetText(TPropList& list, const GUID& guid, unsigned index, const std::string& text) {
  list.Set(&guid, index, text.c_str(), (unsigned)text.size() + 1);
}

// "" when absent.
inline std::string TextOf(const TPropList& list, const GUID& guid, unsigned index) {
  unsigned size = list.Get(&guid, index, 0, 0);
  if (!size) return std::string();
  std::string text(size, '\0');
  list.Get(&guid, index, &text[0], size);
  return std::string(text.c_str());
}

inline bool HasProp(const TPropList& list, const GUID& guid, unsigned index) {
  return list.Get(&guid, index, 0, 0) != 0;
}

// A channel file as the module writes it: FILENAME and CHANNEL_ID name the
// file itself unless told otherwise.
inline bool WriteChannelFile(const std::string& path, const std::string& name, const char* filedAs = 0,
                             const char* idRest = ";host1;23") {
  TPropList list("CHN", 256);
  std::string own = filedAs ? filedAs : path;
  SetText(list, GUID_NC_NAME, 0, name);
  SetText(list, GUID_NC_CHANNEL_ID, NCPROP_FILENAME, own);
  if (idRest) SetText(list, GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, own + idRest);
  SetText(list, GUID_NC_PROTOCOL_DATA, 0, "telnet.host=\"h\",telnet.port=\"23\"");
  return list.Write(path.c_str(), 0) != 0;
}

inline TPropList* ReadChannelFile(const std::string& path) {
  TPropList* list = new TPropList("CHN", 256);
  if (!list->Read(path.c_str(), 256)) {
    delete list;
    return 0;
  }
  return list;
}

// Holds "pxtest-nc-registry" and points the channel directory at a folder
// of its own for its lifetime, then puts the old value back.
class TChannelDirectory {
 public:
  // base: the folder to make it in (ending with a backslash); the temp
  // folder when empty.
  explicit TChannelDirectory(const char* stem, const std::string& base = std::string())
      : lock("pxtest-nc-registry") {
    lock.Require();
    had = RegReadValue(HKEY_CURRENT_USER, kKey, 0, old, sizeof old) != 0;
    folder = base.empty() ? NewFolder(stem) : NewTestFolderIn(base, stem);
    RegWriteValue(HKEY_CURRENT_USER, kKey, 0, folder.c_str(), REG_SZ);
  }
  ~TChannelDirectory() {
    if (had)
      RegWriteValue(HKEY_CURRENT_USER, kKey, 0, old, REG_SZ);
    else
      RegDeleteValueAt(HKEY_CURRENT_USER, kKey, 0);
  }
  const std::string& Folder() const { return folder; }
  std::string Path(const std::string& name) const { return folder + "\\" + name; }

 private:
  TChannelDirectory(const TChannelDirectory&) = delete;
  TChannelDirectory& operator=(const TChannelDirectory&) = delete;

  static constexpr const char* kKey = "Software\\Norvalis\\Orvel Kit\\ChnFiles";
  TTestLock lock;
  bool had;
  char old[1024];
  std::string folder;
};

// A channel opened from its file without reservation; null when the
// selection route cannot open it.
inline NCHANNEL OpenChannel(const std::string& path, unsigned flags = 0) {
  std::string identifier = path;
  return nc::NCSelectChannelDirectly(&identifier[0], flags | NCSEL_NORESERVE);
}

// The folder of the running test program.
inline std::string TestBinFolder() {
  char path[MAX_PATH];
  GetModuleFileNameA(0, path, sizeof path);
  *strrchr(path, '\\') = 0;
  return path;
}

// cfgvault.dll alone in a folder of its own, beside the nc.cnf given,
// loaded by its full path. The folder lies in the bin folder, on the disk
// the test programs themselves are loaded from: the test VM serves other
// folders over a share whose reads stop at 512000 bytes, and the loader
// would get a hole in a larger code section.
class TModuleCopy {
 public:
  TModuleCopy(const std::string& conf, const char* stem) {
    folder = NewTestFolderIn(TestBinFolder() + "\\", stem);
    if (folder.empty()) return;
    if (!CopyFileA((TestBinFolder() + "\\cfgvault.dll").c_str(), (folder + "\\cfgvault.dll").c_str(), FALSE)) return;
    if (!WriteBytes(folder + "\\nc.cnf", conf)) return;
    module = LoadLibraryA((folder + "\\cfgvault.dll").c_str());
  }
  ~TModuleCopy() {
    if (module) FreeLibrary(module);
    if (folder.empty()) return;
    DeleteFileA((folder + "\\cfgvault.dll").c_str());
    DeleteFileA((folder + "\\nc.cnf").c_str());
    RemoveDirectoryA(folder.c_str());
  }
  template <class F>
  F Bind(const char* name) const {
    return module ? (F)GetProcAddress(module, name) : 0;
  }
  HMODULE module = 0;
  std::string folder;

 private:
  TModuleCopy(const TModuleCopy&) = delete;
  TModuleCopy& operator=(const TModuleCopy&) = delete;
};
