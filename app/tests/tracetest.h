// Reading what a program traced: the trace file is held share-deny while
// its process lives, so a test runs the traced part in a child process of
// itself, with the trace on and the documents folder (where the trace is
// written) pointing at a folder of the test, and reads the file after.
#pragma once

#include <windows.h>
#include <string.h>

#include <string>

#include "pxtest_dir.h"

const char kTraceKey[] = "Software\\Norvalis\\Tellarc\\CurrentVersion\\Trace";

// The user's documents folder of this prefix points at a folder of the
// test while it lives, so that the trace of the child goes there and meets
// no other program's trace.
class TDocumentsFolder {
 public:
  TDocumentsFolder() : folder(NewTestFolder("tracedocs")) {
    Swap("User Shell Folders", REG_EXPAND_SZ, userShell, hadUserShell);
    Swap("Shell Folders", REG_SZ, shell, hadShell);
    CreateDirectoryA((folder + "\\Tellarc").c_str(), nullptr);
    CreateDirectoryA((folder + "\\Tellarc\\LogFiles").c_str(), nullptr);
  }
  ~TDocumentsFolder() {
    Restore("User Shell Folders", REG_EXPAND_SZ, userShell, hadUserShell);
    Restore("Shell Folders", REG_SZ, shell, hadShell);
  }
  std::string TraceFile() const { return folder + "\\Tellarc\\LogFiles\\qvtrace.log"; }

 private:
  static std::string Key(const char* name) {
    return std::string("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\") + name;
  }
  void Swap(const char* name, DWORD type, std::string& old, bool& had) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, Key(name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr))
      return;
    char value[MAX_PATH * 2];
    DWORD size = sizeof value, got = 0;
    had = RegQueryValueExA(key, "Personal", nullptr, &got, (BYTE*)value, &size) == ERROR_SUCCESS;
    if (had) old.assign(value, strnlen(value, size));
    RegSetValueExA(key, "Personal", 0, type, (const BYTE*)folder.c_str(), (DWORD)folder.size() + 1);
    RegCloseKey(key);
  }
  void Restore(const char* name, DWORD type, const std::string& old, bool had) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, Key(name).c_str(), 0, KEY_SET_VALUE, &key)) return;
    if (had)
      RegSetValueExA(key, "Personal", 0, type, (const BYTE*)old.c_str(), (DWORD)old.size() + 1);
    else
      RegDeleteValueA(key, "Personal");
    RegCloseKey(key);
  }
  std::string folder;
  std::string userShell, shell;
  bool hadUserShell = false, hadShell = false;
};

// The detailed trace while it lives.
class TTraceSwitch {
 public:
  TTraceSwitch() {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kTraceKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr))
      return;
    RegSetValueExA(key, nullptr, 0, REG_SZ, (const BYTE*)"Detailed", 9);
    RegCloseKey(key);
  }
  ~TTraceSwitch() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kTraceKey, 0, KEY_SET_VALUE, &key)) return;
    RegDeleteValueA(key, nullptr);
    RegCloseKey(key);
  }
};

// Runs this test program with the arguments; its exit code.
inline DWORD RunSelf(const std::string& arguments) {
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, sizeof exe);
  std::string command = std::string("\"") + exe + "\" " + arguments;
  STARTUPINFOA start = {};
  start.cb = sizeof start;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process))
    return 99;
  WaitForSingleObject(process.hProcess, 600000);
  DWORD code = 98;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

// Runs the tests of this program the filter names (disabled ones too) in a
// child process with the trace on; what they traced, and the exit code.
inline std::string RunTraced(const std::string& filter, DWORD* code) {
  TDocumentsFolder documents;
  std::string text;
  {
    TTraceSwitch trace;
    *code = RunSelf("--gtest_also_run_disabled_tests --gtest_filter=" + filter);
    text = ReadFileBytes(documents.TraceFile());
  }
  return text;
}
