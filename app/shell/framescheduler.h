// The scheduler in the program: the frame's and the channels' link to it,
// and the frame's channels, directories and messages as its host. The job
// list is made with the frame's second construction step and goes with
// the frame (LastScheduled.txt carries it to the next start).
#pragma once

#include <memory>

#include "automationframe.h"
#include "scdhost.h"
#include "scdprop.h"
#include "schedulerlink.h"

class TQuiskWin;
class TScheduler;
class TScdWin;

class TFrameScheduler : public TSchedulerLink,
                        public TSchedulerHost,
                        public TScheduledTransmissions,
                        public TScdUiHost {
 public:
  TFrameScheduler();
  ~TFrameScheduler() override;
  // The frame it serves; before the frame's second construction step.
  void Bind(TQuiskWin* frame);
  // Null before the job list is made and after it went.
  TScheduler* Jobs() { return scheduler.get(); }
  // The scheduler window, null while it is closed.
  TScdWin* SchedulerWindow() { return window; }

  // ---- the link
  int AskTime() override;
  int HasActiveJobFor(const char* identity) override;
  void ChannelCommandFor(int channel) override;
  void TransmissionReport(int channel, const char* path, int code) override;
  void JobLogLine(const char* line) override;
  void CreateJobList() override;
  void DestroyJobList() override;
  int MayEnd() override;
  void ChannelNumberChanged(int channel, int flag) override;
  void ApplyOptions(const SchedulerOptions& options) override;
  int JobState(const void* job) override;
  const char* JobText(const void* job) override;
  int TimerStep() override;
  void Check() override;
  void Refresh() override;
  int ScheduleTransmission(const char* file, int channel, const SYSTEMTIME& start, int runCount, int interval,
                           int unit, int logging) override;
  // The scheduler window: opened, or brought to the top.
  int ShowWindow() override;
  // A job of the file (none: chosen in the sheet) on the channel, through
  // the window's job sheet.
  int ScheduleFile(const char* file, int channel) override;
  int ScheduleActive(int channel) override { return ScheduleFile(nullptr, channel); }
  void DropFiles(HDROP drop) override;
  void Restore(int wasOpen, int maximised) override;
  // Automation and DDE clients' jobs: without a job log.
  int AddScheduledTransmission(const char* file, int channel, const SYSTEMTIME& start, int repeat, int period,
                               int unit) override {
    return ScheduleTransmission(file, channel, start, repeat, period, unit, 0);
  }

  // ---- the host
  int ChannelLimit() override;
  int HasChannel(int number) override;
  void ChannelName(int number, char* out, int size) override;
  void ChannelIdentity(int number, char* out, int size) override;
  int FindChannel(const char* identity) override;
  int OpenChannel(const char* identity) override;
  void ResolveIdentity(const char* identity, char* out, int size) override;
  int IsReadyToTransmit(int number) override;
  int IsPortOpening(int number) override;
  void Connect(int number) override;
  void TransmitFile(int number, const char* path) override;
  void SetScheduledSleep(int number, int on) override;
  void PostChannelCommand(int number) override;
  void DefaultDirectory(int type, char* out) override;
  void Warn(const char* text, int channel) override;
  void ReportError(int code, const char* argument) override;
  long long FreeBytes(const char* root) override;
  void LowDiskWarning() override;
  void PostCheck() override;
  void ShowSchedulerWindow() override;
  void BringToFront() override;
  void ShowSelectedJob(const TScdItem* job) override;
  int AskMissed(int preset, int* dontAsk) override;
  int AskClock(int preset, int* dontAsk) override;

  // ---- the window's and the dialogs'
  TWin* OwnerWin() override;
  int FrameVisible() override;
  void MakeTransmitPath(const char* entered, char* out, int size) override;
  int SelectChannel(char* identity, int size) override;
  int ActiveChannel() override;
  int OpenCmdFile(const char* path, int channel) override;
  void ShowPrefs() override;
  void StatusMessage(const char* text) override;
  int Starting() override;
  int Closing() override;
  void WindowGone() override { window = nullptr; }

 private:
  TQuiskWin* frame = nullptr;
  std::unique_ptr<TScheduler> scheduler;
  TScdWin* window = nullptr;
  char statusText[600];
};
