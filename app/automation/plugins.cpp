// The plug-in host: loading and binding, the list, and the walks that call
// the plug-ins one after the other on the UI thread.
#include "plugins.h"

#include <shlwapi.h>
#include <stdio.h>
#include <string.h>

#include <new>
#include <set>
#include <string>
#include <vector>

#include "docwin.h"
#include "faultguard.h"
#include "cmdroad.h"
#include "install.h"
#include "iowin.h"
#include "messagesink.h"
#include "pluginbar.h"
#include "plugincallbacks.h"
#include "pluginhost.h"
#include "pluginlink.h"
#include "propaccess.h"
#include "pxprop.h"
#include "pxtrace.h"
#include "regset.h"
#include "regutil.h"
#include "sysinfo.h"
#include "transmit.h"

// Plug-ins are kept in a linked list that the walks pass along on the UI thread. LoadPlugin checks
// and starts a library and puts it at the head, so the one loaded last is asked first. A walk
// calls a plug-in through Guarded, which tests the guard words, catches a fault and returns the
// plug-in to go on with. One that faults leaves the list through DropPlugin at once, but its
// object and library stay until the outermost walk ends. LoadAllPlugins has to run first, because
// it sets the host and the command counter that loading uses.
TPlugin* PluginList = nullptr;
// Outlives the run: LoadAllPlugins reads the stored counter and UnloadAllPlugins writes it back,
// so a fresh id does not collide with one remembered for another plug-in.
DWORD NextFreeCommandId = QV_FIRST_PLUGIN_COMMAND;

namespace {

void Detail(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Detail(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The finished text goes through "%s" so that a percent sign in a path or a line is not taken as
  // a format a second time. Text beyond 1023 characters is cut.
  TPxTrace::instance().Log(QV_TRACE_INFO, "%s", text);
}

void Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Works as Detail does, at the error level of the trace.
void Error(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  TPxTrace::instance().Log(QV_TRACE_ERROR, "%s", text);
}

// The order must match the PluginEntry values: LoadPlugin stores the address found for name i in
// entries[i]. PLInit is not listed because it is called once, during loading, and its address is
// not kept.
const char* const kEntryNames[PL_ENTRY_COUNT] = {
    "PLDone",           "PLNotify",         "PLGetInfo",      "PLUserWindowProc",     "PLLineAttr2",
    "PLHasReceived",    "PLErrorReceived",  "PLWillSend",     "PLCanAddPropertyPage", "PLDdeRequest",
    "PLDdeExecute",     "PLScriptEvent",    "PLScriptSend",   "PLScriptCheck",        "PLScriptReceived",
    "PLScriptLabel",    "PLScriptBreakPoint", "PLScriptHelp",
};

// The index is the notification code, so a name inserted in the middle shifts all after it:
// QVN_COMMAND has to stay at 26 and QVN_CMDHELP at 27. PluginNotifyName tests against the same
// size of 36.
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

// The program that holds the plug-ins while they are loaded.
TPluginHost* Host = nullptr;
// The property-sheet context while the plug-ins are asked for pages.
void* PagesSheet = nullptr;
// Set and cleared together with PagesSheet in AddPluginPropertyPages.
void* PagesChannel = nullptr;
void* PagesAnchor = nullptr;

// Every plug-in object there is: a link read from an object whose guards
// are broken is followed only when it leads to one of them.
std::set<TPlugin*> Known;
// How deep walks run inside each other (a plug-in's callback may start
// one), and the plug-ins dropped meanwhile: their code may still be on the
// stack and an outer walk still holds them, so they are freed at the end.
int WalkDepth = 0;
// Head of a chain through nextDropped. The field next cannot serve for it, because a walk that
// stands on a dropped plug-in still reads next to get back into the list.
TPlugin* Dropped = nullptr;

// The first plug-in from here on that is still in the list.
TPlugin* Live(TPlugin* plugin) {
  while (plugin && plugin->dropped) plugin = plugin->next;
  return plugin;
}

// Called when WalkDepth is back at 0. DropPlugin has cleared loaded, so Unload neither calls
// PLDone nor stores command ids for these plug-ins.
void FreeDropped() {
  while (Dropped) {
    TPlugin* plugin = Dropped;
    // The head moves on before Unload, so the chain does not hold an object that is being freed if
    // unloading a library leads back here.
    Dropped = plugin->nextDropped;
    plugin->Unload();
    delete plugin;
  }
}

bool PluginFileExists(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// An empty path gives false; LoadRegisteredPlugins relies on that when the list key has no default
// value.
bool DirectoryExists(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return path[0] && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Returns the directory without its last backslash, so "C:\App\x.exe" gives "C:\App"; Join puts
// the separator back.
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

// Adds a separator where the directory does not end with one: "C:\App" and "C:\App\" both give
// "C:\App\a.dll" for "a.dll". An empty directory leaves the name as it is.
std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  char last = dir[dir.size() - 1];
  return dir + (last == '\\' || last == '/' ? "" : "\\") + name;
}

std::string PluginsKey() { return std::string(QV_PRODUCT_KEY) + "\\Plugins"; }

// The default value of the list key: under the current user, else the machine.
std::string PluginsDefault(HKEY root) {
  // Reads under the given root alone; falling back from the user to the machine is done by
  // LoadScriptPlugin.
  char text[MAX_PATH];
  if (!RegReadValue(root, PluginsKey().c_str(), nullptr, text, sizeof text)) return "";
  return text;
}

// Strips one pair of enclosing quotes. The size test keeps a text that is a single quote mark from
// counting as both ends.
std::string Unquote(std::string text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

// The trace gets the refusal in any case, the message window only while a host is set.
void ReportRefused(const char* path, const char* reason) {
  Error("Invalid plug-in: %s", path);
  Error("Reason: %s", reason);
  if (!Host) return;
  char text[MAX_PATH + 40];
  snprintf(text, sizeof text, "Could not load plug-in '%s'", path);
  TMessageItem item = {nullptr, MsgKindError | MsgOpenWindow | MsgSelect, 0, "Error", text, reason, {0, 0}, 0};
  Host->AddMessage(item);
}

// Turns a stored address into a function type with the right number of DWORD arguments; F must fit
// the export, since the cast hides a mismatch. Pointers travel as DWORDs too, which needs 32-bit
// pointers. There is no null test here: the walks depend on LoadPlugin refusing a plug-in that
// lacks an entry.
template <class F>
F Entry(TPlugin* plugin, PluginEntry entry) {
  return (F)plugin->entries[entry];
}

// Takes a plug-in whose guard words are broken out of the list. Nothing in
// it can be trusted, its entries and its library least: it is not called,
// gets no PLDone and is not freed.
TPlugin* Corrupted(TPlugin* plugin) {
  Error("Plugin guard corrupted: plugin=0x%08lX", (unsigned long)(DWORD_PTR)plugin);
  TPlugin* following = plugin->next;
  // If next leads to no known object, the list ends here and the plug-ins behind it are no longer
  // reached.
  if (following && !Known.count(following)) {
    Error("Plug-in list cut after a corrupted plug-in: 0x%08lX", (unsigned long)(DWORD_PTR)following);
    following = nullptr;
  }
  // Walking over the address of the link lets the head and a middle element be replaced in the
  // same way. The loop stops at the broken plug-in without reading its next again.
  for (TPlugin** link = &PluginList; *link; link = &(*link)->next)
    if (*link == plugin) {
      *link = following;
      break;
    }
  Known.erase(plugin);
  return Live(following);
}

// One call of a walk; the plug-in to go on with. The next one is read
// after the call, so a plug-in dropped during the call (here or in a walk
// the call started) does not end the walk. On a fault the call's trace
// line is written and the plug-in dropped.
template <class Call>
TPlugin* Guarded(TPlugin* plugin, const char* failure, Call call, bool withCode = false) {
  // Tested before the depth is raised: the plug-in is not called, so there is nothing on the stack
  // to protect.
  if (!plugin->GuardsValid()) return Corrupted(plugin);
  // The fault guard takes a plain function and one pointer, so the call and its plug-in travel in
  // this struct.
  struct Context {
    Call* call;
    TPlugin* plugin;
  } context = {&call, plugin};
  // Has to be raised before the call. A drop in a nested walk, or the one further down, then sees
  // a depth above 0 and chains the plug-in instead of freeing code that may still be running.
  ++WalkDepth;
  DWORD code = CallWithFaultGuard(
      [](void* c) {
        Context* x = (Context*)c;
        (*x->call)(x->plugin);
      },
      &context);
  TPlugin* following;
  if (!code) {
    following = Live(plugin->next);
  } else {
    // A text that names no argument ends with its colon.
    size_t length = strlen(failure);
    // "Exception at ScriptCheck:" is followed by " plugin=0x...", while "Exception at
    // PluginCommand: 0x10" is followed by ", plugin=0x...".
    const char* gap = length && failure[length - 1] == ':' ? " " : ", ";
    if (withCode)
      Error("%s%splugin=0x%08lX, exceptioncode=0x%08lX", failure, gap, (unsigned long)(DWORD_PTR)plugin,
            (unsigned long)code);
    else
      Error("%s%splugin=0x%08lX", failure, gap, (unsigned long)(DWORD_PTR)plugin);
    following = DropPlugin(plugin);
  }
  // Comes after the successor was found, as finding it reads the plug-in that may be freed here. A
  // nested walk leaves the depth above 0 and so frees nothing.
  if (--WalkDepth == 0) FreeDropped();
  return following;
}

// A new or changed plug-in file has another key and so no old ids.
void RestoreCommandIds(TPlugin* plugin) {
  // Starting again at index 0 makes NewPluginCommandId hand out the remembered ids in their old
  // order, so a plug-in that asks in the same order gets the same ids as in the last run.
  plugin->rememberedCount =
      (int)GetPluginPrivateData(plugin->path, plugin->Name(), plugin->commandIds, QV_PLUGIN_COMMANDS);
  plugin->nextIdIndex = 0;
}

// Passes on the ids handed out in this run. Remembered ids the plug-in did not ask for lie beyond
// nextIdIndex and are left out.
void StoreCommandIds(TPlugin* plugin) {
  SetPluginPrivateData(plugin->path, plugin->Name(), plugin->commandIds, (unsigned)plugin->nextIdIndex);
}

// Leaves plugin->next as it is, because walks that stand on this plug-in still follow it. A
// plug-in that is not in the list changes nothing.
void Unlink(TPlugin* plugin) {
  for (TPlugin** link = &PluginList; *link; link = &(*link)->next) {
    if (*link == plugin) {
      *link = plugin->next;
      return;
    }
  }
}

}  // namespace

// Loading the library here already runs its DLL start code. If that fails, module stays null and
// the preset reason is the one reported. The guard words remain 0 until LoadPlugin has finished
// with the object.
TPlugin::TPlugin(const char* file)
    : module(LoadLibraryA(file)),
      guard1(0),
      next(nullptr),
      guard2(0),
      guard3(0),
      loaded(0),
      reason("Not a valid DLL"),
      nextIdIndex(0),
      rememberedCount(0),
      dropped(0),
      nextDropped(nullptr) {
  Known.insert(this);
  memset(commandIds, 0, sizeof commandIds);
  memset(&info, 0, sizeof info);
  memset(entries, 0, sizeof entries);
  lstrcpynA(path, file, sizeof path);
}

// Frees the library if Unload has not done so; Unload sets module to null, which prevents a second
// FreeLibrary.
TPlugin::~TPlugin() {
  Known.erase(this);
  if (module) FreeLibrary(module);
}

// Everything that needs the plug-in's code or data comes before FreeLibrary. The loaded flag
// decides whether PLDone is called and ids are stored, so a plug-in that failed to start or was
// dropped after a fault gets neither.
void TPlugin::Unload() {
  ForgetScriptRegistrations(this);
  if (loaded) StoreCommandIds(this);
  if (loaded && entries[PL_DONE]) {
    // A fault here is only reported: the unload goes on.
    DWORD code = CallWithFaultGuard([](void* p) { Entry<PLEntry1>((TPlugin*)p, PL_DONE)(0); }, this);
    if (code) Error("Exception at PLDone: %s, exceptioncode=0x%08lX", Name(), (unsigned long)code);
  }
  loaded = 0;
  // Differs from the 0xABCD that LoadPlugin writes, and so marks an object that has been unloaded.
  guard2 = 0xDEAD;
  if (module) FreeLibrary(module);
  module = nullptr;
}

// Passes through stages, and the first that fails decides the outcome: file, version tag, library,
// PLGetInfo, API version, entries, PLInit. The first two leave a trace line; from the library on,
// the failing stage puts its text in reason for ReportRefused. The returned plug-in belongs to the
// list, and callers must not delete it.
TPlugin* LoadPlugin(const char* path) {
  if (!path || !path[0] || !PluginFileExists(path)) {
    char error[256] = "", current[MAX_PATH] = "";
    // The error code is read before other system calls can replace it. Ignoring inserts is needed
    // because system texts may hold placeholders for which no arguments are given.
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0, error,
                   sizeof error, nullptr);
    GetCurrentDirectoryA(sizeof current, current);
    Error("Plug-in file does not exist: '%s', %s, CurrDir: %s", path ? path : "", error, current);
    return nullptr;
  }
  // Must come before the object is made, since its constructor loads the library and thereby runs
  // code from the file.
  if (!HasPluginTag(path)) {
    Error("Invalid plug-in tag in version information in %s", path);
    return nullptr;
  }
  TPlugin* plugin = new (std::nothrow) TPlugin(path);
  if (!plugin) {
    Error("Could not create plug-in object for %s", path);
    return nullptr;
  }
  if (plugin->module) {
    // Filled in before the call, so PLGetInfo can see how large the block is.
    plugin->info.size = sizeof plugin->info;
    // Bound on its own, ahead of the rest, because the version it reports decides whether the
    // other entries are looked up at all.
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
      // After a fault the answer counts as 0, the same as a refusal by the plug-in.
      int answer = code ? 0 : ask.answer;
      if (code) Error("Exception at PLGetInfo: %s, exceptioncode=0x%08lX", path, (unsigned long)code);
      if (!answer) {
        plugin->reason = "PLGetInfo() function failed";
      } else if (plugin->info.apiVersion != QV_PLUGIN_API) {
        plugin->reason = "PLGetInfo() returned invalid plug-in API version";
      } else {
        FARPROC init = GetProcAddress(plugin->module, "PLInit");
        // PLInit counts towards completeness although it has no slot in entries. A single missing
        // export refuses the plug-in.
        bool all = init != nullptr;
        for (int i = 0; i < PL_ENTRY_COUNT; ++i) {
          if (i == PL_GETINFO) continue;
          plugin->entries[i] = GetProcAddress(plugin->module, kEntryNames[i]);
          all = all && plugin->entries[i];
        }
        if (!all) {
          plugin->reason = "Not all exported functions present";
        } else {
          // Has to precede PLInit: a plug-in that asks for command ids while starting should
          // already get its remembered ones.
          RestoreCommandIds(plugin);
          // This block lives on the stack and is gone after loading, so a plug-in cannot keep its
          // address beyond PLInit.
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
          // The start counts when the call came back and its answer was not 0.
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
    // With loaded at 0, Unload skips PLDone and does not touch the stored ids; it releases the
    // library.
    plugin->Unload();
    delete plugin;
    return nullptr;
  }
  Detail("Plug-in loaded at address 0x%08lX : %s", (unsigned long)(DWORD_PTR)plugin->module, path);
  Detail("Plug-in name: %s", plugin->Name());
  // Linked in last, so a walk started from within PLInit does not reach a plug-in that is only
  // half started.
  plugin->next = PluginList;
  PluginList = plugin;
  return plugin;
}

// Each subkey's default value is the path of one plug-in; the default value of the list key itself
// steers where to look. Returns how many were loaded, 0 also when the key cannot be opened, which
// lets LoadAllPlugins turn to the other root.
int LoadRegisteredPlugins(HKEY root) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, PluginsKey().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  char value[MAX_PATH] = "";
  DWORD size = sizeof value, type = 0;
  if (RegQueryValueExA(key, nullptr, nullptr, &type, (BYTE*)value, &size) != ERROR_SUCCESS || type != REG_SZ)
    value[0] = 0;
  // Registry strings need not be stored with a terminator, so one is forced here; the same goes
  // for the paths below.
  value[sizeof value - 1] = 0;
  // All paths are gathered and the key closed before anything is loaded, so plug-in code that
  // changes the list cannot disturb the numbering of the subkeys.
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
  // A value starting with '0' restricts loading to the stored paths. Otherwise, with the value
  // "D:\Plug" and the stored path "C:\Old\a.dll", the order is D:\Plug\a.dll, then a.dll in the
  // program directory, then C:\Old\a.dll; the first that loads ends the search.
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

// Tries the program directory, then the list key's default value, then the AppPaths value. A copy
// that exists but is refused does not end the search. Returns 1 once one is loaded, else 0.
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
    // Tested here as well, so that a place without the file does not leave an error line from
    // LoadPlugin.
    if (!PluginFileExists(path.c_str())) continue;
    if (LoadPlugin(path.c_str())) {
      Detail("LoadScriptPlugin(); Script module loaded from: %s", path.c_str());
      return 1;
    }
  }
  return 0;
}

// Every plug-in window of the frame learns that the plug-in goes; its own
// close and call it no more.
static void ForgetPluginWindows(TPlugin* plugin) {
  HWND client = Host ? Host->MdiClient() : nullptr;
  // Collected first and told afterwards: a window that closes itself would break the chain of
  // siblings the loop is following.
  std::vector<TMdiWin*> windows;
  for (HWND child = client ? GetWindow(client, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT))
    if (TMdiWin* win = dynamic_cast<TMdiWin*>(TWin::GetWin(child)))
      if (win->Kind() == TMdiWin::KindPlugin) windows.push_back(win);
  for (TMdiWin* win : windows) win->PluginUnloading(plugin);
}

// Takes the head off before any plug-in code runs, so a walk started during the unload does not
// meet it. The windows are told while the library is still loaded. Reading the head afresh each
// time copes with a list that changes meanwhile.
void UnloadPlugins() {
  while (PluginList) {
    TPlugin* plugin = PluginList;
    PluginList = plugin->next;
    ForgetPluginWindows(plugin);
    Detail("Unloading plug-in: %s", plugin->Name());
    plugin->Unload();
    delete plugin;
  }
}

// Takes a faulted plug-in out of service and returns the next live one, or null at the end.
// Everything that could still lead to it, the link, its windows and the list, is cut before the
// object is freed or put aside.
TPlugin* DropPlugin(TPlugin* plugin) {
  // A fault in code that runs on after its plug-in was dropped in a walk
  // inside it.
  if (plugin->dropped) return Live(plugin->next);
  TPlugin* following = Live(plugin->next);
  // Keeps Unload from calling PLDone in code that has just faulted, and makes CallPluginWindowProc
  // turn the plug-in away.
  plugin->loaded = 0;
  // Its channels' script bindings go with its Unload, below or when the
  // outermost walk frees it: until then its code may still hold their
  // records. The script entries call no dropped plug-in meanwhile.
  if (Host) Host->Link().Forget(plugin);
  ForgetPluginWindows(plugin);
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
  // Inside a walk the object must outlive the call, so it is chained for FreeDropped; outside one
  // nothing holds it and it can go now.
  if (WalkDepth > 0) {
    plugin->dropped = 1;
    plugin->nextDropped = Dropped;
    Dropped = plugin;
  } else {
    plugin->Unload();
    delete plugin;
  }
  return following;
}

// Index 0 is the plug-in at the head, the one loaded last. A negative index or one past the end
// gives null.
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

// The second byte is the major number; the two hex digits of the low byte are read as decimal
// digits, and a final zero is dropped. 0x0125 gives 2 * 10 + 5, so "1.25"; 0x0120 gives 20,
// shortened to "1.2"; 0x0100 gives "1.0".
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
  // The 40 is room for the labels, the version and the line ends. A buffer that is too small gets
  // "internal error" and the function still returns 1; 0 means that there was no plug-in or no
  // buffer.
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

// Compares names exactly, upper and lower case included. The command given back is the last id
// handed to the plug-in in this run, or 0 if it has asked for none.
int FindPluginByName(const char* name, DWORD* command) {
  for (TPlugin* plugin = PluginList; plugin; plugin = plugin->next) {
    if (!name || strcmp(plugin->Name(), name) != 0) continue;
    if (command) *command = plugin->nextIdIndex > 0 ? plugin->commandIds[plugin->nextIdIndex - 1] : 0;
    return 1;
  }
  return 0;
}

// Remembered ids go first, then fresh ones. With three remembered, the fourth request takes
// NextFreeCommandId and appends it to the plug-in's ids, so Unload stores it with the rest.
DWORD NewPluginCommandId(TPlugin* plugin) {
  if (!plugin) return 0;
  if (plugin->nextIdIndex < plugin->rememberedCount) return plugin->commandIds[plugin->nextIdIndex++];
  // A stored counter may lie below the range for plug-in commands, so it is raised to the start of
  // that range.
  if (NextFreeCommandId < QV_FIRST_PLUGIN_COMMAND) NextFreeCommandId = QV_FIRST_PLUGIN_COMMAND;
  DWORD id = NextFreeCommandId++;
  // When the array is full the id is still handed out, but it is not remembered for the next run.
  if (plugin->nextIdIndex < QV_PLUGIN_COMMANDS) plugin->commandIds[plugin->nextIdIndex++] = id;
  return id;
}

TPluginHost* CurrentPluginHost() { return Host; }

const char* PluginNotifyName(int code) { return code >= 0 && code < 36 ? kNotifyNames[code] : "QVN_?"; }

// The host must be set first, because refusals are reported through it while loading, and the
// counter must be read before a plug-in can ask for an id. The machine's list is used when the
// user's list loaded nothing.
void LoadAllPlugins(TPluginHost* host) {
  Detail("Loading plug-ins");
  Host = host;
  NextFreeCommandId = GetNextPluginDataIndex();
  // Loaded first and therefore last in the list, so the registered plug-ins come before it in the
  // walks.
  LoadScriptPlugin();
  if (!LoadRegisteredPlugins(HKEY_CURRENT_USER)) LoadRegisteredPlugins(HKEY_LOCAL_MACHINE);
}

// The host stays set until the plug-ins are gone, since finding their windows needs its MDI
// client.
void UnloadAllPlugins() {
  SetNextPluginDataIndex(NextFreeCommandId);
  UnloadPlugins();
  Host = nullptr;
}

// Calls one plug-in, not the list, so the successor from Guarded is ignored. A plug-in that is
// missing, dropped or not loaded gives 0.
int CallPluginWindowProc(TPlugin* plugin, QvUserWinMsg* record) {
  if (!plugin || !plugin->loaded || plugin->dropped || !plugin->entries[PL_USERWINDOWPROC] || !record) return 0;
  char failure[64];
  snprintf(failure, sizeof failure, "Exception at MsgProc, wMsg=0x%X", (unsigned)record->message);
  int answer = 0;
  // Remains false when the guard words were broken or the call faulted, and the result is then 0.
  bool returned = false;
  Guarded(plugin, failure, [&](TPlugin* p) {
    answer = Entry<PLEntry1>(p, PL_USERWINDOWPROC)((DWORD)(DWORD_PTR)record);
    returned = true;
  });
  return returned ? answer : 0;
}

// Goes to the whole list and ignores the answers. A fault report here carries the exception code
// as well, through the last argument of Guarded.
void NotifyPluginList(int code, void* window, int channel, WPARAM wParam) {
  Detail("NotifyPlugins( %s ); iChannel=%i, wParam=%i", PluginNotifyName(code), channel, (int)wParam);
  for (TPlugin* plugin = PluginList; plugin;) {
    Error("--> TQuiskWin NotifyPlugins: uNotify=%i(%s)", code, PluginNotifyName(code));
    char failure[128];
    snprintf(failure, sizeof failure, "Exception at NotifyPlugins: %s", PluginNotifyName(code));
    plugin = Guarded(plugin, failure, [&](TPlugin* p) {
      Entry<PLEntry4>(p, PL_NOTIFY)((DWORD)code, (DWORD)(DWORD_PTR)window, (DWORD)channel, (DWORD)wParam);
    }, true);
  }
}

int PluginsHandleCommand(int command, void* window, int help) {
  // The codes for QVN_CMDHELP and QVN_COMMAND, as placed in kNotifyNames.
  int code = help ? 27 : 26;
  int taken = 0;
  // The first plug-in that answers with something other than 0 takes the command, and the ones
  // behind it are not asked.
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
    // Starts at 1 for each plug-in, so one that faults does not block the line; an answer of 0 is
    // a veto and ends the walk.
    int answer = 1;
    std::string failure = std::string("Exception at AskPluginsCanSend: ") + (line ? line : "");
    plugin = Guarded(plugin, failure.c_str(), [&](TPlugin* p) {
      answer = Entry<PLEntry3>(p, PL_WILLSEND)((DWORD)channel, (DWORD)(DWORD_PTR)line, (DWORD)kind);
    });
    if (!answer) return 0;
  }
  return 1;
}

// Gives 1 for "##" and 2 for "@" after leading blanks, 3 to 5 for the target's classes 1 to 3, 6
// when the text starts with one of the target's strings, and 0 otherwise. The order matters: "  ##
// x" is 1 whatever the target would say, and a class of 2 becomes 4. Classify gets the line with
// its blanks.
int ReceivedLineKind(const char* line, TTargetLink* target) {
  if (!line || !target) return 0;
  const char* text = line;
  while (*text == ' ') ++text;
  if (text[0] == '#' && text[1] == '#') return 1;
  if (text[0] == '@') return 2;
  int kind = target->Classify(line);
  if (kind >= 1 && kind <= 3) return kind + 2;
  std::vector<std::string> words;
  target->Strings(5, words);
  for (const std::string& word : words)
    if (!word.empty() && strncmp(text, word.c_str(), word.size()) == 0) return 6;
  return 0;
}

int PluginReceived(int channel, const char* line) {
  // The test for a number above 0 is needed because the host takes 0 as the active channel.
  // Without a window the kind is 0.
  TIOWin* win = Host && channel > 0 ? Host->Channel((unsigned)channel) : nullptr;
  int kind = ReceivedLineKind(line, win ? win->Engine().Parts().link : nullptr);
  // The answers are combined bit by bit, so the whole list sees the line and one plug-in's bits do
  // not cancel another's.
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
  // Kept for the length of the walk, so that code called back by a plug-in can ask which sheet,
  // channel and anchor are meant.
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
  // Reached after a fault too, since Guarded returns normally then; outside the walk the three
  // getters give null.
  PagesSheet = PagesChannel = PagesAnchor = nullptr;
  return 1;
}

// Ends at the first plug-in that answers with something other than 0, so list order decides when
// several would take the line.
int PluginLineAttr(const char* text, DWORD* attributes, void* window, unsigned flags) {
  int taken = 0;
  for (TPlugin* plugin = PluginList; plugin && !taken;)
    plugin = Guarded(plugin, "Exception at PluginLineAttr:", [&](TPlugin* p) {
      taken = Entry<PLEntry4>(p, PL_LINEATTR2)((DWORD)(DWORD_PTR)text, (DWORD)(DWORD_PTR)attributes,
                                               (DWORD)(DWORD_PTR)window, (DWORD)flags) != 0;
    });
  return taken;
}

void TellPluginsErrorDetected(int channel, const char* error, const char* command, const char* faultText, int kind) {
  std::string failure = std::string("Exception at TellPluginsErrorDetected: ") + (error ? error : "");
  for (TPlugin* plugin = PluginList; plugin;)
    plugin = Guarded(plugin, failure.c_str(), [&](TPlugin* p) {
      Entry<PLEntry5>(p, PL_ERRORRECEIVED)((DWORD)channel, (DWORD)(DWORD_PTR)error, (DWORD)(DWORD_PTR)command,
                                           (DWORD)(DWORD_PTR)faultText, (DWORD)kind);
    });
}

// The first answer other than 0 ends the walk and is returned; 0 means that no plug-in took the
// command.
int PluginDdeExecute(int channel, const char* command, const char* parameters) {
  std::string failure = std::string("Exception at PluginDdeExecute: ") + (command ? command : "");
  int answer = 0;
  for (TPlugin* plugin = PluginList; plugin && !answer;)
    plugin = Guarded(plugin, failure.c_str(), [&](TPlugin* p) {
      answer = Entry<PLEntry3>(p, PL_DDEEXECUTE)((DWORD)channel, (DWORD)(DWORD_PTR)command,
                                                 (DWORD)(DWORD_PTR)parameters);
    });
  return answer;
}

// Works like PluginDdeExecute, except that the answer is handed back as a DWORD.
DWORD PluginDdeRequest(int channel, DWORD item, const char* name) {
  std::string failure = std::string("Exception at PluginDdeRequest: ") + (name ? name : "");
  DWORD answer = 0;
  for (TPlugin* plugin = PluginList; plugin && !answer;)
    plugin = Guarded(plugin, failure.c_str(), [&](TPlugin* p) {
      answer = (DWORD)Entry<PLEntry3>(p, PL_DDEREQUEST)((DWORD)channel, item, (DWORD)(DWORD_PTR)name);
    });
  return answer;
}

// ------------------------------------------------------ the script plug-in

namespace {

// A channel without a traffic setup counts as having scripts allowed.
int NoScript(TIOWin* win) { return win->trafficSetup && win->trafficSetup->NoScript; }

// The channel's script plug-in, while it is still in the list: one
// dropped in a walk inside its own call stays bound until the outermost
// walk ends, but gets no more calls.
TPlugin* ScriptOf(TIOWin* win) {
  TPlugin* plugin = win ? ChannelScriptPlugin(win) : nullptr;
  return plugin && !plugin->dropped ? plugin : nullptr;
}

// The result may be null when nothing is being transmitted, and the callers test for it.
TTransmitState* Transmission(TIOWin* win) { return win->Engine().transmit.Transmission(); }

// The transmission, the lock and the variables switch; the rest cleared.
void Refresh(QvScriptContext* context, TIOWin* win, TTransmitState* transmission) {
  context->transmission = transmission;
  context->locked = win->IsLocked() ? 1 : 0;
  context->variables = ScriptVariablesOn(win);
  // Cleared so that a call without a file does not show the plug-in the kind, file or level of an
  // earlier one.
  context->kind = 0;
  context->transmitFile = nullptr;
  context->transmitLevel = 0;
}

// The running transmission's file and nesting level besides.
void RefreshWithFile(QvScriptContext* context, TIOWin* win, TTransmitState* transmission, int kind) {
  Refresh(context, win, transmission);
  context->kind = kind;
  if (transmission) {
    context->transmitFile = transmission->FileName();
    context->transmitLevel = transmission->Depth();
  }
}

// One call into the channel's script plug-in; 0 when it faulted (and was
// dropped).
template <class Call>
int CallScript(TPlugin* plugin, const std::string& failure, Call call) {
  int answer = 0;
  Guarded(plugin, failure.c_str(), [&](TPlugin* p) { answer = call(p); });
  return answer;
}

}  // namespace

// Reports on the given level, or on the channel's current transmission when level is null. Without
// a transmission or a script plug-in it returns 0 before the context is touched.
int ScriptEvent(TIOWin* win, int event, TTransmitState* level) {
  TTransmitState* transmission = level ? level : win ? Transmission(win) : nullptr;
  TPlugin* plugin = ScriptOf(win);
  if (!transmission || !plugin) return 0;
  QvScriptContext* context = ChannelScriptContext(win);
  // 1 stands for a transmission from a window, 3 for one nested in another, 2 for an outermost one
  // from elsewhere.
  int kind = transmission->SourceKind() == TTransmitState::Window ? 1 : transmission->Outer() ? 3 : 2;
  RefreshWithFile(context, win, transmission, kind);
  char failure[64];
  snprintf(failure, sizeof failure, "Exception at ScriptEvent: 0x%X", event);
  return CallScript(plugin, failure, [&](TPlugin* p) {
    return Entry<PLEntry2>(p, PL_SCRIPTEVENT)((DWORD)(DWORD_PTR)context, (DWORD)event);
  });
}

int HasScriptPlugin(TIOWin* win) { return ScriptOf(win) != nullptr; }

// Works without a transmission too: the line index is then 0 and the context names no file. Unlike
// ScriptReceived, it does not look at the NoScript switch.
int ScriptProcess(TIOWin* win, const char* line, int kind) {
  TPlugin* plugin = ScriptOf(win);
  if (!plugin) return 0;
  QvScriptContext* context = ChannelScriptContext(win);
  TTransmitState* transmission = Transmission(win);
  RefreshWithFile(context, win, transmission, kind);
  int index = transmission ? transmission->CurrentLine() : 0;
  return CallScript(plugin, std::string("Exception at ScriptProcess: ") + (line ? line : ""), [&](TPlugin* p) {
    return Entry<PLEntry3>(p, PL_SCRIPTSEND)((DWORD)(DWORD_PTR)context, (DWORD)(DWORD_PTR)line, (DWORD)index);
  });
}

int ScriptReceived(TIOWin* win, const char* line, int prompt) {
  TPlugin* plugin = ScriptOf(win);
  if (!plugin || NoScript(win)) return 0;
  QvScriptContext* context = ChannelScriptContext(win);
  // The short refresh is used, so kind, file and level are 0 or null for received lines even while
  // a file is being transmitted.
  Refresh(context, win, Transmission(win));
  return CallScript(plugin, std::string("Exception at ScriptReceived: ") + (line ? line : ""), [&](TPlugin* p) {
    return Entry<PLEntry3>(p, PL_SCRIPTRECEIVED)((DWORD)(DWORD_PTR)context, (DWORD)(DWORD_PTR)line,
                                                 (DWORD)(prompt ? 1 : 0));
  });
}

// Needs a running transmission. The context is passed as the last refresh left it.
int ScriptCheck(TIOWin* win) {
  TPlugin* plugin = ScriptOf(win);
  if (!plugin || NoScript(win) || !Transmission(win)) return 0;
  QvScriptContext* context = ChannelScriptContext(win);
  return CallScript(plugin, "Exception at ScriptCheck:",
                    [&](TPlugin* p) { return Entry<PLEntry1>(p, PL_SCRIPTCHECK)((DWORD)(DWORD_PTR)context); });
}

// Has the same conditions as ScriptCheck, and likewise does not refresh the context.
int ScriptFindLabel(TIOWin* win, const char* line, const char* label, char* found) {
  TPlugin* plugin = ScriptOf(win);
  if (!plugin || NoScript(win) || !Transmission(win)) return 0;
  QvScriptContext* context = ChannelScriptContext(win);
  return CallScript(plugin, std::string("Exception at ScriptFindLabel: ") + (line ? line : ""), [&](TPlugin* p) {
    return Entry<PLEntry4>(p, PL_SCRIPTLABEL)((DWORD)(DWORD_PTR)context, (DWORD)(DWORD_PTR)line,
                                              (DWORD)(DWORD_PTR)label, (DWORD)(DWORD_PTR)found);
  });
}

// Passes the text alone, without a context, so neither a transmission nor the NoScript switch
// matters.
int ScriptHelp(TIOWin* win, const char* text) {
  TPlugin* plugin = ScriptOf(win);
  if (!plugin) return 0;
  return CallScript(plugin, std::string("Exception at ScriptHelp: ") + (text ? text : ""), [&](TPlugin* p) {
    return Entry<PLEntry1>(p, PL_SCRIPTHELP)((DWORD)(DWORD_PTR)text);
  });
}
