// Shared parts of the application and window tests: the client window
// procedure every program supplies, a test application, a guard that ends a
// message loop that hangs, and a watcher that answers message boxes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pxapp.h"
#include "pxtest_answer.h"
#include "pxwnd.h"

// The client window procedure, as every client program has it.
const WNDPROC TheWndProc = PxClientWndProc;

class TTestApp final : public TApp {
public:
  TTestApp() : TApp(GetModuleHandleA(0), TheWndProc) {}
  void Start() override {}
};

// Removes everything queued for this thread, the quit flag included.
inline void DrainMessages() {
  MSG msg;
  while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
    // A paint request is not taken off the queue by removing it: it comes
    // back until the window is valid.
    if (msg.message == WM_PAINT) {
      DispatchMessageA(&msg);
      ValidateRect(msg.hwnd, 0);
    }
  }
}

// A test that needs the application object.
class AppTest : public ::testing::Test {
protected:
  void SetUp() override {
    DrainMessages();
    app = new TTestApp;
  }
  void TearDown() override {
    for (HWND wnd : ownedWindows)
      if (IsWindow(wnd))
        DestroyWindow(wnd);
    DrainMessages();
    delete app;
    app = nullptr;
  }
  // Destroyed in TearDown when the test leaves it alive.
  HWND Own(HWND wnd) {
    ownedWindows.push_back(wnd);
    return wnd;
  }
  TTestApp* app = nullptr;
  std::vector<HWND> ownedWindows;
};

// Ends the calling thread's message loop with code -999 when it is still
// running after the given time, so a broken loop fails instead of hanging.
class LoopGuard {
public:
  explicit LoopGuard(DWORD ms) : timeout(ms), loopThread(GetCurrentThreadId()) {
    stop = CreateEventA(0, TRUE, FALSE, 0);
    DWORD id;
    thread = CreateThread(0, 0, Main, this, 0, &id);
  }
  ~LoopGuard() {
    SetEvent(stop);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(stop);
  }
  enum { TimedOut = -999 };

private:
  static DWORD WINAPI Main(void* arg) {
    LoopGuard* self = (LoopGuard*)arg;
    if (WaitForSingleObject(self->stop, self->timeout) == WAIT_TIMEOUT)
      PostThreadMessageA(self->loopThread, WM_QUIT, (WPARAM)TimedOut, 0);
    return 0;
  }
  DWORD timeout;
  DWORD loopThread;
  HANDLE stop;
  HANDLE thread;
};

