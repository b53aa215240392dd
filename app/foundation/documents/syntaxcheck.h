// The background syntax check: its worker thread that checks the command
// files, and its options on the preferences sheet. The base answers as a
// program without the check: no worker runs, every option reads off and
// nothing needs keeping out of the documents.
#pragma once

class TSyntaxCheck {
 public:
  virtual ~TSyntaxCheck() {}
  // Keep the worker out of the documents while the caller works on one;
  // nested calls count, and the worker's own thread passes.
  virtual void LockDocuments() {}
  virtual void UnlockDocuments() {}
  // The same, and the worker out of the channels' command model catalogues
  // and documentation links, for a caller that changes or drops one.
  virtual void LockCatalogues() { LockDocuments(); }
  virtual void UnlockCatalogues() { UnlockDocuments(); }
  virtual void StartWorker() {}
  virtual void StopWorker() {}
  // The option flags the preferences sheet shows, count of them.
  virtual void ReadOptions(int* flags, int count) {}
  virtual void StoreOptions(const int* flags, int count) {}
  // The channel's settings changed: the grammar model is read again.
  virtual void ReloadGrammarModel() {}
  // Work is waiting for the worker: a channel's catalogue to read.
  virtual void WakeWorker() {}
  // Many changes in a row (a start that reopens channels): the worker is
  // woken once, at the release, not for each of them.
  virtual void HoldWorkerWakes() {}
  virtual void ReleaseWorkerWakes() {}
};
