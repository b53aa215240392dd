// panelink32: lets a program that is not built on panelux32 host its
// windows and dialogs (the naming module's channel dialogs among them).
// Clients load it by name and bind these entries by name or ordinal.
#pragma once

#include <windows.h>

class TWin;

#ifdef PANELINK_BUILD
#define PANELINKAPI extern "C"  // exported by the .def file, with ordinals
#else
#define PANELINKAPI extern "C" __declspec(dllimport)
#endif

enum { PANELINK_ORD_LINK = 1, PANELINK_ORD_UNLINK = 2, PANELINK_ORD_WNDPROC = 3 };

// Makes the process's application object when it has none; answers the
// window object of the window (made and bound when it has none), or null
// for a null window. The first window linked becomes the main window.
PANELINKAPI TWin* WINAPI LinkPanelux(HINSTANCE instance, HWND window);
// Once, when the host no longer needs the library's windows: deletes what
// LinkPanelux made and gives the linked windows back their user data.
PANELINKAPI void WINAPI UnlinkPanelux();
