// The alarm tool's readers of exchange output: the class, category, alarm
// list, spontaneous alarm and processor load printouts, and the XML alarm
// element of the alarm channel, all over the same bytes.
#include <string>

#include "alarmparse.h"
#include "procload.h"
#include "targets.h"

namespace {

// Runs each reader over the same bytes and gives each its own bit of the outcome, so every
// combination of successes is distinct: classes and a spontaneous printout alone give 1 + 8 = 9.
// The class and category tables are read first because both alarm parsers are handed them.
int RunAlarms(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TStringList lines;
  lines.SetText(text);
  int outcome = 0;
  TAlarmClasses classes;
  TAlarmCategories categories;
  if (classes.Parse(lines)) outcome |= 1;
  if (categories.Parse(lines)) outcome |= 2;
  // An input without class or category printouts still gives the alarm parsers one entry of each,
  // matching the "A1/APT " token.
  if (classes.Count() == 0) classes.Set(0, "A1");
  if (categories.Count() == 0) categories.Set(0, "APT");
  for (int kind = 0; kind < 2; ++kind) {
    TStringList printout;
    // Each pass parses its own copy, so nothing a parser does to its lines reaches the next
    // reader.
    printout.Assign(lines);
    TAlarmList alarms(true);
    TAlarmList parsed(&classes, &categories);
    bool ok = kind ? parsed.ParseSpontaneousPrintout(printout) : parsed.ParseAlarmListPrintout(printout);
    // Kind 0, the alarm list, sets 4; kind 1, the spontaneous printout, sets 8.
    if (ok) outcome |= 4 << kind;
    if (parsed.Count() > printout.Count()) FuzzFail("%d alarms from %d lines", parsed.Count(), printout.Count());
    for (int i = 0; i < parsed.Count(); ++i) {
      TAlarm* alarm = parsed.Alarm(i);
      if (printout.IndexOf(alarm->Header) < 0) FuzzFail("an alarm header that is no line of the printout");
      // The results are dropped; the calls only run this code on whatever fields the parser
      // filled.
      alarm->GetSloganLine();
      alarm->IsListedAlarm();
      alarms.Add(alarm);
    }
    alarms.TrimToNewest(2);
  }
  TProcessorLoadDataList load;
  if (ParseProcessorLoad(load, lines, 12)) outcome |= 16;
  // Checked even when the parse fails, since rows may have been added before that.
  if (load.Count() > 12) FuzzFail("%d load rows", load.Count());
  TNullAlarmMessages messages;
  // Takes the undivided text, not the lines; an alarm it returns is deleted here.
  if (TAlarm* alarm = ReadXmlAlarm(text, messages)) {
    outcome |= 32;
    delete alarm;
  }
  return outcome;
}

const char* const kAlarmTokens[] = {"ACLNO", "ALCATNO", "END", "        END", "\r\n", "\"", "*** ALARM ",
                                    "CEASING ", "INCREASED TO ", "DECREASED TO ", "REPEATED ", "A1/APT ", " U ",
                                    " 261224 1530", "PROCESSOR LOAD DATA", "INT PLOAD CALIM OFFDO",
                                    "WO  EX TIME 1 PAGE 2", "<Alarm ", "<Raw>", "</Raw>", "</Alarm>",
                                    " AlarmNumber=\"", " DateTime=\"", " Type=\"", nullptr};

}  // namespace

const TFuzzTarget kFuzzAlarms = {"alarms", RunAlarms, 8192, nullptr, kAlarmTokens};
