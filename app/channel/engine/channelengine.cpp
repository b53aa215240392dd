// One channel's engine: the wiring of its engines.
#include "channelengine.h"

#include "chanlink.h"

// A part that is given stays: a test puts a recording one in the place of
// an engine it does not test.
TChannelEngine::TChannelEngine(const TEngineParts& given) : parts(given) {
  // ---- receive (A)
  if (!parts.lines) parts.lines = &receive;

  // ---- send (B)
  if (!parts.send) parts.send = &send;
  if (!parts.words) parts.words = &words;
  // The link given first is the channel's own, which keeps the port state
  // while a test link carries the traffic.
  send.SetOwnLink(dynamic_cast<const TChannelLink*>(given.link));

  // ---- transmission (C)
  if (!parts.transmit) parts.transmit = &transmit;

  // ---- X-modem (D)

}

void TChannelEngine::SetLink(TTargetLink* link) { parts.link = link; }
