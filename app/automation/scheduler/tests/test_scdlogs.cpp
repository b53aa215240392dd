// Job logs: the log file's name, the header of a first and a later run,
// the state blocks every open log receives, the fan-out of channel lines
// to all open logs, the two log options, the low-disk warning, a log that
// cannot be made, and jobs removed while their log or slot is held.
#include <gtest/gtest.h>

#include <string>

#include "scdfakes.h"

namespace {

// As in the fixture for files, the scheduler comes last so that it is destroyed before the host.
// The logs go to the test's own folder, and the fixed clock gives the date in their names.
class ScdLogs : public ::testing::Test {
 protected:
  ScdLogs() : folder(NewTestFolder("scdlogs")), host(folder), clock(At(2007, 3, 5, 9, 0)), scheduler(host, 0) {}

  // Three hourly runs with logging on, so that a run's header has repeat and interval lines. The
  // scheduler owns the job: the pointer is good until RemoveJob or Clear.
  TScdItem* Logging(const char* name, int channel) {
    TScdItem* job = new TScdItem(ScdTransmit, ScdWaiting, "c:\\cmd\\a.cmd", channel, 1, name);
    job->runCount = 3;
    job->unit = UnitHour;
    job->interval = 1;
    scheduler.AddJob(job);
    return job;
  }
  // A log that was never made reads as an empty string, which is how the tests below check that
  // there is none.
  std::string Log(const char* name, const char* date = "20070305") {
    return ReadFileBytes(folder + "\\ScheduledLog_" + name + "_" + date + ".log");
  }
  static int Occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

  TFreshLists lists;
  std::string folder;
  TRecordingHost host;
  TTestClock clock;
  TScheduler scheduler;
};

// Slash and dot in the job name become blanks, so the name can neither point into another folder
// nor look like an extension.
TEST(ScdLogName, TheNamePartIsMadeAValidFileName) {
  char path[MAX_PATH];
  MakeScheduledLogPath(path, "c:\\logs\\", "night/run.v2", At(2007, 3, 5, 9, 0));
  std::string p = path;
  EXPECT_EQ(0u, p.find("c:\\logs\\ScheduledLog_night run v2_20070305.log")) << p;
  // A name too long for a path gives way; date and extension stay.
  MakeScheduledLogPath(path, "c:\\logs\\", std::string(2000, 'x').c_str(), At(2007, 3, 5, 9, 0));
  p = path;
  // MAX_PATH includes the closing zero, so the text itself must be shorter. The name is what gets
  // cut; the 13 characters of date and extension must still end the path.
  EXPECT_LT(p.size(), (size_t)MAX_PATH);
  EXPECT_EQ(p.size() - strlen("_20070305.log"), p.rfind("_20070305.log")) << p;
}

// Waiting closes the log and detaches the job, and the next run opens the same file and adds to
// it. Name, file and channel stand there once, while date, repeat and interval come with each run.
// The repeat number is the runs done plus one: 0 done gives 1(3), 1 done gives 2(3).
TEST_F(ScdLogs, AFirstRunWritesTheJobLinesALaterRunDoesNot) {
  TScdItem* job = Logging("nightly", 3);
  scheduler.SetJobState(job, ScdActive);
  ASSERT_TRUE(job->LogOpen());
  scheduler.Broadcast("first line\n");
  job->runsDone = 1;
  scheduler.SetJobState(job, ScdWaiting);
  EXPECT_FALSE(job->LogOpen());
  EXPECT_FALSE(scheduler.IsAttached(job));
  scheduler.SetJobState(job, ScdActive);
  scheduler.SetJobState(job, ScdFinished);
  std::string log = Log("nightly");
  EXPECT_EQ(1, Occurrences(log, "## NAME:     nightly\r\n")) << log;
  EXPECT_EQ(1, Occurrences(log, "## FILE:     c:\\cmd\\a.cmd\r\n"));
  EXPECT_EQ(1, Occurrences(log, "## CHANNEL:  #3 \r\n")) << "a job of an open channel window: number and one blank";
  EXPECT_EQ(2, Occurrences(log, "## DATE:     "));
  EXPECT_EQ(1, Occurrences(log, "## REPEAT:   1(3)\r\n"));
  EXPECT_EQ(1, Occurrences(log, "## REPEAT:   2(3)\r\n"));
  EXPECT_EQ(2, Occurrences(log, "## INTERVAL: hour\r\n"));
  EXPECT_EQ(1, Occurrences(log, "first line\r\n"));
  EXPECT_EQ(1, Occurrences(log, "## TRANSMISSION FINISHED  "));
  // 69 dashes and the line end make the 71 characters.
  EXPECT_EQ(std::string(69, '-') + "\r\n", log.substr(0, 71));
}

// Broadcast is given no channel, so a line reaches all logs that are open. A state block goes out
// before the job's own log is closed, which is why B's log still has its STOPPED. Active after
// paused writes RESUMED and not a new header.
TEST_F(ScdLogs, EveryOpenLogTakesBothChannelsAndBothJobsBlocks) {
  TScdItem* a = Logging("jobA", 1);
  TScdItem* b = Logging("jobB", 2);
  scheduler.SetJobState(a, ScdActive);
  scheduler.SetJobState(b, ScdActive);
  scheduler.Broadcast("NODE A: from channel 1\n");
  scheduler.Broadcast("from channel 2\n");
  scheduler.SetJobState(a, ScdPaused);
  scheduler.SetJobState(a, ScdActive);
  scheduler.SetJobState(b, ScdStopped);
  scheduler.SetJobState(a, ScdFinished);
  std::string logA = Log("jobA"), logB = Log("jobB");
  for (const std::string* log : {&logA, &logB}) {
    EXPECT_EQ(1, Occurrences(*log, "NODE A: from channel 1\r\n")) << *log;
    EXPECT_EQ(1, Occurrences(*log, "from channel 2\r\n")) << *log;
    EXPECT_EQ(1, Occurrences(*log, "## TRANSMISSION PAUSED ")) << *log;
    EXPECT_EQ(0, Occurrences(*log, "## TRANSMISSION PAUSED  ")) << "one blank before the date";
    EXPECT_EQ(1, Occurrences(*log, "## TRANSMISSION RESUMED  ")) << *log;
    EXPECT_EQ(1, Occurrences(*log, "## TRANSMISSION STOPPED  ")) << *log;
  }
  // A's finish comes after B's log was closed.
  EXPECT_EQ(1, Occurrences(logA, "## TRANSMISSION FINISHED  "));
  EXPECT_EQ(0, Occurrences(logB, "## TRANSMISSION FINISHED  "));
}

TEST_F(ScdLogs, AJobThatIsNotAttachedGetsNoBlockOfItsOwn) {
  TScdItem* job = Logging("quiet", 1);
  scheduler.SetJobState(job, ScdPending);
  scheduler.SetJobState(job, ScdMissed);
  EXPECT_EQ("", Log("quiet"));
}

// With log option 1 the second day starts a new file; with 0 the run of the 6th goes on in the
// file of the 5th. A run's header goes to its own log only: both jobs are active together, yet
// each split file has one date line.
TEST_F(ScdLogs, SplitLogsFollowTheRunsDateASingleLogStays) {
  TScdItem* split = Logging("split", 1);
  split->logOption = 1;
  TScdItem* single = Logging("single", 2);
  for (int day = 5; day <= 6; ++day) {
    clock.Set(At(2007, 3, day, 9, 0));
    scheduler.SetJobState(split, ScdActive);
    scheduler.SetJobState(single, ScdActive);
    ++split->runsDone;
    ++single->runsDone;
    scheduler.SetJobState(split, ScdWaiting);
    scheduler.SetJobState(single, ScdWaiting);
  }
  EXPECT_EQ(1, Occurrences(Log("split", "20070305"), "## DATE:"));
  EXPECT_EQ(1, Occurrences(Log("split", "20070306"), "## DATE:"));
  EXPECT_EQ(2, Occurrences(Log("single", "20070305"), "## DATE:"));
  EXPECT_EQ("", Log("single", "20070306"));
}

// Waiting closes the log, so the two activations are two openings and give two warnings. Exactly
// 1000000 bytes is enough, and -1 does not count as little space.
TEST_F(ScdLogs, LowDiskSpaceWarnsAtEveryOpeningBelowAMillionBytes) {
  struct Case {
    long long free;
    int warnings;
  } cases[] = {{999999, 2}, {1000000, 0}, {-1, 0}};
  for (const Case& c : cases) {
    // The calls are counted per case, so those of the case before have to go.
    host.calls.clear();
    host.freeBytes = c.free;
    TScdItem* job = Logging(("disk" + std::to_string(c.free)).c_str(), 1);
    scheduler.SetJobState(job, ScdActive);
    scheduler.SetJobState(job, ScdWaiting);
    scheduler.SetJobState(job, ScdActive);
    EXPECT_EQ(c.warnings, host.Count("low disk")) << c.free;
    EXPECT_TRUE(job->LogOpen()) << "logging goes on";
  }
}

TEST_F(ScdLogs, ALogThatCannotBeMadeIsReportedAndTheJobRunsWithout) {
  host.dir = folder + "\\missing\\";
  TScdItem* job = Logging("lost", 1);
  scheduler.SetJobState(job, ScdActive);
  EXPECT_EQ(ScdActive, job->state);
  EXPECT_FALSE(job->LogOpen());
  // ASSERT, because the next line takes the last call and there must be one.
  ASSERT_EQ(1, host.Count("error "));
  EXPECT_NE(std::string::npos, host.calls.back().find("ScheduledLog_lost_20070305.log"));
  scheduler.Broadcast("dropped\n");
  // Lines and the final state also have to pass without an open log.
  scheduler.SetJobState(job, ScdFinished);
}

TEST_F(ScdLogs, RemovingAHeldJobLeavesNoSlotOrLogBehind) {
  // Naming the entry is enough to give the host this channel.
  host.channels[1];
  host.channels[2];
  scheduler.Check();  // the first check handles missed jobs only
  WriteText(folder + "\\a.cmd", "ZZZZ;\n");
  TScdItem* paused = Logging("paused", 1);
  lstrcpyA(paused->commandFile, (folder + "\\a.cmd").c_str());
  // Due at the clock's present time, so the next check starts it.
  paused->nextStart = TestTime();
  // Started by the check, reported running and then paused by the channel.
  scheduler.Check();
  ASSERT_EQ(paused, scheduler.RunningJob(1));
  scheduler.UpdateJobState(1, paused->commandFile, ScdActive);
  scheduler.UpdateJobState(1, paused->commandFile, ScdPaused);
  ASSERT_EQ(ScdPaused, paused->state);
  ASSERT_TRUE(scheduler.IsAttached(paused));
  // RemoveJob also sets the caller's pointer to null. The job has to leave its channel slot and
  // the list of open logs before it is deleted, or the broadcast below would write through a
  // deleted job.
  scheduler.RemoveJob(paused);
  EXPECT_EQ(nullptr, paused);
  EXPECT_EQ(nullptr, scheduler.RunningJob(1));
  scheduler.Broadcast("after the removal\n");

  TScdItem* other = Logging("other", 2);
  scheduler.SetJobState(other, ScdActive);
  // The same for a job that is still active when the whole list goes; its pointer must not be used
  // after this.
  scheduler.Clear();
  scheduler.Broadcast("after the clear\n");
  EXPECT_EQ(0, scheduler.Count());
  // A report of the channel's transmission now is the operator's own.
  scheduler.UpdateJobState(1, (folder + "\\a.cmd").c_str(), ScdStopped);
}

}  // namespace
