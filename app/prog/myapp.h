// The terminal program's application object and its start routine.
#pragma once

#include <windows.h>

#include "pxapp.h"

class TMyApp : public TApp {
 public:
  explicit TMyApp(HINSTANCE instance);
  void Start() override;
  void SetExitCode(int code) { exitCode = code; }
};

// The program's entry, apart from WinMain so that it can be run in-process.
int RunTellarc(HINSTANCE instance);

// The crash question is asked only when somebody can answer it: not in an
// automation start and not without a visible frame.
int CanAskAfterException(HWND frame, int automationStart);
// The fixed question text until the crash report exists.
extern const char QV_CRASH_QUESTION[];

// 0 desktop, 1 separate phone book read only, 2 written back at exit.
int SelectPhonebookFile(const char* commandLine);
