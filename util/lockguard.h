// Guards for critical sections: a lock is left on every path out of a scope,
// early returns included.
#pragma once

#include <windows.h>

// Owns one critical section for the life of its holder.
class TCritSec {
 public:
  TCritSec() { InitializeCriticalSection(&section); }
  ~TCritSec() { DeleteCriticalSection(&section); }
  CRITICAL_SECTION* Get() { return &section; }
  void Enter() { EnterCriticalSection(&section); }
  void Leave() { LeaveCriticalSection(&section); }

 private:
  TCritSec(const TCritSec&) = delete;
  TCritSec& operator=(const TCritSec&) = delete;
  CRITICAL_SECTION section;
};

// Holds a critical section from construction to the end of the scope.
class TLockGuard {
 public:
  explicit TLockGuard(CRITICAL_SECTION& section) : section(&section) { EnterCriticalSection(this->section); }
  explicit TLockGuard(CRITICAL_SECTION* section) : section(section) { EnterCriticalSection(section); }
  explicit TLockGuard(TCritSec& crit) : section(crit.Get()) { EnterCriticalSection(section); }
  ~TLockGuard() {
    if (section) LeaveCriticalSection(section);
  }
  // Leaves early, for a scope that must not hold the lock while it calls out.
  void Unlock() {
    if (section) LeaveCriticalSection(section);
    section = nullptr;
  }

 private:
  TLockGuard(const TLockGuard&) = delete;
  TLockGuard& operator=(const TLockGuard&) = delete;
  CRITICAL_SECTION* section;
};
