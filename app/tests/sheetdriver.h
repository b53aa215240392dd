// Tests that drive modal sheets: a guard that ends a test whose modal loop
// never ends, and a driver thread that waits for a sheet and works its pages
// by messages.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "pxtest_answer.h"

// A test whose modal loop never ends reports itself and stops the program,
// rather than holding the suite until its time limit.
class THangGuard {
 public:
  explicit THangGuard(DWORD limit = 240000) : done(CreateEventA(nullptr, TRUE, FALSE, nullptr)), limit(limit) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    name = info ? std::string(info->test_suite_name()) + "." + info->name() : "?";
    thread = CreateThread(nullptr, 0, Main, this, 0, nullptr);
  }
  ~THangGuard() {
    SetEvent(done);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(done);
  }

 private:
  static DWORD WINAPI Main(void* arg) {
    THangGuard* self = (THangGuard*)arg;
    if (WaitForSingleObject(self->done, self->limit) == WAIT_TIMEOUT) {
      fprintf(stderr, "%s: no end after %lu s\n", self->name.c_str(), self->limit / 1000);
      fflush(stderr);
      ExitProcess(3);
    }
    return 0;
  }
  HANDLE done;
  DWORD limit;
  HANDLE thread;
  std::string name;
};

// The sheet runs its own modal loop: a thread waits for it, works its pages
// by messages and ends it with OK or Cancel.
class TSheetDriver {
 public:
  // wait: how long the sheet may take to show.
  explicit TSheetDriver(std::function<void(HWND)> script, const char* caption = "Tellarc - Channel Properties #",
                        DWORD wait = 90000)
      : script(std::move(script)), caption(caption), wait(wait) {
    thread = CreateThread(nullptr, 0, Main, this, 0, nullptr);
  }
  ~TSheetDriver() {
    WaitForSingleObject(thread, wait + 30000);
    CloseHandle(thread);
  }
  static HWND WaitForBox(const char* prefix, HWND other = nullptr, DWORD wait = 90000) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < wait) {
      FindBox find = {prefix, other, nullptr};
      EnumWindows(FindBoxProc, (LPARAM)&find);
      if (find.found) return find.found;
      Sleep(20);  // polling another thread's windows
    }
    return nullptr;
  }
  // The page that holds all these controls.
  static HWND Page(HWND sheet, std::initializer_list<int> ids) {
    FindPage find = {ids, nullptr};
    EnumChildWindows(sheet, FindPageProc, (LPARAM)&find);
    return find.found;
  }
  bool ran = false;

 private:
  struct FindBox {
    const char* prefix;
    HWND other, found;
  };
  static BOOL CALLBACK FindBoxProc(HWND wnd, LPARAM arg) {
    FindBox* f = (FindBox*)arg;
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    if (pid != GetCurrentProcessId() || wnd == f->other || !IsWindowVisible(wnd)) return TRUE;
    if (StoredWindowText(wnd).rfind(f->prefix, 0) == 0) f->found = wnd;
    return f->found ? FALSE : TRUE;
  }
  static BOOL CALLBACK ListOwnProc(HWND wnd, LPARAM) {
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    if (pid == GetCurrentProcessId() && IsWindowVisible(wnd)) {
      fprintf(stderr, "  shown: \"%s\"\n", StoredWindowText(wnd).c_str());
      EnumChildWindows(wnd, ListTextProc, 0);
    }
    return TRUE;
  }
  static BOOL CALLBACK ListTextProc(HWND wnd, LPARAM) {
    std::string text = StoredWindowText(wnd);
    if (!text.empty()) fprintf(stderr, "    \"%s\"\n", text.c_str());
    return TRUE;
  }
  struct FindPage {
    std::vector<int> ids;
    HWND found;
  };
  static BOOL CALLBACK FindPageProc(HWND wnd, LPARAM arg) {
    FindPage* f = (FindPage*)arg;
    for (int id : f->ids)
      if (!GetDlgItem(wnd, id)) return TRUE;
    f->found = wnd;
    return FALSE;
  }
  static DWORD WINAPI Main(void* arg) {
    TSheetDriver* self = (TSheetDriver*)arg;
    HWND sheet = WaitForBox(self->caption, nullptr, self->wait);
    if (!sheet) {
      // Its modal loop will not end: say why before the hang guard does.
      fprintf(stderr, "no window \"%s\" after %lu s\n", self->caption, self->wait / 1000);
      EnumWindows(ListOwnProc, 0);
      fflush(stderr);
      return 0;
    }
    self->script(sheet);
    self->ran = true;
    return 0;
  }
  std::function<void(HWND)> script;
  const char* caption;
  DWORD wait;
  HANDLE thread;
};
