// Helpers of the settings foundation's tests: fresh program lists, channels
// opened from files of their own, and a reader of property files written
// here from the file format, not from the code under test.
#pragma once

#include <windows.h>
#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <utility>

#include <shlwapi.h>

#include "cfgvault.h"
#include "install.h"
#include "propaccess.h"
#include "pxtest_dir.h"
#include "regset.h"
#include "regutil.h"

// Fresh desktop and system lists for one test; released after it.
class TFreshLists {
 public:
  TFreshLists() {
    Drop();
    DesktopList = new TPropList("DSK", 0x720);
    SystemList = new TPropList("SYS", 0x720);
  }
  ~TFreshLists() { Drop(); }
  static void Drop() {
    delete DesktopList;
    delete SystemList;
    DesktopList = SystemList = nullptr;
  }
};

// Makes the folder and those above it; a fresh prefix has none of the
// program's folders until a program makes them.
inline void MakeFolderPath(const std::string& folder) {
  for (size_t at = folder.find('\\', 3);; at = folder.find('\\', at + 1)) {
    CreateDirectoryA(folder.substr(0, at).c_str(), nullptr);
    if (at == std::string::npos) break;
  }
}

inline bool WriteBytes(const std::string& path, const std::string& bytes) {
  const size_t slash = path.rfind('\\');
  if (slash != std::string::npos && slash > 2) MakeFolderPath(path.substr(0, slash));
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return fclose(file) == 0 && ok;
}

// A channel file of its own, opened without reservation, closed at the end.
class TTestChannel {
 public:
  explicit TTestChannel(const char* stem) : folder(NewTestFolder(stem)), channel(nullptr) {
    path = folder + "\\channel.chn";
    TPropList list("CHN", 256);
    Text(list, GUID_NC_NAME, 0, "test channel");
    Text(list, GUID_NC_CHANNEL_ID, NCPROP_FILENAME, path);
    Text(list, GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, path + ";host;23");
    list.Write(path.c_str(), 0);
  }
  ~TTestChannel() { Close(); }
  // Sets texts in the file before the channel opens.
  void FileText(const GUID& guid, unsigned index, const std::string& text) {
    TPropList list("CHN", 256);
    list.Read(path.c_str(), 256);
    Text(list, guid, index, text);
    list.Write(path.c_str(), 0);
  }
  HCHANNEL Open() {
    Close();
    std::string identifier = path;
    channel = NCSelectChannelDirectly(&identifier[0], NCSEL_NORESERVE);
    return channel;
  }
  // Files the channel's properties and opens it again from its file.
  HCHANNEL Reopen() {
    if (!channel || !NCWritePropertiesToFile(channel, 0, 1)) return nullptr;
    return Open();
  }
  void Close() {
    if (channel) NCDeselectChannel(channel);
    channel = nullptr;
  }
  HCHANNEL Handle() const { return channel; }
  const std::string& Path() const { return path; }

 private:
  static void Text(TPropList& list, const GUID& guid, unsigned index, const std::string& text) {
    list.Set(&guid, index, text.c_str(), (unsigned)text.size() + 1);
  }
  std::string folder, path;
  HCHANNEL channel;
};

// ------------------------------------------------- independent file reader

typedef std::pair<std::string, unsigned> TPropKey;

inline std::string GuidText(const GUID& g) {
  char text[40];
  snprintf(text, sizeof text, "%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", (unsigned long)g.Data1, g.Data2,
           g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

inline unsigned LittleWord(const std::string& b, size_t at) {
  return (unsigned char)b[at] | ((unsigned char)b[at + 1] << 8);
}
inline unsigned LittleLong(const std::string& b, size_t at) {
  return LittleWord(b, at) | (LittleWord(b, at + 2) << 16);
}

// CRC-32, reflected polynomial, bit by bit, continued over every value.
inline unsigned long Crc32Continue(unsigned long crc, const std::string& data) {
  for (unsigned char c : data) {
    crc ^= c;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320UL & (0UL - (crc & 1)));
  }
  return crc & 0xFFFFFFFFUL;
}

// What a property file holds, checked from its bytes: a 34-byte header with
// the signature, header size 34, version and CRC-32 over the values, then
// 24-byte heads (GUID, index, size) each with its value.
struct TPropFile {
  bool valid = false;
  std::string why;
  std::string signature;
  unsigned version = 0;
  unsigned count = 0;
  std::map<TPropKey, std::string> values;

  static TPropFile Parse(const std::string& bytes) {
    TPropFile file;
    if (bytes.size() < 34) return file.Fail("shorter than its header");
    file.signature = std::string(bytes.c_str(), strnlen(bytes.c_str(), 4));
    if (LittleWord(bytes, 4) != 34) return file.Fail("header size is not 34");
    file.version = LittleWord(bytes, 8);
    file.count = LittleLong(bytes, 10);
    unsigned long crc = 0xFFFFFFFFUL;
    size_t at = 34;
    while (at < bytes.size()) {
      if (bytes.size() - at < 24) return file.Fail("a head is cut short");
      GUID guid;
      memcpy(&guid, bytes.data() + at, 16);
      unsigned index = LittleLong(bytes, at + 16), size = LittleLong(bytes, at + 20);
      at += 24;
      if (size == 0) return file.Fail("a stored value is empty");
      if (bytes.size() - at < size) return file.Fail("a value is cut short");
      std::string value = bytes.substr(at, size);
      at += size;
      crc = Crc32Continue(crc, value);
      if (!file.values.emplace(TPropKey(GuidText(guid), index), value).second) return file.Fail("a key twice");
    }
    if (crc != LittleLong(bytes, 14)) return file.Fail("the CRC does not match");
    file.valid = true;
    return file;
  }
  static TPropFile Load(const std::string& path) { return Parse(ReadFileBytes(path)); }
  bool Has(const GUID& guid, unsigned index) const { return values.count(TPropKey(GuidText(guid), index)) != 0; }
  std::string Value(const GUID& guid, unsigned index) const {
    auto found = values.find(TPropKey(GuidText(guid), index));
    return found == values.end() ? std::string() : found->second;
  }

 private:
  TPropFile& Fail(const char* reason) {
    why = reason;
    return *this;
  }
};

template <class R>
std::string BytesOf(const R& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// Starts and ends without the program's keys, and puts the current
// directory and the installation settings back; takes turns with the other
// programs that change them.
class TCleanInstall {
 public:
  TCleanInstall() : lock("tellarc-app-registry") {
    GetCurrentDirectoryA(sizeof directory, directory);
    Clean();
  }
  ~TCleanInstall() {
    Clean();
    SetCurrentDirectoryA(directory);
    ResetInstallSettings();
  }
  static void Clean() {
    SHDeleteKeyA(HKEY_CURRENT_USER, "SOFTWARE\\Norvalis\\Tellarc");
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, QV_PRODUCT_KEY);
    SHDeleteKeyA(HKEY_CURRENT_USER, "SOFTWARE\\Norvalis\\formdeck");
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvalis\\formdeck");
  }

 private:
  TTestLock lock;
  char directory[MAX_PATH];
};

// Points the channel directory at a folder of its own, as the naming
// module's tests do, and puts the old one back.
class TChannelFolder {
 public:
  explicit TChannelFolder(const char* stem = "chn") : lock("pxtest-nc-registry") {
    lock.Require();
    had = RegReadValue(HKEY_CURRENT_USER, kKey, nullptr, old, sizeof old) != 0;
    folder = NewTestFolder(stem);
    RegWriteValue(HKEY_CURRENT_USER, kKey, nullptr, folder.c_str(), REG_SZ);
  }
  ~TChannelFolder() {
    if (had)
      RegWriteValue(HKEY_CURRENT_USER, kKey, nullptr, old, REG_SZ);
    else
      RegDeleteValueAt(HKEY_CURRENT_USER, kKey, nullptr);
  }
  std::string folder;

 private:
  static constexpr const char* kKey = "Software\\Norvalis\\Orvel Kit\\ChnFiles";
  TTestLock lock;
  bool had;
  char old[MAX_PATH];
};
