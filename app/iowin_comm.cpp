// The channel window's side of its communication: the port events of the
// login engine and the window's own part of the target driver. The
// communication itself is the channel's TChannelComm.
#include <stdio.h>
#include <string.h>

#include "iowin.h"
#include "modpath.h"
#include "protocol.h"
#include "quiskwin.h"

std::string NamingModuleDirectory() { return ModuleFolder(Nc.nc); }

// --------------------------------------------------------------- the window

void TIOWin::BindChannelSlot() {
  // The slot is negative until it has been allocated and the naming module may lack this entry, so
  // in either case the channel is left unbound.
  if (LocalDataSlot >= 0 && Nc.SetHandleToLocalData) Nc.SetHandleToLocalData(channel, LocalDataSlot, (DWORD)this);
}

// Activates this MDI child before setting the focus. SendMessageA returns only after the client
// has handled the activation, so the focus goes to the input pane last.
void TIOWin::FocusInput() {
  if (!hWnd) return;
  HWND client = ::GetParent(hWnd);
  if (client) SendMessageA(client, WM_MDIACTIVATE, (WPARAM)hWnd, 0);
  if (input && input->Handle()) ::SetFocus(input->Handle());
}

// Cases that return have settled the port state themselves; a failed or aborted open breaks out to
// the shared reset at the end. An unknown code changes nothing.
void TIOWin::OnPortEvent(int code) {
  char text[120];
  switch (code) {
    case PE_OPENPORT:
    case PE_RE_OPENPORT:
      // Reopens only when ClosePort answers nonzero; otherwise the send mode stays as it was.
      if (ClosePort(0)) {
        OpenPort(nullptr, OpenAsync);
        sendMode = LinkRecord().initialMode;
        ModeToInputPane();
        ShowDiagnostics(0);
      }
      return;
    case PE_PORT_CLOSED:
      if (!loggedIn && Nc.LoginAbort) Nc.LoginAbort(channel);
      wsprintfA(text, "Connection to host lost in channel #%d!", number);
      host.StatusMessage(text);
      comm.CloseComm(1, 1);
      // Unlike the reset at the end, this leaves CHS_CLOSING and CHS_CLOSE_FAILED as they are.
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
      comm.SetCommState(TChannelComm::CommOpen);
      comm.SetPortReleased();
      UpdatePortStateDisplay();
      QvSeam("frame command states");
      sendMode = LinkRecord().initialMode;
      ModeToInputPane();
      ShowDiagnostics(0);
      return;
    case PE_OPEN_FAILED:
      if (Nc.CAOpenFinished) Nc.CAOpenFinished(channel, PE_OPEN_FAILED);
      comm.AddDiagnostics(TChannelComm::DiagComm);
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
  comm.SetCommState(TChannelComm::CommStarted);
  SetPortState(PORT_CLOSED);
  UpdatePortStateDisplay();
  QvSeam("frame command states");
}

// ----------------------------------------------------------- target driver

int TIOWin::ReloadTargetDriver() {
  if (!channelLink.IsLoaded()) return OpenPort(nullptr, 0);
  // The state is kept across the driver change and put back only if the new driver loads; on
  // failure the answer is 0.
  int state = GetPortState();
  channelLink.Unload();
  if (!comm.LoadChannelTarget()) return 0;
  SetPortState(state);
  return 1;
}

void TIOWin::OnUserLoggedOff() {
  const char* user = channelLink.MarkLoggedOff();
  char text[200];
  if (user && *user)
    _snprintf(text, sizeof text, "## User %s logged off", user);
  else
    lstrcpyA(text, "## User logged off");
  // _snprintf writes no terminator when the text fills the buffer. The fixed words take 19
  // characters, so a name of 181 makes exactly 200 and loses its last character here.
  text[sizeof text - 1] = 0;
  WriteLocalLine(text);
}
