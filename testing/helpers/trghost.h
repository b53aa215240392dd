// Hosts for the target driver tests: a driver loaded by name with its 17
// entry points, a fake host whose channel is in memory, and the real host
// callbacks of the login engine and the naming module.
#pragma once

#include <windows.h>
#include <string.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pxtest_wait.h"
#include "target.h"
#include "trgbase.h"  // the timer ids of the targets, which tests tick

// A target driver loaded from the bin folder by its file name.
struct TDriver : TargetEntryPoints {
  explicit TDriver(const char* file) : TargetEntryPoints(), module(LoadLibraryA(file)) {
    bound = module && TrgBindEntryPoints(module, this);
  }
  ~TDriver() {
    if (module) FreeLibrary(module);
  }
  bool Loaded() const { return module && bound; }

  HMODULE module;
  bool bound = false;

 private:
  TDriver(const TDriver&) = delete;
  TDriver& operator=(const TDriver&) = delete;
};

// A channel in memory: what the target reads comes from `incoming` (one
// queued chunk per read), what it writes collects in `written`, mode calls
// and properties are kept. The channel handle is the object itself.
class TFakeHost {
 public:
  TFakeHost(int typeIndex = 0, DWORD size = TARGET_INIT_SIZE_MAIN, DWORD portState = PORT_RELEASED) {
    memset(&record, 0, sizeof record);
    record.size = size;
    record.typeIndex = (DWORD)typeIndex;
    record.read = ReadProc;
    record.write = WriteProc;
    record.mode = ModeProc;
    record.getProp = GetPropProc;
    record.setProp = SetPropProc;
    record.portState = portState;
  }
  HCHANNEL Channel() { return this; }

  TargetInitRecord record;
  std::vector<std::string> incoming;  // chunks, one per read
  int readFailure = 0;                // when not 0, reads return this
  std::string written;
  int writeLimit = -1;                // bytes a write accepts; -1 all
  bool modeFails = false;
  std::vector<std::pair<int, int>> modes;
  std::map<std::pair<std::string, unsigned>, std::string> props;

  static std::string Key(const GUID& guid) { return std::string((const char*)&guid, sizeof guid); }
  void SetPropValue(const GUID& guid, unsigned index, const std::string& value) { props[{Key(guid), index}] = value; }
  bool HasProp(const GUID& guid, unsigned index) const { return props.count({Key(guid), index}) != 0; }
  std::string Prop(const GUID& guid, unsigned index) const {
    auto found = props.find({Key(guid), index});
    return found == props.end() ? std::string() : found->second;
  }

 private:
  static TFakeHost* Of(HCHANNEL channel) { return static_cast<TFakeHost*>(channel); }
  static int WINAPI ReadProc(HCHANNEL channel, void* buffer, int size) {
    TFakeHost* host = Of(channel);
    if (host->readFailure) return host->readFailure;
    if (host->incoming.empty() || size <= 0) return 0;
    std::string& chunk = host->incoming.front();
    int count = (int)chunk.size() < size ? (int)chunk.size() : size;
    memcpy(buffer, chunk.data(), count);
    chunk.erase(0, count);
    if (chunk.empty()) host->incoming.erase(host->incoming.begin());
    return count;
  }
  static int WINAPI WriteProc(HCHANNEL channel, const void* data, int length) {
    TFakeHost* host = Of(channel);
    int count = host->writeLimit >= 0 && host->writeLimit < length ? host->writeLimit : length;
    host->written.append((const char*)data, count);
    return count;
  }
  static int WINAPI ModeProc(HCHANNEL channel, int request, int value) {
    TFakeHost* host = Of(channel);
    host->modes.push_back({request, value});
    return host->modeFails ? 0 : 1;
  }
  static unsigned WINAPI GetPropProc(HCHANNEL channel, const GUID* guid, unsigned index, void* buffer, unsigned size) {
    TFakeHost* host = Of(channel);
    auto found = host->props.find({Key(*guid), index});
    if (found == host->props.end()) return 0;
    const std::string& value = found->second;
    if (!buffer) return (unsigned)value.size();
    unsigned count = size == 0 || size > value.size() ? (unsigned)value.size() : size;
    memcpy(buffer, value.data(), count);
    return count;
  }
  static int WINAPI SetPropProc(HCHANNEL channel, const GUID* guid, unsigned index, const void* data, unsigned size) {
    TFakeHost* host = Of(channel);
    if (!data || !size)
      host->props[{Key(*guid), index}] = std::string();
    else
      host->props[{Key(*guid), index}] = std::string((const char*)data, size);
    return 1;
  }
};

// A MultiString from its texts.
inline std::string Multi(const std::vector<std::string>& texts) {
  std::string list;
  for (const std::string& text : texts) list += text + '\0';
  return list + '\0';
}

// The texts of a MultiString (null: none).
inline std::vector<std::string> Texts(const char* list) {
  std::vector<std::string> texts;
  for (const char* p = list; p && *p; p += strlen(p) + 1) texts.push_back(p);
  return texts;
}

// Port state names, for failure messages.
const char* const kStateNames[] = {"Closed", "X-modem", "Setup", "Released", "Connected", "Connecting", "Breaking"};

inline BOOL CALLBACK FindTargetWindow(HWND window, LPARAM data) {
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  if (strcmp(name, "Target_HiddenWindow") != 0) return TRUE;
  *(HWND*)data = window;
  return FALSE;
}

// The hidden window that receives the timers of the targets made on this
// thread; null when none lives.
inline HWND TargetWindow(void*) {
  HWND found = 0;
  EnumThreadWindows(GetCurrentThreadId(), FindTargetWindow, (LPARAM)&found);
  return found;
}

// Ticks a timer of the target at once, as a notice naming the target.
inline void TickTarget(void* target, UINT id) {
  SendMessageA(TargetWindow(target), WM_TIMER, id, (LPARAM)target);
}

// A stored key-code block.
inline std::string KeyBlock(DWORD connect, DWORD release, DWORD send, DWORD breakKey) {
  TargetKeyCodes keys = {connect, release, send, breakKey};
  return std::string((const char*)&keys, sizeof keys);
}

// Init records that every driver must refuse, and what spoils each.
struct TSpoiledRecord {
  const char* what;
  void (*spoil)(TargetInitRecord&);
};
inline std::vector<TSpoiledRecord> SpoiledRecords(DWORD firstUnknownType) {
  static DWORD unknown;
  unknown = firstUnknownType;
  return {
      {"size 59", [](TargetInitRecord& r) { r.size = 59; }},
      {"no read function", [](TargetInitRecord& r) { r.read = 0; }},
      {"no write function", [](TargetInitRecord& r) { r.write = 0; }},
      {"no mode function", [](TargetInitRecord& r) { r.mode = 0; }},
      {"no get-property function", [](TargetInitRecord& r) { r.getProp = 0; }},
      {"no set-property function", [](TargetInitRecord& r) { r.setProp = 0; }},
      {"unknown type index", [](TargetInitRecord& r) { r.typeIndex = unknown; }},
  };
}
