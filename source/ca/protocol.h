// The interface between the communication interface (linkhub) and the
// protocol drivers (.prt): the start-up record, the driver information and
// page records, the entry points and the protocol events. Drivers are built
// apart from linkhub, so every offset here is fixed.
#pragma once

#include <windows.h>

#include <stddef.h>

#include "drvinfo.h"  // ProtocolInfoRecord (40 bytes)

// Protocol events: message 1029 to the event window, the code in wParam and
// the channel handle in lParam. Codes 1 to 8 are posted, 9 to 19 sent.
enum { WM_PROTOCOL_EVENT = WM_USER + 5 };
enum ProtocolEvent {
  PE_OPENPORT = 1,
  PE_RE_OPENPORT = 2,
  PE_PORT_CLOSED = 3,
  PE_DIALED = 4,
  PE_OPEN_SUCCEEDED = 5,
  PE_OPEN_FAILED = 6,
  PE_OPEN_ABORTED = 7,
  PE_RECEIVE = 8,
  PE_ALARMCHANNEL_SUPPORTED = 9,
  PE_ALARMCHANNEL_NOTSUPPORTED = 10,
  PE_ALARMCHANNEL_OPENSUCCEEDED = 11,
  PE_ALARMCHANNEL_OPENFAILED = 12,
  PE_ALARMCHANNEL_LOSTSOURCE = 13,
  PE_ALARMCHANNEL_REGAINEDSOURCE = 14,
  PE_ALARMCHANNEL_OUTOFSYNC = 15,
  PE_ALARMCHANNEL_HEARTBEAT = 16,
  PE_MMLSETUP_SUPPORTED = 17,
  PE_MMLSETUP_DIALOG_SHOW = 18,
  PE_MMLSETUP_DIALOG_DONE = 19,
};

enum { PROTOCOL_INTERFACE_VERSION = 0x503 };
// Capability bit: the driver takes a network address as its open text.
enum { PROTOCOL_CAP_ADDRESS = 4 };
// The system's code for a function that is not supported.
enum { PROTOCOL_ERR_NOT_SUPPORTED = 120 };
// PROTOCOLMode codes. Most take the value 0 (off), 1 (on) or
// PROTOCOL_MODE_QUERY (report the current state).
enum {
  PROTOCOL_MODE_BINARY = 1,         // no receive or send filters
  PROTOCOL_MODE_BREAK = 2,          // value 1: send a line break
  PROTOCOL_MODE_HOLD = 3,           // writes refused while on
  PROTOCOL_MODE_RAW_LOG = 4,        // the raw traffic log
  PROTOCOL_MODE_HIGH_SECURITY = 5,  // stored and reported by the driver
  // Value 1 while the writes carry a hidden response (a password), 0 after;
  // the driver's raw log shows them masked.
  PROTOCOL_MODE_HIDDEN_WRITE = 6,
  PROTOCOL_MODE_SHOW_NEGOTIATION = 7,  // received negotiations traced into the data
  // Session options (telnet option 101) and session parameters.
  PROTOCOL_MODE_REQUEST_SESSION_OPTION = 8,
  PROTOCOL_MODE_OFFER_SESSION_OPTION = 9,
  PROTOCOL_MODE_SEND_COMMAND_ID = 10,
  PROTOCOL_MODE_END_SESSION_OPTION = 11,
  PROTOCOL_MODE_SEND_BYTES = 12,
  PROTOCOL_MODE_OUTPUT_DEVICE = 13,
  PROTOCOL_MODE_ALARM_CHANNEL = 14,
  PROTOCOL_MODE_SESSION_OPTIONS_CHANGED = 16,
  PROTOCOL_MODE_SESSION_ID = 17,
  // Value 1: once a read has found nothing, the next data that comes posts
  // RECEIVE, so that the owner reads it without waiting for its poll.
  PROTOCOL_MODE_RECEIVE_EVENTS = 18
};
enum { PROTOCOL_MODE_QUERY = 2 };

// Property accessors handed to the drivers (NCGetProp / NCSetProp).
typedef unsigned(WINAPI* PROPGETPROC)(void* channel, const GUID* guid, unsigned index, void* buffer,
                                      unsigned size);
typedef int(WINAPI* PROPSETPROC)(void* channel, const GUID* guid, unsigned index, const void* data,
                                 unsigned size);

struct CommChannelRecord;

// Entry points of a protocol driver, bound by name.
typedef int(WINAPI* PROTOCOLINFO)(ProtocolInfoRecord* info, int index);
typedef int(WINAPI* PROTOCOLSTARTUP)(CommChannelRecord* record);
typedef int(WINAPI* PROTOCOLSHUTDOWN)(CommChannelRecord* record);
typedef int(WINAPI* PROTOCOLOPEN)(CommChannelRecord* record, const char* text);
typedef int(WINAPI* PROTOCOLOPENASYNCHRONOUS)(CommChannelRecord* record, const char* text);
typedef int(WINAPI* PROTOCOLABORTOPEN)(CommChannelRecord* record, int value);
typedef int(WINAPI* PROTOCOLCLOSE)(CommChannelRecord* record, int force);
typedef int(WINAPI* PROTOCOLCONFIGINFO)(CommChannelRecord* record, char* buffer, int size);
typedef int(WINAPI* PROTOCOLMODE)(CommChannelRecord* record, int mode, int value);
typedef int(WINAPI* PROTOCOLERROR)(CommChannelRecord* record, int* severity, char* buffer, int size);
typedef int(WINAPI* PROTOCOLSTATE)(CommChannelRecord* record);
typedef int(WINAPI* PROTOCOLWRITE)(CommChannelRecord* record, const void* data, int length);
typedef int(WINAPI* PROTOCOLREAD)(CommChannelRecord* record, void* buffer, int size);
typedef int(WINAPI* PROTOCOLSETUPCONNECTION)(CommChannelRecord* record, int value);
typedef int(WINAPI* PROTOCOLHANGUPCONNECTION)(CommChannelRecord* record);
typedef int(WINAPI* PROTOCOLREQUEST)(CommChannelRecord* record, int request, void* data);

// 36-byte page record a driver passes to the host's add-page callback.
#pragma pack(push, 4)
struct ProtocolPageRecord {
  DWORD size;  // 36
  DWORD flags;
  HINSTANCE instance;
  const char* dialog;  // resource number or name
  DWORD zero;
  DLGPROC dialogProc;
  LPARAM context;
  const char* title;
  const char* description;
};
#pragma pack(pop)
typedef int(WINAPI* PROTOCOLADDPAGEPROC)(CommChannelRecord* record, ProtocolPageRecord* page);
typedef void(WINAPI* PROTOCOLCANADDPROPERTYPAGES)(CommChannelRecord* record, PROTOCOLADDPAGEPROC addPage);

// The record linkhub keeps per attached channel. The first 84 bytes are the
// start-up block every driver entry point receives.
#pragma pack(push, 4)
struct CommChannelRecord {
  DWORD size;                 // 0: 84
  HWND appWindow;             // 4
  const char* appText;        // 8
  DWORD protocolNumber;       // 12
  DWORD callerValue;          // 16
  void* info;                 // 20: 0 as linkhub builds it
  HMODULE driverModule;       // 24
  void* channel;              // 28: the channel handle
  PROPGETPROC getProp;        // 32
  PROPSETPROC setProp;        // 36
  DWORD reserved40;           // 40
  ProtocolInfoRecord* infoRecord;  // 44: points at protocolInfo below
  void* driverObject;         // 48: written by PROTOCOLStartUp
  HWND sheetWindow;           // 52
  HWND pageWindow;            // 56
  DWORD openFlag;             // 60
  DWORD inServer;             // 64
  DWORD errorClass;           // 68: 0 none, 1 own, 2 naming, 3 driver
  DWORD errorCode;            // 72
  HWND eventWindow;           // 76
  DWORD reserved80;           // 80
  // 84: entry points in this order.
  PROTOCOLINFO pInfo;
  PROTOCOLSTARTUP pStartUp;
  PROTOCOLSHUTDOWN pShutdown;
  PROTOCOLOPEN pOpen;
  PROTOCOLOPENASYNCHRONOUS pOpenAsynchronous;
  PROTOCOLABORTOPEN pAbortOpen;
  PROTOCOLCLOSE pClose;
  PROTOCOLCONFIGINFO pConfigInfo;
  PROTOCOLMODE pMode;
  PROTOCOLERROR pError;
  PROTOCOLSTATE pState;
  PROTOCOLWRITE pWrite;
  PROTOCOLREAD pRead;
  PROTOCOLSETUPCONNECTION pSetupConnection;
  PROTOCOLHANGUPCONNECTION pHangupConnection;
  PROTOCOLREQUEST pRequest;
  ProtocolInfoRecord protocolInfo;  // 148
  DWORD asyncOpen;                  // 188
};
#pragma pack(pop)

static_assert(sizeof(CommChannelRecord) == 192, "comm channel record is 192 bytes");
static_assert(offsetof(CommChannelRecord, channel) == 28, "channel handle at 28");
static_assert(offsetof(CommChannelRecord, getProp) == 32, "property get at 32");
static_assert(offsetof(CommChannelRecord, driverObject) == 48, "driver object at 48");
static_assert(offsetof(CommChannelRecord, inServer) == 64, "in-server flag at 64");
static_assert(offsetof(CommChannelRecord, eventWindow) == 76, "event window at 76");
static_assert(offsetof(CommChannelRecord, pInfo) == 84, "entry points at 84");
static_assert(offsetof(CommChannelRecord, protocolInfo) == 148, "info record at 148");
static_assert(offsetof(CommChannelRecord, asyncOpen) == 188, "async flag at 188");
static_assert(sizeof(ProtocolPageRecord) == 36, "page record is 36 bytes");
