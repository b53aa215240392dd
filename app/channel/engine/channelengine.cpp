// One channel's engine: the wiring of its engines.
#include "channelengine.h"

TChannelEngine::TChannelEngine(const TEngineParts& given) : parts(given) {
  // ---- receive (A)
  parts.lines = &receive;

  // ---- send (B)

  // ---- transmission (C)
  parts.transmit = &transmit;

  // ---- X-modem (D)

}

void TChannelEngine::SetLink(TTargetLink* link) { parts.link = link; }
