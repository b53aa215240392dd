// The frame's side of the traffic setup: the current setup and the
// channels that follow the common one.
#include "iowin.h"
#include "quiskwin.h"
#include "traffic.h"

TTrafficSetup* TQuiskWin::GetCurrentTrafficSetup() {
  TIOWin* current = GetChannelWin(0);
  if (current && current->GetTrafficSetup()) return current->GetTrafficSetup();
  return CommonTrafficSetup();
}

void TQuiskWin::ReapplyTrafficToAll() {
  for (unsigned n = 1; n <= ChannelLimit(); ++n)
    if (TIOWin* win = GetChannelWin(n))
      if (win->UsesCommonTraffic() || !win->GetTrafficSetup()) win->ApplyTrafficSettings();
}

void TQuiskWin::ReloadCommonTrafficSetup() {
  TIOWin* current = GetChannelWin(0);
  LoadCommonTrafficSetup(current && current->TargetType() == 3);
  ReapplyTrafficToAll();
}
