// The login engine and the naming module as a channel's communication calls
// them, answered by a script: what was asked is kept, the answers are set by
// the test. Bind puts the calls in the program's binding; the caller keeps
// the old binding and puts it back.
#pragma once

#include <windows.h>

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "ncbind.h"
#include "protocol.h"

struct TScriptedLogin {
  struct TModeCall {
    int code, value;
    std::string bytes;  // the counted bytes of a send
  };
  std::vector<TModeCall> modes;
  // "start", "shutdown", "open <address>", "async <address>", "close",
  // "close forced", "abort <value>", in order.
  std::vector<std::string> calls;
  int modeResult = 7;
  int startResult = 1, openResult = 1, asyncResult = 0, closeResult = 1, abortResult = 0, shutdownResult = 1;
  // The engine's last error: its code (0 none) and its text.
  int errorCode = 0;
  std::string errorText = "refused";
  HWND eventWindow = nullptr;
  DWORD callerValue = 0;
  std::vector<int> finished;  // the ends of asynchronous opens told
  int aborts = 0;             // logins aborted
  // The channel's properties: the switch text, the target type (a driver
  // file, empty: none selected) and the node record (its size word is the
  // length kept; 0: none).
  std::string property;
  std::string target;
  int targetIndex = 0;
  NodeSelectionRecord node = {};
  int writeResult = 1;
  std::vector<unsigned> writes;
  // Called in the middle of a close, as a message handled there would.
  std::function<void()> duringClose;

  void Bind();
};

inline TScriptedLogin Login;

namespace scriptedlogin {

NC_GUID(kSwitchText, 0x53225592, 0x9C61, 0x11D1, 0xB9, 0xCD, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13);

inline int WINAPI Mode(HCHANNEL, int code, int value) {
  TScriptedLogin::TModeCall call{code, value, ""};
  if (code == PROTOCOL_MODE_SEND_BYTES) {
    const BYTE* counted = (const BYTE*)(INT_PTR)value;
    call.bytes.assign((const char*)counted, counted[0] + 1);
  }
  Login.modes.push_back(call);
  return Login.modeResult;
}
inline int WINAPI StartUp(HCHANNEL, DWORD value, HWND window) {
  Login.calls.push_back("start");
  Login.callerValue = value;
  Login.eventWindow = window;
  return Login.startResult;
}
inline int WINAPI Shutdown(HCHANNEL) {
  Login.calls.push_back("shutdown");
  return Login.shutdownResult;
}
inline int WINAPI Open(HCHANNEL, const char* address) {
  Login.calls.push_back(std::string("open ") + (address ? address : "-"));
  return Login.openResult;
}
inline int WINAPI OpenAsynchronous(HCHANNEL, const char* address) {
  Login.calls.push_back(std::string("async ") + (address ? address : "-"));
  return Login.asyncResult;
}
inline int WINAPI Error(HCHANNEL, int* severity, char* text, int size) {
  *severity = 2;
  if (size > 0) lstrcpynA(text, Login.errorText.c_str(), size);
  return Login.errorCode;
}
inline int WINAPI Close(HCHANNEL, int force) {
  Login.calls.push_back(force ? "close forced" : "close");
  if (Login.duringClose) Login.duringClose();
  return Login.closeResult;
}
inline int WINAPI AbortOpen(HCHANNEL, int value) {
  Login.calls.push_back("abort " + std::to_string(value));
  return Login.abortResult;
}
inline int WINAPI OpenFinished(HCHANNEL, int event) {
  Login.finished.push_back(event);
  return 1;
}
inline int WINAPI LoginAbort(HCHANNEL) {
  ++Login.aborts;
  return 1;
}
inline unsigned Copy(const void* from, unsigned length, void* buffer, unsigned size) {
  if (!buffer) return length;
  unsigned got = length < size ? length : size;
  memcpy(buffer, from, got);
  return got;
}
inline unsigned WINAPI GetProp(NCHANNEL, const GUID* guid, unsigned, void* buffer, unsigned size) {
  if (IsEqualGUID(*guid, kSwitchText)) {
    if (Login.property.empty()) return 0;
    return Copy(Login.property.data(), (unsigned)Login.property.size(), buffer, size);
  }
  if (IsEqualGUID(*guid, GUID_NC_TARGET_TYPE)) {
    if (Login.target.empty()) return 0;
    NCDRIVERSEL record = {};
    lstrcpynA(record.DriverFile, Login.target.c_str(), sizeof record.DriverFile);
    record.Number = Login.targetIndex;
    return Copy(&record, sizeof record, buffer, size);
  }
  if (IsEqualGUID(*guid, GUID_NC_TERMINAL_SETTINGS)) {
    unsigned kept = Login.node.size < sizeof Login.node ? Login.node.size : sizeof Login.node;
    return kept ? Copy(&Login.node, kept, buffer, size) : 0;
  }
  return 0;
}
inline int WINAPI SetProp(NCHANNEL, const GUID* guid, unsigned, const void* data, unsigned size) {
  if (IsEqualGUID(*guid, GUID_NC_TERMINAL_SETTINGS)) memcpy(&Login.node, data, size < sizeof Login.node ? size : sizeof Login.node);
  return 1;
}
inline int WINAPI WriteFile(NCHANNEL, unsigned, unsigned flags) {
  Login.writes.push_back(flags);
  return Login.writeResult;
}

}  // namespace scriptedlogin

inline void TScriptedLogin::Bind() {
  using namespace scriptedlogin;
  Nc.CAMode = Mode;
  Nc.CAStartUp = StartUp;
  Nc.CAShutdown = Shutdown;
  Nc.CAOpen = Open;
  Nc.CAOpenAsynchronous = OpenAsynchronous;
  Nc.CAError = Error;
  Nc.CAClose = Close;
  Nc.CAAbortOpen = AbortOpen;
  Nc.CAOpenFinished = OpenFinished;
  Nc.LoginAbort = scriptedlogin::LoginAbort;
  Nc.GetChannelProp = GetProp;
  Nc.SetChannelProp = SetProp;
  Nc.WritePropertiesToFile = WriteFile;
}
