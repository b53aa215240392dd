// The simple, sink and transparent interfaces through the real stack:
// cmdcore -> tgtravix.trg -> gatekeep -> linkhub -> telnet.prt -> the
// loopback emulator. Whole replies and their records, printouts taken and
// freed, the interfaces' errors, and raw bytes passed both ways.
#include "mmltest.h"

#include <atomic>
#include <string>
#include <vector>

namespace {

const DWORD kTimeout = 60000;
const std::string kEnd = MML_END_OF_PRINTOUT;

std::vector<std::string> LinesOf(const char* buffer) {
  std::vector<std::string> lines;
  for (const char* line = buffer; line && lines.size() < 10000; line = MML_ISimple_GetNextLine(line))
    lines.push_back(line);
  return lines;
}

DWORD BytesOf(const std::vector<std::string>& lines) {
  DWORD bytes = 0;
  for (const std::string& line : lines) bytes += (DWORD)line.size() + 1;
  return bytes;
}

std::string Text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

MMLSENDRESULT NewResult() {
  MMLSENDRESULT result;
  memset(&result, 0, sizeof result);
  result.size = sizeof result;
  return result;
}

class Simple : public ::testing::Test {
 protected:
  void SetUp() override {
    emulator.SetOptions(MmlEmulatorOptions());
    emulator.AddCommand("ALLIP", {"ALARM LIST", "", "NO ALARMS"});
    emulator.AddCommand("CACLP", {"TIME DISPLAY", "CLOCK STANDS AT 12:00"});
    emulator.AddCommand("ONEL", {"ONLY LINE"}, false);
    emulator.AddCommand("LONE", {"<"}, false);
    port = emulator.Start();
    ASSERT_NE(0, port);
  }
  void TearDown() override { emulator.Stop(); }

  // Opens the channel and waits for its first prompt.
  bool OpenVerified(TMmlChannel& channel, DWORD flags, TMmlRecorder& recorder) {
    if (!channel.Open(flags, &recorder)) return false;
    return PumpUntil([&] { return recorder.HasMaster(SWP_VERIFIED); });
  }
  std::vector<std::string> Commands() { return emulator.Client(emulator.ClientCount()).commands; }

  TMmlEmulator emulator;
  int port = 0;
};

}  // namespace

// ------------------------------------------------------ simple interface

TEST_F(Simple, SendCommandGivesTheWholeReply) {
  const DWORD flagsRows[] = {0, MML_OPEN_THREAD};
  for (DWORD flags : flagsRows) {
    SCOPED_TRACE(flags ? "worker thread" : "client thread");
    TMmlRecorder recorder;
    TMmlChannel channel(port);
    ASSERT_TRUE(OpenVerified(channel, flags, recorder)) << channel.LastError();

    MMLSENDRESULT result = NewResult();
    ASSERT_EQ(1, MML_ISimple_SendCommand(channel, "ALLIP;", kTimeout, &result)) << channel.LastError();
    EXPECT_NE(0u, result.commandNumber);
    std::vector<std::string> lines = LinesOf(result.buffer);
    ASSERT_EQ(6u, lines.size()) << Text(lines);
    EXPECT_NE(std::string::npos, lines[0].find("EXCH01")) << Text(lines);
    EXPECT_NE(std::string::npos, lines[0].find("TIME")) << Text(lines);
    EXPECT_EQ(std::vector<std::string>({"ALARM LIST", "", "NO ALARMS", "END", kEnd}),
              std::vector<std::string>(lines.begin() + 1, lines.end()));
    EXPECT_EQ(5u, result.lines);
    EXPECT_EQ(BytesOf(lines), result.used);
    EXPECT_EQ((DWORD)MML_PF_COMPLETE, result.flags & MML_PF_COMPLETE);
    DWORD first = result.commandNumber;

    ASSERT_EQ(1, MML_ISimple_FreeResult(channel, &result));
    MMLSENDRESULT cleared = NewResult();
    EXPECT_EQ(0, memcmp(&cleared, &result, sizeof result)) << "offsets 4 to 27 cleared";

    // The same record serves the next command.
    ASSERT_EQ(1, MML_ISimple_SendCommand(channel, "CACLP;", kTimeout, &result)) << channel.LastError();
    EXPECT_EQ(first + 1, result.commandNumber);
    lines = LinesOf(result.buffer);
    std::string text = Text(lines);
    EXPECT_NE(std::string::npos, text.find("CLOCK STANDS AT 12:00\n")) << text;
    EXPECT_EQ(std::string::npos, text.find("NO ALARMS")) << text;
    EXPECT_EQ(kEnd, lines.back());
    ASSERT_EQ(1, MML_ISimple_FreeResult(channel, &result));

    std::vector<std::string> commands = Commands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(std::vector<std::string>({"ALLIP;", "CACLP;"}),
              std::vector<std::string>(commands.end() - 2, commands.end()));
  }
}

// An ordered command's result printout comes after the release, which
// the exchange acknowledges with its session-end text ("LOGGED OFF") or
// without a word: either way the result printout is the command's result
// and reaches the sinks, and the session-end line is no part of it.
TEST_F(Simple, AnOrderedCommandGivesTheResultAfterTheRelease) {
  for (bool acknowledged : {true, false}) {
    SCOPED_TRACE(acknowledged ? "release acknowledged" : "silent release");
    emulator.Stop();
    TMmlEmulatorOptions options = MmlEmulatorOptions();
    options.ioGroup.on = true;
    TMmlMeasurementProgram program;
    program.mp = 1;
    options.ioGroup.programs = {program};
    if (!acknowledged) options.controlAnswers.clear();
    emulator.SetOptions(options);
    port = emulator.Start();
    ASSERT_NE(0, port);
    TMmlRecorder recorder;
    TMmlChannel channel(port);
    ASSERT_TRUE(OpenVerified(channel, MML_OPEN_THREAD, recorder)) << channel.LastError();
    ASSERT_NE((HMMLSINK)0, AttachSink(channel, recorder));

    MMLSENDRESULT result = NewResult();
    ASSERT_EQ(1, MML_ISimple_SendCommand(channel, "TRTSI:MP=1;", kTimeout, &result)) << channel.LastError();
    std::vector<std::string> lines = LinesOf(result.buffer);
    std::string text = Text(lines);
    EXPECT_EQ("\x04", emulator.Client(1).controlKeys) << "released";
    EXPECT_GE(lines.size(), 4u) << text;
    lines.resize(std::max<size_t>(lines.size(), 2));
    EXPECT_NE(std::string::npos, lines[0].find("TIME")) << text;
    EXPECT_EQ("PROCESSOR LOAD MEASUREMENT RESULT", lines[1]) << text;
    EXPECT_NE(std::string::npos, text.find("\n1   4    15   1     1    261220  0900\n")) << text;
    EXPECT_EQ(std::vector<std::string>({"END", kEnd}), std::vector<std::string>(lines.end() - 2, lines.end()))
        << text;
    EXPECT_EQ(std::string::npos, text.find("LOGGED OFF")) << text;
    EXPECT_EQ((DWORD)MML_PF_COMPLETE, result.flags & MML_PF_COMPLETE);
    ASSERT_EQ(1, MML_ISimple_FreeResult(channel, &result));

    // The sink has it as a printout of its own.
    ASSERT_TRUE(PumpUntil([&] {
      for (const TMmlPrintout& printout : recorder.Printouts())
        if (printout.lines.size() > 1 && printout.lines[1] == "PROCESSOR LOAD MEASUREMENT RESULT") return true;
      return false;
    })) << recorder.PrintoutCount() << " printouts";
    for (const TMmlPrintout& printout : recorder.Printouts())
      EXPECT_EQ(std::string::npos, printout.Text().find("LOGGED OFF")) << printout.Text();
  }
}

TEST_F(Simple, AReplyFetchedEarlyIsTheSameBufferLater) {
  TMmlRecorder recorder;
  TMmlChannel channel(port);
  ASSERT_TRUE(OpenVerified(channel, MML_OPEN_THREAD, recorder)) << channel.LastError();
  // No wait: the reply has at most begun.
  MMLSENDRESULT result = NewResult();
  ASSERT_EQ(1, MML_ISimple_SendCommand(channel, "ALLIP;", 0, &result)) << channel.LastError();
  ASSERT_NE(nullptr, result.buffer);
  char* early = result.buffer;
  EXPECT_LE(strlen(early), 255u) << "readable from the start";

  ASSERT_EQ(1, MML_ISimple_GetResult(channel, kTimeout, &result)) << channel.LastError();
  EXPECT_EQ(early, result.buffer);
  EXPECT_EQ((DWORD)MML_PF_COMPLETE, result.flags & MML_PF_COMPLETE);
  std::vector<std::string> lines = LinesOf(result.buffer);
  EXPECT_EQ(6u, lines.size()) << Text(lines);
  EXPECT_EQ(kEnd, lines.back());
  ASSERT_EQ(1, MML_ISimple_FreeResult(channel, &result));
}

TEST_F(Simple, Errors) {
  TMmlRecorder recorder;
  TMmlChannel channel(port);
  ASSERT_TRUE(OpenVerified(channel, MML_OPEN_THREAD, recorder)) << channel.LastError();
  size_t sent = Commands().size();

  // A record of the wrong size: nothing goes out.
  MMLSENDRESULT small = NewResult();
  small.size = 24;
  EXPECT_EQ(0, MML_ISimple_SendCommand(channel, "ALLIP;", kTimeout, &small));
  EXPECT_EQ((DWORD)MMLERR_INVALID_SENDRESULT, channel.LastError());
  EXPECT_EQ(0u, small.commandNumber);

  MMLSENDRESULT empty = NewResult();
  EXPECT_EQ(0, MML_ISimple_FreeResult(channel, &empty));
  EXPECT_EQ((DWORD)MMLERR_INVALID_RESULT_BUFFER, channel.LastError());

  // Two commands: the first one's reply can no longer be fetched.
  MMLSENDRESULT first = NewResult(), second = NewResult();
  ASSERT_EQ(1, MML_ISimple_SendCommand(channel, "ALLIP;", kTimeout, &first)) << channel.LastError();
  ASSERT_EQ(1, MML_ISimple_SendCommand(channel, "CACLP;", kTimeout, &second)) << channel.LastError();
  MMLSENDRESULT older = NewResult();
  older.commandNumber = first.commandNumber;
  EXPECT_EQ(0, MML_ISimple_GetResult(channel, 200, &older));
  EXPECT_EQ((DWORD)MMLERR_PRINTOUT_GONE, channel.LastError());
  EXPECT_EQ(nullptr, older.buffer);
  MMLSENDRESULT newer = NewResult();
  newer.commandNumber = second.commandNumber;
  EXPECT_EQ(1, MML_ISimple_GetResult(channel, 200, &newer));
  EXPECT_EQ(second.buffer, newer.buffer);

  // Freeing: only fetched replies, and each once.
  char foreign[64] = "client memory";
  MMLSENDRESULT bad = first;
  bad.buffer = foreign;
  EXPECT_EQ(0, MML_ISimple_FreeResult(channel, &bad));
  EXPECT_EQ((DWORD)MMLERR_INVALID_BUFFER, channel.LastError());
  EXPECT_STREQ("client memory", foreign);
  MMLSENDRESULT copy = first;
  EXPECT_EQ(1, MML_ISimple_FreeResult(channel, &first));
  EXPECT_EQ(0, MML_ISimple_FreeResult(channel, &copy));
  EXPECT_EQ((DWORD)MMLERR_INVALID_BUFFER, channel.LastError());
  EXPECT_EQ(1, MML_ISimple_FreeResult(channel, &second));
  EXPECT_EQ(0, MML_ISimple_FreeResult(channel, &newer)) << "the same buffer as the second's";

  // With a source attached the simple interface is closed.
  ASSERT_EQ(1, AttachSource(channel, recorder));
  MMLSENDRESULT refused = NewResult();
  EXPECT_EQ(0, MML_ISimple_SendCommand(channel, "ALLIP;", kTimeout, &refused));
  EXPECT_EQ((DWORD)MMLERR_SOURCE_EXISTS, channel.LastError());
  EXPECT_EQ(nullptr, refused.buffer);
  EXPECT_EQ(0, MML_ISimple_TransmitFile(channel, "commands.mml", 1));
  EXPECT_EQ((DWORD)MMLERR_SOURCE_EXISTS, channel.LastError());
  ASSERT_EQ(1, MML_ISource_Done(channel));

  PumpFor(500);
  std::vector<std::string> commands = Commands();
  ASSERT_EQ(sent + 2, commands.size()) << "only the two good commands went out";
  EXPECT_EQ("CACLP;", commands.back());
}

TEST_F(Simple, TransmitFileSendsACommandFile) {
  std::string path = MmlCommandFile("ALLIP;\r\nCACLP;\r\n");

  TMmlRecorder recorder;
  TMmlChannel channel(port);
  ASSERT_TRUE(OpenVerified(channel, MML_OPEN_THREAD, recorder)) << channel.LastError();
  ASSERT_NE(nullptr, AttachSink(channel, recorder));
  struct {
    const char* name;
    std::string file;
    int firstLine;
    std::vector<std::string> sent;
  } cases[] = {
      {"from the first line", path, 1, {"ALLIP;", "CACLP;"}},
      {"from the second line", path, 2, {"CACLP;"}},
      {"a missing file", path + ".gone", 1, {}},
  };
  for (const auto& row : cases) {
    size_t before = Commands().size();
    size_t printouts = recorder.PrintoutCount();
    ASSERT_EQ(1, MML_ISimple_TransmitFile(channel, row.file.c_str(), row.firstLine)) << row.name << ": "
                                                                                       << channel.LastError();
    // The file source goes when the transmission ends.
    EXPECT_TRUE(PumpUntil([&] {
      DWORD status = 0;
      return !MML_ISource_Status(channel, &status) && channel.LastError() == MMLERR_NO_SOURCE;
    })) << row.name;
    ASSERT_TRUE(PumpUntil([&] { return recorder.PrintoutCount() >= printouts + row.sent.size(); })) << row.name;
    std::vector<std::string> commands = Commands();
    EXPECT_EQ(row.sent, std::vector<std::string>(commands.begin() + before, commands.end())) << row.name;
  }
  // Without a source again, the simple interface sends.
  MMLSENDRESULT result = NewResult();
  ASSERT_EQ(1, MML_ISimple_SendCommand(channel, "ONEL;", kTimeout, &result)) << channel.LastError();
  EXPECT_EQ(1, MML_ISimple_FreeResult(channel, &result));
}

// ------------------------------------- unfinished, cut and slow replies

namespace {

// What a client reads walking a reply with MML_ISimple_GetNextLine until it
// returns null; `overran` when the walk leaves the buffer's committed memory
// (or runs on through thousands of empty lines) before it met an end line,
// where a client faults or reads garbage.
struct TWalk {
  std::vector<std::string> lines;
  bool overran = false;
};

TWalk Walk(const char* buffer) {
  TWalk walk;
  for (const char* line = buffer; line; line = MML_ISimple_GetNextLine(line)) {
    MEMORY_BASIC_INFORMATION info;
    if (!VirtualQuery(line, &info, sizeof info) || info.State != MEM_COMMIT || walk.lines.size() > 5000) {
      walk.overran = true;
      break;
    }
    const char* regionEnd = (const char*)info.BaseAddress + info.RegionSize;
    if (!memchr(line, 0, (size_t)(regionEnd - line))) {
      walk.overran = true;
      break;
    }
    walk.lines.push_back(line);
  }
  return walk;
}

// The body of a walk: the lines after the first (the header line).
std::vector<std::string> Body(const TWalk& walk) {
  if (walk.lines.size() < 2) return {};
  return std::vector<std::string>(walk.lines.begin() + 1, walk.lines.end() - 1);
}

}  // namespace

// A reply that has not ended when the time-out runs out is handed over as
// far as it came, and a client walking it stops at an end line.
TEST_F(Simple, AnUnfinishedReplyWalksToAnEndLine) {
  // Neither answers with a prompt: the reply never ends.
  emulator.AddRawCommand("SILNT", "", "");
  emulator.AddRawCommand("HALFP", "\r\nPART LINE 1\r\nPART LINE 2\r\n", "");
  struct {
    const char* name;
    DWORD flags;
    const char* command;
    DWORD timeout;
    std::vector<std::string> body;  // the lines after the header line
  } cases[] = {
      {"nothing came, no wait, worker", MML_OPEN_THREAD, "SILNT;", 0, {}},
      {"nothing came, 300 ms, worker", MML_OPEN_THREAD, "SILNT;", 300, {}},
      {"nothing came, 300 ms, client thread", 0, "SILNT;", 300, {}},
      {"two lines came, worker", MML_OPEN_THREAD, "HALFP;", 0, {"PART LINE 1", "PART LINE 2"}},
      {"two lines came, client thread", 0, "HALFP;", 0, {"PART LINE 1", "PART LINE 2"}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    TMmlRecorder recorder;
    TMmlChannel channel(port);
    ASSERT_TRUE(OpenVerified(channel, row.flags, recorder)) << channel.LastError();
    MMLSENDRESULT result = NewResult();
    ASSERT_EQ(1, MML_ISimple_SendCommand(channel, row.command, row.timeout, &result)) << channel.LastError();
    ASSERT_NE(nullptr, result.buffer);
    // Fetched again until what the exchange sent is in: the same buffer.
    char* first = result.buffer;
    ASSERT_TRUE(PumpUntil([&] {
      DWORD wanted = row.body.empty() ? 0 : (DWORD)(1 + row.body.size());
      return MML_ISimple_GetResult(channel, 50, &result) == 1 && result.lines >= wanted;
    })) << result.lines;
    EXPECT_EQ(first, result.buffer);
    EXPECT_EQ(0u, result.flags & MML_PF_COMPLETE);

    TWalk walk = Walk(result.buffer);
    ASSERT_FALSE(walk.overran) << walk.lines.size() << " lines read before the walk left the buffer";
    ASSERT_FALSE(walk.lines.empty());
    EXPECT_EQ(kEnd, walk.lines.back());
    // The counts say how far the reply came; the end line is not in them.
    std::vector<std::string> read(walk.lines.begin(), walk.lines.end() - 1);
    EXPECT_EQ(read.size(), result.lines) << Text(walk.lines);
    EXPECT_EQ(BytesOf(read), result.used) << Text(walk.lines);
    EXPECT_EQ(row.body, Body(walk)) << Text(walk.lines);
    ASSERT_EQ(1, MML_ISimple_FreeResult(channel, &result));
  }
}

// A reply cut off by a dropped connection fails with error 16, and the
// record holds what came, ended by an end line, without the complete flag.
TEST_F(Simple, AReplyCutByADroppedLinkFailsWithTheLinesKept) {
  emulator.AddCommand("LONGP", {"LINE 1", "LINE 2", "LINE 3", "LINE 4", "LINE 5", "LINE 6"});
  const unsigned long long header = 2 + 51 + 2;  // "\r\n", header line, "\r\n"
  struct {
    const char* name;
    unsigned long long cut;  // bytes of the answer sent before the drop
    std::vector<std::string> body;
  } cases[] = {
      {"before the first byte", 0, {}},
      {"after the header", header, {}},
      {"in the fourth line", header + 3 * 8 + 2, {"LINE 1", "LINE 2", "LINE 3", "LI"}},
      {"before the prompt", header + 6 * 8 + 5, {"LINE 1", "LINE 2", "LINE 3", "LINE 4", "LINE 5", "LINE 6", "END"}},
  };
  for (DWORD flags : {DWORD(MML_OPEN_THREAD), DWORD(0)}) {
    for (const auto& row : cases) {
      SCOPED_TRACE(std::string(row.name) + (flags ? ", worker" : ", client thread"));
      TMmlRecorder recorder;
      TMmlChannel channel(port);
      ASSERT_TRUE(OpenVerified(channel, flags, recorder)) << channel.LastError();
      emulator.DropNextPrintout(row.cut);
      MMLSENDRESULT result = NewResult();
      EXPECT_EQ(0, MML_ISimple_SendCommand(channel, "LONGP;", kTimeout, &result));
      EXPECT_EQ((DWORD)MMLERR_PORT_CLOSED, channel.LastError());
      EXPECT_TRUE(PumpUntil([&] { return recorder.HasMaster(SWP_REMOTECLOSED); }));
      ASSERT_NE(nullptr, result.buffer);
      EXPECT_EQ(0u, result.flags & MML_PF_COMPLETE);
      TWalk walk = Walk(result.buffer);
      ASSERT_FALSE(walk.overran) << walk.lines.size() << " lines read before the walk left the buffer";
      ASSERT_FALSE(walk.lines.empty());
      EXPECT_EQ(kEnd, walk.lines.back());
      EXPECT_EQ(walk.lines.size() - 1, result.lines) << Text(walk.lines);
      EXPECT_EQ(BytesOf(walk.lines), result.used) << Text(walk.lines);
      EXPECT_EQ(row.body, Body(walk)) << Text(walk.lines);

      // Asked again, the same answer at once.
      MMLSENDRESULT again = NewResult();
      again.commandNumber = result.commandNumber;
      DWORD start = GetTickCount();
      EXPECT_EQ(0, MML_ISimple_GetResult(channel, kTimeout, &again));
      EXPECT_LT(GetTickCount() - start, kTimeout / 2);
      EXPECT_EQ((DWORD)MMLERR_PORT_CLOSED, channel.LastError());
      EXPECT_EQ(result.buffer, again.buffer);
      ASSERT_EQ(1, MML_ISimple_FreeResult(channel, &result));
      EXPECT_TRUE(emulator.Client(emulator.ClientCount()).dropped);
    }
  }
}

// A client's sink that takes its time over a notification does not cost
// the waiting command its reply.
TEST_F(Simple, ASlowSinkKeepsTheReply) {
  struct {
    const char* name;
    DWORD code;  // the notification that takes its time (0: none)
    DWORD sleep;
  } cases[] = {
      {"fast", 0, 0},
      {"printout, 2.5 s", SWP_PRINTOUT, 2500},
      {"printout, 4 s", SWP_PRINTOUT, 4000},
      {"a line, 3 s", SWP_RECEIVED, 3000},
  };
  TMmlRecorder recorder;
  TMmlChannel channel(port);
  ASSERT_TRUE(OpenVerified(channel, MML_OPEN_THREAD, recorder)) << channel.LastError();
  ASSERT_NE(nullptr, AttachSink(channel, recorder));
  std::vector<std::string> fast;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    size_t printouts = recorder.PrintoutCount();
    std::atomic<bool> slept(false);
    recorder.onSink = [&](DWORD code, SinkCallbackRecord*) {
      if (code != row.code || slept.exchange(true)) return;
      Sleep(row.sleep);
    };
    MMLSENDRESULT result = NewResult();
    ASSERT_EQ(1, MML_ISimple_SendCommand(channel, "ALLIP;", kTimeout, &result)) << channel.LastError();
    EXPECT_EQ((DWORD)MML_PF_COMPLETE, result.flags & MML_PF_COMPLETE);
    TWalk walk = Walk(result.buffer);
    ASSERT_FALSE(walk.overran);
    EXPECT_EQ(kEnd, walk.lines.back());
    EXPECT_EQ(std::vector<std::string>({"ALARM LIST", "", "NO ALARMS", "END"}), Body(walk)) << Text(walk.lines);
    ASSERT_EQ(1, MML_ISimple_FreeResult(channel, &result));
    // The sink has had its printout before the next row.
    ASSERT_TRUE(PumpUntil([&] { return recorder.PrintoutCount() > printouts; }, kTimeout));
    EXPECT_EQ(row.code != 0, slept);
    recorder.onSink = nullptr;
  }
}

// ------------------------------------------------------- sink interface

TEST_F(Simple, OneReplyLineAndALonePrompt) {
  TMmlRecorder recorder;
  TMmlChannel channel(port);
  ASSERT_TRUE(OpenVerified(channel, MML_OPEN_THREAD, recorder)) << channel.LastError();
  ASSERT_NE(nullptr, AttachSink(channel, recorder)) << channel.LastError();

  MMLSENDRESULT result = NewResult();
  ASSERT_EQ(1, MML_ISimple_SendCommand(channel, "ONEL;", kTimeout, &result)) << channel.LastError();
  std::vector<std::string> lines = LinesOf(result.buffer);
  ASSERT_EQ(3u, lines.size()) << Text(lines);
  EXPECT_EQ("ONLY LINE", lines[1]);
  EXPECT_EQ(kEnd, lines[2]);
  EXPECT_EQ(2u, result.lines);
  ASSERT_EQ(1, MML_ISimple_FreeResult(channel, &result));
  ASSERT_TRUE(PumpUntil([&] { return recorder.PrintoutCount() >= 1; }));
  TMmlPrintout printout = recorder.Printouts()[0];
  EXPECT_EQ(2u, printout.lineCount);
  EXPECT_EQ(lines, printout.lines);
  EXPECT_EQ("ONEL;", printout.header);

  // A reply of a lone prompt line is no printout for the sink.
  ASSERT_EQ(1, MML_ISimple_SendCommand(channel, "LONE;", kTimeout, &result)) << channel.LastError();
  lines = LinesOf(result.buffer);
  ASSERT_EQ(3u, lines.size()) << Text(lines);
  EXPECT_EQ("<", lines[1]);
  ASSERT_EQ(1, MML_ISimple_FreeResult(channel, &result));
  ASSERT_EQ(1, MML_ISimple_SendCommand(channel, "ONEL;", kTimeout, &result)) << channel.LastError();
  ASSERT_EQ(1, MML_ISimple_FreeResult(channel, &result));
  ASSERT_TRUE(PumpUntil([&] { return recorder.PrintoutCount() >= 2; }));
  PumpFor(300);
  std::vector<TMmlPrintout> printouts = recorder.Printouts();
  ASSERT_EQ(2u, printouts.size());
  EXPECT_EQ("ONLY LINE", printouts[1].lines[1]);
}

TEST_F(Simple, PrintoutsTakenAndFreed) {
  TMmlRecorder recorder;
  TMmlChannel channel(port);
  ASSERT_TRUE(OpenVerified(channel, MML_OPEN_THREAD, recorder)) << channel.LastError();
  HMMLSINK sink = AttachSink(channel, recorder);
  ASSERT_NE(nullptr, sink);
  char* taken = 0;
  char* left = 0;
  std::vector<int> results;
  std::vector<DWORD> errors;
  std::atomic<bool> sendReturned(false);
  // Notification 53 is the client's only chance to take the printout: the
  // sink starts afresh when it returns.
  recorder.onSink = [&](DWORD code, SinkCallbackRecord* record) {
    if (code != SWP_PRINTOUT) return;
    char* buffer = (char*)record->printout;
    if (taken) {
      left = buffer;
      return;
    }
    taken = buffer;
    // The channel's error is the last call's on any thread: the sending
    // thread sets it once more when its wait ends, so take after that.
    for (DWORD start = GetTickCount(); !sendReturned && GetTickCount() - start < 10000;) Sleep(1);
    for (int i = 0; i < 2; ++i) {
      results.push_back(MML_ISink_TakePrintout(record->channel, record->sink, buffer));
      errors.push_back(MML_IMaster3_GetLastError(record->channel));
    }
  };
  MMLSENDRESULT result = NewResult();
  int sent = MML_ISimple_SendCommand(channel, "ALLIP;", kTimeout, &result);
  sendReturned = true;
  ASSERT_EQ(1, sent) << channel.LastError();
  // The reply is complete before the other sinks hear of the printout: the
  // result is freed (which sets the channel's error) once they have, so that
  // the errors read inside the notification are the taking's own.
  ASSERT_TRUE(PumpUntil([&] { return recorder.PrintoutCount() >= 1; }));
  ASSERT_EQ(1, MML_ISimple_FreeResult(channel, &result));
  ASSERT_NE(nullptr, taken);
  EXPECT_EQ(std::vector<int>({1, 0}), results);
  EXPECT_EQ(std::vector<DWORD>({0, MMLERR_DATA_TAKEN}), errors);

  ASSERT_EQ(1, MML_ISimple_SendCommand(channel, "CACLP;", kTimeout, &result)) << channel.LastError();
  ASSERT_EQ(1, MML_ISimple_FreeResult(channel, &result));
  ASSERT_TRUE(PumpUntil([&] { return recorder.PrintoutCount() >= 2; }));
  ASSERT_NE(nullptr, left);
  EXPECT_NE(taken, left);

  // The taken printout is the client's and unchanged by the next one.
  std::string text = Text(LinesOf(taken));
  EXPECT_NE(std::string::npos, text.find("NO ALARMS")) << text;
  EXPECT_EQ(std::string::npos, text.find("CLOCK")) << text;

  // Not taken inside notification 53: too late now.
  EXPECT_EQ(0, MML_ISink_TakePrintout(channel, sink, left));
  EXPECT_EQ((DWORD)MMLERR_PRINTOUT_UNFINISHED, channel.LastError());

  char foreign[32] = "client memory";
  struct {
    const char* name;
    char* buffer;
    int result;
    DWORD error;
  } frees[] = {
      {"a foreign pointer", foreign, 0, MMLERR_INVALID_BUFFER},
      {"the buffer not taken", left, 0, MMLERR_INVALID_BUFFER},
      {"the taken buffer", taken, 1, 0},
      {"the taken buffer again", taken, 0, MMLERR_INVALID_BUFFER},
  };
  for (const auto& row : frees) {
    EXPECT_EQ(row.result, MML_ISink_FreePrintout(channel, sink, row.buffer)) << row.name;
    EXPECT_EQ(row.error, channel.LastError()) << row.name;
  }
  EXPECT_STREQ("client memory", foreign);
}

TEST_F(Simple, AtMostFourSinks) {
  TMmlRecorder recorder;
  TMmlChannel channel(port);
  ASSERT_TRUE(OpenVerified(channel, 0, recorder)) << channel.LastError();
  TMmlRecorder recorders[5];
  HMMLSINK sinks[4];
  for (int i = 0; i < 4; ++i) {
    sinks[i] = AttachSink(channel, recorders[i]);
    ASSERT_NE(nullptr, sinks[i]) << i;
  }
  EXPECT_EQ(nullptr, AttachSink(channel, recorders[4]));
  EXPECT_EQ((DWORD)MMLERR_TOO_MANY_SINKS, channel.LastError());
  EXPECT_EQ((DWORD)(UINT_PTR)&recorders[2], MML_ISink_GetUserData(channel, sinks[2]));

  // Each of them gets the printout.
  MMLSENDRESULT result = NewResult();
  ASSERT_EQ(1, MML_ISimple_SendCommand(channel, "ALLIP;", kTimeout, &result)) << channel.LastError();
  ASSERT_EQ(1, MML_ISimple_FreeResult(channel, &result));
  ASSERT_TRUE(PumpUntil([&] {
    for (int i = 0; i < 4; ++i)
      if (recorders[i].PrintoutCount() < 1) return false;
    return true;
  }));

  ASSERT_EQ(1, MML_ISink_Done(channel, sinks[2]));
  EXPECT_EQ(0, MML_ISink_Done(channel, sinks[2]));
  EXPECT_EQ((DWORD)MMLERR_INVALID_SINK, channel.LastError());
  EXPECT_NE(nullptr, AttachSink(channel, recorders[4])) << "the freed place is used again";
}

// -------------------------------------------------- transparent interface

namespace {

// The login engine for a channel the test drives by itself.
class TLoginEngine {
 public:
  TLoginEngine() : ready(CAInitialisation(0, "transparent test", 0) == 1) {}
  ~TLoginEngine() { CAFinale(0); }
  bool ready;
};

std::string ReadRaw(HCHANNEL channel, const std::string& until, DWORD timeout = kTimeout) {
  std::string text;
  DWORD start = GetTickCount();
  while (text.find(until) == std::string::npos && GetTickCount() - start < timeout) {
    char chunk[256];
    int got = MML_ITransparent_Read(channel, chunk, (int)sizeof chunk);
    if (got > 0)
      text.append(chunk, got);
    else
      PumpFor(20);
  }
  return text;
}

}  // namespace

TEST_F(Simple, TransparentCallsPassEverythingUnchanged) {
  TLoginEngine engine;
  ASSERT_TRUE(engine.ready);
  {
    TLeChannel raw("telnet.prt", MmlChannelProps(port), "rawchannel");
    TLeChannel idle("telnet.prt", MmlChannelProps(port), "idlechannel");
    ASSERT_NE(nullptr, raw.Handle());
    ASSERT_NE(nullptr, idle.Handle());
    TEventLog events;
    ASSERT_EQ(1, CAStartUp(raw, 1, events));
    ASSERT_EQ(1, MML_ITransparent_Open(raw, 0));
    std::string text = ReadRaw(raw, kMmlTestPrompt);
    ASSERT_NE(std::string::npos, text.find(kMmlTestPrompt)) << text;

    // Bytes that the module's own traffic would translate go out and come
    // back as they are.
    const std::string typed = "\xC4\xD6\xE9;";
    std::string line = typed + "\r";
    EXPECT_EQ(1, MML_ITransparent_Write(raw, line.data(), (int)line.size()));
    text = ReadRaw(raw, std::string("COMMAND UNKNOWN\r\n") + kMmlTestPrompt);
    EXPECT_NE(std::string::npos, text.find(typed + "\r\n")) << text;
    EXPECT_NE(std::string::npos, text.find("NOT ACCEPTED")) << text;
    ASSERT_TRUE(emulator.WaitFor([&] { return !Commands().empty() && Commands().back() == typed; }, kTimeout));

    // Queries give what the login engine gives.
    EXPECT_EQ(CAState(raw), MML_ITransparent_State(raw));
    EXPECT_EQ(CAMode(raw, 14, 2), MML_ITransparent_Mode(raw, 14, 2));
    CommInfoRecord direct, passed;
    memset(&direct, 0, sizeof direct);
    memset(&passed, 0, sizeof passed);
    direct.size = passed.size = sizeof direct;
    EXPECT_EQ(CAInfo(raw, &direct), MML_ITransparent_Info(raw, &passed));
    EXPECT_EQ(0, memcmp(&direct, &passed, sizeof direct));
    char directText[256] = "", passedText[256] = "";
    EXPECT_EQ(CAConfigInfo(raw, directText, sizeof directText),
              MML_ITransparent_ConfigInfo(raw, passedText, sizeof passedText));
    EXPECT_STREQ(directText, passedText);
    int directSeverity = -1, passedSeverity = -1;
    EXPECT_EQ(CAError(raw, &directSeverity, directText, sizeof directText),
              MML_ITransparent_Error(raw, &passedSeverity, passedText, sizeof passedText));
    EXPECT_EQ(directSeverity, passedSeverity);
    EXPECT_STREQ(directText, passedText);

    // On a channel never started the calls fail as the login engine's do.
    EXPECT_EQ(CAOpen(idle, 0), MML_ITransparent_Open(idle, 0));
    EXPECT_EQ(CASetupConnection(idle, 0), MML_ITransparent_SetupConnection(idle, 0));
    EXPECT_EQ(CAHangupConnection(idle), MML_ITransparent_HangupConnection(idle));
    EXPECT_EQ(CAState(idle), MML_ITransparent_State(idle));

    // Closing closes the connection.
    EXPECT_EQ(1, MML_ITransparent_Close(raw, 0));
    EXPECT_TRUE(emulator.WaitFor([&] { return !emulator.Client(1).connected; }, kTimeout));
    EXPECT_EQ(CAClose(raw, 0), MML_ITransparent_Close(raw, 0)) << "closed already";
  }
}
