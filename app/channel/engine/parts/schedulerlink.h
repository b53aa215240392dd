// What a channel asks of the scheduler and tells it: its jobs, their logs,
// the files dropped to be scheduled and the scheduler's options. The
// base answers as a program without a scheduler, with no job and the
// options' defaults; the program's is the frame's scheduler.
#pragma once

#include <windows.h>

#include <shellapi.h>

struct SchedulerOptions;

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
  // A channel's top-level transmission of a file started or resumed (3),
  // paused (4), finished (5) or stopped (6).
  virtual void TransmissionReport(int channel, const char* path, int code) {}
  // Whether a sleep of the scheduler covers now for the channel of this
  // identity (a new channel window then starts sleeping).
  virtual int HasActiveJobFor(const char* identity) { return HasActiveJob(); }
  // The channel command 241 of the channel with that number.
  virtual void ChannelCommandFor(int channel) { ChannelCommand(); }
  // A received line for the running job's log.
  virtual void JobLogLine(const char* line) {}
  // 0 when the file could not be scheduled for that channel.
  virtual int ScheduleFile(const char* file, int channel) { return 1; }

  // ---- the frame's
  // The job list, made with the frame.
  virtual void CreateJobList() {}
  // The job list goes with the frame (the last schedule is kept).
  virtual void DestroyJobList() {}
  // 0 when the operator keeps the program running for the jobs that wait.
  virtual int MayEnd() { return 1; }
  // Files dropped on the scheduler window.
  virtual void DropFiles(HDROP drop) {}
  // A channel was opened under a new number (flag 1) or closed (flag 0).
  virtual void ChannelNumberChanged(int channel, int flag) {}
  virtual void ApplyOptions(const SchedulerOptions& options) {}
  // The scheduler window at start-up: its start-up choice, and the desktop's
  // word on whether it was open and the children were maximised.
  virtual void Restore(int wasOpen, int maximised) {}
  // The status bar's job field: the job's state and its text.
  virtual int JobState(const void* job) { return 0; }
  virtual const char* JobText(const void* job) { return nullptr; }
  // The clock was set: the scheduler steps its timers.
  virtual int TimerStep() { return 1; }
  // The frame's long timer: the scheduler looks for due jobs.
  virtual void Check() {}
  // Schedules the transmission of the active file on a channel (0: none
  // active), asking the operator when.
  virtual int ScheduleActive(int channel) { return 1; }
  virtual int ShowWindow() { return 1; }
  // A transmission job of an automation or DDE client (the callers check
  // the values): start is local time, unit 0 immediately to 6 year. 0 when
  // there is no scheduler.
  virtual int ScheduleTransmission(const char* file, int channel, const SYSTEMTIME& start, int runCount, int interval,
                                   int unit, int logging) {
    return 0;
  }
  // The system settings changed: the scheduler window redraws.
  virtual void Refresh() {}
};
