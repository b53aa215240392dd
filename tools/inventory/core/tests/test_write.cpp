// The record model's writes on the SQLite data source, each checked with a
// bare query: insert (with the tree item that shows it), update, delete and
// replace through a tree item or a list row, the key without a value, a
// table without a key, and a failed statement that leaves the tree and the
// list as they were.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ivmodelfixture.h"
#include "ivrecfakes.h"

using ivfakes::Bytes;
using ivfakes::TRecordingList;
using ivfakes::TRecordingTree;

namespace {

::testing::Environment* const g_context = ::testing::AddGlobalTestEnvironment(new ivdbtest::AppContext);

// The fixture puts a recording tree and a recording list beside the model and the database of its
// base class. A test builds records with Card, passes them to InsertRecord, UpdateRecord,
// ReplaceRecord or DeleteRecord, then compares two things: the table rows, read by a statement of
// its own, and what the recorders hold. The model has to be loaded before a record is built,
// because its attribute types decide how the values are stored.
class WriteTest : public ivmodelfix::ModelDbTest {
 protected:
  void SetUp() override {
    ivmodelfix::ModelDbTest::SetUp();
    // A fatal failure or a skip in the base SetUp only leaves that function, so it has to be asked
    // for here before the model is loaded.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(0, Load()) << PendingMessage();
  }
  // A card record of view 5.
  void Card(TRecord* record, const char* node, const char* number, const char* name,
            const char* changed = "2026-12-25 10:00") {
    // A null argument leaves its attribute out of the record altogether, which is how the tests
    // make a record without a key value. The change time is always present.
    std::vector<std::pair<uint16_t, const char*>> values;
    values.push_back({50, changed});
    if (node) values.push_back({100, node});
    if (number) values.push_back({110, number});
    if (name) values.push_back({111, name});
    // Whatever the record held is dropped first, so the same TRecord can be filled again.
    record->Free();
    record->AppendHeader(kKindRow, 5);
    for (const auto& v : values) {
      uint8_t value[64];
      // The text is converted to the type the model gives the attribute, so the record carries the
      // card number in its stored form and not as the characters typed in the test.
      long n = ConvertText(v.second, value, sizeof value, model.GetAttributeType(v.first));
      record->Append(v.first, value, (size_t)n);
    }
  }
  // The cards as "node/number/name/removed/replaced" rows in order.
  std::vector<std::string> Cards() {
    std::vector<std::string> rows;
    ISqlStmt* stmt = nullptr;
    // SQLite sorts NULL before any value, so with equal card numbers the current row comes before
    // the one marked removed. The five entries of the format string match the five columns and the
    // buffers they are copied into below.
    EXPECT_EQ(0, db->PrepareBound("select zNodeId,zCardNo,zCardName,Removed,zReplaced from Cards "
                                  "order by zCardNo,Removed",
                                  nullptr, "A#15;N2;A#15;N1;N1", &stmt));
    // The EXPECT above does not end the function, so a failed prepare has to be caught here before
    // the statement is used.
    if (!stmt) return rows;
    EXPECT_EQ(0, stmt->Execute());
    while (stmt->Fetch() == 0) {
      char node[16] = "", name[16] = "";
      uint16_t number = 0;
      uint8_t removed = 0, replaced = 0;
      // The copied length sets the end of the text; a length of zero or less gives an empty name.
      long n = stmt->CopyColumn(0, node);
      stmt->CopyColumn(1, &number);
      long m = stmt->CopyColumn(2, name);
      std::string line = std::string(node, n > 0 ? n : 0) + "/" + std::to_string(number) + "/" +
                         std::string(name, m > 0 ? m : 0) + "/";
      // A mark without a value is written as a dash, which keeps it apart from a stored 0. A
      // current row reads NODE1/7/Alpha/-/- and a removed one NODE1/7/Alpha/1/-.
      line += stmt->CopyColumn(3, &removed) > 0 ? std::to_string(removed) : "-";
      line += "/";
      line += stmt->CopyColumn(4, &replaced) > 0 ? std::to_string(replaced) : "-";
      rows.push_back(line);
    }
    stmt->Free();
    return rows;
  }
  TRecordingTree tree;
  TRecordingList list;
};

TEST_F(WriteTest, InsertShowsTheNewItem) {
  TRecord card;
  Card(&card, "NODE1", "7", "Alpha");
  int parent = 0;
  ASSERT_EQ(0, InsertRecord(&model, &tree, &parent, 5, card.Data())) << PendingMessage();
  EXPECT_EQ((std::vector<std::string>{"NODE1/7/Alpha/-/-"}), Cards());
  ASSERT_EQ(1u, tree.items.size());
  EXPECT_EQ("Card Alpha", tree.items[0]->text);
  EXPECT_EQ(6, tree.items[0]->icon);
  EXPECT_TRUE(tree.items[0]->leaf) << "view 5 has no child views";
  EXPECT_FALSE(tree.items[0]->old);
  EXPECT_EQ(Bytes(card.Data()), tree.items[0]->record);
  // The missing record and the unknown view 77 are each refused with a code of their own, and the
  // item count below shows that neither reached the tree.
  EXPECT_EQ(kInsertNoRecord, InsertRecord(&model, &tree, nullptr, 5, nullptr));
  EXPECT_EQ(kWriteNoTable, InsertRecord(&model, &tree, nullptr, 77, card.Data()));
  EXPECT_EQ(1u, tree.items.size());
}

TEST_F(WriteTest, UpdateAndDeleteThroughTheTreeAndTheList) {
  TRecord card, other;
  Card(&card, "NODE1", "7", "Alpha");
  Card(&other, "NODE1", "8", "Beta");
  ASSERT_EQ(0, InsertRecord(&model, &tree, nullptr, 5, card.Data())) << PendingMessage();
  // Without a tree the row goes to the table only, so the tree still has one item while the table
  // has two rows.
  ASSERT_EQ(0, InsertRecord(&model, nullptr, nullptr, 5, other.Data())) << PendingMessage();
  TTreeItem item = tree.items[0].get();
  TRecord renamed;
  Card(&renamed, "NODE1", "9", "Gamma");
  // The update changes the card number, which is part of the key, from 7 to 9. The new record does
  // not contain the 7, so the row has to be found through the record the item holds.
  ASSERT_EQ(0, UpdateRecord(&model, &tree, item, 5, nullptr, -1, renamed.Data())) << PendingMessage();
  EXPECT_EQ((std::vector<std::string>{"NODE1/8/Beta/-/-", "NODE1/9/Gamma/-/-"}), Cards());
  EXPECT_EQ("Card Gamma", tree.items[0]->text);
  EXPECT_EQ(Bytes(renamed.Data()), tree.items[0]->record);

  // Through a list row: its cells follow the view's columns.
  list.InsertItem(0, false, other.Data());
  TRecord beta2;
  Card(&beta2, "NODE1", "8", "Beta2");
  ASSERT_EQ(0, UpdateRecord(&model, nullptr, nullptr, 5, &list, 0, beta2.Data())) << PendingMessage();
  // The cells are the number and the name; the node is in the record but is not among this view's
  // columns.
  EXPECT_EQ((std::vector<std::string>{"8", "Beta2"}), list.rows[0].cells);
  EXPECT_EQ((std::vector<std::string>{"NODE1/8/Beta2/-/-", "NODE1/9/Gamma/-/-"}), Cards());

  // The views are alternatives: a list with a row index here, a tree with an item below, and null
  // or -1 for the one not used.
  ASSERT_EQ(0, DeleteRecord(&model, nullptr, nullptr, &list, 0)) << PendingMessage();
  EXPECT_TRUE(list.rows.empty());
  // This works only if the update stored the new record in the item: the row now has key 9, and a
  // delete by the old 7 would leave it in the table.
  ASSERT_EQ(0, DeleteRecord(&model, &tree, item, nullptr, -1)) << PendingMessage();
  EXPECT_TRUE(tree.items.empty());
  EXPECT_TRUE(Cards().empty());
}

TEST_F(WriteTest, KeyWithoutValueWritesNothing) {
  TRecord card;
  Card(&card, "NODE1", "7", "Alpha");
  ASSERT_EQ(0, InsertRecord(&model, &tree, nullptr, 5, card.Data()));
  TRecord keyless;
  Card(&keyless, "NODE1", nullptr, "Nameless");
  SetErrorText(nullptr);
  // Here the item's own record has its key and the new one lacks it, so the new record is checked
  // as well as the old.
  EXPECT_EQ(kUpdateKeyWithoutValue, UpdateRecord(&model, &tree, tree.items[0].get(), 5, nullptr, -1, keyless.Data()));
  EXPECT_STREQ("Primary key 'Card number' without any value", PendingMessage());
  // For the delete it is the row's own record that lacks the key. The error text is reset in
  // between because both calls give the same message, and a leftover would pass for the second.
  list.InsertItem(0, false, keyless.Data());
  SetErrorText(nullptr);
  EXPECT_EQ(kDeleteKeyWithoutValue, DeleteRecord(&model, nullptr, nullptr, &list, 0));
  EXPECT_STREQ("Primary key 'Card number' without any value", PendingMessage());
  EXPECT_EQ((std::vector<std::string>{"NODE1/7/Alpha/-/-"}), Cards());
  EXPECT_EQ("Card Alpha", tree.items[0]->text);
  EXPECT_EQ(1u, list.rows.size());
}

TEST_F(WriteTest, ReplaceKeepsTheOldRowMarkedRemoved) {
  TRecord card;
  Card(&card, "NODE1", "7", "Alpha");
  ASSERT_EQ(0, InsertRecord(&model, &tree, nullptr, 5, card.Data()));
  TRecord next;
  Card(&next, "NODE1", "7", "Alpha2", "2026-12-25 11:00");
  uint8_t replaced = 1;
  // The new record carries the replaced mark with a value, yet the inserted row must not store it.
  next.Append(kAttrReplaced, &replaced, 1);
  ASSERT_EQ(0, ReplaceRecord(&model, &tree, tree.items[0].get(), 5, nullptr, -1, next.Data())) << PendingMessage();
  EXPECT_EQ((std::vector<std::string>{"NODE1/7/Alpha2/-/-", "NODE1/7/Alpha/1/-"}), Cards())
      << "the new row's replaced mark stays empty";
  EXPECT_EQ("Card Alpha2", tree.items[0]->text);
}

TEST_F(WriteTest, TableWithoutKeyIsNotChanged) {
  TRecord loose;
  loose.AppendHeader(kKindRow, 6);
  loose.Append(111, "Free", 4);
  ASSERT_EQ(0, InsertRecord(&model, &tree, nullptr, 6, loose.Data())) << PendingMessage();
  // The same record goes in twice, which a table without a key allows. An update or delete by
  // content could then hit both rows, so the count of 2 at the end shows that neither was touched.
  ASSERT_EQ(0, InsertRecord(&model, nullptr, nullptr, 6, loose.Data())) << PendingMessage();
  TRecord other;
  other.AppendHeader(kKindRow, 6);
  other.Append(111, "Gone", 4);
  SetErrorText(nullptr);
  EXPECT_EQ(kWriteNoPrimaryKey, UpdateRecord(&model, &tree, tree.items[0].get(), 6, nullptr, -1, other.Data()));
  EXPECT_STREQ("Table 'Loose' has no primary key: its rows are not changed", PendingMessage());
  EXPECT_EQ(kWriteNoPrimaryKey, ReplaceRecord(&model, &tree, tree.items[0].get(), 6, nullptr, -1, other.Data()));
  EXPECT_EQ(kWriteNoPrimaryKey, DeleteRecord(&model, &tree, tree.items[0].get(), nullptr, -1));
  SetErrorText(nullptr);
  ISqlStmt* stmt = nullptr;
  ASSERT_EQ(0, db->PrepareBound("select count(*) from Loose where zCardName='Free'", nullptr, "I4", &stmt));
  int count = 0;
  ASSERT_EQ(0, stmt->Execute());
  ASSERT_EQ(0, stmt->Fetch());
  stmt->CopyColumn(0, &count);
  stmt->Free();
  EXPECT_EQ(2, count) << "both rows as they were";
  EXPECT_EQ(1u, tree.items.size());
}

TEST_F(WriteTest, FailedStatementLeavesTheViewsAsTheyWere) {
  TRecord card;
  Card(&card, "NODE1", "7", "Alpha");
  ASSERT_EQ(0, InsertRecord(&model, &tree, nullptr, 5, card.Data()));
  list.InsertItem(0, false, card.Data());
  list.SetItemText(0, 1, "Alpha");
  // The list of calls is compared as well as the final state, so a change to the tree that was
  // later undone would also be noticed.
  std::vector<std::string> calls = tree.calls;
  // Once the table is renamed, statements that name Cards fail in the data source, while the model
  // still knows the old name.
  Exec("alter table Cards rename to CardsAway");
  TRecord next;
  Card(&next, "NODE1", "7", "Beta");
  // EXPECT_GT with 0 first asks for a negative result. Update, delete and insert are tried through
  // the tree, replace through the list row.
  EXPECT_GT(0, UpdateRecord(&model, &tree, tree.items[0].get(), 5, nullptr, -1, next.Data()));
  EXPECT_NE(std::string(), PendingMessage()) << "the source's text";
  EXPECT_GT(0, ReplaceRecord(&model, nullptr, nullptr, 5, &list, 0, next.Data()));
  EXPECT_GT(0, DeleteRecord(&model, &tree, tree.items[0].get(), nullptr, -1));
  EXPECT_GT(0, InsertRecord(&model, &tree, nullptr, 5, next.Data()));
  EXPECT_EQ(calls, tree.calls);
  EXPECT_EQ("Card Alpha", tree.items[0]->text);
  EXPECT_EQ(Bytes(card.Data()), list.rows[0].record);
  EXPECT_EQ("Alpha", list.rows[0].cells[1]);
}

TEST_F(WriteTest, FailedInsertOfAReplaceTakesBackTheMark) {
  TRecord card;
  Card(&card, "NODE1", "7", "Alpha");
  ASSERT_EQ(0, InsertRecord(&model, &tree, nullptr, 5, card.Data()));
  // The new row cannot be inserted: a trigger refuses it.
  Exec("create trigger NoNew before insert on Cards begin select raise(abort, 'no new cards'); end");
  TRecord next;
  Card(&next, "NODE1", "7", "Beta", "2026-12-25 11:00");
  EXPECT_GT(0, ReplaceRecord(&model, &tree, tree.items[0].get(), 5, nullptr, -1, next.Data()));
  // The abort undoes only the statement that raised it, so the mark set before it has to be taken
  // back by the replace itself. Otherwise this row would read NODE1/7/Alpha/1/-.
  EXPECT_EQ((std::vector<std::string>{"NODE1/7/Alpha/-/-"}), Cards());
  EXPECT_EQ("Card Alpha", tree.items[0]->text);
}

}  // namespace
