// The frame's seams before the channel, message and document windows exist.
#include "frameseams.h"

namespace {
int NoTransmission(int) { return 0; }
void NoMinimise(int) {}
void NoMessage(int, const char*, const char*) {}
void NoFit() {}
}  // namespace

TFrameSeams FrameSeams = {NoTransmission, NoMinimise, NoMessage, NoFit};
