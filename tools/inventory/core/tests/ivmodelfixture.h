// Test fixture of the record model: the set-up fixture's tables with three
// more (racks, cards with change time and removed mark, and a table
// without a key), and views and child views whose programs read them:
// magazines of a node, boards of a magazine joined with it, one over three
// tables, the cards of a node and the keyless rows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dbsetup.h"
#include "ivdbtest.h"
#include "ivmodel.h"
#include "ivops.h"
#include "ivsetupfixture.h"

namespace ivmodelfix {

inline ivsetup::TSetupFiles ModelFiles() {
  ivsetup::TSetupFiles files = ivsetup::FixtureFiles();
  files["hvxtables"] += "\n22\t0\tRacks\t100\t106\t\n23\t0\tCards\t100;110;50\t111;51;52\t\n24\t0\tLoose\t\t111\t\n";
  files["hvxattribs"] +=
      "\n106\tzRackName\tA\t15\t0\t15\t\t\tRack\tRack name\t\n"
      "110\tzCardNo\tN2\t2\t0\t4\t\t\tCard\tCard number\t\n"
      "111\tzCardName\tA\t15\t0\t15\t\t\tName\tCard name\t\n"
      "50\tzChanged\tD8\t8\t0\t20\t\t\tChanged\tChange time\t\n"
      "51\tRemoved\tN1\t1\t0\t4\t\t\tRem\tRemoved\t\n"
      "52\tzReplaced\tN1\t1\t0\t4\t\t\tRepl\tReplaced\t\n";
  files["hvxviews"] =
      "zViewNo\tzLabel\tzChildren\tzName\tzSort\tzProj\tzCond\tzSearch\n"
      "1\tNodes\t2;5;7\tNodes\t100\t100;0\t\t1\n"
      "2\tMagazines\t3;4\tMagazines\t-102\t101;0;105;20\t\t1\n"
      "3\tBoards\t\tBoards\t-102\t102;0;103;15\t\t0\n"
      "5\tCards\t\tCards\t110\t110;0;111;0\t\t0\n"
      "6\tLoose\t\tLoose\t111\t111;0\t\t0\n";
  files["hvxchviews"] =
      "zChViewNo\tzIconNo\tzLabel\tzPathT\tzPathA\tzBriefT\tzBriefA\tzName\tzDesc\tzQuery\tzCond\n"
      "2\t3\tMagazines\tNode %s\t100\tMagazine %s\t101\tMagazines\tThe node's magazines\t"
      "1;-1;100;101;105;-2;20;-3;100;0\t\n"
      "3\t4\tBoards\tMag %s\t101\tBoard %s %s\t102;103\tBoards\tThe magazine's boards\t"
      "1;-1;100;101;102;103;-2;21;-2;20;21;100;21;101;-3;100;0;101;0\t\n"
      "4\t5\tRacked\t\t\tRack %s\t106\tRacked\t\t1;-1;102;-2;21;-2;20;21;100;-2;22;20;100;-3;106;0\t\n"
      "5\t6\tCards\t\t\tCard %s\t111\tCards\t\t1;-1;100;110;111;50;51;-2;23;-3;100;0\t\n"
      "6\t7\tLoose\t\t\t%s\t111\tLoose\t\t1;-1;111;-2;24\t\n"
      "7\t8\tSpares\t\t\t\t\tSpares\tA static node\t\t\n";
  return files;
}

// A database set up from the model fixture, whose meta tables the model
// reads as the operator "tester".
class ModelDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAppTitle("IVK model test");
    IVK_NEED_DATA_SOURCE();
    // A database and set-up folder of each test suite: the suites' programs run side by side.
    std::string suite = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
    ASSERT_EQ(0, ConnectDataSource(nullptr, ivdbtest::FreshDatabase(("test_" + suite).c_str()).c_str(), nullptr, &db))
        << PendingMessage();
    std::string dir = ivdbtest::WinPath(ivdbtest::OdbcDir() + "/k880a." + suite);
    ASSERT_TRUE(ivsetup::WriteSetupFiles(dir, ivmodelfix::ModelFiles()));
    ASSERT_EQ(0, RunDatabaseSetup(dir.c_str(), "HvxTables", "HvxAttribs", db, 0)) << PendingMessage();
    SetErrorText(nullptr);
  }
  void TearDown() override {
    ClearModel(&model);
    if (db) {
      EXPECT_EQ(0u, db->Release()) << "the model keeps no reference";
    }
    SetErrorText(nullptr);
  }
  long Load(const char* user = "tester") { return LoadMeta(&model, db, "Access HVX", user); }
  const std::vector<int16_t>& Program(int childView) { return model.GetChildView(childView)->query; }
  // A record of the attributes and their values in text form.
  void Parent(TRecord* record, std::vector<std::pair<uint16_t, const char*>> values) {
    record->AppendHeader(kKindRow, 2);
    for (const auto& v : values) {
      uint8_t value[256];
      long n = ConvertText(v.second, value, sizeof value, model.GetAttributeType(v.first));
      ASSERT_GT(n, 0) << v.first;
      record->Append(v.first, value, (size_t)n);
    }
  }
  std::vector<std::string> Rows(TQuery* query, uint16_t view, uint16_t attribute) {
    std::vector<std::string> rows;
    TRecord row;
    while (ReadRow(query->stmt, kKindRow, view, query->selected, &row) == 0) {
      const TFieldEntry* e = row.Find(attribute);
      char text[300] = "";
      if (e) ConvertToText(e->Value(), e->length, model.GetAttributeType(attribute), text, sizeof text);
      rows.push_back(e ? text : "(none)");
    }
    return rows;
  }
  void Exec(const char* sql) { ASSERT_EQ(0, db->ExecuteDirect(sql)) << sql << ": " << PendingMessage(); }
  ISqlDb* db = nullptr;
  RecordModel model;
};

}  // namespace ivmodelfix
