// The record model filling the tree on the SQLite data source: the levels
// below a node (rows of the child views with a program, a static node for
// the others) sorted by the node's view, one node per key with the newest
// change time, removed rows marked old, and a failure reported once at the
// end with the nodes added so far kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ivbuffers.h"
#include "ivmodelfixture.h"
#include "ivrecfakes.h"
#include "pxtest_answer.h"
#include "pxtest_handles.h"

namespace {

::testing::Environment* const g_context = ::testing::AddGlobalTestEnvironment(new ivdbtest::AppContext);

// The root node is made by hand, so each test starts one level above the rows it expands. Tests
// reach expanded nodes through Child, which looks them up by their shown text.
class ExpandTest : public ivmodelfix::ModelDbTest {
 protected:
  void SetUp() override {
    ivmodelfix::ModelDbTest::SetUp();
    // A skip or a fatal failure in the base SetUp only returns from that function, so this one has
    // to ask for it and stop by itself. Without the check, Load would run on a fixture that was
    // not set up.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(0, Load()) << PendingMessage();
    // The record names view 1 and holds the key NODE1 in attribute 100. The 5 is the key's length
    // without the terminating zero, so a longer key needs its length changed with it.
    TRecord node;
    node.AppendHeader(kKindRow, 1);
    node.Append(100, "NODE1", 5);
    root = tree.InsertItem(nullptr, "NODE1", 1, false, node.Data(), false);
  }
  // Looks at the direct children only and gives the first one with this text, or nullptr when
  // there is none. The casts hold because the handles of the recording tree are pointers to its
  // own items.
  ivfakes::TRecordingTree::TItem* Child(TTreeItem parent, const std::string& text) {
    for (TTreeItem at = tree.GetChildItem(parent); at; at = tree.GetNextItem(at))
      if (((ivfakes::TRecordingTree::TItem*)at)->text == text) return (ivfakes::TRecordingTree::TItem*)at;
    return nullptr;
  }
  ivfakes::TRecordingTree tree;
  TTreeItem root = nullptr;
};

TEST_F(ExpandTest, LevelsBelowANode) {
  ASSERT_EQ(0, ExpandItem(&model, &tree, root)) << PendingMessage();
  // The static node lacks the sort attribute: it goes first.
  EXPECT_EQ((std::vector<std::string>{"Spares", "Magazine 1", "Magazine 2"}), tree.Children(root));
  // The static node carries a record like the rows do, with its own kind and the number of its
  // view in the header. It is not a leaf, although no row stands behind it.
  ivfakes::TRecordingTree::TItem* spares = Child(root, "Spares");
  ASSERT_NE(nullptr, spares);
  EXPECT_EQ(8, spares->icon);
  EXPECT_FALSE(spares->leaf);
  uint16_t kind = 0, view = 0;
  ASSERT_TRUE(RecordHeader(spares->record.data(), &kind, &view));
  EXPECT_EQ(kKindStatic, kind);
  EXPECT_EQ(7, view);
  ivfakes::TRecordingTree::TItem* magazine = Child(root, "Magazine 1");
  ASSERT_NE(nullptr, magazine);
  EXPECT_EQ(3, magazine->icon);
  EXPECT_FALSE(magazine->leaf) << "view 2 has child views";

  // The next level, by the magazine view's descending board number.
  ASSERT_EQ(0, ExpandItem(&model, &tree, magazine)) << PendingMessage();
  // Board 2 comes before board 1 because this view sorts downwards, which an ascending default
  // would turn round.
  EXPECT_EQ((std::vector<std::string>{"Board 2 SWB", "Board 1 LIC"}), tree.Children(magazine));
  EXPECT_TRUE(Child(magazine, "Board 1 LIC")->leaf);
  EXPECT_EQ(4, Child(magazine, "Board 1 LIC")->icon);
  // Expanding goes one level at a time: Magazine 1 has its boards by now, while its sibling is
  // still without children.
  EXPECT_TRUE(tree.Children(Child(root, "Magazine 2")).empty());

  // Expanding again gives the same children, not twice as many.
  ASSERT_EQ(0, ExpandItem(&model, &tree, root)) << PendingMessage();
  EXPECT_EQ(3u, tree.Children(root).size());
  // There were six items before this call: the root, its three children and the two boards below
  // Magazine 1. Replacing the level leaves the root and three new children, so item pointers taken
  // before the call must not be used after it.
  EXPECT_EQ(4u, tree.items.size()) << "the old level went with its children";
}

// The three rows of card 7 are inserted with the newest in the middle, so neither keeping the
// first row nor keeping the last one passes. The removed card 8 stays in the tree marked old, and
// card 9 belongs to another node and must not show up.
TEST_F(ExpandTest, OneNodePerKeyWithTheNewestChange) {
  Exec("insert into Cards (zNodeId,zCardNo,zCardName,zChanged) values ('NODE1',7,'Old','2026-12-25 10:00:00')");
  Exec("insert into Cards (zNodeId,zCardNo,zCardName,zChanged) values ('NODE1',7,'New','2026-12-25 11:00:00')");
  Exec("insert into Cards (zNodeId,zCardNo,zCardName,zChanged) values ('NODE1',7,'Older','2026-12-24 11:00:00')");
  Exec("insert into Cards (zNodeId,zCardNo,zCardName,zChanged,Removed) values "
       "('NODE1',8,'Gone','2026-12-25 10:00:00',1)");
  Exec("insert into Cards (zNodeId,zCardNo,zCardName,zChanged) values ('NODE2',9,'Elsewhere','2026-12-25 10:00:00')");
  ASSERT_EQ(0, ExpandItem(&model, &tree, root)) << PendingMessage();
  // Card 7 stands before card 8 although "Gone" sorts before "New", so the order does not come
  // from the shown texts.
  EXPECT_EQ((std::vector<std::string>{"Spares", "Magazine 1", "Magazine 2", "Card New", "Card Gone"}),
            tree.Children(root));
  EXPECT_TRUE(Child(root, "Card Gone")->old);
  EXPECT_FALSE(Child(root, "Card New")->old);
  EXPECT_EQ(6, Child(root, "Card New")->icon);
}

TEST_F(ExpandTest, FailureIsReportedOnceAtTheEnd) {
  // View 7 is not in this list, so the expected children below lack "Spares". View 2 comes first
  // and gives the two magazines before the expansion fails.
  model.GetView(1)->children = {2, 9, 5, 77};
  // The answerer has to exist before the call, because the message box comes up inside ExpandItem.
  DialogAnswerer answers({}, IDOK, "IVK model test", {nullptr, 20000});
  EXPECT_EQ(-3030, ExpandItem(&model, &tree, root));
  EXPECT_EQ((std::vector<std::string>{"Magazine 1", "Magazine 2"}), tree.Children(root))
      << "the rows of the good child views stay";
  std::vector<DialogAnswerer::Seen> seen = answers.SeenBoxes();
  ASSERT_EQ(1u, seen.size()) << "one report";
  EXPECT_NE(std::string::npos, seen[0].text.find("Internal error (3030)")) << seen[0].text;
  // Showing the box uses up the pending text, so a caller that sees the negative result has
  // nothing left to report a second time.
  EXPECT_STREQ("", PendingMessage());
}

// A first round runs before the counts are taken, so that memory and handles acquired once on
// first use belong to the baseline and do not look like a leak.
TEST_F(ExpandTest, OpenExpandCloseRoundsLeaveNothingBehind) {
  ASSERT_EQ(0, ExpandItem(&model, &tree, root)) << PendingMessage();
  ClearModel(&model);
  tree.DeleteChildren(root);
  int handles = OpenHandleCount();
  long blocks = LiveBlockCount();
  for (int round = 0; round < 5; ++round) {
    ASSERT_EQ(0, Load()) << PendingMessage();
    ASSERT_EQ(0, ExpandItem(&model, &tree, root)) << PendingMessage();
    TTreeItem magazine = tree.GetChildItem(root);
    // The static node is the first child, so the magazine has to be searched for by its text.
    while (magazine && ((ivfakes::TRecordingTree::TItem*)magazine)->text != "Magazine 1")
      magazine = tree.GetNextItem(magazine);
    ASSERT_NE(nullptr, magazine);
    ASSERT_EQ(0, ExpandItem(&model, &tree, magazine)) << PendingMessage();
    tree.DeleteChildren(root);
    ClearModel(&model);
    // Checked in each round, so an ODBC object left open shows up in the round that left it and
    // not only in the totals.
    EXPECT_EQ(1, OdbcLiveObjects()) << "only the test's connection";
  }
  // The counts must be equal: five rounds add up even a small leak, and a count below the baseline
  // fails too.
  EXPECT_EQ(handles, OpenHandleCount());
  EXPECT_EQ(blocks, LiveBlockCount());
}

}  // namespace
