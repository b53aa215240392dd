// The @-commands without a window: their effects reach the transmission,
// the line path, the view and the logs through the engine's parts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linekinds.h"
#include "enginebench.h"

namespace {

// Runs a control line as a command file sends it (or typed: individually).
int RunLine(TSendBench& bench, const char* text, int individually = 0) {
  std::vector<char> line(text, text + strlen(text) + 1);
  return bench.Send().ExecuteAtCommand(line.data(), individually);
}

// Each command's effect on the traffic record, the link and the
// transmission; refused and malformed ones raise their error.
TEST(AtCommands, EffectsReachTheParts) {
  const struct {
    const char* line;
    int individually;
    const char* error;  // raised through the transmission; empty: none
    const char* include;
  } cases[] = {
      {"@R+", 0, "", ""},
      {"@Z+", 0, "", ""},
      {"@A+", 0, "", ""},
      {"@R", 0, "Format error", ""},
      {"@T 5", 1, "Not allowed to send this script command individually", ""},
      {"@J nowhere", 0, "Cannot find label 'nowhere'", ""},
      {"@I sub.cmd 4", 0, "", "sub.cmd#4"},
      {"@I sub.cmd", 1, "", "sub.cmd#1!"},
      {"@Q", 0, "Unknown action (Ctrl+F1 for help)", ""},
      {"@ ", 0, "No action specified (Ctrl+F1 for help)", ""},
      {"@RX", 0, "Incorrect script command", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TSendBench bench;
    EXPECT_EQ(2, RunLine(bench, c.line, c.individually));
    ASSERT_EQ(1u, bench.lines.messages.size()) << "the control line is shown";
    EXPECT_EQ(c.line, bench.lines.messages[0]);
    if (*c.error) {
      ASSERT_EQ(1u, bench.transmit.errors.size());
      EXPECT_EQ(c.error, bench.transmit.errors[0]);
      EXPECT_EQ(c.error, bench.transmit.note);
      ASSERT_EQ(1u, bench.lines.local.size());
      EXPECT_EQ(std::string("## ") + c.error, bench.lines.local[0]);
    } else {
      EXPECT_TRUE(bench.transmit.errors.empty());
    }
    if (*c.include) {
      ASSERT_EQ(1u, bench.transmit.includes.size());
      EXPECT_EQ(c.include, bench.transmit.includes[0]);
    } else {
      EXPECT_TRUE(bench.transmit.includes.empty());
    }
  }
  TSendBench bench;
  RunLine(bench, "@R+");
  RunLine(bench, "@Z+");
  RunLine(bench, "@A+");
  EXPECT_EQ(1, bench.state.traffic.pauseError);
  EXPECT_EQ(1, bench.state.traffic.pauseSemicolon);
  EXPECT_EQ(1, bench.state.traffic.autoConfirm);
  RunLine(bench, "@R-");
  EXPECT_EQ(0, bench.state.traffic.pauseError);
}

// @E releases through the link; @O connects and leaves the line to be sent
// (1); a command's "@/" tail is cut and the command goes on (0).
TEST(AtCommands, TerminalRequestsAndCutLines) {
  TSendBench bench;
  bench.state.promptState = 2;
  EXPECT_EQ(2, RunLine(bench, "@E"));
  EXPECT_EQ(1, bench.link.releases);
  EXPECT_EQ(1, RunLine(bench, "@O"));
  EXPECT_EQ(1, bench.link.connects);

  char line[] = "EXDIP; @/DONE/";
  EXPECT_EQ(0, bench.Send().ExecuteAtCommand(line, 0));
  EXPECT_STREQ("EXDIP; ", line);
  EXPECT_EQ((unsigned)TrmWaitText, bench.state.fTrm & TrmWaitText);
  EXPECT_EQ(0, bench.Send().CheckWaitTexts("NOT YET"));
  EXPECT_EQ(1, bench.Send().CheckWaitTexts("ALL DONE"));
  EXPECT_EQ(0u, bench.state.fTrm & TrmWaitText);
  ASSERT_FALSE(bench.transmit.events.empty());
  EXPECT_EQ(18, bench.transmit.events.back().event);
}

// @W asks through the view; its answer decides the dialog's event, and
// without anyone to ask the transmission pauses.
TEST(AtCommands, TheOperatorIsAskedThroughTheView) {
  const struct {
    int answer;
    int event;
    const char* message;
  } cases[] = {{IDYES, 18, ""}, {IDNO, 0, ""}, {IDCANCEL, 6, "Paused"}, {0, 6, "Paused"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    TSendBench bench;
    bench.view.answers = {c.answer};
    EXPECT_EQ(2, RunLine(bench, "@W 'Ready?'"));
    ASSERT_EQ(1u, bench.view.asked.size());
    EXPECT_EQ("Ready?", bench.view.asked[0]);
    ASSERT_EQ(2u, bench.transmit.events.size());
    EXPECT_EQ(8, bench.transmit.events[0].event);
    EXPECT_EQ("Paused (confirmation needed)", bench.transmit.events[0].message);
    EXPECT_EQ(c.event, bench.transmit.events[1].event);
    EXPECT_EQ(c.message, bench.transmit.events[1].message);
  }
}

// @L opens the output log, but not on the file being transmitted: that is
// refused with an error and no log is opened.
TEST(AtCommands, TheLogOfAFileBeingTransmittedIsRefused) {
  std::string folder = NewTestFolder("atlog");
  ASSERT_FALSE(folder.empty());
  std::string script = folder + "\\run.cmd";
  std::string other = folder + "\\out.log";
  {
    TSendBench bench;
    bench.transmit.transmitting = script;
    std::string line = "@L \"" + script + "\"";
    EXPECT_EQ(2, RunLine(bench, line.c_str()));
    EXPECT_EQ(0, bench.logs.HasOutput());
    ASSERT_EQ(1u, bench.transmit.errors.size());
    EXPECT_EQ("Cannot open log file that is being transmitted", bench.transmit.errors[0]);
    ASSERT_FALSE(bench.lines.local.empty());
    EXPECT_EQ("## Cannot open log file that is being transmitted", bench.lines.local[0]);

    EXPECT_TRUE(bench.host.outputLogs.empty()) << "a refused log is not shown";
    EXPECT_TRUE(bench.host.messages.calls.empty());

    line = "@L \"" + other + "\"";
    EXPECT_EQ(2, RunLine(bench, line.c_str()));
    EXPECT_EQ(1, bench.logs.HasOutput());
    EXPECT_EQ(other, bench.logs.OutputName());
    EXPECT_EQ(1u, bench.transmit.errors.size());
    // The frame shows the log; the message window is handed it.
    EXPECT_EQ(std::vector<std::string>{other}, bench.host.outputLogs);
    EXPECT_EQ(std::vector<std::string>{"OutputLogOpened " + other + " 0"}, bench.host.messages.calls);
    EXPECT_EQ(2, RunLine(bench, "@C"));
    EXPECT_EQ(0, bench.logs.HasOutput());
    EXPECT_EQ((std::vector<std::string>{other, ""}), bench.host.outputLogs) << "the closed log is no longer shown";
  }
  TFullDisk::RemoveTree(folder);
}

// Each control line refreshes the output pane before it is shown and after
// its messages; @P switches the frame's echo printing; @W shows the channel.
TEST(AtCommands, TheFrameAndTheWindowFollow) {
  TSendBench bench;
  EXPECT_EQ(2, RunLine(bench, "@P+"));
  EXPECT_EQ(2, bench.view.outputRefreshes);
  EXPECT_EQ(2, RunLine(bench, "@P-"));
  EXPECT_EQ(2, RunLine(bench, "@P"));
  EXPECT_EQ((std::vector<int>{1, 0}), bench.host.echoPrints) << "a line without a sign switches nothing";
  EXPECT_EQ(6, bench.view.outputRefreshes);
  EXPECT_EQ(0, bench.view.shows);
  bench.view.answers = {IDYES};
  EXPECT_EQ(2, RunLine(bench, "@W 'Ready?'"));
  EXPECT_EQ(1, bench.view.shows);
}

// Delays set the shared record the transmission's tick reads.
TEST(AtCommands, DelaysSetTheSharedRecord) {
  TSendBench bench;
  EXPECT_EQ(2, RunLine(bench, "@T 90"));
  EXPECT_EQ(1, bench.state.delayKind);
  ASSERT_FALSE(bench.lines.local.empty());
  EXPECT_EQ("## Transmission delayed 1 minute and 30 seconds", bench.lines.local.back());
  EXPECT_EQ(2, RunLine(bench, "@K 23:59:00"));
  EXPECT_EQ(2, bench.state.delayKind);
  EXPECT_EQ("## Transmission delayed until 23:59:00", bench.lines.local.back());
}

}  // namespace
