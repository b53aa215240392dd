// The channel window's communication: the login engine's per-channel part
// (start, open, abort, close, port events, queries and mode switches) and
// the window's side of the channel's target driver, which its link hosts.
#include <stdio.h>
#include <string.h>

#include "gatekeep.h"
#include "iowin.h"
#include "modpath.h"
#include "protocol.h"
#include "pxtrace.h"
#include "quiskwin.h"
#include "targetlib.h"

namespace {


NC_GUID(kSwitchTextGuid, 0x53225592, 0x9C61, 0x11D1, 0xB9, 0xCD, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13);
NC_GUID(kCreatedGuid, 0x187E7D11, 0xA88A, 0x11D1, 0xB9, 0xD8, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13);
NC_GUID(kReleasedGuid, 0x01CC85C5, 0x64A3, 0x11D1, 0xB9, 0xBC, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13);

typedef int(WINAPI* TCAInfo)(HCHANNEL channel, void* record);

}  // namespace

std::string NamingModuleDirectory() { return ModuleFolder(Nc.nc); }

// --------------------------------------------------- communication interface

void TIOWin::BindChannelSlot() {
  if (LocalDataSlot >= 0 && Nc.SetHandleToLocalData) Nc.SetHandleToLocalData(channel, LocalDataSlot, (DWORD)this);
}

void TIOWin::ReleaseChannel() {
  if (channel && Nc.DeselectChannel) Nc.DeselectChannel(channel);
}

int TIOWin::StartCommInterface() {
  if (commState != 0) return 1;
  if (!Nc.CAStartUp || !Nc.CAStartUp(channel, (DWORD)number, hWnd)) {
    diagnostics |= DiagComm;
    return 0;
  }
  TPxTrace::instance().Log(QV_TRACE_INFO, "#%d: CommInterface loaded", number);
  commState = 1;
  return 1;
}

int TIOWin::StopCommInterface() {
  if (commState == 0) return 0;
  if (commState == 2) {
    if (Nc.CAClose) Nc.CAClose(channel, 1);
    commState = 1;
    SetPortState(PORT_CLOSED);
    // A closed port must not stay marked open: timers and dialling test it.
    stateFlags &= ~(unsigned)(CHS_PORT_OPEN | CHS_OPENING);
  }
  if (!Nc.CAShutdown || !Nc.CAShutdown(channel)) return 0;
  TPxTrace::instance().Log(QV_TRACE_INFO, "#%d: CommInterface unloaded", number);
  commState = 0;
  return 1;
}

int TIOWin::OpenComm(const char* address, unsigned flags) {
  if (commState == 0 && !StartCommInterface()) return 0;
  if (commState == 2) return 1;
  char text[100];
  wsprintfA(text, "Opening communication port of channel #%d ...", number);
  host.StatusMessage(text);
  if (HWND main = host.FrameWindow()) UpdateWindow(main);
  if (extra.rawData && Nc.CAMode) Nc.CAMode(channel, PROTOCOL_MODE_RAW_LOG, 1);
  if (logging.highSecurity && Nc.CAMode) Nc.CAMode(channel, PROTOCOL_MODE_HIGH_SECURITY, 1);
  stateFlags |= CHS_OPENING;
  int ok = 0;
  int async = 0;
  int fallBack = 1;
  if (flags & OpenAsync) {
    fallBack = 0;
    ok = Nc.CAOpenAsynchronous ? Nc.CAOpenAsynchronous(channel, address) : 0;
    if (ok) {
      async = 1;
    } else {
      // The login engine answers with the code and fills in a severity.
      int severity = 0;
      char error[256] = "";
      int code = Nc.CAError ? Nc.CAError(channel, &severity, error, sizeof error) : 0;
      fallBack = code == COMMERR_NOT_IMPLEMENTED || code == PROTOCOL_ERR_NOT_SUPPORTED;
    }
  }
  if (!ok && fallBack) ok = Nc.CAOpen ? Nc.CAOpen(channel, address) : 0;
  stateFlags &= ~(unsigned)CHS_OPENING;
  if (!ok) {
    diagnostics |= DiagComm;
    host.StatusMessage("");
    return 0;
  }
  if (async) {
    TPxTrace::instance().Log(QV_TRACE_INFO, "#%d: CommInterface channel being opened", number);
    commState = 3;
  } else {
    TPxTrace::instance().Log(QV_TRACE_INFO, "#%d: CommInterface channel opened", number);
    commState = 2;
  }
  host.StatusMessage("");
  return 1;
}

int TIOWin::AbortOpenComm(int value) {
  char text[100];
  wsprintfA(text, "Aborting opening of communication port of channel #%d ...", number);
  host.StatusMessage(text);
  int result = Nc.CAAbortOpen ? Nc.CAAbortOpen(channel, value) : 0;
  if (result) return result;
  diagnostics |= DiagComm;
  ShowDiagnostics(0);
  host.StatusMessage("");
  return 0;
}

int TIOWin::CloseComm(int force, int notify) {
  if (commState != 2 && commState != 3) return 0;
  if (notify) QvSeam("transmission dialog told of close");
  int ok = Nc.CAClose ? Nc.CAClose(channel, force) : 0;
  if (!ok && !force) {
    diagnostics |= DiagComm;
    return 0;
  }
  TPxTrace::instance().Log(QV_TRACE_INFO, "#%d: CommInterface closed", number);
  commState = 1;
  SetPortState(PORT_CLOSED);
  QvSeam("empty received lines");
  terminalEmulation = 0;
  promptState = 0;
  return 1;
}

void TIOWin::OnPortEvent(int code) {
  char text[120];
  switch (code) {
    case PE_OPENPORT:
    case PE_RE_OPENPORT:
      if (ClosePort(0)) {
        OpenPort(nullptr, OpenAsync);
        sendMode = link.initialMode;
        ModeToInputPane();
        ShowDiagnostics(0);
      }
      return;
    case PE_PORT_CLOSED:
      if (!loggedIn && Nc.LoginAbort) Nc.LoginAbort(channel);
      wsprintfA(text, "Connection to host lost in channel #%d!", number);
      host.StatusMessage(text);
      CloseComm(1, 1);
      stateFlags &= ~(unsigned)(CHS_PORT_OPEN | CHS_OPENING);
      SetPortState(PORT_CLOSED);
      UpdatePortStateDisplay();
      QvSeam("frame command states");
      WriteLocalLine("## Connection to host lost");
      return;
    case PE_OPEN_SUCCEEDED:
      if (Nc.CAOpenFinished) Nc.CAOpenFinished(channel, PE_OPEN_SUCCEEDED);
      host.StatusMessage("");
      stateFlags &= ~(unsigned)CHS_OPENING;
      stateFlags |= CHS_PORT_OPEN;
      commState = 2;
      SetPortReleased();
      UpdatePortStateDisplay();
      QvSeam("frame command states");
      sendMode = link.initialMode;
      ModeToInputPane();
      ShowDiagnostics(0);
      return;
    case PE_OPEN_FAILED:
      if (Nc.CAOpenFinished) Nc.CAOpenFinished(channel, PE_OPEN_FAILED);
      diagnostics |= DiagComm;
      ShowDiagnostics(0);
      break;
    case PE_OPEN_ABORTED:
      wsprintfA(text, "The user aborted the opening of communication port of channel #%d.", number);
      host.StatusMessage(text);
      if (Nc.CAOpenFinished) Nc.CAOpenFinished(channel, PE_OPEN_ABORTED);
      break;
    default:
      return;
  }
  stateFlags &= ~(unsigned)(CHS_PORT_OPEN | CHS_OPENING | CHS_CLOSING | CHS_CLOSE_FAILED);
  commState = 1;
  SetPortState(PORT_CLOSED);
  UpdatePortStateDisplay();
  QvSeam("frame command states");
}

int TIOWin::GetCommError(char* text, int length) {
  int severity = 0;
  if (length > 0) text[0] = 0;
  if (!Nc.CAError) return 0;
  return Nc.CAError(channel, &severity, text, length) != 0;
}

int TIOWin::GetConfigInfo(char* buffer, int length) {
  if (commState == 0 || !Nc.CAConfigInfo) {
    if (length > 0) buffer[0] = 0;
    return 0;
  }
  return Nc.CAConfigInfo(channel, buffer, length);
}

int TIOWin::SetupConnection(int data) {
  if (!(stateFlags & CHS_PORT_OPEN) || !Nc.CASetupConnection) return 0;
  return Nc.CASetupConnection(channel, data);
}

int TIOWin::GetCommFlags() {
  if (commState == 0 || !Nc.ca) return 0;
  TCAInfo info = (TCAInfo)(void*)GetProcAddress(Nc.ca, MAKEINTRESOURCEA(6));
  if (!info) return 0;
  DWORD record[17];
  memset(record, 0, sizeof record);
  record[0] = sizeof record;
  if (!info(channel, record)) return 0;
  return (int)record[13];
}

int TIOWin::GetTerminalType(char* text) {
  text[0] = 0;
  if (!Nc.CARequest) return 0;
  struct {
    DWORD size;
    char type[40];
  } request;
  memset(&request, 0, sizeof request);
  request.size = sizeof request;
  if (!Nc.CARequest(channel, 0, &request) || request.size != 44) return 0;
  request.type[39] = 0;
  lstrcpyA(text, request.type);
  return 1;
}

namespace {
// Focus back: the channel window is activated and the input pane takes the
// keyboard.
void FocusBack(TIOWin* win) {
  if (!win->Handle()) return;
  HWND client = GetParent(win->Handle());
  if (client) SendMessageA(client, WM_MDIACTIVATE, (WPARAM)win->Handle(), 0);
  if (win->InputPane() && win->InputPane()->Handle()) SetFocus(win->InputPane()->Handle());
}
}  // namespace

#define QV_MODE(code, value) (Nc.CAMode ? Nc.CAMode(channel, code, value) : 0)
int TIOWin::SetRawDataLog(int on) { return QV_MODE(PROTOCOL_MODE_RAW_LOG, on ? 1 : 0); }
int TIOWin::SetHighSecurity(int on) { return QV_MODE(PROTOCOL_MODE_HIGH_SECURITY, on ? 1 : 0); }
int TIOWin::GetSessionFlag() { return QV_MODE(PROTOCOL_MODE_SHOW_NEGOTIATION, PROTOCOL_MODE_QUERY); }
int TIOWin::IsSessionOptionRequested() { return QV_MODE(PROTOCOL_MODE_REQUEST_SESSION_OPTION, PROTOCOL_MODE_QUERY); }
int TIOWin::IsSessionOptionOffered() { return QV_MODE(PROTOCOL_MODE_OFFER_SESSION_OPTION, PROTOCOL_MODE_QUERY); }
int TIOWin::SetSessionFlag(int on) {
  int result = QV_MODE(PROTOCOL_MODE_SHOW_NEGOTIATION, on ? 1 : 0);
  FocusBack(this);
  return result;
}
int TIOWin::RequestSessionOption() {
  int result = QV_MODE(PROTOCOL_MODE_REQUEST_SESSION_OPTION, 1);
  FocusBack(this);
  return result;
}
int TIOWin::OfferSessionOption() {
  int result = QV_MODE(PROTOCOL_MODE_OFFER_SESSION_OPTION, 1);
  FocusBack(this);
  return result;
}
int TIOWin::SendCommandId() {
  int result = QV_MODE(PROTOCOL_MODE_SEND_COMMAND_ID, 1);
  FocusBack(this);
  return result;
}
int TIOWin::EndSessionOption() {
  int result = QV_MODE(PROTOCOL_MODE_END_SESSION_OPTION, 1);
  FocusBack(this);
  return result;
}
int TIOWin::SendTelnetBytes(const void* record) {
  // The program hands a length and a pointer; the telnet driver takes the
  // bytes counted by their first byte.
  struct TBytes {
    DWORD length;
    const BYTE* data;
  };
  const TBytes* bytes = static_cast<const TBytes*>(record);
  int result = 0;
  if (bytes && bytes->data && bytes->length && bytes->length <= 255) {
    BYTE counted[256];
    counted[0] = (BYTE)bytes->length;
    memcpy(counted + 1, bytes->data, bytes->length);
    result = QV_MODE(PROTOCOL_MODE_SEND_BYTES, (int)(INT_PTR)counted);
  }
  FocusBack(this);
  return result;
}
int TIOWin::SetOutputDevice() {
  int result = QV_MODE(PROTOCOL_MODE_OUTPUT_DEVICE, 1);
  FocusBack(this);
  return result;
}
int TIOWin::NotifySessionOptions() { return QV_MODE(PROTOCOL_MODE_SESSION_OPTIONS_CHANGED, 0); }
#undef QV_MODE

int TIOWin::SaveChannelFile(unsigned flags) {
  return Nc.WritePropertiesToFile ? Nc.WritePropertiesToFile(channel, 0, flags) : 0;
}

const char* TIOWin::ReloadSwitchText() {
  delete[] switchText;
  switchText = nullptr;
  if (!Nc.GetChannelProp) return nullptr;
  unsigned size = Nc.GetChannelProp(channel, &kSwitchTextGuid, 0, nullptr, 0);
  // An empty property has no last byte to end the text at.
  if (!size) return nullptr;
  switchText = new char[size];
  unsigned got = Nc.GetChannelProp(channel, &kSwitchTextGuid, 0, switchText, size);
  if (!got) {
    delete[] switchText;
    switchText = nullptr;
    return nullptr;
  }
  switchText[(got < size ? got : size) - 1] = 0;
  return switchText;
}

int TIOWin::IsChannelNew() {
  if (!Nc.GetChannelProp) return 0;
  unsigned char created[16], released[16];
  if (Nc.GetChannelProp(channel, &kCreatedGuid, 0, created, 16) != 16) return 0;
  if (Nc.GetChannelProp(channel, &kReleasedGuid, 0, released, 16) != 16) return 0;
  return !memcmp(created, released, 16);
}

// ----------------------------------------------------------- target driver

int TIOWin::ReinitTarget() { return channelLink.Reinit(host.FrameWindow()); }

int TIOWin::LoadChannelTarget() {
  diagnostics |= DiagTargetPending;
  char path[MAX_PATH];
  int index = 0;
  if (!channelLink.DriverPath(path, &index) || commState == 0) return 0;
  HWND mainWindow = host.FrameWindow();
  if (!channelLink.Load(path, index, logging.highSecurity == 2 ? 1 : 0, mainWindow)) return 0;
  diagnostics &= ~(unsigned)DiagTargetPending;
  if (commState == 2) SetPortReleased();
  sendMode = link.initialMode;
  ModeToInputPane();
  QvSeam("target type 3 view option");
  return 1;
}

int TIOWin::ReloadTargetDriver() {
  if (!IsTargetLoaded()) return OpenPort(nullptr, 0);
  int state = GetPortState();
  UnloadTargetDriver();
  if (!LoadChannelTarget()) return 0;
  SetPortState(state);
  return 1;
}

int TIOWin::DescribeTargetProblem(char* text) {
  text[0] = 0;
  if (IsTargetLoaded()) return 0;
  NCDRIVERSEL record;
  memset(&record, 0, sizeof record);
  if (!Nc.GetChannelProp || !Nc.GetChannelProp(channel, &GUID_NC_TARGET_TYPE, 0, &record, sizeof record)) {
    lstrcpyA(text, "No target type has been selected.");
    return 1;
  }
  char path[MAX_PATH];
  int index = 0;
  channelLink.DriverPath(path, &index);
  if (Target())
    _snprintf(text, 400, "Target driver '%s' could not be initialised.", path);
  else
    _snprintf(text, 400, "Target driver '%s' could not be loaded.", path);
  text[399] = 0;
  return 1;
}

void TIOWin::SetPortReleased() {
  channelLink.SetPortReleased();
  QvSeam("initialisation-complete event");
}

void TIOWin::LinkPortStateChanged() { UpdatePortStateDisplay(); }

void TIOWin::LinkLoginStarts(int flag) {
  // A new login cancels a release waiting for the prompt.
  fTrm &= ~(TrmReleaseDeferred | TrmReleaseAtPrompt);
  if (!flag) QvSeam("empty received lines");
}

bool TIOWin::LinkReleaseWaits() {
  if (promptState == 2) return false;
  fTrm |= TrmReleaseDeferred;
  return true;
}

void TIOWin::OnUserLoggedOff() {
  const char* user = channelLink.MarkLoggedOff();
  char text[200];
  if (user && *user)
    _snprintf(text, sizeof text, "## User %s logged off", user);
  else
    lstrcpyA(text, "## User logged off");
  text[sizeof text - 1] = 0;
  WriteLocalLine(text);
}

int TIOWin::IsCommentStart(const char* text) const {
  if (GetTargetType() == 3) return text[0] == '/' && text[1] == '*';
  return text[0] == '!';
}

int TIOWin::IsCommentEnd(const char* text, int pos) const {
  if (GetTargetType() == 3) return pos > 0 && text[pos - 1] == '*' && text[pos] == '/';
  return text[pos] == '!' || text[pos] == ';';
}

int TIOWin::IsCommentLine(const char* line) const {
  while (*line == ' ' || *line == '\t') ++line;
  return IsCommentStart(line);
}
