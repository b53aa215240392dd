// What a channel asks of the scheduler and tells it: its jobs, their logs,
// the files dropped to be scheduled and the scheduler's options. The
// scheduler comes later: until then the base is the program's answer, with
// no job and the options' defaults.
#pragma once

class TSchedulerLink {
 public:
  virtual ~TSchedulerLink() {}

  // The scheduler's "AskTime" option (1 by default): a wait until a time
  // goes on when the system time changes.
  virtual int AskTime() { return 1; }
  // Whether a job of the scheduler is active for this channel.
  virtual int HasActiveJob() { return 0; }
  // The scheduler's channel command (241).
  virtual void ChannelCommand() {}
  // A job's file starts to be transmitted.
  virtual void JobRunsFile(const char* path) {}
  // A received line for the running job's log.
  virtual void JobLogLine(const char* line) {}
  // 0 when the file could not be scheduled for that channel.
  virtual int ScheduleFile(const char* file, int channel) { return 1; }
};
