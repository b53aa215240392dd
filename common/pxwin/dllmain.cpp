// Entry point of panelux32.
#include "pxdefs.h"

// Dialog templates, bitmaps, icons and cursors of the library load from here.
HINSTANCE pxLibInstance = 0;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH)
    pxLibInstance = instance;
  return TRUE;
}
