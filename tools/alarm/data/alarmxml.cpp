// The XML alarm element of the alarm channel, read with the suite's own
// XML reader: its texts are counted strings, so no length the element
// states is trusted.
#include <sstream>

#include "alarmparse.h"
#include "xml4.h"

namespace {

// Turns one XML alarm element into a TAlarm. ReadXmlAlarm parses the element, hands the root's
// attributes to TakeAttribute and then takes the printout lines from the Raw child. Number, kind
// and time come from the attributes alone; the Raw lines are stored as text and not parsed for
// them. Conversion errors inside TakeAttribute are left to ReadXmlAlarm, which drops the alarm and
// reports through messages. A Type value that KindOf does not know counts as a new alarm.
unsigned char KindOf(const AnsiString& value) {
  if (AnsiSameText(value, "CLEARED")) return ALARM_CEASING;
  if (AnsiSameText(value, "INCREASED")) return ALARM_INCREASED;
  if (AnsiSameText(value, "DECREASED")) return ALARM_DECREASED;
  if (AnsiSameText(value, "REPEATED")) return ALARM_REPEATED;
  return ALARM_NEW;
}

// An element's content can come in several pieces; joining them keeps a Raw text whole before it
// is split into lines.
AnsiString ElementText(const XML4::Element& element) {
  AnsiString text;
  for (size_t i = 0; i < element.GetContentCount(); ++i) text += element.GetContent(i)->GetText();
  return text;
}

void TakeAttribute(TAlarm& alarm, const AnsiString& name, const AnsiString& value, IAlarmMessages& messages) {
  // Recorded before any conversion can raise, and also when the name turns out to be unknown.
  alarm.Attributes.Add(name + "=" + value);
  if (AnsiSameText(name, "DateTime")) {
    // Turns the separator into a blank, so 2026-01-31T09:30:00 reaches StrToDateTime as 2026-01-31
    // 09:30:00.
    AnsiString text = value;
    for (char& c : text)
      if (c == 'T' || c == 't') c = ' ';
    alarm.Time = StrToDateTime(text);
  } else if (AnsiSameText(name, "NetworkId")) {
    alarm.NetworkId = value;
  } else if (AnsiSameText(name, "CpName")) {
    alarm.CpName = value;
  } else if (AnsiSameText(name, "CpAlias")) {
    alarm.CpAlias = value;
  } else if (AnsiSameText(name, "Type")) {
    alarm.Kind = KindOf(value);
  } else if (AnsiSameText(name, "AlarmNumber")) {
    alarm.Number = StrToInt(value);
  } else if (AnsiSameText(name, "CpSide")) {
    alarm.Standby = AnsiSameText(value, "SB") ? 1 : 0;
  } else if (AnsiSameText(name, "Class")) {
    alarm.ClassIndex = StrToInt(value);
  } else if (AnsiSameText(name, "Category")) {
    alarm.CategoryIndex = StrToInt(value);
  } else {
    // These names have no field set from them here and are kept in Attributes; the table only
    // stops them from being reported as unknown.
    static const char* const kKept[] = {"Slogan",      "Exchange",       "AlarmId",         "CpState",
                                        "ClassString", "CategoryString", "PrintoutCategory"};
    for (const char* kept : kKept)
      if (AnsiSameText(name, kept)) return;
    messages.ConsoleLine("***UNKNWON XML_ATTRIBUTE: " + name + "=\"" + value + "\"");
  }
}

}  // namespace

TAlarm* ReadXmlAlarm(const AnsiString& element, IAlarmMessages& messages) {
  // Declared outside the try so that the handler can free a half-filled alarm; when parsing failed
  // earlier it is still null and the delete does nothing.
  TAlarm* alarm = nullptr;
  try {
    std::istringstream input(element);
    XML4::Parser parser;
    bool parsed = parser.Parse(input);
    int line = 0, column = 0;
    int error = parser.GetError(line, column);
    XML4::Element* root = parser.GetRoot();
    if (!parsed || error || !root)
      throw Exception("error " + IntToStr(error) + " at line " + IntToStr(line) + ", column " + IntToStr(column));
    alarm = new TAlarm;
    for (size_t i = 0; i < root->GetAttributeCount(); ++i) {
      const XML4::Attribute* attribute = root->GetAttribute(i);
      TakeAttribute(*alarm, attribute->GetName(), attribute->GetValue(), messages);
    }
    if (!root->GetFirstChild()) {
      messages.DebugMessage("Invalid XML printout; Missing \"Raw\"-tag: \"" + element + "\"");
      delete alarm;
      return nullptr;
    }
    for (XML4::Element* child = root->GetFirstChild(); child; child = child->GetNextSibling()) {
      if (!AnsiSameText(child->GetName(), "Raw")) {
        messages.DebugMessage("Unknown XML tag=" + child->GetName() + ": \"" + element + "\"");
        continue;
      }
      TStringList raw;
      SplitText(ElementText(*child), '\n', &raw);
      // One short Raw text discards the whole alarm, attributes included. Otherwise piece 0 goes
      // to RawFirstLine, piece 1 to Header and the rest to Details, so a text of two lines leaves
      // Details empty.
      if (raw.Count() < 2) throw Exception("the Raw text has fewer than two lines");
      alarm->RawFirstLine = raw[0];
      alarm->Header = raw[1];
      // A further Raw element replaces the one before it; without this the details of both would
      // pile up.
      alarm->Details.Clear();
      for (int i = 2; i < raw.Count(); ++i) alarm->Details.Add(raw[i]);
    }
    return alarm;
  } catch (const std::exception& error) {
    delete alarm;
    messages.DebugMessage(AnsiString("ERROR: XML parse error: ") + error.what());
    messages.DebugMessage("ERROR: XML data parsed: \r\n- - - - - begin - - - - -\r\n" + element +
                          "\r\n- - - - - end - - - - -");
    return nullptr;
  }
}
