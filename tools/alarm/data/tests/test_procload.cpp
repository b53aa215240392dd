// The processor load printout read into rows.
#include <gtest/gtest.h>

#include <vector>

#include "procload.h"

// A load printout: a title, the column header and `rows` intervals
// counting up to 12, with `after` lines after the table.
static TStringList LoadPrintout(int rows, int after = 2, const char* bad = nullptr) {
  TStringList lines;
  lines.Add("EXCH01                  TIME 261225 1630  PAGE    1");
  lines.Add("PROCESSOR LOAD DATA");
  lines.Add("INT PLOAD CALIM OFFDO OFFTREM STI STIOV OVERL   T1   T2   T3");
  // The table always ends at interval 12: 12 rows run from 1 to 12, 11 rows from 2 to 12.
  for (int i = 12 - rows + 1; i <= 12; ++i) {
    char row[160];
    // PLOAD is 10 plus the interval, so a row can be recognised by its load: interval 1 has 11.
    snprintf(row, sizeof row, "%3d %5d %5d %5d %5d %3d %5d %5d %4d %4d %4d", i, 10 + i, 25000, i, 0, 1, 2, 3, 4, 5, 6);
    // A bad row replaces the last one, so the number of lines stays the same.
    lines.Add(bad && i == 12 ? bad : row);
  }
  // The first line after the table is END and the rest are empty. With 0 there is no END either.
  for (int i = 0; i < after; ++i) lines.Add(i == 0 ? "END" : "");
  return lines;
}

TEST(ProcessorLoad, RowStartsWithDefaults) {
  TProcessorLoadData row;
  EXPECT_EQ(25000, row.CALIM());
  EXPECT_EQ(0, row.PLOAD());
  EXPECT_EQ("1900-01-01 00:00:00", DateTimeToIsoText(row.Time));
}

// Intervals are five seconds long and interval 12 is the time given. Interval 1 lies 11 steps or
// 55 seconds back, at 16:29:05, and -1 lies 13 steps or 65 seconds back, at 16:28:55. Anything
// from -2 down is refused.
TEST(ProcessorLoad, Rows) {
  TDateTime now = EncodeDate(2026, 12, 25) + EncodeTime(16, 30, 0, 0);
  struct Row {
    const char* line;
    bool ok;
    const char* time;
  } rows[] = {{"12 40 25000 3 0 0 0 0 0 0 0", true, "2026-12-25 16:30:00"},
              {"1 40 25000 3 0 0 0 0 0 0 0", true, "2026-12-25 16:29:05"},
              {"-1 40 25000 3 0 0 0 0 0 0 0", true, "2026-12-25 16:28:55"},
              {"-2 40 25000 3 0 0 0 0 0 0 0", false, ""},
              {"-13 40 25000 3 0 0 0 0 0 0 0", false, ""},
              {"12 40 25000 3 0 0 0 0 0 0", false, ""},  // a short row
              {"12 40 25000 3 0 0 0 0 0 0 x", false, ""},
              {"X 40 25000 3 0 0 0 0 0 0 0", false, ""},
              {"", false, ""}};
  for (const Row& row : rows) {
    TProcessorLoadData data;
    EXPECT_EQ(row.ok, ParseLoadRow(row.line, now, data)) << row.line;
    if (row.ok) {
      EXPECT_EQ(row.time, DateTimeToIsoText(data.Time)) << row.line;
      EXPECT_EQ(40, data.PLOAD());
      EXPECT_EQ(3, data.OFFDO());
    }
  }
}

// LoadPrintout gives three lines above the table, so the whole printout has 17 lines. The
// eleven-row case gets three lines after the table to reach 17 too, and so fails for its rows and
// not for its length.
TEST(ProcessorLoad, Printouts) {
  struct Row {
    const char* name;
    TStringList printout;
    bool ok;
    int rows;
  } rows[] = {
      {"a whole table", LoadPrintout(12), true, 12},
      {"14 lines", TStringList(), false, 0},
      {"eleven rows", LoadPrintout(11, 3), false, 0},
      {"a short row stops the reading", LoadPrintout(12, 2, "12 1 2 3"), false, 0},
      {"ends before the twelfth row", LoadPrintout(11, 0), false, 0},
  };
  // Exactly 14 lines holding a whole table: the title at the top.
  TStringList fourteen = LoadPrintout(12, 0);
  fourteen.Delete(0);
  ASSERT_EQ(14, fourteen.Count());
  rows[1].printout = fourteen;
  // Long enough, yet its last line is the eleventh row: the reading would
  // start past the end.
  for (int i = 0; i < 4; ++i) rows[4].printout.Insert(0, "");
  ASSERT_EQ(18, rows[4].printout.Count());
  for (Row& row : rows) {
    TProcessorLoadDataList list;
    // The list starts with a row of its own. A count of 12 then proves that a parse replaces the
    // old rows, and 0 that a failed one clears them.
    list.Add(new TProcessorLoadData);
    EXPECT_EQ(row.ok, ParseProcessorLoadAt(list, row.printout, 12, EncodeDate(2026, 12, 25))) << row.name;
    EXPECT_EQ(row.rows, list.Count()) << row.name;
  }
}

TEST(ProcessorLoad, OldestFirstAndMerge) {
  TDateTime now = EncodeDate(2026, 12, 25) + EncodeTime(16, 30, 0, 0);
  TProcessorLoadDataList list;
  ASSERT_TRUE(ParseProcessorLoadAt(list, LoadPrintout(12), 12, now));
  EXPECT_EQ("2026-12-25 16:29:05", DateTimeToIsoText(list.Row(0)->Time));
  EXPECT_EQ(11, list.Row(0)->PLOAD());
  EXPECT_EQ("2026-12-25 16:30:00", DateTimeToIsoText(list.Latest()->Time));
  TProcessorLoadDataList more;
  // The second table is taken 60 seconds earlier. A table spans 55 seconds, so the two do not
  // overlap and all 24 rows remain.
  ASSERT_TRUE(ParseProcessorLoadAt(more, LoadPrintout(12), 12, now - 60 * kOneSecond));
  list.Merge(more);
  ASSERT_EQ(24, list.Count());
  // The merged rows are older than those already there and must still come first.
  EXPECT_EQ("2026-12-25 16:28:05", DateTimeToIsoText(list.Row(0)->Time));
  EXPECT_EQ("2026-12-25 16:30:00", DateTimeToIsoText(list.Latest()->Time));
  TProcessorLoadDataList empty;
  EXPECT_EQ(nullptr, empty.Latest());
  // The title compares without case; no title, no table.
  TStringList lower = LoadPrintout(12);
  lower.SetString(1, "  processor load data ");
  EXPECT_TRUE(ParseProcessorLoadAt(empty, lower, 12, now));
  lower.SetString(1, "LOAD");
  EXPECT_FALSE(ParseProcessorLoadAt(empty, lower, 12, now));
}
