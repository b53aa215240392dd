// linkhub.dll: the protocol-independent channel layer. Loads the protocol
// driver a channel names and forwards every channel call to it. What a
// client of the module includes.
#pragma once

#include <windows.h>

#include <stddef.h>

#include "protocol.h"

#ifdef LINKHUB_BUILD
#define COMMAPI extern "C"  // exported by the .def file, with ordinals
#else
#define COMMAPI extern "C" __declspec(dllimport)
#endif

// A channel handle of the naming and configuration module.
typedef void* HCHANNEL;

enum { COMM_INTERFACE_VERSION = 0x502, COMM_INTERFACE_VERSION2 = 0x501 };

// Error classes: where the last error of a channel or of the module came from.
enum {
  COMM_ERRCLASS_NONE = 0,
  COMM_ERRCLASS_OWN = 1,     // the module's own table below
  COMM_ERRCLASS_NAMING = 2,  // the naming and configuration module
  COMM_ERRCLASS_DRIVER = 3   // the protocol driver's PROTOCOLError
};

// Codes of the module's own errors (class 1).
enum {
  COMMERR_INTERNAL = 10,
  COMMERR_INVALID_CHANNEL = 11,
  COMMERR_DRIVER_NOT_FOUND = 12,
  COMMERR_CHANNEL_SETTINGS = 13,
  COMMERR_INVALID_DRIVER = 14,
  COMMERR_ADD_PAGE = 15,
  COMMERR_NO_PROTOCOL = 17,
  COMMERR_NO_DRIVER = 18,
  COMMERR_NOT_IMPLEMENTED = 19,
  COMMERR_ASYNC_PENDING = 20,
  COMMERR_NOT_OPENING = 21,
  COMMERR_NOT_CLOSED = 22,
  COMMERR_OPEN_ABORTED = 23,
  COMMERR_UNKNOWN_EVENT = 24,
  COMMERR_NO_MEMORY = 25,
  COMMERR_STRING_COPY = 26
};

// Severity words that COMMError stores; callers pass them on.
enum { COMM_SEVERITY_ERROR = 2, COMM_SEVERITY_SEVERE = 4 };

// Filled by COMMInfo.
#pragma pack(push, 4)
struct CommInfoRecord {
  DWORD size;               // 68
  DWORD version;            // COMM_INTERFACE_VERSION
  DWORD version2;           // COMM_INTERFACE_VERSION2
  const char* vendor;       // "Norvalis AB"
  const char* helpFile;     // "commapi.hlp"
  DWORD loginFlags;         // 0 here; the login engine puts its flags here
  DWORD reserved24;
  ProtocolInfoRecord protocolInfo;  // 28: the driver's record, size word included
};
#pragma pack(pop)

static_assert(sizeof(CommInfoRecord) == 68, "comm info record is 68 bytes");
static_assert(offsetof(CommInfoRecord, version) == 4, "version at 4");
static_assert(offsetof(CommInfoRecord, version2) == 8, "second version at 8");
static_assert(offsetof(CommInfoRecord, vendor) == 12, "vendor at 12");
static_assert(offsetof(CommInfoRecord, helpFile) == 16, "help file at 16");
static_assert(offsetof(CommInfoRecord, loginFlags) == 20, "login flags at 20");
static_assert(offsetof(CommInfoRecord, protocolInfo) == 28, "driver info at 28");

// Per process.
COMMAPI int WINAPI COMMInitialisation(HWND appWindow, const char* appText, DWORD unused);
COMMAPI int WINAPI COMMFinale(DWORD unused);

// Per channel: attach, then open, traffic, close, detach.
COMMAPI int WINAPI COMMStartUp(HCHANNEL channel, DWORD callerValue, HWND eventWindow);
COMMAPI int WINAPI COMMShutdown(HCHANNEL channel);
COMMAPI int WINAPI COMMOpen(HCHANNEL channel, const char* parameter);
COMMAPI int WINAPI COMMOpenAsynchronous(HCHANNEL channel, const char* parameter);
// event: PE_OPEN_SUCCEEDED, PE_OPEN_FAILED or PE_OPEN_ABORTED as the driver posted it.
COMMAPI int WINAPI COMMOpenFinished(HCHANNEL channel, int event);
COMMAPI int WINAPI COMMAbortOpen(HCHANNEL channel, int value);
COMMAPI int WINAPI COMMClose(HCHANNEL channel, int value);
COMMAPI int WINAPI COMMRead(HCHANNEL channel, void* buffer, int size);
COMMAPI int WINAPI COMMWrite(HCHANNEL channel, const void* data, int length);
COMMAPI int WINAPI COMMMode(HCHANNEL channel, int mode, int value);
COMMAPI int WINAPI COMMState(HCHANNEL channel);
COMMAPI int WINAPI COMMRequest(HCHANNEL channel, int request, void* data);
COMMAPI int WINAPI COMMSetupConnection(HCHANNEL channel, int value);
COMMAPI int WINAPI COMMHangupConnection(HCHANNEL channel);
COMMAPI int WINAPI COMMConfigInfo(HCHANNEL channel, char* buffer, int size);
COMMAPI int WINAPI COMMInfo(HCHANNEL channel, CommInfoRecord* info);
// Returns the error code; fills the severity word and the text. A channel
// that is not attached reports the module's last error; a null channel is
// itself the error (invalid channel).
COMMAPI int WINAPI COMMError(HCHANNEL channel, int* severity, char* buffer, int size);

// Property-page provider of the channel property sheet (registered with the
// naming and configuration module at load).
COMMAPI int WINAPI COMMAPICanAddPropertyPage(HCHANNEL channel, HWND sheet);
