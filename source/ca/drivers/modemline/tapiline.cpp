// The telephony layer: line applications, lines and calls over modems on
// serial ports. One worker thread per open line owns the port: it dials
// and answers with AT commands, reads the result texts, and once a call is
// connected relays between the port and a named pipe whose other end is the
// call's comm handle, watching the stream for "NO CARRIER". Callbacks go to
// a hidden window of the thread that initialised the application.
#include "tapiline.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "company.h"
#include "lockguard.h"

const char kTapiModemKey[] = ORVEL_KIT_KEY "\\Modems";

namespace {

const UINT WM_TAPI_MESSAGE = WM_APP + 17;
const char kCallbackClass[] = "PxTapiCallbackWindow";
// How long the modem has to answer a plain command.
const DWORD kCommandWait = 10000;
// Hayes guard time around the escape sequence "+++".
const DWORD kGuardTime = 1100;

struct TModem {
  std::string name;
  std::string port;
};

struct TApp {
  LINECALLBACK callback;
  HWND window;
};

struct TMessage {
  DWORD device;
  DWORD message;
  DWORD_PTR instance, p1, p2, p3;
  HCALL call;  // dropped at delivery when this call was deallocated meanwhile
};

enum TCallPhase { CALL_OFFERING, CALL_DIALING, CALL_ANSWERING, CALL_CONNECTED, CALL_GONE };

struct TLine;

struct TCall {
  HCALL handle;
  TLine* line;
  TCallPhase phase;
  HANDLE pipeClient;  // the comm handle's original; duplicates go out
};

enum TCommand { CMD_NONE, CMD_DIAL, CMD_ANSWER, CMD_DROP, CMD_STOP };

struct TLine {
  HLINE handle;
  HLINEAPP app;
  DWORD device;
  DWORD_PTR instance;
  DWORD privileges;
  HANDLE port;
  HANDLE thread;
  HANDLE wake;     // a command is waiting
  HANDLE done;     // a synchronous command (drop, stop) has been carried out
  TCommand command;
  std::string dialString;
  DWORD requestId;
  HCALL call;      // the line's one call, 0 when none
  HANDLE pipeServer;
};

TCritSec& Lock() {
  static TCritSec lock;
  return lock;
}

std::vector<TModem>& Modems() {
  static std::vector<TModem> modems;
  return modems;
}
std::map<HLINEAPP, TApp>& Apps() {
  static std::map<HLINEAPP, TApp> apps;
  return apps;
}
std::map<HLINE, TLine*>& Lines() {
  static std::map<HLINE, TLine*> lines;
  return lines;
}
std::map<HCALL, TCall*>& Calls() {
  static std::map<HCALL, TCall*> calls;
  return calls;
}
DWORD gNextHandle = 0x10;
LONG gNextRequest = 0;
LONG gPipeCounter = 0;

DWORD NewHandle() { return gNextHandle++; }
LONG NewRequest() {
  LONG id = InterlockedIncrement(&gNextRequest);
  if (id <= 0) {  // wrapped: ids stay positive
    InterlockedExchange(&gNextRequest, 1);
    id = 1;
  }
  return id;
}

void ReadModems() {
  std::vector<TModem> modems;
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kTapiModemKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    std::vector<std::string> names;
    char name[256];
    for (DWORD i = 0;; ++i) {
      DWORD length = sizeof name;
      if (RegEnumKeyExA(key, i, name, &length, 0, 0, 0, 0) != ERROR_SUCCESS) break;
      names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& sub : names) {
      TModem modem;
      char value[256];
      DWORD length = sizeof value;
      if (RegGetValueA(key, sub.c_str(), "Name", RRF_RT_REG_SZ, 0, value, &length) == ERROR_SUCCESS) modem.name = value;
      length = sizeof value;
      if (RegGetValueA(key, sub.c_str(), "Port", RRF_RT_REG_SZ, 0, value, &length) == ERROR_SUCCESS) modem.port = value;
      if (modem.name.empty()) modem.name = "Modem " + sub;
      modems.push_back(modem);
    }
    RegCloseKey(key);
  }
  Modems() = modems;
}

LRESULT CALLBACK CallbackWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_TAPI_MESSAGE) return DefWindowProcA(window, message, wParam, lParam);
  TMessage* m = reinterpret_cast<TMessage*>(lParam);
  LINECALLBACK callback = 0;
  {
    TLockGuard guard(Lock());
    auto app = Apps().find((HLINEAPP)wParam);
    bool live = !m->call || Calls().count(m->call);
    if (app != Apps().end() && live) callback = app->second.callback;
  }
  if (callback) callback(m->device, m->message, m->instance, m->p1, m->p2, m->p3);
  delete m;
  return 0;
}

// Under the lock.
void Post(TLine* line, DWORD device, DWORD message, DWORD_PTR p1, DWORD_PTR p2, DWORD_PTR p3, HCALL call) {
  auto app = Apps().find(line->app);
  if (app == Apps().end()) return;
  TMessage* m = new TMessage{device, message, line->instance, p1, p2, p3, call};
  if (!PostMessageA(app->second.window, WM_TAPI_MESSAGE, (WPARAM)line->app, (LPARAM)m)) delete m;
}

void PostCallState(TLine* line, HCALL call, DWORD state, DWORD mode) {
  TLockGuard guard(Lock());
  Post(line, call, LINE_CALLSTATE, state, mode, 0, call);
}

// The reply of a request on a call: none once the call is deallocated.
void PostReply(TLine* line, DWORD id, LONG result, HCALL call) {
  TLockGuard guard(Lock());
  Post(line, line->handle, LINE_REPLY, id, (DWORD_PTR)result, 0, call);
}

void SetCallPhase(HCALL handle, TCallPhase phase) {
  TLockGuard guard(Lock());
  auto call = Calls().find(handle);
  if (call != Calls().end()) call->second->phase = phase;
}

// Waits up to the time for the wake-up of a command; true when a command is
// waiting. The worker's loop looks at the command on every turn, so a wake-up
// left over from one it already took is no command.
bool CommandWaiting(TLine* line, DWORD wait) {
  WaitForSingleObject(line->wake, wait);
  TLockGuard guard(Lock());
  return line->command != CMD_NONE;
}

// ---- the port -----------------------------------------------------------------

HANDLE OpenPort(const std::string& port) {
  if (port.empty()) return INVALID_HANDLE_VALUE;
  std::string name = "\\\\.\\" + port;
  HANDLE handle = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, 0, OPEN_EXISTING, 0, 0);
  if (handle == INVALID_HANDLE_VALUE) return handle;
  DCB dcb;
  memset(&dcb, 0, sizeof dcb);
  dcb.DCBlength = sizeof dcb;
  if (GetCommState(handle, &dcb)) {
    dcb.BaudRate = CBR_115200;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fOutX = dcb.fInX = FALSE;
    SetCommState(handle, &dcb);
  }
  // Reads return at once with what has arrived.
  COMMTIMEOUTS timeouts = {MAXDWORD, 0, 0, 0, 0};
  SetCommTimeouts(handle, &timeouts);
  return handle;
}

bool PortWrite(HANDLE port, const std::string& data) {
  DWORD written = 0;
  return WriteFile(port, data.data(), (DWORD)data.size(), &written, 0) && written == data.size();
}

std::string PortRead(HANDLE port) {
  char block[4096];
  DWORD got = 0;
  if (!ReadFile(port, block, sizeof block, &got, 0)) return std::string();
  return std::string(block, got);
}

// The result texts of a modem, one line at a time; what follows the line
// that ended the wait stays in `rest`.
class TResultReader {
 public:
  explicit TResultReader(TLine* line) : line(line) {}
  // The next non-empty line that is not the echo of a command; empty after
  // the time-out or when a command came for the line (then *interrupted).
  std::string Next(DWORD timeout, bool* interrupted) {
    DWORD start = GetTickCount();
    *interrupted = false;
    for (;;) {
      size_t end = rest.find_first_of("\r\n");
      while (end != std::string::npos) {
        std::string text = rest.substr(0, end);
        // A result ends with CR LF: the LF is no data of the call that may
        // follow, so it is waited for a moment when it has not come yet.
        if (rest[end] == '\r' && end + 1 == rest.size()) {
          DWORD waited = GetTickCount();
          while (rest.size() == end + 1 && GetTickCount() - waited < 200) {
            std::string more = PortRead(line->port);
            if (more.empty())
              Sleep(5);
            else
              rest += more;
          }
        }
        bool carriageReturn = rest[end] == '\r';
        rest.erase(0, end + 1);
        if (carriageReturn && !rest.empty() && rest[0] == '\n') rest.erase(0, 1);
        if (!text.empty() && text.compare(0, 2, "AT") != 0 && text.compare(0, 2, "at") != 0) return text;
        end = rest.find_first_of("\r\n");
      }
      if (GetTickCount() - start >= timeout) return std::string();
      std::string got = PortRead(line->port);
      if (!got.empty()) {
        rest += got;
        continue;
      }
      if (CommandWaiting(line, 10)) {
        *interrupted = true;
        return std::string();
      }
    }
  }
  // Waits for one of the results, ignoring others; false after the time-out.
  bool WaitFor(const char* wanted, DWORD timeout) {
    DWORD start = GetTickCount();
    for (;;) {
      DWORD spent = GetTickCount() - start;
      if (spent >= timeout) return false;
      bool interrupted;
      std::string text = Next(timeout - spent, &interrupted);
      if (text == wanted) return true;
      if (interrupted) return false;
    }
  }
  std::string rest;

 private:
  TLine* line;
};

// ---- the relay of a connected call -----------------------------------------------

bool MakePipe(TLine* line, TCall* call) {
  char name[96];
  snprintf(name, sizeof name, "\\\\.\\pipe\\pxtapi.%lu.%ld", GetCurrentProcessId(), InterlockedIncrement(&gPipeCounter));
  HANDLE server = CreateNamedPipeA(name, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT,
                                   1, 8192, 8192, 0, 0);
  if (server == INVALID_HANDLE_VALUE) return false;
  HANDLE client = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, 0, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, 0);
  if (client == INVALID_HANDLE_VALUE) {
    CloseHandle(server);
    return false;
  }
  OVERLAPPED ov;
  memset(&ov, 0, sizeof ov);
  ov.hEvent = CreateEventA(0, TRUE, FALSE, 0);
  if (!ConnectNamedPipe(server, &ov) && GetLastError() == ERROR_IO_PENDING) {
    DWORD ignored;
    GetOverlappedResult(server, &ov, &ignored, TRUE);
  }
  CloseHandle(ov.hEvent);
  line->pipeServer = server;
  TLockGuard guard(Lock());
  call->pipeClient = client;
  return true;
}

void ClosePipe(TLine* line) {
  if (line->pipeServer) {
    CloseHandle(line->pipeServer);
    line->pipeServer = 0;
  }
  TLockGuard guard(Lock());
  auto call = Calls().find(line->call);
  if (call != Calls().end() && call->second->pipeClient) {
    CloseHandle(call->second->pipeClient);
    call->second->pipeClient = 0;
  }
}

// Writes to the pipe, giving up when a command comes (the reader stopped).
bool PipeWrite(TLine* line, const std::string& data) {
  OVERLAPPED ov;
  memset(&ov, 0, sizeof ov);
  ov.hEvent = CreateEventA(0, TRUE, FALSE, 0);
  DWORD written = 0;
  bool ok = WriteFile(line->pipeServer, data.data(), (DWORD)data.size(), &written, &ov) != 0;
  if (!ok && GetLastError() == ERROR_IO_PENDING) {
    for (;;) {
      HANDLE waits[2] = {ov.hEvent, line->wake};
      if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0) {
        ok = GetOverlappedResult(line->pipeServer, &ov, &written, FALSE) != 0;
        break;
      }
      if (CommandWaiting(line, 0)) {
        CancelIo(line->pipeServer);
        GetOverlappedResult(line->pipeServer, &ov, &written, TRUE);
        ok = false;
        break;
      }
    }
  }
  CloseHandle(ov.hEvent);
  return ok;
}

std::string PipeRead(TLine* line) {
  DWORD available = 0;
  if (!PeekNamedPipe(line->pipeServer, 0, 0, 0, &available, 0) || !available) return std::string();
  std::string data(std::min<DWORD>(available, 4096), '\0');
  OVERLAPPED ov;
  memset(&ov, 0, sizeof ov);
  ov.hEvent = CreateEventA(0, TRUE, FALSE, 0);
  DWORD got = 0;
  if (!ReadFile(line->pipeServer, &data[0], (DWORD)data.size(), &got, &ov)) {
    if (GetLastError() != ERROR_IO_PENDING || !GetOverlappedResult(line->pipeServer, &ov, &got, TRUE)) got = 0;
  }
  CloseHandle(ov.hEvent);
  data.resize(got);
  return data;
}

// Relays until a command comes or the modem reports the carrier gone.
// True when the carrier went.
bool Relay(TLine* line, std::string first) {
  static const char kNoCarrier[] = "NO CARRIER";
  std::string tail;  // the end of what came, for a result split across reads
  std::string data = first;
  for (;;) {
    bool busy = false;
    if (!data.empty()) {
      busy = true;
      std::string seen = tail + data;
      size_t at = seen.find(kNoCarrier);
      bool gone = false;
      if (at != std::string::npos) {
        // A result text stands on a line of its own.
        bool before = at == 0 || seen[at - 1] == '\r' || seen[at - 1] == '\n';
        size_t after = at + sizeof kNoCarrier - 1;
        gone = before && (after == seen.size() || seen[after] == '\r' || seen[after] == '\n');
      }
      if (!PipeWrite(line, data)) return false;
      if (gone) return true;
      tail = seen.size() > 16 ? seen.substr(seen.size() - 16) : seen;
    }
    if (CommandWaiting(line, 0)) return false;
    std::string out = PipeRead(line);
    if (!out.empty()) {
      busy = true;
      PortWrite(line->port, out);
    }
    data = PortRead(line->port);
    if (!busy && data.empty() && CommandWaiting(line, 10)) return false;
  }
}

// ---- the line's worker ------------------------------------------------------------

// A dial or an answer: the modem's results until the call is connected or
// has failed; then the relay while it lasts.
void RunCall(TLine* line, HCALL call, bool dial, const std::string& number, DWORD requestId) {
  TResultReader reader(line);
  PurgeComm(line->port, PURGE_RXCLEAR | PURGE_TXCLEAR);
  if (dial) {
    // A modem that does not answer a plain AT is off or not there.
    PortWrite(line->port, "AT\r");
    if (!reader.WaitFor("OK", kCommandWait)) {
      SetCallPhase(call, CALL_GONE);
      if (!CommandWaiting(line, 0)) PostReply(line, requestId, (LONG)LINEERR_OPERATIONFAILED, call);
      return;
    }
    PostReply(line, requestId, 0, call);
    PortWrite(line->port, "ATD" + number + "\r");
  } else {
    PostReply(line, requestId, 0, call);
    PortWrite(line->port, "ATA\r");
  }
  DWORD start = GetTickCount();
  for (;;) {
    DWORD spent = GetTickCount() - start;
    bool interrupted = false;
    std::string text = spent < kTapiDialWait ? reader.Next(kTapiDialWait - spent, &interrupted) : std::string();
    if (interrupted) return;
    DWORD mode = 0;
    if (text.compare(0, 7, "CONNECT") == 0) {
      TCall* record = 0;
      {
        TLockGuard guard(Lock());
        auto it = Calls().find(call);
        if (it != Calls().end()) record = it->second;
      }
      if (!record || !MakePipe(line, record)) {
        mode = LINEDISCONNECTMODE_UNAVAIL;
      } else {
        SetCallPhase(call, CALL_CONNECTED);
        PostCallState(line, call, LINECALLSTATE_CONNECTED, 0);
        if (Relay(line, reader.rest)) {
          SetCallPhase(call, CALL_GONE);
          PostCallState(line, call, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NORMAL);
        }
        return;
      }
    } else if (text == "BUSY") {
      mode = LINEDISCONNECTMODE_BUSY;
    } else if (text == "NO ANSWER" || text == "NO CARRIER") {
      mode = LINEDISCONNECTMODE_NOANSWER;
    } else if (text == "NO DIALTONE" || text == "NO DIAL TONE") {
      mode = LINEDISCONNECTMODE_NODIALTONE;
    } else if (text == "ERROR" || text.empty()) {
      mode = LINEDISCONNECTMODE_UNAVAIL;
    } else {
      continue;  // RING, CARRIER and other reports on the way
    }
    SetCallPhase(call, CALL_GONE);
    PostCallState(line, call, LINECALLSTATE_DISCONNECTED, mode);
    return;
  }
}

// Puts the modem on hook: out of data mode by the escape sequence when a
// call was connected, then ATH.
void HangUp(TLine* line, TCallPhase phase) {
  TResultReader reader(line);
  ClosePipe(line);
  if (phase == CALL_CONNECTED) {
    Sleep(kGuardTime);
    PortWrite(line->port, "+++");
    Sleep(kGuardTime);
    reader.WaitFor("OK", kCommandWait / 2);
  } else if (phase == CALL_DIALING || phase == CALL_ANSWERING) {
    PortWrite(line->port, "\r");  // any character stops a dial
  }
  PortWrite(line->port, "ATH\r");
  reader.WaitFor("OK", kCommandWait / 2);
  PurgeComm(line->port, PURGE_RXCLEAR);
}

DWORD WINAPI LineWorker(void* parameter) {
  TLine* line = static_cast<TLine*>(parameter);
  std::string idle;  // what came while no call was up, for RING
  for (;;) {
    TCommand command;
    std::string number;
    DWORD requestId;
    HCALL call;
    TCallPhase phase = CALL_GONE;
    {
      TLockGuard guard(Lock());
      command = line->command;
      line->command = CMD_NONE;
      number = line->dialString;
      requestId = line->requestId;
      call = line->call;
      auto it = Calls().find(call);
      if (it != Calls().end()) phase = it->second->phase;
    }
    if (command == CMD_STOP || command == CMD_DROP) {
      if (call && phase != CALL_OFFERING) HangUp(line, phase);
      SetCallPhase(call, CALL_GONE);
      SetEvent(line->done);
      if (command == CMD_STOP) return 0;
      continue;
    }
    if (command == CMD_DIAL || command == CMD_ANSWER) {
      idle.clear();
      RunCall(line, call, command == CMD_DIAL, number, requestId);
      continue;
    }
    // No call: an owner sees the modem's RING as an offered call.
    std::string got = PortRead(line->port);
    if (!got.empty()) {
      idle += got;
      if (idle.find("RING") != std::string::npos && (line->privileges & LINECALLPRIVILEGE_OWNER)) {
        idle.clear();
        TLockGuard guard(Lock());
        if (!line->call) {
          TCall* offered = new TCall{NewHandle(), line, CALL_OFFERING, 0};
          Calls()[offered->handle] = offered;
          line->call = offered->handle;
          Post(line, offered->handle, LINE_CALLSTATE, LINECALLSTATE_OFFERING, 0, 0, offered->handle);
        }
      }
      if (idle.size() > 64) idle.erase(0, idle.size() - 8);
      continue;
    }
    WaitForSingleObject(line->wake, 20);
  }
}

// Hands a command to the line's worker; with wait, returns once done.
void Command(TLine* line, TCommand command, bool wait) {
  ResetEvent(line->done);  // before the worker can see the command
  {
    TLockGuard guard(Lock());
    line->command = command;
  }
  SetEvent(line->wake);
  if (wait) WaitForSingleObject(line->done, INFINITE);
}

TLine* FindLine(HLINE handle) {
  auto it = Lines().find(handle);
  return it == Lines().end() ? 0 : it->second;
}

TCall* FindCall(HCALL handle) {
  auto it = Calls().find(handle);
  return it == Calls().end() ? 0 : it->second;
}

void ReleaseCall(HCALL handle) {
  TCall* call = FindCall(handle);
  if (!call) return;
  if (call->line && call->line->call == handle) call->line->call = 0;
  if (call->pipeClient) CloseHandle(call->pipeClient);
  Calls().erase(handle);
  delete call;
}

bool IsDialable(char c) {
  return (c >= '0' && c <= '9') || strchr("*#,WwPpTt!@ABCDabcd", c) != 0;
}

}  // namespace

extern "C" {

LONG WINAPI lineInitialize(LPHLINEAPP app, HINSTANCE instance, LINECALLBACK callback, LPCSTR, LPDWORD devices) {
  if (!app || !callback || !devices) return LINEERR_INVALPOINTER;
  WNDCLASSA windowClass;
  memset(&windowClass, 0, sizeof windowClass);
  windowClass.lpfnWndProc = CallbackWindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kCallbackClass;
  RegisterClassA(&windowClass);  // fails harmlessly once registered
  HWND window = CreateWindowA(kCallbackClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, instance, 0);
  if (!window) return LINEERR_NOMEM;
  TLockGuard guard(Lock());
  ReadModems();
  HLINEAPP handle = NewHandle();
  Apps()[handle] = TApp{callback, window};
  *app = handle;
  *devices = (DWORD)Modems().size();
  return 0;
}

LONG WINAPI lineShutdown(HLINEAPP app) {
  std::vector<HLINE> lines;
  HWND window;
  {
    TLockGuard guard(Lock());
    auto it = Apps().find(app);
    if (it == Apps().end()) return LINEERR_INVALAPPHANDLE;
    window = it->second.window;
    for (auto& line : Lines())
      if (line.second->app == app) lines.push_back(line.first);
  }
  for (HLINE line : lines) lineClose(line);
  {
    TLockGuard guard(Lock());
    Apps().erase(app);
  }
  // Messages still queued for the window go with it; their records leak no
  // more than a few bytes, and only when a line closed mid-call.
  DestroyWindow(window);
  return 0;
}

LONG WINAPI lineNegotiateAPIVersion(HLINEAPP app, DWORD device, DWORD low, DWORD high, LPDWORD version,
                                    LPLINEEXTENSIONID extension) {
  TLockGuard guard(Lock());
  if (!Apps().count(app)) return LINEERR_INVALAPPHANDLE;
  if (device >= Modems().size()) return LINEERR_BADDEVICEID;
  if (!version) return LINEERR_INVALPOINTER;
  if (high < 0x00010004 || low > 0x00020000) return LINEERR_INCOMPATIBLEAPIVERSION;
  *version = high < 0x00020000 ? high : 0x00020000;
  if (extension) memset(extension, 0, sizeof *extension);
  return 0;
}

LONG WINAPI lineGetDevCapsA(HLINEAPP app, DWORD device, DWORD, DWORD, LPLINEDEVCAPS caps) {
  TLockGuard guard(Lock());
  if (!Apps().count(app)) return LINEERR_INVALAPPHANDLE;
  if (device >= Modems().size()) return LINEERR_BADDEVICEID;
  if (!caps) return LINEERR_INVALPOINTER;
  if (caps->dwTotalSize < sizeof(LINEDEVCAPS)) return LINEERR_STRUCTURETOOSMALL;
  DWORD total = caps->dwTotalSize;
  memset(caps, 0, sizeof(LINEDEVCAPS));
  caps->dwTotalSize = total;
  const std::string& name = Modems()[device].name;
  caps->dwNeededSize = sizeof(LINEDEVCAPS) + (DWORD)name.size() + 1;
  caps->dwUsedSize = sizeof(LINEDEVCAPS);
  caps->dwStringFormat = STRINGFORMAT_ASCII;
  caps->dwPermanentLineID = device;
  caps->dwAddressModes = LINEADDRESSMODE_ADDRESSID;
  caps->dwNumAddresses = 1;
  caps->dwBearerModes = LINEBEARERMODE_VOICE;
  caps->dwMediaModes = LINEMEDIAMODE_DATAMODEM;
  caps->dwMaxNumActiveCalls = 1;
  caps->dwLineFeatures = LINEFEATURE_MAKECALL;
  if (caps->dwNeededSize <= total) {
    caps->dwLineNameOffset = sizeof(LINEDEVCAPS);
    caps->dwLineNameSize = (DWORD)name.size() + 1;
    memcpy((char*)caps + sizeof(LINEDEVCAPS), name.c_str(), name.size() + 1);
    caps->dwUsedSize = caps->dwNeededSize;
  }
  return 0;
}

LONG WINAPI lineOpenA(HLINEAPP app, DWORD device, LPHLINE handle, DWORD, DWORD, DWORD_PTR instance, DWORD privileges,
                      DWORD mediaModes, LPLINECALLPARAMS) {
  std::string port;
  {
    TLockGuard guard(Lock());
    if (!Apps().count(app)) return LINEERR_INVALAPPHANDLE;
    if (device >= Modems().size()) return LINEERR_BADDEVICEID;
    if (!handle) return LINEERR_INVALPOINTER;
    if ((privileges & LINECALLPRIVILEGE_OWNER) && !(mediaModes & LINEMEDIAMODE_DATAMODEM)) return LINEERR_INVALMEDIAMODE;
    port = Modems()[device].port;
  }
  HANDLE opened = OpenPort(port);
  if (opened == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_ACCESS_DENIED ? LINEERR_ALLOCATED : LINEERR_NODEVICE;
  TLine* line = new TLine();
  line->app = app;
  line->device = device;
  line->instance = instance;
  line->privileges = privileges;
  line->port = opened;
  line->wake = CreateEventA(0, FALSE, FALSE, 0);
  line->done = CreateEventA(0, TRUE, FALSE, 0);
  line->command = CMD_NONE;
  line->thread = line->wake && line->done ? CreateThread(0, 0, LineWorker, line, 0, 0) : 0;
  if (!line->thread) {
    if (line->wake) CloseHandle(line->wake);
    if (line->done) CloseHandle(line->done);
    CloseHandle(opened);
    delete line;
    return LINEERR_NOMEM;
  }
  TLockGuard guard(Lock());
  line->handle = NewHandle();
  Lines()[line->handle] = line;
  *handle = line->handle;
  return 0;
}

LONG WINAPI lineClose(HLINE handle) {
  TLine* line;
  {
    TLockGuard guard(Lock());
    line = FindLine(handle);
    if (!line) return LINEERR_INVALLINEHANDLE;
    Lines().erase(handle);
  }
  Command(line, CMD_STOP, true);
  WaitForSingleObject(line->thread, INFINITE);
  CloseHandle(line->thread);
  ClosePipe(line);
  {
    TLockGuard guard(Lock());
    if (line->call) {
      TCall* call = FindCall(line->call);
      if (call) call->line = 0;  // the application still deallocates it
      line->call = 0;
    }
  }
  CloseHandle(line->port);
  CloseHandle(line->wake);
  CloseHandle(line->done);
  delete line;
  return 0;
}

LONG WINAPI lineGetIDA(HLINE lineHandle, DWORD, HCALL callHandle, DWORD select, LPVARSTRING id, LPCSTR deviceClass) {
  if (!id || !deviceClass) return LINEERR_INVALPOINTER;
  if (id->dwTotalSize < sizeof(VARSTRING)) return LINEERR_STRUCTURETOOSMALL;
  TLockGuard guard(Lock());
  TLine* line = 0;
  TCall* call = 0;
  if (select == LINECALLSELECT_CALL) {
    call = FindCall(callHandle);
    if (!call) return LINEERR_INVALCALLHANDLE;
    line = call->line;
  } else {
    line = FindLine(lineHandle);
  }
  if (!line) return LINEERR_INVALLINEHANDLE;
  const std::string& port = Modems()[line->device].port;
  std::string value;
  DWORD format = STRINGFORMAT_ASCII;
  HANDLE comm = 0;
  if (lstrcmpiA(deviceClass, "comm/datamodem/portname") == 0) {
    value = port + std::string(1, '\0');
  } else if (lstrcmpiA(deviceClass, "comm/datamodem") == 0) {
    if (!call) return LINEERR_INVALCALLSELECT;
    if (!call->pipeClient) return LINEERR_INVALCALLSTATE;
    value.assign(sizeof(HANDLE), '\0');
    value += port + std::string(1, '\0');
    format = STRINGFORMAT_BINARY;
  } else {
    return LINEERR_INVALDEVICECLASS;
  }
  DWORD total = id->dwTotalSize;
  memset(id, 0, sizeof(VARSTRING));
  id->dwTotalSize = total;
  id->dwNeededSize = sizeof(VARSTRING) + (DWORD)value.size();
  id->dwUsedSize = sizeof(VARSTRING);
  id->dwStringFormat = format;
  if (id->dwNeededSize > total) return 0;
  if (format == STRINGFORMAT_BINARY) {
    // The caller owns the handle it gets, as with the system's service.
    if (!DuplicateHandle(GetCurrentProcess(), call->pipeClient, GetCurrentProcess(), &comm, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
      return LINEERR_RESOURCEUNAVAIL;
    memcpy(&value[0], &comm, sizeof comm);
  }
  id->dwStringOffset = sizeof(VARSTRING);
  id->dwStringSize = (DWORD)value.size();
  memcpy((char*)id + sizeof(VARSTRING), value.data(), value.size());
  id->dwUsedSize = id->dwNeededSize;
  return 0;
}

LONG WINAPI lineTranslateAddressA(HLINEAPP app, DWORD device, DWORD, LPCSTR address, DWORD, DWORD,
                                  LPLINETRANSLATEOUTPUT output) {
  {
    TLockGuard guard(Lock());
    if (!Apps().count(app)) return LINEERR_INVALAPPHANDLE;
    if (device >= Modems().size()) return LINEERR_BADDEVICEID;
  }
  if (!address || !output) return LINEERR_INVALPOINTER;
  if (output->dwTotalSize < sizeof(LINETRANSLATEOUTPUT)) return LINEERR_STRUCTURETOOSMALL;
  // Only what a modem dials goes into the dial command: spaces and the
  // usual punctuation of written numbers drop out, anything else refuses
  // the number.
  std::string dialable;
  for (const char* p = address; *p; ++p) {
    if (IsDialable(*p))
      dialable += *p;
    else if (!strchr(" -()./+", *p))
      return LINEERR_INVALADDRESS;
  }
  if (dialable.empty()) return LINEERR_INVALADDRESS;
  DWORD total = output->dwTotalSize;
  memset(output, 0, sizeof(LINETRANSLATEOUTPUT));
  output->dwTotalSize = total;
  DWORD size = (DWORD)dialable.size() + 1;
  output->dwNeededSize = sizeof(LINETRANSLATEOUTPUT) + 2 * size;
  output->dwUsedSize = sizeof(LINETRANSLATEOUTPUT);
  if (output->dwNeededSize > total) return 0;
  char* base = (char*)output;
  output->dwDialableStringOffset = sizeof(LINETRANSLATEOUTPUT);
  output->dwDialableStringSize = size;
  memcpy(base + output->dwDialableStringOffset, dialable.c_str(), size);
  output->dwDisplayableStringOffset = sizeof(LINETRANSLATEOUTPUT) + size;
  output->dwDisplayableStringSize = size;
  memcpy(base + output->dwDisplayableStringOffset, dialable.c_str(), size);
  output->dwUsedSize = output->dwNeededSize;
  return 0;
}

LONG WINAPI lineMakeCallA(HLINE lineHandle, LPHCALL callHandle, LPCSTR address, DWORD, LPLINECALLPARAMS) {
  if (!callHandle || !address) return LINEERR_INVALPOINTER;
  TLine* line;
  {
    TLockGuard guard(Lock());
    line = FindLine(lineHandle);
    if (!line) return LINEERR_INVALLINEHANDLE;
    TCall* existing = FindCall(line->call);
    if (existing && existing->phase != CALL_OFFERING && existing->phase != CALL_GONE) return LINEERR_CALLUNAVAIL;
    for (const char* p = address; *p; ++p)
      if (!IsDialable(*p)) return LINEERR_INVALADDRESS;
    if (existing) existing->line = 0;  // the application deallocates it
    TCall* call = new TCall{NewHandle(), line, CALL_DIALING, 0};
    Calls()[call->handle] = call;
    line->call = call->handle;
    line->dialString = address;
    line->requestId = (DWORD)NewRequest();
    *callHandle = call->handle;
    line->command = CMD_DIAL;
  }
  SetEvent(line->wake);
  return (LONG)line->requestId;
}

LONG WINAPI lineAnswer(HCALL handle, LPCSTR, DWORD) {
  TLine* line;
  LONG id;
  {
    TLockGuard guard(Lock());
    TCall* call = FindCall(handle);
    if (!call || !call->line) return LINEERR_INVALCALLHANDLE;
    if (call->phase != CALL_OFFERING) return LINEERR_INVALCALLSTATE;
    line = call->line;
    call->phase = CALL_ANSWERING;
    id = NewRequest();
    line->requestId = (DWORD)id;
    line->command = CMD_ANSWER;
  }
  SetEvent(line->wake);
  return id;
}

// Synchronous: the modem is on hook when it returns 0.
LONG WINAPI lineDrop(HCALL handle, LPCSTR, DWORD) {
  TLine* line;
  {
    TLockGuard guard(Lock());
    TCall* call = FindCall(handle);
    if (!call) return LINEERR_INVALCALLHANDLE;
    line = call->line;
    if (!line) return 0;  // its line has closed: nothing more to hang up
  }
  Command(line, CMD_DROP, true);
  return 0;
}

LONG WINAPI lineDeallocateCall(HCALL handle) {
  TLine* line = 0;
  {
    TLockGuard guard(Lock());
    TCall* call = FindCall(handle);
    if (!call) return LINEERR_INVALCALLHANDLE;
    if (call->phase != CALL_GONE && call->phase != CALL_OFFERING) line = call->line;
  }
  if (line) Command(line, CMD_DROP, true);  // never leave the modem off hook
  TLockGuard guard(Lock());
  ReleaseCall(handle);
  return 0;
}

LONG WINAPI lineConfigDialogA(DWORD device, HWND owner, LPCSTR) {
  std::string text;
  {
    TLockGuard guard(Lock());
    if (device >= Modems().size()) return LINEERR_BADDEVICEID;
    text = Modems()[device].name + "\nPort: " + Modems()[device].port;
  }
  MessageBoxA(owner, text.c_str(), "Modem properties", MB_OK | MB_ICONINFORMATION);
  return 0;
}

LONG WINAPI lineGetIconA(DWORD device, LPCSTR, LPHICON icon) {
  if (!icon) return LINEERR_INVALPOINTER;
  {
    TLockGuard guard(Lock());
    if (device >= Modems().size()) return LINEERR_BADDEVICEID;
  }
  *icon = LoadIconA(0, (LPCSTR)IDI_APPLICATION);
  return 0;
}

}  // extern "C"
