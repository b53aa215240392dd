// The scheduler in a hidden frame of the program with a channel window to
// the exchange emulator: a client's job due at 10:00 starts at the first
// check in its minute and its file reaches the exchange, hourly three
// times; a second job on the busy channel follows by itself; "immediately"
// runs back to back; a missing file cancels; a clock change cancels by the
// option. The checks come as the frame's timer messages, the clock change
// as WM_TIMECHANGE; the scheduler reads the test's clock.
#include <gtest/gtest.h>

#include <shlobj.h>

#include "apprec.h"
#include "framescheduler.h"
#include "msgdlg.h"
#include "pxtest_answer.h"
#include "roadlink.h"
#include "scdfakes.h"
#include "scdwin.h"

namespace {

class ScdChannels : public TEmulatorChannelTest {
 protected:
  static void SetUpTestSuite() {
    // The window classes of the job sheet's pages, as the program's start
    // registers them.
    InitUiKit(UIKIT_SPINBUTTON);
    StartEmulator();
    for (const char* verb : {"EXA", "EXB"}) Emulator->AddCommand(verb, {"EXECUTED"}, false);
  }
  static void TearDownTestSuite() { StopEmulator(); }

  void SetUp() override {
    TestTime() = At(2007, 3, 5, 9, 0);
    SetScdClock(TestClock);
    scheduleDir = NewTestFolder("scdfiles");
    parts = TestParts().Parts();
    parts.scheduler = &scheduler;
    StartBench("scdchn", "scdrun", "sched", &parts, [this](TQuiskWin* made) {
      scheduler.Bind(made);
      SetDirSetting(scheduleDir.c_str(), 9);
    });
    ASSERT_TRUE(scheduler.Jobs());
    Connect(link);
    Tick();  // the first check handles missed jobs only
    ASSERT_FALSE(scheduler.Jobs()->FirstCheck());
  }
  void TearDown() override {
    scheduler.DestroyJobList();
    win->SetTargetLink(nullptr);
    StopBench();
    SetScdClock(nullptr);
  }

  // The frame's timer of the periodic check.
  void Tick() {
    PostMessageA(frame->Handle(), WM_TIMER, TQuiskWin::TimerLong, 0);
    PumpPending();
  }
  void TickAt(const SYSTEMTIME& t) {
    TestTime() = t;
    Tick();
  }
  TScdItem* AddJob(const char* file, const SYSTEMTIME& start, int runs, int unit) {
    // As the automation and DDE clients reach it: through the entry the
    // program gives their server.
    TScheduledTransmissions& entry = scheduler;
    EXPECT_EQ(1, entry.AddScheduledTransmission(file, win->Number(), start, runs, 1, unit));
    return scheduler.Jobs()->First();
  }
  std::string Cmd(const char* name, const char* text) { return WriteBenchFile(folder, name, text); }
  std::vector<std::string> Sent() { return Commands(LastClient()); }

  TFrameScheduler scheduler;
  TFrameParts parts;
  TSocketLink link;
  std::string scheduleDir;
};

TEST_F(ScdChannels, AClientsHourlyJobReachesTheExchangeThreeTimes) {
  std::string file = Cmd("hourly.cmd", "EXA;\r\n");
  TScdItem* job = AddJob(file.c_str(), At(2007, 3, 5, 10, 0), 3, UnitHour);
  TickAt(At(2007, 3, 5, 9, 59, 59));
  EXPECT_EQ(ScdWaiting, job->state);
  EXPECT_TRUE(Sent().empty());
  for (int hour = 10; hour <= 12; ++hour) {
    TickAt(At(2007, 3, 5, hour, 0, 0));
    // The tick starts the run; a quick exchange may end it within the tick.
    ASSERT_TRUE(job->state == ScdActive || job->runsDone == hour - 9)
        << hour << " state " << job->state << " done " << job->runsDone;
    if (job->state == ScdActive) EXPECT_STREQ("Locked by Scheduler", win->Locks().message);
    ASSERT_TRUE(ReadUntil([&] { return job->state != ScdActive && job->runsDone == hour - 9 && win->promptState == 2; }))
        << hour << " sent " << testing::PrintToString(Sent()) << " transmission " << win->TransmissionState()
        << " prompt " << win->promptState << " pane " << testing::PrintToString(PaneLines(win));
    EXPECT_EQ(hour - 9, (int)Sent().size());
  }
  EXPECT_EQ(ScdFinished, job->state);
  EXPECT_EQ(3, job->runsDone);
  EXPECT_EQ("2007-03-05 12:00", Stamp(job->stop));
  EXPECT_EQ((std::vector<std::string>{"EXA;", "EXA;", "EXA;"}), Sent());
  TickAt(At(2007, 3, 5, 13, 0));
  EXPECT_EQ(3u, Sent().size());
}

TEST_F(ScdChannels, AJobOnTheBusyChannelFollowsWhenTheOtherEnds) {
  std::string second = Cmd("b.cmd", "EXB;\r\n");
  std::string first = Cmd("a.cmd", "EXA;\r\n");
  TScdItem* waiting = AddJob(second.c_str(), At(2007, 3, 5, 10, 0), 1, UnitHour);
  TScdItem* running = AddJob(first.c_str(), At(2007, 3, 5, 10, 0), 1, UnitHour);
  TickAt(At(2007, 3, 5, 10, 0, 5));
  EXPECT_EQ(ScdActive, running->state);
  EXPECT_EQ(ScdPending, waiting->state);
  // No check meanwhile: the end of the first transmission hands over.
  ASSERT_TRUE(ReadUntil([&] { return waiting->state == ScdFinished && win->promptState == 2; }))
      << ScdStateWord(waiting->state);
  EXPECT_EQ(ScdFinished, running->state);
  EXPECT_EQ((std::vector<std::string>{"EXA;", "EXB;"}), Sent());
}

TEST_F(ScdChannels, ImmediatelyRunsBackToBack) {
  std::string file = Cmd("burst.cmd", "EXA;\r\n");
  TScdItem* job = AddJob(file.c_str(), At(2007, 3, 5, 9, 0), 3, UnitImmediately);
  Tick();
  ASSERT_TRUE(ReadUntil([&] { return job->state == ScdFinished && win->promptState == 2; }))
      << ScdStateWord(job->state);
  EXPECT_EQ((std::vector<std::string>{"EXA;", "EXA;", "EXA;"}), Sent());
  EXPECT_EQ(3, job->runsDone);
}

TEST_F(ScdChannels, AMissingFileCancelsAndTheClockChangeCancelsTheRest) {
  TScdItem* missing = AddJob((folder + "\\gone.cmd").c_str(), At(2007, 3, 5, 9, 0), 1, UnitHour);
  std::string file = Cmd("later.cmd", "EXA;\r\n");
  TScdItem* later = AddJob(file.c_str(), At(2007, 3, 5, 11, 0), 1, UnitHour);
  Tick();
  EXPECT_EQ(ScdCancelled, missing->state);
  EXPECT_EQ(ScdWaiting, later->state);
  SchedulerOptions options;
  LoadSchedulerOptions(options);
  options.Time = 0;
  SaveSchedulerOptions(options);
  PostMessageA(frame->Handle(), WM_TIMECHANGE, 0, 0);
  PumpPending();
  PumpPending();
  EXPECT_EQ(ScdCancelled, later->state);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(ScdChannels, TheFramesCommandOpensTheWindowThatFollowsTheJobs) {
  SendMessageA(frame->Handle(), WM_COMMAND, 1446, 0);
  TScdWin* shown = scheduler.SchedulerWindow();
  ASSERT_NE(nullptr, shown);
  EXPECT_EQ(shown, scheduler.Jobs()->Rows());
  std::string file = Cmd("shown.cmd", "EXA;\r\n");
  TScdItem* job = AddJob(file.c_str(), At(2007, 3, 5, 10, 0), 1, UnitHour);
  ASSERT_EQ(job, shown->List()->JobAt(0)) << "a client's job shows at once";
  char cell[64];
  shown->CellText(*job, 3, cell, sizeof cell);
  EXPECT_EQ("#" + std::to_string(win->Number()) + " ", std::string(cell).substr(0, 3));
  SendMessageA(frame->Handle(), WM_COMMAND, 1446, 0);
  EXPECT_EQ(shown, scheduler.SchedulerWindow()) << "the command again brings the same window up";
  SendMessageA(shown->Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(nullptr, scheduler.SchedulerWindow());
  EXPECT_EQ(nullptr, scheduler.Jobs()->Rows()) << "the jobs run on without the window";
}

}  // namespace

namespace {

// The program's scheduler part of the frame, as the frame meets it at its
// end and at its start.
class ScdFramePart : public ScdChannels {};

// The frame's end asks while jobs are open; No keeps the frame.
TEST_F(ScdFramePart, TheEndAsksWhileJobsAreOpen) {
  std::string file = Cmd("later.cmd", "EXA;\r\n");
  AddJob(file.c_str(), At(2007, 3, 5, 10, 0), 1, UnitHour);
  ASSERT_TRUE(scheduler.Jobs()->HasOpenJobs());
  ShowWindow(frame->Handle(), SW_SHOWNA);
  {
    DialogAnswerer answers({{IDNO, "", {}, {}}}, IDCANCEL, "Exit Tellarc", {nullptr, 120000});
    EXPECT_EQ(0, frame->QueryEnd(1)) << "No keeps the frame";
    ASSERT_EQ(1u, answers.Used());
    EXPECT_NE(std::string::npos, answers.Texts()[0].find("Scheduled jobs will not be executed while Tellarc is down"));
  }
  ShowWindow(frame->Handle(), SW_HIDE);
}

// A desktop saved while the scheduler window is open keeps the window's
// placement as it is then.
TEST_F(ScdFramePart, ADesktopSaveKeepsTheOpenWindowsPlacement) {
  ASSERT_EQ(1, scheduler.ShowWindow());
  TScdWin* window = scheduler.SchedulerWindow();
  ASSERT_NE(nullptr, window);
  ShowWindow(window->Handle(), SW_SHOWNORMAL);
  MoveWindow(window->Handle(), 17, 23, 401, 203, TRUE);
  MdiPlacement now;
  window->GetPlacement(&now);
  frame->SaveDesktopState();
  SchedulerOptions stored;
  LoadSchedulerOptions(stored);
  EXPECT_EQ(now.rect.left, stored.window.left);
  EXPECT_EQ(now.rect.top, stored.window.top);
  EXPECT_EQ(now.rect.right, stored.window.right);
  EXPECT_EQ(now.rect.bottom, stored.window.bottom);
  EXPECT_EQ(now.state, stored.windowState);
  EXPECT_EQ(17, stored.window.left);
}

// The frame's restore opens the scheduler window when it was open at the
// end and the option says so, and not when it was closed.
TEST_F(ScdFramePart, TheRestoreOpensTheWindowAsItWasLeft) {
  SchedulerOptions options;
  LoadSchedulerOptions(options);
  options.Show = 1;
  SaveSchedulerOptions(options);
  for (int wasOpen : {0, 1}) {
    SCOPED_TRACE(wasOpen);
    if (TScdWin* open = scheduler.SchedulerWindow()) open->Destroy();
    ASSERT_EQ(nullptr, scheduler.SchedulerWindow());
    DesktopOptions desktop;
    desktop.Load();
    desktop.ScdWin = wasOpen;
    desktop.Save();
    frame->RestoreSession(0, 0, 0);
    EXPECT_EQ(wasOpen != 0, scheduler.SchedulerWindow() != nullptr);
  }
}

// A command file dropped on the scheduler window becomes a new job of the
// active channel once its sheet is confirmed; Cancel adds none.
TEST_F(ScdFramePart, AFileDroppedOnTheWindowBecomesAJobOfTheActiveChannel) {
  std::string file = Cmd("dropped.cmd", "EXA;\r\n");
  ASSERT_EQ(1, scheduler.ShowWindow());
  TScdWin* window = scheduler.SchedulerWindow();
  ASSERT_NE(nullptr, window);
  ShowWindow(window->Handle(), SW_SHOWNORMAL);
  MoveWindow(window->Handle(), 10, 10, 300, 200, TRUE);
  BringWindowToTop(window->Handle());
  // The drop's point lies in the frame's client area, on the window.
  POINT on = {150, 100};
  MapWindowPoints(frame->ClientHandle(), frame->Handle(), &on, 1);
  auto dropOf = [&] {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + file.size() + 2);
    DROPFILES* drop = (DROPFILES*)GlobalLock(memory);
    drop->pFiles = sizeof(DROPFILES);
    drop->pt = on;
    memcpy((char*)drop + sizeof(DROPFILES), file.c_str(), file.size());
    GlobalUnlock(memory);
    return (HDROP)memory;
  };
  for (int answer : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(answer);
    HDROP drop = dropOf();
    {
      DialogAnswerer answers({{answer, "", {}, {}}}, IDCANCEL, "", {nullptr, 120000});
      EXPECT_EQ(1, frame->DropFiles(drop));
      ASSERT_EQ(1u, answers.Used());
      EXPECT_EQ("Tellarc - Add job to scheduler", answers.SeenBoxes()[0].caption) << "the job's sheet";
    }
    GlobalFree(drop);
    EXPECT_EQ(answer == IDOK ? 1 : 0, scheduler.Jobs()->Count());
  }
  TScdItem* job = scheduler.Jobs()->First();
  ASSERT_NE(nullptr, job);
  EXPECT_EQ(0, lstrcmpiA(file.c_str(), job->commandFile)) << job->commandFile;
  EXPECT_EQ(win->Number(), job->channel);
  EXPECT_EQ(nullptr, frame->FindCmdFileWin(file.c_str())) << "scheduled, not opened";
}

}  // namespace
