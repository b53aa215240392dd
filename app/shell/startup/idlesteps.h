// Work the frame leaves until it waits for input: one step a turn of its
// lowest-ranked timer, so that input and painting always come first. The
// first tick after the timer was armed only restarts it: it may have fallen
// due while the thread was busy (the frame's first show), and the thread
// goes back to its loop, and waits for input, before the first step runs.
// Once steps run, each posts the tick of the next, which runs it after
// what is queued already unless input or painting waits.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>

class TIdleSteps {
 public:
  ~TIdleSteps();
  // The window whose timer runs the steps; without one each step runs as
  // soon as it is added.
  void Bind(HWND window, UINT timer);
  // A step may add steps of its own: they run after those waiting already.
  void Add(std::function<void()> step);
  // The timer's tick: one step. A step that waits in a dialog of its own is
  // not entered again by the ticks of that dialog's loop, and no step runs
  // while a modal dialog holds the window.
  void RunOne();
  bool Pending() const { return !steps.empty(); }
  // The steps not run yet are dropped (the frame ends).
  void Clear();

 private:
  void Arm(bool on);
  HWND window = nullptr;
  UINT timer = 0;
  bool armed = false;
  // A tick has found the thread at its loop since the timer was armed.
  bool waited = false;
  bool running = false;
  std::deque<std::function<void()>> steps;
};
