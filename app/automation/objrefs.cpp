// The automation page's row texts.
#include "objrefs.h"

#include <stdio.h>

#include "iowin.h"
#include "qvobjects.h"

namespace {

// Builds the rows of the automation page and the text of their cells. AutomationRows makes one row
// per main or channel object; Column turns a list column into a slot and asks the virtual Text,
// which each row class answers from its object's state at that moment, leaving other slots to the
// base's "n/a". Rows hold references, not copies, so a row must not outlive the object it shows.
std::string EventText(int hasSink, int mask) {
  if (!hasSink) return "-";
  char text[32];
  snprintf(text, sizeof text, "%04X hex", (unsigned)mask & 0xFFFF);
  return text;
}

}  // namespace

std::string TObjRef::Column(int column) const {
  // The columns run in another order than the Slot enum: column 3 is SlotLocked, whose value is 6.
  // Entry 0 is a filler, since column 0 is answered from the number.
  static const int kSlots[] = {-1, SlotInterface, SlotClient, SlotLocked, SlotHidden, SlotEvent, SlotBuffer, SlotFilter};
  if (column == 0) return number ? std::to_string(number) : "-";
  if (column < 0 || column > 7) return std::string();
  return Text(kSlots[column]);
}

std::string TObjRefMain::Text(int slot) const {
  switch (slot) {
    case SlotInterface: return "Main";
    case SlotClient: return object.ClientName();
    case SlotEvent: return EventText(object.HasSink(), object.EventMask());
    case SlotLocked: return "no";
  }
  return TObjRef::Text(slot);
}

std::string TObjRefChannel::Text(int slot) const {
  char text[32];
  switch (slot) {
    case SlotInterface: return "Channel";
    case SlotClient: return object.ClientName();
    case SlotEvent: return EventText(object.HasSink(), object.EventMask());
    case SlotBuffer:
      // Integer division drops the remainder, so a size of 1535 shows as "1 kB".
      snprintf(text, sizeof text, "%d kB", object.BufferSize() / 1024);
      return text;
    case SlotFilter:
      snprintf(text, sizeof text, "%02X hex", (unsigned)object.Filter() & 0xFF);
      return text;
    case SlotHidden: return object.HideRequests() > 0 ? "yes" : "no";
    case SlotLocked: return object.HoldsLock() ? "yes" : "no";
  }
  return TObjRef::Text(slot);
}

std::vector<std::unique_ptr<TObjRef>> AutomationRows(TQvServer& server) {
  std::vector<std::unique_ptr<TObjRef>> rows;
  for (int slot = 0; slot < TQvServer::Slots; ++slot)
    if (TQvMain* object = server.MainObject(slot)) rows.emplace_back(new TObjRefMain(*object));
  TAutomationFrame& frame = server.Frame();
  for (unsigned n = 1; n <= frame.ChannelLimit(); ++n) {
    TIOWin* win = frame.Channel(n);
    // A window that reports another number than the one it was looked up by gives no table, and
    // the loop below then adds no rows.
    TChannelAutomation* table = win && win->Number() == (int)n ? TQvServer::Of(win) : nullptr;
    for (int slot = 0; table && slot < TChannelAutomation::Slots; ++slot)
      if (TQvChannel* object = table->Object(slot)) rows.emplace_back(new TObjRefChannel(*object));
  }
  return rows;
}
