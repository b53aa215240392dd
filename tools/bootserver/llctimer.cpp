/*
 * Counts down software timers and runs their callbacks from one thread. Records sit in a linked
 * list closed by a sentinel; Start arms one, each Tick takes 30 ms off those running, and the
 * expired ones are called after the walk. Expiry and callback are separate steps joined by the
 * fired flag, so a timer can still be cancelled in between. Where both locks are needed, the
 * callback lock comes before the list's own.
 */
#include "llctimer.h"

#include <vector>

#include "logadm.h"

llcTimer_c::llcTimer_c() : head_(&sentinel_), sentinel_{nullptr, nullptr, kStopped, 0, false, nullptr} {
  InitializeCriticalSection(&lock_);
}

llcTimer_c::~llcTimer_c() {
  // The thread must end before the records it walks are freed.
  Terminate();
  while (head_ != &sentinel_) {
    Record* next = head_->next;
    delete head_;
    head_ = next;
  }
  DeleteCriticalSection(&lock_);
}

llcTimer_c::Record* llcTimer_c::Create(LlcTimerCallback callback, void* user) {
  Record* record = new Record{callback, user, kStopped, 0, false, nullptr};
  EnterCriticalSection(&lock_);
  record->next = head_;
  head_ = record;
  LeaveCriticalSection(&lock_);
  return record;
}

void llcTimer_c::Start(int32_t ms, Record* record) {
  EnterCriticalSection(&lock_);
  // Taking off half a tick rounds to the nearest one: 300 becomes 285 and fires on tick 10, 20
  // becomes 5 and fires on the first.
  record->remaining = ms - 15;
  record->state = kRunning;
  record->fired = false;
  LeaveCriticalSection(&lock_);
}

void llcTimer_c::StartIfIdle(int32_t ms, Record* record) {
  EnterCriticalSection(&lock_);
  // A timer that expired but has not been called yet counts as idle, so it is armed afresh and the
  // pending callback is dropped.
  if (record->state != kRunning) {
    record->remaining = ms - 15;
    record->state = kRunning;
    record->fired = false;
  }
  LeaveCriticalSection(&lock_);
}

void llcTimer_c::Stop(Record* record) {
  EnterCriticalSection(&lock_);
  record->state = kStopped;
  record->fired = false;
  LeaveCriticalSection(&lock_);
}

bool llcTimer_c::Running(Record* record) {
  EnterCriticalSection(&lock_);
  bool running = record->state == kRunning;
  LeaveCriticalSection(&lock_);
  return running;
}

int32_t llcTimer_c::Remaining(Record* record) {
  EnterCriticalSection(&lock_);
  // Gives back the 15 taken off at the start: 300 ms reads as 270 after one tick.
  int32_t left = record->state == kRunning ? record->remaining + 15 : 0;
  LeaveCriticalSection(&lock_);
  return left;
}

void llcTimer_c::Delete(Record* record) {
  EnterCriticalSection(&lock_);
  // Compares addresses before touching the record, so one no longer in the list is ignored. The
  // pointer to the link lets the first record be unlinked like the others.
  for (Record** at = &head_; *at != &sentinel_; at = &(*at)->next) {
    if (*at != record) continue;
    *at = record->next;
    delete record;
    break;
  }
  LeaveCriticalSection(&lock_);
}

void llcTimer_c::Tick() {
  std::vector<Record*> expired;
  EnterCriticalSection(&lock_);
  for (Record* r = head_; r != &sentinel_; r = r->next) {
    if (r->state != kRunning) continue;
    r->remaining -= 30;
    if (r->remaining < 0) {
      r->state = kStopped;
      r->fired = true;
      expired.push_back(r);
    }
  }
  LeaveCriticalSection(&lock_);
  // Each callback outside the timer's lock (it starts and stops timers
  // itself) and under the LLC lock, taken first. A timer stopped,
  // restarted or deleted since the walk has not fired after all.
  for (Record* r : expired) {
    if (callback_lock_) EnterCriticalSection(callback_lock_);
    LlcTimerCallback callback = nullptr;
    void* user = nullptr;
    EnterCriticalSection(&lock_);
    // An entry of expired may have been deleted meanwhile, so it is only compared, and read
    // through the list once found there.
    for (Record* at = head_; at != &sentinel_; at = at->next) {
      if (at != r || !at->fired) continue;
      at->fired = false;
      callback = at->callback;
      user = at->user;
      break;
    }
    LeaveCriticalSection(&lock_);
    if (callback) callback(user);
    if (callback_lock_) LeaveCriticalSection(callback_lock_);
  }
}

void llcTimer_c::StopLinkTimers(const LinkTimers& link, bool ack_too) {
  for (Record* r : {link.ack_delay, link.poll, link.busy, link.reject})
    if (r) Stop(r);
  if (ack_too && link.ack) Stop(link.ack);
}

bool llcTimer_c::StartThread() { return thread_.Start(THREAD_PRIORITY_BELOW_NORMAL, 0, 30, nullptr, [this] { Tick(); }); }

void llcTimer_c::Terminate() { thread_.Terminate(); }
