// Running the jobs: the periodic check, starting and resuming
// transmissions, sleeping periods, the channels' reports and the history.
#include <string.h>

#include "apprec.h"
#include "pxutil.h"
#include "scheduler.h"

TScdItem* TScheduler::RunningJob(int channel) const {
  if (channel < 1 || channel > (int)running.size()) return nullptr;
  return running[channel - 1];
}

void TScheduler::Warn(const char* text, int channel) { host.Warn(text, channel); }

void TScheduler::RefreshAll() {
  if (!window) return;
  for (TScdItem* job = jobs; job; job = job->next) window->RefreshRow(job);
}

void TScheduler::TimerStep() {
  if (suspended) return;
  Check();
  SchedulerOptions options;
  LoadSchedulerOptions(options);
  if (options.History == 1) TrimByDays(options.historyDays);
}

void TScheduler::Check() {
  SYSTEMTIME now;
  ScdNow(&now);
  if (firstCheck) {
    firstCheck = 0;
    HandleMissedJobs();
    return;
  }
  for (int n = 1; n <= (int)running.size(); ++n)
    if (host.HasChannel(n)) ResumePending(n);
  // A start may end in removals (the history kept by count): each job is
  // taken only while it is still in the list.
  std::vector<TScdItem*> all;
  for (TScdItem* job = jobs; job; job = job->next) all.push_back(job);
  for (TScdItem* job : all) {
    if (!Contains(job)) continue;
    if (IsNotLater(job->nextStart, now) && job->state == ScdWaiting && !job->editing) {
      if (job->kind == ScdTransmit) StartTransmission(job);
      else if (job->kind == ScdSleep) StartSleep(job);
    }
    if (job->kind == ScdSleep && job->state == ScdActive && IsNotLater(job->nextStop, now)) EndSleep(job);
  }
}

// Puts the job into its channel's slot and starts its file.
void TScheduler::BeginRun(TScdItem* job) {
  int n = job->channel;
  if (!host.IsPortOpening(n)) host.Connect(n);
  if (n >= 1 && n <= (int)running.size()) running[n - 1] = job;
  host.TransmitFile(n, job->commandFile);
}

int TScheduler::StartTransmission(TScdItem* job) {
  int n = job->channel;
  if (n <= 0 || !host.HasChannel(n)) {
    int found = host.FindChannel(job->channelIdentity);
    if (found < 0) found = host.OpenChannel(job->channelIdentity);
    if (found <= 0 || !host.HasChannel(found)) {
      Warn("Cannot transmit scheduled file to a non-existent channel", job->channel);
      SetJobState(job, ScdCancelled);
      return 0;
    }
    job->channel = found;
    if (window) window->RefreshRow(job);
    n = found;
  }
  if (!host.IsReadyToTransmit(n)) {
    SetJobState(job, ScdPending);
    return 1;
  }
  if (!host.IsPortOpening(n)) host.Connect(n);
  if (n <= (int)running.size()) running[n - 1] = job;
  if (FileExists(job->commandFile)) {
    host.TransmitFile(n, job->commandFile);
  } else {
    char text[MAX_PATH + 64];
    wsprintfA(text, "The scheduled file \"%s\" does not exist", job->commandFile);
    Warn(text, n);
    SetJobState(job, ScdCancelled);
  }
  ++job->runsDone;
  if (job->unit != UnitImmediately) MoveOn(*job, MoveStart);
  return 1;
}

void TScheduler::ResumePending(int n) {
  TScdItem* best = nullptr;
  for (TScdItem* job = jobs; job; job = job->next)
    if (job->kind == ScdTransmit && job->state == ScdPending && job->channel == n && !job->editing &&
        (!best || IsNotLater(job->start, best->start)))
      best = job;
  if (!best || !host.IsReadyToTransmit(n)) return;
  BeginRun(best);
  ++best->runsDone;
  if (best->unit != UnitImmediately) MoveOn(*best, MoveStart);
}

void TScheduler::RestartTransmission(TScdItem* job) {
  if (!job->HasRunsLeft()) return;
  if (host.IsReadyToTransmit(job->channel)) {
    BeginRun(job);
    ++job->runsDone;
  } else {
    SetJobState(job, ScdPending);
  }
}

// The sleep's channel window, or every one for all channels.
void TScheduler::SleepChannels(const TScdItem& job, int on) {
  // A sleep bound to a channel of the directory sleeps that channel's
  // window while it is open (a window opened later asks for itself).
  int bound = job.channel == 0 && job.channelIdentity[0] ? host.FindChannel(job.channelIdentity) : job.channel;
  for (int n = 1; n <= (int)running.size(); ++n)
    if ((job.channel == AllChannels || bound == n) && host.HasChannel(n)) host.SetScheduledSleep(n, on);
}

void TScheduler::StartSleep(TScdItem* job) {
  SleepChannels(*job, 1);
  SetJobState(job, ScdActive);
  ++job->runsDone;
  if (job->unit != UnitImmediately) MoveOn(*job, MoveStart);
}

void TScheduler::EndSleep(TScdItem* job) {
  SleepChannels(*job, 0);
  if (job->unit != UnitImmediately) MoveOn(*job, MoveStop);
  SetJobState(job, job->HasRunsLeft() ? ScdWaiting : ScdFinished);
}

TScdItem* TScheduler::TrackTransmission(int n, const char* file, int report) {
  if (n < 1 || n > (int)running.size()) return nullptr;
  TScdItem* job = running[n - 1];
  if (job && IsDoneState(job->state)) {
    running[n - 1] = nullptr;
    job = nullptr;
  }
  switch (report) {
    case ScdActive: {
      if (job && FileEqual(job->commandFile, file)) return job;
      // A transmission the operator started by hand joins the list.
      char name[ScdNameSize];
      MakeTransmitName(name);
      TScdItem* own = new TScdItem(ScdTransmit, ScdActive, file, n, 0, name);
      own->runsDone = 1;
      running[n - 1] = own;
      AddJob(own);
      return own;
    }
    case ScdFinished:
    case ScdStopped:
    case ScdCancelled:
      running[n - 1] = nullptr;
      if (report != ScdCancelled) host.PostChannelCommand(n);
      return job;
  }
  return job;
}

int TScheduler::UpdateJobState(int n, const char* file, int report) {
  SchedulerOptions options;
  LoadSchedulerOptions(options);
  TScdItem* job = TrackTransmission(n, file, report);
  if (!job) return 0;
  if (report == ScdFinished && job->HasRunsLeft() && job->unit == UnitImmediately) {
    RestartTransmission(job);
    return 1;
  }
  if (report != job->state) {
    int state = report == ScdFinished && job->HasRunsLeft() ? ScdWaiting : report;
    SetJobState(job, state);
    if (IsDoneState(state)) {
      ScdNowMinute(&job->stop);
      if (options.History == 3) RemoveWithRow(job);
      else if (options.History == 0) TrimByCount(options.historyItems);
    }
  }
  return 1;
}

// A started sleep has its next start moved on already: its state tells
// that it covers now.
int TScheduler::HasActiveJobForChannel(const char* identity) {
  SYSTEMTIME now;
  ScdNow(&now);
  for (TScdItem* job = jobs; job; job = job->next)
    if (job->kind == ScdSleep && !job->editing &&
        (job->channel == AllChannels || !lstrcmpiA(job->channelIdentity, identity ? identity : "")) &&
        (job->state == ScdActive || (IsNotLater(job->nextStart, now) && IsNotLater(now, job->nextStop))))
      return 1;
  return 0;
}

void TScheduler::DetachChannel(int n, int flag) {
  if (flag) return;
  for (TScdItem* job = jobs; job; job = job->next)
    if (job->state == ScdPending && job->channel == n) SetJobState(job, ScdCancelled);
}

int TScheduler::AddScheduledTransmission(const char* commandFile, int channel, const SYSTEMTIME& start, int runCount,
                                         int interval, int unit, int logging) {
  SYSTEMTIME now;
  ScdNowMinute(&now);
  AddJob(new TScdItem(ScdTransmit, ScdWaiting, channel, "", start, now, runCount, interval, unit, commandFile, logging,
                      ""));
  return 1;
}

// -------------------------------------------------------------- history

void TScheduler::ApplyHistoryOptions() {
  SchedulerOptions options;
  LoadSchedulerOptions(options);
  switch (options.History) {
    case 3: RemoveDone(); break;
    case 0: TrimByCount(options.historyItems); break;
    case 1: TrimByDays(options.historyDays); break;
  }
}

void TScheduler::TrimByCount(int count) {
  for (;;) {
    int done = 0;
    TScdItem* oldest = nullptr;
    for (TScdItem* job = jobs; job; job = job->next) {
      if (!IsDoneState(job->state)) continue;
      ++done;
      if (!oldest || IsNotLater(job->stop, oldest->stop)) oldest = job;
    }
    if (done <= count || !oldest) return;
    RemoveWithRow(oldest);
  }
}

void TScheduler::TrimByDays(int days) {
  SYSTEMTIME now;
  ScdNow(&now);
  for (TScdItem* job = jobs; job;) {
    TScdItem* after = job->next;
    if (IsDoneState(job->state)) {
      SYSTEMTIME end = job->kind == ScdSleep ? job->nextStop : job->stop;
      AddInterval(end, days, UnitDay);
      if (IsNotLater(end, now)) RemoveWithRow(job);
    }
    job = after;
  }
}

void TScheduler::RemoveDone() {
  for (TScdItem* job = jobs; job;) {
    TScdItem* after = job->next;
    if (IsDoneState(job->state)) RemoveWithRow(job);
    job = after;
  }
}
