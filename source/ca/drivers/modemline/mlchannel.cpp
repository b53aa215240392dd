// The modem channel's connection: the driver thread and its requests, the
// device table, opening the line, dialling, the telephony callbacks, the end
// of a connect attempt, abort, close and hang-up.
#include "mlchannel.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "lockguard.h"

namespace modemline {

// Runs a modem connection through TAPI on a thread of its own. The caller's operations post a
// request to that thread and wait until it has stored requestResult and signalled readyEvent. The
// thread owns the TAPI application handle, the line and a hidden window, and its message loop
// delivers timers and line callbacks. An open goes through OpenRequest and Dial to lineMakeCall;
// the callbacks then move uConnectPhase on until the attempt ends in idle phase, with State and
// LastError telling how. The device table is shared by the channels and built by the first thread.
const GUID kModemSettings = {0xDAC01890, 0x4E2E, 0x11D2, {0x83, 0x36, 0x00, 0x08, 0xC7, 0x82, 0x64, 0x33}};
const GUID kModemTransact = {0xDAC01890, 0x4E2E, 0x11D2, {0xC1, 0xA0, 0x1B, 0xAA, 0x8C, 0x34, 0x45, 0x34}};

bool gWin9x = false;
bool gWin95 = false;

namespace {

const char kHiddenClass[] = "ModemlineDrvHiddenWindow";
const DWORD kApiLow = 0x00010000;
const DWORD kApiHigh = 0x00020000;

TCritSec& TableLock() {
  static TCritSec lock;
  return lock;
}
ModemDevice* gDevices = 0;
int gDeviceCount = 0;
int gUsableCount = 0;
// Driver threads now running, over all channels. The thread that raises it from 0 to 1 builds the
// device table; the others use the table as it stands.
LONG gThreadCount = 0;

// instance is the channel that OpenRequest gave lineOpen. The probes in BuildDeviceTable pass 0,
// so their messages end here.
void CALLBACK LineCallback(DWORD device, DWORD message, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR p2, DWORD_PTR) {
  TChannel* channel = reinterpret_cast<TChannel*>(instance);
  if (channel) channel->OnLineMessage(device, message, p1, p2);
}

LRESULT CALLBACK HiddenWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) {
    TChannel* channel = reinterpret_cast<TChannel*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (channel) channel->OnTimer((UINT)wParam);
    return 0;
  }
  if (message == WM_DESTROY) return 1;
  return DefWindowProcA(window, message, wParam, lParam);
}

// Builds the device table with the thread's application handle.
void BuildDeviceTable(HLINEAPP app, DWORD count) {
  delete[] gDevices;
  gDevices = new ModemDevice[count];
  memset(gDevices, 0, sizeof(ModemDevice) * count);
  gDeviceCount = (int)count;
  gUsableCount = 0;
  // The index is the TAPI device ID, so a skipped device keeps its zeroed slot and dwCurrDevID can
  // index the table directly.
  for (DWORD i = 0; i < count; ++i) {
    ModemDevice& d = gDevices[i];
    LINEEXTENSIONID extension;
    if (lineNegotiateAPIVersion(app, i, kApiLow, kApiHigh, &d.apiVersion, &extension) != 0) continue;
    d.caps.dwTotalSize = sizeof d.capsBlock;
    LONG result = lineGetDevCaps(app, i, d.apiVersion, 0, &d.caps);
    if (result != 0) {
      Trace("lineGetDevCaps() for device %d returned: %08X\n", (int)i, (unsigned)result);
      continue;
    }
    // The name lies at an offset inside the block and its size counts the NUL: Modem has size 6,
    // and lstrcpynA with 6 copies five characters and the NUL. A name reaching past the block is
    // left empty.
    if (d.caps.dwLineNameSize && d.caps.dwLineNameOffset + d.caps.dwLineNameSize <= sizeof d.capsBlock)
      lstrcpynA(d.lineName, (const char*)d.capsBlock + d.caps.dwLineNameOffset,
                (int)(d.caps.dwLineNameSize < sizeof d.lineName ? d.caps.dwLineNameSize : sizeof d.lineName));
    if (!(d.caps.dwMediaModes & LINEMEDIAMODE_DATAMODEM)) continue;
    HLINE probe = 0;
    result = lineOpen(app, i, &probe, d.apiVersion, 0, 0, LINECALLPRIVILEGE_MONITOR | LINECALLPRIVILEGE_OWNER,
                      LINEMEDIAMODE_DATAMODEM, 0);
    if (result != 0) {
      Trace("lineOpen() probe of device %d returned: %08X\n", (int)i, (unsigned)result);
      continue;
    }
    ++gUsableCount;
    d.usable = 1;
    // The fixed part of a VARSTRING takes 24 bytes, which leaves 32 for the port name. A longer
    // name or a failed query leaves szPortName empty, and the device stays usable.
    BYTE block[56];
    memset(block, 0, sizeof block);
    VARSTRING* id = (VARSTRING*)block;
    id->dwTotalSize = sizeof block;
    if (lineGetID(probe, 0, 0, LINECALLSELECT_LINE, id, "comm/datamodem/portname") == 0 && id->dwStringSize &&
        id->dwStringOffset + id->dwStringSize <= sizeof block)
      lstrcpynA(d.szPortName, (const char*)block + id->dwStringOffset,
                (int)(id->dwStringSize < sizeof d.szPortName ? id->dwStringSize : sizeof d.szPortName));
    lineClose(probe);
  }
}

}  // namespace

ModemDevice* DeviceTable() { return gDevices; }
int DeviceCount() { return gDeviceCount; }
int UsableDeviceCount() { return gUsableCount; }

void Trace(const char* format, ...) {
  char line[1024];
  int prefix = snprintf(line, sizeof line, "MODEMLINE: ");
  va_list args;
  va_start(args, format);
  vsnprintf(line + prefix, sizeof line - prefix, format, args);
  va_end(args);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD written;
  if (out && out != INVALID_HANDLE_VALUE) WriteFile(out, line, (DWORD)strlen(line), &written, 0);
}

const char* LineErrorName(LONG code) {
  switch ((DWORD)code) {
    case LINEERR_INVALCALLHANDLE: return "LINEERR_INVALCALLHANDLE";
    case LINEERR_INVALCALLSTATE: return "LINEERR_INVALCALLSTATE";
    case LINEERR_INVALPOINTER: return "LINEERR_INVALPOINTER";
    case LINEERR_NOMEM: return "LINEERR_NOMEM";
    case LINEERR_NOTOWNER: return "LINEERR_NOTOWNER";
    case LINEERR_OPERATIONFAILED: return "LINEERR_OPERATIONFAILED";
    case LINEERR_OPERATIONUNAVAIL: return "LINEERR_OPERATIONUNAVAIL";
    case LINEERR_RESOURCEUNAVAIL: return "LINEERR_RESOURCEUNAVAIL";
    case LINEERR_UNINITIALIZED: return "LINEERR_UNINITIALIZED";
    case LINEERR_USERUSERINFOTOOBIG: return "LINEERR_USERUSERINFOTOOBIG";
    default: return "UNKNOWN";
  }
}

namespace {
void TraceLineError(LONG code) { Trace("Error code %s\n", LineErrorName(code)); }
}  // namespace

// No thread, event or TAPI handle is made yet; StartThread does that when an operation first needs
// it. callbackTimeout goes to SetTimer in milliseconds, so 200000 is 200 seconds.
TChannel::TChannel()
    : thread(0), readyEvent(0), dialogDoneEvent(0), threadId(0), requestResult(0), asynchronous(0), lineApp(0),
      hLine(0), hCall(0), dwCurrDevID(0), address(0), accessNone(0), raw(0), breakOn(0), cr(0), systemError(0),
      hComm(0), dialogRequest(0), dialogResult(0), hiddenWindow(0), pendingDrop(0), readPending(0), readOffset(0),
      heldOver(0), showDialDialog(0), noDialOnOpen(0), uConnectPhase(CPH_IDLE), dialMode(DIAL_DIRECT),
      editedDialMode(0), responseTimeout(15000), callbackTimeout(200000), waitAfterRead(0), wakeUpSent(0),
      readDataTraced(0), receivedCount(0), pTA(0), iTATotal(0), iTAIndex(0), apiVersion(kApiHigh), pageList(0),
      editedEntry(-1), pageApplyCount(0) {
  memset(&writeBlock, 0, sizeof writeBlock);
  memset(&readBlock, 0, sizeof readBlock);
  memset(readBuffer, 0, sizeof readBuffer);
  number[0] = dialogNumber[0] = lastNumber[0] = 0;
  memset(receiveBuffer, 0, sizeof receiveBuffer);
}

TChannel::~TChannel() {
  if (thread) Shutdown(0);
  DiscardTable();
  if (writeBlock.hEvent) CloseHandle(writeBlock.hEvent);
  if (readBlock.hEvent) CloseHandle(readBlock.hEvent);
}

int TChannel::Error(int* severity, char* text, int length) {
  int code = LastError;
  if (severity) *severity = code == 0 ? 0 : code == ML_ERR_NO_NUMBER ? 1 : 4;
  if (!text || length <= 0) return code;
  char message[512] = "";
  switch (code) {
    case 0: lstrcpyA(message, "No errors."); break;
    case ML_ERR_SYSTEM: {
      char* system = 0;
      if (FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, 0,
                         systemError, 0, (char*)&system, 0, 0) && system) {
        lstrcpynA(message, system, sizeof message);
        LocalFree(system);
      } else {
        snprintf(message, sizeof message, "Unknown system error: %08X", (unsigned)systemError);
      }
      break;
    }
    case ML_ERR_NO_MODEMS: lstrcpyA(message, "There are no modems installed."); break;
    case ML_ERR_NO_NUMBER: lstrcpyA(message, "A number to dial is not specified."); break;
    case ML_ERR_DIALING:
    case ML_ERR_ASYNC_DIAL: lstrcpyA(message, "Busy, dialling is ongoing."); break;
    case ML_ERR_NOT_CONNECTED: lstrcpyA(message, "Dialling failed, modem not connected or switched on."); break;
    case ML_ERR_NO_ANSWER: lstrcpyA(message, "Dialling failed, other party did not answer the call."); break;
    case ML_ERR_IN_USE: lstrcpyA(message, "Dialling failed, modem already in use."); break;
    case ML_ERR_THREAD: lstrcpyA(message, "Internal error: cannot create thread."); break;
    case ML_ERR_PROMPT_TIMEOUT: lstrcpyA(message, "Prompt-response timeout."); break;
    case ML_ERR_CALLBACK_TIMEOUT: lstrcpyA(message, "Callback timeout."); break;
    case ML_ERR_DISCONNECTED: lstrcpyA(message, "Line disconnected."); break;
    default: snprintf(message, sizeof message, "Unknown system error: %08X", (unsigned)systemError); break;
  }
  // The caller's text is left untouched when it is too small: "No errors." has 10 characters, 10 +
  // 5 = 15, so length must be at least 16. The code is returned either way.
  if ((int)strlen(message) + 5 < length) lstrcpynA(text, message, length);
  return code;
}

// Clears the handles without closing them, so no thread of this channel may be alive at this
// point. StartupSettings comes last and so can replace the defaults set before it.
int TChannel::Init(CommChannelRecord* record) {
  TBaseChannel::Init(record);
  thread = readyEvent = dialogDoneEvent = 0;
  hLine = 0;
  hCall = 0;
  hComm = 0;
  uConnectPhase = CPH_IDLE;
  dwCurrDevID = 0;
  address = 0;
  editedEntry = -1;
  StartupSettings();
  return 1;
}

int TChannel::Shutdown(CommChannelRecord*) {
  if (thread) {
    // The thread closes the line and shuts TAPI down itself after leaving its loop, so its end is
    // awaited. Events and port are released afterwards, when it can no longer use them.
    PostThreadMessageA(threadId, WM_USER, REQ_QUIT, 0);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    thread = 0;
  }
  if (readyEvent) CloseHandle(readyEvent);
  if (dialogDoneEvent) CloseHandle(dialogDoneEvent);
  readyEvent = dialogDoneEvent = 0;
  CloseComm();
  rawLog.Close();
  return 1;
}

// ---- the driver thread ------------------------------------------------------

bool TChannel::StartThread() {
  if (thread) return true;
  readyEvent = CreateEventA(0, FALSE, FALSE, 0);
  dialogDoneEvent = CreateEventA(0, FALSE, FALSE, 0);
  if (readyEvent && dialogDoneEvent) thread = CreateThread(0, 0, ThreadMain, this, 0, 0);
  if (!thread) {
    if (readyEvent) CloseHandle(readyEvent);
    if (dialogDoneEvent) CloseHandle(dialogDoneEvent);
    readyEvent = dialogDoneEvent = 0;
    LastError = ML_ERR_THREAD;
    return false;
  }
  WaitReady();
  DiscardTable();
  return true;
}

DWORD WINAPI TChannel::ThreadMain(void* parameter) {
  static_cast<TChannel*>(parameter)->ThreadBody();
  return 0;
}

void TChannel::ThreadBody() {
  threadId = GetCurrentThreadId();
  WNDCLASSA windowClass;
  memset(&windowClass, 0, sizeof windowClass);
  windowClass.lpfnWndProc = HiddenWindowProc;
  windowClass.hInstance = PrtInstance();
  windowClass.lpszClassName = kHiddenClass;
  RegisterClassA(&windowClass);
  hiddenWindow = CreateWindowA(kHiddenClass, "", WS_OVERLAPPED, 0, 0, 100, 100, 0, 0, PrtInstance(), 0);
  if (hiddenWindow) SetWindowLongPtrA(hiddenWindow, GWLP_USERDATA, (LONG_PTR)this);
  // A message queue before the first request is posted.
  MSG message;
  PeekMessageA(&message, 0, WM_USER, WM_USER, PM_NOREMOVE);

  {
    TLockGuard guard(TableLock());
    // The lock is held until the table is built, so a second thread cannot get past here and find
    // it half filled. That thread still needs its own lineInitialize, because TAPI delivers the
    // callbacks through the message loop of the thread that called it.
    bool build = InterlockedIncrement(&gThreadCount) == 1;
    DWORD devices = 0;
    LONG result = lineInitialize(&lineApp, PrtInstance(), LineCallback, AppText ? AppText : "modemline", &devices);
    if (result != 0) {
      Trace("lineInitialize() returned: %08X\n", (unsigned)result);
      lineApp = 0;
    } else if (build && devices) {
      BuildDeviceTable(lineApp, devices);
    } else if (build) {
      gDeviceCount = gUsableCount = 0;
    }
  }
  SetEvent(readyEvent);

  while (GetMessageA(&message, 0, 0, 0) > 0) {
    // Requests are posted to the thread and carry no window. Timer messages have one and go on to
    // DispatchMessageA.
    if (!message.hwnd && message.message == WM_USER) {
      int request = (int)message.wParam;
      if (request == REQ_QUIT) break;
      int result = 1;
      switch (request) {
        case REQ_OPEN: result = OpenRequest((const char*)message.lParam); break;
        case REQ_CLOSE: CloseDown(); result = 1; break;
        case REQ_DIAL: {
          const char* text = (const char*)message.lParam;
          result = Dial(text, text && *text);
          break;
        }
        case REQ_HANGUP: result = HangUp(); break;
        case REQ_ABORT: result = ThreadAbort(); break;
        default: break;
      }
      requestResult = result;
      SetEvent(readyEvent);
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }

  StopTimers();
  if (hLine) lineClose(hLine);
  hLine = 0;
  hCall = 0;
  // The application handle goes with the thread that owns its callbacks.
  if (lineApp) lineShutdown(lineApp);
  lineApp = 0;
  InterlockedDecrement(&gThreadCount);
  if (hiddenWindow) {
    SetWindowLongPtrA(hiddenWindow, GWLP_USERDATA, 0);
    DestroyWindow(hiddenWindow);
    hiddenWindow = 0;
  }
}

void TChannel::WaitReady() {
  // Paint messages of this thread still go while it waits; a thread that
  // ended cannot signal, so its end is waited for too.
  HANDLE waits[2] = {readyEvent, thread};
  for (;;) {
    DWORD result = MsgWaitForMultipleObjects(2, waits, FALSE, INFINITE, QS_PAINT);
    // Either handle ends the wait; a paint message wakes it too, is dispatched, and the wait
    // resumes. Other input stays queued, so the user cannot start a second operation meanwhile.
    if (result == WAIT_OBJECT_0 || result == WAIT_OBJECT_0 + 1) return;
    MSG message;
    while (PeekMessageA(&message, 0, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessageA(&message);
  }
}

int TChannel::Request(int request, LPARAM argument) {
  if (!thread) return 0;
  // If the thread ends without answering, this 0 is the result. A text pointer in argument stays
  // valid because the call does not return before the thread has answered.
  requestResult = 0;
  if (!PostThreadMessageA(threadId, WM_USER, (WPARAM)request, argument)) return 0;
  WaitReady();
  return FinishRequest(requestResult);
}

int TChannel::FinishRequest(int result) {
  // A wake-up with dialogRequest set is no answer: Dial is blocked on dialogDoneEvent and needs
  // the number dialog, which runs here on the caller's thread. The fields are written before the
  // event is set, since Dial reads dialogResult at once; the second wait then brings the real
  // result.
  if (!dialogRequest) return result;
  bool confirmed = ShowDialDialog();
  dialogResult = confirmed ? 1 : 0;
  if (!confirmed) State = PRT_CLOSED;
  dialogRequest = 0;
  SetCursor(LoadCursorA(0, (LPCSTR)IDC_WAIT));
  SetEvent(dialogDoneEvent);
  WaitReady();
  return requestResult;
}

// ---- the caller's operations ---------------------------------------------------

int TChannel::OpenEx(const char* text, bool async) {
  if (State != PRT_CLOSED) return 0;
  Trace("TChannel::Open() called, dwCurrDevID = %d\n", dwCurrDevID);
  HCURSOR before = SetCursor(LoadCursorA(0, (LPCSTR)IDC_WAIT));
  if (!StartThread()) {
    SetCursor(before);
    return 0;
  }
  if (UsableDeviceCount() == 0) {
    LastError = ML_ERR_NO_MODEMS;
    State = PRT_CLOSED;
    SetCursor(before);
    return 0;
  }
  asynchronous = async ? 1 : 0;
  int result = Request(REQ_OPEN, (LPARAM)text);
  SetCursor(before);
  Trace("TChannel::Open() returned %d, error %d\n", result, LastError);
  return result;
}

int TChannel::Open(const char* text) { return OpenEx(text, false); }

int TChannel::OpenAsynchronous(const char* text) {
  int result = OpenEx(text, true);
  // A started asynchronous dial comes back as 0 with State still PRT_OPENING, which counts as
  // success here. The outcome follows as a posted event.
  if (!result && (State == PRT_OPEN || State == PRT_OPENING)) return 1;
  return result;
}

int TChannel::AbortOpen(int) {
  Trace("AbortOpen() called, dwCurrDevID = %d\n", dwCurrDevID);
  if (State != PRT_OPENING) {
    LastError = ML_ERR_NOT_CONNECTED;
    return 0;
  }
  if (thread) {
    HCURSOR before = SetCursor(LoadCursorA(0, (LPCSTR)IDC_WAIT));
    int result = Request(REQ_ABORT, 0);
    SetCursor(before);
    return result;
  }
  asynchronous = 0;
  return 0;
}

int TChannel::Close(int) {
  if (!thread) return 1;
  HCURSOR before = SetCursor(LoadCursorA(0, (LPCSTR)IDC_WAIT));
  int result = Request(REQ_CLOSE, 0);
  SetCursor(before);
  return result;
}

int TChannel::ConfigInfo(char* text, int length) {
  TLockGuard guard(TableLock());
  if (!DeviceTable() || dwCurrDevID < 0 || dwCurrDevID >= DeviceCount() || !text) return 0;
  const ModemDevice& d = DeviceTable()[dwCurrDevID];
  int name = (int)strlen(d.lineName), port = (int)strlen(d.szPortName);
  // Modem on COM3 gives 5 + 4 + 3 = 12, the size of "Modem, COM3" with its NUL, and the test asks
  // for a length of at least 13. A device without a name gives 0.
  if (!name || name + port + 3 >= length) return 0;
  if (port)
    snprintf(text, length, "%s, %s", d.lineName, d.szPortName);
  else
    lstrcpynA(text, d.lineName, length);
  return 1;
}

int TChannel::SetupConnection(int value) {
  if (!StartThread()) return 0;
  // value is the address of the number's text carried as an integer. Zero or an empty text makes
  // Dial turn to its dialog or, where dialogs are not allowed, fail with ML_ERR_NO_NUMBER.
  return Request(REQ_DIAL, (LPARAM)value);
}

int TChannel::HangupConnection() { return thread ? Request(REQ_HANGUP, 0) : 0; }

// ---- on the driver thread ---------------------------------------------------------

void TChannel::Fail(DWORD code) {
  LastError = ML_ERR_SYSTEM;
  systemError = code;
}

int TChannel::OpenRequest(const char* text) {
  State = PRT_OPENING;
  // ThreadAbort and a failed attempt can leave the line open, and it is used again here.
  if (!hLine) {
    if (dwCurrDevID < 0 || dwCurrDevID >= DeviceCount()) {
      Fail((DWORD)LINEERR_BADDEVICEID);
      State = PRT_CLOSED;
      return 0;
    }
    // Callback mode must own the line to be offered the incoming call that OnLineMessage answers;
    // a plain outgoing call needs no privilege.
    DWORD privileges = dialMode == DIAL_CALLBACK ? LINECALLPRIVILEGE_OWNER : LINECALLPRIVILEGE_NONE;
    LONG result = lineOpen(lineApp, dwCurrDevID, &hLine, DeviceTable()[dwCurrDevID].apiVersion, 0, (DWORD_PTR)this,
                           privileges, LINEMEDIAMODE_DATAMODEM, 0);
    if (result != 0) {
      Trace("lineOpen() returned: %08X\n", (unsigned)result);
      hLine = 0;
      Fail((DWORD)result);
      State = PRT_CLOSED;
      return 0;
    }
  }
  if (text && *text) return Dial(text, true);
  if (noDialOnOpen) return 1;
  return Dial(number, false);
}

int TChannel::Dial(const char* text, bool explicitNumber) {
  if (uConnectPhase != CPH_IDLE) {
    LastError = ML_ERR_DIALING;
    return 0;
  }
  pendingDrop = 0;
  systemError = 0;
  LastError = 0;
  char dial[32];
  lstrcpynA(dial, text ? text : "", sizeof dial);
  // The dialog is for a number the caller did not name, either because showDialDialog asks for it
  // or because the stored number is empty. An explicit number skips it.
  if (!explicitNumber && !(Flags & PRT_FLAG_NO_DIALOGS) && (showDialDialog || !dial[0])) {
    lstrcpynA(dialogNumber, number[0] ? number : lastNumber, sizeof dialogNumber);
    // dialogRequest must be set before readyEvent, since FinishRequest tests it on waking. The
    // thread then blocks without handling messages until the dialog is answered; a cancelled
    // dialog returns 0 with no error.
    dialogRequest = 1;
    dialogResult = 0;
    SetEvent(readyEvent);
    WaitForSingleObject(dialogDoneEvent, INFINITE);
    if (!dialogResult) {
      LastError = 0;
      systemError = 0;
      return 0;
    }
    lstrcpynA(lastNumber, dialogNumber, sizeof lastNumber);
    lstrcpynA(dial, dialogNumber, sizeof dial);
  } else if (!dial[0]) {
    LastError = ML_ERR_NO_NUMBER;
    return 0;
  }
  if (!hLine) {
    State = PRT_CLOSED;
    return 0;
  }
  BYTE translated[296];
  memset(translated, 0, sizeof translated);
  LINETRANSLATEOUTPUT* output = (LINETRANSLATEOUTPUT*)translated;
  output->dwTotalSize = sizeof translated;
  LONG result = lineTranslateAddress(lineApp, dwCurrDevID, DeviceTable()[dwCurrDevID].apiVersion, dial, 0,
                                     LINETRANSLATEOPTION_CANCELCALLWAITING, output);
  // A translated string that does not lie wholly within the 296 bytes is treated as an invalid
  // address; if TAPI gave an error of its own, that code is kept instead.
  if (result != 0 || !output->dwDialableStringSize ||
      output->dwDialableStringOffset + output->dwDialableStringSize > sizeof translated) {
    Fail(result ? (DWORD)result : (DWORD)LINEERR_INVALADDRESS);
    return 0;
  }
  const char* dialable = (const char*)translated + output->dwDialableStringOffset;
  Trace("Dialing with %s on %s: %s\n", DeviceTable()[dwCurrDevID].lineName, DeviceTable()[dwCurrDevID].szPortName,
        dialable);

  BYTE paramBlock[2160];
  memset(paramBlock, 0, sizeof paramBlock);
  LINECALLPARAMS* params = (LINECALLPARAMS*)paramBlock;
  params->dwTotalSize = sizeof paramBlock;
  params->dwBearerMode = LINEBEARERMODE_VOICE;
  params->dwMediaMode = LINEMEDIAMODE_DATAMODEM;
  params->dwCallParamFlags = LINECALLPARAMFLAGS_SECURE;
  params->dwAddressMode = LINEADDRESSMODE_ADDRESSID;
  params->dwAddressID = address;
  // The call of a failed attempt is not needed any more.
  if (hCall) lineDeallocateCall(hCall);
  hCall = 0;
  result = lineMakeCall(hLine, &hCall, dialable, 0, params);
  Trace("lineMakeCall() on %08X returned: %08X\n", (unsigned)hLine, (unsigned)result);
  // A positive result is the ID of a request still running, a negative one an error. Setting the
  // phase after the call is in time, because callbacks arrive through this thread's message loop,
  // which does not run in between.
  if (result >= 0) {
    uConnectPhase = CPH_DIALING;
    if (asynchronous) {
      LastError = ML_ERR_ASYNC_DIAL;
      return 0;
    }
    MSG message;
    // A synchronous dial pumps messages itself so that callbacks and timers can move the phase on
    // to idle. LastError then tells how it ended, and a call that went idle without an error still
    // yields 0 because State is closed.
    while (uConnectPhase != CPH_IDLE && GetMessageA(&message, 0, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    if (LastError) {
      State = PRT_CLOSED;
      return 0;
    }
    return State == PRT_OPEN ? 1 : 0;
  }
  hCall = 0;
  if ((DWORD)result == LINEERR_CALLUNAVAIL)
    LastError = ML_ERR_IN_USE;
  else if ((DWORD)result == LINEERR_INVALLINEHANDLE)
    LastError = ML_ERR_NOT_CONNECTED;
  else
    Fail((DWORD)result);
  State = PRT_CLOSED;
  return 0;
}

void TChannel::StopTimers() {
  if (!hiddenWindow) return;
  // Relies on the timer IDs being consecutive; a new one must lie within this range to be stopped.
  for (UINT id = TID_READDATA; id <= TID_WAITANSWER; ++id) KillTimer(hiddenWindow, id);
}

void TChannel::WakeUp() {
  if (AppWindow) PostMessageA(AppWindow, WM_GETHOTKEY, 0, 0);
}

// LastError must be set before the call, because the event is chosen by it: a connected call
// clears it to 0 and gives PE_OPEN_SUCCEEDED, a busy line sets ML_ERR_NO_ANSWER and gives
// PE_OPEN_FAILED. asynchronous must still be set too; without it the window is merely woken, as
// the result goes back to the waiting caller.
void TChannel::EndAttempt(int state, int phase) {
  uConnectPhase = phase;
  State = state;
  StopTimers();
  DiscardTable();
  if (asynchronous)
    PostEvent(LastError == 0 ? PE_OPEN_SUCCEEDED : LastError == ML_ERR_ABORTED ? PE_OPEN_ABORTED : PE_OPEN_FAILED);
  else
    WakeUp();
}

void TChannel::CloseComm() {
  if (hComm) {
    // Cancels what this thread still has pending on the port before the handle goes. The read
    // state is cleared even without a handle, so the next port starts with none of the old
    // offsets.
    CancelIo(hComm);
    CloseHandle(hComm);
  }
  hComm = 0;
  readPending = 0;
  readOffset = heldOver = 0;
}

void TChannel::CallGone() {
  // Any phase but idle means the call ended during an attempt, which EndAttempt reports. In idle
  // phase an established connection is gone, and the line is closed down as well.
  if (uConnectPhase != CPH_IDLE) {
    CloseComm();
    EndAttempt(PRT_CLOSED, CPH_IDLE);
    // The error stays for the caller to read; the attempt is over.
    State = PRT_CLOSED;
    asynchronous = 0;
    readPending = 0;
    return;
  }
  // CloseDown clears LastError, so the reason is kept across it.
  int noted = LastError;
  CloseDown();
  LastError = noted;
  PostEvent(noted == ML_ERR_ABORTED ? PE_OPEN_ABORTED : PE_PORT_CLOSED);
}

void TChannel::CloseDown() {
  // A walk still under way must not report a connection after the close.
  StopTimers();
  DiscardTable();
  CloseComm();
  if (hCall) DropCall();
  if (lineApp && hLine) {
    lineClose(hLine);
    hLine = 0;
  }
  LastError = 0;
  State = PRT_CLOSED;
  readPending = 0;
  uConnectPhase = CPH_IDLE;
  WakeUp();
}

void TChannel::DropCall() {
  lineDrop(hCall, 0, 0);
  lineDeallocateCall(hCall);
  hCall = 0;
}

int TChannel::HangUp() {
  if (!hCall) return 0;
  LONG result = lineDrop(hCall, 0, 0);
  // Hanging up is no loss of the line.
  int phase = uConnectPhase;
  LastError = 0;
  CallGone();
  // An attempt's end in CallGone leaves hCall alone, so it is released here. For an established
  // connection CloseDown has already dropped it and set it to 0.
  if (phase != CPH_IDLE) {
    lineDeallocateCall(hCall);
    hCall = 0;
  }
  return result == 0 ? 1 : 0;
}

int TChannel::ThreadAbort() {
  Trace("ThreadAbort() called, uConnectPhase = %d\n", uConnectPhase);
  // These phases have a call to drop; the comparison relies on the order of the CPH_ values. The
  // line itself stays open for the next attempt.
  if ((uConnectPhase >= CPH_DIALING && uConnectPhase <= CPH_WAITWRITTEN) || uConnectPhase == CPH_ANSWERING) {
    DropCall();
    wakeUpSent = 0;
  }
  LastError = ML_ERR_ABORTED;
  asynchronous = 0;
  State = PRT_CLOSED;
  uConnectPhase = CPH_IDLE;
  StopTimers();
  DiscardTable();
  WakeUp();
  PostEvent(PE_OPEN_ABORTED);
  return 1;
}

void TChannel::ConnectedCall(HCALL call) {
  if (uConnectPhase == CPH_ANSWERING && hiddenWindow) KillTimer(hiddenWindow, TID_WAITANSWER);
  hCall = call;
  // 24 bytes of header leave 68: in a 32-bit build the 4-byte port handle followed by up to 64
  // bytes of device name.
  BYTE block[92];
  memset(block, 0, sizeof block);
  VARSTRING* id = (VARSTRING*)block;
  id->dwTotalSize = sizeof block;
  LONG result = lineGetID(0, 0, hCall, LINECALLSELECT_CALL, id, "comm/datamodem");
  HANDLE handle = 0;
  if (result == 0 && id->dwStringSize >= sizeof handle) memcpy(&handle, block + id->dwStringOffset, sizeof handle);
  Trace("Comm handle %08X on %s\n", (unsigned)(ULONG_PTR)handle,
        result == 0 && id->dwStringSize > sizeof handle ? (const char*)block + id->dwStringOffset + sizeof handle : "");
  CloseComm();
  hComm = handle;
  readPending = 0;
  // Clears ML_ERR_ASYNC_DIAL, or EndAttempt would report a failure.
  LastError = 0;
  if (gWin9x && hComm) {
    COMMTIMEOUTS timeouts = {MAXDWORD, 0, 0, 0, 0};
    SetCommTimeouts(hComm, &timeouts);
  }
  // A direct call, or the other party's callback just answered, completes the attempt. In the
  // other modes the connected call is followed by StartWalk, with the attempt still under way.
  if (dialMode == DIAL_DIRECT || uConnectPhase == CPH_ANSWERING)
    EndAttempt(PRT_OPEN, CPH_IDLE);
  else if (uConnectPhase == CPH_DIALING)
    StartWalk();
}

void TChannel::PromptResponseFinished() {
  wakeUpSent = 0;
  if (dialMode != DIAL_CALLBACK) {
    EndAttempt(PRT_OPEN, CPH_IDLE);
    return;
  }
  StopTimers();
  uConnectPhase = CPH_DISCONNECT;
  Trace("uConnectPhase = CPH_DISCONNECT\n");
  CloseComm();
  pendingDrop = 0;
  LONG result = lineDrop(hCall, 0, 0);
  if (result < 0) TraceLineError(result);
  // Zero or an error means there is no reply to wait for. A positive value, say 7, is the
  // request's ID: pendingDrop becomes 7, and the LINE_REPLY whose p1 is 7 brings OnLineMessage to
  // CallbackHandOff.
  if (result <= 0)
    CallbackHandOff();
  else
    pendingDrop = result;
}

void TChannel::CallbackHandOff() {
  LONG result = lineDeallocateCall(hCall);
  if (result < 0) TraceLineError(result);
  hCall = 0;
  // An abort or close may have reset the phase while the drop was pending; then no wait for a ring
  // is begun.
  if (uConnectPhase == CPH_DISCONNECT) {
    uConnectPhase = CPH_WAITANSWER;
    Trace("uConnectPhase = CPH_WAITANSWER\n");
    if (hiddenWindow) SetTimer(hiddenWindow, TID_WAITANSWER, callbackTimeout, 0);
  }
}

void TChannel::OnLineMessage(DWORD device, DWORD message, DWORD_PTR p1, DWORD_PTR p2) {
  switch (message) {
    case LINE_CALLSTATE:
      if (p1 == LINECALLSTATE_IDLE) {
        // This is the call that PromptResponseFinished is dropping: ending the attempt here would
        // lose the callback, so the pending reply finishes the work.
        if (pendingDrop) return;
        if (hCall) lineDeallocateCall(hCall);
        hCall = 0;
        EndAttempt(PRT_CLOSED, CPH_IDLE);
      } else if (p1 == LINECALLSTATE_CONNECTED) {
        ConnectedCall((HCALL)device);
      } else if (p1 == LINECALLSTATE_OFFERING) {
        // An incoming call is answered just while a callback is awaited; other offers are left
        // alone.
        if (uConnectPhase == CPH_WAITANSWER) {
          uConnectPhase = CPH_ANSWERING;
          Trace("uConnectPhase = CPH_ANSWERING\n");
          hCall = (HCALL)device;
          lineAnswer((HCALL)device, 0, 0);
        }
      } else if (p1 == LINECALLSTATE_DISCONNECTED) {
        Trace("LINE_CALLSTATE: call disconnected, reason = %08X\n", (unsigned)p2);
        switch (uConnectPhase) {
          // Idle phase with a live call is an established connection, so this is the loss of the
          // line.
          case CPH_IDLE:
            LastError = ML_ERR_DISCONNECTED;
            CallGone();
            break;
          case CPH_DIALING:
            // The error first: the end of the attempt reports by it.
            LastError = (p2 & (LINEDISCONNECTMODE_BUSY | LINEDISCONNECTMODE_NOANSWER)) ? ML_ERR_NO_ANSWER
                                                                                      : ML_ERR_NOT_CONNECTED;
            CallGone();
            break;
          case CPH_DISCONNECT:
          case CPH_WAITANSWER:
            break;
          default:
            StopTimers();
            LastError = ML_ERR_DISCONNECTED;
            CallGone();
            break;
        }
      }
      break;
    case LINE_REPLY:
      // Tested before the error branch, so the hand-off goes on even when the drop was refused.
      if (pendingDrop && (LONG)p1 == pendingDrop) {
        pendingDrop = 0;
        CallbackHandOff();
      } else if ((LONG)p2 < 0) {
        LastError = (DWORD)p2 == LINEERR_CALLUNAVAIL ? ML_ERR_IN_USE : ML_ERR_NOT_CONNECTED;
        CallGone();
      }
      break;
    case LINE_CLOSE:
      // TAPI has already closed the line; forgetting the handle keeps lineClose from being called
      // on it and makes OpenRequest open a new one.
      hLine = 0;
      break;
    default:
      Trace("LINE message %u\n", (unsigned)message);
      break;
  }
}

}  // namespace modemline
