// The host callbacks: what a plug-in may ask of the program through the
// addresses it gets in its init block.
#include "plugincallbacks.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "install.h"
#include "iowin.h"
#include "pluginhost.h"
#include "pluginlink.h"
#include "pxtrace.h"

namespace {

void Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Error(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  TPxTrace::instance().Log(QV_TRACE_ERROR, "%s", text);
}

DWORD FreeCounter = 0x700;
DWORD SmallCounter = 0x300;

// Host callbacks: the plug-ins get their addresses in the init block.
int WINAPI HostEnumPlugin(int index, PLInfo* info) {
  if (!info || info->size != sizeof(PLInfo)) {
    Error("Bad value 'lpPluginInfo->cbSize' in call to PLEnumPlugin()");
    return 0;
  }
  TPlugin* plugin = PluginList;
  for (int i = 0; plugin && i < index; ++i) plugin = plugin->next;
  if (!plugin || index < 0) return 0;
  *info = plugin->info;
  return (int)(DWORD_PTR)plugin->module;
}
int WINAPI HostGetWindowInfo(void*, void*) { return 0; }
int WINAPI HostGetChannelInfo(void* window, DWORD* record) {
  if (!window || !record || record[0] < 48) return 0;
  // No channel window is open until the channel windows exist.
  Error("Bad window handle 'hWndId' in call to PLGetChannelInfo()");
  return 0;
}
int WINAPI HostNewWindow(TPlugin*, DWORD*) { return 0; }
int WINAPI HostGetFreeValue(TPlugin* plugin, int code) {
  switch (code) {
    case 1: return (int)FreeCounter++;
    case 2: return (int)NewPluginCommandId(plugin);
    case 3:
      if (SmallCounter > 0x3FF) return 0;
      return (int)SmallCounter++;
    case 5: return (int)GetMaxChannelCount();
  }
  return 0;
}
int WINAPI HostGetAttr(int index, void*) {
  if (index < 0 || index > 17) {
    Error("Incorrect value 'iClrIndex' in call to PLGetAttr()");
    return -1;
  }
  return index;
}
int WINAPI HostRegisterScript(TPlugin*, void*, void*, int) { return 0; }
// The channel window named at offset 4 of the script record, or null.
TIOWin* ScriptChannel(void* record) {
  if (!record || !CurrentPluginHost()) return nullptr;
  HWND window = ((HWND*)record)[1];
  for (unsigned n = 1; n <= CurrentPluginHost()->ChannelLimit(); ++n)
    if (TIOWin* win = CurrentPluginHost()->Channel(n))
      if (win->Handle() == window) return win;
  return nullptr;
}
int WINAPI HostScriptCommand(TPlugin*, void* record, int code, int number, const char* text) {
  TIOWin* win = ScriptChannel(record);
  return win ? win->Engine().script.ScriptCommand(code, number, (void*)text) : 0;
}
int WINAPI HostScriptCommand2(TPlugin*, void* record, int code, int number, void* data) {
  TIOWin* win = ScriptChannel(record);
  return win ? win->Engine().script.ScriptTransmitFile(code, number, data) : 0;
}
int WINAPI HostNewMenu(void*) { return 0; }
int WINAPI HostShowDoc2(int, const char*, int, int) {
  Error("Bad value 'iChannel' in call to PLShowDoc2()");
  return 0;
}
int WINAPI HostFetchDoc(int, const char*, char*, int) {
  Error("Bad value 'iChannel' in call to PLFetchDoc()");
  return 0;
}
int WINAPI HostGetLine(void*, int, char*) { return 0; }
int WINAPI HostAddUserMsg(void*, void*) { return 0; }
int WINAPI HostGetFileInfo(int, char*, int) { return 0; }
int WINAPI HostExecute(int, int channel, const char*) {
  if (channel < 0 || channel > (int)GetMaxChannelCount()) Error("Bad value 'iChannel' in call to PLExecute()");
  return 0;
}
int WINAPI HostGetProp(int, const GUID*, int, void*, int) { return 0; }
int WINAPI HostPutProp(int, const GUID*, int, const void*, int) { return 0; }
int WINAPI HostAddPropertyPage(void*, void* page) {
  // Only while the plug-ins are asked for their pages.
  if (!CurrentPluginSheet() || !CurrentPluginHost()) return 0;
  return CurrentPluginHost()->Link().AddPropertyPage(CurrentPluginSheet(), page);
}

}  // namespace

void BuildPluginInit(TPlugin* plugin, PLInitData* data) {
  memset(data, 0, sizeof *data);
  data->size = sizeof *data;
  data->plugin = plugin;
  data->instance = GetModuleHandleA(nullptr);
  data->mainWindow = CurrentPluginHost() ? CurrentPluginHost()->MainWindow() : nullptr;
  data->hostVersion = QV_HOST_VERSION;
  data->module = plugin->module;
  void* const callbacks[16] = {
      (void*)HostEnumPlugin,  (void*)HostGetWindowInfo, (void*)HostGetChannelInfo, (void*)HostNewWindow,
      (void*)HostGetFreeValue, (void*)HostGetAttr,      (void*)HostRegisterScript, (void*)HostScriptCommand,
      (void*)HostScriptCommand2, (void*)HostNewMenu,    (void*)HostShowDoc2,       (void*)HostFetchDoc,
      (void*)HostGetLine,     (void*)HostAddUserMsg,    (void*)HostGetFileInfo,    (void*)HostExecute,
  };
  memcpy(data->callbacks, callbacks, sizeof callbacks);
  data->propCallbacks[0] = (void*)HostGetProp;
  data->propCallbacks[1] = (void*)HostPutProp;
  data->propCallbacks[2] = (void*)HostAddPropertyPage;
}

