// Sending commands and running transmissions: the client source, the one
// way a command line goes out, single and queued commands, the transmission
// engine with its pause, resume and stop, error reporting, and the source
// exports.
#include <new>
#include <string.h>

#include "source.h"

namespace {

// Stops at the terminator, so a line of blanks yields an empty string and the caller can look at
// the first character without a length check.
const char* SkipBlanks(const char* text) {
  while (*text == ' ' || *text == '\t') text++;
  return text;
}

// A null stays null, so a name or password the client left out remains distinct from an empty one.
// The copy comes from _strdup and has to be given back with free, not delete.
char* CopyText(const char* text) { return text ? _strdup(text) : 0; }

// Words 4 to 71; the size word stays.
void CopySettingsWords(TrafficSettings* to, const TrafficSettings* from) {
  // Both sides must be full TrafficSettings records, since the length comes from the type and not
  // from the size word. SettingsChannel compares that word with sizeof before the two settings
  // exports get here.
  memcpy(reinterpret_cast<char*>(to) + 4, reinterpret_cast<const char*>(from) + 4, sizeof(TrafficSettings) - 4);
}

const char kStoppedText[] = "reason";

}  // namespace

// ------------------------------------------------------------ TSourceExt

TSourceExt::TSourceExt(TChannel* channel, const MMLSOURCE& record)
    : TSource(channel), window(record.notifyWindow), message(record.notifyMessage), callback(record.callback),
      userValue(record.userValue) {
  // The strings are copied so that the client may reuse or free its MMLSOURCE record once the init
  // call returns.
  name = CopyText(record.name);
  userName = CopyText(record.userName);
  password = CopyText(record.password);
}

// Delivers one notification and returns the client's answer. A callback takes precedence over the
// window, and with neither target the answer is 0. The record lives on this stack frame, so its
// address is good only until the client returns.
DWORD TSourceExt::Notify(DWORD code, const char* text, char* buffer, DWORD bufferSize) {
  SourceCallbackRecord record = {sizeof record, channel->Handle(), userValue, buffer, bufferSize, text,
                                 channel->StatusWord()};
  // The client may close the channel from inside the notification.
  TChannelScope scope(channel);
  if (callback) return callback(code, &record);
  if (!window || !message) return 0;
  DWORD_PTR reply = 0;
  // A failed send is told apart from a client answering 0 by lastError alone, as both return 0.
  if (!channel->SendToWindow(window, message, code, reinterpret_cast<LPARAM>(&record), &reply)) {
    lastError = MMLERR_DEADLOCK;
    return 0;
  }
  return (DWORD)reply;
}

int TSourceExt::NextLine(char* buffer) {
  int result = (int)Notify(SWP_NEXTLINE, 0, buffer, MML_LINE_SIZE);
  // The client fills the buffer and may leave out the terminator, so the last byte is forced to
  // zero. The caller must therefore pass a buffer of at least MML_LINE_SIZE bytes.
  buffer[MML_LINE_SIZE - 1] = 0;
  return result;
}

int TSourceExt::PrevLine(char* buffer) {
  int result = (int)Notify(SWP_PREVLINE, 0, buffer, MML_LINE_SIZE);
  buffer[MML_LINE_SIZE - 1] = 0;
  return result;
}

// ------------------------------------------------------------- sending

void TChannel::SendCommandLine(const char* line) {
  // The path shared by single, queued and transmitted commands: expand tabs, remember the command,
  // translate it to exchange characters, add the send character and write it in one call. A failed
  // write is traced but not reported to the caller.
  char expanded[MML_LINE_SIZE];
  ExpandTabs(line, expanded, sizeof expanded);
  const char* replies = receiver.List(TRG_LIST_CONFIRM_REPLIES);
  // Answers to a confirmation question are kept out of the remembered command, which then still
  // names the command that raised the question.
  if (!replies || !IsConfirmReply(expanded, replies)) {
    sender.RememberCommand(expanded);
  }
  MmlTrace("[%d] Sending: \"%s\"", Number(), expanded);
  // The expanded text has at most MML_LINE_SIZE - 1 characters, so the send character fits as
  // well.
  char data[MML_LINE_SIZE + 1];
  int length = 0;
  for (const char* p = expanded; *p; p++)
    data[length++] = receiver.ToExchange(*p);
  data[length++] = SendCharacter();
  if (TrgWrite(data, length) <= 0) MmlTrace("[%d] Error: command could not be written", Number());
  // The check comes after the write: the line has already gone out, and the pause holds back what
  // follows it. It looks at the line as given, before tab expansion.
  if (sender.Has(TF_SEQUENCING) && sender.Active() && sender.RunSettings()->semicolonCheck &&
      MissingSemicolon(line))
    PauseTransmission("Missing semicolon");
}

// Returns 1 when the command was written or queued, and 0 with the reason in lastError when it was
// refused. For the simple sender lastError carries the outcome of NewResult even when 1 is
// returned.
int TChannel::SendSingleCommand(TThreadParm_SendCmd* request) {
  TChannelScope scope(this);
  const char* command = request->command.c_str();
  bool simple = request->sender == SENDER_SIMPLE;
  if (!*command) {
    lastError = MMLERR_INVALID_COMMAND;
    return 0;
  }
  if (simple && sender.Source()) {
    MmlTrace("[%d] Error: Cannot use ISimple, ISource exists", Number());
    lastError = MMLERR_SOURCE_EXISTS;
    return 0;
  }
  DWORD state = PortState();
  if (state == PORT_CLOSED || state == PORT_XMODEM) {
    MmlTrace("[%d] Error: port is closed", Number());
    lastError = MMLERR_PORT_CLOSED;
    return 0;
  }
  lastError = 0;
  DWORD number = sender.NextCommandNumber();
  // The settings sent along with a command replace the source's own settings and stay in force
  // afterwards. They must be copied before Use and FlagsFor, or this command would go out under
  // the old ones.
  if (!simple && request->hasSettings) CopySettingsWords(&sender.SourceSettings(), &request->settings);
  TrafficSettings* block = sender.Use(simple);
  DWORD flags = TSender::FlagsFor(block);

  if (state == PORT_CONNECTED) {
    receiver.ClearError();
    sender.Begin(flags);
    SendCommandLine(command);
    if (simple) lastError = sinks.NewResult(number);
  } else {
    MmlTrace("[%d] Port not connected. PortState=%s", Number(), PortStateName(state));
    if (!block->autoConnect) {
      lastError = MMLERR_NOT_CONNECTED;
      return 0;
    }
    TQueuedCommand* waiting = new (std::nothrow) TQueuedCommand;
    if (!waiting) {
      lastError = MMLERR_NOMEMORY;
      return 0;
    }
    waiting->text = request->command;
    waiting->flags = flags;
    waiting->sender = request->sender;
    waiting->number = number;
    // Queue the command before asking for the connection, so that it is already there if the
    // prompt is handled while Connect runs. The flags were computed above and travel with the
    // command, so later changes of the settings do not affect it.
    sender.Queue(waiting);
    MmlTrace("[%d] MML command queued", Number());
    sender.Set(TF_CONNECT_PENDING);
    Connect(0, 0, 0, true);
    if (simple) lastError = sinks.NewResult(number);
  }
  request->commandNumber = number;
  return 1;
}

// Sends one queued command per call and does nothing on an empty queue. TakeQueued hands over
// ownership, hence the delete after the text has been used.
void TChannel::SendQueuedCommand() {
  TQueuedCommand* command = sender.TakeQueued();
  if (!command) return;
  receiver.ClearError();
  sender.Begin(command->flags);
  SendCommandLine(command->text.c_str());
  delete command;
}

// --------------------------------------------------------- transmission

int TChannel::StartTransmission() {
  TChannelScope scope(this);
  TSource* source = sender.Source();
  if (!source) {
    lastError = MMLERR_NO_SOURCE;
    return 0;
  }
  if (sender.Active()) {
    lastError = MMLERR_TRANSMISSION_ACTIVE;
    return 0;
  }
  lastError = 0;
  TTransmission* run = new (std::nothrow) TTransmission(sender.Settings(), source);
  if (!run) {
    lastError = MMLERR_TRANSMISSION_INACTIVE;
    // A file source lives only for its transmission.
    if (source->Kind() == SOURCE_KIND_FILE) sender.Detach()->Release();
    return 0;
  }
  // The run is registered before the client is told, so that a stop or pause from inside the
  // notification finds a transmission to act on.
  sender.Run(run);
  sender.PauseBeforeNext(false);
  SourceEvent(SWP_STARTED, "Transmission started");
  if (sender.Transmission() != run) return 1;  // stopped from inside the notification
  sender.Begin(TF_SEQUENCING);
  sender.SetHold(false);
  // With no connection yet, NextLineStep below still reads the first line but keeps it for the
  // prompt, unless it begins with '@'.
  if (PortState() != PORT_CONNECTED && run->settings->autoConnect) {
    sender.Set(TF_CONNECT_PENDING);
    Connect(0, 0, 0, true);
  }
  NextLineStep(true);
  return 1;
}

// Sends at most one line to the exchange, looping past blank lines and unsent comments. It returns
// at once when the run is not running, is paused or held, or is already in a step: TF_SENDING
// stops a nested call made from a client notification. With connectMark set, a line read without a
// connection is kept back instead of written.
void TChannel::NextLineStep(bool connectMark) {
  TTransmission* run = sender.Transmission();
  if (!run || run->state != TS_RUNNING || sender.Has(TF_PAUSED | TF_SENDING) || sender.Held()) return;
  TChannelScope scope(this);
  sender.Set(TF_SENDING);
  // While busy is above zero, EndTransmission and DeleteSource mark the run as ended instead of
  // deleting it, which keeps run valid through the callbacks below. The last line of this method
  // does the delete they put off.
  run->busy++;
  for (;;) {
    receiver.ClearError();
    if (sender.Has(TF_LINE_KEPT | TF_REPEAT_LINE)) {
      // Both name the line in the buffer; one send serves both.
      sender.Clear(TF_LINE_KEPT | TF_REPEAT_LINE);
    } else {
      char command[MML_LINE_SIZE];
      int read = run->ReadCommand(command);
      // Reading may call the client, which can stop the transmission from there. The run is then
      // already detached and its end reported, so nothing more is done here.
      if (run->ended) break;
      if (read == READ_END || read == READ_TOO_LONG) {
        if (read == READ_TOO_LONG)
          MmlTrace("[%d] Error: joined command longer than %d characters; transmission ends", Number(),
                   (int)MML_COMMAND_MAX);
        // EndTransmission can send a queued command, so this step gives up its sending mark first.
        // Since busy is still counted, the run survives the call and is deleted below.
        sender.Clear(TF_SENDING);
        EndTransmission(kStoppedText);
        break;
      }
      sender.SetTransmitLine(command);
      if (read == READ_COMMAND_PAUSE) sender.PauseBeforeNext(true);
    }
    // The line has been read but not sent. TF_LINE_KEPT makes the next step send this same line
    // rather than read another, and PauseTransmission resets the single-step mark, so after a
    // resume the line is not stopped for the same reason again.
    if (sender.PausesBeforeNext()) {
      sender.Set(TF_LINE_KEPT);
      sender.Clear(TF_SENDING);
      PauseTransmission("Paused (single step)");
      break;
    }
    const char* line = sender.TransmitLine();
    // Going round again reads a new line, because both keep flags were cleared above. TF_SENDING
    // stays set meanwhile.
    if (BlankLine(line) || (CommentLine(line) && !run->settings->sendComments)) continue;
    if (connectMark && PortState() != PORT_CONNECTED && *SkipBlanks(line) != '@') {
      // The line goes out when the exchange shows its prompt.
      sender.Set(TF_REPEAT_LINE | TF_RESUME_AT_PROMPT);
      sender.Clear(TF_SENDING);
      break;
    }
    // Confirm and watch flags left from the previous line are dropped before those of the current
    // settings are set, so a setting changed during the run takes effect from this line on.
    sender.Clear(TF_AUTO_CONFIRM | TF_WATCH_ORDERED);
    sender.Set(TSender::FlagsFor(run->settings));
    // Synchronise may reach the client and end the run, hence the check after it. The line is then
    // fetched from the sender again, because a resume made in between stores a line of its own.
    run->source->Synchronise(true);
    if (run->ended) break;
    SendCommandLine(sender.TransmitLine());
    if (run->ended) break;
    sender.Set(TF_RESUME_AT_PROMPT);
    sender.Clear(TF_SENDING);
    break;
  }
  // Several steps can be counted at once, so whichever brings the count to zero deletes an ended
  // run.
  if (--run->busy == 0 && run->ended) delete run;
}

// Error 10 without a source, 28 without an active transmission.
bool TChannel::CheckTransmission() {
  if (!sender.Source()) {
    lastError = MMLERR_NO_SOURCE;
    return false;
  }
  if (!sender.Active()) {
    lastError = MMLERR_TRANSMISSION_INACTIVE;
    return false;
  }
  return true;
}

// Puts the active run on hold and tells the client. The run keeps its place in the source, and a
// null text is reported as an empty string.
int TChannel::PauseTransmission(const char* text) {
  if (!CheckTransmission()) return 0;
  lastError = 0;
  sender.Transmission()->state = TS_PAUSED;
  sender.PauseBeforeNext(false);
  // Set before the client hears of it, so a resume from inside the
  // notification is not undone.
  sender.Set(TF_PAUSED);
  std::string reason = text ? text : "";
  SourceEvent(SWP_PAUSED, reason.c_str());
  // A command queued during the run can go out now that no transmitted line is competing for the
  // prompt. Without a confirmed prompt it stays in the queue.
  if (PortState() == PORT_CONNECTED && prompt.Confirmed()) SendQueuedCommand();
  return 1;
}

// A count of 0 repeats the current line, 1 simply continues, and a larger one stores the count
// less one: 5 sets linesToSkip to 4. With -1 the value is stored as it is and the client gets no
// SWP_RESUMED.
int TChannel::ResumeTransmission(int count) {
  TChannelScope scope(this);
  if (!CheckTransmission()) return 0;
  lastError = 0;
  TTransmission* run = sender.Transmission();
  if (count == 0) sender.Set(TF_REPEAT_LINE);
  // State and flag change before the client is notified, so that a pause made from inside the
  // notification stands.
  run->state = TS_RUNNING;
  if (count == -1)
    run->linesToSkip = -1;
  else if (count > 1)
    run->linesToSkip = count - 1;
  sender.Clear(TF_PAUSED);
  if (count != -1) SourceEvent(SWP_RESUMED, "Resumed");
  if (sender.Transmission() != run) return 1;
  {
    // A source that has no line to give back leaves the buffer as it is.
    char line[MML_LINE_SIZE];
    lstrcpynA(line, sender.TransmitLine(), sizeof line);
    // The source is referenced across the call because the client may detach it while answering.
    // For the same reason the run is compared again afterwards, by address only, as it may be
    // gone.
    TSource* from = run->source;
    from->AddRef();
    from->PrevLine(line);
    from->Release();
    line[MML_LINE_SIZE - 1] = 0;
    sender.SetTransmitLine(line);
  }
  if (sender.Transmission() != run) return 1;
  sender.EndBusyHold();
  if (sender.Has(TF_HOLD_AFTER_RELEASE) && sender.Held()) {
    // The next prompt after the connect continues.
    sender.Set(TF_CONNECT_PENDING);
    Connect(0, 0, 0, true);
  } else if (!sender.Has(TF_RESUME_AT_PROMPT) && !sender.Held()) {
    // If TF_RESUME_AT_PROMPT was already set, nothing is done here and the prompt carries the run
    // on. Sending at once as well would put two lines on their way for one prompt.
    if (PortState() != PORT_CONNECTED)
      sender.Set(TF_RESUME_AT_PROMPT);
    else
      NextLineStep(true);
  }
  return 1;
}

int TChannel::StopTransmission() {
  TChannelScope scope(this);
  if (!CheckTransmission()) return 0;
  lastError = 0;
  TTransmission* run = sender.Transmission();
  // Synchronise may let the client end the run or drop the source. The extra reference covers the
  // source, and the comparison below avoids ending a different run that was started in the
  // meantime.
  TSource* to = run->source;
  to->AddRef();
  to->Synchronise(false);
  to->Release();
  if (sender.Transmission() == run) EndTransmission(kStoppedText);
  return 1;
}

void TChannel::EndTransmission(const char* text) {
  // Taking the run out first makes a nested stop from the SWP_STOPPED notification return without
  // effect, so the end is reported once.
  TTransmission* run = sender.TakeTransmission();
  if (!run) return;
  run->state = TS_NONE;
  sender.Settle();
  // This reference keeps the source alive for the event and the Kind check, even if the client
  // calls MML_ISource_Done from the notification.
  TSource* from = run->source;
  from->AddRef();
  std::string reason = text ? text : "";
  from->Event(SWP_STOPPED, reason.c_str());
  // A file source lives only for its transmission.
  if (from->Kind() == SOURCE_KIND_FILE && sender.Source() == from) sender.Detach()->Release();
  from->Release();
  if (run->busy)
    run->ended = true;
  else
    delete run;
  if (PortState() == PORT_CONNECTED && prompt.Confirmed()) SendQueuedCommand();
}

// The error is noted for sender, receiver and result flags whether or not a transmission runs; the
// client hears SWP_ERROR only during one. The text is copied first, so it does not depend on the
// caller's buffer.
void TChannel::ReportError(const char* text) {
  std::string reason = text ? text : "";
  sender.NoteError(reason);
  receiver.ErrorSeen();
  sinks.AddFlags(MML_PF_ERROR);
  if (sender.Active()) SourceEvent(SWP_ERROR, reason.c_str());
}

// True means that the transmission was really paused, so the caller must not go on to the next
// line. An error with pauseOnError off, or without an active run, gives false.
bool TChannel::PauseCheck() {
  if (!receiver.HandleError()) return false;
  if (!sender.RunSettings()->pauseOnError || !sender.Active()) return false;
  return PauseTransmission("Paused (error detected)") != 0;
}

// While BusyRetry allows another attempt the error is cleared, and after that the busy answer is
// reported like an ordinary error.
void TChannel::BusyHandling() {
  if (!sender.Active()) return;
  if (sender.BusyRetry())
    receiver.ClearError();
  else
    ReportError("FUNCTION BUSY");
}

// --------------------------------------------------------------- source

DWORD TChannel::SourceEvent(DWORD code, const char* text) {
  TSource* to = sender.Source();
  if (!to) return 0;
  to->AddRef();
  DWORD result = to->Event(code, text);
  to->Release();
  return result;
}

const char* TChannel::SourceUserName() { return sender.Source() ? sender.Source()->UserName() : 0; }

const char* TChannel::SourcePassword() { return sender.Source() ? sender.Source()->Password() : 0; }

// Drops the run, the queued commands and the source without sending SWP_STOPPED, unlike
// StopTransmission.
void TChannel::DeleteSource() {
  if (TTransmission* run = sender.TakeTransmission()) {
    if (run->busy)
      run->ended = true;
    else
      delete run;
  }
  sender.FreeQueued();
  if (TSource* attached = sender.Detach()) attached->Release();
}

// -------------------------------------------------------------- exports

namespace {

int PostPlain(HCHANNEL handle, int kind, const char* name) {
  TChannel* channel = MmlReadyChannel(handle, name);
  if (!channel) return 0;
  return MmlPostRequest(channel, new (std::nothrow) TThreadParm(kind));
}

}  // namespace

MMLAPI int WINAPI MML_ISource_Init(HCHANNEL handle, MMLSOURCE* record) {
  TChannel* channel = MmlReadyChannel(handle, "MML_ISource_Init");
  if (!channel) return 0;
  if (!record || record->size != sizeof(MMLSOURCE)) {
    channel->lastError = MMLERR_INVALID_SIZE;
    return 0;
  }
  if (DWORD error = MmlNotifyTargetError(record->callback != 0, record->notifyWindow, record->notifyMessage)) {
    channel->lastError = error;
    return 0;
  }
  TChannelLock lock(channel);
  if (!lock.Held()) {
    channel->lastError = MMLERR_THREAD_SYNC;
    return 0;
  }
  // Tested under the lock, so two threads initialising the same channel cannot both attach a
  // source.
  if (channel->sender.Source()) {
    channel->lastError = MMLERR_SOURCE_EXISTS;
    return 0;
  }
  TSourceExt* source = new (std::nothrow) TSourceExt(channel, *record);
  if (!source) {
    channel->lastError = MMLERR_NOMEMORY;
    return 0;
  }
  channel->sender.Attach(source);
  channel->sender.Use(false);
  channel->lastError = 0;
  return 1;
}

MMLAPI int WINAPI MML_ISource_Done(HCHANNEL handle) {
  TChannel* channel = TChannel::FromHandle(handle);
  if (!channel) return 0;
  MmlTrace("[%d] ===> MML_ISource_Done(); Port state=%s", channel->Number(), PortStateName(channel->PortState()));
  TChannelScope scope(channel);  // outlives the lock: the stop notifies the client
  TChannelLock lock(channel);
  if (!lock.Held()) {
    channel->lastError = MMLERR_THREAD_SYNC;
    return 0;
  }
  if (channel->sender.Source() && channel->sender.Active()) channel->StopTransmission();
  // The stop above may already have detached the source, as it does for a file source, so Detach
  // can return null here.
  if (TSource* source = channel->sender.Detach()) source->Release();
  channel->lastError = 0;
  return 1;
}

MMLAPI DWORD WINAPI MML_ISource_GetUserData(HCHANNEL handle) {
  TChannel* channel = TChannel::FromHandle(handle);
  if (!channel) return 0;
  TChannelLock lock(channel);
  if (!lock.Held()) {
    channel->lastError = MMLERR_THREAD_SYNC;
    return 0;
  }
  TSource* source = channel->sender.Source();
  if (!source) {
    channel->lastError = MMLERR_NO_SOURCE;
    return 0;
  }
  channel->lastError = 0;
  // A user value of 0 looks like a failure; the client must check lastError to tell them apart.
  return source->UserValue();
}

namespace {

// Checks and locks for the two settings exports; the channel with its lock
// held, or null.
TChannel* SettingsChannel(HCHANNEL handle, TrafficSettings* record, const char* name) {
  TChannel* channel = TChannel::FromHandle(handle);
  if (!channel) return 0;
  MmlTrace("[%d] ===> %s(); Port state=%s", channel->Number(), name, PortStateName(channel->PortState()));
  // On success the lock stays held for the caller, which has to unlock after copying the settings.
  // The error path below releases it here.
  if (!channel->Lock()) {
    channel->lastError = MMLERR_THREAD_SYNC;
    return 0;
  }
  DWORD error = 0;
  if (!channel->sender.Source())
    error = MMLERR_NO_SOURCE;
  else if (!record)
    error = MMLERR_INVALID_PARAMETER;
  else if (record->size != sizeof(TrafficSettings))
    error = MMLERR_INVALID_SIZE;
  if (error) {
    channel->lastError = error;
    channel->Unlock();
    return 0;
  }
  channel->sender.Use(false);
  channel->lastError = 0;
  return channel;
}

}  // namespace

MMLAPI int WINAPI MML_ISource_GetTrafficSettings(HCHANNEL handle, TrafficSettings* record) {
  TChannel* channel = SettingsChannel(handle, record, "MML_ISource_GetTrafficSettings");
  if (!channel) return 0;
  CopySettingsWords(record, &channel->sender.SourceSettings());
  channel->Unlock();
  return 1;
}

MMLAPI int WINAPI MML_ISource_SetTrafficSettings(HCHANNEL handle, TrafficSettings* record) {
  TChannel* channel = SettingsChannel(handle, record, "MML_ISource_SetTrafficSettings");
  if (!channel) return 0;
  CopySettingsWords(&channel->sender.SourceSettings(), record);
  channel->Unlock();
  return 1;
}

MMLAPI int WINAPI MML_ISource_SendCommand(HCHANNEL handle, const char* command, DWORD* commandNumber,
                                          TrafficSettings* settings) {
  TChannel* channel = MmlReadyChannel(handle, "MML_ISource_SendCommand");
  if (!channel) return 0;
  if (!channel->sender.Source()) {
    channel->lastError = MMLERR_NO_SOURCE;
    return 0;
  }
  TThreadParm_SendCmd* request = new (std::nothrow) TThreadParm_SendCmd(command, SENDER_SOURCE, settings);
  if (!request) {
    channel->lastError = MMLERR_NOMEMORY;
    return 0;
  }
  int result = channel->PostRequest(request);
  // The number is read before the release, since this reference may be the last one. A refused
  // command leaves the client's variable untouched.
  if (result && commandNumber) *commandNumber = request->commandNumber;
  request->Release();
  return result;
}

MMLAPI int WINAPI MML_ISource_Start(HCHANNEL handle) { return PostPlain(handle, REQ_START, "MML_ISource_Start"); }

MMLAPI int WINAPI MML_ISource_Stop(HCHANNEL handle) { return PostPlain(handle, REQ_STOP, "MML_ISource_Stop"); }

MMLAPI int WINAPI MML_ISource_Pause(HCHANNEL handle, const char* text) {
  TChannel* channel = MmlReadyChannel(handle, "MML_ISource_Pause");
  if (!channel) return 0;
  return MmlPostRequest(channel, new (std::nothrow) TThreadParm_Pause(text));
}

MMLAPI int WINAPI MML_ISource_Resume(HCHANNEL handle, int count) {
  TChannel* channel = MmlReadyChannel(handle, "MML_ISource_Resume");
  if (!channel) return 0;
  return MmlPostRequest(channel, new (std::nothrow) TThreadParm_Resume(count));
}
