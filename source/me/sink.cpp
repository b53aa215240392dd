// The printout sinks: the buffer each sink fills, the client's sinks with
// their notifications, the channel's fan-out to its sinks, and the sink
// exports.
#include "mmlint.h"

#include <string.h>

#include <map>
#include <new>

#include "lockguard.h"

namespace {

const char kEndLine[] = MML_END_OF_PRINTOUT;
const DWORD kEndLineSize = sizeof kEndLine;  // with its NUL

// The size is asked of the system once and then kept. The fallback of 4096 matters because the
// commit loops advance by this value: with 0 they would never end.
DWORD PageSize() {
  static DWORD size = 0;
  if (!size) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    size = info.dwPageSize ? info.dwPageSize : 4096;
  }
  return size;
}

// A line with "TIME" and "PAGE" that starts with "<" or ":" is given to the
// client without that mark.
const char* SkipMark(const char* line) {
  // The result points into the given line, nothing is copied. A null line comes back as null.
  if (line && (line[0] == '<' || line[0] == ':') && strstr(line, "TIME") && strstr(line, "PAGE")) return line + 1;
  return line;
}

// The buffers clients hold, each with the channel it came from.
class THandedBuffers {
 public:
  // The address is the key, so recording a buffer again only replaces its channel.
  void Add(HCHANNEL channel, char* buffer) {
    TLockGuard guard(lock);
    buffers[buffer] = channel;
  }
  bool Has(HCHANNEL channel, char* buffer) {
    TLockGuard guard(lock);
    auto it = buffers.find(buffer);
    return it != buffers.end() && it->second == channel;
  }
  // Lookup and erase happen under one lock, so when two threads free the same buffer only one gets
  // true and goes on to release it.
  bool Remove(HCHANNEL channel, char* buffer) {
    TLockGuard guard(lock);
    auto it = buffers.find(buffer);
    bool has = it != buffers.end() && it->second == channel;
    if (has) buffers.erase(it);
    return has;
  }

 private:
  TCritSec lock;
  std::map<char*, HCHANNEL> buffers;
};

THandedBuffers& Handed() {
  static THandedBuffers handed;
  return handed;
}

// The downcast is unchecked, so the slots must hold `TSinkExt` objects only, as `MML_ISink_Init`
// puts there.
HMMLSINK HandleOf(TSink* sink) { return static_cast<HMMLSINK>(static_cast<TSinkExt*>(sink)); }

}  // namespace

// ------------------------------------------------------------------ TSink

TSink::TSink(TChannel* channel)
    : channel(channel), error(0), buffer(0), committed(0), used(0), lines(0), open(false), ownsBuffer(false),
      flags(0), savedFlags(0), faultCode(0), fillsHandedBuffer(false), depth(0), doomed(false), full(false), cut(false) {
  header[0] = 0;
  Reserve();
}

// Frees only a buffer the sink still owns; one the client has taken outlives the sink.
TSink::~TSink() { Release(); }

DWORD TSink::UserValue() { return 0; }

// Takes address space only. `Store` commits pages as lines arrive, so the buffer grows without
// moving and pointers into it stay good.
bool TSink::Reserve() {
  buffer = static_cast<char*>(VirtualAlloc(0, MML_PRINTOUT_RESERVE, MEM_RESERVE, PAGE_READWRITE));
  committed = 0;
  ownsBuffer = buffer != 0;
  if (!buffer) error = MMLERR_NOMEMORY;
  return buffer != 0;
}

void TSink::Release() {
  if (ownsBuffer && buffer) VirtualFree(buffer, 0, MEM_RELEASE);
  buffer = 0;
  ownsBuffer = false;
  committed = 0;
}

// The flags of a coming reply must survive a spontaneous printout that gets in first. With ordered
// and confirmed set, a spontaneous start moves both to `savedFlags` and begins with 0; the next
// start that is not spontaneous takes them back. A second spontaneous start leaves the saved flags
// as they are.
void TSink::StartPrintout(const char* headerText, int spontaneous) {
  // A printout in progress goes on undisturbed, so `TSinkSet::Start` may call every sink when only
  // some need to start.
  if (open) return;
  DWORD next = 0;
  if (!spontaneous) {
    if (savedFlags) {
      next = savedFlags;
      savedFlags = 0;
    } else {
      next = flags & (MML_PF_ORDERED | MML_PF_CONFIRMED);
    }
  } else if (!savedFlags) {
    savedFlags = flags & (MML_PF_ORDERED | MML_PF_CONFIRMED | MML_PF_BUSY);
  }
  flags = next;

  // An owned buffer keeps its address and gives back its pages. The result sink goes on in a
  // buffer the client holds, whose pages stay committed, so `committed` is left alone there. In
  // the remaining case a new buffer is reserved.
  if (ownsBuffer && buffer) {
    VirtualFree(buffer, MML_PRINTOUT_RESERVE, MEM_DECOMMIT);
    committed = 0;
  } else if (!(fillsHandedBuffer && buffer)) {
    // The client took the last buffer.
    Reserve();
  }
  used = 0;
  lines = 0;
  faultCode = 0;
  full = false;
  cut = false;
  open = true;
  lstrcpynA(header, spontaneous || !headerText ? "" : headerText, SINK_HEADER_SIZE);
}

// Appends the text with its NUL at `used`. A length passed in must be exact, with a NUL at
// `text[textLength]`, because that byte is copied too.
bool TSink::Store(const char* text, bool endLine, int textLength) {
  if (!buffer || (full && !endLine)) return false;
  DWORD length = (DWORD)(textLength >= 0 ? (size_t)textLength : strlen(text)) + 1;
  // Every line leaves room for the end line, so a full printout still ends.
  DWORD needed = used + length + (endLine ? 0 : kEndLineSize);
  if (needed > MML_PRINTOUT_RESERVE) {
    if (error != MMLERR_PRINTOUT_TOO_BIG)
      MmlTrace("[%d] Printout is bigger than 1 MB; lines dropped", channel ? channel->Number() : 0);
    error = MMLERR_PRINTOUT_TOO_BIG;
    // Without this mark a shorter line arriving later could still fit and would be stored after
    // the gap.
    full = true;
    return false;
  }
  // `needed` counts the end line too, so both copies below land on committed pages. With 4096-byte
  // pages, 4096 committed and 5000 needed, one turn brings it to 8192.
  while (committed < needed) {
    if (!VirtualAlloc(buffer + committed, PageSize(), MEM_COMMIT, PAGE_READWRITE)) {
      error = MMLERR_NOMEMORY;
      return false;
    }
    committed += PageSize();
  }
  memcpy(buffer + used, text, length);
  // `used` stops short of the provisional end line, so the next line overwrites it. Storing "AB"
  // at 10 moves `used` to 13, and the end line is written from 13 on.
  used += length;
  // A client may walk the buffer before the printout ends (a reply fetched
  // unfinished): an end line always follows the last stored line.
  if (!endLine) memcpy(buffer + used, kEndLine, kEndLineSize);
  return true;
}

// If the header line cannot be stored, `lines` stays 0, which `Line` takes as the sign to drop its
// own text. The first stored line is thus the channel's header line, possibly an empty one.
void TSink::StoreHeaderLineFirst() {
  if (lines == 0 && Store(channel ? channel->HeaderLine() : "")) lines = 1;
}

void TSink::Line(const char* text, int type, int complete, int length) {
  // Header lines are not stored from here, since `StoreHeaderLineFirst` fetches the text from the
  // channel. Incomplete lines are left out because their complete form would otherwise be stored a
  // second time.
  if (!open || !complete || type == MML_LINE_HEADER) return;
  // The type flags are set before storing, so they stand even when the text itself is dropped.
  if (type == MML_LINE_ALARM) flags |= MML_PF_ALARM;
  if (type == MML_LINE_CEASING) flags |= MML_PF_CEASING;
  if (type == MML_LINE_CPT) flags |= MML_PF_CPT;
  StoreHeaderLineFirst();
  if (lines == 0) return;
  // A received line comes measured; the length of an other line counts
  // the characters as they came, a NUL among them.
  if (Store(text ? text : "", false, text && type != MML_LINE_OTHER ? length : -1)) ++lines;
}

// Drops empty lines and lines of spaces from the end, but never the header line. With "HDR", "AB"
// and two spaces stored, `used` is 10: the last line starts at 7, is wiped, and leaves `used` 7
// and `lines` 2; "AB" then stops the loop. Both callers store the end line next, at the new
// `used`.
void TSink::TrimTrailingBlankLines() {
  while (lines > 1) {
    DWORD end = used - 1;  // the last line's NUL
    DWORD start = end;
    while (start > 0 && buffer[start - 1] != 0) --start;
    for (DWORD i = start; i < end; ++i)
      if (buffer[i] != ' ') return;
    memset(buffer + start, 0, used - start);
    used = start;
    --lines;
  }
}

int TSink::EndPrintout() {
  if (!open) return 0;
  // Closed before anything can fail, so a second call returns 0 and adds no second end line.
  open = false;
  if (!buffer) return 0;
  StoreHeaderLineFirst();
  TrimTrailingBlankLines();
  // Room for the end line was kept; only a failed commit can refuse it.
  if (!Store(kEndLine, true)) return 0;
  // Set only once the end line is in place, because `MML_ISink_TakePrintout` hands out a buffer on
  // the strength of this flag.
  flags |= MML_PF_COMPLETE;
  return 1;
}

void TSink::Cut() {
  // Remembered because a reply cut before it began gets no header line; its buffer then holds the
  // end line alone.
  bool begun = open;
  open = false;
  cut = true;
  error = MMLERR_PORT_CLOSED;
  if (!buffer) return;
  if (begun) {
    StoreHeaderLineFirst();
    TrimTrailingBlankLines();
  }
  Store(kEndLine, true);
}

DWORD TSink::CanReceive() { return 1; }

void TSink::Event(int) {}

void TSink::SetFaultCode(int code) {
  faultCode = code;
  // The flag tells a fault code of 0 from no fault code at all.
  flags |= MML_PF_FAULTCODE;
}

// `buffer` keeps its address, so that a second attempt to take it is recognised and
// `TSinkSet::DetachBuffer` can still find the sink. With `ownsBuffer` false, the next start of a
// client's sink reserves a new buffer.
void TSink::HandOver() {
  ownsBuffer = false;
  lines = 0;
  used = 0;
  flags = 0;
  faultCode = 0;
}

// With `buffer` null, `Store` refuses further lines of an open printout, and the next
// `StartPrintout` reserves a buffer of the sink's own.
void TSink::Detach() {
  if (ownsBuffer) return;  // never the client's
  buffer = 0;
  committed = 0;
  used = 0;
  lines = 0;
}

bool TSink::EndLineBehind() {
  if (!buffer) return false;
  if (Finished()) return true;
  // An unused buffer has no page yet, so even with `used` 0 this commits one. `used` does not
  // move, and the next stored line overwrites this end line.
  while (committed < used + kEndLineSize) {
    if (!VirtualAlloc(buffer + committed, PageSize(), MEM_COMMIT, PAGE_READWRITE)) return false;
    committed += PageSize();
  }
  memcpy(buffer + used, kEndLine, kEndLineSize);
  return true;
}

// `depth` counts nested notifications, and only the outermost exit deletes a doomed sink. After
// false the caller must not touch the sink again.
bool TSink::Leave() {
  if (--depth == 0 && doomed) {
    delete this;
    return false;
  }
  return true;
}

// --------------------------------------------------------------- TSinkLog

TSinkLog::TSinkLog(TChannel* channel, DWORD commandNumber) : TSink(channel), commandNumber(commandNumber) {
  fillsHandedBuffer = true;
}

// --------------------------------------------------------------- TSinkExt

TSinkExt::TSinkExt(TChannel* channel, const MmlSinkRecord& record)
    : TSink(channel), userValue(record.userValue), callback(record.callback), window(record.notifyWindow),
      message(record.notifyMessage) {}

DWORD TSinkExt::UserValue() { return userValue; }

// The callback takes precedence over the window. No target or a failed send gives 0, which
// `CanReceive` passes on as a refusal.
DWORD TSinkExt::Notify(DWORD code, SinkCallbackRecord* record) {
  if (callback) return channel ? channel->CallSink(callback, code, record) : callback(code, record);
  if (!window || !message) return 0;
  DWORD_PTR reply = 0;
  if (!channel->SendToWindow(window, message, code, (LPARAM)record, &reply)) {
    error = MMLERR_DEADLOCK;
    return 0;
  }
  return (DWORD)reply;
}

// The record points at the sink's own buffer and header text, not at copies, so the contents
// change when the next printout starts.
void TSinkExt::FillRecord(SinkCallbackRecord* record) {
  memset(record, 0, sizeof *record);
  record->size = sizeof *record;
  record->channel = channel ? channel->Handle() : 0;
  record->sink = static_cast<HMMLSINK>(this);
  record->userValue = userValue;
  record->printout = buffer;
  record->length = used;
  record->lines = lines;
  record->flags = flags;
  record->faultCode = (DWORD)faultCode;
  record->header = header;
}

int TSinkExt::EndPrintout() {
  int done = TSink::EndPrintout();
  if (!done) return 0;
  // The line behind the header line decides whether the client hears of the printout. Nothing is
  // sent when it is the end line, is empty, or is the only one and starts with '<'. Header and "<"
  // give `lines` 2 and no notification; one more line behind them makes it 3, and the client is
  // told.
  const char* second = buffer + strlen(buffer) + 1;
  bool lonePrompt = lines == 2 && second[0] == '<';
  if (second[0] && strcmp(second, kEndLine) != 0 && !lonePrompt) {
    SinkCallbackRecord record;
    FillRecord(&record);
    record.printout = SkipMark(buffer);
    Notify(SWP_PRINTOUT, &record);
  }
  // A client that wants the buffer has taken it inside the notification.
  lines = 0;
  used = 0;
  // This clears the complete flag as well, so a buffer not taken during the notification is
  // refused afterwards as unfinished.
  flags = 0;
  faultCode = 0;
  return done;
}

void TSinkExt::Line(const char* text, int type, int complete, int length) {
  // Stored first, so that the length and line count in the record include this line. The client is
  // notified even of lines the base class does not store.
  TSink::Line(text, type, complete, length);
  SinkCallbackRecord record;
  FillRecord(&record);
  record.line = type == MML_LINE_HEADER ? SkipMark(text) : text;
  record.type = (DWORD)type;
  // For a raw chunk the record carries the chunk's own length, as it may contain NULs; otherwise
  // `length` is the fill of the buffer.
  if (type == MML_LINE_OTHER && length >= 0) record.length = (DWORD)length;
  Notify(complete ? SWP_RECEIVED : SWP_INCOMPLETE, &record);
}

DWORD TSinkExt::CanReceive() {
  SinkCallbackRecord record;
  memset(&record, 0, sizeof record);
  record.size = sizeof record;
  record.channel = channel ? channel->Handle() : 0;
  record.userValue = userValue;
  return Notify(SWP_CANRECEIVE, &record);
}

void TSinkExt::Event(int code) { Notify((DWORD)code, 0); }

// ---------------------------------------------------------- handed buffers

void MmlRecordHandedBuffer(HCHANNEL channel, char* buffer) {
  if (buffer) Handed().Add(channel, buffer);
}

bool MmlIsHandedBuffer(HCHANNEL channel, char* buffer) { return buffer && Handed().Has(channel, buffer); }

bool MmlFreeHandedBuffer(HCHANNEL channel, char* buffer) {
  // The entry goes before the memory. Released first, the address could be reserved and recorded
  // again by another thread, and that new entry would be the one removed.
  if (!buffer || !Handed().Remove(channel, buffer)) return false;
  VirtualFree(buffer, 0, MEM_RELEASE);
  return true;
}

bool MmlFreeClientBuffer(TChannel* channel, char* buffer) {
  if (!MmlIsHandedBuffer(channel->Handle(), buffer)) return false;
  // The sinks must let go before the release, or the next line would be written into freed memory.
  channel->sinks.DetachBuffer(buffer);
  return MmlFreeHandedBuffer(channel->Handle(), buffer);
}

// ------------------------------------------------------- channel fan-out

TSinkSet::TSinkSet(TChannel* channel) : channel(channel), result(0), resultPending(false) {
  memset(slots, 0, sizeof slots);
}

// Stops at the first refusal, so the sinks in later slots are not asked.
bool TSinkSet::AllCanReceive() {
  for (TSink* sink : slots) {
    if (!sink) continue;
    sink->Enter();
    // The answer is kept in a local because `Leave` may delete the sink.
    DWORD can = sink->CanReceive();
    sink->Leave();
    if (!can) return false;
  }
  return true;
}

void TSinkSet::Start(const char* header, int spontaneous) {
  // A result sink that is not pending is left alone, so a later printout does not overwrite a
  // reply already collected.
  if (resultPending) {
    resultPending = false;
    if (result) result->StartPrintout(header, spontaneous);
  }
  for (TSink* sink : slots)
    if (sink) sink->StartPrintout(header, spontaneous);
}

void TSinkSet::End(bool portClosed) {
  // Read before it is cleared: a reply that was still pending has no open printout, yet must be
  // cut when the port closes.
  bool pending = resultPending;
  resultPending = false;
  if (result) {
    if (portClosed && (pending || result->open))
      result->Cut();
    else
      result->EndPrintout();
    // The error is copied before the waiter is woken, so the waiter finds it in place.
    channel->lastError = result->error;
    channel->WakeWaiter(WAIT_RESULT);
  }
  for (TSink* sink : slots) {
    if (!sink) continue;
    sink->Enter();
    // Must precede `EndPrintout`, which copies the flags into the client's record and then clears
    // them.
    if (portClosed && sink->open) sink->flags |= MML_PF_CUT;
    sink->EndPrintout();
    sink->Leave();
  }
}

void TSinkSet::Line(const char* text, int type, int complete, int length) {
  if (result) result->Line(text, type, complete, length);
  // The slots are a fixed array read afresh on each turn, so a client may remove a sink during a
  // notification without upsetting the loop.
  for (TSink* sink : slots) {
    if (!sink) continue;
    sink->Enter();
    sink->Line(text, type, complete, length);
    sink->Leave();
  }
}

// Flags go to closed sinks too: the ordered and confirmed bits of a reply
// are set before its printout starts, which carries them over.
void TSinkSet::AddFlags(DWORD more) {
  if (result) result->AddFlags(more);
  for (TSink* sink : slots)
    if (sink) sink->AddFlags(more);
}

void TSinkSet::FaultCode(int code) {
  if (result) result->SetFaultCode(code);
  for (TSink* sink : slots)
    if (sink) sink->SetFaultCode(code);
}

void TSinkSet::Event(int code) {
  for (TSink* sink : slots) {
    if (!sink) continue;
    sink->Enter();
    sink->Event(code);
    sink->Leave();
  }
}

// A busy sink has its own methods on the call stack, so it is only marked, and its last `Leave`
// deletes it. Callers clear the slot first, so it receives nothing more.
void TSinkSet::DeleteOrDoom(TSink* sink) {
  if (sink->Busy())
    sink->Doom();
  else
    delete sink;
}

void TSinkSet::DeleteAll() {
  for (TSink*& slot : slots) {
    TSink* sink = slot;
    slot = 0;
    if (sink) DeleteOrDoom(sink);
  }
  // The fan-out does not enter the result sink, so it is deleted outright.
  delete result;
  result = 0;
  resultPending = false;
}

bool TSinkSet::Full() const {
  for (TSink* sink : slots)
    if (!sink) return false;
  return true;
}

// Takes the lowest free slot. The set then owns the sink; on -1 it still belongs to the caller.
int TSinkSet::Add(TSink* sink) {
  for (int slot = 0; slot < MML_MAX_SINKS; ++slot)
    if (!slots[slot]) {
      slots[slot] = sink;
      return slot;
    }
  return -1;
}

// The handle is only compared, never followed, so a stale one yields -1 instead of a read of freed
// memory.
int TSinkSet::SlotOf(HMMLSINK handle) const {
  if (!handle) return -1;
  for (int slot = 0; slot < MML_MAX_SINKS; ++slot)
    if (slots[slot] && HandleOf(slots[slot]) == handle) return slot;
  return -1;
}

void TSinkSet::Remove(int slot) {
  TSink* sink = slots[slot];
  slots[slot] = 0;
  if (sink) DeleteOrDoom(sink);
}

DWORD TSinkSet::NewResult(DWORD commandNumber) {
  // The previous reply's buffer goes with its sink, unless the client holds it.
  delete result;
  result = new (std::nothrow) TSinkLog(channel, commandNumber);
  resultPending = result != 0;
  return result ? result->error : (DWORD)MMLERR_NOMEMORY;
}

void TSinkSet::DetachBuffer(char* buffer) {
  // A reply handed out unfinished is still being filled by the result sink.
  if (result && result->buffer == buffer) result->Detach();
  for (TSink* sink : slots)
    if (sink && sink->buffer == buffer) sink->Detach();
}

// ----------------------------------------------------------------- exports

MMLAPI HMMLSINK WINAPI MML_ISink_Init(HCHANNEL channel, MmlSinkRecord* record) {
  TChannel* ch = MmlReadyChannel(channel);
  if (!ch) return 0;
  if (!record || record->size != sizeof(MmlSinkRecord)) {
    ch->lastError = MMLERR_INVALID_SIZE;
    return 0;
  }
  if (DWORD error = MmlNotifyTargetError(record->callback != 0, record->notifyWindow, record->notifyMessage)) {
    ch->lastError = error;
    return 0;
  }
  TChannelLock lock(ch);
  if (!lock.Held()) {
    ch->lastError = MMLERR_THREAD_SYNC;
    return 0;
  }
  // Asked before the sink is made and under the same lock, so `Add` below finds a free slot.
  if (ch->sinks.Full()) {
    ch->lastError = MMLERR_TOO_MANY_SINKS;
    return 0;
  }
  TSinkExt* sink = new (std::nothrow) TSinkExt(ch, *record);
  if (!sink) {
    ch->lastError = MMLERR_NOMEMORY;
    return 0;
  }
  int slot = ch->sinks.Add(sink);
  ch->lastError = 0;
  MmlTrace("[%d] MML_ISink_Init(); sink %d = 0x%x", ch->Number(), slot, (unsigned)(UINT_PTR)sink);
  // The same conversion as in `HandleOf`, so `SlotOf` recognises the handle later.
  return static_cast<HMMLSINK>(sink);
}

// The slot of a sink of the channel, with the channel lock held; -1 with
// error 31 or 6.
static int LockedSlot(TChannel* channel, const TChannelLock& lock, HMMLSINK handle) {
  if (!lock.Held()) {
    channel->lastError = MMLERR_THREAD_SYNC;
    return -1;
  }
  int slot = channel->sinks.SlotOf(handle);
  if (slot < 0) channel->lastError = MMLERR_INVALID_SINK;
  return slot;
}

MMLAPI int WINAPI MML_ISink_Done(HCHANNEL channel, HMMLSINK handle) {
  TChannel* ch = TChannel::FromHandle(channel);
  if (!ch) return 0;
  TChannelLock lock(ch);
  int slot = LockedSlot(ch, lock, handle);
  if (slot < 0) return 0;
  ch->sinks.Remove(slot);
  ch->lastError = 0;
  MmlTrace("[%d] MML_ISink_Done(); sink %d", ch->Number(), slot);
  return 1;
}

MMLAPI int WINAPI MML_ISink_TakePrintout(HCHANNEL channel, HMMLSINK handle, char* buffer) {
  TChannel* ch = TChannel::FromHandle(channel);
  if (!ch) return 0;
  TChannelLock lock(ch);
  int slot = LockedSlot(ch, lock, handle);
  if (slot < 0) return 0;
  TSink* sink = ch->sinks.At(slot);
  // The order of the tests picks the error. A second call with the same pointer meets `ownsBuffer`
  // false and reports the data as taken; once a new printout has its own buffer, the old pointer
  // no longer matches and counts as invalid.
  if (!buffer || buffer != sink->buffer) {
    sink->error = MMLERR_INVALID_BUFFER;
  } else if (!sink->ownsBuffer) {
    sink->error = MMLERR_DATA_TAKEN;
  } else if (!sink->Complete()) {
    sink->error = MMLERR_PRINTOUT_UNFINISHED;
  } else {
    sink->error = 0;
    // Only a recorded buffer is accepted by `MML_ISink_FreePrintout` later.
    MmlRecordHandedBuffer(channel, buffer);
    sink->HandOver();
  }
  ch->lastError = sink->error;
  return sink->error == 0;
}

// The sink handle only has to be valid: the buffer is looked up by channel, so it may have come
// from another sink of that channel.
MMLAPI int WINAPI MML_ISink_FreePrintout(HCHANNEL channel, HMMLSINK handle, char* buffer) {
  TChannel* ch = TChannel::FromHandle(channel);
  if (!ch) return 0;
  TChannelLock lock(ch);
  int slot = LockedSlot(ch, lock, handle);
  if (slot < 0) return 0;
  // Only a buffer the client took and has not freed yet.
  if (!MmlFreeClientBuffer(ch, buffer)) {
    ch->lastError = MMLERR_INVALID_BUFFER;
    return 0;
  }
  ch->lastError = 0;
  return 1;
}

// A return of 0 may be the user value itself; the channel's `lastError` tells the two apart.
MMLAPI DWORD WINAPI MML_ISink_GetUserData(HCHANNEL channel, HMMLSINK handle) {
  TChannel* ch = TChannel::FromHandle(channel);
  if (!ch) return 0;
  TChannelLock lock(ch);
  int slot = LockedSlot(ch, lock, handle);
  if (slot < 0) return 0;
  ch->lastError = 0;
  return ch->sinks.At(slot)->UserValue();
}

// For "A", "B" and the end line, the calls return "B", then the end line, then null. The walk
// relies on that end line, as nothing else stops it.
MMLAPI const char* WINAPI MML_ISimple_GetNextLine(const char* line) {
  if (!line || strcmp(line, kEndLine) == 0) return 0;
  return line + strlen(line) + 1;
}

// A function of its own rather than an export alias, so that programs that
// link the module's objects find it too.
MMLAPI const char* WINAPI MML_ISink_GetNextLine(const char* line) { return MML_ISimple_GetNextLine(line); }
