// Test helpers: a program of the suite started as the operator starts it,
// beside the test program, and seen from outside through its process.
#pragma once

#include <windows.h>
#include <string.h>

#include <functional>
#include <string>

// A file beside the running test program.
inline std::string BesideTest(const char* file) {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  *strrchr(path, '\\') = 0;
  return std::string(path) + "\\" + file;
}

// Asks the condition every 100 ms until it holds or the limit is up.
inline bool PollUntil(const std::function<bool()>& condition, DWORD limit) {
  DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start > limit) return false;
    Sleep(100);
  }
  return true;
}

// The started program's process; ended at the end of the test when it is
// still running (without closing: it writes no desktop file then).
class TProgramProcess {
 public:
  TProgramProcess(const char* program, const std::string& arguments, DWORD deadline) : deadline(deadline) {
    std::string command = "\"" + BesideTest(program) + "\" " + arguments;
    STARTUPINFOA start = {sizeof start};
    started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process);
  }
  ~TProgramProcess() {
    if (!started) return;
    if (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0) {
      TerminateProcess(process.hProcess, 99);
      WaitForSingleObject(process.hProcess, 60000);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  TProgramProcess(const TProgramProcess&) = delete;
  TProgramProcess& operator=(const TProgramProcess&) = delete;

  bool Running() { return started && WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT; }
  // The exit code, or 0xDEAD0002 when the program did not end in time.
  DWORD Wait() {
    if (!started) return 0xDEAD0001;
    if (WaitForSingleObject(process.hProcess, deadline) != WAIT_OBJECT_0) return 0xDEAD0002;
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    return code;
  }
  bool Owns(HWND wnd) const {
    DWORD owner = 0;
    GetWindowThreadProcessId(wnd, &owner);
    return owner == process.dwProcessId;
  }
  // The program's top-level window of the class.
  HWND TopWindow(const char* windowClass) {
    HWND wnd = nullptr;
    while ((wnd = FindWindowExA(nullptr, wnd, windowClass, nullptr)) != nullptr)
      if (Owns(wnd)) return wnd;
    return nullptr;
  }

  BOOL started = FALSE;
  PROCESS_INFORMATION process = {};

 private:
  DWORD deadline;
};
