// Missed jobs after a schedule is read, under each option and each answer
// of the question, and clock changes: cancelling also the missed and
// pending jobs, ignoring, asking only with waiting jobs, and jobs for ever
// that are moved past now (or, running "immediately", cannot be).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scdfakes.h"

namespace {

// Runs a scheduler against a recording host and a clock fixed at 9:00 on Monday 5 March 2007, so a
// job is overdue simply by the start it is given. The tests add jobs, set an option and the answer
// a question will get, call the scheduler directly, then compare job states, stored options and
// the host's log of calls. A transmission goes through the host's hook, which reports the job
// active and takes the channel. Overdue jobs are dealt with in the first check after a list is
// read, so loops over cases must bring that state back.
class MissedJobs : public ::testing::Test {
 protected:
  MissedJobs() : folder(NewTestFolder("scdmissed")), host(folder), clock(At(2007, 3, 5, 9, 0)), scheduler(host, 0) {
    for (int n = 1; n <= 3; ++n) host.channels[n];
    file = folder + "\\job.cmd";
    WriteText(file, "ZZZZ;\n");
    // Stands in for a channel that accepts the file: it stops being ready and the job is reported
    // active at once. Without this a second job on the same channel would not be held back as
    // pending.
    host.onTransmit = [this](int n, const char* path) {
      host.channels[n].ready = 0;
      scheduler.UpdateJobState(n, path, ScdActive);
    };
  }

  // The start also fills the place of the stop. The job goes to the scheduler's list, so tests
  // keep the pointer only to look at it and do not delete it. By default it is an hourly job of
  // three runs.
  TScdItem* Transmission(const char* name, int channel, const SYSTEMTIME& start, int runs = 3, int unit = UnitHour) {
    TScdItem* job = new TScdItem(ScdTransmit, ScdWaiting, channel, "", start, start, runs, 1, unit, file.c_str(), 0,
                                 name);
    scheduler.AddJob(job);
    return job;
  }
  // One daily sleep on channel 2. forEver is set before the job is added, while tests set it on a
  // transmission afterwards.
  TScdItem* Sleep(const char* name, const SYSTEMTIME& start, const SYSTEMTIME& stop, int forEver = 0) {
    TScdItem* job = new TScdItem(ScdSleep, ScdWaiting, 2, "", start, stop, 1, 1, UnitDay, "", 0, name);
    job->forEver = forEver;
    scheduler.AddJob(job);
    return job;
  }

  TFreshLists lists;
  // Members are built in the order they stand here: the host needs folder and the scheduler needs
  // the host. On the way out the scheduler goes before the host it calls.
  std::string folder, file;
  TRecordingHost host;
  TTestClock clock;
  TScheduler scheduler;
};

// The stored values show what "don't ask again" does. Answer 1 with the box ticked turns Missed
// from 3 into 1, so the next time nothing is asked. Answer 0 without it leaves Missed at 3 and
// only puts 0 in AskMissed. A closed question acts like answer 2 and its tick is not kept: Missed
// stays 3.
struct MissedCase {
  int option;       // Missed
  int answer;       // of the question (option 3); -1 closed
  int dontAsk;
  int asked;
  int transmission;  // the overdue hourly job afterwards
  int sleep;         // the overdue sleep afterwards
  int windowShown;
  int storedMissed, storedAskMissed;
};

TEST_F(MissedJobs, OverdueJobsFollowTheOptionOrTheAnswer) {
  const MissedCase cases[] = {
      {0, -1, 0, 0, ScdCancelled, ScdCancelled, 0, 0, 2},
      {1, -1, 0, 0, ScdActive, ScdFinished, 0, 1, 2},
      {2, -1, 0, 0, ScdMissed, ScdFinished, 0, 2, 2},
      {3, 0, 0, 1, ScdCancelled, ScdCancelled, 0, 3, 0},
      {3, 1, 1, 1, ScdActive, ScdFinished, 0, 1, 1},
      {3, 2, 0, 1, ScdMissed, ScdFinished, 1, 3, 2},
      {3, -1, 1, 1, ScdMissed, ScdFinished, 1, 3, 2},
  };
  for (const MissedCase& c : cases) {
    std::string what = "option " + std::to_string(c.option) + " answer " + std::to_string(c.answer);
    TFreshLists fresh;
    StoreOptions([&](SchedulerOptions& o) { o.Missed = c.option; });
    scheduler.Clear();
    host.calls.clear();
    // Set again for each case, because a case that transmits leaves the channel not ready.
    host.channels[1].ready = 1;
    host.missedAnswer = c.answer;
    host.askDontAsk = c.dontAsk;
    // At 9:00 the hourly job is two hours late and the sleep ended at 6:00, so both are overdue;
    // the job of 11:00 must stay waiting under every option.
    TScdItem* hourly = Transmission("hourly", 1, At(2007, 3, 5, 7, 0));
    TScdItem* sleep = Sleep("nap", At(2007, 3, 4, 22, 0), At(2007, 3, 5, 6, 0));
    TScdItem* future = Transmission("future", 2, At(2007, 3, 5, 11, 0));
    int suspendedMeanwhile = -1, sentMeanwhile = -1;
    // Runs while the question is open. It captures variables of this loop pass by reference, so
    // the hook is taken off before the pass ends.
    host.onAsk = [&] {
      suspendedMeanwhile = scheduler.Suspended();
      scheduler.TimerStep();  // a tick while the question is open
      sentMeanwhile = host.Count("transmit");
    };
    // The overdue jobs are handled only while this flag is up, and Check takes it down.
    ASSERT_TRUE(scheduler.FirstCheck());
    scheduler.Check();
    EXPECT_FALSE(scheduler.FirstCheck());
    EXPECT_EQ(c.asked, host.Count("ask missed 2")) << what;
    EXPECT_EQ(c.transmission, hourly->state) << what;
    EXPECT_EQ(c.sleep, sleep->state) << what;
    EXPECT_EQ(ScdWaiting, future->state) << what;
    EXPECT_EQ(c.windowShown, host.Count("show window")) << what;
    if (c.asked) {
      EXPECT_EQ(1, suspendedMeanwhile) << what;
      EXPECT_FALSE(scheduler.Suspended());
      EXPECT_EQ(1, host.Count("post check")) << what;
      EXPECT_EQ(0, sentMeanwhile) << what << ": the tick meanwhile did nothing";
    }
    SchedulerOptions stored;
    LoadSchedulerOptions(stored);
    EXPECT_EQ(c.storedMissed, stored.Missed) << what;
    EXPECT_EQ(c.storedAskMissed, stored.AskMissed) << what;
    scheduler.ReadFile((folder + "\\none.txt").c_str());  // the next case's first check
    host.onAsk = nullptr;
    scheduler.Clear();
  }
}

TEST_F(MissedJobs, OnlyOverdueSleepsAskNothingAndEndInOneCheck) {
  // At 9:00 the first sleep is wholly past, while the second, 8:00 to 10:00, should be in
  // progress. The first check leaves them waiting without a question; the second starts both and
  // stops only the past one.
  TScdItem* sleep = Sleep("nap", At(2007, 3, 4, 22, 0), At(2007, 3, 5, 6, 0));
  TScdItem* running = Sleep("nap2", At(2007, 3, 5, 8, 0), At(2007, 3, 5, 10, 0));
  scheduler.Check();
  EXPECT_EQ(0, host.Count("ask"));
  EXPECT_EQ(ScdWaiting, sleep->state);
  scheduler.Check();
  EXPECT_EQ(ScdFinished, sleep->state);
  EXPECT_EQ(2, host.Count("sleep 2 1")) << "both started";
  EXPECT_EQ(1, host.Count("sleep 2 0")) << "the past one ended at once";
  EXPECT_EQ(ScdActive, running->state);
}

TEST_F(MissedJobs, TransmittingMissedJobsGoesByTheirStarts) {
  StoreOptions([](SchedulerOptions& o) { o.Missed = 1; });
  // The latest start is added first, so neither order of adding nor order in the list alone gives
  // the expected result. One run each, so that a finished job does not go back to waiting.
  TScdItem* later = Transmission("later", 1, At(2007, 3, 5, 8, 0), 1);
  TScdItem* earlier = Transmission("earlier", 1, At(2007, 3, 5, 7, 0), 1);
  TScdItem* same = Transmission("same", 1, At(2007, 3, 5, 7, 0), 1);
  scheduler.Check();
  // Equal starts: the one nearest the list's end, the first added.
  EXPECT_EQ(ScdActive, earlier->state);
  EXPECT_EQ(ScdPending, same->state);
  EXPECT_EQ(ScdPending, later->state);
  // The marks used while choosing must be cleared on every job once the handling is over.
  for (TScdItem* j = scheduler.First(); j; j = j->next) EXPECT_EQ(0, j->confirmMark);
  host.channels[1].ready = 1;
  // All three jobs share the channel and the file, so the report has to find the active one. The
  // freed channel then goes to the other job of 7:00 before the one of 8:00.
  scheduler.UpdateJobState(1, file.c_str(), ScdFinished);
  scheduler.ResumePending(1);
  EXPECT_EQ(ScdFinished, earlier->state);
  EXPECT_EQ(ScdActive, same->state);
  EXPECT_EQ(ScdPending, later->state);
}

TEST_F(MissedJobs, AJobForEverIsMovedPastNowAndCountsTheSkippedRuns) {
  StoreOptions([](SchedulerOptions& o) { o.Missed = 3; });
  host.missedAnswer = 0;
  // three days and two hours overdue, daily
  TScdItem* daily = Transmission("daily", 1, At(2007, 3, 2, 7, 0), 1, UnitDay);
  daily->forEver = 1;
  // The starts of 2, 3, 4 and 5 March at 7:00 have passed, which makes four skipped runs: 5 + 4 =
  // 9, and the next start is 6 March. Answer 0 cancels an ordinary job, but one for ever is only
  // moved on.
  daily->runsDone = 5;
  TScdItem* sleep = Sleep("nightly", At(2007, 3, 2, 7, 0), At(2007, 3, 2, 8, 0), 1);
  scheduler.Check();
  EXPECT_EQ(1, host.Count("ask missed"));
  EXPECT_EQ(ScdWaiting, daily->state);
  EXPECT_EQ("2007-03-06 07:00", Stamp(daily->nextStart));
  EXPECT_EQ(9, daily->runsDone);
  EXPECT_EQ(ScdWaiting, sleep->state);
  EXPECT_EQ("2007-03-06 07:00", Stamp(sleep->nextStart));
  // Start and stop move by the same four days, so the sleep keeps its hour.
  EXPECT_EQ("2007-03-06 08:00", Stamp(sleep->nextStop));
}

TEST_F(MissedJobs, AJobForEverThatRunsImmediatelyStillEndsTheHandling) {
  struct Case {
    int option, transmission, sleep;
  } cases[] = {{0, ScdCancelled, ScdCancelled}, {2, ScdMissed, ScdFinished}, {1, ScdActive, ScdFinished}};
  for (const Case& c : cases) {
    StoreOptions([&](SchedulerOptions& o) { o.Missed = c.option; });
    host.channels[1].ready = 1;
    TScdItem* burst = Transmission("burst", 1, At(2007, 3, 5, 7, 0), 1, UnitImmediately);
    burst->forEver = 1;
    // With no interval, adding a period does not advance the start, so the job cannot be moved
    // past 9:00. The handling must still come to an end and treat it like a job with a limited
    // number of runs.
    burst->interval = 0;
    TScdItem* sleep = Sleep("still", At(2007, 3, 5, 7, 0), At(2007, 3, 5, 8, 0), 1);
    sleep->unit = UnitImmediately;
    sleep->interval = 0;
    // Raises the first check flag again for this case; the jobs just added stay in the list.
    scheduler.ReadFile((folder + "\\none.txt").c_str());
    scheduler.Check();
    EXPECT_EQ(c.transmission, burst->state) << c.option;
    EXPECT_EQ(c.sleep, sleep->state) << c.option;
    scheduler.Clear();
  }
}

// With Time 2 the question comes only if a job is waiting: the case without one asks nothing and
// leaves the missed and pending jobs alone. Answer 0 with "don't ask again" stores 0 in Time;
// without it Time stays 2 and only AskTime becomes 0. Closing counts as ignoring, and its tick is
// not kept.
struct ClockCase {
  int time;     // option Time
  int answer;   // -1 closed
  int dontAsk;
  int waiting;  // a waiting job is there
  int asked;
  int cancelled;
  int storedTime, storedAskTime;
};

TEST_F(MissedJobs, AClockChangeCancelsIgnoresOrAsks) {
  const ClockCase cases[] = {
      {0, -1, 0, 1, 0, 1, 0, 1}, {1, -1, 0, 1, 0, 0, 1, 1}, {2, -1, 0, 0, 0, 0, 2, 1}, {2, 0, 0, 1, 1, 1, 2, 0},
      {2, 0, 1, 1, 1, 1, 0, 0},  {2, 1, 0, 1, 1, 0, 2, 1},  {2, -1, 1, 1, 1, 0, 2, 1},
  };
  for (const ClockCase& c : cases) {
    std::string what = "time " + std::to_string(c.time) + " answer " + std::to_string(c.answer);
    TFreshLists fresh;
    StoreOptions([&](SchedulerOptions& o) {
      o.Time = c.time;
      // Starts at 1 so that an answer of 0 shows up as a change.
      o.AskTime = 1;
    });
    scheduler.Clear();
    host.calls.clear();
    host.clockAnswer = c.answer;
    host.askDontAsk = c.dontAsk;
    TScdItem* missed = Transmission("missed", 1, At(2007, 3, 5, 7, 0));
    // The states are set by hand, since no check runs here to bring them about.
    missed->state = ScdMissed;
    TScdItem* pending = Transmission("pending", 1, At(2007, 3, 5, 7, 0));
    pending->state = ScdPending;
    TScdItem* finished = Transmission("finished", 1, At(2007, 3, 5, 7, 0));
    finished->state = ScdFinished;
    TScdItem* waiting = nullptr;
    if (c.waiting) waiting = Transmission("waiting", 2, At(2007, 3, 6, 7, 0));
    scheduler.ClockAdjusted();
    EXPECT_EQ(c.asked, host.Count("ask clock 1")) << what;
    if (c.cancelled) {
      EXPECT_EQ(ScdCancelled, missed->state) << what;
      EXPECT_EQ(ScdCancelled, pending->state) << what;
      if (waiting) EXPECT_EQ(ScdCancelled, waiting->state) << what;
    } else {
      EXPECT_EQ(ScdMissed, missed->state) << what;
      EXPECT_EQ(ScdPending, pending->state) << what;
      if (waiting) EXPECT_EQ(ScdWaiting, waiting->state) << what;
    }
    EXPECT_EQ(ScdFinished, finished->state) << what;
    if (c.asked) {
      EXPECT_EQ(1, host.Count("front")) << what;
      EXPECT_EQ(1, host.Count("post check")) << what;
    }
    SchedulerOptions stored;
    LoadSchedulerOptions(stored);
    EXPECT_EQ(c.storedTime, stored.Time) << what;
    EXPECT_EQ(c.storedAskTime, stored.AskTime) << what;
  }
}

TEST_F(MissedJobs, AJobOpenInItsDialogIsStartedOnceTheDialogHasClosed) {
  TScdItem* edited = Transmission("edited", 1, At(2007, 3, 5, 8, 0));
  edited->editing = 1;
  // Called directly, without a check or a question. The open dialog holds the job back as pending
  // instead of losing it, and each later ResumePending looks at the editing mark again.
  scheduler.TransmitMissed(At(2007, 3, 5, 9, 0));
  EXPECT_EQ(ScdPending, edited->state);
  EXPECT_EQ(0, host.Count("transmit"));
  scheduler.ResumePending(1);
  EXPECT_EQ(0, host.Count("transmit")) << "not while the dialog is open";
  edited->editing = 0;
  scheduler.ResumePending(1);
  EXPECT_EQ(ScdActive, edited->state);
  EXPECT_EQ(1, host.Count("transmit"));
}

}  // namespace
