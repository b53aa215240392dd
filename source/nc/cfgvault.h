// cfgvault.dll: channels, their properties and files, reservation across
// processes, the channel directory and the information tree of installed
// drivers. What a client of the module includes.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <stddef.h>

#ifdef CFGVAULT_BUILD
#define NCAPI extern "C"  // exported by the .def file, with ordinals
#else
#define NCAPI extern "C" __declspec(dllimport)
#endif

// The address of a channel object.
typedef void* NCHANNEL;
// A node of the driver information tree.
typedef void* NCINFO;

enum { NC_VERSION = 512 };

// Module error codes; their texts are string-table entries 512 + code.
enum {
  NCERR_SUCCESS = 0,
  NCERR_INVALID_CHANNEL = 1,
  NCERR_NOMEMORY = 2,
  NCERR_INVALID_BUFFER = 3,
  NCERR_INVALID_INDEX = 4,
  NCERR_INVALID_VERSION = 5,
  NCERR_INVALID_HANDLE = 6,
  NCERR_NO_LDAP = 7,
  NCERR_OWN_TEXT = 8,
  NCERR_LDAP_PARSE = 9,
  NCERR_IN_USE = 10,
  NCERR_INVALID_ID = 11,
  NCERR_NO_CHANNEL_DIR = 12,
  NCERR_INVALID_PARAMETER = 13,
  NCERR_STRCPY = 14,
  NCERR_NO_RESOURCE_MANAGER = 15,
  NCERR_SETTIMER = 16,
  NCERR_REGOPENKEY = 17,
  NCERR_REGQUERYVALUE = 18,
  // A channel file could not be saved; the file on disk stays as it was.
  NCERR_WRITE_FILE = 19
};

// Notification events.
enum {
  NCEVENT_SELECTED = 1,
  NCEVENT_RELEASED = 2,
  NCEVENT_PROPERTIES = 3,
  NCEVENT_RENAMED = 4  // channel argument: const char* pair[2], old and new path
};

// Selection flags.
enum { NCSEL_NORESERVE = 1, NCSEL_READONLY = 8 };

typedef void(WINAPI* NCNOTIFYPROC)(int event, DWORD user, NCHANNEL channel);
// A client layer's property-page provider: adds its pages to a channel's sheet.
typedef int(WINAPI* NCPAGEPROVIDER)(NCHANNEL channel, HWND sheet);
typedef int(WINAPI* NCENUMPROC)(NCHANNEL channel, DWORD user);

// Channel property GUIDs.
#define NC_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
  static const GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}
NC_GUID(GUID_NC_PROTOCOL, 0x01CC85C0, 0x64A3, 0x11D1, 0xB9, 0xBC, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13);
NC_GUID(GUID_NC_TARGET_TYPE, 0x01CC85C1, 0x64A3, 0x11D1, 0xB9, 0xBC, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13);
NC_GUID(GUID_NC_BROWSER_TYPE, 0x01CC85C2, 0x64A3, 0x11D1, 0xB9, 0xBC, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13);
NC_GUID(GUID_NC_PLUGINS, 0x01CC85C3, 0x64A3, 0x11D1, 0xB9, 0xBC, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13);
NC_GUID(GUID_NC_NAME, 0x01CC85C4, 0x64A3, 0x11D1, 0xB9, 0xBC, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13);
NC_GUID(GUID_NC_MODIFIED_TIME, 0x01CC85C5, 0x64A3, 0x11D1, 0xB9, 0xBC, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13);
// Indexes: 0 CHANNEL_ID, 1 FILENAME, 2 DISTINGUISHEDNAME, 3 SHORT_DISTNAME,
// 4 CONFIGURATION.
NC_GUID(GUID_NC_CHANNEL_ID, 0x01CC85C9, 0x64A3, 0x11D1, 0xB9, 0xBC, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13);
NC_GUID(GUID_NC_PROTOCOL_DATA, 0x01CC85CA, 0x64A3, 0x11D1, 0xB9, 0xBC, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13);
NC_GUID(GUID_NC_BROWSER_DATA, 0x01CC85CB, 0x64A3, 0x11D1, 0xB9, 0xBC, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13);
// Indexes: 0 LOGIN_SEQ, 1 LOGOUT_SEQ.
NC_GUID(GUID_NC_LOGIN_SEQ, 0x01CC85CC, 0x64A4, 0x3141, 0x59, 0x26, 0x53, 0x58, 0x97, 0x93, 0x62, 0x13);
NC_GUID(GUID_NC_OWNER, 0x187E7D10, 0xA88A, 0x11D1, 0xB9, 0xD8, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13);
NC_GUID(GUID_NC_CREATED_TIME, 0x187E7D11, 0xA88A, 0x11D1, 0xB9, 0xD8, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13);
NC_GUID(GUID_NC_CHANNEL_USAGE, 0x93F9EC10, 0xD9C9, 0x11D1, 0xB9, 0xF2, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13);
NC_GUID(GUID_NC_LOGIN_SETTINGS, 0x2AE71591, 0x3BF9, 0x11D2, 0xB8, 0xE5, 0x00, 0xC0, 0x4F, 0xA9, 0xD8, 0x61);
NC_GUID(GUID_NC_DANGEROUS_COMMANDS, 0xC8888EE1, 0xA9DD, 0x11D1, 0xB9, 0xD8, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13);
NC_GUID(GUID_NC_TERMINAL_SETTINGS, 0xA06A2053, 0x8693, 0x4EC1, 0xB9, 0xCD, 0xEE, 0x28, 0x2A, 0x1A, 0x4E, 0x04);
NC_GUID(GUID_NC_TARGET_SETTINGS, 0x5A365320, 0xA937, 0x11D1, 0xB9, 0xD8, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13);
// Index 0: the source name of the channel's last alarm-channel event, as the
// protocol driver's session layer writes it (a text).
NC_GUID(GUID_NC_ALARM_REPORT, 0x8C624104, 0x9FBC, 0x4068, 0x85, 0x3E, 0x9D, 0xEC, 0xF6, 0xFA, 0xEB, 0x90);

enum {
  NCPROP_CHANNEL_ID = 0,
  NCPROP_FILENAME = 1,
  NCPROP_DISTINGUISHEDNAME = 2,
  NCPROP_SHORT_DISTNAME = 3,
  NCPROP_CONFIGURATION = 4,
  NCPROP_LOGIN_SEQ = 0,
  NCPROP_LOGOUT_SEQ = 1
};

// Protocol, target and browser selection record (516 bytes).
#pragma pack(push, 1)
struct NCDRIVERSEL {
  char DriverFile[256];
  LONG Number;
  char DisplayName[256];
};
#pragma pack(pop)
static_assert(sizeof(NCDRIVERSEL) == 516, "driver selection record is 516 bytes");
static_assert(offsetof(NCDRIVERSEL, Number) == 256, "driver number at 256");
static_assert(offsetof(NCDRIVERSEL, DisplayName) == 260, "display name at 260");

// CHANNEL_USAGE, index 0: what the protocol, target and browser layers
// chose for the channel. Each layer rewrites its own words and keeps the rest.
#pragma pack(push, 4)
struct ChannelUsageRecord {
  DWORD size;  // 28
  DWORD protocolKind;  // the protocol driver's type (PROTOCOLDRT_)
  DWORD protocolCapabilities;
  DWORD targetType;  // the target type id
  DWORD targetCapabilities;
  DWORD browserKind;  // written 0
  DWORD browserFeatures;
};
#pragma pack(pop)
static_assert(sizeof(ChannelUsageRecord) == 28, "channel usage record is 28 bytes");
static_assert(offsetof(ChannelUsageRecord, protocolKind) == 4, "protocol kind at 4");
static_assert(offsetof(ChannelUsageRecord, protocolCapabilities) == 8, "protocol capabilities at 8");
static_assert(offsetof(ChannelUsageRecord, targetType) == 12, "target type at 12");
static_assert(offsetof(ChannelUsageRecord, targetCapabilities) == 16, "target capabilities at 16");
static_assert(offsetof(ChannelUsageRecord, browserKind) == 20, "browser kind at 20");
static_assert(offsetof(ChannelUsageRecord, browserFeatures) == 24, "browser features at 24");

// Address choices of NodeSelectionRecord; anything else means the host.
enum { NODE_HOST = 1, NODE_A = 2, NODE_B = 3 };

// TERMINAL_SETTINGS, index 0: which address of the element the terminal
// drivers connect to. Written by the drivers, read by the login engine.
#pragma pack(push, 4)
struct NodeSelectionRecord {
  DWORD size;  // 168
  DWORD choice;
  char NodeA[80];
  char NodeB[80];
};
#pragma pack(pop)
static_assert(sizeof(NodeSelectionRecord) == 168, "node selection record is 168 bytes");
static_assert(offsetof(NodeSelectionRecord, choice) == 4, "choice at 4");
static_assert(offsetof(NodeSelectionRecord, NodeA) == 8, "node A at 8");
static_assert(offsetof(NodeSelectionRecord, NodeB) == 88, "node B at 88");

// Orders of the property-page providers (NCRegisterCallBack): the sheet
// asks them in increasing order, so each layer's pages follow the one below.
enum {
  NC_ORDER_PROTOCOL_PAGES = 4,  // linkhub
  NC_ORDER_TARGET_PAGES = 5,    // cmdcore and the main program
  NC_ORDER_LOGIN_PAGES = 7,     // gatekeep
  NC_ORDER_BROWSER_PAGES = 8,
  NC_ORDER_CHANNEL_PAGES = 16   // the main program's own channel pages
};

// A page given to the channel property sheet (NCAddPropertyPage): either a
// page window of the caller's, a child of the sheet, or a template that the
// sheet makes a page from.
#pragma pack(push, 4)
struct PropertyPageRecord {
  DWORD size;  // 52
  DWORD reserved1;
  HINSTANCE instance;  // module holding the template
  LPCSTR pageTemplate;
  DWORD reserved2;
  HWND page;  // an existing page window, or null
  DLGPROC procedure;
  LPARAM parameter;  // the page's creation parameter
  LPCSTR title;  // its entry in the tree of pages
  LPCSTR description;  // shown on the title bar beside the title
  HANDLE parent;  // tree entry above the page (TVI_ROOT for the top)
  HANDLE after;  // tree entry it follows (TVI_FIRST, TVI_LAST or an entry)
  DWORD number;  // 1 to 32: found again by NCGetPropertyPage; else 0
};
#pragma pack(pop)
static_assert(sizeof(PropertyPageRecord) == 52, "page record is 52 bytes");
static_assert(offsetof(PropertyPageRecord, pageTemplate) == 12, "template at 12");
static_assert(offsetof(PropertyPageRecord, page) == 20, "page window at 20");
static_assert(offsetof(PropertyPageRecord, parameter) == 28, "parameter at 28");
static_assert(offsetof(PropertyPageRecord, parent) == 40, "parent entry at 40");
static_assert(offsetof(PropertyPageRecord, number) == 48, "page number at 48");

// Notifications the sheet sends its pages (WM_NOTIFY from the placeholder,
// control 293); a non-zero answer to NCPN_KILLACTIVE keeps the page current.
enum {
  NCPN_SETACTIVE = -200,
  NCPN_KILLACTIVE = -201,
  NCPN_APPLY = -202,
  NCPN_RESET = -203,
  NCPN_HELP = -205
};
enum { NCSHEET_PLACEHOLDER = 293 };

// Pages NCShowProperties can open on (low five bits of its page argument).
enum {
  NCPAGE_REMEMBERED = 0,
  NCPAGE_GENERAL = 1,
  NCPAGE_PROTOCOL = 4,
  NCPAGE_TARGET = 5,
  NCPAGE_BROWSER = 8,
  NCPAGE_FORM = 10,
  NCPAGE_SCRIPT = 12
};

// Module start-up, clients, local data and errors.
NCAPI int WINAPI NCStartup(int version, unsigned flags);
NCAPI int WINAPI NCShutDown();
NCAPI DWORD WINAPI NCGetLastError(NCHANNEL channel);
NCAPI int WINAPI NCFormatError(int code, char* buffer, int size, void* reserved);
NCAPI int WINAPI NCRegisterAssertProc(void* proc);
NCAPI int WINAPI NCAllocIndex();
NCAPI int WINAPI NCFreeIndex(unsigned index);
NCAPI DWORD WINAPI NCSetHandleToLocalData(NCHANNEL channel, int index, DWORD value);
NCAPI DWORD WINAPI NCGetHandleToLocalData(NCHANNEL channel, int index);
NCAPI int WINAPI NCIsRunningInServer();
NCAPI int WINAPI NCRegisterNotificationProc(NCNOTIFYPROC callback, DWORD user, int add);
NCAPI int WINAPI NCEnumChannels(NCENUMPROC callback, DWORD user);
NCAPI int WINAPI NCRegisterCallBack(unsigned order, NCPAGEPROVIDER provider);

// The "My Channels" page in a sheet of its own. hook runs once the sheet is
// up (sheet and page windows); a sheet it leaves open is cancelled. 1 when
// a channel was opened, its path in chosen (MAX_PATH bytes, may be null).
typedef void(CALLBACK* NCBROWSERHOOK)(HWND sheet, HWND page, void* context);
NCAPI int WINAPI NCRunLocalBrowser(NCBROWSERHOOK hook, void* context, char* chosen);

// The channel property sheet.
NCAPI int WINAPI NCShowProperties(NCHANNEL channel, HWND parent, unsigned page, const char* caption);
NCAPI HANDLE WINAPI NCAddPropertyPage(HWND sheet, const PropertyPageRecord* record);
NCAPI HANDLE WINAPI NCGetPropertyPage(HWND sheet, int number);
NCAPI int WINAPI NCDeletePropertyPage(HWND sheet, HANDLE entry);
NCAPI int WINAPI NCFocusPropertyPage(HWND sheet, HANDLE entry);

// Properties.
NCAPI unsigned WINAPI NCGetProp(NCHANNEL channel, const GUID* guid, unsigned index, void* buffer, unsigned size);
NCAPI int WINAPI NCSetProp(NCHANNEL channel, const GUID* guid, unsigned index, const void* data, unsigned size);

// Selection and reservation.
// The user picks a channel in the selection sheet; text (or null) goes in
// front of its caption, flag 2 names its Open button "OK".
NCAPI NCHANNEL WINAPI NCSelectChannel(HWND parent, unsigned flags, const char* text);
NCAPI NCHANNEL WINAPI NCSelectChannelDirectly(char* identifier, unsigned flags);
NCAPI int WINAPI NCDeselectChannel(NCHANNEL channel);
NCAPI int WINAPI NCIsChannelSelected(NCHANNEL channel);
NCAPI int WINAPI NCIsChannelReserved(char* identifier);
// A channel generated from attributes name=value,name=value.
NCAPI NCHANNEL WINAPI NCSelectChannelParam(const char* parameters, unsigned flags);
// A channel and its file made from a template text of protocol, host, port,
// termtype, mode and target items.
NCAPI NCHANNEL WINAPI NCCreateChannelFromTemplate(const char* templateText, const char* name, unsigned flags);
// A new channel made with the Create New Channel wizard over parent; text
// prefixes its caption. Null when the user cancelled or nothing was made.
NCAPI NCHANNEL WINAPI NCCreateChannel(HWND parent, unsigned flags, const char* text);

// Channel files.
NCAPI int WINAPI NCWritePropertiesToFile(NCHANNEL channel, unsigned reserved, unsigned flags);
// sizeWord: null, or the address of the size of newPath in characters (0:
// a full path's room).
NCAPI int WINAPI NCCloneChannelFile(const char* source, char* newPath, void* sizeWord);
NCAPI int WINAPI NCRenameChannel(const char* file, char* newName, char* newPath);

// Directories, registry settings and distinguished names.
NCAPI int WINAPI NCIsDistinguishedName(const char* text);
NCAPI int WINAPI NCGetFolderPath(int folder, HANDLE token, unsigned flags, char* path);
NCAPI int WINAPI NCGetChannelDirectory(char* buffer, unsigned* size);
NCAPI int WINAPI NCSetChannelDirectory(char* path, int machine);
NCAPI int WINAPI NCGetLdapConfig(int* kind, char* server, char* port, char* searchBase, unsigned* size, int index);
NCAPI int WINAPI NCClearLdapConfig(int root);
NCAPI int WINAPI NCAddLdapConfig(int root, const char* server, const char* port, const char* searchBase);
NCAPI int WINAPI NCGetOrvelDirectory(char* buffer, unsigned* size);
NCAPI int WINAPI NCGetDefaultChannelDirectory(char* buffer, unsigned* size);
NCAPI int WINAPI NCGetLdapConfigEx(HKEY root, char* server, char* port, char* searchBase, unsigned* size, int number);

// Channel trees hosted in a client's tree control. kinds: bit 0 My
// Channels, bit 1 Shared Channels, bit 2 Network; the callback gets
// (code, record) and returns nonzero when it handled the event.
NCAPI int WINAPI NCCreateTreeNode(HWND tree, HTREEITEM parent, int kinds, HIMAGELIST images,
                                  int(WINAPI* callback)(int code, void* record));
NCAPI int WINAPI NCDestroyTreeNode(HTREEITEM item);
NCAPI int WINAPI NCSortTree(int key, int order);
NCAPI int WINAPI NCGetFreeValue();

// Driver information tree.
NCAPI NCINFO WINAPI NCGetInfoHandleFromQuery(const char* query, NCINFO start);
NCAPI int WINAPI NCGetNameFromInfoHandle(NCINFO node, char* buffer, int size);
NCAPI int WINAPI NCGetTextValueFromInfoHandle(NCINFO node, char* buffer, int size);
NCAPI int WINAPI NCGetNumberValueFromInfoHandle(NCINFO node);
