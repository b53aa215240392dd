// Shared parts of the application and window tests: the client window
// procedure every program supplies, a test application, a guard that ends a
// message loop that hangs, and a watcher that answers message boxes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pxapp.h"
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

// Answers the message boxes of this process with OK and records their
// captions and texts.
class BoxWatcher {
public:
  BoxWatcher() {
    stop = CreateEventA(0, TRUE, FALSE, 0);
    InitializeCriticalSection(&lock);
    DWORD id;
    thread = CreateThread(0, 0, Main, this, 0, &id);
  }
  ~BoxWatcher() {
    SetEvent(stop);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(stop);
    DeleteCriticalSection(&lock);
  }
  struct Box {
    std::string caption;
    std::string text;
  };
  std::vector<Box> Boxes() {
    EnterCriticalSection(&lock);
    std::vector<Box> copy = boxes;
    LeaveCriticalSection(&lock);
    return copy;
  }

private:
  static BOOL CALLBACK FindText(HWND child, LPARAM arg) {
    char cls[32] = "";
    GetClassNameA(child, cls, sizeof cls);
    if (lstrcmpiA(cls, "Static") != 0)
      return TRUE;
    char text[2100] = "";
    GetWindowTextA(child, text, sizeof text);
    if (!text[0])
      return TRUE;  // the icon
    *(std::string*)arg = text;
    return FALSE;
  }
  static BOOL CALLBACK FindBox(HWND wnd, LPARAM arg) {
    BoxWatcher* self = (BoxWatcher*)arg;
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    char cls[32] = "";
    GetClassNameA(wnd, cls, sizeof cls);
    if (pid != GetCurrentProcessId() || lstrcmpA(cls, "#32770") != 0 || !IsWindowVisible(wnd))
      return TRUE;
    for (HWND seen : self->answered)
      if (seen == wnd)
        return TRUE;
    Box box;
    char caption[256] = "";
    GetWindowTextA(wnd, caption, sizeof caption);
    box.caption = caption;
    EnumChildWindows(wnd, FindText, (LPARAM)&box.text);
    EnterCriticalSection(&self->lock);
    self->boxes.push_back(box);
    LeaveCriticalSection(&self->lock);
    self->answered.push_back(wnd);
    PostMessageA(wnd, WM_COMMAND, IDOK, 0);
    return TRUE;
  }
  static DWORD WINAPI Main(void* arg) {
    BoxWatcher* self = (BoxWatcher*)arg;
    while (WaitForSingleObject(self->stop, 20) == WAIT_TIMEOUT)
      EnumWindows(FindBox, (LPARAM)self);
    return 0;
  }
  HANDLE stop;
  HANDLE thread;
  CRITICAL_SECTION lock;
  std::vector<Box> boxes;
  std::vector<HWND> answered;
};
