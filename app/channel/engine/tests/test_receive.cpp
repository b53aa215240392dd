// Receiving without a window: what the read assembles reaches diverting,
// the pane and the logs in that order; hidden data, local lines, the held
// chunk, terminal output and parts left out.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "enginebench.h"
#include "linekinds.h"
#include "trmflags.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::string text;
  if (FILE* file = fopen(path.c_str(), "rb")) {
    char buffer[512];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    fclose(file);
  }
  return text;
}

// One channel's receiving with recording sending, transmission and word
// lists over the bench's scripted link; the logs write into a fresh folder.
class ReceiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    char name[40];
    wsprintfA(name, "recv%lu_%lu", GetCurrentProcessId(), GetTickCount());
    bench.host.folder = std::string(temp) + name;
    CreateDirectoryA(bench.host.folder.c_str(), nullptr);
    bench.view.channelName = "BENCH";
    bench.port.state = PORT_RELEASED;
    state.stateFlags = CHS_PORT_OPEN;
  }
  void TearDown() override { logs.Close(TChannelLogs::All); }
  TReceiveEngine& Receiving() { return engine.receive; }
  std::string LogPath() { return bench.host.folder + "\\out.log"; }

  TEngineBench bench{5, std::string(),
                     TEngineBench::StandInSend | TEngineBench::StandInTransmit | TEngineBench::StandInWords};
  TChannelState& state = bench.state;
  TScriptLink& link = bench.link;
  TRecordingView& view = bench.view;
  TRecordingHost& host = bench.host;
  TRecordingSender& sender = bench.sender;
  TRecordingTransmit& transmit = bench.transmit;
  TRecordingPort& port = bench.port;
  ChannelAppearanceSettings& appearance = bench.appearance;
  TChannelLogs& logs = bench.logs;
  TChannelEngine& engine = bench.engine;
};

TEST_F(ReceiveTest, TheEngineIsTheLinePath) { EXPECT_EQ(&engine.receive, engine.Parts().lines); }

// Diverting sees each line first and colours the printout's lines; the pane
// and the log then get the line with its colour. A local line written in
// the middle of the printout is not diverted.
TEST_F(ReceiveTest, DivertedLinesReachThePaneAndTheLogColoured) {
  link.type = 7;
  ASSERT_TRUE(logs.OpenOutput(LogPath().c_str()));
  engine.receive.CommandSent("DUMP");
  link.chunks = {"\x05", "HDR EXCH01 261216 0805 PAGE1\r\n", "LINE A\r\n"};
  EXPECT_EQ(1, Receiving().Receive());
  Receiving().ShowMessage("## local note");
  link.chunks = {"LINE B\r\n", "\x06", "\r\n<"};
  EXPECT_EQ(1, Receiving().Receive());

  int header = view.Find("HDR EXCH01 261216 0805 PAGE1");
  int a = view.Find("LINE A"), b = view.Find("LINE B"), local = view.Find("## local note");
  ASSERT_GE(header, 0);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_GE(local, 0);
  EXPECT_EQ(0x80u | LineHeader, view.shown[header].flags);
  EXPECT_EQ(0x80u, view.shown[a].flags);
  EXPECT_EQ(0x80u, view.shown[b].flags);
  EXPECT_EQ((unsigned)LineLocal, view.shown[local].flags);
  EXPECT_TRUE(a < local && local < b);

  std::string log = ReadFile(LogPath());
  size_t logA = log.find("LINE A"), logLocal = log.find("## local note"), logB = log.find("LINE B");
  ASSERT_NE(std::string::npos, logA) << log;
  ASSERT_NE(std::string::npos, logLocal) << log;
  ASSERT_NE(std::string::npos, logB) << log;
  EXPECT_TRUE(logA < logLocal && logLocal < logB) << log;

  std::string series = bench.host.folder + "\\Diverging Printouts\\#5 BENCH\\20261216 080500 DUMP";
  EXPECT_EQ("HDR EXCH01 261216 0805 PAGE1\nLINE A\nLINE B\n", ReadFile(series + "\\PAGE1.txt"));
  EXPECT_EQ(2, state.promptState);
}

// Hidden received data stays out of the pane and still reaches the log.
TEST_F(ReceiveTest, HiddenDataIsLoggedButNotShown) {
  ASSERT_TRUE(logs.OpenOutput(LogPath().c_str()));
  state.hideCount = 1;
  link.chunks = {"SECRET REPLY\r\n"};
  Receiving().Receive();
  EXPECT_EQ(-1, view.Find("SECRET REPLY"));
  EXPECT_NE(std::string::npos, ReadFile(LogPath()).find("SECRET REPLY"));
  state.hideCount = 0;
  link.chunks = {"OPEN REPLY\r\n"};
  Receiving().Receive();
  EXPECT_GE(view.Find("OPEN REPLY"), 0);
}

// While the output pane has the focus the chunk read waits, translated, the
// status bar marks data received and no further read is made; it is
// assembled once the focus has gone.
TEST_F(ReceiveTest, AChunkWaitsWhileTheOutputHasTheFocus) {
  state.tables.receive[(unsigned char)'x'] = 'y';
  view.focused = 1;
  link.chunks = {"taxi\r\n", "NEXT\r\n"};
  EXPECT_EQ(1, Receiving().Receive());
  EXPECT_EQ(1, link.reads);
  EXPECT_TRUE(view.shown.empty());
  EXPECT_EQ(std::vector<int>{1}, host.dataReceived) << "the status bar's mark";
  EXPECT_EQ(0, Receiving().Receive());
  EXPECT_EQ(1, link.reads);
  view.focused = 0;
  EXPECT_EQ(1, Receiving().Receive());
  EXPECT_GE(view.Find("tayi"), 0);
  EXPECT_EQ(-1, view.Find("NEXT"));
  EXPECT_EQ(3, Receiving().ReadCommands());
  Receiving().Receive();
  EXPECT_GE(view.Find("NEXT"), 0);
}

// The lines of one read reach the pane as one batch, so that it paints
// them together; a line split over two reads ends in the second.
TEST_F(ReceiveTest, TheLinesOfOneReadReachThePaneTogether) {
  link.chunks = {"ONE\r\nTWO\r\nTH", "REE\r\nFOUR\r\n"};
  EXPECT_EQ(1, Receiving().Receive());
  EXPECT_EQ(0, view.batchDepth) << "every batch ended";
  EXPECT_EQ(2, view.batches);
  const std::pair<const char*, int> expected[] = {{"ONE", 1}, {"TWO", 1}, {"THREE", 2}, {"FOUR", 2}};
  for (const auto& line : expected) {
    SCOPED_TRACE(line.first);
    int at = view.Find(line.first);
    ASSERT_GE(at, 0);
    EXPECT_EQ(line.second, view.shown[at].batch);
  }
}

// Without a transmission a line the printer refuses stops the printing;
// the operator is told while the channel does not read.
TEST_F(ReceiveTest, ARefusedLineStopsThePrintingWithoutATransmission) {
  host.echo.refuse = 1;
  std::vector<unsigned> readingHeld;
  host.echo.onReport = [&] { readingHeld.push_back(state.fTrm & TrmModalQuestion); };
  link.chunks = {"EXECUTED\r\n"};
  Receiving().Receive();
  EXPECT_EQ(std::vector<int>{0}, host.echo.switchedTo);
  EXPECT_EQ(std::vector<unsigned>{TrmModalQuestion}, readingHeld);
  EXPECT_EQ(0u, state.fTrm & TrmModalQuestion);
  EXPECT_TRUE(host.echo.kept.empty()) << "no transmission to print it for";
  EXPECT_GE(view.Find("EXECUTED"), 0) << "the line is shown all the same";
}

// A partial line is shown as it grows and replaced by the whole line; a
// filtered header's start on show is dropped from the pane.
TEST_F(ReceiveTest, APartialLineGrowsAndAFilteredHeaderGoes) {
  appearance.filterHeaders = 1;
  link.chunks = {"PART", ""};
  Receiving().Receive();
  ASSERT_EQ(1u, view.shown.size());
  EXPECT_EQ("PART", view.shown[0].line);
  EXPECT_EQ(0, view.shown[0].complete);
  link.chunks = {"IAL\r\n", ""};
  Receiving().Receive();
  ASSERT_EQ(1u, view.shown.size());
  EXPECT_EQ("PARTIAL", view.shown[0].line);
  EXPECT_EQ(1, view.shown[0].complete);

  // A header's start shown before the line was known as a header.
  link.chunks = {"HDR EX", ""};
  Receiving().Receive();
  ASSERT_EQ(2u, view.shown.size());
  link.chunks = {"CH01 261216 0805 PAGE1\r\n", ""};
  Receiving().Receive();
  ASSERT_EQ(1u, view.shown.size());
  EXPECT_EQ("PARTIAL", view.shown[0].line);
  // Its start tells it: it is never shown.
  link.chunks = {"  WO EXCH", ""};
  Receiving().Receive();
  EXPECT_EQ(1u, view.shown.size());
}

// The prompt: the port is connected through the link's port state, the
// plug-ins are told, the password list hides the input, and the next queued
// line goes out.
TEST_F(ReceiveTest, APromptConnectsThePortAndSendsTheQueuedLine) {
  link.lists[TRG_LIST_PASSWORD] = {"PASSWORD:"};
  sender.queued = 1;
  link.chunks = {"\r\nPASSWORD:"};
  Receiving().Receive();
  EXPECT_EQ(0, state.promptState);
  link.lists[TRG_LIST_PROMPTS] = {"PASSWORD:"};
  link.chunks = {""};
  Receiving().CheckPendingPrompt();
  EXPECT_EQ(PORT_CONNECTED, port.state);
  EXPECT_GE(port.portRefreshes, 1);
  ASSERT_EQ(1u, host.notified.size());
  EXPECT_EQ(28, host.notified[0].first);
  EXPECT_TRUE(sender.sent.empty());
  EXPECT_EQ(1, sender.queuedSent);
  EXPECT_EQ(std::vector<std::string>{"EventItem Prompt found"}, host.dde.calls);

  port.state = PORT_RELEASED;
  link.chunks = {"\r\nPASSWORD:"};
  Receiving().Receive();
  EXPECT_EQ(2, state.promptState);
  EXPECT_EQ(1, view.hiddenInput);
  EXPECT_EQ(PORT_CONNECTED, port.state);
}

// A login question read just before the pane paints holds for the line
// typed while it paints: the answer goes at once (a password hidden), never
// into the queue to wait for an MML prompt.
TEST_F(ReceiveTest, ALoginQuestionHoldsWhileThePanePaintsIt) {
  link.lists[TRG_LIST_PASSWORD] = {"PASSWORD:"};
  const struct {
    const char* name;
    const char* chunk;
    const char* prompts;
    int hidden;
  } cases[] = {
      {"user code", "\r\nUSERCODE:", "", -1},
      {"password", "SYSTEM\r\nPASSWORD:", "", 1},
      {"password that is a prompt of the target", "\r\nPASSWORD:", "PASSWORD:", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    link.lists[TRG_LIST_PROMPTS] = {c.prompts};
    state.loginPrompt = 0;
    state.promptFoundFlag = 0;
    view.hiddenInput = -1;
    view.takesBeforePaint = 1;
    link.chunks = {c.chunk};
    Receiving().Receive();
    EXPECT_EQ(1, state.loginPrompt);
    EXPECT_EQ(c.hidden, view.hiddenInput);
    // The next read tick, the pane painted, reads on and changes nothing.
    view.takesBeforePaint = -1;
    link.chunks = {""};
    Receiving().Receive();
    EXPECT_EQ(1, state.loginPrompt);
  }
}

// A transmission waiting for the prompt goes on there; paused, it leaves
// the prompt to the next queued line; the queue dialog holds even that.
TEST_F(ReceiveTest, APausedTransmissionLeavesThePromptToTheQueue) {
  link.lists[TRG_LIST_PROMPTS] = {"<"};
  const struct {
    const char* name;
    unsigned fTrm;
    int queuedSent;
  } cases[] = {
      {"running", TrmWaitNextPrompt, 0},
      {"paused", TrmWaitNextPrompt | TrmPaused, 1},
      {"paused, queue held", TrmWaitNextPrompt | TrmPaused | TrmHoldQueue, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sender.queued = 1;
    sender.queuedSent = 0;
    state.transmissionState = 1;
    state.fTrm = c.fTrm;
    link.chunks = {"\r\n<"};
    Receiving().Receive();
    EXPECT_EQ(2, state.promptState);
    EXPECT_EQ(c.queuedSent, sender.queuedSent);
    EXPECT_EQ(0u, state.fTrm & TrmWaitNextPrompt);
  }
}

// A complete line reaches the printer, the plug-ins' script-line check,
// the scheduler's job log and the automation clients; a partial line none
// of them. The script's receive hook hears neither.
TEST_F(ReceiveTest, ACompleteLineReachesTheProgramsParts) {
  ASSERT_EQ(1, logs.OpenOutput(LogPath().c_str()));
  link.chunks = {"EXECUTED\r\nPART"};
  Receiving().Receive();
  EXPECT_EQ(std::vector<std::string>{"PrintLine EXECUTED"}, host.echo.calls);
  EXPECT_TRUE(host.script.calls.empty());
  EXPECT_EQ(std::vector<std::string>{"ScriptLine EXECUTED"}, host.plugins.calls);
  EXPECT_EQ(std::vector<std::string>{"JobLogLine EXECUTED"}, host.scheduler.calls);
  EXPECT_EQ(1, host.automation.Count("LineReceived"));
}

// The script's receive hook hears the prompt, with the prompt flag, and
// the line the channel waits for, and while a transmission runs every
// complete line; when it asks, the end of the batch asks whether the
// transmission goes on, and a yes continues it.
TEST_F(ReceiveTest, TheScriptHearsThePromptAndTheAwaitedLine) {
  link.lists[TRG_LIST_PROMPTS] = {"<"};
  sender.waitText = "READY";
  struct Case {
    const char* name;
    int transmitting, hook, check;
    std::vector<std::string> calls;
    int continued;
  } cases[] = {
      // Each batch after the first begins on the line of the last prompt.
      {"transmitting",
       1,
       0,
       1,
       {"ReceiveHook 0 EXECUTED", "ReceiveHook 0 UNIT READY", "ReceiveHook 0 plain", "ReceiveHook 0 ",
        "ReceiveHook 1 <"},
       0},
      {"not asked", 0, 0, 1, {"ReceiveHook 0 UNIT READY", "ReceiveHook 1 <"}, 0},
      {"asked, no", 0, 1, 0, {"ReceiveHook 0 UNIT READY", "ReceiveHook 1 <", "ReceiveCheck"}, 0},
      {"asked, yes", 0, 1, 1, {"ReceiveHook 0 UNIT READY", "ReceiveHook 1 <", "ReceiveCheck"}, 1},
  };
  for (const Case& c : cases) {
    host.script.calls.clear();
    host.script.hookAnswer = c.hook;
    host.script.checkAnswer = c.check;
    transmit.autoTransmits = 0;
    state.fTrm = 0;
    state.promptState = 0;
    state.transmissionState = c.transmitting;
    link.chunks = {"EXECUTED\r\nUNIT READY\r\nplain\r\n\r\n<"};
    Receiving().Receive();
    EXPECT_EQ(c.calls, host.script.calls) << c.name;
    EXPECT_EQ(c.continued, transmit.autoTransmits) << c.name;
    EXPECT_EQ(c.continued ? (unsigned)TrmWaitPrmpt : 0u, state.fTrm & TrmWaitPrmpt) << c.name;
  }
}

// A connection-lost text with a reconnection armed to wait starts the
// delay the traffic setup asks for; without the wait it connects at once.
TEST_F(ReceiveTest, ALostConnectionWaitsTheReconnectDelay) {
  link.lists[TRG_LIST_PRINTOUT_END] = {"CONNECTION LOST"};
  state.traffic.waitConnect = 30;
  state.fTrm = TrmReconnectArmed | TrmReconnectDelay;
  link.chunks = {"\r\nCONNECTION LOST\r\n"};
  Receiving().Receive();
  EXPECT_EQ(std::vector<long>{30}, sender.delays);
  EXPECT_EQ(0, sender.connects);
  state.fTrm = TrmReconnectArmed;
  link.chunks = {"\r\nCONNECTION LOST\r\n"};
  Receiving().Receive();
  EXPECT_EQ(std::vector<long>{30}, sender.delays);
  EXPECT_EQ(1, sender.connects);
}

// The session-end text releases the port through the link's port state.
TEST_F(ReceiveTest, TheSessionEndReleasesThePort) {
  port.state = PORT_CONNECTED;
  link.chunks = {"SESSION RELEASED\r\n"};
  Receiving().Receive();
  EXPECT_EQ(PORT_RELEASED, port.state);
}

// A rejected reply raises its error through the transmission part.
TEST_F(ReceiveTest, ARejectedReplyRaisesTheError) {
  link.chunks = {"NOT ACCEPTED\r\n"};
  Receiving().Receive();
  ASSERT_EQ(1u, transmit.errors.size());
  EXPECT_EQ("NOT ACCEPTED", transmit.errors[0]);
}

// Each line of an error reply goes to the documentation link with the
// fault code the target reads on that line.
TEST_F(ReceiveTest, TheLinesOfAnErrorReplyReachTheDocumentationLink) {
  state.stateFlags |= CHS_ERROR_PAUSE;
  link.chunks = {"HDR PRINTOUT\r\nCOMMAND FAILED\r\nFAULT CODE 12\r\nANOTHER LINE\r\n"};
  Receiving().Receive();
  EXPECT_EQ((std::vector<std::string>{"ErrorReplyLine COMMAND FAILED 0", "ErrorReplyLine FAULT CODE 12 12",
                                      "ErrorReplyLine ANOTHER LINE 0"}),
            host.docLink.calls)
      << "a printout header is no line of the reply";
  EXPECT_EQ(12, state.faultCode) << "the reply keeps the first fault code";
  state.stateFlags &= ~(unsigned)CHS_ERROR_PAUSE;
  host.docLink.calls.clear();
  link.chunks = {"FAULT CODE 7\r\n"};
  Receiving().Receive();
  EXPECT_TRUE(host.docLink.calls.empty()) << "outside an error reply";
}

// In TTY mode on target type 12 the view takes what it can show; what it
// leaves waits in the partial line for the next chunk, unless it is longer
// than a line.
TEST_F(ReceiveTest, TerminalOutputLeavesTheRestInThePartialLine) {
  link.type = 12;
  state.sendMode = TChannelState::ModeTty;
  Receiving().AssembleLines("ab\x1b[", 4);
  EXPECT_EQ("ab", view.terminal);
  EXPECT_STREQ("\x1b[", Receiving().PartialLine());
  Receiving().AssembleLines("1m", 2);
  EXPECT_EQ("ab\x1b[1m", view.terminal);
  EXPECT_STREQ("", Receiving().PartialLine());

  std::string overlong = "\x1b" + std::string(TChannelState::LineSize + 5, '[');
  Receiving().AssembleLines(overlong.c_str(), (int)overlong.size());
  EXPECT_STREQ("", Receiving().PartialLine());
}

// With only the state given, receiving reads nothing, shows nowhere and
// does not fail.
TEST(ReceiveAlone, LeftOutPartsDoNothing) {
  TChannelState state;
  state.stateFlags = CHS_PORT_OPEN;
  TEngineParts given;
  given.state = &state;
  TChannelEngine engine(given);
  TReceiveEngine& receiving = engine.receive;
  EXPECT_EQ(0, receiving.Receive());
  EXPECT_EQ(1, receiving.ReadCommands());
  receiving.AssembleLines("LINE\r\nPART", 10);
  EXPECT_STREQ("\nPART", receiving.PartialLine());
  EXPECT_EQ(1, receiving.WriteLine("x", 0, 1, 0));
  receiving.ShowMessage("## local");
  receiving.WriteLocalLine("## local");
  receiving.CommandSent("DUMP");
  receiving.PromptFound("<");
  EXPECT_EQ(0, receiving.IsPrintoutHeaderLine("HDR EXCH01"));
  EXPECT_EQ(0, receiving.TargetType());
  EXPECT_EQ(0, receiving.ReplyDone());
}

}  // namespace
