// The built-in event kinds: properties, stored fields and matching.
#include "qvevents.h"

#include <string.h>

#include <initializer_list>

#include "qvdialogs.h"
#include "qverrbook.h"
#include "qvkinds.h"
#include "qvstorage.h"

namespace {

// Gives each of the six built-in kinds its event, which answers properties by name and stores its
// fields, and its handler, which stores the settings and decides whether an event fits. Fields are
// stored by position, so each Read and Write, and each Load and Save, must go through them in the
// same order. Event reads and writes stop at the first failure. A handler checks the type number
// before it casts the event to its kind. Only the third kind's handler remembers anything between
// events, in its countdown.
const char* TrueFalse(int flag) { return flag ? "True" : "False"; }

// The common part first ("eventtype", "channelnr"), then the kind's names;
// an unknown name is traced by the common part.
struct TProperty {
  // Both pointers are borrowed: a value is a literal or lies in the event's own text, and has to
  // last only for the call of Answer.
  const char* name;
  const char* value;
};

int Answer(QvEvent& event, const char* name, QvString& out, std::initializer_list<TProperty> properties) {
  // A null name skips the kind's list, since _stricmp can't take null, and goes straight to the
  // common part. Case is ignored, so "ByUser" finds "byuser".
  if (name)
    for (const TProperty& property : properties)
      if (_stricmp(name, property.name) == 0) {
        out.Assign(property.value ? property.value : "");
        return 1;
      }
  // The common part, called as itself: not the kind's override again.
  return event.QvEvent::GetProperty(name, out);
}

int ReadFlag(QvStorage& store, int& flag) {
  int value = 0;
  if (!store.ReadInt(value)) return 0;
  // Any nonzero number becomes 1. Matches compares flags with ==, so a stored 5 would otherwise
  // differ from a set flag.
  flag = value != 0;
  return 1;
}

int ReadText(QvStorage& store, QvString& text) {
  // Read into a temporary first, so a failed read leaves the old text in place. The handlers' Load
  // relies on this, as it carries on after a failure.
  QvString read;
  if (!store.ReadString(read)) return 0;
  text.AssignString(read);
  return 1;
}

// Turns a null text into an empty one, so comparisons and property lists don't have to deal with
// null.
const char* Text(const QvString& text) { return text.Text() ? text.Text() : ""; }

}  // namespace

// Uses this, name and out of the method around it, so GetProperty must keep those parameter names.
#define QV_PROPERTIES(...) Answer(*this, name, out, {__VA_ARGS__})

// Each kind's names go before the common part's, which traces a miss.
int QvEvent1::GetProperty(const char* name, QvString& out) {
  return QV_PROPERTIES({"paused", TrueFalse(paused)}, {"finished", TrueFalse(finished)},
                       {"byuser", TrueFalse(byUser)}, {"automatically", TrueFalse(automatically)});
}

int QvEvent1::Read(QvStorage& store) {
  // The common part comes first, and && stops at the first failed read; the fields after it keep
  // their values.
  return QvEvent::Read(store) && ReadFlag(store, paused) && ReadFlag(store, finished) && ReadFlag(store, byUser) &&
         ReadFlag(store, automatically);
}

int QvEvent1::Write(QvStorage& store) {
  return QvEvent::Write(store) && store.WriteInt(paused) && store.WriteInt(finished) && store.WriteInt(byUser) &&
         store.WriteInt(automatically);
}

int QvEvent2::GetProperty(const char* name, QvString& out) {
  return QV_PROPERTIES({"cause", Text(cause)}, {"faultcode", Text(faultCode)});
}

int QvEvent2::Read(QvStorage& store) {
  // The unused number is kept and written back by Write, so the texts after it stay in their
  // places.
  return QvEvent::Read(store) && store.ReadInt(unused) && ReadText(store, cause) && ReadText(store, faultCode);
}

int QvEvent2::Write(QvStorage& store) {
  return QvEvent::Write(store) && store.WriteInt(unused) && store.WriteString(cause) && store.WriteString(faultCode);
}

int QvEvent3::GetProperty(const char* name, QvString& out) {
  return QV_PROPERTIES({"receivedtext", Text(receivedText)});
}

int QvEvent3::Read(QvStorage& store) { return QvEvent::Read(store) && ReadText(store, receivedText); }

int QvEvent3::Write(QvStorage& store) { return QvEvent::Write(store) && store.WriteString(receivedText); }

int QvEvent4::GetProperty(const char* name, QvString& out) {
  return QV_PROPERTIES({"alarmclass", Text(alarmClass)}, {"alarmcategory", Text(category)},
                       {"alarmname", Text(alarmName)});
}

int QvEvent4::Read(QvStorage& store) {
  return QvEvent::Read(store) && ReadFlag(store, alarm) && ReadText(store, alarmClass) && ReadText(store, category) &&
         ReadText(store, alarmName);
}

int QvEvent4::Write(QvStorage& store) {
  return QvEvent::Write(store) && store.WriteInt(alarm) && store.WriteString(alarmClass) &&
         store.WriteString(category) && store.WriteString(alarmName);
}

int QvEvent5::GetProperty(const char* name, QvString& out) {
  return QV_PROPERTIES({"executefunction", Text(function)}, {"executeparameters", Text(parameters)});
}

int QvEvent5::Read(QvStorage& store) {
  return QvEvent::Read(store) && ReadText(store, function) && ReadText(store, parameters);
}

int QvEvent5::Write(QvStorage& store) {
  return QvEvent::Write(store) && store.WriteString(function) && store.WriteString(parameters);
}

int QvEvent6::GetProperty(const char* name, QvString& out) {
  return QV_PROPERTIES({"portclosed", TrueFalse(portClosed)}, {"porterror", TrueFalse(portError)});
}

int QvEvent6::Read(QvStorage& store) {
  return QvEvent::Read(store) && ReadFlag(store, portClosed) && ReadFlag(store, portError);
}

int QvEvent6::Write(QvStorage& store) {
  return QvEvent::Write(store) && store.WriteInt(portClosed) && store.WriteInt(portError);
}

// ------------------------------------------------------------------ handlers
// The built-in kinds answer 1 from Load and Save whatever their single
// reads and writes did: a cut store shows in its failure flag.

QvEvent1Handler::QvEvent1Handler() : QvEventHandler(1, QvEventKindNames[0], 143) {}

int QvEvent1Handler::Load(QvStorage& store) {
  // Starts at the handler's own fields: the common part written first by Save must already have
  // been read.
  ReadFlag(store, paused);
  ReadFlag(store, finished);
  ReadFlag(store, byUser);
  ReadFlag(store, automatically);
  return 1;
}

int QvEvent1Handler::Save(QvStorage& store) {
  QvEveMonComponentInterface::Save(store);
  store.WriteInt(paused);
  store.WriteInt(finished);
  store.WriteInt(byUser);
  store.WriteInt(automatically);
  return 1;
}

int QvEvent1Handler::Matches(QvEvent& event) {
  if (event.EventType() != 1) return 0;
  QvEvent1& e = (QvEvent1&)event;
  // In each pair one equal flag is enough. A handler with both paused and finished set takes an
  // event with paused 1 and finished 0 through the first test. A handler with only paused set
  // refuses one with paused 0 and finished 1, as both flags differ. The second pair works alike,
  // and both pairs must agree.
  return (e.paused == paused || e.finished == finished) && (e.byUser == byUser || e.automatically == automatically);
}

QvEvent2Handler::QvEvent2Handler() : QvEventHandler(2, QvEventKindNames[1], 149) {}

int QvEvent2Handler::Load(QvStorage& store) {
  ReadFlag(store, specificCommand);
  ReadText(store, command);
  ReadText(store, faultCode);
  return 1;
}

int QvEvent2Handler::Save(QvStorage& store) {
  QvEveMonComponentInterface::Save(store);
  store.WriteInt(specificCommand);
  store.WriteString(command);
  store.WriteString(faultCode);
  return 1;
}

// A command name from its text: cut at the first ':' or else the first ';'.
static void CommandName(const char* text, char* out, size_t size) {
  // strncpy adds no terminator when the text fills the space, so the next line sets one. With a
  // size of 256, at most 255 characters are kept.
  strncpy(out, text ? text : "", size - 1);
  out[size - 1] = 0;
  char* cut = strchr(out, ':');
  if (!cut) cut = strchr(out, ';');
  if (cut) *cut = 0;
}

int QvEvent2Handler::Matches(QvEvent& event) {
  if (event.EventType() != 2) return 0;
  QvEvent2& e = (QvEvent2&)event;
  // Without a specific command the cause isn't looked at, and only the fault code can refuse the
  // event.
  if (specificCommand) {
    // A cause past 255 characters is cut: a command name is far shorter.
    char cause[256];
    // The event's cause is cut as the dialog cuts the setting, so "stop: 12" fits a stored "STOP";
    // case is ignored.
    CommandName(e.cause.Text(), cause, sizeof cause);
    if (_stricmp(cause, Text(command)) != 0) return 0;
  }
  // An empty fault code in the settings takes any event that got this far. Otherwise the event
  // must carry an equal one, and an event without a code is refused.
  if (faultCode.IsEmpty()) return 1;
  return e.faultCode.Text() && faultCode.Equals(e.faultCode.Text());
}

QvEvent3Handler::QvEvent3Handler() : QvEventHandler(3, QvEventKindNames[2], 150) {}

int QvEvent3Handler::Load(QvStorage& store) {
  ReadText(store, text);
  ReadFlag(store, allowOther);
  ReadFlag(store, received);
  store.ReadInt(afterLines);
  ReadText(store, additional);
  // -1 means no count is running, so newly loaded settings begin by looking for the text.
  countdown = -1;
  return 1;
}

int QvEvent3Handler::Save(QvStorage& store) {
  QvEveMonComponentInterface::Save(store);
  store.WriteString(text);
  store.WriteInt(allowOther);
  store.WriteInt(received);
  store.WriteInt(afterLines);
  store.WriteString(additional);
  return 1;
}

int QvEvent3Handler::Matches(QvEvent& event) {
  if (event.EventType() != 3) return 0;
  const char* line = Text(((QvEvent3&)event).receivedText);
  // This method changes its own state, so offer it each received line once and in order. A
  // negative countdown means the handler is still looking for its text; otherwise it is counting
  // lines, and those lines aren't searched for the text again.
  if (countdown < 0) {
    if (allowOther) {
      // With allowOther the text may stand anywhere in the line; without it, the whole line must
      // equal the text.
      if (!text.OccursIn(line)) return 0;
      // With nothing further to check, the line fits at once and afterLines plays no part.
      if (additional.IsEmpty()) return 1;
      countdown = afterLines;
      return 0;
    }
    if (!text.Equals(line)) return 0;
    // In whole-line mode, 0 lines to wait makes this line the match, and the additional text isn't
    // consulted.
    if (afterLines == 0) return 1;
    countdown = afterLines;
    return 0;
  }
  // With afterLines 2, the next line brings the count to 1 and is passed over; the one after
  // brings it to 0 and decides. In allowOther mode a count of 0 drops to -1 on the next line, so 0
  // acts like 1.
  if (--countdown > 0) return 0;
  // Reset before the answer is known: whether or not this line fits, the next one starts a new
  // search.
  countdown = -1;
  if (additional.IsEmpty()) return 1;
  // With received set, the additional text must occur in the deciding line; with it clear, the
  // text must be absent. The ?: brings the search result to 0 or 1 for the comparison.
  return (additional.OccursIn(line) ? 1 : 0) == received;
}

QvEvent4Handler::QvEvent4Handler() : QvEventHandler(4, QvEventKindNames[3], 151) {}

int QvEvent4Handler::Load(QvStorage& store) {
  ReadFlag(store, alarm);
  ReadText(store, alarmClass);
  ReadText(store, category);
  ReadText(store, alarmName);
  return 1;
}

int QvEvent4Handler::Save(QvStorage& store) {
  QvEveMonComponentInterface::Save(store);
  store.WriteInt(alarm);
  store.WriteString(alarmClass);
  store.WriteString(category);
  store.WriteString(alarmName);
  return 1;
}

int QvEvent4Handler::Matches(QvEvent& event) {
  if (event.EventType() != 4) return 0;
  QvEvent4& e = (QvEvent4&)event;
  // The alarm flag must always agree; the texts below count only when filled in. A handler with
  // just a class set takes any category and name in that class.
  if (e.alarm != alarm) return 0;
  if (!alarmClass.IsEmpty() && !alarmClass.Equals(Text(e.alarmClass))) return 0;
  if (!category.IsEmpty() && !category.Equals(Text(e.category))) return 0;
  if (!alarmName.IsEmpty() && !alarmName.Equals(Text(e.alarmName))) return 0;
  return 1;
}

QvEvent5Handler::QvEvent5Handler() : QvEventHandler(5, QvEventKindNames[4], 152) {}

int QvEvent5Handler::Load(QvStorage& store) {
  ReadText(store, function);
  return 1;
}

int QvEvent5Handler::Save(QvStorage& store) {
  QvEveMonComponentInterface::Save(store);
  store.WriteString(function);
  return 1;
}

int QvEvent5Handler::Matches(QvEvent& event) {
  // The function is compared as a whole; the event's parameters play no part in the match.
  return event.EventType() == 5 && function.Equals(Text(((QvEvent5&)event).function));
}

QvEvent6Handler::QvEvent6Handler() : QvEventHandler(6, QvEventKindNames[5], 160) {}

int QvEvent6Handler::Load(QvStorage& store) {
  ReadFlag(store, portClosed);
  ReadFlag(store, portError);
  return 1;
}

int QvEvent6Handler::Save(QvStorage& store) {
  QvEveMonComponentInterface::Save(store);
  store.WriteInt(portClosed);
  store.WriteInt(portError);
  return 1;
}

int QvEvent6Handler::Matches(QvEvent& event) {
  if (event.EventType() != 6) return 0;
  QvEvent6& e = (QvEvent6&)event;
  // One equal flag is enough, as in the first kind's pairs. With only portClosed set, an event
  // with portClosed 0 and portError 1 differs in both and is refused; with both set, either
  // condition alone fits.
  return e.portClosed == portClosed || e.portError == portError;
}

// The index counts from 0 while the kinds count from 1: index 2 gives the handler of kind 3. The
// caller owns the new handler; any index outside 0 to 5 gives null.
QvEventHandler* QvCreateEventHandler(int index) {
  switch (index) {
    case 0: return new QvEvent1Handler;
    case 1: return new QvEvent2Handler;
    case 2: return new QvEvent3Handler;
    case 3: return new QvEvent4Handler;
    case 4: return new QvEvent5Handler;
    case 5: return new QvEvent6Handler;
  }
  return nullptr;
}
