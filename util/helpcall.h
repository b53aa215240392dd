// Help requests from modules that do not link the window class library:
// they reach its PxHelp by name when the library is in the process.
#pragma once

#include <windows.h>

// Hands the request to PxHelp of panelux32.dll; FALSE, doing nothing, when
// the library or the function cannot be found.
BOOL CallPxHelp(HWND owner, const char* helpFile, UINT command, ULONG_PTR data);
