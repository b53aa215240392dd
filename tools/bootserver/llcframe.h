// LLC frames as the station builds and names them, the transmit ring the
// frame builders fill, and the send thread that drains it into the adapter.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "packet.h"
#include "sysutils.h"

const int kFrameHeaderSize = 16;
const int kMinFrame = 64;
const int kTxSlots = 128;
const int kTxSlotSize = 1564;

// The 16-byte header at the start of every frame.
#pragma pack(push, 1)
struct FrameHeader {
  uint8_t destination[6];
  uint8_t source[6];
  uint16_t length;  // big-endian on the wire
  uint8_t dsap;
  uint8_t ssap;  // bit 0 set: a response
};
#pragma pack(pop)
static_assert(sizeof(FrameHeader) == 16, "the frame header is 16 bytes");

// The frame code: the first control byte (0 for a received I frame; a sent
// one keeps its N(S) x 2), plus 0x100 with the P/F bit, plus 0x1000 for a
// response.
int FrameCode(const uint8_t* frame, int length, bool sent = false);
// The 8-character name the log shows for a code.
AnsiString FrameName(int code);

// The eleven statistics counters, numbered 1 to 11 as the status shows them.
struct LLCStatistics {
  std::atomic<int32_t> counter[12];
  void Clear() {
    for (auto& c : counter) c = 0;
  }
};

// Holds the LLC lock for a scope.
class Locked {
 public:
  explicit Locked(CRITICAL_SECTION* lock) : lock_(lock) { EnterCriticalSection(lock_); }
  ~Locked() { LeaveCriticalSection(lock_); }

 private:
  CRITICAL_SECTION* lock_;
};

class TxRing {
 public:
  // lock: the LLC lock, let go while a builder waits for a slot. tx: the
  // semaphore the send thread waits on.
  TxRing(CRITICAL_SECTION* lock, HANDLE tx, LLCStatistics* stats);
  ~TxRing();

  // The generic builder of S and U frames: header (its SSAP's bit 0 set for a
  // response), the length, the control byte at 16 and the rest from 17 on;
  // sent at max(64, 17 + rest). A ring full for 500 x 8 ms drops the frame
  // ("SendFail 1") and answers false. Takes the LLC lock itself.
  bool Build(const FrameHeader& header, bool response, uint8_t control, const uint8_t* rest, int rest_length);
  // A UI frame: the information field is head then data. Counts it as
  // queued (counters 1 and 3); false when no slot came.
  bool BuildUI(const FrameHeader& header, const uint8_t* head, int head_length, const uint8_t* data,
               int data_length);
  // An I frame (control: its two bytes) of the link path. It also waits
  // while fewer than 118 slots are free, so I frames never hold more than
  // ten slots and S and U frames always find room. Counts it as queued
  // (counters 1 and 3); false when no room came.
  bool BuildData(const FrameHeader& header, bool response, const uint8_t control[2], const uint8_t* info,
                 int info_length);
  // An I frame of a link whose information is head then data, taken from
  // the sender's buffers. It waits for a free slot only: the link waits for
  // room first (WaitForRoom). A retransmission (resend) is not counted as
  // queued. False when no slot came.
  bool BuildI(const FrameHeader& header, bool response, const uint8_t control[2], const uint8_t* head,
              int head_length, const uint8_t* data, int data_length, bool resend);
  // With the LLC lock held: waits, letting go of it 8 ms at a time and at
  // most wait_steps times, while the write slot is filled or fewer than
  // min_free slots are free; false when that still holds.
  bool WaitForRoom(int min_free);
  bool WriteSlotFree() const { return !slots_[write_].filled; }
  // How long a builder waits for a slot, in 8 ms steps (tests shorten it).
  int wait_steps = 500;

  struct Slot {
    uint8_t* buffer;
    std::atomic<bool> filled;
    uint16_t length;
  };
  Slot& At(int index) { return slots_[index]; }
  int FreeSlots() const;

 private:
  struct Part {
    const uint8_t* data;
    int length;
  };
  // Waits (the lock let go) while the write slot is filled or fewer than
  // min_free slots are free; then header, length, control, parts.
  // What a frame adds to the statistics: its length field (counter 2), its
  // information as queued (counters 1 and 3), or nothing.
  enum Counting { kCountLength, kCountQueued, kCountNone };
  bool Put(const FrameHeader& header, bool response, uint8_t control, Part first, Part second, Part third,
           int min_free, Counting counting);
  CRITICAL_SECTION* lock_;
  HANDLE tx_;
  LLCStatistics* stats_;
  HGLOBAL area_;
  uint8_t* block_;
  Slot slots_[kTxSlots];
  int write_ = 0;
};

// A frame the adapter refused ends the send thread with this.
class ELLCError : public Exception {
 public:
  explicit ELLCError(const AnsiString& message) : Exception(message) {}
};

// The send thread: for each signal of the transmit semaphore hands the
// frame at its read index to the adapter.
class llcSndEng {
 public:
  llcSndEng(packet_c& packet, TxRing& ring, HANDLE tx, LLCStatistics* stats);
  ~llcSndEng();
  void Terminate();
  // Set once the adapter refused a frame and the thread ended.
  bool Failed() const { return failed_; }

 private:
  static DWORD WINAPI Run(LPVOID self);
  void Loop();
  packet_c& packet_;
  TxRing& ring_;
  HANDLE tx_;
  LLCStatistics* stats_;
  HANDLE stop_;
  HANDLE thread_ = nullptr;
  int read_ = 0;
  std::atomic<bool> failed_{false};
};
