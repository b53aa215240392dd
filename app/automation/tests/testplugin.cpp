// A plug-in for the host's tests: every call it gets is appended to one
// log value, "<letter>:<what>;", so that the order across plug-ins shows.
// The fault variant writes through a null pointer on the start-up notice.
// PLWillSend refuses lines that begin with "DENY<letter>"; commands are
// taken by every test plug-in, so only the first one asked sees them.
// The nested variant sends the frame a plug-in command from inside its
// start-up notice and faults when that command reaches it; the script
// variant registers as a channel's script plug-in when the channel comes.
#include <windows.h>
#include <stdio.h>
#include <string.h>

#include <initializer_list>

#ifndef PLUGIN_LETTER
#define PLUGIN_LETTER "A"
#endif
#ifndef PLUGIN_API
#define PLUGIN_API 0x500
#endif

namespace {

const char kLogKey[] = "Software\\Norvalis\\TellarcTest\\PluginLog";
int Initialised = 0;
// The host's plug-in handle and its two script-command callbacks.
DWORD HostPlugin = 0;
DWORD ScriptCommandHost = 0;
DWORD ScriptCommand2Host = 0;
DWORD RegisterScriptHost = 0;
HWND MainWindow = nullptr;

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

#define EXPORT extern "C" __declspec(dllexport)

EXPORT int WINAPI PLGetInfo(DWORD* info, const char* host) {
  if (Initialised || !info || info[0] != 32 || !host || strcmp(host, "Tellarc") != 0) return 0;
  info[1] = (DWORD)(DWORD_PTR) "Test plug-in " PLUGIN_LETTER;
  info[2] = PLUGIN_API;
  info[3] = 0x0215;
  info[6] = (DWORD)(DWORD_PTR) "(c) test";
  return 1;
}

EXPORT int WINAPI PLInit(DWORD* block) {
  Initialised = 1;
  if (!block || block[0] != 120) return 0;
  for (int offset : {32, 36, 40, 44, 48, 52, 56, 60, 64, 68, 72, 76, 80, 84, 88, 92, 104, 108, 112})
    if (!block[offset / 4]) return 0;
  char text[64];
  HostPlugin = block[1];
  ScriptCommandHost = block[60 / 4];
  ScriptCommand2Host = block[64 / 4];
  RegisterScriptHost = block[56 / 4];
  MainWindow = (HWND)(DWORD_PTR)block[3];
  snprintf(text, sizeof text, "init %X", (unsigned)block[4]);
  Append(text);
  return 1;
}

EXPORT int WINAPI PLDone(DWORD) {
  Append("done");
  return 1;
}

EXPORT int WINAPI PLNotify(DWORD code, DWORD window, DWORD channel, DWORD extra) {
  char text[300];
  // The prompt found comes as its text.
  if (code == 28 && extra)
    snprintf(text, sizeof text, "28/%u/%.250s", (unsigned)channel, (const char*)(DWORD_PTR)extra);
  else
    snprintf(text, sizeof text, "%u/%u/%u", (unsigned)code, (unsigned)channel, (unsigned)extra);
  Append(text);
#ifdef PLUGIN_FAULT_NOTIFY
  // Faults on the start-up notice, as a broken plug-in would.
  if (code == 1) *(volatile int*)nullptr = 1;
#endif
#ifdef PLUGIN_FAULT_NESTED
  // Its own command comes back to it in a walk inside this one, and it
  // faults there; this call then goes on in its code.
  if (code == 1 && MainWindow) SendMessageA(MainWindow, WM_COMMAND, 0x3FFF, 0);
  if (code == 26) *(volatile int*)nullptr = 1;
  if (code == 1) Append("back");
#endif
#ifdef PLUGIN_SCRIPT
  if (code == 3 && RegisterScriptHost) {
    typedef int(WINAPI * Register)(DWORD, DWORD, DWORD, DWORD);
    snprintf(text, sizeof text, "reg %d", ((Register)(DWORD_PTR)RegisterScriptHost)(HostPlugin, window, 0x5C, 1));
    Append(text);
  }
#endif
  return code == 26 || code == 27;
}

EXPORT int WINAPI PLWillSend(DWORD channel, const char* line, DWORD kind) {
  char text[128];
  snprintf(text, sizeof text, "send %u %s %u", (unsigned)channel, line ? line : "", (unsigned)kind);
  Append(text);
  return !(line && strncmp(line, "DENY" PLUGIN_LETTER, 5) == 0);
}

EXPORT int WINAPI PLHasReceived(DWORD, const char* line, DWORD kind) {
  char text[128];
  snprintf(text, sizeof text, "recv %u %s", (unsigned)kind, line ? line : "");
  Append(text);
  return 0;
}

EXPORT int WINAPI PLCanAddPropertyPage(DWORD, DWORD channel) {
  char text[64];
  snprintf(text, sizeof text, "pages %d", (int)channel);
  Append(text);
  return 0;
}

EXPORT int WINAPI PLUserWindowProc(DWORD) { return 0; }
// Lines, DDE commands and items named "<what><letter>" are taken: a line
// gets the red wavy mark on its first column.
EXPORT int WINAPI PLLineAttr2(const char* line, DWORD* attributes, DWORD, DWORD flags) {
  char text[300];
  snprintf(text, sizeof text, "attr %.200s %u", line ? line : "", (unsigned)flags);
  Append(text);
  if (!line || strcmp(line, "MARK" PLUGIN_LETTER) != 0) return 0;
  attributes[0] |= 0x20000;
  return 1;
}
EXPORT int WINAPI PLErrorReceived(DWORD channel, const char* error, const char* command, const char* fault,
                                  DWORD kind) {
  char text[300];
  snprintf(text, sizeof text, "error %u %.80s|%.80s|%.40s|%u", (unsigned)channel, error ? error : "-",
           command ? command : "-", fault ? fault : "-", (unsigned)kind);
  Append(text);
  return 0;
}
EXPORT int WINAPI PLDdeRequest(DWORD channel, DWORD, const char* name) {
  char text[128];
  snprintf(text, sizeof text, "request %u %.80s", (unsigned)channel, name ? name : "");
  Append(text);
  return name && strcmp(name, "ITEM" PLUGIN_LETTER) == 0 ? 0x1234 : 0;
}
EXPORT int WINAPI PLDdeExecute(DWORD channel, const char* command, const char*) {
  char text[128];
  snprintf(text, sizeof text, "execute %u %.80s", (unsigned)channel, command ? command : "");
  Append(text);
  return command && strcmp(command, "TAKE" PLUGIN_LETTER) == 0 ? 0x8000 : 0;
}
#ifdef PLUGIN_SCRIPT
// The event with the record's transmission fields; the file by its name.
EXPORT int WINAPI PLScriptEvent(DWORD* context, DWORD event) {
  const char* file = (const char*)(DWORD_PTR)context[7];
  const char* name = file ? strrchr(file, '\\') : nullptr;
  char text[300];
  snprintf(text, sizeof text, "sevent %u kind=%u file=%s level=%u running=%d", (unsigned)event, (unsigned)context[6],
           name ? name + 1 : file ? file : "", (unsigned)context[8], context[3] != 0);
  Append(text);
  return 0;
}
#else
EXPORT int WINAPI PLScriptEvent(DWORD, DWORD) { return 0; }
#endif
#ifdef PLUGIN_SCRIPT
// The record as the host refreshed it; "SCRIPTTAKE" lines are taken.
EXPORT int WINAPI PLScriptSend(DWORD* context, const char* line, DWORD) {
  char text[300];
  snprintf(text, sizeof text, "ssend %.200s size=%u value=%X kind=%u locked=%u vars=%u", line ? line : "",
           (unsigned)context[0], (unsigned)context[2], (unsigned)context[6], (unsigned)context[4],
           (unsigned)context[5]);
  Append(text);
  return line && strncmp(line, "SCRIPTTAKE", 10) == 0;
}
#elif !defined(PLUGIN_NO_SCRIPTSEND)
EXPORT int WINAPI PLScriptSend(DWORD, DWORD, DWORD) { return 0; }
#endif
EXPORT int WINAPI PLScriptCheck(DWORD) { return 0; }
EXPORT int WINAPI PLScriptReceived(DWORD, DWORD, DWORD) { return 0; }
EXPORT int WINAPI PLScriptLabel(DWORD, DWORD, DWORD, DWORD) { return 0; }
EXPORT int WINAPI PLScriptBreakPoint(DWORD, DWORD) { return 0; }
EXPORT int WINAPI PLScriptHelp(DWORD) { return 0; }

// A script command as a script plug-in sends it for the channel window:
// form 1 through PLScriptCommand, 2 through PLScriptCommand2.
extern "C" __declspec(dllexport) int TestScriptCommand(HWND window, int form, int code, int number, void* data) {
  DWORD record[9] = {36, (DWORD)(DWORD_PTR)window};
  typedef int(WINAPI * Command)(DWORD, DWORD*, int, int, void*);
  Command command = (Command)(DWORD_PTR)(form == 2 ? ScriptCommand2Host : ScriptCommandHost);
  return command ? command(HostPlugin, record, code, number, data) : 0;
}
