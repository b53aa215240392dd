// One channel's engine: the wiring of its engines.
#include "channelengine.h"

#include "chanlink.h"

TChannelEngine::TChannelEngine(const TEngineParts& given) : parts(given) {
  // ---- receive (A)
  parts.lines = &receive;

  // ---- send (B)
  parts.send = &send;
  parts.words = &words;
  // The link given first is the channel's own, which keeps the port state
  // while a test link carries the traffic.
  send.SetOwnLink(dynamic_cast<const TChannelLink*>(given.link));

  // ---- transmission (C)
  parts.transmit = &transmit;

  // ---- X-modem (D)

}

void TChannelEngine::SetLink(TTargetLink* link) { parts.link = link; }
