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
DWORD WINAPI RelayInputThread(void*);
DWORD WINAPI RelayOutputThread(void*);
DWORD WINAPI RelayWatchdogThread(void*);

#endif
