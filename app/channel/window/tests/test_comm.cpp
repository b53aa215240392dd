// px-test: own-main
// Channel communication: the channel window over the real naming module and
// login engine loaded by name, the linkhub test protocol drivers and the
// telnet driver, the Ravix target driver and this test's own target
// drivers, and the exchange emulator on a free loopback port.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <tlhelp32.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "apptest.h"
#include "frametest.h"
#include "document.h"
#include "install.h"
#include "iowin.h"
#include "letest.h"
#include "lhfake.h"
#include "mmlemu.h"
#include "protocol.h"
#include "pxapp.h"
#include "pxtest_answer.h"
#include "pxtest_dir.h"
#include "pxtest_handles.h"
#include "pxtest_wait.h"
#include "quiskwin.h"
#include "regset.h"
#include "startup.h"
#include "targetlib.h"
#include "viewwin.h"

namespace {

// The folder of the loaded naming module, where the test drivers lie too. The backslash is kept,
// so a file name can be added directly. Nc must be loaded first.
std::string BinDirectory() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(Nc.nc, path, sizeof path);
  char* slash = strrchr(path, '\\');
  if (slash) slash[1] = 0;
  return path;
}

// The channel's own lines in its output pane that read so.
int LocalLines(TIOWin* win, const char* text) {
  // Counts whole lines that match exactly. Without an output pane the result is 0, not an error.
  TQvDocument* doc = win->OutputPane() ? win->OutputPane()->GetDocument() : nullptr;
  int count = 0;
  char buffer[4096];
  for (int line = 0; doc && line < doc->GetLineCount(); ++line) {
    buffer[0] = 0;
    if (doc->GetLineText(line, buffer) && !strcmp(buffer, text)) ++count;
  }
  return count;
}

// The login engine's abort, counted on its way.
int(WINAPI* RealLoginAbort)(HCHANNEL) = nullptr;
// Set to 0 for each test and raised only through the replaced pointer in Nc.
int LoginAborts = 0;
// Has the calling convention and signature of the real function because it takes its place in Nc.
// It passes the call on, so the login engine still does its work.
int WINAPI CountingLoginAbort(HCHANNEL channel) {
  ++LoginAborts;
  return RealLoginAbort ? RealLoginAbort(channel) : 0;
}

// A test target driver's counters.
LONG TargetCalls(const char* file, int which) {
  // GetModuleHandle finds only a driver that is already loaded and adds no reference, so reading a
  // counter cannot keep the driver in memory. -1 means that it is not loaded or has no such entry.
  HMODULE module = GetModuleHandleA(file);
  typedef LONG(WINAPI * TCalls)(int);
  TCalls calls = module ? (TCalls)GetProcAddress(module, "TestTrgCalls") : nullptr;
  return calls ? calls(which) : -1;
}
// Does nothing when the driver or the entry is missing. A value set here stays in the driver, so
// the tests put it back to 0 after use.
void TargetControl(const char* file, const char* entry, int value) {
  HMODULE module = GetModuleHandleA(file);
  typedef void(WINAPI * TSet)(int);
  TSet set = module ? (TSet)GetProcAddress(module, entry) : nullptr;
  if (set) set(value);
}
// The order is fixed: the values are passed as numbers to the drivers' TestTrgCalls.
enum { CallRead = 0, CallWrite, CallConnect, CallRelease, CallBreak, CallInit, CallDone, CallZeroRead };

// The defaults describe the plain case of the fake protocol driver with the good target driver,
// without login and without nodes, so a test sets only what differs.
struct TChannelSetup {
  std::string protocol = "lhfake.prt";
  std::string target = "apptrg_good.trg";
  int targetIndex = 0;
  bool noTarget = false;
  bool login = false;
  int node = 0;  // selected node; 0: no node record
  std::string nodeB;
};

// Shared by all tests of the suite and started before the first one. Channel files take their port
// from it.
TMmlEmulator* Emulator = nullptr;

// The suite loads the naming module and starts the emulator once; each test then gets a new frame
// and folder from the bench. Open writes a channel file and opens it without connecting, so the
// test itself decides when and how the port is opened. Login aborts run through a counting
// function for the length of a test.
class CommTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Comes before everything else, since the driver folder is derived from this module and the
    // abort function is replaced in this table.
    ASSERT_TRUE(Nc.Load()) << "cfgvault.dll bound by ordinal";
    TMmlEmulatorOptions options;
    // The emulator asks each client for a login. Only the telnet test goes through it; the fake
    // protocol driver does not connect there.
    options.login = true;
    Emulator = new TMmlEmulator(options);
    Emulator->AddCommand("ALLIP", {"ALARM LIST", "", "NO ALARMS"});
    ASSERT_NE(0, Emulator->Start());
  }
  static void TearDownTestSuite() {
    delete Emulator;
    Emulator = nullptr;
  }
  void SetUp() override {
    bench = new TFrameBench("commchn", "comm");
    frame = bench->frame;
    folder = bench->folder;
    ASSERT_EQ(1, bench->started);
    ASSERT_EQ(2, frame->commStarted) << "naming module and login engine started";
    // The real function is saved before it is replaced, because the counting function calls it and
    // TearDown puts it back.
    RealLoginAbort = Nc.LoginAbort;
    Nc.LoginAbort = CountingLoginAbort;
    LoginAborts = 0;
  }
  void TearDown() override {
    // SetUp may have stopped at a failed check before the replacement, and then the saved pointer
    // must not be written back. The real function is in place again before the bench and its
    // windows go.
    if (Nc.LoginAbort == CountingLoginAbort) Nc.LoginAbort = RealLoginAbort;
    delete bench;
    bench = nullptr;
  }

  std::string ChannelFile(const std::string& file, const TChannelSetup& setup) {
    TTestChannelFile channel;
    channel.name = file;
    channel.protocol = setup.protocol;
    if (!setup.noTarget) channel.target = setup.target;
    channel.targetIndex = setup.targetIndex;
    // Called while the file is being written, so capturing the setup by reference is fine. It adds
    // the properties that the plain test channel file lacks.
    channel.extra = [&](TPropList& list) {
      LoginSettings settings = Settings(setup.login, false);
      list.Set(&GUID_LE_LOGIN_SETTINGS, 0, &settings, sizeof settings);
      if (setup.login) {
        // Three steps, each waiting for a text and then sending its answer: the user code, the
        // password, and a carriage return at the first prompt.
        std::string script = ScriptText({{"USERCODE:", "SYSTEM"}, {"PASSWORD:", "SECRET"}, {"<", "\\r"}}, {1});
        PutText(list, GUID_LE_LOGIN_SCRIPT, 0, script);
      }
      // The node record is written only when a node is selected; 2 is node A and 3 is node B. Node
      // A always has an address here, while node B may be left empty to test a switch that cannot
      // work.
      if (setup.node) {
        NodeSelectionRecord node = {};
        node.size = sizeof node;
        node.choice = (DWORD)setup.node;
        strcpy(node.NodeA, "127.0.0.1");
        strcpy(node.NodeB, setup.nodeB.c_str());
        list.Set(&GUID_NC_TERMINAL_SETTINGS, 0, &node, sizeof node);
      }
    };
    return WriteTestChannelFile(folder, file, Emulator->Port(), channel);
  }

  // Returns null when the file, the channel or its window is missing. It takes channel 0, so a
  // test that opens several files destroys each window before opening the next.
  TIOWin* Open(const TChannelSetup& setup, const std::string& file = "comm.chn") {
    std::string path = ChannelFile(file, setup);
    if (!frame->OpenChannelFile(path.c_str(), 0, 0, TIOWin::OpenNoConnect)) return nullptr;
    TIOWin* win = frame->GetChannel(0);
    return win && win->Handle() ? win : nullptr;
  }

  TFrameBench* bench = nullptr;
  TQuiskWin* frame = nullptr;
  std::string folder;
};

// ------------------------------------------------------- binding a driver

TEST_F(CommTest, BindingTable) {
  // Loaded and valid are separate: a driver with a wrong version, an unknown capability or a
  // missing name is loaded as a file but not bound as a target. Only the missing file fails both.
  const struct {
    const char* file;
    int index;
    int loaded;
    int valid;
  } rows[] = {
      {"apptrg_good.trg", 0, 1, 1},   {"apptrg_good.trg", 1, 1, 1},
      {"apptrg_good.trg", 2, 1, 0},   // no such entry
      {"apptrg_v111.trg", 0, 1, 0},   // interface version 0x111
      {"apptrg_caps4.trg", 0, 1, 0},  // capability bit 4
      {"apptrg_short.trg", 0, 1, 0},  // 16 of the 17 names
      {"apptrg_none.trg", 0, 0, 0},   // no such file
  };
  for (const auto& row : rows) {
    std::string path = BinDirectory() + row.file;
    // Lives for one row, so each driver is released before the next is tried.
    TTargetLib lib(path.c_str(), row.index, 0);
    EXPECT_EQ(row.loaded, lib.IsLoaded()) << row.file << " " << row.index;
    EXPECT_EQ(row.valid, lib.IsValid()) << row.file << " " << row.index;
    // The init record is filled in before the outcome is known, so size, index and the callbacks
    // are checked even for the file that does not exist.
    EXPECT_EQ(68u, lib.init.size);
    EXPECT_EQ((DWORD)row.index, lib.init.typeIndex);
    EXPECT_TRUE(lib.init.read && lib.init.write && lib.init.mode && lib.init.getProp && lib.init.setProp);
  }
  EXPECT_STREQ("BREAKSTATE", PortStateName(6));
  EXPECT_STREQ("CLOSED", PortStateName(0));
}

// One window goes through its whole life: bound, opened, connected, released, closed and finally
// without a target. The steps build on each other, so the expected states hold only in this order.
TEST_F(CommTest, TargetOnTheWindow) {
  TIOWin* win = Open(TChannelSetup());
  ASSERT_TRUE(win);
  // The interface is started but the port is closed. An open port is 2, an open under way 3, and a
  // stopped interface 0.
  EXPECT_EQ(1, win->Comm().CommState());
  ASSERT_TRUE(win->Link().IsLoaded());
  EXPECT_EQ(10, win->Link().DriverType());
  EXPECT_NE(0u, win->Link().DriverCaps() & 0x40000u);
  // This target's send key is 10; without a target the answer is 13, as checked at the end of the
  // test.
  EXPECT_EQ(10, win->Link().SendKey());
  EXPECT_EQ(1, win->Link().IsReleaseKey(4));
  EXPECT_EQ(0, win->Link().IsReleaseKey(10));
  EXPECT_STREQ("<", win->Link().WordList(1));
  EXPECT_STREQ("PASSWORD:", win->Link().WordList(15));
  // A list the driver does not have comes back as null, not as an empty text.
  EXPECT_EQ(nullptr, win->Link().WordList(14));

  // The identity record and the key bytes as channel properties.
  const GUID identity = {0x5A365320, 0xA937, 0x11D1, {0xB9, 0xD8, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};
  // The record holds its own size, the driver type and the capabilities as three DWORDs, and the
  // name from byte 12 on.
  unsigned char record[44] = {};
  ASSERT_EQ(44u, Nc.GetChannelProp(win->NcChannel(), &identity, 0, record, sizeof record));
  EXPECT_EQ(44u, *(DWORD*)record);
  EXPECT_EQ(10u, *(DWORD*)(record + 4));
  EXPECT_EQ(0x40000u, *(DWORD*)(record + 8));
  EXPECT_STREQ("Test target", (const char*)record + 12);
  const GUID sendKey = {0xCE8C73A0, 0x9831, 0x11D3, {0x8A, 0xE7, 0x00, 0x08, 0xC7, 0x25, 0x02, 0x78}};
  unsigned char key = 0;
  ASSERT_EQ(1u, Nc.GetChannelProp(win->NcChannel(), &sendKey, 0, &key, 1));
  EXPECT_EQ(10, key);

  // Classes of lines, and the kinds command and message windows use.
  const struct {
    const char* line;
    int cls;
    int kind;
  } lines[] = {{"0 plain", 0, 1}, {"1 header", 1, 5}, {"  2 alarm", 2, 6}, {"3 ceasing", 3, 7},
               {"4 CPT", 5, 1},   {"5 +++", 6, 5},    {"x", 0, 1}};
  for (const auto& row : lines) {
    EXPECT_EQ(row.cls, win->Link().ClassifyLine(row.line)) << row.line;
    EXPECT_EQ(row.kind, win->Link().ClassifyPrintoutLine(row.line)) << row.line;
  }
  EXPECT_EQ(1, win->Link().IsPrintoutHeader("1 header"));
  int code = -1;
  EXPECT_EQ(1, win->Link().FaultCode("NOT ACCEPTED FAULT CODE 17", &code));
  EXPECT_EQ(17, code);

  // A negative count from the driver is no data.
  char buffer[79];
  // The test driver is told what its read should return. -5 must become 0, and 500 must be cut to
  // the 79 bytes of the buffer, or callers would copy from behind its end.
  TargetControl("apptrg_good.trg", "TestTrgReadAnswer", -5);
  EXPECT_EQ(0, win->Link().Read(buffer, sizeof buffer));
  TargetControl("apptrg_good.trg", "TestTrgReadAnswer", 500);
  EXPECT_EQ(79, win->Link().Read(buffer, sizeof buffer)) << "never more than the buffer";
  // Back to no data, so that later reads of this window behave normally.
  TargetControl("apptrg_good.trg", "TestTrgReadAnswer", 0);

  // Opened through the login engine: RELEASED; a connect; a release before
  // the prompt only defers.
  ASSERT_EQ(1, win->Ports().OpenPort("plain", 0));
  EXPECT_EQ(2, win->Comm().CommState());
  EXPECT_EQ(3, win->GetPortState());
  EXPECT_EQ(1, win->Link().Connect(nullptr, nullptr, 0));
  EXPECT_EQ(4, win->GetPortState());
  // Only the difference in the driver's counter tells a real release from a deferred one, since
  // both calls return 1.
  LONG releases = TargetCalls("apptrg_good.trg", CallRelease);
  EXPECT_EQ(1, win->Link().Release(0));
  EXPECT_EQ(releases, TargetCalls("apptrg_good.trg", CallRelease));
  EXPECT_TRUE(win->fTrm & TrmReleaseDeferred);
  // Set by hand in place of a received prompt. The same call now reaches the driver, and the port
  // goes from connected (4) back to released (3).
  win->promptState = 2;
  EXPECT_EQ(1, win->Link().Release(0));
  EXPECT_EQ(releases + 1, TargetCalls("apptrg_good.trg", CallRelease));
  EXPECT_EQ(3, win->GetPortState());

  // Closing tells the target with a zero-length read.
  LONG zeroReads = TargetCalls("apptrg_good.trg", CallZeroRead);
  EXPECT_EQ(1, win->Ports().ClosePort(0));
  EXPECT_EQ(zeroReads + 1, TargetCalls("apptrg_good.trg", CallZeroRead));
  EXPECT_EQ(0, win->GetPortState());
  EXPECT_EQ(1, win->Comm().CommState());

  // Without a target: no traffic, neutral answers.
  win->Link().Unload();
  EXPECT_EQ(13, win->Link().SendKey());
  EXPECT_EQ(0, win->Link().Write("X", 1));
  EXPECT_EQ(0, win->Link().Read(buffer, sizeof buffer));
  EXPECT_EQ(0, win->Link().ClassifyLine("1 header"));
  EXPECT_EQ(1, win->Link().ClassifyPrintoutLine("1 header"));
  EXPECT_EQ(0, win->Link().Connect(nullptr, nullptr, 0));
}

TEST_F(CommTest, TargetProblemTexts) {
  // Each row pairs a setup with the exact text the user is shown.
  struct Row {
    TChannelSetup setup;
    std::string text;  // the path goes in at %s
  };
  TChannelSetup none;
  none.noTarget = true;
  TChannelSetup missing;
  missing.target = "apptrg_none.trg";
  TChannelSetup oldVersion;
  oldVersion.target = "apptrg_v111.trg";
  TChannelSetup shortOne;
  shortOne.target = "apptrg_short.trg";
  TChannelSetup up;
  // This target and the next name the good driver through a folder or a drive. Such names are
  // refused, and the message quotes them as written instead of with the driver folder in front.
  up.target = "..\\apptrg_good.trg";
  TChannelSetup drive;
  drive.target = "C:apptrg_good.trg";
  std::string bin = BinDirectory();
  const Row rows[] = {
      {none, "No target type has been selected."},
      {missing, "Target driver '" + bin + "apptrg_none.trg' could not be loaded."},
      {oldVersion, "Target driver '" + bin + "apptrg_v111.trg' could not be loaded."},
      {shortOne, "Target driver '" + bin + "apptrg_short.trg' could not be loaded."},
      {up, "Target driver '..\\apptrg_good.trg' could not be loaded."},
      {drive, "Target driver 'C:apptrg_good.trg' could not be loaded."},
  };
  int n = 0;
  for (const Row& row : rows) {
    // Every row gets a file name of its own, so no channel is opened from the file of another.
    TIOWin* win = Open(row.setup, "problem" + std::to_string(++n) + ".chn");
    ASSERT_TRUE(win) << row.text;
    EXPECT_FALSE(win->Link().IsLoaded()) << row.text;
    EXPECT_TRUE(win->Comm().DiagnosticFlags() & TChannelComm::DiagTarget) << row.text;
    char text[400];
    // Returns 1 and fills the text when there is a problem, and 0 when the target works.
    EXPECT_EQ(1, win->Comm().DescribeTargetProblem(text));
    EXPECT_EQ(row.text, text);
    EXPECT_EQ(0, win->Link().Write("X", 1));
    // The diagnostics read the same text (the frame is hidden: no dialog).
    char diagnosis[2100];
    EXPECT_EQ(TChannelComm::DiagTarget, win->Ports().Diagnose(diagnosis)) << row.text;
    EXPECT_EQ(row.text, diagnosis);
    // The window is gone only after its pending messages have run. Without that the next Open
    // could get the old window as channel 0.
    win->Destroy();
    PumpPending();
  }

  // A target that cannot be created again has a record without an object.
  TIOWin* win = Open(TChannelSetup(), "reinit.chn");
  ASSERT_TRUE(win && win->Link().IsLoaded());
  char text[400];
  EXPECT_EQ(0, win->Comm().DescribeTargetProblem(text));
  // The refusal lasts for one attempt only. It is lifted before the message is checked, so that
  // the second ReinitTarget can succeed and clear the problem.
  TargetControl("apptrg_good.trg", "TestTrgRefuseInit", 1);
  EXPECT_EQ(0, win->Comm().ReinitTarget());
  TargetControl("apptrg_good.trg", "TestTrgRefuseInit", 0);
  EXPECT_EQ(1, win->Comm().DescribeTargetProblem(text));
  // The driver file is there but its target object is not, so the text says "initialised" where
  // the rows above say "loaded".
  EXPECT_EQ("Target driver '" + bin + "apptrg_good.trg' could not be initialised.", std::string(text));
  EXPECT_EQ(1, win->Comm().ReinitTarget());
  EXPECT_EQ(0, win->Comm().DescribeTargetProblem(text));
}

// ------------------------------------------------------------- opening

TEST_F(CommTest, OpenFallsBackOrFails) {
  // lhbasic has no asynchronous open: code 19, then the synchronous open.
  TChannelSetup basic;
  basic.protocol = "lhbasic.prt";
  TIOWin* win = Open(basic, "basic.chn");
  ASSERT_TRUE(win);
  // Asked for asynchronously, but open when the call returns. The fallback leaves no diagnostic
  // flag behind, since nothing failed for the user.
  EXPECT_EQ(1, win->Ports().OpenPort("plain", TIOWin::OpenAsync));
  EXPECT_EQ(2, win->Comm().CommState());
  EXPECT_EQ(3, win->GetPortState());
  EXPECT_EQ(0u, win->Comm().DiagnosticFlags());
  EXPECT_TRUE(win->Comm().OpenComm("again", TIOWin::OpenAsync)) << "open already: true at once";
  EXPECT_EQ(1, win->Ports().ClosePort(0));
  win->Destroy();
  PumpPending();

  // lhfake refuses the asynchronous open with its own code: a failure.
  win = Open(TChannelSetup(), "refuse.chn");
  ASSERT_TRUE(win);
  // A refusal with any other code must not lead to a second, synchronous attempt. The state stays
  // closed and the flag is kept for the diagnostics.
  EXPECT_EQ(0, win->Ports().OpenPort("refuse", TIOWin::OpenAsync));
  EXPECT_EQ(1, win->Comm().CommState());
  EXPECT_TRUE(win->Comm().DiagnosticFlags() & TChannelComm::DiagComm);
  char text[2100];
  EXPECT_EQ(TChannelComm::DiagComm, win->Ports().Diagnose(text));
  // The wording comes from elsewhere, so it is only checked that there is some.
  EXPECT_STRNE("", text);
  EXPECT_EQ(0u, win->StateFlags() & (CHS_PORT_OPEN | CHS_OPENING));
}

TEST_F(CommTest, AsynchronousOpenEvents) {
  // The port text steers how the fake driver's open ends: "5" opens the port, while "6" and "7"
  // leave it closed. Neither failure sets a diagnostic flag here.
  const struct {
    const char* text;
    int commState;
    int portState;
    unsigned diagnostics;
  } rows[] = {{"5", 2, 3, 0}, {"6", 1, 0, 0}, {"7", 1, 0, 0}};
  int n = 0;
  for (const auto& row : rows) {
    TIOWin* win = Open(TChannelSetup(), "async" + std::to_string(++n) + ".chn");
    ASSERT_TRUE(win);
    // 1 means only that the open was begun, so it is returned for the rows that fail later too.
    EXPECT_EQ(1, win->Ports().OpenPort(row.text, TIOWin::OpenAsync)) << row.text;
    EXPECT_EQ(3, win->Comm().CommState()) << row.text;
    EXPECT_EQ(5, win->GetPortState()) << "CONNECTING while opening";
    EXPECT_EQ(0, win->Ports().OpenPort(row.text, TIOWin::OpenAsync)) << "refused while opening";
    // The outcome arrives as a window message, so the messages have to be pumped until the state
    // leaves 3.
    ASSERT_TRUE(PumpUntil([&] { return win->Comm().CommState() != 3; }, 60000)) << row.text;
    EXPECT_EQ(row.commState, win->Comm().CommState()) << row.text;
    EXPECT_EQ(row.portState, win->GetPortState()) << row.text;
    EXPECT_EQ(row.commState == 2, (win->StateFlags() & CHS_PORT_OPEN) != 0) << row.text;
    EXPECT_EQ(0u, win->StateFlags() & CHS_OPENING) << row.text;
    win->Destroy();
    PumpPending();
  }
}

// Walks the interface through open, stopped and started again, checking what the queries answer in
// each state, and then reads the switch text from the channel's properties.
TEST_F(CommTest, InterfaceStopSwitchTextAndQueries) {
  TIOWin* win = Open(TChannelSetup());
  ASSERT_TRUE(win);
  ASSERT_EQ(1, win->Ports().OpenPort("plain", 0));
  char config[100] = "x";
  EXPECT_NE(0, win->Comm().GetConfigInfo(config, sizeof config));
  EXPECT_STREQ("fake,plain", config);
  EXPECT_EQ(PROTOCOL_CAP_ADDRESS, win->Comm().GetCommFlags()) << "the protocol driver's capabilities";

  // Stopping an open channel closes it first.
  EXPECT_EQ(1, win->Comm().StopCommInterface());
  EXPECT_EQ(0, win->Comm().CommState());
  EXPECT_EQ(0, win->GetPortState());
  // Filled again, so that the empty text afterwards must have been written by the call.
  strcpy(config, "x");
  EXPECT_EQ(0, win->Comm().GetConfigInfo(config, sizeof config));
  EXPECT_STREQ("", config);
  EXPECT_EQ(0, win->Comm().GetCommFlags());
  // Stopping a second time reports 0 because nothing was running.
  EXPECT_EQ(0, win->Comm().StopCommInterface());
  EXPECT_EQ(1, win->Comm().StartCommInterface());
  EXPECT_EQ(0u, win->StateFlags() & (CHS_PORT_OPEN | CHS_OPENING));
  EXPECT_EQ(0, win->Comm().SetupConnection(5)) << "the port is closed";

  // The switch text: absent, with its NUL, and without one (cut at its
  // last byte).
  const GUID guid = {0x53225592, 0x9C61, 0x11D1, {0xB9, 0xCD, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};
  EXPECT_EQ(nullptr, win->Comm().File().ReloadSwitchText());
  // Seven bytes are the six characters and their NUL, so the text comes back whole.
  ASSERT_NE(0, Nc.SetChannelProp(win->NcChannel(), &guid, 0, "SETUP>", 7));
  EXPECT_STREQ("SETUP>", win->Comm().File().ReloadSwitchText());
  // Three bytes without a NUL: the last one is given up for the terminator, so "ABC" reads as
  // "AB". The loaded text then stays available through SwitchText.
  ASSERT_NE(0, Nc.SetChannelProp(win->NcChannel(), &guid, 0, "ABC", 3));
  EXPECT_STREQ("AB", win->Comm().File().ReloadSwitchText());
  EXPECT_STREQ("AB", win->Comm().File().SwitchText());
}

// ------------------------------------------------------------- events

TEST_F(CommTest, LoginEventsAndLostLine) {
  TIOWin* win = Open(TChannelSetup());
  ASSERT_TRUE(win);
  ASSERT_EQ(1, win->Ports().OpenPort("plain", 0));
  // The rows are one sequence, not separate cases. Code 3 logs in, 5 and 7 log out, and the others
  // keep the state as it was. After each logout code 3 comes again, so that the next row has
  // something to clear or keep.
  const struct {
    int code;
    int loggedIn;
  } events[] = {{1, 0}, {2, 0}, {3, 1}, {4, 1}, {6, 1}, {5, 0}, {3, 1}, {7, 0}, {3, 1}, {9, 1}, {12, 1}};
  for (const auto& row : events) {
    SendMessageA(win->Handle(), WM_LOGIN_EVENT, row.code, 50);
    EXPECT_EQ(row.loggedIn, win->Ports().LoggedIn()) << row.code;
  }

  // The line drops after the login: no abort, the local line.
  SendMessageA(win->Handle(), WM_PROTOCOL_EVENT, PE_PORT_CLOSED, 0);
  EXPECT_EQ(0, LoginAborts);
  EXPECT_EQ(1, LocalLines(win, "## Connection to host lost"));
  EXPECT_EQ(1, win->Comm().CommState());
  EXPECT_EQ(0, win->GetPortState());
  EXPECT_EQ(0u, win->StateFlags() & (CHS_PORT_OPEN | CHS_OPENING));

  // During a login: the login is aborted.
  ASSERT_EQ(1, win->Ports().OpenPort("plain", 0));
  // Starts a new login on the reopened port, so that the same lost line now falls into the login.
  SendMessageA(win->Handle(), WM_LOGIN_EVENT, LOGIN_START, 0);
  ASSERT_EQ(0, win->Ports().LoggedIn());
  SendMessageA(win->Handle(), WM_PROTOCOL_EVENT, PE_PORT_CLOSED, 0);
  EXPECT_EQ(1, LoginAborts);
  // The count covers both losses, as the pane keeps its earlier lines.
  EXPECT_EQ(2, LocalLines(win, "## Connection to host lost"));

  // Dialled and unknown codes change nothing.
  ASSERT_EQ(1, win->Ports().OpenPort("plain", 0));
  // Run on an open port, so a code wrongly taken as a loss would show in the state.
  for (int code : {4, 8, 0}) {
    SendMessageA(win->Handle(), WM_PROTOCOL_EVENT, code, 0);
    EXPECT_EQ(2, win->Comm().CommState()) << code;
  }
}

TEST_F(CommTest, TelnetToTheEmulatorWithLogin) {
  TChannelSetup setup;
  setup.protocol = "telnet.prt";
  setup.target = "tgtravix.trg";
  setup.login = true;
  TIOWin* win = Open(setup, "ravix.chn");
  ASSERT_TRUE(win);
  ASSERT_TRUE(win->Link().IsLoaded()) << "tgtravix.trg beside the naming module";
  // Counted before the open, to tell this connection from earlier ones of the suite.
  int clients = Emulator->ClientCount();
  // No port text is given, so the address comes from the channel file, which was written with the
  // emulator's port.
  ASSERT_EQ(1, win->Ports().OpenPort(nullptr, TIOWin::OpenAsync));
  EXPECT_EQ(3, win->Comm().CommState());
  // Read as the receive engine will, until the login is done.
  char buffer[79];
  std::string text;
  // The login script waits for received texts, so somebody has to read: the test does it between
  // the messages, and only once the port is open. The collected text is printed if the login does
  // not finish.
  ASSERT_TRUE(PumpUntil(
      [&] {
        if (win->Comm().CommState() == 2) {
          int got = win->Link().Read(buffer, sizeof buffer);
          if (got > 0) text.append(buffer, got);
        }
        return win->Comm().CommState() == 2 && win->Ports().LoggedIn();
      },
      90000))
      << text;
  EXPECT_EQ(3, win->GetPortState());
  EXPECT_TRUE(win->StateFlags() & CHS_PORT_OPEN);
  ASSERT_TRUE(Emulator->WaitFor([&] { return Emulator->ClientCount() > clients; }, 60000));
  // The emulator's own view of the login. Clients count from 1, so the count is also the number of
  // the latest one.
  EXPECT_TRUE(Emulator->WaitFor([&] { return Emulator->Client(Emulator->ClientCount()).loggedIn; }, 60000));

  // The line drops in the middle of a printout: the port closes, no login
  // abort.
  Emulator->DropNextPrintout(20);
  // Written straight to the channel, past the command queue; the 7 bytes include the carriage
  // return.
  ASSERT_NE(0, Nc.CAWrite(win->NcChannel(), "ALLIP;\r", 7));
  EXPECT_TRUE(PumpUntil(
      [&] {
        // Reading goes on while the port is open, so that the cut printout is taken in and the
        // loss behind it is noticed.
        if (win->Comm().CommState() == 2) win->Link().Read(buffer, sizeof buffer);
        return win->Comm().CommState() == 1;
      },
      90000));
  EXPECT_EQ(0, LoginAborts);
  EXPECT_EQ(1, LocalLines(win, "## Connection to host lost"));
  EXPECT_EQ(0, win->GetPortState());
  EXPECT_EQ(0u, win->StateFlags() & (CHS_PORT_OPEN | CHS_OPENING));
}

// The 300th second without data flushes the output log. Each line reaches
// its file as it is written, so the flush shows only in what it keeps: the
// log stays open and whole through the 300th and the 301st second.
TEST_F(CommTest, IdleSecondsFlushTheLogOnce) {
  TIOWin* win = Open(TChannelSetup());
  ASSERT_TRUE(win);
  std::string log = folder + "\\idle.log";
  ASSERT_EQ(1, win->Logs().OpenOutput(log.c_str()));
  win->Logs().WriteLine("BEFORE", std::string(), -1, false);
  // The timer counts idle seconds only on an open port; before that it returns 0 and the counter
  // stays at 0.
  EXPECT_EQ(0, win->Timer(33)) << "ignored while the port is closed";
  EXPECT_EQ(0, win->idleSeconds);
  ASSERT_EQ(1, win->Ports().OpenPort("plain", 0));
  // Start from a known value, so that the loop ends exactly on the 300th second.
  win->idleSeconds = 0;
  for (int second = 1; second <= 300; ++second) ASSERT_EQ(1, win->Timer(33));
  EXPECT_TRUE(win->Logs().HasOutput());
  win->Logs().WriteLine("AFTER", std::string(), -1, false);
  win->Timer(33);
  // Writing a line to the log does not restart the count; only the timer calls have changed it.
  EXPECT_EQ(301, win->idleSeconds);
  EXPECT_TRUE(win->Logs().HasOutput());
  EXPECT_EQ("BEFORE\nAFTER\n", ReadFileBytes(log));
  win->Logs().Close(TChannelLogs::All);
}

TEST_F(CommTest, NodeSwitches) {
  // Without an address for node B the switch is refused before anything is closed. With one, the
  // channel disconnects, changes the selection from 2 to 3 and connects again.
  const struct {
    const char* nodeB;
    int result;
    int node;
  } rows[] = {{"", 0, 2}, {"127.0.0.1", 1, 3}};
  int n = 0;
  for (const auto& row : rows) {
    TChannelSetup setup;
    setup.targetIndex = 1;  // Sarnex 40
    setup.node = 2;
    setup.nodeB = row.nodeB;
    TIOWin* win = Open(setup, "node" + std::to_string(++n) + ".chn");
    ASSERT_TRUE(win);
    ASSERT_EQ(7, win->Link().DriverType());
    ASSERT_EQ(1, win->Ports().OpenPort("plain", 0));
    EXPECT_EQ(row.result, win->Ports().SwitchNodeConnection(3)) << row.nodeB;
    EXPECT_EQ(row.node, GetNodeSelection(win->NcChannel())) << row.nodeB;
    // The result serves as the expected count as well: a refused switch writes neither line, a
    // done one writes each once.
    EXPECT_EQ(row.result, LocalLines(win, "## Disconnected from node A")) << row.nodeB;
    EXPECT_EQ(row.result, LocalLines(win, "## Connecting to node B...")) << row.nodeB;
    EXPECT_EQ(2, win->Comm().CommState()) << "open again, or never closed";
    // Switching to where it is already changes nothing.
    EXPECT_EQ(1, win->Ports().SwitchNodeConnection(row.node));
    // The count is unchanged, so the repeated switch did not disconnect and connect again.
    EXPECT_EQ(row.result, LocalLines(win, "## Disconnected from node A"));
    win->Destroy();
    PumpPending();
  }
}

TEST_F(CommTest, ScriptSwitchesNodesByName) {
  TChannelSetup setup;
  setup.targetIndex = 1;  // Sarnex 40
  setup.node = 2;
  setup.nodeB = "127.0.0.1";
  TIOWin* win = Open(setup, "scriptnode.chn");
  ASSERT_TRUE(win);
  // Command 65 switches the node by name and needs an open port, so even a valid name is refused
  // here.
  EXPECT_EQ(0, win->Engine().script.ScriptCommand(65, 0, (void*)"b")) << "not connected";
  ASSERT_EQ(1, win->Ports().OpenPort("plain", 0));
  // Names are matched without regard to case and surrounding blanks. The rows run one after the
  // other: the refused ones leave node A selected, " b " goes to node B and "a" back again.
  const struct {
    const char* name;
    int result, node;
  } rows[] = {{"", 0, 2}, {"C", 0, 2}, {" b ", 1, 3}, {"a", 1, 2}};
  for (const auto& row : rows) {
    EXPECT_EQ(row.result, win->Engine().script.ScriptCommand(65, 0, (void*)row.name)) << row.name;
    EXPECT_EQ(row.node, GetNodeSelection(win->NcChannel())) << row.name;
  }
  win->Destroy();
  PumpPending();
}

// ------------------------------------------------------------- closing

TEST_F(CommTest, FailedCloseKeepsTheWindowUntilThePortCloses) {
  TIOWin* win = Open(TChannelSetup());
  ASSERT_TRUE(win);
  // Kept as a plain handle, because win must not be used once the window is gone.
  HWND handle = win->Handle();
  ASSERT_EQ(1, win->Ports().OpenPort("plain", 0));
  // Makes the fake driver refuse to close, which leaves the port open behind the user's request.
  ASSERT_NE(0, Nc.CAMode(win->NcChannel(), LHFAKE_MODE_FAIL, LHFAKE_FAIL_CLOSE));
  SendMessageA(handle, WM_CLOSE, 0, 0);
  PumpPending();
  ASSERT_TRUE(IsWindow(handle)) << "the port is still open";
  // The wish to close is remembered in the flags, not lost. The window then waits for the port.
  EXPECT_TRUE(win->StateFlags() & CHS_CLOSE_WHEN_CLOSED);
  EXPECT_TRUE(win->StateFlags() & CHS_CLOSE_FAILED);
  EXPECT_EQ(2, win->Comm().CommState());
  // With the refusal lifted, an ordinary ClosePort succeeds, and the remembered wish destroys the
  // window without a second WM_CLOSE.
  Nc.CAMode(win->NcChannel(), LHFAKE_MODE_FAIL, 0);
  EXPECT_EQ(1, win->Ports().ClosePort(0));
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(handle); }, 60000)) << "closed once the port closed";
}

// The channel's close question: the box of this process with the
// question's caption, owned by the frame, gets the next answer; one still up
// after two minutes ends the test's loop so a lost answer fails instead of
// hanging.
DialogAnswerer CloseQuestion(HWND frameWnd, const char* caption, std::vector<int> commands) {
  // The commands are given out in this order, one for each box. An empty list is used where no box
  // may appear; the test then checks that none was answered.
  std::vector<DialogAnswerer::Answer> script;
  for (int command : commands) script.push_back({command, "", {}, {}});
  return DialogAnswerer(std::move(script), IDCANCEL, caption, {frameWnd, 120000});
}

// A connected, visible channel asks before it closes: "No" keeps it, "Yes"
// closes it. At the program's end the frame closes it without a question.
TEST_F(CommTest, CloseQuestionOnceAndNoneAtExit) {
  // The question comes only with a visible frame and channel, so the frame is shown without taking
  // the focus.
  ShowWindow(frame->Handle(), SW_SHOWNOACTIVATE);
  TIOWin* win = Open(TChannelSetup(), "ask.chn");
  ASSERT_TRUE(win);
  ASSERT_EQ(1, win->Ports().OpenPort("plain", 0));
  ASSERT_TRUE(win->IsConnected());
  HWND handle = win->Handle();
  ASSERT_TRUE(IsWindowVisible(handle));
  char caption[60];
  wsprintfA(caption, "Tellarc - Close channel #%d", win->Number());
  {
    // One answerer serves both closing attempts, No first and Yes second. The inner block ends it
    // before the next one looks for boxes.
    DialogAnswerer question(CloseQuestion(frame->Handle(), caption, {IDNO, IDYES}));
    SendMessageA(handle, WM_CLOSE, 0, 0);
    PumpPending();
    ASSERT_FALSE(question.TimedOut()) << "the question was not answered";
    ASSERT_EQ(1u, question.Used());
    EXPECT_TRUE(IsWindow(handle)) << "answered no";
    EXPECT_EQ(2, win->Comm().CommState()) << "the port stays open";
    EXPECT_NE(std::string::npos, question.Texts()[0].find("Do you want to close this channel?")) << question.Texts()[0];
    SendMessageA(handle, WM_CLOSE, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(handle); }, 60000)) << "answered yes";
    EXPECT_FALSE(question.TimedOut());
    EXPECT_EQ(2u, question.Used());
    // No box with another caption came up along the way.
    EXPECT_EQ(0u, question.Others());
  }
  win = Open(TChannelSetup(), "exit.chn");
  ASSERT_TRUE(win);
  ASSERT_EQ(1, win->Ports().OpenPort("plain", 0));
  ASSERT_TRUE(win->IsConnected());
  ASSERT_TRUE(IsWindowVisible(win->Handle()));
  // Built again, since the new channel may have another number.
  wsprintfA(caption, "Tellarc - Close channel #%d", win->Number());
  {
    DialogAnswerer question(CloseQuestion(frame->Handle(), caption, {}));
    // The frame closes the port without asking but leaves the channel window, so the test destroys
    // it itself below.
    EXPECT_EQ(1, frame->QueryEnd(1)) << "the program's end";
    EXPECT_EQ(0u, question.Used());
    EXPECT_EQ(0u, question.Others());
    EXPECT_FALSE(win->IsConnected()) << "the port closed";
    // The channel itself ends with the frame's children, after its identity
    // was stored for the next start.
    EXPECT_EQ(0, win->IsShutDown());
  }
  win->Destroy();
  PumpPending();
  ShowWindow(frame->Handle(), SW_HIDE);
}

// A failed open on a visible frame asks with the diagnostics dialog, owned by
// the frame; cancelled, the failure is cleared and nothing waits for the
// property sheet. With the frame hidden the dialog is not shown.
TEST_F(CommTest, DiagnosticsDialogOfTheWindow) {
  ShowWindow(frame->Handle(), SW_SHOWNOACTIVATE);
  TIOWin* win = Open(TChannelSetup(), "diag.chn");
  ASSERT_TRUE(win);
  // The channel's own switch for the dialog; it is set here so that the failed open can bring it
  // up.
  win->LinkRecord().showDiagnostics = 1;
  ASSERT_EQ(0, win->Ports().OpenPort("refuse", TIOWin::OpenAsync));
  ASSERT_TRUE(win->Comm().DiagnosticFlags() & TChannelComm::DiagComm);
  char caption[60];
  wsprintfA(caption, "Tellarc - Channel diagnostics #%d", win->Number());
  {
    DialogAnswerer dialog(CloseQuestion(frame->Handle(), caption, {IDCANCEL}));
    EXPECT_EQ(1, win->Ports().ShowDiagnostics(0));
    ASSERT_FALSE(dialog.TimedOut()) << "the dialog was not answered";
    ASSERT_EQ(1u, dialog.Used());
    EXPECT_NE(std::string::npos, dialog.Texts()[0].find("Press OK to activate channel properties"))
        << dialog.Texts()[0];
    EXPECT_EQ(0u, dialog.Others());
  }
  EXPECT_EQ(0u, win->Comm().DiagnosticFlags() & TChannelComm::DiagComm) << "shown and cleared";
  // Cancel means that the property sheet is not wanted, so no request for it may remain.
  EXPECT_EQ(0, win->Ports().DiagnosticsPending());

  // The same failure with the frame hidden. The flag must be cleared here too, or it would come up
  // at the next occasion.
  ShowWindow(frame->Handle(), SW_HIDE);
  ASSERT_EQ(0, win->Ports().OpenPort("refuse", TIOWin::OpenAsync));
  {
    DialogAnswerer dialog(CloseQuestion(frame->Handle(), caption, {}));
    EXPECT_EQ(1, win->Ports().ShowDiagnostics(1));
    EXPECT_EQ(0u, dialog.Used());
  }
  EXPECT_EQ(0u, win->Comm().DiagnosticFlags() & TChannelComm::DiagComm);
  win->Destroy();
  PumpPending();
}

// Opening and closing over and over keeps no handles, threads or modules.
int ThreadCount() {
  // A thread snapshot covers the whole system, whatever process is named, so the entries are
  // filtered by owner below.
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry = {};
  // Thread32First fails unless the size is set beforehand.
  entry.dwSize = sizeof entry;
  int count = 0;
  DWORD self = GetCurrentProcessId();
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == self) ++count;
  CloseHandle(snapshot);
  return count;
}
// Here process 0 means the calling process and the snapshot holds only its modules, so no filter
// is needed.
int ModuleCount() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
  MODULEENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = Module32First(snapshot, &entry); more; more = Module32Next(snapshot, &entry)) ++count;
  CloseHandle(snapshot);
  return count;
}

// Compares the process before and after eight full cycles. Two cycles run first, so that what is
// created once and kept does not count as a leak.
TEST_F(CommTest, OpenAndCloseLeakNothing) {
  std::string path = ChannelFile("cycle.chn", TChannelSetup());
  // Three synchronous opens with a close, then an asynchronous one whose port is still open when
  // the window is destroyed, so that this way out is covered too. A failed check leaves only the
  // lambda.
  auto cycle = [&] {
    ASSERT_TRUE(frame->OpenChannelFile(path.c_str(), 0, 0, TIOWin::OpenNoConnect));
    TIOWin* win = frame->GetChannel(0);
    ASSERT_TRUE(win);
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(1, win->Ports().OpenPort("plain", 0));
      ASSERT_EQ(1, win->Ports().ClosePort(0));
    }
    ASSERT_EQ(1, win->Ports().OpenPort("5", TIOWin::OpenAsync));
    ASSERT_TRUE(PumpUntil([&] { return win->Comm().CommState() == 2; }, 60000));
    win->Destroy();
    PumpPending();
  };
  for (int i = 0; i < 2; ++i) cycle();
  int handles = OpenHandleCount();
  ASSERT_GT(handles, 0) << "the handle table can be read";
  int threads = ThreadCount();
  int modules = ModuleCount();
  const int cycles = 8;
  // With one leaked handle a cycle the count grows by 8, beyond the margin of 4 that comes on top
  // of the share for the driver loads.
  for (int i = 0; i < cycles; ++i) cycle();
  // Both counted before any check: a failed check starts a thread of the
  // test framework's own. Each cycle loads the target driver and the
  // protocol driver once (the runtime's share of each load: nothing keeps a
  // driver loaded between the cycles); the margin is for handles the system
  // makes on first use; a leak of one a cycle gives 8.
  const int loadsPerCycle = 2;
  int handlesAfter = OpenHandleCount();
  int threadsAfter = ThreadCount();
  EXPECT_LE(handlesAfter, handles + cycles * loadsPerCycle * kRuntimeHandlesPerLoad + 4) << "handles before " << handles;
  EXPECT_LE(threadsAfter, threads);
  // Modules are compared exactly, since a driver left loaded would add to the count.
  EXPECT_EQ(modules, ModuleCount());
  EXPECT_EQ(nullptr, GetModuleHandleA("apptrg_good.trg")) << "the target driver is freed with its window";
}

}  // namespace

// InitGoogleTest takes the framework's own options out of the arguments before the tests run, and
// the result becomes the exit code: 0 when all passed.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
