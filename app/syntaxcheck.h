// The syntax checker: its worker thread that checks the command files and
// its options on the preferences sheet. It comes later; until then no
// worker runs and every option reads off.
#pragma once

class TSyntaxCheck {
 public:
  virtual ~TSyntaxCheck() {}
  virtual void StartWorker() = 0;
  virtual void StopWorker() = 0;
  // The option flags the preferences sheet shows, count of them.
  virtual void ReadOptions(int* flags, int count) = 0;
  virtual void StoreOptions(const int* flags, int count) = 0;
};
