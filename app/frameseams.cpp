// The frame's seams before the channel, message and document windows exist.
#include "frameseams.h"

#include <string.h>

namespace {
int NoTransmission(int) { return 0; }
void NoMinimise(int) {}
void NoMessage(int, const char*, const char*) {}
void NoFit() {}
const char* NoDate() { return ""; }
BOOL NoText(char* out) {
  out[0] = 0;
  return FALSE;
}

// Line ends as CR LF, blanks and percent signs escaped; the rest as it is.
void EscapeLink(const char* text, char* out) {
  char* at = out;
  for (const char* c = text ? text : ""; *c; ++c) {
    switch (*c) {
      case '\n': memcpy(at, "%0D%0A", 6), at += 6; break;
      case '\r': break;
      case ' ': memcpy(at, "%20", 3), at += 3; break;
      case '%': memcpy(at, "%25", 3), at += 3; break;
      default: *at++ = *c;
    }
  }
  *at = 0;
}
}  // namespace

TFrameSeams FrameSeams = {NoTransmission, NoMinimise, NoMessage, NoFit, NoDate, NoText, NoText, EscapeLink};
