// The record model filling the list on the SQLite data source: the columns
// of the node's view with their titles, the path title, the rows of its
// child views sorted both ways, one row per key with the newest change
// time, and removed rows only with showAll.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ivmodelfixture.h"
#include "ivrecfakes.h"

namespace {

::testing::Environment* const g_context = ::testing::AddGlobalTestEnvironment(new ivdbtest::AppContext);

class ListTest : public ivmodelfix::ModelDbTest {
 protected:
  void SetUp() override {
    ivmodelfix::ModelDbTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(0, Load()) << PendingMessage();
    TRecord node, magazine;
    node.AppendHeader(kKindRow, 1);
    node.Append(100, "NODE1", 5);
    root = tree.InsertItem(nullptr, "NODE1", 1, false, node.Data(), false);
    magazine.AppendHeader(kKindRow, 2);
    magazine.Append(100, "NODE1", 5);
    uint8_t one = 1;
    magazine.Append(101, &one, 1);
    mag1 = tree.InsertItem(root, "Magazine 1", 3, false, magazine.Data(), false);
  }
  // The board numbers of the rows in order.
  std::vector<int> Boards() {
    std::vector<int> numbers;
    for (const auto& r : list.rows) {
      const TFieldEntry* e = FindValue(r.record.data(), 102);
      numbers.push_back(e ? *(const uint16_t*)e->Value() : -1);
    }
    return numbers;
  }
  ivfakes::TRecordingTree tree;
  ivfakes::TRecordingList list;
  TTreeItem root = nullptr, mag1 = nullptr;
};

TEST_F(ListTest, RowsBelowAnItemWithTheirColumns) {
  ASSERT_EQ(0, FillList(&model, &tree, mag1, &list, false)) << PendingMessage();
  EXPECT_EQ(2, list.titleView);
  EXPECT_EQ("Node NODE1", list.title);
  EXPECT_EQ((std::vector<std::string>{"0:101 numeric 4 Mag", "1:105 20 Inst"}), list.columns);
  EXPECT_EQ((std::vector<int>{2, 1}), Boards()) << "the view sorts by board number descending";
  EXPECT_EQ((std::vector<std::string>{"1", "1"}), list.Cells(0));
  // The other way round by the working sort list.
  model.GetView(2)->workingSort = {102};
  ASSERT_EQ(0, SortList(&model, 2, &list));
  EXPECT_EQ((std::vector<int>{1, 2}), Boards());
  // A new fill starts from the view's own sort list again.
  ASSERT_EQ(0, FillList(&model, &tree, mag1, &list, false)) << PendingMessage();
  EXPECT_EQ((std::vector<int>{2, 1}), Boards());
  EXPECT_EQ(2u, list.rows.size()) << "the list was cleared first";
}

TEST_F(ListTest, NewestRowPerKeyAndRemovedOnlyWithShowAll) {
  Exec("insert into Cards (zNodeId,zCardNo,zCardName,zChanged) values ('NODE1',7,'Old','2026-12-25 10:00:00')");
  Exec("insert into Cards (zNodeId,zCardNo,zCardName,zChanged) values ('NODE1',7,'New','2026-12-25 11:00:00')");
  Exec("insert into Cards (zNodeId,zCardNo,zCardName,zChanged,Removed) values "
       "('NODE1',8,'Gone','2026-12-25 10:00:00',1)");
  model.GetView(1)->columns = {111, 40};
  ASSERT_EQ(0, FillList(&model, &tree, root, &list, false)) << PendingMessage();
  EXPECT_EQ((std::vector<std::string>{"0:111 40 Card name"}), list.columns) << "wide enough for the name";
  EXPECT_EQ((std::vector<std::string>{"", "", "New"}), list.Cells(0)) << "two magazines and the newest card";
  ASSERT_EQ(0, FillList(&model, &tree, root, &list, true)) << PendingMessage();
  EXPECT_EQ((std::vector<std::string>{"", "", "Old", "New", "Gone"}), list.Cells(0));
}

}  // namespace
