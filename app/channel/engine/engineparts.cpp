// The neutral parts of a channel built without them.
#include "engineparts.h"

#include "channelhost.h"
#include "channelview.h"

TChannelView& ViewOf(const TEngineParts& parts) {
  static TChannelView none;
  return parts.view ? *parts.view : none;
}

TChannelHost& HostOf(const TEngineParts& parts) {
  static TChannelHost none;
  return parts.host ? *parts.host : none;
}
