// A plug-in for the host's tests: every call it gets is appended to one
// log value, "<letter>:<what>;", so that the order across plug-ins shows.
// The fault variant writes through a null pointer on the start-up notice.
// PLWillSend refuses lines that begin with "DENY<letter>"; commands are
// taken by every test plug-in, so only the first one asked sees them. It is
// built on the entry kit, as every plug-in is: these are its handlers.
#include <windows.h>
#include <stdio.h>
#include <string.h>

#include "plkit.h"

#ifndef PLUGIN_LETTER
#define PLUGIN_LETTER "A"
#endif
#ifndef PLUGIN_API
#define PLUGIN_API 0x500
#endif

namespace {

const char kLogKey[] = "Software\\Norvalis\\TellarcTest\\PluginLog";

void Append(const char* what) {
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kLogKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)) return;
  // A test that runs several programs at once names each one's log.
  char name[64] = "Log";
  if (!GetEnvironmentVariableA("TELLARC_TEST_PLUGIN_LOG", name, sizeof name)) strcpy(name, "Log");
  char text[8192] = "";
  DWORD size = sizeof text - 1, type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, (BYTE*)text, &size) != ERROR_SUCCESS) text[0] = 0;
  text[sizeof text - 1] = 0;
  size_t used = strlen(text);
  snprintf(text + used, sizeof text - used, "%s:%s;", PLUGIN_LETTER, what);
  RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)text, (DWORD)strlen(text) + 1);
  RegCloseKey(key);
}

}  // namespace

int QvGetPluginInfo(PLInfo* info, const char* host) {
  if (!host || strcmp(host, "Tellarc") != 0) return 0;
  info->name = "Test plug-in " PLUGIN_LETTER;
  info->apiVersion = PLUGIN_API;
  info->version = 0x0215;
  info->copyright = "(c) test";
  return 1;
}

int QvInitPlugin(HINSTANCE, HWND, DWORD hostVersion) {
  char text[64];
  snprintf(text, sizeof text, "init %X", (unsigned)hostVersion);
  Append(text);
  return 1;
}

int QvDonePlugin(DWORD) {
  Append("done");
  return 1;
}

int QvNotifyPlugin(DWORD code, void*, int channel, DWORD extra) {
  char text[64];
  snprintf(text, sizeof text, "%u/%u/%u", (unsigned)code, (unsigned)channel, (unsigned)extra);
  Append(text);
#ifdef PLUGIN_FAULT_NOTIFY
  // Faults on the start-up notice, as a broken plug-in would.
  if (code == 1) *(volatile int*)nullptr = 1;
#endif
  return code == 26 || code == 27;
}

int QvWillSend(int channel, const char* line, int kind) {
  char text[128];
  snprintf(text, sizeof text, "send %u %s %u", (unsigned)channel, line ? line : "", (unsigned)kind);
  Append(text);
  return !(line && strncmp(line, "DENY" PLUGIN_LETTER, 5) == 0);
}

int QvHasReceived(int, const char* line, int kind) {
  char text[128];
  snprintf(text, sizeof text, "recv %u %s", (unsigned)kind, line ? line : "");
  Append(text);
  return 0;
}

int QvCanAddPropertyPage(HWND, int channel) {
  char text[64];
  snprintf(text, sizeof text, "pages %d", channel);
  Append(text);
  return 0;
}

int QvPluginWindowProc(DWORD) { return 0; }
int QvLineAttr2(const char*, DWORD*, DWORD, DWORD) { return 0; }
int QvErrorReceived(int, const char*, const char*, const char*, int) { return 0; }
int QvDdeRequest(DWORD, DWORD, DWORD) { return 0; }
int QvDdeExecute(DWORD, DWORD, DWORD) { return 0; }
int QvScriptEvent(QvScriptContext*, int) { return 0; }
int QvScriptSend(QvScriptContext*, const char*, int) { return 0; }
int QvScriptCheck(QvScriptContext*) { return 0; }
int QvScriptReceived(QvScriptContext*, const char*, int) { return 0; }
int QvScriptLabel(DWORD, DWORD, DWORD, DWORD) { return 0; }
int QvScriptBreakPoint(QvScriptContext*, DWORD) { return 0; }
int QvScriptHelp(const char*) { return 0; }

// A script command as a script plug-in sends it for the channel window:
// form 1 through PLScriptCommand, 2 through PLScriptCommand2.
extern "C" __declspec(dllexport) int TestScriptCommand(void* window, int form, int code, int number, void* data) {
  QvScriptContext record;
  memset(&record, 0, sizeof record);
  record.size = sizeof record;
  record.window = window;
  return form == 2 ? QvScriptCommand2(&record, code, number, data)
                   : QvScriptCommand(&record, code, number, (const char*)data);
}

// The host callbacks as a plug-in reaches them, for the tests of the
// callbacks: PLExecute and the module's own handle.
extern "C" __declspec(dllexport) int TestExecute(int code, int channel, const char* text) {
  return QvExecute(code, channel, text);
}
