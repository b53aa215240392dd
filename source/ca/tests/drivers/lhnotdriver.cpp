// A library with the driver extension that is no protocol driver: it has
// no PROTOCOLInfo, though it has the other entry points' names.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, void*) { return TRUE; }

extern "C" int WINAPI NotADriver(void*) { return 1; }
extern "C" int WINAPI PROTOCOLStartUp(void*) { return 1; }
