// The channel's port operations and events without a window: the bench's
// channel over the scripted login engine and naming module, the channel's
// own link with the test target driver, and a port view and a host that
// record what is asked.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "channelports.h"
#include "enginebench.h"
#include "scriptedlogin.h"
#include "gatekeep.h"
#include "protocol.h"
#include "targetlib.h"
#include "trmflags.h"

namespace {

HCHANNEL const kChannel = (HCHANNEL)0x5250;

// Cuts the test program's own path at its last backslash and puts the file name in its place, so
// the driver is found wherever the tests are started from.
std::string BinFile(const char* file) {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  *strrchr(path, '\\') = 0;
  return std::string(path) + "\\" + file;
}

// How often the test driver made a target.
LONG DriverInits() {
  // GetModuleHandleA only finds a module that is already loaded, so asking does not itself load
  // the driver. -1 means that the module or its export is not there; callers compare two readings,
  // not one absolute count.
  typedef LONG(WINAPI * TCalls)(int);
  HMODULE module = GetModuleHandleA("apptrg_good.trg");
  TCalls calls = module ? (TCalls)GetProcAddress(module, "TestTrgCalls") : nullptr;
  return calls ? calls(5) : -1;
}

// The frame as the port operations see it, with recording parts.
class TPortHost : public TFakePartsHost {
 public:
  void RefreshCommandStates() override { ++commandRefreshes; }
  // The value is stored as int so that a recorded pair compares directly with a code and a PORT_
  // state.
  void NotifyPlugins(int code, unsigned value) override { notified.push_back({code, (int)value}); }
  int IsFrameVisible() override { return visible; }
  void StatusMessage(const char* text) override { status.push_back(text); }
  // Text and duration are joined into one string, so a row can expect "refused 5000".
  void TimedStatus(const char* text, int ms) override { timed.push_back(text + std::string(" ") + std::to_string(ms)); }
  void CloseFrame() override { ++frameCloses; }
  int IsClosing() override { return closing; }
  void ShowChannelState(int state) override { shown.push_back(state); }

  int visible = 1, closing = 0, frameCloses = 0, commandRefreshes = 0;
  std::vector<std::pair<int, int>> notified;
  std::vector<std::string> status, timed;
  std::vector<int> shown;
};

// Holds one channel's port operations with everything around them replaced or scripted. A test
// sets the answers in Login, view and host, calls ports, then compares the recorded calls with
// state, link and comm. Login and Nc outlive a single test, so SetUp and TearDown renew and
// restore them.
class PortOpsTest : public ::testing::Test {
 protected:
  // This reference to the driver is not released in the suite, so the DLL stays mapped when link
  // unloads its own, and the driver's call counter survives a reload.
  static void SetUpTestSuite() { ASSERT_TRUE(LoadLibraryA(BinFile("apptrg_good.trg").c_str())); }
  void SetUp() override {
    // Taken before Bind and the change to Nc.nc, so that TearDown puts back what was there before
    // the test.
    saved = Nc;
    Login = TScriptedLogin();
    Login.target = "apptrg_good.trg";
    Login.Bind();
    // The drivers are found beside the naming module: here the test.
    Nc.nc = GetModuleHandleA(nullptr);
    bench.openMode.openPort = 1;
    bench.openMode.showDiagnostics = 1;
    // Differs from ModeBuffered, the mode a successful close leaves, so a check of sendMode tells
    // an open from a close.
    bench.openMode.initialMode = TChannelState::ModeTty;
  }
  void TearDown() override {
    // The driver goes while the test's own binding is still in Nc; the old binding returns only
    // afterwards.
    link.Unload();
    Nc = saved;
  }
  // Takes a copy of the bench's parts and swaps in this fixture's port and host. It runs while the
  // members are being built, before ports exists, so it may take the address of ports but must not
  // use the object.
  TEngineParts Parts() {
    TEngineParts given = bench.engine.Parts();
    given.port = &ports;
    given.host = &host;
    return given;
  }
  // The port opened synchronously, what it asked forgotten.
  void OpenSync() {
    // A failed ASSERT leaves only this helper, not the calling test: the test then goes on with
    // the recordings not forgotten.
    ASSERT_EQ(1, ports.OpenPort("a", 0));
    ASSERT_EQ(TChannelComm::CommOpen, comm.CommState());
    Forget();
  }
  // Drops what was recorded but keeps the scripted answers. It does not itself reset host.timed,
  // host.frameCloses, view.texts, Login.finished or Login.aborts; the tables that compare those
  // reset them on their own.
  void Forget() {
    Login.calls.clear();
    Login.writes.clear();
    view.calls.clear();
    host.status.clear();
    host.shown.clear();
    host.notified.clear();
    bench.lines.local.clear();
    host.commandRefreshes = 0;
    host.ForgetPartCalls();
    bench.dlgView.portClosings = 0;
  }
  // The login engine's last error; none when the text is empty.
  void LastError(const std::string& text) {
    Login.errorText = text;
    Login.errorCode = text.empty() ? 0 : 5;
  }
  // Masks out the other state bits, such as CHS_CLOSE_FAILED, so that rows compare the open and
  // opening marks alone.
  unsigned PortFlags() const { return state.stateFlags & (CHS_PORT_OPEN | CHS_OPENING); }

  TNcBinding saved;
  // The 3 is the channel number that the expected texts carry, as in "Channel diagnostics #3".
  // Stays ahead of parts in the class, because Parts() reads bench.engine during construction.
  TEngineBench bench{3, std::string(), TEngineBench::StandInLines};
  TChannelState& state = bench.state;
  TRecordingPortView& view = bench.portView;
  TPortHost host;
  TEngineParts parts = Parts();
  // link and comm refer to each other, and link is built first: its constructor can keep the
  // reference to comm but must not use the object yet.
  TChannelLink link{kChannel, 3, comm};
  TChannelComm comm{kChannel, parts, link};
  TChannelPortOps ports{kChannel, parts, link, comm};
};

// ------------------------------------------------------------- opening

TEST_F(PortOpsTest, OpenTable) {
  // A refused open still leaves the interface started and the driver loaded, while a failed start
  // stops before either "open a" or the driver load. The asynchronous row returns 1 with the port
  // only at CHS_OPENING and PORT_CONNECTING; an event has to finish it. With CHS_OPENING set
  // beforehand, OpenPort returns 0 and touches nothing.
  const struct {
    const char* name;
    int start, async, open;
    unsigned flags;
    unsigned before;  // port flags set before
    int result, commState, portState;
    unsigned portFlags;
    std::vector<std::string> calls;
    int saved;  // the channel file written (no diagnostic flag left)
  } rows[] = {
      {"plain", 1, 0, 1, 0, 0, 1, TChannelComm::CommOpen, PORT_RELEASED, CHS_PORT_OPEN, {"start", "open a"}, 1},
      {"asynchronous", 1, 1, 1, TChannelPortOps::OpenAsync, 0, 1, TChannelComm::CommOpening, PORT_CONNECTING,
       CHS_OPENING, {"start", "async a"}, 1},
      {"refused", 1, 0, 0, 0, 0, 0, TChannelComm::CommStarted, PORT_CLOSED, 0, {"start", "open a"}, 0},
      {"no interface", 0, 0, 1, 0, 0, 0, TChannelComm::CommStopped, PORT_CLOSED, 0, {"start"}, 0},
      {"while opening", 1, 0, 1, 0, CHS_OPENING, 0, TChannelComm::CommStopped, PORT_CLOSED, CHS_OPENING, {}, 0},
  };
  for (const auto& row : rows) {
    // A new comm starts out stopped, so each row that gets as far as the interface records its own
    // "start". The link and the state flags are shared by the rows and are therefore reset by hand
    // below.
    TChannelComm fresh(kChannel, parts, link);
    TChannelPortOps ops(kChannel, parts, link, fresh);
    link.Unload();
    Login.startResult = row.start;
    Login.asyncResult = row.async;
    Login.openResult = row.open;
    state.stateFlags = row.before;
    Forget();
    EXPECT_EQ(row.result, ops.OpenPort("a", row.flags)) << row.name;
    EXPECT_EQ(row.commState, fresh.CommState()) << row.name;
    EXPECT_EQ(row.calls, Login.calls) << row.name;
    EXPECT_EQ(row.portFlags, PortFlags()) << row.name;
    if (row.before) {
      EXPECT_TRUE(view.calls.empty()) << row.name << ": nothing done";
      continue;
    }
    // The target driver is loaded when the interface started.
    EXPECT_EQ(row.start, link.IsLoaded()) << row.name;
    // The link's state and the one state shown must agree even when the open failed: the refused
    // row shows PORT_CLOSED once.
    EXPECT_EQ(row.portState, link.PortState()) << row.name;
    EXPECT_EQ((std::vector<int>{row.portState}), host.shown) << row.name << ": the state shown once";
    EXPECT_EQ(row.saved ? std::vector<unsigned>{2} : std::vector<unsigned>{}, Login.writes) << row.name;
    EXPECT_EQ(1, view.Count("title")) << row.name;
    EXPECT_LE(1, host.commandRefreshes) << row.name << ": the commands follow the open";
  }
}

TEST_F(PortOpsTest, AnOpenAfterTheLoginTellsTheAutomationClients) {
  // With the login already marked, OpenPort itself sends the message that otherwise comes from
  // LOGIN_STOP on a connected port.
  ports.SetLoggedIn(1);
  ASSERT_EQ(1, ports.OpenPort("a", 0));
  EXPECT_EQ(1, host.automation.Count("InitialisationComplete"));
}

// ------------------------------------------------------------- closing

TEST_F(PortOpsTest, CloseTable) {
  // A refused close keeps CHS_PORT_OPEN and adds CHS_CLOSE_FAILED. With CHS_CLOSE_WHEN_CLOSED set,
  // a successful close also ends the window: through the view's "close later" normally, or through
  // CloseFrame when the frame is itself closing, never both. The flag stays set after the close.
  const struct {
    const char* name;
    int closes;
    int titleSource;
    unsigned before;  // extra state flags
    int frameClosing;
    int result;
    unsigned after;  // state flags after
    int title, frameCloses, closeLater;
  } rows[] = {
      {"closed", 1, ChannelAppearanceSettings::TitleName, 0, 0, 1, 0, 0, 0, 0},
      {"configuration title", 1, ChannelAppearanceSettings::TitleConfiguration, 0, 0, 1, 0, 1, 0, 0},
      {"refused", 0, ChannelAppearanceSettings::TitleConfiguration, 0, 0, 0, CHS_PORT_OPEN | CHS_CLOSE_FAILED, 0,
       0, 0},
      {"window waits", 1, ChannelAppearanceSettings::TitleName, CHS_CLOSE_WHEN_CLOSED, 0, 1, CHS_CLOSE_WHEN_CLOSED,
       0, 0, 1},
      {"frame waits", 1, ChannelAppearanceSettings::TitleName, CHS_CLOSE_WHEN_CLOSED, 1, 1, CHS_CLOSE_WHEN_CLOSED,
       0, 1, 0},
  };
  for (const auto& row : rows) {
    OpenSync();
    Login.closeResult = row.closes;
    bench.appearance.titleSource = row.titleSource;
    state.stateFlags |= row.before;
    // Transaction, send mode and login all start from values that a close must change, so an
    // untouched one shows up in the checks.
    state.fTrm = TrmWaitPrmpt;
    state.sendMode = TChannelState::ModeTty;
    host.closing = row.frameClosing;
    host.frameCloses = 0;
    ports.SetLoggedIn(1);
    EXPECT_EQ(row.result, ports.ClosePort(0)) << row.name;
    EXPECT_EQ(std::vector<std::string>{"close"}, Login.calls) << row.name;
    EXPECT_EQ(1, bench.dlgView.portClosings) << row.name << ": the transmission is told first";
    EXPECT_EQ(row.after, state.stateFlags) << row.name;
    // The queue, the transaction and the login go whatever the answer.
    EXPECT_EQ(0u, state.fTrm) << row.name;
    EXPECT_EQ(0, ports.LoggedIn()) << row.name;
    // The wait cursor goes on and off before the title, mode or late close is recorded, and it is
    // taken off after a refusal too.
    ASSERT_GE(view.calls.size(), 2u) << row.name;
    EXPECT_EQ("wait on", view.calls[0]) << row.name;
    EXPECT_EQ("wait off", view.calls[1]) << row.name;
    EXPECT_EQ(row.title, view.Count("title")) << row.name;
    EXPECT_EQ(row.frameCloses, host.frameCloses) << row.name;
    EXPECT_EQ(row.closeLater, view.Count("close later")) << row.name;
    if (row.result) {
      EXPECT_EQ(TChannelState::ModeBuffered, state.sendMode) << row.name;
      EXPECT_EQ(1, view.Count("mode")) << row.name;
      EXPECT_EQ((std::vector<int>{PORT_CLOSED}), host.shown) << row.name;
      EXPECT_EQ(TChannelComm::CommStarted, comm.CommState()) << row.name;
    } else {
      EXPECT_EQ(TChannelState::ModeTty, state.sendMode) << row.name;
      EXPECT_TRUE(host.shown.empty()) << row.name;
      EXPECT_EQ(TChannelComm::CommOpen, comm.CommState()) << row.name;
      // The port is still open after the refusal. An ordinary second close, now accepted, lets the
      // next row's OpenSync start from a closed port.
      Login.closeResult = 1;
      ASSERT_EQ(1, ports.ClosePort(0));
    }
    // CHS_CLOSE_WHEN_CLOSED survives a close and would otherwise make the next row's close end the
    // window as well.
    state.stateFlags = 0;
  }
  // Nothing open: nothing to close.
  Forget();
  // Closing a closed port counts as success, which is why other tables can call ClosePort at the
  // top of each row without knowing how the last one ended.
  EXPECT_EQ(1, ports.ClosePort(0));
  EXPECT_TRUE(Login.calls.empty());
  EXPECT_TRUE(view.calls.empty());
}

// A failed close is tried again by force; a close asked for while one runs
// aborts the login that holds the port.
TEST_F(PortOpsTest, AFailedCloseAndTheSecondTry) {
  OpenSync();
  Login.closeResult = 0;
  // QueryEndPort answers 0 while the port cannot be closed and leaves CHS_CLOSE_WHEN_CLOSED
  // behind, so that a later successful close can finish the window's closing.
  EXPECT_EQ(0, ports.QueryEndPort());
  EXPECT_EQ(unsigned(CHS_PORT_OPEN | CHS_CLOSE_FAILED | CHS_CLOSE_WHEN_CLOSED), state.stateFlags);

  // Starts at -1, so that a callback that never ran is not mistaken for the refusal, which is 0.
  int inner = -1;
  // Runs inside the login engine's close, so this ClosePort call is nested in the outer one. It
  // must answer 0 and must not reach the engine with a close of its own.
  Login.duringClose = [&] { inner = ports.ClosePort(0); };
  Login.closeResult = 1;
  EXPECT_EQ(1, ports.ClosePort(1));
  EXPECT_EQ(0, inner) << "refused while the close runs";
  EXPECT_EQ(1, Login.aborts);
  // The first entry comes from QueryEndPort and the forced one from ClosePort(1); the nested call
  // adds no third.
  EXPECT_EQ((std::vector<std::string>{"close", "close forced"}), Login.calls);
  EXPECT_EQ(unsigned(CHS_CLOSE_WHEN_CLOSED), state.stateFlags);
  EXPECT_EQ(1, view.Count("close later")) << "the window waited for the port";

  // Login lives longer than this test and the lambda refers to the local variable inner, so the
  // callback must not be left behind.
  Login.duringClose = nullptr;
  EXPECT_EQ(1, ports.QueryEndPort()) << "closed already";
}

TEST_F(PortOpsTest, ANodeSwitchCloseKeepsTheQueueAndTheTransaction) {
  OpenSync();
  state.fTrm = TrmWaitPrmpt;
  ports.SetLoggedIn(1);
  EXPECT_EQ(1, ports.ClosePortForNodeSwitch(0));
  EXPECT_EQ(std::vector<std::string>{"close"}, Login.calls);
  EXPECT_EQ(0u, state.stateFlags);
  EXPECT_EQ((unsigned)TrmWaitPrmpt, state.fTrm);
  EXPECT_EQ(0, ports.LoggedIn());
  EXPECT_TRUE(view.calls.empty()) << "no wait cursor, mode or title";
  EXPECT_EQ((std::vector<int>{PORT_CLOSED}), host.shown);
  EXPECT_EQ(0, bench.dlgView.portClosings) << "the transmission is not told of a node switch";

  OpenSync();
  Login.closeResult = 0;
  EXPECT_EQ(0, ports.ClosePortForNodeSwitch(0));
  // A refusal leaves the same two flags as in ClosePort: the port still counts as open, with the
  // failure marked beside it.
  EXPECT_EQ(unsigned(CHS_PORT_OPEN | CHS_CLOSE_FAILED), state.stateFlags);
}

TEST_F(PortOpsTest, ConnectToAddressTable) {
  // An open port wins at once with 1 and no call. Pending diagnostics give 0 even though an
  // address is there. A null address opens only if the channel is set to open with its window, and
  // is recorded as "open -"; a given address, as "b" here, opens without that setting.
  const struct {
    const char* name;
    int open;     // the port is open already
    int pending;  // the diagnostics sent the operator to the properties
    const char* address;
    int openWithWindow;
    int result;
    std::vector<std::string> calls;
  } rows[] = {
      {"open already", 1, 0, "a", 1, 1, {}},
      {"diagnostics pending", 0, 1, "a", 1, 0, {}},
      {"no address, no opening with the window", 0, 0, nullptr, 0, 0, {}},
      {"no address", 0, 0, nullptr, 1, 1, {"open -"}},
      {"an address", 0, 0, "b", 0, 1, {"open b"}},
  };
  for (const auto& row : rows) {
    ASSERT_EQ(1, ports.ClosePort(0));
    if (row.open) OpenSync();
    if (row.pending) {
      // OK on the dialog of a failure sends the operator to the sheet.
      comm.AddDiagnostics(TChannelComm::DiagComm);
      // Communication diagnostics without an error text count as no failure, and the pending mark
      // would then not be set.
      LastError("refused");
      ASSERT_EQ(1, ports.ShowDiagnostics(0));
      LastError("");
    }
    ASSERT_EQ(row.pending, ports.DiagnosticsPending()) << row.name;
    bench.openMode.openPort = row.openWithWindow;
    Forget();
    // Started ahead of the call under test, so the expected calls hold only the opening and no
    // "start".
    comm.StartCommInterface();
    Login.calls.clear();
    EXPECT_EQ(row.result, ports.ConnectToAddress(row.address, 0)) << row.name;
    EXPECT_EQ(row.calls, Login.calls) << row.name;
    if (row.pending) {
      // Shown again without a failure, the pending mark goes.
      ports.ShowDiagnostics(0);
      EXPECT_EQ(0, ports.DiagnosticsPending());
    }
  }
}

// ------------------------------------------------------- node switching

TEST_F(PortOpsTest, NodeSwitchTable) {
  // Choice 1 is the active node, 2 is node A and 3 is node B. In the first row choice 2 becomes 3:
  // the open port is closed, "open -" follows, and both steps write a local line. With no B
  // address the choice stays at 2, but the result depends on the target: 0 for the two-node
  // element, 1 for a one-node target.
  const struct {
    const char* name;
    int recordSize;  // 0: no node record
    int selected;
    const char* nodeB;
    int targetIndex;  // 1: the two-node element
    int open;
    int to;
    int result, after;
    std::vector<std::string> local;
  } rows[] = {
      {"to B", 168, 2, "127.0.0.1", 1, 1, 3, 1, 3, {"## Disconnected from node A", "## Connecting to node B..."}},
      {"to B, port closed", 168, 2, "127.0.0.1", 1, 0, 3, 1, 3, {"## Connecting to node B..."}},
      {"to the active node", 168, 3, "127.0.0.1", 1, 1, 1, 1, 1,
       {"## Disconnected from node B", "## Connecting to active node..."}},
      {"there already", 168, 2, "127.0.0.1", 1, 1, 2, 1, 2, {}},
      {"no B address", 168, 2, "", 1, 1, 3, 0, 2, {}},
      {"no B address, one-node target", 168, 2, "", 0, 1, 3, 1, 2, {}},
      {"short record", 8, 2, "127.0.0.1", 1, 1, 3, 0, 2, {}},
      {"no node selected", 168, 0, "127.0.0.1", 1, 1, 3, 0, 0, {}},
  };
  for (const auto& row : rows) {
    ASSERT_EQ(1, ports.ClosePort(0));
    link.Unload();
    Login.targetIndex = row.targetIndex;
    Login.node = NodeSelectionRecord();
    // The size decides which fields count: with 8 the choice can be read but node B's address
    // cannot, although the text is filled in below.
    Login.node.size = row.recordSize;
    Login.node.choice = (DWORD)row.selected;
    strcpy(Login.node.NodeA, "127.0.0.1");
    strcpy(Login.node.NodeB, row.nodeB);
    if (row.open) {
      OpenSync();
    } else {
      // The closed-port row needs the interface and the driver ready, so that the switch has
      // nothing to do but open; a "start" in its calls would fail the row.
      ASSERT_EQ(1, comm.StartCommInterface());
      ASSERT_EQ(1, comm.LoadChannelTarget());
      Forget();
    }
    // Cleared after the opening, so a TrmWaitPrmpt found later can only come from the switch.
    state.fTrm = 0;
    EXPECT_EQ(row.result, ports.SwitchNodeConnection(row.to)) << row.name;
    EXPECT_EQ(row.after, (int)Login.node.choice) << row.name;
    EXPECT_EQ(row.local, bench.lines.local) << row.name;
    // The rows have local lines exactly where a switch takes place, so the calls, the transaction
    // and the title count are derived from them.
    int switched = !row.local.empty();
    std::vector<std::string> calls;
    if (switched && row.open) calls.push_back("close");
    if (switched) calls.push_back("open -");
    EXPECT_EQ(calls, Login.calls) << row.name;
    EXPECT_EQ(switched ? (unsigned)TrmWaitPrmpt : 0u, state.fTrm) << row.name << ": the new node's prompt awaited";
    if (switched) {
      EXPECT_EQ(TChannelComm::CommOpen, comm.CommState()) << row.name;
    }
    // With a node selected the title follows and the input pane has the keys.
    int selected = row.recordSize >= 8 && row.selected;
    // Going to B needs a full record and an address. The one-node row therefore comes out as 0
    // here although its result is 1: neither focus nor title moves.
    int possible = selected && !(row.to == 3 && (row.recordSize < 168 || !row.nodeB[0]));
    EXPECT_EQ(possible ? 1 : 0, view.Count("pane focus")) << row.name;
    // A switch that opens a port sets the title twice, once for the open and once for the node: 1
    // + 1 = 2. The "there already" row sets it once.
    EXPECT_EQ(possible ? 1 + switched : 0, view.Count("title")) << row.name;
  }
}

// ---------------------------------------------------------- diagnostics

TEST_F(PortOpsTest, DiagnoseTable) {
  // Communication is looked at first and counts only if the login engine has a text; otherwise the
  // target is checked. So both flags with an empty error give DiagTarget. "No errors found" and
  // the one write need flags of 0: a flag that leads to no failure gives 0 with an empty text and
  // no write.
  const struct {
    const char* name;
    unsigned flags;
    std::string error;   // the login engine's text
    std::string target;  // the target type selected
    int result;
    const char* text;
    unsigned saves;
  } rows[] = {
      {"none", 0, "", "apptrg_good.trg", 0, "No errors found", 1},
      {"communication", TChannelComm::DiagComm, "refused", "apptrg_good.trg", TChannelComm::DiagComm, "refused", 0},
      {"communication without a text", TChannelComm::DiagComm, "", "", 0, "", 0},
      {"communication, then target", TChannelComm::DiagComm | TChannelComm::DiagTarget, "", "",
       TChannelComm::DiagTarget, "No target type has been selected.", 0},
      {"target", TChannelComm::DiagTarget, "refused", "", TChannelComm::DiagTarget,
       "No target type has been selected.", 0},
      {"browser", TChannelComm::DiagBrowser, "", "", 0, "", 0},
  };
  for (const auto& row : rows) {
    comm.ClearDiagnostics(~0u);
    comm.AddDiagnostics(row.flags);
    LastError(row.error);
    Login.target = row.target;
    Forget();
    char text[2100];
    EXPECT_EQ(row.result, ports.Diagnose(text)) << row.name;
    EXPECT_STREQ(row.text, text) << row.name;
    EXPECT_EQ(row.saves, Login.writes.size()) << row.name;
    EXPECT_EQ(row.flags, comm.DiagnosticFlags()) << row.name << ": only showing clears them";
  }
}

TEST_F(PortOpsTest, ShowDiagnosticsTable) {
  // The rows depend on their order, because the pending mark carries over: the cancelled row
  // expects 1 only because the row before set it, and the next row, without a failure, clears it.
  // Asking always brings up the dialog without a failure, but does not override a hidden frame or
  // the setting against dialogs.
  const struct {
    const char* name;
    int visible, showDialog;
    unsigned flags;
    int always, answer;
    int asked;
    std::vector<std::string> timed;
    const char* page;  // the properties asked for; null: none
    int pending;
  } rows[] = {
      {"failure, OK", 1, 1, TChannelComm::DiagComm, 0, IDOK, 1, {}, "properties 4", 1},
      {"target failure, OK", 1, 1, TChannelComm::DiagTarget, 0, IDOK, 1, {}, "properties 5", 1},
      // Cancelled, the mark stays as it was.
      {"failure, cancelled", 1, 1, TChannelComm::DiagComm, 0, IDCANCEL, 1, {}, nullptr, 1},
      {"no failure", 1, 1, 0, 0, IDOK, 0, {}, nullptr, 0},
      {"no failure, always", 1, 1, 0, 1, IDOK, 1, {}, nullptr, 0},
      {"failure, no dialog wanted", 1, 0, TChannelComm::DiagComm, 1, IDOK, 0, {"refused 5000"}, nullptr, 0},
      {"failure, frame hidden", 0, 1, TChannelComm::DiagComm, 1, IDOK, 0, {}, nullptr, 0},
  };
  // With no target selected, the DiagTarget row yields its "No target type" text; the DiagComm
  // rows take theirs from LastError.
  Login.target.clear();
  for (const auto& row : rows) {
    comm.ClearDiagnostics(~0u);
    comm.AddDiagnostics(row.flags);
    LastError(row.flags ? "refused" : "");
    host.visible = row.visible;
    host.timed.clear();
    bench.openMode.showDiagnostics = row.showDialog;
    view.answers = {row.answer};
    view.texts.clear();
    Forget();
    EXPECT_EQ(1, ports.ShowDiagnostics(row.always)) << row.name;
    if (row.asked) {
      ASSERT_EQ(1u, view.texts.size());
      std::string text = row.flags == TChannelComm::DiagComm     ? "refused"
                         : row.flags == TChannelComm::DiagTarget ? "No target type has been selected."
                                                                 : "No errors found";
      // The offer to go to the properties is added only to a failure, so OK on "No errors found"
      // leads nowhere.
      if (row.flags) text += "\n\nPress OK to activate channel properties";
      EXPECT_EQ(text, view.texts[0]) << row.name;
    }
    EXPECT_EQ(row.timed, host.timed) << row.name;
    std::vector<std::string> calls;
    if (row.asked) calls.push_back("ask Tellarc - Channel diagnostics #3");
    if (row.page) calls.push_back(row.page);
    EXPECT_EQ(calls, view.calls) << row.name;
    EXPECT_EQ(row.pending, ports.DiagnosticsPending()) << row.name;
    // This also holds for the hidden frame, where neither a dialog nor a status text appears.
    EXPECT_EQ(0u, comm.DiagnosticFlags()) << row.name << ": the failure shown is cleared";
  }
}

// --------------------------------------------------------- the port

TEST_F(PortOpsTest, TheDisplayShowsEachNewStateOnce) {
  ASSERT_EQ(1, comm.StartCommInterface());
  ASSERT_EQ(1, comm.LoadChannelTarget());
  // Drops the refreshes caused by starting and loading, leaving only those of the loop to count.
  host.commandRefreshes = 0;
  const int states[] = {PORT_CLOSED, PORT_CLOSED, PORT_RELEASED, PORT_RELEASED, PORT_CONNECTED, PORT_CLOSED};
  for (int to : states) {
    link.SetPortState(to);
    // Only a state that differs from the last one shown is passed on: six updates with two repeats
    // give four entries, and the frame, plugins, DDE, automation and commands each get the same
    // four.
    ports.UpdatePortStateDisplay();
  }
  EXPECT_EQ((std::vector<int>{PORT_CLOSED, PORT_RELEASED, PORT_CONNECTED, PORT_CLOSED}), host.shown);
  EXPECT_EQ((std::vector<std::pair<int, int>>{{6, PORT_CLOSED}, {6, PORT_RELEASED}, {6, PORT_CONNECTED}, {6, PORT_CLOSED}}),
            host.notified);
  EXPECT_EQ((std::vector<std::string>{"StatusItem 0", "StatusItem 3", "StatusItem 4", "StatusItem 0"}),
            host.dde.calls);
  EXPECT_EQ(4, host.automation.Count("ConnectionEvent"));
  EXPECT_EQ(4, host.commandRefreshes) << "the frame's commands follow each new state";

  // A connect through the link refreshes it too.
  ASSERT_EQ(1, link.Connect(nullptr, nullptr, 0));
  // The loop ended on PORT_CLOSED, so a connected state at the end of the list can only come from
  // the Connect.
  EXPECT_EQ(PORT_CONNECTED, host.shown.back());
}

TEST_F(PortOpsTest, ThePortAsTheEnginesSeeIt) {
  // Called through the interface, as the engines reach it: parts.port points to this same object.
  TChannelPort& port = ports;
  // Without a driver the link's own state.
  link.SetPortState(PORT_SETUP);
  EXPECT_EQ(PORT_SETUP, port.PortState());
  EXPECT_EQ(0, port.DriverType());
  EXPECT_EQ(0, port.IsConnected()) << "no communication";
  EXPECT_EQ(0, port.HasWindow());
  view.eventWindow = (HWND)0x10;
  EXPECT_EQ(1, port.HasWindow());

  // A line to send opens the port and tells the diagnostics.
  view.answers = {IDOK};
  EXPECT_EQ(1, port.OpenPortForSend());
  EXPECT_EQ(1, port.IsConnected());
  // The type was 0 before the open and is known only now that opening has loaded the driver.
  EXPECT_EQ(10, port.DriverType());
  EXPECT_EQ(PORT_RELEASED, port.PortState());
  port.SetPortState(PORT_CONNECTED);
  EXPECT_EQ(PORT_CONNECTED, link.PortState());

  ASSERT_EQ(1, ports.ClosePort(0));
  Login.openResult = 0;
  LastError("refused");
  Forget();
  EXPECT_EQ(0, port.OpenPortForSend());
  EXPECT_EQ(1, view.Count("ask Tellarc - Channel diagnostics #3")) << "the failure told";
  EXPECT_EQ(0, port.IsConnected());
}

TEST_F(PortOpsTest, ReloadingTheTargetDriver) {
  // Without a driver the port opens, which loads it.
  EXPECT_EQ(1, ports.ReloadTargetDriver());
  EXPECT_EQ((std::vector<std::string>{"start", "open -"}), Login.calls);
  ASSERT_TRUE(link.IsLoaded());

  // A loaded one is loaded again and keeps the port state.
  link.SetPortState(PORT_CONNECTED);
  // Read just before the reload, because the driver's counter also holds the targets made earlier,
  // including the one from the open above.
  LONG inits = DriverInits();
  Login.calls.clear();
  EXPECT_EQ(1, ports.ReloadTargetDriver());
  // Reloading goes past the login engine altogether: the port is neither closed nor opened again.
  EXPECT_TRUE(Login.calls.empty());
  EXPECT_EQ(inits + 1, DriverInits());
  EXPECT_EQ(PORT_CONNECTED, link.PortState());
  // Each load tells the window the target's type.
  EXPECT_EQ((std::vector<int>{10, 10}), view.targetTypes);

  // A driver that cannot be loaded again leaves none.
  Login.target = "apptrg_none.trg";
  // A failed reload does not fall back on the driver that was loaded before; the link is left
  // empty.
  EXPECT_EQ(0, ports.ReloadTargetDriver());
  EXPECT_FALSE(link.IsLoaded());
}

// --------------------------------------------------------------- events

TEST_F(PortOpsTest, PortEventTable) {
  // The open and reopen events close the port and start an asynchronous open without an address. A
  // lost connection is closed by force, and the login is aborted only if it was not finished. The
  // three open results complete a pending open, and only the failed one brings up the dialog.
  // Other codes leave the port as it was.
  const struct {
    const char* name;
    int code;
    int async;     // opened asynchronously (else synchronously)
    int loggedIn;
    int commState, portState;
    unsigned portFlags;
    std::vector<int> finished;
    std::vector<std::string> status;
    std::vector<std::string> local;
    std::vector<std::string> calls;
    // Two mode changes belong to the open events: the close sets the buffered mode and the new
    // open sets the first send mode. A lost connection counts none, unlike an ordinary ClosePort.
    int aborts, diagnosticsAsked, modes;
  } rows[] = {
      {"open port", PE_OPENPORT, 0, 1, TChannelComm::CommOpening, PORT_CONNECTING, CHS_OPENING, {}, {}, {},
       {"close", "async -"}, 0, 0, 2},
      {"reopen port", PE_RE_OPENPORT, 0, 1, TChannelComm::CommOpening, PORT_CONNECTING, CHS_OPENING, {}, {}, {},
       {"close", "async -"}, 0, 0, 2},
      {"closed after the login", PE_PORT_CLOSED, 0, 1, TChannelComm::CommStarted, PORT_CLOSED, 0, {},
       {"Connection to host lost in channel #3!"}, {"## Connection to host lost"}, {"close forced"}, 0, 0, 0},
      {"closed during the login", PE_PORT_CLOSED, 0, 0, TChannelComm::CommStarted, PORT_CLOSED, 0, {},
       {"Connection to host lost in channel #3!"}, {"## Connection to host lost"}, {"close forced"}, 1, 0, 0},
      {"open succeeded", PE_OPEN_SUCCEEDED, 1, 1, TChannelComm::CommOpen, PORT_RELEASED, CHS_PORT_OPEN,
       {PE_OPEN_SUCCEEDED}, {""}, {}, {}, 0, 0, 1},
      {"open failed", PE_OPEN_FAILED, 1, 1, TChannelComm::CommStarted, PORT_CLOSED, 0, {PE_OPEN_FAILED}, {}, {}, {},
       0, 1, 0},
      {"open aborted", PE_OPEN_ABORTED, 1, 1, TChannelComm::CommStarted, PORT_CLOSED, 0, {PE_OPEN_ABORTED},
       {"The user aborted the opening of communication port of channel #3."}, {}, {}, 0, 0, 0},
      {"dialled", 4, 0, 1, TChannelComm::CommOpen, PORT_RELEASED, CHS_PORT_OPEN, {}, {}, {}, {}, 0, 0, 0},
      {"unknown", 8, 0, 1, TChannelComm::CommOpen, PORT_RELEASED, CHS_PORT_OPEN, {}, {}, {}, {}, 0, 0, 0},
      {"none", 0, 0, 1, TChannelComm::CommOpen, PORT_RELEASED, CHS_PORT_OPEN, {}, {}, {}, {}, 0, 0, 0},
  };
  for (const auto& row : rows) {
    // Also ends the asynchronous open that the first two rows leave running.
    ASSERT_EQ(1, ports.ClosePort(0));
    Login.asyncResult = 1;
    // Stays in force during the event, so that PE_OPEN_FAILED finds an error text to show.
    LastError("refused");
    ASSERT_EQ(1, ports.OpenPort("a", row.async ? TChannelPortOps::OpenAsync : 0)) << row.name;
    Forget();
    Login.finished.clear();
    Login.aborts = 0;
    ports.SetLoggedIn(row.loggedIn);
    // Overwrites whatever the open above left, so ModeTty afterwards proves that the event applied
    // it.
    state.sendMode = TChannelState::ModeBuffered;
    // Cancelling keeps the dialog of the failed open from sending the operator to the properties.
    view.answers = {IDCANCEL};
    ports.OnPortEvent(row.code);
    EXPECT_EQ(row.commState, comm.CommState()) << row.name;
    EXPECT_EQ(row.portState, link.PortState()) << row.name;
    EXPECT_EQ(row.portFlags, PortFlags()) << row.name;
    EXPECT_EQ(row.finished, Login.finished) << row.name;
    EXPECT_EQ(row.local, bench.lines.local) << row.name;
    EXPECT_EQ(row.calls, Login.calls) << row.name;
    EXPECT_EQ(row.aborts, Login.aborts) << row.name;
    EXPECT_EQ(row.diagnosticsAsked, view.Count("ask Tellarc - Channel diagnostics #3")) << row.name;
    // The open and reopen events close first: the status bar tells of the
    // new open too.
    if (row.code != PE_OPENPORT && row.code != PE_RE_OPENPORT) {
      EXPECT_EQ(row.status, host.status) << row.name;
    }
    EXPECT_EQ(row.modes, view.Count("mode")) << row.name;
    // Only an ignored event on a synchronously opened port leaves things unchanged. "Open
    // succeeded" also ends as CommOpen, but it came from CommOpening, so the display and commands
    // must follow.
    int changed = row.commState != TChannelComm::CommOpen || row.async;
    EXPECT_EQ(changed ? 1 : 0, host.commandRefreshes > 0) << row.name;
    if (changed) {
      ASSERT_FALSE(host.shown.empty()) << row.name;
      EXPECT_EQ(row.portState, host.shown.back()) << row.name;
    }
    // Where the port opened, the link record's first send mode applies.
    if (row.modes) {
      EXPECT_EQ(TChannelState::ModeTty, state.sendMode) << row.name;
    }
    if (row.code == PE_OPEN_FAILED) {
      EXPECT_EQ(0u, comm.DiagnosticFlags()) << "shown and cleared";
    }
    state.stateFlags &= ~(unsigned)CHS_CLOSE_FAILED;
  }
}

TEST_F(PortOpsTest, LoginEventsSetTheLoggedInFlag) {
  // The rows run in order on one flag, and LOGIN_STOP is repeated to set it again before the next
  // check. LOGOUT_START and LOGOUT_STOP clear it, while LOGIN_FAILED, LOGOUT_PROGRESS,
  // LOGOUT_ABORTED and the codes outside the range leave it at 1.
  const struct {
    int code;
    int loggedIn;
  } rows[] = {{LOGIN_START, 0},  {LOGIN_PROGRESS, 0}, {LOGIN_STOP, 1},  {LOGIN_FAILED, 1},
              {LOGOUT_PROGRESS, 1}, {LOGOUT_START, 0}, {LOGIN_STOP, 1}, {LOGOUT_STOP, 0},
              {LOGIN_STOP, 1},   {LOGOUT_ABORTED, 1}, {12, 1},         {0, 1}};
  for (const auto& row : rows) {
    host.ForgetPartCalls();
    ports.OnLoginEvent(row.code, 50);
    EXPECT_EQ(row.loggedIn, ports.LoggedIn()) << row.code;
    // Codes from LOGIN_START to LOGOUT_ABORTED are passed on once to each client; 0 and 12 fall
    // outside and reach neither.
    int known = row.code >= LOGIN_START && row.code <= LOGOUT_ABORTED;
    EXPECT_EQ(known, host.dde.Count("LoginEvent")) << row.code;
    EXPECT_EQ(known, host.automation.Count("LoginEvent")) << row.code;
  }
  // The text of the event goes with it.
  host.ForgetPartCalls();
  ports.OnLoginEvent(LOGIN_PROGRESS, 7);
  // The item carries the event code, here 2, and a text into which the second argument, 7, is set
  // as the step.
  EXPECT_EQ(std::vector<std::string>{"LoginEvent 2 Login progress, step 7"}, host.dde.calls);
  // The login done on a connected channel: its initialisation is complete.
  OpenSync();
  link.SetPortState(PORT_CONNECTED);
  ports.OnLoginEvent(LOGIN_STOP, 0);
  EXPECT_EQ(1, host.automation.Count("InitialisationComplete"));
  // PORT_RELEASED is what an open port has before it is connected: the login alone is then not
  // enough for the message.
  link.SetPortState(PORT_RELEASED);
  host.ForgetPartCalls();
  ports.OnLoginEvent(LOGIN_STOP, 0);
  EXPECT_EQ(0, host.automation.Count("InitialisationComplete"));
}

TEST_F(PortOpsTest, AUserLoggedOffIsTold) {
  // Called with no driver loaded, so the local line must be written without a user name and
  // without touching the driver's data.
  ports.OnUserLoggedOff();
  ASSERT_EQ(1, comm.StartCommInterface());
  ASSERT_EQ(1, comm.LoadChannelTarget());
  ports.OnUserLoggedOff();
  // The name comes from the driver's init record; until it is filled in, the line is the same as
  // with no driver.
  link.Lib()->init.userName = "SYSTEM";
  ports.OnUserLoggedOff();
  EXPECT_EQ((std::vector<std::string>{"## User logged off", "## User logged off", "## User SYSTEM logged off"}),
            bench.lines.local);
  // Still 1 after two calls with the driver loaded: it is a mark, not a count.
  EXPECT_EQ(1u, link.Lib()->init.loggedOff) << "the driver knows";
}

}  // namespace
