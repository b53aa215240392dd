// The transmission driver without a window or a frame: a recording sender,
// view and host stand for the rest of the channel, and command files in a
// folder of their own are transmitted.
#include <gtest/gtest.h>

#include <windows.h>
#include <stdio.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "apprec.h"
#include "atcmds.h"
#include "chanlogs.h"
#include "enginebench.h"
#include "prefs.h"
#include "propaccess.h"
#include "traffic.h"

namespace {

// One channel's driver with recording sending and line path, at the prompt
// of a connected port.
struct TBench : TEngineBench {
  explicit TBench(int number) : TEngineBench(number, std::string(), StandInSend | StandInLines) {
    port.state = PORT_CONNECTED;
    state.promptState = 2;
  }
};

class TransmitDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = NewTestFolder("trmdrv");
    ASSERT_FALSE(folder.empty());
    keptConnect = ProgramPreferences.bAutoConnect;
    ProgramPreferences.bAutoConnect = 0;
  }
  void TearDown() override { ProgramPreferences.bAutoConnect = keptConnect; }

  std::string Write(const char* name, const std::string& text) {
    std::string path = folder + "\\" + name;
    FILE* file = fopen(path.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
    return path;
  }

  std::string folder;
  int keptConnect = 0;
};

// ---------------------------------------------------------- auto transmit

// With "switch to the input pane" set, a transmission that starts brings a
// shown channel's input pane forward.
TEST_F(TransmitDriverTest, AStartActivatesTheInputPaneWhenTheSetupSaysSo) {
  const int keptSwitch = ProgramPreferences.bAutoSwitch;
  struct Row {
    const char* name;
    int autoSwitch;
    int window;
    int activations;
  } rows[] = {
      {"switch set, channel shown", 1, 1, 1},
      {"switch not set", 0, 1, 0},
      {"channel without a window", 1, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProgramPreferences.bAutoSwitch = row.autoSwitch;
    TBench bench(1);
    bench.port.window = row.window;
    ASSERT_EQ(1, bench.Driver().TransmitFile(Write("switch.txt", "EXA;\r\n").c_str(), 1));
    EXPECT_EQ(row.activations, bench.view.activations);
    bench.Driver().EndTransmission();
  }
  ProgramPreferences.bAutoSwitch = keptSwitch;
}

TEST_F(TransmitDriverTest, AutoTransmitSendsWhatTheStateAllows) {
  const unsigned Waiting = TrmResend | TrmWaitNextPrompt;
  struct Row {
    const char* name;
    const char* file;
    int port;
    int prompt;
    int doComments;
    std::vector<std::string> sent;
    unsigned flagsSet;  // all of these are set afterwards
    unsigned flagsClear;  // none of these
  } rows[] = {
      {"not connected: the line waits", "EXA;\r\nEXB;\r\n", PORT_SETUP, 2, 0, {}, Waiting, 0},
      {"an @-line goes while not connected", "@A\r\nEXA;\r\n", PORT_SETUP, 2, 0, {"@A"}, Waiting, 0},
      {"no prompt yet: the line waits", "EXA;\r\n", PORT_CONNECTED, 0, 0, {}, Waiting, 0},
      {"blank and comment lines are skipped", "\r\n  \t\r\n  ! note\r\nEXA;\r\nEXB;\r\n", PORT_CONNECTED, 2, 0,
       {"EXA;"}, TrmWaitNextPrompt, TrmResend},
      {"comments go when the setup says so", "! note\r\nEXA;\r\n", PORT_CONNECTED, 2, 1, {"! note"},
       TrmWaitNextPrompt, TrmResend},
      {"a comment in the line is cut", "EXA;! why !\r\n", PORT_CONNECTED, 2, 0, {"EXA;"}, TrmWaitNextPrompt, 0},
      {"handled lines (2) do not wait for a prompt", "@A\r\n@B\r\nEXA;\r\nEXB;\r\n", PORT_CONNECTED, 2, 0,
       {"@A", "@B", "EXA;"}, TrmWaitNextPrompt, TrmResend},
      {"a stop after the line ends the step", "@STOP\r\nEXA;\r\n", PORT_CONNECTED, 2, 0, {"@STOP"}, 0,
       ~0u},
      {"a refused line is sent again", "EXR;\r\nEXA;\r\n", PORT_CONNECTED, 2, 0, {"EXR;"}, Waiting, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TBench bench(1);
    bench.port.state = row.port;
    bench.state.promptState = row.prompt;
    bench.Driver().BreakWatch().Breakpoints().doComments = row.doComments;
    bench.sender.answer = [&](const std::string& line) {
      if (line == "@STOP") bench.state.fTrm |= TrmStopAfterLine;
      if (line == "EXR;") return 0;
      return line[0] == '@' ? 2 : 1;
    };
    ASSERT_EQ(1, bench.Driver().TransmitFile(Write("auto.txt", row.file).c_str(), 1));
    EXPECT_EQ(row.sent, bench.sender.sent);
    EXPECT_EQ(row.flagsSet, bench.state.fTrm & row.flagsSet);
    EXPECT_EQ(0u, bench.state.fTrm & row.flagsClear);
    EXPECT_EQ(0u, bench.state.fTrm & TrmStepping);
    bench.Driver().EndTransmission();
  }
}

TEST_F(TransmitDriverTest, AStopAfterTheLineIsReportedAndTheNextLineStays) {
  TBench bench(1);
  bench.sender.answer = [&](const std::string& line) {
    if (line == "@STOP") bench.state.fTrm |= TrmStopAfterLine;
    return line[0] == '@' ? 2 : 1;
  };
  ASSERT_EQ(1, bench.Driver().TransmitFile(Write("stop.txt", "@STOP\r\nEXA;\r\n").c_str(), 1));
  EXPECT_EQ(std::vector<std::string>({"@STOP"}), bench.sender.sent);
  EXPECT_EQ(1u, bench.Events(9).size());
  EXPECT_EQ(0u, bench.state.fTrm);
}

// A stop asked while the transmission waits between lines (for the prompt,
// or paused) ends it at once: no further command goes out, at the next
// prompt or on a resume.
TEST_F(TransmitDriverTest, AStopBetweenLinesEndsAtOnce) {
  for (bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "paused" : "waiting for the prompt");
    TBench bench(1);
    ASSERT_EQ(1, bench.Driver().TransmitFile(Write("between.txt", "EXA;\r\nEXB;\r\nEXC;\r\n").c_str(), 1));
    ASSERT_EQ(std::vector<std::string>({"EXA;"}), bench.sender.sent);
    if (paused) bench.Driver().OnTransmitControl(6);
    bench.Driver().RequestStop();
    EXPECT_EQ(1u, bench.Events(9).size());
    EXPECT_EQ(nullptr, bench.Driver().Transmission());
    EXPECT_EQ(0, bench.state.transmissionState);
    EXPECT_EQ(0u, bench.state.fTrm);
    bench.Driver().ContinueAtPrompt();
    bench.Driver().ResumeTransmission(0);
    bench.Driver().ContinueAtPrompt();
    EXPECT_EQ(std::vector<std::string>({"EXA;"}), bench.sender.sent);
  }
}

TEST_F(TransmitDriverTest, ARefusedLineIsTheOneSentAtTheNextPrompt) {
  TBench bench(1);
  int refusals = 1;
  bench.sender.answer = [&](const std::string&) { return refusals-- > 0 ? 0 : 1; };
  ASSERT_EQ(1, bench.Driver().TransmitFile(Write("again.txt", "EXA;\r\nEXB;\r\n").c_str(), 1));
  bench.Driver().ContinueAtPrompt();
  bench.Driver().ContinueAtPrompt();
  EXPECT_EQ(std::vector<std::string>({"EXA;", "EXA;", "EXB;"}), bench.sender.sent);
}

// A file that only jumps among its script commands pauses in the step with
// its error, as often as it is resumed; one that sends a command on each
// round goes on a command a prompt.
TEST_F(TransmitDriverTest, AFileThatLoopsWithoutACommandPauses) {
  const std::string loops = "## 4096 script commands without a command: the file loops";
  struct Row {
    const char* name;
    const char* file;
    bool paused;
    std::string written;  // to the exchange at the start and the two prompts
  } rows[] = {
      {"a jump to the label before it", "@D A\r\n@J A\r\n", true, ""},
      {"two labels jumping to each other", "@D A\r\n@J B\r\n@D B\r\n@J A\r\n", true, ""},
      {"a round that sends a command", "@D A\r\nEXA;\r\n@J A\r\n", false, "EXA;\rEXA;\rEXA;\r"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TEngineBench bench(1, std::string(), TEngineBench::StandInLines);
    bench.Attach();
    bench.state.promptState = 2;
    ASSERT_EQ(1, bench.Driver().TransmitFile(Write("loop.txt", row.file).c_str(), 1));
    bench.state.promptState = 2;
    bench.Driver().ContinueAtPrompt();
    EXPECT_EQ(row.paused, (bench.state.fTrm & TrmPaused) != 0);
    const auto& local = bench.lines.local;
    EXPECT_EQ(row.paused, std::find(local.begin(), local.end(), loops) != local.end());
    if (row.paused) {
      EXPECT_NE(nullptr, bench.Driver().Transmission()) << "the levels wait for the operator";
      EXPECT_EQ(std::vector<std::string>{"Script commands loop"}, bench.Events(6));
      bench.Driver().ResumeTransmission(0);
      EXPECT_NE(0u, bench.state.fTrm & TrmPaused) << "resumed, it loops and pauses again";
    } else {
      bench.state.promptState = 2;
      bench.Driver().ContinueAtPrompt();
    }
    EXPECT_EQ(row.written, bench.link.written);
    bench.Driver().EndTransmission();
    EXPECT_EQ(nullptr, bench.Driver().Transmission());
  }
}

// ----------------------------------------------------------- control codes

TEST_F(TransmitDriverTest, ControlCodesPauseOrEndTheTransmission) {
  struct Row {
    int code;
    int prompt;
    int stateAfter;
    bool running;  // the levels are still there
    unsigned flags;  // fTrm afterwards, masked with Paused | TakenOver
    std::pair<int, int> plugin;
    int queuedSent;
    const char* automation;  // the event the automation clients are told
  } rows[] = {
      {5, 2, 2, true, TrmPaused, {22, 0}, 1, "Transmission 0"},
      {6, 2, 2, true, TrmPaused, {22, 1}, 1, "Transmission 0"},
      {6, 0, 2, true, TrmPaused, {22, 1}, 0, "Transmission 0"},
      {22, 2, 3, true, TrmPaused | TrmTakenOver, {22, 0}, 1, "Transmission 0"},
      {9, 2, 0, false, 0, {21, 1}, 1, "Transmission 1"},
      {10, 2, 0, false, 0, {21, 0}, 1, "Transmission 2"},
      {10, 0, 0, false, 0, {21, 0}, 0, "Transmission 2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("code " + std::to_string(row.code) + ", prompt " + std::to_string(row.prompt));
    TBench bench(1);
    ASSERT_EQ(1, bench.Driver().TransmitFile(Write("codes.txt", "EXA;\r\nEXB;\r\n").c_str(), 1));
    TTransmitState* level = bench.Driver().Transmission();
    bench.state.promptState = row.prompt;
    bench.sender.queued = 1;
    bench.host.notified.clear();
    bench.host.commandRefreshes = 0;
    bench.host.automation.Clear();
    bench.Driver().OnTransmitControl(row.code);
    EXPECT_EQ(1, bench.host.commandRefreshes) << "the frame's commands follow";
    EXPECT_EQ(std::vector<std::string>{row.automation}, bench.host.automation.calls);
    EXPECT_EQ(row.stateAfter, bench.state.transmissionState);
    EXPECT_EQ(row.running, bench.Driver().Transmission() != nullptr);
    EXPECT_EQ(row.flags, bench.state.fTrm & (TrmPaused | TrmTakenOver));
    const std::vector<std::pair<int, int>> told = {row.plugin};
    EXPECT_EQ(told, bench.host.notified);
    EXPECT_EQ(row.queuedSent, bench.sender.queuedSent);
    EXPECT_EQ(0, bench.view.locks.back());
    // A taken-over stack belongs to the other channel: it is not freed here.
    if (row.code == 22) {
      bench.Driver().OnTransmitControl(10);
      EXPECT_EQ(nullptr, bench.Driver().Transmission());
      delete level;
    }
  }
}

TEST_F(TransmitDriverTest, AnEndAskedDuringTheStepWaitsForItsEnd) {
  TBench bench(1);
  bench.sender.answer = [&](const std::string& line) {
    bench.Driver().Dialog().ReportTransmitControl(10);
    // Still running while the line goes out.
    EXPECT_NE(nullptr, bench.Driver().Transmission());
    return 1;
  };
  ASSERT_EQ(1, bench.Driver().TransmitFile(Write("defer.txt", "EXA;\r\nEXB;\r\n").c_str(), 1));
  EXPECT_EQ(nullptr, bench.Driver().Transmission());
  EXPECT_EQ(0, bench.state.transmissionState);
  EXPECT_EQ(std::vector<std::string>({"EXA;"}), bench.sender.sent);
}

// With the control dialog bound, its reports drive the transmission as in
// the program: a pause holds it, the resume question's answer sends the
// last line again, the end of the file ends it, and its closing lets go.
TEST_F(TransmitDriverTest, TheBoundDialogPausesResumesAndEndsTheTransmission) {
  TBench bench(1);
  bench.dlgView.BindTransmitDlg();
  ASSERT_EQ(1, bench.Driver().TransmitFile(Write("dlg.txt", "EXA;\r\nEXB;\r\n").c_str(), 1));
  ASSERT_NE(nullptr, bench.dlgView.dialog);
  EXPECT_EQ(1, bench.dlgView.TransmitDlgState());
  EXPECT_EQ(std::vector<std::string>({"EXA;"}), bench.sender.sent);

  bench.Driver().Dialog().UpdateTransmitDlg(7, 0, "Held");
  EXPECT_EQ(2, bench.state.transmissionState);
  EXPECT_EQ(2, bench.dlgView.TransmitDlgState());
  EXPECT_STREQ("Held", bench.dlgView.dialog->StatusText());

  bench.dlgView.dlgOwner.answers = {6};
  bench.Driver().Dialog().UpdateTransmitDlg(3, 0, nullptr);
  EXPECT_TRUE(bench.dlgView.dlgOwner.answers.empty()) << "the resume question was not asked";
  EXPECT_EQ(1, bench.state.transmissionState);
  EXPECT_EQ(std::vector<std::string>({"EXA;", "EXA;"}), bench.sender.sent);

  bench.Driver().ContinueAtPrompt();
  bench.Driver().ContinueAtPrompt();
  EXPECT_EQ(std::vector<std::string>({"EXA;", "EXA;", "EXB;"}), bench.sender.sent);
  EXPECT_EQ(nullptr, bench.Driver().Transmission());
  EXPECT_EQ(0, bench.state.transmissionState);
  EXPECT_EQ(3, bench.dlgView.TransmitDlgState());
  EXPECT_EQ(std::vector<int>({6, 4, 9}), bench.dlgView.dlgOwner.codes);

  bench.dlgView.dialog->CloseDlg(0);
  EXPECT_EQ(nullptr, bench.dlgView.dialog);
  EXPECT_EQ(std::vector<int>({6, 4, 9, 0}), bench.dlgView.dlgOwner.codes);
  EXPECT_EQ(0, bench.view.locks.back());
}

// A scheduled sleeping period holds a transmission that starts in it, and
// one that runs is told when the period begins and ends; the dialog's
// Pause button is of no use meanwhile.
TEST_F(TransmitDriverTest, AScheduledSleepHoldsTheTransmission) {
  TBench bench(1);
  bench.dlgView.BindTransmitDlg();
  bench.Driver().Waits().SetScheduledSleep(1);
  EXPECT_TRUE(bench.Driver().Dialog().TransmitDlgEvents().empty()) << "no transmission to tell";
  EXPECT_TRUE(bench.dlgView.pauseEnabled.empty());

  ASSERT_EQ(1, bench.Driver().TransmitFile(Write("sleep.txt", "EXA;\r\nEXB;\r\n").c_str(), 1));
  EXPECT_TRUE(bench.sender.sent.empty()) << "a start in the period waits";
  EXPECT_EQ(std::vector<std::string>({"Scheduled sleeping period"}), bench.Events(7));
  EXPECT_EQ(2, bench.state.transmissionState);

  // The end of the period resumes with the first line, not again the last.
  bench.Driver().Waits().SetScheduledSleep(0);
  EXPECT_EQ(1u, bench.Events(18).size());
  EXPECT_EQ(std::vector<int>({1}), bench.dlgView.pauseEnabled);
  EXPECT_EQ(1, bench.state.transmissionState);
  EXPECT_EQ(std::vector<std::string>({"EXA;"}), bench.sender.sent);

  bench.Driver().Waits().SetScheduledSleep(1);
  EXPECT_EQ(2u, bench.Events(7).size());
  EXPECT_EQ(std::vector<int>({1, 0}), bench.dlgView.pauseEnabled);
  EXPECT_EQ(2, bench.state.transmissionState);
  bench.Driver().ContinueAtPrompt();
  EXPECT_EQ(std::vector<std::string>({"EXA;"}), bench.sender.sent) << "held while sleeping";
  bench.Driver().OnTransmitControl(10);
}

// ------------------------------------------------- received-text breakpoints

// A received line that holds a breakpoint's text pauses a running
// transmission; an auto-reset breakpoint goes, from the setup too.
TEST_F(TransmitDriverTest, AReceivedTextBreakpointPausesTheTransmission) {
  struct Row {
    const char* name;
    bool transmitting;
    int disabled;
    int autoReset;
    const char* line;
    int paused;
    size_t kept;  // breakpoints left, here and in the setup
  } rows[] = {
      {"the text pauses", true, 0, 0, "ALARM 12 RAISED", 1, 1},
      {"an auto-reset one goes", true, 0, 1, "ALARM 12 RAISED", 1, 0},
      {"a line without the text", true, 0, 1, "ALL CLEAR", 0, 1},
      {"breakpoints disabled", true, 1, 1, "ALARM 12 RAISED", 0, 1},
      {"no transmission", false, 0, 1, "ALARM 12 RAISED", 0, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TBench bench(1);
    TTrafficSetup setup;
    TTrafficBreakpoint kept;
    kept.type = TTrafficBreakpoint::Text;
    kept.text = "ALARM";
    kept.autoReset = row.autoReset;
    setup.breakpoints = {kept};
    bench.state.trafficSetup = &setup;
    TTransmitBreaks& breaks = bench.Driver().BreakWatch().Breakpoints();
    TTransmitBreaks::Break b;
    b.kind = TTransmitBreaks::ReceiveText;
    b.command = "ALARM";
    b.autoReset = row.autoReset;
    breaks.list = {b};
    breaks.disabled = row.disabled;
    if (row.transmitting) ASSERT_EQ(1, bench.Driver().TransmitFile(Write("recv.txt", "EXA;\r\n").c_str(), 1));
    // As the receiving engine reaches it.
    EXPECT_EQ(row.paused, bench.engine.Parts().transmit->CheckReceiveBreakpoint(row.line));
    EXPECT_EQ(row.paused ? std::vector<std::string>({"Paused (received text breakpoint)"}) : std::vector<std::string>(),
              bench.Events(6));
    EXPECT_EQ(row.kept, breaks.list.size());
    EXPECT_EQ(row.kept, setup.breakpoints.size());
    EXPECT_EQ(row.kept ? 0 : 1, setup.breakpointsChanged);
    if (row.transmitting) bench.Driver().EndTransmission();
    bench.state.trafficSetup = nullptr;
  }
}

// ------------------------------------------------------ clock changes

void December16(SYSTEMTIME* now) {
  GetLocalTime(now);
  now->wYear = 2026, now->wMonth = 12, now->wDay = 16;
}
void December17(SYSTEMTIME* now) {
  December16(now);
  now->wDay = 17;
}

// A change of the clock moves an open daily log to the file of the day it
// now is; it opens none that was not open.
TEST_F(TransmitDriverTest, AClockChangeTakesTheDailyLogToTheNewDay) {
  TBench bench(2);
  // The daily log's folder is the program's setting for it.
  TPropList* keptSystem = SystemList;
  SystemList = new TPropList("SYS", 0x720);
  ASSERT_TRUE(SetDirSetting(folder.c_str(), 3));
  bench.logs.SetClock(December16);
  bench.Driver().Waits().OnTimeChange();
  EXPECT_EQ(0, bench.logs.HasDaily());
  ASSERT_EQ(1, bench.logs.OpenToday());
  EXPECT_EQ(folder + "\\" + DailyLogFileName(2026, 12, 16, 2, ""), bench.logs.DailyName());
  bench.logs.SetClock(December17);
  bench.Driver().Waits().OnTimeChange();
  EXPECT_EQ(folder + "\\" + DailyLogFileName(2026, 12, 17, 2, ""), bench.logs.DailyName());
  bench.logs.Close(TChannelLogs::All);
  delete SystemList;
  SystemList = keptSystem;
}

// -------------------------------------------------------------- error pause

TEST_F(TransmitDriverTest, TheErrorPauseFollowsTheSetupAndTheErrorsKind) {
  struct Row {
    int pauseError;
    int pauseScript;
    int script;
    int paused;
    const char* message;
  } rows[] = {
      {0, 0, 0, 0, nullptr},
      {1, 0, 0, 1, "Paused (error detected)"},
      {0, 1, 0, 0, nullptr},
      {0, 0, 1, 0, nullptr},
      {1, 0, 1, 0, nullptr},
      {0, 1, 1, 1, "Paused (script error detected)"},
      {1, 1, 1, 1, "Paused (script error detected)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("pauseError " + std::to_string(row.pauseError) + ", pauseScript " +
                 std::to_string(row.pauseScript) + ", script " + std::to_string(row.script));
    TBench bench(1);
    bench.state.traffic.pauseError = row.pauseError;
    bench.Driver().BreakWatch().Breakpoints().pauseScript = row.pauseScript;
    ASSERT_EQ(1, bench.Driver().TransmitFile(Write("pause.txt", "EXA;\r\nEXB;\r\n").c_str(), 1));
    bench.Driver().ErrorPause().RaiseError("NOT ACCEPTED", row.script ? 2 : 0);
    EXPECT_EQ("NOT ACCEPTED", bench.state.errorCause);
    bench.Driver().ContinueAtPrompt();
    if (row.paused) {
      EXPECT_EQ(std::vector<std::string>({"EXA;"}), bench.sender.sent);
      EXPECT_EQ(std::vector<std::string>({row.message}), bench.Events(6));
      EXPECT_EQ(2, bench.state.pauseReason);
    } else {
      EXPECT_EQ(std::vector<std::string>({"EXA;", "EXB;"}), bench.sender.sent);
      EXPECT_TRUE(bench.Events(6).empty());
    }
    // The pause is taken once per error.
    EXPECT_EQ(0, bench.Driver().ErrorPause().TakeErrorPause());
    bench.Driver().EndTransmission();
  }
}

// An exchange error of a command the setup excepts waits for the reply's
// fault code: a code the exception lists lets the transmission go on.
TEST_F(TransmitDriverTest, AnExceptedErrorWaitsForTheFaultCode) {
  struct Row {
    TTrafficException e;
    int faultCode;
    bool paused;
  } rows[] = {
      {{"FLT", "", "12, 34"}, 12, false},
      {{"FLT", "", "12, 34"}, 34, false},
      {{"FL*", "", ""}, 12, false},
      {{"FLT", "N=2", "12"}, 12, false},
      {{"FLT", "", "1, 34"}, 12, true},
      {{"FLT", "", "12"}, 0, true},
      {{"FLT", "N=1", "12"}, 12, true},
      {{"EXA", "", "12"}, 12, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.e.command + " " + row.e.params + " " + row.e.faults + " / " + std::to_string(row.faultCode));
    TBench bench(1);
    TTrafficSetup setup;
    setup.exceptions = {row.e};
    bench.state.trafficSetup = &setup;
    bench.state.traffic.pauseError = 1;
    ASSERT_EQ(1, bench.Driver().TransmitFile(Write("flt.txt", "FLT:N=2;\r\nEXB;\r\n").c_str(), 1));
    bench.Driver().ErrorPause().RaiseError("NOT ACCEPTED", 4);
    // The reply's fault code comes before the prompt.
    bench.state.faultCode = row.faultCode;
    bench.Driver().ContinueAtPrompt();
    if (row.paused) {
      EXPECT_EQ(std::vector<std::string>({"FLT:N=2;"}), bench.sender.sent);
      EXPECT_EQ(std::vector<std::string>({"Paused (error detected)"}), bench.Events(6));
    } else {
      EXPECT_EQ(std::vector<std::string>({"FLT:N=2;", "EXB;"}), bench.sender.sent);
      EXPECT_TRUE(bench.Events(6).empty());
      EXPECT_EQ("", bench.state.errorCause) << "the error is excepted";
    }
    bench.Driver().EndTransmission();
    bench.state.trafficSetup = nullptr;
  }
}

// --------------------------------------------------------- channel switch

TEST_F(TransmitDriverTest, TheTransmissionGoesOnOnTheChannelSwitchedTo) {
  TBench first(1), second(2);
  first.host.engines = {{1, &first.engine}, {2, &second.engine}};
  first.sender.answer = [&](const std::string& line) {
    if (line == "@SWITCH") return first.Driver().SwitchChannel(2) ? 2 : 0;
    return 1;
  };
  ASSERT_EQ(1, first.Driver().TransmitFile(Write("switch.txt", "@SWITCH\r\nEXB;\r\nEXC;\r\n").c_str(), 1));
  TTransmitState* moved = second.Driver().Transmission();
  ASSERT_NE(nullptr, moved);
  // The first channel let go of it; the second starts at its next quiet read.
  EXPECT_EQ(nullptr, first.Driver().Transmission());
  EXPECT_EQ(3, first.state.transmissionState);
  EXPECT_EQ(std::vector<std::string>({"## Switched to channel 2"}), first.lines.local);
  int takenOver = 0;
  for (const auto& e : first.Driver().Dialog().TransmitDlgEvents())
    if (e.event == 22 && e.value == 2) ++takenOver;
  EXPECT_EQ(1, takenOver) << "the dialog shows it taken over by channel 2";
  EXPECT_TRUE(first.Events(7).empty());
  EXPECT_EQ(TrmStartWhenQuiet, second.state.fTrm);
  EXPECT_EQ(1, second.state.transmissionState);
  EXPECT_EQ(1u, second.Events(23).size());
  // The rest of the file goes on the second channel.
  second.state.fTrm = 0;
  second.Driver().AutoTransmit(0);
  second.Driver().ContinueAtPrompt();
  EXPECT_EQ(std::vector<std::string>({"@SWITCH"}), first.sender.sent);
  EXPECT_EQ(std::vector<std::string>({"EXB;", "EXC;"}), second.sender.sent);
  // Ending on the first channel leaves the moved levels alone.
  first.Driver().OnTransmitControl(10);
  EXPECT_EQ(moved, second.Driver().Transmission());
}

TEST_F(TransmitDriverTest, ASwitchIsRefusedWhereItCannotGo) {
  struct Row {
    const char* name;
    int to;
    int connected;
    bool busy;  // the other channel transmits
    int otherContext;  // another script context serves it
  } rows[] = {
      {"to itself", 1, 1, false, 0},
      {"to no channel", 3, 1, false, 0},
      {"to a channel not connected", 2, 0, false, 0},
      {"to a channel that transmits", 2, 1, true, 0},
      {"to a channel of another script context", 2, 1, false, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TBench first(1), second(2);
    first.host.engines = {{1, &first.engine}, {2, &second.engine}};
    first.host.script.sharesContext = row.otherContext ? 0 : 1;
    second.port.commUp = row.connected;
    if (row.busy) {
      ASSERT_EQ(1, second.Driver().TransmitFile(Write("busy.txt", "EXA;\r\n").c_str(), 1));
    }
    ASSERT_EQ(1, first.Driver().TransmitFile(Write("stay.txt", "EXA;\r\nEXB;\r\n").c_str(), 1));
    TTransmitState* own = first.Driver().Transmission();
    EXPECT_EQ(0, first.Driver().SwitchChannel(row.to));
    EXPECT_EQ(own, first.Driver().Transmission());
    EXPECT_TRUE(first.lines.local.empty());
    EXPECT_NE(own, second.Driver().Transmission());
  }
}

// A resume prints the kept line again and the end drops it; the end also
// gives the target its own prompts back.
TEST_F(TransmitDriverTest, ResumeAndEndReachThePrinterAndThePrompts) {
  TBench bench(1);
  static const char prompts[] = "A>\0\0";
  bench.engine.words.SetPrompts(prompts);
  ASSERT_FALSE(bench.engine.words.ScriptPrompts().empty());
  ASSERT_EQ(1, bench.Driver().TransmitFile(Write("echo.txt", "EXA;\r\nEXB;\r\n").c_str(), 1));
  bench.Driver().OnTransmitControl(5);
  bench.host.automation.Clear();
  bench.Driver().OnTransmitControl(3);
  EXPECT_EQ(std::vector<std::string>{"Transmission 3"}, bench.host.automation.calls);
  EXPECT_EQ(std::vector<std::string>{"PrintAgain"}, bench.host.echo.calls);
  bench.Driver().OnTransmitControl(10);
  EXPECT_EQ((std::vector<std::string>{"PrintAgain", "DropKeptLine"}), bench.host.echo.calls);
  EXPECT_TRUE(bench.engine.words.ScriptPrompts().empty());
}

// A received line the printer refuses pauses the transmission and waits in
// the printer; the operator is told while the channel does not read. At the
// resume a second refusal pauses again; once printed the transmission runs.
TEST_F(TransmitDriverTest, ALineThePrinterRefusesPausesTheTransmission) {
  TBench bench(1);
  bench.dlgView.BindTransmitDlg();
  ASSERT_EQ(1, bench.Driver().TransmitFile(Write("printed.txt", "EXA;\r\nEXB;\r\n").c_str(), 1));
  TRecordingEchoPrinter& printer = bench.host.echo;
  std::vector<unsigned> readingHeld;
  printer.onReport = [&] { readingHeld.push_back(bench.state.fTrm & TrmModalQuestion); };
  printer.refuse = 1;
  ASSERT_EQ(1, bench.engine.receive.WriteLine("REPLY LINE", 0, 1, 0));
  EXPECT_NE(0u, bench.state.fTrm & TrmPaused);
  EXPECT_EQ(2, bench.state.transmissionState);
  EXPECT_EQ("REPLY LINE", printer.kept);
  EXPECT_EQ(std::vector<unsigned>{TrmModalQuestion}, readingHeld);
  EXPECT_EQ(0u, bench.state.fTrm & TrmModalQuestion) << "reading goes on after the report";
  EXPECT_TRUE(printer.switchedTo.empty()) << "printing stays on";

  bench.Driver().Dialog().UpdateTransmitDlg(18, 0, nullptr);
  EXPECT_NE(0u, bench.state.fTrm & TrmPaused) << "refused again";
  EXPECT_EQ(2, printer.reports);
  printer.refuse = 0;
  bench.Driver().Dialog().UpdateTransmitDlg(18, 0, nullptr);
  EXPECT_EQ(0u, bench.state.fTrm & TrmPaused);
  EXPECT_EQ(1, bench.state.transmissionState);
  EXPECT_EQ(2, printer.reports);
}

// An include or a transmission of a file that another channel logs to or
// transmits, or that a transmitting command-file window shows, is refused
// with its message.
TEST_F(TransmitDriverTest, AFileInUseElsewhereIsNotTransmitted) {
  const struct {
    const char* name;
    bool elsewhere, inWindow;
    const char* message;
  } rows[] = {
      {"another channel's", true, false, "## Cannot transmit active log file"},
      {"a window's", false, true, "## File already being transmitted to another channel"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TBench bench(1);
    std::string path = Write("used.txt", "EXA;\r\n");
    if (row.elsewhere) bench.host.usedElsewhere = path;
    if (row.inWindow) bench.host.cmdFiles.transmitting = path;
    EXPECT_EQ(0, bench.Driver().IncludeFile(path.c_str(), 1, 1, nullptr));
    EXPECT_EQ(nullptr, bench.Driver().Transmission());
    EXPECT_EQ(std::vector<std::string>{row.message}, bench.lines.local);
  }
  TBench bench(1);
  EXPECT_EQ(1, bench.Driver().IncludeFile(Write("free.txt", "EXA;\r\n").c_str(), 1, 1, nullptr));
}

TEST_F(TransmitDriverTest, NeutralPartsDoNotCrash) {
  TEngineParts parts;
  TChannelEngine engine(parts);
  TTransmitDriver& driver = engine.transmit;
  EXPECT_EQ(1, driver.TransmitFile(Write("alone.txt", "EXA;\r\n").c_str(), 1));
  driver.ErrorPause().RaiseError("lost", 1);
  driver.ContinueAtPrompt();
  driver.Waits().TransmissionTick();
  EXPECT_EQ(0, driver.SwitchChannel(2));
  driver.OnTransmitControl(10);
  EXPECT_EQ(nullptr, driver.Transmission());
}

}  // namespace
