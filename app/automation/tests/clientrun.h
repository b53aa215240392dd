// Runs a client program of the tests in a process of its own and serves
// its calls until it ends; its answer file, one answer per line (a line
// ends at a bare LF: answers may hold CR LF pairs of their own).
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "pxtest_wait.h"

inline std::string TestBin(const char* file) {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  *strrchr(path, '\\') = 0;
  return std::string(path) + "\\" + file;
}

// watch runs at each turn of the wait.
inline std::vector<std::string> RunClient(const char* program, const std::string& answers,
                                          const std::vector<std::string>& steps,
                                          const std::function<void()>& watch = nullptr) {
  DeleteFileA(answers.c_str());
  std::string line = "\"" + TestBin(program) + "\" \"" + answers + "\"";
  for (const std::string& step : steps) line += " \"" + step + "\"";
  STARTUPINFOA start = {sizeof start};
  PROCESS_INFORMATION process = {};
  std::vector<char> command(line.begin(), line.end());
  command.push_back(0);
  std::vector<std::string> lines;
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process)) {
    ADD_FAILURE() << "cannot start " << program;
    return lines;
  }
  DWORD began = GetTickCount();
  for (;;) {
    DWORD woke = MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 10, QS_ALLINPUT);
    PumpPending();
    if (watch) watch();
    if (woke == WAIT_OBJECT_0) break;
    if (GetTickCount() - began > 60000) {
      ADD_FAILURE() << program << " did not end";
      TerminateProcess(process.hProcess, 1);
      break;
    }
  }
  PumpPending();
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  FILE* file = fopen(answers.c_str(), "rb");
  if (!file) return lines;
  char text[8192];
  std::string all;
  size_t got;
  while ((got = fread(text, 1, sizeof text, file)) > 0) all.append(text, got);
  fclose(file);
  std::string answer;
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i] == '\n' && !(i > 0 && all[i - 1] == '\r')) {
      lines.push_back(answer);
      answer.clear();
    } else {
      answer += all[i];
    }
  }
  return lines;
}
