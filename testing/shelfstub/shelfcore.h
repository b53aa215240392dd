// shelfcore.dll, the browser library: the end of a channel's browser
// context, which the main program calls as the channel closes. What a
// client of the library includes; the stand-in here exports it until the
// library itself is built.
#pragma once

#include <windows.h>

#ifdef SHELFCORE_BUILD
#define BLAPI extern "C"  // exported by the .def file
#else
#define BLAPI extern "C" __declspec(dllimport)
#endif

BLAPI int WINAPI BLShutDown(void* context);
