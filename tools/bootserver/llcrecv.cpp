/*
 * Sorts incoming frames by their header bytes and keeps copies in a fixed ring. FilterFrame only
 * reads the frame; Put copies it, and the index it answers serves At and Offset until the slot
 * comes round again.
 */
#include "llcrecv.h"

#include <string.h>

#include "sysabort.h"

FrameKind FilterFrame(const uint8_t* frame, int length, const StationView& station) {
  // 14 header bytes, two SAPs and one control byte make 17, so the reads up to frame[16] stay
  // inside the frame.
  if (!frame || length < 17) return kFrameDropped;
  if (frame[8] == 0x7F) return kFrameDropped;  // the server's own node, the wake-up frames too
  if (frame[1] != 0) return kFrameDropped;
  if (frame[2] != 0x7F && (frame[0] != station.group[0] || frame[2] != station.group[2])) return kFrameDropped;
  uint8_t dsap = frame[14];
  if (dsap >= 127 || dsap > 8 || !station.registered[dsap]) return kFrameDropped;
  uint8_t control = frame[16];
  if ((control & 0xEF) == 3) return (control & 0x10) ? kFrameDropped : kFrameUI;  // UI with P is dropped
  if (control & 1) return kFrameSU;
  if (length < 18) return kFrameDropped;  // an I frame has two control bytes
  return kFrameI;
}

RxRing::RxRing() {
  area_ = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kRxSlots * kRxSlotSize);
  block_ = area_ ? (uint8_t*)GlobalLock(area_) : nullptr;
  if (!block_) throw EAbort();
  for (int i = 0; i < kRxSlots; ++i) slots_[i] = Slot{block_ + i * kRxSlotSize, true, 0};
}

RxRing::~RxRing() {
  GlobalUnlock(area_);
  GlobalFree(area_);
}

int RxRing::Put(const uint8_t* frame, int length) {
  if (length > kRxSlotSize) length = kRxSlotSize;
  if (length < 0) length = 0;
  int index = next_;
  Slot& slot = slots_[index];
  memcpy(slot.buffer, frame, length);
  slot.length = (uint16_t)length;
  slot.free = false;
  if (length >= 14) {
    // Bytes 05 DC become 0x05DC, 1500, in host order. A copy shorter than 14 bytes has no whole
    // length field to turn.
    uint16_t host = (uint16_t)((slot.buffer[12] << 8) | slot.buffer[13]);
    memcpy(slot.buffer + 12, &host, 2);
  }
  next_ = (next_ + 1) % kRxSlots;
  return index;
}
