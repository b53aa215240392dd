/*
 * Moves one channel's connection through the states in commState (0 stopped, 1 started, 2 open, 3
 * opening) by calling the login engine through function pointers in Nc, each tested before use
 * because it may be unbound. Opening starts the interface when needed, and a failure sets a bit in
 * diagnostics that the port operations later turn into text. The target driver is loaded
 * separately over the link and needs a started interface. CHS_PORT_OPEN is not set here: the
 * caller sets it after reading CommState().
 */
#include "channelcomm.h"

#include <stdio.h>
#include <string.h>

#include "channelhost.h"
#include "channelstate.h"
#include "channelportview.h"
#include "chanrec.h"
#include "gatekeep.h"
#include "partsaccess.h"
#include "protocol.h"
#include "pxtrace.h"
#include "trmflags.h"


TChannelComm::TChannelComm(HCHANNEL channel, TEngineParts& parts, TChannelLink& link)
    : channel(channel), parts(parts), link(link) {}

// --------------------------------------------------- communication interface

int TChannelComm::StartCommInterface() {
  if (commState != 0) return 1;
  if (!Nc.CAStartUp || !Nc.CAStartUp(channel, (DWORD)parts.number, PortViewOf(parts).EventWindow())) {
    diagnostics |= DiagComm;
    return 0;
  }
  TPxTrace::instance().Log(QV_TRACE_INFO, "#%d: CommInterface loaded", parts.number);
  commState = 1;
  return 1;
}

// Returns 0 both when nothing was started and when the shutdown is refused. After a refusal an
// open port is closed all the same and commState is 1, so a later call can try the shutdown again.
int TChannelComm::StopCommInterface() {
  if (commState == 0) return 0;
  if (commState == 2) {
    if (Nc.CAClose) Nc.CAClose(channel, 1);
    commState = 1;
    link.SetPortState(PORT_CLOSED);
    // A closed port must not stay marked open: timers and dialling test it.
    StateOf(parts).stateFlags &= ~(unsigned)(CHS_PORT_OPEN | CHS_OPENING);
  }
  if (!Nc.CAShutdown || !Nc.CAShutdown(channel)) return 0;
  TPxTrace::instance().Log(QV_TRACE_INFO, "#%d: CommInterface unloaded", parts.number);
  commState = 0;
  return 1;
}

// Unlike StopCommInterface, the state becomes 0 whatever the shutdown answers, and the port state
// and flags are left as they are.
void TChannelComm::DropCommInterface() {
  if (commState >= 1 && Nc.CAShutdown) Nc.CAShutdown(channel);
  commState = 0;
}

// Returns 1 for an open port and also for an opening still under way; the caller tells them apart
// by CommState(), 2 or 3.
int TChannelComm::OpenComm(const char* address, unsigned flags) {
  if (commState == 0 && !StartCommInterface()) return 0;
  if (commState == 2) return 1;
  TChannelHost& host = HostOf(parts);
  TChannelState& s = StateOf(parts);
  char text[100];
  wsprintfA(text, "Opening communication port of channel #%d ...", parts.number);
  host.StatusMessage(text);
  if (HWND main = host.FrameWindow()) UpdateWindow(main);
  const TChannelSettings* settings = parts.settings;
  if (settings && settings->extra && settings->extra->rawData && Nc.CAMode)
    Nc.CAMode(channel, PROTOCOL_MODE_RAW_LOG, 1);
  if (settings && settings->logging && settings->logging->highSecurity && Nc.CAMode)
    Nc.CAMode(channel, PROTOCOL_MODE_HIGH_SECURITY, 1);
  // The window reads as soon as data comes after an empty read, not only
  // at the read timer's tick; a driver without the mode leaves the timer.
  if (Nc.CAMode) Nc.CAMode(channel, PROTOCOL_MODE_RECEIVE_EVENTS, 1);
  // Set while the engine works, so that OpenPort refuses a second open made from within the call.
  // It is cleared for either outcome, and OpenPort sets it again when an asynchronous opening goes
  // on.
  s.stateFlags |= CHS_OPENING;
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
      // The synchronous open is tried only when the engine cannot open asynchronously at all; any
      // other error is final.
      fallBack = code == COMMERR_NOT_IMPLEMENTED || code == PROTOCOL_ERR_NOT_SUPPORTED;
    }
  }
  if (!ok && fallBack) ok = Nc.CAOpen ? Nc.CAOpen(channel, address) : 0;
  s.stateFlags &= ~(unsigned)CHS_OPENING;
  if (!ok) {
    diagnostics |= DiagComm;
    host.StatusMessage("");
    return 0;
  }
  if (async) {
    TPxTrace::instance().Log(QV_TRACE_INFO, "#%d: CommInterface channel being opened", parts.number);
    // Stays 3 until a port event brings the outcome: success sets 2, failure or an abort sets 1.
    commState = 3;
  } else {
    TPxTrace::instance().Log(QV_TRACE_INFO, "#%d: CommInterface channel opened", parts.number);
    commState = 2;
  }
  host.StatusMessage("");
  return 1;
}

int TChannelComm::AbortOpenComm(int value) {
  TChannelHost& host = HostOf(parts);
  char text[100];
  wsprintfA(text, "Aborting opening of communication port of channel #%d ...", parts.number);
  host.StatusMessage(text);
  int result = Nc.CAAbortOpen ? Nc.CAAbortOpen(channel, value) : 0;
  if (result) return result;
  diagnostics |= DiagComm;
  PortOf(parts).ShowDiagnostics(0);
  host.StatusMessage("");
  return 0;
}

int TChannelComm::CloseComm(int force, int notify) {
  if (commState != 2 && commState != 3) return 0;
  if (notify) TransmitDlgOf(parts).PortClosing();
  int ok = Nc.CAClose ? Nc.CAClose(channel, force) : 0;
  // Without force a refusal keeps the state and is noted for the diagnostics. With force the
  // channel counts as closed even if the engine refused. Either way the interface stays started,
  // so the next open skips the start-up.
  if (!ok && !force) {
    diagnostics |= DiagComm;
    return 0;
  }
  TPxTrace::instance().Log(QV_TRACE_INFO, "#%d: CommInterface closed", parts.number);
  commState = 1;
  link.SetPortState(PORT_CLOSED);
  ViewOf(parts).ReplyBoundary();
  terminalEmulation = 0;
  // A prompt of the closed connection says nothing of the next one, which
  // may begin on the same unfinished line (a node switch, a reconnect).
  StateOf(parts).promptState = 0;
  StateOf(parts).promptFoundFlag = 0;
  return 1;
}

// The text is emptied first so that a caller can test it even when the result is 0, as Diagnose
// does.
int TChannelComm::GetCommError(char* text, int length) {
  int severity = 0;
  if (length > 0) text[0] = 0;
  if (!Nc.CAError) return 0;
  return Nc.CAError(channel, &severity, text, length) != 0;
}

int TChannelComm::GetConfigInfo(char* buffer, int length) {
  if (commState == 0 || !Nc.CAConfigInfo) {
    if (length > 0) buffer[0] = 0;
    return 0;
  }
  return Nc.CAConfigInfo(channel, buffer, length);
}

int TChannelComm::SetupConnection(int data) {
  if (!(StateOf(parts).stateFlags & CHS_PORT_OPEN) || !Nc.CASetupConnection) return 0;
  return Nc.CASetupConnection(channel, data);
}

int TChannelComm::GetCommFlags() {
  if (commState == 0 || !Nc.CAInfo) return 0;
  CommInfoRecord info;
  memset(&info, 0, sizeof info);
  // Must follow the memset, which would wipe it.
  info.size = sizeof info;
  if (!Nc.CAInfo(channel, &info)) return 0;
  return (int)info.protocolInfo.flags;
}

int TChannelComm::GetTerminalType(char* text) {
  text[0] = 0;
  if (!Nc.CARequest) return 0;
  struct {
    DWORD size;
    char type[40];
  } request;
  memset(&request, 0, sizeof request);
  request.size = sizeof request;
  // The record is 4 bytes of size and 40 of text, 44 together, and an answer of another size is
  // refused. With the null forced at index 39, the caller's buffer needs at most 40 characters.
  if (!Nc.CARequest(channel, 0, &request) || request.size != 44) return 0;
  request.type[39] = 0;
  lstrcpyA(text, request.type);
  return 1;
}

// ----------------------------------------------------------- target driver

int TChannelComm::ReinitTarget() { return link.Reinit(HostOf(parts).FrameWindow()); }

int TChannelComm::LoadChannelTarget() {
  // Set first and cleared only after a successful load, so both early returns leave a reason
  // behind. It is the same bit as DiagTarget, which is how Diagnose finds it.
  diagnostics |= DiagTargetPending;
  char path[MAX_PATH];
  int index = 0;
  if (!link.DriverPath(path, &index) || commState == 0) return 0;
  HWND mainWindow = HostOf(parts).FrameWindow();
  const TChannelSettings* settings = parts.settings;
  int highSecurity = settings && settings->logging ? settings->logging->highSecurity : 0;
  // Only level 2 is passed on to the driver as 1, while OpenComm sets the engine's mode for any
  // non-zero level.
  if (!link.Load(path, index, highSecurity == 2 ? 1 : 0, mainWindow)) return 0;
  diagnostics &= ~(unsigned)DiagTargetPending;
  // On a connection that is already open, as in ReloadTargetDriver, no later open would report the
  // release.
  if (commState == 2) SetPortReleased();
  StateOf(parts).sendMode = settings && settings->link ? settings->link->initialMode : TChannelState::ModeBuffered;
  PortViewOf(parts).ModeToInputPane();
  PortViewOf(parts).TargetTypeLoaded(link.DriverType());
  return 1;
}

int TChannelComm::DescribeTargetProblem(char* text) {
  text[0] = 0;
  if (link.IsLoaded()) return 0;
  NCDRIVERSEL record;
  memset(&record, 0, sizeof record);
  if (!Nc.GetChannelProp || !Nc.GetChannelProp(channel, &GUID_NC_TARGET_TYPE, 0, &record, sizeof record)) {
    lstrcpyA(text, "No target type has been selected.");
    return 1;
  }
  char path[MAX_PATH];
  int index = 0;
  link.DriverPath(path, &index);
  // A library that is present without a loaded driver means that the file was found but its
  // initialisation failed.
  if (link.Lib())
    _snprintf(text, 400, "Target driver '%s' could not be initialised.", path);
  else
    _snprintf(text, 400, "Target driver '%s' could not be loaded.", path);
  // _snprintf writes no null when the text fills its limit. The caller's buffer must hold 400
  // characters.
  text[399] = 0;
  return 1;
}

void TChannelComm::SetPortReleased() {
  link.SetPortReleased();
  HostOf(parts).Automation().PortReleased();
}

int TChannelComm::IsCommentStart(const char* text) const {
  if (link.DriverType() == 3) return text[0] == '/' && text[1] == '*';
  return text[0] == '!';
}

int TChannelComm::IsCommentEnd(const char* text, int pos) const {
  if (link.DriverType() == 3) return pos > 0 && text[pos - 1] == '*' && text[pos] == '/';
  return text[pos] == '!' || text[pos] == ';';
}

int TChannelComm::IsCommentLine(const char* line) const {
  while (*line == ' ' || *line == '\t') ++line;
  return IsCommentStart(line);
}

// ---------------------------------------------------------- link events

void TChannelComm::LinkPortStateChanged() { PortOf(parts).UpdatePortStateDisplay(); }

void TChannelComm::LinkLoginStarts(int flag) {
  // A new login cancels a release waiting for the prompt.
  StateOf(parts).fTrm &= ~(TrmReleaseDeferred | TrmReleaseAtPrompt);
  if (!flag) ViewOf(parts).ReplyBoundary();
}

// True tells the link to wait. Only promptState 2 lets the release go ahead at once; otherwise it
// is marked deferred, and a new login drops that mark.
bool TChannelComm::LinkReleaseWaits() {
  TChannelState& s = StateOf(parts);
  if (s.promptState == 2) return false;
  s.fTrm |= TrmReleaseDeferred;
  return true;
}
