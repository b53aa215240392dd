// The plug-in host: finding and binding the plug-in libraries, the list they
// live in, and the calls into them (notifications, command offers, the
// per-line questions and property pages).
#pragma once

#include <windows.h>

#include "plrecords.h"
#include "sysinfo.h"  // HasPluginTag

class TIOWin;
class TPluginHost;
class TTargetLink;
class TTransmitState;

enum {
  QV_PLUGIN_COMMANDS = 256,
};

typedef int(WINAPI* PLEntry1)(DWORD);
typedef int(WINAPI* PLEntry2)(DWORD, DWORD);
typedef int(WINAPI* PLEntry3)(DWORD, DWORD, DWORD);
typedef int(WINAPI* PLEntry4)(DWORD, DWORD, DWORD, DWORD);
typedef int(WINAPI* PLEntry5)(DWORD, DWORD, DWORD, DWORD, DWORD);

// The entry points bound by name, in table order.
enum PluginEntry {
  PL_DONE,
  PL_NOTIFY,
  PL_GETINFO,
  PL_USERWINDOWPROC,
  PL_LINEATTR2,
  PL_HASRECEIVED,
  PL_ERRORRECEIVED,
  PL_WILLSEND,
  PL_CANADDPROPERTYPAGE,
  PL_DDEREQUEST,
  PL_DDEEXECUTE,
  PL_SCRIPTEVENT,
  PL_SCRIPTSEND,
  PL_SCRIPTCHECK,
  PL_SCRIPTRECEIVED,
  PL_SCRIPTLABEL,
  PL_SCRIPTBREAKPOINT,
  PL_SCRIPTHELP,
  PL_ENTRY_COUNT
};

// One loaded plug-in library.
class TPlugin {
 public:
  explicit TPlugin(const char* path);
  ~TPlugin();

  HMODULE module;
  DWORD guard1;
  TPlugin* next;
  DWORD guard2;
  DWORD guard3;
  int loaded;
  const char* reason;
  DWORD commandIds[QV_PLUGIN_COMMANDS];
  int nextIdIndex;
  int rememberedCount;
  char path[MAX_PATH];
  PLInfo info;
  FARPROC entries[PL_ENTRY_COUNT];

  // Set when it was dropped while a walk was still running: it is out of
  // the list, and freed when the outermost walk ends.
  int dropped;
  TPlugin* nextDropped;

  bool GuardsValid() const { return guard1 == 0xABBA && guard2 == 0xABCD && guard3 == 0xABBA; }
  const char* Name() const { return info.name ? info.name : ""; }
  // Normal unload: PLDone when loaded, guard marked, library freed.
  void Unload();
};

// Head of the list: the most recently loaded plug-in first.
extern TPlugin* PluginList;

// The script plug-in, then those of the current user's list, else those of
// the machine's; the host is held until they are unloaded.
void LoadAllPlugins(TPluginHost* host);
// Keeps the next free command id in the desktop list and unloads them all.
void UnloadAllPlugins();
// PLNotify of every loaded plug-in in list order.
void NotifyPluginList(int code, void* window, int channel, WPARAM wParam);

TPlugin* LoadPlugin(const char* path);
// Loads the plug-ins listed under the key of one root; the number loaded.
int LoadRegisteredPlugins(HKEY root);
int LoadScriptPlugin();
void UnloadPlugins();
TPlugin* DropPlugin(TPlugin* plugin);
// PLUserWindowProc of the plug-in with the record of a window message: its
// answer, 0 when it has none or faulted (it is dropped then).
int CallPluginWindowProc(TPlugin* plugin, QvUserWinMsg* record);

const char* GetPluginName(int index);
int GetPluginInfo(int index, char* name, DWORD* version, char* copyright, char* file);
int FindPluginByName(const char* name, DWORD* command);
// "Name=..\r\nVersion=..": non-zero when filled.
int FormatPluginInfoText(TPlugin* plugin, char* buffer, int size);
// The same for the plug-in at that list index; 0 past the end.
int GetPluginInfoText(int index, char* buffer, int size);
// The minor number of a version word as shown: 0x0210 gives "2.1".
void FormatPluginVersion(DWORD version, char* out, int size);
// Hands out the next free command id to a plug-in; 0 when none is left.
DWORD NewPluginCommandId(TPlugin* plugin);

// Offers a command (26) or a help request (27) until one plug-in takes it.
int PluginsHandleCommand(int command, void* window, int help);
// PLWillSend of every plug-in until the first refusal: 0 refused, 1 allowed.
int AskPluginsCanSend(int channel, const char* line, int kind);
// Kind of a received line for PLHasReceived; every line is 0 without a
// target driver.
int ReceivedLineKind(const char* line, TTargetLink* target);
// PLHasReceived of every plug-in; their answers ORed.
int PluginReceived(int channel, const char* line);
// PLLineAttr2 until one answers non-zero: 1 when one did.
int PluginLineAttr(const char* text, DWORD* attributes, void* window, unsigned flags);
// PLErrorReceived of every plug-in with the reply's error and the command.
void TellPluginsErrorDetected(int channel, const char* error, const char* command, const char* faultText, int kind);
// The first non-zero answer (0x8000: handled), else 0.
int PluginDdeExecute(int channel, const char* command, const char* parameters);
// The first non-zero answer (a DDE data handle), else 0.
DWORD PluginDdeRequest(int channel, DWORD item, const char* name);
// PLCanAddPropertyPage of every plug-in; the sheet is the context while it runs.
int AddPluginPropertyPages(void* channel, void* sheet, void* parentItem, int channelNumber);
// The sheet that PLAddPropertyPage adds to: only set while the pages are asked.
void* CurrentPluginSheet();

// The script entries of a channel: each calls the channel's script
// plug-in only, after refreshing the record as the call says, and answers
// 0 when none is bound.
// level: the transmission the event is about (null: the current one).
int ScriptEvent(TIOWin* win, int event, TTransmitState* level = nullptr);
// The send engine has answered for NoScript already.
int ScriptProcess(TIOWin* win, const char* line, int kind);
// Whether the channel has a script plug-in that may still be called.
int HasScriptPlugin(TIOWin* win);
int ScriptReceived(TIOWin* win, const char* line, int prompt);
int ScriptCheck(TIOWin* win);
// 0 no label on the line, 1 another one, 2 the one sought; the label
// found goes into the 256-byte buffer.
int ScriptFindLabel(TIOWin* win, const char* line, const char* label, char* found);
int ScriptHelp(TIOWin* win, const char* text);

// The host's name of a notification code for the trace.
const char* PluginNotifyName(int code);
extern DWORD NextFreeCommandId;
