// The script commands of plug-ins on a channel engine without a window or a
// frame: the table's requests, file sending, raw data, messages, node and
// prompt control, and the waits for a transfer or a macro. A recording
// window side stands for the form, the transfer dialog, the script output
// window and the wait cursor.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "enginebench.h"
#include "pxtest_dir.h"
#include "scriptui.h"

namespace {

// The window side as the script requests see it: each call is kept as a
// line, the answers are the test's.
class TRecordingScriptUi : public TScriptUi {
 public:
  int CreateScriptForm(const char* title) override { return Note(std::string("form ") + title, formAnswer); }
  int AddFormText(const TFormElement*) override { return Note("text", formAnswer); }
  int AddFormEdit(const TFormElement*) override { return Note("edit", formAnswer); }
  int AddFormSpin(const TFormElement*) override { return Note("spin", formAnswer); }
  int AddFormChannelList(const TFormElement*) override { return Note("channels", formAnswer); }
  int AddFormCheckBox(const TFormElement*) override { return Note("check", formAnswer); }
  int RunScriptForm() override { return Note("run", formAnswer); }
  int StartXModem(const char* name, int send, int closeWhenDone) override {
    return Note("xmodem " + std::string(name) + " " + std::to_string(send) + std::to_string(closeWhenDone),
                startAnswer);
  }
  void OpenScriptWindow(const char* file, int channel) override {
    Note("open " + std::string(file) + " " + std::to_string(channel), 1);
  }
  int ClearScriptWindow() override { return Note("clear", windowAnswer); }
  int AppendScriptLine(const char* line) override { return Note(std::string("append ") + line, windowAnswer); }
  int SaveScriptWindow() override { return Note("save", windowAnswer); }
  void BeginWait() override { ++waits, ++waiting; }
  void EndWait() override { --waiting; }
  void RefreshOutput() override { ++refreshes; }
  void KillWaitTimer() override { ++timerKills; }
  int PumpWhileSending() override {
    ++pumps;
    return pumpAnswer ? pumpAnswer() : PumpGoOn;
  }
  int ChannelFilePath(char* path) override {
    lstrcpynA(path, channelFile.c_str(), MAX_PATH);
    return !channelFile.empty();
  }
  int SwitchNodeConnection(int node) override {
    nodes.push_back(node);
    return 1;
  }

  std::vector<std::string> calls;
  int formAnswer = 1, startAnswer = 1, windowAnswer = 1;
  int waits = 0, waiting = 0, refreshes = 0, timerKills = 0, pumps = 0;
  std::function<int()> pumpAnswer;
  std::string channelFile;
  std::vector<int> nodes;

 private:
  int Note(const std::string& call, int answer) {
    calls.push_back(call);
    return answer;
  }
};

// The frame's macro runner and channel switching as scripts reach them.
class TScriptFrame : public TRecordingHost {
 public:
  explicit TScriptFrame(int number) : TRecordingHost(number) {}
  int SetEchoPrint(int on) override { return Note("echo " + std::to_string(on)); }
  int RunMacro(const char* file) override { return Note(std::string("macro ") + file) && macroStarts; }
  int IsMacroRunning() override { return macroRuns; }
  int SwitchToChannelByName(char* name) override { return Note(std::string("switch ") + name); }
  int CloseChannelByNumber(char* number) override { return Note(std::string("close ") + number); }

  std::vector<std::string> calls;
  int macroStarts = 1, macroRuns = 0;

 private:
  int Note(const std::string& call) {
    calls.push_back(call);
    return 1;
  }
};

// Channel 3 with the recording window side and frame; sending, the line path
// and the transmission are the bench's stand-ins unless a test asks for the
// engine's own.
struct TScriptBench : TEngineBench {
  explicit TScriptBench(const std::string& folder = std::string(),
                        unsigned standIns = StandInSend | StandInLines | StandInTransmit)
      : TEngineBench(3, folder, standIns), scriptHost(3) {
    scriptHost.folder = host.folder;
    scriptHost.engines = host.engines;
    engine.Parts().scriptUi = &ui;
    engine.Parts().host = &scriptHost;
  }
  int Run(int code, int a = 0, const void* data = nullptr) { return engine.script.ScriptCommand(code, a, (void*)data); }
  TScriptCommands& Script() { return engine.script; }
  // The messages of the dialog events the stand-in transmission was sent.
  std::vector<std::string> Events(int kind) const {
    std::vector<std::string> out;
    for (const auto& e : transmit.events)
      if (e.event == kind) out.push_back(e.message);
    return out;
  }

  TRecordingScriptUi ui;
  TScriptFrame scriptHost;
};

std::string WriteFile(const std::string& folder, const char* name, const std::string& text) {
  std::string path = folder + "\\" + name;
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return std::string();
  fwrite(text.data(), 1, text.size(), file);
  fclose(file);
  return path;
}

// ------------------------------------------------------------ the table

TEST(ScriptCommands, SwitchesAndUnknownCodes) {
  TScriptBench bench;
  EXPECT_EQ(1, bench.Run(30, 5));
  EXPECT_EQ(1, bench.state.traffic.pauseError) << "any number above 1 counts as 1";
  EXPECT_EQ(1, bench.Run(30, 0));
  EXPECT_EQ(0, bench.state.traffic.pauseError);
  EXPECT_EQ(1, bench.Run(39, 1));
  EXPECT_EQ(0, bench.state.ignoreVariables) << "variables are used";
  EXPECT_EQ(1, bench.Run(39, 0));
  EXPECT_EQ(1, bench.state.ignoreVariables);
  for (int code : {0, 41, 58, 99, 1000, -1}) EXPECT_EQ(0, bench.Run(code, 1, "x")) << code;
  // Requests that need a transmission.
  for (int code : {3, 4, 16, 17, 18, 19}) EXPECT_EQ(0, bench.Run(code, 0, "L1")) << code;
  // Names longer than a path are refused, not cut.
  std::string longName(300, 'n');
  for (int code : {1, 5, 7, 8, 40, 50, 57, 61, 90}) EXPECT_EQ(0, bench.Run(code, 0, longName.c_str())) << code;
  EXPECT_TRUE(bench.ui.calls.empty());
  EXPECT_TRUE(bench.scriptHost.calls.empty());
  EXPECT_TRUE(bench.transmit.includes.empty());
}

// Each switch lands in its own field: with all others off, one request
// turns on that one alone (39 says whether variables are used).
TEST(ScriptCommands, EachSwitchSetsItsOwnField) {
  TScriptBench bench(std::string(), TEngineBench::OwnEngines);
  TTransmitBreaks& breaks = bench.Driver().BreakWatch().Breakpoints();
  struct Row {
    int code;
    std::function<int()> field;
    int off;  // the number that turns it off
  } rows[] = {
      {30, [&] { return bench.state.traffic.pauseError; }, 0},
      {31, [&] { return bench.state.traffic.beepError; }, 0},
      {32, [&] { return breaks.beepReady; }, 0},
      {33, [&] { return bench.state.traffic.autoConfirm; }, 0},
      {34, [&] { return bench.state.traffic.autoRetry; }, 0},
      {35, [&] { return breaks.doComments; }, 0},
      {36, [&] { return bench.state.traffic.autoRelease; }, 0},
      {37, [&] { return bench.state.autoReconnect; }, 0},
      {38, [&] { return breaks.singleStep; }, 0},
      {39, [&] { return bench.state.ignoreVariables; }, 1},
  };
  for (const Row& row : rows) {
    for (const Row& other : rows) ASSERT_EQ(1, bench.Run(other.code, other.off));
    ASSERT_EQ(1, bench.Run(row.code, row.off ? 0 : 7));
    for (const Row& other : rows) EXPECT_EQ(&other == &row ? 1 : 0, other.field()) << row.code << ": " << other.code;
  }
}

// Single step switched either way drops the pause message the level keeps
// for its next line.
TEST(ScriptCommands, SingleStepDropsTheWaitingPauseMessage) {
  std::string folder = NewTestFolder("singlestep");
  ASSERT_FALSE(folder.empty());
  {
    TScriptBench bench(std::string(), TEngineBench::OwnEngines);
    bench.port.state = PORT_CONNECTED;
    bench.state.promptState = 2;
    std::string path = WriteFile(folder, "step.cmd", "EXA;\r\nEXB;\r\nEXC;\r\n");
    ASSERT_EQ(1, bench.Driver().TransmitFile(path.c_str(), 1));
    TTransmitState* level = bench.Driver().Transmission();
    ASSERT_NE(nullptr, level);
    ASSERT_EQ(1, bench.Run(38, 1));
    level->CheckBreakpoints("EXB;", 1);
    ASSERT_STREQ("Paused (single step)", level->PendingPause());
    ASSERT_EQ(1, bench.Run(38, 0));
    EXPECT_STREQ("", level->PendingPause());
    bench.Driver().OnTransmitControl(10);
  }
  TFullDisk::RemoveTree(folder);
}

TEST(ScriptCommands, LogRequests) {
  std::string folder = NewTestFolder("scriptlogs");
  ASSERT_FALSE(folder.empty());
  TScriptBench bench(folder, TEngineBench::OwnEngines);
  std::string out = folder + "\\script-out.log", script = folder + "\\script.log";
  ASSERT_EQ(1, bench.Run(1, 2, out.c_str())) << "a new output log";
  char name[300] = "?";
  EXPECT_EQ(1, bench.Run(2, sizeof name, name));
  EXPECT_EQ(out, name);
  char shortName[6] = "?";
  EXPECT_EQ(1, bench.Run(2, sizeof shortName, shortName));
  EXPECT_EQ(out.substr(0, 5), shortName) << "cut to the buffer, and ended";
  char empty[8] = "";
  EXPECT_EQ(0, bench.Run(2, sizeof empty, empty)) << "a buffer that starts empty gets nothing";
  ASSERT_EQ(1, bench.Run(90, 2, script.c_str()));
  bench.Receiving().WriteLine("LOGGED", 0, 1, 0);
  EXPECT_EQ(1, bench.Run(90, 1, ""));
  EXPECT_FALSE(bench.logs.HasScript());
  EXPECT_EQ(1, bench.Run(1, 1, ""));
  EXPECT_FALSE(bench.logs.HasOutput());
  EXPECT_EQ("LOGGED\n", ReadFileBytes(out));
  EXPECT_EQ("LOGGED\n", ReadFileBytes(script));
  // Closing needs no path; 3 appends to the script log, 2 starts it anew.
  ASSERT_EQ(1, bench.Run(90, 3, script.c_str()));
  bench.Receiving().WriteLine("MORE", 0, 1, 0);
  EXPECT_EQ(1, bench.Run(90, 1, nullptr));
  EXPECT_EQ("LOGGED\nMORE\n", ReadFileBytes(script));
  ASSERT_EQ(1, bench.Run(90, 2, script.c_str()));
  bench.Receiving().WriteLine("NEW", 0, 1, 0);
  EXPECT_EQ(1, bench.Run(90, 1, nullptr));
  EXPECT_EQ("NEW\n", ReadFileBytes(script));
  ASSERT_EQ(1, bench.Run(1, 2, out.c_str()));
  EXPECT_EQ(1, bench.Run(1, 1, nullptr));
  EXPECT_FALSE(bench.logs.HasOutput());
}

// The second form serves only code 5: the record's file at byte 4, its
// display name at byte 264, the number as the typed-individually flag.
TEST(ScriptCommands, TheSecondFormIncludesTheRecordsFile) {
  TScriptBench bench;
  char record[524] = {};
  lstrcpynA(record + 4, "c:\\cmd\\daily.cmd", 260);
  lstrcpynA(record + 264, "daily", 260);
  EXPECT_EQ(0, bench.Script().ScriptTransmitFile(6, 1, record));
  EXPECT_EQ(0, bench.Script().ScriptTransmitFile(5, 1, nullptr));
  EXPECT_TRUE(bench.transmit.includes.empty());
  EXPECT_EQ(1, bench.Script().ScriptTransmitFile(5, 1, record));
  EXPECT_EQ(1, bench.Run(5, 7, "c:\\cmd\\other.cmd"));
  EXPECT_EQ((std::vector<std::string>{"c:\\cmd\\daily.cmd#1!", "c:\\cmd\\other.cmd#1!"}), bench.transmit.includes);
}

// ------------------------------------------------------- to the window

// The form requests go to the window side while they bring what they
// need; its answer is the request's.
TEST(ScriptCommands, FormRequestsReachTheWindowSide) {
  TScriptBench bench;
  int element[9] = {};
  const struct {
    int code;
    const void* data;
    const char* call;  // null: refused before the window side
  } rows[] = {
      {70, "Values", "form Values"}, {70, nullptr, nullptr}, {72, element, "edit"},  {72, nullptr, nullptr},
      {73, element, "spin"},         {73, nullptr, nullptr}, {74, element, "text"},  {74, nullptr, nullptr},
      {75, element, "channels"},     {75, nullptr, nullptr}, {76, element, "check"}, {76, nullptr, nullptr},
      {71, nullptr, "run"},
  };
  for (int answer : {1, 0}) {
    bench.ui.formAnswer = answer;
    for (const auto& row : rows) {
      bench.ui.calls.clear();
      EXPECT_EQ(row.call ? answer : 0, bench.Run(row.code, 0, row.data)) << row.code << " answer " << answer;
      EXPECT_EQ(row.call ? std::vector<std::string>{row.call} : std::vector<std::string>{}, bench.ui.calls)
          << row.code;
    }
  }
}

// 50 opens the window (an empty name for none), 51 to 53 clear, fill and
// save it; without a window those give 0.
TEST(ScriptCommands, TheScriptOutputWindowRequests) {
  TScriptBench bench;
  EXPECT_EQ(1, bench.Run(50, 2, "out.scr"));
  EXPECT_EQ(1, bench.Run(50, 0, nullptr));
  EXPECT_EQ(1, bench.Run(51));
  EXPECT_EQ(1, bench.Run(52, 0, "a line"));
  EXPECT_EQ(1, bench.Run(52, 0, nullptr));
  EXPECT_EQ(1, bench.Run(53));
  EXPECT_EQ((std::vector<std::string>{"open out.scr 2", "open  0", "clear", "append a line", "append ", "save"}),
            bench.ui.calls);
  bench.ui.windowAnswer = 0;
  for (int code : {51, 52, 53}) EXPECT_EQ(0, bench.Run(code, 0, "x")) << code;
}

// Requests that may take long run under the wait cursor, which is back
// when they return.
TEST(ScriptCommands, LongRequestsShowTheWaitCursor) {
  TScriptBench bench;
  char buffer[MAX_PATH] = "x";
  const struct {
    int code;
    const void* data;
  } rows[] = {{60, "no-such-program-h.exe"}, {62, "no-such-program-h.exe a b"}, {65, "A"}, {66, buffer}};
  for (const auto& row : rows) {
    bench.ui.waits = 0;
    bench.Run(row.code, 0, row.data);
    EXPECT_EQ(1, bench.ui.waits) << row.code;
    EXPECT_EQ(0, bench.ui.waiting) << row.code;
  }
  for (int code : {57, 61, 63, 64}) {
    bench.ui.waits = 0;
    bench.Run(code, 0, "x");
    EXPECT_EQ(0, bench.ui.waits) << code;
  }
}

// 66 without a channel file gives 0 and an emptied buffer.
TEST(ScriptCommands, CloningWithoutAChannelFileFails) {
  TScriptBench bench;
  char buffer[MAX_PATH] = "old";
  EXPECT_EQ(0, bench.Run(66, 0, buffer));
  EXPECT_STREQ("", buffer);
  EXPECT_EQ(0, bench.Run(66, 0, nullptr));
}

// ------------------------------------------------------------ the node

TEST(ScriptCommands, NodesAreSwitchedByName) {
  TScriptBench bench;
  bench.port.state = PORT_CLOSED;
  EXPECT_EQ(0, bench.Run(65, 0, "b")) << "not connected";
  bench.port.state = PORT_CONNECTED;
  const struct {
    const char* name;
    int result, node;  // node 0: none switched
  } rows[] = {{"", 0, 0},      {"  ", 0, 0}, {"C", 0, 0},       {"AB", 0, 0}, {" b ", 1, 3},
              {"\tB\t", 1, 3}, {"a", 1, 2},  {"Active", 1, 1}, {"ACTIVE", 1, 1}};
  for (const auto& row : rows) {
    bench.ui.nodes.clear();
    EXPECT_EQ(row.result, bench.Run(65, 0, row.name)) << row.name;
    EXPECT_EQ(row.node ? std::vector<int>{row.node} : std::vector<int>{}, bench.ui.nodes) << row.name;
  }
  EXPECT_EQ(0, bench.Run(65, 0, nullptr));
}

// ------------------------------------------------------- raw data, lines

// Raw data goes out as it is and counts as a command sent: its reply is
// awaited, the last error is forgotten; no command is remembered.
TEST(ScriptCommands, RawDataIsSentAsACommandWithoutAName) {
  TScriptBench bench;
  bench.Attach();
  bench.state.lastCommand = "EXDIP;";
  bench.state.stateFlags |= CHS_COMMAND_ERROR;
  bench.state.replyMark = 0;
  int refreshes = bench.port.portRefreshes;
  EXPECT_EQ(1, bench.Run(13, 4, "AB\0C"));
  EXPECT_EQ(std::string("AB\0C", 4), bench.link.written);
  EXPECT_EQ("", bench.state.lastCommand);
  EXPECT_FALSE(bench.state.stateFlags & CHS_COMMAND_ERROR);
  EXPECT_TRUE(bench.state.replyMark & ReplyAwaited);
  EXPECT_EQ(refreshes + 1, bench.port.portRefreshes);
  // Nothing to send: nothing is marked.
  bench.state.replyMark = 0;
  for (int length : {0, -1}) EXPECT_EQ(1, bench.Run(13, length, "AB"));
  EXPECT_EQ(1, bench.Run(13, 2, nullptr));
  EXPECT_EQ(std::string("AB\0C", 4), bench.link.written);
  EXPECT_EQ(0u, bench.state.replyMark);
}

// 14 writes a local line; 15 writes "## text" unless flag 2, and with flag 1
// raises the text as an error: an exchange error with flag 4, else a
// script's (the transmission reads the kind from the flags).
TEST(ScriptCommands, LocalLinesAndMessages) {
  const struct {
    int code;
    int flags;
    const char* line;   // the local line written, or null
    unsigned errorKind;  // 0: no error raised
  } rows[] = {
      {14, 0, "text", 0}, {15, 0, "## text", 0}, {15, 2, nullptr, 0}, {15, 1, "## text", 2},
      {15, 5, "## text", 4}, {15, 3, nullptr, 2}, {15, 7, nullptr, 4},
  };
  for (const auto& row : rows) {
    TScriptBench bench(std::string(), TEngineBench::StandInLines);
    unsigned kind = 0;
    struct TKinds : TTransmitHooks {
      unsigned* kind;
      std::vector<std::string> causes;
      void RaiseError(const char* cause, unsigned flags) override {
        *kind = flags;
        causes.push_back(cause);
      }
    } hooks;
    hooks.kind = &kind;
    bench.engine.Parts().transmit = &hooks;
    EXPECT_EQ(1, bench.Run(row.code, row.flags, "text")) << row.code << "/" << row.flags;
    EXPECT_EQ(row.line ? std::vector<std::string>{row.line} : std::vector<std::string>{}, bench.lines.local)
        << row.code << "/" << row.flags;
    EXPECT_EQ(row.line ? 1 : 0, bench.ui.refreshes) << "the output is redrawn first: " << row.code << "/" << row.flags;
    EXPECT_EQ(row.errorKind, kind) << row.code << "/" << row.flags;
    EXPECT_EQ(row.errorKind ? std::vector<std::string>{"text"} : std::vector<std::string>{}, hooks.causes);
  }
}

// 54 sets the prompt wait alone; the operation connects when asked to and
// the wait is switched on.
TEST(ScriptCommands, TheWaitForThePrompt) {
  TScriptBench bench;
  EXPECT_EQ(1, bench.Run(54, 0));
  EXPECT_EQ(0, bench.Script().WaitPromptOn());
  EXPECT_EQ(1, bench.Run(54, 9));
  EXPECT_EQ(1, bench.state.waitPrompt) << "a flag";
  EXPECT_EQ(0, bench.sender.connects) << "the request never connects";
  bench.Script().SetWaitPrompt(1, 1);
  EXPECT_EQ(0, bench.sender.connects) << "already on";
  bench.Script().SetWaitPrompt(0, 1);
  bench.Script().SetWaitPrompt(1, 1);
  EXPECT_EQ(1, bench.sender.connects);
}

// ----------------------------------------------------------- file sending

TEST(ScriptCommands, SendFileGivesUpOnAnUnwritableLineAndIsNotEnteredTwice) {
  std::string folder = NewTestFolder("scriptsend");
  ASSERT_FALSE(folder.empty());
  TScriptBench bench(folder);
  TScriptedLink peer;
  bench.Attach(&peer);
  std::string path = WriteFile(folder, "stuck.txt", "EXA;\nEXB;\n");
  peer.writable = 0;
  EXPECT_EQ(0, bench.Script().SendFile(path.c_str(), 0));
  EXPECT_EQ((int)TScriptCommands::SendFileRetries, peer.writes) << "the first line only";
  EXPECT_EQ(std::vector<std::string>{"## Transmit file stopped, line not sent: EXA;"}, bench.lines.local);
  EXPECT_EQ(0, bench.Script().IsSendingFile());
  // A send asked for while one is going refuses; the first goes on.
  peer.writable = 1;
  peer.writes = 0;
  int inner = -1;
  peer.answer = [&](const std::string&) {
    if (inner == -1) inner = bench.Script().SendFile(path.c_str(), 0);
    return std::string();
  };
  EXPECT_EQ(1, bench.Script().SendFile(path.c_str(), 0));
  EXPECT_EQ(0, inner);
  EXPECT_EQ(2, peer.writes);
}

// A text file goes line by line through the send table with the target's
// end of line; a binary one as its bytes.
TEST(ScriptCommands, SendFileSendsTextThroughTheTableAndBinaryAsItIs) {
  std::string folder = NewTestFolder("scriptsend2");
  ASSERT_FALSE(folder.empty());
  TScriptBench bench(folder);
  bench.Attach();
  std::string path = WriteFile(folder, "lines.txt", "ab;\ncd;");
  bench.state.tables.send[(unsigned char)'a'] = 'A';
  bench.state.currentSend = bench.state.tables.send;
  const struct {
    int mode;
    const char* sent;
  } rows[] = {{0, "Ab;\rcd;\r"}, {2, "Ab;\rcd;\r"}, {1, "ab;\ncd;"}};
  for (const auto& row : rows) {
    bench.link.written.clear();
    int refreshes = bench.port.portRefreshes;
    EXPECT_EQ(1, bench.Script().SendFile(path.c_str(), row.mode)) << row.mode;
    EXPECT_EQ(row.sent, bench.link.written) << row.mode;
    EXPECT_EQ(refreshes + 1, bench.port.portRefreshes) << row.mode;
  }
  EXPECT_EQ(0, bench.Script().SendFile((folder + "\\missing.txt").c_str(), 0));
  EXPECT_EQ(0, bench.Script().SendFile("", 0));
  EXPECT_EQ(0, bench.Script().SendFile(nullptr, 0));
}

// The window's messages are dispatched after each write: a channel that is
// closing stops the send; one that went is not touched again.
TEST(ScriptCommands, SendFileStopsWhenTheChannelClosesOrGoes) {
  std::string folder = NewTestFolder("scriptsend3");
  ASSERT_FALSE(folder.empty());
  const struct {
    int answer;
    int sendingAfter;  // a channel that went keeps its mark: nothing is touched
  } rows[] = {{TScriptUi::PumpStop, 0}, {TScriptUi::PumpGone, 1}};
  for (int mode : {0, 1})
    for (const auto& row : rows) {
      TScriptBench bench(folder);
      bench.Attach();
      std::string path = WriteFile(folder, "three.txt", "A;\nB;\nC;\n");
      bench.ui.pumpAnswer = [&] { return row.answer; };
      int refreshes = bench.port.portRefreshes;
      EXPECT_EQ(0, bench.Script().SendFile(path.c_str(), mode)) << row.answer;
      EXPECT_EQ(1, bench.ui.pumps) << row.answer;
      EXPECT_EQ(mode ? "A;\nB;\nC;\n" : "A;\r", bench.link.written) << row.answer;
      EXPECT_EQ(row.sendingAfter, bench.Script().IsSendingFile()) << row.answer;
      EXPECT_EQ(refreshes + (row.sendingAfter ? 0 : 1), bench.port.portRefreshes) << row.answer;
    }
}

// ------------------------------------------------------------ the waits

TEST(ScriptCommands, AScriptsTransferPausesUntilItEnds) {
  TScriptBench bench;
  bench.Attach();
  const struct {
    unsigned caps;
    int running, starts;
    int code;
    int result;
    const char* call;  // the window side's start, or null
  } rows[] = {
      {0, 0, 1, 8, 0, nullptr},         // a target without X-modem
      {0x10000, 1, 1, 8, 0, nullptr},   // a transfer runs
      {0x10000, 0, 0, 8, 0, "xmodem f.bin 10"},  // it did not start
      {0x10000, 0, 1, 7, 1, "xmodem f.bin 00"},
      {0x10000, 0, 1, 8, 1, "xmodem f.bin 10"},
  };
  struct TCapsLink : TScriptLink {
    unsigned caps = 0;
    unsigned Capabilities() override { return caps; }
  } link;
  bench.engine.SetLink(&link);
  for (const auto& row : rows) {
    link.caps = row.caps;
    bench.engine.xmodem.SetActive(row.running);
    bench.ui.startAnswer = row.starts;
    bench.ui.calls.clear();
    bench.transmit.events.clear();
    EXPECT_EQ(row.result, bench.Run(row.code, 0, "f.bin")) << row.call;
    EXPECT_EQ(row.call ? std::vector<std::string>{row.call} : std::vector<std::string>{}, bench.ui.calls);
    EXPECT_EQ(row.result ? std::vector<std::string>{"Paused (X-modem file transfer)"} : std::vector<std::string>{},
              bench.Events(8));
    EXPECT_EQ(row.result, bench.Script().IsWaitingForTransfer());
    // A ready transfer resumes the transmission, any other end leaves it
    // paused; the wait's timer stops in both.
    int kills = bench.ui.timerKills;
    int ready = row.code == 8;
    bench.Script().EndXModemWait(ready);
    EXPECT_EQ(kills + 1, bench.ui.timerKills);
    EXPECT_EQ(0, bench.Script().IsWaitingForTransfer());
    EXPECT_EQ(row.result && ready ? 1u : 0u, bench.Events(18).size());
    EXPECT_EQ(row.result && !ready ? std::vector<std::string>{"Paused"} : std::vector<std::string>{},
              bench.Events(25));
    bench.transmit.events.clear();
    bench.Script().EndXModemWait(1);
    EXPECT_TRUE(bench.transmit.events.empty()) << "no wait, no resume";
  }
  bench.engine.xmodem.SetActive(0);
}

TEST(ScriptCommands, AScriptsMacroPausesUntilTheMacroEnds) {
  TScriptBench bench;
  bench.scriptHost.macroStarts = 0;
  EXPECT_EQ(0, bench.Run(61, 0, "never.mac")) << "the macro did not start";
  bench.scriptHost.macroStarts = 1;
  EXPECT_EQ(1, bench.Run(61, 0, "quick.mac")) << "started and already over";
  EXPECT_EQ(0, bench.Script().IsWaitingForMacro());
  bench.scriptHost.macroRuns = 1;
  ASSERT_EQ(1, bench.Run(61, 0, "wait.mac"));
  EXPECT_EQ((std::vector<std::string>{"macro never.mac", "macro quick.mac", "macro wait.mac"}), bench.scriptHost.calls);
  EXPECT_EQ(1u, bench.Events(7).size());
  EXPECT_EQ(1, bench.Script().IsWaitingForMacro());
  // Stopped with a message: the transmission stays paused.
  bench.Script().StopWaitTimer(0);
  EXPECT_EQ(0, bench.Script().IsWaitingForMacro());
  EXPECT_EQ(1, bench.ui.timerKills);
  EXPECT_TRUE(bench.Events(18).empty());
  ASSERT_EQ(1, bench.Run(61, 0, "wait.mac"));
  bench.Script().StopWaitTimer(1);
  EXPECT_EQ(1u, bench.Events(18).size()) << "resumed";
  bench.Script().StopWaitTimer(1);
  EXPECT_EQ(1u, bench.Events(18).size()) << "no wait, no resume";
}

// The frame's printing and channel switching take the request's value.
TEST(ScriptCommands, FrameRequests) {
  TScriptBench bench;
  EXPECT_EQ(1, bench.Run(6, 1));
  EXPECT_EQ(1, bench.Run(63, 0, "Alpha"));
  EXPECT_EQ(0, bench.Run(63, 0, nullptr));
  EXPECT_EQ(1, bench.Run(64, 0, "4"));
  EXPECT_EQ(0, bench.Run(64, 0, nullptr));
  EXPECT_EQ((std::vector<std::string>{"echo 1", "switch Alpha", "close 4"}), bench.scriptHost.calls);
}

// ---------------------------------------------------- without a window

// An engine without a window side refuses what needs one and sends files
// without dispatching messages.
TEST(ScriptCommands, WithoutAWindowSideWhatNeedsOneIsRefused) {
  std::string folder = NewTestFolder("scriptalone");
  ASSERT_FALSE(folder.empty());
  TEngineBench bench(4, folder, TEngineBench::StandInLines | TEngineBench::StandInTransmit);
  ASSERT_EQ(nullptr, bench.engine.Parts().scriptUi);
  struct TCapsLink : TScriptLink {
    unsigned Capabilities() override { return 0x10000; }
  } link;
  bench.Attach(&link);
  auto run = [&](int code, const void* data) { return bench.engine.script.ScriptCommand(code, 0, (void*)data); };
  int element[9] = {};
  for (int code : {7, 8}) EXPECT_EQ(0, run(code, "f.bin")) << code;
  EXPECT_TRUE(bench.transmit.events.empty()) << "no transfer, no pause";
  EXPECT_EQ(0, run(70, "Form"));
  for (int code : {72, 73, 74, 75, 76}) EXPECT_EQ(0, run(code, element)) << code;
  EXPECT_EQ(0, run(71, nullptr));
  EXPECT_EQ(1, run(50, "out.scr"));
  for (int code : {51, 52, 53}) EXPECT_EQ(0, run(code, "x")) << code;
  bench.port.state = PORT_CONNECTED;
  EXPECT_EQ(0, run(65, "B")) << "nobody switches the node";
  std::string path = WriteFile(folder, "alone.txt", "A;\nB;\n");
  EXPECT_EQ(1, bench.engine.script.SendFile(path.c_str(), 0));
  EXPECT_EQ("A;\rB;\r", link.written);
}

// ------------------------------------------------------- the transfer state

TEST(ScriptCommands, TheTransferStateHasABitForTheTargetAndOneForATransfer) {
  TEngineBench bench;
  struct TCapsLink : TScriptLink {
    unsigned caps = 0;
    unsigned Capabilities() override { return caps; }
  } link;
  bench.Attach(&link);
  const struct {
    unsigned caps;
    int active, state;
  } rows[] = {{0, 0, 0}, {0x10000, 0, 1}, {0, 1, 2}, {0x10000, 1, 3}, {0xffff, 0, 0}, {0x30000, 0, 1}};
  for (const auto& row : rows) {
    link.caps = row.caps;
    bench.engine.xmodem.SetActive(row.active);
    EXPECT_EQ(row.state, bench.engine.xmodem.GetXModemState()) << std::hex << row.caps << " " << row.active;
  }
  bench.engine.xmodem.SetActive(0);
  bench.engine.SetLink(nullptr);
  EXPECT_EQ(0, bench.engine.xmodem.GetXModemState()) << "no link";
}

}  // namespace
