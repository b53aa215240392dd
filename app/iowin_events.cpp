// The channel window's reactions: window messages (port and login events),
// timers, commands, the close question, opening and closing the port,
// switching between the nodes of a two-node element, the diagnostics and
// the port state display.
#include <stdio.h>
#include <string.h>

#include <string>

#include "chancmds.h"
#include "gatekeep.h"
#include "iowin.h"
#include "xmodem.h"
#include "msgdlg.h"
#include "prefs.h"
#include "protocol.h"
#include "pxtrace.h"
#include "quiskwin.h"
#include "targetlib.h"

namespace {


// Routes a channel window's messages, timers and commands to its port, panes and dialogs, and
// takes the port through opening, closing and node changes. Timer posts a read command that
// Command turns into Receive, so reading is driven from the message queue. The port operations
// share the CHS_ bits in stateFlags, which tell a timer tick or a second close request what is
// under way. A close that cannot finish sets CHS_CLOSE_WHEN_CLOSED, and a later successful
// ClosePort then asks for the window or frame to close again. Diagnose picks one problem at a time
// for ShowDiagnostics to report.
const char* const kPortTexts[7] = {"Port closed", "X-modem", "Port opened", "Released", "Connected", "Trying ...",
                                   ""};

// Nodes 1 to 3 have names; 0 and numbers outside the table give an empty string, so the result can
// go straight into a %s.
const char* NodeName(int node) {
  static const char* const kNames[4] = {"", "active node", "node A", "node B"};
  return node >= 0 && node < 4 ? kNames[node] : "";
}

// The program-wide flag: a window's non-client area is active.
int NonClientActive = 0;

}  // namespace

// States outside 0 to 6 give an empty text rather than null, the same as state 6 itself.
const char* PortStateText(int state) { return state >= 0 && state < 7 ? kPortTexts[state] : ""; }

// ------------------------------------------------------------- messages

int TIOWin::Other(TMsg& msg) {
  switch (msg.message) {
    case WM_CAPTURECHANGED:
      // Losing the mouse capture in the middle of a drag ends the drag; without a drag the base
      // class gets the message.
      if (dragging) {
        EndDrag();
        return 1;
      }
      break;
    case WM_FONTCHANGE:
      if (msg.wParam) {
        BuildFont();
        if (output) output->Invalidate();
        if (input) input->Invalidate();
        QvSeam("font to command-file windows");
      }
      return 1;
    case WM_NCACTIVATE:
      // The flag is only noted here; the message must still reach the base class, whose result is
      // returned.
      NonClientActive = (int)msg.wParam;
      break;
    case WM_PROTOCOL_EVENT:
      OnPortEvent((int)msg.wParam);
      return 1;
    case WM_LOGIN_EVENT:
      OnLoginEvent((int)msg.wParam, (int)msg.lParam);
      return 1;
    case QV_WM_LINESIZE:
      QvSeam("pane display option");
      return 1;
    case 1541:
      if (msg.wParam) {
        BuildColours();
        if (output) output->Invalidate();
        if (input) input->Invalidate();
        QvSeam("colours to command-file windows");
      }
      return 1;
  }
  return TMdiWin::Other(msg);
}

void TIOWin::OnLoginEvent(int code, int step) {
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
  // This check guards the index into kTexts, so a new event code needs both a table entry and a
  // wider range here.
  if (code < LOGIN_START || code > LOGOUT_ABORTED) return;
  char text[64];
  // Texts without %d ignore the step argument. The longest result, "Logout progress, step " with
  // an 11-character number, takes 33 characters of the 64.
  wsprintfA(text, kTexts[code], step);
  // loggedIn falls as soon as a login or logout starts and rises again only when a login has
  // stopped normally. A failed login therefore leaves it at 0.
  if (code == LOGIN_START || code == LOGOUT_START || code == LOGOUT_STOP) loggedIn = 0;
  if (code == LOGIN_STOP) loggedIn = 1;
  TPxTrace::instance().Log(QV_TRACE_INFO, "#%d: %s", number, text);
  QvSeam("login event to DDE items and automation clients");
  if (code == LOGIN_STOP && GetPortState() == PORT_CONNECTED) QvSeam("initialisation complete to automation clients");
}

int TIOWin::Timer(int id) {
  // Ticks that arrive while the port is not open are reported as unhandled, so neither reading nor
  // the idle count goes on then.
  if (!(stateFlags & CHS_PORT_OPEN)) return 0;
  switch (id) {
    case 32:
      // Reading is posted as a command instead of done here, so the checks under CmChanRead decide
      // when it runs.
      PostCmd(CmChanRead);
      return 1;
    case 33:
      ++idleSeconds;
      TransmissionTick();
      if (xmodemDlg) engine.xmodem.Tick();
      QvSeam("DDE advise poll");
      QvSeam("daily-log check");
      // Equality makes this happen once as the count passes 300, not on each later tick.
      if (idleSeconds == 300) QvSeam("flush output log");
      return 1;
    case 34:
      ::KillTimer(hWnd, 34);
      // Windows timers repeat until killed, so the KillTimer above makes this one fire a single
      // time.
      QvSeam("macro wait timeout");
      return 1;
    case 48:
      QvSeam("documentation look-up");
      return 1;
    case 50:
      QvSeam("VT100 blink");
      return 1;
  }
  return 0;
}

void TIOWin::WriteLocalLine(const char* text) {
  TPxTrace::instance().Log(QV_TRACE_INFO, "#%d: %s", number, text);
  ShowMessage(text);
}

// Returns 1 for a command handled here. Cases that break, such as the scheduler command, go on to
// the base class, and pane commands return the pane's own result or 0 without a pane.
int TIOWin::Command(int id, unsigned notifyCode) {
  switch (id) {
    case CmChanRead:
      // Value 8: a modal question of the channel is open (0x100 is the
      // armed automatic release, which must not stop reading).
      if (!(fTrm & TrmModalQuestion) && !dragging) Receive();
      return 1;
    case CmChanQueueDisplay:
      RefreshQueueIndicator();
      return 1;
    case CmChanBrowserError:
      QvSeam("documentation browser error");
      return 1;
    case CmChanProperties:
      if (host.DialogOwner()) {
        ActivateSelf();
        // notifyCode travels along because ShowDiagnostics puts the wanted properties page into
        // the high word of the WM_COMMAND it posts.
        host.PostFrameCommand(CmChanProperties, notifyCode);
      }
      return 1;
    case CmChanConnect:
      channelLink.Connect(nullptr, nullptr, 512);
      return 1;
    case CmChanIdmConnect:
      channelLink.Connect(nullptr, nullptr, 0);
      return 1;
    case CmChanRelease:
    case CmChanIdmRelease:
      channelLink.ReleaseNow(0);
      return 1;
    case CmChanBreak:
    case CmChanIdmBreak:
      channelLink.Break();
      return 1;
    case CmChanScheduler:
      QvSeam("scheduler channel command");
      break;
    case CmChanInputWindow:
      QvSeam("F10 channel switch");
      [[fallthrough]];  // without the switch the input pane takes the focus
    case CmChanIdmInput:
      ActivateSelf();
      // ActivateSelf has to come first: it uses SendMessage, so the window is already active when
      // the focus moves to the pane.
      if (input && input->Handle()) ::SetFocus(input->Handle());
      return 1;
    case CmChanOutputWindow:
    case CmChanIdmOutput:
      ActivateSelf();
      if (output && output->Handle()) ::SetFocus(output->Handle());
      return 1;
    case 397:
    case 398:
    case 461:
      return input ? input->Command(id, notifyCode) : 0;
    case CmChanIdmCacls:
    case CmChanIdmCatii:
      // The input window's clock commands: sent unless the channel is locked.
      if (input && !IsLocked()) {
        if (id == CmChanIdmCacls)
          input->InsertCaclsCommand(SendKindMacro);
        else
          input->InsertCatiiCommand(SendKindMacro);
      }
      return 1;
    case CmChanTransmitDlgSize:
      ToggleTransmitDlgSize();
      return 1;
    case TCmdWin::CmSendCtrlE:
    case TCmdWin::CmSendCtrlZ:
    case CmChanCtrlF10:
    case CmChanAltF10: {
      TViewWin* pane = GetActivePane();
      return pane ? pane->Command(id, notifyCode) : 0;
    }
    case CmChanShowTransmitDlg:
      QvSeam("transmission control dialog shown");
      return 1;
  }
  return TMdiWin::Command(id, notifyCode);
}

// ------------------------------------------------------------- closing

void TIOWin::ActivateSelf() {
  // MDI activation is requested from the parent, the MDI client, with this window's handle as the
  // argument.
  if (hWnd && ::GetParent(hWnd)) SendMessageA(::GetParent(hWnd), WM_MDIACTIVATE, (WPARAM)hWnd, 0);
}

void TIOWin::PostClose(int ask) {
  // The flag is inverted: ask 0 makes QueryEnd skip its question. Posting WM_CLOSE lets the
  // current handler finish before the window goes.
  closeWithoutAsking = ask ? 0 : 1;
  if (hWnd) PostMsg(WM_CLOSE);
}

void TIOWin::PostCloseQuietly() {
  closeWithoutAsking = 1;
  closeQuietly = 1;
  if (hWnd) PostMsg(WM_CLOSE);
}

// Returns 1 when the window may go and 0 when it must stay, either because the user declined or
// because the port could not be closed yet. The question is asked only for a connected, visible
// window while the program itself is not ending.
int TIOWin::QueryEnd(int ending) {
  int programEnding = ending || host.IsClosing();
  if (transmissionState) QvSeam("pause transmission for close");
  if (!programEnding && !closeWithoutAsking && IsConnected() && hWnd && IsWindowVisible(hWnd)) {
    char title[60];
    wsprintfA(title, "Tellarc - Close channel #%d", number);
    const char* question = IsLocked() ? "This channel is locked. Do you still want to close this channel?"
                                      : "Do you want to close this channel?";
    if (ShowMsgDlg("DELBUTDLG", hWnd, 3874, title, 6, "%s", question) != 6) return 0;
  }
  QvSeam("ask automation clients");
  // Remembered before the port is closed, so that the WM_CLOSE posted after a delayed close does
  // not ask the user again.
  closeWithoutAsking = 1;
  // A second try after a failed close aborts the login that holds it.
  if (!ClosePort((stateFlags & CHS_CLOSE_FAILED) != 0)) {
    stateFlags |= CHS_CLOSE_WHEN_CLOSED;
    return 0;
  }
  ShutDown(1);
  return 1;
}

// Closes the port without a question or a shutdown. On failure it leaves the same mark as
// QueryEnd, so the window closes once the port does.
int TIOWin::QueryEndPort() {
  if (ClosePort(0)) return 1;
  stateFlags |= CHS_CLOSE_WHEN_CLOSED;
  return 0;
}

// ---------------------------------------------------------- port operations

int TIOWin::OpenPort(const char* address, unsigned flags) {
  // An asynchronous opening is still running; starting a second one would disturb its state.
  if (stateFlags & CHS_OPENING) return 0;
  // The interface is started, then the target loaded, then the port opened. Each step needs a
  // nonzero CommState, and a failed start is recorded as a communication diagnostic for Diagnose
  // to find.
  if (comm.CommState() == 0 && !comm.StartCommInterface()) comm.AddDiagnostics(TChannelComm::DiagComm);
  if (comm.CommState() != 0 && !channelLink.IsLoaded()) comm.LoadChannelTarget();
  // Cleared before the attempt, so a failed open leaves the port marked as closed.
  stateFlags &= ~(unsigned)CHS_PORT_OPEN;
  if (comm.CommState() != 0 && comm.OpenComm(address, flags)) {
    // CommState 2 means the port is open at once; 3 means the opening goes on, which sets
    // CHS_OPENING and shows the connecting state.
    if (comm.CommState() == 2) {
      stateFlags |= CHS_PORT_OPEN;
      comm.ReloadSwitchText();
    }
    if (comm.CommState() == 2) {
      comm.SetPortReleased();
      if (loggedIn) QvSeam("initialisation complete to automation clients");
    } else if (comm.CommState() == 3) {
      stateFlags |= CHS_OPENING;
      SetPortState(PORT_CONNECTING);
    }
  }
  UpdatePortStateDisplay();
  QvSeam("frame command states");
  UpdateTitle();
  // The channel file is written only while no diagnostic is recorded.
  if (!comm.DiagnosticFlags()) comm.SaveChannelFile(2);
  // With OpenAsync an opening still in progress counts as success. Without it, CommState 3 returns
  // 0.
  if (flags & OpenAsync) return (stateFlags & (CHS_PORT_OPEN | CHS_OPENING)) != 0;
  return (stateFlags & CHS_PORT_OPEN) != 0;
}

int TIOWin::ClosePort(int abort) {
  // CHS_CLOSING is set only around CloseComm, so this is a second request arriving while the first
  // still runs. It aborts the login and reports failure; the outer call finishes the closing.
  if (stateFlags & CHS_CLOSING) {
    if (Nc.LoginAbort) Nc.LoginAbort(channel);
    return 0;
  }
  // Nothing open or opening counts as closed, which lets QueryEnd pass on its second run.
  if (!(stateFlags & (CHS_PORT_OPEN | CHS_OPENING))) return 1;
  HCURSOR old = SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
  QvSeam("clear queue");
  fTrm = 0;
  loggedIn = 0;
  stateFlags |= CHS_CLOSING;
  int ok = comm.CloseComm(abort, 1);
  stateFlags &= ~(unsigned)CHS_CLOSING;
  SetCursor(old);
  if (!ok) {
    // The port bits stay set, and this one makes the next QueryEnd call ClosePort with abort 1.
    stateFlags |= CHS_CLOSE_FAILED;
    return 0;
  }
  stateFlags &= ~(unsigned)(CHS_PORT_OPEN | CHS_OPENING | CHS_CLOSING | CHS_CLOSE_FAILED);
  // The mode is reset before ModeToInputPane so that the pane is given the new value.
  sendMode = ModeBuffered;
  ModeToInputPane();
  UpdatePortStateDisplay();
  if (TitleKind() == ChannelAppearanceSettings::TitleConfiguration) UpdateTitle();
  QvSeam("frame command states");
  // An earlier close request was waiting for this. If the program is ending the whole frame is
  // closed, otherwise just this window.
  if (stateFlags & CHS_CLOSE_WHEN_CLOSED) {
    if (host.IsClosing())
      host.CloseFrame();
    else if (hWnd)
      PostMsg(WM_CLOSE);
  }
  return 1;
}

// Unlike ClosePort it leaves fTrm alone, because SwitchNodeConnection has just set TrmWaitPrmpt
// there. It also keeps the send mode and does not act on a waiting window close.
int TIOWin::ClosePortForNodeSwitch(int abort) {
  if (!(stateFlags & (CHS_PORT_OPEN | CHS_OPENING))) return 1;
  loggedIn = 0;
  stateFlags |= CHS_CLOSING;
  int ok = comm.CloseComm(abort, 0);
  stateFlags &= ~(unsigned)CHS_CLOSING;
  if (!ok) {
    stateFlags |= CHS_CLOSE_FAILED;
    return 0;
  }
  stateFlags &= ~(unsigned)(CHS_PORT_OPEN | CHS_OPENING | CHS_CLOSE_FAILED);
  UpdatePortStateDisplay();
  return 1;
}

int TIOWin::ConnectToAddress(const char* address, unsigned flags) {
  if (stateFlags & CHS_PORT_OPEN) return 1;
  // Without an explicit address the link record must allow opening the port. A pending diagnosis
  // blocks both cases until ShowDiagnostics clears it.
  if (diagnosticsPending || (!address && !LinkRecord().openPort)) return 0;
  return OpenPort(address, flags);
}

// Going from node 2 to node 3 on an open port sets the prompt wait, closes the port, writes "##
// Disconnected from node A", selects node 3, writes "## Connecting to node B..." and opens again.
// If the node is already selected, only the title and focus are refreshed and the result is 1.
int TIOWin::SwitchNodeConnection(int node) {
  TPxTrace::instance().Log(QV_TRACE_INFO, "==> SwitchNodeConnection(); Switching to node %s", NodeName(node));
  NodeSelectionRecord record;
  // The property call may fill less than the whole record, or not exist at all; zeroing makes the
  // unfilled part read as empty.
  memset(&record, 0, sizeof record);
  unsigned got = Nc.GetChannelProp ? Nc.GetChannelProp(channel, &GUID_NC_TERMINAL_SETTINGS, 0, &record, sizeof record) : 0;
  // Forces a terminator into both names, whatever was filled in.
  record.NodeA[sizeof record.NodeA - 1] = record.NodeB[sizeof record.NodeB - 1] = 0;
  // An answer shorter than 8 bytes counts as no selection, and then no switch is possible.
  int selected = got >= 8 ? (int)record.choice : 0;
  int possible = selected != 0;
  if (node == 2 && (got < sizeof record || !record.NodeA[0])) possible = 0;
  if (node == 3 && (got < sizeof record || !record.NodeB[0])) possible = 0;
  if (!possible) {
    TPxTrace::instance().Log(QV_TRACE_INFO, "<== SwitchNodeConnection(); Done");
    return channelLink.DriverType() == 7 ? 0 : 1;
  }
  int result = 1;
  if (selected != node) {
    fTrm |= TrmWaitPrmpt;  // the next line waits for the new node's prompt
    // Noted before closing, since a successful close clears CHS_PORT_OPEN.
    int wasOpen = (stateFlags & CHS_PORT_OPEN) != 0;
    ClosePortForNodeSwitch(0);
    char text[100];
    if (wasOpen) {
      wsprintfA(text, "## Disconnected from %s", NodeName(selected));
      WriteLocalLine(text);
    }
    TPxTrace::instance().Log(QV_TRACE_INFO, "=== SwitchNodeConnection(); Old node closed; Opening new node...");
    SetNode(node);
    wsprintfA(text, "## Connecting to %s...", NodeName(node));
    WriteLocalLine(text);
    result = OpenPort(nullptr, 0);
  }
  UpdateTitle();
  if (input && input->Handle()) ::SetFocus(input->Handle());
  TPxTrace::instance().Log(QV_TRACE_INFO, "<== SwitchNodeConnection(); Done");
  return result;
}

// ------------------------------------------------------------ diagnostics

int TIOWin::Diagnose(char* text) {
  // The caller's buffer must hold 2048 characters, the limit given to lstrcpynA. The result is the
  // one diagnostic flag described, or 0; communication problems come before target problems.
  text[0] = 0;
  unsigned diagnostics = comm.DiagnosticFlags();
  if (!diagnostics) {
    comm.SaveChannelFile(2);
    lstrcpyA(text, "No errors found");
    QvSeam("reload changed common traffic setup");
    return 0;
  }
  if (diagnostics & TChannelComm::DiagComm) {
    char error[1024] = "";
    // Either a nonzero result or a filled text counts as an error; without a text a general
    // wording is used.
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
    QvSeam("documentation browser error text");
  }
  return 0;
}

int TIOWin::ShowDiagnostics(int always) {
  char text[2100];
  int failure = Diagnose(text);
  int frameVisible = host.IsFrameVisible();
  // The dialog needs a visible frame, the setting in the link record, and a failure or the always
  // request. Otherwise a failure goes to the status line at most.
  if (!frameVisible || !LinkRecord().showDiagnostics || (!failure && !always)) {
    diagnosticsPending = 0;
    if (failure && frameVisible) host.TimedStatus(text, 5000);
  } else {
    char title[60];
    wsprintfA(title, "Tellarc - Channel diagnostics #%d", number);
    // Diagnose writes up to 2047 characters and this adds 41, so with the terminator 2089 of the
    // 2100 bytes are used.
    if (failure) strcat(text, "\n\nPress OK to activate channel properties");
    int answer = ShowMsgDlg("DIAGNOSDLG", host.FrameWindow(), 3875, title, IDOK, "%s", text);
    if (answer == IDOK && failure) {
      // Each kind of failure leads to its own properties page: 4 for communication, 5 for the
      // target, 8 for the rest.
      int page = failure == TChannelComm::DiagComm ? 4 : failure == TChannelComm::DiagTarget ? 5 : 8;
      ActivateSelf();
      PostMsg(WM_COMMAND, MAKEWPARAM(CmChanProperties, page), 0);
      diagnosticsPending = 1;
    }
  }
  // Only the reported flag is cleared, so another recorded problem comes up at the next call.
  if (failure) comm.ClearDiagnostics((unsigned)failure);
  return 1;
}

void TIOWin::UpdatePortStateDisplay() {
  int state = GetPortState();
  // Repeated calls with an unchanged state stop here, so the frame and plug-ins hear of real
  // changes only.
  if (state == lastPortState) return;
  lastPortState = state;
  QvSeam("DDE status item");
  QvSeam("automation connection event");
  host.ShowChannelState(state);
  host.NotifyPlugins(6, (unsigned)state);
}
