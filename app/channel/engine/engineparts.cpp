// The neutral parts of an engine built without them.
#include "engineparts.h"

#include "channelhost.h"
#include "channelportview.h"
#include "channelstate.h"
#include "channelview.h"

TChannelState& StateOf(const TEngineParts& parts) {
  static TChannelState none;
  return parts.state ? *parts.state : none;
}

TChannelView& ViewOf(const TEngineParts& parts) {
  static TChannelView none;
  return parts.view ? *parts.view : none;
}

TChannelHost& HostOf(const TEngineParts& parts) {
  static TChannelHost none;
  return parts.host ? *parts.host : none;
}

TChannelPortView& PortViewOf(const TEngineParts& parts) {
  static TChannelPortView none;
  return parts.portView ? *parts.portView : none;
}

TSender& SenderOf(const TEngineParts& parts) {
  static TSender none;
  return parts.send ? *parts.send : none;
}

TLinePath& LinesOf(const TEngineParts& parts) {
  static TLinePath none;
  return parts.lines ? *parts.lines : none;
}

TTransmitHooks& TransmitOf(const TEngineParts& parts) {
  static TTransmitHooks none;
  return parts.transmit ? *parts.transmit : none;
}
