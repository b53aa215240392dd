// The breakpoints and switches of a transmission: the list the levels and
// the received lines are checked against, auto-reset ones dropped from the
// traffic setup as they fire, and the pause a breakpoint takes.
#pragma once

#include "channelstate.h"
#include "engineparts.h"
#include "partsaccess.h"
#include "transmit.h"

class TTransmitDriver;

class TBreakpointWatch : private TPartsAccess {
 public:
  TBreakpointWatch(TEngineParts& given, TChannelState& state, TTransmitDriver& driver)
      : TPartsAccess(given), s(state), driver(driver) {}

  TTransmitBreaks& Breakpoints() { return breaks; }
  // A received line holds a breakpoint's text: the transmission pauses.
  int CheckReceiveBreakpoint(const char* line);
  // An auto-reset breakpoint fired: the setup drops it too.
  void BreakpointReset(const TTransmitBreaks::Break& fired);
  void SetBreakpointPause() { s.fTrm |= TrmBreakPause; }

 private:
  TChannelState& s;
  TTransmitDriver& driver;
  TTransmitBreaks breaks;
};
