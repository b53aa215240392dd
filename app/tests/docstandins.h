// Fakes of what the document code reaches in parts built later: the
// syntax-check worker's lock.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "dociter.h"

// The syntax-check worker's side of the lock: its thread, its document mutex
// and the events that pause and resume it.
struct StandInChecker {
  DWORD workerThread;
  HANDLE documentMutex;
  HANDLE pauseRequest;
  HANDLE resume;
  bool running;
  int nesting;
  int locks;  // times the UI side took the mutex
  // The document's calls of the lock from any thread but the worker's.
  int lockCalls;
  int unlockCalls;
};
extern StandInChecker SyntaxWorker;

// The lock as the worker of SyntaxWorker answers it; a test registers it
// with TQvDocument::SetSyntaxCheck.
class TFakeSyntaxCheck : public TSyntaxCheck {
 public:
  void LockDocuments() override;
  void UnlockDocuments() override;
  void StartWorker() override {}
  void StopWorker() override {}
  void ReadOptions(int*, int) override {}
  void StoreOptions(const int*, int) override {}
};
