// The interface between the hosts of target drivers (this module and the
// main program) and the target drivers (.trg): the init record and key
// codes, the port states and request results they share, the string lists
// and printout kinds, the 17 TRG_ entry points bound by name, and the
// summary of the target type that the hosts write into the channel. Drivers
// are built apart from their hosts, so every offset here is fixed.
#pragma once

#include <windows.h>

#include <stddef.h>
#include <string.h>

#include <type_traits>

#include "cfgvault.h"  // GUID_NC_TARGET_SETTINGS, NC_GUID
#include "drvinfo.h"  // TargetInfoRecord (40 bytes), TRG_GetInfo's type

typedef void* HCHANNEL;
// A target as its host sees it; inside a driver it is the target object.
typedef void* HTARGET;

// Callbacks of the host: the login engine's CARead, CAWrite and CAMode and
// the naming module's NCGetProp and NCSetProp.
typedef int(WINAPI* TRGREADPROC)(HCHANNEL channel, void* buffer, int size);
typedef int(WINAPI* TRGWRITEPROC)(HCHANNEL channel, const void* data, int length);
typedef int(WINAPI* TRGMODEPROC)(HCHANNEL channel, int request, int value);
typedef unsigned(WINAPI* TRGGETPROPPROC)(HCHANNEL channel, const GUID* guid, unsigned index, void* buffer,
                                         unsigned size);
typedef int(WINAPI* TRGSETPROPPROC)(HCHANNEL channel, const GUID* guid, unsigned index, const void* data,
                                    unsigned size);

enum { TARGET_INFO_SIZE = 40 };
enum { TARGET_INIT_SIZE_MML = 60, TARGET_INIT_SIZE_MAIN = 68 };

// Requests of the mode function.
enum { TRG_MODE_XMODEM = 1, TRG_MODE_LINEBREAK = 2 };

// Host flags: the driver shows no dialog.
enum { TRG_HOST_NODIALOG = 1 };

#pragma pack(push, 4)
struct TargetKeyCodes {
  DWORD connect;
  DWORD release;
  DWORD send;
  DWORD breakKey;
};

// Owned by the host and kept at one address until TRG_Done: the target
// keeps a pointer to it.
struct TargetInitRecord {
  DWORD size;  // 68 from the main program, 60 from the MML module
  DWORD typeIndex;
  TRGREADPROC read;
  TRGWRITEPROC write;
  TRGMODEPROC mode;
  TRGGETPROPPROC getProp;
  TRGSETPROPPROC setProp;
  DWORD hostFlags;
  HWND hostWindow;
  TargetKeyCodes keys;  // 36
  DWORD portState;      // 52, shared with the host
  DWORD result;         // 56, TargetResult of the last request
  const char* userName; // 60, only when size >= 68
  DWORD loggedOff;      // 64, only when size >= 68
};
#pragma pack(pop)
static_assert(sizeof(TargetKeyCodes) == 16, "key codes are 16 bytes");
static_assert(sizeof(TargetInitRecord) == 68, "init record is 68 bytes");
static_assert(offsetof(TargetInitRecord, typeIndex) == 4, "type index at 4");
static_assert(offsetof(TargetInitRecord, read) == 8, "read function at 8");
static_assert(offsetof(TargetInitRecord, write) == 12, "write function at 12");
static_assert(offsetof(TargetInitRecord, mode) == 16, "mode function at 16");
static_assert(offsetof(TargetInitRecord, getProp) == 20, "get-property function at 20");
static_assert(offsetof(TargetInitRecord, setProp) == 24, "set-property function at 24");
static_assert(offsetof(TargetInitRecord, hostFlags) == 28, "host flags at 28");
static_assert(offsetof(TargetInitRecord, hostWindow) == 32, "host window at 32");
static_assert(offsetof(TargetInitRecord, keys) == 36, "key codes at 36");
static_assert(offsetof(TargetInitRecord, keys.release) == 40, "release key at 40");
static_assert(offsetof(TargetInitRecord, keys.send) == 44, "send key at 44");
static_assert(offsetof(TargetInitRecord, keys.breakKey) == 48, "break key at 48");
static_assert(offsetof(TargetInitRecord, portState) == 52, "port state at 52");
static_assert(offsetof(TargetInitRecord, result) == 56, "result at 56");
static_assert(offsetof(TargetInitRecord, userName) == 60, "user name at 60");
static_assert(offsetof(TargetInitRecord, loggedOff) == 64, "logged-off flag at 64");

// Key code bits: the character in bits 0 to 7.
enum { TRG_KEY_CHAR = 0xFF, TRG_KEY_DEFINED = 0x10000, TRG_KEY_SENDCHAR = 0x20000 };

enum PortState {
  PORT_CLOSED = 0,
  PORT_XMODEM = 1,
  PORT_SETUP = 2,
  PORT_RELEASED = 3,
  PORT_CONNECTED = 4,
  PORT_CONNECTING = 5,
  PORT_BREAKING = 6
};

enum TargetResult {
  TRG_DONE = 0,
  TRG_NOT_POSSIBLE = 1,
  TRG_NO_TIMER = 2,
  TRG_WRITE_FAILED = 3,
  TRG_NO_BREAK = 4,
  TRG_LOGIN_REFUSED = 5
};

// String lists 1 to 16, each a MultiString: NUL-terminated texts ended by
// an empty text.
enum {
  TRG_LIST_PROMPTS = 1,
  TRG_LIST_SUBPROMPTS = 2,
  TRG_LIST_SESSION_END = 3,
  TRG_LIST_REJECTED = 4,
  TRG_LIST_EXECUTED = 5,
  TRG_LIST_ORDERED = 6,
  TRG_LIST_BUSY = 7,
  TRG_LIST_CONFIRM_REPLIES = 8,
  TRG_LIST_DIALOGUE_END = 9,
  TRG_LIST_CONFIRM_QUESTIONS = 10,
  TRG_LIST_PRINTOUT_END = 11,
  TRG_LIST_PASSWORD = 15,
  TRG_LIST_LOGIN_FAILURE = 16,
  TRG_LIST_COUNT = 16
};

// What TRG_IsPrintout is asked for and answers; 0 asks for every kind.
enum PrintoutKind {
  PRINTOUT_NONE = 0,
  PRINTOUT_HEADER = 1,
  PRINTOUT_ALARM = 2,
  PRINTOUT_CEASING = 3,
  PRINTOUT_CPT = 4,
  PRINTOUT_PLUS = 5
};

// The entry points, exported under these undecorated names (TRG_GetInfo's
// type, TRGGETINFOPROC, is in drvinfo.h).
typedef HTARGET(WINAPI* TRGINITPROC)(HCHANNEL channel, TargetInitRecord* record);
typedef int(WINAPI* TRGDONEPROC)(HTARGET target, int save);
typedef const char*(WINAPI* TRGGETSTRINGSPROC)(HTARGET target, int list, int useDefault);
typedef int(WINAPI* TRGSETSTRINGSPROC)(HTARGET target, int list, const char* text);
typedef int(WINAPI* TRGISPRINTOUTPROC)(HTARGET target, int kind, const char* line);
typedef int(WINAPI* TRGFAULTCODEPROC)(HTARGET target, const char* line, int* code);
typedef int(WINAPI* TRGDEFAULTPROC)(HTARGET target, TargetInitRecord* record);
typedef int(WINAPI* TRGTARGETREADPROC)(HTARGET target, void* buffer, int size);
typedef int(WINAPI* TRGTARGETWRITEPROC)(HTARGET target, const void* data, int length);
typedef int(WINAPI* TRGXMODEMPROC)(HTARGET target, int on);
typedef int(WINAPI* TRGCONNECTPROC)(HTARGET target, const char* userName, const char* password, int keepPassword);
typedef int(WINAPI* TRGRELEASEPROC)(HTARGET target, int value);
// TRG_Break, TRG_CanConnect, TRG_CanRelease and TRG_CanBreak.
typedef int(WINAPI* TRGREQUESTPROC)(HTARGET target);

// The 17 entry points of one driver.
struct TargetEntryPoints {
  TRGGETINFOPROC getInfo;
  TRGINITPROC init;
  TRGDONEPROC done;
  TRGGETSTRINGSPROC getStrings;
  TRGSETSTRINGSPROC setStrings;
  TRGISPRINTOUTPROC isPrintout;
  TRGFAULTCODEPROC faultCode;
  TRGDEFAULTPROC setDefault;
  TRGTARGETREADPROC read;
  TRGTARGETWRITEPROC write;
  TRGXMODEMPROC xmodem;
  TRGCONNECTPROC connect;
  TRGRELEASEPROC release;
  TRGREQUESTPROC breakLine;
  TRGREQUESTPROC canConnect;
  TRGREQUESTPROC canRelease;
  TRGREQUESTPROC canBreak;
};

// Binds every entry point of a loaded driver by name; false when one is
// missing (the others are bound all the same, a missing one is null).
inline bool TrgBindEntryPoints(HMODULE module, TargetEntryPoints* entries) {
  bool all = true;
  auto bind = [&](auto& slot, const char* name) {
    FARPROC found = module ? GetProcAddress(module, name) : 0;
    slot = reinterpret_cast<typename std::remove_reference<decltype(slot)>::type>(reinterpret_cast<void*>(found));
    all = all && found;
  };
  bind(entries->getInfo, "TRG_GetInfo");
  bind(entries->init, "TRG_Init");
  bind(entries->done, "TRG_Done");
  bind(entries->getStrings, "TRG_GetStrings");
  bind(entries->setStrings, "TRG_SetStrings");
  bind(entries->isPrintout, "TRG_IsPrintout");
  bind(entries->faultCode, "TRG_FaultCode");
  bind(entries->setDefault, "TRG_Default");
  bind(entries->read, "TRG_Read");
  bind(entries->write, "TRG_Write");
  bind(entries->xmodem, "TRG_XModem");
  bind(entries->connect, "TRG_Connect");
  bind(entries->release, "TRG_Release");
  bind(entries->breakLine, "TRG_Break");
  bind(entries->canConnect, "TRG_CanConnect");
  bind(entries->canRelease, "TRG_CanRelease");
  bind(entries->canBreak, "TRG_CanBreak");
  return all;
}

// The summary of the channel's target type that its host writes once the
// target is made: the type record under GUID_NC_TARGET_SETTINGS, and the low
// byte of each of the four keys under a GUID of its own.
#pragma pack(push, 4)
struct TargetSummaryRecord {
  DWORD size;  // 44
  DWORD type;
  DWORD flags;
  char name[32];
};
#pragma pack(pop)
static_assert(sizeof(TargetSummaryRecord) == 44, "target summary is 44 bytes");
static_assert(offsetof(TargetSummaryRecord, flags) == 8, "flags at 8");
static_assert(offsetof(TargetSummaryRecord, name) == 12, "name at 12");

NC_GUID(GUID_TRG_CONNECT_KEY, 0xD6347C50, 0x977B, 0x11D3, 0x8A, 0xE4, 0x00, 0x08, 0xC7, 0x25, 0x02, 0x78);
NC_GUID(GUID_TRG_RELEASE_KEY, 0xD6347C51, 0x977B, 0x11D3, 0x8A, 0xE4, 0x00, 0x08, 0xC7, 0x25, 0x02, 0x78);
NC_GUID(GUID_TRG_SEND_KEY, 0xCE8C73A0, 0x9831, 0x11D3, 0x8A, 0xE7, 0x00, 0x08, 0xC7, 0x25, 0x02, 0x78);
NC_GUID(GUID_TRG_BREAK_KEY, 0xCE8C73A1, 0x9831, 0x11D3, 0x8A, 0xE7, 0x00, 0x08, 0xC7, 0x25, 0x02, 0x78);

// Writes the summary through the host's set-property call; every write is
// made, true when all five succeeded.
inline bool TrgStoreSummary(TRGSETPROPPROC setProp, HCHANNEL channel, const TargetInfoRecord& info,
                            const TargetKeyCodes& keys) {
  TargetSummaryRecord summary;
  memset(&summary, 0, sizeof summary);
  summary.size = sizeof summary;
  summary.type = info.type;
  summary.flags = info.flags;
  if (info.name) lstrcpynA(summary.name, info.name, sizeof summary.name);
  bool all = setProp(channel, &GUID_NC_TARGET_SETTINGS, 0, &summary, sizeof summary) != 0;
  const struct {
    const GUID* guid;
    DWORD key;
  } bytes[] = {{&GUID_TRG_CONNECT_KEY, keys.connect},
               {&GUID_TRG_RELEASE_KEY, keys.release},
               {&GUID_TRG_SEND_KEY, keys.send},
               {&GUID_TRG_BREAK_KEY, keys.breakKey}};
  for (const auto& byte : bytes) {
    unsigned char value = (unsigned char)(byte.key & TRG_KEY_CHAR);
    all = setProp(channel, byte.guid, 0, &value, 1) != 0 && all;
  }
  return all;
}
