// The target driver framework: the records that cross the TRG_ boundary,
// the base class of every target, the string lists and key codes kept as
// channel properties, the hidden timer window, the request shapes the
// targets share, and the printout and fault-code rules.
#pragma once

#include <windows.h>

#include <stddef.h>

#include <string>

#include "drvinfo.h"

typedef void* HCHANNEL;

// Callbacks of the host: the login engine's CARead, CAWrite and CAMode and
// the naming module's NCGetProp and NCSetProp.
typedef int(WINAPI* TRGREADPROC)(HCHANNEL channel, void* buffer, int size);
typedef int(WINAPI* TRGWRITEPROC)(HCHANNEL channel, const void* data, int length);
typedef int(WINAPI* TRGMODEPROC)(HCHANNEL channel, int request, int value);
typedef unsigned(WINAPI* TRGGETPROPPROC)(HCHANNEL channel, const GUID* guid, unsigned index, void* buffer,
                                         unsigned size);
typedef int(WINAPI* TRGSETPROPPROC)(HCHANNEL channel, const GUID* guid, unsigned index, const void* data,
                                    unsigned size);

enum { TARGET_INFO_SIZE = 40, TARGET_VERSION = 0x110 };
enum { TARGET_INIT_SIZE_MML = 60, TARGET_INIT_SIZE_MAIN = 68 };

// Mode requests of the mode function.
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
static_assert(offsetof(TargetInitRecord, read) == 8, "read function at 8");
static_assert(offsetof(TargetInitRecord, setProp) == 24, "set-property function at 24");
static_assert(offsetof(TargetInitRecord, hostFlags) == 28, "host flags at 28");
static_assert(offsetof(TargetInitRecord, hostWindow) == 32, "host window at 32");
static_assert(offsetof(TargetInitRecord, keys) == 36, "key codes at 36");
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

// String lists 1 to 16.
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

enum PrintoutKind {
  PRINTOUT_NONE = 0,
  PRINTOUT_HEADER = 1,
  PRINTOUT_ALARM = 2,
  PRINTOUT_CEASING = 3,
  PRINTOUT_CPT = 4,
  PRINTOUT_PLUS = 5
};

// Timers every target may use on its hidden window.
enum { TRG_TIMER_CONNECT = 1, TRG_TIMER_BREAK = 2 };

// A sequence of NUL-terminated texts ended by an empty text.
size_t MultiStringSize(const char* list);
// A heap copy (new[]) of a MultiString, or null.
char* CopyMultiString(const char* list);

class TTarget {
 public:
  TTarget(HCHANNEL channel, TargetInitRecord* record, const GUID* key);

  // Slot order matters to nobody outside the driver, but it is kept.
  virtual int OnTimer(UINT id);
  virtual ~TTarget();
  virtual void LoadStrings();
  virtual const char* GetStrings(int list, int useDefault);
  virtual int SetStrings(int list, const char* text);
  virtual int IsPrintout(int kind, const char* line);
  virtual int FaultCode(const char* line, int* code);
  virtual int Default(TargetInitRecord* record) = 0;
  virtual void SaveStrings();
  virtual int Connect(const char* userName, const char* password, int keepPassword) = 0;
  virtual int Release(int value) = 0;
  virtual int Break() = 0;
  virtual int CanConnect() = 0;
  virtual int CanRelease() = 0;
  virtual int CanBreak() = 0;
  virtual int Read(void* buffer, int size);
  virtual int Write(const void* data, int length);
  virtual int XModem(int on);

  TargetInitRecord* Record() const { return record; }
  HCHANNEL Channel() const { return channel; }
  int TypeIndex() const { return (int)typeIndex; }
  HWND Window() const { return window; }
  TTarget* Next() const { return next; }

 protected:
  // Shared state with the host.
  DWORD PortState() const { return record->portState; }
  void SetPortState(DWORD state) { record->portState = state; }
  void SetResult(DWORD result) { record->result = result; }
  void SavePortState() { savedPortState = record->portState; }
  void RestorePortState() { record->portState = savedPortState; }
  DWORD SavedPortState() const { return savedPortState; }
  bool HasFullRecord() const { return record->size >= TARGET_INIT_SIZE_MAIN; }
  bool NoDialogs() const { return (record->hostFlags & TRG_HOST_NODIALOG) != 0; }

  // Port states 2, 3 and 4; 3 and 4 for a break.
  bool StateAllowsConnect() const;
  bool StateAllowsBreak() const;

  bool StartTimer(UINT id, UINT milliseconds);
  void StopTimer(UINT id);

  // Writes a key's character through Write; true when something was written.
  bool WriteKey(DWORD key);
  // Writes through the host's function directly.
  int HostWrite(const void* data, int length);
  int HostRead(void* buffer, int size);
  int HostMode(int request, int value);

  // The connect shape most targets share: timer 1 (re)started with the
  // timeout, the connect key's character written, the port state saved and
  // set to Connecting.
  int StandardConnect(UINT timeout);
  // The break shape the exchange targets share: the break character when the
  // break key sends one, else a line break of `timeout` ms. A target that
  // cannot send a line break gives result 4 instead.
  int StandardBreak(UINT timeout, bool lineBreak = true);
  // Timer 2 of that break: ends the line break.
  void EndLineBreak();
  // Timer 1 of a connect that got no answer.
  void ConnectTimedOut();

  // Channel properties through the host.
  unsigned GetProp(const GUID& guid, unsigned index, void* buffer, unsigned size);
  int SetProp(const GUID& guid, unsigned index, const void* data, unsigned size);
  // A text property, empty when absent.
  std::string TextProp(const GUID& guid, unsigned index);

  // The stored list, or null.
  const char* StoredList(int list) const { return list >= 1 && list <= TRG_LIST_COUNT ? lists[list] : 0; }

 private:
  TTarget(const TTarget&) = delete;
  TTarget& operator=(const TTarget&) = delete;

  TTarget* next;
  TargetInitRecord* record;
  const GUID* key;
  HCHANNEL channel;
  DWORD typeIndex;
  HWND window;
  DWORD savedPortState;
  char* lists[TRG_LIST_COUNT + 1];
};

// What a driver supplies to the framework.
struct TTargetTypeInfo {
  DWORD typeId;
  const char* name;
  const char* icon;  // resource name
  DWORD version;
  DWORD capabilities;
};
// The driver's type table; null past the last index.
const TTargetTypeInfo* TrgTypeInfo(int index);
// The driver's factory: null for an index it does not serve.
TTarget* TrgCreateTarget(HCHANNEL channel, TargetInitRecord* record);

// Library entry (call from DllMain); links the exports in.
void TrgLibraryAttach(HINSTANCE instance);
HINSTANCE TrgInstance();
// The live targets of the module, newest first.
TTarget* TrgFirstTarget();

// A timeout setting of "Software\Norvalis\Orvel Kit\Target" or a subkey:
// used only when it reads as decimal digits (a string of at most 17
// characters or a DWORD).
DWORD ReadTimeoutSetting(const char* keyPath, const char* value, DWORD fallback);

// Lists 3 to 9 and 11 that the exchange targets share (session end,
// rejected, executed, ordered, busy, confirmation replies, dialogue end,
// printout end); null for the others.
const char* ExchangeCommonList(int list);

// Printout rules.
int ExchangeIsPrintout(int kind, const char* line, bool sarnex40);
int LumoraIsPrintout(int kind, const char* line);
int KestraxIsPrintout(int kind, const char* line);
int FaultCodeFromLine(const char* line, int* code);
