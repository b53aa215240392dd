// The machine that runs the connection states.
#include "maintainer.h"

#include <cstdio>

#include "settings.h"

namespace {

// Output longer than 2047 characters is cut to fit the buffer. This affects log text only:
// SendCommand, for one, hands the uncut text to the source.
AnsiString Format(const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// Held while one message is handled; released however the handling ends.
class TLockHeld {
 public:
  explicit TLockHeld(CRITICAL_SECTION& lock) : lock_(lock) { EnterCriticalSection(&lock_); }
  ~TLockHeld() { LeaveCriticalSection(&lock_); }

 private:
  CRITICAL_SECTION& lock_;
};

// The dots are added whatever the length, so a line "ABC" is logged as "ABC..." and dots do not
// prove that text was cut.
AnsiString First50(const AnsiString& line) { return "\"" + line.substr(0, 50) + "...\""; }

}  // namespace

// Builds the bindings around a hidden window, then enters Stopped by hand. The channel and
// transmitter pointers are kept, not owned. The transmitter must not be null, since it is used at
// once.
TConnectionMaintainer::TConnectionMaintainer(HCHANNEL channel, TAlarmEventTransmitter* transmitter,
                                             TSettings* settings, IInternalErrors* errors)
    : current_(&States().Stopped),
      next_(&States().Stopped),
      transmitter_(transmitter),
      settings_(settings ? settings : TSettings::Instance()),
      errors_(errors ? errors : &nullErrors_),
      channel_(channel) {
  returnState = &States().Stopped;
  transmitter_->DebugMessage(Format("StateContext(%p) Created, initial state:(%p=%s)", (void*)this, (void*)current_,
                                    current_->GetName().c_str()));
  InitializeCriticalSection(&lock_);
  // The window comes before the three bindings because each of them is given its handle to notify.
  // Messages sent during window creation are not among those HandleMessage takes, so they reach no
  // binding that does not exist yet.
  window_.reset(new THiddenWindow([this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    return HandleMessage(message, wParam, lParam, result);
  }));
  master_.reset(new TOrvelMaster(Window(), MAINTAINER_MASTER));
  master_->OpenFlags = 2;
  source_.reset(new TOrvelSource(Window(), MAINTAINER_SOURCE));
  sink_.reset(new TOrvelSink(Window(), MAINTAINER_SINK));
  SetTimer(Window(), 0, 1000, nullptr);
  // Entering Stopped calls CloseAll, which may raise notifications on this thread. With the flag
  // set they are queued instead of reaching a half-built object.
  handling_ = true;
  {
    TLockHeld held(lock_);
    // RunTransitions does nothing while current_ equals next_, so the first state has to be
    // entered directly. Its null predecessor tells it that nothing ran before.
    current_->StateEntry(*this, nullptr);
    RunTransitions();
  }
  handling_ = false;
  deferred_.clear();  // of a channel closed before this maintainer was made
}

// The window goes first: its callback captures this and uses the bindings and the lock, so no
// message may reach it once they are being torn down. The lock goes last for the same reason.
TConnectionMaintainer::~TConnectionMaintainer() {
  transmitter_->DebugMessage(Format("StateContext(%p) Destructed", (void*)this));
  window_.reset();
  master_.reset();
  source_.reset();
  sink_.reset();
  DeleteCriticalSection(&lock_);
}

// Starts a fresh countdown and replaces a running one. Both counters restart, so elapsedSeconds
// measures the time since the last call of this method, not since the state was entered.
void TConnectionMaintainer::SetStateTimeout(int seconds) {
  LogStateMessage("SetStateTimeout:" + IntToStr(seconds));
  timeoutArmed_ = true;
  remainingSeconds = seconds;
  elapsedSeconds = 0;
}

// Only ever lengthens the wait: with 3 seconds left, 10 gives 10, while with 40 left, 10 changes
// nothing. elapsedSeconds runs on, which lets a state limit how long it keeps extending.
void TConnectionMaintainer::ExtendStateTimeout(int seconds) {
  timeoutArmed_ = true;
  if (remainingSeconds < seconds) remainingSeconds = seconds;
}

int TConnectionMaintainer::Timeout(int number) const { return settings_->GetTimeout(number); }

void TConnectionMaintainer::SetTimeoutOf(int number) { SetStateTimeout(Timeout(number)); }

void TConnectionMaintainer::SendCommand(const AnsiString& text) {
  LogStateMessage(Format("SENDING COMMAND: %s", text.c_str()));
  source_->SendCommand(text);
}

// Judges the unfinished line and uses it up, so a second call without new text returns
// PROMPT_UNKNOWN, as does an empty line.
int TConnectionMaintainer::ClassifyPrompt() {
  AnsiString line = incompleteLine;
  incompleteLine.clear();
  // The order decides when several marks occur: a login word wins over a shell mark, and a shell
  // mark over '<'. "C:\>" counts as a shell because of its ":\".
  for (const char* login : {"name:", "USERCODE:", "PASSWORD:", "password:", "Password:", "login:", "DEVICE NUMBER:"})
    if (line.find(login) != AnsiString::npos) return PROMPT_LOGIN;
  if (line.find(":\\") != AnsiString::npos || line.find('$') != AnsiString::npos) return PROMPT_SHELL;
  if (line.find('<') != AnsiString::npos) return PROMPT_MML;
  return PROMPT_UNKNOWN;
}

void TConnectionMaintainer::LogStateMessage(const AnsiString& text) {
  transmitter_->DebugMessage(Format("StateContext(%p) State:(%p=%s) message:%s   ", (void*)this, (void*)current_,
                                    current_->GetName().c_str(), text.c_str()));
}

// Only picks the next state; RetryOpen shows the reason and pauses when RunTransitions enters it.
// The caller goes on running after this returns, and a later Go in the same handler would win.
void TConnectionMaintainer::Retry(const AnsiString& reason) {
  retryReason = reason;
  next_ = &States().RetryOpen;
}

bool TConnectionMaintainer::OpenChannel() {
  // Computed anew for each open, giving 2 or 10, so the 8 of an earlier alarm channel attempt does
  // not stay set.
  master_->OpenFlags = 2 | (useAlarmChannel ? 8 : 0);
  return channel_ && master_->Open(channel_);
}

bool TConnectionMaintainer::AttachSourceAndSink() {
  // Both calls are made before the results are combined; joining them in one && would leave the
  // sink unattached when the source fails.
  bool source = source_->Init(channel_);
  bool sink = sink_->Init(channel_);
  return source && sink;
}

void TConnectionMaintainer::CloseAll() {
  master_->Close();
  source_->Done();
  sink_->Done();
}

// Entry point for ticks, commands and notifications. It copies what the message carries, then
// either queues it or handles it together with everything that was queued meanwhile.
bool TConnectionMaintainer::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  bool notification = message == MAINTAINER_MASTER || message == MAINTAINER_SINK || message == MAINTAINER_SOURCE;
  if (message != WM_TIMER && message != WM_CONNECTION_MAINTAINER && !notification) return false;
  result = notification ? 1 : 0;
  // The maintainer's own timer has id 0; other timers are swallowed without counting as a tick.
  if (message == WM_TIMER && wParam != 0) return true;
  TNotice notice{message, wParam, AnsiString(), TOrvelPrintout()};
  if (notification && message == MAINTAINER_SINK) {
    if (wParam == SWP_INCOMPLETE || wParam == SWP_RECEIVED) notice.line = SinkLineText(lParam);
    if (wParam == SWP_PRINTOUT) notice.printout.FromSinkRecord(lParam);
  }
  // The critical section cannot stop this re-entry, because a thread may enter a section it
  // already holds. The flag is what keeps one handler from running inside another.
  if (handling_) {
    // A tick or command in the middle of a message is dropped: the tick
    // comes again, a command is posted and so never arrives here.
    if (notification) deferred_.push_back(notice);
    return true;
  }
  handling_ = true;
  Handle(message, wParam, notification ? &notice : nullptr);
  // The flag is still set here, so notifications raised by a queued one join the end of the queue
  // and arrival order holds.
  while (!deferred_.empty()) {
    // Copied out before Handle runs, since handling may grow the vector and move its elements.
    TNotice next = deferred_.front();
    deferred_.erase(deferred_.begin());
    Handle(next.message, next.code, &next);
  }
  handling_ = false;
  return true;
}

// Runs one message under the lock, then the state changes it asked for. If the handler throws, the
// lock is released before the report and RunTransitions is skipped, so a state already chosen is
// entered after a later message.
void TConnectionMaintainer::Handle(UINT message, WPARAM wParam, const TNotice* notice) {
  try {
    TLockHeld held(lock_);
    if (message == WM_TIMER)
      Tick();
    else if (message == WM_CONNECTION_MAINTAINER)
      Command(wParam);
    else
      Notification(*notice);
    RunTransitions();
  } catch (const Exception& error) {
    errors_->Report(error);
  }
}

void TConnectionMaintainer::Tick() {
  if (!timeoutArmed_) return;
  --remainingSeconds;
  ++elapsedSeconds;
  // The test is below zero, so a timeout of 5 counts 4, 3, 2, 1, 0 and fires on the sixth tick.
  if (remainingSeconds < 0) {
    LogStateMessage("WM_TIMER");
    // Disarmed before the event, so that a handler which sets a new timeout keeps it.
    timeoutArmed_ = false;
    current_->OnTimeoutEvent(*this);
  }
  // The sum is the full length of the wait: 5 seconds set and 2 ticks gone give 2 + 3 = 5. An
  // extension raises it.
  transmitter_->TimeoutProgress(elapsedSeconds + remainingSeconds, remainingSeconds);
}

void TConnectionMaintainer::Command(WPARAM command) {
  switch (command) {
    case CMCMT_START:
      LogStateMessage("CMCMT_START");
      // A new start gives the alarm channel another chance; automatic retries leave the refusal in
      // place.
      alarmChannelRefused = false;
      current_->OnStartEvent(*this);
      break;
    case CMCMT_UPDATE:
      LogStateMessage("CMCMT_UPDATE");
      current_->OnUpdateRequested(*this);
      break;
    case CMCMT_STOP:
      LogStateMessage("CMCMT_STOP");
      current_->OnStopEvent(*this);
      break;
    default:
      throw Exception(Format("Unknown WM_CONNECTION_MAINTAINER- message detected %d", (int)command));
  }
}

void TConnectionMaintainer::Unhandled(const char* name) {
  LogStateMessage(AnsiString("received: ") + name + " *unhandled*");
}

void TConnectionMaintainer::Notification(const TNotice& notice) {
  // Stays valid for the whole switch, because Go changes next_ only and current_ moves later, in
  // RunTransitions.
  TConnectionState& s = *current_;
  switch (notice.code) {
    case SWP_ERROR: Unhandled("SWP_ERROR"); break;
    case SWP_PROMPT: LogStateMessage("SWP_PROMPT"); s.OnPromptEvent(*this); break;
    case SWP_RELEASEMARK: Unhandled("SWP_RELEASEMARK"); break;
    case SWP_IDLE: LogStateMessage("SWP_IDLE"); s.OnReadyToSendNextCommand(*this); break;
    case SWP_CONNECTED: LogStateMessage("SWP_CONNECTED"); s.OnConnectedEvent(*this); break;
    case SWP_RELEASED: LogStateMessage("SWP_RELEASED"); s.OnReleasedEvent(*this); break;
    case SWP_TRYING: Unhandled("SWP_TRYING"); break;
    case SWP_BREAKSTATE: Unhandled("SWP_BREAKSTATE"); break;
    case SWP_PORTCLOSED: LogStateMessage("SWP_PORTCLOSED"); s.OnPortClosedEvent(*this); break;
    case SWP_CANRECEIVE: break;
    case SWP_INCOMPLETE:
      incompleteLine = notice.line;
      s.OnIncompleteLineEvent(*this);
      AssembleStream(incompleteLine);
      break;
    case SWP_RECEIVED:
      transmitter_->ConsoleText(notice.line);
      // A finished line makes the unfinished text before it stale; left in place, it could be
      // taken for a prompt by ClassifyPrompt.
      incompleteLine.clear();
      s.OnReceivedLineEvent(*this);
      break;
    case SWP_PRINTOUT:
      // Kept until the next printout, because Printout, CpLost and Busy are mostly asked later, at
      // the ready event.
      lastPrintout_.Lines.Assign(notice.printout.Lines);
      lastPrintout_.Flags = notice.printout.Flags;
      lastPrintout_.FaultCode = notice.printout.FaultCode;
      PrintoutDebugLines();
      s.OnPrintoutEvent(*this);
      break;
    case SWP_REMOTECLOSED: Unhandled("SWP_REMOTECLOSED"); break;
    case SWP_REOPENPORT: Unhandled("SWP_REOPENPORT"); break;
    case SWP_LOGINSTARTED: LogStateMessage("SWP_LOGINSTARTED"); s.OnLoginStartedEvent(*this); break;
    case SWP_LOGINSTOPPED: LogStateMessage("SWP_LOGINSTOPPED"); s.OnLoginStoppedEvent(*this); break;
    case SWP_LOGINFAILED: LogStateMessage("SWP_LOGINFAILED"); s.OnLoginFailedEvent(*this); break;
    case SWP_LOGINPROGRESS: Unhandled("SWP_LOGINPROGRESS"); break;
    case SWP_LOGOUTSTARTED: Unhandled("SWP_LOGOUTSTARTED"); break;
    case SWP_LOGOUTSTOPPED: Unhandled("SWP_LOGOUTSTOPPED"); break;
    case SWP_LOGOUTFAILED: Unhandled("SWP_LOGOUTFAILED"); break;
    case SWP_LOGOUTPROGRESS: Unhandled("SWP_LOGOUTPROGRESS"); break;
    case SWP_VERIFIED: LogStateMessage("SWP_VERIFIED"); s.OnVerifiedEvent(*this); break;
    case SWP_OPENSUCCEEDED: Unhandled("SWP_OPENSUCCEEDED"); break;
    case SWP_OPENFAILED: Unhandled("SWP_OPENFAILED"); break;
    case SWP_OPENABORTED: Unhandled("SWP_OPENABORTED"); break;
    case SWP_ALARMCHANNEL_SUPPORTED: s.OnAlarmChannelSupported(*this); break;
    case SWP_ALARMCHANNEL_NOTSUPPORTED: s.OnAlarmChannelNotSupported(*this); break;
    case SWP_ALARMCHANNEL_OPENSUCCEEDED:
      // Drops the unfinished rest of an earlier stream, which would otherwise be glued to the
      // first element of this one.
      streamBuffer_.clear();
      s.OnAlarmChannelOpenSucceeded(*this);
      break;
    case SWP_ALARMCHANNEL_OPENFAILED: s.OnAlarmChannelOpenFailed(*this); break;
    case SWP_ALARMCHANNEL_LOSTSOURCE:
      alarmSourceText = ChannelAlarmSource(channel_);
      s.OnAlarmChannelLostSource(*this);
      break;
    case SWP_ALARMCHANNEL_REGAINEDSOURCE:
      alarmSourceText = ChannelAlarmSource(channel_);
      s.OnAlarmChannelRegainedSource(*this);
      break;
    case SWP_ALARMCHANNEL_OUTOFSYNC:
      alarmSourceText = ChannelAlarmSource(channel_);
      s.OnAlarmChannelOutOfSync(*this);
      break;
    case SWP_ALARMCHANNEL_HEARTBEAT: s.OnAlarmChannelHeartbeat(*this); break;
    case SWP_MMLSETUP_SUPPORTED: s.OnMmlSetupSupported(*this); break;
    case SWP_MMLSETUP_DIALOG_SHOW: s.OnMmlSetupDialogShow(*this); break;
    case SWP_MMLSETUP_DIALOG_DONE: s.OnMmlSetupDialogDone(*this); break;
    default: throw Exception(Format("Unknown SWP_XXX - message detected %d", (int)notice.code));
  }
}

void TConnectionMaintainer::PrintoutDebugLines() {
  const TStringList& lines = lastPrintout_.Lines;
  if (!lines.Count()) {
    LogStateMessage("SWP_PRINTOUT \"\"");
    return;
  }
  LogStateMessage("SWP_PRINTOUT " + First50(lines[0]));
  if (lines.Count() > 1) {
    // Thirteen blanks, the length of "SWP_PRINTOUT ", put the second line under the first.
    LogStateMessage(AnsiString(13, ' ') + First50(lines[1]));
    LogStateMessage(Format("             in total %d lines.", lines.Count()));
  }
}

// Collects pieces until a \x04 ends an element, since one piece may hold part of an element or
// several. "<a/>\x04<b/>\x04<c" raises two printout events and leaves "<c" for the next call.
void TConnectionMaintainer::AssembleStream(const AnsiString& line) {
  if (!useAlarmChannel) return;
  streamBuffer_ += line;
  size_t end = streamBuffer_.find('\x04');
  // The DTD is cut off first, so that the loop below does not deliver it as an alarm element.
  if (streamBuffer_.find("<!ELEMENT") != AnsiString::npos && end != AnsiString::npos) {
    dtdText = Trim(streamBuffer_.substr(0, end + 1));
    streamBuffer_.erase(0, end + 1);
    current_->OnAlarmChannelXmlDtd(*this);
  }
  xmlElementText.clear();
  while ((end = streamBuffer_.find('\x04')) != AnsiString::npos) {
    xmlElementText = Trim(streamBuffer_.substr(0, end));
    streamBuffer_.erase(0, end + 1);
    current_->OnAlarmChannelXmlPrintout(*this);
  }
}

// Loops because an entry may itself choose another state: a start whose open fails goes from
// Stopped through Logon to RetryOpen within one message. Choosing the current state again does
// nothing, so it is neither left nor re-entered.
void TConnectionMaintainer::RunTransitions() {
  while (current_ != next_) {
    TConnectionState* previous = current_;
    transmitter_->DebugMessage(Format("StateContext(%p) StateExit:(%p=%s)", (void*)this, (void*)current_,
                                      current_->GetName().c_str()));
    current_->StateExit(*this, next_);
    current_ = next_;
    transmitter_->DebugMessage(Format("StateContext(%p) StateEntry:(%p=%s)", (void*)this, (void*)current_,
                                      current_->GetName().c_str()));
    current_->StateEntry(*this, previous);
  }
}
