/*
 * Splits a signal into a head piece and one piece per buffer present, and joins the pieces again
 * on the receiving node. Send passes the pieces to the sender in order; Receive collects them in
 * one slot per node, and Deliver rebuilds the block and hands it to the receiver registered under
 * the destination key. The head must come first and the End piece last, or the signal is dropped.
 * The lock covers only the receiver table, so calls that touch the same node's slot must not
 * overlap.
 */
#include "ncssignal.h"

#include <string.h>

#include "logadm.h"

namespace {

// High byte first, whatever the host's order: 0x1234 is stored as 12 34.
void Put16(uint8_t* p, uint16_t v) {
  p[0] = (uint8_t)(v >> 8);
  p[1] = (uint8_t)v;
}
uint16_t Get16(const uint8_t* p) { return (uint16_t)(p[0] << 8 | p[1]); }

// Indexed by the kSig values, so the order must follow that enum.
const char* const kPieceNames[] = {"", "NCS SigStart_c rec ", "NCS SigCont_c rec ", "NCS SigEnd_c rec ",
                                   "NCS SigCompl_c rec "};

}  // namespace

// Writes field by field at fixed offsets, so neither padding nor byte order of the struct reaches
// the wire. GetSignalHead must mirror every offset.
void PutSignalHead(uint8_t* wire, const NcsSignalHead& h) {
  PutBig32(wire, h.reserved);
  PutBig32(wire + 4, h.destination_instance);
  Put16(wire + 8, h.destination_region);
  Put16(wire + 10, h.destination_local);
  PutBig32(wire + 12, h.source_instance);
  Put16(wire + 16, h.source_region);
  Put16(wire + 18, h.source_local);
  PutBig32(wire + 20, h.identity);
  wire[24] = h.buffers;
  wire[25] = h.extra;
}

// Reads 26 bytes without a length check; Receive makes that check before it calls.
NcsSignalHead GetSignalHead(const uint8_t* wire) {
  NcsSignalHead h;
  h.reserved = GetBig32(wire);
  h.destination_instance = GetBig32(wire + 4);
  h.destination_region = Get16(wire + 8);
  h.destination_local = Get16(wire + 10);
  h.source_instance = GetBig32(wire + 12);
  h.source_region = Get16(wire + 16);
  h.source_local = Get16(wire + 18);
  h.identity = GetBig32(wire + 20);
  h.buffers = wire[24];
  h.extra = wire[25];
  return h;
}

NcsSignals::NcsSignals(NcsSignalSender& sender) : sender_(sender) {
  InitializeCriticalSection(&lock_);
  slots_ = new Slot[kNcsNodes];
  // All zero is the empty state of a slot: a null head means that no signal is pending.
  memset(slots_, 0, sizeof(Slot) * kNcsNodes);
}

NcsSignals::~NcsSignals() {
  Clear();
  delete[] slots_;
  DeleteCriticalSection(&lock_);
}

void NcsSignals::Clear() {
  for (int node = 0; node < kNcsNodes; ++node) Dispose(slots_[node]);
}

// The block holds the inline data, a 4-byte count, then that many pairs of pointer and length. The
// buffers are sent or freed on every path, but the block itself is not freed here. The result is
// that of the first piece that fails.
uint8_t NcsSignals::Send(uint8_t* block, uint32_t inline_length, const NcsSignalDescription& d) {
  uint32_t n;
  memcpy(&n, block + inline_length, 4);
  // Piece numbers travel in one byte, and the receiving slot has room for numbers up to 127.
  if (n > kSignalBuffers) n = kSignalBuffers;
  struct Pair {
    uint8_t* data;
    uint32_t length;
  };
  Pair* pairs = (Pair*)(block + inline_length + 4);
  NcsSignalHead h = {};
  // The top bit is kept clear, because Deliver drops a signal that has it set together with a
  // local number of -1.
  h.destination_instance = d.destination_instance & 0x7FFFFFFF;
  h.destination_local = (uint16_t)(int16_t)d.destination_local;
  h.source_instance = d.source_instance & 0x7FFFFFFF;
  h.source_local = (uint16_t)(int16_t)d.source_local;
  h.identity = d.identity;
  h.buffers = (uint8_t)n;
  h.extra = d.extra;
  // With 2 buffers and 10 inline bytes the head piece is 26 + 8 + 10 = 44 bytes long.
  uint32_t head_length = kSignalHead + 4 * n + inline_length;
  uint8_t* head = NcsAlloc(head_length);
  PutSignalHead(head, h);
  int present = 0, last = 0;
  for (uint32_t i = 0; i < n; ++i) {
    // These words are the sender's own addresses. Deliver skips them and fills its pairs from the
    // pieces received.
    uint32_t word = (uint32_t)(uintptr_t)pairs[i].data;
    memcpy(head + kSignalHead + 4 * i, &word, 4);
    if (pairs[i].data) {
      ++present;
      // Numbers count from 1, and last marks the buffer to be sent as End. If buffers 1 and 3 of 3
      // are present, the pieces are Start with count 2, Cont 1 and End 3.
      last = (int)i + 1;
    }
  }
  memcpy(head + kSignalHead + 4 * n, block, inline_length);
  LogMessage(NcsMsg2, "NCS SendNvxOsJobPC rec ", (int32_t)d.identity);
  uint8_t node = (uint8_t)d.destination_local;
  // For a Start the number is the count of pieces to follow. Without buffers a single Compl piece
  // is the whole signal.
  uint8_t result = sender_.SendPiece(node, present ? kSigStart : kSigCompl, (uint8_t)present, head_length, head);
  if (result != kNcsSent) {
    LogMessage(NcsMsg2, "NCS DisposeSig ", (int32_t)d.identity);
    NcsFree(head);
    for (uint32_t i = 0; i < n; ++i) NcsFree(pairs[i].data);
    return result;
  }
  for (uint32_t i = 0; i < n; ++i) {
    if (!pairs[i].data) continue;
    uint8_t kind = (int)i + 1 == last ? kSigEnd : kSigCont;
    uint8_t* data = pairs[i].data;
    result = sender_.SendPiece(node, kind, (uint8_t)(i + 1), pairs[i].length, data);
    if (result != kNcsSent) {
      NcsFree(data);  // null once NCS kept it
      // Earlier buffers have already gone to NCS; the later ones were never offered and are freed
      // here. The other node keeps the unfinished signal until its next head from this node, or
      // Clear, removes it.
      for (uint32_t j = i + 1; j < n; ++j) NcsFree(pairs[j].data);
      return result;
    }
  }
  return kNcsSent;
}

// Takes the first free entry. Entry 0 is left unused, so a slot of 0 in the receiver can mean not
// registered. The result is false for a null receiver, a zero key or a full table.
bool NcsSignals::Register(SPSignReceiver* receiver, uint32_t key) {
  if (!receiver || !key) return false;
  EnterCriticalSection(&lock_);
  for (int i = 1; i <= kSignalReceivers; ++i)
    if (!receivers_[i].receiver) {
      receivers_[i].key = key;
      receivers_[i].receiver = receiver;
      receiver->key = key;
      receiver->slot = i;
      LeaveCriticalSection(&lock_);
      return true;
    }
  LeaveCriticalSection(&lock_);
  return false;
}

void NcsSignals::Unregister(SPSignReceiver* receiver) {
  if (!receiver) return;
  EnterCriticalSection(&lock_);
  int i = receiver->slot;
  // The entry is cleared only if it still holds this receiver, so a second call changes nothing in
  // the table.
  if (i >= 1 && i <= kSignalReceivers && receivers_[i].receiver == receiver) receivers_[i] = {0, nullptr};
  receiver->slot = 0;
  LeaveCriticalSection(&lock_);
}

// Frees the head and all buffers collected so far, then returns the slot to its empty state. An
// empty slot is left alone.
void NcsSignals::Dispose(Slot& slot) {
  if (!slot.head) return;
  LogMessage(NcsMsg2, "NCS DisposeRecSig ", 0);
  NcsFree(slot.head);
  for (int i = 1; i <= kSignalBuffers; ++i) NcsFree(slot.buffer[i]);
  memset(&slot, 0, sizeof slot);
}

// Each path either stores data in the slot or frees it.
void NcsSignals::Receive(uint8_t node, uint8_t kind, uint8_t number, uint8_t* data, uint32_t length) {
  if (node < 1 || node >= kNcsNodes) {
    NcsFree(data);
    return;
  }
  Slot& slot = slots_[node];
  switch (kind) {
    case kSigStart:
    case kSigCompl: {
      if (length < (uint32_t)kSignalHead) {
        LogMessage(NcsMsg2, "NCS error signal rec ", kind);
        NcsFree(data);
        return;
      }
      NcsSignalHead h = GetSignalHead(data);
      LogMessage(NcsMsg2, kPieceNames[kind], (int32_t)h.identity);
      // A new head from a node replaces that node's unfinished signal.
      Dispose(slot);
      // These limits are relied on later: the buffer count bounds the slot's arrays, and the
      // length keeps Deliver's subtraction from going below zero. A Start with 3 buffers and
      // number 2 needs at least 26 + 12 = 38 bytes.
      bool bad = h.buffers >= 128 || length < (uint32_t)kSignalHead + 4u * h.buffers ||
                 (kind == kSigStart && (number < 1 || number > 127 || h.buffers < number));
      if (bad) {
        NcsFree(data);
        return;
      }
      slot.head = data;
      slot.head_length = length;
      slot.expected = kind == kSigStart ? number : 0;
      if (kind == kSigCompl) Deliver(slot);
      return;
    }
    case kSigCont:
    case kSigEnd: {
      NcsSignalHead h = {};
      if (slot.head) h = GetSignalHead(slot.head);
      // A piece without a pending head, beyond the expected count or with a number outside 1 to
      // the head's buffer count is dropped; the slot stays as it is.
      if (!slot.head || slot.expected < 1 || number < 1 || number > h.buffers) {
        NcsFree(data);
        return;
      }
      NcsFree(slot.buffer[number]);  // a piece sent twice keeps the newer
      slot.buffer[number] = data;
      slot.length[number] = length;
      --slot.expected;
      if (kind == kSigCont) return;
      // End must bring the count to exactly 0. After a Start with 2, Cont and End give 1 and 0; if
      // the Cont was lost, End leaves 1 and the signal is dropped.
      if (slot.expected == 0) {
        LogMessage(NcsMsg2, kPieceNames[kind], (int32_t)h.identity);
        Deliver(slot);
      } else {
        LogMessage(NcsMsg2, "NCS QueueEndSig error ", (int32_t)h.identity);
        Dispose(slot);
      }
      return;
    }
    default:
      LogMessage(NcsMsg2, "NCS error signal rec ", kind);
      NcsFree(data);
  }
}

// Expects a head that Receive has checked. The slot is empty afterwards, whether the signal was
// delivered or not.
void NcsSignals::Deliver(Slot& slot) {
  NcsSignalHead h = GetSignalHead(slot.head);
  int16_t dst_local = (int16_t)h.destination_local, src_local = (int16_t)h.source_local;
  bool undeliverable = (h.destination_instance & 0x80000000u) && dst_local == -1;
  // The description takes the local numbers as 8-bit values, so a signal whose numbers would be
  // cut is dropped.
  bool fits = dst_local >= -128 && dst_local <= 127 && src_local >= -128 && src_local <= 127;
  // Only 31 bits are compared, so a receiver registered with the top bit set in its key gets no
  // signals.
  uint32_t key = h.destination_instance & 0x7FFFFFFF;
  SPSignReceiver* receiver = nullptr;
  if (!undeliverable && fits) {
    LogMessage(NcsMsg2, "NCS SendEPStoTrm rec ", (int32_t)h.identity);
    LogMessage(NcsSignDtl, "NCS Sig.Destination.Instance.bitmap ", (int32_t)key);
    LogMessage(NcsSignDtl, "NCS Sig.Destination.Node.Region_no ", h.destination_region);
    LogMessage(NcsSignDtl, "NCS Sig.Destination.Node.Local_no ", dst_local);
    LogMessage(NcsSignDtl, "NCS Sig.Source.Instance.bitmap ", (int32_t)(h.source_instance & 0x7FFFFFFF));
    LogMessage(NcsSignDtl, "NCS Sig.Source.Node.Region_no ", h.source_region);
    LogMessage(NcsSignDtl, "NCS Sig.Source.Node.Local_no ", src_local);
    LogMessage(NcsSignDtl, "NCS Sig.Identity ", (int32_t)h.identity);
    LogMessage(NcsSignDtl, "NCS Sig.N_o_Buffers ", h.buffers);
    EnterCriticalSection(&lock_);
    for (int i = 1; i <= kSignalReceivers && !receiver; ++i)
      if (receivers_[i].receiver && receivers_[i].key == key) receiver = receivers_[i].receiver;
    LeaveCriticalSection(&lock_);
  }
  if (!receiver) {
    Dispose(slot);
    return;
  }
  uint32_t n = h.buffers;
  uint32_t inline_offset = kSignalHead + 4 * n;
  uint32_t inline_length = slot.head_length - inline_offset;
  // Rebuilds the layout that Send reads. With 2 buffers and 10 inline bytes the block has 10 + 4 +
  // 16 = 30 bytes.
  uint8_t* block = NcsAlloc(inline_length + 4 + 8 * n);
  memcpy(block, slot.head + inline_offset, inline_length);
  memcpy(block + inline_length, &n, 4);
  for (uint32_t i = 0; i < n; ++i) {
    // A buffer that was absent at the sender gives a null pointer and length 0, so the positions
    // are kept.
    uint32_t pair[2] = {(uint32_t)(uintptr_t)slot.buffer[i + 1], slot.length[i + 1]};
    memcpy(block + inline_length + 4 + 8 * i, pair, 8);
  }
  NcsSignalDescription d;
  d.identity = h.identity;
  d.source_instance = h.source_instance & 0x7FFFFFFF;
  d.source_local = (int8_t)src_local;
  d.destination_instance = key;
  d.destination_local = (int8_t)dst_local;
  d.extra = h.extra;
  NcsFree(slot.head);
  // Clears the slot without freeing the buffers, as the block now refers to them. This comes
  // before the callback, so that a later Dispose cannot free what the receiver holds.
  memset(&slot, 0, sizeof slot);
  receiver->Signal(block, inline_length, d);
}
