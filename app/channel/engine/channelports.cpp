/*
 * Opens, closes and switches one channel's host port, keeping the state flags, the link's port
 * state, the send mode and the display in step. OpenPort starts the interface, loads the driver
 * and opens the port; a synchronous open is settled there, an asynchronous one in OnPortEvent.
 * Failures gather as bits in the communication object, which Diagnose turns into text and
 * ShowDiagnostics shows and clears. CHS_OPENING and CHS_CLOSING guard against nested calls, so
 * they must be set before the engine is called.
 */
#include "channelports.h"

#include <stdio.h>
#include <string.h>

#include "channelhost.h"
#include "channelportview.h"
#include "channelstate.h"
#include "chanrec.h"
#include "chanrefs.h"
#include "gatekeep.h"
#include "protocol.h"
#include "pxtrace.h"
#include "trmflags.h"

namespace {

const char* NodeName(int node) {
  static const char* const kNames[4] = {"", "active node", "node A", "node B"};
  return node >= 0 && node < 4 ? kNames[node] : "";
}

// The property pages the diagnostics open: communication, target, browser.
enum { PageComm = 4, PageTarget = 5, PageBrowser = 8 };

}  // namespace

TChannelPortOps::TChannelPortOps(HCHANNEL chan, TEngineParts& engineParts, TChannelLink& channelLink,
                                 TChannelComm& channelComm)
    : channel(chan), parts(engineParts), link(channelLink), comm(channelComm) {}

int TChannelPortOps::InitialMode() const {
  const TChannelSettings* settings = parts.settings;
  return settings && settings->link ? settings->link->initialMode : TChannelState::ModeBuffered;
}

void TChannelPortOps::WriteLocalLine(const char* text) {
  if (parts.lines) parts.lines->WriteLocalLine(text);
}

// ----------------------------------------------------------- port operations

int TChannelPortOps::OpenPort(const char* address, unsigned flags) {
  TChannelState& s = State();
  if (s.stateFlags & CHS_OPENING) return 0;
  // A failed start is only noted. The steps below test the state themselves, and the display,
  // commands and title are still brought up to date.
  if (comm.CommState() == 0 && !comm.StartCommInterface()) comm.AddDiagnostics(TChannelComm::DiagComm);
  // A failed load does not stop the open; its diagnostic bit stays for ShowDiagnostics.
  if (comm.CommState() != 0 && !link.IsLoaded()) comm.LoadChannelTarget();
  s.stateFlags &= ~(unsigned)CHS_PORT_OPEN;
  if (comm.CommState() != 0 && comm.OpenComm(address, flags)) {
    if (comm.CommState() == TChannelComm::CommOpen) {
      s.stateFlags |= CHS_PORT_OPEN;
      comm.File().ReloadSwitchText();
      comm.SetPortReleased();
      // Reported here when a login already stands; when the login ends after the open,
      // OnLoginEvent reports it.
      if (loggedIn) Host().Automation().InitialisationComplete();
    } else if (comm.CommState() == TChannelComm::CommOpening) {
      // OpenComm cleared this flag before it returned, but the opening goes on until its port
      // event arrives.
      s.stateFlags |= CHS_OPENING;
      link.SetPortState(PORT_CONNECTING);
    }
  }
  UpdatePortStateDisplay();
  Host().RefreshCommandStates();
  View().UpdateTitle();
  if (!comm.DiagnosticFlags()) comm.File().SaveChannelFile(2);
  // An asynchronous caller takes an opening under way as success; a synchronous one needs the open
  // port.
  if (flags & OpenAsync) return (s.stateFlags & (CHS_PORT_OPEN | CHS_OPENING)) != 0;
  return (s.stateFlags & CHS_PORT_OPEN) != 0;
}

int TChannelPortOps::ClosePort(int abort) {
  TChannelState& s = State();
  // A call made while a close is still running aborts the login engine's work and answers "not
  // closed" instead of closing twice.
  if (s.stateFlags & CHS_CLOSING) {
    if (Nc.LoginAbort) Nc.LoginAbort(channel);
    return 0;
  }
  if (!(s.stateFlags & (CHS_PORT_OPEN | CHS_OPENING))) return 1;
  View().WaitCursor(1);
  // The queue, the transmission flags and the login state are reset before the close is tried, so
  // they stay reset even if it fails.
  SenderOf(parts).ClearQueue(1);
  s.fTrm = 0;
  loggedIn = 0;
  s.loginRunning = s.loginPrompt = 0;
  s.stateFlags |= CHS_CLOSING;
  int ok = comm.CloseComm(abort, 1);
  s.stateFlags &= ~(unsigned)CHS_CLOSING;
  View().WaitCursor(0);
  if (!ok) {
    // The open flags stay set, so the port still counts as open and a later call tries again.
    s.stateFlags |= CHS_CLOSE_FAILED;
    return 0;
  }
  s.stateFlags &= ~(unsigned)(CHS_PORT_OPEN | CHS_OPENING | CHS_CLOSING | CHS_CLOSE_FAILED);
  s.sendMode = TChannelState::ModeBuffered;
  View().ModeToInputPane();
  UpdatePortStateDisplay();
  const TChannelSettings* settings = parts.settings;
  if (settings && settings->appearance &&
      settings->appearance->titleSource == ChannelAppearanceSettings::TitleConfiguration)
    View().UpdateTitle();
  Host().RefreshCommandStates();
  // QueryEndPort left this wish when the port could not be closed at once. It is carried out now,
  // for the whole frame if the program is ending and otherwise for this channel alone.
  if (s.stateFlags & CHS_CLOSE_WHEN_CLOSED) {
    if (Host().IsClosing())
      Host().CloseFrame();
    else
      View().CloseLater();
  }
  return 1;
}

// Keeps what ClosePort throws away: the send queue, the send mode and the fTrm bits.
// SwitchNodeConnection sets TrmWaitPrmpt just before this call, and ClosePort would wipe it. The
// notify argument is 0, so the transmit dialogs are not told of the close.
int TChannelPortOps::ClosePortForNodeSwitch(int abort) {
  TChannelState& s = State();
  if (!(s.stateFlags & (CHS_PORT_OPEN | CHS_OPENING))) return 1;
  loggedIn = 0;
  s.loginRunning = s.loginPrompt = 0;
  s.stateFlags |= CHS_CLOSING;
  int ok = comm.CloseComm(abort, 0);
  s.stateFlags &= ~(unsigned)CHS_CLOSING;
  if (!ok) {
    s.stateFlags |= CHS_CLOSE_FAILED;
    return 0;
  }
  s.stateFlags &= ~(unsigned)(CHS_PORT_OPEN | CHS_OPENING | CHS_CLOSE_FAILED);
  UpdatePortStateDisplay();
  return 1;
}

int TChannelPortOps::ConnectToAddress(const char* address, unsigned flags) {
  if (State().stateFlags & CHS_PORT_OPEN) return 1;
  const TChannelSettings* settings = parts.settings;
  int openWithWindow = settings && settings->link ? settings->link->openPort : 0;
  // An address given by the caller opens the port whatever the settings say; without one the
  // openPort setting decides. Nothing is opened while diagnosticsPending is set, which means the
  // user was sent to the properties to mend an error.
  if (diagnosticsPending || (!address && !openWithWindow)) return 0;
  return OpenPort(address, flags);
}

// 0 asks the caller to wait; the flag lets a later successful ClosePort finish the closing.
int TChannelPortOps::QueryEndPort() {
  if (ClosePort(0)) return 1;
  State().stateFlags |= CHS_CLOSE_WHEN_CLOSED;
  return 0;
}

int TChannelPortOps::SwitchNodeConnection(int node) {
  TPxTrace& trace = TPxTrace::instance();
  trace.Log(QV_TRACE_INFO, "==> SwitchNodeConnection(); Switching to node %s", NodeName(node));
  NodeSelectionRecord record;
  memset(&record, 0, sizeof record);
  unsigned got = Nc.GetChannelProp ? Nc.GetChannelProp(channel, &GUID_NC_TERMINAL_SETTINGS, 0, &record, sizeof record) : 0;
  record.NodeA[sizeof record.NodeA - 1] = record.NodeB[sizeof record.NodeB - 1] = 0;
  // An answer shorter than 8 bytes counts as no selection. The node names further need the whole
  // record, so node 2 or 3 is possible only with a full answer and a non-empty name.
  int selected = got >= 8 ? (int)record.choice : 0;
  int possible = selected != 0;
  if (node == 2 && (got < sizeof record || !record.NodeA[0])) possible = 0;
  if (node == 3 && (got < sizeof record || !record.NodeB[0])) possible = 0;
  if (!possible) {
    trace.Log(QV_TRACE_INFO, "<== SwitchNodeConnection(); Done");
    // For driver type 7 an impossible switch is a failure; for other types it counts as done and
    // the current connection stays.
    return link.DriverType() == 7 ? 0 : 1;
  }
  int result = 1;
  // If the node is already selected, the connection is left alone and only the title and focus are
  // refreshed.
  if (selected != node) {
    TChannelState& s = State();
    s.fTrm |= TrmWaitPrmpt;  // the next line waits for the new node's prompt
    int wasOpen = (s.stateFlags & CHS_PORT_OPEN) != 0;
    ClosePortForNodeSwitch(0);
    char text[100];
    if (wasOpen) {
      wsprintfA(text, "## Disconnected from %s", NodeName(selected));
      WriteLocalLine(text);
    }
    trace.Log(QV_TRACE_INFO, "=== SwitchNodeConnection(); Old node closed; Opening new node...");
    // The new node must be stored between the close and the open, since OpenPort is given no
    // address that would name it.
    SetNodeSelection(channel, node);
    wsprintfA(text, "## Connecting to %s...", NodeName(node));
    WriteLocalLine(text);
    result = OpenPort(nullptr, 0);
  }
  View().UpdateTitle();
  View().FocusInputPane();
  trace.Log(QV_TRACE_INFO, "<== SwitchNodeConnection(); Done");
  return result;
}

int TChannelPortOps::ReloadTargetDriver() {
  // Without a driver this opens the port as well, as OpenPort loads the driver on its way.
  if (!link.IsLoaded()) return OpenPort(nullptr, 0);
  int state = link.PortState();
  link.Unload();
  if (!comm.LoadChannelTarget()) return 0;
  // Restored last because LoadChannelTarget may itself have reported the port as released.
  link.SetPortState(state);
  return 1;
}

// --------------------------------------------------------------- diagnostics

int TChannelPortOps::Diagnose(char* text) {
  // Reports one cause per call, communication first, then target, then browser. ShowDiagnostics
  // clears just that bit, so with bits 1 and 4 set and both having a text, the first call gives 1
  // and the next gives 4. The caller's buffer must hold 2048 characters.
  text[0] = 0;
  unsigned diagnostics = comm.DiagnosticFlags();
  if (!diagnostics) {
    comm.File().SaveChannelFile(2);
    // Nothing marks the common traffic setup changed yet, so nothing is
    // reloaded here.
    lstrcpyA(text, "No errors found");
    return 0;
  }
  if (diagnostics & TChannelComm::DiagComm) {
    char error[1024] = "";
    // Either sign is enough: a code without a text gets the general message, and a text counts
    // without a code.
    if (comm.GetCommError(error, sizeof error) || error[0]) {
      lstrcpynA(text, error[0] ? error : "Communication error", 2048);
      return TChannelComm::DiagComm;
    }
  }
  if (diagnostics & TChannelComm::DiagTarget) {
    char problem[1024] = "";
    if (comm.DescribeTargetProblem(problem)) {
      lstrcpynA(text, problem, 2048);
      return TChannelComm::DiagTarget;
    }
  }
  if (diagnostics & TChannelComm::DiagBrowser) {
    if (Host().DocLink().BrowserError(text, 2048)) return TChannelComm::DiagBrowser;
  }
  return 0;
}

int TChannelPortOps::ShowDiagnostics(int always) {
  // Diagnose fills at most 2048 bytes with the null, and the sentence appended below adds 41
  // characters, 2089 in all.
  char text[2100];
  int failure = Diagnose(text);
  TChannelHost& host = Host();
  int frameVisible = host.IsFrameVisible();
  const TChannelSettings* settings = parts.settings;
  int showDialog = settings && settings->link ? settings->link->showDiagnostics : 0;
  // The dialog needs a visible frame, the setting, and a failure unless always is set. Otherwise a
  // failure goes to the status bar for 5000 ms, if the frame is visible.
  if (!frameVisible || !showDialog || (!failure && !always)) {
    diagnosticsPending = 0;
    if (failure && frameVisible) host.TimedStatus(text, 5000);
  } else {
    char title[60];
    wsprintfA(title, "Tellarc - Channel diagnostics #%d", parts.number);
    if (failure) strcat(text, "\n\nPress OK to activate channel properties");
    int answer = View().AskDiagnostics(title, text);
    if (answer == IDOK && failure) {
      int page = failure == TChannelComm::DiagComm ? PageComm : failure == TChannelComm::DiagTarget ? PageTarget : PageBrowser;
      View().ShowPropertiesLater(page);
      diagnosticsPending = 1;
    }
  }
  if (failure) comm.ClearDiagnostics((unsigned)failure);
  return 1;
}

// ---------------------------------------------------------------- the port

void TChannelPortOps::UpdatePortStateDisplay() {
  int state = link.PortState();
  // Several paths call this after touching the port; the comparison makes DDE, automation and the
  // plug-ins hear of a change once.
  if (state == lastPortState) return;
  lastPortState = state;
  Host().Dde().StatusItem(state);
  Host().Automation().ConnectionEvent(state);
  Host().ShowChannelState(state);
  Host().NotifyPlugins(6, (unsigned)state);
  // Connect, Release, Break, Send and Transmit follow the port state.
  Host().RefreshCommandStates();
}

int TChannelPortOps::OpenPortForSend() {
  int opened = OpenPort(nullptr, 0);
  ShowDiagnostics(0);
  return opened;
}

int TChannelPortOps::IsConnected() const {
  return comm.CommState() == TChannelComm::CommOpen && link.PortState() != PORT_CLOSED;
}

int TChannelPortOps::HasWindow() const { return View().HasWindow(); }

void TChannelPortOps::AbortOpen() { comm.AbortOpenComm(1); }

const char* TChannelPortOps::SetupPromptText() const { return comm.File().SwitchText(); }

// -------------------------------------------------------------------- events

void TChannelPortOps::OnPortEvent(int code) {
  TChannelState& s = State();
  char text[120];
  switch (code) {
    case PE_OPENPORT:
    case PE_RE_OPENPORT:
      // The new open is tried only after a successful close. ClosePort has put the send mode to
      // buffered, so the configured mode is set again afterwards.
      if (ClosePort(0)) {
        OpenPort(nullptr, OpenAsync);
        s.sendMode = InitialMode();
        View().ModeToInputPane();
        ShowDiagnostics(0);
      }
      return;
    case PE_PORT_CLOSED:
      if (!loggedIn && Nc.LoginAbort) Nc.LoginAbort(channel);
      wsprintfA(text, "Connection to host lost in channel #%d!", parts.number);
      Host().StatusMessage(text);
      // Forced, because the connection is already gone and a refusal by the engine must not keep
      // commState at open.
      comm.CloseComm(1, 1);
      s.stateFlags &= ~(unsigned)(CHS_PORT_OPEN | CHS_OPENING);
      link.SetPortState(PORT_CLOSED);
      UpdatePortStateDisplay();
      Host().RefreshCommandStates();
      WriteLocalLine("## Connection to host lost");
      return;
    case PE_OPEN_SUCCEEDED:
      if (Nc.CAOpenFinished) Nc.CAOpenFinished(channel, PE_OPEN_SUCCEEDED);
      Host().StatusMessage("");
      s.stateFlags &= ~(unsigned)CHS_OPENING;
      s.stateFlags |= CHS_PORT_OPEN;
      // OpenComm left the state at 3; IsConnected answers yes only at 2.
      comm.SetCommState(TChannelComm::CommOpen);
      comm.SetPortReleased();
      UpdatePortStateDisplay();
      Host().RefreshCommandStates();
      s.sendMode = InitialMode();
      View().ModeToInputPane();
      ShowDiagnostics(0);
      return;
    case PE_OPEN_FAILED:
      if (Nc.CAOpenFinished) Nc.CAOpenFinished(channel, PE_OPEN_FAILED);
      comm.AddDiagnostics(TChannelComm::DiagComm);
      ShowDiagnostics(0);
      EndOpen();
      return;
    case PE_OPEN_ABORTED:
      wsprintfA(text, "The user aborted the opening of communication port of channel #%d.", parts.number);
      Host().StatusMessage(text);
      if (Nc.CAOpenFinished) Nc.CAOpenFinished(channel, PE_OPEN_ABORTED);
      EndOpen();
      return;
  }
}

// The common end of failed and aborted openings. The state returns to started, not stopped, so the
// next OpenPort need not start the interface again.
void TChannelPortOps::EndOpen() {
  State().stateFlags &= ~(unsigned)(CHS_PORT_OPEN | CHS_OPENING | CHS_CLOSING | CHS_CLOSE_FAILED);
  comm.SetCommState(TChannelComm::CommStarted);
  link.SetPortState(PORT_CLOSED);
  UpdatePortStateDisplay();
  Host().RefreshCommandStates();
}

void TChannelPortOps::OnLoginEvent(int code, int step) {
  static const char* const kTexts[10] = {"",
                                         "Login started",
                                         "Login progress, step %d",
                                         "Login stopped",
                                         "Login failed",
                                         "Logout started",
                                         "Logout progress, step %d",
                                         "Logout stopped",
                                         "Logout failed",
                                         "Login aborted"};
  // The code indexes kTexts, so this test must come first, and a new code needs its text at the
  // matching place in the table.
  if (code < LOGIN_START || code > LOGOUT_ABORTED) return;
  char text[64];
  // Only the two progress texts use step; the others ignore the extra argument.
  wsprintfA(text, kTexts[code], step);
  if (code == LOGIN_START || code == LOGOUT_START || code == LOGOUT_STOP) loggedIn = 0;
  if (code == LOGIN_STOP) loggedIn = 1;
  if (code == LOGIN_START)
    State().loginRunning = 1;
  else if (code == LOGIN_STOP || code == LOGIN_FAILED || code == LOGOUT_ABORTED)
    State().loginRunning = 0;
  TPxTrace::instance().Log(QV_TRACE_INFO, "#%d: %s", parts.number, text);
  Host().Dde().LoginEvent(code, text);
  Host().Automation().LoginEvent(code, text);
  if (code == LOGIN_STOP && link.PortState() == PORT_CONNECTED) Host().Automation().InitialisationComplete();
}

void TChannelPortOps::OnUserLoggedOff() {
  const char* user = link.MarkLoggedOff();
  char text[200];
  if (user && *user)
    _snprintf(text, sizeof text, "## User %s logged off", user);
  else
    lstrcpyA(text, "## User logged off");
  // A long user name can fill the buffer, and _snprintf then writes no null.
  text[sizeof text - 1] = 0;
  WriteLocalLine(text);
}
