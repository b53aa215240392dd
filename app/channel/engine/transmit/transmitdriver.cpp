// Driving a command-file transmission on a channel: starting it, the
// auto-transmit step, the control dialog's codes, includes and the
// hand-over to another channel.
#include "transmitdriver.h"

#include <string.h>

#include "channelengine.h"
#include "channelhost.h"
#include "channellogs.h"
#include "channelview.h"
#include "cmdroad.h"
#include "detailtrace.h"
#include "echorefused.h"
#include "linekinds.h"
#include "prefs.h"
#include "sounds.h"
#include "target.h"

namespace {

// Sends a command file or view to the channel line by line, from a stack of levels whose innermost
// one is in transmission. A start puts a level there and StartTransmission runs the first
// AutoTransmit step; ContinueAtPrompt and a resume run further ones. A step ends when a line has
// gone out or something must be waited for, and the flags in s.fTrm tell the next step whether to
// send the kept line or read a new one. OnTransmitControl pauses, resumes and ends the
// transmission, and a hand-over moves the whole stack to another driver.
bool IsBlank(const char* text) {
  for (const char* p = text ? text : ""; *p; ++p)
    if (*p != ' ' && *p != '\t') return false;
  return true;
}

// The name of an "@D" label line, empty when the line defines none.
std::string AtLabelOf(const std::string& line) {
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line.compare(i, 2, "@D") != 0) return "";
  i += 2;
  // A blank must follow the "@D", so "@DX" defines no label.
  if (i >= line.size() || (line[i] != ' ' && line[i] != '\t')) return "";
  i = line.find_first_not_of(" \t", i);
  if (i == std::string::npos || line[i] == '!') return "";
  if (line[i] == '"' || line[i] == '\'') {
    // The same quote character must close the name: '@D "my label"' gives my label. Without a
    // closing quote the rest of the line is the name.
    size_t end = line.find(line[i], i + 1);
    return line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
  }
  // An unquoted name ends at the next blank, so "@D LOOP ! note" gives LOOP. With no blank after
  // it the count is huge and substr cuts it at the end of the line.
  return line.substr(i, line.find_first_of(" \t", i) - i);
}

}  // namespace

// Without a given state the driver makes its own. s is bound through ownState, so ownState must be
// declared before s in the class.
TTransmitDriver::TTransmitDriver(TEngineParts& given)
    : TPartsAccess(given),
      ownState(given.state ? nullptr : new TChannelState),
      s(given.state ? *given.state : *ownState) {}

// Frees the levels without the reports and resets that EndTransmission makes.
TTransmitDriver::~TTransmitDriver() { FreeLevels(); }

// ---------------------------------------------------------------- starting

int TTransmitDriver::TransmitFile(const char* path, int firstLine) {
  TTransmitState* level = new TTransmitState(this, nullptr);
  int result = level->StartFile(path, firstLine, nullptr);
  // The level is put into transmission only after the file has opened, so a failed start leaves
  // the current stack and flags as they were.
  if (result) {
    DetailTrace("#%d: cannot transmit '%s': %d", parts.number, path ? path : "", result);
    level->Stop();
    delete level;
    return 0;
  }
  transmission = level;
  StartTransmission();
  return 1;
}

int TTransmitDriver::TransmitView(TViewWin* view, int first, int last) {
  TTransmitState* level = new TTransmitState(this, nullptr);
  level->StartView(view, first, last);
  transmission = level;
  StartTransmission();
  return 1;
}

void TTransmitDriver::StartTransmission() {
  s.waitTexts.clear();
  // Flags and delay are cleared before the step below, since AutoTransmit returns at once while
  // TrmPaused, TrmStepping or a delay is set.
  s.fTrm = 0;
  s.delayKind = 0;
  waits.CloseProgram();
  s.transmissionState = 1;
  waitingShown.clear();
  Host().RefreshCommandStates();
  if (waits.ScheduledSleep()) {
    dialog.UpdateTransmitDlg(7, 0, "Scheduled sleeping period");
    s.fTrm |= TrmBreakPause;
  }
  // Runs before the connection is asked for: leading control lines are carried out at once, and
  // the first ordinary command is kept with TrmResend while the port is not connected.
  AutoTransmit(1);
  if (ProgramPreferences.bAutoSwitch && Port().HasWindow()) View().ActivateInput();
  if (PortNow() != PORT_CONNECTED && ProgramPreferences.bAutoConnect) Send().ConnectTerminal(1, 512);
}

// Replaces the flags and runs no step itself; TrmStartWhenQuiet marks the stack as still to be
// started here. MoveTo makes the levels work for this driver.
void TTransmitDriver::AttachTransmission(TTransmitState* state, unsigned flags) {
  transmission = state;
  s.fTrm = flags | TrmStartWhenQuiet;
  s.transmissionState = 1;
  if (state) state->MoveTo(this);
}

int TTransmitDriver::HandOverTransmission(TTransmitDriver& to, unsigned flags) {
  TTransmitState* moving = transmission;
  if (!moving || &to == this) return 0;
  // Set before the move, so that a step running here finds the flag when SendLine returns and
  // leaves its loop without touching the levels again.
  s.fTrm |= TrmTakenOver;
  to.AttachTransmission(moving, flags);
  transmission = nullptr;
  return 1;
}

void TTransmitDriver::FreeLevels() {
  while (TTransmitState* level = transmission) {
    // The outer level is read before the delete, because the pointer to it lives in the level
    // being freed.
    transmission = level->Outer();
    delete level;
  }
}

// ---------------------------------------------------------- auto transmit

void TTransmitDriver::ShowWaiting(const char* why) {
  // The dialog is told only when the text changes, so repeated steps in the same wait send one
  // event. An empty text ends the wait and shows "Transmitting".
  if (waitingShown == why) return;
  waitingShown = why;
  dialog.UpdateTransmitDlg(25, 0, *why ? why : "Transmitting");
}

// Returns the number of SendLine calls made, control lines and refused lines included. Thus "@D A"
// followed by an ordinary command can give 2.
int TTransmitDriver::AutoTransmit(int requireConnection) {
  unsigned& fTrm = s.fTrm;
  DetailTrace("AutoTransmit(); Entering; fTrm=0x%x", fTrm);
  // Also the guard against re-entry: a call that comes in while a step is running returns 0
  // instead of reading a second line.
  if ((fTrm & (TrmPaused | TrmStepping)) || s.delayKind) {
    DetailTrace("AutoTransmit(); Leaving...");
    return 0;
  }
  fTrm |= TrmStepping;
  fTrm &= ~(TrmAtAfterWait | TrmBreakPause);
  char line[TTransmitState::BufferSize];
  int sent = 0;
  int handled = 0;
  const int targetType = parts.link ? parts.link->TargetType() : 0;
  while (transmission) {
    errorPause.ClearErrorState();
    // Both flags mean that transmitLine holds a line already read but not yet done with. It is
    // taken again instead of reading on, which would lose it.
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
          Lines().WriteLocalLine(text);
        }
        int goOn = 0;
        // EndLevel frees the level, so its names must be used before this. When goOn is set and an
        // outer level remains, the loop goes straight on with that level's next line.
        transmission = transmission->EndLevel(&goOn);
        if (transmission && goOn) continue;
        if (!transmission && goOn) fTrm |= TrmWaitNextPrompt;
        break;
      }
      transmitLine = line;
      if (!Send().IsConfirmation(line)) errorPause.KeepCommand(line);
      // The line has been read but must not go out before the pause. With a pause pending on the
      // third line, that line stays in transmitLine and the next step begins with it.
      if (transmission->TakePendingPause()) {
        fTrm |= TrmLineFetched;
        break;
      }
    }
    DetailTrace("AutoTransmit(); ### fTrm=0x%x,fTrm.WaitPrmpt=%i,bWaitPrmpt=%i,PromptFound=%i, Cmd='%s'", fTrm,
          (fTrm & TrmWaitPrmpt) != 0, s.waitPrompt, s.promptState == 2, line);
    if (IsBlank(line) || (!breakWatch.Breakpoints().doComments && IsCommentLine(line))) continue;
    const bool at = IsControlLine(line);
    // Control lines skip this and the two checks below, so they run without a connection or a
    // prompt.
    if (!at) fTrm |= TrmWaitPrmpt;
    if (!at && requireConnection && PortNow() != PORT_CONNECTED) {
      DetailTrace("AutoTransmit(); Not connected!; Waiting...");
      ShowWaiting(PortNow() == PORT_CONNECTING ? "Waiting: the channel is connecting"
                                               : "Waiting: the channel is not connected");
      fTrm |= TrmResend | TrmWaitNextPrompt;
      DetailTrace("AutoTransmit(); Leaving; Waiting for next prompt; fTrm=0x%x", fTrm);
      break;
    }
    if (!at && (fTrm & TrmWaitPrmpt) && s.promptState != 2) {
      DetailTrace("AutoTransmit(); Prompt not yet found!; Waiting...");
      ShowWaiting("Waiting for the exchange's prompt");
      fTrm |= TrmResend | TrmWaitNextPrompt;
      DetailTrace("AutoTransmit(); Leaving; Waiting for next prompt; fTrm=0x%x", fTrm);
      break;
    }
    fTrm &= ~TrmWaitPrmpt;
    if (!waitingShown.empty()) ShowWaiting("");
    transmission->ReportSkipped();
    if (!breakWatch.Breakpoints().doComments || (targetType == 7 && !s.mmlPrompt && strchr(line, '!'))) {
      if (targetType != 3 && !IsScriptComment(line)) {
        std::string stripped = StripMmlComments(line);
        memcpy(line, stripped.c_str(), stripped.size() + 1);  // never longer
      }
    }
    // With waitPrompt off, the prompt that let this line through is used up before sending. The
    // next ordinary command then waits until promptState is 2 again.
    if (!s.waitPrompt && transmission && !s.delayKind) s.promptState = 0;
    DetailTrace("AutoTransmit(); Sending: '%s'", line);
    const int kind = transmission->SourceKind() == TTransmitState::Window ? SendKindWindowLine : SendKindFileLine;
    int result = Send().SendLine(
        line, kind,
        TChannelState::SendTransmitted | TChannelState::SendScript | TChannelState::SendAutoRelease |
            (s.traffic.autoConfirm ? TChannelState::SendConfirm : 0),
        1);
    ++sent;
    // Zero means the line was not taken; it is kept and tried again at the next prompt.
    if (!result) {
      fTrm |= TrmResend | TrmWaitNextPrompt;
      break;
    }
    if (fTrm & TrmWaitText) {
      if (!s.waitTexts.empty()) {
        dialog.UpdateTransmitDlg(24, 0, "Waiting for text");
      } else {
        // The wait was requested but no text is left to wait for, so the line counts as fully
        // handled and the loop may go on.
        fTrm &= ~TrmWaitText;
        result = 2;
      }
    }
    if (fTrm & TrmStopAfterLine) {
      dialog.UpdateTransmitDlg(9, 0, nullptr);
      // Only TrmStepping survives. If the dialog answers the event with code 9, the link holds it
      // back until the loop is left, so the levels are not freed during the step.
      fTrm &= TrmStepping;
      break;
    }
    // Result 2 means the line was dealt with and no prompt is due, as opposed to a sent command,
    // which leaves through TrmWaitNextPrompt below.
    if (result == 2) {
      if (fTrm & TrmTakenOver) {
        // The stack went to another channel.
        transmission = nullptr;
        break;
      }
      // TrmStepping was set on entry, so empty flags mean that the command itself ended or reset
      // the transmission.
      if (!fTrm || !transmission) break;
      if (s.stateFlags & CHS_PAUSE_TAKEN) {
        fTrm |= TrmAtAfterWait;
        break;
      }
      if (s.delayKind || (fTrm & TrmPaused)) break;
      if (++handled >= MaxHandledInStep) {
        // "@D A" and "@J A" on their own would loop here for ever.
        std::string out;
        Send().ReportScriptError(out, "%d script commands without a command: the file loops", handled);
        WriteLocalLines(out);
        errorPause.RequestPause("Script commands loop");
        fTrm |= TrmPaused;
        break;
      }
      continue;
    }
    fTrm |= TrmWaitNextPrompt;
    break;
  }
  if (!transmission && !sent) DetailTrace("AutoTransmit(); Send is NULL");
  // The loop is left by break alone, so this is always reached. Were the flag to stay set, each
  // later step would return at the guard on top.
  fTrm &= ~TrmStepping;
  DetailTrace("AutoTransmit(); Leaving; Not Busy; fTrm=0x%x", fTrm);
  // What the dialog asked while the step ran.
  dialog.RunDeferredControls();
  return sent;
}

// Called again and again as the channel goes on: does nothing without a transmission, and lets a
// due error pause take the place of the step. The connection is not checked here.
void TTransmitDriver::ContinueAtPrompt() {
  if (!s.transmissionState) return;
  if (errorPause.TakeErrorPause()) return;
  AutoTransmit(0);
}

void TTransmitDriver::RequestStop() {
  s.fTrm |= TrmStopAfterLine;
  // Inside the step the line just sent is the last one. Between lines no
  // further command may go out after the stop.
  if ((s.fTrm & TrmStepping) || !transmission) return;
  DetailTrace("#%d: stop requested between lines; fTrm=0x%x", parts.number, s.fTrm);
  dialog.UpdateTransmitDlg(9, 0, nullptr);
  // Without a dialog to report it, the end comes from here.
  if (transmission) OnTransmitControl(9);
  s.fTrm = 0;
}

// ------------------------------------------------------- dialog's codes

void TTransmitDriver::OnTransmitControl(int code) {
  // Codes 3 and 4 resume, 4 with the last line sent again; 5, 6 and 22 pause; 9 is a normal end
  // and 10 a stop.
  unsigned& fTrm = s.fTrm;
  DetailTrace("#%d: transmission control %d; fTrm=0x%x", parts.number, code, fTrm);
  switch (code) {
    case 0:
      // The dialog closed; the window lets go of it.
      View().LockByScheduler(0);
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
      View().LockByScheduler(0);
      fTrm |= TrmPaused;
      s.transmissionState = (fTrm & TrmTakenOver) ? 3 : 2;
      if (transmission) transmission->SetViewMark(6);
      Host().RefreshCommandStates();
      events.DdeAdviseEvent("Paused transmission");
      Host().NotifyPlugins(22, code == 6);
      events.CallPluginScriptEvent(3);
      Host().Automation().Transmission(TAutomationEvents::TransmitPaused);
      // While the transmission is paused the open prompt is free, so a queued command may use it.
      if (PortNow() == PORT_CONNECTED && s.promptState == 2 && Send().QueuedCount()) Send().SendNextQueued();
      ReportToScheduler(TopFileName(), 4);
      break;
    case 9:
      if (breakWatch.Breakpoints().beepReady) PlayTransmitReadySound();
      Host().Automation().Transmission(TAutomationEvents::TransmitFinished);
      // fall through
    case 10: {
      std::string top = TopFileName();
      // Read before EndTransmission clears both values. A second 9 or 10 finds nothing running and
      // sends the scheduler no second report.
      int wasRunning = transmission || s.transmissionState;
      View().LockByScheduler(0);
      if (parts.logs) parts.logs->CloseScript();
      if (transmission || s.transmissionState) {
        Host().NotifyPlugins(21, code == 9);
        if (code == 10) Host().Automation().Transmission(TAutomationEvents::TransmitStopped);
        EndTransmission();
        Host().RefreshCommandStates();
        if (PortNow() == PORT_CONNECTED && s.promptState == 2 && Send().QueuedCount()) Send().SendNextQueued();
      }
      if (parts.logs) parts.logs->FlushOutput();
      // Last: the scheduler may start the next job on the channel at once.
      if (wasRunning) ReportToScheduler(top, code == 9 ? 5 : 6);
      break;
    }
    default:
      // 19, the dialog moved, is the window's alone.
      break;
  }
}

void TTransmitDriver::ResumeTransmission(int again) {
  unsigned& fTrm = s.fTrm;
  if (again) {
    fTrm |= TrmResend;
    if (s.pauseReason == 1) s.pauseReason = 2;
  }
  TransmitDlgOf(parts).TransmitDlgResumed();
  View().LockByScheduler(1);
  s.waitTexts.clear();
  // Dropping TrmTakenOver also makes EndTransmission responsible for freeing the levels again.
  fTrm &= ~(TrmWaitNextPrompt | TrmPaused | TrmWaitText | TrmTakenOver);
  s.transmissionState = transmission ? 1 : s.transmissionState;
  events.DdeAdviseEvent("Resumed transmission");
  Host().NotifyPlugins(23);
  events.CallPluginScriptEvent(4);
  if (transmission && !(fTrm & TrmBreakPause)) {
    // The level's last line replaces the kept one, except after a break pause, where transmitLine
    // stays as it is.
    char last[TTransmitState::BufferSize];
    if (transmission->GetLastLine(last)) transmitLine = last;
  }
  if (transmission) transmission->SetViewMark(3);
  Host().RefreshCommandStates();
  Host().Automation().Transmission(TAutomationEvents::TransmitResumed);
  ReportToScheduler(TopFileName(), 3);
  if (!Host().EchoPrinter().PrintAgain(parts.number)) {
    // Refused again: the transmission pauses again with the line kept.
    EchoRefused(parts, nullptr);
    return;
  }
  if (fTrm & TrmBusyRetry) {
    // A waiting busy retry is given up: the line goes again now.
    fTrm &= ~TrmBusyRetry;
    fTrm |= TrmResend;
    // The delay must go too, or the AutoTransmit call below would return without sending.
    s.delayKind = 0;
  }
  if (fTrm & TrmReconnectDelay) {
    fTrm &= ~TrmReconnectDelay;
    s.delayKind = 0;
    // Connecting takes the place of a step here; the transmission goes on later, under
    // TrmReconnecting.
    Send().ConnectTerminal(1, 512);
    fTrm |= TrmReconnecting;
  } else if (!(fTrm & TrmWaitNextPrompt) && !s.delayKind) {
    if (PortNow() != PORT_CONNECTED) {
      if (!(fTrm & TrmAtAfterWait)) fTrm |= TrmWaitNextPrompt;
    } else {
      AutoTransmit(0);
    }
  }
}

void TTransmitDriver::EndTransmission() {
  // Levels that were taken over are not stopped or deleted here, only let go.
  if (!(s.fTrm & TrmTakenOver)) {
    while (transmission) {
      TTransmitState* up = transmission->Outer();
      transmission->Stop();
      delete transmission;
      transmission = up;
    }
  }
  transmission = nullptr;
  Host().EchoPrinter().DropKeptLine();
  waits.CloseProgram();
  s.delayKind = 0;
  s.waitTexts.clear();
  s.fTrm = 0;
  s.transmissionState = 0;
  s.waitPrompt = 1;
  if (parts.words) parts.words->RestorePrompts();
}

// ---------------------------------------------------------------- queries

std::string TTransmitDriver::TopFileName() const { return topFile; }

// Without a file name nothing is reported.
void TTransmitDriver::ReportToScheduler(const std::string& file, int code) {
  if (!file.empty()) Host().Scheduler().TransmissionReport(parts.number, file.c_str(), code);
}

// Looks at the innermost level only and gives an empty name for a window. The buffer must hold
// MAX_PATH characters.
int TTransmitDriver::GetTransmitFileName(char* out) {
  out[0] = 0;
  if (transmission && transmission->SourceKind() != TTransmitState::Window)
    lstrcpynA(out, transmission->FileName(), MAX_PATH);
  return out[0] != 0;
}

// Searches the whole stack, ignoring case: while a file runs an include, both names give 1. A null
// path gives 0.
int TTransmitDriver::IsTransmittingFile(const char* path) {
  for (TTransmitState* level = transmission; level && path; level = level->Outer())
    if (level->SourceKind() != TTransmitState::Window && lstrcmpiA(level->FileName(), path) == 0) return 1;
  return 0;
}

int TTransmitDriver::IsCommentLine(const char* line) const {
  while (*line == ' ' || *line == '\t') ++line;
  if (Port().DriverType() == 3) return line[0] == '/' && line[1] == '*';
  return line[0] == '!';
}

// The script plug-in's own label, else the "@D" rule.
int TTransmitDriver::CheckLabelLine(const char* line, const char* wanted, std::string& name) {
  if (Host().Script().LabelOf(line ? line : "", wanted ? wanted : "", name)) return 1;
  name = AtLabelOf(line ? line : "");
  return !name.empty();
}

// ---------------------------------------------------------------- include

int TTransmitDriver::IncludeFile(const char* path, int firstLine, int individually, const char* display) {
  // The path is expanded first, because the checks below compare the full name. With a
  // transmission active the file becomes a new innermost level; otherwise it starts a transmission
  // of its own, and display is not used.
  char full[MAX_PATH];
  lstrcpynA(full, path ? path : "", sizeof full);
  Host().ExpandFilePath(5, full, sizeof full);
  std::string out;
  int started = 0;
  if (individually && transmission) {
    Send().ReportScriptError(out, "Transmission already active");
  } else if (Host().IsFileUsedByOtherChannel(full)) {
    Send().ReportScriptError(out, "Cannot transmit active log file");
  } else if (Host().CmdFileViews().IsTransmittingInWindow(full)) {
    Send().ReportScriptError(out, "File already being transmitted to another channel");
  } else if (individually || !transmission) {
    started = TransmitFile(full, firstLine);
    if (!started) Send().ReportScriptError(out, "Cannot open file for transmitting");
  } else {
    int error = 0;
    TTransmitState* level = transmission->StartInclude(full, firstLine, &error, display);
    // Getting the same level back is the sign of failure, and error then tells too deep nesting
    // (-1) from a file that did not open.
    if (level == transmission) {
      if (error == -1)
        Send().ReportScriptError(out, "Include files nested more than %d deep: '%s'", (int)TTransmitState::MaxDepth,
                                 full);
      else
        Send().ReportScriptError(out, "Cannot open include file '%s'", full);
    } else {
      transmission = level;
      started = 1;
    }
  }
  WriteLocalLines(out);
  return started;
}

// Empty text writes nothing, so callers need not check whether there was a message.
void TTransmitDriver::WriteLocalLines(const std::string& out) {
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    Lines().WriteLocalLine(out.substr(start, end - start).c_str());
    start = end + 1;
  }
}

// ------------------------------------------------------- channel switches

int TTransmitDriver::SwitchChannel(int to) {
  if (to == parts.number || !transmission) return 0;
  TChannelEngine* other = Host().EngineOf(to);
  if (!other || &other->transmit == this || !other->transmit.Port().IsConnected()) return 0;
  TTransmitDriver& next = other->transmit;
  // A channel busy with its own transmission is refused, since the move would replace its stack.
  if (next.transmission && !(next.s.fTrm & TrmTakenOver)) return 0;
  if (!Host().Script().SharesContext(parts.number, to)) return 0;
  char text[80];
  wsprintfA(text, "## Switched to channel %d", to);
  Lines().WriteLocalLine(text);
  // The script log goes along before the levels do, so the other channel has it when it takes
  // over.
  if (parts.logs && other->Parts().logs) parts.logs->HandScriptTo(*other->Parts().logs);
  // The move tells this channel's dialog that the other one took it over.
  HandOverTransmission(next, 0);
  return 1;
}
