// What the document viewer stand-ins share: the environment that steers
// them and the log file that DOCVIEWER_LOG names, one line per event.
#pragma once

#include <windows.h>
#include <ddeml.h>

#include <stdlib.h>
#include <string.h>

#include <string>

namespace standin {

inline std::string Environment(const char* name) {
  char value[1024];
  DWORD got = GetEnvironmentVariableA(name, value, sizeof value);
  return got && got < sizeof value ? std::string(value, got) : std::string();
}

inline void Log(const std::string& line) {
  std::string path = Environment("DOCVIEWER_LOG");
  if (path.empty()) return;
  HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  std::string text = line + "\r\n";
  DWORD written;
  WriteFile(file, text.data(), (DWORD)text.size(), &written, nullptr);
  CloseHandle(file);
}

// The command line after the program's own name.
inline std::string Switches() {
  const char* line = GetCommandLineA();
  if (*line == '"') {
    line = strchr(line + 1, '"');
    line = line ? line + 1 : "";
  } else {
    while (*line && *line != ' ') ++line;
  }
  while (*line == ' ') ++line;
  return line;
}

// The start lines every stand-in writes first.
inline void LogStart() {
  Log("start " + Switches());
  char folder[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof folder, folder);
  Log(std::string("folder ") + folder);
}

inline void (*&Registrar())() {
  static void (*registerService)() = nullptr;
  return registerService;
}

inline void CALLBACK RegisterLater(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  Registrar()();
}

// Runs a stand-in to its end: the main window, the service registered by
// registerService (at once, or DOCVIEWER_DELAY ms later; not at all with
// dde false), the message loop, and the service withdrawn.
inline int Run(HINSTANCE module, const char* windowClass, const char* title, WNDPROC procedure, HWND& main,
               void (*registerService)(), bool dde, const DWORD& instance, const HSZ& service) {
  LogStart();
  WNDCLASSA type = {};
  type.lpfnWndProc = procedure;
  type.hInstance = module;
  type.lpszClassName = windowClass;
  RegisterClassA(&type);
  main = CreateWindowA(windowClass, title, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, module, nullptr);
  if (!main) return 1;
  if (dde) {
    UINT delay = (UINT)atoi(Environment("DOCVIEWER_DELAY").c_str());
    Registrar() = registerService;
    if (delay)
      SetTimer(nullptr, 0, delay, RegisterLater);
    else
      registerService();
  }
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  if (instance) {
    DdeNameService(instance, service, nullptr, DNS_UNREGISTER);
    DdeUninitialize(instance);
  }
  Log("ended");
  return 0;
}

}  // namespace standin
