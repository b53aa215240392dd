// The XML alarm element of the alarm channel.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "alarmparse.h"

// Checks ReadXmlAlarm, which turns one XML element into a TAlarm or gives null, and reports
// through IAlarmMessages. TRecordedMessages keeps console lines and debug messages apart, so a
// test can tell where a message went and in which order. Attributes fill the fields of the alarm,
// and the Raw text is split into its lines. A returned alarm belongs to the caller, and each row
// starts with a fresh recorder so that messages do not add up.
struct TRecordedMessages : IAlarmMessages {
  void ConsoleLine(const AnsiString& text) override { console.push_back(text); }
  void DebugMessage(const AnsiString& text) override { debug.push_back(text); }
  std::vector<AnsiString> console, debug;
};

TEST(XmlAlarm, AttributesAndRaw) {
  TRecordedMessages messages;
  std::unique_ptr<TAlarm> alarm(ReadXmlAlarm(
      "<Alarm DateTime=\"2026-12-24T15:30:05\" cpname=\"CP1\" CpAlias=\"AL\" NetworkId=\"N7\" Type=\"cleared\" "
      "AlarmNumber=\"17\" CpSide=\"sb\" Class=\"2\" Category=\"1\" Slogan=\"POWER\" Colour=\"red\">"
      "<Raw>FIRST\nA1/APT \"POWER\" 17 261224 1530\nDETAIL</Raw></Alarm>",
      messages));
  ASSERT_TRUE(alarm);
  EXPECT_EQ("2026-12-24 15:30:05", DateTimeToIsoText(alarm->Time));
  EXPECT_EQ("CP1", alarm->CpName);
  EXPECT_EQ("AL", alarm->CpAlias);
  EXPECT_EQ("N7", alarm->NetworkId);
  EXPECT_EQ(ALARM_CEASING, alarm->Kind);
  EXPECT_EQ(17, alarm->Number);
  EXPECT_EQ(1, alarm->Standby);
  EXPECT_EQ(2, alarm->ClassIndex);
  EXPECT_EQ(1, alarm->CategoryIndex);
  EXPECT_EQ("POWER", alarm->Attributes.Values("Slogan"));
  // All eleven attributes are kept, including Colour, which the reader does not know. That one is
  // also reported on the console, and the alarm is still given.
  EXPECT_EQ(11, alarm->Attributes.Count());
  // The first Raw line is kept apart, the second is the header and the rest are details.
  EXPECT_EQ("FIRST", alarm->RawFirstLine);
  EXPECT_EQ("A1/APT \"POWER\" 17 261224 1530", alarm->Header);
  ASSERT_EQ(1, alarm->Details.Count());
  EXPECT_EQ("DETAIL", alarm->Details[0]);
  ASSERT_EQ(1u, messages.console.size());
  EXPECT_EQ("***UNKNWON XML_ATTRIBUTE: Colour=\"red\"", messages.console[0]);
  EXPECT_TRUE(messages.debug.empty());
}

// Type compares without case, and an unknown or empty type gives kind 0. The two-line Raw text is
// the least the reader accepts, since one line is an error.
TEST(XmlAlarm, Kinds) {
  struct Row {
    const char* type;
    int kind;
  } rows[] = {{"INCREASED", 1}, {"Decreased", 2}, {"REPEATED", 3}, {"CLEARED", 4}, {"NEW", 0}, {"", 0}};
  for (const Row& row : rows) {
    TRecordedMessages messages;
    std::unique_ptr<TAlarm> alarm(
        ReadXmlAlarm(AnsiString("<A Type=\"") + row.type + "\"><Raw>a\nb</Raw></A>", messages));
    ASSERT_TRUE(alarm) << row.type;
    EXPECT_EQ(row.kind, alarm->Kind) << row.type;
  }
}

// A missing Raw element gives a message that quotes the element. The other failures, from broken
// XML to a number or date that cannot be read, give two: the error, then the element between begin
// and end marks.
TEST(XmlAlarm, ElementsThatGiveNoAlarm) {
  struct Row {
    const char* element;
    const char* firstDebug;
  } rows[] = {
      {"<Alarm AlarmNumber=\"1\"/>", "Invalid XML printout; Missing \"Raw\"-tag: \"<Alarm AlarmNumber=\"1\"/>\""},
      {"<Alarm><Raw>one line</Raw></Alarm>", "ERROR: XML parse error: "},
      {"<Alarm AlarmNumber=\"x\"><Raw>a\nb</Raw></Alarm>", "ERROR: XML parse error: "},
      {"<Alarm DateTime=\"not a date\"><Raw>a\nb</Raw></Alarm>", "ERROR: XML parse error: "},
      {"<Alarm><Raw>a\nb</Raw>", "ERROR: XML parse error: "},
      {"", "ERROR: XML parse error: "},
      {"not xml", "ERROR: XML parse error: "},
  };
  for (const Row& row : rows) {
    TRecordedMessages messages;
    EXPECT_EQ(nullptr, ReadXmlAlarm(row.element, messages)) << row.element;
    ASSERT_FALSE(messages.debug.empty()) << row.element;
    // Only the start of the message is compared, as the reason after it differs from case to case.
    EXPECT_EQ(0u, messages.debug[0].find(row.firstDebug)) << messages.debug[0];
    if (messages.debug[0].find("ERROR") == 0) {
      ASSERT_EQ(2u, messages.debug.size()) << row.element;
      EXPECT_EQ(AnsiString("ERROR: XML data parsed: \r\n- - - - - begin - - - - -\r\n") + row.element +
                    "\r\n- - - - - end - - - - -",
                messages.debug[1]);
    }
  }
}

// An unknown child costs one debug message and no more. The tag name is matched without case, as
// raw is accepted here.
TEST(XmlAlarm, UnknownChildIsSkipped) {
  TRecordedMessages messages;
  std::unique_ptr<TAlarm> alarm(ReadXmlAlarm("<A><Extra/><raw>r\nh\nd1\nd2</raw></A>", messages));
  ASSERT_TRUE(alarm);
  EXPECT_EQ(2, alarm->Details.Count());
  ASSERT_EQ(1u, messages.debug.size());
  EXPECT_EQ("Unknown XML tag=Extra: \"<A><Extra/><raw>r\nh\nd1\nd2</raw></A>\"", messages.debug[0]);
}

// Cut and stretched elements: an alarm or nothing, never a crash or hang.
TEST(XmlAlarm, MutatedElementsNeverCrash) {
  AnsiString base =
      "<Alarm DateTime=\"2026-12-24T15:30:05\" AlarmNumber=\"17\" Class=\"2\"><Raw>F\nH\nD</Raw></Alarm>";
  std::vector<AnsiString> variants;
  // Takes each prefix, from the empty text to the whole element.
  for (size_t cut = 0; cut <= base.size(); ++cut) variants.push_back(base.substr(0, cut));
  variants.push_back("<Alarm Slogan=\"" + AnsiString(100000, 'x') + "\"><Raw>a\nb</Raw></Alarm>");
  variants.push_back("<Alarm><Raw>" + AnsiString(100000, '\n') + "</Raw></Alarm>");
  variants.push_back(AnsiString(1000, '<'));
  // The length is given because the text holds a zero byte. Without it the string would end there,
  // after eight characters instead of 28.
  variants.push_back(AnsiString("<A x=\"1\0\"><Raw>a\nb</Raw></A>", 28));
  int alarms = 0;
  for (const AnsiString& element : variants) {
    TRecordedMessages messages;
    std::unique_ptr<TAlarm> alarm(ReadXmlAlarm(element, messages));
    if (alarm) {
      ++alarms;
    } else {
      // A refused element must leave a message. The text shown is cut to 80 characters because
      // some variants are 100,000 long.
      EXPECT_FALSE(messages.debug.empty()) << element.substr(0, 80);
    }
  }
  // Keeps the test from passing with a reader that refuses everything: the uncut element and the
  // one with the long slogan are both well formed.
  EXPECT_GE(alarms, 2);
}
