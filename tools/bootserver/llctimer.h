// The LLC timer service (unit llctimer): records in one list, newest first,
// counted down by 30 ms on each tick of the timer thread. A timer started
// with T ms fires at tick (T - 15) div 30 + 1.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "tickthread.h"

typedef void (*LlcTimerCallback)(void* user);

class llcTimer_c {
 public:
  enum { kNew = 0, kRunning = 1, kStopped = 2 };
  struct Record {
    LlcTimerCallback callback;
    void* user;
    int state;
    int32_t remaining;
    bool fired;  // expired, its callback not yet run
    Record* next;
  };

  llcTimer_c();
  ~llcTimer_c();
  // The LLC lock: callbacks run under it, so an expiry changes the station
  // and the links one at a time with frames and requests. It is always
  // taken before the timer's own lock.
  void SetCallbackLock(CRITICAL_SECTION* lock) { callback_lock_ = lock; }

  Record* Create(LlcTimerCallback callback, void* user);
  void Start(int32_t ms, Record* record);
  void StartIfIdle(int32_t ms, Record* record);
  void Stop(Record* record);
  void Delete(Record* record);
  bool Running(Record* record);
  // Milliseconds left of a running timer, else 0.
  int32_t Remaining(Record* record);

  // A link's timers, stopped together.
  struct LinkTimers {
    Record* ack;        // AckTim
    Record* ack_delay;  // AckDelayTim
    Record* poll;       // PollTim
    Record* busy;       // BusyTim
    Record* reject;
  };
  // Stops AckDelayTim, PollTim, BusyTim and the reject timer; with
  // ack_too, AckTim as well. Null records are passed over.
  void StopLinkTimers(const LinkTimers& link, bool ack_too = false);

  // One 30 ms step: what the timer thread does after each sleep, and what
  // tests drive.
  void Tick();
  // The timer thread: priority lower, a tick every 30 ms until Terminate.
  bool StartThread();
  void Terminate();

 private:
  // One lock covers the list and the records; the walk holds it and lets
  // go around the callbacks, so other threads may create, start, stop and
  // delete at any time.
  CRITICAL_SECTION lock_;
  CRITICAL_SECTION* callback_lock_ = nullptr;
  Record* head_;
  Record sentinel_;
  TickThread thread_;
};
