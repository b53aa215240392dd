// A plug-in for the host's tests: every call it gets is appended to one
// log value, "<letter>:<what>;", so that the order across plug-ins shows.
// The fault variant writes through a null pointer on the start-up notice.
// PLWillSend refuses lines that begin with "DENY<letter>"; commands are
// taken by every test plug-in, so only the first one asked sees them.
// The nested variant sends the frame a plug-in command from inside its
// start-up notice and faults when that command reaches it; the script
// variant registers as a channel's script plug-in when the channel comes.
// It is built on the entry kit, as every plug-in is: these are its
// handlers.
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

int QvGetPluginInfo(PLInfo* info, const char* host) {
  if (!host || strcmp(host, "Tellarc") != 0) return 0;
  info->name = "Test plug-in " PLUGIN_LETTER;
  info->apiVersion = PLUGIN_API;
  info->version = 0x0215;
  info->copyright = "(c) test";
  return 1;
}

int QvInitPlugin(HINSTANCE, HWND mainWindow, DWORD hostVersion) {
  char text[64];
  MainWindow = mainWindow;
  snprintf(text, sizeof text, "init %X", (unsigned)hostVersion);
  Append(text);
  return 1;
}

int QvDonePlugin(DWORD) {
  Append("done");
  return 1;
}

int QvNotifyPlugin(DWORD code, void* window, int channel, DWORD extra) {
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
  if (code == 3) {
    snprintf(text, sizeof text, "reg %d", QvRegisterScript(window, (void*)(DWORD_PTR)0x5C));
    Append(text);
  }
#else
  (void)window;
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

// Its windows enable Paste only (the state word 0x20), take WM_PASTE,
// log their destruction and commands, and fault on WM_APP + 7.
int QvPluginWindowProc(DWORD word) {
  QvUserWinMsg* record = (QvUserWinMsg*)(DWORD_PTR)word;
  char text[64];
  switch (record->message) {
    case WM_APP + 7:
      *(volatile int*)nullptr = 1;
      return 1;
    case QV_USERWIN_QUERY:
      if (record->wParam != 1) return 0;
      record->result = 0x20;
      return 1;
    case WM_PASTE:
      snprintf(text, sizeof text, "paste %u", (unsigned)record->pluginValue);
      Append(text);
      record->result = 7;
      return 1;
    case WM_COMMAND:
      snprintf(text, sizeof text, "command %u", (unsigned)LOWORD(record->wParam));
      Append(text);
      return 1;
    case WM_DESTROY:
      snprintf(text, sizeof text, "destroy %u", (unsigned)record->pluginValue);
      Append(text);
      return 0;
  }
  return 0;
}
// Lines, DDE commands and items named "<what><letter>" are taken: a line
// gets the red wavy mark on its first column.
int QvLineAttr2(const char* line, DWORD* attributes, DWORD, DWORD flags) {
  char text[300];
  snprintf(text, sizeof text, "attr %.200s %u", line ? line : "", (unsigned)flags);
  Append(text);
  if (!line || strcmp(line, "MARK" PLUGIN_LETTER) != 0) return 0;
  attributes[0] |= 0x20000;
  return 1;
}
int QvErrorReceived(int channel, const char* error, const char* command, const char* fault, int kind) {
  char text[300];
  snprintf(text, sizeof text, "error %u %.80s|%.80s|%.40s|%u", (unsigned)channel, error ? error : "-",
           command ? command : "-", fault ? fault : "-", (unsigned)kind);
  Append(text);
  return 0;
}
int QvDdeRequest(DWORD channel, DWORD, DWORD item) {
  const char* name = (const char*)(DWORD_PTR)item;
  char text[128];
  snprintf(text, sizeof text, "request %u %.80s", (unsigned)channel, name ? name : "");
  Append(text);
  // The main object's request hands an empty answer buffer of 4096 bytes.
  if (channel == 0 && name && !*name) {
    snprintf((char*)(DWORD_PTR)item, 4096, "answer " PLUGIN_LETTER);
    return 0x8000;
  }
  return name && strcmp(name, "ITEM" PLUGIN_LETTER) == 0 ? 0x1234 : 0;
}
int QvDdeExecute(DWORD channel, DWORD commandText, DWORD) {
  const char* command = (const char*)(DWORD_PTR)commandText;
  char text[128];
  snprintf(text, sizeof text, "execute %u %.80s", (unsigned)channel, command ? command : "");
  Append(text);
  return command && strcmp(command, "TAKE" PLUGIN_LETTER) == 0 ? 0x8000 : 0;
}
#ifdef PLUGIN_SCRIPT
// The event with the record's transmission fields; the file by its name.
int QvScriptEvent(QvScriptContext* context, int event) {
  const char* file = context->transmitFile;
  const char* name = file ? strrchr(file, '\\') : nullptr;
  char text[300];
  snprintf(text, sizeof text, "sevent %u kind=%u file=%s level=%u running=%d", (unsigned)event,
           (unsigned)context->kind, name ? name + 1 : file ? file : "", (unsigned)context->transmitLevel,
           context->transmission != nullptr);
  Append(text);
  return 0;
}
// The record as the host refreshed it; "SCRIPTTAKE" lines are taken.
int QvScriptSend(QvScriptContext* context, const char* line, int) {
  char text[300];
  snprintf(text, sizeof text, "ssend %.200s size=%u value=%X kind=%u locked=%u vars=%u", line ? line : "",
           (unsigned)context->size, (unsigned)(DWORD_PTR)context->value, (unsigned)context->kind,
           (unsigned)context->locked, (unsigned)context->variables);
  Append(text);
  return line && strncmp(line, "SCRIPTTAKE", 10) == 0;
}
// A received line with its prompt flag and the record's kind; a prompt
// asks for the check at the end of the batch, which says no.
int QvScriptReceived(QvScriptContext* context, const char* line, int prompt) {
  char text[300];
  snprintf(text, sizeof text, "srecv %d %.200s kind=%u running=%d", prompt, line ? line : "",
           (unsigned)context->kind, context->transmission != nullptr);
  Append(text);
  return prompt;
}
int QvScriptCheck(QvScriptContext* context) {
  Append(context->transmission ? "scheck running" : "scheck");
  return 0;
}
#else
int QvScriptEvent(QvScriptContext*, int) { return 0; }
int QvScriptSend(QvScriptContext*, const char*, int) { return 0; }
int QvScriptCheck(QvScriptContext*) { return 0; }
int QvScriptReceived(QvScriptContext*, const char*, int) { return 0; }
#endif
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
// callbacks: PLExecute, PLNewMenu and the module's own handle.
extern "C" __declspec(dllexport) int TestExecute(int code, int channel, const char* text) {
  return QvExecute(code, channel, text);
}
extern "C" __declspec(dllexport) int TestNewMenu(void* menu) { return QvNewMenu(menu); }
// A menu item as a plug-in fills the kit's record itself: the id counts
// from the first plug-in command.
extern "C" __declspec(dllexport) int TestAddItem(DWORD offset, DWORD target, const char* text) {
  QvPluginMenu record;
  memset(&record, 0, sizeof record);
  record.size = sizeof record;
  record.id = QV_FIRST_PLUGIN_COMMAND + offset;
  record.target = target;
  record.position = -1;
  record.text = text;
  record.prompt = text;
  return QvNewMenu(&record);
}

// A window of the plug-in's own, with its value and print command.
extern "C" __declspec(dllexport) int TestNewWindow(const char* title, int channel, DWORD value, DWORD print) {
  QvWindowCreate create;
  memset(&create, 0, sizeof create);
  create.size = sizeof create;
  create.className = "TestPluginWin" PLUGIN_LETTER;
  create.title = title;
  create.style = WS_OVERLAPPEDWINDOW;
  create.x = create.y = CW_USEDEFAULT;
  create.width = create.height = CW_USEDEFAULT;
  create.channel = channel;
  create.pluginValue = value;
  create.printCommand = print;
  return QvNewWindow(&create);
}
