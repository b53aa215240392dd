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
// names it and ends the program. One per program, as a global.
struct TTestHangWatch {
  TTestHangWatch() {
    setvbuf(stdout, 0, _IONBF, 0);
    HANDLE thread = CreateThread(0, 0, Run, 0, 0, 0);
    if (thread) CloseHandle(thread);
  }
  static DWORD WINAPI Run(void*) {
    std::string last;
    DWORD since = GetTickCount();
    for (;;) {
      Sleep(1000);  // poll interval of the watch, not a wait for a condition
      const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
      std::string now = test ? std::string(test->test_suite_name()) + "." + test->name() : "";
      if (now != last) {
        last = now;
        since = GetTickCount();
      } else if (!now.empty() && GetTickCount() - since > 300000) {
        printf("watchdog: %s still runs after 300 s\n", now.c_str());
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
