// The update rules: the list syntax, the keys and continuation keys, a
// class loaded from HvxConfig on the SQLite data source, and the copy and
// compare of mapped values between statements (types converted, a long
// text cut to the stored column's size).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "ivdbtest.h"
#include "ivops.h"
#include "ivrules.h"
#include "ivtypes.h"
#include "odbcdb.h"

namespace {

::testing::Environment* const g_context = ::testing::AddGlobalTestEnvironment(new ivdbtest::AppContext);

// Pins down ParseRuleList. Numbers stand between semicolons, and a closing bracket of any of the
// three kinds or a tab ends the list, so what follows is ignored: "7)rest" gives 7. An empty value
// is a valid empty list, but an empty place between or before semicolons is an error, and so is a
// number above 65535, since the entries are 16 bits wide.
TEST(RuleLists, TheListSyntax) {
  struct {
    const char* value;
    bool valid;
    std::vector<uint16_t> numbers;
  } cases[] = {
      {"2;0;5;3", true, {2, 0, 5, 3}},
      {"7]", true, {7}},
      {"7)rest", true, {7}},
      {"4;5}", true, {4, 5}},
      {"9\tcomment", true, {9}},
      {"", true, {}},
      {"65535", true, {65535}},
      {"7;;8", false, {}},
      {";7", false, {}},
      {"65536", false, {}},
      {"7;x", false, {}},
      {std::string(41, '1').c_str(), false, {}},
  };
  for (const auto& c : cases) {
    // The 99 shows what the parser does to the caller's list: a valid value replaces it, even with
    // nothing, while a refused value leaves the 99 in place.
    std::vector<uint16_t> list = {99};
    EXPECT_EQ(c.valid, ParseRuleList(c.value, &list)) << c.value;
    EXPECT_EQ(c.valid ? c.numbers : std::vector<uint16_t>{99}, list) << c.value;
  }
}

// Feeds ApplyRule key by key as the rows of a class would come, and reads the set back as text, as
// a list or as a single position.
TEST(RuleLists, KeysContinuationsAndInvalidValues) {
  UpdateRuleSet rules;
  // A continuation with no text before it has nothing to extend and is dropped, so "lost" must not
  // turn up in the statement below.
  ApplyRule("Select2", "lost", &rules);
  ApplyRule("Select", "select a from T", &rules);
  ApplyRule("Select2", "where b=?", &rules);
  // The same continuation key may come again. Each one is appended after a blank, so a statement
  // longer than one row can be spread over several.
  ApplyRule("Select2", "and c=?", &rules);
  EXPECT_STREQ("select a from T where b=? and c=?", rules.Text(kRuleSelect));
  ApplyRule("DtoS", "2;0;5;3", &rules);
  // Four numbers of two bytes each make 8. The size is in bytes because CopyColumnsToParams and
  // CompareColumns take the length of a mapping in bytes.
  EXPECT_EQ(8, rules.MappingBytes(kRuleDtoS));
  ApplyRule("Sp_NodeId", "7]", &rules);
  int position = -1;
  ASSERT_TRUE(rules.Position(kRuleSpNodeId, &position));
  EXPECT_EQ(7, position);
  ApplyRule("Sp_NodeId", "7;;8", &rules);
  ASSERT_TRUE(rules.Position(kRuleSpNodeId, &position));
  EXPECT_EQ(7, position) << "an invalid value keeps the one before";
  // If case were ignored, this would replace the 7 by 3.
  ApplyRule("sp_nodeid", "3", &rules);
  ApplyRule("NoSuchKey", "3", &rules);
  ASSERT_TRUE(rules.Position(kRuleSpNodeId, &position));
  EXPECT_EQ(7, position) << "keys are compared with case";
  // This value has a semicolon and a number sign like other lists and signatures, yet it must come
  // back unparsed.
  ApplyRule("Select_p", "N4;A#7", &rules);
  EXPECT_STREQ("N4;A#7", rules.Text(kRuleSelectP)) << "a signature is text";
  // A key that was not given is told apart from a given one: Position returns false and Text
  // returns null.
  EXPECT_FALSE(rules.Position(kRuleSaState, &position));
  EXPECT_EQ(nullptr, rules.Text(kRuleDbsTable));
}

// Gives each test a fresh database with an empty HvxConfig table. The tests add the rows or
// further tables they need.
class RulesDb : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAppTitle("IVK rules test");
    IVK_NEED_DATA_SOURCE();
    ASSERT_EQ(0, ConnectDataSource(nullptr, ivdbtest::FreshDatabase("test_rules").c_str(), nullptr, &db))
        << PendingMessage();
    ASSERT_EQ(0, db->ExecuteDirect("create table HvxConfig (zClass varchar(23), zLabel varchar(15), zData varchar(254))"));
  }
  // The release must bring the count to zero, so a test may leave no reference to the data source
  // behind. db is still null when SetUp ended before the connection was made.
  void TearDown() override {
    if (db) EXPECT_EQ(0u, db->Release());
    SetErrorText(nullptr);
  }
  // The values are pasted between single quotes as they are, so they must not hold a quote
  // themselves. A failed insert ends just this helper, and the calling test goes on.
  void Rule(const char* cls, const char* label, const char* data) {
    std::string sql = std::string("insert into HvxConfig values ('") + cls + "','" + label + "','" + data + "')";
    ASSERT_EQ(0, db->ExecuteDirect(sql.c_str())) << PendingMessage();
  }
  ISqlDb* db = nullptr;
};

TEST_F(RulesDb, AClassIsLoadedFromItsRows) {
  Rule("UpdK880Boards", "DbsTable", "BOARDS");
  Rule("UpdK880Boards", "Select", "select MagNo from Boards");
  Rule("UpdK880Boards", "Select2", "where NodeId=?");
  Rule("UpdK880Boards", "DtoS", "2;0;5;3");
  // A second class with the same label: if the query did not select by class, this row could
  // replace BOARDS as the table name.
  Rule("UpdK880Mags", "DbsTable", "MAGAZINES");
  ISqlStmt* query = nullptr;
  // The signatures follow the table: one text parameter of 23 characters for zClass, then result
  // columns of 15 and 254 for zLabel and zData.
  ASSERT_EQ(0, db->PrepareBound(kRuleQuery, "A#23", "A#15;A#254", &query)) << PendingMessage();
  UpdateRuleSet boards;
  ASSERT_EQ(0, LoadUpdateRules("UpdK880Boards", query, &boards)) << PendingMessage();
  EXPECT_STREQ("BOARDS", boards.Text(kRuleDbsTable));
  EXPECT_STREQ("select MagNo from Boards where NodeId=?", boards.Text(kRuleSelect));
  EXPECT_EQ((std::vector<uint16_t>{2, 0, 5, 3}), boards.List(kRuleDtoS));
  UpdateRuleSet none;
  // A class without rows is no error. It loads as an empty set, and it must not get the boards'
  // values from the query's earlier run.
  ASSERT_EQ(0, LoadUpdateRules("UpdK880Cabs", query, &none)) << "the query is used again";
  EXPECT_EQ(nullptr, none.Text(kRuleDbsTable));
  query->Free();
}

// Runs the two mapping functions on one fetched source row. A mapping is a flat array of number
// pairs: the source column first, then the parameter or column of the target.
TEST_F(RulesDb, MappedValuesAreCopiedAndCompared) {
  ASSERT_EQ(0, db->ExecuteDirect("create table Src (a varchar(20), b varchar(20), c integer)"));
  ASSERT_EQ(0, db->ExecuteDirect("insert into Src values ('MAG-1-LONGER-NAME', '42', 7)"));
  ASSERT_EQ(0, db->ExecuteDirect("create table Dst (x varchar(5), y smallint)"));
  ASSERT_EQ(0, db->ExecuteDirect("insert into Dst values ('MAG-1', 42)"));
  ISqlStmt* source = nullptr;
  ASSERT_EQ(0, db->PrepareBound("select a, b, c from Src", nullptr, "A#20;A#20;N4", &source));
  ASSERT_EQ(0, source->Execute());
  // The row has to be fetched before the copy, which takes its values from the source's current
  // row.
  ASSERT_EQ(0, source->Fetch());
  // Column 1 (text "42") to parameter 0 (unsigned 16-bit), column 0 to 1.
  ISqlStmt* target = nullptr;
  ASSERT_EQ(0, db->PrepareBound("select x, y from Dst where y=? and x<>?", "N2;A#20", "A#5;N2", &target));
  // The copy has to turn the text "42" into a number to fill parameter 0. The name goes whole into
  // parameter 1, where it differs from the stored "MAG-1", so the query finds the row.
  const uint16_t copy[] = {1, 0, 0, 1};
  ASSERT_EQ(0, CopyColumnsToParams(source, target, copy, sizeof copy)) << PendingMessage();
  void* value = nullptr;
  // GetParam returns the length of the value, here the two bytes of an N2 parameter, and points
  // value at it.
  ASSERT_EQ(2, target->GetParam(0, &value));
  EXPECT_EQ(42, *(uint16_t*)value);
  ASSERT_EQ(0, target->Execute()) << PendingMessage();
  ASSERT_EQ(0, target->Fetch());
  // The long text is cut to the stored column's five characters; the
  // number converted from text.
  const uint16_t same[] = {0, 0, 1, 1};
  // The result is 1 for equal, 0 for different and negative for an error, so it must not be tested
  // as a plain truth value.
  EXPECT_EQ(1, CompareColumns(source, target, same, sizeof same));
  // The second pair now sets column c, which is 7, against y, which is 42. The first pair is still
  // equal, so one differing pair decides the result.
  const uint16_t differs[] = {0, 0, 2, 1};
  EXPECT_EQ(0, CompareColumns(source, target, differs, sizeof differs));
  EXPECT_EQ(1, CompareColumns(source, target, nullptr, 0)) << "an empty mapping is equal";
  // Two bytes are one number, a source column without its target.
  EXPECT_EQ(0, CopyColumnsToParams(source, target, copy, 2)) << "half a pair does nothing";
  // The source has three columns, so column 9 does not exist and the comparison reports an error
  // instead of a difference.
  const uint16_t outside[] = {9, 0};
  EXPECT_GT(0, CompareColumns(source, target, outside, sizeof outside));
  target->Free();
  source->Free();
}

}  // namespace
