// The transmission's events to the DDE item, the script plug-in and the
// message window.
#include "transmitevents.h"

#include "cmdroad.h"
#include "detailtrace.h"

void TTransmitEvents::RecordMessageItem(int code, int depth, int line, const char* file) {
  DetailTrace("#%d: message window item %d, depth %d, line %d, %s", parts.number, code, depth, line, file ? file : "");
  RoadSeam("message window items");
}

void TTransmitEvents::DdeAdviseEvent(const char* text) {
  DetailTrace("#%d: event item: %s", parts.number, text ? text : "");
  RoadSeam("DDE event item");
}

void TTransmitEvents::CallPluginScriptEvent(int event) {
  DetailTrace("#%d: script event %d", parts.number, event);
  RoadSeam("script plug-in events");
}
