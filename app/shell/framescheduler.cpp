// The scheduler in the program: link and host.
#include "framescheduler.h"

#include <stdlib.h>
#include <string.h>

#include <string>

#include "apprec.h"
#include "chancmds.h"
#include "chanrefs.h"
#include "iowin.h"
#include "messagesink.h"
#include "msgdlg.h"
#include "quiskwin.h"
#include "scdask.h"
#include "scdwin.h"
#include "scheduler.h"
#include "statwin.h"

TFrameScheduler::TFrameScheduler() { statusText[0] = 0; }

// DestroyJobList may have run before; it then finds its pointers null and does nothing more.
TFrameScheduler::~TFrameScheduler() { DestroyJobList(); }

void TFrameScheduler::Bind(TQuiskWin* owner) { frame = owner; }

// ------------------------------------------------------------- the link

int TFrameScheduler::AskTime() {
  // The options are loaded on each call, so a newly stored setting counts at the next question.
  SchedulerOptions options;
  LoadSchedulerOptions(options);
  return options.AskTime;
}

int TFrameScheduler::HasActiveJobFor(const char* identity) {
  return scheduler ? scheduler->HasActiveJobForChannel(identity) : 0;
}

void TFrameScheduler::ChannelCommandFor(int channel) {
  if (scheduler) scheduler->ResumePending(channel);
}

void TFrameScheduler::TransmissionReport(int channel, const char* path, int code) {
  if (scheduler) scheduler->UpdateJobState(channel, path, code);
}

void TFrameScheduler::JobLogLine(const char* line) {
  if (!scheduler || !line) return;
  // Each line goes out with a line end: one is added when it is missing, and an empty line becomes
  // a lone line end.
  std::string text(line);
  if (text.empty() || text.back() != '\n') text += '\n';
  scheduler->Broadcast(text.c_str());
}

// Needs Bind first, as nothing is made without a frame. A second call keeps the existing scheduler
// and its jobs.
void TFrameScheduler::CreateJobList() {
  if (frame && !scheduler) scheduler.reset(new TScheduler(*this));
}

void TFrameScheduler::DestroyJobList() {
  // The window shows the jobs: it goes first.
  if (window && window->Handle()) window->Destroy();
  // The scheduler must not keep a pointer to the window as its rows once that window is gone, so
  // it is detached before the pointer is dropped.
  if (window && scheduler && scheduler->Rows() == window) scheduler->SetRows(nullptr);
  window = nullptr;
  scheduler.reset();
  // The frame goes next.
  frame = nullptr;
}

// Without open jobs the program may end unasked; otherwise only the answer Yes allows it.
int TFrameScheduler::MayEnd() {
  if (!scheduler || !scheduler->HasOpenJobs()) return 1;
  return MessageBoxA(frame ? frame->Handle() : nullptr,
                     "Scheduled jobs will not be executed while Tellarc is down. Do you still want to exit Tellarc?",
                     "Exit Tellarc", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TFrameScheduler::ChannelNumberChanged(int channel, int flag) {
  if (scheduler) scheduler->DetachChannel(channel, flag);
}

// The options passed in are not read here; the scheduler is merely told to apply its history
// options.
void TFrameScheduler::ApplyOptions(const SchedulerOptions&) {
  if (scheduler) scheduler->ApplyHistoryOptions();
}

// The job pointer must be a TScdItem, since the cast cannot check it; null gives state 0.
int TFrameScheduler::JobState(const void* job) { return job ? static_cast<const TScdItem*>(job)->state : 0; }

// The text lies in the one statusText buffer of this object, so the next call overwrites it. A
// caller that needs it longer has to copy it.
const char* TFrameScheduler::JobText(const void* job) {
  if (!job) return nullptr;
  static_cast<const TScdItem*>(job)->GetStatusText(statusText, sizeof statusText);
  return statusText;
}

// The names cross here: this step lets the scheduler look at clock changes, while Check below runs
// the scheduler's own TimerStep.
int TFrameScheduler::TimerStep() {
  if (scheduler) scheduler->ClockAdjusted();
  return 1;
}

void TFrameScheduler::Check() {
  if (scheduler) scheduler->TimerStep();
}

void TFrameScheduler::Refresh() {
  if (scheduler) scheduler->RefreshAll();
}

int TFrameScheduler::ScheduleTransmission(const char* file, int channel, const SYSTEMTIME& start, int runCount,
                                          int interval, int unit, int logging) {
  return scheduler ? scheduler->AddScheduledTransmission(file, channel, start, runCount, interval, unit, logging) : 0;
}

// ------------------------------------------------------------- the host

namespace {

// Numbers of 0 or less give null. Without this test a 0 would reach GetChannel, which answers it
// with the active channel, and a job could act on the wrong window.
TIOWin* Window(TQuiskWin* frame, int number) {
  return frame && number > 0 ? frame->GetChannel((unsigned)number) : nullptr;
}

}  // namespace

int TFrameScheduler::ChannelLimit() { return frame ? (int)frame->ChannelLimit() : 0; }

int TFrameScheduler::HasChannel(int number) { return Window(frame, number) != nullptr; }

void TFrameScheduler::ChannelName(int number, char* out, int size) {
  // The result is emptied first, so without a frame the caller reads an empty name instead of
  // leftover bytes.
  if (size > 0) out[0] = 0;
  if (frame) frame->GetChannelNameOf((unsigned)number, out, size);
}

void TFrameScheduler::ChannelIdentity(int number, char* out, int size) {
  if (size > 0) out[0] = 0;
  TIOWin* win = Window(frame, number);
  unsigned length = 0;
  char* identity = win ? win->GetChannelIdentity(&length) : nullptr;
  if (!identity) return;
  // The identity comes with a length and may lack an end mark within it. The string copy stops at
  // the first zero or at the length, and gives lstrcpynA a terminated text; the block itself is
  // freed here.
  std::string text(identity, strnlen(identity, length));
  free(identity);
  lstrcpynA(out, text.c_str(), size);
}

// Returns -1 for an empty or null identity and without a frame, so that such a call never
// searches.
int TFrameScheduler::FindChannel(const char* identity) {
  return frame && identity && *identity ? frame->FindChannelByName(identity, 0) : -1;
}

// Returns 0 when the channel could not be opened. After opening, the active channel is taken to be
// the new one and its number is returned, or -1 when no channel is active.
int TFrameScheduler::OpenChannel(const char* identity) {
  if (!frame || !identity || !*identity || !frame->OpenChannelFile(identity, 1, 0, 0)) return 0;
  TIOWin* active = frame->GetChannel(0);
  return active ? active->Number() : -1;
}

void TFrameScheduler::ResolveIdentity(const char* identity, char* out, int size) {
  if (size > 0) out[0] = 0;
  if (char* display = GetChannelConfigByName(identity)) {
    lstrcpynA(out, display, size);
    free(display);
  }
}

// The channel must exist, be usable, be outside setup mode, and have neither a transmission under
// way nor anything queued for sending. A single failed condition gives 0.
int TFrameScheduler::IsReadyToTransmit(int number) {
  TIOWin* win = Window(frame, number);
  // Not connected is no hindrance: the scheduler connects the channel.
  return win && !win->TransmissionState() && !win->Engine().transmit.Transmission() && win->CanUseChannel() && win->SendMode() != TChannelState::ModeSetup &&
         !win->Engine().send.QueuedCount();
}

int TFrameScheduler::IsPortOpening(int number) {
  TIOWin* win = Window(frame, number);
  return win && win->IsPortConnected();
}

void TFrameScheduler::Connect(int number) {
  if (TIOWin* win = Window(frame, number)) win->Engine().send.ConnectTerminal(1, 512);
}

void TFrameScheduler::TransmitFile(int number, const char* path) {
  if (TIOWin* win = Window(frame, number)) {
    // The mark is set before the transmission starts, so that it already counts as scheduled when
    // TransmitFile runs.
    win->SetScheduledTransmission(1);
    win->Engine().transmit.TransmitFile(path, 1);
  }
}

void TFrameScheduler::SetScheduledSleep(int number, int on) {
  if (TIOWin* win = Window(frame, number)) win->Engine().transmit.Waits().SetScheduledSleep(on);
}

void TFrameScheduler::PostChannelCommand(int number) {
  // The command is posted, so this returns before the channel handles it. The channel number
  // travels in the high word beside the command id.
  if (TIOWin* win = Window(frame, number))
    PostMessageA(win->Handle(), WM_COMMAND, MAKEWPARAM(CmChanScheduler, number), 0);
}

// No size is passed, so the caller's buffer must have room for a whole path. Without a frame it
// comes back empty.
void TFrameScheduler::DefaultDirectory(int type, char* out) {
  out[0] = 0;
  if (frame) frame->GetDefaultDirectory(type, out);
}

void TFrameScheduler::Warn(const char* text, int channel) {
  if (!frame) return;
  TMessageItem item = {};
  item.flags = 1285;
  item.title = "Warning";
  item.text = text;
  item.channel = channel;
  frame->AddMessage(item);
}

void TFrameScheduler::ReportError(int code, const char* argument) {
  if (frame) frame->ReportError(code, argument);
}

long long TFrameScheduler::FreeBytes(const char* root) {
  DWORD sectors = 0, bytes = 0, freeClusters = 0, clusters = 0;
  if (!GetDiskFreeSpaceA(root, &sectors, &bytes, &freeClusters, &clusters)) return -1;
  // The first factor is widened before multiplying, so the product does not wrap at 32 bits: 8
  // sectors of 512 bytes and 2,000,000 free clusters give 8,192,000,000. The -1 above tells a
  // failed query from a full disk, which gives 0.
  return (long long)sectors * bytes * freeClusters;
}

void TFrameScheduler::LowDiskWarning() {
  ShowMsgDlg("COMMERRDLG", nullptr, 0, "Tellarc - Warning", 0, "%s",
             "Logging of scheduled job is active and disk space is low!");
}

// Posts the frame a message like that of its long timer, so the check comes from the message loop
// and not inside the caller.
void TFrameScheduler::PostCheck() {
  if (frame && frame->Handle()) PostMessageA(frame->Handle(), WM_TIMER, TQuiskWin::TimerLong, 0);
}

void TFrameScheduler::ShowSchedulerWindow() { ShowWindow(); }

void TFrameScheduler::BringToFront() {
  if (frame && frame->Handle()) SetForegroundWindow(frame->Handle());
}

void TFrameScheduler::ShowSelectedJob(const TScdItem* job) {
  if (frame && frame->statusBar) frame->statusBar->SetScheduledJob(job);
}

int TFrameScheduler::AskMissed(int preset, int* dontAsk) { return RunAskMissedDialog(frame, preset, dontAsk); }

int TFrameScheduler::AskClock(int preset, int* dontAsk) { return RunAskClockDialog(frame, preset, dontAsk); }

// ------------------------------------------------------------ the window

int TFrameScheduler::ShowWindow() {
  if (!frame || !scheduler) return 0;
  // One scheduler window serves the program; a further request brings the existing one forward and
  // counts as success.
  if (window) return window->Activate(), 1;
  window = new TScdWin(frame, *scheduler, *this);
  if (!window->Create()) {
    // An object that never got a window is deleted here, one that has a handle is not. The pointer
    // is cleared in both cases, so a later call tries again.
    if (!window->Handle()) delete window;
    window = nullptr;
    return 0;
  }
  return 1;
}

// ShowWindow may fail, so it is the window pointer that decides; without a window the result is 0.
int TFrameScheduler::ScheduleFile(const char* file, int channel) {
  ShowWindow();
  return window ? window->NewFileJob(file, channel) : 0;
}

void TFrameScheduler::DropFiles(HDROP drop) {
  if (!drop) return;
  // The index 0xFFFFFFFF asks for the number of dropped files instead of a name.
  UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    char path[MAX_PATH] = "";
    DragQueryFileA(drop, i, path, sizeof path);
    // A file that yields no job ends the loop: if the second of three gives 0, the third is not
    // offered. The active channel is asked anew for each file.
    if (!ScheduleFile(path, ActiveChannel())) break;
  }
}

void TFrameScheduler::Restore(int wasOpen, int) {
  SchedulerOptions options;
  LoadSchedulerOptions(options);
  // Show 2 opens the window at each start, 1 only when it was open before, and other values leave
  // it closed.
  if (options.Show == 2 || (options.Show == 1 && wasOpen)) ShowWindow();
}

TWin* TFrameScheduler::OwnerWin() { return frame; }

int TFrameScheduler::FrameVisible() { return frame && frame->Handle() && IsWindowVisible(frame->Handle()); }

void TFrameScheduler::MakeTransmitPath(const char* entered, char* out, int size) {
  char path[MAX_PATH];
  // When the frame makes no path of the entry, the entry goes out as typed. Either way the result
  // is cut to size.
  if (frame && frame->MakeFilePath(path, entered, 5)) lstrcpynA(out, path, size);
  else lstrcpynA(out, entered, size);
}

int TFrameScheduler::SelectChannel(char* identity, int size) {
  char* chosen = SelectChannelConfig(frame ? frame->Handle() : nullptr);
  // Without a choice the caller's identity stays untouched. A chosen one is copied and its block
  // freed, and an empty one still counts as no choice.
  if (!chosen) return 0;
  lstrcpynA(identity, chosen, size);
  free(chosen);
  return identity[0] != 0;
}

int TFrameScheduler::ActiveChannel() { return frame ? frame->GetActiveChannelNo() : 0; }

int TFrameScheduler::OpenCmdFile(const char* path, int channel) {
  return frame ? frame->OpenCmdFile(path, 0, nullptr, 0, channel) : 0;
}

void TFrameScheduler::ShowPrefs() {
  if (frame) frame->ShowSchedulerPrefs();
}

void TFrameScheduler::StatusMessage(const char* text) {
  if (frame && frame->statusBar) frame->statusBar->Prompt(text ? text : "", 0);
}

int TFrameScheduler::Starting() { return frame && frame->StartupFlag(); }

int TFrameScheduler::Closing() { return frame && frame->ClosingFlag(); }
