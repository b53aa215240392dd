// cmdcore.dll: the MML and event module. MML sessions for programs without
// a terminal window of their own, on channels the naming and configuration
// module has selected: port states, command sources, printout sinks, the
// simple and transparent interfaces and X-modem transfer. What a client of
// the module includes.
#pragma once

#include <windows.h>

#include <stddef.h>

#ifdef CMDCORE_BUILD
#define MMLAPI extern "C"  // exported by the .def file, with ordinals
#else
#define MMLAPI extern "C" __declspec(dllimport)
#endif

typedef void* HCHANNEL;
typedef void* HMMLSINK;

enum { MML_INTERFACE_VERSION = 0x110 };

// Module error codes; their texts are string-table entries 256 + code.
enum {
  MMLERR_SUCCESS = 0,
  MMLERR_INVALID_CHANNEL = 1,
  MMLERR_NOMEMORY = 2,
  MMLERR_INVALID_BUFFER = 3,
  MMLERR_SOURCE_READ = 4,
  MMLERR_INVALID_SOURCE = 5,
  MMLERR_INVALID_SINK = 6,
  MMLERR_INVALID_WINDOW = 7,
  MMLERR_INVALID_MESSAGE = 8,
  MMLERR_SOURCE_EXISTS = 9,
  MMLERR_NO_SOURCE = 10,
  MMLERR_PRINTOUT_GONE = 11,
  MMLERR_PRINTOUT_UNFINISHED = 12,
  MMLERR_INVALID_RESULT_BUFFER = 13,
  MMLERR_INVALID_SENDRESULT = 14,
  MMLERR_INVALID_COMMAND = 15,
  MMLERR_PORT_CLOSED = 16,
  MMLERR_TOO_MANY_SINKS = 17,
  MMLERR_PRINTOUT_TOO_BIG = 18,
  MMLERR_TARGET_LOAD = 19,
  MMLERR_TARGET_INVALID = 20,
  MMLERR_TARGET_INIT = 21,
  MMLERR_BUSY = 22,
  MMLERR_INVALID_PARAMETER = 23,
  MMLERR_INVALID_SIZE = 24,
  MMLERR_NOT_CONNECTED = 25,
  MMLERR_NC = 26,
  MMLERR_TRANSMISSION_ACTIVE = 27,
  MMLERR_TRANSMISSION_INACTIVE = 28,
  MMLERR_COMMAPI = 29,
  MMLERR_THREAD_CREATE = 30,
  MMLERR_THREAD_SYNC = 31,
  MMLERR_DEADLOCK = 32,
  MMLERR_DATA_TAKEN = 33,
  MMLERR_XMODEM_NOT_INIT = 34,
  MMLERR_XMODEM_UNSUPPORTED = 35,
  MMLERR_FILE_READ = 36,
  MMLERR_FILE_WRITE = 37,
  MMLERR_XMODEM_INACTIVE = 38,
  MMLERR_XMODEM_BUSY = 39,
  MMLERR_XMODEM_ONGOING = 40,
  MMLERR_XMODEM_START_TIMEOUT = 41,
  MMLERR_XMODEM_REMOTE_ABORT = 42,
  MMLERR_XMODEM_CANCELLED = 43,
  MMLERR_XMODEM_ERROR = 44,
  MMLERR_LOGIN_REJECTED = 45,
  MMLERR_TIMEOUT = 46,
  MMLERR_NO_NODE = 47,
  MMLERR_NODE_MISSING = 48,
  MMLERR_NODE_UNREACHABLE = 49,
  MMLERR_PENDING = 50,
  MMLERR_NOT_OPENING = 51,
  MMLERR_NOT_IMPLEMENTED = 52,
  MMLERR_OPEN_ABORTED = 53,
  MMLERR_SETEVENT = 54,
  MMLERR_LSTRCPY = 55
};

// Notification codes, to the master, the source and the sinks.
enum {
  SWP_TOTAL = 1,
  SWP_CURRENT = 2,
  SWP_NEXTLINE = 3,
  SWP_PREVLINE = 4,
  SWP_EOF = 5,
  SWP_SYNCSOFT = 6,
  SWP_SYNCHARD = 7,
  SWP_STARTED = 8,
  SWP_STOPPED = 9,
  SWP_PAUSED = 10,
  SWP_RESUMED = 11,
  SWP_SKIPPED = 12,
  SWP_ERROR = 13,
  SWP_PROMPT = 14,
  SWP_RELEASEMARK = 15,
  SWP_IDLE = 16,
  SWP_CONNECTED = 20,
  SWP_RELEASED = 21,
  SWP_TRYING = 22,
  SWP_BREAKSTATE = 23,
  SWP_SETUPMODE = 24,
  SWP_XMODEM = 25,
  SWP_PORTCLOSED = 26,
  SWP_CANRECEIVE = 50,
  SWP_INCOMPLETE = 51,
  SWP_RECEIVED = 52,
  SWP_PRINTOUT = 53,
  SWP_REMOTECLOSED = 90,
  SWP_REOPENPORT = 91,
  SWP_LOGINSTARTED = 92,
  SWP_LOGINSTOPPED = 93,
  SWP_LOGINFAILED = 94,
  SWP_LOGINPROGRESS = 95,
  SWP_LOGOUTSTARTED = 96,
  SWP_LOGOUTSTOPPED = 97,
  SWP_LOGOUTFAILED = 98,
  SWP_LOGOUTPROGRESS = 99,
  SWP_VERIFIED = 100,
  SWP_OPENSUCCEEDED = 101,
  SWP_OPENFAILED = 102,
  SWP_OPENABORTED = 103,
  SWP_ALARMCHANNEL_SUPPORTED = 105,
  SWP_ALARMCHANNEL_NOTSUPPORTED = 106,
  SWP_ALARMCHANNEL_OPENSUCCEEDED = 107,
  SWP_ALARMCHANNEL_OPENFAILED = 108,
  SWP_ALARMCHANNEL_LOSTSOURCE = 109,
  SWP_ALARMCHANNEL_REGAINEDSOURCE = 110,
  SWP_ALARMCHANNEL_OUTOFSYNC = 111,
  SWP_ALARMCHANNEL_HEARTBEAT = 112,
  SWP_MMLSETUP_SUPPORTED = 115,
  SWP_MMLSETUP_DIALOG_SHOW = 116,
  SWP_MMLSETUP_DIALOG_DONE = 117
};

// Line types of received lines and of sink notifications.
enum {
  MML_LINE_ORDINARY = 0,
  MML_LINE_HEADER = 1,
  MML_LINE_ALARM = 2,
  MML_LINE_CEASING = 3,
  MML_LINE_CPT = 5,
  MML_LINE_PLUS = 6,
  MML_LINE_OTHER = 7  // also a raw chunk of the alarm channel
};

// Printout flags.
enum {
  MML_PF_EXECUTED = 1,
  MML_PF_ERROR = 2,
  MML_PF_ORDERED = 4,
  MML_PF_CONFIRMED = 8,
  MML_PF_BUSY = 16,
  MML_PF_COMPLETE = 0x20,
  MML_PF_FAULTCODE = 0x40,
  MML_PF_CUT = 0x80,  // a sink's printout ended by the port closing, as far as it came
  MML_PF_ALARM = 0x100,
  MML_PF_CEASING = 0x200,
  MML_PF_CPT = 0x400
};

// The last line of every printout buffer.
#define MML_END_OF_PRINTOUT "## end of printout"
enum { MML_PRINTOUT_RESERVE = 0x100000 };

// Open flags.
enum { MML_OPEN_THREAD = 1, MML_OPEN_ASYNC = 4, MML_OPEN_ALARMCHANNEL = 8 };

// Wait procedure: the result of the wait, 0 when the handle was signalled.
// `own` is 0 while waiting for an answer to the client, 1 for the module's
// own synchronisation.
typedef DWORD(CALLBACK* MMLWAITPROC)(HANDLE handle, DWORD milliseconds, int own);

#pragma pack(push, 4)
struct MasterCallbackRecord {
  DWORD size;  // 24
  HCHANNEL channel;
  DWORD userValue;
  DWORD code;
  DWORD value;
  DWORD reserved;
};
typedef DWORD(CALLBACK* MMLMASTERPROC)(DWORD code, MasterCallbackRecord* record);

struct MmlOpenRecord {
  DWORD size;  // 44
  DWORD openerValue;
  HWND hostWindow;
  const char* appName;
  DWORD flags;
  MMLWAITPROC waitProc;
  DWORD userValue;
  HWND notifyWindow;
  UINT notifyMessage;
  MMLMASTERPROC callback;
  DWORD reserved;
};

struct SourceCallbackRecord {
  DWORD size;  // 28
  HCHANNEL channel;
  DWORD userValue;
  char* buffer;
  DWORD bufferSize;
  const char* text;
  DWORD status;
};
typedef DWORD(CALLBACK* MMLSOURCEPROC)(DWORD code, SourceCallbackRecord* record);

struct MMLSOURCE {
  DWORD size;  // 32
  const char* name;
  DWORD userValue;
  HWND notifyWindow;
  UINT notifyMessage;
  MMLSOURCEPROC callback;
  const char* userName;
  const char* password;
};

struct TrafficSettings {
  DWORD size;  // 72
  DWORD autoConnect;
  DWORD pauseOnError;
  DWORD pauseOnScriptError;
  DWORD semicolonCheck;
  DWORD singleStep;
  DWORD autoConfirm;
  DWORD busyRetry;
  DWORD sendComments;
  DWORD orderedHandling;  // bit 0 watch ordered, bit 1 end the dialogue first
  DWORD afterRelease;     // bit 0 await the result printout, bit 1 repeat after the dialogue end
  DWORD holdValue;
  DWORD kept[6];
};

struct SinkCallbackRecord {
  DWORD size;  // 48
  HCHANNEL channel;
  HMMLSINK sink;
  DWORD userValue;
  const char* line;
  DWORD type;
  const char* printout;
  DWORD length;
  DWORD lines;
  DWORD flags;
  DWORD faultCode;
  const char* header;
};
typedef DWORD(CALLBACK* MMLSINKPROC)(DWORD code, SinkCallbackRecord* record);

struct MmlSinkRecord {
  DWORD size;  // 32
  DWORD unused1;
  DWORD userValue;
  HWND notifyWindow;
  UINT notifyMessage;
  MMLSINKPROC callback;
  DWORD unused2[2];
};

struct MMLSENDRESULT {
  DWORD size;  // 28
  DWORD commandNumber;
  char* buffer;
  DWORD used;
  DWORD lines;
  DWORD flags;
  DWORD faultCode;
};

struct XModemCallbackRecord {
  DWORD size;  // 32
  HCHANNEL channel;
  DWORD userValue;
  DWORD code;
  DWORD block;
  DWORD error;
  DWORD bytes;
  DWORD reserved;
};
typedef DWORD(CALLBACK* MMLXMODEMPROC)(DWORD code, XModemCallbackRecord* record);

struct MmlXModemRecord {
  DWORD size;  // 32
  DWORD userValue;
  HWND notifyWindow;
  UINT notifyMessage;
  MMLXMODEMPROC callback;
  DWORD startWait;  // seconds
  DWORD maxRetries;
  DWORD unused;
};
#pragma pack(pop)

static_assert(sizeof(MasterCallbackRecord) == 24, "master callback record is 24 bytes");
static_assert(sizeof(MmlOpenRecord) == 44, "open record is 44 bytes");
static_assert(offsetof(MmlOpenRecord, flags) == 16, "open flags at 16");
static_assert(offsetof(MmlOpenRecord, waitProc) == 20, "wait procedure at 20");
static_assert(offsetof(MmlOpenRecord, notifyWindow) == 28, "notification window at 28");
static_assert(offsetof(MmlOpenRecord, callback) == 36, "master callback at 36");
static_assert(sizeof(SourceCallbackRecord) == 28, "source callback record is 28 bytes");
static_assert(sizeof(MMLSOURCE) == 32, "source record is 32 bytes");
static_assert(offsetof(MMLSOURCE, userName) == 24, "user name at 24");
static_assert(sizeof(TrafficSettings) == 72, "traffic settings are 72 bytes");
static_assert(offsetof(TrafficSettings, orderedHandling) == 36, "ordered handling at 36");
static_assert(offsetof(TrafficSettings, holdValue) == 44, "hold value at 44");
static_assert(sizeof(SinkCallbackRecord) == 48, "sink callback record is 48 bytes");
static_assert(offsetof(SinkCallbackRecord, printout) == 24, "printout buffer at 24");
static_assert(offsetof(SinkCallbackRecord, header) == 44, "header text at 44");
static_assert(sizeof(MmlSinkRecord) == 32, "sink record is 32 bytes");
static_assert(offsetof(MmlSinkRecord, callback) == 20, "sink callback at 20");
static_assert(sizeof(MMLSENDRESULT) == 28, "send result is 28 bytes");
static_assert(offsetof(MMLSENDRESULT, faultCode) == 24, "fault code at 24");
static_assert(sizeof(XModemCallbackRecord) == 32, "X-modem callback record is 32 bytes");
static_assert(sizeof(MmlXModemRecord) == 32, "X-modem record is 32 bytes");
static_assert(offsetof(MmlXModemRecord, startWait) == 20, "start wait at 20");

// Master interface (version 3; versions 1 and 2 forward to it).
MMLAPI int WINAPI MML_IMaster3_GetInterface(const GUID* identifier, DWORD* version, DWORD reserved);
MMLAPI int WINAPI MML_IMaster3_OpenChannel(HCHANNEL channel, MmlOpenRecord* record);
MMLAPI int WINAPI MML_IMaster3_CloseChannel(HCHANNEL channel);
MMLAPI DWORD WINAPI MML_IMaster3_GetLastError(HCHANNEL channel);
MMLAPI int WINAPI MML_IMaster3_FormatError(DWORD code, char* buffer, DWORD size, DWORD reserved);
MMLAPI int WINAPI MML_IMaster3_VerifyConnection(HCHANNEL channel, const char* userName, const char* password,
                                               DWORD timeout);
MMLAPI int WINAPI MML_IMaster3_RegisterAssertProc(void* procedure);
MMLAPI int WINAPI MML_IMaster3_AbortOpen(HCHANNEL channel, int value);
MMLAPI int WINAPI MML_IMaster_OpenChannel(HCHANNEL channel, DWORD value, HWND hostWindow);
MMLAPI int WINAPI MML_IMaster2_OpenChannel(HCHANNEL channel, MmlOpenRecord* record);
// Version 2's names of the version 3 entries, for the callers that bind them.
MMLAPI int WINAPI MML_IMaster2_CloseChannel(HCHANNEL channel);
MMLAPI DWORD WINAPI MML_IMaster2_GetLastError(HCHANNEL channel);
MMLAPI int WINAPI MML_IMaster2_FormatError(DWORD code, char* buffer, DWORD size, DWORD reserved);
MMLAPI int WINAPI MML_IMaster2_VerifyConnection(HCHANNEL channel, const char* userName, const char* password,
                                               DWORD timeout);
// JavaTimerTick, ordinal 17, exported under the name "_JavaTimerTick@0":
// for a client without a message loop, serves the calling thread's channels
// as the poll timer would. Found with GetProcAddress.
typedef void(WINAPI* MMLJAVATIMERTICKPROC)();

// Source interface.
MMLAPI int WINAPI MML_ISource_Init(HCHANNEL channel, MMLSOURCE* source);
MMLAPI int WINAPI MML_ISource_Done(HCHANNEL channel);
MMLAPI DWORD WINAPI MML_ISource_GetUserData(HCHANNEL channel);
MMLAPI int WINAPI MML_ISource_Status(HCHANNEL channel, DWORD* status);
MMLAPI int WINAPI MML_ISource_GetTrafficSettings(HCHANNEL channel, TrafficSettings* settings);
MMLAPI int WINAPI MML_ISource_SetTrafficSettings(HCHANNEL channel, TrafficSettings* settings);
MMLAPI int WINAPI MML_ISource_Connect(HCHANNEL channel, int keepPassword);
MMLAPI int WINAPI MML_ISource_Release(HCHANNEL channel, int value);
MMLAPI int WINAPI MML_ISource_Break(HCHANNEL channel);
MMLAPI int WINAPI MML_ISource_SendCommand(HCHANNEL channel, const char* command, DWORD* commandNumber,
                                          TrafficSettings* settings);
MMLAPI int WINAPI MML_ISource_Start(HCHANNEL channel);
MMLAPI int WINAPI MML_ISource_Stop(HCHANNEL channel);
MMLAPI int WINAPI MML_ISource_Pause(HCHANNEL channel, const char* text);
MMLAPI int WINAPI MML_ISource_Resume(HCHANNEL channel, int count);

// Status word of MML_ISource_Status.
enum { MML_STATUS_CONNECTED = 1, MML_STATUS_SUBPROMPT = 2, MML_STATUS_TRANSMITTING = 4, MML_STATUS_PAUSED = 8 };

// Sink interface.
MMLAPI HMMLSINK WINAPI MML_ISink_Init(HCHANNEL channel, MmlSinkRecord* record);
MMLAPI int WINAPI MML_ISink_Done(HCHANNEL channel, HMMLSINK sink);
MMLAPI int WINAPI MML_ISink_TakePrintout(HCHANNEL channel, HMMLSINK sink, char* buffer);
MMLAPI int WINAPI MML_ISink_FreePrintout(HCHANNEL channel, HMMLSINK sink, char* buffer);
MMLAPI const char* WINAPI MML_ISink_GetNextLine(const char* line);
MMLAPI DWORD WINAPI MML_ISink_GetUserData(HCHANNEL channel, HMMLSINK sink);

// Simple interface. A reply handed over before it ended (time-out) has no
// complete flag; its counts say how far it came, and a walk of it still
// stops at an end line. A reply cut off by the connection's end gives 0 with
// error 16, yet the record holds what came (ended by an end line) and the
// client frees it with MML_ISimple_FreeResult as after a success.
MMLAPI int WINAPI MML_ISimple_SendCommand(HCHANNEL channel, const char* command, DWORD timeout,
                                          MMLSENDRESULT* result);
MMLAPI int WINAPI MML_ISimple_GetResult(HCHANNEL channel, DWORD timeout, MMLSENDRESULT* result);
MMLAPI int WINAPI MML_ISimple_FreeResult(HCHANNEL channel, MMLSENDRESULT* result);
MMLAPI const char* WINAPI MML_ISimple_GetNextLine(const char* line);
MMLAPI int WINAPI MML_ISimple_TransmitFile(HCHANNEL channel, const char* fileName, int firstLine);

// Transparent interface: the login engine's calls, unchanged.
struct CommInfoRecord;
MMLAPI int WINAPI MML_ITransparent_Open(HCHANNEL channel, const char* parameter);
MMLAPI int WINAPI MML_ITransparent_Close(HCHANNEL channel, int value);
MMLAPI int WINAPI MML_ITransparent_Info(HCHANNEL channel, CommInfoRecord* info);
MMLAPI int WINAPI MML_ITransparent_Mode(HCHANNEL channel, int mode, int value);
MMLAPI int WINAPI MML_ITransparent_Error(HCHANNEL channel, int* severity, char* buffer, int size);
MMLAPI int WINAPI MML_ITransparent_State(HCHANNEL channel);
MMLAPI int WINAPI MML_ITransparent_Write(HCHANNEL channel, const void* data, int length);
MMLAPI int WINAPI MML_ITransparent_Read(HCHANNEL channel, void* buffer, int size);
MMLAPI int WINAPI MML_ITransparent_SetupConnection(HCHANNEL channel, int value);
MMLAPI int WINAPI MML_ITransparent_HangupConnection(HCHANNEL channel);
MMLAPI int WINAPI MML_ITransparent_ConfigInfo(HCHANNEL channel, char* buffer, int size);

// X-modem transfer.
enum {
  XMODEM_STARTED = 151,
  XMODEM_START_TIMEOUT = 152,
  XMODEM_SENDING = 153,
  XMODEM_RECEIVING = 154,
  XMODEM_COMPLETED = 155,
  XMODEM_REMOTE_ABORT = 156,
  XMODEM_CANCELLED = 157,
  XMODEM_FAILED = 158
};
MMLAPI int WINAPI MML_IXModem_Init(HCHANNEL channel, MmlXModemRecord* record);
MMLAPI int WINAPI MML_IXModem_Done(HCHANNEL channel);
MMLAPI int WINAPI MML_IXModem_Send(HCHANNEL channel, const char* fileName, DWORD timeout);
MMLAPI int WINAPI MML_IXModem_Receive(HCHANNEL channel, const char* fileName, DWORD timeout);
MMLAPI int WINAPI MML_IXModem_Abort(HCHANNEL channel);
MMLAPI int WINAPI MML_IXModem_GetStatus(HCHANNEL channel, DWORD* state, DWORD* block, DWORD* bytes);
