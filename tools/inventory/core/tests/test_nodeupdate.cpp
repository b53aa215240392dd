// Identification and full updates of the emulator's configured node on the
// SQLite data source, with rules for all six classes: every table checked
// with bare queries; the exchange clock and its 1995 answer; a refused
// EXHWC asking "Continue?"; a break while a step runs and a line dropped
// in the middle, both counted in UpdState with the steps already written
// kept; the Sarnex 40 adjunct processor's boards; and the document's "Full
// update" command with the channel picked in the selection sheet.
#include <windows.h>

#include <commctrl.h>

#include "ivframe.h"
#include "ivnode.h"
#include "ivres.h"
#include "ivupdatefixture.h"
#include "pxtest_answer.h"
#include "pxtest_dir.h"

namespace {

// Given both to SetAppTitle and to the dialog answerers, so the two have to stay the same.
const char kTitle[] = "IVK node update test";

// Holds one complete node with known contents, which the tests alter before they connect. The
// expected counts below follow from it: two magazines, one CP magazine, three boards, one CP board
// and three slots.
class NodeUpdateTest : public UpdateTest {
 public:
  void SetUp() override {
    UpdateTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    SetAppTitle(kTitle);
    Sql("create table Nodes (NodeId integer, SiteName varchar(31), NodeName varchar(31), NodeFunc varchar(31), "
        "LastQ880 timestamp, LastCP timestamp, LastUpd timestamp, UpdState integer)");
    Sql("create table Cabs (NodeId integer, Cab varchar(2), Side varchar(1))");
    CreateHardwareTables(this);
    MagazineRules(this);
    BoardRules(this);
    // The magazine rules serve a second time for the CP magazines, with their own rule name,
    // exchange table and database table.
    MagazineRules(this, "UpdK880CPMags", "CPMAGAZINES", "CpMags");
    CpBoardRules(this);
    SlotRules(this);
    // The cabinet of a magazine is its number's first two characters.
    CabinetRules(this, "Mags;CpMags", "select substr(MagNo,1,2), 'a' from %s where NodeId=? and State=0");
    // Year, month and day with two digits each, then the time: 20 November 2026, 10:15:00.
    node.clockDate = "261120";
    node.clockTime = "101500";
    // The NODEID is a plain number, so the node keeps it and is found under 2345678 in all the
    // tests.
    node.omsrnode = {{"NODEID", "2345678"}, {"SITENAME", "Harbour"}, {"NODENAME", "North"}, {"NODEFUNC", "Transit"},
                     {"DATEQ880", "261101"}, {"TIMEQ880", "080000"}, {"DATECP", "261102"}, {"TIMECP", "090000"}};
    node.magazines = {{"M1", "MT1", "C1", "a"}, {"M2", "MT2", "C1", "b"}};
    node.cpMagazines = {{"CM1", "CT1", "C2", "a"}};
    node.boards = {NodeBoard("M1", "1", "LIC", "S1"), NodeBoard("M1", "2", "LIC", "S2"),
                   NodeBoard("M2", "1", "SWB", "S3")};
    node.cpBoards = {NodeBoard("CM1", "1", "CPU", "P1")};
    node.slots = {{"MT1", "1", "LINE"}, {"MT1", "2", "LINE"}, {"MT2", "1", "SWITCH"}};
  }
  // Identification, then the full update: its result.
  long Update(NodeUpdateRecord* record) {
    // Identification can succeed with a result above 0, so only a negative one ends here.
    // UpdateNode needs the identity and the times that it puts into the record.
    long identified = IdentifyNode(terminal, dbs, db, true, record);
    if (identified < 0) return identified;
    return UpdateNode(dbs, db, record);
  }
  std::string Node() {
    std::vector<std::string> rows =
        Rows("select UpdState, LastUpd, SiteName, NodeName, NodeFunc from Nodes where NodeId=2345678",
             "N4;D8;A#31;A#31;A#31");
    return rows.empty() ? "" : rows[0];
  }
  // Returns 0 also when the query gives no row at all, so a count of 0 alone does not prove that
  // the table exists.
  size_t Count(const char* table) {
    std::vector<std::string> rows = Rows(("select count(*) from " + std::string(table)).c_str(), "N4");
    return rows.empty() ? 0 : (size_t)atoi(rows[0].c_str());
  }
  TMmlNode node;
};

TEST_F(NodeUpdateTest, AFullUpdateFillsEveryTableAndLeavesNoStepMissing) {
  ConnectNode(node);
  NodeUpdateRecord record;
  ASSERT_EQ(0, Update(&record)) << PendingMessage();
  EXPECT_EQ(2345678u, record.NodeId);
  EXPECT_EQ(2026, record.LastUpd.year);
  EXPECT_EQ(11, record.LastUpd.month);
  EXPECT_EQ(20, record.LastUpd.day);
  // 10 hours and 15 minutes are 615 minutes, or 36900000 milliseconds since midnight.
  EXPECT_EQ((10 * 60 + 15) * 60000u, record.LastUpd.milliseconds) << "the exchange's clock";
  EXPECT_EQ(0u, Node().find("0|")) << Node();
  EXPECT_NE(std::string::npos, Node().find("|Harbour|North|Transit")) << Node();
  EXPECT_EQ((std::vector<std::string>{"M1|MT1|0", "M2|MT2|0"}),
            Rows("select MagNo, MagType, State from Mags order by MagNo", "A#15;A#15;N1"));
  EXPECT_EQ((std::vector<std::string>{"CM1|CT1|0"}),
            Rows("select MagNo, MagType, State from CpMags order by MagNo", "A#15;A#15;N1"));
  EXPECT_EQ((std::vector<std::string>{"M1|1|LIC|S1|0|-", "M1|2|LIC|S2|0|-", "M2|1|SWB|S3|0|-"}),
            Rows(kBoardRows, kBoardColumns));
  EXPECT_EQ((std::vector<std::string>{"CM1|1|CPU|P1|0|-"}), Rows(kCpBoardRows, kBoardColumns));
  EXPECT_EQ(3u, Count("MagSlots"));
  EXPECT_EQ((std::vector<std::string>{"CM|a", "M1|a", "M2|a"}), Rows("select Cab, Side from Cabs order by Cab", "A#2;A#1"));
}

TEST_F(NodeUpdateTest, AClockAnswerFrom1995GivesThePcsTime) {
  // The last day of 1995 still counts as a clock that was never set, and so does a date in 1992.
  // Only the third case, 5 January 2026, is taken from the exchange.
  struct {
    const char* date;
    bool exchanges;
  } cases[] = {{"951231", false}, {"920101", false}, {"260105", true}};
  for (const auto& c : cases) {
    node.clockDate = c.date;
    ConnectNode(node);
    SYSTEMTIME before;
    // Taken before the identification, which reads the clock a little later. Only the year and
    // month are compared for that reason.
    GetLocalTime(&before);
    NodeUpdateRecord record;
    ASSERT_LE(0, IdentifyNode(terminal, dbs, db, false, &record)) << PendingMessage();
    if (c.exchanges) {
      EXPECT_EQ(2026, record.LastUpd.year) << c.date;
      EXPECT_EQ(5, record.LastUpd.day) << c.date;
    } else {
      EXPECT_EQ(before.wYear, record.LastUpd.year) << c.date;
      EXPECT_EQ(before.wMonth, record.LastUpd.month) << c.date;
    }
  }
}

TEST_F(NodeUpdateTest, ARefusedExhwcAsksWhetherToContinue) {
  // The No case has to come first: it expects an empty Nodes table, and the Yes case goes on to
  // identify the node.
  struct {
    int answer;
    bool identified;
  } cases[] = {{IDNO, false}, {IDYES, true}};
  for (const auto& c : cases) {
    TMmlEmulatorOptions options = DbTableExchange({});
    options.ioGroup.refusedVerbs = {"EXHWC"};
    ConnectNode(node, options);
    DialogAnswerer boxes({{c.answer, "", {}, {}}}, IDCANCEL, kTitle, {nullptr, 60000});
    NodeUpdateRecord record;
    long result = IdentifyNode(terminal, dbs, db, true, &record);
    ASSERT_EQ(1u, boxes.Used());
    EXPECT_NE(std::string::npos, boxes.SeenBoxes()[0].text.find("Continue?")) << boxes.SeenBoxes()[0].text;
    if (c.identified) {
      EXPECT_LE(0, result) << PendingMessage();
      EXPECT_EQ(2345678u, record.NodeId);
    } else {
      // Answering No is reported as a cancellation, not as the exchange's refusal.
      EXPECT_EQ(kIvCancelled, result);
      EXPECT_EQ(0u, Count("Nodes")) << "no node recorded";
    }
  }
}

// The break the operator asks for once the emulator got this command.
TMmlEmulator* g_watched = nullptr;
// A timer procedure gets no argument of the caller's, so the emulator to watch and the command to
// wait for are passed in globals.
const char* g_breakAt = nullptr;
// Runs on the test's own thread whenever messages are dispatched there, which is how it gets its
// turn while UpdateNode is still at work. Clients are numbered from 1, and all are searched
// because the command may come on any connection.
void CALLBACK BreakWhenAsked(HWND, UINT, UINT_PTR timer, DWORD) {
  for (int n = 1; g_watched && n <= g_watched->ClientCount(); ++n)
    for (const std::string& command : g_watched->Client(n).commands)
      if (command.find(g_breakAt) != std::string::npos) {
        // Stopped first, so that the break is requested once and not again on every later tick.
        KillTimer(nullptr, timer);
        RequestBreak();
        return;
      }
}

TEST_F(NodeUpdateTest, ABreakDuringAStepEndsTheUpdateAfterIt) {
  TMmlEmulatorOptions options = DbTableExchange({});
  // The table prints take long enough for the break to come inside.
  options.ioGroup.slowVerb = "DBTSP";
  // With a tick every 20 milliseconds, a delay of 300 leaves room for about 15 looks while one
  // print is running.
  options.ioGroup.slowMs = 300;
  ConnectNode(node, options);
  NodeUpdateRecord record;
  ASSERT_LE(0, IdentifyNode(terminal, dbs, db, true, &record)) << PendingMessage();
  g_watched = &emulator;
  g_breakAt = "DBTSP:TAB=BOARDS";
  // Started only after the identification, so the break cannot fall into that part.
  UINT_PTR timer = SetTimer(nullptr, 0, 20, BreakWhenAsked);
  long result = UpdateNode(dbs, db, &record);
  // Needed for the case that the command never came. If the procedure has already stopped the
  // timer, this call changes nothing.
  KillTimer(nullptr, timer);
  g_watched = nullptr;
  EXPECT_EQ(kIvCancelled, result);
  // The request is global and would otherwise still stand when the next test runs its update.
  ClearBreak();
  // The magazines completed; the boards' step ran to its end and counts
  // as missing with the four after it.
  EXPECT_EQ(0u, Node().find("5|")) << Node();
  EXPECT_EQ(3u, Count("Boards")) << "the step ends before the break is taken";
  EXPECT_EQ(0u, Count("CpBoards"));
  EXPECT_EQ(0u, Count("MagSlots"));
}

TEST_F(NodeUpdateTest, ALineDroppedInTheMiddleKeepsTheStepsWritten) {
  node.dropAtTable = "CPBOARDS";
  ConnectNode(node);
  // No ends the update at the failed step, so the slots and cabinets are not tried on the dead
  // line.
  DialogAnswerer boxes({{IDNO, "", {}, {}}}, IDNO, kTitle, {nullptr, 60000});
  NodeUpdateRecord record;
  long result = Update(&record);
  // The zero comes first, so this asks for a negative result.
  EXPECT_GT(0, result);
  ASSERT_EQ(1u, boxes.Used());
  EXPECT_NE(std::string::npos, boxes.SeenBoxes()[0].text.find("Continue?")) << boxes.SeenBoxes()[0].text;
  // Magazines, boards and CP magazines are in; three steps are missing.
  EXPECT_EQ(0u, Node().find("3|")) << Node();
  EXPECT_EQ(2u, Count("Mags"));
  EXPECT_EQ(3u, Count("Boards"));
  EXPECT_EQ(1u, Count("CpMags"));
  EXPECT_EQ(0u, Count("CpBoards"));
}

// The fields follow the columns of Sarnex40Boards after NodeId: 0 to 2 are product, date and
// serial number, 5 is Posx and 7 is Pcibnr. Fields not set here keep their defaults.
TMmlAdjunctBoard AdjunctBoard(const char* product, const char* date, const char* serial) {
  TMmlAdjunctBoard board;
  board.fields[0] = product;
  board.fields[1] = date;
  board.fields[2] = serial;
  board.fields[5] = "1";
  board.fields[7] = "7";
  return board;
}

TEST_F(NodeUpdateTest, Sarnex40BoardsNotReportedAreMarkedRemoved) {
  Sql("create table IsSarnex40 (NodeId integer)");
  Sql("create table Sarnex40Boards (NodeId integer, ProductName varchar(50), MaDate timestamp, SerialNo varchar(50), "
      "Boardrev varchar(50), Pcbrev varchar(50), Posx varchar(50), Posy varchar(50), Pcibnr varchar(50), "
      "Pcidnr varchar(50), Pcifnr varchar(50), SarnexPosx varchar(50), SarnexPosy varchar(50), Removed smallint)");
  const char* rows = "select SerialNo, ProductName, MaDate, Posx, Pcibnr, SarnexPosx, SarnexPosy, Removed "
                     "from Sarnex40Boards order by SerialNo";
  const char* columns = "A#50;A#50;D8;A#50;A#50;A#50;A#50;N1";
  // The second date has the letter O where a zero belongs. The board must still be stored, only
  // without a date.
  node.adjunctBoards = {AdjunctBoard("CPU-A", "20190705", "B1"), AdjunctBoard("IO-B", "2019O705", "B2")};
  // Kept as text, so the leading zero of "03" has to survive into SarnexPosx.
  node.adjunctX = "03";
  node.adjunctY = "12";
  ConnectNode(node, Sarnex40Exchange(), kTargetSarnex40);
  NodeUpdateRecord record;
  // The adjunct boards are stored during the identification itself; no UpdateNode follows in this
  // test.
  ASSERT_LE(0, IdentifyNode(terminal, dbs, db, false, &record)) << PendingMessage();
  std::vector<std::string> boards = Rows(rows, columns);
  ASSERT_EQ(2u, boards.size());
  EXPECT_EQ(0u, boards[0].find("B1|CPU-A|2019-07-05")) << boards[0];
  EXPECT_NE(std::string::npos, boards[0].find("|1|7|03|12|-")) << boards[0];
  EXPECT_EQ("B2|IO-B|-|1|7|03|12|-", boards[1]) << "a date not made of digits is a null date";
  EXPECT_EQ((std::vector<std::string>{"2345678"}), Rows("select NodeId from IsSarnex40", "N4"));
  // B2 is no longer reported.
  node.adjunctBoards = {AdjunctBoard("CPU-A", "20190705", "B1")};
  // The emulator gets the node when it is connected, so the shorter board list needs a new
  // connection.
  ConnectNode(node, Sarnex40Exchange(), kTargetSarnex40);
  ASSERT_LE(0, IdentifyNode(terminal, dbs, db, false, &record)) << PendingMessage();
  boards = Rows(rows, columns);
  ASSERT_EQ(2u, boards.size());
  // The last column is Removed: still null for the board reported again, and 1 for B2 below, whose
  // row is kept with its other values.
  EXPECT_EQ('-', boards[0].back()) << boards[0];
  EXPECT_EQ("B2|IO-B|-|1|7|03|12|1", boards[1]);
  EXPECT_EQ(1u, Count("IsSarnex40")) << "recorded once";
}

// The operator's pick in the channel selection sheet: the channel of this
// name in the local list, then Open.
const char* g_pick = nullptr;
// Tells a sheet that never showed the channel apart from an update that failed after the pick.
bool g_picked = false;

// The handle goes back through the argument, and FALSE ends the enumeration at the first match. A
// hidden window is passed over, as the sheet may exist before it can be used.
BOOL CALLBACK FindSheet(HWND window, LPARAM found) {
  char text[512] = "";
  GetWindowTextA(window, text, sizeof text);
  if (IsWindowVisible(window) && strstr(text, "Roredi Dizoder")) {
    *(HWND*)found = window;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK FindList(HWND child, LPARAM found) {
  if (GetDlgCtrlID(child) == 317) {
    *(HWND*)found = child;
    return FALSE;
  }
  return TRUE;
}

// Called every 50 milliseconds until the sheet, its list and the wanted row are all there. Until
// then it returns with the timer still running, so the sheet may fill its list at its own pace.
void CALLBACK PickChannel(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND sheet = nullptr, list = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindSheet, (LPARAM)&sheet);
  if (sheet) EnumChildWindows(sheet, FindList, (LPARAM)&list);
  // Covers both a sheet that is not open yet and one whose list has not been created.
  if (!list) return;
  int rows = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
  for (int i = 0; i < rows; ++i) {
    char text[256] = "";
    LVITEMA item = {};
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMTEXTA, i, (LPARAM)&item);
    if (strcmp(text, g_pick) != 0) continue;
    // Stopped before the selection is made, so that no second tick picks again while the sheet is
    // closing.
    KillTimer(nullptr, timer);
    LVITEMA state = {};
    // The control changes only the bits named in the mask, so both have to appear here and in the
    // state.
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, i, (LPARAM)&state);
    g_picked = true;
    // Posted, not sent: the sheet handles it after this procedure has returned, so it does not
    // close in the middle of the callback.
    PostMessageA(sheet, WM_COMMAND, IDOK, 0);
    return;
  }
}

// The user's channel directory holding the emulator's channel, for as long
// as no other program of the prefix changes it; the operator's pick armed.
class TChannelChoice {
 public:
  TChannelChoice(const std::string& folder, int port) : lock("pxtest-nc-registry") {
    // Taken before the registry is touched, because the setting belongs to the user and is shared
    // by every program running the tests.
    lock.Require();
    RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Norvalis\\Orvel Kit\\ChnFiles", 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, &settings, nullptr);
    DWORD size = sizeof old;
    // A null name means the key's default value. Whether there was one is remembered, so that the
    // destructor can either restore it or delete the test's own.
    had = RegQueryValueExA(settings, nullptr, nullptr, nullptr, (BYTE*)old, &size) == ERROR_SUCCESS;
    // The size of a REG_SZ value includes the closing zero, hence the 1 added.
    RegSetValueExA(settings, nullptr, 0, REG_SZ, (const BYTE*)folder.c_str(), (DWORD)folder.size() + 1);
    written = WriteMmlChannelFile(folder + "\\nodeupdate.chn", "NODE UPDATE EXCHANGE", port, 0, kTargetRavix11);
    g_pick = "NODE UPDATE EXCHANGE";
    g_picked = false;
    // Started last, when the channel file is written and the name to look for is set.
    timer = SetTimer(nullptr, 0, 50, PickChannel);
  }
  ~TChannelChoice() {
    KillTimer(nullptr, timer);
    if (had) RegSetValueExA(settings, nullptr, 0, REG_SZ, (const BYTE*)old, (DWORD)strlen(old) + 1);
    else RegDeleteValueA(settings, nullptr);
    RegCloseKey(settings);
  }
  bool written = false;

 private:
  // Declared first, so it is destroyed last: the lock is released only after the destructor's body
  // has put the old setting back.
  TTestLock lock;
  HKEY settings = nullptr;
  char old[MAX_PATH] = "";
  bool had = false;
  UINT_PTR timer = 0;
};

// The document over the test's database with the program's node update.
struct TUpdatingDocument {
  explicit TUpdatingDocument(ISqlDb* db) {
    doc.m_model.db = db;
    // The document's model gets a reference of its own, which the destructor gives back. The
    // fixture's reference is not touched.
    db->AddRef();
    doc.SetNodeUpdate(ExchangeNodeUpdate());
  }
  ~TUpdatingDocument() {
    doc.m_model.db->Release();
    // Cleared after the release, so that the document is destroyed without a pointer to the source
    // it no longer holds.
    doc.m_model.db = nullptr;
  }
  CInvtrakDoc doc;
};

TEST_F(NodeUpdateTest, TheDocumentsFullUpdateRunsOnTheChannelPicked) {
  // The document opens its own connection through the channel, so the fixture's is closed first.
  Disconnect();
  TMmlEmulatorOptions options = DbTableExchange({});
  // ConnectNode is not used here, so the node has to be switched on and put into the options by
  // hand before they go to the emulator.
  node.on = true;
  options.ioGroup.node = node;
  emulator.SetOptions(options);
  {
    // The inner block ends before the database is checked. The document is destroyed first and
    // then the channel choice, which restores the user's setting even if an assertion leaves the
    // test early.
    TChannelChoice choice(folder, port);
    ASSERT_TRUE(choice.written);
    TUpdatingDocument document(db);
    DialogAnswerer boxes({{IDOK, "", {}, {}}}, IDCANCEL, kTitle, {nullptr, 600000});
    // The command runs the whole update before it returns: the timer picks the channel meanwhile,
    // and the answerer closes the final message.
    document.doc.OnCmdMsg(ID_FULL_UPDATE, 0, nullptr);
    EXPECT_TRUE(g_picked) << "the selection sheet never listed the channel";
    ASSERT_EQ(1u, boxes.Used()) << PendingMessage();
    EXPECT_EQ(0u, boxes.SeenBoxes()[0].text.find("Node has been updated!")) << boxes.SeenBoxes()[0].text;
    EXPECT_NE(std::string::npos, boxes.SeenBoxes()[0].text.find("Node id: 2345678")) << boxes.SeenBoxes()[0].text;
  }
  EXPECT_EQ(0u, Node().find("0|")) << Node();
  EXPECT_EQ(3u, Count("Boards"));
  EXPECT_EQ(1u, Count("CpBoards"));
  EXPECT_EQ(3u, Count("MagSlots"));
  EXPECT_EQ(3u, Count("Cabs"));
  // The console logged the exchange dialogue beside the program.
  std::string log = ReadFileBytes(std::string(GetProgramDirectory()) + "mml.log");
  EXPECT_NE(std::string::npos, log.find("DATE    TIME    ZONE")) << log.size();
}

// For scripts/invtrak-shots.sh: the console while the update runs (its
// table prints slowed) and the closing message, left until answered.
TEST_F(NodeUpdateTest, DISABLED_PicturesOfAnUpdate) {
  Disconnect();
  SetAppTitle("Obrelta");
  TMmlEmulatorOptions options = DbTableExchange({});
  options.ioGroup.slowVerb = "DBTSP";
  // Two seconds for each table print, long enough to take a picture of the console between them.
  options.ioGroup.slowMs = 2000;
  options.echo = true;
  node.on = true;
  options.ioGroup.node = node;
  emulator.SetOptions(options);
  TChannelChoice choice(folder, port);
  TUpdatingDocument document(db);
  // Returns only after somebody has answered the closing message. The channel is still picked by
  // the timer.
  document.doc.OnCmdMsg(ID_FULL_UPDATE, 0, nullptr);
  EXPECT_EQ(0u, Node().find("0|")) << Node();
}

}  // namespace
