// Jobs whose start passed while the program was not running, and changes
// of the system clock: by the options, or by asking the operator.
#include <vector>

#include "apprec.h"
#include "scheduler.h"

namespace {

// Only a job whose unit moves time can be moved past now; one that runs
// "immediately" (or every 0 units) would never get there.
int CanMoveOn(const TScdItem& job) { return job.forEver && job.unit != UnitImmediately && job.interval > 0; }

}  // namespace

// A start at exactly now counts as overdue. Running, done and already missed jobs never do.
int TScheduler::IsOverdue(const TScdItem& job, const SYSTEMTIME& now) const {
  return (job.state == ScdWaiting || job.state == ScdPending) && IsNotLater(job.nextStart, now);
}

void TScheduler::HandleMissedJobs() {
  SchedulerOptions options;
  LoadSchedulerOptions(options);
  SYSTEMTIME now;
  ScdNow(&now);
  // 0 cancels, 1 transmits, 2 marks and 3 asks the operator; another value leaves the jobs as they
  // are.
  switch (options.Missed) {
    case 0: CancelMissed(now); break;
    case 1: TransmitMissed(now); break;
    case 2: MarkMissed(now); break;
    case 3:
      // One overdue transmission is enough to ask, and the answer is applied to all jobs, so the
      // loop ends after the first. Overdue sleeps alone raise no question.
      for (TScdItem* job = jobs; job; job = job->next)
        if (job->kind == ScdTransmit && job->state == ScdWaiting && IsNotLater(job->nextStart, now)) {
          AskMissedAction(now);
          break;
        }
      break;
  }
  // Must follow the handling above, which can add cancelled and finished jobs to the history.
  ApplyHistoryOptions();
}

void TScheduler::AskMissedAction(const SYSTEMTIME& now) {
  // Stays set while the question is open and its answer is applied. It is cleared before
  // PostCheck, which asks for the check to follow.
  suspended = 1;
  SchedulerOptions options;
  LoadSchedulerOptions(options);
  int dontAsk = 0;
  int answer = host.AskMissed(options.AskMissed, &dontAsk);
  if (answer >= 0 && answer <= 2) {
    options.AskMissed = answer;
    // The answer replaces the value 3 in the option, so the next start acts on it without asking.
    if (dontAsk) options.Missed = answer;
    SaveSchedulerOptions(options);
    if (answer == 2) host.ShowSchedulerWindow();
  } else {
    // Closed without an answer: the jobs are marked as missed, the choice that starts and cancels
    // nothing, and no option is saved.
    answer = 2;
    host.ShowSchedulerWindow();
  }
  ApplyMissedChoice(now, answer);
  suspended = 0;
  host.PostCheck();
}

void TScheduler::ApplyMissedChoice(const SYSTEMTIME& now, int choice) {
  switch (choice) {
    case 0: CancelMissed(now); break;
    case 1: TransmitMissed(now); break;
    case 2: MarkMissed(now); break;
  }
}

void TScheduler::CancelMissed(const SYSTEMTIME& now) {
  for (TScdItem* job = jobs; job; job = job->next) {
    // Steps a job that repeats for ever until its start lies ahead. A daily job due Monday 08:00,
    // handled Wednesday 09:00, takes three steps to Thursday 08:00, and each skipped run is
    // counted.
    while (IsOverdue(*job, now) && CanMoveOn(*job)) {
      MoveOn(*job, job->kind == ScdSleep ? MoveStart | MoveStop : MoveStart);
      ++job->runsDone;
      SetJobState(job, ScdWaiting);
    }
    // Still overdue here means that the job cannot be moved on: it has a limited run count or no
    // interval that moves time.
    if (IsOverdue(*job, now)) SetJobState(job, ScdCancelled);
  }
}

void TScheduler::TransmitMissed(const SYSTEMTIME& now) {
  int marked = 0;
  for (TScdItem* job = jobs; job; job = job->next) {
    if (!IsOverdue(*job, now)) continue;
    if (job->kind == ScdSleep) {
      if (CanMoveOn(*job)) {
        MoveOn(*job, MoveStart | MoveStop);
        ++job->runsDone;
      } else {
        SetJobState(job, ScdFinished);
      }
    } else {
      // The mark picks the jobs for the second loop. All of them become pending first, then they
      // are started one after another.
      job->confirmMark = 1;
      ++marked;
      if (job->state == ScdWaiting) SetJobState(job, ScdPending);
    }
  }
  if (!marked) return;
  // Each round starts the marked job with the earliest start and takes its mark away first, so the
  // number of marks shrinks and the loop ends. Among equal starts the one later in the list wins.
  for (;;) {
    TScdItem* first = nullptr;
    for (TScdItem* job = jobs; job; job = job->next)
      // A job open in its dialog is not waited for: it stays Pending and
      // starts with the channel's next turn once the dialog has closed.
      if (job->confirmMark && !job->editing && IsNotLater(job->nextStart, now) &&
          (!first || IsNotLater(job->nextStart, first->nextStart)))
        first = job;
    if (!first) break;
    first->confirmMark = 0;
    StartTransmission(first);
  }
  // A mark whose job moved on meanwhile means nothing any more.
  for (TScdItem* job = jobs; job; job = job->next) job->confirmMark = 0;
}

void TScheduler::MarkMissed(const SYSTEMTIME& now) {
  for (TScdItem* job = jobs; job; job = job->next) {
    if (!IsOverdue(*job, now)) continue;
    // Only transmissions can be marked for the operator to decide on. A sleep is moved to its next
    // period, or finished when it has none.
    if (job->kind == ScdTransmit) {
      SetJobState(job, ScdMissed);
      continue;
    }
    while (IsOverdue(*job, now) && CanMoveOn(*job)) {
      // Start and stop move together, which keeps the length of the sleep.
      MoveOn(*job, MoveStart | MoveStop);
      ++job->runsDone;
    }
    if (IsOverdue(*job, now)) SetJobState(job, ScdFinished);
  }
}

void TScheduler::ClockAdjusted() {
  SchedulerOptions options;
  LoadSchedulerOptions(options);
  // 0 cancels the waiting jobs, 2 asks if at least one job is waiting, and any other value leaves
  // the jobs alone.
  if (options.Time == 0) {
    CancelWaiting();
  } else if (options.Time == 2) {
    for (TScdItem* job = jobs; job; job = job->next)
      if (job->state == ScdWaiting) {
        AskClockAction();
        break;
      }
  }
}

void TScheduler::AskClockAction() {
  suspended = 1;
  SchedulerOptions options;
  LoadSchedulerOptions(options);
  host.BringToFront();
  int dontAsk = 0;
  int answer = host.AskClock(options.AskTime, &dontAsk);
  // Closing the question means leaving the jobs alone, and a checked box is ignored so that this
  // does not become the lasting option.
  if (answer < 0 || answer > 1) {
    answer = 1;
    dontAsk = 0;
  }
  // AskTime only presets the next question; Time decides whether there will be one.
  options.AskTime = answer;
  if (dontAsk) options.Time = answer;
  SaveSchedulerOptions(options);
  ApplyClockChoice(answer);
  suspended = 0;
  host.PostCheck();
}

void TScheduler::ApplyClockChoice(int choice) {
  if (choice == 0) CancelWaiting();
}

void TScheduler::CancelWaiting() {
  // Pending and missed jobs go as well, as they too have yet to run. Active and paused ones are
  // not touched.
  for (TScdItem* job = jobs; job; job = job->next)
    if (job->state == ScdWaiting || job->state == ScdPending || job->state == ScdMissed) SetJobState(job, ScdCancelled);
}
