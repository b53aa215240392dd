// The operator's own list columns and saved searches on the SQLite data
// source: stored in HvxUsViews and HvxSearches, read back after the model
// is opened again, and a saved search item keeping its columns itself.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ivmodelfixture.h"
#include "ivrecfakes.h"

namespace {

::testing::Environment* const g_context = ::testing::AddGlobalTestEnvironment(new ivdbtest::AppContext);

// Loads the model for an operator and builds a small recording tree with one magazine list and the
// root of the saved searches. The tree belongs to the test and not to the model, so its items stay
// valid when Load opens the model again.
class SearchTest : public ivmodelfix::ModelDbTest {
 protected:
  void SetUp() override {
    ivmodelfix::ModelDbTest::SetUp();
    // A skip or a fatal failure in the base SetUp returns from that function alone, so it has to
    // be asked for here before the model is loaded.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(0, Load()) << PendingMessage();
    TRecord node, searches;
    // The second header value is the view the item shows. This is how SaveUserColumns finds view 2
    // from the magazines item.
    node.AppendHeader(kKindRow, 2);
    node.Append(100, "NODE1", 5);
    magazines = tree.InsertItem(nullptr, "NODE1", 1, false, node.Data(), false);
    searches.AppendHeader(kKindStatic, kViewSearchRoot);
    root = tree.InsertItem(nullptr, "Searches", 2, false, searches.Data(), false);
  }
  // Gives -1 when the statement cannot be prepared, run or fetched, so a broken query cannot pass
  // where a count of 0 is expected.
  long Count(const char* sql) {
    ISqlStmt* stmt = nullptr;
    if (db->PrepareBound(sql, nullptr, "I4", &stmt) < 0) return -1;
    int n = -1;
    if (stmt->Execute() < 0 || stmt->Fetch() < 0) n = -1;
    else stmt->CopyColumn(0, &n);
    stmt->Free();
    return n;
  }
  // The stored column list of the operator's search, as "n,n,...".
  std::string Columns(uint16_t number) {
    ISqlStmt* stmt = nullptr;
    std::string list;
    if (db->PrepareBound("select zUserId,zSearchNo,zProj from HvxSearches where zUserId=? and zSearchNo=?",
                         "A#31;N2", "A#31;N2;N2#252", &stmt) < 0)
      return list;
    // 126 numbers of two bytes are the 252 bytes declared for the column in the signature above.
    uint16_t buffer[126] = {};
    // Stays -1 unless every step succeeds, which gives "none". A stored but empty list gives an
    // empty text instead.
    long length = -1;
    if (stmt->SetParam(0, "tester", 6) >= 0 && stmt->SetParam(1, &number, 2) >= 0 && stmt->Execute() >= 0 &&
        stmt->Fetch() >= 0)
      length = stmt->CopyColumn(2, buffer);
    // The length is in bytes and each number takes two, so 4 bytes holding 103 and 9 become
    // "103,9".
    for (long i = 0; i < length / 2; ++i) list += (i ? "," : "") + std::to_string(buffer[i]);
    if (length < 0) list = "none";
    stmt->Free();
    return list;
  }
  ivfakes::TRecordingTree tree;
  TTreeItem magazines = nullptr, root = nullptr;
};

// Saves the columns of an ordinary list twice and reopens the model after each save, so that the
// second look at the view depends on the database and not on memory.
TEST_F(SearchTest, OwnColumnsComeBackAfterReopening) {
  // The numbers go in pairs, an attribute followed by a second number: 105 with 30, then 101 with
  // 0.
  std::vector<uint16_t> columns = {105, 30, 101, 0};
  ASSERT_EQ(0, SaveUserColumns(&model, &tree, magazines, columns)) << PendingMessage();
  // The view in memory has the new columns at once, before anything is read back.
  EXPECT_EQ(columns, model.GetView(2)->columns);
  ASSERT_EQ(0, Load()) << PendingMessage();
  EXPECT_EQ(columns, model.GetView(2)->columns) << "read back from HvxUsViews";
  // A shorter list than the first: nothing of the four earlier numbers may remain after it.
  std::vector<uint16_t> second = {101, 12};
  ASSERT_EQ(0, SaveUserColumns(&model, &tree, magazines, second)) << PendingMessage();
  ASSERT_EQ(0, Load()) << PendingMessage();
  EXPECT_EQ(second, model.GetView(2)->columns);
  EXPECT_EQ(1, Count("select count(*) from HvxUsViews where zUserId='tester' and zViewNo=2")) << "one row, updated";
  // The columns are kept per operator. This one has no row of their own and gets the list the view
  // was defined with.
  ASSERT_EQ(0, Load("other")) << PendingMessage();
  EXPECT_EQ((std::vector<uint16_t>{101, 0, 105, 20}), model.GetView(2)->columns) << "another operator's view";
}

// Takes two searches through adding, changing columns and deleting, and checks the tree and the
// table after the steps.
TEST_F(SearchTest, SavedSearchesAreStoredAndRemoved) {
  TTreeItem first = nullptr, second = nullptr;
  // New searches are numbered from 1 for the operator, so this one gets 1 and the next one 2.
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
  // Two 16-bit numbers, 103 and 9, make 4 bytes.
  EXPECT_EQ(4, columns->length);
  EXPECT_EQ(103, *(const uint16_t*)columns->Value());
  EXPECT_NE(nullptr, FindValue(tree.GetRecord(first), kAttrSearchCondition)) << "the rest of the record kept";
  // The columns of a search belong to that search. Written to HvxUsViews they would change the
  // list of view 2 itself.
  EXPECT_EQ(0, Count("select count(*) from HvxUsViews"));

  ASSERT_EQ(0, DeleteSearch(&model, &tree, first)) << PendingMessage();
  EXPECT_EQ((std::vector<std::string>{"Boards"}), tree.Children(root));
  EXPECT_EQ(0, Count("select count(*) from HvxSearches where zSearchNo=1"));
  // Number 2 is still taken by "Boards", so a result of 1 shows that the lowest free number is
  // given and not the highest plus one.
  uint16_t next = 0;
  ASSERT_EQ(0, NextSearchNumber(&model, &next));
  EXPECT_EQ(1, next) << "the freed number comes again";
  EXPECT_EQ(-5310, DeleteSearch(&model, &tree, magazines)) << "no search number";
  SetErrorText(nullptr);
}

// Updates one search twice, first within its view and then to another view, and reads the row back
// after reopening. The two updates differ in where the stored columns come from.
TEST_F(SearchTest, UpdatedSearchIsReadBackAfterReopening) {
  TTreeItem item = nullptr;
  ASSERT_EQ(0, AddSearch(&model, &tree, 2, "Mine", "[(101;0;1)]", &item)) << PendingMessage();
  // This changes the record in the tree and not the table. The update that follows is what stores
  // 103 and 9.
  ASSERT_EQ(0, SaveUserColumns(&model, &tree, item, {103, 9}));
  // Same view: the item's own columns are written.
  ASSERT_EQ(0, UpdateSearch(&model, &tree, item, 2, "Renamed", "[(105;0;7)]")) << PendingMessage();
  EXPECT_EQ((std::vector<std::string>{"Renamed"}), tree.Children(root));
  ASSERT_EQ(0, Load()) << PendingMessage();
  EXPECT_EQ(1, Count("select count(*) from HvxSearches where zUserId='tester' and zSearchNo=1 and "
                     "zSeName='Renamed' and zViewNo=2 and zCond='[(105;0;7)]'"));
  EXPECT_EQ("103,9", Columns(1)) << "the item's own columns";
  EXPECT_EQ(1, Count("select count(*) from HvxSearches")) << "updated, not added";
  const TFieldEntry* name = FindValue(tree.GetRecord(item), kAttrSearchName);
  ASSERT_NE(nullptr, name);
  // The value is taken with its stored length, without counting on a terminator.
  EXPECT_EQ("Renamed", std::string((const char*)name->Value(), name->length));
  const TFieldEntry* number = FindValue(tree.GetRecord(item), kAttrSearchNumber);
  ASSERT_NE(nullptr, number);
  // The update keeps the search's number, which together with the operator identifies its row.
  EXPECT_EQ(1, *(const uint16_t*)number->Value());

  // Another view: its columns replace the item's.
  ASSERT_EQ(0, UpdateSearch(&model, &tree, item, 3, "Boards", "")) << PendingMessage();
  const std::vector<uint16_t> viewColumns = model.GetView(3)->columns;
  const TFieldEntry* columns = FindValue(tree.GetRecord(item), kAttrSearchColumns);
  ASSERT_NE(nullptr, columns);
  ASSERT_EQ(viewColumns.size() * 2, columns->length);
  // The record holds the columns as the plain bytes of the 16-bit numbers, so they can be compared
  // with the view's list directly.
  EXPECT_EQ(0, std::memcmp(viewColumns.data(), columns->Value(), columns->length));
  const TFieldEntry* view = FindValue(tree.GetRecord(item), kAttrSearchView);
  ASSERT_NE(nullptr, view);
  EXPECT_EQ(3, *(const uint16_t*)view->Value());
  ASSERT_EQ(0, Load()) << PendingMessage();
  EXPECT_EQ(1, Count("select count(*) from HvxSearches where zSearchNo=1 and zSeName='Boards' and zViewNo=3"));
  // Written in the same "n,n,..." form that Columns gives.
  std::string expected;
  for (size_t i = 0; i < viewColumns.size(); ++i) expected += (i ? "," : "") + std::to_string(viewColumns[i]);
  EXPECT_EQ(expected, Columns(1));
}

// Each case breaks one condition of UpdateSearch and expects a code of its own, with neither the
// table nor the tree changed.
TEST_F(SearchTest, UpdateSearchFailures) {
  TTreeItem item = nullptr;
  ASSERT_EQ(0, AddSearch(&model, &tree, 2, "Mine", "", &item)) << PendingMessage();
  TRecord wrongNumber, emptyColumns;
  wrongNumber.AppendHeader(kKindRow, kViewSearch);
  // A search number has two bytes in a record. This one has a single byte, so it is found but
  // refused for its size.
  wrongNumber.Append(kAttrSearchNumber, "\1", 1);
  TTreeItem badNumber = tree.InsertItem(root, "bad", 0, false, wrongNumber.Data(), true);
  uint16_t one = 1, two = 2;
  emptyColumns.AppendHeader(kKindRow, kViewSearch);
  emptyColumns.Append(kAttrSearchNumber, &one, 2);
  emptyColumns.Append(kAttrSearchView, &two, 2);
  // The columns are present but empty, which is different from a record that has none.
  emptyColumns.Append(kAttrSearchColumns, "", 0);
  TTreeItem noColumns = tree.InsertItem(root, "empty", 0, false, emptyColumns.Data(), true);
  // Moving to view 3 takes over that view's columns. With these cleared as well, no list is left
  // to store, and the case ends in -5220.
  model.GetView(3)->columns.clear();
  struct Case {
    TTreeItem item;
    int view;
    long code;
    const char* what;
  } cases[] = {
      {item, 999, -5205, "an undefined view"},
      {magazines, 2, -5210, "no search number"},
      {badNumber, 2, -5212, "a number of the wrong size"},
      {noColumns, 3, -5220, "an empty column list"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.code, UpdateSearch(&model, &tree, c.item, c.view, "Changed", "")) << c.what;
    std::string text = PendingMessage();
    // The code is negative as a result but shown without its sign: -5205 reads "(5205)" in the
    // message.
    EXPECT_NE(std::string::npos, text.find("[Logic] Internal error (" + std::to_string(-c.code) + ")"))
        << c.what << ": " << text;
    // Cleared so that the next case finds its own message and not this one.
    SetErrorText(nullptr);
  }
  // Every case tries to write the name "Changed", so one count covers them all.
  EXPECT_EQ(0, Count("select count(*) from HvxSearches where zSeName='Changed'")) << "nothing written";
  EXPECT_EQ((std::vector<std::string>{"Mine", "bad", "empty"}), tree.Children(root));
}

}  // namespace
