// The process's trace log: time-stamped, thread-tagged lines to
// "qvtrace.log" and, when one can be made, a debugging console.
#pragma once

#include "pxdefs.h"

#include <stdarg.h>
#include <stdio.h>

class TTextFile;

// Message flags: bits 0-7 the level, higher bits the module's tag.
enum {
  PXTRACE_ERRORS = 1,
  PXTRACE_WARNINGS = 3,
  PXTRACE_DETAILED = 7,
  PXTRACE_LEVELMASK = 0xFF,

  PXTRACE_NC = 0x100,  // naming and configuration
  PXTRACE_ME = 0x200,  // MML and events
  PXTRACE_LE = 0x400,  // login engine
  PXTRACE_CA = 0x800,  // communication interface
  PXTRACE_BL = 0x1000, // browser library
  PXTRACE_QV = 0x8000  // main program
};

class PXAPI TPxTrace {
 public:
  // Made on the first call, destroyed at process exit.
  static TPxTrace& instance();

  void Log(unsigned flags, const char* format, ...);
  // For the modules' own trace functions that pass their arguments on.
  void LogV(unsigned flags, const char* format, va_list args);
  void LogHex(unsigned flags, void* data, int size);
  void LogHex2(unsigned flags, const char* text, void* data, int size);
  void Flush();
  // The debugging window was made before the program's first window, which
  // then covers it: once that window is up, this puts the debugging window
  // in front of it without taking the focus.
  void ShowConsoleAbove(HWND window);
  // For a program whose window must stay in sight: the debugging window
  // goes beside the window where the screen has room, and behind it.
  void ShowConsoleBeside(HWND window);
  // A program that ends by itself closes its debugging window at its end,
  // so that its process does not wait there for a key. The file goes on.
  void CloseConsole();

  unsigned Level() const { return level; }

 private:
  TPxTrace();
  ~TPxTrace();
  TPxTrace(const TPxTrace&) = delete;
  TPxTrace& operator=(const TPxTrace&) = delete;

  void SetTraceMode();
  void SetTraceFile();
  void OpenConsole();
  void WriteLine(unsigned flags, const char* message);

  unsigned level;
  char traceFile[MAX_PATH];
  TTextFile* file;

  static int m_hConHandle;
  static FILE* m_stdcon;
};

static_assert(sizeof(TPxTrace) == 268, "TPxTrace: level, path, file");
