// The entry kit: the PL exports (by the .def beside this file) and the
// wrappers of the host callbacks.
#include "plkit.h"

#include <string.h>

// The linker defines __ImageBase at the start of the module it is linked into, so its address is
// the module's own HINSTANCE and no DllMain is needed to learn it.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

// Set by the first PLInit, refused or not, and not cleared again while the module stays loaded.
// From then on PLGetInfo answers 0.
int Initialised = 0;
// Starts as this module's own handle, so QvModuleInstance has an answer before PLInit; a block of
// the right size replaces it.
HINSTANCE Instance = (HINSTANCE)&__ImageBase;
// The host handle and the callbacks of the init block; the rest of the
// block is not kept.
PLInitData Host;

}  // namespace

HINSTANCE QvModuleInstance() { return Instance; }
void* QvHostHandle() { return Host.plugin; }

// The caller must have checked info->size, because it is the length that gets cleared; PLGetInfo
// lets only 32 through. The name and help pointers are stored as they are, so the texts must
// outlive the call. A null or different host name leaves the record untouched.
int QvFillPluginInfo(PLInfo* info, const char* host, const char* name, DWORD version, const char* help) {
  if (!info || !host || strcmp(host, "Tellarc") != 0) return 0;
  // Saved first because the memset wipes the size word along with the rest.
  DWORD size = info->size;
  memset(info, 0, size);
  info->size = size;
  info->name = name;
  info->apiVersion = QV_PLUGIN_API;
  info->version = version;
  info->copyright = "";
  info->help = help;
  return 1;
}

// Builds the path in two bounded copies, so it is cut to fit and always terminated. With the
// program C:\App\host.exe and the name kit.hlp the result is C:\App\kit.hlp. A size of 0 or less
// writes nothing, not even a terminator.
void QvHelpFilePath(const char* name, char* path, int size) {
  if (size <= 0) return;
  char program[MAX_PATH] = "";
  // A null module means the running program's file, not this library's, so the help file is looked
  // for beside the host.
  GetModuleFileNameA(nullptr, program, sizeof program);
  // Cutting after the last backslash keeps the separator for the name that follows. Without any
  // backslash the directory becomes empty and the bare name is used.
  char* slash = strrchr(program, '\\');
  if (slash)
    slash[1] = 0;
  else
    program[0] = 0;
  lstrcpynA(path, program, size);
  int used = (int)strlen(path);
  if (used < size - 1) lstrcpynA(path + used, name, size - used);
}

extern "C" {

// Stops late, null and wrongly sized calls before the handler sees them; the host name goes on
// unchecked, for the handler to judge.
int WINAPI PLGetInfo(PLInfo* info, const char* host) {
  if (Initialised || !info || info->size != sizeof(PLInfo)) return 0;
  return QvGetPluginInfo(info, host);
}

int WINAPI PLInit(const PLInitData* block) {
  // Must come before the checks: a refused block also counts as the init and ends the information
  // calls.
  Initialised = 1;
  // The exact size vouches for the layout, so nothing behind the size word is read until it
  // matches. After this refusal Host stays empty and the wrappers answer 0.
  if (!block || block->size != sizeof(PLInitData)) return 0;
  Host.plugin = block->plugin;
  // Replaced before the callbacks are checked, so a block refused for a null callback still
  // changes the instance.
  Instance = (HINSTANCE)block->module;
  Host.enumPlugin = block->enumPlugin;
  Host.getWindowInfo = block->getWindowInfo;
  Host.getChannelInfo = block->getChannelInfo;
  Host.newWindow = block->newWindow;
  Host.getFreeValue = block->getFreeValue;
  Host.getAttr = block->getAttr;
  Host.registerScript = block->registerScript;
  Host.scriptCommand = block->scriptCommand;
  Host.scriptCommand2 = block->scriptCommand2;
  Host.newMenu = block->newMenu;
  Host.showDoc2 = block->showDoc2;
  Host.fetchDoc = block->fetchDoc;
  Host.getLine = block->getLine;
  Host.addUserMsg = block->addUserMsg;
  Host.getFileInfo = block->getFileInfo;
  Host.execute = block->execute;
  Host.getProp = block->getProp;
  Host.putProp = block->putProp;
  Host.addPropertyPage = block->addPropertyPage;
  // A new callback needs its copy above, an entry here and a higher count in the assertion. If
  // only the copy is forgotten, its Host member stays null and every block is refused.
  const void* const kept[] = {
      (void*)Host.enumPlugin,  (void*)Host.getWindowInfo, (void*)Host.getChannelInfo, (void*)Host.newWindow,
      (void*)Host.getFreeValue, (void*)Host.getAttr,      (void*)Host.registerScript, (void*)Host.scriptCommand,
      (void*)Host.scriptCommand2, (void*)Host.newMenu,    (void*)Host.showDoc2,       (void*)Host.fetchDoc,
      (void*)Host.getLine,     (void*)Host.addUserMsg,    (void*)Host.getFileInfo,    (void*)Host.execute,
      (void*)Host.getProp,     (void*)Host.putProp,       (void*)Host.addPropertyPage,
  };
  static_assert(sizeof kept / sizeof kept[0] == 19, "the host's callbacks");
  // One null refuses the whole block before the plug-in starts, but what was copied stays in Host,
  // so wrappers of the callbacks that were given keep working.
  for (const void* callback : kept)
    if (!callback) return 0;
  // Instance, window and version are passed straight from the block and not kept; a plug-in that
  // needs them later must store them itself.
  return QvInitPlugin(block->instance, block->mainWindow, block->hostVersion);
}

// This and the following entry points do not look at Initialised: they reach the handlers even
// before PLInit or after a refused one.
int WINAPI PLDone(DWORD word) { return QvDonePlugin(word); }
int WINAPI PLNotify(DWORD code, void* window, int channel, DWORD extra) {
  return QvNotifyPlugin(code, window, channel, extra);
}
int WINAPI PLUserWindowProc(DWORD word) { return QvPluginWindowProc(word); }
int WINAPI PLHasReceived(int channel, const char* line, int kind) { return QvHasReceived(channel, line, kind); }
int WINAPI PLErrorReceived(int channel, const char* error, const char* command, const char* fault, int kind) {
  return QvErrorReceived(channel, error, command, fault, kind);
}
int WINAPI PLWillSend(int channel, const char* line, int kind) { return QvWillSend(channel, line, kind); }
int WINAPI PLLineAttr2(const char* line, DWORD* attributes, DWORD length, DWORD flags) {
  return QvLineAttr2(line, attributes, length, flags);
}
int WINAPI PLDdeRequest(DWORD channel, DWORD item, DWORD name) { return QvDdeRequest(channel, item, name); }
int WINAPI PLDdeExecute(DWORD channel, DWORD command, DWORD parameter) {
  return QvDdeExecute(channel, command, parameter);
}
int WINAPI PLScriptEvent(QvScriptContext* context, int event) { return QvScriptEvent(context, event); }
int WINAPI PLScriptSend(QvScriptContext* context, const char* line, int length) {
  return QvScriptSend(context, line, length);
}
int WINAPI PLScriptCheck(QvScriptContext* context) { return QvScriptCheck(context); }
int WINAPI PLScriptReceived(QvScriptContext* context, const char* line, int length) {
  return QvScriptReceived(context, line, length);
}
int WINAPI PLScriptLabel(DWORD context, DWORD line, DWORD label, DWORD buffer) {
  return QvScriptLabel(context, line, label, buffer);
}
int WINAPI PLScriptBreakPoint(QvScriptContext* context, DWORD record) { return QvScriptBreakPoint(context, record); }
int WINAPI PLScriptHelp(const char* text) { return QvScriptHelp(text); }
int WINAPI PLCanAddPropertyPage(HWND parent, int channel) { return QvCanAddPropertyPage(parent, channel); }

}  // extern "C"

// A plug-in whose PLInit was refused may still call: the missing callback
// answers 0 instead of a jump through null.
#define QV_CALL(callback, ...) (Host.callback ? Host.callback(__VA_ARGS__) : 0)

// Host.plugin is put in front only where the callback's type begins with the plug-in handle; the
// other callbacks take the caller's arguments alone.
int QvEnumPlugin(int index, PLInfo* info) { return QV_CALL(enumPlugin, index, info); }
int QvNewWindow(QvWindowCreate* create) { return QV_CALL(newWindow, Host.plugin, create); }
int QvGetFreeValue(int code) { return QV_CALL(getFreeValue, Host.plugin, code); }
int QvGetWindowInfo(void* window, QvWindowInfo* info) { return QV_CALL(getWindowInfo, window, info); }
int QvGetChannelInfo(void* window, QvChannelInfo* info) { return QV_CALL(getChannelInfo, window, info); }
int QvGetAttr(int index, void* window) { return QV_CALL(getAttr, index, window); }
int QvRegisterScript(void* window, void* object) { return QV_CALL(registerScript, Host.plugin, window, object, 1); }
// Shares the registerScript callback with QvRegisterScript: a last argument of 0 and a null object
// take the registration back.
int QvUnregisterScript(void* window) { return QV_CALL(registerScript, Host.plugin, window, nullptr, 0); }
int QvScriptCommand(QvScriptContext* context, int code, int number, const char* text) {
  return QV_CALL(scriptCommand, Host.plugin, context, code, number, text);
}
int QvScriptCommand2(QvScriptContext* context, int code, int value, void* data) {
  return QV_CALL(scriptCommand2, Host.plugin, context, code, value, data);
}
int QvNewMenu(void* menu) { return QV_CALL(newMenu, menu); }
int QvShowDoc2(int channel, const char* text, DWORD value, DWORD type) {
  return QV_CALL(showDoc2, channel, text, value, type);
}
int QvFetchDoc(int channel, const char* text, char* buffer, int size) {
  return QV_CALL(fetchDoc, channel, text, buffer, size);
}
int QvGetLine(void* window, int line, char* buffer) { return QV_CALL(getLine, window, line, buffer); }
int QvAddUserMsg(void* window, const QvUserMsg* message) { return QV_CALL(addUserMsg, window, message); }
int QvGetFileInfo(int type, char* buffer, int size) { return QV_CALL(getFileInfo, type, buffer, size); }
int QvExecute(int code, int channel, const char* text) { return QV_CALL(execute, code, channel, text); }
// The host takes the page for the sheet it is building; the channel goes
// where the sheet would.
int QvAddPropertyPage(int channel, const QvPropertyPage* page) {
  // Going through INT_PTR keeps the sign, so a negative channel arrives with its value intact.
  return QV_CALL(addPropertyPage, (void*)(INT_PTR)channel, page);
}
int QvGetProp(int channel, const GUID* guid, int index, void* buffer, int size) {
  return QV_CALL(getProp, channel, guid, index, buffer, size);
}
int QvPutProp(int channel, const GUID* guid, int index, const void* data, int size) {
  return QV_CALL(putProp, channel, guid, index, data, size);
}
