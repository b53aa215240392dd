// Sending commands and running transmissions: the client source, the one
// way a command line goes out, single and queued commands, the transmission
// engine with its pause, resume and stop, error reporting, and the source
// exports.
#include <new>
#include <string.h>

#include "source.h"

namespace {

const char* SkipBlanks(const char* text) {
  while (*text == ' ' || *text == '\t') text++;
  return text;
}

char* CopyText(const char* text) { return text ? _strdup(text) : 0; }

// The block a transmission runs with, else the one in force.
TrafficSettings* InForce(TChannel* channel) {
  return channel->transmission ? channel->transmission->settings : channel->settings;
}

// Words 4 to 71; the size word stays.
void CopySettingsWords(TrafficSettings* to, const TrafficSettings* from) {
  memcpy(reinterpret_cast<char*>(to) + 4, reinterpret_cast<const char*>(from) + 4, sizeof(TrafficSettings) - 4);
}

DWORD TransactionFlagsFor(const TrafficSettings* settings) {
  DWORD flags = 0;
  if (settings->autoConfirm) flags |= TF_AUTO_CONFIRM;
  if (settings->orderedHandling & 1) flags |= TF_WATCH_ORDERED;
  return flags;
}

const char kStoppedText[] = "reason";

}  // namespace

// ------------------------------------------------------------ TSourceExt

TSourceExt::TSourceExt(TChannel* channel, const MMLSOURCE& record)
    : TSource(channel), window(record.notifyWindow), message(record.notifyMessage), callback(record.callback),
      userValue(record.userValue) {
  name = CopyText(record.name);
  userName = CopyText(record.userName);
  password = CopyText(record.password);
}

DWORD TSourceExt::Notify(DWORD code, const char* text, char* buffer, DWORD bufferSize) {
  SourceCallbackRecord record = {sizeof record, channel->Handle(), userValue, buffer, bufferSize, text,
                                 channel->StatusWord()};
  // The client may close the channel from inside the notification.
  TChannelScope scope(channel);
  if (callback) return callback(code, &record);
  if (!window || !message) return 0;
  DWORD_PTR reply = 0;
  if (!channel->SendToWindow(window, message, code, reinterpret_cast<LPARAM>(&record), &reply)) {
    lastError = MMLERR_DEADLOCK;
    return 0;
  }
  return (DWORD)reply;
}

int TSourceExt::NextLine(char* buffer) {
  int result = (int)Notify(SWP_NEXTLINE, 0, buffer, MML_LINE_SIZE);
  buffer[MML_LINE_SIZE - 1] = 0;
  return result;
}

int TSourceExt::PrevLine(char* buffer) {
  int result = (int)Notify(SWP_PREVLINE, 0, buffer, MML_LINE_SIZE);
  buffer[MML_LINE_SIZE - 1] = 0;
  return result;
}

// ------------------------------------------------------------- sending

void TChannel::DefaultTrafficSettings(TrafficSettings* settings, bool simple) {
  memset(settings, 0, sizeof *settings);
  settings->size = sizeof *settings;
  settings->autoConnect = 1;
  settings->pauseOnError = 1;
  settings->pauseOnScriptError = 1;
  settings->semicolonCheck = 1;
  settings->singleStep = 0;
  settings->autoConfirm = 1;
  settings->busyRetry = 1;
  settings->sendComments = 0;
  settings->orderedHandling = simple ? 3 : 1;
  settings->afterRelease = simple ? 3 : 1;
  settings->holdValue = 0;
  settings->kept[0] = settings->kept[1] = settings->kept[2] = 1;
}

void TChannel::SendCommandLine(const char* line) {
  char expanded[MML_LINE_SIZE];
  ExpandTabs(line, expanded, sizeof expanded);
  const char* replies = List(TRG_LIST_CONFIRM_REPLIES);
  if (!replies || !IsConfirmReply(expanded, replies)) {
    memcpy(lastCommand, expanded, sizeof lastCommand);
    CharUpperBuffA(lastCommand, (DWORD)strlen(lastCommand));
  }
  MmlTrace("[%d] Sending: \"%s\"", Number(), expanded);
  char data[MML_LINE_SIZE + 1];
  int length = 0;
  for (const char* p = expanded; *p; p++)
    data[length++] = sendTable ? (char)sendTable[(unsigned char)*p] : *p;
  data[length++] = SendCharacter();
  if (TrgWrite(data, length) <= 0) MmlTrace("[%d] Error: command could not be written", Number());
  if ((transaction & TF_SEQUENCING) && TransmissionActive() && InForce(this)->semicolonCheck &&
      MissingSemicolon(line))
    PauseTransmission("Missing semicolon");
}

int TChannel::SendSingleCommand(TThreadParm_SendCmd* request) {
  TChannelScope scope(this);
  const char* command = request->command.c_str();
  bool simple = request->sender == SENDER_SIMPLE;
  if (!*command) {
    lastError = MMLERR_INVALID_COMMAND;
    return 0;
  }
  if (simple && source) {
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
  if (++commandCounter == 0) commandCounter = 1;
  DWORD number = commandCounter;
  TrafficSettings* block = simple ? &simpleSettings : &sourceSettings;
  if (!simple && request->hasSettings) CopySettingsWords(&sourceSettings, &request->settings);
  settings = block;
  DWORD flags = TransactionFlagsFor(block);

  if (state == PORT_CONNECTED) {
    errorState = 0;
    transaction = flags;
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
    FreeQueuedCommand();
    queued = waiting;
    MmlTrace("[%d] MML command queued", Number());
    transaction |= TF_CONNECT_PENDING;
    Connect(0, 0, 0, true);
    if (simple) lastError = sinks.NewResult(number);
  }
  request->commandNumber = number;
  return 1;
}

void TChannel::SendQueuedCommand() {
  TQueuedCommand* command = queued;
  if (!command) return;
  queued = 0;
  errorState = 0;
  transaction = command->flags;
  SendCommandLine(command->text.c_str());
  delete command;
}

void TChannel::FreeQueuedCommand() {
  delete queued;
  queued = 0;
}

// --------------------------------------------------------- transmission

bool TChannel::TransmissionActive() const { return transmission && transmission->state != TS_NONE; }

bool TChannel::TransmissionPaused() const { return transmission && transmission->state == TS_PAUSED; }

int TChannel::StartTransmission() {
  TChannelScope scope(this);
  if (!source) {
    lastError = MMLERR_NO_SOURCE;
    return 0;
  }
  if (TransmissionActive()) {
    lastError = MMLERR_TRANSMISSION_ACTIVE;
    return 0;
  }
  lastError = 0;
  TTransmission* run = new (std::nothrow) TTransmission(settings, source);
  if (!run) {
    lastError = MMLERR_TRANSMISSION_INACTIVE;
    // A file source lives only for its transmission.
    if (source->Kind() == SOURCE_KIND_FILE) {
      TSource* file = source;
      source = 0;
      file->Release();
    }
    return 0;
  }
  transmission = run;
  pauseReason = 0;
  SourceEvent(SWP_STARTED, "Transmission started");
  if (transmission != run) return 1;  // stopped from inside the notification
  transaction = TF_SEQUENCING;
  hold = 0;
  if (PortState() != PORT_CONNECTED && run->settings->autoConnect) {
    transaction |= TF_CONNECT_PENDING;
    Connect(0, 0, 0, true);
  }
  NextLineStep(true);
  return 1;
}

void TChannel::NextLineStep(bool connectMark) {
  TTransmission* run = transmission;
  if (!run || run->state != TS_RUNNING || (transaction & (TF_PAUSED | TF_SENDING)) || hold) return;
  TChannelScope scope(this);
  transaction |= TF_SENDING;
  run->busy++;
  for (;;) {
    errorState = 0;
    if (transaction & (TF_LINE_KEPT | TF_REPEAT_LINE)) {
      // Both name the line in the buffer; one send serves both.
      transaction &= ~(TF_LINE_KEPT | TF_REPEAT_LINE);
    } else {
      char command[MML_LINE_SIZE];
      int read = run->ReadCommand(command);
      if (run->ended) break;
      if (read == READ_END || read == READ_TOO_LONG) {
        if (read == READ_TOO_LONG)
          MmlTrace("[%d] Error: joined command longer than %d characters; transmission ends", Number(),
                   (int)MML_COMMAND_MAX);
        transaction &= ~TF_SENDING;
        EndTransmission(kStoppedText);
        break;
      }
      memcpy(transmitLine, command, sizeof transmitLine);
      if (read == READ_COMMAND_PAUSE) pauseReason = 1;
    }
    if (pauseReason) {
      transaction |= TF_LINE_KEPT;
      transaction &= ~TF_SENDING;
      PauseTransmission("Paused (single step)");
      break;
    }
    if (BlankLine(transmitLine) || (CommentLine(transmitLine) && !run->settings->sendComments)) continue;
    if (connectMark && PortState() != PORT_CONNECTED && *SkipBlanks(transmitLine) != '@') {
      // The line goes out when the exchange shows its prompt.
      transaction |= TF_REPEAT_LINE | TF_RESUME_AT_PROMPT;
      transaction &= ~TF_SENDING;
      break;
    }
    transaction = (transaction & ~(TF_AUTO_CONFIRM | TF_WATCH_ORDERED)) | TransactionFlagsFor(run->settings);
    run->source->Synchronise(true);
    if (run->ended) break;
    SendCommandLine(transmitLine);
    if (run->ended) break;
    transaction |= TF_RESUME_AT_PROMPT;
    transaction &= ~TF_SENDING;
    break;
  }
  if (--run->busy == 0 && run->ended) delete run;
}

// Error 10 without a source, 28 without an active transmission.
bool TChannel::CheckTransmission() {
  if (!source) {
    lastError = MMLERR_NO_SOURCE;
    return false;
  }
  if (!TransmissionActive()) {
    lastError = MMLERR_TRANSMISSION_INACTIVE;
    return false;
  }
  return true;
}

int TChannel::PauseTransmission(const char* text) {
  if (!CheckTransmission()) return 0;
  lastError = 0;
  transmission->state = TS_PAUSED;
  pauseReason = 0;
  // Set before the client hears of it, so a resume from inside the
  // notification is not undone.
  transaction |= TF_PAUSED;
  std::string reason = text ? text : "";
  SourceEvent(SWP_PAUSED, reason.c_str());
  if (PortState() == PORT_CONNECTED && prompt.Confirmed()) SendQueuedCommand();
  return 1;
}

int TChannel::ResumeTransmission(int count) {
  TChannelScope scope(this);
  if (!CheckTransmission()) return 0;
  lastError = 0;
  TTransmission* run = transmission;
  if (count == 0) transaction |= TF_REPEAT_LINE;
  run->state = TS_RUNNING;
  if (count == -1)
    run->linesToSkip = -1;
  else if (count > 1)
    run->linesToSkip = count - 1;
  transaction &= ~TF_PAUSED;
  if (count != -1) SourceEvent(SWP_RESUMED, "Resumed");
  if (transmission != run) return 1;
  {
    TSource* from = run->source;
    from->AddRef();
    from->PrevLine(transmitLine);
    from->Release();
  }
  transmitLine[MML_LINE_SIZE - 1] = 0;
  if (transmission != run) return 1;
  if (transaction & TF_BUSY_HOLD) {
    transaction &= ~TF_BUSY_HOLD;
    busyCounter = 0;
    hold = 0;
  }
  if ((transaction & TF_HOLD_AFTER_RELEASE) && hold) {
    // The next prompt after the connect continues.
    transaction |= TF_CONNECT_PENDING;
    Connect(0, 0, 0, true);
  } else if (!(transaction & TF_RESUME_AT_PROMPT) && !hold) {
    if (PortState() != PORT_CONNECTED)
      transaction |= TF_RESUME_AT_PROMPT;
    else
      NextLineStep(true);
  }
  return 1;
}

int TChannel::StopTransmission() {
  TChannelScope scope(this);
  if (!CheckTransmission()) return 0;
  lastError = 0;
  TTransmission* run = transmission;
  TSource* to = run->source;
  to->AddRef();
  to->Synchronise(false);
  to->Release();
  if (transmission == run) EndTransmission(kStoppedText);
  return 1;
}

void TChannel::EndTransmission(const char* text) {
  TTransmission* run = transmission;
  if (!run) return;
  transmission = 0;
  run->state = TS_NONE;
  transaction = 0;
  busyCounter = 0;
  hold = 0;
  pauseReason = 0;
  TSource* from = run->source;
  from->AddRef();
  std::string reason = text ? text : "";
  from->Event(SWP_STOPPED, reason.c_str());
  // A file source lives only for its transmission.
  if (from->Kind() == SOURCE_KIND_FILE && source == from) {
    source = 0;
    from->Release();
  }
  from->Release();
  if (run->busy)
    run->ended = true;
  else
    delete run;
  if (PortState() == PORT_CONNECTED && prompt.Confirmed()) SendQueuedCommand();
}

void TChannel::ReportError(const char* text) {
  std::string reason = text ? text : "";
  errorText = reason;
  errorState = ERRSTATE_SEEN;
  sinks.AddFlags(MML_PF_ERROR);
  if (TransmissionActive()) SourceEvent(SWP_ERROR, reason.c_str());
}

bool TChannel::PauseCheck() {
  if (!(errorState & ERRSTATE_SEEN) || (errorState & ERRSTATE_HANDLED)) return false;
  errorState |= ERRSTATE_HANDLED;
  if (!InForce(this)->pauseOnError || !TransmissionActive()) return false;
  return PauseTransmission("Paused (error detected)") != 0;
}

void TChannel::BusyHandling() {
  if (!TransmissionActive()) return;
  if (busyCounter < 8) {
    busyCounter++;
    errorState = 0;
    transaction |= TF_BUSY_HOLD;
    hold = 1;
  } else {
    ReportError("FUNCTION BUSY");
  }
}

// --------------------------------------------------------------- source

DWORD TChannel::SourceEvent(DWORD code, const char* text) {
  TSource* to = source;
  if (!to) return 0;
  to->AddRef();
  DWORD result = to->Event(code, text);
  to->Release();
  return result;
}

const char* TChannel::SourceUserName() { return source ? source->UserName() : 0; }

const char* TChannel::SourcePassword() { return source ? source->Password() : 0; }

void TChannel::DeleteSource() {
  if (TTransmission* run = transmission) {
    transmission = 0;
    if (run->busy)
      run->ended = true;
    else
      delete run;
  }
  FreeQueuedCommand();
  if (TSource* attached = source) {
    source = 0;
    attached->Release();
  }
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
  if (channel->source) {
    channel->lastError = MMLERR_SOURCE_EXISTS;
    return 0;
  }
  TSourceExt* source = new (std::nothrow) TSourceExt(channel, *record);
  if (!source) {
    channel->lastError = MMLERR_NOMEMORY;
    return 0;
  }
  channel->source = source;
  channel->settings = &channel->sourceSettings;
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
  if (channel->source && channel->TransmissionActive()) channel->StopTransmission();
  if (TSource* source = channel->source) {
    channel->source = 0;
    source->Release();
  }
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
  if (!channel->source) {
    channel->lastError = MMLERR_NO_SOURCE;
    return 0;
  }
  channel->lastError = 0;
  return channel->source->UserValue();
}

namespace {

// Checks and locks for the two settings exports; the channel with its lock
// held, or null.
TChannel* SettingsChannel(HCHANNEL handle, TrafficSettings* record, const char* name) {
  TChannel* channel = TChannel::FromHandle(handle);
  if (!channel) return 0;
  MmlTrace("[%d] ===> %s(); Port state=%s", channel->Number(), name, PortStateName(channel->PortState()));
  if (!channel->Lock()) {
    channel->lastError = MMLERR_THREAD_SYNC;
    return 0;
  }
  DWORD error = 0;
  if (!channel->source)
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
  channel->settings = &channel->sourceSettings;
  channel->lastError = 0;
  return channel;
}

}  // namespace

MMLAPI int WINAPI MML_ISource_GetTrafficSettings(HCHANNEL handle, TrafficSettings* record) {
  TChannel* channel = SettingsChannel(handle, record, "MML_ISource_GetTrafficSettings");
  if (!channel) return 0;
  CopySettingsWords(record, &channel->sourceSettings);
  channel->Unlock();
  return 1;
}

MMLAPI int WINAPI MML_ISource_SetTrafficSettings(HCHANNEL handle, TrafficSettings* record) {
  TChannel* channel = SettingsChannel(handle, record, "MML_ISource_SetTrafficSettings");
  if (!channel) return 0;
  CopySettingsWords(&channel->sourceSettings, record);
  channel->Unlock();
  return 1;
}

MMLAPI int WINAPI MML_ISource_SendCommand(HCHANNEL handle, const char* command, DWORD* commandNumber,
                                          TrafficSettings* settings) {
  TChannel* channel = MmlReadyChannel(handle, "MML_ISource_SendCommand");
  if (!channel) return 0;
  if (!channel->source) {
    channel->lastError = MMLERR_NO_SOURCE;
    return 0;
  }
  TThreadParm_SendCmd* request = new (std::nothrow) TThreadParm_SendCmd(command, SENDER_SOURCE, settings);
  if (!request) {
    channel->lastError = MMLERR_NOMEMORY;
    return 0;
  }
  int result = channel->PostRequest(request);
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
