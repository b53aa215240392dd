// The script handlers of a plug-in that takes no part in scripts: each
// answers 0. A plug-in that has one of them has them all.
#include "plkit.h"

int QvScriptEvent(QvScriptContext*, int) { return 0; }
int QvScriptSend(QvScriptContext*, const char*, int) { return 0; }
int QvScriptCheck(QvScriptContext*) { return 0; }
int QvScriptReceived(QvScriptContext*, const char*, int) { return 0; }
int QvScriptLabel(DWORD, DWORD, DWORD, DWORD) { return 0; }
int QvScriptBreakPoint(QvScriptContext*, DWORD) { return 0; }
int QvScriptHelp(const char*) { return 0; }
