// A thread that runs one step every period until it is terminated: the log
// thread and the LLC timer thread. The steps themselves are what tests
// drive, without the thread.
#pragma once

#include <windows.h>

#include <functional>

class TickThread {
 public:
  ~TickThread() { Terminate(); }
  // first: run once at the start; then a pause of delay ms (ended early by
  // Terminate), then step every period ms.
  bool Start(int priority, DWORD delay, DWORD period, std::function<void()> first, std::function<void()> step) {
    if (thread_) return true;
    delay_ = delay;
    period_ = period;
    first_ = first;
    step_ = step;
    stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, Run, this, CREATE_SUSPENDED, nullptr);
    if (!thread_) return false;
    SetThreadPriority(thread_, priority);
    ResumeThread(thread_);
    return true;
  }
  void Terminate() {
    if (!thread_) return;
    SetEvent(stop_);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    CloseHandle(stop_);
    thread_ = stop_ = nullptr;
  }

 private:
  static DWORD WINAPI Run(LPVOID self) {
    TickThread* t = (TickThread*)self;
    if (t->first_) t->first_();
    if (t->delay_ && WaitForSingleObject(t->stop_, t->delay_) == WAIT_OBJECT_0) return 0;
    while (WaitForSingleObject(t->stop_, t->period_) == WAIT_TIMEOUT) t->step_();
    return 0;
  }
  HANDLE thread_ = nullptr;
  HANDLE stop_ = nullptr;
  DWORD delay_ = 0, period_ = 0;
  std::function<void()> first_, step_;
};
