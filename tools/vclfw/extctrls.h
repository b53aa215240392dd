// The VCL's hidden message window (AllocateHWnd) and timer, over Win32:
// a window of no size owned by the creating thread, whose messages go to a
// handler, and a timer that calls its handler on that window's thread.
#pragma once

#include <windows.h>

#include <functional>

#include "classes.h"

// The handler answers true with the result set for a message it took;
// every other message goes to the default window procedure.
typedef std::function<bool(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)> TMessageHandler;

class THiddenWindow {
 public:
  explicit THiddenWindow(TMessageHandler handler);
  ~THiddenWindow();  // the window goes, and its timers with it
  HWND Handle() const { return handle_; }

 private:
  THiddenWindow(const THiddenWindow&) = delete;
  THiddenWindow& operator=(const THiddenWindow&) = delete;
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  TMessageHandler handler_;
  HWND handle_ = nullptr;
};

class TTimer {
 public:
  TTimer() = default;
  ~TTimer();
  // The period in milliseconds (1,000 at creation); a change restarts it.
  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned milliseconds);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  std::function<void()> OnTimer;
  // The window the ticks arrive at, made when the timer first runs.
  HWND Handle() const { return window_ ? window_->Handle() : nullptr; }

 private:
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;
  void Update();
  unsigned interval_ = 1000;
  bool enabled_ = false;
  THiddenWindow* window_ = nullptr;
};
