// The measurement base without an exchange: the result file's name, the
// title and the type text, the run time and the choice of a free AF
// device.
#include <gtest/gtest.h>

#include "measuretest.h"

namespace {

// Checks what the measurement base does by itself, through a test kind whose setters put state,
// log and value table in place directly. Most tests run a table of cases and print the inputs when
// one fails. The run time and the free device are static functions, so they are called without a
// measurement.
TEST(Measurement, KeepsTheResultFileInUpperCase) {
  struct Case {
    const char* given;
    const char* kept;
  } cases[] = {{"rescp1", "RESCP1"}, {"ResSp2_x", "RESSP2_X"}, {"", ""}};
  for (const Case& c : cases) {
    TTestMeasurement m("Load", MEASUREMENT_CP_LOAD, 1, c.given, 0);
    EXPECT_STREQ(c.kept, m.GetResultFile()) << c.given;
  }
}

TEST(Measurement, StartsDefinedAndSaved) {
  TTestMeasurement m("SP Load 1", MEASUREMENT_SP_LOAD, 0, "", 3);
  EXPECT_EQ(MEASUREMENT_DEFINED, m.GetState());
  EXPECT_EQ(0, m.IsOffline());
  EXPECT_EQ(0, m.HasStartTime());
  EXPECT_EQ(3, m.GetSpg());
  EXPECT_EQ(1, m.IsSaved());
  EXPECT_EQ(nullptr, m.GetValueTable());
  CCellDataMap table;
  m.SetValueTable(&table);
  // Written through the measurement and read from the local table: the getter must hand back the
  // very table that was set, not a copy.
  m.GetValueTable()->SetCellText(2, 1, "17");
  EXPECT_STREQ("17", table.GetCellText(2, 1));
  m.SetRunning();
  EXPECT_EQ(MEASUREMENT_RUNNING, m.GetState());
}

TEST(Measurement, TitleTellsOperationLogAndUnsavedValues) {
  TTestMeasurement online("CP Load 1", MEASUREMENT_CP_LOAD, 0, "", 0);
  // An empty path shows as "Untitled", and a saved flag of 0 adds the asterisk at the end.
  online.SetLocalLog("", 0);
  EXPECT_STREQ("CP Load 1 [On-line] (Untitled )*", online.GetTitle());
  TTestMeasurement offline("SP Load 2", MEASUREMENT_SP_LOAD, 1, "RESSP1", 1);
  offline.SetLocalLog("C:\\logs\\sp2.log", 1);
  EXPECT_STREQ("SP Load 2 [Off-line] (C:\\logs\\sp2.log )", offline.GetTitle());
  offline.SetLocalLog("C:\\logs\\sp2.log", 0);
  EXPECT_STREQ("SP Load 2 [Off-line] (C:\\logs\\sp2.log )*", offline.GetTitle());
}

// Off-line wins over external: with both set the text still ends in "off-line". External alone
// drops the ending, and neither gives "on-line".
TEST(Measurement, TypeTextByKindOperationAndExternal) {
  struct Case {
    int kind, offline, external;
    const char* text;
  } cases[] = {
      {MEASUREMENT_CP_LOAD, 1, 0, "CP-load off-line"}, {MEASUREMENT_CP_LOAD, 1, 1, "CP-load off-line"},
      {MEASUREMENT_CP_LOAD, 0, 1, "CP-load"},          {MEASUREMENT_CP_LOAD, 0, 0, "CP-load on-line"},
      {MEASUREMENT_SP_LOAD, 1, 1, "SP-load off-line"}, {MEASUREMENT_SP_LOAD, 0, 1, "SP-load"},
      {MEASUREMENT_SP_LOAD, 0, 0, "SP-load on-line"},  {MEASUREMENT_FILE_ANALYSIS, 0, 0, "unchanged"},
  };
  for (const Case& c : cases) {
    TTestMeasurement m("M", c.kind, c.offline, "F", 0);
    m.SetExternal(c.external);
    // Filled beforehand to show that a file analysis leaves the caller's text untouched.
    CString text = "unchanged";
    m.GetTypeText(text);
    EXPECT_STREQ(c.text, text) << c.kind << c.offline << c.external;
  }
}

// The first day counts only its periods, each later day a full 1440 minutes: 5 x 12 = 60, plus 2 x
// 1440 for three days, makes 2940. Zero days add nothing, so 15 x 4 stays 60.
TEST(Measurement, RunTimeAddsTheDaysAfterTheFirst) {
  struct Case {
    int length, periods, days, minutes;
  } cases[] = {{5, 12, 3, 2940}, {5, 12, 1, 60}, {15, 4, 0, 60}, {60, 24, 2, 2880}};
  for (const Case& c : cases)
    EXPECT_EQ(c.minutes, CMeasurement::RunTime(c.length, c.periods, c.days)) << c.length << "x" << c.periods << "+" << c.days;
}

TEST(Measurement, FreeAfDeviceIsTheFirstGap) {
  EXPECT_STREQ("AF-3", CMeasurement::FreeAfDevice({"AF-1", "AF-2", "AF-4"}));
  EXPECT_STREQ("AF-1", CMeasurement::FreeAfDevice({}));
  // "AF-01" does not occupy "AF-1", though the number is the same.
  EXPECT_STREQ("AF-1", CMeasurement::FreeAfDevice({"AF-01", "AF-2"}));
  std::vector<CString> all;
  for (int n = 1; n <= 999; ++n) {
    CString name;
    name.Format("AF-%d", n);
    all.push_back(name);
  }
  EXPECT_STREQ("AF-1000", CMeasurement::FreeAfDevice(all));
  // Takes "AF-999" out again, so the gap is now the last number instead of the one after it.
  all.pop_back();
  EXPECT_STREQ("AF-999", CMeasurement::FreeAfDevice(all));
}

}  // namespace
