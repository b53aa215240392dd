// The hourglass for the time of a long step, the old cursor back after it.
#pragma once

#include <windows.h>

class TWaitCursor {
 public:
  explicit TWaitCursor(bool on = true) : on_(on), old_(on ? SetCursor(LoadCursor(nullptr, IDC_WAIT)) : nullptr) {}
  ~TWaitCursor() {
    if (on_) SetCursor(old_);
  }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;

 private:
  bool on_;
  HCURSOR old_;
};
