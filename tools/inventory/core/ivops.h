// The frame of every long operation of the inventory program, all on the
// user-interface thread: one operation at a time, a small stack of progress
// texts, a pending error text shown at the operation's end, message pumping
// during waits with a break request, and the application context (main
// window, title, program directory, hidden owner window).
#pragma once

#include <windows.h>

#include <string>

#include "ivtypes.h"
#include "ivvalues.h"

// Flags of BeginOperation.
constexpr int kOpNested = 1;  // allowed while another operation runs
constexpr int kOpQuiet = 2;   // no beep when refused, its messages not shown
// Flags of ShowPendingMessage.
constexpr int kMsgExclamation = 1;
constexpr int kMsgAskContinue = 2;

constexpr size_t kPendingMessageSize = 512;
constexpr int kStatusTexts = 4;

bool BeginOperation(int flags);
long EndOperation(long code);
long FinishOperation(long code, const char* format, ...);
long ReportError(long code);
long AskContinue(long code);
void SetErrorText(const char* format, ...);
int ShowPendingMessage(int flags);
// The pending message of the current pump level.
const char* PendingMessage();

void PushStatus(const char* format, ...);
void SetStatus(const char* format, ...);
void PopStatus();
int StatusDepth();
// The progress description of the level; answers its length.
size_t ComposeStatusText(int level, std::string* text);
int PumpLevel();

long PumpMessages();
long PumpMessagesFor(DWORD milliseconds);
void RequestBreak();
void ClearBreak();
bool IsBreakRequested();
void DeferBreak();
void AllowBreak();

// "Internal error (5)", or "Internal error (FECED300)" below -9 999 999.
std::string InternalErrorText(long code);

// Creates the hidden owner window and reads the program directory; ended
// by EndAppContext at exit.
void StartAppContext(HINSTANCE instance);
void EndAppContext();
void SetMainWindow(HWND window);
HWND GetMainWindow();
// The main window when set, else the hidden owner window.
HWND GetOwnerWindow();
void SetAppTitle(const char* title);
const char* GetAppTitle();
// With a trailing backslash; ".\" until known.
const char* GetProgramDirectory();
// The directory of a module path: everything before its last "\" or ":",
// that separator kept; ".\" when it has none.
std::string ProgramDirectoryOf(const char* modulePath);
void GetLocalTimeMs(TDateTimeValue* now);
