// The node update's sequence against the emulator and the SQLite data
// source: the steps counted in UpdState (skipped classes, a failing step
// answered "Continue?" either way), the times written, and the update if
// changed with nothing changed.
#include "ivnode.h"
#include "ivupdatefixture.h"
#include "pxtest_answer.h"

namespace {

// Adds to the update fixture a Nodes table with one node, 77, and rules for its magazines, so the
// tests can call UpdateNode directly without identifying the node first.
class NodeTest : public UpdateTest {
 public:
  void SetUp() override {
    UpdateTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Sql("create table Nodes (NodeId integer, SiteName varchar(31), NodeName varchar(31), NodeFunc varchar(31), "
        "LastQ880 timestamp, LastCP timestamp, LastUpd timestamp, UpdState integer)");
    // 99 is a state no test expects, so a state found later must have been written by the update.
    Sql("insert into Nodes (NodeId, UpdState) values (77, 99)");
    Sql("create table Mags (NodeId integer, MagNo varchar(15), MagType varchar(15), State smallint, Added timestamp, "
        "Changed timestamp, Removed timestamp)");
    MagazineRules(this);
    record.NodeId = 77;
    // 3600000 milliseconds are one hour, so this is 01:00 on 26 December 2026. The tests look for
    // that year in the stored LastUpd.
    record.LastUpd = {3600000u, 26, 12, 2026};
    record.LastQ880 = {0, 1, 1, 1991};
    record.LastCP = {0, 1, 1, 1991};
  }
  // The columns come joined by "|". The tests ask for the state at position 0, so "4|" cannot
  // match inside 14, and a missing row gives an empty text that fails them.
  std::string Node() {
    std::vector<std::string> rows = Rows("select UpdState, LastUpd from Nodes where NodeId=77", "N4;D8");
    return rows.empty() ? "" : rows[0];
  }
  NodeUpdateRecord record;
};

TEST_F(NodeTest, AFullUpdateCountsTheStepsNotCompleted) {
  Connect({Magazines({{"M1", "T1"}})});
  ASSERT_EQ(0, UpdateNode(dbs, db, &record)) << PendingMessage();
  // Magazines and the cabinets ran; four classes have no DbsTable.
  EXPECT_EQ(0u, Node().find("4|")) << Node();
  EXPECT_NE(std::string::npos, Node().find("2026")) << Node();
  EXPECT_EQ(1u, Rows(kMagRows, kMagColumns).size());
}

TEST_F(NodeTest, AFailingStepAsksWhetherToContinue) {
  Sql("update HvxConfig set zData='select nothing from NoSuchTable' where zLabel='Select'");
  Sql("delete from HvxConfig where zLabel='Select2'");
  // With Yes the failed magazine step counts together with the four classes without rules, which
  // makes 5. With No the update ends at once, all six steps count as missing, and the result is
  // negative.
  struct {
    int answer;
    bool fails;
    const char* state;
  } cases[] = {{IDYES, false, "5|"}, {IDNO, true, "6|"}};
  for (const auto& c : cases) {
    Connect({Magazines({{"M1", "T1"}})});
    SetAppTitle("IVK node test");
    // Has to exist before the update starts, because UpdateNode does not return until its question
    // is answered.
    DialogAnswerer boxes({{c.answer, "", {}, {}}}, IDCANCEL, "IVK node test", {nullptr, 60000});
    long result = UpdateNode(dbs, db, &record);
    EXPECT_EQ(c.fails, result < 0) << result;
    ASSERT_EQ(1u, boxes.Used());
    EXPECT_NE(std::string::npos, boxes.SeenBoxes()[0].text.find("Continue?")) << boxes.SeenBoxes()[0].text;
    EXPECT_EQ(0u, Node().find(c.state)) << Node();
  }
}

TEST_F(NodeTest, NothingChangedWritesOnlyTheTimes) {
  Connect({Magazines({{"M1", "T1"}})});
  // With nothing changed no step runs, yet the state becomes 0 and not the number of steps left
  // out.
  ASSERT_EQ(0, UpdateNodeIfChanged(dbs, db, &record, 0)) << PendingMessage();
  EXPECT_EQ(0u, Node().find("0|")) << Node();
  EXPECT_NE(std::string::npos, Node().find("2026")) << Node();
  EXPECT_TRUE(Rows(kMagRows, kMagColumns).empty());
  EXPECT_TRUE(emulator.Client(emulator.ClientCount()).commands.empty()) << "nothing is asked of the exchange";
}

}  // namespace

namespace {

TMmlDbTable Omsrnode(const std::vector<std::vector<std::string>>& rows) {
  return TextTable("OMSRNODE", {"LABEL", "DATA"}, rows);
}

// The results fit a sum kept to 23 bits and added to 1000000: 0x7FFFFF gives 1000000 + 8388607 =
// 9388607, and one more wraps round to 1000000.
TEST(NodeIdentity, ANewIdentityLiesInItsRange) {
  EXPECT_EQ(1000000u, NewNodeIdentity(0, 0));
  EXPECT_EQ(9388607u, NewNodeIdentity(0x7FFFFF, 0));
  EXPECT_EQ(1000000u, NewNodeIdentity(0x7FFFFF, 1));
}

TEST_F(NodeTest, ANewNodeIsGivenAnIdentityAndStoredNamesWin) {
  // NODEID is not a number; a one-character SITENAME is ignored.
  Connect({Omsrnode({{"NODEID", "X12"}, {"SITENAME", "S"}, {"NODENAME", "North"}, {"NODEFUNC", "Transit"}})});
  NodeUpdateRecord found;
  long result = IdentifyNode(terminal, dbs, db, true, &found);
  // Both low bits are set for this node. They are flags on a successful result, so callers must
  // not compare it with 0.
  ASSERT_EQ(3, result & 3) << PendingMessage();
  EXPECT_GE(found.NodeId, 1000000u);
  EXPECT_LE(found.NodeId, 9388607u);
  EXPECT_STREQ("", found.SiteName);
  EXPECT_STREQ("North", found.NodeName);
  std::string id = std::to_string(found.NodeId);
  EXPECT_EQ((std::vector<std::string>{id + "|-|North|Transit"}),
            Rows(("select NodeId, SiteName, NodeName, NodeFunc from Nodes where NodeId=" + id).c_str(),
                 "N4;A#31;A#31;A#31"));
  bool written = false;
  for (const std::string& c : emulator.Client(emulator.ClientCount()).commands)
    written = written || c == "dbtsc:tab=OMSRNODE,LABEL=\"NODEID\",DATA=\"" + id + "\";";
  EXPECT_TRUE(written) << "the identity goes into the exchange";
  // A stored site name wins over the exchange's.
  Sql("update Nodes set SiteName='Stored' where NodeId=" + id);
  Connect({Omsrnode({{"NODEID", id}, {"SITENAME", "Exchange"}, {"NODENAME", "North"}, {"NODEFUNC", "Transit"}})});
  NodeUpdateRecord again;
  result = IdentifyNode(terminal, dbs, db, true, &again);
  // Everything but the two flag bits must be clear, which also rules out a negative result.
  EXPECT_EQ(0, result & ~3L) << PendingMessage();
  EXPECT_EQ(found.NodeId, again.NodeId);
  EXPECT_STREQ("Stored", again.SiteName);
}

}  // namespace
