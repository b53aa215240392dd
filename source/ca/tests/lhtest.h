// Helpers of the linkhub tests: channels made from channel files that
// name a test driver, the fake driver's journal and start-up view, an event
// window, and COMMError read into one value.
#pragma once

#include <windows.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "cfgvault.h"
#include "lhfake.h"
#include "linkhub.h"
#include "modpath.h"
#include "pxprop.h"
#include "pxtest_chanprop.h"
#include "pxtest_dir.h"

// The folder of the test program, where linkhub.dll and the drivers lie;
// ends in a backslash.
inline std::string BinFolder() { return ThisModuleFolder(); }

// A copy of a test driver beside linkhub under a name of its own. The
// naming module loads every driver beside it when it starts and keeps it
// loaded: only a copy made later shows whether linkhub lets go of a driver.
class TDriverCopy {
 public:
  TDriverCopy(const char* driver, const char* tag) {
    RemoveLeftovers();
    char fileName[64];
    snprintf(fileName, sizeof fileName, "lhcopy%lu%s.prt", GetCurrentProcessId(), tag);
    name = fileName;
    copied = CopyFileA((BinFolder() + driver).c_str(), (BinFolder() + name).c_str(), FALSE) != 0;
  }
  ~TDriverCopy() { DeleteFileA((BinFolder() + name).c_str()); }
  const char* Name() const { return name.c_str(); }
  bool Copied() const { return copied; }
  bool Loaded() const { return GetModuleHandleA(name.c_str()) != 0; }

 private:
  TDriverCopy(const TDriverCopy&) = delete;
  TDriverCopy& operator=(const TDriverCopy&) = delete;
  // Copies of earlier runs that another test program still held when
  // their owner ended.
  static void RemoveLeftovers() {
    char own[32];
    snprintf(own, sizeof own, "lhcopy%lu", GetCurrentProcessId());
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((BinFolder() + "lhcopy*.prt").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
      if (_strnicmp(found.cFileName, own, strlen(own)) != 0) DeleteFileA((BinFolder() + found.cFileName).c_str());
    } while (FindNextFileA(find, &found));
    FindClose(find);
  }
  std::string name;
  bool copied = false;
};

// How the channel file names its driver.
struct TProtocolChoice {
  const char* file;      // null: no protocol property at all
  long number;
  unsigned size;         // bytes stored; 516 is the whole record
};

inline TProtocolChoice Protocol(const char* file, long number = 0) { return TProtocolChoice{file, number, 516}; }

// A channel selected from a channel file of its own, released at the end.
class TTestChannel {
 public:
  explicit TTestChannel(const TProtocolChoice& protocol, const char* config = 0, const char* name = "lhchannel") {
    folder = NewTestFolder("lh");
    path = folder + "\\" + name + ".chn";
    TPropList list("CHN", 256);
    list.Set(&GUID_NC_NAME, 0, name, (unsigned)strlen(name) + 1);
    list.Set(&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, path.c_str(), (unsigned)path.size() + 1);
    if (protocol.file) {
      NCDRIVERSEL record;
      memset(&record, 0, sizeof record);
      lstrcpynA(record.DriverFile, protocol.file, sizeof record.DriverFile);
      record.Number = protocol.number;
      list.Set(&GUID_NC_PROTOCOL, 0, &record, protocol.size);
    }
    if (config) list.Set(&GUID_NC_PROTOCOL_DATA, 0, config, (unsigned)strlen(config) + 1);
    if (!list.Write(path.c_str(), 0)) return;
    std::string identifier = path;
    channel = NCSelectChannelDirectly(&identifier[0], NCSEL_NORESERVE);
  }
  // A test that stopped half-way leaves no record behind the channel.
  ~TTestChannel() {
    if (!channel) return;
    COMMShutdown(channel);
    NCDeselectChannel(channel);
  }
  HCHANNEL Handle() const { return channel; }
  operator HCHANNEL() const { return channel; }

  std::string Journal() const { return TextProp(channel, GUID_LHFAKE_JOURNAL, 0); }
  void ClearJournal() const { NCSetProp(channel, &GUID_LHFAKE_JOURNAL, 0, 0, 0); }
  bool View(TFakeStartUpView& view) const {
    memset(&view, 0, sizeof view);
    return NCGetProp(channel, &GUID_LHFAKE_VIEW, 0, &view, sizeof view) == sizeof view;
  }
  // linkhub's record of the channel, as the driver was handed it.
  CommChannelRecord* Record() const {
    TFakeStartUpView view;
    return View(view) ? (CommChannelRecord*)(UINT_PTR)view.record : 0;
  }
  std::string ConfigText() const { return TextProp(channel, GUID_NC_CHANNEL_ID, NCPROP_CONFIGURATION); }

 private:
  TTestChannel(const TTestChannel&) = delete;
  TTestChannel& operator=(const TTestChannel&) = delete;
  std::string folder, path;
  HCHANNEL channel = 0;
};

// COMMError in one value.
struct TCommError {
  int code;
  int severity;
  std::string text;
};

inline TCommError ErrorOf(HCHANNEL channel) {
  TCommError error;
  char text[512];
  strcpy(text, "<untouched>");
  error.severity = -1;
  error.code = COMMError(channel, &error.severity, text, sizeof text);
  error.text = text;
  return error;
}

inline std::string Describe(const TCommError& error) {
  char line[600];
  snprintf(line, sizeof line, "code %d, severity %d, \"%s\"", error.code, error.severity, error.text.c_str());
  return line;
}

// A message-only window that receives the drivers' protocol events.
class TEventWindow {
 public:
  TEventWindow() : window(CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, 0, 0)) {}
  ~TEventWindow() {
    if (window) DestroyWindow(window);
  }
  HWND Handle() const { return window; }
  operator HWND() const { return window; }

  // The next protocol event: false when none came within the time.
  bool Next(WPARAM& code, LPARAM& channel, DWORD timeout = 20000) {
    DWORD start = GetTickCount();
    for (;;) {
      MSG msg;
      if (PeekMessageA(&msg, window, WM_PROTOCOL_EVENT, WM_PROTOCOL_EVENT, PM_REMOVE)) {
        code = msg.wParam;
        channel = msg.lParam;
        return true;
      }
      if (GetTickCount() - start > timeout) return false;
      MsgWaitForMultipleObjects(0, 0, FALSE, 100, QS_POSTMESSAGE);
    }
  }
  // True when no event is waiting.
  bool Quiet() {
    MSG msg;
    return !PeekMessageA(&msg, window, WM_PROTOCOL_EVENT, WM_PROTOCOL_EVENT, PM_NOREMOVE);
  }

 private:
  TEventWindow(const TEventWindow&) = delete;
  TEventWindow& operator=(const TEventWindow&) = delete;
  HWND window;
};

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
