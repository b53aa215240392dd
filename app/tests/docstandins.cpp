// A fake of the syntax-check worker's lock, as the document code calls it.
#include "docstandins.h"

// Counts nested document locks so that, while the worker runs, the outermost LockDocuments takes
// its mutex and the matching UnlockDocuments releases it and signals resume; calls on the worker's
// own thread return before any count changes.
StandInChecker SyntaxWorker = {0, nullptr, nullptr, nullptr, false, 0, 0, 0, 0};

void TFakeSyntaxCheck::LockDocuments() {
  if (GetCurrentThreadId() == SyntaxWorker.workerThread) return;
  ++SyntaxWorker.lockCalls;
  if (SyntaxWorker.nesting == 0 && SyntaxWorker.running) {
    // The request goes out before the wait, because this thread then blocks without a timeout
    // until the mutex is free.
    SetEvent(SyntaxWorker.pauseRequest);
    WaitForSingleObject(SyntaxWorker.documentMutex, INFINITE);
    ++SyntaxWorker.locks;
  }
  ++SyntaxWorker.nesting;
}

void TFakeSyntaxCheck::UnlockDocuments() {
  if (GetCurrentThreadId() == SyntaxWorker.workerThread) return;
  ++SyntaxWorker.unlockCalls;
  int was = SyntaxWorker.nesting--;
  if ((was == 1 || SyntaxWorker.nesting < 0) && SyntaxWorker.running) {
    SyntaxWorker.nesting = 0;
    ReleaseMutex(SyntaxWorker.documentMutex);
    SetEvent(SyntaxWorker.resume);
  }
  if (SyntaxWorker.nesting < 0) SyntaxWorker.nesting = 0;
}
