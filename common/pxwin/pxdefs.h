// Export macro and common includes of panelux32.
#pragma once

#include <windows.h>

#ifdef PXWIN_BUILD
#define PXAPI __declspec(dllexport)
#else
#define PXAPI __declspec(dllimport)
#endif

class TWin;
class TApp;
