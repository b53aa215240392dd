// sshrelay: the state its threads share.
#ifndef SSHRELAY_RELAY_H
#define SSHRELAY_RELAY_H

#include <windows.h>

struct RelayContext {
  HANDLE stdinHandle;   // the pipe from the driver
  HANDLE stdoutHandle;  // the pipe to the driver
  HANDLE endEvent;
  HANDLE outputThread;
  HANDLE inputThread;
  HANDLE mainThread;
  HANDLE parentProcess;
};

extern RelayContext relay;
extern HANDLE openSucceededEvent, openFailedEvent;
extern volatile LONG consoleWrapped;
extern COORD lastCursor;

void RelayTrace(const char* format, ...);
// The relay's own text (messages, the login name's echo) to the driver,
// to standard output or error; never split by a copy of the console.
void RelayPrint(const char* format, ...);
void RelayPrintError(const char* format, ...);
// The session takes the standard handles: the console is no longer copied.
void RelayConsoleWrapped();
DWORD WINAPI RelayInputThread(void*);
DWORD WINAPI RelayOutputThread(void*);
DWORD WINAPI RelayWatchdogThread(void*);

#endif
