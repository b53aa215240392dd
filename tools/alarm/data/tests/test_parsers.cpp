// The alarm list and spontaneous printout parsers.
#include <gtest/gtest.h>

#include "alarmfixture.h"

// Checks the printout parsers from single tokens up to whole printouts. The first tests call the
// class and category matcher, the date and time readers and the page header check directly. The
// next ones feed one header line at a time to ParseAlarmLine and look at the parts it fills. The
// last ones go through TAlarmList, which is made with the lists of a TExchangeLists and filled
// from a whole printout, so the class and category indexes expected here depend on that fixture.
// Alarms that come out of a parse are deleted by the test or handed to a second list.
TEST(PrintoutParser, MissingArgumentsAreInternalErrors) {
  TExchangeLists x;
  TStringList lines;
  // Each row leaves out just one of the three arguments, so the message proves which check raised.
  struct Row {
    TAlarmClasses* classes;
    TStrings* lines;
    TAlarmCategories* categories;
    const char* message;
  } rows[] = {{nullptr, &lines, &x.categories, "AAlarmClasses not assigned"},
              {&x.classes, &lines, nullptr, "AAlarmCategories not assigned"},
              {&x.classes, nullptr, &x.categories, "APrintout not assigned"}};
  for (const Row& row : rows) {
    try {
      // The constructor itself has to raise. If it returns, the line below it reports the row as
      // failed, since without that a missing exception would pass unnoticed.
      TAllipPrintoutParser parser(row.classes, row.lines, row.categories);
      ADD_FAILURE() << row.message;
    } catch (const Exception& error) {
      EXPECT_EQ(row.message, error.Message);
    }
  }
}

// Splits a token such as A2/EXT at the slash and finds both halves in the exchange's lists. The
// results are zero-based indexes: A1/APT gives 0 and 0, A2/EXT gives 2 and 1. A token with an
// unknown class, an unknown category, no slash or nothing after the slash is refused.
TEST(PrintoutParser, MatchClassCategory) {
  TExchangeLists x;
  TStringList lines;
  TAllipPrintoutParser parser(&x.classes, &lines, &x.categories);
  struct Row {
    const char* token;
    bool ok;
    int cls, cat;
  } rows[] = {{"A1/APT", true, 0, 0}, {"A2/EXT", true, 2, 1},
              {"A10/APT", false, -1, -1},  // A1 is tried first and 0 is no "/"
              {"A1/XYZ", false, -1, -1},  {"A1", false, -1, -1}, {"B1/APT", false, -1, -1}, {"A1/", false, -1, -1}};
  for (const Row& row : rows) {
    // 9 is no expected index, so an output left unset on a match fails the comparison.
    int cls = 9, cat = 9;
    EXPECT_EQ(row.ok, parser.MatchClassCategory(row.token, cls, cat)) << row.token;
    // The outputs are compared for a match only. The -1 values in the refused rows are fillers,
    // and nothing here fixes what a failed match leaves in them.
    if (row.ok) {
      EXPECT_EQ(row.cls, cls) << row.token;
      EXPECT_EQ(row.cat, cat) << row.token;
    }
  }
}

// Date and time are read apart and added, so a row shows that a bad half does not spoil the other.
// Date 991331 has month 13 and falls back to 1900-01-01 while its 1200 stays noon; time 2460 has
// minute 60 and falls back to midnight while 2026-12-24 stays. Two-digit years turn over between
// 80 and 81: 800101 is read as 2080, 810101 as 1981.
TEST(PrintoutParser, DatesAndTimes) {
  struct Row {
    const char* date;
    const char* time;
    const char* expected;
  } rows[] = {{"991231", "2359", "1999-12-31 23:59:00"}, {"800101", "0000", "2080-01-01 00:00:00"},
              {"810101", "1200", "1981-01-01 12:00:00"}, {"99123", "1200", "1900-01-01 12:00:00"},
              {"991331", "1200", "1900-01-01 12:00:00"}, {"9912a1", "123", "1900-01-01 00:00:00"},
              {"261224", "2460", "2026-12-24 00:00:00"}};
  for (const Row& row : rows)
    EXPECT_EQ(row.expected, DateTimeToIsoText(TAlarmPrintoutParser::ParseAlarmDate(row.date) +
                                              TAlarmPrintoutParser::ParseAlarmTime(row.time)))
        << row.date << " " << row.time;
}

// TIME has to come before PAGE, and the accepted lines start with WO or EX-A. A line starting with
// the bare exchange name is refused though it has both words, which is how the title line of a
// printout differs from the header of a later page.
TEST(PrintoutParser, PageHeaders) {
  struct Row {
    const char* line;
    bool header;
  } rows[] = {{"WO  EXCH01   TIME 261224 1530  PAGE 2", true}, {" EX-A  TIME 1 PAGE 1", true},
              {"SB-B PAGE 1 TIME", false}, {"EXCH01 TIME 261224 PAGE 1", false}, {"", false}};
  for (const Row& row : rows) EXPECT_EQ(row.header, TAlarmPrintoutParser::IsPageHeader(row.line)) << row.line;
}

// Reads single lines of an alarm list: class/category, quoted slogan, number, date, time. Blanks
// around the line do no harm. A number that is not numeric still gives an alarm, with number -1,
// whereas an empty or unquoted slogan, a missing time or an unknown class refuses the line.
TEST(AllipParser, HeaderLines) {
  TExchangeLists x;
  // The parser needs a line list to be constructed at all, but ParseAlarmLine works on the line it
  // is given, so an empty one will do.
  TStringList none;
  TAllipPrintoutParser parser(&x.classes, &none, &x.categories);
  struct Row {
    const char* line;
    bool ok;
    int number;
    const char* time;
  } rows[] = {
      {"A1/APT \"POWER FAILURE\" 17 261224 1530", true, 17, "2026-12-24 15:30:00"},
      {"  A2/EXT \"A2\" 18 991231 2359  ", true, 18, "1999-12-31 23:59:00"},  // slogan equal to the class text
      {"A1/APT \"SLOGAN\" X 261224 1530", true, -1, "2026-12-24 15:30:00"},
      {"A1/APT \"\" 17 261224 1530", false, -1, ""},
      {"A1/APT \"SLOGAN\" 17 261224", false, -1, ""},
      {"A10/APT \"SLOGAN\" 17 261224 1530", false, -1, ""},
      {"A1/APT SLOGAN 17 261224 1530", false, -1, ""},
      {"", false, -1, ""},
  };
  for (const Row& row : rows) {
    TAlarmLineParts parts;
    EXPECT_EQ(row.ok, parser.ParseAlarmLine(row.line, parts)) << row.line;
    if (!row.ok) continue;
    EXPECT_EQ(row.number, parts.number) << row.line;
    EXPECT_EQ(row.time, DateTimeToIsoText(parts.time)) << row.line;
    // A line of an alarm list names no change, so its kind stays 0.
    EXPECT_EQ(0, parts.kind);
  }
}

// Spontaneous lines carry the kind of change in words: 0 for a plain alarm, 1 INCREASED TO, 2
// DECREASED TO, 3 REPEATED, 4 CEASING. CEASING stands before the number and the others after it.
// TO is required after INCREASED, while REPEATED is followed by the class at once. The words
// compare with case, so "alarm" is refused.
TEST(SpontaneousParser, HeaderLines) {
  TExchangeLists x;
  TStringList none;
  TSpontaneousAlarmPrintoutParser parser(&x.classes, &none, &x.categories);
  // The flag comes from the one-letter code after the slogan: A gives 1, U gives 0. Rows that are
  // refused fill the last four fields with zeros that are not compared.
  struct Row {
    const char* line;
    bool ok;
    int kind, number, cls, flag;
  } rows[] = {
      {"*** ALARM 17 A1/APT \"POWER\" U 261224 1530", true, 0, 17, 0, 0},
      {"*** ALARM CEASING 17 A1/APT \"POWER\" U 261224 1530", true, 4, 17, 0, 0},
      {"*** ALARM 17 INCREASED TO A2/EXT \"POWER\" A 261224 1530", true, 1, 17, 2, 1},
      {"*** ALARM 17 DECREASED TO A2/EXT \"POWER\" A 261224 1530", true, 2, 17, 2, 1},
      {"*** ALARM 17 REPEATED A2/EXT \"POWER\" U 261224 1530", true, 3, 17, 2, 0},
      {"*** ALARM X A1/APT \"POWER\" U 261224 1530", true, 0, -1, 0, 0},
      {"*** ALARM 17 A1/APT \"POWER\" AB 261224 1530", false, 0, 0, 0, 0},  // a two-character code
      {"*** ALARM 17 INCREASED A2/EXT \"POWER\" A 261224 1530", false, 0, 0, 0, 0},
      {"*** ALARM 17 REPEATED", false, 0, 0, 0, 0},
      {"*** ALARM CEASING", false, 0, 0, 0, 0},
      {"*** alarm 17 A1/APT \"POWER\" U 261224 1530", false, 0, 0, 0, 0},
      {"*** ALARM 17 A2/EMU \"EXCH01\" 261224 1530", false, 0, 0, 0, 0},  // the emulator's own alarm line
      {"** ALARM 17 A1/APT \"POWER\" U 261224 1530", false, 0, 0, 0, 0},
  };
  for (const Row& row : rows) {
    TAlarmLineParts parts;
    EXPECT_EQ(row.ok, parser.ParseAlarmLine(row.line, parts)) << row.line;
    if (!row.ok) continue;
    EXPECT_EQ(row.kind, parts.kind) << row.line;
    EXPECT_EQ(row.number, parts.number) << row.line;
    EXPECT_EQ(row.cls, parts.classIndex) << row.line;
    EXPECT_EQ(row.flag, parts.flag) << row.line;
    // The slogan is given without its quotes.
    EXPECT_EQ("POWER", parts.slogan) << row.line;
  }
}

// Follows a list of two alarms over a page break. The page header falls between the two details of
// the first alarm and must not end or join them.
TEST(AllipParser, AlarmListPrintout) {
  TExchangeLists x;
  // Each line that is not empty starts with at least three blanks, and these three are taken off.
  // The headers then start at the first column, while a detail line indented by six keeps three of
  // its blanks.
  TStringList printout = Lines({"   EXCH01                  TIME 261225 1630  PAGE    1",
                                "   ALARM LIST",
                                "",
                                "   A1/APT \"POWER FAILURE\" 17 261224 1530",
                                "      RACK 1",
                                "   WO  EXCH01  TIME 261225 1630  PAGE    2",
                                "      FUSE 3",
                                "",
                                "   A2/EXT \"DOOR OPEN\" 18 261224 1531",
                                "      SITE NORTH",
                                "   END"});
  TAlarmList list(&x.classes, &x.categories);
  ASSERT_TRUE(list.ParseAlarmListPrintout(printout));
  // Checked with ASSERT because the lines below fetch alarms 0 and 1 by index.
  ASSERT_EQ(2, list.Count());
  TAlarm* first = list.Alarm(0);
  EXPECT_EQ("A1/APT \"POWER FAILURE\" 17 261224 1530", first->Header);  // the common indentation went
  EXPECT_EQ(17, first->Number);
  ASSERT_EQ(2, first->Details.Count());  // the page header left out, the blank before the next header too
  EXPECT_EQ("   RACK 1", first->Details[0]);
  EXPECT_EQ("   FUSE 3", first->Details[1]);
  TAlarm* second = list.Alarm(1);
  EXPECT_EQ(2, second->ClassIndex);
  EXPECT_EQ(1, second->CategoryIndex);
  ASSERT_EQ(1, second->Details.Count());
  EXPECT_EQ("   SITE NORTH", second->Details[0]);
  // A list made with the exchange's lists leaves its alarms to the caller, so the test deletes
  // them.
  for (int i = 0; i < list.Count(); ++i) delete list.Alarm(i);
}

// Shows when an alarm counts as complete and what the result means. An alarm that is not closed by
// END is dropped. A header directly followed by another header stops the parsing, so even the
// complete alarm after it is not given. The result is still true in both cases, as it is for an
// empty printout, so a caller cannot take true to mean that alarms were found. The busy answer
// gives false.
TEST(AllipParser, BlocksThatEndTheParsing) {
  TExchangeLists x;
  struct Row {
    const char* name;
    std::initializer_list<const char*> lines;
    bool ok;
    int alarms;
  } rows[] = {
      {"no END after the last alarm", {"A1/APT \"P\" 1 261224 1530", "DETAIL"}, true, 0},
      {"two headers in a row",
       {"A1/APT \"P\" 1 261224 1530", "A1/APT \"Q\" 2 261224 1530", "DETAIL", "END"}, true, 0},
      {"END as the last line", {"A1/APT \"P\" 1 261224 1530", "DETAIL", "END"}, true, 1},
      {"only empty lines after END", {"A1/APT \"P\" 1 261224 1530", "DETAIL", "END", "", ""}, true, 1},
      {"no alarm at all", {"ALARM LIST", "NO ALARMS", "END"}, true, 0},
      {"function busy", {"NOT ACCEPTED", "FUNCTION BUSY"}, false, 0},
      {"empty", {}, true, 0},
  };
  for (const Row& row : rows) {
    TStringList printout;
    for (const char* line : row.lines) printout.Add(line);
    // Made with true, this list takes over the parsed alarms and frees them. It is declared before
    // the parsed list and so is destroyed after it.
    TAlarmList list(true);
    TAlarmList parsed(&x.classes, &x.categories);
    EXPECT_EQ(row.ok, parsed.ParseAlarmListPrintout(printout)) << row.name;
    EXPECT_EQ(row.alarms, parsed.Count()) << row.name;
    for (int i = 0; i < parsed.Count(); ++i) list.Add(parsed.Alarm(i));
  }
}

// The empty line before the header is skipped and END is not counted as a detail. A detail that
// repeats the slogan is still kept, hence two details.
TEST(SpontaneousParser, Printout) {
  TExchangeLists x;
  TStringList printout = Lines({"", "*** ALARM 17 A1/APT \"POWER FAILURE\" A 261224 1530", "    RACK 1",
                                "    POWER FAILURE", "END"});
  TAlarmList list(&x.classes, &x.categories);
  ASSERT_TRUE(list.ParseSpontaneousPrintout(printout));
  ASSERT_EQ(1, list.Count());
  EXPECT_EQ(1, list.Alarm(0)->Flag);
  EXPECT_EQ(2, list.Alarm(0)->Details.Count());
  delete list.Alarm(0);
  // Without an alarm header the spontaneous parse fails, whereas an alarm list without alarms is a
  // success.
  TStringList nothing = Lines({"EXCH01 TIME 261224 1530 PAGE 1", "END"});
  TAlarmList empty(&x.classes, &x.categories);
  EXPECT_FALSE(empty.ParseSpontaneousPrintout(nothing));
}

// Cut, doubled and stretched printouts: the parsers end, never read past
// the last line, and every alarm they give has its header among the lines.
TEST(PrintoutParser, MutatedPrintoutsNeverCrashOrHang) {
  TExchangeLists x;
  // Holds a spontaneous header and a list header, so that each of the two parsers finds something
  // of its own to work on.
  std::vector<AnsiString> base = {"EXCH01 TIME 261225 1630 PAGE 1", "",
                                  "*** ALARM 17 A1/APT \"POWER FAILURE\" A 261224 1530", "RACK 1",
                                  "A1/APT \"POWER FAILURE\" 17 261224 1530", "DETAIL", "", "END", ""};
  std::vector<std::vector<AnsiString>> variants;
  // Cuts run from no line at all to the whole printout. With nine base lines that is ten variants,
  // and the doubled lines add nine more.
  for (size_t cut = 0; cut <= base.size(); ++cut) variants.emplace_back(base.begin(), base.begin() + cut);
  for (size_t doubled = 0; doubled < base.size(); ++doubled) {
    std::vector<AnsiString> v = base;
    v.insert(v.begin() + doubled, base[doubled]);
    variants.push_back(v);
  }
  std::vector<AnsiString> longLines = base;
  // Indentation and quotes are added to the empty lines as well, so no line in this variant is
  // blank and each is over 10,000 characters long.
  for (AnsiString& line : longLines) line = AnsiString(5000, ' ') + line + AnsiString(5000, '"');
  variants.push_back(longLines);
  // Keywords with nothing after them, where a parser looking for the next token finds the line at
  // its end.
  variants.push_back({"\"\"\"\"", "*** ALARM", "*** ALARM CEASING 1 INCREASED TO", "END", "        END"});
  for (size_t i = 0; i < variants.size(); ++i) {
    for (int kind = 0; kind < 2; ++kind) {
      TStringList printout;
      for (const AnsiString& line : variants[i]) printout.Add(line);
      TAlarmList parsed(&x.classes, &x.categories);
      if (kind) {
        // The results are ignored: a mutated printout may pass or fail, and just the alarms given
        // are checked.
        parsed.ParseSpontaneousPrintout(printout);
      } else {
        parsed.ParseAlarmListPrintout(printout);
      }
      // Each alarm takes up at least its own header line, so there cannot be more alarms than
      // lines.
      EXPECT_LE(parsed.Count(), printout.Count()) << "variant " << i;
      for (int k = 0; k < parsed.Count(); ++k) {
        EXPECT_GE(printout.IndexOf(parsed.Alarm(k)->Header), 0) << "variant " << i;
        delete parsed.Alarm(k);
      }
    }
  }
}

// A list made without the exchange's lists cannot parse: false, no raise.
TEST(PrintoutParser, ListWithoutExchangeListsFails) {
  // With the exchange's lists these same lines give one alarm, so the failure comes from the
  // missing lists. The parser's constructor raises for them and the list has to turn that into
  // false.
  TStringList printout = Lines({"A1/APT \"P\" 1 261224 1530", "DETAIL", "END"});
  TAlarmList list(nullptr, nullptr);
  EXPECT_FALSE(list.ParseAlarmListPrintout(printout));
  EXPECT_FALSE(list.ParseSpontaneousPrintout(printout));
}
