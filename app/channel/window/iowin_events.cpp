// The channel window's reactions: window messages (the port and login
// events go to the channel's port operations), timers, commands and the
// close question.
#include <stdio.h>
#include <string.h>

#include <string>

#include "chancmds.h"
#include "gatekeep.h"
#include "iowin.h"
#include "linekinds.h"
#include "paneactivation.h"
#include "xmodem.h"
#include "msgdlg.h"
#include "prefs.h"
#include "pxutil.h"
#include "sabdlg.h"
#include "protocol.h"
#include "pxtrace.h"
#include "targetlib.h"

namespace {

// The program-wide flag: a window's non-client area is active.
int NonClientActive = 0;
// Whether the program is the active application (the frame says).
int FrameActive = 1;

}  // namespace

void SetFrameActive(int active) { FrameActive = active != 0; }

int PaneMouseActivation() { return FrameActive && !NonClientActive ? MA_ACTIVATE : MA_ACTIVATEANDEAT; }

// ------------------------------------------------------------- messages

int TIOWin::Other(TMsg& msg) {
  switch (msg.message) {
    case WM_CAPTURECHANGED:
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
        host.CmdFileViews().ChannelFontChanged(number, font);
      }
      return 1;
    case WM_NCACTIVATE:
      NonClientActive = (int)msg.wParam;
      break;
    case WM_PROTOCOL_EVENT:
      // Data came after a read found nothing: it is read now rather than
      // at the next read tick, which would bound a transmission to one
      // command a tick.
      if ((int)msg.wParam == PE_RECEIVE) return Command(CmChanRead, 0);
      ports.OnPortEvent((int)msg.wParam);
      return 1;
    case WM_LOGIN_EVENT:
      ports.OnLoginEvent((int)msg.wParam, (int)msg.lParam);
      return 1;
    case MsgFind: {
      // The operator looks for text of the session: what the input pane
      // does not hold is looked for in the output pane, which then takes
      // the focus with the match selected.
      TViewWin* pane = GetActivePane();
      int found = pane ? pane->Search((int)msg.wParam) : 0;
      if (!found && pane == input && output) {
        found = output->Search((int)msg.wParam);
        if (found && output->Handle()) ::SetFocus(output->Handle());
      }
      msg.result = found;
      return 1;
    }
    case QV_WM_LINESIZE:
      host.CmdFileViews().TakeDisplayOption(output, msg.wParam);
      host.CmdFileViews().TakeDisplayOption(input, msg.wParam);
      return 1;
    case 1541:
      if (msg.wParam) {
        BuildColours();
        if (output) output->Invalidate();
        if (input) input->Invalidate();
        host.CmdFileViews().ChannelColoursChanged(number);
      }
      return 1;
  }
  return TMdiWin::Other(msg);
}

int TIOWin::Timer(int id) {
  // The documentation look-up stops its timer whatever the port does.
  if (id == 48) {
    host.DocLink().LookUp();
    return 1;
  }
  if (!(stateFlags & CHS_PORT_OPEN)) return 0;
  switch (id) {
    case 32:
      PostCmd(CmChanRead);
      return 1;
    case 33:
      ++idleSeconds;
      // The target driver changes the port state from its own timers too
      // (a connect that got no prompt in time): the display follows it.
      ports.UpdatePortStateDisplay();
      engine.transmit.Waits().TransmissionTick();
      if (scriptUi.XModemDlg()) engine.xmodem.Tick();
      host.Dde().AdvisePoll();
      // An open daily log goes to the new day's file after midnight.
      if (records.extra.dailyLog && logs.HasDaily()) logs.OpenToday();
      if (idleSeconds == 300) logs.FlushOutput();
      return 1;
    case 34:
      // A macro that waited for a text in vain stops; one that only waited
      // for the time goes on.
      ::KillTimer(hWnd, 34);
      if (macroWaiting) {
        StopMacroTimer();
        host.StopMacro("Macro stopped because of timeout");
      } else {
        host.PostFrameCommand(CmChanContinueMacro);
      }
      return 1;
    case TVt100Screen::BlinkTimer:
      if (vt100) vt100->BlinkTick();
      return 1;
  }
  return 0;
}

void TIOWin::WriteLocalLine(const char* text) {
  TPxTrace::instance().Log(QV_TRACE_INFO, "#%d: %s", number, text);
  Engine().receive.ShowMessage(text);
}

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
      host.DocLink().ShowError(notifyCode);
      return 1;
    case CmChanProperties:
      if (host.DialogOwner()) {
        ActivateSelf();
        host.PostFrameCommand(CmChanProperties, notifyCode);
      }
      return 1;
    // The terminal's requests: a closed port opens first, a release while
    // the port opens aborts the opening.
    case CmChanConnect:
      engine.send.ConnectTerminal(0, 512);
      return 1;
    case CmChanIdmConnect:
      engine.send.ConnectTerminal(0, 0);
      return 1;
    case CmChanRelease:
    case CmChanIdmRelease:
      // While the port is still opening, the opening is aborted.
      if (GetPortState() == PORT_CONNECTING)
        engine.send.ReleaseTerminal(0);
      else
        channelLink.ReleaseNow(0);
      return 1;
    case CmChanBreak:
    case CmChanIdmBreak:
      engine.send.BreakTerminal();
      return 1;
    case CmChanScheduler:
      host.Scheduler().ChannelCommandFor(number);
      break;
    case CmChanInputWindow:
      if (host.ActivateNextChannel()) return 1;
      [[fallthrough]];  // without the switch the input pane takes the focus
    case CmChanIdmInput:
      ActivateSelf();
      if (input && input->Handle()) ::SetFocus(input->Handle());
      return 1;
    case CmChanOutputWindow:
    case CmChanIdmOutput:
      ActivateSelf();
      if (output && output->Handle()) ::SetFocus(output->Handle());
      return 1;
    // The input window's: the clock commands go out unless it is locked.
    case 397:
    case 398:
    case 461:
    case CmChanIdmCacls:
    case CmChanIdmCatii:
      return input ? input->Command(id, notifyCode) : 0;
    case CmChanTransmitDlgSize:
      transmitDlg.ToggleTransmitDlgSize();
      return 1;
    case TCmdWin::CmSendCtrlE:
    case TCmdWin::CmSendCtrlZ:
    case CmChanCtrlF10:
    case CmChanAltF10: {
      TViewWin* pane = GetActivePane();
      return pane ? pane->Command(id, notifyCode) : 0;
    }
    case CmChanShowTransmitDlg:
      engine.transmit.Dialog().UpdateTransmitDlg(2, 0, nullptr);
      return 1;
  }
  return TMdiWin::Command(id, notifyCode);
}

void TIOWin::FrameMinimised(int minimised) {
  TSABDlg* dlg = transmitDlg.TransmitDlg();
  if (dlg && dlg->Handle() && ::IsWindowVisible(dlg->Handle()))
    engine.transmit.Dialog().UpdateTransmitDlg(minimised ? 20 : 21, 0, nullptr);
}

void TIOWin::StartMacroTimer(const char* text, int period) {
  macroWaitText = text ? text : "";
  macroWaiting = text != nullptr;
  if (period > 0 && hWnd) ::SetTimer(hWnd, 34, (UINT)period, nullptr);
}

void TIOWin::StopMacroTimer() {
  if (hWnd) ::KillTimer(hWnd, 34);
  macroWaitText.clear();
  macroWaiting = 0;
}

void TIOWin::MacroWaitMet() {
  StopMacroTimer();
  host.PostFrameCommand(CmChanContinueMacro);
}

void TIOWin::OnShortCmdFileSaved(const char* path) {
  char own[QV_CHANNEL_PATH_SIZE] = "";
  if (path && *path && GetShortCmdFile(channel, own) && FileEqual(own, path)) LoadShortCommands();
}

void TIOWin::ShowOutputLine(int line) {
  Command(CmChanOutputWindow, 0);
  if (!output) return;
  output->Command(TViewWin::CmRefreshBars, 0);
  output->GoToLine(line);
  output->SelectLine(0, line > 0 ? line - 1 : 0);
}

// ------------------------------------------------------------- closing

void TIOWin::ActivateSelf() {
  if (hWnd && ::GetParent(hWnd)) SendMessageA(::GetParent(hWnd), WM_MDIACTIVATE, (WPARAM)hWnd, 0);
}

void TIOWin::PostClose(int ask) {
  closeWithoutAsking = ask ? 0 : 1;
  if (hWnd) PostMsg(WM_CLOSE);
}

void TIOWin::PostCloseQuietly() {
  closeWithoutAsking = 1;
  closeQuietly = 1;
  if (hWnd) PostMsg(WM_CLOSE);
}

int TIOWin::QueryEnd(int ending) {
  int programEnding = ending || host.IsClosing();
  // A running transmission is not paused and asked about yet.
  if (!programEnding && !closeWithoutAsking && IsConnected() && hWnd && IsWindowVisible(hWnd)) {
    char title[60];
    wsprintfA(title, "Tellarc - Close channel #%d", number);
    const char* question = IsLocked() ? "This channel is locked. Do you still want to close this channel?"
                                      : "Do you want to close this channel?";
    if (ShowMsgDlg("DELBUTDLG", hWnd, 3874, title, 6, "%s", question) != 6) return 0;
  }
  if (!programEnding && !host.Automation().AllowClose()) return 0;
  closeWithoutAsking = 1;
  // A second try after a failed close aborts the login that holds it.
  if (!ports.ClosePort((stateFlags & CHS_CLOSE_FAILED) != 0)) {
    stateFlags |= CHS_CLOSE_WHEN_CLOSED;
    return 0;
  }
  ShutDown(1);
  return 1;
}
