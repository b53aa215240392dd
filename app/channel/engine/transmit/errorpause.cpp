// The error pause: raising, the exception's decision, taking the pause.
#include "errorpause.h"

#include "cmdroad.h"
#include "detailtrace.h"
#include "sounds.h"
#include "transmitdriver.h"
#include "trmflags.h"

// Carries an error from the moment it is raised to the prompt where the transmission may pause for
// it. RaiseError records the cause and, unless an exception might apply, passes it to
// ErrorDetected at once; otherwise TakeErrorPause makes that call later, at the prompt. The calls
// share the channel's state flags, and ClearErrorState drops the error's flag, its cause and the
// pending exception.
void TErrorPause::RaiseError(const char* cause, unsigned flags) {
  s.errorCause = cause ? cause : "";
  s.stateFlags |= CHS_ERROR_DUE;
  DetailTrace("#%d: error: %s", parts.number, s.errorCause.c_str());
  // An excepted command waits for the reply's fault code to decide.
  if ((flags & 7) == 4 && exception.LookUp(s.trafficSetup, parts.link)) {
    s.stateFlags = (s.stateFlags & ~(unsigned)CHS_ERROR_PAUSE) | CHS_FAULT_LOOKUP;
    return;
  }
  ErrorDetected(nullptr, flags & ~4u);
}

int TErrorPause::ErrorDetected(const char* line, unsigned flags) {
  // A null line is never excepted, so the direct call from RaiseError always counts as a real
  // error.
  const int excepted = (flags & 4) && line && exception.Matches(s.faultCode);
  exception.Forget();
  s.stateFlags &= ~(unsigned)CHS_ERROR_PAUSE;
  s.stateFlags |= CHS_COMMAND_ERROR;
  if (!excepted) {
    s.stateFlags |= CHS_ERROR_DUE;
    if (flags & 2) s.stateFlags |= CHS_SCRIPT_ERROR;
    char text[300];
    // The prefix takes 23 characters and the cause at most 250, which fits the 300 bytes.
    wsprintfA(text, "Error detected, cause: %.250s", s.errorCause.c_str());
    driver.Events().DdeAdviseEvent(text);
    HostOf(parts).Automation().ErrorDetected(s.errorCause.c_str());
  }
  int result = 0;
  TTransmitState* transmission = driver.Transmission();
  if (transmission) {
    transmission->ReportToMessageWindow(4);
    if (excepted) {
      transmission->MarkErrorExcepted(1);
      s.errorCause.clear();
      result = 1;
    }
  }
  if (!excepted && transmission) {
    if (flags & 1)
      driver.Dialog().UpdateTransmitDlg(6, 0, (flags & 2) ? "Paused (script error detected)" : "Paused (error detected)");
    // The script's error handler hears of every error of the transmission,
    // whatever the logs and the pause settings.
    driver.Events().CallPluginScriptEvent(9);
  }
  return result;
}

int TErrorPause::TakeErrorPause() {
  if (s.stateFlags & CHS_FAULT_LOOKUP) ErrorDetected(exception.Command().c_str(), 4);
  if (!(s.stateFlags & CHS_ERROR_DUE) || (s.stateFlags & CHS_PAUSE_TAKEN)) {
    if (s.pauseReason == 2 && !(s.fTrm & TrmResend)) {
      s.pauseReason = 0;
      HostOf(parts).Messages().ClearErrorItem();
    }
    return 0;
  }
  if (s.traffic.beepError) PlayTransmitErrorSound();
  const bool script = (s.stateFlags & CHS_SCRIPT_ERROR) != 0;
  // Set even when the settings below decline the pause, so that one error beeps and is judged
  // once.
  s.stateFlags |= CHS_PAUSE_TAKEN;
  // Script errors follow the transmission's own pauseScript switch, other errors the channel's
  // pauseError.
  if (script ? !driver.BreakWatch().Breakpoints().pauseScript : !s.traffic.pauseError) return 0;
  s.pauseReason = 2;
  driver.Dialog().UpdateTransmitDlg(6, 0, script ? "Paused (script error detected)" : "Paused (error detected)");
  return 1;
}

void TErrorPause::ClearErrorState() {
  s.stateFlags &= ~(unsigned)CHS_ERROR_PAUSE;
  s.errorCause.clear();
  exception.Forget();
  // An error pause survives the clearing while TrmResend is set.
  if (!(s.pauseReason == 2 && (s.fTrm & TrmResend))) s.pauseReason = 0;
}

void TErrorPause::RequestPause(const char* reason) {
  s.pauseReason = 1;
  driver.Dialog().UpdateTransmitDlg(6, 0, reason);
}
