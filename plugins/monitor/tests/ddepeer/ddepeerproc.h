// The DDE server of the tests (ddepeer.exe), started beside the test
// program and ended on every path.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Starts monitor_ddepeer.exe from the test program's own folder and, when destroyed, gives it five
// seconds to end before killing it. The constructor does not wait for the server to register, so a
// test must watch for the record's ".ready" file before connecting.
class DdePeer {
 public:
  DdePeer(const std::string& service, const std::string& record) {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string dir(path);
    dir = dir.substr(0, dir.find_last_of('\\'));
    std::string line = "\"" + dir + "\\monitor_ddepeer.exe\" " + service + " \"" + record + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    // CreateProcessA takes a writable command line, hence a copy with its own terminator.
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back(0);
    if (CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
      CloseHandle(process.hThread);
    else
      process.hProcess = nullptr;
  }
  ~DdePeer() {
    if (!process.hProcess) return;
    if (WaitForSingleObject(process.hProcess, 5000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
  }
  PROCESS_INFORMATION process = {};
};
