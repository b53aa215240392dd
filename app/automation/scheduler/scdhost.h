// What the scheduler asks of the program that holds it: the channel
// windows by number, the frame's directories and messages, and the two
// questions it puts to the operator. The frame implements it; the tests
// hand it a recording one.
#pragma once

#include <windows.h>

class TScdItem;

class TSchedulerHost {
 public:
  virtual ~TSchedulerHost() {}

  // ---- channels, by window number 1 to ChannelLimit
  virtual int ChannelLimit() = 0;
  virtual int HasChannel(int number) = 0;
  // The channel's display name ("" when unknown).
  virtual void ChannelName(int number, char* out, int size) = 0;
  // The channel's identity text (its CHANNEL_ID).
  virtual void ChannelIdentity(int number, char* out, int size) = 0;
  // The number of the open channel whose file or name is this, or -1.
  virtual int FindChannel(const char* identity) = 0;
  // Opens the channel; the number of its window, 0 when it failed, -1 when
  // it is open without a window.
  virtual int OpenChannel(const char* identity) = 0;
  // The channel's directory display of an identity ("" when not found).
  virtual void ResolveIdentity(const char* identity, char* out, int size) = 0;
  virtual int IsReadyToTransmit(int number) = 0;
  virtual int IsPortOpening(int number) = 0;
  virtual void Connect(int number) = 0;
  virtual void TransmitFile(int number, const char* path) = 0;
  virtual void SetScheduledSleep(int number, int on) = 0;
  // The channel's scheduler command (241), posted to its window.
  virtual void PostChannelCommand(int number) = 0;

  // ---- the frame
  // The default directory of a file type, ending with a backslash.
  virtual void DefaultDirectory(int type, char* out) = 0;
  // A warning for the message window (title "Warning").
  virtual void Warn(const char* text, int channel) = 0;
  // An error code reported with its argument (TQuiskWin::ReportError).
  virtual void ReportError(int code, const char* argument) = 0;
  // The free bytes of the drive of root; -1 when they cannot be read.
  virtual long long FreeBytes(const char* root) = 0;
  // "Logging of scheduled job is active and disk space is low!"
  virtual void LowDiskWarning() = 0;
  // Another check as soon as the current handling has ended.
  virtual void PostCheck() = 0;
  virtual void ShowSchedulerWindow() = 0;
  virtual void BringToFront() = 0;
  // The status bar's job, repainted.
  virtual void ShowSelectedJob(const TScdItem* job) = 0;
  // The missed-items and clock-adjusted questions: the answer, or -1 when
  // closed without OK; dontAsk tells whether "Do not ask in future" was
  // checked.
  virtual int AskMissed(int preset, int* dontAsk) = 0;
  virtual int AskClock(int preset, int* dontAsk) = 0;
};

// The rows of the scheduler window, as the scheduler keeps them in step.
class TScdRows {
 public:
  virtual ~TScdRows() {}
  virtual void InsertRow(TScdItem* job) = 0;
  virtual void RefreshRow(TScdItem* job) = 0;
  virtual void DeleteRow(TScdItem* job) = 0;
  virtual void DeleteAllRows() = 0;
  virtual TScdItem* SelectedJob() = 0;
};
