// The transmission's events to the DDE item, the script plug-in and the
// message window.
#include "transmitevents.h"

#include "channelhost.h"
#include "detailtrace.h"

// Passes a transmission's events on to the message window, the DDE item and the script plug-in,
// which it reaches through the channel's host. Each call is traced first, a null text or file as
// an empty string; the receiver gets the null pointer itself.
void TTransmitEvents::RecordMessageItem(int code, int depth, int line, const char* file) {
  DetailTrace("#%d: message window item %d, depth %d, line %d, %s", parts.number, code, depth, line, file ? file : "");
  HostOf(parts).Messages().TransmitItem(code, depth, line, file);
}

void TTransmitEvents::DdeAdviseEvent(const char* text) {
  DetailTrace("#%d: event item: %s", parts.number, text ? text : "");
  HostOf(parts).Dde().EventItem(text);
}

void TTransmitEvents::CallPluginScriptEvent(int event, TTransmitState* level) {
  DetailTrace("#%d: script event %d", parts.number, event);
  HostOf(parts).Script().TransmitEvent(event, level);
}
