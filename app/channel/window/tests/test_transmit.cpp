// Command-file transmission on a channel: levels and includes, breakpoints,
// waits, the error pause, the @-commands and labels, the control dialog with
// its questions, and the event sounds. The engine is tested alone, without a
// window or a frame, with the channel's side of the control dialog bound as
// in the program (the dialog without its window, or with it where that
// side's own work is tested); a start to the end and the dialog's buttons
// and questions go end to end through the real window. The lines go over a
// real socket to the exchange emulator.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <shlwapi.h>

#include <stdio.h>
#include <string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "atcmds.h"
#include "channel/engine/tests/enginebench.h"
#include "chantransmitdlg.h"
#include "frametest.h"
#include "iowin.h"
#include "mmlemu.h"
#include "plugins.h"
#include "pxtest_answer.h"
#include "pxtest_wait.h"
#include "quiskwin.h"
#include "regutil.h"
#include "roadlink.h"
#include "sabdlg.h"
#include "sounds.h"
#include "soundout.h"
#include "strutil.h"
#include "transmit.h"

namespace {

// The test clock: the tests move it on.
SYSTEMTIME TestNow;
void TestClock(SYSTEMTIME* now) { *now = TestNow; }
void SetClock(int h, int m, int s) {
  TestNow.wHour = (WORD)h;
  TestNow.wMinute = (WORD)m;
  TestNow.wSecond = (WORD)s;
}
void AddSeconds(int n) {
  int t = (TestNow.wHour * 60 + TestNow.wMinute) * 60 + TestNow.wSecond + n;
  SetClock(t / 3600 % 24, t / 60 % 60, t % 60);
}

class TransmitTest : public TEmulatorChannelTest {
 protected:
  static void SetUpTestSuite() {
    StartEmulator();
    for (const char* verb : {"EXA", "EXB", "EXC", "EXDIP", "SKIP1", "SKIP2"}) Emulator->AddCommand(verb, {"EXECUTED"}, false);
    Emulator->AddRawCommand("BUSYX", "\r\nNOT ACCEPTED\r\nFUNCTION BUSY\r\n");
  }
  static void TearDownTestSuite() { StopEmulator(); }
  void SetUp() override {
    GetLocalTime(&TestNow);
    SetClock(12, 0, 0);
    TDeadline::Clock = TestClock;
    StartBench("trmchn", "transmit", "trm");
  }
  void TearDown() override {
    StopBench();
    TDeadline::Clock = [](SYSTEMTIME* now) { GetLocalTime(now); };
  }

  void Connect() {
    TEmulatorChannelTest::Connect(link);
    client = LastClient();
  }

  std::string Write(const char* name, const std::string& text) {
    std::string path = folder + "\\" + name;
    FILE* file = fopen(path.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
    return path;
  }

  std::vector<std::string> Commands() { return TEmulatorChannelTest::Commands(client); }
  bool Sent(size_t n) {
    return ReadUntil([&] { return Commands().size() >= n && win->promptState == 2; });
  }

  // The messages of the dialog events of this kind.
  std::vector<std::string> Events(int event) {
    std::vector<std::string> out;
    for (const auto& e : win->Engine().transmit.Dialog().TransmitDlgEvents())
      if (e.event == event) out.push_back(e.message);
    return out;
  }

  bool HasPaneLine(const std::string& text) { return FindPaneLine(win, text) >= 0; }

  TSocketLink link;
  int client = 0;
};

// The engine alone against the same emulator: no window and no frame. The
// control dialog's window side is bound as in the program: its dialog ends,
// pauses and resumes the transmission with the codes it reports.
class TransmitEngine : public TransmitTest {
 protected:
  void SetUp() override {
    GetLocalTime(&TestNow);
    SetClock(12, 0, 0);
    TDeadline::Clock = TestClock;
    folder = NewTestFolder("trmengine");
    ASSERT_FALSE(folder.empty());
    road.reset(new TEngineBench(1, folder));
    control.reset(new TChannelTransmitDlg(road->engine, nullptr));
    road->engine.Parts().transmitDlg = control.get();
  }
  void TearDown() override {
    control.reset();
    road.reset();
    TDeadline::Clock = [](SYSTEMTIME* now) { GetLocalTime(now); };
  }

  void Connect() {
    ASSERT_TRUE(road->Connect(link, Emulator->Port())) << "first prompt";
    client = LastClient();
  }
  bool ReadUntil(const std::function<bool()>& condition) { return road->ReadUntil(condition); }
  bool Sent(size_t n) {
    return ReadUntil([&] { return Commands().size() >= n && State().promptState == 2; });
  }
  std::vector<std::string> Events(int event) { return road->Events(event); }
  bool HasPaneLine(const std::string& text) { return road->view.Find(text) >= 0; }
  int ExecuteAtCommand(char* line, int individually) { return road->Send().ExecuteAtCommand(line, individually); }
  TTransmitDriver& Driver() { return road->Driver(); }
  TChannelState& State() { return road->state; }
  TTransmitBreaks& Breakpoints() { return Driver().BreakWatch().Breakpoints(); }

  std::unique_ptr<TEngineBench> road;
  std::unique_ptr<TChannelTransmitDlg> control;
};

std::string Lines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "EXA:N=" + std::to_string(i) + ";\r\n";
  return text;
}

// ------------------------------------------------------------ levels

TEST_F(TransmitEngine, StartLineBeyondTheEndFails) {
  std::string path = Write("ten.txt", Lines(10));
  EXPECT_EQ(0, Driver().TransmitFile(path.c_str(), 12));
  EXPECT_EQ(nullptr, Driver().Transmission());
  EXPECT_EQ("Cannot start at line 12, only 10 lines in '" + path + "'.", std::string(Driver().Dialog().TransmitMessage()));
  TTransmitState level(&Driver(), nullptr);
  EXPECT_EQ(49, level.StartFile(path.c_str(), 12, nullptr));
  // Line 11 starts and ends at once.
  EXPECT_EQ(1, Driver().TransmitFile(path.c_str(), 11));
  EXPECT_EQ(nullptr, Driver().Transmission());
  EXPECT_EQ(0, State().transmissionState);
  EXPECT_EQ(1u, Events(9).size());
  EXPECT_EQ(0u, State().fTrm);
}

TEST_F(TransmitEngine, ContinuedLinesGoAsOneCommandAndABreakpointNamesItsLine) {
  Connect();
  std::string path = Write("cont.txt", "EXDIP:A=1,\r\nB=2,\r\nC=3;\r\nEXB;\r\n");
  TTransmitBreaks::Break b;
  b.file = path;
  b.line = 1;
  Breakpoints().list.push_back(b);
  ASSERT_EQ(1, Driver().TransmitFile(path.c_str(), 1));
  EXPECT_EQ(std::vector<std::string>({"Paused (breakpoint at line 2)"}), Events(6));
  EXPECT_EQ(2, State().transmissionState);
  EXPECT_TRUE(Commands().empty());
  Driver().Dialog().UpdateTransmitDlg(18, 0, nullptr);
  ASSERT_TRUE(Sent(2));
  EXPECT_EQ(std::vector<std::string>({"EXDIP:A=1,B=2,C=3;", "EXB;"}), Commands());
  ASSERT_TRUE(ReadUntil([&] { return State().transmissionState == 0; }));
}

TEST_F(TransmitEngine, SingleStepSparesTheLastLine) {
  Connect();
  std::string path = Write("step.txt", "EXA;\r\nEXB;\r\nEXC;\r\n");
  Breakpoints().singleStep = 1;
  ASSERT_EQ(1, Driver().TransmitFile(path.c_str(), 1));
  for (size_t n = 1; n <= 2; ++n) {
    EXPECT_EQ(n, Events(6).size());
    EXPECT_EQ(n - 1, Commands().size());
    Driver().Dialog().UpdateTransmitDlg(18, 0, nullptr);
    ASSERT_TRUE(ReadUntil([&] { return Events(6).size() == n + 1 || Commands().size() == 3; }));
  }
  ASSERT_TRUE(Sent(3));
  EXPECT_EQ(2u, Events(6).size());
  ASSERT_TRUE(ReadUntil([&] { return State().transmissionState == 0; }));
}

TEST_F(TransmitEngine, IncludesNestAndAMissingOneKeepsTheOuterFile) {
  Connect();
  std::string inner = Write("inner.txt", "EXB;\r\n");
  std::string missing = folder + "\\missing.txt";
  std::string path = Write("outer.txt", "EXA;\r\n@I \"" + inner + "\"\r\n@I \"" + missing + "\"\r\nEXC;\r\n");
  ASSERT_EQ(1, Driver().TransmitFile(path.c_str(), 1));
  ASSERT_TRUE(Sent(3));
  ASSERT_TRUE(ReadUntil([&] { return State().transmissionState == 0; }));
  EXPECT_EQ(std::vector<std::string>({"EXA;", "EXB;", "EXC;"}), Commands());
  EXPECT_TRUE(HasPaneLine("## End of include file '" + inner + "'"));
  EXPECT_TRUE(HasPaneLine("## Cannot open include file '" + missing + "'"));
}

TEST_F(TransmitTest, AnIncludeOfItselfStopsAtTheLevelLimit) {
  Connect();
  std::string path = folder + "\\self.txt";
  Write("self.txt", "EXA;\r\n@I \"" + path + "\"\r\n");
  ASSERT_EQ(1, win->Engine().transmit.TransmitFile(path.c_str(), 1));
  ASSERT_TRUE(ReadUntil([&] { return win->TransmissionState() == 0; }));
  EXPECT_EQ((size_t)TTransmitState::MaxDepth, Commands().size());
  std::string limit = "## Include files nested more than " + std::to_string(TTransmitState::MaxDepth) + " deep: '" + path + "'";
  EXPECT_TRUE(HasPaneLine(limit));
  EXPECT_EQ(nullptr, win->Engine().transmit.Transmission());
}

// ------------------------------------------------------------------ waits

TEST_F(TransmitEngine, AStartWhileNotConnectedWaitsForThePrompt) {
  std::string path = Write("wait.txt", "EXA;\r\nEXB;\r\n");
  ASSERT_EQ(1, Driver().TransmitFile(path.c_str(), 1));
  EXPECT_EQ(1, State().transmissionState);
  EXPECT_TRUE(State().fTrm & TrmWaitNextPrompt) << "waits for the prompt";
  Connect();
  ASSERT_TRUE(Sent(2));
  EXPECT_EQ(std::vector<std::string>({"EXA;", "EXB;"}), Commands());
}

TEST_F(TransmitEngine, AWaitForATextResumesWhenItComes) {
  Connect();
  std::string path = Write("text.txt", "EXA;@/EXECUTED,DONE/\r\nEXB;\r\n");
  ASSERT_EQ(1, Driver().TransmitFile(path.c_str(), 1));
  EXPECT_EQ(std::vector<std::string>({"Waiting for text"}), Events(24));
  ASSERT_TRUE(Sent(2));
  EXPECT_EQ(std::vector<std::string>({"EXA;", "EXB;"}), Commands());
  EXPECT_FALSE((State().fTrm & TrmWaitText));
}

TEST_F(TransmitEngine, ErrorPauseResendsWithFourAndGoesOnWithThree) {
  Connect();
  State().traffic.pauseError = 1;
  std::string path = Write("err.txt", "BADX;\r\nEXB;\r\n");
  ASSERT_EQ(1, Driver().TransmitFile(path.c_str(), 1));
  ASSERT_TRUE(ReadUntil([&] { return Events(6).size() == 1 && State().promptState == 2; }));
  EXPECT_EQ("Paused (error detected)", Events(6)[0]);
  EXPECT_EQ(2, State().transmissionState);
  Driver().OnTransmitControl(4);
  ASSERT_TRUE(ReadUntil([&] { return Events(6).size() == 2 && State().promptState == 2; }));
  EXPECT_EQ(std::vector<std::string>({"BADX;", "BADX;"}), Commands());
  Driver().OnTransmitControl(3);
  ASSERT_TRUE(Sent(3));
  EXPECT_EQ(std::vector<std::string>({"BADX;", "BADX;", "EXB;"}), Commands());
  ASSERT_TRUE(ReadUntil([&] { return State().transmissionState == 0; }));
}

TEST_F(TransmitEngine, WithoutPauseErrorAFaultyReplyGoesOn) {
  Connect();
  std::string path = Write("noerr.txt", "BADX;\r\nEXB;\r\n");
  ASSERT_EQ(1, Driver().TransmitFile(path.c_str(), 1));
  ASSERT_TRUE(Sent(2));
  EXPECT_TRUE(Events(6).empty());
}

TEST_F(TransmitEngine, TimedDelayCountsMinutesOnTheClock) {
  Connect();
  std::string path = Write("delay.txt", "@T 90\r\nEXA;\r\n");
  ASSERT_EQ(1, Driver().TransmitFile(path.c_str(), 1));
  EXPECT_TRUE(HasPaneLine("## Transmission delayed 1 minute and 30 seconds"));
  EXPECT_EQ(1, State().delayKind);
  SetClock(12, 0, 30);
  Driver().Waits().TransmissionTick();
  EXPECT_TRUE(HasPaneLine("## Delaying, 1 minute remaining"));
  EXPECT_TRUE(Commands().empty());
  SetClock(12, 1, 30);
  Driver().Waits().TransmissionTick();
  EXPECT_EQ(0, State().delayKind);
  ASSERT_TRUE(Sent(1));
  EXPECT_EQ(std::vector<std::string>({"EXA;"}), Commands());
}

TEST_F(TransmitEngine, AnExternalProgramIsWaitedFor) {
  // The program gets its arguments as they are, blanks and quotes too.
  ASSERT_EQ(1, road->Send().At().RunExternalProgram(Bin("app_test_transmit.exe").c_str(), {"--gtest_filter=\"none\" x", "a b"}));
  EXPECT_EQ(3, State().delayKind);
  ASSERT_TRUE(ReadUntil([&] {
    Driver().Waits().TransmissionTick();
    return State().delayKind == 0;
  }));
}

TEST_F(TransmitEngine, BusyRetriesDoubleUpTo128SecondsThenPause) {
  Connect();
  State().traffic.autoRetry = 1;
  State().traffic.pauseError = 1;
  std::string path = Write("busy.txt", "BUSYX;\r\nEXB;\r\n");
  ASSERT_EQ(1, Driver().TransmitFile(path.c_str(), 1));
  for (int delay = 1, sends = 1; delay <= 128; delay *= 2, ++sends) {
    ASSERT_TRUE(Sent(sends)) << delay;
    ASSERT_EQ(1, State().delayKind) << delay;
    EXPECT_EQ(-delay, State().deadline.Remaining());
    AddSeconds(delay);
    Driver().Waits().TransmissionTick();
  }
  ASSERT_TRUE(ReadUntil([&] { return Events(6).size() == 1 && State().promptState == 2; }));
  EXPECT_EQ("Paused (error detected)", Events(6)[0]);
  EXPECT_EQ("Function busy", State().errorCause);
  EXPECT_EQ(std::vector<std::string>(9, "BUSYX;"), Commands());
}

// ------------------------------------------------------------ @-commands

TEST_F(TransmitEngine, LetterTable) {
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
    Driver().Dialog().NoteTransmitMessage("");
    char line[200];
    strcpy(line, c.line);
    EXPECT_EQ(c.result, ExecuteAtCommand(line, c.individually)) << c.line;
    EXPECT_STREQ(c.message, Driver().Dialog().TransmitMessage()) << c.line;
    EXPECT_EQ(0, State().delayKind) << c.line;
  }
  // "@A" with a sign typed is executed; the switch changes.
  char on[] = "@A +";
  EXPECT_EQ(2, ExecuteAtCommand(on, 1));
  EXPECT_EQ(1, State().traffic.autoConfirm);
}

TEST_F(TransmitEngine, DelaysAndTimes) {
  char ninety[] = "@T 90";
  EXPECT_EQ(2, ExecuteAtCommand(ninety, 0));
  EXPECT_EQ(1, State().delayKind);
  EXPECT_EQ(-90, State().deadline.Remaining());
  // Six digits without colons; a time already passed is tomorrow's.
  char passed[] = "@K 093000";
  EXPECT_EQ(2, ExecuteAtCommand(passed, 0));
  EXPECT_EQ(2, State().delayKind);
  EXPECT_EQ(-(21 * 3600 + 30 * 60), State().deadline.Remaining());
  EXPECT_TRUE(HasPaneLine("## Transmission delayed until 09:30:00"));
  int h, m, s;
  EXPECT_EQ(1, TAtCommands::ParseCommandTime("@K 23:59:59", &h, &m, &s));
  EXPECT_EQ(0, TAtCommands::ParseCommandTime("@K 2359", &h, &m, &s));
}

TEST_F(TransmitEngine, AnMmlCommandWithAWaitIsCut) {
  char line[] = "EXA:N=1;@/DONE,READY/";
  EXPECT_EQ(0, ExecuteAtCommand(line, 0));
  EXPECT_STREQ("EXA:N=1;", line);
  EXPECT_TRUE((State().fTrm & TrmWaitText));
  char empty[] = "@//";
  EXPECT_EQ(2, ExecuteAtCommand(empty, 0));
  EXPECT_TRUE((State().fTrm & TrmWaitText));
}

TEST_F(TransmitEngine, ForwardLabelsAreFoundByLookingAhead) {
  Connect();
  std::string path = Write("labels.txt",
                           "@J FWD\r\nSKIP1;\r\n@D MID\r\nSKIP2;\r\n@D FWD\r\nEXA;\r\n@D MID\r\n@D MID\r\nEXB;\r\n");
  ASSERT_EQ(1, Driver().TransmitFile(path.c_str(), 1));
  ASSERT_TRUE(Sent(2));
  ASSERT_TRUE(ReadUntil([&] { return State().transmissionState == 0; }));
  EXPECT_EQ(std::vector<std::string>({"EXA;", "EXB;"}), Commands());
  EXPECT_TRUE(HasPaneLine("## Jumped to label 'FWD'"));
  // MID was passed on the way: a later definition still registers it, a
  // second one at another line is refused.
  EXPECT_TRUE(HasPaneLine("## Label 'MID' registered"));
  EXPECT_TRUE(HasPaneLine("## Label 'MID' already exists"));
}

TEST_F(TransmitEngine, ConditionalJumpFollowsTheLastError) {
  Connect();
  std::string path = Write("cond.txt", "BADX;\r\n@C+ ERR\r\nEXA;\r\n@D ERR\r\nEXB;\r\n@C+ END\r\nEXC;\r\n@D END\r\n");
  ASSERT_EQ(1, Driver().TransmitFile(path.c_str(), 1));
  ASSERT_TRUE(ReadUntil([&] { return State().transmissionState == 0; }));
  EXPECT_EQ(std::vector<std::string>({"BADX;", "EXB;", "EXC;"}), Commands());
  EXPECT_TRUE(HasPaneLine("## No error occurred -> no jump"));
}

// ------------------------------------------------------------- utilities

// ------------------------------------------------------- control dialog

// The resume question's answers: a choice, and a line for "Line:".
DialogAnswerer::Answer ResumeWith(int choice, const char* line = nullptr) {
  DialogAnswerer::Answer a{IDOK, "", {}, {}};
  for (int id = IDC_RESUME_PREVIOUS; id <= IDC_RESUME_END; ++id) a.checks.push_back({id, id == choice});
  if (line) a.fields.push_back({IDC_RESUME_NUMBER, line});
  return a;
}

std::string ItemText(TSABDlg* dlg, int id) {
  char text[300] = "";
  GetDlgItemTextA(dlg->Handle(), id, text, sizeof text);
  return text;
}

TEST_F(TransmitTest, TheDialogsButtonsPauseResumeAndStop) {
  Connect();
  win->Traffic().pauseError = 1;
  std::string path = Write("dlg.txt", "BADX;\r\nEXB;\r\n");
  ASSERT_EQ(1, win->Engine().transmit.TransmitFile(path.c_str(), 1));
  TSABDlg* dlg = win->TransmitControl().TransmitDlg();
  ASSERT_NE(nullptr, dlg);
  ASSERT_NE(nullptr, dlg->Handle()) << "made from its template";
  EXPECT_EQ("File:", ItemText(dlg, IDC_SAB_LABEL));
  EXPECT_EQ(path, dlg->FileText());
  ASSERT_TRUE(ReadUntil([&] { return dlg->State() == TSABDlg::Paused && win->promptState == 2; }));
  EXPECT_EQ("Paused (error detected)", ItemText(dlg, IDC_SAB_STATUS));
  EXPECT_EQ("&Resume", ItemText(dlg, IDC_SAB_PAUSE));
  EXPECT_EQ(2, win->TransmissionState());

  // Esc while paused goes to the channel as Release: the pause stays.
  SendMessageA(dlg->Handle(), WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(TSABDlg::Paused, dlg->State());
  EXPECT_EQ(2, win->TransmissionState());

  {
    // "Previously sent line" sends the faulty line again.
    DialogAnswerer answers({ResumeWith(IDC_RESUME_PREVIOUS)}, IDCANCEL, "Tellarc - Resume transmission",
                           {nullptr, 120000});
    SendMessageA(dlg->Handle(), WM_COMMAND, IDC_SAB_PAUSE, 0);
    EXPECT_EQ(1u, answers.Used());
  }
  ASSERT_TRUE(ReadUntil([&] { return Events(6).size() == 2 && win->promptState == 2; }));
  EXPECT_EQ(std::vector<std::string>({"BADX;", "BADX;"}), Commands());
  EXPECT_EQ(TSABDlg::Paused, dlg->State());

  {
    // A line before the next one is refused with the error box and the
    // transmission stays paused.
    DialogAnswerer answers({ResumeWith(IDC_RESUME_LINE, "0"), {IDOK, "", {}, {}}}, IDCANCEL,
                           "Tellarc - Resume transmission", {nullptr, 120000});
    SendMessageA(dlg->Handle(), WM_COMMAND, IDC_SAB_PAUSE, 0);
    ASSERT_EQ(2u, answers.Used());
    EXPECT_NE(std::string::npos, answers.Texts()[1].find("Error: incorrect line number specified"));
  }
  EXPECT_EQ(TSABDlg::Paused, dlg->State());
  EXPECT_EQ(2, win->TransmissionState());
  EXPECT_EQ(2u, Commands().size());

  {
    // Cancel leaves it paused; "Next line" goes on.
    DialogAnswerer answers({{IDCANCEL, "", {}, {}}, ResumeWith(IDC_RESUME_NEXT)}, IDCANCEL,
                           "Tellarc - Resume transmission", {nullptr, 120000});
    SendMessageA(dlg->Handle(), WM_COMMAND, IDC_SAB_PAUSE, 0);
    EXPECT_EQ(TSABDlg::Paused, dlg->State());
    SendMessageA(dlg->Handle(), WM_COMMAND, IDC_SAB_PAUSE, 0);
    EXPECT_EQ(2u, answers.Used());
  }
  ASSERT_TRUE(Sent(3));
  EXPECT_EQ(std::vector<std::string>({"BADX;", "BADX;", "EXB;"}), Commands());
  ASSERT_TRUE(ReadUntil([&] { return win->TransmissionState() == 0; }));
  EXPECT_EQ(TSABDlg::Ready, dlg->State());
  EXPECT_EQ("Ready", ItemText(dlg, IDC_SAB_STATUS));
  EXPECT_EQ("OK", ItemText(dlg, IDC_SAB_STOP));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg->Handle(), IDC_SAB_PAUSE)));
  EXPECT_TRUE(dlg->Bar().Full());
  // OK closes it.
  SendMessageA(dlg->Handle(), WM_COMMAND, IDC_SAB_STOP, 0);
  EXPECT_EQ(nullptr, win->TransmitControl().TransmitDlg());
}

TEST_F(TransmitTest, EscPausesAndStopEndsAWaitingTransmission) {
  std::string path = Write("esc.txt", "EXA;\r\nEXB;\r\n");
  ASSERT_EQ(1, win->Engine().transmit.TransmitFile(path.c_str(), 1));
  TSABDlg* dlg = win->TransmitControl().TransmitDlg();
  ASSERT_TRUE(dlg && dlg->Handle());
  EXPECT_EQ(TSABDlg::Transmitting, dlg->State());
  SendMessageA(dlg->Handle(), WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(TSABDlg::Paused, dlg->State());
  EXPECT_EQ(2, win->TransmissionState());
  // A pause while paused changes nothing, not even the text.
  dlg->Notify(7, 0, "Another reason");
  EXPECT_EQ("Paused", std::string(dlg->StatusText()));
  // Resumed by the engine, then stopped: the transmission ends, the
  // dialog goes.
  win->Engine().transmit.Dialog().UpdateTransmitDlg(18, 0, nullptr);
  EXPECT_EQ(TSABDlg::Transmitting, dlg->State());
  EXPECT_EQ(1, win->TransmissionState());
  SendMessageA(dlg->Handle(), WM_COMMAND, IDC_SAB_STOP, 0);
  EXPECT_EQ(nullptr, win->TransmitControl().TransmitDlg());
  EXPECT_EQ(0, win->TransmissionState());
  EXPECT_EQ(nullptr, win->Engine().transmit.Transmission());
}

TEST_F(TransmitTest, FinishedTwiceAndTakenOver) {
  std::string path = Write("fin.txt", "EXA;\r\n");
  ASSERT_EQ(1, win->Engine().transmit.TransmitFile(path.c_str(), 1));
  TSABDlg* dlg = win->TransmitControl().TransmitDlg();
  ASSERT_TRUE(dlg);
  dlg->Notify(9, 0, nullptr);
  EXPECT_EQ(TSABDlg::Ready, dlg->State());
  EXPECT_EQ(0, win->TransmissionState());
  dlg->Notify(9, 0, "Once more");
  EXPECT_EQ("Ready", std::string(dlg->StatusText()));
  // A finished dialog is not taken over; a running one is.
  dlg->Notify(22, 4, nullptr);
  EXPECT_EQ(TSABDlg::Ready, dlg->State());
  dlg->Notify(1, 1, nullptr);
  dlg->Notify(22, 4, nullptr);
  EXPECT_EQ(TSABDlg::TakenOver, dlg->State());
  EXPECT_EQ("Taken over by channel 4", std::string(dlg->StatusText()));
  EXPECT_EQ(RGB(128, 0, 128), dlg->BarColour());
  SendMessageA(dlg->Handle(), WM_COMMAND, IDC_SAB_STOP, 0);
}

TEST_F(TransmitTest, TheSmallDialogKeepsWhatTheOtherShowed) {
  std::string path = Write("small.txt", "EXA;\r\nEXB;\r\n");
  ASSERT_EQ(1, win->Engine().transmit.TransmitFile(path.c_str(), 1));
  TSABDlg* dlg = win->TransmitControl().TransmitDlg();
  ASSERT_TRUE(dlg && dlg->Handle());
  dlg->Notify(12, 200, nullptr);
  dlg->Notify(13, 50, nullptr);
  dlg->Notify(15, 7, nullptr);
  SendMessageA(dlg->Handle(), WM_COMMAND, IDCANCEL, 0);
  TransmitDefaults = TTransmitDefaults();
  SendMessageA(dlg->Handle(), WM_COMMAND, CM_SAB_SMALL, 0);
  ASSERT_TRUE(PumpUntil([&] { return win->TransmitControl().TransmitDlg() && win->TransmitControl().TransmitDlg()->IsSmall(); }, 60000));
  TSABDlg* small = win->TransmitControl().TransmitDlg();
  ASSERT_NE(nullptr, small->Handle());
  EXPECT_EQ(7, small->Line());
  EXPECT_EQ("7", ItemText(small, IDC_SAB_LINE));
  EXPECT_EQ("Paused", ItemText(small, IDC_SAB_STATUS));
  EXPECT_EQ(TSABDlg::Paused, small->State());
  EXPECT_EQ(50, small->Bar().value);
  EXPECT_EQ(200, small->Bar().maximum);
  EXPECT_EQ(path, small->FileText());
  EXPECT_EQ(4u, TransmitDefaults.mask & 4);
  EXPECT_EQ(4u, TransmitDefaults.values & 4);
  // The transmission did not see the old dialog go.
  EXPECT_EQ(2, win->TransmissionState());
  SendMessageA(small->Handle(), WM_COMMAND, IDC_SAB_STOP, 0);
  TransmitDefaults = TTransmitDefaults();
}

// ------------------------------------------ the channel's side of it

// A stand-in for the channel window: the commands it gets, in order. The
// window's end frees it.
class TCommandWin : public TWin {
 public:
  TCommandWin() : TWin("QvTestTransmitChannel", nullptr, 0) { wca.style = WS_POPUP; }
  int Command(int id, unsigned) override {
    commands.push_back(id);
    return 1;
  }
  std::vector<int> commands;
};

// The channel's side of its dialog on the bench, as the channel window
// keeps it; a plain window stands in for the frame's where it is placed.
class TransmitDlgSide : public TransmitEngine {
 protected:
  void SetUp() override {
    TransmitEngine::SetUp();
    // Windows of the program's kind need its application.
    app.reset(new TTestApp);
    defaults = TransmitDefaults;
    TransmitDefaults = TTransmitDefaults();
    channel = new TCommandWin;
    ASSERT_TRUE(channel->Create("channel"));
    control.reset(new TChannelTransmitDlg(road->engine, channel));
    road->engine.Parts().transmitDlg = control.get();
  }
  void TearDown() override {
    control.reset();
    if (channel) DestroyWindow(channel->Handle());
    if (frame) DestroyWindow(frame);
    TransmitDefaults = defaults;
    TransmitEngine::TearDown();
    app.reset();
  }
  void GiveFrame(int x, int y, int w, int h) {
    frame = CreateWindowExA(0, "STATIC", "frame", WS_POPUP, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
    road->host.frame = frame;
  }
  TSABDlg* Dlg() { return control->TransmitDlg(); }
  static void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }

  std::unique_ptr<TTestApp> app;
  TCommandWin* channel = nullptr;
  HWND frame = nullptr;
  TTransmitDefaults defaults;
};

TEST_F(TransmitDlgSide, ItOpensBesideTheFrameThenWhereItWasMoved) {
  GiveFrame(40, 30, 700, 500);
  ASSERT_TRUE(control->ShowTransmitDlg());
  ASSERT_NE(nullptr, Dlg()->Handle());
  EXPECT_EQ(Dlg(), control->ShowTransmitDlg()) << "one dialog per channel";
  RECT r;
  GetWindowRect(Dlg()->Handle(), &r);
  EXPECT_EQ(740 - 1 * 20 - 275, r.left);
  EXPECT_EQ(530 - 1 * 20 - 210, r.top);
  // A move is kept: the next dialog opens there, wherever the frame is.
  SetWindowPos(Dlg()->Handle(), nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(1, control->IsPlaced());
  EXPECT_EQ(30, control->Position().x);
  EXPECT_EQ(40, control->Position().y);
  control->CloseTransmitDlg();
  EXPECT_EQ(nullptr, Dlg());
  SetWindowPos(frame, nullptr, 200, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(control->ShowTransmitDlg() && Dlg()->Handle());
  GetWindowRect(Dlg()->Handle(), &r);
  EXPECT_EQ(30, r.left);
  EXPECT_EQ(40, r.top);
}

TEST_F(TransmitDlgSide, TheChosenDefaultsComeBeforeTheChannelsOwnChoices) {
  struct Case {
    const char* name;
    unsigned mask, values;
    TTransmitDlgOptions before;
    int onTop, synchronize, small;
  } cases[] = {
      {"none chosen", 0, 7, {1, 1, 0}, 1, 1, 0},
      {"always on top chosen off", 1, 0, {1, 1, 0}, 0, 1, 0},
      {"synchronize chosen off", 2, 5, {1, 1, 0}, 1, 0, 0},
      {"small dialog chosen on", 4, 4, {0, 0, 0}, 0, 0, 1},
      {"all chosen", 7, 3, {0, 0, 1}, 1, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransmitDefaults.mask = c.mask;
    TransmitDefaults.values = c.values;
    control->Options() = c.before;
    ASSERT_TRUE(control->ShowTransmitDlg() && Dlg()->Handle());
    EXPECT_EQ(c.onTop, control->Options().onTop);
    EXPECT_EQ(c.synchronize, control->Options().synchronize);
    EXPECT_EQ(c.small, control->Options().smallDlg);
    EXPECT_EQ(c.small, Dlg()->IsSmall());
    EXPECT_EQ(c.onTop != 0, (GetWindowLongA(Dlg()->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0);
    EXPECT_EQ(c.synchronize ? BST_CHECKED : BST_UNCHECKED, IsDlgButtonChecked(Dlg()->Handle(), IDC_SAB_SYNC));
    control->CloseTransmitDlg();
  }
}

TEST_F(TransmitDlgSide, TheDialogTellsTheFrameAndTheChannelWindow) {
  road->state.sendMode = TChannelState::ModeSetup;
  ASSERT_TRUE(control->ShowTransmitDlg() && Dlg()->Handle());
  // Active (the dialog, then its button with the focus): a transmission
  // dialog, and the channel's send mode.
  ASSERT_FALSE(road->host.windowTypes.empty());
  EXPECT_EQ(std::vector<int>(road->host.windowTypes.size(), 5), road->host.windowTypes);
  EXPECT_EQ(std::vector<int>(road->host.windowTypes.size(), TChannelState::ModeSetup), road->host.sendModes);
  // Connect and, while not transmitting, Esc (Release) reach the channel
  // window at once; while it is locked Connect does not.
  SendMessageA(Dlg()->Handle(), WM_COMMAND, CM_SAB_CONNECT, 0);
  SendMessageA(Dlg()->Handle(), WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(std::vector<int>({CM_SAB_CONNECT, CM_SAB_RELEASE}), channel->commands);
  road->view.locked = 1;
  SendMessageA(Dlg()->Handle(), WM_COMMAND, CM_SAB_CONNECT, 0);
  EXPECT_EQ(2u, channel->commands.size());
  road->view.locked = 0;
  // The other size comes after the dialog's own command has returned.
  SendMessageA(Dlg()->Handle(), WM_COMMAND, CM_SAB_SMALL, 0);
  EXPECT_EQ(2u, channel->commands.size());
  Pump();
  EXPECT_EQ(std::vector<int>({CM_SAB_CONNECT, CM_SAB_RELEASE, CM_SAB_SMALL}), channel->commands);
}

TEST_F(TransmitDlgSide, StopEndsTheTransmissionTheChannelsEndDoesNot) {
  std::string path = Write("two.txt", "EXA;\r\nEXB;\r\n");
  ASSERT_EQ(1, Driver().TransmitFile(path.c_str(), 1));
  ASSERT_TRUE(Dlg() && Dlg()->Handle());
  // The channel goes: its dialog with it, and the transmission hears no
  // closing.
  HWND first = Dlg()->Handle();
  std::vector<int> locks = road->view.locks;
  control->CloseTransmitDlg();
  EXPECT_EQ(nullptr, Dlg());
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(locks, road->view.locks);
  EXPECT_EQ(1, State().transmissionState);
  // Stop: stopped, closed, the scheduler lets go and the prompt is cleared.
  ASSERT_TRUE(control->ShowTransmitDlg() && Dlg()->Handle());
  SendMessageA(Dlg()->Handle(), WM_COMMAND, IDC_SAB_STOP, 0);
  EXPECT_EQ(nullptr, Dlg());
  EXPECT_EQ(0, State().transmissionState);
  EXPECT_EQ(nullptr, Driver().Transmission());
  ASSERT_FALSE(road->view.locks.empty());
  EXPECT_EQ(0, road->view.locks.back());
  ASSERT_FALSE(road->host.statusMessages.empty());
  EXPECT_EQ("", road->host.statusMessages.back());
}

TEST_F(TransmitDlgSide, AFileThatCannotStartIsToldOnlyWithAVisibleFrame) {
  std::string path = Write("ten.txt", Lines(10));
  for (int visible : {0, 1}) {
    road->host.frameVisible = visible;
    DialogAnswerer answers({{IDOK, "", {}, {}}}, IDCANCEL, "Tellarc - Transmit", {nullptr, 120000});
    EXPECT_EQ(0, Driver().TransmitFile(path.c_str(), 12)) << visible;
    ASSERT_EQ((size_t)visible, answers.Used()) << visible;
    if (visible) EXPECT_NE(std::string::npos, answers.Texts()[0].find("Cannot start at line 12, only 10 lines in"));
  }
}

TEST_F(TransmitDlgSide, TheResumeQuestionSkipsToALineOrEndsTheInclude) {
  Connect();
  State().traffic.pauseError = 1;
  std::string inner = Write("inner.txt", "BADX;\r\nEXA:N=2;\r\nEXA:N=3;\r\nEXA:N=4;\r\n");
  std::string outer = Write("outer.txt", "@I \"" + inner + "\"\r\nEXC;\r\n");
  struct Case {
    const char* name;
    DialogAnswerer::Answer answer;
    std::vector<std::string> commands;
  } cases[] = {
      {"next line", ResumeWith(IDC_RESUME_NEXT), {"BADX;", "EXA:N=2;", "EXA:N=3;", "EXA:N=4;", "EXC;"}},
      {"line 4", ResumeWith(IDC_RESUME_LINE, "4"), {"BADX;", "EXA:N=4;", "EXC;"}},
      {"end of the include", ResumeWith(IDC_RESUME_END), {"BADX;", "EXC;"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    size_t before = Commands().size();
    ASSERT_EQ(1, Driver().TransmitFile(outer.c_str(), 1));
    ASSERT_TRUE(ReadUntil([&] { return Dlg() && Dlg()->State() == TSABDlg::Paused && State().promptState == 2; }));
    {
      DialogAnswerer answers({c.answer}, IDCANCEL, "Tellarc - Resume transmission", {nullptr, 120000});
      Driver().Dialog().UpdateTransmitDlg(3, 0, nullptr);
      EXPECT_EQ(1u, answers.Used());
    }
    ASSERT_TRUE(ReadUntil([&] { return State().transmissionState == 0; }));
    std::vector<std::string> all = Commands();
    EXPECT_EQ(c.commands, std::vector<std::string>(all.begin() + before, all.end()));
    control->CloseTransmitDlg();
  }
}

// A left press on the caption, a move to a screen point (with Ctrl or
// without) and the release.
void Drag(TSABDlg* dlg, POINT from, POINT to, bool ctrl) {
  SendMessageA(dlg->Handle(), WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(from.x, from.y));
  POINT client = to;
  ScreenToClient(dlg->Handle(), &client);
  SendMessageA(dlg->Handle(), WM_MOUSEMOVE, ctrl ? MK_CONTROL | MK_LBUTTON : MK_LBUTTON, MAKELPARAM(client.x, client.y));
  SendMessageA(dlg->Handle(), WM_LBUTTONUP, ctrl ? MK_CONTROL : 0, MAKELPARAM(client.x, client.y));
}

RECT RectOf(TSABDlg* dlg) {
  RECT r;
  GetWindowRect(dlg->Handle(), &r);
  return r;
}

TEST_F(TransmitTest, DialogsDockUnlessCtrlIsHeld) {
  TSABDlg* upper = new TSABDlg(nullptr, nullptr, 1, 0, 40, 40);
  TSABDlg* lower = new TSABDlg(nullptr, nullptr, 2, 0, 420, 300);
  upper->Run();
  lower->Run();
  ASSERT_TRUE(upper->Handle() && lower->Handle());
  RECT u = RectOf(upper), l = RectOf(lower);
  POINT grip = {l.left + 30, l.top + 8};
  POINT intoUpper = {u.left + 40, u.top + 40};
  // With Ctrl it lands where the mouse took it.
  Drag(lower, grip, intoUpper, true);
  EXPECT_EQ(nullptr, lower->DockedTo());
  RECT moved = RectOf(lower);
  EXPECT_EQ(intoUpper.x - 30, moved.left);
  EXPECT_EQ(intoUpper.y - 8, moved.top);
  // Without, under the upper one with the left edges aligned.
  grip = {moved.left + 30, moved.top + 8};
  Drag(lower, grip, intoUpper, false);
  EXPECT_EQ(upper, lower->DockedTo());
  EXPECT_EQ(lower, upper->DockedBelow());
  moved = RectOf(lower);
  EXPECT_EQ(u.left, moved.left);
  EXPECT_EQ(u.bottom, moved.top);
  EXPECT_FALSE(lower->IsDragging());
  // Moving the upper one takes the docked one along.
  Drag(upper, {u.left + 30, u.top + 8}, {u.left + 130, u.top + 58}, true);
  RECT after = RectOf(lower);
  EXPECT_EQ(moved.left + 100, after.left);
  EXPECT_EQ(moved.top + 50, after.top);
  lower->CloseDlg(0);
  EXPECT_EQ(nullptr, upper->DockedBelow());
  upper->CloseDlg(0);
}

TEST_F(TransmitTest, TheVariableQuestionAnsweredDefaultedAndCancelled) {
  struct Case {
    const char* name;
    DialogAnswerer::Answer answer;
    const char* result;  // the text afterwards
    int lastEvent;
  } cases[] = {
      {"answered", {IDOK, "", {{IDC_ASKVAR_ANSWER, "EXCH9"}}, {}}, "EXCH9", 18},
      {"defaulted", {IDOK, "", {}, {}}, "EXCH7", 18},
      {"cancelled", {IDCANCEL, "", {}, {}}, "Which exchange?", 6},
  };
  for (const auto& c : cases) {
    char text[64] = "Which exchange?\0EXCH7";
    win->Engine().transmit.Dialog().ClearTransmitDlgEvents();
    DialogAnswerer answers({c.answer}, IDCANCEL, "Tellarc - Transmitting", {nullptr, 120000});
    EXPECT_EQ(1, win->Engine().send.At().AskVariable(text, sizeof text)) << c.name;
    ASSERT_EQ(1u, answers.Used()) << c.name;
    EXPECT_NE(std::string::npos, answers.Texts()[0].find("Which exchange?")) << c.name;
    EXPECT_STREQ(c.result, text) << c.name;
    ASSERT_EQ(2u, win->Engine().transmit.Dialog().TransmitDlgEvents().size()) << c.name;
    EXPECT_EQ(8, win->Engine().transmit.Dialog().TransmitDlgEvents()[0].event) << c.name;
    EXPECT_EQ(c.lastEvent, win->Engine().transmit.Dialog().TransmitDlgEvents()[1].event) << c.name;
    EXPECT_EQ(0u, win->fTrm & TrmModalQuestion) << c.name;
  }
  // The answer is cut to the size given.
  char small[12] = "Name?\0ABCDE";
  DialogAnswerer answers({{IDOK, "", {{IDC_ASKVAR_ANSWER, "0123456789ABC"}}, {}}}, IDCANCEL, "Tellarc - Transmitting",
                         {nullptr, 120000});
  win->Engine().send.At().AskVariable(small, sizeof small);
  EXPECT_STREQ("0123456789A", small) << "at most size - 1 characters";
}

// ------------------------------------------------------------------ sounds

std::vector<std::string> Played;
// Records what is played; "fail.wav" cannot be.
class TRecordedSounds : public ISoundOutput {
 public:
  int PlayFile(const char* path, bool) override {
    Played.push_back(path);
    return strcmp(path, "fail.wav") != 0;
  }
  void Beep(UINT) override { Played.push_back("<beep>"); }
  void StopSound() override {}
};
TRecordedSounds RecordedSounds;

const char* const SoundKeys[] = {"AppEvents\\Schemes\\Apps\\Tellarc\\QvTrsmError",
                                 "AppEvents\\Schemes\\Apps\\Tellarc\\QvTrsmReady",
                                 "AppEvents\\Schemes\\Apps\\Tellarc\\QvTrsmBrkPt",
                                 "AppEvents\\Schemes\\Apps\\Tellarc\\WarningBeep"};

void SetSound(int event, const char* file) {
  std::string key = std::string(SoundKeys[event]) + "\\.current";
  RegWriteValue(HKEY_CURRENT_USER, key.c_str(), nullptr, file, REG_SZ);
}

// The sounds need no window: the transmission's run on the bench.
class SoundTest : public TransmitEngine {
 protected:
  void SetUp() override {
    TransmitEngine::SetUp();
    // A prefix that ran the program before keeps its events: start clean.
    SHDeleteKeyA(HKEY_CURRENT_USER, "AppEvents\\Schemes\\Apps\\Tellarc");
    for (const char* name : {"QvTrsmError", "QvTrsmReady", "QvTrsmBrkPt"})
      SHDeleteKeyA(HKEY_CURRENT_USER, (std::string("AppEvents\\EventLabels\\") + name).c_str());
    RegisterSoundEvents();
    UseSoundOutput(&RecordedSounds);
    Played.clear();
  }
  void TearDown() override {
    UseSoundOutput(nullptr);
    TransmitEngine::TearDown();
  }
};

TEST_F(SoundTest, RegisteringTwiceKeepsTheChosenSound) {
  char value[300];
  ASSERT_TRUE(RegReadValue(HKEY_CURRENT_USER, SoundKeys[1], nullptr, value, sizeof value));
  EXPECT_STREQ("Transmission Ready", value);
  ASSERT_TRUE(RegReadValue(HKEY_CURRENT_USER, "AppEvents\\EventLabels\\QvTrsmBrkPt", nullptr, value, sizeof value));
  EXPECT_STREQ("Transmission Breakpoint", value);
  EXPECT_EQ(0, GetEventSound(value, "QvTrsmReady"));
  EXPECT_STREQ("", value);
  SetSound(1, "ready.wav");
  RegisterSoundEvents();
  EXPECT_EQ(0, GetEventSound(value, "QvTrsmReady"));
  EXPECT_STREQ("ready.wav", value);
  EXPECT_NE(0, GetEventSound(value, "NoSuchEvent"));
  EXPECT_STREQ("", value);
}

TEST_F(SoundTest, EachEventPlaysItsOwnSoundAndBeepsWithoutOne) {
  SetSound(0, "error.wav");
  SetSound(2, "fail.wav");
  SetSound(3, "warning.wav");
  struct {
    void (*play)();
    std::vector<std::string> heard;
  } cases[] = {
      {PlayTransmitErrorSound, {"error.wav"}},
      {PlayTransmitReadySound, {"<beep>"}},                // none set
      {PlayBreakpointSound, {"fail.wav", "<beep>"}},       // cannot be played
      {[] { PlayWarningBeep(nullptr); }, {"warning.wav"}},  // the system's warning
      {[] { PlayWarningBeep("own.wav"); }, {"own.wav"}},
      {[] { PlaySoundFile(""); }, {"<beep>"}},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    Played.clear();
    cases[i].play();
    EXPECT_EQ(cases[i].heard, Played) << i;
  }
}

TEST_F(SoundTest, TransmissionEventsSoundOnlyWhenSwitchedOn) {
  Connect();
  SetSound(0, "error.wav");
  SetSound(1, "ready.wav");
  SetSound(2, "break.wav");
  std::string path = Write("snd.txt", "BADX;\r\nEXA;\r\n");
  struct {
    int on;
    std::vector<std::string> heard;
  } cases[] = {{0, {}}, {1, {"break.wav", "error.wav", "ready.wav"}}};
  for (const auto& c : cases) {
    Played.clear();
    State().traffic.beepError = c.on;
    Breakpoints().beepReady = c.on;
    Breakpoints().beepBreakpoint = c.on;
    Breakpoints().list.clear();
    TTransmitBreaks::Break b;
    b.file = path;
    b.line = 0;
    Breakpoints().list.push_back(b);
    ASSERT_EQ(1, Driver().TransmitFile(path.c_str(), 1));
    ASSERT_EQ(2, State().transmissionState);
    Driver().Dialog().UpdateTransmitDlg(18, 0, nullptr);
    ASSERT_TRUE(ReadUntil([&] { return State().transmissionState == 0; })) << c.on;
    EXPECT_EQ(c.heard, Played) << c.on;
  }
}

// ------------------------------------------------------------- utilities

TEST(TransmitText, QuotesOnAndOff) {
  struct {
    const char* text;
    const char* unquoted;
    const char* quoted;  // in a 12-byte buffer
  } cases[] = {
      {"", "", "\"\""},
      {"abc", "abc", "\"abc\""},
      {"\"a b\" rest", "a b", "\"a b\" rest"},
      {"\"open only", "open only", "\"open only"},
      {"\"\"", "", "\"\""},
      {"in\"side\"", "in\"side\"", "\"in\"side\"\""},
      {"c:\\long name\\x.txt", "c:\\long name\\x.txt", "\"c:\\long n\""},
      {"\"c:\\long name\\x.txt\"", "c:\\long name\\x.txt", "\"c:\\long na"},
  };
  for (const auto& c : cases) {
    std::string copy = c.text;
    EXPECT_STREQ(c.unquoted, UnquoteString(&copy[0])) << c.text;
    char buffer[12];
    EXPECT_EQ(buffer, QuoteString(c.text, buffer, sizeof buffer));
    EXPECT_STREQ(c.quoted, buffer) << c.text;
  }
  EXPECT_EQ(nullptr, UnquoteString(nullptr));
  EXPECT_EQ(nullptr, DupString(nullptr));
  char* copy = DupString("text");
  EXPECT_STREQ("text", copy);
  delete[] copy;
}

TEST(TransmitText, CommandLinesKeepArgumentsWhole) {
  EXPECT_EQ("prog a", BuildCommandLine("prog", {"a"}));
  // Backslashes count only before a quote: doubled before the closing one.
  EXPECT_EQ("\"C:\\My Tools\\p.exe\" \"a b\" \"x\\\"y\" c:\\dir\\ \"c:\\my dir\\\\\" \"\"",
            BuildCommandLine("C:\\My Tools\\p.exe", {"a b", "x\"y", "c:\\dir\\", "c:\\my dir\\", ""}));
  EXPECT_EQ("p \"a & del *\"", BuildCommandLine("p", {"a & del *"}));
}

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
