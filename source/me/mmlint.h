// Inside cmdcore: the channel object and what its parts share. One TChannel
// per opened channel owns its parts (TWorker in worker.h, TSinkSet in
// sink.h, TPortState in portstate.h, TPrompt and TReceiver in receiver.h,
// TSender in sender.h), each with its state to itself; its methods live in
// the file of their concern:
//   mmlmain.cpp   module start-up, errors, the interface query
//   exports.cpp   the checks and steps the exports share
//   channel.cpp   open, close, requests, waits, master notifications, the
//                 own window and its timers
//   worker.cpp    the worker thread and the channel lock
//   portstate.cpp protocol and login events, connect, release, break,
//                 verification, source status
//   receive.cpp   poll, line assembly, prompts, printout delimiting
//   trglib.cpp    target driver loading and the installed driver list
//   lines.cpp     line assembly, keyed lists and the receiver's state
//   sender.cpp    the sender's state
//   source.cpp    sources, sending commands, transmissions
//   sink.cpp      sinks, their printout buffers and the channel's set of them
//   simple.cpp    the simple and transparent interfaces
//   xmodem.cpp    X-modem transfer
#pragma once

#include <windows.h>
#include <string.h>

#include <string>
#include <vector>

#include "cfgvault.h"
#include "cmdcore.h"
#include "gatekeep.h"
#include "lockguard.h"
#include "portstate.h"
#include "receiver.h"
#include "sender.h"
#include "sink.h"
#include "worker.h"
#include "target.h"
#include "trglib.h"

class TChannel;
class TSink;
class TSinkLog;
class TSource;
class TTrgLib;
class TXModem;
struct TTransmission;

// ------------------------------------------------------------------ module

// Start-up and shutdown of the module, as DllMain runs them; a program
// that links the module's objects in place of the DLL runs them itself.
bool MmlModuleStart(HINSTANCE self);
void MmlModuleStop();
HINSTANCE MmlInstance();
// Trace line of the module; channel lines begin with "[%d] " themselves.
void MmlTrace(const char* format, ...);
// The detailed trace is being written: for a trace of the receive path
// whose arguments cost something to compute.
bool MmlTraceOn();
int MmlChannelSlot();
bool MmlInServer();
void MmlSetInServer(bool on);
const char* MmlHelpPath();
// The directory of the module's own file, with its trailing backslash;
// empty when the path has no backslash.
std::string MmlModuleDirectory();
// Error of a handle that has no TChannel; returns 1 for code 0, else 0.
int MmlRecordHandleError(HCHANNEL channel, DWORD code);
// Asks the login engine for the channel's last error and keeps its text as
// the calling thread's lower-layer text.
void MmlStoreLowerLayerText(HCHANNEL channel);
// "Closed(0)" ... "Breaking(6)", "?(n)" for others.
const char* PortStateName(DWORD state);
// Installed target drivers (trglib.cpp), built once at start-up.
void MmlBuildInstalledDrivers();
void MmlFreeInstalledDrivers();
// The property-page provider registered with the naming module (trgpage.cpp).
int WINAPI MmlAddPropertyPages(NCHANNEL channel, HWND sheet);
// The newest channel of the process; `next` links the rest.
TChannel* MmlFirstChannel();
// The calling thread's poll timer (0: none yet).
UINT_PTR MmlThreadPollTimer();
void MmlSetThreadPollTimer(UINT_PTR id);
// The process-wide lock of the channel list, for a TLockGuard.
CRITICAL_SECTION& MmlListLock();
void MmlLockList();
void MmlUnlockList();

// ---------------------------------------------------------- shared codes

// Request kinds.
enum {
  REQ_VERIFY = 1,
  REQ_SENDCMD = 2,
  REQ_TRANSMIT = 3,
  REQ_CONNECT = 4,
  REQ_RELEASE = 5,
  REQ_BREAK = 6,
  REQ_START = 7,
  REQ_STOP = 8,
  REQ_PAUSE = 9,
  REQ_RESUME = 10,
  REQ_XMODEM_START = 11,
  REQ_XMODEM_ABORT = 12
};

// Senders of a command.
enum { SENDER_SOURCE = 3, SENDER_SIMPLE = 4 };

// Wait kinds.
enum { WAIT_VERIFY = 1, WAIT_RESULT = 2, WAIT_XMODEM = 3 };

// Lower-layer states.
enum { LL_NOT_STARTED = 0, LL_STARTED = 1, LL_OPEN = 2, LL_OPENING = 3 };

static_assert((int)TPrompt::COMMAND_SIZE == (int)MML_LINE_SIZE, "the remembered command is a whole line");

// Timers of the own window.
enum { TIMER_POLL = 10, TIMER_WAIT = 11, TIMER_SECOND = 12 };

// ------------------------------------------------------------ requests

// One client call handed to the channel's thread. Counted: the poster and
// the worker each hold a reference, so a request the poster gave up on
// (after its time-out) stays alive until the worker is done with it. The
// arguments are copies; results go into the record, and the poster copies
// them out only when the request completed in time.
struct TThreadParm {
  explicit TThreadParm(int kind) : kind(kind) {}
  virtual ~TThreadParm() {
    if (event) CloseHandle(event);
  }
  void AddRef() { InterlockedIncrement(&refs); }
  void Release() {
    if (InterlockedDecrement(&refs) == 0) delete this;
  }
  int kind;
  LONG refs = 1;
  HANDLE event = 0;  // set by the worker when the request has run
  int result = 0;
};

struct TThreadParm_Verify : TThreadParm {
  TThreadParm_Verify(const char* user, const char* password)
      : TThreadParm(REQ_VERIFY), user(user ? user : ""), password(password ? password : ""),
        hasUser(user != 0), hasPassword(password != 0) {}
  std::string user, password;
  bool hasUser, hasPassword;
};

struct TThreadParm_SendCmd : TThreadParm {
  TThreadParm_SendCmd(const char* command, int sender, const TrafficSettings* settings)
      : TThreadParm(REQ_SENDCMD), command(command ? command : ""), sender(sender), hasSettings(settings != 0) {
    if (settings) this->settings = *settings;
  }
  std::string command;
  int sender;
  DWORD commandNumber = 0;  // out
  bool hasSettings;
  TrafficSettings settings;
};

struct TThreadParm_Transmit : TThreadParm {
  TThreadParm_Transmit(const char* file, int firstLine)
      : TThreadParm(REQ_TRANSMIT), file(file ? file : ""), hasFile(file != 0), firstLine(firstLine) {}
  std::string file;
  bool hasFile;
  int firstLine;
};

struct TThreadParm_Bool : TThreadParm {
  TThreadParm_Bool(int kind, int flag) : TThreadParm(kind), flag(flag) {}
  int flag;
};

struct TThreadParm_Pause : TThreadParm {
  explicit TThreadParm_Pause(const char* text) : TThreadParm(REQ_PAUSE), text(text ? text : "") {}
  std::string text;
};

struct TThreadParm_Resume : TThreadParm {
  explicit TThreadParm_Resume(int count) : TThreadParm(REQ_RESUME), count(count) {}
  int count;
};

struct TThreadParm_XModem : TThreadParm {
  explicit TThreadParm_XModem(int kind) : TThreadParm(kind) {}
};

// ------------------------------------------------------------- channel

class TChannel {
 public:
  TChannel(HCHANNEL handle, const MmlOpenRecord& record);
  ~TChannel();

  // The channel of a handle, or null.
  static TChannel* FromHandle(HCHANNEL handle);

  // --- channel.cpp: life, requests, waits, notifications
  // On the thread that will serve the channel.
  bool Open(bool asynchronous);
  void Close();
  // Starts the worker; true when it reported the open as the flags want.
  bool StartWorker(bool asynchronous);
  void DeleteChannel();
  // Deletes the channel; the login engine is done with when the last goes.
  static void Destroy(TChannel* channel);
  // Runs the request on the channel's thread and returns its result; error
  // 31 and 0 when the worker does not take it or does not finish in time.
  int PostRequest(TThreadParm* request);
  void ExecuteRequest(TThreadParm* request);
  // Waits for an answer of the given kind (or the time-out). `answered`,
  // when given, is asked under the channel lock once the wait is set up,
  // so an answer that came before the wait began is not waited for.
  void WaitForAnswer(DWORD timeout, int kind, bool (*answered)(TChannel*, void*) = 0, void* context = 0);
  // Wakes a waiter of that kind, when one waits.
  void WakeWaiter(int kind);
  bool Waiting(int kind) const { return waitFlag != 0 && waitKind == kind; }
  bool AnyWaitActive() const { return waitFlag != 0; }
  DWORD Wait(HANDLE handle, DWORD milliseconds, int own);
  // The channel lock (the worker's) for the short operations of client
  // threads; false (error 31) when it cannot be had in time. Without a
  // worker, always.
  bool Lock();
  void Unlock();
  DWORD NotifyMaster(DWORD code, DWORD value);
  // A notification to a client window (SendMessageTimeout, abort if hung,
  // block, 1000 ms). On the worker the channel lock is let go for the
  // send: the window's thread may call the module, and the worker does
  // nothing else meanwhile.
  bool SendToWindow(HWND window, UINT message, WPARAM code, LPARAM record, DWORD_PTR* reply);
  // A client's sink callback. On the worker the channel lock is let go for
  // it as for a window: a callback that takes seconds must not keep the
  // client's other threads (a command waiting for its reply) from the lock.
  DWORD CallSink(MMLSINKPROC callback, DWORD code, SinkCallbackRecord* record);
  bool HasWorker() const { return worker.Running(); }
  bool OnOwnThread() const;
  bool WindowBound() const { return ownWindow != 0 && boundWindow; }
  void EnterScope() { InterlockedIncrement(&scope); }
  void LeaveScope();
  void OnTimer(UINT_PTR id);

  // --- portstate.cpp
  void HandleProtocolEvent(int code);
  void HandleLoginEvent(int code, LPARAM value);
  void ResetForEvent(bool closesPort);
  void DrainBeforeClose();
  void ReportPortState();
  int Connect(const char* user, const char* password, int keepPassword, bool useSource);
  int Release(int value);
  int Break();
  int VerifyStep(const char* user, const char* password);
  DWORD StatusWord();
  // Asked of every line: inline, as the target's accessors below.
  DWORD PortState() const {
    TargetInitRecord* record = InitRecord();
    return record ? record->portState : PORT_CLOSED;
  }
  void SetPortState(DWORD state);

  // --- receive.cpp
  void Poll();
  void ProcessChunk();
  // One piece of the line being assembled: classified, checked against the
  // target's lists, and given to the sinks.
  void HandlePiece(bool complete);
  // releaseKey: ReleaseCharacter(), asked by the caller already.
  void HandlePiece(bool complete, int releaseKey);
  void PromptFound();
  void StartSinkLog();
  // After the release that an ordered command asked for, the awaited result
  // printout has not begun yet: a header now starts it.
  bool AwaitsResultHeader() const;
  // `portClosed`: the connection is gone, and a reply not yet ended is cut.
  void CloseSinkLog(bool portClosed = false);
  bool InReleasedState() const;
  // Text matching against the target's lists.
  static bool IsConfirmReply(const char* line, const char* list);
  bool EchoesLastCommand(const char* line, int length) const;
  // facts, exact: what the line builder saw of the piece.
  bool IgnoreLine(const char* piece, int type, unsigned facts, bool exact) const;

  // --- trglib.cpp
  bool LoadTarget(const char* path, int typeIndex);
  void UnloadTarget();
  void FetchStringLists();
  void TakeOverKeyCodes(const TargetKeyCodes& keys);
  bool TargetReady() const { return trg && trg->target; }
  // The init record shared with the target, or null without a driver.
  TargetInitRecord* InitRecord() const { return trg ? &trg->record : 0; }
  const TargetInfoRecord* TargetInfo() const;
  // The send key's character, 13 without a driver; the release key's, or
  // -1 without one.
  char SendCharacter() const;
  int ReleaseCharacter() const { return TargetReady() ? (int)(trg->record.keys.release & TRG_KEY_CHAR) : -1; }
  // The target calls; each fails (returns 0, or -1 for a read) without a
  // target.
  int TrgRead(char* buffer, int size);
  int TrgWrite(const char* data, int length);
  int TrgIsPrintout(const char* line);
  int TrgFaultCode(const char* line, int* code);
  int TrgConnect(const char* user, const char* password, int keepPassword);
  int TrgRelease(int value);
  int TrgBreak();
  int TrgCanConnect();
  int TrgXModem(int on);

  // --- source.cpp
  void SendCommandLine(const char* line);
  int SendSingleCommand(TThreadParm_SendCmd* request);
  void SendQueuedCommand();
  int StartTransmission();
  void NextLineStep(bool connectMark);
  bool CheckTransmission();
  int PauseTransmission(const char* text);
  int ResumeTransmission(int count);
  int StopTransmission();
  void EndTransmission(const char* text);
  void ReportError(const char* text);
  bool PauseCheck();
  void BusyHandling();
  // A notification to the source (nothing without one); its result.
  DWORD SourceEvent(DWORD code, const char* text = 0);
  const char* SourceUserName();
  const char* SourcePassword();
  // At destruction: the transmission, the queued command and the source.
  void DeleteSource();

  // --- simple.cpp
  int TransmitFile(TThreadParm_Transmit* request);

  // --- xmodem.cpp
  int XModemStart();
  int XModemAbort();
  // True when the transfer consumed the poll.
  bool XModemPoll();
  void XModemTick();
  void DeleteXModem();

  HCHANNEL Handle() const { return handle; }
  int Number() const { return sequence; }
  const char* HeaderLine() const { return headerLine; }

  // ---------------------------------------------------------- fields
  int sequence;
  TChannel* next;
  DWORD openerValue;
  volatile LONG scope;
  bool deletePending;
  std::string appName;
  HWND hostWindow;
  HWND ownWindow;
  bool boundWindow;
  HCHANNEL handle;
  DWORD lastError;
  UINT_PTR pollTimer;  // the poll-timer identifier of the serving thread
  bool ownsPollTimer;  // the shared poll timer runs on this window
  DWORD serveThread;  // the worker, or the thread that opened the channel
  HANDLE waitDoneEvent;
  int requestResult;
  volatile LONG waitDepth;
  bool deferred;
  DWORD deferredCode, deferredValue;
  MMLWAITPROC waitProc;
  DWORD userValue;
  HWND notifyWindow;
  UINT notifyMessage;
  MMLMASTERPROC masterCallback;
  int lowerState;
  bool mode14;
  bool closed;
  CRITICAL_SECTION deferLock;

  TTrgLib* trg;

  char headerLine[MML_LINE_SIZE];
  // The open printout began as a spontaneous one (an alarm and the like).
  bool spontaneousPrintout = false;

  TPrompt prompt;
  TReceiver receiver;



  volatile LONG waitFlag;  // without a worker: the wait's timer id, or 1
  int waitKind;

  TSinkSet sinks;
  TSender sender;
  TXModem* xmodem;

  UINT_PTR secondTimer;
  TWorker worker;
  TPortState portState;

 private:
  TChannel(const TChannel&) = delete;
  TChannel& operator=(const TChannel&) = delete;
  void CreateWindowAndTimer();
};

// A scope held on a channel for the length of a callback or window message:
// a close from inside it deletes the channel only when the last scope ends.
class TChannelScope {
 public:
  explicit TChannelScope(TChannel* channel) : channel(channel) {
    if (channel) channel->EnterScope();
  }
  ~TChannelScope() {
    if (channel) channel->LeaveScope();
  }

 private:
  TChannelScope(const TChannelScope&) = delete;
  TChannelScope& operator=(const TChannelScope&) = delete;
  TChannel* channel;
};

// What the exports share.
// The error of a client's notification target, 0 when it is good: a
// callback, or else a window and a message of WM_USER or above. With
// `windowOptional`, neither callback nor window means no notifications.
DWORD MmlNotifyTargetError(bool hasCallback, HWND window, UINT message, bool windowOptional = false);
// The channel of a handle when its target driver is loaded; null otherwise
// (error 19 on an existing channel). With a name, the call is traced.
TChannel* MmlReadyChannel(HCHANNEL handle, const char* traceName = 0);
// Runs the request on the channel's thread and drops the caller's
// reference; a request that could not be made is error 2.
int MmlPostRequest(TChannel* channel, TThreadParm* request);

// The channel lock for a client's short operation.
class TChannelLock {
 public:
  explicit TChannelLock(TChannel* channel) : channel(channel), held(channel->Lock()) {}
  ~TChannelLock() {
    if (held) channel->Unlock();
  }
  bool Held() const { return held; }

 private:
  TChannelLock(const TChannelLock&) = delete;
  TChannelLock& operator=(const TChannelLock&) = delete;
  TChannel* channel;
  bool held;
};

// The text helpers shared with the main program's traffic code are
// mmltext's (EndsWithAny and the list rules).
// Copies a NUL-terminated text; returns the position behind the source's
// terminator.
const char* CopyStrAdvance(char* destination, const char* source);
