// The built-in kinds' stored fields, their names and the three factories.
#include "qvkinds.h"

#include <stdio.h>
#include <string.h>

#include "plkit.h"
#include "qvactions.h"
#include "qvdrivers.h"
#include "qvevents.h"
#include "qvstorage.h"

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

namespace {

struct TKind {
  const char* layout;
  int help;
  const char* texts[5];
  int numbers[5];
};

// Fields after kind and type, in stored order, with the defaults of a new
// component; texts and numbers are taken in layout order.
const TKind ActionKinds[13] = {
    {"si", 153, {""}, {0}},
    {"is", 154, {""}, {1}},
    {"iiss", 155, {"", ""}, {0, 1}},
    {"s", 156, {""}, {}},
    {"ssss", 157, {"", "", "Normal", ""}, {}},
    {"ss", 148, {"", ""}, {}},
    {"sni", 161, {""}, {1, 0}},
    {"sssn", 162, {"", "", ""}, {0}},
    {"si", 164, {""}, {1}},
    {"sss", 165, {"", "", ""}, {}},
    {"sss", 166, {"", "", ""}, {}},
    {"sssss", 167, {"", "", "Execute", "", ""}, {}},
    {"sss", 168, {"", "", ""}, {}},
};

}  // namespace

QvStoredFields::QvStoredFields(const char* layout, const char* const* texts, const int* numbers) : layout(layout) {
  int text = 0, number = 0;
  for (const char* p = layout; *p; ++p) {
    QvStoredField field;
    field.isText = *p == 's';
    field.number = 0;
    if (field.isText)
      field.text.Assign(texts[text++]);
    else
      field.number = numbers[number++];
    fields.push_back(field);
  }
}

int QvStoredFields::Load(QvStorage& store) {
  for (size_t i = 0; i < fields.size(); ++i) {
    QvStoredField& field = fields[i];
    if (field.isText) {
      QvString read;
      if (store.ReadString(read)) field.text.AssignString(read);
    } else {
      int read = 0;
      if (store.ReadInt(read)) field.number = layout[i] == 'n' ? read : read != 0;
    }
  }
  return 1;
}

int QvStoredFields::Save(QvStorage& store) const {
  for (const QvStoredField& field : fields)
    if (field.isText)
      store.WriteString(field.text);
    else
      store.WriteInt(field.number);
  return 1;
}

QvStoredAction::QvStoredAction(int index)
    : QvAction(index + 1, QvActionKindNames[index], ActionKinds[index].help),
      fields(ActionKinds[index].layout, ActionKinds[index].texts, ActionKinds[index].numbers) {}

int QvStoredAction::Save(QvStorage& store) {
  QvEveMonComponentInterface::Save(store);
  return fields.Save(store);
}

// ------------------------------------------------------------ channel table

QvChannelTableEntry* QvChannelTable() {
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
      name[63] = 0;
    }
  }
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
  return QvActionDriver(index - 13) ? new QvActionX(index - 13) : nullptr;
}
