// Inside the library: binding a window to its object from the window's
// first message on, while a window or dialog is being created.
#pragma once

#include <windows.h>

class CWnd;

// While it lives, the first window created on this thread is bound to the
// object and its messages pass through the object's map.
class TWfCreating {
 public:
  explicit TWfCreating(CWnd* wnd);
  ~TWfCreating();
  TWfCreating(const TWfCreating&) = delete;
  TWfCreating& operator=(const TWfCreating&) = delete;

 private:
  CWnd* previous_;
  HHOOK hook_;
};
