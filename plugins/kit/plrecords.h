// The records the program and its plug-ins exchange through the PL entry
// points and the host callbacks. Both sides are built separately, so every
// layout is fixed here once, for 32-bit pointers, and checked.
#pragma once

#include <stddef.h>
#include <windows.h>

#pragma pack(push, 4)

// What a plug-in tells about itself in PLGetInfo.
struct PLInfo {
  DWORD size;  // 32
  const char* name;
  DWORD apiVersion;  // 0x500
  DWORD version;     // major in bits 8-15, minor as two BCD digits
  DWORD flags;
  DWORD zero;
  const char* copyright;
  const char* help;  // "topic=file.hlp"
};

struct QvChannelInfo;
struct QvWindowInfo;
struct QvWindowCreate;
struct QvScriptContext;
struct QvUserMsg;
struct QvPropertyPage;

// The host callbacks, in the order of the init block. The window is the
// host's window object, the plug-in the host handle of the init block.
typedef int(WINAPI* PLEnumPluginProc)(int index, PLInfo* info);
typedef int(WINAPI* PLGetWindowInfoProc)(void* window, QvWindowInfo* info);
typedef int(WINAPI* PLGetChannelInfoProc)(void* window, QvChannelInfo* info);
typedef int(WINAPI* PLNewWindowProc)(void* plugin, QvWindowCreate* create);
typedef int(WINAPI* PLGetFreeValueProc)(void* plugin, int code);
typedef int(WINAPI* PLGetAttrProc)(int index, void* window);
typedef int(WINAPI* PLRegisterScriptProc)(void* plugin, void* window, void* context, int reg);
typedef int(WINAPI* PLScriptCommandProc)(void* plugin, QvScriptContext* context, int code, int number,
                                         const char* text);
typedef int(WINAPI* PLScriptCommand2Proc)(void* plugin, QvScriptContext* context, int code, int value, void* data);
typedef int(WINAPI* PLNewMenuProc)(void* menu);
typedef int(WINAPI* PLShowDoc2Proc)(int channel, const char* text, DWORD value, DWORD type);
typedef int(WINAPI* PLFetchDocProc)(int channel, const char* text, char* buffer, int size);
typedef int(WINAPI* PLGetLineProc)(void* window, int line, char* buffer);
typedef int(WINAPI* PLAddUserMsgProc)(void* window, const QvUserMsg* message);
typedef int(WINAPI* PLGetFileInfoProc)(int type, char* buffer, int size);
typedef int(WINAPI* PLExecuteProc)(int code, int channel, const char* text);
typedef int(WINAPI* PLGetPropProc)(int channel, const GUID* guid, int index, void* buffer, int size);
typedef int(WINAPI* PLPutPropProc)(int channel, const GUID* guid, int index, const void* data, int size);
typedef int(WINAPI* PLAddPropertyPageProc)(void* sheet, const QvPropertyPage* page);

// The init block handed to PLInit: 30 words, on the host's stack for the
// call only.
struct PLInitData {
  DWORD size;  // 120
  void* plugin;
  HINSTANCE instance;
  HWND mainWindow;
  DWORD hostVersion;  // 0x720
  DWORD zero1[2];
  HMODULE module;
  PLEnumPluginProc enumPlugin;
  PLGetWindowInfoProc getWindowInfo;
  PLGetChannelInfoProc getChannelInfo;
  PLNewWindowProc newWindow;
  PLGetFreeValueProc getFreeValue;
  PLGetAttrProc getAttr;
  PLRegisterScriptProc registerScript;
  PLScriptCommandProc scriptCommand;
  PLScriptCommand2Proc scriptCommand2;
  PLNewMenuProc newMenu;
  PLShowDoc2Proc showDoc2;
  PLFetchDocProc fetchDoc;
  PLGetLineProc getLine;
  PLAddUserMsgProc addUserMsg;
  PLGetFileInfoProc getFileInfo;
  PLExecuteProc execute;
  DWORD zero2[2];
  PLGetPropProc getProp;
  PLPutPropProc putProp;
  PLAddPropertyPageProc addPropertyPage;
  DWORD zero3;
};

// A channel as PLGetChannelInfo describes it. The texts lie in host
// buffers that the next call overwrites.
struct QvChannelInfo {
  DWORD size;  // at least 48 from the caller; the host writes 48
  void* window;
  int number;
  const char* name;  // null when the channel has none
  const char* file;  // the channel file's path, or "File name unknown"
  int portState;     // as the target driver keeps it, 0 without one
  int targetType;
  int transmission;  // 0 none, 1 running, 2 paused, 3 paused and held
  int locked;
  const char* transmitFile;  // null when none runs
  int transmitLevel;
  int canLookUp;  // documentation can be looked up now
};

// An MDI text window through its view (exactly 80 bytes).
struct QvWindowInfo {
  DWORD size;  // 80
  const char* file;
  int channel;
  int mouseMode;
  int lines;
  int lineSize;
  int caretColumn, caretLine;
  int leftColumn, topLine;
  int visibleColumns;  // minus one
  int pageLines;
  int blockSelected;
  int squareBlocks;
  int anchorColumn, anchorLine;
  int endColumn, endLine;
  int modified;
  DWORD reserved;
};

// What PLNewWindow makes a plug-in window of (at least 60 bytes).
struct QvWindowCreate {
  DWORD size;
  DWORD unused;
  const char* className;
  const char* title;
  HICON icon;
  HCURSOR cursor;
  HBRUSH background;
  DWORD style;
  int x, y, width, height;
  int channel;
  DWORD pluginValue;
  DWORD printCommand;
};

// What PLUserWindowProc gets for every message of a plug-in window (28
// bytes). A non-zero answer makes result the message's result.
struct QvUserWinMsg {
  HWND wnd;
  void* window;  // the host's window object
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result;  // 0 on entry
  DWORD pluginValue;
};

// A plug-in window's messages: 0x600 wParam 1 asks the state word (bits of
// the commands it enables), wParam 2 its channel; 0x601 wParam 1 sets the
// state word, wParam 2 the channel, to lParam.
enum { QV_USERWIN_QUERY = 0x600, QV_USERWIN_SET = 0x601 };

// A channel's record shared with its script plug-in.
struct QvScriptContext {
  DWORD size;  // 36
  void* window;
  void* value;  // the plug-in's own, from PLRegisterScript
  void* transmission;
  int locked;
  int variables;
  int kind;  // the transmission's kind or the line's send kind
  const char* transmitFile;
  int transmitLevel;
};

// A message a plug-in adds to the host's message window. The host reads
// the words from flags on and keeps the rest of the item itself.
struct QvUserMsg {
  DWORD size;  // 24
  DWORD flags;  // bits 0-1 insertion, bit 2 open the window, bits 8-11 the kind
  DWORD number;
  const char* title;  // not null
  const char* text;   // not null
  const char* cause;  // may be null
};

// A property page a plug-in adds to the channel sheet being built.
struct QvPropertyPage {
  DWORD size;  // 40
  DWORD zero1;
  HINSTANCE instance;
  DWORD word12;  // handed on to the naming module's page record
  DWORD zero2;
  DWORD word20, word24;  // handed on as well
  HWND page;  // a child dialog of the parent the host gave
  const char* title;
  const char* description;
};

// A command a plug-in adds to a menu or a tool bar (PLNewMenu).
struct QvPluginMenu {
  DWORD size;  // 44
  DWORD id;    // QV_FIRST_PLUGIN_COMMAND or above, unless a pop-up is given
  DWORD target;
  LONG position;  // negative: at the end
  DWORD stateMask;
  const char* text;  // null removes the item
  const char* prompt;
  HBITMAP bitmaps[3];
  HMENU popup;
};

#pragma pack(pop)

static_assert(sizeof(PLInfo) == 32, "plug-in information record");
static_assert(sizeof(PLInitData) == 120, "plug-in init block");
static_assert(offsetof(PLInitData, enumPlugin) == 32, "first callback");
static_assert(sizeof(QvUserWinMsg) == 28, "plug-in window message record");
static_assert(offsetof(PLInitData, execute) == 92, "last callback of the first run");
static_assert(offsetof(PLInitData, getProp) == 104, "property callbacks");
static_assert(offsetof(PLInitData, addPropertyPage) == 112, "page callback");
static_assert(sizeof(QvChannelInfo) == 48, "channel record");
static_assert(offsetof(QvChannelInfo, canLookUp) == 44, "channel record's last word");
static_assert(sizeof(QvWindowInfo) == 80, "window record");
static_assert(offsetof(QvWindowInfo, modified) == 72, "window record's modified word");
static_assert(sizeof(QvWindowCreate) == 60, "window creation record");
static_assert(sizeof(QvScriptContext) == 36, "script context");
static_assert(sizeof(QvUserMsg) == 24, "message record");
static_assert(sizeof(QvPropertyPage) == 40, "page record");
static_assert(offsetof(QvPropertyPage, page) == 28, "page window");
static_assert(sizeof(QvPluginMenu) == 44, "plug-in menu record");
static_assert(offsetof(QvPluginMenu, popup) == 40, "menu record's pop-up");

enum {
  QV_PLUGIN_API = 0x500,
  QV_HOST_VERSION = 0x720,
  // The plug-ins' command identifiers start here.
  QV_FIRST_PLUGIN_COMMAND = 0x3000,
};

// Notification codes of PLNotify.
enum {
  QVN_INITEND = 1, QVN_WILLQUIT, QVN_CHNLNEW, QVN_CHNLCLOSE, QVN_CHNLPROP, QVN_CHNLPORT, QVN_CHNLLOCK,
  QVN_ACTVNONE, QVN_ACTVCHNL, QVN_ACTVCMD, QVN_ACTVMSG, QVN_ACTVSCD, QVN_ACTVUSER, QVN_APPACTV, QVN_APPDEACTV,
  QVN_APPMIN, QVN_APPMAX, QVN_APPREST, QVN_CHNLNUM, QVN_TRMSTART, QVN_TRMSTOP, QVN_TRMPAUSE, QVN_TRMRESUME,
  QVN_MACSTART, QVN_MACSTOP, QVN_COMMAND, QVN_CMDHELP, QVN_PROMPT, QVN_ACTVFILETREE
};

// Actions of PLExecute.
enum {
  QVEX_CONNECT = 1, QVEX_RELEASE = 2, QVEX_SEND = 3, QVEX_TRANSMIT = 4, QVEX_PAUSE = 5, QVEX_BREAK = 6,
  QVEX_STOP = 7, QVEX_MACRO = 8
};
