// The rule-driven table updates against the emulator's tables and the
// SQLite data source, with rules the tests write into HvxConfig: the
// history of magazines (removed with the time, restored when back), the
// placeholder magazine of a board, a board without magazine in an update
// limited to boards, cabinets listed twice, magazine slots unchanged;
// and the date parsers and the formatted statements' checks.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "ivupdatefixture.h"

namespace {

// Bad text shows in these two parsers by the value they leave. A date of the wrong length or with
// a letter in its year gives 1 January 1991; a month or day out of range falls back to 1 while the
// other parts stay.
TEST(UpdateParsers, ExchangeDatesAndTimes) {
  // Two-digit years are split between centuries: 90 becomes 2090 and 95 becomes 1995. In "901301"
  // month 13 turns into 1 and the year is kept.
  struct {
    const char* text;
    int year, month, day;
  } dates[] = {{"250314", 2025, 3, 14}, {"951231", 1995, 12, 31}, {"901301", 2090, 1, 1},
               {"9x0101", 1991, 1, 1},  {"25031", 1991, 1, 1},    {"250332", 2025, 3, 1}};
  for (const auto& c : dates) {
    TDateTimeValue v = {};
    ParseExchangeDate(c.text, strlen(c.text), &v);
    EXPECT_EQ(c.year, v.year) << c.text;
    EXPECT_EQ(c.month, v.month) << c.text;
    EXPECT_EQ(c.day, v.day) << c.text;
  }
  // 23:59:59 is 82800000 + 3540000 + 59000 = 86399000 ms. In "126000" minute 60 counts as nothing
  // and the twelve hours stay.
  struct {
    const char* text;
    uint32_t ms;
  } times[] = {{"235959", 86399000u}, {"126000", 12 * 3600000u}, {"24", 0}};
  for (const auto& c : times) {
    TDateTimeValue v = {};
    ParseExchangeTime(c.text, strlen(c.text), &v);
    EXPECT_EQ(c.ms, v.milliseconds) << c.text;
  }
  TDateTimeValue made;
  EXPECT_TRUE(ParseManufacturingDate("20190705", &made));
  EXPECT_EQ(2019, made.year);
  EXPECT_EQ(7, made.month);
  EXPECT_FALSE(ParseManufacturingDate("2019O705", &made)) << "not digits: bound as a null date";
  EXPECT_FALSE(ParseManufacturingDate("2019", &made));
}

// The second argument lists the conversions a statement may hold, in order: s takes the text, u
// the number. %lu passes as u, and %% needs no entry and becomes one percent sign.
TEST(UpdateParsers, FormattedStatementsTakeOnlyTheirConversions) {
  std::string sql;
  EXPECT_TRUE(FormatRule("update M set S=1 where N=%u", "u", nullptr, 42, &sql));
  EXPECT_EQ("update M set S=1 where N=42", sql);
  EXPECT_TRUE(FormatRule("update %s set P=999 where N=%lu and x like '%%'", "su", "Mag1", 7, &sql));
  EXPECT_EQ("update Mag1 set P=999 where N=7 and x like '%'", sql);
  // The %s is not in the list "u", so the statement is refused although its %u would fit.
  EXPECT_FALSE(FormatRule("update M set S='%s' where N=%u", "u", nullptr, 42, &sql));
  // The conversion matches its list here, so the length of more than 4100 characters is what gets
  // the statement refused.
  EXPECT_FALSE(FormatRule(("select " + std::string(4100, 'x') + " where N=%u").c_str(), "u", nullptr, 1, &sql));
  SetErrorText(nullptr);
}

TEST_F(UpdateTest, MagazinesKeepTheirHistory) {
  Sql("create table Mags (NodeId integer, MagNo varchar(15), MagType varchar(15), State smallint, Added timestamp, "
      "Changed timestamp, Removed timestamp)");
  MagazineRules(this);
  Connect({Magazines({{"M1", "T1"}, {"M2", "T2"}})});
  ASSERT_EQ(0, Run("UpdK880Mags", UpdateMagazines, 10)) << PendingMessage();
  std::vector<std::string> rows = Rows(kMagRows, kMagColumns);
  // The row count must hold before the rows are indexed below, hence ASSERT and not EXPECT.
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ(0u, rows[0].find("M1|T1|0|")) << rows[0];
  // A closing '-' stands for a null removal time, so M2 counts as present.
  EXPECT_EQ('-', rows[1].back()) << rows[1];
  // M2 is gone and M1 changed its type.
  Connect({Magazines({{"M1", "T9"}})});
  ASSERT_EQ(0, Run("UpdK880Mags", UpdateMagazines, 20)) << PendingMessage();
  rows = Rows(kMagRows, kMagColumns);
  // Still two rows: the new type is written into M1's row, and M2's row stays with state 2 instead
  // of being deleted.
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ(0u, rows[0].find("M1|T9|0|")) << rows[0];
  EXPECT_EQ('-', rows[0].back()) << rows[0];
  EXPECT_EQ(0u, rows[1].find("M2|T2|2|")) << rows[1];
  EXPECT_NE('-', rows[1].back()) << "marked removed with the time: " << rows[1];
  // M2 is back: restored.
  Connect({Magazines({{"M1", "T9"}, {"M2", "T2"}})});
  ASSERT_EQ(0, Run("UpdK880Mags", UpdateMagazines, 30)) << PendingMessage();
  rows = Rows(kMagRows, kMagColumns);
  // A returning magazine takes its old row again, with state 0 and the removal time cleared; a
  // third row would mean it was inserted anew.
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ(0u, rows[1].find("M2|T2|0|")) << rows[1];
  EXPECT_EQ('-', rows[1].back()) << rows[1];
}

TEST_F(UpdateTest, AMissingRequiredPositionEndsTheStepWithItsClassAndKey) {
  Sql("create table Mags (NodeId integer, MagNo varchar(15), MagType varchar(15), State smallint, Added timestamp, "
      "Changed timestamp, Removed timestamp)");
  MagazineRules(this);
  // The rule must be deleted after MagazineRules has written the set, or it would be there again
  // when the step runs.
  Sql("delete from HvxConfig where zLabel='Ip_Added'");
  Connect({Magazines({{"M1", "T1"}})});
  EXPECT_EQ(kUpdateRuleMissing, Run("UpdK880Mags", UpdateMagazines, 10));
  EXPECT_NE(std::string::npos, std::string(PendingMessage()).find("The update rules of class UpdK880Mags lack Ip_Added."))
      << PendingMessage();
  EXPECT_TRUE(Rows(kMagRows, kMagColumns).empty()) << "nothing is written";
}

TEST_F(UpdateTest, CabinetsListedTwiceAreInsertedOnce) {
  Sql("create table MagA (NodeId integer, Cab varchar(15), Side varchar(1), RowPos integer)");
  Sql("create table MagB (NodeId integer, Cab varchar(2), Side varchar(1), RowPos integer)");
  Sql("create table Cabs (NodeId integer, Cab varchar(2), Side varchar(1))");
  // C1 comes twice, LONG has four characters where the key in Cabs has two, and C9 belongs to node
  // 5, not to the updated node 77.
  Sql("insert into MagA values (77, 'C1', 'a', 0), (77, 'C2', 'b', 0), (77, 'C1', 'a', 0), (77, 'LONG', 'x', 0), (5, 'C9', 'z', 0)");
  // C3 would show up as a third cabinet if the table list were read past its empty name.
  Sql("insert into MagB values (77, 'C3', 'c', 0)");
  const char* c = "UpdK880Cabs";
  CabinetRules(this, "MagA;;MagB", "select Cab, Side from %s where NodeId=?");
  Rule(c, "UpdRowPos", "update %s set RowPos=999 where NodeId=%u");
  Connect({});
  ASSERT_EQ(0, Run(c, UpdateCabinets, 10)) << PendingMessage();
  ASSERT_EQ(0, Run(c, UpdateCabinets, 11)) << PendingMessage();
  EXPECT_EQ((std::vector<std::string>{"C1|a", "C2|b"}), Rows("select Cab, Side from Cabs order by Cab", "A#2;A#1"))
      << "a cabinet listed twice goes in once, A;;B ends at the empty name, a second run inserts nothing and a "
         "key of another length is skipped";
  // The row update goes by node alone: the duplicate and the skipped LONG get 999 too, and node 5
  // keeps its 0.
  EXPECT_EQ((std::vector<std::string>{"999", "999", "999", "999", "0"}),
            Rows("select RowPos from MagA order by NodeId desc, Cab", "N4"));
}

}  // namespace
