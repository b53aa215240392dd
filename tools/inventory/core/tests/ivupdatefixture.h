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
#include "ivnoderules.h"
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
    if (db) {
      EXPECT_EQ(0u, db->Release());
    }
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
  // A new session on the configured node (its tables printed by the
  // emulator from its hardware).
  void ConnectNode(TMmlNode node, TMmlEmulatorOptions options = DbTableExchange({}), int usageKind = kTargetRavix11) {
    Disconnect();
    node.on = true;
    options.ioGroup.node = node;
    emulator.SetOptions(options);
    ASSERT_EQ(0, Open(usageKind)) << PendingMessage();
    ASSERT_EQ(0, CreateDbs(GetProgramDirectory(), terminal, &dbs));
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

inline TMmlDbTable Magazines(const std::vector<std::vector<std::string>>& rows) {
  return TextTable("MAGAZINES", {"MAGNO", "MAGTYPE"}, rows);
}

const char kMagRows[] = "select MagNo, MagType, State, Changed, Removed from Mags order by MagNo";
const char kMagColumns[] = "A#15;A#15;N1;D8;D8";

const char kBoardRows[] = "select MagNo, Slot, BoardType, SerialNo, State, Removed from Boards order by SerialNo";
const char kBoardColumns[] = "A#15;A#15;A#15;A#15;N1;D8";
const char kCpBoardRows[] = "select MagNo, Slot, BoardType, SerialNo, State, Removed from CpBoards order by SerialNo";

}  // namespace
