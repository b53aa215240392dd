// The monitor's document of rows, its dispatch and its iterators.
#include "qvmodel.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "qvdialogs.h"
#include "qverrbook.h"
#include "qvstorage.h"

// ---------------------------------------------------------------- components

QvEveMonComponentInterface::QvEveMonComponentInterface(int kind, int typeNumber, const char* text, int help)
    : kind(kind), typeNumber(typeNumber), helpContext(help) {
  // Without a text the name stays unset, and GetName answers an empty text until a subclass fills
  // it.
  if (text) name.Assign(text);
}

QvEveMonComponentInterface::~QvEveMonComponentInterface() = default;

// The document takes 0 as a failed load, deletes the component and stops, so a kind that is to be
// stored must override this.
int QvEveMonComponentInterface::Load(QvStorage&) { return 0; }

int QvEveMonComponentInterface::OpenSetupDialog(HWND, int) { return 0; }

// This pair opens each record; the document's Load reads it to choose the creator and the index.
int QvEveMonComponentInterface::Save(QvStorage& store) {
  return store.WriteInt(kind) && store.WriteInt(typeNumber);
}

// The pointer is kept even when the window cannot be created, so after a 0 the caller has to clear
// it and delete the dialog.
int QvEveMonComponentInterface::AttachSetupDialog(QvDriverDialog* dialog, HWND parent) {
  setupDialog = dialog;
  return dialog ? dialog->CreateAsChild(parent) : 0;
}

const char* QvEveMonComponentInterface::GetName() { return name.Text() ? name.Text() : ""; }

QvDriverDialog* QvEveMonComponentInterface::GetSetupDialog() { return setupDialog; }

void QvEveMonComponentInterface::SetSetupDialog(QvDriverDialog* dialog) { setupDialog = dialog; }

namespace {

void NumberName(QvString& name, int number) {
  char text[24];
  // Both 0 and -1 are shown as "#All"; 7 becomes "#7".
  if (number == 0 || number == -1)
    strcpy(text, "#All");
  else
    snprintf(text, sizeof text, "#%d", number);
  name.Assign(text);
}

}  // namespace

QvChannel::QvChannel(int number, const char* text) : QvEveMonComponentInterface(KindChannel, 0, text, 172), number(number) {
  if (!text && number) NumberName(name, number);
}

int QvChannel::Load(QvStorage& store) {
  int read = 0;
  if (!store.ReadInt(read)) return 0;
  // The stored number replaces the one given at creation, and the name has to follow it.
  number = read;
  NumberName(name, number);
  return 1;
}

int QvChannel::Save(QvStorage& store) {
  return QvEveMonComponentInterface::Save(store) && store.WriteInt(number);
}

const char* QvChannelX::GetName() {
  // Asked anew on each call, so the current channel name shows; a number beyond the creator's last
  // index falls back to the stored name.
  const char* text = QvChannelCreator().NameOf(number);
  return text ? text : QvChannel::GetName();
}

int QvChannelX::OpenSetupDialog(HWND parent, int) {
  QvChannelXDlg* dialog = new QvChannelXDlg(this);
  if (AttachSetupDialog(dialog, parent)) return 1;
  setupDialog = nullptr;
  delete dialog;
  return 0;
}

QvEventHandler::QvEventHandler(int type, const char* text, int help)
    : QvEveMonComponentInterface(KindHandler, type, text, help), handledType(type) {}

// By default the type alone decides; subclasses override this to test their settings as well.
int QvEventHandler::Matches(QvEvent& event) { return event.EventType() == handledType; }

QvAction::QvAction(int type, const char* text, int help) : QvEveMonComponentInterface(KindAction, type, text, help) {}

int QvAction::Execute(QvEvent&) { return 0; }

// -------------------------------------------------------------------- events

QvEvent::QvEvent(int type) : eventType(type) {}

QvEvent::~QvEvent() = default;

// Names are compared without regard to case. An unknown name is traced and answered with 0, on
// which the text expansion leaves the placeholder out.
int QvEvent::GetProperty(const char* property, QvString& out) {
  if (!property) return 0;
  if (_stricmp(property, "eventtype") == 0) {
    out.Assign(EventTypeName());
    return 1;
  }
  if (_stricmp(property, "channelnr") == 0) {
    char text[16];
    snprintf(text, sizeof text, "%d", channel);
    out.Assign(text);
    return 1;
  }
  QV_TRACE("unknown property name: %s", property);
  return 0;
}

int QvEvent::Read(QvStorage& store) {
  int type = 0, number = 0;
  // Both numbers are read before either is stored, so a record cut short leaves the event as it
  // was.
  if (!store.ReadInt(type) || !store.ReadInt(number)) return 0;
  eventType = type;
  channel = number;
  return 1;
}

int QvEvent::Write(QvStorage& store) { return store.WriteInt(eventType) && store.WriteInt(channel); }

namespace {

// The record and the data exist once and are shared by all events. Each request overwrites them,
// so a driver must not rely on them beyond the event it was given them for.
QvEventDriverRecord DriverRecord;
QvEventData DriverData;

int WINAPI DataChannel(void* data) { return data ? ((QvEventData*)data)->channel : -1; }

int WINAPI DataType(void* data) { return data ? ((QvEventData*)data)->eventType : 0; }

int WINAPI DataProperty(void* data, const char* property, char* buffer) {
  QvEventData* record = (QvEventData*)data;
  if (!record || !record->event || !buffer) return -1;
  QvString value;
  if (!record->event->GetProperty(property, value)) return -1;
  // The driver's buffer holds 512 bytes.
  int length = value.Length();
  // Leaves room for the ending zero: a text of 600 characters is cut to 511, and 511 is the length
  // answered.
  if (length > 511) length = 511;
  // An empty value may have a null Text(), so nothing is copied for length 0.
  if (length) memcpy(buffer, value.Text(), (size_t)length);
  buffer[length] = 0;
  return length;
}

}  // namespace

QvEventDriverRecord* QvEvent::GetDriverRecord() {
  memset(&DriverRecord, 0, sizeof DriverRecord);
  DriverRecord.typeNumber = (DWORD)eventType;
  DriverRecord.channel = DataChannel;
  DriverRecord.type = DataType;
  DriverRecord.property = DataProperty;
  return &DriverRecord;
}

QvEventData* QvEvent::GetDriverData() {
  DriverData.eventType = eventType;
  DriverData.channel = channel;
  // A plain pointer for DataProperty to ask through; it is good only as long as this event lives.
  DriverData.event = this;
  return &DriverData;
}

// ---------------------------------------------------------------------- rows

void QvEveMonComponentRow::SetNext(QvEveMonComponentRow* row) {
  // Links both directions between these two rows, but an earlier neighbour keeps its old pointer,
  // so the caller has to relink it.
  next = row;
  if (row) row->previous = this;
}

void QvEveMonComponentRow::SetPrevious(QvEveMonComponentRow* row) {
  previous = row;
  if (row) row->next = this;
}

// Rows repeat the pointers of their parents: a handler row also holds its channel, an action row
// holds both. The deepest one set is the component this row stands for, and each component should
// be the own one of a single row.
QvEveMonComponentInterface* QvEveMonComponentRow::Own() const {
  if (action) return action;
  if (handler) return handler;
  return channel;
}

QvEveMonComponentInterface* QvEveMonComponentRow::AtLevel(int kind) const {
  switch (kind) {
    case QvEveMonComponentInterface::KindChannel: return channel;
    case QvEveMonComponentInterface::KindHandler: return handler;
    case QvEveMonComponentInterface::KindAction: return action;
  }
  return nullptr;
}

// ------------------------------------------------------------------ document

QvEveMonDocument::~QvEveMonDocument() { Clear(); }

int QvEveMonDocument::Clear() {
  for (QvEveMonComponentRow* row = first; row;) {
    QvEveMonComponentRow* next = row->next;
    // Only the own component is deleted, since the channel and handler repeated in lower rows
    // would otherwise be freed more than once.
    delete row->Own();
    delete row;
    row = next;
  }
  first = nullptr;
  return 1;
}

QvEveMonComponentRow* QvEveMonDocument::Last() const {
  QvEveMonComponentRow* row = first;
  while (row && row->next) row = row->next;
  return row;
}

void QvEveMonDocument::InsertAfter(QvEveMonComponentRow* after, QvEveMonComponentRow* row) {
  if (!after) {
    row->SetNext(first);
    row->previous = nullptr;
    first = row;
    return;
  }
  // The rest of the list must be hooked to the new row first; linking it behind "after" at once
  // would lose that rest.
  row->SetNext(after->next);
  after->SetNext(row);
}

// Reads records made of kind, type and the component's own data. A handler belongs to the latest
// channel and an action to the latest handler; a record without its parent ends the load with 0.
// New rows go behind those already in the document, and rows read before a failure stay.
int QvEveMonDocument::Load(QvStorage& store) {
  int kind = 0, type = 0;
  if (!store.ReadInt(kind)) return store.Failed() ? 1 : 0;
  if (!store.ReadInt(type)) return 0;
  QvChannelCreator channels;
  QvEventHandlerCreator handlers;
  QvActionCreator actions;
  QvChannel* channel = nullptr;
  QvEventHandler* handler = nullptr;
  QvEveMonComponentRow* last = Last();
  for (;;) {
    QvEveMonComponentRow* row = nullptr;
    if (kind == QvEveMonComponentInterface::KindChannel) {
      // Channels are saved with type 0, so this makes an entry for channel 0, and its Load then
      // sets the real number.
      QvChannel* entry = (QvChannel*)channels.Create(type);
      if (!entry) return 0;
      if (!entry->Load(store)) {
        delete entry;
        return 0;
      }
      channel = entry;
      // Without this reset, an action directly after a new channel would be joined to a handler of
      // the previous channel.
      handler = nullptr;
      row = new QvEveMonComponentRow(channel, nullptr, nullptr);
    } else if (kind == QvEveMonComponentInterface::KindHandler) {
      if (!channel) return 0;
      // Stored types count from 1 and creator indices from 0: type 6 gives index 5, and type 7
      // gives index 6, the first driver.
      QvEventHandler* made = (QvEventHandler*)handlers.Create(type - 1);
      if (!made) return 0;
      if (!made->Load(store)) {
        delete made;
        return 0;
      }
      handler = made;
      row = new QvEveMonComponentRow(channel, handler, nullptr);
    } else if (kind == QvEveMonComponentInterface::KindAction) {
      if (!handler) return 0;
      QvAction* made = (QvAction*)actions.Create(type - 1);
      if (!made) return 0;
      if (!made->Load(store)) {
        delete made;
        return 0;
      }
      row = new QvEveMonComponentRow(channel, handler, made);
    } else {
      return 0;
    }
    InsertAfter(last, row);
    last = row;
    // When no further pair can be read, the records have come to their end, which counts as
    // success.
    if (!store.ReadInt(kind) || !store.ReadInt(type)) return 1;
  }
}

// Writing in row order puts parents before their children, which Load depends on.
int QvEveMonDocument::Save(QvStorage& store) {
  for (QvEveMonComponentRow* row = first; row; row = row->next)
    if (!row->Own()->Save(store)) return 0;
  return 1;
}

// Walks channels, their handlers and their actions with nested iterators. An event on channel 3
// reaches the entries for 3 and for 0, but not for 5. The answer tells whether an action was
// executed, not whether it succeeded.
int QvEveMonDocument::Dispatch(QvEvent& event) {
  int ran = 0;
  for (QvChannelIterator channels(*this); !channels.Done(); channels.Next()) {
    int number = channels.CurrentChannel()->Number();
    if (number != event.Channel() && number != 0) continue;
    for (QvEventHandlerIterator handlers(channels); !handlers.Done(); handlers.Next()) {
      QvEventHandler* handler = handlers.CurrentHandler();
      if (!handler->Matches(event)) continue;
      // Must come before the actions run, since their texts can ask for "eventtype", which answers
      // this name. The next matching handler replaces it.
      event.SetEventTypeName(handler->GetName());
      for (QvActionIterator actions(handlers); !actions.Done(); actions.Next()) {
        actions.CurrentAction()->Execute(event);
        ran = 1;
      }
    }
  }
  return ran;
}

// Parents come before their children in the rows, so the latest channel and handler items are the
// right parents for what follows.
void QvEveMonDocument::FillTreeByEvents(QvComponentTree& tree) {
  tree.DeleteAllItems();
  void* channelItem = nullptr;
  void* handlerItem = nullptr;
  for (QvEveMonComponentRow* row = first; row; row = row->next) {
    QvEveMonComponentInterface* own = row->Own();
    switch (own->Kind()) {
      case QvEveMonComponentInterface::KindChannel:
        channelItem = tree.InsertComponent(own, nullptr, nullptr);
        handlerItem = nullptr;
        break;
      case QvEveMonComponentInterface::KindHandler:
        handlerItem = tree.InsertComponent(own, channelItem, nullptr);
        break;
      default:
        tree.InsertComponent(own, handlerItem, nullptr);
        break;
    }
  }
}

void QvEveMonDocument::FillTreeByActions(QvComponentTree& tree) {
  tree.DeleteAllItems();
  struct Triple {
    QvChannel* channel;
    QvEventHandler* handler;
    QvAction* action;
    int order;
  };
  std::vector<Triple> triples;
  // Channels and handlers without an action give no triple and so do not appear in this view.
  for (QvEveMonComponentRow* row = first; row; row = row->next)
    if (row->Action()) triples.push_back({row->Channel(), row->Handler(), row->Action(), (int)triples.size()});
  // Two entries with one channel number keep their row order.
  std::stable_sort(triples.begin(), triples.end(), [](const Triple& a, const Triple& b) {
    // Sorted by channel number, then action type, then handler type: on one channel, action 2
    // under handler 5 comes before action 3 under handler 1.
    if (a.channel->Number() != b.channel->Number()) return a.channel->Number() < b.channel->Number();
    if (a.action->TypeNumber() != b.action->TypeNumber()) return a.action->TypeNumber() < b.action->TypeNumber();
    return a.handler->TypeNumber() < b.handler->TypeNumber();
  });
  QvChannel* previous = nullptr;
  void* channelItem = nullptr;
  for (const Triple& triple : triples) {
    if (triple.channel != previous) {
      channelItem = tree.InsertComponent(triple.channel, nullptr, nullptr);
      previous = triple.channel;
    }
    // The levels are swapped against the other view: the action hangs under the channel, with its
    // handler as the child.
    void* actionItem = tree.InsertComponent(triple.action, channelItem, nullptr);
    tree.InsertComponent(triple.handler, actionItem, nullptr);
  }
}

// Puts the handler behind the channel's last row, or gives a new channel its own row first. With
// entries 1 and 5 present, channel 3 goes behind the last row of 1. This counts on entries
// standing in ascending number order, as a lower number further down would move the insertion
// point.
void QvEveMonDocument::AddEventHandler(QvChannel* channel, QvEventHandler* handler) {
  QvEveMonComponentRow* insertAfter = nullptr;
  int hasRows = 0;
  for (QvEveMonComponentRow* row = first; row; row = row->next) {
    if (row->Channel() == channel) {
      hasRows = 1;
      insertAfter = row;
    } else if (row->Channel()->Number() < channel->Number()) {
      insertAfter = row;
    }
  }
  if (hasRows) {
    InsertAfter(insertAfter, new QvEveMonComponentRow(channel, handler, nullptr));
    return;
  }
  // From here on the document owns the channel too, because this row has it as its own component.
  QvEveMonComponentRow* channelRow = new QvEveMonComponentRow(channel, nullptr, nullptr);
  InsertAfter(insertAfter, channelRow);
  InsertAfter(channelRow, new QvEveMonComponentRow(channel, handler, nullptr));
}

// The action goes behind the handler's last action, so actions run in the order they were added.
// If the handler has no row, nothing is inserted and the action stays with the caller.
void QvEveMonDocument::AddAction(QvEventHandler* handler, QvAction* action) {
  QvEveMonComponentRow* last = nullptr;
  for (QvEveMonComponentRow* row = first; row; row = row->next)
    if (row->Handler() == handler) last = row;
  if (last) InsertAfter(last, new QvEveMonComponentRow(last->Channel(), handler, action));
}

// Takes out the component's row and the rows below it; for a channel, its handlers and actions as
// well. Only rows are deleted here, not the components they point to, and those are then out of
// reach of Clear.
void QvEveMonDocument::Remove(QvEveMonComponentInterface* component) {
  if (!component) return;
  QvEveMonComponentRow *from = nullptr, *to = nullptr;
  for (QvEveMonComponentRow* row = first; row; row = row->next)
    if (row->AtLevel(component->Kind()) == component) {
      if (!from) from = row;
      to = row;
    }
  if (!from) return;
  QvEveMonComponentRow* before = from->previous;
  QvEveMonComponentRow* after = to->next;
  // Deleting the whole span from first to last match is right only because the rows of one
  // component stand together, which the Add methods keep up.
  for (QvEveMonComponentRow* row = from; row != after;) {
    QvEveMonComponentRow* next = row->next;
    delete row;
    row = next;
  }
  if (before) {
    before->next = nullptr;
    before->SetNext(after);
  } else {
    first = after;
    // The new first row must not point back to a deleted one.
    if (after) after->previous = nullptr;
  }
}

// Counts rows from 0, one for each component; AtPosition is the reverse and answers null past the
// end.
int QvEveMonDocument::PositionOf(QvEveMonComponentInterface* component) const {
  int position = 0;
  for (QvEveMonComponentRow* row = first; row; row = row->next, ++position)
    if (row->Own() == component) return position;
  return -1;
}

QvEveMonComponentInterface* QvEveMonDocument::AtPosition(int position) const {
  if (position < 0) return nullptr;
  QvEveMonComponentRow* row = first;
  for (; row && position; --position) row = row->next;
  return row ? row->Own() : nullptr;
}

// ----------------------------------------------------------------- iterators

void QvEveMonComponentIterator::First() { row = document.First(); }

void QvEveMonComponentIterator::Next() {
  if (row) row = row->next;
}

void QvChannelIterator::Next() {
  if (!row) return;
  QvChannel* current = row->Channel();
  // One step is taken before the test, then all rows of the same entry are passed. Entries are
  // compared by pointer, so two with the same number are visited separately.
  do row = row->next;
  while (row && row->Channel() == current);
}

QvEventHandlerIterator::QvEventHandlerIterator(const QvChannelIterator& channels)
    : QvEveMonComponentIterator(channels), channelRow(channels.CurrentRow()) {
  First();
}

// Moves forward to a row that has a handler but no action. With the rows channel, H1, action, H2,
// a step from H1 lands on the action and goes on to H2.
void QvEventHandlerIterator::SkipToHandler() {
  QvChannel* channel = channelRow ? channelRow->Channel() : nullptr;
  while (row && row->Channel() == channel && (!row->Handler() || row->Action())) row = row->next;
  // A row of another channel means this one has no more handlers, and the null row ends the loop.
  if (row && row->Channel() != channel) row = nullptr;
}

void QvEventHandlerIterator::First() {
  row = channelRow;
  SkipToHandler();
}

void QvEventHandlerIterator::Next() {
  if (!row) return;
  row = row->next;
  SkipToHandler();
}

QvActionIterator::QvActionIterator(const QvEventHandlerIterator& handlers)
    : QvEveMonComponentIterator(handlers), handlerRow(handlers.CurrentRow()) {
  First();
}

void QvActionIterator::First() {
  // Actions follow their handler's row directly, so the row after it is the first action or there
  // is none.
  row = handlerRow ? handlerRow->next : nullptr;
  if (row && (!row->Action() || row->Handler() != handlerRow->Handler())) row = nullptr;
}

void QvActionIterator::Next() {
  if (!row) return;
  row = row->next;
  // Stops at the next handler or channel row, which has no action; an action standing apart from
  // its handler's group would not be found.
  if (row && (!row->Action() || row->Handler() != handlerRow->Handler())) row = nullptr;
}
