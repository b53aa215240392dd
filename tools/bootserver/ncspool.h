// The transport handler's packet records: the pool of 700 with its extra
// records, and the per-node sent lists that send completion consumes. The
// senders' threads append and the LLC manager thread consumes, so both sit
// behind one lock.
#pragma once

#include <windows.h>

#include <vector>

#include "ncs.h"

const int kPoolRecords = 700;

struct PacketRecord {
  NcsDescriptor descriptor;
  uint8_t start_header[kStartHeader];
  uint8_t complete_header[kCompleteHeader];
  int frames;     // sent and not yet acknowledged
  bool complete;  // the message's last frame was accepted
  uint8_t* buffer;
  PacketRecord* next;
};

class NcsPool {
 public:
  NcsPool();
  ~NcsPool();
  NcsPool(const NcsPool&) = delete;
  NcsPool& operator=(const NcsPool&) = delete;

  // Gives every record back and empties the lists; the buffers still on
  // them are freed.
  void Reset();
  PacketRecord* Take();
  void Give(PacketRecord* record);
  // Appends a record whose first frame the LLC accepted.
  void Append(uint8_t node, PacketRecord* record);
  // Adds frames accepted for a record already on its node's list; complete:
  // the message's last frame.
  void AddFrames(PacketRecord* record, int frames, bool complete);
  // Send completion for n acknowledged frames: the records it finished, in
  // order, already off the list, for the caller to hand back.
  std::vector<PacketRecord*> Acknowledge(uint8_t node, int n);
  // A node's whole list, off it: its link is gone.
  std::vector<PacketRecord*> Drop(uint8_t node);

  // Held by a sender from a frame's acceptance until its record counts it.
  CRITICAL_SECTION* Lock() { return &lock_; }
  int Free() const;
  int Extra() const;
  int Listed(uint8_t node) const;
  PacketRecord* Head(uint8_t node) const;

 private:
  mutable CRITICAL_SECTION lock_;
  PacketRecord* free_ = nullptr;
  int free_count_ = 0;
  int extra_ = 0;
  PacketRecord* head_[kNcsNodes] = {};
  PacketRecord* tail_[kNcsNodes] = {};
};

// A lock held for a scope.
class NcsLocked {
 public:
  explicit NcsLocked(CRITICAL_SECTION* lock) : lock_(lock) { EnterCriticalSection(lock_); }
  ~NcsLocked() { LeaveCriticalSection(lock_); }
  NcsLocked(const NcsLocked&) = delete;
  NcsLocked& operator=(const NcsLocked&) = delete;

 private:
  CRITICAL_SECTION* lock_;
};
