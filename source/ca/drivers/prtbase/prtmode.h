// The mode switches of the drivers that carry a telnet stream (telnet and
// SSH): the flags a caller sets and queries, the raw traffic log and the
// hidden writes. Break and the session-parameter modes stay the driver's.
#pragma once

#include <windows.h>

#include "rawlog.h"

class TStreamModes {
 public:
  // The answer to setting or clearing the show-negotiation flag, where the
  // drivers differ: 1 from the telnet driver, 0 from the SSH driver.
  explicit TStreamModes(int showNegotiationSet);

  // Modes 1, 3, 4, 5, 6 and 7: true with *result set; false for any other
  // mode, which the driver answers itself.
  bool StreamMode(int mode, int value, DWORD callerValue, int* result);

  int binary;           // mode 1: no receive or send filters
  int hold;             // mode 3: reads and writes refused
  int spareFlag;        // mode 5: kept and reported, not used
  int hiddenWrite;      // mode 6: the writes carry a hidden response, logged masked
  int showNegotiation;  // mode 7: the negotiation trace goes into the data
  TRawLog rawLog;       // mode 4

 private:
  int showNegotiationSet;
};
