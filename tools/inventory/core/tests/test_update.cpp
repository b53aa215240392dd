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

#include "ivdbtest.h"
#include "ivtablefile.h"
#include "ivupdate.h"
#include "ivvalues.h"

namespace {

::testing::Environment* const g_context = ::testing::AddGlobalTestEnvironment(new ivdbtest::AppContext);

TEST(UpdateParsers, ExchangeDatesAndTimes) {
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

TEST(UpdateParsers, FormattedStatementsTakeOnlyTheirConversions) {
  std::string sql;
  EXPECT_TRUE(FormatRule("update M set S=1 where N=%u", "u", nullptr, 42, &sql));
  EXPECT_EQ("update M set S=1 where N=42", sql);
  EXPECT_TRUE(FormatRule("update %s set P=999 where N=%lu and x like '%%'", "su", "Mag1", 7, &sql));
  EXPECT_EQ("update Mag1 set P=999 where N=7 and x like '%'", sql);
  EXPECT_FALSE(FormatRule("update M set S='%s' where N=%u", "u", nullptr, 42, &sql));
  EXPECT_FALSE(FormatRule(("select " + std::string(4100, 'x') + " where N=%u").c_str(), "u", nullptr, 1, &sql));
  SetErrorText(nullptr);
}

class UpdateTest : public TerminalTest {
 public:
  void SetUp() override {
    TerminalTest::SetUp();
    IVK_NEED_DATA_SOURCE();
    ASSERT_EQ(0, ConnectDataSource(nullptr, ivdbtest::FreshDatabase("test_update").c_str(), nullptr, &db))
        << PendingMessage();
    Sql("create table HvxConfig (zClass varchar(23), zLabel varchar(15), zData varchar(254))");
  }
  void TearDown() override {
    Disconnect();
    if (db) EXPECT_EQ(0u, db->Release());
    TerminalTest::TearDown();
    SetErrorText(nullptr);
  }
  void Sql(const std::string& sql) { ASSERT_EQ(0, db->ExecuteDirect(sql.c_str())) << sql << PendingMessage(); }
  void Rule(const char* cls, const char* label, const std::string& data) {
    std::string quoted;
    for (char c : data) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    Sql(std::string("insert into HvxConfig values ('") + cls + "','" + label + "','" + quoted + "')");
  }
  void Disconnect() {
    if (dbs) dbs->Release();
    dbs = nullptr;
    if (terminal) terminal->Release();
    terminal = nullptr;
  }
  // A new session on an exchange with these tables.
  void Connect(const std::vector<TMmlDbTable>& tables) {
    Disconnect();
    emulator.SetOptions(DbTableExchange(tables));
    ASSERT_EQ(0, Open()) << PendingMessage();
    ASSERT_EQ(0, CreateDbs(GetProgramDirectory(), terminal, &dbs));
  }
  long Run(const char* cls, long (*update)(const TUpdateInputs&), uint16_t minute, bool boardsOnly = false) {
    ISqlStmt* query = nullptr;
    EXPECT_EQ(0, db->PrepareBound(kRuleQuery, "A#23", "A#15;A#254", &query));
    if (!query) return -1;
    LoadUpdateRules(cls, query, &rules);
    query->Free();
    TUpdateInputs in = {&rules, dbs, db, 77, {}, boardsOnly};
    in.updateTime = {minute * 60000u, 26, 12, 2026};
    return update(in);
  }
  // The rows of a query, each value as text, "-" for null, "|" between.
  std::vector<std::string> Rows(const char* sql, const char* columns) {
    std::vector<std::string> rows;
    ISqlStmt* stmt = nullptr;
    EXPECT_EQ(0, db->PrepareBound(sql, nullptr, columns, &stmt)) << sql << PendingMessage();
    if (!stmt) return rows;
    EXPECT_EQ(0, stmt->Execute());
    while (stmt->Fetch() >= 0) {
      std::string row;
      for (int i = 0; i < stmt->GetColumnCount(); ++i) {
        void* data = nullptr;
        long n = stmt->GetColumn(i, &data);
        char text[256] = "-";
        if (n > 0) ConvertToText(data, (size_t)n, (uint8_t)stmt->GetColumnType(i), text, sizeof text);
        row += (i ? "|" : "") + std::string(text);
      }
      rows.push_back(row);
    }
    stmt->Free();
    return rows;
  }
  ISqlDb* db = nullptr;
  IDbs* dbs = nullptr;
  UpdateRuleSet rules;
};

TMmlDbTable Magazines(const std::vector<std::vector<std::string>>& rows) {
  TTableFile file;
  file.attributes = {{3, "MAGNO"}, {3, "MAGTYPE"}};
  for (const auto& row : rows) file.rows += TextRow(row);
  file.rows += "\xff";
  return {"MAGAZINES", file.Bytes()};
}

void MagazineRules(UpdateTest* t) {
  const char* c = "UpdK880Mags";
  t->Rule(c, "DbsTable", "MAGAZINES");
  t->Rule(c, "DbsProj", "magno,magtype");
  t->Rule(c, "PresToUnk", "update Mags set State=1 where NodeId=%u and State=0");
  t->Rule(c, "UnkToRem", "update Mags set State=2, Removed=? where NodeId=? and State=1");
  t->Rule(c, "UnkToRem_p", "D8;N4");
  t->Rule(c, "URp_Changed", "0");
  t->Rule(c, "URp_NodeId", "1");
  t->Rule(c, "Select", "select MagNo, MagType, State from Mags");
  t->Rule(c, "Select2", "where NodeId=? and MagNo=?");
  t->Rule(c, "Select_p", "N4;A#15");
  t->Rule(c, "Select_a", "A#15;A#15;N1");
  t->Rule(c, "Sp_NodeId", "0");
  t->Rule(c, "Sa_State", "2");
  t->Rule(c, "DtoS", "0;1");
  t->Rule(c, "DeqS", "1;1");
  t->Rule(c, "Restore", "update Mags set State=0, Removed=null where MagNo=?");
  t->Rule(c, "Restore_p", "A#15");
  t->Rule(c, "StoR", "0;0");
  t->Rule(c, "Update", "update Mags set MagType=?, State=?, Changed=?, Removed=? where MagNo=?");
  t->Rule(c, "Update_p", "A#15;N1;D8;D8;A#15");
  t->Rule(c, "DtoU", "1;0");
  t->Rule(c, "StoU", "0;4");
  t->Rule(c, "Up_State", "1");
  t->Rule(c, "Up_Changed", "2");
  t->Rule(c, "Up_Removed", "3");
  t->Rule(c, "Insert", "insert into Mags (NodeId, MagNo, MagType, State, Added, Changed, Removed)");
  t->Rule(c, "Insert2", "values (?,?,?,?,?,?,?)");
  t->Rule(c, "Insert_p", "N4;A#15;A#15;N1;D8;D8;D8");
  t->Rule(c, "DtoI", "0;1;1;2");
  t->Rule(c, "Ip_NodeId", "0");
  t->Rule(c, "Ip_State", "3");
  t->Rule(c, "Ip_Added", "4");
  t->Rule(c, "Ip_Changed", "5");
  t->Rule(c, "Ip_Removed", "6");
}

const char kMagRows[] = "select MagNo, MagType, State, Changed, Removed from Mags order by MagNo";
const char kMagColumns[] = "A#15;A#15;N1;D8;D8";

TEST_F(UpdateTest, MagazinesKeepTheirHistory) {
  Sql("create table Mags (NodeId integer, MagNo varchar(15), MagType varchar(15), State smallint, Added timestamp, "
      "Changed timestamp, Removed timestamp)");
  MagazineRules(this);
  Connect({Magazines({{"M1", "T1"}, {"M2", "T2"}})});
  ASSERT_EQ(0, Run("UpdK880Mags", UpdateMagazines, 10)) << PendingMessage();
  std::vector<std::string> rows = Rows(kMagRows, kMagColumns);
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ(0u, rows[0].find("M1|T1|0|")) << rows[0];
  EXPECT_EQ('-', rows[1].back()) << rows[1];
  // M2 is gone and M1 changed its type.
  Connect({Magazines({{"M1", "T9"}})});
  ASSERT_EQ(0, Run("UpdK880Mags", UpdateMagazines, 20)) << PendingMessage();
  rows = Rows(kMagRows, kMagColumns);
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ(0u, rows[0].find("M1|T9|0|")) << rows[0];
  EXPECT_EQ('-', rows[0].back()) << rows[0];
  EXPECT_EQ(0u, rows[1].find("M2|T2|2|")) << rows[1];
  EXPECT_NE('-', rows[1].back()) << "marked removed with the time: " << rows[1];
  // M2 is back: restored.
  Connect({Magazines({{"M1", "T9"}, {"M2", "T2"}})});
  ASSERT_EQ(0, Run("UpdK880Mags", UpdateMagazines, 30)) << PendingMessage();
  rows = Rows(kMagRows, kMagColumns);
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ(0u, rows[1].find("M2|T2|0|")) << rows[1];
  EXPECT_EQ('-', rows[1].back()) << rows[1];
}

TEST_F(UpdateTest, AMissingRequiredPositionEndsTheStepWithItsClassAndKey) {
  Sql("create table Mags (NodeId integer, MagNo varchar(15), MagType varchar(15), State smallint, Added timestamp, "
      "Changed timestamp, Removed timestamp)");
  MagazineRules(this);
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
  Sql("insert into MagA values (77, 'C1', 'a', 0), (77, 'C2', 'b', 0), (77, 'C1', 'a', 0), (77, 'LONG', 'x', 0), (5, 'C9', 'z', 0)");
  Sql("insert into MagB values (77, 'C3', 'c', 0)");
  const char* c = "UpdK880Cabs";
  Rule(c, "MagTables", "MagA;;MagB");
  Rule(c, "UpdRowPos", "update %s set RowPos=999 where NodeId=%u");
  Rule(c, "SelMag", "select Cab, Side from %s where NodeId=?");
  Rule(c, "SelMag_p", "N4");
  Rule(c, "SelMag_a", "A#15;A#15");
  Rule(c, "Select", "select Cab from Cabs where NodeId=? and Cab=? and Side=?");
  Rule(c, "Select_p", "N4;A#2;A#1");
  Rule(c, "Select_a", "A#2");
  Rule(c, "Insert", "insert into Cabs values (?,?,?)");
  Rule(c, "Insert_p", "N4;A#2;A#1");
  Connect({});
  ASSERT_EQ(0, Run(c, UpdateCabinets, 10)) << PendingMessage();
  ASSERT_EQ(0, Run(c, UpdateCabinets, 11)) << PendingMessage();
  EXPECT_EQ((std::vector<std::string>{"C1|a", "C2|b"}), Rows("select Cab, Side from Cabs order by Cab", "A#2;A#1"))
      << "a cabinet listed twice goes in once, A;;B ends at the empty name, a second run inserts nothing and a "
         "key of another length is skipped";
  EXPECT_EQ((std::vector<std::string>{"999", "999", "999", "999", "0"}),
            Rows("select RowPos from MagA order by NodeId desc, Cab", "N4"));
}

}  // namespace
