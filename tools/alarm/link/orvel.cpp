// The bindings to the MML, naming and browser modules.
#include "orvel.h"

#include <string.h>

namespace {

// The records given to the MML module hold pointers to these names, so they must live as long as
// the program does.
const char kSourceName[] = "TOrvelSource";
const char kSinkName[] = "TMMLSink";
// Buffers are made one byte larger than this, to leave room for the closing zero.
const int kErrorTextSize = 1024;

// A text of at most 1,024 characters, ended at its first zero byte.
AnsiString BufferText(const char* buffer) { return AnsiString(buffer, strnlen(buffer, kErrorTextSize)); }

// Gives one property of a channel as text, or an empty text when there is no channel or nothing
// was read.
AnsiString ChannelText(HCHANNEL channel, const GUID& guid, unsigned index, const TNamingCalls& calls) {
  if (!channel) return AnsiString();
  char buffer[1025] = "";
  unsigned read = calls.GetProp(channel, &guid, index, buffer, sizeof buffer - 1);
  if (!read) return AnsiString();
  // The count returned is not trusted to fit: 5 puts the zero at buffer[5], while 1025 or more
  // puts it in the last byte, buffer[1024].
  buffer[read < sizeof buffer ? read : sizeof buffer - 1] = 0;
  return AnsiString(buffer);
}

}  // namespace

// Collects the browser module's functions in one table, so that TOrvelBrowser calls through the
// table it is given and can be run with other functions. The table is static, so the reference
// stays valid.
const TBrowserCalls& ShelfcoreCalls() {
  static const TBrowserCalls calls = {BLStartUp, BLGetInfo, BLActivate, BLRequest, BLGetLastError, BLFormatError};
  return calls;
}

const TNamingCalls& CfgvaultCalls() {
  static const TNamingCalls calls = {NCGetProp};
  return calls;
}

// Starts the naming module for this object; the destructor's NCShutDown is its counterpart. The
// error text is read at once, so lastError_ is set from the start.
TOrvelBase::TOrvelBase() {
  NCStartup(512, 0);
  LastErrorText(ORVEL_ERROR_NAMING);
}

TOrvelBase::~TOrvelBase() { NCShutDown(); }

// The kind selects the module: ORVEL_ERROR_NAMING asks the naming module, any other value the MML
// module. Both are asked about channel_, so the text has to be fetched before the channel is
// cleared.
AnsiString TOrvelBase::LastErrorText(int kind) {
  char buffer[kErrorTextSize + 1] = "";
  if (kind == ORVEL_ERROR_NAMING)
    NCFormatError((int)NCGetLastError(channel_), buffer, kErrorTextSize, nullptr);
  else
    MML_IMaster3_FormatError(MML_IMaster3_GetLastError(channel_), buffer, kErrorTextSize, 0);
  // Ends the text even if the module filled the whole buffer.
  buffer[kErrorTextSize] = 0;
  lastError_ = BufferText(buffer);
  return lastError_;
}

TOrvelMaster::TOrvelMaster(HWND window, UINT message, DWORD userValue)
    : userValue_(userValue), window_(window), message_(message) {}

TOrvelMaster::~TOrvelMaster() { Close(); }

// Builds the record anew from zero, so nothing of an earlier open remains. The record points into
// appName_, which must therefore not be changed while the module may still read it. A failed open
// keeps channel_, so that its error text can be asked for.
bool TOrvelMaster::Open(HCHANNEL channel) {
  channel_ = channel;
  memset(&record_, 0, sizeof record_);
  record_.size = sizeof record_;
  record_.appName = appName_.c_str();
  record_.flags = OpenFlags;
  record_.userValue = userValue_;
  record_.notifyWindow = window_;
  record_.notifyMessage = message_;
  open_ = MML_IMaster3_OpenChannel(channel, &record_) != 0;
  return open_;
}

void TOrvelMaster::Close() {
  // A failed open leaves the handle for its error text only: the channel
  // may be another master's, which a close would delete.
  if (channel_ && open_) MML_IMaster3_CloseChannel(channel_);
  // With both cleared a second call does nothing, so the destructor may follow an explicit Close.
  channel_ = nullptr;
  open_ = false;
}

TOrvelSource::TOrvelSource(HWND window, UINT message) : window_(window), message_(message) {}

TOrvelSource::~TOrvelSource() { Done(); }

bool TOrvelSource::Init(HCHANNEL channel) {
  // The old source must be detached while channel_ still names its channel, hence before the new
  // one is stored.
  if (attached_) Done();
  channel_ = channel;
  memset(&record_, 0, sizeof record_);
  record_.size = sizeof record_;
  record_.name = kSourceName;
  record_.userValue = userValue_;
  record_.notifyWindow = window_;
  record_.notifyMessage = message_;
  attached_ = MML_ISource_Init(channel, &record_) != 0;
  return attached_;
}

// Called again, or after a refused init, it leaves the module alone and just clears the fields.
void TOrvelSource::Done() {
  // Only a source this binding attached: a refused init (the channel has
  // another source) must not detach the other one.
  if (channel_ && attached_) MML_ISource_Done(channel_);
  channel_ = nullptr;
  attached_ = false;
}

bool TOrvelSource::Connect() { return MML_ISource_Connect(channel_, 0) != 0; }
bool TOrvelSource::Release() { return MML_ISource_Release(channel_, 0) != 0; }

bool TOrvelSource::SendCommand(const AnsiString& text) {
  DWORD result = 0;
  // The result word stands where the module's command number goes.
  return MML_ISource_SendCommand(channel_, text.c_str(), &result, nullptr) != 0;
}

TOrvelSink::TOrvelSink(HWND window, UINT message) : message_(message), window_(window) {}

TOrvelSink::~TOrvelSink() { attached_ = false; }

bool TOrvelSink::Init(HCHANNEL channel) {
  if (attached_) Done();
  channel_ = channel;
  memset(&record_, 0, sizeof record_);
  record_.size = sizeof record_;
  // The sink record's second word is the name's place, as in the source's.
  record_.unused1 = (DWORD)(UINT_PTR)kSinkName;
  record_.userValue = userValue_;
  record_.notifyWindow = window_;
  record_.notifyMessage = message_;
  // The module returns a handle for the sink, not a plain yes or no. It is kept because
  // MML_ISink_Done needs it along with the channel.
  sink_ = MML_ISink_Init(channel, &record_);
  attached_ = sink_ != nullptr;
  return attached_;
}

// A null sink_ means nothing is attached. Clearing it afterwards makes a second call harmless.
void TOrvelSink::Done() {
  if (sink_) MML_ISink_Done(channel_, sink_);
  sink_ = nullptr;
  attached_ = false;
}

AnsiString SinkLineText(LPARAM lParam) {
  const SinkCallbackRecord* record = (const SinkCallbackRecord*)lParam;
  // The order of the tests matters: the pointer before the size, and the size before the field. A
  // record too short to reach the end of line gives an empty text, and the field is not read.
  if (!record || record->size < offsetof(SinkCallbackRecord, line) + sizeof record->line || !record->line)
    return AnsiString();
  return AnsiString(record->line);
}

void TOrvelPrintout::Clear() {
  Lines.Clear();
  Flags = FaultCode = 0;
}

void TOrvelPrintout::FromSinkRecord(LPARAM lParam) {
  // Clears first, so a record that is null, too short or without a printout leaves an empty
  // printout and not the previous one.
  Clear();
  const SinkCallbackRecord* record = (const SinkCallbackRecord*)lParam;
  if (!record || record->size < offsetof(SinkCallbackRecord, flags) || !record->printout) return;
  // Flags and fault code are taken together or not at all. A shorter record that ends before them
  // still gives its lines, with both values left at 0.
  if (record->size >= offsetof(SinkCallbackRecord, faultCode) + sizeof(DWORD)) {
    Flags = record->flags;
    FaultCode = record->faultCode;
  }
  // The lines are consecutive zero-ended texts; the block's byte count
  // bounds the walk, so a line count too large stops at the block's end.
  const char* line = record->printout;
  size_t left = record->length;
  for (DWORD i = 0; i < record->lines && left > 0; ++i) {
    // The search for the closing zero stays within the bytes left. For a block of 6 bytes holding
    // AB and CD, each with its zero, n is 2 and left goes from 6 to 3 to 0, which ends the loop
    // even if the record claims five lines.
    size_t n = strnlen(line, left);
    Lines.Add(AnsiString(line, n));
    // No zero was found in the rest of the block. The piece is kept as the last line, and the loop
    // must stop here: left is unsigned and taking n + 1 from it would wrap to a huge value.
    if (n >= left) break;
    line += n + 1;
    left -= n + 1;
  }
}

TOrvelBrowser::TOrvelBrowser(const TBrowserCalls& calls) : calls_(calls) {}

// Starting counts as successful only if the call returns nonzero and the module reports the
// version BL_VERSION. The version is 0 beforehand, so a module that does not fill it in is refused
// unless BL_VERSION is 0.
bool TOrvelBrowser::Start(HCHANNEL channel) {
  TOrvelBrowserStartup record = {};
  record.size = sizeof record;
  record.channel = (DWORD)(UINT_PTR)channel;
  record.ownerValue = ownerValue_;
  record.minusOne = &minusOne_;
  DWORD version = 0;
  int result = calls_.StartUp(channel, (const BrowserStartupRecord*)&record, &version);
  started_ = result != 0 && version == BL_VERSION;
  channel_ = channel;
  return started_;
}

// Asks the module anew each time, so the answer may change between two requests.
bool TOrvelBrowser::IsReady() {
  if (!started_) return false;
  TOrvelBrowserInfo record = {};
  record.size = sizeof record;
  record.flags = 0x3C00;
  return calls_.GetInfo(channel_, (BrowserInfoSummary*)&record) != 0;
}

// Fails in two ways. Before a successful Start it returns false and leaves lastError_ as it was;
// when the browser is not ready it stores the module's error text there first.
bool TOrvelBrowser::Request(const AnsiString& text, DWORD kind) {
  if (!started_) return false;
  if (!IsReady()) {
    char buffer[kErrorTextSize + 1] = "";
    calls_.FormatError(calls_.GetLastError(channel_), buffer, kErrorTextSize, nullptr);
    lastError_ = BufferText(buffer);
    return false;
  }
  // The browser is activated before the request is sent. The result is not looked at, so the
  // request alone decides the outcome.
  calls_.Activate(channel_, 0);
  BrowserRequestRecord record = {};
  record.size = sizeof record;
  record.word = text.c_str();
  record.category = kind;
  return calls_.Request(channel_, &record, (DWORD)-1) != 0;
}

// This and the two functions below differ only in the property they ask for. Each gives an empty
// text for a null channel or a property that yields nothing, so a caller cannot tell these two
// apart.
AnsiString ChannelIdentifier(HCHANNEL channel, const TNamingCalls& calls) {
  return ChannelText(channel, GUID_NC_CHANNEL_ID, NCPROP_FILENAME, calls);
}

AnsiString ChannelDisplayName(HCHANNEL channel, const TNamingCalls& calls) {
  return ChannelText(channel, GUID_NC_NAME, 0, calls);
}

AnsiString ChannelAlarmSource(HCHANNEL channel, const TNamingCalls& calls) {
  return ChannelText(channel, GUID_NC_ALARM_REPORT, 0, calls);
}
