// The send engine without a window: what goes to the link at once, what
// waits in the queue, the send modes, the alternate tables and the input log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linekinds.h"
#include "enginebench.h"

namespace {

// Whether a command goes out now or waits for the prompt, by its kind, the
// send mode, the port, the prompt, the queue and the transmission.
TEST(SendEngine, SendCommandSendsOrQueues) {
  enum { Queued = 0, Sent = 1, Refused = 2 };
  const struct {
    const char* name;
    int kind, mode, port, prompt, queuedBefore, transmission;
    const char* text;
    int outcome;
  } cases[] = {
      {"at the prompt", SendKindEnter, TChannelState::ModeBuffered, PORT_CONNECTED, 2, 0, 0, "EXDIP;", Sent},
      {"before the prompt", SendKindEnter, TChannelState::ModeBuffered, PORT_CONNECTED, 0, 0, 0, "EXDIP;", Queued},
      {"a confirmation goes before the prompt", SendKindEnter, TChannelState::ModeBuffered, PORT_CONNECTED, 0, 0, 0,
       "Y;", Sent},
      {"setup mode does not wait", SendKindEnter, TChannelState::ModeSetup, PORT_CONNECTED, 0, 0, 0, "EXDIP;", Sent},
      {"Ctrl+Enter does not wait", SendKindCtrlEnter, TChannelState::ModeBuffered, PORT_CONNECTED, 0, 0, 0, "EXDIP;",
       Sent},
      {"a command file line waits", SendKindCmdFile, TChannelState::ModeBuffered, PORT_CONNECTED, 0, 0, 0, "EXDIP;",
       Queued},
      {"not yet connected", SendKindEnter, TChannelState::ModeBuffered, PORT_SETUP, 2, 0, 0, "EXDIP;", Queued},
      {"the port closed", SendKindEnter, TChannelState::ModeBuffered, PORT_CLOSED, 2, 0, 0, "EXDIP;", Refused},
      {"behind a queued line", SendKindEnter, TChannelState::ModeBuffered, PORT_CONNECTED, 2, 1, 0, "EXDIP;", Queued},
      {"while a transmission runs", SendKindEnter, TChannelState::ModeBuffered, PORT_CONNECTED, 2, 0, 1, "EXDIP;",
       Queued},
      {"while a transmission pauses", SendKindEnter, TChannelState::ModeBuffered, PORT_CONNECTED, 2, 0, 2, "EXDIP;",
       Sent},
      {"a macro while a transmission runs", SendKindMacro, TChannelState::ModeBuffered, PORT_CONNECTED, 0, 0, 1,
       "EXDIP;", Sent},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSendBench bench;
    bench.port.state = c.port;
    bench.state.sendMode = c.mode;
    bench.state.promptState = c.prompt;
    bench.state.transmissionState = c.transmission;
    if (c.queuedBefore) {
      ASSERT_EQ(1, bench.Send().QueueCommand("EXEX;", TChannelState::SendScript));
    }
    int result = bench.Send().SendCommand(c.text, c.kind, 1, 0);
    switch (c.outcome) {
      case Sent:
        EXPECT_NE(0, result);
        EXPECT_EQ(std::string(c.text) + "\r", bench.link.written);
        EXPECT_EQ(c.queuedBefore, bench.Send().QueuedCount());
        break;
      case Queued:
        EXPECT_EQ(1, result);
        EXPECT_EQ("", bench.link.written);
        ASSERT_EQ(c.queuedBefore + 1, bench.Send().QueuedCount());
        EXPECT_STREQ(c.text, bench.Send().Queue().Text(c.queuedBefore));
        break;
      case Refused:
        EXPECT_EQ(0, result);
        EXPECT_EQ("", bench.link.written);
        EXPECT_EQ(0, bench.Send().QueuedCount());
        break;
    }
  }
}

// The eleventh line is refused with a beep and a status text; the ten
// queued stay as they were.
TEST(SendEngine, TheQueueHoldsTenLines) {
  TSendBench bench;
  for (int i = 0; i < TChannelState::QueueSize; ++i)
    ASSERT_EQ(1, bench.Send().SendCommand(("EXEX:N=" + std::to_string(i) + ";").c_str(), SendKindEnter, 1, 0));
  EXPECT_EQ(0, bench.view.beeps);
  EXPECT_EQ(0, bench.Send().SendCommand("EXTRA;", SendKindEnter, 1, 0));
  EXPECT_EQ(1, bench.view.beeps);
  ASSERT_FALSE(bench.view.statusTexts.empty());
  EXPECT_EQ("Queue is full, command ignored", bench.view.statusTexts.back());
  ASSERT_EQ(TChannelState::QueueSize, bench.Send().QueuedCount());
  EXPECT_STREQ("EXEX:N=9;", bench.Send().Queue().Text(9));
  EXPECT_EQ(nullptr, bench.Send().Queue().Text(10));
}

// A confirmation typed while lines wait goes with the last of them, and
// they then leave in their order, the confirmed one with its flag.
TEST(SendEngine, AConfirmationJoinsTheLastQueuedLine) {
  TSendBench bench;
  ASSERT_EQ(1, bench.Send().SendCommand("EXA;", SendKindEnter, 1, 0));
  ASSERT_EQ(1, bench.Send().SendCommand("EXB;", SendKindEnter, 1, 0));
  ASSERT_EQ(1, bench.Send().SendCommand("Y;", SendKindCmdFile, 1, 0));
  ASSERT_EQ(2, bench.Send().QueuedCount());
  EXPECT_EQ(0u, bench.Send().Queue().Flags(0) & TChannelState::SendConfirm);
  EXPECT_EQ((unsigned)TChannelState::SendConfirm, bench.Send().Queue().Flags(1) & TChannelState::SendConfirm);

  bench.state.promptState = 2;
  EXPECT_EQ(1, bench.Send().SendNextQueued());
  EXPECT_EQ("EXA;\r", bench.link.written);
  EXPECT_EQ(0u, bench.state.fTrm & TrmAutoConfirm);
  EXPECT_EQ(1, bench.Send().SendNextQueued());
  EXPECT_EQ("EXA;\rEXB;\r", bench.link.written);
  EXPECT_EQ((unsigned)TrmAutoConfirm, bench.state.fTrm & TrmAutoConfirm);
  EXPECT_EQ(0, bench.Send().SendNextQueued());
}

// The queue dialog's pruning: the kept entries in the order given, then
// those queued while it ran; an index past the seen ones is not kept twice.
TEST(CommandQueue, KeepTable) {
  const struct {
    std::vector<int> keep;
    int seen;
    std::vector<std::string> left;
  } cases[] = {
      {{0, 1, 2, 3, 4}, 5, {"A", "B", "C", "D", "E"}},
      {{}, 5, {}},
      {{2, 0}, 3, {"C", "A", "D", "E"}},
      {{2, 0, 4}, 3, {"C", "A", "D", "E"}},
      {{-1, 7, 1}, 5, {"B"}},
  };
  for (const auto& c : cases) {
    TCommandQueue queue;
    for (const char* text : {"A", "B", "C", "D", "E"}) ASSERT_EQ(1, queue.Add(text, 0));
    queue.Keep(c.keep, c.seen);
    ASSERT_EQ((int)c.left.size(), queue.Count()) << "seen " << c.seen;
    for (int i = 0; i < queue.Count(); ++i) EXPECT_STREQ(c.left[i].c_str(), queue.Text(i)) << "entry " << i;
  }
}

// Stepping the mode (-1): three modes when the channel opens in setup mode
// or switches on a text, else TTY and buffered only.
TEST(SendEngine, SendModeCycle) {
  const int Tty = TChannelState::ModeTty, Setup = TChannelState::ModeSetup, Buffered = TChannelState::ModeBuffered;
  const struct {
    int initialMode, switchOnText, from, to;
  } cases[] = {
      {Buffered, 0, Buffered, Tty}, {Buffered, 0, Tty, Buffered}, {Buffered, 0, Setup, Buffered},
      {Setup, 0, Tty, Setup},       {Setup, 0, Setup, Buffered},  {Setup, 0, Buffered, Tty},
      {Buffered, 1, Tty, Setup},    {Buffered, 1, Setup, Buffered},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.initialMode << "/" << c.switchOnText << ": " << c.from << " -> " << c.to);
    TSendBench bench;
    bench.openMode.initialMode = c.initialMode;
    bench.openMode.switchOnText = c.switchOnText;
    bench.state.sendMode = c.from;
    EXPECT_EQ(c.to, bench.Send().SetSendMode(-1));
    EXPECT_EQ(c.to, bench.state.sendMode);
    ASSERT_EQ(1u, bench.view.modes.size());
    EXPECT_EQ(c.to, bench.view.modes[0]);
    static const char* const labels[] = {"TTY", "Setup", "Buffered"};
    ASSERT_FALSE(bench.view.statusTexts.empty());
    EXPECT_EQ(labels[c.to], bench.view.statusTexts.back());
  }
}

// Setup mode drops what waits; the same mode again changes nothing.
TEST(SendEngine, SetupModeClearsTheQueue) {
  TSendBench bench;
  ASSERT_EQ(1, bench.Send().SendCommand("EXA;", SendKindEnter, 1, 0));
  EXPECT_EQ(TChannelState::ModeBuffered, bench.Send().SetSendMode(TChannelState::ModeBuffered));
  EXPECT_TRUE(bench.view.modes.empty());
  EXPECT_EQ(1, bench.Send().QueuedCount());
  bench.Send().SetSendMode(TChannelState::ModeSetup);
  EXPECT_EQ(0, bench.Send().QueuedCount());
}

// A command of the target's list 12 switches to the alternate tables, the
// command itself already going through them.
TEST(SendEngine, AListTwelveCommandTakesTheAlternateTables) {
  TSendBench bench;
  bench.link.lists[12] = {"EXALT"};
  bench.state.tables.altSend[(unsigned char)'X'] = 'Z';
  bench.state.promptState = 2;
  ASSERT_NE(0, bench.Send().SendCommand("EXDIP:X;", SendKindEnter, 1, 0));
  EXPECT_EQ(nullptr, bench.state.currentSend);
  EXPECT_EQ("EXDIP:X;\r", bench.link.written);

  bench.link.written.clear();
  bench.state.promptState = 2;
  ASSERT_NE(0, bench.Send().SendCommand("EXALT:X;", SendKindEnter, 1, 0));
  EXPECT_EQ(bench.state.tables.altSend, bench.state.currentSend);
  EXPECT_EQ(bench.state.tables.altReceive, bench.state.currentReceive);
  EXPECT_EQ("EZALT:Z;\r", bench.link.written);
  ASSERT_FALSE(bench.lines.words.empty());
  EXPECT_EQ("EXALT", bench.lines.words.back());
}

// The input log takes what the operator typed (Enter, Ctrl+Enter) and what
// left the queue; not command-file lines, macros or hidden lines.
TEST(SendEngine, TheInputLogTakesTypedAndQueuedLines) {
  std::string folder = NewTestFolder("sendlog");
  ASSERT_FALSE(folder.empty());
  TSendBench bench;
  bench.host.folder = folder;
  std::string path = folder + "\\input.log";
  ASSERT_NE(0, bench.logs.OpenInput(path.c_str()));
  const struct {
    const char* text;
    int kind;
    bool hidden, logged;
  } cases[] = {
      {"ENTERED;", SendKindEnter, false, true},   {"CTRLENTER;", SendKindCtrlEnter, false, true},
      {"FROMFILE;", SendKindCmdFile, false, false}, {"MACRO;", SendKindMacro, false, false},
      {"SECRET;", SendKindEnter, true, false},    {"PLUGIN;", SendKindPlugin, false, false},
  };
  for (const auto& c : cases) {
    bench.state.promptState = 2;
    if (c.hidden)
      ASSERT_NE(0, bench.Send().SendHiddenCommand(c.text, c.kind, 1)) << c.text;
    else
      ASSERT_NE(0, bench.Send().SendCommand(c.text, c.kind, 1, 0)) << c.text;
  }
  bench.state.promptState = 0;
  ASSERT_EQ(1, bench.Send().SendCommand("QUEUED;", SendKindEnter, 1, 0));
  bench.state.promptState = 2;
  ASSERT_EQ(1, bench.Send().SendNextQueued());
  bench.logs.Close(TChannelLogs::All);

  std::string log = ReadFileBytes(path);
  TFullDisk::RemoveTree(folder);
  for (const auto& c : cases)
    EXPECT_EQ(c.logged, log.find(c.text) != std::string::npos) << c.text << " in:\n" << log;
  EXPECT_NE(std::string::npos, log.find("QUEUED;")) << log;
  // Each line was sent all the same.
  EXPECT_NE(std::string::npos, bench.link.written.find("SECRET;\r"));
}

// Connect and release reach the link while the port is set up; a release
// before the prompt waits for it.
TEST(SendEngine, TerminalRequestsFollowThePort) {
  TSendBench bench;
  bench.Send().ConnectTerminal(0, 512);
  EXPECT_EQ(1, bench.link.connects);
  EXPECT_EQ(1, bench.view.replyBoundaries);
  EXPECT_EQ(0, bench.port.portOpens);

  bench.state.promptState = 0;
  bench.Send().ReleaseTerminal(1);
  EXPECT_EQ(0, bench.link.releases);
  EXPECT_EQ((unsigned)TrmReleaseDeferred, bench.state.fTrm & TrmReleaseDeferred);
  bench.Send().ReleaseTerminal(0);
  EXPECT_EQ(1, bench.link.releases);

  // A closed port is opened first; without a driver it stays closed.
  bench.port.state = PORT_CLOSED;
  bench.Send().ConnectTerminal(1, 512);
  EXPECT_EQ(1, bench.port.portOpens);
  EXPECT_EQ(1, bench.link.connects);

  // A connect cancels a reconnect waiting for its delay.
  bench.port.state = PORT_RELEASED;
  bench.state.fTrm = TrmReconnectDelay | TrmReconnectArmed;
  bench.state.delayKind = 1;
  bench.Send().ConnectTerminal(1, 512);
  EXPECT_EQ(0, bench.state.delayKind);
  EXPECT_EQ(0u, bench.state.fTrm & (TrmReconnectDelay | TrmReconnectArmed));
  // Any other delay goes on.
  bench.state.delayKind = 1;
  bench.Send().ConnectTerminal(1, 512);
  EXPECT_EQ(1, bench.state.delayKind);

  // A release while the port still connects gives the open up.
  bench.port.state = PORT_CONNECTING;
  bench.Send().ReleaseTerminal(0);
  EXPECT_EQ(1, bench.port.openAborts);
  EXPECT_EQ(1, bench.link.releases) << "nothing to release yet";
}

// Each command that is not a confirmation goes to the automation clients.
TEST(SendEngine, TheAutomationClientsHearEachCommand) {
  TSendBench bench;
  bench.state.promptState = 2;
  ASSERT_NE(0, bench.Send().SendCommand("EXDIP;", SendKindEnter, 1, 0));
  bench.state.promptState = 2;
  ASSERT_NE(0, bench.Send().SendCommand("Y;", SendKindEnter, 1, 0));
  EXPECT_EQ(std::vector<std::string>{"CommandSent EXDIP;"}, bench.host.automation.calls);
}

// Without a view, a line path, a transmission, logs or a link the engine
// sends nothing and does not fail.
TEST(SendEngine, LeftOutPartsDoNothing) {
  TChannelState state;
  TRecordingPort port;
  port.state = PORT_CONNECTED;
  TEngineParts given;
  given.state = &state;
  given.port = &port;
  TChannelEngine engine(given);
  state.promptState = 2;
  EXPECT_EQ(0, engine.send.SendCommand("EXDIP;", SendKindEnter, 1, 0));
  state.promptState = 0;
  EXPECT_EQ(1, engine.send.SendCommand("EXDIP;", SendKindEnter, 1, 0));
  for (int i = 0; i < 12; ++i) engine.send.SendCommand("EXDIP;", SendKindEnter, 1, 0);
  engine.send.SetSendMode(-1);
  engine.send.ConnectTerminal(0, 0);
  engine.send.TypeText("abc\r");
  char line[] = "@J nowhere";
  EXPECT_EQ(2, engine.send.ExecuteAtCommand(line, 0));
  EXPECT_EQ(TChannelState::QueueSize, engine.send.QueuedCount());
}

}  // namespace
