// Driving a command-file transmission on a channel: starting it, the
// auto-transmit step, the one-second step, the control dialog's codes, the
// error pause, includes and the hand-over to another channel.
#include "transmitdriver.h"

#include <string.h>

#include "channelengine.h"
#include "channelhost.h"
#include "channellogs.h"
#include "channelview.h"
#include "cmdroad.h"
#include "linekinds.h"
#include "prefs.h"
#include "pxtrace.h"
#include "sounds.h"
#include "target.h"

namespace {

// Runs a stack of transmission levels line by line against the prompts of a channel. A start puts
// a level on the stack and calls AutoTransmit, which sends lines until one must wait for a prompt,
// a delay or a pause; ContinueAtPrompt, TransmissionTick and ResumeTransmission then enter it
// again. What the step may do is held in s.fTrm, s.delayKind and s.promptState, which these
// methods share. Errors are gathered in s.stateFlags and turned into a pause at the next prompt.
// EndTransmission stops and frees the levels unless another channel has taken them.
const unsigned TraceLevel = PXTRACE_QV | PXTRACE_DETAILED;

// Spaces and tabs count as blank, and so does a null pointer.
bool IsBlank(const char* text) {
  for (const char* p = text ? text : ""; *p; ++p)
    if (*p != ' ' && *p != '\t') return false;
  return true;
}

// The name of an "@D" label line, empty when the line defines none.
std::string AtLabelOf(const std::string& line) {
  // Traced: '@D loop ! x' gives 'loop', '@D "my label"' gives 'my label', and '@Dx' gives nothing
  // because a space or tab must follow the '@D'.
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line.compare(i, 2, "@D") != 0) return "";
  i += 2;
  if (i >= line.size() || (line[i] != ' ' && line[i] != '\t')) return "";
  i = line.find_first_not_of(" \t", i);
  if (i == std::string::npos || line[i] == '!') return "";
  if (line[i] == '"' || line[i] == '\'') {
    // A quoted name may contain spaces; without the closing quote the rest of the line is the
    // name.
    size_t end = line.find(line[i], i + 1);
    return line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
  }
  return line.substr(i, line.find_first_of(" \t", i) - i);
}

}  // namespace

TTransmitDriver::TTransmitDriver(TEngineParts& given)
    : TPartsAccess(given),
      ownState(given.state ? nullptr : new TChannelState),
      s(given.state ? *given.state : *ownState) {}

TTransmitDriver::~TTransmitDriver() { FreeLevels(); }


// ---------------------------------------------------------------- starting

int TTransmitDriver::TransmitFile(const char* path, int firstLine) {
  // The level becomes the transmission only after StartFile has returned 0, so a file that cannot
  // be started leaves the current pointer as it was. On success the pointer is overwritten without
  // freeing an earlier stack, so there must be none; IncludeFile checks this before it calls.
  TTransmitState* level = new TTransmitState(this, nullptr);
  int result = level->StartFile(path, firstLine, nullptr);
  if (result) {
    TPxTrace::instance().Log(TraceLevel, "#%d: cannot transmit '%s': %d", parts.number, path ? path : "", result);
    level->Stop();
    delete level;
    return 0;
  }
  transmission = level;
  StartTransmission();
  return 1;
}

// There is no failure path here: the view's lines become the transmission at once, and an earlier
// stack is not freed.
int TTransmitDriver::TransmitView(TViewWin* view, int first, int last) {
  TTransmitState* level = new TTransmitState(this, nullptr);
  level->StartView(view, first, last);
  transmission = level;
  StartTransmission();
  return 1;
}

// Clears what an earlier transmission left before the first step: a remaining TrmPaused,
// TrmStepping or delayKind would make AutoTransmit return without sending.
void TTransmitDriver::StartTransmission() {
  s.waitTexts.clear();
  s.fTrm = 0;
  s.delayKind = 0;
  CloseProgram();
  s.transmissionState = 1;
  RoadSeam("frame command states");
  if (scheduledSleep) {
    UpdateTransmitDlg(7, 0, "Scheduled sleeping period");
    s.fTrm |= TrmBreakPause;
  }
  // The argument 1 makes the first command wait for a connected port. It is then kept with
  // TrmResend, so the connection asked for below finds it ready to go.
  AutoTransmit(1);
  if (ProgramPreferences.bAutoSwitch && Port().HasWindow()) View().ActivateInput();
  if (PortNow() != PORT_CONNECTED && ProgramPreferences.bAutoConnect) Send().ConnectTerminal(1, 512);
}

// Takes over a stack that is already running instead of starting one. No line is sent here;
// TrmStartWhenQuiet is left in the flag word for that. MoveTo makes the levels refer to this
// driver, and an earlier stack of this driver is not freed.
void TTransmitDriver::AttachTransmission(TTransmitState* state, unsigned flags) {
  transmission = state;
  s.fTrm = flags | TrmStartWhenQuiet;
  s.transmissionState = 1;
  if (state) state->MoveTo(this);
}

// Frees from the innermost level outwards, reading Outer before the delete. Stop is not called,
// unlike in EndTransmission.
void TTransmitDriver::FreeLevels() {
  while (TTransmitState* level = transmission) {
    transmission = level->Outer();
    delete level;
  }
}

// ---------------------------------------------------------- auto transmit

int TTransmitDriver::AutoTransmit(int requireConnection) {
  // Returns how many lines were given to SendLine, refused ones included. For a comment, an '@'
  // line answered with 2 and a command answered with 1, the comment is skipped, both others are
  // sent in the same step, and the result is 2 with TrmWaitNextPrompt set.
  unsigned& fTrm = s.fTrm;
  TPxTrace::instance().Log(TraceLevel, "AutoTransmit(); Entering; fTrm=0x%x", fTrm);
  if ((fTrm & (TrmPaused | TrmStepping)) || s.delayKind) {
    TPxTrace::instance().Log(TraceLevel, "AutoTransmit(); Leaving...");
    return 0;
  }
  // Guards against a second entry: SendLine can lead back here, and a nested step would take lines
  // from the same level.
  fTrm |= TrmStepping;
  fTrm &= ~(TrmAtAfterWait | TrmBreakPause);
  char line[TTransmitState::BufferSize];
  int sent = 0;
  const int targetType = parts.link ? parts.link->TargetType() : 0;
  while (transmission) {
    // Must come before TrmResend is taken off below, since ClearErrorState keeps pauseReason 2
    // only while that bit is set.
    ClearErrorState();
    // Both bits reuse transmitLine instead of asking the level, so a held line is neither lost nor
    // read twice.
    if (fTrm & TrmLineFetched) {
      fTrm &= ~TrmLineFetched;
      lstrcpynA(line, transmitLine.c_str(), sizeof line);
    } else if (fTrm & TrmResend) {
      fTrm &= ~TrmResend;
      lstrcpynA(line, transmitLine.c_str(), sizeof line);
    } else {
      if (!transmission->GetNextLine(line)) {
        if (transmission->SourceKind() == TTransmitState::Include) {
          // The name is cut at 500 characters, so the text needs at most 526 bytes with its quotes
          // and end.
          char text[600];
          const char* name = *transmission->DisplayName() ? transmission->DisplayName() : transmission->FileName();
          wsprintfA(text, "## End of include file '%.500s'", name);
          Lines().WriteLocalLine(text);
        }
        int goOn = 0;
        // EndLevel gives back the level to go on with. When an include ends and goOn is set, the
        // outer file continues in this same step.
        transmission = transmission->EndLevel(&goOn);
        if (transmission && goOn) continue;
        if (!transmission && goOn) fTrm |= TrmWaitNextPrompt;
        break;
      }
      transmitLine = line;
      if (!Send().IsConfirmation(line)) exception.SetCommand(line);
      // The pause falls before the line just read. It stays in transmitLine, and the next step
      // sends it through TrmLineFetched without asking for the pause again.
      if (transmission->TakePendingPause()) {
        fTrm |= TrmLineFetched;
        break;
      }
    }
    TPxTrace::instance().Log(TraceLevel, "AutoTransmit(); ### fTrm=0x%x,fTrm.WaitPrmpt=%i,bWaitPrmpt=%i,PromptFound=%i, Cmd='%s'", fTrm,
          (fTrm & TrmWaitPrmpt) != 0, s.waitPrompt, s.promptState == 2, line);
    if (IsBlank(line) || (!breaks.doComments && IsCommentLine(line))) continue;
    const bool at = IsControlLine(line);
    // An '@' line skips both tests below, so script commands run without a connection or a prompt.
    if (!at) fTrm |= TrmWaitPrmpt;
    if (!at && requireConnection && PortNow() != PORT_CONNECTED) {
      TPxTrace::instance().Log(TraceLevel, "AutoTransmit(); Not connected!; Waiting...");
      fTrm |= TrmResend | TrmWaitNextPrompt;
      TPxTrace::instance().Log(TraceLevel, "AutoTransmit(); Leaving; Waiting for next prompt; fTrm=0x%x", fTrm);
      break;
    }
    // The line is kept for later instead of being sent early; ContinueAtPrompt enters the step
    // again and TrmResend brings the line back.
    if (!at && (fTrm & TrmWaitPrmpt) && s.promptState != 2) {
      TPxTrace::instance().Log(TraceLevel, "AutoTransmit(); Prompt not yet found!; Waiting...");
      fTrm |= TrmResend | TrmWaitNextPrompt;
      TPxTrace::instance().Log(TraceLevel, "AutoTransmit(); Leaving; Waiting for next prompt; fTrm=0x%x", fTrm);
      break;
    }
    fTrm &= ~TrmWaitPrmpt;
    transmission->ReportSkipped();
    // With doComments on, comments are still stripped for target type 7 when mmlPrompt is off and
    // the line has a '!'. Target type 3 keeps its line whole in both cases.
    if (!breaks.doComments || (targetType == 7 && !s.mmlPrompt && strchr(line, '!'))) {
      if (targetType != 3) {
        std::string stripped = StripMmlComments(line);
        memcpy(line, stripped.c_str(), stripped.size() + 1);  // never longer
      }
    }
    // With waitPrompt off, the prompt found so far is used up here, before the send, so that a
    // prompt set during SendLine is not wiped out afterwards.
    if (!s.waitPrompt && transmission && !s.delayKind) s.promptState = 0;
    TPxTrace::instance().Log(TraceLevel, "AutoTransmit(); Sending: '%s'", line);
    const int kind = transmission->SourceKind() == TTransmitState::Window ? SendKindWindowLine : SendKindFileLine;
    int result = Send().SendLine(
        line, kind,
        TChannelState::SendTransmitted | TChannelState::SendScript | TChannelState::SendAutoRelease |
            (s.traffic.autoConfirm ? TChannelState::SendConfirm : 0),
        1);
    ++sent;
    // A refused line is not lost: it goes again at a later prompt.
    if (!result) {
      fTrm |= TrmResend | TrmWaitNextPrompt;
      break;
    }
    if (fTrm & TrmWaitText) {
      if (!s.waitTexts.empty()) {
        UpdateTransmitDlg(24, 0, "Waiting for text");
      } else {
        // No text is left to wait for, so the result is made 2 and the step goes on as after a
        // script command.
        fTrm &= ~TrmWaitText;
        result = 2;
      }
    }
    if (fTrm & TrmStopAfterLine) {
      UpdateTransmitDlg(9, 0, nullptr);
      // Drops every bit but the running mark, which the end of the step clears: 0x200005 becomes
      // 0x4.
      fTrm &= TrmStepping;
      break;
    }
    if (result == 2) {
      if (fTrm & TrmTakenOver) {
        // The stack went to another channel.
        transmission = nullptr;
        break;
      }
      // EndTransmission sets the whole word to 0, the running mark too, so a zero here means that
      // the line just sent ended the transmission.
      if (!fTrm || !transmission) break;
      if (s.stateFlags & CHS_PAUSE_TAKEN) {
        // ResumeTransmission reads this bit: without a connection it then does not ask for a
        // prompt first.
        fTrm |= TrmAtAfterWait;
        break;
      }
      // Leaves without setting TrmWaitNextPrompt, because DelayEnded goes on by itself only when
      // that bit is clear.
      if (s.delayKind || (fTrm & TrmPaused)) break;
      continue;
    }
    fTrm |= TrmWaitNextPrompt;
    break;
  }
  if (!transmission && !sent) TPxTrace::instance().Log(TraceLevel, "AutoTransmit(); Send is NULL");
  // Cleared before the deferred codes run, so a 9 or 10 reported from now on is handled directly.
  fTrm &= ~TrmStepping;
  TPxTrace::instance().Log(TraceLevel, "AutoTransmit(); Leaving; Not Busy; fTrm=0x%x", fTrm);
  // What the dialog asked while the step ran.
  while (!dlgDeferred.empty()) {
    // The code leaves the queue before it is handled, so a step started from the handler cannot
    // meet it again.
    int code = dlgDeferred.front();
    dlgDeferred.erase(dlgDeferred.begin());
    OnTransmitControl(code);
  }
  return sent;
}

// The error pause is asked first: once it is taken, no further line may go at this prompt. Without
// a transmission state the prompt is ignored.
void TTransmitDriver::ContinueAtPrompt() {
  if (!s.transmissionState) return;
  if (TakeErrorPause()) return;
  AutoTransmit(0);
}

// --------------------------------------------------------- one-second step

void TTransmitDriver::CloseProgram() {
  // Lets go of the handle without ending the program. A wait of kind 3 cannot go on without it;
  // the other delay kinds are kept.
  if (s.programHandle) CloseHandle(s.programHandle);
  s.programHandle = nullptr;
  if (s.delayKind == 3) s.delayKind = 0;
}

// Handles one of four cases by delayKind: 0 keeps up reconnection, 1 counts down with messages, 2
// waits silently for its time, 3 watches the external program. For 1 and 2, remaining is negative
// until the deadline.
void TTransmitDriver::TransmissionTick() {
  unsigned& fTrm = s.fTrm;
  if (!s.delayKind) {
    if (s.programHandle) CloseProgram();
    // The first request comes after more than 2 idle seconds; from then on it is repeated at idle
    // second 60, 120 and so on.
    if ((fTrm & TrmReconnecting) && s.idleSeconds > 2) {
      Send().ConnectTerminal(1, 512);
      fTrm = (fTrm & ~TrmReconnecting) | TrmReconnectEveryMinute;
    } else if ((fTrm & TrmReconnectEveryMinute) && s.idleSeconds > 0 && s.idleSeconds % 60 == 0) {
      Send().ConnectTerminal(1, 512);
    }
    return;
  }
  if (s.delayKind == 3) {
    // The zero timeout makes this a mere check that does not block the channel. A missing handle,
    // or a result other than WAIT_TIMEOUT, counts as the end of the program.
    if (s.programHandle && WaitForSingleObject(s.programHandle, 0) == WAIT_TIMEOUT) {
      if (++s.programSeconds % 60 == 0) {
        char text[160];
        wsprintfA(text, "## Transmission delayed. Waiting for external program to end. Waited %d seconds",
                  s.programSeconds);
        Lines().WriteLocalLine(text);
      }
      return;
    }
    // Comes before DelayEnded, which may send a line that opens a new wait; closing afterwards
    // would end that one.
    CloseProgram();
    DelayEnded();
    return;
  }
  long remaining = s.deadline.Remaining();
  if (s.delayKind == 1) {
    if (remaining < 0) {
      long left = -remaining;
      int minutes = (int)(left / 60);
      // With remaining at -120, left is 120 and '2 minutes remaining' is written; at -119 nothing
      // is. lastDelayMinute keeps a second tick within the same second from writing it again.
      if (left % 60 == 0 && minutes != s.lastDelayMinute) {
        s.lastDelayMinute = minutes;
        char text[80];
        wsprintfA(text, minutes == 1 ? "## Delaying, %d minute remaining" : "## Delaying, %d minutes remaining",
                  minutes);
        Lines().WriteLocalLine(text);
      }
      return;
    }
    DelayEnded();
  } else if (s.delayKind == 2 && remaining >= 0) {
    // Kind 2 goes straight to the next line and leaves the reconnect and busy bits alone, unlike
    // DelayEnded.
    s.delayKind = 0;
    if (!(fTrm & (TrmWaitNextPrompt | TrmPaused))) AutoTransmit(0);
  }
}

void TTransmitDriver::DelayEnded() {
  unsigned& fTrm = s.fTrm;
  // Reset first, since AutoTransmit does nothing while a delay is set.
  s.delayKind = 0;
  s.lastDelayMinute = -1;
  // The reconnect and busy bits stay set through the pause; ResumeTransmission acts on them.
  if (fTrm & TrmPaused) return;
  if (fTrm & TrmReconnectDelay) {
    fTrm &= ~TrmReconnectDelay;
    Send().ConnectTerminal(1, 512);
    fTrm |= TrmReconnecting;
  } else if (fTrm & TrmBusyRetry) {
    fTrm &= ~TrmBusyRetry;
    // The busy line goes again; without this bit the step would fetch the next one and skip it.
    fTrm |= TrmResend;
    AutoTransmit(0);
  } else if (!(fTrm & TrmWaitNextPrompt)) {
    AutoTransmit(0);
  }
}

void TTransmitDriver::OnTimeChange() {
  if (transmission && s.delayKind) {
    // Before the deadline the stored value is negative: -90 sets the new deadline 90 from now. The
    // stored field is read because a fresh Remaining() would measure against the changed clock.
    if (s.delayKind == 1) {
      // The remaining time stays what it was.
      s.deadline.SetFromNow(-s.deadline.remaining);
      Lines().WriteLocalLine("## System time is changed");
    } else if (s.delayKind == 2) {
      RoadSeam("scheduler options: AskTime");
      const int askTime = 1;
      if (askTime != 1) {
        s.delayKind = 0;
        Lines().WriteLocalLine("## System time is changed, delay terminated");
        RaiseError("System time has changed", 0);
        if (!(s.fTrm & TrmPaused) && s.traffic.pauseError) RequestPause("System time has changed");
      }
    } else {
      Lines().WriteLocalLine("## System time is changed");
    }
  }
  // The day may have changed with the clock.
  if (parts.logs && parts.logs->HasDaily()) parts.logs->OpenToday();
}

// ------------------------------------------------------- dialog's codes

void TTransmitDriver::OnTransmitControl(int code) {
  // Codes 3 and 4 resume, 4 with the last line again; 5, 6 and 22 pause; 9 and 10 end. A step that
  // is running gets 9 and 10 through ReportTransmitControl, which holds them back until its loop
  // is done.
  unsigned& fTrm = s.fTrm;
  TPxTrace::instance().Log(TraceLevel, "#%d: transmission control %d; fTrm=0x%x", parts.number, code, fTrm);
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
      // Set before the shared pause code, which reads it to choose transmissionState 3 instead of
      // 2.
      fTrm |= TrmTakenOver;
      // fall through
    case 5:
    case 6:
      View().LockByScheduler(0);
      fTrm |= TrmPaused;
      s.transmissionState = (fTrm & TrmTakenOver) ? 3 : 2;
      if (transmission) transmission->SetViewMark(6);
      RoadSeam("frame command states");
      DdeAdviseEvent("Paused transmission");
      Host().NotifyPlugins(22, code == 6);
      CallPluginScriptEvent(3);
      RoadSeam("automation clients: transmission paused");
      // The paused transmission leaves the prompt unused, so a queued line can have it.
      if (PortNow() == PORT_CONNECTED && s.promptState == 2 && Send().QueuedCount()) Send().SendNextQueued();
      break;
    case 9:
      if (breaks.beepReady) PlayTransmitReadySound();
      RoadSeam("automation clients: transmission finished");
      // fall through
    case 10:
      View().LockByScheduler(0);
      if (parts.logs) parts.logs->CloseScript();
      // A second end code finds nothing left and does not notify the plug-ins again, though the
      // script log is still closed and the output flushed.
      if (transmission || s.transmissionState) {
        Host().NotifyPlugins(21, code == 9);
        if (code == 10) RoadSeam("automation clients: transmission stopped");
        EndTransmission();
        RoadSeam("frame command states");
        if (PortNow() == PORT_CONNECTED && s.promptState == 2 && Send().QueuedCount()) Send().SendNextQueued();
      }
      if (parts.logs) parts.logs->FlushOutput();
      break;
    default:
      // 19, the dialog moved, is the window's alone.
      break;
  }
}

void TTransmitDriver::ResumeTransmission(int again) {
  unsigned& fTrm = s.fTrm;
  // With again set, the last line is repeated and reason 1 becomes 2, which ClearErrorState keeps
  // as long as the repeat is due.
  if (again) {
    fTrm |= TrmResend;
    if (s.pauseReason == 1) s.pauseReason = 2;
  }
  TransmitDlgOf(parts).TransmitDlgResumed();
  View().LockByScheduler(1);
  s.waitTexts.clear();
  fTrm &= ~(TrmWaitNextPrompt | TrmPaused | TrmWaitText | TrmTakenOver);
  s.transmissionState = transmission ? 1 : s.transmissionState;
  DdeAdviseEvent("Resumed transmission");
  Host().NotifyPlugins(23);
  CallPluginScriptEvent(4);
  // Refreshes the line that a resend would use. After a breakpoint pause transmitLine is left as
  // it is.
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
    s.delayKind = 0;
  }
  // A pending reconnection takes the place of the next step: asking for the connection comes first
  // and no line is sent from here.
  if (fTrm & TrmReconnectDelay) {
    fTrm &= ~TrmReconnectDelay;
    s.delayKind = 0;
    Send().ConnectTerminal(1, 512);
    fTrm |= TrmReconnecting;
  } else if (!(fTrm & TrmWaitNextPrompt) && !s.delayKind) {
    if (PortNow() != PORT_CONNECTED) {
      // Without a connection the next line has to wait for a prompt, except after a pause that
      // followed a script command.
      if (!(fTrm & TrmAtAfterWait)) fTrm |= TrmWaitNextPrompt;
    } else {
      AutoTransmit(0);
    }
  }
}

void TTransmitDriver::EndTransmission() {
  // Levels that were taken over belong to the other channel: they are neither stopped nor deleted,
  // and just the pointer is dropped. The flag word must therefore be cleared after this test.
  if (!(s.fTrm & TrmTakenOver)) {
    while (transmission) {
      // Read before the delete; the innermost level is stopped and freed first.
      TTransmitState* up = transmission->Outer();
      transmission->Stop();
      delete transmission;
      transmission = up;
    }
  }
  transmission = nullptr;
  RoadSeam("echo printing: drop the kept line");
  CloseProgram();
  s.delayKind = 0;
  s.waitTexts.clear();
  s.fTrm = 0;
  s.transmissionState = 0;
  // Puts prompt waiting back on for what follows the transmission.
  s.waitPrompt = 1;
  RoadSeam("restore the target's prompts");
}

// Keeps the event in dlgEvents and then passes it to the dialog. A null message is stored as empty
// text but reaches the dialog as null.
void TTransmitDriver::UpdateTransmitDlg(int event, int value, const char* message) {
  dlgEvents.push_back({event, value, message ? message : ""});
  TPxTrace::instance().Log(TraceLevel, "#%d: transmit dialog event %d (%d) %s", parts.number, event, value,
                           message ? message : "");
  TransmitDlgOf(parts).NotifyTransmitDlg(event, value, message);
}

// Ending deletes the levels that AutoTransmit is still using, so 9 and 10 wait while it runs.
// Pause codes take effect at once, which lets the loop see TrmPaused after the line.
void TTransmitDriver::ReportTransmitControl(int code) {
  if ((s.fTrm & TrmStepping) && (code == 9 || code == 10))
    dlgDeferred.push_back(code);
  else
    OnTransmitControl(code);
}

void TTransmitDriver::RecordMessageItem(int code, int depth, int line, const char* file) {
  TPxTrace::instance().Log(TraceLevel, "#%d: message window item %d, depth %d, line %d, %s", parts.number, code, depth,
                           line, file ? file : "");
  RoadSeam("message window items");
}

void TTransmitDriver::DdeAdviseEvent(const char* text) {
  TPxTrace::instance().Log(TraceLevel, "#%d: event item: %s", parts.number, text ? text : "");
  RoadSeam("DDE event item");
}

void TTransmitDriver::CallPluginScriptEvent(int event) {
  TPxTrace::instance().Log(TraceLevel, "#%d: script event %d", parts.number, event);
  RoadSeam("script plug-in events");
}

// The state is kept even without a transmission, because StartTransmission looks at it when the
// next one begins.
void TTransmitDriver::SetScheduledSleep(int on) {
  scheduledSleep = on;
  if (!transmission) return;
  if (on)
    UpdateTransmitDlg(7, 0, "Scheduled sleeping period");
  else
    UpdateTransmitDlg(18, 0, nullptr);
  // Pause/Resume is no use while the scheduler holds the transmission.
  TransmitDlgOf(parts).EnableTransmitPause(!on);
}

// ---------------------------------------------------------------- queries

int TTransmitDriver::GetTransmitFileName(char* out) {
  // out must have room for MAX_PATH characters. The name is that of the innermost level, so during
  // an include it is the included file; a window source gives an empty name and 0.
  out[0] = 0;
  if (transmission && transmission->SourceKind() != TTransmitState::Window)
    lstrcpynA(out, transmission->FileName(), MAX_PATH);
  return out[0] != 0;
}

// Looks through the whole stack, so a file waiting behind an include counts as well. Case is
// ignored, and a null path gives 0.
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

// The "@D" rule of the label check; the script plug-in's own labels come
// with the script commands.
int TTransmitDriver::CheckLabelLine(const char* line, std::string& name) {
  RoadSeam("script plug-in label check");
  // name is emptied when the line defines no label, so an old value does not remain in it.
  name = AtLabelOf(line ? line : "");
  return !name.empty();
}

// The first breakpoint whose text occurs in the line pauses the transmission, with case respected;
// later ones are not looked at. Empty texts are passed over, as they would match every line.
int TTransmitDriver::CheckReceiveBreakpoint(const char* line) {
  if (!s.transmissionState || breaks.disabled || !line) return 0;
  for (size_t i = 0; i < breaks.list.size(); ++i)
    if (const auto& b = breaks.list[i]; b.kind == TTransmitBreaks::ReceiveText && !b.command.empty() &&
                                        strstr(line, b.command.c_str())) {
      if (b.autoReset) {
        // b refers into the list, so the stored setup must be matched with it before the erase
        // makes the reference invalid.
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

void TTransmitDriver::RaiseError(const char* cause, unsigned flags) {
  // In flags, 1 asks for the pause at once, 2 marks a script error and 4 allows the command to be
  // excepted.
  s.errorCause = cause ? cause : "";
  s.stateFlags |= CHS_ERROR_DUE;
  TPxTrace::instance().Log(TraceLevel, "#%d: error: %s", parts.number, s.errorCause.c_str());
  // An excepted command waits for the reply's fault code to decide.
  if ((flags & 7) == 4 && exception.LookUp(s.trafficSetup, parts.link)) {
    // The decision is left to TakeErrorPause at the prompt. With flags 4 this path can be taken;
    // with 5 the error is reported at once.
    s.stateFlags = (s.stateFlags & ~(unsigned)CHS_ERROR_PAUSE) | CHS_FAULT_LOOKUP;
    return;
  }
  // Bit 4 is removed and no line is given, so ErrorDetected cannot treat this error as excepted.
  ErrorDetected(nullptr, flags & ~4u);
}

int TTransmitDriver::ErrorDetected(const char* line, unsigned flags) {
  // Must be worked out before Forget, which drops the command being matched.
  const int excepted = (flags & 4) && line && exception.Matches(s.faultCode);
  exception.Forget();
  s.stateFlags &= ~(unsigned)CHS_ERROR_PAUSE;
  s.stateFlags |= CHS_COMMAND_ERROR;
  if (!excepted) {
    s.stateFlags |= CHS_ERROR_DUE;
    if (flags & 2) s.stateFlags |= CHS_SCRIPT_ERROR;
    char text[300];
    // The cause is cut at 250 characters; with the 23 before it and the end this takes 274 of the
    // 300 bytes.
    wsprintfA(text, "Error detected, cause: %.250s", s.errorCause.c_str());
    DdeAdviseEvent(text);
    RoadSeam("automation clients: error");
  }
  // Becomes 1 only for an excepted error met during a transmission.
  int result = 0;
  if (transmission) {
    transmission->ReportToMessageWindow(4);
    if (excepted) {
      transmission->MarkErrorExcepted(1);
      s.errorCause.clear();
      result = 1;
    }
  }
  // Without bit 1 the error just stays due, and TakeErrorPause decides about the pause at the
  // prompt.
  if (!excepted && (flags & 1) && transmission) {
    UpdateTransmitDlg(6, 0, (flags & 2) ? "Paused (script error detected)" : "Paused (error detected)");
    if (parts.logs && parts.logs->HasScript()) CallPluginScriptEvent(9);
  }
  return result;
}

// Returns 1 when the transmission has been paused, which keeps ContinueAtPrompt from sending. An
// exception still open is settled first, since its result decides whether an error is due at all.
int TTransmitDriver::TakeErrorPause() {
  if (s.stateFlags & CHS_FAULT_LOOKUP) ErrorDetected(exception.Command().c_str(), 4);
  if (!(s.stateFlags & CHS_ERROR_DUE) || (s.stateFlags & CHS_PAUSE_TAKEN)) {
    if (s.pauseReason == 2 && !(s.fTrm & TrmResend)) {
      s.pauseReason = 0;
      RoadSeam("message window: clear the error item");
    }
    return 0;
  }
  if (s.traffic.beepError) PlayTransmitErrorSound();
  const bool script = (s.stateFlags & CHS_SCRIPT_ERROR) != 0;
  // Set even when pausing is switched off below, so the same error does not sound again at the
  // next prompt.
  s.stateFlags |= CHS_PAUSE_TAKEN;
  if (script ? !breaks.pauseScript : !s.traffic.pauseError) return 0;
  s.pauseReason = 2;
  UpdateTransmitDlg(6, 0, script ? "Paused (script error detected)" : "Paused (error detected)");
  return 1;
}

// Pause reason 2 outlives the clearing while its line is still to be sent again; otherwise the
// reason goes back to 0.
void TTransmitDriver::ClearErrorState() {
  s.stateFlags &= ~(unsigned)CHS_ERROR_PAUSE;
  s.errorCause.clear();
  exception.Forget();
  if (!(s.pauseReason == 2 && (s.fTrm & TrmResend))) s.pauseReason = 0;
}

// Reason 1 marks a requested pause, as against 2 for an error; resuming with the line again turns
// 1 into 2.
void TTransmitDriver::RequestPause(const char* reason) {
  s.pauseReason = 1;
  UpdateTransmitDlg(6, 0, reason);
}

// ---------------------------------------------------------------- include

int TTransmitDriver::IncludeFile(const char* path, int firstLine, int individually, const char* display) {
  // Without a transmission the file starts one of its own. With one running it becomes an inner
  // level, or is refused when it was to run individually. Returns 1 when the file was started.
  char full[MAX_PATH];
  lstrcpynA(full, path ? path : "", sizeof full);
  Host().ExpandFilePath(5, full, sizeof full);
  std::string out;
  int started = 0;
  RoadSeam("other channels' logs and transmissions");
  if (individually && transmission) {
    Send().ReportScriptError(out, "Transmission already active");
  } else if (individually || !transmission) {
    started = TransmitFile(full, firstLine);
    if (!started) Send().ReportScriptError(out, "Cannot open file for transmitting");
  } else {
    int error = 0;
    TTransmitState* level = transmission->StartInclude(full, firstLine, &error, display);
    // Getting the same level back means failure: error -1 stands for too deep nesting, other
    // values for a file that could not be opened. The running level stays in place.
    if (level == transmission) {
      if (error == -1)
        Send().ReportScriptError(out, "Include files nested more than %d deep: '%s'", (int)TTransmitState::MaxDepth,
                                 full);
      else
        Send().ReportScriptError(out, "Cannot open include file '%s'", full);
    } else {
      // The included file is now the innermost level, so the next line comes from it; EndLevel
      // later leads back to the outer one.
      transmission = level;
      started = 1;
    }
  }
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    Lines().WriteLocalLine(out.substr(start, end - start).c_str());
    start = end + 1;
  }
  return started;
}

// ------------------------------------------------------- traffic setup

void TTransmitDriver::BreakpointReset(const TTransmitBreaks::Break& fired) {
  if (!s.trafficSetup) return;
  auto& list = s.trafficSetup->breakpoints;
  for (size_t i = 0; i < list.size(); ++i) {
    const TTrafficBreakpoint& b = list[i];
    bool same = b.autoReset && b.file == fired.file && b.text == fired.command &&
                ((fired.kind == TTransmitBreaks::Line && b.type == TTrafficBreakpoint::Line && b.value == fired.line) ||
                 (fired.kind == TTransmitBreaks::ReceiveText && b.type == TTrafficBreakpoint::Text) ||
                 (fired.kind == TTransmitBreaks::EndOfFile && b.type == TTrafficBreakpoint::EndOfFile));
    if (same) {
      list.erase(list.begin() + i);
      s.trafficSetup->breakpointsChanged = 1;
      // One entry is removed per firing; an equal second one stays. Returning here also avoids
      // going on with an index shifted by the erase.
      return;
    }
  }
}

// ------------------------------------------------------- channel switches

int TTransmitDriver::SwitchChannel(int to) {
  // Refuses, before anything is changed, the channel's own number, a missing or unconnected
  // target, and a target with a transmission of its own. A stack there that is marked TrmTakenOver
  // does not count, as it already belongs elsewhere.
  if (to == parts.number || !transmission) return 0;
  TChannelEngine* other = Host().EngineOf(to);
  if (!other || &other->transmit == this || !other->transmit.Port().IsConnected()) return 0;
  TTransmitDriver& next = other->transmit;
  if (next.transmission && !(next.s.fTrm & TrmTakenOver)) return 0;
  RoadSeam("script plug-in context of both channels");
  char text[80];
  wsprintfA(text, "## Switched to channel %d", to);
  Lines().WriteLocalLine(text);
  if (parts.logs && other->Parts().logs) parts.logs->HandScriptTo(*other->Parts().logs);
  TTransmitState* moving = transmission;
  // The flags of this channel are not carried over: the other one begins with TrmStartWhenQuiet
  // alone.
  next.AttachTransmission(moving, 0);
  wsprintfA(text, "Taken over by channel %d", to);
  dlgEvents.push_back({7, to, text});
  return 1;
}
