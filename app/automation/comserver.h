// The program's local automation server in plain COM: the class object of
// the main class, the server lock count, registration under the current
// user and the bounded wait for clients at the end.
#pragma once

#include <windows.h>
#include <objbase.h>

class TAutomationEvents;

// The main class and its program identifiers.
extern const CLSID CLSID_TellarcApplication;
extern const char QV_COM_CLSID_TEXT[];
extern const char QV_COM_PROGID[];
extern const char QV_COM_PROGID_VERSION[];

// Registers the class object for local clients; a second call does nothing.
// frame is the window the last unlock closes; true when registered (or
// automation is off).
int RegisterAutomationObjects(HWND frame);
// The frame is gone: the main objects drop their clients' event sinks and
// answer STG_E_INVALIDHANDLE from now on.
void DetachMainAutomationObjects(TAutomationEvents& events);
// COM for the program's automation server, and its registration under
// HKEY_CURRENT_USER.
int InitComServer(HINSTANCE instance);
int RegisterComServer(int doRegister);
// A start's registration: written only when the registry does not hold this
// program's already (keys and texts, the type library of this file, noted as
// made from the program file as it is now). 1 when in place.
int EnsureComServerRegistered();
// flag 1: no waiting for automation clients.
void ShutdownComServer(int flag);
// The end of a registration switch: COM is uninitialised at once.
void UninitComServer();
// Tests count what the switches did.
extern int ComRegistrations;
extern int ComUnregistrations;

// The server lock count: objects and external locks.
LONG ComLock();
LONG ComUnlock();
LONG ComLockCount();
// Set by an automation start: the last unlock closes the program.
extern int ComCloseWhenUnlocked;
// The window the objects act on; null before registration and after detach.
HWND AutomationMainWindow();
// How long the last ShutdownComServer waited for clients, in ms.
extern DWORD ComShutdownWaited;
