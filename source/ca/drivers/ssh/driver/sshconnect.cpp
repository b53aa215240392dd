// TChannel: start-up and shutdown, the relay's start, the synchronous and
// asynchronous opens, the watcher thread, closing and the error texts.
#include <winsock2.h>

#include "sshchannel.h"

#include <stdio.h>
#include <string.h>

#include "company.h"
#include "pxtrace.h"
#include "sshkit.h"
#include "textutil.h"

namespace ssh {

namespace {

// Relay starts in this process, for the session text.
volatile LONGLONG gRelayStarts;

void Trace(const char* text) { TPxTrace::instance().Log(PXTRACE_CA, "ssh: %s", text); }

void CloseHandleOf(HANDLE& h) {
  if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  h = 0;
}

// How long a close waits for the relay to end by itself (its watchdog
// gives its threads 3 s) before it is ended.
const DWORD kRelayEndWait = 10000;

}  // namespace

LONGLONG RelayStarts() { return gRelayStarts; }

TChannel::TChannel()
    : TStreamModes(0),
      cipherSlot(0),
      macSlot(0),
      authMethod(0),
      cipherList(0),
      macList(0),
      targetType(0),
      usageKnown(false),
      authChoice(0),
      endEvent(0),
      openSucceeded(0),
      openFailed(0),
      watcherThread(0),
      watcherReady(0),
      watcherId(0),
      pipeRead(0),
      pipeWrite(0),
      relayInput(0),
      relayOutput(0),
      relayProcess(0),
      writeEnabled(0),
      dataPending(0),
      winsockStarted(false),
      secretLine(0),
      receiveCount(0),
      sessionTextCalls(0) {
  memset(receiveBuffer, 0, sizeof receiveBuffer);
  InitializeCriticalSection(&readLock);
}

TChannel::~TChannel() {
  StopOpen();
  if (State != PRT_CLOSED) CloseChannel(1, false);
  ClosePipes();
  EndRelay();
  for (HANDLE* h : {&endEvent, &openSucceeded, &openFailed}) CloseHandleOf(*h);
  ssh_xfree(cipherList);
  ssh_xfree(macList);
  if (winsockStarted) WSACleanup();
  DeleteCriticalSection(&readLock);
}

int TChannel::Init(CommChannelRecord* record) {
  TBaseChannel::Init(record);
  Start(this);
  Reset();
  binary = hold = 0;
  receiveCount = 0;
  char value[20];
  HKEY key;
  showNegotiation = 0;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, ORVEL_KIT_KEY "\\Telnet", 0, KEY_READ, &key) == 0) {
    DWORD size = sizeof value - 1, type = 0;
    if (RegQueryValueExA(key, "ShowIac", 0, &type, (BYTE*)value, &size) == 0 && type == REG_SZ) {
      value[size] = 0;
      showNegotiation = value[0] == '1';
    }
    RegCloseKey(key);
  }
  WSADATA data;
  int rc = WSAStartup(MAKEWORD(1, 1), &data);
  if (rc) {
    LastError = WSAGetLastError() ? WSAGetLastError() : rc;
    return 0;
  }
  winsockStarted = true;
  LoadProperties();
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, 0, TRUE};
  endEvent = CreateEventA(&inherit, TRUE, FALSE, 0);
  openSucceeded = CreateEventA(&inherit, TRUE, FALSE, 0);
  openFailed = CreateEventA(&inherit, FALSE, FALSE, 0);
  return 1;
}

int TChannel::Shutdown(CommChannelRecord*) {
  // The open's worker looks at the abort between its steps; a relay start
  // under way may take a while to come to the next look.
  if (State == PRT_OPENING) TAsyncOpenChannel::AbortOpen(0);
  WaitForWorker(15000);
  StopOpen();
  rawLog.Close();
  SaveProperties();
  return 1;
}

// ----------------------------------------------------------------- open
int TChannel::PrepareOpen(const char* text) {
  // What an earlier open or a relay that ended by itself left: its watcher
  // and the relay are put away before the events serve a new one.
  if (watcherThread && GetCurrentThreadId() != watcherId) {
    PostThreadMessageA(watcherId, WM_QUIT, 0, 0);
    WaitForSingleObject(watcherThread, INFINITE);
    CloseHandleOf(watcherThread);
  }
  ClosePipes();
  EndRelay();
  for (HANDLE h : {endEvent, openSucceeded, openFailed}) ResetEvent(h);
  if (GetData(GUID_NC_TERMINAL_SETTINGS, 0, &node, sizeof node) < sizeof node) node.choice = NODE_HOST;
  std::string host;
  if (text && *text) {
    // host[,port[,terminal type]]
    std::string open = text, port, term;
    size_t comma = open.find(',');
    host = open.substr(0, comma);
    if (comma != std::string::npos) {
      std::string rest = open.substr(comma + 1);
      size_t second = rest.find(',');
      port = rest.substr(0, second);
      if (second != std::string::npos) term = rest.substr(second + 1);
    }
    if (!port.empty() && port.size() <= 9 && port.find_first_not_of("0123456789") == std::string::npos &&
        atol(port.c_str()) > 0)
      settings.Port = atol(port.c_str());
    if (!term.empty() && term.size() <= 15) CopyStringN(settings.TermType, term.c_str(), sizeof settings.TermType);
    if (!host.empty() && host.size() < 80) SetHostAddress(host.c_str());
  }
  if (!GetAddress()[0]) {
    LastError = SE_NO_DESTINATION;
    Trace("PrepareOpen() failed");
    return 0;
  }
  LastError = 0;
  Reset();
  binary = 0;
  writeEnabled = dataPending = 0;
  receiveCount = 0;
  closedTail.clear();
  promptLine.clear();
  secretLine = 0;
  return 1;
}

std::string TChannel::RelayCommandLine() const {
  char number[32];
  std::string line = "sshrelay ";
  line += GetAddress();
  snprintf(number, sizeof number, "#%lu ", (unsigned long)settings.Port);
  line += number;
  for (auto item : {std::make_pair(" -e", endEvent), std::make_pair(" -o", openSucceeded),
                    std::make_pair(" -f", openFailed)}) {
    if (!item.second) continue;
    snprintf(number, sizeof number, "%s%lu", item.first, (unsigned long)(ULONG_PTR)item.second);
    line += number;
  }
  if (settings.TermType[0]) line += std::string(" -t") + settings.TermType;
  if (authMethod) {
    snprintf(number, sizeof number, " -p%lu", (unsigned long)authMethod);
    line += number;
  }
  if (cipherList && *cipherList) line += std::string(" -c") + cipherList;
  if (macList && *macList) line += std::string(" -m") + macList;
  snprintf(number, sizeof number, " -w%lu", GetCurrentProcessId());
  line += number;
  return line;
}

bool TChannel::StartRelay(bool* aborted) {
  InterlockedIncrement64(&gRelayStarts);
  SECURITY_ATTRIBUTES plain = {sizeof plain, 0, FALSE};
  HANDLE childIn = 0, childOut = 0;
  if (!CreatePipe(&childIn, &pipeWrite, &plain, PIPE_SIZE)) {
    SystemError = GetLastError();
    TPxTrace::instance().Log(PXTRACE_CA | PXTRACE_ERRORS, "Could not create protocol-write-pipe! Error is %lu",
                             SystemError);
    LastError = PRT_ERR_SYSTEM;
    return false;
  }
  if ((*aborted = CheckAbort())) {
    CloseHandle(childIn);
    ClosePipes();
    return false;
  }
  if (!CreatePipe(&pipeRead, &childOut, &plain, PIPE_SIZE)) {
    SystemError = GetLastError();
    TPxTrace::instance().Log(PXTRACE_CA | PXTRACE_ERRORS, "Could not create protocol-read-pipe! Error is %lu",
                             SystemError);
    CloseHandle(childIn);
    ClosePipes();
    LastError = PRT_ERR_SYSTEM;
    return false;
  }
  if ((*aborted = CheckAbort())) {
    CloseHandle(childIn);
    CloseHandle(childOut);
    ClosePipes();
    return false;
  }
  HANDLE self = GetCurrentProcess();
  DuplicateHandle(self, childIn, self, &relayInput, 0, TRUE, DUPLICATE_CLOSE_SOURCE | DUPLICATE_SAME_ACCESS);
  if ((*aborted = CheckAbort())) {
    CloseHandle(childOut);
    ClosePipes();
    return false;
  }
  DuplicateHandle(self, childOut, self, &relayOutput, 0, TRUE, DUPLICATE_CLOSE_SOURCE | DUPLICATE_SAME_ACCESS);
  if ((*aborted = CheckAbort())) {
    ClosePipes();
    return false;
  }

  std::string line = RelayCommandLine();
  STARTUPINFOA start;
  memset(&start, 0, sizeof start);
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  start.wShowWindow = SW_HIDE;
  start.hStdInput = relayInput;
  start.hStdOutput = relayOutput;
  start.hStdError = relayOutput;
  PROCESS_INFORMATION info;
  if (!CreateProcessA(0, &line[0], 0, 0, TRUE, CREATE_NO_WINDOW, 0, 0, &start, &info)) {
    SystemError = GetLastError();
    TPxTrace::instance().Log(PXTRACE_CA | PXTRACE_ERRORS, "ssh: sshrelay not started (%lu)", SystemError);
    ClosePipes();
    LastError = PRT_ERR_SYSTEM;
    return false;
  }
  CloseHandle(info.hThread);
  relayProcess = info.hProcess;
  return true;
}

// The open's step, on the caller's thread or the worker: the relay reports
// the connection by its events, or ends without a word.
int TChannel::Connect() {
  bool aborted = false;
  if (!StartRelay(&aborted)) return aborted ? -1 : 0;
  HANDLE waits[3] = {relayProcess, openSucceeded, openFailed};
  for (;;) {
    if (CheckAbort()) {
      LeaveRelay();
      return -1;
    }
    DWORD which = WaitForMultipleObjects(3, waits, FALSE, 50);
    if (which == WAIT_TIMEOUT) continue;
    if (which == WAIT_OBJECT_0 + 1) {
      Trace("Open succeded event occurred");
      ResetEvent(openSucceeded);
      return 1;
    }
    if (which == WAIT_OBJECT_0) {
      // The relay gave up (its FATAL text is in the pipe).
      Trace("childexit event occurred");
      LastError = SE_TIMED_OUT;
    } else if (which == WAIT_OBJECT_0 + 2) {
      Trace("Open failed event occurred");
      LastError = SE_TIMED_OUT;
    } else {
      SystemError = GetLastError();
      LastError = PRT_ERR_SYSTEM;
    }
    // The caller gets no open channel to close: nothing of this open may
    // stay behind, or every later open would find it pending.
    LeaveRelay();
    return 0;
  }
}

int TChannel::ConfirmOpen() {
  writeEnabled = dataPending = 1;
  StartWatcher();
  return 1;
}

void TChannel::DropOpen() { LeaveRelay(); }

void TChannel::LeaveRelay() {
  ClosePipes();
  SetEvent(endEvent);
}

// --------------------------------------------------------------- watcher
void TChannel::StartWatcher() {
  watcherReady = CreateEventA(0, TRUE, FALSE, 0);
  watcherThread = CreateThread(0, 0, WatcherThread, this, 0, &watcherId);
  // The thread's queue exists before anyone posts WM_QUIT to it.
  if (watcherThread && watcherReady) WaitForSingleObject(watcherReady, INFINITE);
  CloseHandleOf(watcherReady);
}

DWORD WINAPI TChannel::WatcherThread(void* self) {
  static_cast<TChannel*>(self)->Watch();
  return 0;
}

void TChannel::Watch() {
  MSG message;
  PeekMessageA(&message, 0, 0, 0, PM_NOREMOVE);
  SetEvent(watcherReady);
  bool watchProcess = relayProcess != 0;
  for (;;) {
    HANDLE waits[1] = {relayProcess};
    DWORD count = watchProcess ? 1 : 0;
    DWORD which = MsgWaitForMultipleObjects(count, waits, FALSE, INFINITE, QS_ALLINPUT);
    if (count && which == WAIT_OBJECT_0) {
      Trace("childexit event occurred");
      int state;
      {
        // The open that started us sets the state under this lock.
        TLockGuard lock(openLock);
        state = State;
      }
      if (state == PRT_OPEN) {
        CloseChannel(0, true);
        return;
      }
      watchProcess = false;
    } else if (which == WAIT_OBJECT_0 + count) {
      Trace("Message received in meesage queue");
      while (PeekMessageA(&message, 0, 0, 0, PM_REMOVE))
        if (message.message == WM_QUIT || message.message == WM_CLOSE) return;
    } else {
      return;
    }
  }
}

// ----------------------------------------------------------------- close
void TChannel::ClosePipes() {
  for (HANDLE* h : {&pipeRead, &pipeWrite, &relayInput, &relayOutput}) CloseHandleOf(*h);
}

// The relay ends by its end event; one that does not is ended, so no
// process outlives the channel.
void TChannel::EndRelay() {
  SetEvent(endEvent);
  if (!relayProcess) return;
  if (WaitForSingleObject(relayProcess, kRelayEndWait) != WAIT_OBJECT_0) TerminateProcess(relayProcess, 0);
  CloseHandleOf(relayProcess);
}

void TChannel::CloseChannel(int, bool notify) {
  EnterCriticalSection(&readLock);
  State = PRT_CLOSING;
  writeEnabled = dataPending = 0;
  if (notify) {
    // The relay ended by itself: its last output is still to be read.
    DrainRelayOutput();
  } else {
    // The caller closes: nothing more is read.
    receiveCount = 0;
    closedTail.clear();
  }
  ClosePipes();
  LeaveCriticalSection(&readLock);
  if (!notify) {
    if (watcherThread && GetCurrentThreadId() != watcherId) {
      PostThreadMessageA(watcherId, WM_QUIT, 0, 0);
      WaitForSingleObject(watcherThread, INFINITE);
    }
    CloseHandleOf(watcherThread);
    EndRelay();
  } else {
    SetEvent(endEvent);
    CloseHandleOf(relayProcess);
  }
  State = PRT_CLOSED;
  if (notify) PostEvent(PE_PORT_CLOSED);
}

int TChannel::Close(int force) {
  if (State == PRT_CLOSED) {
    // A watcher that ended by itself is still to be joined; an aborted or
    // failed open's relay is reaped.
    if (watcherThread && GetCurrentThreadId() != watcherId) {
      WaitForSingleObject(watcherThread, INFINITE);
      CloseHandleOf(watcherThread);
    }
    if (relayProcess && GetCurrentThreadId() != watcherId) EndRelay();
    return 1;
  }
  {
    TLockGuard lock(openLock);
    if (State == PRT_OPENING && !AbortForClose(&force, false)) return 0;
  }
  // The worker ends its attempt at its next look; what it built must not
  // be closed under it.
  if (!WaitForWorker(30000)) {
    LastError = PRT_ERR_BEING_OPENED;
    return 0;
  }
  CloseChannel(force, false);
  return 1;
}

// ---------------------------------------------------------------- errors
int TChannel::Error(int* severity, char* text, int length) {
  int dummy;
  if (!severity) severity = &dummy;
  *severity = 4;
  const int code = LastError;
  const char* fixed = 0;
  switch (code) {
    case PRT_ERR_PENDING: fixed = "Asynchronous operation is pending"; break;
    case SE_TIMED_OUT: fixed = "Connection timed out"; break;
    case SE_NO_MEMORY: fixed = "Dynamic memory could not be allocated"; break;
    case PRT_ERR_NOT_CLOSED: fixed = "Channel is not closed"; break;
    case PRT_ERR_BEING_OPENED: fixed = "Channel is being opened"; break;
    case PRT_ERR_THREAD: fixed = "Internal error: Thread creation failed."; break;
    default: break;
  }
  char message[512];
  if (code == PRT_ERR_SYSTEM) {
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, 0, SystemError,
                             LANG_USER_DEFAULT, message, sizeof message, 0);
    while (n && (message[n - 1] == '\n' || message[n - 1] == '\r')) message[--n] = 0;
    fixed = n ? message : "Unknown system error";
  } else if (code > 10000) {
    if (code == 10063 || code == 10065 || code == 11001 || code == 11002) *severity = 1;
    if (LoadStringA(PrtInstance(), code - 10000, message, sizeof message) > 0) fixed = message;
    else if (code == 11001) fixed = "Host not found.";
    else if (code == 11002) fixed = "Non-authoritative host not found.";
    else if (code == 11003) fixed = "Unrecoverable error.";
    else if (code == 11004) fixed = "Host name is valid, but cannot reach host.";
  }
  if (fixed && text && length > 0) CopyStringN(text, fixed, length);
  return code;
}

}  // namespace ssh
