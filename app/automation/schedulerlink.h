// The scheduler as the frame, its status bar and its panes reach it. The
// scheduler comes later: until then the program holds an object that keeps
// no jobs, and tests one that records what it was asked.
#pragma once

#include <windows.h>

#include <shellapi.h>

struct SchedulerOptions;

class TSchedulerLink {
 public:
  virtual ~TSchedulerLink() {}
  // The job list, made with the frame.
  virtual void CreateJobList() = 0;
  // 0 when the operator keeps the program running for the jobs that wait.
  virtual int MayEnd() = 0;
  // A file to transmit on the channel when its job comes up; 0 when none
  // was scheduled.
  virtual int ScheduleFile(const char* file, int channel) = 0;
  // Files dropped on the scheduler window.
  virtual void DropFiles(HDROP drop) = 0;
  // A channel was opened under a new number (flag 1) or closed (flag 0).
  virtual void ChannelNumberChanged(int channel, int flag) = 0;
  virtual void ApplyOptions(const SchedulerOptions& options) = 0;
  // The scheduler window at start-up: its start-up choice, and the desktop's
  // word on whether it was open and the children were maximised.
  virtual void Restore(int wasOpen, int maximised) = 0;
  // The status bar's job field: the job's state and its text.
  virtual int JobState(const void* job) = 0;
  virtual const char* JobText(const void* job) = 0;
  // The clock was set: the scheduler steps its timers.
  virtual int TimerStep() = 0;
  // The frame's long timer: the scheduler looks for due jobs.
  virtual void Check() = 0;
  // Schedules the transmission of the active file on a channel (0: none
  // active), asking the operator when.
  virtual int ScheduleActive(int channel) = 0;
  virtual int ShowWindow() = 0;
  // The system settings changed: the scheduler window redraws.
  virtual void Refresh() = 0;
};
