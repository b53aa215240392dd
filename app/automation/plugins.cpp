// The plug-in host: loading and binding, the list, and the walks that call
// the plug-ins one after the other on the UI thread.
#include "plugins.h"

#include <shlwapi.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "faultguard.h"
#include "install.h"
#include "iowin.h"
#include "messagesink.h"
#include "plugincallbacks.h"
#include "pluginhost.h"
#include "pluginlink.h"
#include "propaccess.h"
#include "pxprop.h"
#include "pxtrace.h"
#include "regset.h"
#include "regutil.h"
#include "sysinfo.h"

TPlugin* PluginList = nullptr;
DWORD NextFreeCommandId = QV_FIRST_PLUGIN_COMMAND;

namespace {

void Detail(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Detail(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  TPxTrace::instance().Log(QV_TRACE_INFO, "%s", text);
}

void Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Error(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  TPxTrace::instance().Log(QV_TRACE_ERROR, "%s", text);
}

const char* const kEntryNames[PL_ENTRY_COUNT] = {
    "PLDone",           "PLNotify",         "PLGetInfo",      "PLUserWindowProc",     "PLLineAttr2",
    "PLHasReceived",    "PLErrorReceived",  "PLWillSend",     "PLCanAddPropertyPage", "PLDdeRequest",
    "PLDdeExecute",     "PLScriptEvent",    "PLScriptSend",   "PLScriptCheck",        "PLScriptReceived",
    "PLScriptLabel",    "PLScriptBreakPoint", "PLScriptHelp",
};

const char* const kNotifyNames[36] = {
    "QVN_0",
    "QVN_INITEND   After initialization",
    "QVN_WILLQUIT  Quitting",
    "QVN_CHNLNEW   New channel",
    "QVN_CHNLCLOSE Channel closed",
    "QVN_CHNLPROP  Properties changed",
    "QVN_CHNLPORT  Port status changed",
    "QVN_CHNLLOCK  Locking state changed",
    "QVN_ACTVNONE  No window active",
    "QVN_ACTVCHNL",
    "QVN_ACTVCMD",
    "QVN_ACTVMSG",
    "QVN_ACTVSCD",
    "QVN_ACTVUSER",
    "QVN_APPACTV",
    "QVN_APPDEACTV",
    "QVN_APPMIN",
    "QVN_APPMAX",
    "QVN_APPREST",
    "QVN_CHNLNUM   Changed active channel",
    "QVN_TRMSTART",
    "QVN_TRMSTOP",
    "QVN_TRMPAUSE",
    "QVN_TRMRESUME",
    "QVN_MACSTART",
    "QVN_MACSTOP",
    "QVN_COMMAND",
    "QVN_CMDHELP",
    "QVN_PROMPT",
    "QVN_ACTVFILETREE",
    "QVN_30",
    "QVN_31",
    "QVN_32",
    "QVN_33",
    "QVN_34",
    "QVN_35",
};

// Command ids a plug-in got in earlier runs, and the program's next free one.
const GUID kPluginCommandIds = {0x315BCFD0, 0x3390, 0x11D3, {0xB8, 0x79, 0x00, 0x08, 0xC7, 0x82, 0x64, 0x33}};
const GUID kNextFreeCommandId = {0x315BCFD1, 0x3390, 0x11D3, {0xB8, 0x79, 0x00, 0x08, 0xC7, 0x82, 0x64, 0x33}};

// The program that holds the plug-ins while they are loaded.
TPluginHost* Host = nullptr;
// The property-sheet context while the plug-ins are asked for pages.
void* PagesSheet = nullptr;
void* PagesChannel = nullptr;
void* PagesAnchor = nullptr;

bool PluginFileExists(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return path[0] && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ProgramDirectory() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  char* slash = strrchr(path, '\\');
  if (slash) *slash = 0;
  return path;
}

std::string FilePart(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  char last = dir[dir.size() - 1];
  return dir + (last == '\\' || last == '/' ? "" : "\\") + name;
}

std::string PluginsKey() { return std::string(QV_PRODUCT_KEY) + "\\Plugins"; }

// The default value of the list key: under the current user, else the machine.
std::string PluginsDefault(HKEY root) {
  char text[MAX_PATH];
  if (!RegReadValue(root, PluginsKey().c_str(), nullptr, text, sizeof text)) return "";
  return text;
}

std::string Unquote(std::string text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

void ReportRefused(const char* path, const char* reason) {
  Error("Invalid plug-in: %s", path);
  Error("Reason: %s", reason);
  if (!Host) return;
  char text[MAX_PATH + 40];
  snprintf(text, sizeof text, "Could not load plug-in '%s'", path);
  TMessageItem item = {nullptr, MsgKindError | MsgOpenWindow | MsgSelect, 0, "Error", text, reason, {0, 0}, 0};
  Host->AddMessage(item);
}

template <class F>
F Entry(TPlugin* plugin, PluginEntry entry) {
  return (F)plugin->entries[entry];
}

// Calls of every walk: read the next plug-in after the call, so a plug-in
// dropped during the call does not end the walk.
// On a fault the call's trace line is written and the plug-in dropped.
template <class Call>
TPlugin* Guarded(TPlugin* plugin, const char* failure, Call call, bool withCode = false) {
  struct Context {
    Call* call;
    TPlugin* plugin;
  } context = {&call, plugin};
  DWORD code = CallWithFaultGuard(
      [](void* c) {
        Context* x = (Context*)c;
        (*x->call)(x->plugin);
      },
      &context);
  if (!code) return plugin->next;
  if (withCode)
    Error("%s, plugin=0x%08lX, exceptioncode=0x%08lX", failure, (unsigned long)(DWORD_PTR)plugin,
          (unsigned long)code);
  else
    Error("%s, plugin=0x%08lX", failure, (unsigned long)(DWORD_PTR)plugin);
  return DropPlugin(plugin);
}

// A new or changed plug-in file gets a new index and so no old ids.
unsigned PluginIdIndex(const TPlugin* plugin) {
  unsigned char key[312];
  memset(key, 0, sizeof key);
  memcpy(key, plugin->path, strnlen(plugin->path, 259));
  memcpy(key + 260, plugin->Name(), strnlen(plugin->Name(), 41));
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributesExA(plugin->path, GetFileExInfoStandard, &data)) memcpy(key + 304, &data.ftLastWriteTime, 8);
  return (unsigned)CalcCRC(key, sizeof key, 0xFFFFFFFF);
}

void RestoreCommandIds(TPlugin* plugin) {
  unsigned got = TPropPlace::Desktop().Get(kPluginCommandIds, PluginIdIndex(plugin), plugin->commandIds,
                                           sizeof plugin->commandIds);
  plugin->rememberedCount = (int)(got / sizeof(DWORD));
  plugin->nextIdIndex = 0;
}

void StoreCommandIds(TPlugin* plugin) {
  unsigned index = PluginIdIndex(plugin);
  if (plugin->nextIdIndex > 0)
    TPropPlace::Desktop().Set(kPluginCommandIds, index, plugin->commandIds, plugin->nextIdIndex * sizeof(DWORD));
  else
    TPropPlace::Desktop().Delete(kPluginCommandIds, index);
}

void Unlink(TPlugin* plugin) {
  for (TPlugin** link = &PluginList; *link; link = &(*link)->next) {
    if (*link == plugin) {
      *link = plugin->next;
      return;
    }
  }
}

}  // namespace

TPlugin::TPlugin(const char* file)
    : module(LoadLibraryA(file)),
      guard1(0),
      next(nullptr),
      guard2(0),
      guard3(0),
      loaded(0),
      reason("Not a valid DLL"),
      nextIdIndex(0),
      rememberedCount(0) {
  memset(commandIds, 0, sizeof commandIds);
  memset(&info, 0, sizeof info);
  memset(entries, 0, sizeof entries);
  lstrcpynA(path, file, sizeof path);
}

TPlugin::~TPlugin() {
  if (module) FreeLibrary(module);
}

void TPlugin::Unload() {
  ForgetScriptRegistrations(this);
  if (loaded) StoreCommandIds(this);
  if (loaded && entries[PL_DONE]) {
    // A fault here is only reported: the unload goes on.
    DWORD code = CallWithFaultGuard([](void* p) { Entry<PLEntry1>((TPlugin*)p, PL_DONE)(0); }, this);
    if (code) Error("Exception at PLDone: %s, exceptioncode=0x%08lX", Name(), (unsigned long)code);
  }
  loaded = 0;
  guard2 = 0xDEAD;
  if (module) FreeLibrary(module);
  module = nullptr;
}

TPlugin* LoadPlugin(const char* path) {
  if (!path || !path[0] || !PluginFileExists(path)) {
    char error[256] = "", current[MAX_PATH] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0, error,
                   sizeof error, nullptr);
    GetCurrentDirectoryA(sizeof current, current);
    Error("Plug-in file does not exist: '%s', %s, CurrDir: %s", path ? path : "", error, current);
    return nullptr;
  }
  if (!HasPluginTag(path)) {
    Error("Invalid plug-in tag in version information in %s", path);
    return nullptr;
  }
  TPlugin* plugin = new TPlugin(path);
  if (plugin->module) {
    plugin->info.size = sizeof plugin->info;
    plugin->entries[PL_GETINFO] = GetProcAddress(plugin->module, "PLGetInfo");
    if (!plugin->entries[PL_GETINFO]) {
      plugin->reason = "PLGetInfo() does not exist";
    } else {
      struct Ask {
        TPlugin* plugin;
        int answer;
      } ask = {plugin, 0};
      DWORD code = CallWithFaultGuard(
          [](void* a) {
            Ask* x = (Ask*)a;
            x->answer = Entry<PLEntry2>(x->plugin, PL_GETINFO)((DWORD)(DWORD_PTR)&x->plugin->info,
                                                               (DWORD)(DWORD_PTR) "Tellarc");
          },
          &ask);
      int answer = code ? 0 : ask.answer;
      if (code) Error("Exception at PLGetInfo: %s, exceptioncode=0x%08lX", path, (unsigned long)code);
      if (!answer) {
        plugin->reason = "PLGetInfo() function failed";
      } else if (plugin->info.apiVersion != QV_PLUGIN_API) {
        plugin->reason = "PLGetInfo() returned invalid plug-in API version";
      } else {
        FARPROC init = GetProcAddress(plugin->module, "PLInit");
        bool all = init != nullptr;
        for (int i = 0; i < PL_ENTRY_COUNT; ++i) {
          if (i == PL_GETINFO) continue;
          plugin->entries[i] = GetProcAddress(plugin->module, kEntryNames[i]);
          all = all && plugin->entries[i];
        }
        if (!all) {
          plugin->reason = "Not all exported functions present";
        } else {
          RestoreCommandIds(plugin);
          PLInitData data;
          BuildPluginInit(plugin, &data);
          // A fault in the start counts as a failed start.
          struct Start {
            FARPROC init;
            PLInitData* data;
            int answer;
          } start = {init, &data, 0};
          DWORD code = CallWithFaultGuard(
              [](void* a) {
                Start* x = (Start*)a;
                x->answer = ((PLEntry1)x->init)((DWORD)(DWORD_PTR)x->data);
              },
              &start);
          if (code) Error("Exception at PLInit: %s, exceptioncode=0x%08lX", path, (unsigned long)code);
          if (!code && start.answer) {
            plugin->loaded = 1;
            plugin->reason = nullptr;
          } else {
            plugin->reason = "Initialisation failed";
          }
        }
      }
    }
  }
  plugin->guard1 = 0xABBA;
  plugin->guard2 = 0xABCD;
  plugin->guard3 = 0xABBA;
  if (!plugin->loaded) {
    ReportRefused(path, plugin->reason);
    plugin->Unload();
    delete plugin;
    return nullptr;
  }
  Detail("Plug-in loaded at address 0x%08lX : %s", (unsigned long)(DWORD_PTR)plugin->module, path);
  Detail("Plug-in name: %s", plugin->Name());
  plugin->next = PluginList;
  PluginList = plugin;
  return plugin;
}

int LoadRegisteredPlugins(HKEY root) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, PluginsKey().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  char value[MAX_PATH] = "";
  DWORD size = sizeof value, type = 0;
  if (RegQueryValueExA(key, nullptr, nullptr, &type, (BYTE*)value, &size) != ERROR_SUCCESS || type != REG_SZ)
    value[0] = 0;
  value[sizeof value - 1] = 0;
  std::vector<std::string> paths;
  for (DWORD index = 0;; ++index) {
    char name[256];
    if (RegEnumKeyA(key, index, name, sizeof name) != ERROR_SUCCESS) break;
    char path[MAX_PATH];
    LONG length = sizeof path;
    if (RegQueryValueA(key, name, path, &length) != ERROR_SUCCESS) continue;
    path[sizeof path - 1] = 0;
    paths.push_back(Unquote(path));
  }
  RegCloseKey(key);
  bool storedOnly = value[0] == '0';
  int count = 0;
  for (const std::string& path : paths) {
    TPlugin* plugin = nullptr;
    if (!storedOnly) {
      if (DirectoryExists(value)) {
        std::string tried = Join(value, FilePart(path));
        plugin = LoadPlugin(tried.c_str());
        Detail("Loading plug-in: %s, Was loaded: %i", tried.c_str(), plugin != nullptr);
      }
      if (!plugin) {
        std::string tried = Join(ProgramDirectory(), FilePart(path));
        plugin = LoadPlugin(tried.c_str());
        Detail("Loading plug-in: %s, Was loaded: %i", tried.c_str(), plugin != nullptr);
      }
    }
    if (!plugin) {
      plugin = LoadPlugin(path.c_str());
      Detail("Loading plug-in: %s, Was loaded: %i", path.c_str(), plugin != nullptr);
    }
    if (plugin) ++count;
  }
  return count;
}

int LoadScriptPlugin() {
  std::vector<std::string> places;
  places.push_back(ProgramDirectory());
  std::string listed = PluginsDefault(HKEY_CURRENT_USER);
  if (listed.empty()) listed = PluginsDefault(HKEY_LOCAL_MACHINE);
  if (!listed.empty()) places.push_back(listed);
  char installed[MAX_PATH];
  if (RegReadValue(HKEY_LOCAL_MACHINE, (std::string(QV_PRODUCT_KEY) + "\\AppPaths").c_str(), nullptr, installed,
                   sizeof installed) &&
      installed[0])
    places.push_back(installed);
  for (const std::string& place : places) {
    std::string path = Join(place, "qvscript.dll");
    if (!PluginFileExists(path.c_str())) continue;
    if (LoadPlugin(path.c_str())) {
      Detail("LoadScriptPlugin(); Script module loaded from: %s", path.c_str());
      return 1;
    }
  }
  return 0;
}

void UnloadPlugins() {
  while (PluginList) {
    TPlugin* plugin = PluginList;
    PluginList = plugin->next;
    Detail("Unloading plug-in: %s", plugin->Name());
    plugin->Unload();
    delete plugin;
  }
}

TPlugin* DropPlugin(TPlugin* plugin) {
  TPlugin* following = plugin->next;
  plugin->loaded = 0;
  if (Host) Host->Link().Forget(plugin);
  Unlink(plugin);
  Error("%s unloaded, exception occurred", plugin->Name());
  if (Host) {
    char text[128];
    snprintf(text, sizeof text, "%s unloaded", plugin->Name());
    TMessageItem item = {nullptr, MsgKindError | MsgOpenWindow | MsgSelect, 0, "Error", text, "Exception occurred",
                         {0, 0}, 0};
    Host->AddMessage(item);
  }
  MessageBeep(MB_ICONHAND);
  plugin->Unload();
  delete plugin;
  return following;
}

static TPlugin* PluginAt(int index) {
  TPlugin* plugin = PluginList;
  for (int i = 0; plugin && i < index; ++i) plugin = plugin->next;
  return index < 0 ? nullptr : plugin;
}

const char* GetPluginName(int index) {
  TPlugin* plugin = PluginAt(index);
  return plugin ? plugin->Name() : nullptr;
}

static std::string LowerModuleName(TPlugin* plugin) {
  char file[MAX_PATH] = "";
  GetModuleFileNameA(plugin->module, file, sizeof file);
  CharLowerA(file);
  return file;
}

void FormatPluginVersion(DWORD version, char* out, int size) {
  unsigned major = (version >> 8) & 0xFF;
  unsigned low = version & 0xFF;
  unsigned minor = (low >> 4) * 10 + (low & 0x0F);
  if (minor % 10 == 0) minor /= 10;
  snprintf(out, size, "%u.%u", major, minor);
}

int FormatPluginInfoText(TPlugin* plugin, char* buffer, int size) {
  if (!plugin || !buffer) return 0;
  std::string file = LowerModuleName(plugin);
  const char* copyright = plugin->info.copyright ? plugin->info.copyright : "";
  if (size < (int)(strlen(plugin->path) + strlen(plugin->Name()) + strlen(copyright) + 40)) {
    lstrcpynA(buffer, "internal error", size);
    return 1;
  }
  char version[16];
  FormatPluginVersion(plugin->info.version, version, sizeof version);
  snprintf(buffer, size, "Name=%s\r\nVersion=%s\r\nCopyright=%s\r\nFile=%s", plugin->Name(), version, copyright,
           file.c_str());
  return 1;
}

int GetPluginInfoText(int index, char* buffer, int size) { return FormatPluginInfoText(PluginAt(index), buffer, size); }

int GetPluginInfo(int index, char* name, DWORD* version, char* copyright, char* file) {
  TPlugin* plugin = PluginAt(index);
  if (!plugin) return 0;
  if (name) lstrcpynA(name, plugin->Name(), 2048);
  if (copyright) lstrcpynA(copyright, plugin->info.copyright ? plugin->info.copyright : "", 2048);
  if (file) lstrcpynA(file, LowerModuleName(plugin).c_str(), MAX_PATH);
  if (version) *version = plugin->info.version;
  return 1;
}

int FindPluginByName(const char* name, DWORD* command) {
  for (TPlugin* plugin = PluginList; plugin; plugin = plugin->next) {
    if (!name || strcmp(plugin->Name(), name) != 0) continue;
    if (command) *command = plugin->nextIdIndex > 0 ? plugin->commandIds[plugin->nextIdIndex - 1] : 0;
    return 1;
  }
  return 0;
}

DWORD NewPluginCommandId(TPlugin* plugin) {
  if (!plugin) return 0;
  if (plugin->nextIdIndex < plugin->rememberedCount) return plugin->commandIds[plugin->nextIdIndex++];
  if (NextFreeCommandId < QV_FIRST_PLUGIN_COMMAND) NextFreeCommandId = QV_FIRST_PLUGIN_COMMAND;
  DWORD id = NextFreeCommandId++;
  if (plugin->nextIdIndex < QV_PLUGIN_COMMANDS) plugin->commandIds[plugin->nextIdIndex++] = id;
  return id;
}

TPluginHost* CurrentPluginHost() { return Host; }

const char* PluginNotifyName(int code) { return code >= 0 && code < 36 ? kNotifyNames[code] : "QVN_?"; }

void LoadAllPlugins(TPluginHost* host) {
  Detail("Loading plug-ins");
  Host = host;
  DWORD stored = 0;
  TPropPlace::Desktop().Get(kNextFreeCommandId, 0, &stored, sizeof stored);
  NextFreeCommandId = stored < QV_FIRST_PLUGIN_COMMAND ? (DWORD)QV_FIRST_PLUGIN_COMMAND : stored;
  LoadScriptPlugin();
  if (!LoadRegisteredPlugins(HKEY_CURRENT_USER)) LoadRegisteredPlugins(HKEY_LOCAL_MACHINE);
}

void UnloadAllPlugins() {
  TPropPlace::Desktop().Set(kNextFreeCommandId, 0, &NextFreeCommandId, sizeof NextFreeCommandId);
  UnloadPlugins();
  Host = nullptr;
}

void NotifyPluginList(int code, void* window, int channel, WPARAM wParam) {
  Detail("NotifyPlugins( %s ); iChannel=%i, wParam=%i", PluginNotifyName(code), channel, (int)wParam);
  for (TPlugin* plugin = PluginList; plugin;) {
    Error("--> TQuiskWin NotifyPlugins: uNotify=%i(%s)", code, PluginNotifyName(code));
    if (!plugin->GuardsValid()) Error("Plugin guard corrupted: plugin=0x%08lX", (unsigned long)(DWORD_PTR)plugin);
    char failure[128];
    snprintf(failure, sizeof failure, "Exception at NotifyPlugins: %s", PluginNotifyName(code));
    plugin = Guarded(plugin, failure, [&](TPlugin* p) {
      Entry<PLEntry4>(p, PL_NOTIFY)((DWORD)code, (DWORD)(DWORD_PTR)window, (DWORD)channel, (DWORD)wParam);
    }, true);
  }
}

int PluginsHandleCommand(int command, void* window, int help) {
  int code = help ? 27 : 26;
  int taken = 0;
  for (TPlugin* plugin = PluginList; plugin && !taken;) {
    char failure[64];
    snprintf(failure, sizeof failure, "Exception at PluginCommand: 0x%X", command);
    plugin = Guarded(plugin, failure, [&](TPlugin* p) {
      taken = Entry<PLEntry4>(p, PL_NOTIFY)((DWORD)code, (DWORD)(DWORD_PTR)window, 0, (DWORD)command) != 0;
    });
  }
  return taken;
}

int AskPluginsCanSend(int channel, const char* line, int kind) {
  for (TPlugin* plugin = PluginList; plugin;) {
    int answer = 1;
    std::string failure = std::string("Exception at AskPluginsCanSend: ") + (line ? line : "");
    plugin = Guarded(plugin, failure.c_str(), [&](TPlugin* p) {
      answer = Entry<PLEntry3>(p, PL_WILLSEND)((DWORD)channel, (DWORD)(DWORD_PTR)line, (DWORD)kind);
    });
    if (!answer) return 0;
  }
  return 1;
}

int ReceivedLineKind(const char* line) {
  if (!line) return 0;
  while (*line == ' ') ++line;
  if (line[0] == '#' && line[1] == '#') return 1;
  if (line[0] == '@') return 2;
  return 0;
}

int PluginReceived(int channel, const char* line) {
  int kind = ReceivedLineKind(line);
  int answers = 0;
  for (TPlugin* plugin = PluginList; plugin;) {
    std::string failure = std::string("Exception at PluginReceived: ") + (line ? line : "");
    plugin = Guarded(plugin, failure.c_str(), [&](TPlugin* p) {
      answers |= Entry<PLEntry3>(p, PL_HASRECEIVED)((DWORD)channel, (DWORD)(DWORD_PTR)line, (DWORD)kind);
    });
  }
  return answers;
}

void* CurrentPluginSheet() { return PagesSheet; }

void* CurrentPluginSheetChannel() { return PagesChannel; }
void* CurrentPluginSheetAnchor() { return PagesAnchor; }

int AddPluginPropertyPages(void* channel, void* sheet, void* anchor, int channelNumber) {
  PagesSheet = sheet;
  PagesChannel = channel;
  PagesAnchor = anchor;
  for (TPlugin* plugin = PluginList; plugin;) {
    char failure[64];
    snprintf(failure, sizeof failure, "Exception at CanAddPluginPropertyPage: 0x%08lX",
             (unsigned long)(DWORD_PTR)sheet);
    plugin = Guarded(plugin, failure, [&](TPlugin* p) {
      Entry<PLEntry2>(p, PL_CANADDPROPERTYPAGE)((DWORD)(DWORD_PTR)sheet, (DWORD)channelNumber);
    });
  }
  PagesSheet = PagesChannel = PagesAnchor = nullptr;
  return 1;
}
