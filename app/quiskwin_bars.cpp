// The frame's side of the button bars: the band records before the bar,
// building the bar, and the forwarders that do nothing without it.
#include "barwin.h"
#include "quiskwin.h"

namespace {

// Launch tools and the command-form library are not there yet: no share
// buttons, no Command Form button.
BarEnvironment FrameBarEnvironment;

}  // namespace

void TQuiskWin::BuildButtonBars() {
  InitBandRecords(FrameBarEnvironment);
  TBarWin* bars = new TBarWin(this, (unsigned)barPos, &FrameBarEnvironment);
  if (!bars || !bars->Create() || !bars->Handle()) return;
  ButtonBars = bars;
  barWnd = bars->Handle();
}

void TQuiskWin::ToggleBand(int band) {
  if (ButtonBars) ButtonBars->ToggleBand(band);
}

void TQuiskWin::CheckToolButton(int tool, int checked) {
  if (ButtonBars) ButtonBars->CheckButtons(tool, checked);
}

void TQuiskWin::SaveBandLayout() {
  if (ButtonBars) ButtonBars->SaveBandLayout();
}
