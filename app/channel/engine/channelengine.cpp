// One channel's engine: the wiring of its engines.
#include "channelengine.h"

// A part that is given stays: a test puts a recording one in the place of
// an engine it does not test.
TChannelEngine::TChannelEngine(const TEngineParts& given) : parts(given) {
  // ---- receive (A)
  if (!parts.lines) parts.lines = &receive;

  // ---- send (B)
  if (!parts.send) parts.send = &send;
  if (!parts.words) parts.words = &words;

  // ---- transmission (C)
  if (!parts.transmit) parts.transmit = &transmitHooks;

  // ---- X-modem (D)

}

void TChannelEngine::SetLink(TTargetLink* link) { parts.link = link; }
