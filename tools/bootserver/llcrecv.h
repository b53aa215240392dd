// The station's receive filter and receive ring: which frames from the
// adapter the station takes, and where it keeps them for its users.
#pragma once

#include <windows.h>

#include <cstdint>

#include "sysutils.h"

const int kRxSlots = 64;
const int kRxSlotSize = 1564;

enum FrameKind { kFrameDropped = 0, kFrameUI, kFrameSU, kFrameI };

// What the filter needs of the station.
struct StationView {
  uint8_t group[6];  // the group pattern
  // SAPs 0 to 8 by the SAP table; the global SAP 0xFF is never taken.
  bool registered[9];
};

// The kind of a frame the station takes, or kFrameDropped. A frame too
// short for its header and first control byte is dropped unread.
FrameKind FilterFrame(const uint8_t* frame, int length, const StationView& station);

// 64 slots in one block; frames are copied into the next slot in order
// whatever its free flag, so a frame's bytes last until 64 more came.
class RxRing {
 public:
  RxRing();
  ~RxRing();
  struct Slot {
    uint8_t* buffer;
    bool free;
    uint16_t length;
  };
  // Copies at most a slot's bytes, the length field turned to host order
  // in the copy; answers the slot.
  int Put(const uint8_t* frame, int length);
  Slot& At(int index) { return slots_[index]; }
  // The slot's bytes' offset in the block, as indications carry it.
  int Offset(int index) const { return index * kRxSlotSize; }
  uint8_t* Block() { return block_; }

 private:
  HGLOBAL area_;
  uint8_t* block_;
  Slot slots_[kRxSlots];
  int next_ = 0;
};
