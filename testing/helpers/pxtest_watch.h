// Test helpers that keep a hanging test from hanging the run.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "pxtest_answer.h"

// A test that hangs, in a modal loop or in a library, would be killed by
// the test runner without its output: after five minutes in one test this
// names it and ends the program. One per program, as a global. The watch
// thread reads only its own record, which the test events fill, so it
// never touches the test framework while the program exits.
struct TTestHangWatch : ::testing::EmptyTestEventListener {
  struct TState {
    CRITICAL_SECTION lock;
    char name[256];
    DWORD since;
  };
  static TState& State() {
    static TState* state = [] {
      TState* made = new TState();
      InitializeCriticalSection(&made->lock);
      return made;
    }();
    return *state;
  }
  TTestHangWatch() {
    setvbuf(stdout, 0, _IONBF, 0);
    State();
    ::testing::UnitTest::GetInstance()->listeners().Append(new TTestHangWatch(0));
    HANDLE thread = CreateThread(0, 0, Run, 0, 0, 0);
    if (thread) CloseHandle(thread);
  }
  explicit TTestHangWatch(int) {}
  void OnTestStart(const ::testing::TestInfo& test) override {
    TState& state = State();
    EnterCriticalSection(&state.lock);
    snprintf(state.name, sizeof state.name, "%s.%s", test.test_suite_name(), test.name());
    state.since = GetTickCount();
    LeaveCriticalSection(&state.lock);
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    TState& state = State();
    EnterCriticalSection(&state.lock);
    state.name[0] = 0;
    LeaveCriticalSection(&state.lock);
  }
  static DWORD WINAPI Run(void*) {
    TState& state = State();
    for (;;) {
      Sleep(1000);  // poll interval of the watch, not a wait for a condition
      EnterCriticalSection(&state.lock);
      bool hung = state.name[0] && GetTickCount() - state.since > 300000;
      if (hung) printf("watchdog: %s still runs after 300 s\n", state.name);
      LeaveCriticalSection(&state.lock);
      if (hung) {
        fflush(stdout);
        ExitProcess(3);
      }
    }
  }
};

// While it lives: a modal run that hangs for four minutes fails the test,
// and every box of the process still open is named and cancelled, so the
// test ends instead of waiting for ever.
struct TBoxWatchdog {
  explicit TBoxWatchdog(const char* what = "the dialog") : what(what) {}
  ~TBoxWatchdog() {
    SetEvent(stop);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(stop);
  }
  static BOOL CALLBACK Cancel(HWND window, LPARAM) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char cls[16] = "";
    GetClassNameA(window, cls, sizeof cls);
    if (pid != GetCurrentProcessId() || strcmp(cls, "#32770")) return TRUE;
    ADD_FAILURE() << "left open: " << StoredWindowText(window);
    PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
  }
  static DWORD WINAPI Main(void* self) {
    TBoxWatchdog* watch = (TBoxWatchdog*)self;
    if (WaitForSingleObject(watch->stop, 240000) != WAIT_TIMEOUT) return 0;
    ADD_FAILURE() << watch->what << " hung";
    for (int i = 0; i < 5 && WaitForSingleObject(watch->stop, 2000) == WAIT_TIMEOUT; ++i) EnumWindows(Cancel, 0);
    return 0;
  }
  const char* what;
  HANDLE stop = CreateEventA(0, TRUE, FALSE, 0);
  HANDLE thread = CreateThread(0, 0, Main, this, 0, 0);
};
