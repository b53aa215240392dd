// The board, CP board and magazine slot updates against the emulator's
// configured node and the SQLite data source: boards the exchange no
// longer reports marked removed with the time and restored when back, the
// placeholder magazine, a board without magazine in an update limited to
// boards, a stored board of state 10 left alone, slots inserted, changed
// and left as they are.
#include "ivupdatefixture.h"

namespace {

// One magazine of each kind, M1 and CM1, is stored before each test. Boards that name M9, CM2 or
// CM9 are thus the ones whose magazine is missing.
class BoardTest : public UpdateTest {
 public:
  void SetUp() override {
    UpdateTest::SetUp();
    // A skip or a fatal failure in the base SetUp returns only from that function. Without this
    // check the tables would be created on a fixture that is not ready.
    if (IsSkipped() || HasFatalFailure()) return;
    CreateHardwareTables(this);
    Sql("insert into Mags (NodeId, MagNo, MagType, State) values (77, 'M1', 'MT1', 0)");
    Sql("insert into CpMags (NodeId, MagNo, MagType, State) values (77, 'CM1', 'CT1', 0)");
  }
  // State and removed mark of each row, "|" between the values.
  std::vector<std::string> Marks(const char* sql) {
    std::vector<std::string> rows = Rows(sql, kBoardColumns);
    // The last column is "-" for a board in place and otherwise the time of removal, which changes
    // with each run. The text after the last "|" is therefore replaced by a fixed word, so that
    // whole rows can be compared.
    for (std::string& row : rows)
      if (row.back() != '-') row = row.substr(0, row.rfind('|')) + "|removed";
    return rows;
  }
};

TEST_F(BoardTest, BoardsKeepTheirHistoryAndAMissingMagazineGetsThePlaceholder) {
  BoardRules(this);
  TMmlNode node;
  node.boards = {NodeBoard("M1", "3", "LIC", "S1"), NodeBoard("M1", "4", "LIC", "S2"),
                 NodeBoard("M9", "1", "SWB", "S3")};
  ConnectNode(node);
  ASSERT_EQ(0, Run("UpdK880Boards", UpdateBoards, 10)) << PendingMessage();
  EXPECT_EQ((std::vector<std::string>{"M1|3|LIC|S1|0|-", "M1|4|LIC|S2|0|-", "?|1|SWB|S3|0|-"}), Marks(kBoardRows));
  EXPECT_EQ((std::vector<std::string>{"?|SWB|999|c"}),
            Rows("select MagNo, MagType, RowPos, Section from Mags where MagNo='?'", "A#15;A#15;N4;A#1"))
      << "the placeholder magazine of M9's board";
  // S1 is gone; S2 changed its type.
  node.boards = {NodeBoard("M1", "4", "LIC2", "S2"), NodeBoard("M9", "1", "SWB", "S3")};
  ConnectNode(node);
  ASSERT_EQ(0, Run("UpdK880Boards", UpdateBoards, 20)) << PendingMessage();
  // S1 keeps its row with state 2 and the mark. S2 is matched by its serial number, so the new
  // type LIC2 lands in the existing row and no fourth row appears.
  EXPECT_EQ((std::vector<std::string>{"M1|3|LIC|S1|2|removed", "M1|4|LIC2|S2|0|-", "?|1|SWB|S3|0|-"}),
            Marks(kBoardRows));
  // S1 is back: restored.
  node.boards.push_back(NodeBoard("M1", "3", "LIC", "S1"));
  ConnectNode(node);
  ASSERT_EQ(0, Run("UpdK880Boards", UpdateBoards, 30)) << PendingMessage();
  // The returned S1 takes its old row again, with state 0 and the mark cleared, so the history
  // stays at three rows.
  EXPECT_EQ((std::vector<std::string>{"M1|3|LIC|S1|0|-", "M1|4|LIC2|S2|0|-", "?|1|SWB|S3|0|-"}), Marks(kBoardRows));
  EXPECT_EQ(1u, Rows("select MagNo from Mags where MagNo='?'", "A#15").size()) << "a second placeholder is refused by the key, and the refusal ignored";
}

TEST_F(BoardTest, ABoardWithoutMagazineEndsAnUpdateLimitedToBoards) {
  BoardRules(this);
  CpBoardRules(this);
  struct {
    const char* cls;
    long (*update)(const TUpdateInputs&);
    TMmlNode node;
    const char* text;
  } cases[] = {{"UpdK880Boards", UpdateBoards, {}, "KDX880 Board with no Magazine!\nAll tables must be updated."},
               {"UpdK880CPBoards", UpdateCpBoards, {}, "Board with no magazine!\nAll tables must be updated."}};
  // Each node reports one board whose magazine is not stored, so both updates meet the same
  // situation in their own tables.
  cases[0].node.boards = {NodeBoard("M9", "1", "SWB", "S3")};
  cases[1].node.cpBoards = {NodeBoard("CM9", "1", "CPU", "P9")};
  for (auto& c : cases) {
    ConnectNode(c.node);
    // Clearing the text first makes sure that the message found below belongs to this case and not
    // to the one before.
    SetErrorText(nullptr);
    EXPECT_EQ(kUpdateBoardWithoutMagazine, Run(c.cls, c.update, 10, true)) << c.cls;
    EXPECT_NE(std::string::npos, std::string(PendingMessage()).find(c.text)) << PendingMessage();
  }
  EXPECT_TRUE(Rows(kBoardRows, kBoardColumns).empty());
  EXPECT_TRUE(Rows(kCpBoardRows, kBoardColumns).empty());
  // The two rows are M1 and CM1 from SetUp. "union all" keeps equal rows apart, so a placeholder
  // added to both tables would count twice.
  EXPECT_EQ(2u, Rows("select MagNo from Mags union all select MagNo from CpMags", "A#15").size())
      << "no placeholder magazine";
}

TEST_F(BoardTest, CpBoardsKeepTheirHistoryAndAStoredBoardOfState10IsLeftAlone) {
  CpBoardRules(this);
  TMmlNode node;
  node.cpBoards = {NodeBoard("CM1", "1", "CPU", "P1"), NodeBoard("CM2", "2", "MEM", "P2")};
  ConnectNode(node);
  ASSERT_EQ(0, Run("UpdK880CPBoards", UpdateCpBoards, 10)) << PendingMessage();
  EXPECT_EQ((std::vector<std::string>{"CM1|1|CPU|P1|0|-", "CM2|2|MEM|P2|0|-"}), Marks(kCpBoardRows));
  // An unknown magazine is handled differently from the plain boards: CM2 gets a row under its own
  // number and not under "?".
  EXPECT_EQ((std::vector<std::string>{"CM1", "CM2"}), Rows("select MagNo from CpMags order by MagNo", "A#15"))
      << "CM2 was inserted under its own key";
  // P1 is gone; P2 is held at state 10 by the operator.
  Sql("update CpBoards set State=10 where SerialNo='P2'");
  // The node now reports P2 with type MEM9 and leaves P1 out. One run has to mark P1 as removed
  // and still leave P2 at MEM and state 10.
  node.cpBoards = {NodeBoard("CM2", "2", "MEM9", "P2")};
  ConnectNode(node);
  ASSERT_EQ(0, Run("UpdK880CPBoards", UpdateCpBoards, 20)) << PendingMessage();
  EXPECT_EQ((std::vector<std::string>{"CM1|1|CPU|P1|2|removed", "CM2|2|MEM|P2|10|-"}), Marks(kCpBoardRows));
  // P1 is back.
  Sql("update CpBoards set State=0 where SerialNo='P2'");
  // P2 was set back to state 0 by hand and is reported with its stored type again, so the return
  // of P1 is the one change this run has to make.
  node.cpBoards = {NodeBoard("CM1", "1", "CPU", "P1"), NodeBoard("CM2", "2", "MEM", "P2")};
  ConnectNode(node);
  ASSERT_EQ(0, Run("UpdK880CPBoards", UpdateCpBoards, 30)) << PendingMessage();
  EXPECT_EQ((std::vector<std::string>{"CM1|1|CPU|P1|0|-", "CM2|2|MEM|P2|0|-"}), Marks(kCpBoardRows));
}

TEST_F(BoardTest, SlotsAreInsertedChangedAndLeftAsTheyAre) {
  SlotRules(this);
  TMmlNode node;
  node.slots = {{"MT1", "1", "LINE"}, {"MT1", "2", "LINE"}};
  ConnectNode(node);
  ASSERT_EQ(0, Run("UpdK880MagSlots", UpdateMagazineSlots, 10)) << PendingMessage();
  const char* rows = "select MagType, Slot, SlotType from MagSlots order by Slot, MagType";
  EXPECT_EQ((std::vector<std::string>{"MT1|1|LINE", "MT1|2|LINE"}), Rows(rows, "A#15;A#15;A#15"));
  // Only a changed slot is written: a trigger counts the updates.
  Sql("create table SlotWrites (n integer)");
  // The trigger is created after the first run and fires on updates alone, so inserted slots do
  // not add to the count.
  Sql("create trigger SlotWritten after update on MagSlots begin insert into SlotWrites values (1); end");
  node.slots = {{"MT1", "1", "LINE"}, {"MT1", "2", "TRUNK"}, {"MT2", "1", "PCM"}};
  ConnectNode(node);
  ASSERT_EQ(0, Run("UpdK880MagSlots", UpdateMagazineSlots, 20)) << PendingMessage();
  // Magazine type and slot together identify a row: slot 1 of MT2 is added beside slot 1 of MT1.
  // The rows are sorted by slot first, which puts MT2's between the two of MT1.
  EXPECT_EQ((std::vector<std::string>{"MT1|1|LINE", "MT2|1|PCM", "MT1|2|TRUNK"}), Rows(rows, "A#15;A#15;A#15"));
  // Of the three slots reported, MT1's first is unchanged, its second goes from LINE to TRUNK, and
  // MT2's is inserted. That makes one update.
  EXPECT_EQ(1u, Rows("select n from SlotWrites", "N4").size());
  ConnectNode(node);
  ASSERT_EQ(0, Run("UpdK880MagSlots", UpdateMagazineSlots, 30)) << PendingMessage();
  // The counting table is not emptied between the runs, so a count that is still 1 means that the
  // third run updated no row.
  EXPECT_EQ(1u, Rows("select n from SlotWrites", "N4").size()) << "nothing changed, nothing written";
}

}  // namespace
