// The neutral parts of a channel built without them.
#include "engineparts.h"

#include "channelhost.h"
#include "channelportview.h"
#include "channelstate.h"

TChannelState& StateOf(const TEngineParts& parts) {
  static TChannelState none;
  return parts.state ? *parts.state : none;
}

TChannelHost& HostOf(const TEngineParts& parts) {
  static TChannelHost none;
  return parts.host ? *parts.host : none;
}

TChannelPortView& PortViewOf(const TEngineParts& parts) {
  static TChannelPortView none;
  return parts.portView ? *parts.portView : none;
}
