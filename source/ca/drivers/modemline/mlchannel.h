// modemline.prt: a channel over a modem on a telephone line, driven
// through the telephony line functions. Each channel has a thread of its own
// that owns the line and the call, runs the telephony callbacks and the
// connect-phase timers of its hidden window; the caller's thread posts
// requests to it and waits.
#pragma once

#include <windows.h>

#include <tapi.h>

#include "prtbase.h"
#include "rawlog.h"

namespace modemline {

// {DAC01890-4E2E-11D2-8336-0008C7826433}, index 0: the settings.
extern const GUID kModemSettings;
// {DAC01890-4E2E-11D2-C1A0-1BAA8C344534}, index 0: the prompt-response table.
extern const GUID kModemTransact;

#pragma pack(push, 4)
struct ModemSettings {
  DWORD device;           // index into the device table
  DWORD address;
  char number[32];
  DWORD showDialog;       // show the dial dialog before dialling
  DWORD noDialOnOpen;     // open the line only; SetupConnection dials
  DWORD dialMode;         // DIAL_*
  DWORD responseTimeout;  // ms
  DWORD callbackTimeout;  // ms
  DWORD waitAfterRead;    // ms
  DWORD cr;               // responses end with CR (1) or LF (0)
  DWORD reserved;         // 0
};
struct TransactRecord {
  DWORD flags;  // kept as read; 0 for pairs edited on the page
  char prompt[2048];
  char response[2048];
};
#pragma pack(pop)
static_assert(sizeof(ModemSettings) == 72, "modem settings record is 72 bytes");
static_assert(offsetof(ModemSettings, number) == 8, "number at 8");
static_assert(offsetof(ModemSettings, showDialog) == 40, "show dialog at 40");
static_assert(offsetof(ModemSettings, dialMode) == 48, "dial mode at 48");
static_assert(offsetof(ModemSettings, cr) == 64, "CR at 64");
static_assert(sizeof(TransactRecord) == 4100, "prompt-response record is 4100 bytes");
static_assert(offsetof(TransactRecord, response) == 2052, "response at 2052");

enum { DIAL_DIRECT = 0, DIAL_CALLTHROUGH = 1, DIAL_CALLBACK = 2 };

enum TConnectPhase {
  CPH_IDLE = 0,
  CPH_DIALING = 1,
  CPH_READPROMPT = 2,
  CPH_WAITWRITE = 3,
  CPH_WAITWRITTEN = 4,
  CPH_DISCONNECT = 5,
  CPH_WAITANSWER = 6,
  CPH_ANSWERING = 7,
};

// Timers of the hidden window; the id is the value.
enum { TID_READDATA = 1, TID_READTIMEOUT = 2, TID_WAITWRITE = 3, TID_WAITWRITTEN = 4, TID_WAITANSWER = 5 };

// LastError codes; their texts are in Error.
enum {
  ML_ERR_SYSTEM = 1,          // SystemError holds the system's or telephony code
  ML_ERR_NO_MODEMS = 2,
  ML_ERR_NO_NUMBER = 3,
  ML_ERR_DIALING = 4,         // a dial was asked while a connect phase runs
  ML_ERR_NOT_CONNECTED = 5,
  ML_ERR_NO_ANSWER = 6,
  ML_ERR_IN_USE = 7,
  ML_ERR_THREAD = 8,
  ML_ERR_PROMPT_TIMEOUT = 9,
  ML_ERR_CALLBACK_TIMEOUT = 10,
  ML_ERR_DISCONNECTED = 11,
  ML_ERR_ASYNC_DIAL = 12,     // an asynchronous dial is under way
  ML_ERR_ABORTED = 13,
};

// Requests to the driver thread: WM_USER thread messages, wParam the request.
enum { REQ_QUIT = 1, REQ_OPEN = 2, REQ_CLOSE = 3, REQ_DIAL = 4, REQ_HANGUP = 5, REQ_ABORT = 6 };

// One line device of the telephony service, in the process-wide table that
// the first driver thread of the process builds.
struct ModemDevice {
  DWORD usable;
  DWORD apiVersion;
  char lineName[64];
  char szPortName[32];
  union {
    LINEDEVCAPS caps;
    BYTE capsBlock[752];
  };
};
// The table and its counts; null and 0 until built. Under DeviceTableLock.
ModemDevice* DeviceTable();
int DeviceCount();
int UsableDeviceCount();

// Set at load from the system version.
extern bool gWin9x;
extern bool gWin95;

// One line of the driver's trace on standard output, "MODEMLINE: " first.
void Trace(const char* format, ...);

class TChannel : public TBaseChannel {
 public:
  TChannel();
  ~TChannel() override;

  int Error(int* severity, char* text, int length) override;
  int Init(CommChannelRecord* record) override;
  int Shutdown(CommChannelRecord* record) override;
  int Open(const char* text) override;
  int OpenAsynchronous(const char* text) override;
  int AbortOpen(int value) override;
  int Close(int force) override;
  int ConfigInfo(char* text, int length) override;
  int Read(void* buffer, int length) override;
  int Write(const void* data, int length) override;
  int SetupConnection(int value) override;
  int HangupConnection() override;
  int Mode(int mode, int value) override;

  // Starts the driver thread unless it runs; false with error 8.
  bool StartThread();
  // Both records from the fields (and the table from the list being edited
  // on the Dial mode page, when there is one).
  void StoreSettings();
  void TakeSettings(const ModemSettings& s);
  ModemSettings Settings() const;

  // ---- the thread's side ----
  void OnTimer(UINT id);
  void OnLineMessage(DWORD device, DWORD message, DWORD_PTR p1, DWORD_PTR p2);
  void EndAttempt(int state, int phase);
  void StopTimers();
  void CloseComm();
  void CloseDown();
  void PromptResponseFinished();

  // Chunk reader of the data path: at most length bytes into buffer.
  int ReadChunk(void* buffer, int length);

  HANDLE thread;
  HANDLE readyEvent;
  HANDLE dialogDoneEvent;
  DWORD threadId;
  int requestResult;
  int asynchronous;
  HLINEAPP lineApp;
  HLINE hLine;
  HCALL hCall;
  int dwCurrDevID;
  DWORD address;
  int accessNone;
  int raw;
  int breakOn;
  int cr;
  DWORD systemError;
  HANDLE hComm;
  int dialogRequest;
  int dialogResult;
  HWND hiddenWindow;
  TRawLog rawLog;
  LONG pendingDrop;
  OVERLAPPED writeBlock;
  OVERLAPPED readBlock;
  int readPending;
  int readOffset;
  int heldOver;
  BYTE readBuffer[256];
  char number[32];
  int showDialDialog;
  int noDialOnOpen;
  char dialogNumber[32];
  char lastNumber[32];
  int uConnectPhase;
  int dialMode;
  int editedDialMode;
  DWORD responseTimeout;
  DWORD callbackTimeout;
  DWORD waitAfterRead;
  int wakeUpSent;
  int readDataTraced;
  char receiveBuffer[1024];
  int receivedCount;
  TransactRecord* pTA;
  int iTATotal;
  int iTAIndex;
  DWORD apiVersion;
  void* pageList;
  int editedEntry;
  int pageApplyCount;

 private:
  static DWORD WINAPI ThreadMain(void* parameter);
  void ThreadBody();
  int Request(int request, LPARAM argument);
  void WaitReady();
  // The dial dialog on this (the caller's) thread when the driver thread
  // asked for it while a request ran, then the rest of the request.
  int FinishRequest(int result);
  int OpenEx(const char* text, bool async);

  int OpenRequest(const char* text);
  int Dial(const char* text, bool explicitNumber);
  int HangUp();
  int ThreadAbort();
  // Puts the call down and frees its handle.
  void DropCall();
  void ConnectedCall(HCALL call);
  void CallGone();
  void CallbackHandOff();
  void WakeUp();
  void Fail(DWORD code);

  // The settings of start-up, the configuration text, the walk and the
  // dial dialog (mlwalk.cpp).
  void StartupSettings();
  bool ShowDialDialog();
  void StartWalk();
  void StepToWaitWritten();
  void StepToWaitWrite();
  void ReadPromptTick();
  void WaitWrittenTick();
  void WaitWriteTick();
  void PromptResponseFailed();
  bool WriteResponseText(const char* text);
  void LoadTable();
  void DiscardTable();

  std::string writeCopy;  // the data of the write under way
};

// Text of a telephony error for the trace ("LINEERR_..." or "UNKNOWN").
const char* LineErrorName(LONG code);
// Converts by the escape rules; false when the text cannot be converted.
// out receives at most outSize - 1 bytes and a terminator.
bool ConvertEscapes(const char* text, char* out, int outSize);
// Applies a configuration text; true when it parses.
bool ApplyConfigText(const char* text, char* number, int* accessNone);

void AddModemPages(CommChannelRecord* record, PROTOCOLADDPAGEPROC addPage);

}  // namespace modemline

#include <list>
#include <string>

namespace modemline {

// One prompt-response pair of the list being edited on the Dial mode page.
struct TPair {
  DWORD flags;
  std::string prompt;
  std::string response;
};
// The list being edited (one modem property sheet at a time); null when no
// Dial mode page has loaded one.
std::list<TPair>*& EditedPairs();
void FreeEditedPairs();

}  // namespace modemline
