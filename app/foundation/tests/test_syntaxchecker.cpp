// The syntax check's worker and lock on real threads: a nested lock takes
// and releases the mutex once, the worker yields to a lock in the middle of
// a pass, its own lock calls do nothing, and a worker held in a load is
// ended by force when it does not stop.
#include <gtest/gtest.h>

#include <windows.h>

#include "syntaxchecker.h"

namespace {

// Whether another thread can take the mutex now (it lets it go at once).
bool FreeForOthers(HANDLE mutex) {
  struct Probe {
    HANDLE mutex;
    bool free;
    static DWORD WINAPI Run(void* p) {
      Probe* probe = static_cast<Probe*>(p);
      DWORD got = WaitForSingleObject(probe->mutex, 0);
      probe->free = got == WAIT_OBJECT_0 || got == WAIT_ABANDONED;
      if (probe->free) ReleaseMutex(probe->mutex);
      return 0;
    }
  } probe = {mutex, false};
  HANDLE thread = CreateThread(nullptr, 0, Probe::Run, &probe, 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return probe.free;
}

// A pass that runs "lines" until the pause is wanted, and tries the lock
// from the worker's own thread.
struct TLongPass : TSyntaxWork {
  HANDLE started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  volatile LONG passes = 0, yielded = 0;
  int depthSeen = -1;
  void Pass(TSyntaxChecker& checker) override {
    checker.Lock(1);
    depthSeen = checker.LockDepth();
    checker.Unlock(1);
    InterlockedIncrement(&passes);
    SetEvent(started);
    for (int line = 0; line < 100000000; ++line) {
      if (checker.PauseWanted()) {
        InterlockedIncrement(&yielded);
        return;
      }
      Sleep(0);
    }
  }
};

TEST(SyntaxChecker, NestedLockReleasesOnceAtTheLast) {
  TSyntaxChecker checker;
  TLongPass pass;
  ASSERT_EQ(checker.Start(&pass), 1);
  checker.Lock(0);
  checker.Lock(1);
  EXPECT_EQ(checker.LockDepth(), 2);
  EXPECT_FALSE(FreeForOthers(checker.QueueMutex()));
  EXPECT_TRUE(FreeForOthers(checker.ModelMutex())) << "the nested lock took no mutex";
  checker.Unlock(1);
  EXPECT_EQ(checker.LockDepth(), 1);
  EXPECT_FALSE(FreeForOthers(checker.QueueMutex())) << "still held after the first release";
  checker.Unlock(0);
  EXPECT_EQ(checker.LockDepth(), 0);
  // The unlock woke the worker: its pass now runs until a lock wants it out.
  ASSERT_EQ(WaitForSingleObject(pass.started, 30000), WAIT_OBJECT_0);
  checker.Lock(1);
  // A pass may also have begun before the first lock and yielded to it:
  // every pass begun has yielded once the lock is held.
  EXPECT_GE(pass.yielded, 1) << "the worker yielded to the lock";
  EXPECT_EQ(pass.yielded, pass.passes) << "no pass runs on under the lock";
  EXPECT_EQ(pass.depthSeen, 0) << "the worker's own lock does nothing";
  EXPECT_FALSE(FreeForOthers(checker.QueueMutex()));
  EXPECT_FALSE(FreeForOthers(checker.ModelMutex()));
  checker.Unlock(1);
  checker.Stop();
  EXPECT_FALSE(checker.EndedByForce());
  EXPECT_FALSE(checker.Started());
  // Stopped: locks only count.
  checker.Lock(1);
  checker.Unlock(1);
  EXPECT_EQ(checker.LockDepth(), 0);
}

// Held in a load that pays no heed to the pause.
struct TStuckPass : TSyntaxWork {
  HANDLE started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  void Pass(TSyntaxChecker&) override {
    SetEvent(started);
    WaitForSingleObject(never, INFINITE);
  }
};

TEST(SyntaxChecker, StuckWorkerEndedByForce) {
  TSyntaxChecker checker;
  TStuckPass pass;
  ASSERT_EQ(checker.Start(&pass), 1);
  checker.Wake();
  ASSERT_EQ(WaitForSingleObject(pass.started, 30000), WAIT_OBJECT_0);
  checker.Stop();
  EXPECT_TRUE(checker.EndedByForce());
  EXPECT_FALSE(checker.Started());
  EXPECT_EQ(checker.QueueMutex(), nullptr);
}

// Gives up at once when the pause is wanted, as a pass does.
struct TYieldingPass : TSyntaxWork {
  HANDLE completed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  volatile LONG yielded = 0;
  void Pass(TSyntaxChecker& checker) override {
    if (checker.PauseWanted()) {
      InterlockedIncrement(&yielded);
      return;
    }
    SetEvent(completed);
  }
};

// A lock taken and ended while the worker waits leaves no pause behind: the
// pass its unlock wakes runs through at once, without giving up first.
TEST(SyntaxChecker, PassAfterAnEndedLockRunsThrough) {
  TSyntaxChecker checker;
  TYieldingPass pass;
  ASSERT_EQ(checker.Start(&pass), 1);
  for (int both = 0; both < 2; ++both) {
    ResetEvent(pass.completed);
    checker.Lock(both);
    checker.Lock(1);
    checker.Unlock(1);
    checker.Unlock(both);
    EXPECT_EQ(WaitForSingleObject(pass.completed, 20000), WAIT_OBJECT_0) << "lock " << both;
    EXPECT_EQ(pass.yielded, 0) << "lock " << both;
  }
  checker.Stop();
}

// Counts its passes.
struct TCountingPass : TSyntaxWork {
  HANDLE ran = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  volatile LONG passes = 0;
  void Pass(TSyntaxChecker&) override {
    InterlockedIncrement(&passes);
    SetEvent(ran);
  }
};

// Whether the worker's wake is waiting; the caller holds both mutexes, so
// the worker, waiting for all three, cannot take it meanwhile.
bool WakeWaiting(TSyntaxChecker& checker) {
  if (WaitForSingleObject(checker.WorkEvent(), 0) != WAIT_OBJECT_0) return false;
  SetEvent(checker.WorkEvent());
  return true;
}

// Held wakes (nested holds count): neither an unlock nor a wake sets the
// worker going until the last release, which wakes it once.
TEST(SyntaxChecker, HeldWakesWakeTheWorkerOnceAtTheLastRelease) {
  TSyntaxChecker checker;
  TCountingPass pass;
  ASSERT_EQ(checker.Start(&pass), 1);
  checker.HoldWakes();
  checker.HoldWakes();
  for (int round = 0; round < 3; ++round) {
    checker.Lock(round % 2);
    checker.Unlock(round % 2);
  }
  checker.Wake();
  checker.Lock(1);
  EXPECT_FALSE(WakeWaiting(checker)) << "no wake while held";
  EXPECT_EQ(pass.passes, 0);
  checker.Unlock(1);
  checker.ReleaseWakes();
  checker.Lock(1);
  EXPECT_FALSE(WakeWaiting(checker)) << "the inner release keeps the hold";
  EXPECT_EQ(pass.passes, 0);
  checker.Unlock(1);
  checker.ReleaseWakes();
  ASSERT_EQ(WaitForSingleObject(pass.ran, 30000), WAIT_OBJECT_0) << "the last release wakes the worker";
  // Both mutexes taken as the worker waits for them, without the pause a
  // lock asks. The locks of the hold left no pause behind: the release's
  // one wake made one pass, which did not come back.
  HANDLE mutexes[2] = {checker.QueueMutex(), checker.ModelMutex()};
  ASSERT_EQ(WaitForMultipleObjects(2, mutexes, TRUE, 30000), WAIT_OBJECT_0);
  LONG passes = pass.passes;
  bool waiting = WakeWaiting(checker);
  EXPECT_EQ(passes, 1);
  EXPECT_FALSE(waiting) << "a pass that gave up came back";
  ResetEvent(pass.ran);  // no pass runs while the mutexes are held
  ReleaseMutex(mutexes[1]);
  ReleaseMutex(mutexes[0]);
  if (waiting) ASSERT_EQ(WaitForSingleObject(pass.ran, 30000), WAIT_OBJECT_0);
  checker.Lock(1);
  checker.Unlock(1);
  ASSERT_EQ(WaitForSingleObject(pass.ran, 30000), WAIT_OBJECT_0) << "unheld, an unlock wakes it again";
  checker.Stop();
  EXPECT_FALSE(checker.EndedByForce());

  // A hold with nothing done wakes nobody.
  TCountingPass idle;
  ASSERT_EQ(checker.Start(&idle), 1);
  checker.HoldWakes();
  checker.ReleaseWakes();
  checker.Lock(1);
  EXPECT_FALSE(WakeWaiting(checker));
  checker.Unlock(1);
  checker.Stop();
}

}  // namespace
