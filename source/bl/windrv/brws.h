// The contract between the browser library and its drivers: the records
// that cross the boundary, the entry points every driver exports by name,
// and the pieces all drivers share (information answer, book lookup).
#pragma once

#include <windows.h>

#include <stddef.h>

enum { BRWS_INTERFACE_VERSION = 0x600 };

// Feature flags of BrowserInfoRecord.
enum {
  BRWSF_REFUSED = 0x2,
  BRWSF_CATEGORIES = 0x100,
  BRWSF_JOB_PROCEDURES = 0x200,
  BRWSF_FAULT_LOOKUP = 0x800,
  BRWSF_COLLECTION = 0x10000,
  BRWSF_BOOK = 0x20000,
  BRWSF_COLLECTION_READONLY = 0x40000
};

// Result codes, shared with the library's last error.
enum {
  BRWS_OK = 0,
  BRWS_FAILED = 1,
  BRWS_NOT_FOUND = 2,
  BRWS_BUSY = 3,
  BRWS_CANNOT_RUN = 4,
  BRWS_NOT_SUPPORTED = 5,
  BRWS_BAD_CHANNEL = 6,
  BRWS_NO_DRIVER = 7,
  BRWS_INVALID = 8,
  BRWS_PENDING = 9,
  BRWS_BAD_BOOK = 10,
  BRWS_BAD_DRIVER = 11,
  BRWS_TIMEOUT = 12
};

// Configuration operations of BRWSConfig.
enum {
  BRWSCFG_SET_COLLECTION = 3,
  BRWSCFG_GET_COLLECTION = 4,
  BRWSCFG_SET_BOOK = 5,
  BRWSCFG_GET_BOOK = 6,
  BRWSCFG_SET_OPTIONS = 7,
  BRWSCFG_SETTINGS_BOOK = 8,
  BRWSCFG_SET_BOOKS_DIR = 9
};

// Activation types of BRWSActivate.
enum { BRWSACT_START_RAISE = 0, BRWSACT_START = 1, BRWSACT_RAISE = 2, BRWSACT_CHECK = 3 };

// Notification types of the callback in BrowserInitRecord.
enum { BRWSN_FINISHED = 1, BRWSN_DATA = 2, BRWSN_RESERVED = 3, BRWSN_STATE = 4 };

typedef unsigned(WINAPI* BRWSGETPROP)(void* channel, const GUID* guid, unsigned index, void* buffer,
                                      unsigned size);
typedef int(WINAPI* BRWSSETPROP)(void* channel, const GUID* guid, unsigned index, const void* data,
                                 unsigned size);
typedef DWORD(WINAPI* BRWSNOTIFY)(DWORD type, DWORD first, DWORD second, void* context);

#pragma pack(push, 4)
struct BrowserInfoRecord {
  DWORD size;  // the caller sets at least 32
  DWORD interfaceVersion;
  DWORD version;  // high byte major, low byte minor
  const char* name;
  DWORD flags;
  HICON icon;
  const char* vendor;
  DWORD reserved;
};

struct BrowserInitRecord {
  DWORD size;  // 52
  HINSTANCE library;
  HWND owner;
  HWND hidden;  // the driver's timers and registered messages arrive here
  DWORD ownerWord;
  DWORD options;  // the channel's target type number
  void* channel;
  void* context;  // handed back with every notification
  DWORD reserved;
  BRWSGETPROP getProp;
  BRWSSETPROP setProp;
  BRWSNOTIFY notify;
  DWORD driverOptions;
};

struct DriverRequestRecord {
  DWORD size;  // 24
  const char* book;
  const char* word;
  const char* faultCode;
  const char* parameter;
  DWORD category;
};

struct DriverFetchRecord {
  DWORD size;  // 20
  const char* book;
  const char* document;
  const char* destination;
  DWORD timeout;
};
#pragma pack(pop)
static_assert(sizeof(BrowserInfoRecord) == 32, "info record is 32 bytes");
static_assert(offsetof(BrowserInfoRecord, flags) == 16, "flags at 16");
static_assert(offsetof(BrowserInfoRecord, vendor) == 24, "vendor at 24");
static_assert(sizeof(BrowserInitRecord) == 52, "init record is 52 bytes");
static_assert(offsetof(BrowserInitRecord, hidden) == 12, "hidden window at 12");
static_assert(offsetof(BrowserInitRecord, context) == 28, "notification context at 28");
static_assert(offsetof(BrowserInitRecord, getProp) == 36, "property reader at 36");
static_assert(offsetof(BrowserInitRecord, notify) == 44, "notification at 44");
static_assert(sizeof(DriverRequestRecord) == 24, "request record is 24 bytes");
static_assert(offsetof(DriverRequestRecord, category) == 20, "category at 20");
static_assert(sizeof(DriverFetchRecord) == 20, "fetch record is 20 bytes");
static_assert(offsetof(DriverFetchRecord, timeout) == 16, "time-out at 16");

// The eleven entry points, in the order the library keeps them.
typedef int(WINAPI* BRWSGETINFO)(BrowserInfoRecord* info);
typedef void*(WINAPI* BRWSINIT)(const BrowserInitRecord* init);
typedef int(WINAPI* BRWSDONE)(void* handle);
typedef int(WINAPI* BRWSCONFIG)(void* handle, int operation, void* buffer, unsigned size);
typedef int(WINAPI* BRWSACTIVATE)(void* handle, int type);
typedef int(WINAPI* BRWSREQUEST)(void* handle, const DriverRequestRecord* request);
typedef int(WINAPI* BRWSMESSAGE)(void* handle, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
typedef int(WINAPI* BRWSFETCH)(void* handle, const DriverFetchRecord* fetch);
typedef int(WINAPI* BRWSCANCLOSE)(void* handle);
typedef int(WINAPI* BRWSADDPAGES)(void* handle, HWND sheet, void* addPage, HANDLE position);
typedef int(WINAPI* BRWSDELPAGES)(void* handle, HWND sheet, void* deletePage, HANDLE position);

#define BRWS_ENTRY_NAMES                                                                          \
  "BRWSGetInfo", "BRWSInit", "BRWSDone", "BRWSConfig", "BRWSActivate", "BRWSRequest", "BRWSMessage", \
      "BRWSFetch", "BRWSCanClose", "BRWSAddPropPages", "BRWSDelPropPages"
enum { BRWS_ENTRY_COUNT = 11 };

// What a driver reports of itself.
struct BrwsIdentity {
  DWORD version;
  const char* name;
  DWORD flags;
};

// BRWSGetInfo of every driver: 1 when filled; 0, writing nothing, for a
// null record or one whose size field is below 32.
int BrwsFillInfo(BrowserInfoRecord* info, const BrwsIdentity& identity, HINSTANCE module);

// The value of key (such as "leafview.book=") in the channel's browser
// settings text: the first occurrence, quoted right after the key. True and
// the value copied when it fits size bytes with its NUL; else destination
// is left alone.
bool BrwsSettingsBook(BRWSGETPROP getProp, void* channel, const char* key, char* destination, unsigned size);

// The same lookup over a settings text in hand.
bool BrwsFindBook(const char* text, const char* key, char* destination, unsigned size);

// Context help of a control on a driver's or the library's page: the
// control's topic as a pop-up from the help file, unless F1 is held down
// without Shift or the control has none. True when help was opened.
bool BrwsControlHelp(const HELPINFO* info, const char* helpFile);

// True when a value would end a viewer command, a script or a quoted
// switch it is put into: a closing bracket or a quote.
bool BreaksCommand(const char* value);

// A driver's own page from its dialog template, added with the library's
// page-adding function under the library's page (position) of the channel
// property sheet: the added page, or null.
HANDLE BrwsAddPage(HWND sheet, void* addPage, HANDLE position, HINSTANCE module, LPCSTR pageTemplate,
                   DLGPROC procedure, LPARAM parameter, const char* title, const char* description);

// The page removed again with the page-removing function and forgotten;
// false when there was none.
bool BrwsDeletePage(HWND sheet, void* deletePage, HANDLE& page);
