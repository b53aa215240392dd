// The browser library's channel end as a stand-in: BLShutDown only counts
// its calls and remembers the last context, for the tests to read.
#include "shelfcore.h"

namespace {
LONG calls = 0;
void* lastContext = nullptr;
}  // namespace

BLAPI int WINAPI BLShutDown(void* context) {
  InterlockedIncrement(&calls);
  lastContext = context;
  return 1;
}

extern "C" int WINAPI BLStubCalls() { return (int)calls; }
extern "C" void* WINAPI BLStubLastContext() { return lastContext; }
extern "C" void WINAPI BLStubReset() {
  calls = 0;
  lastContext = nullptr;
}
