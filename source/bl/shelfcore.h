// shelfcore.dll, the browser library: opens the documentation of a command,
// a printout or a fault code in the viewer chosen for a channel, through
// the channel's browser driver. What a client of the library includes.
#pragma once

#include <windows.h>

#include <stddef.h>

#ifdef SHELFCORE_BUILD
#define BLAPI extern "C"  // exported by the .def file, with ordinals
#else
#define BLAPI extern "C" __declspec(dllimport)
#endif

enum { BL_VERSION = 256 };

// Owner callback events.
enum { BLEVENT_DRIVER = 1, BLEVENT_FINISHED = 2, BLEVENT_DATA = 3, BLEVENT_RESERVED = 4, BLEVENT_STATE = 5 };

typedef DWORD(WINAPI* BLOWNERPROC)(void* channel, DWORD ownerValue, DWORD event, DWORD first, DWORD second);

#pragma pack(push, 4)
struct BrowserStartupRecord {
  DWORD size;  // 44, else the rest is ignored
  DWORD ownerValue;
  BLOWNERPROC callback;
  DWORD ownerWord;
  HWND owner;
  DWORD driverOptions;
  DWORD* faultLookup;
  DWORD* startImmediately;
  DWORD* hyperlinks;
  DWORD* commandSensing;
  DWORD reserved;
};

struct BrowserRequestRecord {
  DWORD size;  // 28
  DWORD flags;
  const char* book;  // null: the channel's current book
  const char* word;
  const char* faultCode;
  const char* parameter;
  DWORD category;
};

struct BrowserFetchRecord {
  DWORD size;  // 20
  DWORD flags;
  const char* book;
  const char* document;
  const char* destination;
};

struct BrowserInfoSummary {
  DWORD size;  // 24
  const char* name;
  DWORD flags;
  DWORD version;
  HICON icon;
  const char* vendor;
};
#pragma pack(pop)
static_assert(sizeof(BrowserStartupRecord) == 44, "start-up record is 44 bytes");
static_assert(offsetof(BrowserStartupRecord, commandSensing) == 36, "sensing word at 36");
static_assert(sizeof(BrowserRequestRecord) == 28, "request record is 28 bytes");
static_assert(sizeof(BrowserFetchRecord) == 20, "fetch record is 20 bytes");
static_assert(sizeof(BrowserInfoSummary) == 24, "summary is 24 bytes");

BLAPI int WINAPI BLStartUp(void* channel, const BrowserStartupRecord* record, DWORD* version);
BLAPI int WINAPI BLShutDown(void* channel);
BLAPI int WINAPI BLGetInfo(void* channel, BrowserInfoSummary* summary);
BLAPI DWORD WINAPI BLGetLastError(void* channel);
BLAPI int WINAPI BLFormatError(DWORD code, char* buffer, int size, void* reserved);
BLAPI int WINAPI BLRegisterAssertProc(void* proc);
BLAPI int WINAPI BLActivate(void* channel, int type);
BLAPI int WINAPI BLRequest(void* channel, const BrowserRequestRecord* request, DWORD timeout);
BLAPI int WINAPI BLFetch(void* channel, const BrowserFetchRecord* fetch, DWORD timeout);
BLAPI int WINAPI BLGetCurrentBook(void* channel, char* buffer, int size);
