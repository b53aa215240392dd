// Driving a command-file transmission on a channel window: starting it,
// the auto-transmit step, the one-second step, the control dialog's
// events and the error pause.
#include <string.h>

#include "iowin.h"
#include "prefs.h"
#include "pxtrace.h"
#include "quiskwin.h"
#include "sabdlg.h"
#include "sounds.h"

namespace {

const unsigned TraceLevel = PXTRACE_QV | PXTRACE_DETAILED;

bool IsBlank(const char* text) {
  for (const char* p = text ? text : ""; *p; ++p)
    if (*p != ' ' && *p != '\t') return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- starting

int TIOWin::TransmitFile(const char* path, int firstLine) {
  TTransmitState* level = new TTransmitState(frame, this, nullptr);
  int result = level->StartFile(path, firstLine, nullptr);
  if (result) {
    TPxTrace::instance().Log(TraceLevel, "#%d: cannot transmit '%s': %d", number, path ? path : "", result);
    level->Stop();
    delete level;
    return 0;
  }
  transmission = level;
  StartTransmission();
  return 1;
}

int TIOWin::TransmitView(TViewWin* view, int first, int last) {
  TTransmitState* level = new TTransmitState(frame, this, nullptr);
  level->StartView(view, first, last);
  transmission = level;
  StartTransmission();
  return 1;
}

void TIOWin::StartTransmission() {
  waitTexts.clear();
  fTrm = 0;
  delayKind = 0;
  CloseProgramHandle();
  transmissionState = 1;
  RoadSeam("frame command states");
  if (scheduledSleep) {
    UpdateTransmitDlg(7, 0, "Scheduled sleeping period");
    fTrm |= TrmBreakPause;
  }
  AutoTransmit(1);
  if (ProgramPreferences.bAutoSwitch && hWnd) RoadSeam("activate the channel's input pane");
  if (PortNow() != PORT_CONNECTED && ProgramPreferences.bAutoConnect) ConnectTerminal(1, 512);
}

void TIOWin::AttachTransmission(TTransmitState* state, unsigned flags) {
  transmission = state;
  fTrm = flags | TrmStartWhenQuiet;
  transmissionState = 1;
  if (state) state->MoveToChannel(this);
}

// ---------------------------------------------------------- auto transmit

int TIOWin::AutoTransmit(int requireConnection) {
  TPxTrace::instance().Log(TraceLevel, "AutoTransmit(); Entering; fTrm=0x%x", fTrm);
  if ((fTrm & (TrmPaused | TrmStepping)) || delayKind) {
    TPxTrace::instance().Log(TraceLevel, "AutoTransmit(); Leaving...");
    return 0;
  }
  fTrm |= TrmStepping;
  fTrm &= ~(TrmAtAfterWait | TrmBreakPause);
  char line[TTransmitState::BufferSize];
  int sent = 0;
  while (transmission) {
    ClearErrorState();
    if (fTrm & TrmLineFetched) {
      fTrm &= ~TrmLineFetched;
      lstrcpynA(line, transmitLine.c_str(), sizeof line);
    } else if (fTrm & TrmResend) {
      fTrm &= ~TrmResend;
      lstrcpynA(line, transmitLine.c_str(), sizeof line);
    } else {
      if (!transmission->GetNextLine(line)) {
        if (transmission->SourceKind() == TTransmitState::Include) {
          char text[600];
          const char* name = *transmission->DisplayName() ? transmission->DisplayName() : transmission->FileName();
          wsprintfA(text, "## End of include file '%.500s'", name);
          WriteLocalLine(text);
        }
        int goOn = 0;
        transmission = transmission->EndLevel(&goOn);
        if (transmission && goOn) continue;
        if (!transmission && goOn) fTrm |= TrmWaitNextPrompt;
        break;
      }
      transmitLine = line;
      if (!IsConfirmation(line)) exceptLine = line;
      if (transmission->TakePendingPause()) {
        fTrm |= TrmLineFetched;
        break;
      }
    }
    TPxTrace::instance().Log(TraceLevel, "AutoTransmit(); ### fTrm=0x%x,fTrm.WaitPrmpt=%i,bWaitPrmpt=%i,PromptFound=%i, Cmd='%s'", fTrm,
          (fTrm & TrmWaitPrmpt) != 0, waitPrompt, promptState == 2, line);
    if (IsBlank(line) || (!breaks.doComments && IsCommentLine(line))) continue;
    const bool at = IsControlLine(line);
    if (!at) fTrm |= TrmWaitPrmpt;
    if (!at && requireConnection && PortNow() != PORT_CONNECTED) {
      TPxTrace::instance().Log(TraceLevel, "AutoTransmit(); Not connected!; Waiting...");
      fTrm |= TrmResend | TrmWaitNextPrompt;
      TPxTrace::instance().Log(TraceLevel, "AutoTransmit(); Leaving; Waiting for next prompt; fTrm=0x%x", fTrm);
      break;
    }
    if (!at && (fTrm & TrmWaitPrmpt) && promptState != 2) {
      TPxTrace::instance().Log(TraceLevel, "AutoTransmit(); Prompt not yet found!; Waiting...");
      fTrm |= TrmResend | TrmWaitNextPrompt;
      TPxTrace::instance().Log(TraceLevel, "AutoTransmit(); Leaving; Waiting for next prompt; fTrm=0x%x", fTrm);
      break;
    }
    fTrm &= ~TrmWaitPrmpt;
    transmission->ReportSkipped();
    if (!breaks.doComments || (RoadTargetType() == 7 && !mmlPrompt && strchr(line, '!'))) {
      if (RoadTargetType() != 3) StripComments(line);
    }
    if (!waitPrompt && transmission && !delayKind) promptState = 0;
    TPxTrace::instance().Log(TraceLevel, "AutoTransmit(); Sending: '%s'", line);
    const int kind = transmission->SourceKind() == TTransmitState::Window ? SendKindWindowLine : SendKindFileLine;
    int result =
        SendLine(line, kind, SendTransmitted | SendScript | SendAutoRelease | (traffic.autoConfirm ? SendConfirm : 0), 1);
    ++sent;
    if (!result) {
      fTrm |= TrmResend | TrmWaitNextPrompt;
      break;
    }
    if (fTrm & TrmWaitText) {
      if (!waitTexts.empty()) {
        UpdateTransmitDlg(24, 0, "Waiting for text");
      } else {
        fTrm &= ~TrmWaitText;
        result = 2;
      }
    }
    if (fTrm & TrmStopAfterLine) {
      UpdateTransmitDlg(9, 0, nullptr);
      fTrm &= TrmStepping;
      break;
    }
    if (result == 2) {
      if (fTrm & TrmTakenOver) {
        // The stack went to another channel.
        transmission = nullptr;
        break;
      }
      if (!fTrm || !transmission) break;
      if (stateFlags & CHS_PAUSE_TAKEN) {
        fTrm |= TrmAtAfterWait;
        break;
      }
      if (delayKind || (fTrm & TrmPaused)) break;
      continue;
    }
    fTrm |= TrmWaitNextPrompt;
    break;
  }
  if (!transmission && !sent) TPxTrace::instance().Log(TraceLevel, "AutoTransmit(); Send is NULL");
  fTrm &= ~TrmStepping;
  TPxTrace::instance().Log(TraceLevel, "AutoTransmit(); Leaving; Not Busy; fTrm=0x%x", fTrm);
  // What the dialog asked while the step ran.
  while (!dlgDeferred.empty()) {
    int code = dlgDeferred.front();
    dlgDeferred.erase(dlgDeferred.begin());
    OnTransmitControl(code);
  }
  return sent;
}

void TIOWin::ContinueAtPrompt() {
  if (!transmissionState) return;
  if (TakeErrorPause()) return;
  AutoTransmit(0);
}

// --------------------------------------------------------- one-second step

void TIOWin::TransmissionTick() {
  if (!delayKind) {
    if (programHandle) CloseProgramHandle();
    if ((fTrm & TrmReconnecting) && idleSeconds > 2) {
      ConnectTerminal(1, 512);
      fTrm = (fTrm & ~TrmReconnecting) | TrmReconnectEveryMinute;
    } else if ((fTrm & TrmReconnectEveryMinute) && idleSeconds > 0 && idleSeconds % 60 == 0) {
      ConnectTerminal(1, 512);
    }
    return;
  }
  if (delayKind == 3) {
    if (programHandle && WaitForSingleObject(programHandle, 0) == WAIT_TIMEOUT) {
      if (++programSeconds % 60 == 0) {
        char text[160];
        wsprintfA(text, "## Transmission delayed. Waiting for external program to end. Waited %d seconds",
                  programSeconds);
        WriteLocalLine(text);
      }
      return;
    }
    CloseProgramHandle();
    DelayEnded();
    return;
  }
  long remaining = deadline.Remaining();
  if (delayKind == 1) {
    if (remaining < 0) {
      long left = -remaining;
      int minutes = (int)(left / 60);
      if (left % 60 == 0 && minutes != lastDelayMinute) {
        lastDelayMinute = minutes;
        char text[80];
        wsprintfA(text, minutes == 1 ? "## Delaying, %d minute remaining" : "## Delaying, %d minutes remaining",
                  minutes);
        WriteLocalLine(text);
      }
      return;
    }
    DelayEnded();
  } else if (delayKind == 2 && remaining >= 0) {
    delayKind = 0;
    if (!(fTrm & (TrmWaitNextPrompt | TrmPaused))) AutoTransmit(0);
  }
}

void TIOWin::DelayEnded() {
  delayKind = 0;
  lastDelayMinute = -1;
  if (fTrm & TrmPaused) return;
  if (fTrm & TrmReconnectDelay) {
    fTrm &= ~TrmReconnectDelay;
    ConnectTerminal(1, 512);
    fTrm |= TrmReconnecting;
  } else if (fTrm & TrmBusyRetry) {
    fTrm &= ~TrmBusyRetry;
    fTrm |= TrmResend;
    AutoTransmit(0);
  } else if (!(fTrm & TrmWaitNextPrompt)) {
    AutoTransmit(0);
  }
}

void TIOWin::OnTimeChange() {
  if (transmission && delayKind) {
    if (delayKind == 1) {
      // The remaining time stays what it was.
      deadline.SetFromNow(-deadline.remaining);
      WriteLocalLine("## System time is changed");
    } else if (delayKind == 2) {
      RoadSeam("scheduler options: AskTime");
      const int askTime = 1;
      if (askTime != 1) {
        delayKind = 0;
        WriteLocalLine("## System time is changed, delay terminated");
        RaiseError("System time has changed", 0);
        if (!(fTrm & TrmPaused) && traffic.pauseError) RequestPause("System time has changed");
      }
    } else {
      WriteLocalLine("## System time is changed");
    }
  }
  if (HasDailyLog()) OpenDailyLog();
}

// ------------------------------------------------------- dialog's events

void TIOWin::OnTransmitControl(int code) {
  TPxTrace::instance().Log(TraceLevel, "#%d: transmission control %d; fTrm=0x%x", number, code, fTrm);
  switch (code) {
    case 0:
      LockByScheduler(0);
      sabDlg = nullptr;
      break;
    case 3:
    case 4:
      ResumeTransmission(code == 4);
      break;
    case 22:
      fTrm |= TrmTakenOver;
      // fall through
    case 5:
    case 6:
      LockByScheduler(0);
      fTrm |= TrmPaused;
      transmissionState = (fTrm & TrmTakenOver) ? 3 : 2;
      if (transmission) transmission->SetViewMark(6);
      RoadSeam("frame command states");
      DdeAdviseEvent("Paused transmission");
      if (frame) frame->NotifyPlugins(22, this, number, code == 6);
      CallPluginScriptEvent(3);
      RoadSeam("automation clients: transmission paused");
      if (PortNow() == PORT_CONNECTED && promptState == 2 && QueuedCount()) SendNextQueued();
      break;
    case 9:
      if (breaks.beepReady) PlayTransmitReadySound();
      RoadSeam("automation clients: transmission finished");
      // fall through
    case 10:
      LockByScheduler(0);
      logs.CloseScript();
      if (transmission || transmissionState) {
        if (frame) frame->NotifyPlugins(21, this, number, code == 9);
        if (code == 10) RoadSeam("automation clients: transmission stopped");
        EndTransmission();
        RoadSeam("frame command states");
        if (PortNow() == PORT_CONNECTED && promptState == 2 && QueuedCount()) SendNextQueued();
      }
      logs.FlushOutput();
      break;
    case 19:
      if (sabDlg && sabDlg->Handle()) {
        RECT r;
        GetWindowRect(sabDlg->Handle(), &r);
        sabPos = {r.left, r.top};
        sabPlaced = 1;
      }
      break;
    default:
      break;
  }
}

void TIOWin::ResumeTransmission(int again) {
  if (again) {
    fTrm |= TrmResend;
    if (pauseReason == 1) pauseReason = 2;
  }
  if (sabDlg) sabDlg->MarkTransmitting();
  LockByScheduler(1);
  waitTexts.clear();
  fTrm &= ~(TrmWaitNextPrompt | TrmPaused | TrmWaitText | TrmTakenOver);
  transmissionState = transmission ? 1 : transmissionState;
  DdeAdviseEvent("Resumed transmission");
  if (frame) frame->NotifyPlugins(23, this, number);
  CallPluginScriptEvent(4);
  if (transmission && !(fTrm & TrmBreakPause)) {
    char last[TTransmitState::BufferSize];
    if (transmission->GetLastLine(last)) transmitLine = last;
  }
  if (transmission) transmission->SetViewMark(3);
  RoadSeam("frame command states");
  RoadSeam("automation clients: transmission resumed");
  RoadSeam("echo printing: print the waiting line again");
  if (fTrm & TrmBusyRetry) {
    // A waiting busy retry is given up: the line goes again now.
    fTrm &= ~TrmBusyRetry;
    fTrm |= TrmResend;
    delayKind = 0;
  }
  if (fTrm & TrmReconnectDelay) {
    fTrm &= ~TrmReconnectDelay;
    delayKind = 0;
    ConnectTerminal(1, 512);
    fTrm |= TrmReconnecting;
  } else if (!(fTrm & TrmWaitNextPrompt) && !delayKind) {
    if (PortNow() != PORT_CONNECTED) {
      if (!(fTrm & TrmAtAfterWait)) fTrm |= TrmWaitNextPrompt;
    } else {
      AutoTransmit(0);
    }
  }
}

void TIOWin::EndTransmission() {
  if (!(fTrm & TrmTakenOver)) {
    while (transmission) {
      TTransmitState* up = transmission->Outer();
      transmission->Stop();
      delete transmission;
      transmission = up;
    }
  }
  transmission = nullptr;
  RoadSeam("echo printing: drop the kept line");
  CloseProgramHandle();
  delayKind = 0;
  waitTexts.clear();
  fTrm = 0;
  transmissionState = 0;
  waitPrompt = 1;
  RoadSeam("restore the target's prompts");
}

void TIOWin::UpdateTransmitDlg(int event, int value, const char* message) {
  dlgEvents.push_back({event, value, message ? message : ""});
  TPxTrace::instance().Log(TraceLevel, "#%d: transmit dialog event %d (%d) %s", number, event, value, message ? message : "");
  if (sabDlg) sabDlg->Notify(event, value, message);
}

void TIOWin::ReportTransmitControl(int code) {
  if ((fTrm & TrmStepping) && (code == 9 || code == 10))
    dlgDeferred.push_back(code);
  else
    OnTransmitControl(code);
}

void TIOWin::SetTransmitDlgSource(int kind, const char* name) {
  if (sabDlg) sabDlg->SetFileLabel(kind, name);
}

int TIOWin::TransmitDlgState() const {
  if (!sabDlg) return 0;
  switch (sabDlg->State()) {
    case TSABDlg::Transmitting: return 1;
    case TSABDlg::Paused:
    case TSABDlg::TakenOver: return 2;
    case TSABDlg::Ready: return 3;
    default: return 0;
  }
}

void TIOWin::RecordMessageItem(int code, int depth, int line, const char* file) {
  TPxTrace::instance().Log(TraceLevel, "#%d: message window item %d, depth %d, line %d, %s", number, code, depth, line, file ? file : "");
  RoadSeam("message window items");
}

void TIOWin::DdeAdviseEvent(const char* text) {
  TPxTrace::instance().Log(TraceLevel, "#%d: event item: %s", number, text ? text : "");
  RoadSeam("DDE event item");
}

void TIOWin::CallPluginScriptEvent(int event) {
  TPxTrace::instance().Log(TraceLevel, "#%d: script event %d", number, event);
  RoadSeam("script plug-in events");
}

void TIOWin::SetScheduledSleep(int on) {
  scheduledSleep = on;
  if (!transmission) return;
  if (on)
    UpdateTransmitDlg(7, 0, "Scheduled sleeping period");
  else
    UpdateTransmitDlg(18, 0, nullptr);
  // Pause/Resume is no use while the scheduler holds the transmission.
  if (sabDlg) sabDlg->EnableDlgItem(IDC_SAB_PAUSE, !on);
}

int TIOWin::GetTransmitFileName(char* out) {
  out[0] = 0;
  if (transmission && transmission->SourceKind() != TTransmitState::Window)
    lstrcpynA(out, transmission->FileName(), MAX_PATH);
  return out[0] != 0;
}

int TIOWin::IsTransmittingFile(const char* path) {
  for (TTransmitState* level = transmission; level && path; level = level->Outer())
    if (level->SourceKind() != TTransmitState::Window && lstrcmpiA(level->FileName(), path) == 0) return 1;
  return 0;
}

int TIOWin::CheckReceiveBreakpoint(const char* line) {
  if (!transmissionState || breaks.disabled || !line) return 0;
  for (size_t i = 0; i < breaks.list.size(); ++i)
    if (const auto& b = breaks.list[i]; b.kind == TTransmitBreaks::ReceiveText && !b.command.empty() &&
                                        strstr(line, b.command.c_str())) {
      if (b.autoReset) {
        BreakpointReset(b);
        breaks.list.erase(breaks.list.begin() + i);
      }
      if (breaks.beepBreakpoint) PlayBreakpointSound();
      UpdateTransmitDlg(6, 0, "Paused (received text breakpoint)");
      return 1;
    }
  return 0;
}

// ------------------------------------------------------------ error pause

int TIOWin::ErrorDetected(const char* line, unsigned flags) {
  const int excepted =
      (flags & 4) && line && exceptionPending && TTrafficSetup::MatchFaultCode(&pendingException, faultCode);
  exceptionPending = 0;
  stateFlags &= ~(unsigned)CHS_ERROR_PAUSE;
  stateFlags |= CHS_COMMAND_ERROR;
  if (!excepted) {
    stateFlags |= CHS_ERROR_DUE;
    if (flags & 2) stateFlags |= CHS_SCRIPT_ERROR;
    char text[300];
    wsprintfA(text, "Error detected, cause: %.250s", errorCause.c_str());
    DdeAdviseEvent(text);
    RoadSeam("automation clients: error");
  }
  int result = 0;
  if (transmission) {
    transmission->ReportToMessageWindow(4);
    if (excepted) {
      transmission->MarkErrorExcepted(1);
      errorCause.clear();
      result = 1;
    }
  }
  if (!excepted && (flags & 1) && transmission) {
    UpdateTransmitDlg(6, 0, (flags & 2) ? "Paused (script error detected)" : "Paused (error detected)");
    if (HasScriptLog()) CallPluginScriptEvent(9);
  }
  return result;
}

int TIOWin::TakeErrorPause() {
  if (stateFlags & CHS_FAULT_LOOKUP) ErrorDetected(exceptLine.c_str(), 4);
  if (!(stateFlags & CHS_ERROR_DUE) || (stateFlags & CHS_PAUSE_TAKEN)) {
    if (pauseReason == 2 && !(fTrm & TrmResend)) {
      pauseReason = 0;
      RoadSeam("message window: clear the error item");
    }
    return 0;
  }
  if (traffic.beepError) PlayTransmitErrorSound();
  const bool script = (stateFlags & CHS_SCRIPT_ERROR) != 0;
  stateFlags |= CHS_PAUSE_TAKEN;
  if (script ? !breaks.pauseScript : !traffic.pauseError) return 0;
  pauseReason = 2;
  UpdateTransmitDlg(6, 0, script ? "Paused (script error detected)" : "Paused (error detected)");
  return 1;
}

void TIOWin::ClearErrorState() {
  stateFlags &= ~(unsigned)CHS_ERROR_PAUSE;
  errorCause.clear();
  exceptionPending = 0;
  if (!(pauseReason == 2 && (fTrm & TrmResend))) pauseReason = 0;
}

void TIOWin::RequestPause(const char* reason) {
  pauseReason = 1;
  UpdateTransmitDlg(6, 0, reason);
}
