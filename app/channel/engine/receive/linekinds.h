// The kinds of the lines a channel sends and receives. Send kinds go to the
// script plug-in, the plug-ins and the input log as numbers; line types go
// to the logs and the diverting machine as the low bits of a line's flags.
#pragma once

#include "sendkinds.h"

// The type of a received line, from the target driver's class of it
// (PRINTOUT_* of target.h: header 1, alarm 2, ceasing 3, CPT 4, "+++" 5).
enum LineType {
  LineOther = 0,
  LineHeader = 1,      // printout header
  LineAlarm = 2,
  LineCeasing = 3,     // alarm ceasing
  LineLocal = 4,       // the channel's own "## " messages
  LineCpt = 5,         // CPT message
  LineFaultCode = 6,   // a "+++" line, which carries a fault code
};
