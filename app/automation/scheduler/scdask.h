// The scheduler's questions to the operator, as modal dialogs of the
// frame: what to do with missed items, and with waiting jobs after the
// clock was adjusted.
#pragma once

class TWin;

enum { ScdAskMissedGroup = 1511, ScdAskMissedNoMore = 1515, ScdAskTimeGroup = 1516, ScdAskTimeNoMore = 1519 };

// The checked answer after OK, or -1 when closed otherwise; dontAsk
// receives the "Do not ask in future" box (0 when closed).
int RunAskMissedDialog(TWin* owner, int preset, int* dontAsk);
int RunAskClockDialog(TWin* owner, int preset, int* dontAsk);
