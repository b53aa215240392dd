// Program-wide start and stop of the naming module and the login engine.
#include <windows.h>
#include <commctrl.h>

#include "chanhost.h"
#include "chancmds.h"
#include "chanpages.h"
#include "iowin.h"
#include "pxtrace.h"
#include "quiskwin.h"
#include "statwin.h"

int TQuiskWin::StartCommunication() {
  if (!Nc.Load() || !Nc.Startup || !Nc.Startup(512, 0)) {
    TPxTrace::instance().Log(QV_TRACE_ERROR, "Critical error: Cannot startup N&C. Incorrect version?");
    return 0;
  }
  commStarted = 1;
  if (Nc.AllocIndex) TIOWin::LocalDataSlot = Nc.AllocIndex();
  RegisterChannelPageProviders(ProgramPagesHost());
  if (!Nc.CAInitialisation || !Nc.CAInitialisation(hWnd, "Tellarc", 0)) {
    TPxTrace::instance().Log(QV_TRACE_ERROR, "Critical error: Cannot startup CommAPI");
    return 0;
  }
  commStarted = 2;
  // The browser library loads every browser driver: it waits until the
  // frame is shown and idle, unless documentation asks for it first.
  idleSteps.Add([] { Nc.LoadBrowser(); });
  return 1;
}

void TQuiskWin::ShutdownCommunication() {
  if (!commStarted) return;
  if (commStarted == 2 && Nc.CAFinale) Nc.CAFinale(0);
  if (TIOWin::LocalDataSlot >= 0 && Nc.FreeIndex) Nc.FreeIndex((unsigned)TIOWin::LocalDataSlot);
  TIOWin::LocalDataSlot = -1;
  if (Nc.ShutDown) Nc.ShutDown();
  commStarted = 0;
}

void TQuiskWin::ShowChannelState(int number, int state) {
  // The table itself: the frame alone needs no channel-opening code.
  TIOWin* active = channels ? channels[0] : nullptr;
  if (!active || active->Number() != number) return;
  if (statusBar) statusBar->SetChannelState(state);
  // The tool bar's connect (324) and release (326) buttons show the state.
  CheckToolButton(CmChanConnect, state == PORT_CONNECTED);
  CheckToolButton(CmChanRelease, state == PORT_RELEASED);
}
