// Test helpers: running this thread's messages until a condition holds,
// with a deadline, instead of sleeping for a guessed time.
#pragma once

#include <windows.h>

#include <functional>

// Handles whatever is queued now.
inline void PumpPending() {
  MSG message;
  while (PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

// Dispatches this thread's messages until the condition holds or the time
// is up; returns the condition. The condition is asked after every message:
// the one that makes it hold may be followed by one the caller must handle
// first (a modal dialog the test goes on to close), and a steady stream of
// messages must not keep the deadline from being seen.
inline bool PumpUntil(const std::function<bool()>& condition, DWORD timeout = 30000) {
  DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start >= timeout) return condition();
    MSG message;
    if (PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    } else {
      MsgWaitForMultipleObjects(0, 0, FALSE, 10, QS_ALLINPUT);
    }
  }
  return true;
}

// Dispatches this thread's messages (timers, hidden windows) for a while,
// and what came in at the end.
inline void PumpFor(DWORD milliseconds) {
  PumpUntil([] { return false; }, milliseconds);
  PumpPending();
}
