// TLockGuard as another thread sees it: whether the section is free after
// each way out of a guarded scope.
#include <gtest/gtest.h>
#include <windows.h>

#include "lockguard.h"

namespace {

// Far beyond any run; only a hang reaches it.
const DWORD kDeadline = 20000;

struct TProbe {
  TCritSec* section;
  LONG entered;
};

DWORD WINAPI TryFromOtherThread(void* parameter) {
  TProbe* probe = static_cast<TProbe*>(parameter);
  if (TryEnterCriticalSection(probe->section->Get())) {
    probe->entered = 1;
    probe->section->Leave();
  }
  return 0;
}

// Whether a thread other than the caller can take the section now.
bool FreeForOthers(TCritSec& section) {
  TProbe probe = {&section, 0};
  DWORD id;
  HANDLE thread = CreateThread(0, 0, TryFromOtherThread, &probe, 0, &id);
  if (!thread) {
    ADD_FAILURE() << "no probe thread";
    return false;
  }
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, kDeadline));
  CloseHandle(thread);
  return probe.entered != 0;
}

int EarlyReturn(TCritSec& section, bool early, bool* heldInside) {
  TLockGuard hold(section);
  *heldInside = !FreeForOthers(section);
  if (early) return 1;
  return 2;
}

}  // namespace

TEST(LockGuard, EveryWayOutLeavesTheSection) {
  TCritSec section;
  for (bool early : {true, false}) {
    SCOPED_TRACE(early ? "early return" : "end of scope");
    bool heldInside = false;
    EarlyReturn(section, early, &heldInside);
    EXPECT_TRUE(heldInside);
    EXPECT_TRUE(FreeForOthers(section));
  }
  try {
    TLockGuard hold(section);
    throw 1;
  } catch (int) {
  }
  EXPECT_TRUE(FreeForOthers(section)) << "after an exception";
}

// The same thread may take a section again; an inner guard that leaves
// early must leave only its own hold, not the outer one as well.
TEST(LockGuard, EarlyUnlockLeavesOnlyItsOwnHold) {
  TCritSec section;
  {
    TLockGuard outer(section);
    {
      TLockGuard inner(section);
      inner.Unlock();
      EXPECT_FALSE(FreeForOthers(section)) << "the outer hold is kept after Unlock";
      inner.Unlock();
    }
    EXPECT_FALSE(FreeForOthers(section)) << "the outer hold is kept after the inner scope";
  }
  EXPECT_TRUE(FreeForOthers(section));
}
