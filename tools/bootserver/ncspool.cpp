/*
 * Hands out packet records from a free list and keeps those in flight in one first-in, first-out
 * list per node. A record goes from Take through Append and AddFrames to Acknowledge or Drop, and
 * comes back through Give. Acknowledge and Drop only unlink records, so their caller must free the
 * buffers and give the records back. The free list and the node lists share the next field, so a
 * record may be on one of them at a time.
 */
#include "ncspool.h"

#include <string.h>

NcsPool::NcsPool() {
  InitializeCriticalSection(&lock_);
  for (int i = 0; i < kPoolRecords; ++i) {
    PacketRecord* r = new PacketRecord();
    r->next = free_;
    free_ = r;
  }
  free_count_ = kPoolRecords;
}

NcsPool::~NcsPool() {
  Reset();
  while (free_) {
    PacketRecord* r = free_;
    free_ = r->next;
    delete r;
  }
  DeleteCriticalSection(&lock_);
}

void NcsPool::Reset() {
  for (int node = 1; node < kNcsNodes; ++node)
    for (PacketRecord* r : Drop((uint8_t)node)) {
      NcsFree(r->buffer);
      Give(r);
    }
}

PacketRecord* NcsPool::Take() {
  PacketRecord* r;
  {
    NcsLocked hold(&lock_);
    r = free_;
    if (r) {
      free_ = r->next;
      --free_count_;
    } else {
      ++extra_;
    }
  }
  if (!r) r = new PacketRecord();
  memset(r, 0, sizeof *r);
  return r;
}

void NcsPool::Give(PacketRecord* record) {
  if (!record) return;
  {
    NcsLocked hold(&lock_);
    // Records are interchangeable: while extras are out, whichever comes back first is deleted.
    // With 702 in use, the first two returned go and the other 700 refill the free list.
    if (!extra_) {
      record->next = free_;
      free_ = record;
      ++free_count_;
      return;
    }
    --extra_;
  }
  delete record;
}

void NcsPool::Append(uint8_t node, PacketRecord* record) {
  NcsLocked hold(&lock_);
  record->next = nullptr;
  if (tail_[node])
    tail_[node]->next = record;
  else
    head_[node] = record;
  tail_[node] = record;
}

void NcsPool::AddFrames(PacketRecord* record, int frames, bool complete) {
  NcsLocked hold(&lock_);
  record->frames += frames;
  // Set under the same lock as the count, so Acknowledge cannot finish the last frame without
  // seeing the mark.
  if (complete) record->complete = true;
}

std::vector<PacketRecord*> NcsPool::Acknowledge(uint8_t node, int n) {
  std::vector<PacketRecord*> done;
  NcsLocked hold(&lock_);
  while (n > 0) {
    PacketRecord* r = head_[node];
    if (!r) break;
    // With lists of 3 and 2 frames, both complete, n = 4 finishes the first record and leaves the
    // second with 1.
    if (r->frames > n) {
      r->frames -= n;
      break;
    }
    n -= r->frames;
    r->frames = 0;
    if (!r->complete) break;  // its End is still to come
    head_[node] = r->next;
    if (!head_[node]) tail_[node] = nullptr;
    done.push_back(r);
  }
  return done;
}

std::vector<PacketRecord*> NcsPool::Drop(uint8_t node) {
  std::vector<PacketRecord*> dropped;
  NcsLocked hold(&lock_);
  for (PacketRecord* r = head_[node]; r;) {
    PacketRecord* next = r->next;
    dropped.push_back(r);
    r = next;
  }
  head_[node] = tail_[node] = nullptr;
  return dropped;
}

int NcsPool::Free() const {
  NcsLocked hold(&lock_);
  return free_count_;
}

int NcsPool::Extra() const {
  NcsLocked hold(&lock_);
  return extra_;
}

int NcsPool::Listed(uint8_t node) const {
  NcsLocked hold(&lock_);
  int n = 0;
  for (PacketRecord* r = head_[node]; r; r = r->next) ++n;
  return n;
}

PacketRecord* NcsPool::Head(uint8_t node) const {
  NcsLocked hold(&lock_);
  return head_[node];
}
