// A plug-in built on the entry kit for the kit's own tests: each handler
// appends its name and arguments to a log the test reads, and answers a
// value of its own; KitWrapper calls one of the kit's host-call wrappers.
#include <stdio.h>
#include <string.h>

#include "plkit.h"

namespace {

// Zeroed when the library loads, so a freshly loaded plug-in starts with an empty log.
char Log[8192];

// Adds one entry and closes it with a semicolon. Formats use up to five %X; arguments beyond those
// the format names are ignored, which is why they can default to 0. Each write is bounded by the
// room left, so a full log is cut off and stays terminated.
void Append(const char* format, DWORD a = 0, DWORD b = 0, DWORD c = 0, DWORD d = 0, DWORD e = 0) {
  size_t used = strlen(Log);
  snprintf(Log + used, sizeof Log - used, format, (unsigned)a, (unsigned)b, (unsigned)c, (unsigned)d, (unsigned)e);
  used = strlen(Log);
  snprintf(Log + used, sizeof Log - used, ";");
}

// Reduces a pointer or handle to the 32-bit word that is logged; the step through DWORD_PTR makes
// the narrowing explicit.
#define W(x) ((DWORD)(DWORD_PTR)(x))

}  // namespace

// Hands out the live buffer, not a copy: later handler calls and KitClearLog change what the
// caller sees.
extern "C" __declspec(dllexport) const char* KitLog() { return Log; }
extern "C" __declspec(dllexport) void KitClearLog() { Log[0] = 0; }
extern "C" __declspec(dllexport) HINSTANCE KitInstance() { return QvModuleInstance(); }

// Logs before judging the host name, so a refused call shows up in the log as well. It fills the
// fields directly instead of using QvFillPluginInfo, and the fields it does not name keep the
// caller's values.
int QvGetPluginInfo(PLInfo* info, const char* host) {
  Append("QvGetPluginInfo %X", W(info->size));
  size_t used = strlen(Log);
  // Starts one character early to overwrite the semicolon Append has just written:
  // "QvGetPluginInfo 20;" becomes "QvGetPluginInfo 20 Other;".
  snprintf(Log + used - 1, sizeof Log - used + 1, " %s;", host);
  if (strcmp(host, "Tellarc") != 0) return 0;
  info->name = "Kit test plug-in";
  info->apiVersion = QV_PLUGIN_API;
  info->version = 0x100;
  info->help = "Kit=kit.hlp";
  return 1;
}
int QvInitPlugin(HINSTANCE instance, HWND window, DWORD version) {
  Append("QvInitPlugin %X %X %X", W(instance), W(window), version);
  // The answers run from 0x103 here to 0x114 in QvCanAddPropertyPage, one per handler, so a
  // returned value shows which handler an export reached.
  return 0x103;
}
int QvDonePlugin(DWORD a) { Append("QvDonePlugin %X", a); return 0x104; }
int QvNotifyPlugin(DWORD a, void* b, int c, DWORD d) { Append("QvNotifyPlugin %X %X %X %X", a, W(b), c, d); return 0x105; }
int QvPluginWindowProc(DWORD a) { Append("QvPluginWindowProc %X", a); return 0x106; }
int QvHasReceived(int a, const char* b, int c) { Append("QvHasReceived %X %X %X", a, W(b), c); return 0x107; }
int QvErrorReceived(int a, const char* b, const char* c, const char* d, int e) {
  Append("QvErrorReceived %X %X %X %X %X", a, W(b), W(c), W(d), e);
  return 0x108;
}
int QvWillSend(int a, const char* b, int c) { Append("QvWillSend %X %X %X", a, W(b), c); return 0x109; }
int QvLineAttr2(const char* a, DWORD* b, DWORD c, DWORD d) { Append("QvLineAttr2 %X %X %X %X", W(a), W(b), c, d); return 0x10A; }
int QvDdeRequest(DWORD a, DWORD b, DWORD c) { Append("QvDdeRequest %X %X %X", a, b, c); return 0x10B; }
int QvDdeExecute(DWORD a, DWORD b, DWORD c) { Append("QvDdeExecute %X %X %X", a, b, c); return 0x10C; }
int QvScriptEvent(QvScriptContext* a, int b) { Append("QvScriptEvent %X %X", W(a), b); return 0x10D; }
int QvScriptSend(QvScriptContext* a, const char* b, int c) { Append("QvScriptSend %X %X %X", W(a), W(b), c); return 0x10E; }
int QvScriptCheck(QvScriptContext* a) { Append("QvScriptCheck %X", W(a)); return 0x10F; }
int QvScriptReceived(QvScriptContext* a, const char* b, int c) { Append("QvScriptReceived %X %X %X", W(a), W(b), c); return 0x110; }
int QvScriptLabel(DWORD a, DWORD b, DWORD c, DWORD d) { Append("QvScriptLabel %X %X %X %X", a, b, c, d); return 0x111; }
int QvScriptBreakPoint(QvScriptContext* a, DWORD b) { Append("QvScriptBreakPoint %X %X", W(a), b); return 0x112; }
int QvScriptHelp(const char* a) { Append("QvScriptHelp %X", W(a)); return 0x113; }
int QvCanAddPropertyPage(HWND a, int b) { Append("QvCanAddPropertyPage %X %X", W(a), b); return 0x114; }

// Calls wrapper number which (in the order of the kit's header) with the
// words given, as plug-in code would.
extern "C" __declspec(dllexport) int KitWrapper(int which, DWORD a, DWORD b, DWORD c, DWORD d, DWORD e) {
  // There are 20 cases for 19 callbacks because 6 and 7 both end in registerScript. Words a
  // wrapper does not take are dropped; only 18 and 19 use all five. Pointers are cast from 32-bit
  // words and not followed here.
  switch (which) {
    case 0: return QvEnumPlugin(a, (PLInfo*)b);
    case 1: return QvNewWindow((QvWindowCreate*)a);
    case 2: return QvGetFreeValue(a);
    case 3: return QvGetWindowInfo((void*)a, (QvWindowInfo*)b);
    case 4: return QvGetChannelInfo((void*)a, (QvChannelInfo*)b);
    case 5: return QvGetAttr(a, (void*)b);
    case 6: return QvRegisterScript((void*)a, (void*)b);
    case 7: return QvUnregisterScript((void*)a);
    case 8: return QvScriptCommand((QvScriptContext*)a, b, c, (const char*)d);
    case 9: return QvScriptCommand2((QvScriptContext*)a, b, c, (void*)d);
    case 10: return QvNewMenu((void*)a);
    case 11: return QvShowDoc2(a, (const char*)b, c, d);
    case 12: return QvFetchDoc(a, (const char*)b, (char*)c, d);
    case 13: return QvGetLine((void*)a, b, (char*)c);
    case 14: return QvAddUserMsg((void*)a, (const QvUserMsg*)b);
    case 15: return QvGetFileInfo(a, (char*)b, c);
    case 16: return QvExecute(a, b, (const char*)c);
    case 17: return QvAddPropertyPage(a, (const QvPropertyPage*)b);
    case 18: return QvGetProp(a, (const GUID*)b, c, (void*)d, e);
    case 19: return QvPutProp(a, (const GUID*)b, c, (const void*)d, e);
  }
  // Differs from the 0 a wrapper gives for a missing callback, so a wrong number cannot pass for
  // one.
  return -1;
}
