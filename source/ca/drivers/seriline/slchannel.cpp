// The serial channel: settings and configuration text, the port opened for
// overlapped I/O with reads that return at once, the CTS watch, NUL
// handling and the raw log.
#include "slchannel.h"

#include <stdio.h>
#include <string.h>

#include <vector>

#include "cfgvault.h"
#include "prtconfig.h"

namespace seriline {

// Drives one COM port through the Win32 communications calls. Init layers defaults, the stored
// record and any configuration text into the channel's fields; Open turns those fields into a DCB,
// makes reads return at once and arms a wait for CTS changes. Read looks at that wait first, then
// fetches bytes through Transfer, logs them and filters NUL bytes. Open, Read and Write leave a
// failure code in LastError, which Error turns into text and clears. Init has to run before Open,
// because it creates the events the overlapped calls need.
const GUID kSerialSettings = {0x5E773043, 0x55EB, 0x11D1, {0xA7, 0xF5, 0x00, 0x00, 0xC0, 0x61, 0x93, 0xC6}};

// Set at library load: the 9x family has no overlapped port I/O.
bool gWin9x = false;

namespace {

// Longest configuration text read.
const unsigned kConfigTextMax = 1024;
// How long a read or write may stay pending before it is given up; reads
// return at once by their time-outs, so this only bounds a broken port.
const DWORD kTransferWait = 10000;

// lstrcpynA copies at most length - 1 characters and adds the terminator, so a long text is cut
// rather than overrunning the buffer.
void CopyText(char* buffer, int length, const char* text) {
  if (!buffer || length <= 0) return;
  lstrcpynA(buffer, text, length);
}

}  // namespace

// Gives 4800 baud with 7 data bits and even parity, or 8 and none for Kestrax. The reserved words
// are zeroed too, as the structure is stored whole.
void DefaultSettings(SerialSettings& s, bool kestrax) {
  memset(&s, 0, sizeof s);
  s.port = 0;
  s.baudRate = 4800;
  s.flowControl = FLOW_XONXOFF;
  s.dataBits = kestrax ? 8 : 7;
  s.stopBits = ONESTOPBIT;
  s.parity = kestrax ? NOPARITY : EVENPARITY;
  s.dtr = 1;
  s.rts = 1;
  s.replaceNul = 0;
  s.nulChar = ' ';
  s.noCtsCheck = 0;
}

// Items go straight into s in text order, so those ahead of a bad one stay in force: with baudrate
// 9600 followed by databits 9, the rate is kept and everything from databits on is ignored. Items
// with other prefixes are passed over.
void ApplyConfigText(const char* text, SerialSettings& s) {
  for (const std::string& item : SplitChannelConfigText(text)) {
    char value[kConfigTextMax + 1];
    long number = 0;
    // The count must equal the length of the literal including its equals sign; change both
    // together or the item will no longer be recognised.
    if (item.compare(0, 20, "serilineserial.port=") == 0) {
      if (!ConfigTextItem(item, "serilineserial.port=", value, 9) || strncmp(value, "COM", 3) != 0) return;
      const char* digits = value + 3;
      long com = 0;
      if (!*digits) return;
      for (const char* p = digits; *p; ++p) {
        if (*p < '0' || *p > '9') return;
        // "COM12" gives 1, then 1 * 10 + 2 = 12, which passes the range check and is stored as
        // port 11.
        com = com * 10 + (*p - '0');
      }
      if (com < 1 || com > 16) return;
      s.port = (WORD)(com - 1);
    } else if (item.compare(0, 24, "serilineserial.baudrate=") == 0) {
      // Six digits: the rates above 99999 are in the range too.
      if (!ConfigNumberItem(item, "serilineserial.baudrate=", 110, 256000, &number, 6)) return;
      s.baudRate = (DWORD)number;
    } else if (item.compare(0, 22, "serilineserial.parity=") == 0) {
      // Badly quoted: skipped; an unknown name (the names are exact): stop.
      if (!ConfigTextItem(item, "serilineserial.parity=", value, sizeof value)) continue;
      if (strcmp(value, "none") == 0)
        s.parity = NOPARITY;
      else if (strcmp(value, "odd") == 0)
        s.parity = ODDPARITY;
      else if (strcmp(value, "even") == 0)
        s.parity = EVENPARITY;
      else
        return;
    } else if (item.compare(0, 24, "serilineserial.databits=") == 0) {
      if (!ConfigNumberItem(item, "serilineserial.databits=", 7, 8, &number)) return;
      s.dataBits = (WORD)number;
    } else if (item.compare(0, 24, "serilineserial.stopbits=") == 0) {
      if (!ConfigNumberItem(item, "serilineserial.stopbits=", 1, 2, &number)) return;
      // The count can't be stored as it stands: ONESTOPBIT is 0, while TWOSTOPBITS is 2.
      s.stopBits = number == 2 ? TWOSTOPBITS : ONESTOPBIT;
    }
  }
}

// Starts with the non-Kestrax defaults, no port and no events; the zeroed event handles tell Init
// to create them and the destructor that there is nothing to close.
TChannel::TChannel()
    : portIndex(0),
      baudRate(4800),
      flowControl(FLOW_XONXOFF),
      dataBits(7),
      stopBits(ONESTOPBIT),
      parity(EVENPARITY),
      dtr(1),
      rts(1),
      ctsCheck(1),
      replaceNul(0),
      nulChar(' '),
      kestrax(false),
      pageFlow(0),
      pageDataBits(0),
      pageStopBits(0),
      pageParity(0),
      binary(false),
      breakOn(false),
      port(INVALID_HANDLE_VALUE),
      lineMask(0),
      lineWaiting(false) {
  memset(&readOv, 0, sizeof readOv);
  memset(&writeOv, 0, sizeof writeOv);
  memset(&lineOv, 0, sizeof lineOv);
}

// The port is closed ahead of the events, because a pending line wait still refers to one of them.
TChannel::~TChannel() {
  if (IsOpen()) Close(1);
  for (OVERLAPPED* ov : {&readOv, &writeOv, &lineOv})
    if (ov->hEvent) CloseHandle(ov->hEvent);
}

// The CTS flag is stored inverted, so a zeroed noCtsCheck means the check is on. TakeRecord turns
// it back.
SerialSettings TChannel::Record() const {
  SerialSettings s;
  memset(&s, 0, sizeof s);
  s.port = (WORD)portIndex;
  s.baudRate = baudRate;
  s.flowControl = (WORD)flowControl;
  s.dataBits = (WORD)dataBits;
  s.stopBits = (WORD)stopBits;
  s.parity = (WORD)parity;
  s.dtr = (WORD)dtr;
  s.rts = (WORD)rts;
  s.replaceNul = (WORD)replaceNul;
  s.nulChar = nulChar;
  s.noCtsCheck = ctsCheck ? 0 : 1;
  return s;
}

void TChannel::TakeRecord(const SerialSettings& s) {
  portIndex = s.port;
  baudRate = s.baudRate;
  flowControl = s.flowControl;
  dataBits = s.dataBits;
  stopBits = s.stopBits;
  parity = s.parity;
  dtr = s.dtr;
  rts = s.rts;
  replaceNul = s.replaceNul;
  nulChar = (BYTE)(s.nulChar & 0xFF);
  ctsCheck = s.noCtsCheck ? 0 : 1;
}

int TChannel::SaveSettings() {
  SerialSettings s = Record();
  return SetData(kSerialSettings, 0, &s, sizeof s);
}

// A usage record too short to reach targetType counts as not Kestrax.
bool TChannel::CheckTargetType() {
  ChannelUsageRecord usage;
  memset(&usage, 0, sizeof usage);
  bool now = GetData(GUID_NC_CHANNEL_USAGE, 0, &usage, sizeof usage) >=
                 offsetof(ChannelUsageRecord, targetType) + sizeof usage.targetType &&
             usage.targetType == TARGET_KESTRAX;
  // Without a change of type the framing is left alone, so data bits and parity chosen by the user
  // survive repeated calls.
  if (now == kestrax) return false;
  kestrax = now;
  dataBits = kestrax ? 8 : 7;
  parity = kestrax ? NOPARITY : EVENPARITY;
  return true;
}

int TChannel::Init(CommChannelRecord* record) {
  TBaseChannel::Init(record);
  kestrax = false;
  ChannelUsageRecord usage;
  memset(&usage, 0, sizeof usage);
  if (GetData(GUID_NC_CHANNEL_USAGE, 0, &usage, sizeof usage) >=
      offsetof(ChannelUsageRecord, targetType) + sizeof usage.targetType)
    kestrax = usage.targetType == TARGET_KESTRAX;

  SerialSettings s;
  DefaultSettings(s, kestrax);
  SerialSettings stored;
  // Only a complete stored record replaces the defaults; a shorter one is ignored as a whole.
  if (GetData(kSerialSettings, 0, &stored, sizeof stored) >= sizeof stored) s = stored;

  std::string text;
  if (ReadChannelConfigText(*this, text)) {
    if (text.size() > kConfigTextMax) text.resize(kConfigTextMax);
    ApplyConfigText(text.c_str(), s);
    TakeRecord(s);
    // The text is used once: it is deleted and its result saved as the record, so at the next Init
    // it can't override later changes made on the page.
    DeleteChannelConfigText(*this);
    SaveSettings();
  } else {
    TakeRecord(s);
  }
  pageFlow = flowControl;
  pageDataBits = dataBits;
  pageStopBits = stopBits;
  pageParity = parity;

  binary = false;
  breakOn = false;
  port = INVALID_HANDLE_VALUE;
  lineWaiting = false;
  for (OVERLAPPED* ov : {&readOv, &writeOv, &lineOv}) {
    // Manual-reset events stay signalled after a successful wait until ResetEvent. They are
    // created once and carried over the memset, so a repeated Init doesn't leak handles.
    if (!ov->hEvent) ov->hEvent = CreateEventA(0, TRUE, FALSE, 0);
    HANDLE event = ov->hEvent;
    memset(ov, 0, sizeof *ov);
    ov->hEvent = event;
  }
  return 1;
}

int TChannel::Shutdown(CommChannelRecord*) {
  if (IsOpen()) Close(1);
  if (lineOv.hEvent) {
    CloseHandle(lineOv.hEvent);
    // Cleared so that the destructor doesn't close the handle again and a later Init creates a new
    // one.
    lineOv.hEvent = 0;
  }
  rawLog.Close();
  return SaveSettings() ? 1 : 0;
}

// Common exit for a failed Open. The code comes in as an argument because the cleanup calls here
// may change the thread's last error. The constant 0 result lets callers return it directly.
int TChannel::Fail(DWORD code) {
  if (IsOpen()) {
    SetCommMask(port, 0);
    CloseHandle(port);
    port = INVALID_HANDLE_VALUE;
  }
  lineWaiting = false;
  State = PRT_CLOSED;
  LastError = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? SL_ERR_NO_PORT : (int)code;
  return 0;
}

// Starts from the port's present DCB, so members not set here keep their values. A text of 1 to 15
// characters that BuildCommDCBA accepts, such as "9600,n,8,1", wins and is copied back into the
// channel's fields, where the next SaveSettings stores it. Otherwise the fields are used.
bool TChannel::ApplyLineSettings(const char* text) {
  DCB dcb;
  memset(&dcb, 0, sizeof dcb);
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(port, &dcb)) return false;
  size_t textLength = text ? strlen(text) : 0;
  // Parsing works on a copy, so a rejected text can't leave dcb half changed.
  DCB parsed = dcb;
  if (textLength >= 1 && textLength <= 15 && BuildCommDCBA(text, &parsed)) {
    dcb = parsed;
    baudRate = dcb.BaudRate;
    dataBits = dcb.ByteSize;
    stopBits = dcb.StopBits;
    parity = dcb.Parity;
  } else {
    dcb.BaudRate = baudRate;
    dcb.ByteSize = (BYTE)dataBits;
    dcb.StopBits = (BYTE)stopBits;
    dcb.Parity = (BYTE)parity;
  }
  // Win32 supports only binary mode, so this must be TRUE; it is unrelated to the channel's own
  // binary flag.
  dcb.fBinary = TRUE;
  dcb.fParity = parity != NOPARITY;
  dcb.XonChar = 17;
  dcb.XoffChar = 19;
  // With the 16384-byte input queue requested by Open, XOFF goes out once fewer than 1024 bytes
  // are free, at about 15360 held, and XON once the queue has drained below 1024.
  dcb.XonLim = 1024;
  dcb.XoffLim = 1024;
  dcb.fDtrControl = dtr ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
  dcb.fRtsControl = rts ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
  // In binary mode the flow control bytes are data.
  dcb.fOutX = !binary && (flowControl == FLOW_XONXOFF || flowControl == FLOW_XON_RTS);
  // FLOW_XON_RTS obeys a received XOFF through fOutX but doesn't send any itself.
  dcb.fInX = !binary && flowControl == FLOW_XONXOFF;
  dcb.fTXContinueOnXoff = TRUE;
  // The driver mustn't hold output on CTS; LinePresent watches that line instead.
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDsrSensitivity = FALSE;
  return SetCommState(port, &dcb) != 0;
}

// Switches only the two XON/XOFF bits of an open port, by the same rules as ApplyLineSettings, so
// Mode can change them without touching speed or framing.
bool TChannel::SetSoftwareFlow(bool on) {
  DCB dcb;
  memset(&dcb, 0, sizeof dcb);
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(port, &dcb)) return false;
  dcb.fOutX = on && (flowControl == FLOW_XONXOFF || flowControl == FLOW_XON_RTS);
  dcb.fInX = on && flowControl == FLOW_XONXOFF;
  return SetCommState(port, &dcb) != 0;
}

// A false result means the query failed and leaves *on untouched; CTS being off is a true result
// with *on false.
bool TChannel::CtsOn(bool* on) {
  DWORD status = 0;
  if (!GetCommModemStatus(port, &status)) return false;
  *on = (status & MS_CTS_ON) != 0;
  return true;
}

// The system may write to lineOv and lineMask long after this returns, which is why they are
// members. A wait that completes at once also counts as waiting; LinePresent collects it later.
bool TChannel::StartLineWait() {
  ResetEvent(lineOv.hEvent);
  HANDLE event = lineOv.hEvent;
  memset(&lineOv, 0, sizeof lineOv);
  lineOv.hEvent = event;
  lineMask = 0;
  if (WaitCommEvent(port, &lineMask, &lineOv) || GetLastError() == ERROR_IO_PENDING) {
    lineWaiting = true;
    return true;
  }
  lineWaiting = false;
  return false;
}

bool TChannel::ReapplyLine() {
  if (!IsOpen() || !ApplyLineSettings(0)) return false;
  if (!ctsCheck) return true;
  bool cts = false;
  return CtsOn(&cts) && cts;
}

int TChannel::Open(const char* text) {
  if (IsOpen()) return 0;
  char name[32];
  snprintf(name, sizeof name, "\\\\.\\COM%i", portIndex + 1);
  port = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, 0, OPEN_EXISTING, gWin9x ? 0 : FILE_FLAG_OVERLAPPED, 0);
  if (port == INVALID_HANDLE_VALUE) return Fail(GetLastError());
  if (!SetupComm(port, 16384, 512) || !ApplyLineSettings(text)) return Fail(GetLastError());
  // MAXDWORD with two zero totals makes a read return at once with whatever is queued, even
  // nothing. The zero write values mean writes have no time-out.
  COMMTIMEOUTS timeouts = {MAXDWORD, 0, 0, 0, 0};
  if (!SetCommTimeouts(port, &timeouts)) return Fail(GetLastError());
  if (ctsCheck) {
    bool cts = false;
    if (!CtsOn(&cts)) return Fail(GetLastError());
    if (!cts) return Fail(SL_ERR_NOT_READY);
  }
  if (!gWin9x) {
    // The line event only matters while CTS is checked: a port without
    // modem lines (a pseudo terminal) refuses the wait, and is still
    // usable with the check off.
    bool watching = SetCommMask(port, EV_CTS) && StartLineWait();
    if (!watching && ctsCheck) return Fail(GetLastError());
  }
  State = PRT_OPEN;
  return 1;
}

int TChannel::Close(int) {
  LastError = 0;
  if (!IsOpen()) return 1;
  // Ends the pending line-event wait before the handle goes.
  SetCommMask(port, 0);
  if (breakOn) ClearCommBreak(port);
  breakOn = false;
  lineWaiting = false;
  // The channel is marked closed before CloseHandle runs, so even a failure there leaves no stale
  // handle in port.
  HANDLE closing = port;
  port = INVALID_HANDLE_VALUE;
  State = PRT_CLOSED;
  if (!CloseHandle(closing)) {
    LastError = (int)GetLastError();
    return 0;
  }
  return 1;
}

// Doesn't block. On NT systems CTS is queried only after the armed wait has signalled a change;
// until then the line counts as present.
bool TChannel::LinePresent() {
  if (!ctsCheck) return true;
  bool cts = false;
  if (gWin9x) return CtsOn(&cts) && cts;
  if (!lineWaiting || WaitForSingleObject(lineOv.hEvent, 0) != WAIT_OBJECT_0) return true;
  DWORD ignored = 0;
  GetOverlappedResult(port, &lineOv, &ignored, FALSE);
  lineWaiting = false;
  // The event only says that CTS changed, so its present state decides: a short drop that has
  // already recovered is accepted.
  if (!CtsOn(&cts) || !cts) return false;
  // Each wait reports one change, so it must be armed again.
  StartLineWait();
  return true;
}

bool TChannel::Transfer(bool write, void* data, DWORD length, DWORD* done) {
  *done = 0;
  if (gWin9x)
    return write ? WriteFile(port, data, length, done, 0) != 0 : ReadFile(port, data, length, done, 0) != 0;
  OVERLAPPED& ov = write ? writeOv : readOv;
  HANDLE event = ov.hEvent;
  memset(&ov, 0, sizeof ov);
  ov.hEvent = event;
  ResetEvent(event);
  BOOL ok = write ? WriteFile(port, data, length, done, &ov) : ReadFile(port, data, length, done, &ov);
  if (ok) return GetOverlappedResult(port, &ov, done, FALSE) != 0 || *done > 0;
  if (GetLastError() != ERROR_IO_PENDING) return false;
  // A read gets 10 seconds; a write waits without limit, since XOFF from the other side can hold
  // it for any time.
  if (WaitForSingleObject(event, write ? INFINITE : kTransferWait) != WAIT_OBJECT_0) {
    CancelIo(port);
    // Waits until the cancelled request has really ended. Returning earlier would let the system
    // write to ov and the caller's buffer afterwards.
    GetOverlappedResult(port, &ov, done, TRUE);
    // Set last, because the calls above change the error that Read picks up.
    SetLastError(SL_ERR_READ_FAULT);
    return false;
  }
  return GetOverlappedResult(port, &ov, done, FALSE) != 0;
}

// Returns 0 for no data, a failed transfer and a lost line alike; LastError or the posted event
// tells them apart.
int TChannel::Read(void* buffer, int length) {
  if (!IsOpen() || !buffer || length <= 0) return 0;
  if (!LinePresent()) {
    PostEvent(PE_PORT_CLOSED);
    return 0;
  }
  DWORD got = 0;
  if (!Transfer(false, buffer, (DWORD)length, &got)) {
    LastError = (int)GetLastError();
    return 0;
  }
  if (!got) return 0;
  BYTE* bytes = static_cast<BYTE*>(buffer);
  rawLog.Append(bytes, (int)got);
  if (binary) return (int)got;
  DWORD kept = 0;
  // Compacts in place, which works because kept never passes i. Bytes 41 00 42 become 41 42 with a
  // count of 2, or 41 20 42 with a count of 3 when NUL is replaced by a space. Unreplaced NULs
  // alone give 0.
  for (DWORD i = 0; i < got; ++i) {
    if (bytes[i] != 0)
      bytes[kept++] = bytes[i];
    else if (replaceNul)
      bytes[kept++] = nulChar;
  }
  return (int)kept;
}

int TChannel::Write(const void* data, int length) {
  if (!IsOpen()) return 0;
  if (length <= 0) return 1;
  DWORD written = 0;
  if (!Transfer(true, const_cast<void*>(data), (DWORD)length, &written)) {
    LastError = (int)GetLastError();
    return 0;
  }
  if (written < (DWORD)length) {
    LastError = SL_ERR_WRITE_FAULT;
    return 0;
  }
  return 1;
}

// Produces text such as "COM1:4800,e,7,1". Longer text is cut to fit: a 13-byte buffer gets
// "COM1:4800,e,".
int TChannel::ConfigInfo(char* text, int length) {
  if (!text || length < 13) return 0;
  char letter = parity == ODDPARITY ? 'o' : parity == EVENPARITY ? 'e' : 'n';
  snprintf(text, (size_t)length, "COM%d:%ld,%c,%d,%c", portIndex + 1, (long)baudRate, letter, dataBits,
           stopBits == TWOSTOPBITS ? '2' : '1');
  return 1;
}

// Binary and break return the state after the call, and other values only query it. Binary set
// while closed takes effect at Open, through ApplyLineSettings.
int TChannel::Mode(int mode, int value) {
  switch (mode) {
    case PROTOCOL_MODE_BINARY:
      if (value == 1) {
        if (IsOpen()) SetSoftwareFlow(false);
        binary = true;
        return 1;
      }
      if (value == 0) {
        binary = false;
        if (IsOpen()) SetSoftwareFlow(true);
        return 0;
      }
      return binary ? 1 : 0;
    case PROTOCOL_MODE_BREAK:
      if (!IsOpen()) return 0;
      if (value == 1 && !breakOn) {
        if (SetCommBreak(port)) breakOn = true;
      } else if (value == 0 && breakOn) {
        ClearCommBreak(port);
        breakOn = false;
      }
      return breakOn ? 1 : 0;
    case PROTOCOL_MODE_RAW_LOG:
      if (value == 0) return rawLog.Close();
      if (value == 1) return rawLog.Open(CallerValue);
      if (value == PROTOCOL_MODE_QUERY) return rawLog.IsOpen() ? 1 : 0;
      return 0;
    default:
      return 0;
  }
}

// Reading the error clears it, so a second call reports severity 4 and no text.
int TChannel::Error(int* severity, char* text, int length) {
  int code = LastError;
  LastError = 0;
  if (text && length > 0) *text = 0;
  if (!code) {
    if (severity) *severity = 4;
    return 0;
  }
  if (severity) *severity = 2;
  // The message takes 24 bytes with its terminator. Smaller buffers get the system's text for the
  // same code, cut to fit.
  if (code == SL_ERR_NO_PORT && length > 24) {
    CopyText(text, length, "COM port does not exist");
    return code;
  }
  char message[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, 0, (DWORD)code,
                           MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), message, sizeof message, 0);
  while (n && (message[n - 1] == '\n' || message[n - 1] == '\r')) message[--n] = 0;
  CopyText(text, length, n ? message : "");
  return code;
}

}  // namespace seriline
