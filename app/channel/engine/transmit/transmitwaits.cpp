// The one-second step of a transmission, its delays and the clock.
#include "transmitwaits.h"

#include "channellogs.h"
#include "cmdroad.h"
#include "transmitdriver.h"
#include "trmflags.h"

// Decides at each tick whether a waiting transmission may go on. With s.delayKind 1 or 2 the wait
// runs to the deadline, with 3 until the program handle is signaled, and with 0 the tick looks
// after reconnection. Kinds 1 and 3 finish through DelayEnded, which reconnects, resends or takes
// the next line through the driver. The state is shared with the driver, whose AutoTransmit
// returns at once while delayKind is set, so it must be 0 before that call.
void TTransmitWaits::CloseProgram() {
  if (s.programHandle) CloseHandle(s.programHandle);
  s.programHandle = nullptr;
  if (s.delayKind == 3) s.delayKind = 0;
}

void TTransmitWaits::TransmissionTick() {
  unsigned& fTrm = s.fTrm;
  if (!s.delayKind) {
    if (s.programHandle) CloseProgram();
    // Three idle seconds bring the first request; after it the slower bit asks again at 60, 120
    // and further full minutes of idling.
    if ((fTrm & TrmReconnecting) && s.idleSeconds > 2) {
      Send().ConnectTerminal(1, 512);
      fTrm = (fTrm & ~TrmReconnecting) | TrmReconnectEveryMinute;
    } else if ((fTrm & TrmReconnectEveryMinute) && s.idleSeconds > 0 && s.idleSeconds % 60 == 0) {
      Send().ConnectTerminal(1, 512);
    }
    return;
  }
  if (s.delayKind == 3) {
    if (s.programHandle && WaitForSingleObject(s.programHandle, 0) == WAIT_TIMEOUT) {
      if (++s.programSeconds % 60 == 0) {
        char text[160];
        wsprintfA(text, "## Transmission delayed. Waiting for external program to end. Waited %d seconds",
                  s.programSeconds);
        Lines().WriteLocalLine(text);
      }
      return;
    }
    // The old handle is closed before DelayEnded, because the step run from there can begin a new
    // wait that a later CloseProgram would end.
    CloseProgram();
    DelayEnded();
    return;
  }
  long remaining = s.deadline.Remaining();
  if (s.delayKind == 1) {
    if (remaining < 0) {
      // Before the deadline remaining is negative: -120 gives 2 full minutes and a message, -90
      // gives none.
      long left = -remaining;
      int minutes = (int)(left / 60);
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
    s.delayKind = 0;
    if (!(fTrm & (TrmWaitNextPrompt | TrmPaused))) driver.AutoTransmit(0);
  }
}

void TTransmitWaits::DelayEnded() {
  unsigned& fTrm = s.fTrm;
  s.delayKind = 0;
  s.lastDelayMinute = -1;
  // The reconnect and retry bits stay set during a pause.
  if (fTrm & TrmPaused) return;
  if (fTrm & TrmReconnectDelay) {
    fTrm &= ~TrmReconnectDelay;
    Send().ConnectTerminal(1, 512);
    fTrm |= TrmReconnecting;
  } else if (fTrm & TrmBusyRetry) {
    fTrm &= ~TrmBusyRetry;
    fTrm |= TrmResend;
    driver.AutoTransmit(0);
  } else if (!(fTrm & TrmWaitNextPrompt)) {
    driver.AutoTransmit(0);
  }
}

void TTransmitWaits::OnTimeChange() {
  if (driver.Transmission() && s.delayKind) {
    if (s.delayKind == 1) {
      // The remaining time stays what it was.
      s.deadline.SetFromNow(-s.deadline.remaining);
      Lines().WriteLocalLine("## System time is changed");
    } else if (s.delayKind == 2) {
      if (Host().Scheduler().AskTime() != 1) {
        s.delayKind = 0;
        Lines().WriteLocalLine("## System time is changed, delay terminated");
        driver.ErrorPause().RaiseError("System time has changed", 0);
        if (!(s.fTrm & TrmPaused) && s.traffic.pauseError) driver.ErrorPause().RequestPause("System time has changed");
      }
    } else {
      Lines().WriteLocalLine("## System time is changed");
    }
  }
  // The day may have changed with the clock.
  if (parts.logs && parts.logs->HasDaily()) parts.logs->OpenToday();
}

void TTransmitWaits::SetScheduledSleep(int on) {
  // Kept without a transmission too, so ScheduledSleep can still tell it.
  scheduledSleep = on;
  if (!driver.Transmission()) return;
  if (on)
    driver.Dialog().UpdateTransmitDlg(7, 0, "Scheduled sleeping period");
  else
    driver.Dialog().UpdateTransmitDlg(18, 0, nullptr);
  // Pause/Resume is no use while the scheduler holds the transmission.
  TransmitDlgOf(parts).EnableTransmitPause(!on);
}
