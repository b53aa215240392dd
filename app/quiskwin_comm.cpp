// Program-wide start and stop of the naming module and the login engine.
#include "iowin.h"
#include "pxtrace.h"
#include "quiskwin.h"

// Defined here so that the frame needs no channel window code to start.
int TIOWin::LocalDataSlot = -1;

TIOWin* GetChannelWindowOf(HCHANNEL channel) {
  if (!channel || TIOWin::LocalDataSlot < 0 || !Nc.GetHandleToLocalData) return nullptr;
  return (TIOWin*)Nc.GetHandleToLocalData(channel, TIOWin::LocalDataSlot);
}

int TQuiskWin::StartCommunication() {
  if (!Nc.Load() || !Nc.Startup || !Nc.Startup(512, 0)) {
    TPxTrace::instance().Log(QV_TRACE_ERROR, "Critical error: Cannot startup N&C. Incorrect version?");
    return 0;
  }
  commStarted = 1;
  if (Nc.AllocIndex) TIOWin::LocalDataSlot = Nc.AllocIndex();
  QvSeam("target page provider");
  QvSeam("channel page provider");
  if (!Nc.CAInitialisation || !Nc.CAInitialisation(hWnd, "Tellarc", 0)) {
    TPxTrace::instance().Log(QV_TRACE_ERROR, "Critical error: Cannot startup CommAPI");
    return 0;
  }
  commStarted = 2;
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
