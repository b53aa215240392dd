// Updates against the emulator's tables and a database of the test's own
// on the SQLite data source, with rules the tests write into HvxConfig; and
// the magazine rules of a small Mags table.
#pragma once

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

class UpdateTest : public TerminalTest {
 public:
  void SetUp() override {
    TerminalTest::SetUp();
    IVK_NEED_DATA_SOURCE();
    ASSERT_EQ(0, ConnectDataSource(nullptr, ivdbtest::FreshDatabase(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()).c_str(), nullptr, &db))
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
  return TextTable("MAGAZINES", {"MAGNO", "MAGTYPE"}, rows);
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

}  // namespace
