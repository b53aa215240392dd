// The operator's own list columns and saved searches on the SQLite data
// source: stored in HvxUsViews and HvxSearches, read back after the model
// is opened again, and a saved search item keeping its columns itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ivmodelfixture.h"
#include "ivrecfakes.h"

namespace {

::testing::Environment* const g_context = ::testing::AddGlobalTestEnvironment(new ivdbtest::AppContext);

class SearchTest : public ivmodelfix::ModelDbTest {
 protected:
  void SetUp() override {
    ivmodelfix::ModelDbTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(0, Load()) << PendingMessage();
    TRecord node, searches;
    node.AppendHeader(kKindRow, 2);
    node.Append(100, "NODE1", 5);
    magazines = tree.InsertItem(nullptr, "NODE1", 1, false, node.Data(), false);
    searches.AppendHeader(kKindStatic, kViewSearchRoot);
    root = tree.InsertItem(nullptr, "Searches", 2, false, searches.Data(), false);
  }
  long Count(const char* sql) {
    ISqlStmt* stmt = nullptr;
    if (db->PrepareBound(sql, nullptr, "I4", &stmt) < 0) return -1;
    int n = -1;
    if (stmt->Execute() < 0 || stmt->Fetch() < 0) n = -1;
    else stmt->CopyColumn(0, &n);
    stmt->Free();
    return n;
  }
  ivfakes::TRecordingTree tree;
  TTreeItem magazines = nullptr, root = nullptr;
};

TEST_F(SearchTest, OwnColumnsComeBackAfterReopening) {
  std::vector<uint16_t> columns = {105, 30, 101, 0};
  ASSERT_EQ(0, SaveUserColumns(&model, &tree, magazines, columns)) << PendingMessage();
  EXPECT_EQ(columns, model.GetView(2)->columns);
  ASSERT_EQ(0, Load()) << PendingMessage();
  EXPECT_EQ(columns, model.GetView(2)->columns) << "read back from HvxUsViews";
  std::vector<uint16_t> second = {101, 12};
  ASSERT_EQ(0, SaveUserColumns(&model, &tree, magazines, second)) << PendingMessage();
  ASSERT_EQ(0, Load()) << PendingMessage();
  EXPECT_EQ(second, model.GetView(2)->columns);
  EXPECT_EQ(1, Count("select count(*) from HvxUsViews where zUserId='tester' and zViewNo=2")) << "one row, updated";
  ASSERT_EQ(0, Load("other")) << PendingMessage();
  EXPECT_EQ((std::vector<uint16_t>{101, 0, 105, 20}), model.GetView(2)->columns) << "another operator's view";
}

TEST_F(SearchTest, SavedSearchesAreStoredAndRemoved) {
  TTreeItem first = nullptr, second = nullptr;
  ASSERT_EQ(0, AddSearch(&model, &tree, 2, "Mine", "[(101;0;1)]", &first)) << PendingMessage();
  ASSERT_EQ(0, AddSearch(&model, &tree, 3, "Boards", "", &second)) << PendingMessage();
  EXPECT_EQ((std::vector<std::string>{"Mine", "Boards"}), tree.Children(root));
  EXPECT_EQ(1, Count("select count(*) from HvxSearches where zUserId='tester' and zSearchNo=1 and "
                     "zSeName='Mine' and zViewNo=2 and zCond='[(101;0;1)]'"));
  EXPECT_EQ(1, Count("select count(*) from HvxSearches where zUserId='tester' and zSearchNo=2 and zViewNo=3"));
  const TFieldEntry* number = FindValue(tree.GetRecord(second), kAttrSearchNumber);
  ASSERT_NE(nullptr, number);
  EXPECT_EQ(2, *(const uint16_t*)number->Value());

  // A search item keeps its columns in its record only.
  ASSERT_EQ(0, SaveUserColumns(&model, &tree, first, {103, 9}));
  const TFieldEntry* columns = FindValue(tree.GetRecord(first), kAttrSearchColumns);
  ASSERT_NE(nullptr, columns);
  EXPECT_EQ(4, columns->length);
  EXPECT_EQ(103, *(const uint16_t*)columns->Value());
  EXPECT_NE(nullptr, FindValue(tree.GetRecord(first), kAttrSearchCondition)) << "the rest of the record kept";
  EXPECT_EQ(0, Count("select count(*) from HvxUsViews"));

  ASSERT_EQ(0, DeleteSearch(&model, &tree, first)) << PendingMessage();
  EXPECT_EQ((std::vector<std::string>{"Boards"}), tree.Children(root));
  EXPECT_EQ(0, Count("select count(*) from HvxSearches where zSearchNo=1"));
  uint16_t next = 0;
  ASSERT_EQ(0, NextSearchNumber(&model, &next));
  EXPECT_EQ(1, next) << "the freed number comes again";
  EXPECT_EQ(-5310, DeleteSearch(&model, &tree, magazines)) << "no search number";
  SetErrorText(nullptr);
}

}  // namespace
