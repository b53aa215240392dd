// The handlers of a plug-in with no windows of its own, no line colours
// and no DDE items: each answers 0.
#include "plkit.h"

int QvPluginWindowProc(DWORD) { return 0; }
int QvLineAttr2(const char*, DWORD*, DWORD, DWORD) { return 0; }
int QvDdeRequest(DWORD, DWORD, DWORD) { return 0; }
int QvDdeExecute(DWORD, DWORD, DWORD) { return 0; }
