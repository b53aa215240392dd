// The waits of a transmission between its lines, kept by the channel's
// one-second step: timed delays, waits until a time, an external program,
// reconnection, scheduled sleeping periods and changes of the clock.
#pragma once

#include "channelstate.h"
#include "engineparts.h"
#include "partsaccess.h"

class TTransmitDriver;

class TTransmitWaits : private TPartsAccess {
 public:
  TTransmitWaits(TEngineParts& given, TChannelState& state, TTransmitDriver& driver)
      : TPartsAccess(given), s(state), driver(driver) {}

  void TransmissionTick();
  void DelayEnded();
  // The delays and the daily log after a change of the clock.
  void OnTimeChange();
  // The external program is let go of; its wait ends.
  void CloseProgram();
  void SetScheduledSleep(int on);
  int ScheduledSleep() const { return scheduledSleep; }

 private:
  TChannelState& s;
  TTransmitDriver& driver;
  int scheduledSleep = 0;
};
