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
    Record* next;
  };

  llcTimer_c();
  ~llcTimer_c();

  Record* Create(LlcTimerCallback callback, void* user);
  void Start(int32_t ms, Record* record);
  void StartIfIdle(int32_t ms, Record* record);
  void Stop(Record* record);
  void Delete(Record* record);
  bool Running(Record* record);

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
  Record* head_;
  Record sentinel_;
  TickThread thread_;
};
