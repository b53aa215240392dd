// The frame's seams before the channel, message and document windows exist;
// the feedback texts are the system's own unless a test sets them.
#include "frameseams.h"

#include "sysinfo.h"

namespace {
int NoTransmission(int) { return 0; }
void NoMinimise(int) {}
void NoMessage(int, const char*, const char*) {}
void NoFit() {}
}  // namespace

TFrameSeams FrameSeams = {NoTransmission, NoMinimise, NoMessage, NoFit, GetBuildDateText, GetWindowsVersionText,
                          GetDefaultBrowser};
