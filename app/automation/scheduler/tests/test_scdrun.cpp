// Running jobs against channels that report like the channel windows do:
// due starts to the minute, repeats, busy channels and pending jobs,
// back-to-back runs, missing files and channels, transmissions started by
// hand, the history options, sleeps on all channels and removed channels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scdfakes.h"

namespace {

class ScdRun : public ::testing::Test {
 protected:
  ScdRun() : folder(NewTestFolder("scdrun")), host(folder), clock(At(2007, 3, 5, 9, 0)), scheduler(host, 0) {
    for (int n = 1; n <= 3; ++n) host.channels[n].name = "chan" + std::to_string(n);
    file = folder + "\\job.cmd";
    WriteText(file, "ZZZZ;\n");
    // A channel takes a file: it is busy and reports the start.
    host.onTransmit = [this](int n, const char* path) {
      host.channels[n].ready = 0;
      running[n] = path;
      scheduler.UpdateJobState(n, path, ScdActive);
    };
    scheduler.Check();  // the first check is the missed jobs' only
  }

  // The channel's transmission ends with this report; on the channel's
  // command 241 the next pending job gets its turn.
  void End(int n, int report = ScdFinished) {
    host.channels[n].ready = 1;
    std::string path = running[n];
    size_t posted = host.Count("241 " + std::to_string(n));
    scheduler.UpdateJobState(n, path.c_str(), report);
    if ((size_t)host.Count("241 " + std::to_string(n)) > posted) scheduler.ResumePending(n);
  }
  TScdItem* Job(const char* name, int channel, const SYSTEMTIME& start, int runs = 1, int every = 1,
                int unit = UnitHour) {
    TScdItem* job = new TScdItem(ScdTransmit, ScdWaiting, channel, "", start, start, runs, every, unit, file.c_str(),
                                 0, name);
    scheduler.AddJob(job);
    return job;
  }
  void CheckAt(const SYSTEMTIME& t) {
    clock.Set(t);
    scheduler.Check();
  }

  TFreshLists lists;
  std::string folder, file;
  TRecordingHost host;
  TTestClock clock;
  TScheduler scheduler;
  std::map<int, std::string> running;
};

TEST_F(ScdRun, AJobStartsAtTheFirstCheckInItsMinuteOrLater) {
  TScdItem* job = Job("ten", 1, At(2007, 3, 5, 10, 0));
  TScdItem* late = Job("late", 2, At(2007, 3, 5, 10, 0));
  CheckAt(At(2007, 3, 5, 9, 59, 59));
  EXPECT_EQ(ScdWaiting, job->state);
  EXPECT_EQ(0, host.Count("transmit"));
  clock.Set(At(2007, 3, 5, 10, 0, 0));
  host.channels[2].ready = 0;  // the other channel only later
  scheduler.Check();
  EXPECT_EQ(ScdActive, job->state);
  EXPECT_EQ(1, host.Count("transmit 1 " + file));
  EXPECT_EQ(1, host.Count("connect 1"));
  EXPECT_EQ(ScdPending, late->state);
  host.channels[2].ready = 1;
  CheckAt(At(2007, 3, 5, 10, 59));
  EXPECT_EQ(ScdActive, late->state);
}

TEST_F(ScdRun, AnHourlyJobRunsThreeTimesAndEndsFinished) {
  TScdItem* job = Job("hourly", 1, At(2007, 3, 5, 10, 0), 3, 1, UnitHour);
  std::vector<std::string> starts;
  for (int hour = 10; hour <= 13; ++hour) {
    CheckAt(At(2007, 3, 5, hour, 0, 5));
    if (job->state == ScdActive) {
      starts.push_back(Stamp(TestTime()));
      End(1);
    }
    if (hour < 12) {
      EXPECT_EQ(ScdWaiting, job->state);
      EXPECT_EQ(Stamp(At(2007, 3, 5, hour + 1, 0)), Stamp(job->nextStart));
    }
  }
  EXPECT_EQ((std::vector<std::string>{"2007-03-05 10:00", "2007-03-05 11:00", "2007-03-05 12:00"}), starts);
  EXPECT_EQ(ScdFinished, job->state);
  EXPECT_EQ(3, job->runsDone);
  EXPECT_EQ("2007-03-05 12:00", Stamp(job->stop));
}

TEST_F(ScdRun, PendingJobsFollowWhenTheChannelsTransmissionEnds) {
  scheduler.UpdateJobState(1, "c:\\by hand.cmd", ScdActive);  // the operator's own
  running[1] = "c:\\by hand.cmd";
  host.channels[1].ready = 0;
  TScdItem* second = Job("second", 1, At(2007, 3, 5, 9, 30));
  TScdItem* first = Job("first", 1, At(2007, 3, 5, 9, 10));
  CheckAt(At(2007, 3, 5, 9, 45));
  EXPECT_EQ(ScdPending, first->state);
  EXPECT_EQ(ScdPending, second->state);
  EXPECT_EQ(0, first->runsDone) << "nothing is counted while pending";
  End(1);
  EXPECT_EQ(ScdActive, first->state) << "the earlier start goes first, without waiting for a check";
  EXPECT_EQ(ScdPending, second->state);
  End(1);
  EXPECT_EQ(ScdFinished, first->state);
  EXPECT_EQ(ScdActive, second->state);
}

TEST_F(ScdRun, ImmediatelyRunsBackToBackUnderOneHeader) {
  TScdItem* job = Job("burst", 1, At(2007, 3, 5, 9, 0), 3, 0, UnitImmediately);
  job->logging = 1;
  CheckAt(At(2007, 3, 5, 9, 0));
  for (int run = 1; run <= 3; ++run) {
    EXPECT_EQ(ScdActive, job->state) << run;
    EXPECT_EQ(run, job->runsDone);
    scheduler.Broadcast(("run " + std::to_string(run) + "\n").c_str());
    End(1);
  }
  EXPECT_EQ(ScdFinished, job->state);
  EXPECT_EQ(3, host.Count("transmit 1"));
  std::string log = ReadFileBytes(folder + "\\ScheduledLog_burst_20070305.log");
  size_t header = log.find("## DATE:");
  EXPECT_NE(std::string::npos, header);
  EXPECT_EQ(std::string::npos, log.find("## DATE:", header + 1)) << log;
  EXPECT_EQ(std::string::npos, log.find("## TRANSMISSION WAITING")) << log;
  size_t finished = log.find("## TRANSMISSION FINISHED");
  EXPECT_LT(log.find("run 3"), finished) << log;
  EXPECT_GT(log.find("## TRANSMISSION"), log.find("run 3")) << "no block before the end: " << log;
}

TEST_F(ScdRun, AMissingFileOrChannelCancelsWithItsWarning) {
  TScdItem* noFile = Job("nofile", 1, At(2007, 3, 5, 9, 0), 3);
  lstrcpyA(noFile->commandFile, (folder + "\\gone.cmd").c_str());
  TScdItem* noChannel = Job("nochannel", 7, At(2007, 3, 5, 9, 0));
  lstrcpyA(noChannel->channelIdentity, "unknown channel");
  CheckAt(At(2007, 3, 5, 9, 0));
  EXPECT_EQ(ScdCancelled, noFile->state);
  EXPECT_EQ(1, noFile->runsDone) << "runs and next start still advance";
  EXPECT_EQ("2007-03-05 10:00", Stamp(noFile->nextStart));
  EXPECT_EQ(1, host.Count("warn 1 The scheduled file \"" + folder + "\\gone.cmd\" does not exist"));
  EXPECT_EQ(ScdCancelled, noChannel->state);
  EXPECT_EQ(1, host.Count("open unknown channel"));
  EXPECT_EQ(1, host.Count("warn 7 Cannot transmit scheduled file to a non-existent channel"));
  EXPECT_EQ(0, host.Count("transmit"));
}

TEST_F(ScdRun, AChannelIsFoundOrOpenedByItsIdentity) {
  host.channels[2].identity = "MSC2";
  host.openable["far.chn"] = 5;
  TScdItem* found = Job("found", 0, At(2007, 3, 5, 9, 0));
  lstrcpyA(found->channelIdentity, "msc2");
  TScdItem* opened = Job("opened", 0, At(2007, 3, 5, 9, 0));
  lstrcpyA(opened->channelIdentity, "far.chn");
  CheckAt(At(2007, 3, 5, 9, 0));
  EXPECT_EQ(2, found->channel);
  EXPECT_EQ(5, opened->channel);
  EXPECT_EQ(ScdActive, found->state);
  EXPECT_EQ(ScdActive, opened->state);
}

TEST_F(ScdRun, ATransmissionByHandIsListedAndBecomesHistory) {
  scheduler.AddJob(new TScdItem(ScdTransmit, ScdFinished, "x.cmd", 1, 0, "Transmit #1"));
  EXPECT_EQ(1, scheduler.UpdateJobState(2, "c:\\hand.cmd", ScdActive));
  running[2] = "c:\\hand.cmd";
  TScdItem* own = scheduler.First();
  EXPECT_STREQ("Transmit #2", own->name);
  EXPECT_EQ(ScdActive, own->state);
  EXPECT_EQ(1, own->runsDone);
  EXPECT_EQ(0, own->logging);
  End(2);
  EXPECT_EQ(ScdFinished, own->state);
  EXPECT_EQ(0, scheduler.UpdateJobState(2, "c:\\hand.cmd", ScdPaused)) << "no job is concerned any more";
}

TEST_F(ScdRun, TheHistoryKeepsItsCountOrNone) {
  StoreOptions([](SchedulerOptions& o) {
    o.History = 0;
    o.historyItems = 20;
  });
  for (int i = 0; i < 20; ++i) {
    TScdItem* done = new TScdItem(ScdTransmit, ScdFinished, "x.cmd", 1, 0, ("done" + std::to_string(i)).c_str());
    done->stop = At(2007, 3, 4, 8, i);
    scheduler.AddJob(done);
  }
  TScdItem* job = Job("twentyfirst", 1, At(2007, 3, 5, 9, 0));
  CheckAt(At(2007, 3, 5, 9, 0));
  End(1);
  EXPECT_EQ(20, scheduler.Count());
  for (TScdItem* j = scheduler.First(); j; j = j->next) EXPECT_STRNE("done0", j->name);
  EXPECT_EQ(ScdFinished, job->state);

  StoreOptions([](SchedulerOptions& o) { o.History = 3; });
  TScdItem* gone = Job("gone", 1, At(2007, 3, 5, 9, 0));
  (void)gone;
  CheckAt(At(2007, 3, 5, 9, 1));
  EXPECT_EQ(21, scheduler.Count());
  End(1);
  EXPECT_EQ(20, scheduler.Count());
  EXPECT_TRUE(scheduler.IsNameFree("gone"));
}

TEST_F(ScdRun, TrimmingByDaysTakesStopTimesAndSleepStops) {
  TScdItem* old = new TScdItem(ScdTransmit, ScdFinished, "x.cmd", 1, 0, "old");
  old->stop = At(2007, 2, 26, 9, 0);
  TScdItem* recent = new TScdItem(ScdTransmit, ScdCancelled, "x.cmd", 1, 0, "recent");
  recent->stop = At(2007, 2, 26, 9, 1);
  TScdItem* sleep = new TScdItem(ScdSleep, ScdFinished, "", 1, 0, "sleep");
  sleep->stop = At(2007, 1, 1, 0, 0);
  sleep->nextStop = At(2007, 2, 20, 0, 0);
  scheduler.AddJob(old);
  scheduler.AddJob(recent);
  scheduler.AddJob(sleep);
  clock.Set(At(2007, 3, 5, 9, 0));
  scheduler.TrimByDays(7);
  EXPECT_EQ(1, scheduler.Count());
  EXPECT_STREQ("recent", scheduler.First()->name);
}

TEST_F(ScdRun, ASleepOfADirectoryChannelSleepsThatChannelsOpenWindow) {
  host.channels[2].identity = "DIR-B";
  TScdItem* sleep = new TScdItem(ScdSleep, ScdWaiting, 0, "DIR-B", At(2007, 3, 5, 9, 10), At(2007, 3, 5, 9, 20), 1,
                                 1, UnitHour, "", 0, "nap");
  scheduler.AddJob(sleep);
  clock.Set(At(2007, 3, 5, 9, 10));
  scheduler.Check();
  EXPECT_EQ(ScdActive, sleep->state);
  EXPECT_EQ((std::vector<int>{0, 1, 0}),
            (std::vector<int>{host.channels[1].sleeping, host.channels[2].sleeping, host.channels[3].sleeping}));
  EXPECT_TRUE(scheduler.HasActiveJobForChannel("dir-b")) << "a window of the channel opened now sleeps too";
  clock.Set(At(2007, 3, 5, 9, 20));
  scheduler.Check();
  EXPECT_EQ(ScdFinished, sleep->state);
  EXPECT_EQ(0, host.channels[2].sleeping);
}

TEST_F(ScdRun, ASleepOnAllChannelsTakesEveryWindowToTheLast) {
  host.limit = 8;
  TScheduler all(host, 0);
  all.Check();
  host.channels[8].name = "last";
  TScdItem* sleep = new TScdItem(ScdSleep, ScdWaiting, AllChannels, "All Channels", At(2007, 3, 5, 9, 10),
                                 At(2007, 3, 5, 9, 20), 2, 1, UnitDay, "", 0, "nap");
  all.AddJob(sleep);
  clock.Set(At(2007, 3, 5, 9, 10));
  all.Check();
  EXPECT_EQ(ScdActive, sleep->state);
  for (int n : {1, 2, 3, 8}) EXPECT_EQ(1, host.channels[n].sleeping) << n;
  EXPECT_TRUE(all.HasActiveJobForChannel("anything"));
  clock.Set(At(2007, 3, 5, 9, 20));
  all.Check();
  EXPECT_EQ(ScdWaiting, sleep->state);
  for (int n : {1, 2, 3, 8}) EXPECT_EQ(0, host.channels[n].sleeping) << n;
  EXPECT_EQ("2007-03-06 09:10", Stamp(sleep->nextStart));
  EXPECT_EQ("2007-03-06 09:20", Stamp(sleep->nextStop));
  EXPECT_FALSE(all.HasActiveJobForChannel("anything"));
  // Removing an active sleep ends it first.
  clock.Set(At(2007, 3, 6, 9, 15));
  all.Check();
  EXPECT_EQ(1, host.channels[8].sleeping);
  all.RemoveJob(sleep);
  EXPECT_EQ(0, host.channels[8].sleeping);
}

TEST_F(ScdRun, AChannelsOwnSleepCoversItsIdentity) {
  TScdItem* sleep = new TScdItem(ScdSleep, ScdWaiting, 2, "MSC2", At(2007, 3, 5, 9, 10), At(2007, 3, 5, 9, 20), 1, 1,
                                 UnitDay, "", 0, "own");
  scheduler.AddJob(sleep);
  clock.Set(At(2007, 3, 5, 9, 15));
  EXPECT_TRUE(scheduler.HasActiveJobForChannel("msc2"));
  EXPECT_FALSE(scheduler.HasActiveJobForChannel("MSC3"));
  sleep->editing = 1;
  EXPECT_FALSE(scheduler.HasActiveJobForChannel("MSC2"));
}

TEST_F(ScdRun, ARemovedChannelCancelsItsPendingJobsOnly) {
  host.channels[1].ready = 0;
  TScdItem* pending = Job("pending", 1, At(2007, 3, 5, 9, 0));
  TScdItem* waiting = Job("waiting", 1, At(2007, 3, 5, 11, 0));
  TScdItem* other = Job("other", 2, At(2007, 3, 5, 9, 0));
  host.channels[2].ready = 0;
  CheckAt(At(2007, 3, 5, 9, 0));
  scheduler.DetachChannel(1, 1);
  EXPECT_EQ(ScdPending, pending->state);
  scheduler.DetachChannel(1, 0);
  EXPECT_EQ(ScdCancelled, pending->state);
  EXPECT_EQ(ScdWaiting, waiting->state);
  EXPECT_EQ(ScdPending, other->state);
}

TEST_F(ScdRun, AClientsTransmissionIsAWaitingJob) {
  SYSTEMTIME start = At(2008, 2, 29, 10, 30, 15);
  EXPECT_EQ(1, scheduler.AddScheduledTransmission("c:\\client.cmd", 3, start, 4, 2, UnitDay, 1));
  TScdItem* job = scheduler.First();
  EXPECT_EQ(ScdTransmit, job->kind);
  EXPECT_EQ(ScdWaiting, job->state);
  EXPECT_EQ(3, job->channel);
  EXPECT_EQ("2008-02-29 10:30", Stamp(job->start));
  EXPECT_EQ("2008-02-29 10:30", Stamp(job->nextStart));
  EXPECT_EQ(0, job->start.wSecond);
  EXPECT_EQ("2007-03-05 09:00", Stamp(job->stop)) << "stop time now";
  EXPECT_EQ(4, job->runCount);
  EXPECT_EQ(2, job->interval);
  EXPECT_EQ(UnitDay, job->unit);
  EXPECT_EQ(1, job->logging);
  EXPECT_STREQ("", job->name);
  EXPECT_TRUE(scheduler.HasOpenJobs());
  EXPECT_FALSE(scheduler.HasBusyJobs());
}

}  // namespace
