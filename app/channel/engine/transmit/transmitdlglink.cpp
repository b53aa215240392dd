// The transmission's side of its control dialog.
#include "transmitdlglink.h"

#include "detailtrace.h"
#include "transmitdriver.h"
#include "trmflags.h"

// Records each event and passes it to the control dialog, and holds back codes 9 and 10 while a
// step runs, until the driver plays them back.
void TTransmitDlgLink::UpdateTransmitDlg(int event, int value, const char* message) {
  dlgEvents.push_back({event, value, message ? message : ""});
  DetailTrace("#%d: transmit dialog event %d (%d) %s", parts.number, event, value, message ? message : "");
  TransmitDlgOf(parts).NotifyTransmitDlg(event, value, message);
}

void TTransmitDlgLink::ReportTransmitControl(int code) {
  if ((s.fTrm & TrmStepping) && (code == 9 || code == 10))
    dlgDeferred.push_back(code);
  else
    driver.OnTransmitControl(code);
}

void TTransmitDlgLink::RunDeferredControls() {
  while (!dlgDeferred.empty()) {
    int code = dlgDeferred.front();
    // Taken off before the call, so a code queued meanwhile stays in line and runs later in this
    // loop.
    dlgDeferred.erase(dlgDeferred.begin());
    driver.OnTransmitControl(code);
  }
}
