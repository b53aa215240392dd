// The parts of one channel as its engines reach them: a part left out is
// played by a neutral one that does nothing and answers 0.
#pragma once

#include "channelhost.h"
#include "channelstate.h"
#include "channelview.h"
#include "engineparts.h"

// The engines' way to their parts.
class TPartsAccess {
 protected:
  explicit TPartsAccess(TEngineParts& parts) : parts(parts) {}

  TChannelView& View() const { return ViewOf(parts); }
  TChannelHost& Host() const { return HostOf(parts); }
  TSender& Send() const { return SenderOf(parts); }
  TLinePath& Lines() const { return LinesOf(parts); }
  TTransmitHooks& Transmit() const { return TransmitOf(parts); }
  // The port part's state; closed without one.
  int PortNow() const { return PortOf(parts).PortState(); }

  TEngineParts& parts;
};
