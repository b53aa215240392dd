// The background syntax check's worker and its lock: a thread of below
// normal priority that runs passes over the queue while it holds the queue
// mutex and the model mutex, and the user-interface thread's nestable lock
// over them, which makes the worker yield through the pause flag.
#pragma once

#include <windows.h>

#include "syntaxcheck.h"

class TSyntaxChecker;

// One pass of the worker over the queue; it holds both mutexes meanwhile
// and ends the pass soon after PauseWanted().
class TSyntaxWork {
 public:
  virtual void Pass(TSyntaxChecker& checker) = 0;

 protected:
  ~TSyntaxWork() {}
};

class TSyntaxChecker : public TSyntaxCheck {
 public:
  enum { FirstStopWait = 100, SecondStopWait = 10000, WorkWait = 60000 };

  ~TSyntaxChecker() override { Stop(); }
  // Makes the mutexes and events and starts the worker; 1 when it runs.
  int Start(TSyntaxWork* work);
  // Asks the worker to end; after 100 ms and 10 s more it is terminated.
  void Stop();
  bool Started() const { return started; }
  // Whether the last stop had to terminate the worker.
  bool EndedByForce() const { return endedByForce; }

  // Any thread; the worker's own calls do nothing. Nested locks take no
  // mutex; both: the model mutex too, so the catalogues can change.
  void Lock(int both);
  void Unlock(int both);
  int LockDepth() const { return depth; }
  // There is work for the worker.
  void Wake();
  // While held (nested calls count), unlocks and wakes only note that work
  // came; the last release wakes the worker once for all of it.
  void HoldWakes();
  void ReleaseWakes();

  // ---- the worker's side
  // The user-interface thread wants the lock: a read of memory, not a call
  // into the system.
  bool PauseWanted() const { return pauseMirror != 0; }
  // Lets the queue mutex go around a load, and takes it back.
  void ReleaseQueue();
  void RetakeQueue();
  DWORD WorkerThreadId() const { return workerId; }
  // For a test that looks from a third thread whether the lock is held,
  // and whether the worker was woken.
  HANDLE QueueMutex() const { return queueMutex; }
  HANDLE ModelMutex() const { return modelMutex; }
  HANDLE WorkEvent() const { return workEvent; }

  // ---- TSyntaxCheck
  void LockDocuments() override { Lock(0); }
  void UnlockDocuments() override { Unlock(0); }
  void LockCatalogues() override { Lock(1); }
  void UnlockCatalogues() override { Unlock(1); }
  void WakeWorker() override { Wake(); }
  void HoldWorkerWakes() override { HoldWakes(); }
  void ReleaseWorkerWakes() override { ReleaseWakes(); }

 private:
  static DWORD WINAPI Main(void* self);
  void Run();
  void SetPause();
  void ResetPause();

  TSyntaxWork* work = nullptr;
  HANDLE queueMutex = nullptr;
  HANDLE modelMutex = nullptr;
  HANDLE workEvent = nullptr;
  HANDLE thread = nullptr;
  volatile DWORD workerId = 0;
  volatile LONG stopFlag = 0;
  volatile LONG pauseMirror = 0;
  int depth = 0;
  int wakesHeld = 0;
  volatile LONG wakeMissed = 0;
  // The outermost lock took the model mutex: its unlock lets it go.
  int modelHeld = 0;
  bool started = false;
  bool endedByForce = false;
};
