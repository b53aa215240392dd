// Calls code that may fault (an entry point of a plug-in or a driver) inside
// a structured exception frame of its own: the compiler has no __try here.
#pragma once

#include <windows.h>

// Runs call(context); 0 when it returned, else the code of the exception
// that ended it. The guard stays on the calling thread.
DWORD CallWithFaultGuard(void (*call)(void*), void* context);
