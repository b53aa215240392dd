// The built-in kinds' names and the three factories.
#include "qvkinds.h"

#include <stdio.h>
#include <string.h>

#include "plkit.h"
#include "qvactions.h"
#include "qvdrivers.h"
#include "qvevents.h"
#include "qvstorage.h"

// Turns index numbers into names and new components for channels, event handlers and actions. Each
// creator answers its last index, the name at an index and a new object for it. For handlers and
// actions the built-in kinds come first and the drivers' kinds follow without a gap. Channel names
// are written into one shared table, so a name stays readable only until the same channel is asked
// for again.
const char* const QvEventKindNames[6] = {
    "Transmission paused/finished",       "Error detected",      "Text from target exchange",
    "Alarm/ceasing from target exchange", "DDE execute command", "Communication port closed/error",
};

const char* const QvActionKindNames[13] = {
    "Pause/Stop transmission", "Beep / Sound",     "Write event to a file",       "Print event",
    "Launch application",      "Run macro",        "Transmit command file",       "Message into message window",
    "Send MML command",        "Send e-mail",      "Send GSM message",            "Send DDE message",
    "Post Windows message",
};

// ------------------------------------------------------------ channel table

QvChannelTableEntry* QvChannelTable() {
  // Static storage starts zeroed, so a channel has no window until one is entered in the table.
  static QvChannelTableEntry table[100];
  static int filled = 0;
  if (!filled) {
    strcpy(table[0].text, "#All channels");
    for (int n = 1; n < 100; ++n) snprintf(table[n].text, sizeof table[n].text, "#%d", n);
    filled = 1;
  }
  return table;
}

int QvChannelCreator::LastIndex() {
  int highest = QvGetFreeValue(5);
  if (highest < 0) highest = 0;
  // The answer is held between 0 and 99, the table's bounds: 150 becomes 99, and a negative value
  // becomes 0.
  return highest > 99 ? 99 : highest;
}

const char* QvChannelCreator::NameOf(int number) {
  if (number < 0 || number > LastIndex()) return nullptr;
  QvChannelTableEntry* table = QvChannelTable();
  if (number == 0) return table[0].text;
  char name[64] = "";
  if (void* window = table[number].window) {
    // The host's record is 48 bytes; the name lies at offset 12.
    union {
      QvChannelInfo info;
      BYTE bytes[64];
    } record = {};
    record.info.size = 48;
    if (QvGetChannelInfo(window, &record.info) && record.info.name) {
      strncpy(name, record.info.name, 63);
      // strncpy writes no ending zero when the name has 63 characters or more.
      name[63] = 0;
    }
  }
  // The text is rebuilt on each call, so it follows a renamed channel; number 5 with the name
  // "abc" gives "#5 abc".
  snprintf(table[number].text, sizeof table[number].text, "#%d %s", number, name);
  return table[number].text;
}

QvEveMonComponentInterface* QvChannelCreator::Create(int number) {
  const char* text = NameOf(number);
  return text ? new QvChannelX(number, text) : nullptr;
}

int QvEventHandlerCreator::LastIndex() { return 5 + QvEventDriverCount(); }

const char* QvEventHandlerCreator::NameOf(int index) {
  if (index >= 0 && index <= 5) return QvEventKindNames[index];
  // The first driver follows the six built-in kinds, so index 6 is driver 0 and index 8 is driver
  // 2.
  QvEventDriverRecord* driver = QvEventDriver(index - 6);
  return driver ? driver->name : nullptr;
}

QvEveMonComponentInterface* QvEventHandlerCreator::Create(int index) {
  if (index >= 0 && index <= 5) return QvCreateEventHandler(index);
  return QvEventDriver(index - 6) ? new QvEventXHandler(index - 6) : nullptr;
}

int QvActionCreator::LastIndex() { return 12 + QvActionDriverCount(); }

const char* QvActionCreator::NameOf(int index) {
  if (index >= 0 && index <= 12) return QvActionKindNames[index];
  QvActionDriverRecord* driver = QvActionDriver(index - 13);
  return driver ? driver->name : nullptr;
}

QvEveMonComponentInterface* QvActionCreator::Create(int index) {
  if (index >= 0 && index <= 12) return QvCreateAction(index);
  // The driver is looked up before the object is made, so an index past the last driver gives
  // null. Index 13 is driver 0.
  return QvActionDriver(index - 13) ? new QvActionX(index - 13) : nullptr;
}
