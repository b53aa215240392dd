#include "idlesteps.h"

#include <utility>

TIdleSteps::~TIdleSteps() { Clear(); }

void TIdleSteps::Bind(HWND given, UINT id) {
  Arm(false);
  window = given;
  timer = id;
  if (!steps.empty()) Arm(true);
}

void TIdleSteps::Add(std::function<void()> step) {
  steps.push_back(std::move(step));
  if (window && IsWindow(window)) {
    Arm(true);
    if (armed) return;
  }
  // No message loop to wait for (or no timer left): the steps run now, in
  // their order.
  if (running) return;
  while (!steps.empty()) RunOne();
}

void TIdleSteps::RunOne() {
  if (running) return;
  // A modal dialog of the window is answered first: its loop passes the
  // window's ticks on too.
  if (window && IsWindow(window) && !IsWindowEnabled(window)) return;
  if (steps.empty()) {
    Arm(false);
    return;
  }
  // A tick posted after a step may come before input or painting that
  // arrived meanwhile: they go first, and the timer's tick follows them.
  if (window && HIWORD(GetQueueStatus(QS_INPUT | QS_PAINT))) return;
  if (!waited && window && IsWindow(window)) {
    // The tick may have waited behind the thread's own work: restarted,
    // the next one comes only after the thread waited for input.
    waited = SetTimer(window, timer, USER_TIMER_MINIMUM, nullptr) != 0;
    if (waited) return;
  }
  std::function<void()> step = std::move(steps.front());
  steps.pop_front();
  running = true;
  step();
  running = false;
  if (steps.empty()) {
    Arm(false);
    return;
  }
  // The next step need not wait for the timer's next period (up to 10 ms
  // a step, most of a restored channel's own time): a tick posted now
  // comes after what the step posted, and runs only with no input or
  // painting waiting; else the timer's own tick, after them, does.
  if (armed && window && IsWindow(window)) PostMessageA(window, WM_TIMER, timer, 0);
}

void TIdleSteps::Clear() {
  steps.clear();
  Arm(false);
}

void TIdleSteps::Arm(bool on) {
  if (on == armed) return;
  waited = false;
  if (!window || !IsWindow(window)) {
    armed = false;
    return;
  }
  // The timer message is the last a thread's queue hands out.
  armed = on ? SetTimer(window, timer, USER_TIMER_MINIMUM, nullptr) != 0 : (KillTimer(window, timer), false);
}
