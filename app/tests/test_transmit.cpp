// Command-file transmission on a channel window: levels and includes,
// breakpoints, waits, the error pause, the @-commands and labels. The
// lines go over a real socket to the exchange emulator.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "atcmds.h"
#include "frametest.h"
#include "iowin.h"
#include "mmlemu.h"
#include "plugins.h"
#include "pxtest_wait.h"
#include "quiskwin.h"
#include "roadlink.h"
#include "transmit.h"

namespace {

// The test clock: the tests move it on.
SYSTEMTIME TestNow;
// SetUp installs this as TDeadline::Clock, so for the deadlines time stands still until a test
// moves TestNow itself.
void TestClock(SYSTEMTIME* now) { *now = TestNow; }
// Only the time of day changes; the date and the milliseconds stay as SetUp read them from the
// real clock.
void SetClock(int h, int m, int s) {
  TestNow.wHour = (WORD)h;
  TestNow.wMinute = (WORD)m;
  TestNow.wSecond = (WORD)s;
}
// Counts in seconds since midnight and wraps there without touching the date: 23:59:59 plus 1
// gives t = 86400, which becomes 00:00:00.
void AddSeconds(int n) {
  int t = (TestNow.wHour * 60 + TestNow.wMinute) * 60 + TestNow.wSecond + n;
  SetClock(t / 3600 % 24, t / 60 % 60, t % 60);
}

// One emulator serves the whole suite, while the bench, the clock and the link are set up anew for
// each test. Tests that call Connect exchange lines with the emulator; the others check the
// window's own state and messages. client tells this test's commands from those of other
// connections to the shared emulator.
class TransmitTest : public TEmulatorChannelTest {
 protected:
  static void SetUpTestSuite() {
    StartEmulator();
    // BADX is not among these verbs: the tests send it as the command that gets a faulty reply.
    for (const char* verb : {"EXA", "EXB", "EXC", "EXDIP", "SKIP1", "SKIP2"}) Emulator->AddCommand(verb, {"EXECUTED"}, false);
    Emulator->AddRawCommand("BUSYX", "\r\nNOT ACCEPTED\r\nFUNCTION BUSY\r\n");
  }
  static void TearDownTestSuite() { StopEmulator(); }
  // The real date is read first and then the time is fixed at noon, on which the expected "@K"
  // delays are built. The clock is in place before the bench starts, so no deadline of the window
  // sees the real time.
  void SetUp() override {
    GetLocalTime(&TestNow);
    SetClock(12, 0, 0);
    TDeadline::Clock = TestClock;
    StartBench("trmchn", "transmit", "trm");
  }
  // The clock pointer is static and outlives the fixture, so it goes back to the real time;
  // otherwise later tests would run with a frozen clock.
  void TearDown() override {
    StopBench();
    TDeadline::Clock = [](SYSTEMTIME* now) { GetLocalTime(now); };
  }

  // Hides the Connect of the base class. LastClient is asked right after connecting, since
  // Commands() needs the number of this very connection.
  void Connect() {
    TEmulatorChannelTest::Connect(link);
    client = LastClient();
  }

  // Binary mode keeps each "\r\n" as written; text mode would turn it into "\r\r\n". The full path
  // is returned because the messages and the include lines quote it.
  std::string Write(const char* name, const std::string& text) {
    std::string path = folder + "\\" + name;
    FILE* file = fopen(path.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
    return path;
  }

  std::vector<std::string> Commands() { return TEmulatorChannelTest::Commands(client); }
  // The number of commands alone is not enough: the prompt state must be 2 as well before the
  // window counts as ready again. More than n commands also pass, so the tests compare the exact
  // list afterwards.
  bool Sent(size_t n) {
    return ReadUntil([&] { return Commands().size() >= n && win->PromptState() == 2; });
  }

  // The messages of the dialog events of this kind.
  std::vector<std::string> Events(int event) {
    std::vector<std::string> out;
    for (const auto& e : win->TransmitDlgEvents())
      if (e.event == event) out.push_back(e.message);
    return out;
  }

  bool HasPaneLine(const std::string& text) { return FindPaneLine(win, text) >= 0; }

  TSocketLink link;
  int client = 0;
};

// Each command ends with its own line break, so Lines(10) is a file of exactly ten lines.
std::string Lines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "EXA:N=" + std::to_string(i) + ";\r\n";
  return text;
}

// ------------------------------------------------------------ levels

TEST_F(TransmitTest, StartLineBeyondTheEndFails) {
  // With ten lines, 12 is the first start line refused, while 11, just behind the last line, is
  // still accepted and ends the transmission at once.
  std::string path = Write("ten.txt", Lines(10));
  EXPECT_EQ(0, win->TransmitFile(path.c_str(), 12));
  EXPECT_EQ(nullptr, win->Transmission());
  EXPECT_EQ("Cannot start at line 12, only 10 lines in '" + path + "'.", std::string(win->TransmitMessage()));
  // TransmitFile only returns 0 for the failure; a level built by hand shows the code 49 behind
  // it.
  TTransmitState level(frame, win, nullptr);
  EXPECT_EQ(49, level.StartFile(path.c_str(), 12, nullptr));
  // Line 11 starts and ends at once.
  EXPECT_EQ(1, win->TransmitFile(path.c_str(), 11));
  EXPECT_EQ(nullptr, win->Transmission());
  EXPECT_EQ(0, win->TransmissionState());
  EXPECT_EQ(1u, Events(9).size());
  EXPECT_EQ(0u, win->TrmFlags());
}

TEST_F(TransmitTest, ContinuedLinesGoAsOneCommandAndABreakpointNamesItsLine) {
  Connect();
  std::string path = Write("cont.txt", "EXDIP:A=1,\r\nB=2,\r\nC=3;\r\nEXB;\r\n");
  TTransmitBreaks::Break b;
  b.file = path;
  b.line = 1;
  win->Breakpoints().list.push_back(b);
  ASSERT_EQ(1, win->TransmitFile(path.c_str(), 1));
  EXPECT_EQ(std::vector<std::string>({"Paused (breakpoint at line 2)"}), Events(6));
  EXPECT_EQ(2, win->TransmissionState());
  EXPECT_TRUE(Commands().empty());
  // Dialog event 18 lets the paused transmission go on; the step test below uses it in the same
  // way.
  win->UpdateTransmitDlg(18, 0, nullptr);
  ASSERT_TRUE(Sent(2));
  // The continued lines are joined without their line breaks and reach the exchange as a single
  // command.
  EXPECT_EQ(std::vector<std::string>({"EXDIP:A=1,B=2,C=3;", "EXB;"}), Commands());
  ASSERT_TRUE(ReadUntil([&] { return win->TransmissionState() == 0; }));
}

// Three commands give two pauses, before EXA and before EXB. The second resume sends EXB and then
// EXC without a third pause.
TEST_F(TransmitTest, SingleStepSparesTheLastLine) {
  Connect();
  std::string path = Write("step.txt", "EXA;\r\nEXB;\r\nEXC;\r\n");
  win->Breakpoints().singleStep = 1;
  ASSERT_EQ(1, win->TransmitFile(path.c_str(), 1));
  for (size_t n = 1; n <= 2; ++n) {
    EXPECT_EQ(n, Events(6).size());
    EXPECT_EQ(n - 1, Commands().size());
    win->UpdateTransmitDlg(18, 0, nullptr);
    // After the first resume the wait ends with a second pause; after the second no further pause
    // comes, so the three commands sent end it instead.
    ASSERT_TRUE(ReadUntil([&] { return Events(6).size() == n + 1 || Commands().size() == 3; }));
  }
  ASSERT_TRUE(Sent(3));
  EXPECT_EQ(2u, Events(6).size());
  ASSERT_TRUE(ReadUntil([&] { return win->TransmissionState() == 0; }));
}

// The outer file sends EXA, the inner one EXB, and then the outer file goes on. The include that
// cannot be opened costs only a line in the pane, and EXC still goes out.
TEST_F(TransmitTest, IncludesNestAndAMissingOneKeepsTheOuterFile) {
  Connect();
  std::string inner = Write("inner.txt", "EXB;\r\n");
  std::string missing = folder + "\\missing.txt";
  std::string path = Write("outer.txt", "EXA;\r\n@I \"" + inner + "\"\r\n@I \"" + missing + "\"\r\nEXC;\r\n");
  ASSERT_EQ(1, win->TransmitFile(path.c_str(), 1));
  ASSERT_TRUE(Sent(3));
  ASSERT_TRUE(ReadUntil([&] { return win->TransmissionState() == 0; }));
  EXPECT_EQ(std::vector<std::string>({"EXA;", "EXB;", "EXC;"}), Commands());
  EXPECT_TRUE(HasPaneLine("## End of include file '" + inner + "'"));
  EXPECT_TRUE(HasPaneLine("## Cannot open include file '" + missing + "'"));
}

TEST_F(TransmitTest, AnIncludeOfItselfStopsAtTheLevelLimit) {
  Connect();
  // The path is put together before the file is written, because the file has to name itself in
  // its include line.
  std::string path = folder + "\\self.txt";
  Write("self.txt", "EXA;\r\n@I \"" + path + "\"\r\n");
  ASSERT_EQ(1, win->TransmitFile(path.c_str(), 1));
  ASSERT_TRUE(ReadUntil([&] { return win->TransmissionState() == 0; }));
  // Each level sends EXA once before it includes the file again. The outermost file counts as a
  // level too, so there are exactly MaxDepth commands when the next include is refused; then all
  // the levels end.
  EXPECT_EQ((size_t)TTransmitState::MaxDepth, Commands().size());
  std::string limit = "## Include files nested more than " + std::to_string(TTransmitState::MaxDepth) + " deep: '" + path + "'";
  EXPECT_TRUE(HasPaneLine(limit));
  EXPECT_EQ(nullptr, win->Transmission());
}

// ------------------------------------------------------------------ waits

TEST_F(TransmitTest, AStartWhileNotConnectedWaitsForThePrompt) {
  std::string path = Write("wait.txt", "EXA;\r\nEXB;\r\n");
  ASSERT_EQ(1, win->TransmitFile(path.c_str(), 1));
  EXPECT_EQ(1, win->TransmissionState());
  EXPECT_TRUE(win->TrmFlags() & 1) << "waits for the prompt";
  Connect();
  ASSERT_TRUE(Sent(2));
  EXPECT_EQ(std::vector<std::string>({"EXA;", "EXB;"}), Commands());
}

TEST_F(TransmitTest, AWaitForATextResumesWhenItComes) {
  Connect();
  // The texts between the slashes are alternatives: the emulator answers EXA with EXECUTED, and
  // that alone ends the wait although DONE never comes.
  std::string path = Write("text.txt", "EXA;@/EXECUTED,DONE/\r\nEXB;\r\n");
  ASSERT_EQ(1, win->TransmitFile(path.c_str(), 1));
  // The event is there as soon as TransmitFile returns, so the wait begins before the reply is
  // read and cannot miss it.
  EXPECT_EQ(std::vector<std::string>({"Waiting for text"}), Events(24));
  ASSERT_TRUE(Sent(2));
  EXPECT_EQ(std::vector<std::string>({"EXA;", "EXB;"}), Commands());
  EXPECT_FALSE(win->IsWaitingForText());
}

TEST_F(TransmitTest, ErrorPauseResendsWithFourAndGoesOnWithThree) {
  Connect();
  // The pause on errors is a switch of the window; the next test leaves it alone, and there the
  // same faulty reply stops nothing.
  win->Traffic().pauseError = 1;
  std::string path = Write("err.txt", "BADX;\r\nEXB;\r\n");
  ASSERT_EQ(1, win->TransmitFile(path.c_str(), 1));
  ASSERT_TRUE(ReadUntil([&] { return Events(6).size() == 1 && win->PromptState() == 2; }));
  EXPECT_EQ("Paused (error detected)", Events(6)[0]);
  EXPECT_EQ(2, win->TransmissionState());
  // Control 4 sends the faulty command again. It fails again, so a second pause follows, and
  // control 3 then leaves it behind and goes on with EXB.
  win->OnTransmitControl(4);
  ASSERT_TRUE(ReadUntil([&] { return Events(6).size() == 2 && win->PromptState() == 2; }));
  EXPECT_EQ(std::vector<std::string>({"BADX;", "BADX;"}), Commands());
  win->OnTransmitControl(3);
  ASSERT_TRUE(Sent(3));
  EXPECT_EQ(std::vector<std::string>({"BADX;", "BADX;", "EXB;"}), Commands());
  ASSERT_TRUE(ReadUntil([&] { return win->TransmissionState() == 0; }));
}

TEST_F(TransmitTest, WithoutPauseErrorAFaultyReplyGoesOn) {
  Connect();
  std::string path = Write("noerr.txt", "BADX;\r\nEXB;\r\n");
  ASSERT_EQ(1, win->TransmitFile(path.c_str(), 1));
  ASSERT_TRUE(Sent(2));
  EXPECT_TRUE(Events(6).empty());
}

TEST_F(TransmitTest, TimedDelayCountsMinutesOnTheClock) {
  Connect();
  std::string path = Write("delay.txt", "@T 90\r\nEXA;\r\n");
  ASSERT_EQ(1, win->TransmitFile(path.c_str(), 1));
  EXPECT_TRUE(HasPaneLine("## Transmission delayed 1 minute and 30 seconds"));
  EXPECT_EQ(1, win->DelayKind());
  // After 30 of the 90 seconds 60 are left, hence "1 minute remaining"; at 12:01:30 nothing is
  // left and the tick ends the delay. The tick is called by hand because the test clock only moves
  // on request.
  SetClock(12, 0, 30);
  win->TransmissionTick();
  EXPECT_TRUE(HasPaneLine("## Delaying, 1 minute remaining"));
  EXPECT_TRUE(Commands().empty());
  SetClock(12, 1, 30);
  win->TransmissionTick();
  EXPECT_EQ(0, win->DelayKind());
  ASSERT_TRUE(Sent(1));
  EXPECT_EQ(std::vector<std::string>({"EXA;"}), Commands());
}

// The filter in the first argument matches no test, so the program started ends by itself soon.
// Delay kind 3 stands while it runs.
TEST_F(TransmitTest, AnExternalProgramIsWaitedFor) {
  // The program gets its arguments as they are, blanks and quotes too.
  ASSERT_EQ(1, win->RunExternalProgram(Bin("app_test_transmit.exe").c_str(), {"--gtest_filter=\"none\" x", "a b"}));
  EXPECT_EQ(3, win->DelayKind());
  ASSERT_TRUE(ReadUntil([&] {
    // The end of the program is noticed in a tick, so the waiting loop has to call it each time.
    win->TransmissionTick();
    return win->DelayKind() == 0;
  }));
}

TEST_F(TransmitTest, BusyRetriesDoubleUpTo128SecondsThenPause) {
  Connect();
  win->Traffic().autoRetry = 1;
  win->Traffic().pauseError = 1;
  std::string path = Write("busy.txt", "BUSYX;\r\nEXB;\r\n");
  ASSERT_EQ(1, win->TransmitFile(path.c_str(), 1));
  // Eight delays, 1, 2, 4 and so on to 128 seconds, each follow a busy reply and lead to one more
  // send. With the first send that makes nine BUSYX, and the ninth busy reply pauses instead of
  // waiting. The 255 seconds pass only on the test clock.
  for (int delay = 1, sends = 1; delay <= 128; delay *= 2, ++sends) {
    ASSERT_TRUE(Sent(sends)) << delay;
    ASSERT_EQ(1, win->DelayKind()) << delay;
    // Remaining is negative while the deadline lies ahead; the value is exact because the clock
    // stands still between two calls of AddSeconds.
    EXPECT_EQ(-delay, win->Deadline().Remaining());
    AddSeconds(delay);
    win->TransmissionTick();
  }
  ASSERT_TRUE(ReadUntil([&] { return Events(6).size() == 1 && win->PromptState() == 2; }));
  EXPECT_EQ("Paused (error detected)", Events(6)[0]);
  EXPECT_STREQ("Function busy", win->ErrorCause());
  EXPECT_EQ(std::vector<std::string>(9, "BUSYX;"), Commands());
}

// ------------------------------------------------------------ @-commands

TEST_F(TransmitTest, LetterTable) {
  // Result 2 means the line was used up as a script command, even when it was refused with a
  // message; 0 means it is left to be sent as a command. With individually set, commands such as
  // "@W" and "@T" are refused.
  struct Case {
    const char* line;
    int individually;
    int result;
    const char* message;  // the last message, "" for none
  } cases[] = {
      {"@T 0", 0, 2, "Format error"},
      {"@T x", 0, 2, "Format error"},
      {"@K 240000", 0, 2, "Format error"},
      {"@K 12:60:00", 0, 2, "Format error"},
      {"@W", 1, 2, "Not allowed to send this script command individually"},
      {"@T 5", 1, 2, "Not allowed to send this script command individually"},
      {"@TX 5", 0, 2, "Incorrect script command"},
      {"@Q", 0, 2, "Unknown action (Ctrl+F1 for help)"},
      {"@ ", 0, 2, "No action specified (Ctrl+F1 for help)"},
      {"@H", 0, 2, "Script command not supported by Tellarc"},
      {"@A", 0, 2, "Format error"},
      {"@C x", 0, 2, "Missing sign (+ or -)"},
      {"@C+", 0, 2, "Missing destination to jump to"},
      {"@J", 0, 2, "Missing destination to jump to"},
      {"@L+", 0, 2, "No previous log file"},
      {"@L- x.log", 0, 2, "Format error"},
      {"@/A,B", 0, 2, "Format error"},
      {"EXA;", 0, 0, ""},
      {"! @T 5", 0, 0, ""},
  };
  for (const auto& c : cases) {
    // The message of the case before is cleared, so that a case expecting "" really proves that
    // none was written.
    win->NoteTransmitMessage("");
    char line[200];
    // ExecuteAtCommand may shorten the line it is given, so it gets a writable copy and not the
    // literal.
    strcpy(line, c.line);
    EXPECT_EQ(c.result, win->ExecuteAtCommand(line, c.individually)) << c.line;
    EXPECT_STREQ(c.message, win->TransmitMessage()) << c.line;
    EXPECT_EQ(0, win->DelayKind()) << c.line;
  }
  // "@A" with a sign typed is executed; the switch changes.
  char on[] = "@A +";
  EXPECT_EQ(2, win->ExecuteAtCommand(on, 1));
  EXPECT_EQ(1, win->Traffic().autoConfirm);
}

TEST_F(TransmitTest, DelaysAndTimes) {
  char ninety[] = "@T 90";
  EXPECT_EQ(2, win->ExecuteAtCommand(ninety, 0));
  EXPECT_EQ(1, win->DelayKind());
  EXPECT_EQ(-90, win->Deadline().Remaining());
  // Six digits without colons; a time already passed is tomorrow's.
  char passed[] = "@K 093000";
  EXPECT_EQ(2, win->ExecuteAtCommand(passed, 0));
  EXPECT_EQ(2, win->DelayKind());
  // From 12:00:00 it is 12 hours to midnight and 9 hours 30 minutes more to 09:30, together 21
  // hours 30 minutes or 77400 seconds.
  EXPECT_EQ(-(21 * 3600 + 30 * 60), win->Deadline().Remaining());
  EXPECT_TRUE(HasPaneLine("## Transmission delayed until 09:30:00"));
  int h, m, s;
  EXPECT_EQ(1, TIOWin::ParseCommandTime("@K 23:59:59", &h, &m, &s));
  EXPECT_EQ(0, TIOWin::ParseCommandTime("@K 2359", &h, &m, &s));
}

TEST_F(TransmitTest, AnMmlCommandWithAWaitIsCut) {
  char line[] = "EXA:N=1;@/DONE,READY/";
  EXPECT_EQ(0, win->ExecuteAtCommand(line, 0));
  // The wait is cut off in the caller's buffer, and with result 0 the caller sends what is left;
  // the wait itself is already set.
  EXPECT_STREQ("EXA:N=1;", line);
  EXPECT_TRUE(win->IsWaitingForText());
  char empty[] = "@//";
  EXPECT_EQ(2, win->ExecuteAtCommand(empty, 0));
  EXPECT_TRUE(win->IsWaitingForText());
}

// At the first line FWD is still unknown, so the file is searched ahead and SKIP1, the first MID
// and SKIP2 are passed over. Sending goes on at EXA; the MID behind it is registered and the next
// one refused.
TEST_F(TransmitTest, ForwardLabelsAreFoundByLookingAhead) {
  Connect();
  std::string path = Write("labels.txt",
                           "@J FWD\r\nSKIP1;\r\n@D MID\r\nSKIP2;\r\n@D FWD\r\nEXA;\r\n@D MID\r\n@D MID\r\nEXB;\r\n");
  ASSERT_EQ(1, win->TransmitFile(path.c_str(), 1));
  ASSERT_TRUE(Sent(2));
  ASSERT_TRUE(ReadUntil([&] { return win->TransmissionState() == 0; }));
  EXPECT_EQ(std::vector<std::string>({"EXA;", "EXB;"}), Commands());
  EXPECT_TRUE(HasPaneLine("## Jumped to label 'FWD'"));
  // MID was passed on the way: a later definition still registers it, a
  // second one at another line is refused.
  EXPECT_TRUE(HasPaneLine("## Label 'MID' registered"));
  EXPECT_TRUE(HasPaneLine("## Label 'MID' already exists"));
}

// BADX fails, so "@C+ ERR" jumps over EXA. EXB succeeds and clears the error, so "@C+ END" does
// not jump and EXC is sent.
TEST_F(TransmitTest, ConditionalJumpFollowsTheLastError) {
  Connect();
  std::string path = Write("cond.txt", "BADX;\r\n@C+ ERR\r\nEXA;\r\n@D ERR\r\nEXB;\r\n@C+ END\r\nEXC;\r\n@D END\r\n");
  ASSERT_EQ(1, win->TransmitFile(path.c_str(), 1));
  ASSERT_TRUE(ReadUntil([&] { return win->TransmissionState() == 0; }));
  EXPECT_EQ(std::vector<std::string>({"BADX;", "EXB;", "EXC;"}), Commands());
  EXPECT_TRUE(HasPaneLine("## No error occurred -> no jump"));
}

// ------------------------------------------------------------- utilities

TEST(TransmitText, CommandLinesKeepArgumentsWhole) {
  EXPECT_EQ("prog a", BuildCommandLine("prog", {"a"}));
  // Backslashes count only before a quote: doubled before the closing one.
  EXPECT_EQ("\"C:\\My Tools\\p.exe\" \"a b\" \"x\\\"y\" c:\\dir\\ \"c:\\my dir\\\\\" \"\"",
            BuildCommandLine("C:\\My Tools\\p.exe", {"a b", "x\"y", "c:\\dir\\", "c:\\my dir\\", ""}));
  EXPECT_EQ("p \"a & del *\"", BuildCommandLine("p", {"a & del *"}));
}

// Separators and colons in a title become underscores, so it cannot lead to another folder. CON, a
// device name in Windows, gets an extra underscore in front, and a title of only ".." loses its
// dots. An empty title also drops the underscore behind the number.
TEST(TransmitText, DailyLogNamesStayInTheirFolder) {
  struct Case {
    const char* title;
    const char* name;
  } cases[] = {
      {"EXCH1", "20261216#3_EXCH1.log"},
      {"", "20261216#3.log"},
      {"..\\..\\win", "20261216#3_.._.._win.log"},
      {"c:/x", "20261216#3_c__x.log"},
      {"CON", "20261216#3__CON.log"},
      {"..", "20261216#3___.log"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.name, DailyLogFileName(2026, 12, 16, 3, c.title)) << c.title;
}

}  // namespace
