// The background syntax check: its worker thread that checks the command
// files, and its options on the preferences sheet. It comes later; until
// then no worker runs, every option reads off and nothing needs keeping
// out of the documents.
#pragma once

class TSyntaxCheck {
 public:
  virtual ~TSyntaxCheck() {}
  // Keep the worker out of the documents while the caller works on one;
  // nested calls count, and the worker's own thread passes.
  virtual void LockDocuments() = 0;
  virtual void UnlockDocuments() = 0;
  virtual void StartWorker() = 0;
  virtual void StopWorker() = 0;
  // The option flags the preferences sheet shows, count of them.
  virtual void ReadOptions(int* flags, int count) = 0;
  virtual void StoreOptions(const int* flags, int count) = 0;
};
