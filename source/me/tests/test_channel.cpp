// cmdcore channels through the real stack: cmdcore -> tgtravix.trg ->
// gatekeep -> linkhub -> telnet.prt -> the loopback emulator. Opening,
// prompts, printouts delimited whole, alarms, verification, a dropped link,
// channels side by side and the module's errors.
#include "mmltest.h"
#include "pxtest_handles.h"
#include "receiver.h"  // the read unit

#include <ctype.h>
#include <stdio.h>

#include <algorithm>
#include <thread>

namespace {

class Channel : public ::testing::Test {
 protected:
  void SetUp() override {
    emulator.SetOptions(MmlEmulatorOptions());
    emulator.AddCommand("ALLIP", {"ALARM LIST", "", "NO ALARMS"});
    emulator.AddCommand("CACLP", {"TIME DISPLAY", "CLOCK STANDS AT 12:00"});
    port = emulator.Start();
    ASSERT_NE(0, port);
  }

  // Waits (pumping this thread, for channels without a worker) for the
  // first prompt after the open.
  bool WaitVerified(TMmlRecorder& recorder) {
    return PumpUntil([&] { return recorder.HasMaster(SWP_VERIFIED); });
  }

  TMmlEmulator emulator;
  int port = 0;
};

std::string Lines(const TMmlPrintout& printout) { return printout.Text(); }

}  // namespace

// ------------------------------------------------------------ interface

TEST(Module, InterfaceQuery) {
  struct Row {
    GUID id;
    int result;
  } rows[] = {
      {{0x134FFAF0, 0x75E7, 0x11D1, {0xB9, 0xC2, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}}, 1},
      {{0x134FFAF2, 0x75E7, 0x11D1, {0xB9, 0xC2, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}}, 0},
      {{0x134FFAF5, 0x75E7, 0x11D1, {0xB9, 0xC2, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}}, 1},
      {{0xC2D931B0, 0x77A1, 0x11D2, {0x80, 0x48, 0x00, 0x08, 0xC7, 0x82, 0x90, 0xB5}}, 1},
      {{0xC2D931B0, 0x77A1, 0x11D2, {0x80, 0x48, 0x00, 0x08, 0xC7, 0x82, 0x90, 0xB6}}, 0},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    DWORD version = 1;
    EXPECT_EQ(rows[i].result, MML_IMaster3_GetInterface(&rows[i].id, &version, 0)) << "row " << i;
    EXPECT_EQ((DWORD)0x110, version) << "row " << i;
  }
  DWORD version = 0;
  EXPECT_EQ(1, MML_IMaster3_GetInterface(&rows[0].id, &version, 0));
  EXPECT_EQ((DWORD)0, version) << "a version word of 0 stays 0";
}

TEST(Module, FormatErrorTexts) {
  struct Row {
    DWORD code;
    int result;
    const char* text;
  } rows[] = {
      {0, 1, "Success"},
      {19, 1, "Cannot load target driver"},
      {29, 1, "Unknown CommAPI error"},  // no lower-layer text on this thread
      {46, 1, "Timeout"},
      {55, 1, "Copying string with lstrcpy failed"},
      {56, 0, ""},
      {1000, 0, ""},
  };
  for (const Row& row : rows) {
    char buffer[128] = "junk";
    EXPECT_EQ(row.result, MML_IMaster3_FormatError(row.code, buffer, sizeof buffer, 0)) << "code " << row.code;
    EXPECT_STREQ(row.text, buffer) << "code " << row.code;
  }
  char small[8];
  EXPECT_EQ(1, MML_IMaster3_FormatError(1, small, sizeof small, 0));
  EXPECT_STREQ("Channel", small);
}

TEST_F(Channel, ErrorsOfHandlesWithoutAChannel) {
  TMmlChannel channel(port);
  ASSERT_TRUE(channel.Handle());
  EXPECT_EQ((DWORD)1, channel.LastError()) << "never opened";
  EXPECT_EQ(0, MML_IMaster3_CloseChannel(channel));

  MmlOpenRecord record;
  memset(&record, 0, sizeof record);
  record.size = 40;
  EXPECT_EQ(0, MML_IMaster3_OpenChannel(channel, &record));
  EXPECT_EQ((DWORD)MMLERR_INVALID_SIZE, channel.LastError());
}

TEST_F(Channel, AFailedOpenKeepsTheLowerLayerTextOnItsThread) {
  // A port nobody listens on: the telnet open fails.
  emulator.Stop();
  TMmlChannel channel(port);
  ASSERT_FALSE(channel.Open(0));
  EXPECT_EQ((DWORD)MMLERR_COMMAPI, channel.LastError());
  char text[256] = "";
  ASSERT_EQ(1, MML_IMaster3_FormatError(MMLERR_COMMAPI, text, sizeof text, 0));
  EXPECT_STRNE("Unknown CommAPI error", text);
  EXPECT_STRNE("", text);
  if (strlen(text) > 9) {
    char small[10];
    ASSERT_EQ(1, MML_IMaster3_FormatError(MMLERR_COMMAPI, small, sizeof small, 0));
    EXPECT_EQ(std::string(text, 9), std::string(small));
  }
  // Another thread has no such text.
  std::string other;
  std::thread thread([&] {
    char buffer[256] = "";
    MML_IMaster3_FormatError(MMLERR_COMMAPI, buffer, sizeof buffer, 0);
    other = buffer;
  });
  thread.join();
  EXPECT_EQ("Unknown CommAPI error", other);
}

TEST_F(Channel, AMissingTargetDriverFailsTheOpen) {
  TMmlChannel channel(port, 0, {}, "nosuchdriver.trg");
  EXPECT_FALSE(channel.Open(MML_OPEN_THREAD));
  EXPECT_EQ((DWORD)MMLERR_TARGET_LOAD, channel.LastError());
}

// ------------------------------------------------------------ printouts

TEST_F(Channel, CommandPrintoutIsDeliveredWhole) {
  // On the client's thread and on a worker thread.
  const DWORD flagsRows[] = {0, MML_OPEN_THREAD};
  for (DWORD flags : flagsRows) {
    SCOPED_TRACE(flags ? "worker thread" : "client thread");
    TMmlRecorder recorder;
    TMmlChannel channel(port);
    ASSERT_TRUE(channel.Open(flags, &recorder)) << channel.LastError();
    ASSERT_TRUE(WaitVerified(recorder));
    ASSERT_NE((HMMLSINK)0, AttachSink(channel, recorder));
    ASSERT_EQ(1, AttachSource(channel, recorder));
    DWORD status = 0;
    ASSERT_EQ(1, MML_ISource_Status(channel, &status));
    EXPECT_EQ((DWORD)MML_STATUS_CONNECTED, status & MML_STATUS_CONNECTED);

    DWORD number = 0;
    ASSERT_EQ(1, MML_ISource_SendCommand(channel, "ALLIP;", &number, 0)) << channel.LastError();
    EXPECT_NE((DWORD)0, number);
    ASSERT_TRUE(PumpUntil([&] { return recorder.PrintoutCount() >= 1; }));
    PumpFor(300);  // nothing more arrives for this command
    std::vector<TMmlPrintout> printouts = recorder.Printouts();
    ASSERT_EQ(1u, printouts.size());
    const TMmlPrintout& printout = printouts[0];
    ASSERT_GE(printout.lines.size(), 5u) << Lines(printout);
    EXPECT_NE(std::string::npos, printout.lines[0].find("EXCH01")) << Lines(printout);
    EXPECT_NE(std::string::npos, printout.lines[0].find("TIME")) << Lines(printout);
    std::vector<std::string> body(printout.lines.begin() + 1, printout.lines.end());
    EXPECT_EQ(std::vector<std::string>({"ALARM LIST", "", "NO ALARMS", "END", MML_END_OF_PRINTOUT}), body)
        << Lines(printout);
    EXPECT_EQ((DWORD)MML_PF_COMPLETE, printout.flags & MML_PF_COMPLETE);
    EXPECT_EQ("ALLIP;", printout.header);
    EXPECT_TRUE(recorder.HasSource(SWP_PROMPT));

    // A second command: its own printout, after the first.
    ASSERT_EQ(1, MML_ISource_SendCommand(channel, "CACLP;", &number, 0));
    ASSERT_TRUE(PumpUntil([&] { return recorder.PrintoutCount() >= 2; }));
    printouts = recorder.Printouts();
    EXPECT_NE(std::string::npos, Lines(printouts[1]).find("CLOCK STANDS AT 12:00")) << Lines(printouts[1]);
    EXPECT_EQ(std::string::npos, Lines(printouts[1]).find("NO ALARMS")) << Lines(printouts[1]);
    EXPECT_EQ(std::vector<std::string>({"ALLIP;", "CACLP;"}), emulator.Client(emulator.ClientCount()).commands);
  }
}

TEST_F(Channel, AlarmsBetweenCommandsArriveAsPrintoutsOfTheirOwn) {
  TMmlRecorder recorder;
  TMmlChannel channel(port);
  ASSERT_TRUE(channel.Open(MML_OPEN_THREAD, &recorder)) << channel.LastError();
  ASSERT_TRUE(WaitVerified(recorder));
  ASSERT_NE((HMMLSINK)0, AttachSink(channel, recorder));
  ASSERT_EQ(1, AttachSource(channel, recorder));
  ASSERT_EQ(1, MML_ISource_SendCommand(channel, "ALLIP;", 0, 0));
  ASSERT_TRUE(PumpUntil([&] { return recorder.PrintoutCount() >= 1; }));

  // Released, the exchange prints its alarms by itself.
  ASSERT_EQ(1, MML_ISource_Release(channel, 1));
  ASSERT_TRUE(PumpUntil([&] { return recorder.HasSource(SWP_RELEASED); })) << channel.LastError();
  EXPECT_TRUE(recorder.HasSource(SWP_RELEASEMARK));
  ASSERT_EQ(1, emulator.SendAlarm("POWER FAULT\nRECTIFIER 2"));
  ASSERT_TRUE(PumpUntil([&] { return recorder.PrintoutCount() >= 2; }));
  ASSERT_EQ(1, emulator.SendAlarm("FAN FAILURE"));
  ASSERT_TRUE(PumpUntil([&] { return recorder.PrintoutCount() >= 3; }));

  // A command while released connects first and goes out at the prompt.
  ASSERT_EQ(1, MML_ISource_SendCommand(channel, "CACLP;", 0, 0));
  ASSERT_TRUE(PumpUntil([&] { return recorder.PrintoutCount() >= 4; }));
  PumpFor(300);
  std::vector<TMmlPrintout> printouts = recorder.Printouts();
  ASSERT_EQ(4u, printouts.size());
  EXPECT_NE(std::string::npos, Lines(printouts[0]).find("NO ALARMS")) << Lines(printouts[0]);
  for (int i : {1, 2}) {
    EXPECT_EQ((DWORD)MML_PF_ALARM, printouts[i].flags & MML_PF_ALARM) << Lines(printouts[i]);
    // The first line is the last printout header the channel saw; the
    // alarm's own line follows.
    ASSERT_GE(printouts[i].lines.size(), 4u);
    EXPECT_EQ(0u, printouts[i].lines[1].find("*** ALARM")) << Lines(printouts[i]);
    EXPECT_EQ("END", printouts[i].lines[printouts[i].lines.size() - 2]) << Lines(printouts[i]);
  }
  EXPECT_NE(std::string::npos, Lines(printouts[1]).find("RECTIFIER 2")) << Lines(printouts[1]);
  EXPECT_EQ(std::string::npos, Lines(printouts[1]).find("FAN FAILURE")) << Lines(printouts[1]);
  EXPECT_NE(std::string::npos, Lines(printouts[2]).find("FAN FAILURE")) << Lines(printouts[2]);
  EXPECT_NE(std::string::npos, Lines(printouts[3]).find("CLOCK STANDS AT 12:00")) << Lines(printouts[3]);
  EXPECT_EQ((DWORD)0, printouts[3].flags & MML_PF_ALARM);
}

// ------------------------------------------------------------ verification

TEST_F(Channel, VerificationWaitsForThePromptAndTimesOut) {
  // An exchange that asks for a user code and never prompts.
  TMmlEmulatorOptions options = MmlEmulatorOptions();
  options.login = true;
  emulator.SetOptions(options);
  for (DWORD flags : {DWORD(0), DWORD(MML_OPEN_THREAD)}) {
    SCOPED_TRACE(flags ? "worker thread" : "client thread");
    TMmlChannel channel(port);
    ASSERT_TRUE(channel.Open(flags)) << channel.LastError();
    EXPECT_EQ(0, MML_IMaster3_VerifyConnection(channel, 0, 0, 0)) << "a time-out of 0 returns at once";
    DWORD start = GetTickCount();
    EXPECT_EQ(0, MML_IMaster3_VerifyConnection(channel, "SYSTEM", "SECRET", 1500));
    EXPECT_GE(GetTickCount() - start, 1000u) << "it waited";
    EXPECT_EQ((DWORD)MMLERR_TIMEOUT, channel.LastError());
  }
}

TEST_F(Channel, VerificationOfAConnectedChannelReturnsAtOnce) {
  TMmlRecorder recorder;
  TMmlChannel channel(port);
  ASSERT_TRUE(channel.Open(MML_OPEN_THREAD, &recorder));
  ASSERT_TRUE(WaitVerified(recorder));
  ASSERT_TRUE(PumpUntil([&] { return MML_IMaster3_VerifyConnection(channel, 0, 0, 0) == 1; }));
  size_t commands = emulator.Client(1).commands.size();
  EXPECT_EQ(1, MML_IMaster3_VerifyConnection(channel, "SYSTEM", "SECRET", 60000));
  EXPECT_EQ((DWORD)0, channel.LastError());
  PumpFor(200);
  EXPECT_EQ(commands, emulator.Client(1).commands.size()) << "nothing was sent to the exchange";
  EXPECT_EQ("", emulator.Client(1).controlKeys);
}

// ------------------------------------------------------------ lost link

TEST_F(Channel, ADroppedLinkDeliversThePartialPrintoutAndClosesThePort) {
  emulator.AddCommand("LONGP", {"LINE 1", "LINE 2", "LINE 3", "LINE 4", "LINE 5", "LINE 6"});
  for (DWORD flags : {DWORD(0), DWORD(MML_OPEN_THREAD)}) {
    SCOPED_TRACE(flags ? "worker thread" : "client thread");
    TMmlRecorder recorder;
    TMmlChannel channel(port);
    ASSERT_TRUE(channel.Open(flags, &recorder)) << channel.LastError();
    ASSERT_TRUE(WaitVerified(recorder));
    ASSERT_NE((HMMLSINK)0, AttachSink(channel, recorder));
    ASSERT_EQ(1, AttachSource(channel, recorder));
    // Cut after "LINE 3" and the start of line 4.
    emulator.DropNextPrintout(2 + 51 + 2 + 3 * 8 + 2);  // "\r\n", header, "\r\n", three lines, "LI"
    ASSERT_EQ(1, MML_ISource_SendCommand(channel, "LONGP;", 0, 0));
    ASSERT_TRUE(PumpUntil([&] { return recorder.HasMaster(SWP_REMOTECLOSED); }));
    ASSERT_TRUE(PumpUntil([&] { return recorder.PrintoutCount() >= 1; }));
    std::string text = Lines(recorder.Printouts()[0]);
    EXPECT_NE(std::string::npos, text.find("LINE 1\nLINE 2\n")) << text;
    EXPECT_EQ(std::string::npos, text.find("LINE 6")) << text;
    EXPECT_TRUE(recorder.HasSource(SWP_REMOTECLOSED));
    EXPECT_TRUE(PumpUntil([&] { return recorder.HasSource(SWP_PORTCLOSED); }));
    DWORD status = 99;
    ASSERT_EQ(1, MML_ISource_Status(channel, &status));
    EXPECT_EQ((DWORD)0, status & MML_STATUS_CONNECTED);
    EXPECT_EQ(0, MML_ISource_SendCommand(channel, "ALLIP;", 0, 0));
    EXPECT_EQ((DWORD)MMLERR_PORT_CLOSED, channel.LastError());
  }
}

// ------------------------------------------------------------ several

TEST_F(Channel, TwoChannelsOnTheirOwnWorkers) {
  TMmlEmulator second(MmlEmulatorOptions());
  second.AddCommand("ALLIP", {"ALARM LIST", "", "ALARMS OF THE SECOND"});
  second.AddCommand("CACLP", {"TIME DISPLAY", "CLOCK STANDS AT 12:00"});
  int secondPort = second.Start();
  ASSERT_NE(0, secondPort);
  TMmlRecorder recorders[2];
  TMmlChannel first(port), other(secondPort);
  ASSERT_TRUE(first.Open(MML_OPEN_THREAD, &recorders[0]));
  ASSERT_TRUE(other.Open(MML_OPEN_THREAD, &recorders[1]));
  ASSERT_TRUE(WaitVerified(recorders[0]));
  ASSERT_TRUE(WaitVerified(recorders[1]));
  HCHANNEL handles[2] = {first, other};
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE((HMMLSINK)0, AttachSink(handles[i], recorders[i]));
    ASSERT_EQ(1, AttachSource(handles[i], recorders[i]));
  }
  // Both channels work at the same time, each on its own worker: every
  // round sends on both, then waits for both replies.
  for (size_t round = 0; round < 5; ++round) {
    for (int i = 0; i < 2; ++i) ASSERT_EQ(1, MML_ISource_SendCommand(handles[i], round % 2 ? "CACLP;" : "ALLIP;", 0, 0));
    for (int i = 0; i < 2; ++i)
      ASSERT_TRUE(PumpUntil([&] { return recorders[i].PrintoutCount() >= round + 1; })) << "channel " << i << " round " << round;
  }
  for (int i = 0; i < 2; ++i) {
    std::vector<TMmlPrintout> printouts = recorders[i].Printouts();
    ASSERT_EQ(5u, printouts.size()) << "channel " << i;
    for (size_t round = 0; round < printouts.size(); ++round) {
      std::string text = Lines(printouts[round]);
      EXPECT_NE(std::string::npos, text.find(round % 2 ? "CLOCK STANDS" : "ALARM LIST")) << text;
      EXPECT_EQ(i == 1 && round % 2 == 0, text.find("SECOND") != std::string::npos) << text;
    }
  }
}

TEST_F(Channel, OpeningAndClosingLeaksNoThreadsOrHandles) {
  auto openClose = [&](int times) {
    for (int i = 0; i < times; ++i) {
      TMmlRecorder recorder;
      TMmlChannel channel(port);
      ASSERT_TRUE(channel.Open(i % 2 ? MML_OPEN_THREAD : 0, &recorder)) << "round " << i << ": " << channel.LastError();
      channel.Close();
    }
  };
  openClose(10);  // everything loaded once
  PumpFor(500);
  int threads = ProcessThreadCount();
  int handles = OpenHandleCount();
  ASSERT_GT(handles, 0) << "the handle table can be read";
  // Enough rounds that a leak of one per round, or per second round, shows.
  // Each round loads the target driver and the protocol driver once (the
  // runtime's share of each load: nothing else keeps a driver loaded
  // between the rounds); the margin is for handles the system makes on
  // first use and for the emulator's last connection, which may still be
  // closing its socket.
  const int rounds = 40;
  const int loadsPerRound = 2;
  openClose(rounds);
  PumpFor(1000);
  EXPECT_LE(ProcessThreadCount(), threads + 1) << "threads before: " << threads;
  EXPECT_LE(OpenHandleCount(), handles + rounds * loadsPerRound * kRuntimeHandlesPerLoad + 10)
      << "handles before: " << handles;
}

TEST_F(Channel, ClosingFromItsOwnCallbackDeletesAfterTheCallback) {
  for (DWORD flags : {DWORD(0), DWORD(MML_OPEN_THREAD)}) {
    SCOPED_TRACE(flags ? "worker thread" : "client thread");
    TMmlRecorder recorder;
    TMmlChannel channel(port);
    volatile LONG closed = 0;
    recorder.onMaster = [&](DWORD code, HCHANNEL handle) {
      if (code != SWP_VERIFIED) return;
      EXPECT_EQ(1, MML_IMaster3_CloseChannel(handle));
      // Still alive inside the callback.
      DWORD status = 0;
      MML_ISource_Status(handle, &status);
      InterlockedExchange(&closed, 1);
    };
    ASSERT_TRUE(channel.Open(flags, &recorder));
    ASSERT_TRUE(PumpUntil([&] { return closed != 0; }));
    channel.Forget();
    ASSERT_TRUE(PumpUntil([&] { return MML_IMaster3_GetLastError(channel) == 1 && MML_IMaster3_CloseChannel(channel) == 0; }));
  }
}

// ------------------------------------------------------------ received data

TEST_F(Channel, ReceivedLinesAndAnswers) {
  std::string longLine(300, 'X');
  emulator.AddCommand("BKSP", {"ABC\bD"}, false);
  emulator.AddCommand("LONGL", {longLine}, false);
  emulator.AddCommand("CONF", {"CONF;"}, false);
  emulator.AddCommand("ORD", {"ORDERED"}, false);
  TMmlRecorder recorder;
  TMmlChannel channel(port);
  ASSERT_TRUE(channel.Open(MML_OPEN_THREAD, &recorder));
  ASSERT_TRUE(WaitVerified(recorder));
  ASSERT_NE((HMMLSINK)0, AttachSink(channel, recorder));
  ASSERT_EQ(1, AttachSource(channel, recorder));
  auto send = [&](const char* command) {
    size_t before = recorder.SourceCodes().size();
    EXPECT_EQ(1, MML_ISource_SendCommand(channel, command, 0, 0)) << command;
    // Done when the source hears of the prompt again.
    EXPECT_TRUE(PumpUntil([&] {
      std::vector<DWORD> codes = recorder.SourceCodes();
      for (size_t i = before; i < codes.size(); ++i)
        if (codes[i] == SWP_IDLE || codes[i] == SWP_RELEASED) return true;
      return false;
    })) << command;
  };
  auto hasLine = [&](const std::string& text) {
    for (auto& line : recorder.Lines())
      if (line.second == text) return true;
    return false;
  };

  send("BKSP;");
  EXPECT_TRUE(hasLine("ABD"));

  // The line feed before the line counts too: the cut falls within the
  // first 255 characters, and nothing is lost.
  send("LONGL;");
  std::vector<std::string> pieces;
  for (auto& line : recorder.Lines())
    if (!line.second.empty() && line.second.find_first_not_of('X') == std::string::npos) pieces.push_back(line.second);
  ASSERT_EQ(2u, pieces.size());
  EXPECT_LE(pieces[0].size(), 255u);
  EXPECT_GE(pieces[0].size(), 250u);
  EXPECT_EQ(longLine, pieces[0] + pieces[1]);

  // Not accepted: an error printout with the fault code.
  size_t printouts = recorder.PrintoutCount();
  send("XYZ;");
  ASSERT_TRUE(PumpUntil([&] { return recorder.PrintoutCount() > printouts; }));
  TMmlPrintout rejected = recorder.Printouts().back();
  EXPECT_EQ((DWORD)(MML_PF_ERROR | MML_PF_FAULTCODE), rejected.flags & (MML_PF_ERROR | MML_PF_FAULTCODE))
      << Lines(rejected);
  EXPECT_EQ((DWORD)1, rejected.faultCode);

  // The exchange repeats the command and prompts: the confirmation goes out.
  send("CONF;");
  ASSERT_TRUE(PumpUntil([&] {
    std::vector<std::string> commands = emulator.Client(1).commands;
    return !commands.empty() && commands.back() == ";";
  })) << "confirmation sent";

  // Ordered: the exchange is released at the prompt.
  recorder.Clear();
  send("ORD;");
  ASSERT_TRUE(PumpUntil([&] { return recorder.HasSource(SWP_RELEASED); }));
  EXPECT_EQ("\x04", emulator.Client(1).controlKeys);
  // The session end is seen: the release mark, then the state.
  std::vector<DWORD> codes = recorder.SourceCodes();
  auto mark = std::find(codes.begin(), codes.end(), (DWORD)SWP_RELEASEMARK);
  auto state = std::find(codes.begin(), codes.end(), (DWORD)SWP_RELEASED);
  ASSERT_NE(codes.end(), mark);
  EXPECT_LT(mark - codes.begin(), state - codes.begin());
}

// Reads cut the answer wherever it falls: the reads of a whole unit, and
// those the socket cuts shorter. Lines of 97 bytes with their line end (97
// and the read unit share no factor) over as many lines as the unit has
// bytes put the unit's cuts at every place of a line, also between a
// character and the backspace that takes it back, and next to a control
// character the piece drops: every line still arrives whole and in order.
TEST_F(Channel, LinesCutByReadsAnywhereArriveWhole) {
  std::vector<std::string> sent, expected;
  for (int i = 0; i < TReceiver::RECEIVE_UNIT; ++i) {
    char head[16];
    snprintf(head, sizeof head, "R%05d ", i);
    std::string fill(95 - 7 - 3, (char)('a' + i % 26));
    size_t at = (size_t)(i * 7) % fill.size();
    sent.push_back(head + fill.substr(0, at) + "X\b\x07" + fill.substr(at));
    expected.push_back(head + fill);
  }
  emulator.AddCommand("CUTS", sent, false);
  TMmlRecorder recorder;
  TMmlChannel channel(port);
  ASSERT_TRUE(channel.Open(MML_OPEN_THREAD, &recorder));
  ASSERT_TRUE(WaitVerified(recorder));
  ASSERT_NE((HMMLSINK)0, AttachSink(channel, recorder));
  ASSERT_EQ(1, AttachSource(channel, recorder));
  ASSERT_EQ(1, MML_ISource_SendCommand(channel, "CUTS;", 0, 0));
  auto received = [&] {
    std::vector<std::string> lines;
    for (auto& line : recorder.Lines())
      if (line.second.size() > 1 && line.second[0] == 'R' && isdigit((unsigned char)line.second[1]))
        lines.push_back(line.second);
    return lines;
  };
  ASSERT_TRUE(PumpUntil([&] { return received().size() >= expected.size(); }));
  std::vector<std::string> lines = received();
  ASSERT_EQ(expected.size(), lines.size());
  for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(expected[i], lines[i]) << "line " << i;
}

// Alarms the exchange prints while it is connected (port state 4): before
// the first reply, between replies and inside one. Each command's printout
// keeps the command as its header text; a finished alarm leaves no mark
// on the printouts after it.
TEST_F(Channel, HeaderTextsStayAfterAnAlarm) {
  const std::string alarm = "*** ALARM 7 A2/EMU \"EXCH01\" 261225 1000\r\nFAN FAILURE\r\nEND\r\n";
  emulator.AddRawCommand("INSIDEP", "\r\nEXCH01             TIME 261225 1000  PAGE    1\r\nFIRST HALF\r\n" + alarm +
                                        "SECOND HALF\r\nEND\r\n");
  TMmlRecorder recorder;
  TMmlChannel channel(port);
  ASSERT_TRUE(channel.Open(MML_OPEN_THREAD, &recorder)) << channel.LastError();
  ASSERT_TRUE(WaitVerified(recorder));
  ASSERT_NE((HMMLSINK)0, AttachSink(channel, recorder));
  ASSERT_EQ(1, AttachSource(channel, recorder));
  auto send = [&](const char* command) {
    size_t before = recorder.PrintoutCount();
    ASSERT_EQ(1, MML_ISource_SendCommand(channel, command, 0, 0)) << command;
    ASSERT_TRUE(PumpUntil([&] { return recorder.PrintoutCount() > before; })) << command;
    PumpFor(300);
  };
  ASSERT_EQ(1, emulator.SendAlarm("POWER FAULT"));
  PumpFor(500);
  send("CACLP;");
  ASSERT_EQ(1, emulator.SendAlarm("FAN FAILURE"));
  PumpFor(500);
  send("ALLIP;");
  send("INSIDEP;");
  send("CACLP;");
  std::vector<TMmlPrintout> printouts = recorder.Printouts();
  std::string all;
  std::vector<std::string> headers;
  for (const TMmlPrintout& printout : printouts) {
    all += "[" + printout.header + "]\n" + printout.Text();
    headers.push_back(printout.header);
  }
  // The alarms alone are spontaneous; each ends at its END.
  ASSERT_EQ(std::vector<std::string>({"", "CACLP;", "", "ALLIP;", "INSIDEP;", "CACLP;"}), headers) << all;
  for (int i : {0, 2}) {
    EXPECT_EQ((DWORD)MML_PF_ALARM, printouts[i].flags & MML_PF_ALARM) << all;
    EXPECT_EQ("END", printouts[i].lines[printouts[i].lines.size() - 2]) << all;
    EXPECT_EQ(std::string::npos, printouts[i].Text().find("CLOCK STANDS")) << all;
  }
  for (int i : {1, 3, 5}) {
    EXPECT_EQ((DWORD)0, printouts[i].flags & MML_PF_ALARM) << all;
    EXPECT_EQ(std::string::npos, printouts[i].Text().find("*** ALARM")) << all;
  }
  // The alarm inside a reply stays in it, and the reply goes on after it.
  EXPECT_EQ((DWORD)MML_PF_ALARM, printouts[4].flags & MML_PF_ALARM) << all;
  EXPECT_NE(std::string::npos, printouts[4].Text().find("FIRST HALF\n*** ALARM 7")) << all;
  EXPECT_NE(std::string::npos, printouts[4].Text().find("FAN FAILURE\nEND\nSECOND HALF\nEND\n")) << all;
}
