// The channel window's side of its communication: the channel's slot that
// holds the window. The communication itself is the channel's TChannelComm,
// its port operations and events TChannelPortOps.
#include "iowin.h"

int TIOWin::LocalDataSlot = -1;

TIOWin* GetChannelWindowOf(HCHANNEL channel) {
  if (!channel || TIOWin::LocalDataSlot < 0 || !Nc.GetHandleToLocalData) return nullptr;
  return (TIOWin*)Nc.GetHandleToLocalData(channel, TIOWin::LocalDataSlot);
}

void TIOWin::BindChannelSlot() {
  if (LocalDataSlot >= 0 && Nc.SetHandleToLocalData) Nc.SetHandleToLocalData(channel, LocalDataSlot, (DWORD)this);
}
