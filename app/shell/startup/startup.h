// Process-wide services of the terminal program's start: the single-instance
// rule and the command-line hand-over, the automation switches, the mouse
// hook's leave notice and the class-library window procedure.
#pragma once

#include <windows.h>

// Data code of the WM_COPYDATA that hands a second start's command line over.
enum { QvCopyDataCommandLine = 230 };
// Sent to a class-library window when the mouse has moved to another window.
enum { QV_WM_MOUSELEFT = 511 };
// Window class of the main frame; the second start looks for it.
constexpr char QV_FRAME_CLASS[] = "QvMainWindow";

int MultipleInstancesAllowed();
// Finds a running frame and hands it the command line; 1 when handed over.
int HandOverCommandLine(const char* commandLine);
// 0 when the program is to end at once (a registration switch was handled).
int ParseComSwitches(char* commandLine);

// Set by "Embedding" on the command line and by the automation layer.
extern int StartedByAutomation;

void NotifyMouseLeft(HWND newWindow, LPARAM point);
LRESULT CALLBACK MouseHookProc(int code, WPARAM wParam, LPARAM lParam);
void ResetMouseLeftState();

LRESULT CALLBACK TheWndProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);
void MyAssertProc(const char* expression, const char* file, unsigned line);

void LogSystemInfo();
