// The shell services that the settings code calls and whose windows come
// later: until then they do nothing, so the program runs without them.
#include "barwin.h"

void TBarWin::SetBandButton(int band, int tool) { AppendTool(band, tool); }
void TBarWin::SetBandFlags(int tool, unsigned flags) { ShowBandsHolding(tool, flags); }
void BuildUserButtonIndex() {}
