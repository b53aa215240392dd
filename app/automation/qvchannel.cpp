// The channel object: a client's view of one channel window, its read
// buffer and its events.
#include <stdio.h>
#include <string.h>

#include <new>

#include "document.h"
#include "filetypes.h"
#include "install.h"
#include "sendkinds.h"
#include "tabline.h"
#include "iowin.h"
#include "docref.h"
#include "qvobjects.h"
#include "target.h"
#include "traffic.h"
#include "transmitdriver.h"

namespace {

// Gives an automation client its view of one channel window. AttachTo ties the object to a window
// and Detach cuts it loose; after that, calls that need the window answer STG_E_INVALIDHANDLE.
// Received data is announced to Room, stored by Append after filtering, and taken out by Read.
// Events go out through Deliver, which also keeps the busy bits and drops a client that has
// disconnected. The lock and the hide requests are counted in the window as well as here, so the
// destructor and DropClient have to give them back.
int DaysOf(int month, int year) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  // Century years are leap years when 400 divides them: February has 29 days in 2000 but 28 in
  // 1900.
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return kDays[month - 1];
}

// Packs both halves into one 64-bit number so that two times can be compared with <. A date that
// cannot be converted gives 0.
unsigned long long FileTimeOf(const SYSTEMTIME& time) {
  FILETIME file;
  if (!SystemTimeToFileTime(&time, &file)) return 0;
  return ((unsigned long long)file.dwHighDateTime << 32) | file.dwLowDateTime;
}

// The traffic setup's switches by their bit of the traffic word; the
// "WaitConnect" value has a bit of its own.
struct TrafficBit {
  int bit;
  int TTrafficSetup::*field;
};
// GetTrafficSettings and SetTrafficSettings both walk this table, so a switch reads back under the
// bit it was set with. Bit 0x800 is missing because it stands for a number, not a switch.
const TrafficBit kTrafficBits[] = {
    {0x1, &TTrafficSetup::PauseError},       {0x2, &TTrafficSetup::PauseScript},
    {0x4, &TTrafficSetup::PauseSemiCol},     {0x8, &TTrafficSetup::PauseStep},
    {0x10, &TTrafficSetup::AutoConfirm},     {0x20, &TTrafficSetup::AutoRetry},
    {0x40, &TTrafficSetup::Comments},        {0x80, &TTrafficSetup::AutoRelease},
    {0x100, &TTrafficSetup::AutoEndSubMode}, {0x200, &TTrafficSetup::AutoReconnect},
    {0x400, &TTrafficSetup::AutoEnterSubMode}, {0x1000, &TTrafficSetup::BeepError},
    {0x2000, &TTrafficSetup::BeepReady},     {0x4000, &TTrafficSetup::BeepBrkPt},
    {0x8000, &TTrafficSetup::NoScript},      {0x10000, &TTrafficSetup::NoScriptVars},
};
const int kWaitConnectBit = 0x800;

}  // namespace

// Answers -1 when the low bit of the XModem state is not set, 0 when the name is empty or too long
// or the transfer does not start, and 1 when it does. XModem turns these into its result codes.
int StartClientXModem(TIOWin* win, const char* name, int send) {
  if (!(win->Engine().xmodem.GetXModemState() & 1)) return -1;
  char path[MAX_PATH];
  // GetFullPathNameA returns the size it needs when the path does not fit, so a length of sizeof
  // path or more means failure.
  DWORD length = GetFullPathNameA(name, sizeof path, path, nullptr);
  if (!*name || !length || length >= sizeof path) return 0;
  return win->ScriptUi().StartXModem(path, send, 0) ? 1 : 0;
}

int LoadClientTemplate(TIOWin* win, const char* name) {
  std::string path = TQvServer::Current().Frame().CompletePath(QV_FT_CHANNEL, name);
  return !path.empty() && win->ChannelTraffic().LoadTemplate(path.c_str());
}

// The checks of a scheduled transmission's start and repetition; 0 with
// the unit set when they hold.
HRESULT CheckSchedule(int year, int month, int day, int hour, int min, int repeat, int* period, const char* every,
                      int* unit, SYSTEMTIME* start) {
  if (year < 0 || month < 1 || day < 1 || hour < 0 || hour > 23 || min < 0 || min > 59) return E_INVALIDARG;
  // Two-digit years turn at 50: 50 becomes 2050 and 51 becomes 1951. Years from 100 to 1899 are
  // refused.
  if (year < 100)
    year += year > 50 ? 1900 : 2000;
  else if (year < 1900)
    return E_INVALIDARG;
  if (year > 9999 || day > DaysOf(month, year)) return E_INVALIDARG;
  memset(start, 0, sizeof *start);
  start->wYear = (WORD)year;
  start->wMonth = (WORD)month;
  start->wDay = (WORD)day;
  start->wHour = (WORD)hour;
  start->wMinute = (WORD)min;
  SYSTEMTIME now;
  GetLocalTime(&now);
  // Seconds are cleared so that the current minute is still a valid start: at 10:15:40 a start of
  // 10:15 passes and 10:14 is refused.
  now.wSecond = 0;
  now.wMilliseconds = 0;
  if (FileTimeOf(*start) < FileTimeOf(now)) return E_INVALIDARG;
  if (repeat < 1 || repeat > 999) return E_INVALIDARG;
  static const char* const kUnits[] = {"immediately", "minute", "hour", "day", "week", "month", "year"};
  *unit = 0;
  if (every && *every) {
    *unit = -1;
    // The index in kUnits is the unit, found without regard to case: "Day" gives 3. A null or
    // empty text leaves 0; an unknown word leaves -1 and is refused.
    for (int i = 0; i < 7; ++i)
      if (!lstrcmpiA(every, kUnits[i])) *unit = i;
    if (*unit < 0) return E_INVALIDARG;
  }
  // The period matters when something repeats at a real unit. With repeat 5 and "hour" it must be
  // 1 to 999; with repeat 1, or with unit 0, whatever the client passed is replaced by 1.
  if (repeat > 1 && *unit != 0) {
    if (*period < 1 || *period > 999) return E_INVALIDARG;
  } else {
    *period = 1;
  }
  return S_OK;
}

TQvChannel::TQvChannel(TQvServer& server) : TDispatchObject<IQvChannel>(IID_IQvChannel), server(server) {}

// After Detach win and owner are null, so the window and its table are no longer touched here.
TQvChannel::~TQvChannel() {
  // Out of the table first: the unlock below tells the channel's objects.
  if (owner) owner->Remove(this);
  ReleaseSink(sink);
  SetLock(0);
  if (win) {
    for (; hideRequests > 0; --hideRequests) win->Engine().send.HideReceivedData(0);
    if (closeOnRelease) win->PostCloseQuietly();
  }
  delete[] buffer;
  server.RefreshStatus(1);
}

// win must be set before SetLock, which passes the lock on when there is a window. With LockAlways
// the client holds the lock from the start without asking.
void TQvChannel::AttachTo(TChannelAutomation& table, const std::string& name) {
  owner = &table;
  win = table.Window();
  number = win ? win->Number() : 0;
  clientName = name;
  if (table.LockingMode() == ChannelDdeSettings::LockAlways) SetLock(1);
  server.RefreshStatus(1);
}

// The closing event goes out while sink and window are still set. The object itself lives on until
// the client releases it.
void TQvChannel::Detach() {
  Deliver(13, QV_EV_INIT, "Channel window has closed");
  ReleaseSink(sink);
  eventMask = 0;
  // The window's counts go with the window; this object forgets them.
  lock = 0;
  hideRequests = 0;
  win = nullptr;
  owner = nullptr;
  number = 0;
}

int TQvChannel::Detached() const { return !win || !AutomationMainWindow(); }

// Needs an open port and a link to talk through. The channel's own driver counts once it is
// loaded; a link put in its place counts without that test.
int TQvChannel::Connected() const {
  if (!win || !(win->StateFlags() & CHS_PORT_OPEN) || win->GetPortState() == PORT_CLOSED) return 0;
  // The traffic's link: the channel's own target driver, or one put in its
  // place.
  TTargetLink* link = win->Engine().Parts().link;
  return link && (link != &win->Link() || win->Link().IsLoaded());
}

// Events switch bits on and off. Event 81 clears 0x10 together with 0x8: after 80 and 82 have made
// 0x18, 81 brings both back to 0 without an 83.
void TQvChannel::UpdateBusy(int event) {
  switch (event) {
    case 121: busy |= 0x2; break;
    case 120: busy &= ~0x2; break;
    case 80: busy |= 0x8; break;
    case 81: busy &= ~(0x8 | 0x10); break;
    case 82: busy |= 0x10; break;
    case 83: busy &= ~0x10; break;
    case 30: busy |= 0x40; break;
    case 31: case 32: busy &= ~0x40; break;
    case 40: busy |= 0x80; break;
    case 41: case 42: busy &= ~0x80; break;
  }
}

// Answers 0 when the sink returns a code whose low 16 bits are not zero: S_OK gives 1, S_FALSE
// gives 0. With no sink, an event outside the mask or a lost client the answer is 1.
int TQvChannel::Deliver(int event, int mask, const char* text) {
  int answer = 1;
  // The client may release its last reference during the call; this one keeps the object alive
  // until the busy bits are updated.
  AddRef();
  if (sink && (eventMask & mask)) {
    HRESULT result = CallSink(sink, event, text);
    if (IsDisconnected(result))
      DropClient();
    else
      answer = (result & 0xFFFF) == 0 ? 1 : 0;
  }
  // Runs whether or not a sink wanted the event, so GetBusyStatus works without one. It follows
  // the call, so a client asking from within its handler still sees the bits from before this
  // event.
  UpdateBusy(event);
  Release();
  return answer;
}

void TQvChannel::DropClient() {
  // Its lock, hide requests and hold flag would keep the channel until COM
  // notices the client has gone: they go now.
  ReleaseSink(sink);
  eventMask = 0;
  SetLock(0);
  if (win)
    for (; hideRequests > 0; --hideRequests) win->Engine().send.HideReceivedData(0);
  filter &= ~FilterHold;
  server.RefreshStatus(1);
}

// LockClient is called on a real change alone, so repeated requests do not count this object twice
// in the window.
void TQvChannel::SetLock(int on) {
  on = on ? 1 : 0;
  if (lock == on) return;
  lock = on;
  if (win) win->LockClient(on);
}

// In LockOnRequest mode neither line applies: the object keeps the lock state it has until
// LockChannel changes it.
void TQvChannel::FollowLockingMode(int mode) {
  if (mode == ChannelDdeSettings::LockNever) SetLock(0);
  if (mode == ChannelDdeSettings::LockAlways) SetLock(1);
  server.RefreshStatus(0);
}

// Answers whether n more bytes may come. With bufferSize 1024 and fill 1000, 24 bytes fit and 25
// do not. When they do not fit the answer is 0 with FilterHold; without it the answer is 1 and
// Append drops the block.
int TQvChannel::Room(int n) {
  if (!buffer || fill + n <= bufferSize) return 1;
  if (!overflowReported) {
    overflowReported = 1;
    Deliver(112, QV_EV_DATA, "Read buffer overflow");
  }
  // Tested again because the client may have read or replaced the buffer while handling the event.
  if (!buffer || fill + n <= bufferSize) return 1;
  return (filter & FilterHold) ? 0 : 1;
}

// Takes a block or drops it as a whole: one from the other stream, or one too big for the space
// left, is not stored even in part.
void TQvChannel::Append(const char* data, int n, int from) {
  if (!buffer || from != stream || fill + n > bufferSize) return;
  const int before = fill;
  for (int i = 0; i < n; ++i) {
    BYTE byte = (BYTE)data[i];
    if (!keep[byte]) continue;
    // keep was tested on the byte as received, before this change. With FilterLf and FilterCrToLf
    // together, CR LF therefore ends up as one LF: the CR is changed and the received LF is
    // removed.
    if (byte == 13 && (filter & FilterCrToLf)) byte = 10;
    buffer[fill++] = byte;
  }
  overflowReported = 0;
  if (fill == before) return;
  // One event until the client calls Read, which clears the mark, so a run of small blocks does
  // not flood it.
  if (!newDataReported) {
    newDataReported = 1;
    Deliver(110, QV_EV_DATA, "New data available");
  }
  const int half = bufferSize / 2;
  // The client may have read or removed the buffer during event 110, so buffer and fill are looked
  // at afresh.
  if (buffer && fill > half && before < half) Deliver(111, QV_EV_DATA, "Read buffer half full");
}

// ---------------------------------------------------------------- methods

HRESULT TQvChannel::GetInfo(int* outNumber, BSTR* name, BSTR* file, BSTR* config) {
  if (!outNumber || !name || !file || !config) return E_POINTER;
  *outNumber = 0;
  *name = *file = *config = nullptr;
  if (Detached()) return STG_E_INVALIDHANDLE;
  *outNumber = number;
  char title[512] = "";
  win->GetChannelName(title);
  *name = NewBstr(title);
  std::string path = win->ChannelFile();
  *file = NewBstr(path.empty() ? "File name unknown" : path.c_str());
  char info[1024] = "";
  if (win->StateFlags() & CHS_PORT_OPEN) win->Comm().GetConfigInfo(info, sizeof info);
  *config = NewBstr(info);
  return S_OK;
}

// Marks the wish and leaves the window open: the destructor closes it once the client has released
// the object. If the window goes first, nothing is left to close.
HRESULT TQvChannel::Close() {
  if (Detached()) return STG_E_INVALIDHANDLE;
  closeOnRelease = 1;
  return S_OK;
}

HRESULT TQvChannel::ShowChannel(int how) {
  if (Detached()) return STG_E_INVALIDHANDLE;
  if (how == -1) {
    if (IsIconic(win->Handle())) ShowWindow(win->Handle(), SW_RESTORE);
    win->ActivateSelf();
  } else {
    ShowWindow(win->Handle(), how);
  }
  return S_OK;
}

HRESULT TQvChannel::Activate() { return ShowChannel(-1); }
HRESULT TQvChannel::Minimize() { return ShowChannel(SW_MINIMIZE); }
HRESULT TQvChannel::Maximize() { return ShowChannel(SW_SHOWMAXIMIZED); }
HRESULT TQvChannel::Restore() { return ShowChannel(SW_RESTORE); }

HRESULT TQvChannel::SetProperty(BSTR property, BSTR value) {
  if (!property || !value) return E_POINTER;
  if (Detached()) return STG_E_INVALIDHANDLE;
  std::string keyAndValue = AnsiOf(property) + "=" + AnsiOf(value);
  return win->SetPropertyByName(keyAndValue.c_str(), nullptr) ? S_OK : CO_E_ERRORINAPP;
}

// A port that does not open gives S_FALSE, a success code to COM, with the diagnosis in result, so
// clients have to compare with S_OK. An empty configuration is passed on as null.
HRESULT TQvChannel::PortOpen(BSTR config, BSTR* result) {
  if (result) *result = nullptr;
  if (Detached()) return STG_E_INVALIDHANDLE;
  std::string address = AnsiOf(config);
  if (win->Ports().OpenPort(address.empty() ? nullptr : address.c_str(), 0)) return S_OK;
  char text[1024] = "";
  win->Ports().Diagnose(text);
  if (result) *result = NewBstr(text);
  return S_FALSE;
}

HRESULT TQvChannel::PortClose() {
  if (Detached()) return STG_E_INVALIDHANDLE;
  return win->Ports().ClosePort(0) ? S_OK : CO_E_ERRORINAPP;
}

HRESULT TQvChannel::GetPortStatus(int* status) {
  if (!status) return E_POINTER;
  *status = 0;
  if (Detached()) return STG_E_INVALIDHANDLE;
  switch (win->GetPortState()) {
    case PORT_SETUP:
    case PORT_RELEASED:
    case PORT_CONNECTING: *status = 1; break;
    case PORT_CONNECTED: *status = 2; break;
    case PORT_XMODEM: *status = 3; break;
    case PORT_BREAKING: *status = 4; break;
  }
  return S_OK;
}

HRESULT TQvChannel::GetBusyStatus(int* status) {
  if (!status) return E_POINTER;
  *status = 0;
  if (Detached()) return STG_E_INVALIDHANDLE;
  *status = busy;
  return S_OK;
}

// Bytes not yet read are lost, even when the size stays the same. Size 0 removes the buffer. A
// size out of range is refused before the old buffer is touched.
HRESULT TQvChannel::SetReadBuffer(int size, int given) {
  if (Detached()) return STG_E_INVALIDHANDLE;
  if (size != 0 && (size < MinBuffer || size > MaxBuffer)) return E_INVALIDARG;
  delete[] buffer;
  buffer = size ? new (std::nothrow) BYTE[size] : nullptr;
  if (size && !buffer) {
    // The old buffer is already gone, so the object stays without one; Room then answers 1 and
    // Append ignores the data.
    bufferSize = 0;
    return E_OUTOFMEMORY;
  }
  bufferSize = size;
  fill = 0;
  filter = given;
  overflowReported = newDataReported = 0;
  if (size) {
    memset(keep, 1, sizeof keep);
    if (filter & FilterNul) keep[0] = 0;
    if (filter & FilterCr) keep[13] = 0;
    if (filter & FilterLf) keep[10] = 0;
    // NUL, CR and LF have flags of their own, so the range starts at 1 and skips 10 and 13.
    if (filter & FilterControls)
      for (int byte = 1; byte < 32; ++byte)
        if (byte != 10 && byte != 13) keep[byte] = 0;
    stream = (filter & FilterTranslated) ? 1 : 0;
  }
  server.RefreshStatus(0);
  return S_OK;
}

// A negative maxsize asks for the count and takes nothing; 0 takes all. With 10 bytes waiting, 4
// returns 4 and leaves 6, and 20 returns 10. avail is then the number returned, not what remains.
HRESULT TQvChannel::Read(int maxsize, SAFEARRAY** data, int* avail) {
  if (!avail || !data) return E_POINTER;
  *avail = 0;
  // An array passed in is not used; it is freed as the callee of an
  // in-out argument must.
  if (*data) SafeArrayDestroy(*data);
  *data = nullptr;
  if (Detached()) return STG_E_INVALIDHANDLE;
  if (!Connected()) return CO_E_ERRORINAPP;
  newDataReported = 0;
  if (!buffer || !fill) return S_OK;
  if (maxsize < 0) {
    *avail = fill;
    return S_OK;
  }
  int n = maxsize != 0 && maxsize <= fill ? maxsize : fill;
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, (ULONG)n);
  if (!array) return E_OUTOFMEMORY;
  BYTE* bytes = nullptr;
  if (FAILED(SafeArrayAccessData(array, (void**)&bytes))) {
    SafeArrayDestroy(array);
    return E_OUTOFMEMORY;
  }
  memcpy(bytes, buffer, (size_t)n);
  SafeArrayUnaccessData(array);
  memmove(buffer, buffer + n, (size_t)(fill - n));
  fill -= n;
  *data = array;
  *avail = n;
  return S_OK;
}

HRESULT TQvChannel::Write(SAFEARRAY* data) {
  if (!data) return E_POINTER;
  if (Detached()) return STG_E_INVALIDHANDLE;
  if (!Connected()) return CO_E_ERRORINAPP;
  BYTE* bytes = nullptr;
  if (FAILED(SafeArrayAccessData(data, (void**)&bytes))) return E_INVALIDARG;
  ULONG n = data->cDims ? data->rgsabound[data->cDims - 1].cElements : 0;
  TTargetLink* link = win->Engine().Parts().link;
  if (link && n) link->Write((const char*)bytes, (int)n);
  SafeArrayUnaccessData(data);
  return S_OK;
}

// inPrintout marks the span in which the client may ask for the printout. Another printout can
// arrive while the client handles the first, so the outer values are saved and put back.
void TQvChannel::DeliverPrintout(int flags, int faultCode) {
  // The fields are written after Deliver returns, so the object must outlive a client that
  // releases it in its handler.
  AddRef();
  const int outer = inPrintout, outerFlags = printoutFlags, outerFault = printoutFault;
  printoutFlags = flags;
  printoutFault = faultCode;
  inPrintout = 1;
  Deliver(100, QV_EV_PRINTOUT, "Printout received");
  inPrintout = outer;
  printoutFlags = outer ? outerFlags : 0;
  printoutFault = outer ? outerFault : 0;
  Release();
}

HRESULT TQvChannel::PrintoutLines(int* flags, int* faultcode, BSTR* cmd, std::vector<std::string>& lines) {
  *flags = *faultcode = 0;
  *cmd = nullptr;
  if (Detached()) return STG_E_INVALIDHANDLE;
  if (!inPrintout) return QV_E_NOT_IN_EVENT;
  TDocRef printout(win->GetOutputDocument());
  if (TDocument* document = printout.Document()) {
    const int count = document->GetLineCount();
    HCURSOR before = count > 1000 ? SetCursor(LoadCursor(nullptr, IDC_WAIT)) : nullptr;
    char line[TTabLine::Size + 1];
    int first = -1, last = -1;
    for (int n = 0; n < count; ++n) {
      line[0] = 0;
      document->GetLineText(n, line);
      lines.push_back(line);
      // Blank lines at both ends are cut, those in between stay. For "", "A", " ", "B", "" first
      // is 1 and last is 3, so three lines remain. If all are blank, first stays -1 and the list
      // is emptied.
      if (strspn(line, " \t") == strlen(line)) continue;
      if (first < 0) first = n;
      last = n;
    }
    // The lines are copied: the worker may go on while the answer is made.
    ReleaseDocRef(printout);
    if (first < 0)
      lines.clear();
    else
      lines = std::vector<std::string>(lines.begin() + first, lines.begin() + last + 1);
    if (count > 1000) SetCursor(before);
  }
  *flags = printoutFlags & 0xFFFF;
  *faultcode = printoutFault;
  // A spontaneous printout answers no command.
  *cmd = NewBstr((printoutFlags & 0x7) ? "" : win->lastCommand.c_str());
  return *cmd ? S_OK : E_OUTOFMEMORY;
}

HRESULT TQvChannel::GetPrintoutArray(int* flags, int* faultcode, BSTR* cmd, SAFEARRAY** printout) {
  if (!flags || !faultcode || !cmd || !printout) return E_POINTER;
  *printout = nullptr;
  std::vector<std::string> lines;
  HRESULT result = PrintoutLines(flags, faultcode, cmd, lines);
  if (result != S_OK) return result;
  SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, (ULONG)lines.size());
  if (!array) return E_OUTOFMEMORY;
  for (LONG i = 0; i < (LONG)lines.size(); ++i) {
    BSTR text = NewBstr(lines[(size_t)i].c_str());
    SafeArrayPutElement(array, &i, text);
    SysFreeString(text);
  }
  *printout = array;
  return S_OK;
}

HRESULT TQvChannel::GetPrintoutBuffer(int* flags, int* faultcode, BSTR* cmd, BSTR* printout) {
  if (!flags || !faultcode || !cmd || !printout) return E_POINTER;
  *printout = nullptr;
  std::vector<std::string> lines;
  HRESULT result = PrintoutLines(flags, faultcode, cmd, lines);
  if (result != S_OK) return result;
  // Builds zero-terminated lines closed by one more zero: "A" and "B" give A, 0, B, 0, 0. With no
  // lines it is a single zero.
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += '\0';
  }
  text += '\0';
  *printout = NewBstrOf(text);
  return *printout ? S_OK : E_OUTOFMEMORY;
}

// The object counts its own requests so that it can undo them when the client goes, and so that a
// client cannot cancel a hide it did not ask for.
HRESULT TQvChannel::HideReceivedData(VARIANT_BOOL hide) {
  if (Detached()) return STG_E_INVALIDHANDLE;
  if (hide) {
    ++hideRequests;
    win->Engine().send.HideReceivedData(1);
  } else {
    if (hideRequests <= 0) return QV_E_WIN32_13;
    --hideRequests;
    win->Engine().send.HideReceivedData(0);
  }
  server.RefreshStatus(0);
  return S_OK;
}

HRESULT TQvChannel::LockChannel(VARIANT_BOOL wanted) {
  if (Detached()) return STG_E_INVALIDHANDLE;
  // In the other modes the setting decides about the lock, not the client.
  if (!owner || owner->LockingMode() != ChannelDdeSettings::LockOnRequest) return CO_E_ERRORINAPP;
  SetLock((wanted & 0xFFFF) != 0);
  server.RefreshStatus(0);
  return S_OK;
}

HRESULT TQvChannel::TerminalConnect(BSTR username, BSTR password) {
  if (Detached()) return STG_E_INVALIDHANDLE;
  if (!Connected()) return CO_E_ERRORINAPP;
  std::string user = AnsiOf(username), word = AnsiOf(password);
  win->Link().Connect(username ? user.c_str() : nullptr, password ? word.c_str() : nullptr, 1);
  return S_OK;
}

HRESULT TQvChannel::TerminalReconnect() {
  if (Detached()) return STG_E_INVALIDHANDLE;
  if (!Connected()) return CO_E_ERRORINAPP;
  win->Engine().send.ConnectTerminal(1, 0);
  return S_OK;
}

HRESULT TQvChannel::TerminalRelease() {
  if (Detached()) return STG_E_INVALIDHANDLE;
  if (!Connected()) return CO_E_ERRORINAPP;
  win->Engine().send.ReleaseTerminal(1);
  return S_OK;
}

HRESULT TQvChannel::TerminalBreak() {
  if (Detached()) return STG_E_INVALIDHANDLE;
  if (!Connected()) return CO_E_ERRORINAPP;
  win->Engine().send.BreakTerminal();
  return S_OK;
}

HRESULT TQvChannel::GetTrafficSettings(int* waitconnect, int* traffic) {
  if (!waitconnect || !traffic) return E_POINTER;
  *waitconnect = *traffic = 0;
  if (Detached()) return STG_E_INVALIDHANDLE;
  const TTrafficSetup* setup = win->ChannelTraffic().GetTrafficSetup();
  if (!setup) return CO_E_ERRORINAPP;
  for (const TrafficBit& row : kTrafficBits)
    if (setup->*row.field) *traffic |= row.bit;
  *waitconnect = setup->WaitReconnect;
  return S_OK;
}

// mask picks what to change and traffic gives the new values. With mask 0x3 and traffic 0x1,
// PauseError goes on, PauseScript goes off and the rest stay as they were.
HRESULT TQvChannel::SetTrafficSettings(int mask, int waitconnect, int traffic) {
  if (Detached()) return STG_E_INVALIDHANDLE;
  if (!mask) return S_OK;
  TChannelTraffic& channelTraffic = win->ChannelTraffic();
  const TTrafficSetup* setup = channelTraffic.GetTrafficSetup();
  if (!setup) return CO_E_ERRORINAPP;
  // Changes are made in a copy, so a waitconnect out of range returns before the setup in use or
  // the saved one is altered.
  TTrafficSetup copy;
  copy.CopyFrom(*setup);
  for (const TrafficBit& row : kTrafficBits)
    if (mask & row.bit) copy.*row.field = (traffic & row.bit) ? 1 : 0;
  if (mask & kWaitConnectBit) {
    if (waitconnect < 0 || waitconnect > TTrafficSetup::MaxWaitReconnect) return E_INVALIDARG;
    copy.WaitReconnect = waitconnect;
  }
  // Saved under its owner: the channel, or the common setup every channel
  // on it then reads.
  const int common = channelTraffic.UsesCommonTraffic();
  copy.Save(channelTraffic.GetSetupOwner(common));
  channelTraffic.SetTrafficSetup(common, &copy);
  return S_OK;
}

HRESULT TQvChannel::SendCommand(BSTR command, VARIANT_BOOL autoconnect) {
  if (!command) return E_POINTER;
  if (Detached()) return STG_E_INVALIDHANDLE;
  if (!Connected()) return CO_E_ERRORINAPP;
  const int connect = (autoconnect & 0xFFFF) != 0;
  // Connected asks for an open port and a link, which is less than PORT_CONNECTED. Without
  // autoconnect the command is refused until that state is reached.
  if (!connect && win->GetPortState() != PORT_CONNECTED) return CO_E_ERRORINAPP;
  std::string text = AnsiOf(command);
  return win->Engine().send.SendCommand(text.c_str(), SendKindDde, 1, connect) ? S_OK : CO_E_ERRORINAPP;
}

HRESULT TQvChannel::Transmit(BSTR file, int line) {
  if (!file) return E_POINTER;
  if (Detached()) return STG_E_INVALIDHANDLE;
  if (line <= 0) return E_INVALIDARG;
  if (!Connected()) return CO_E_ERRORINAPP;
  std::string path = server.Frame().CompletePath(QV_FT_TRANSMIT, AnsiOf(file).c_str());
  return win->Engine().transmit.TransmitFile(path.c_str(), line) ? S_OK : CO_E_ERRORINAPP;
}

// The channel need not be connected now, because the transmission runs later; the scheduler gets
// the channel's number, not this object.
HRESULT TQvChannel::ScheduleTransmit(BSTR file, int year, int month, int day, int hour, int min, int repeat,
                                     int period, BSTR every) {
  if (!file) return E_POINTER;
  if (Detached()) return STG_E_INVALIDHANDLE;
  SYSTEMTIME start;
  int unit = 0;
  std::string unitText = AnsiOf(every);
  // period goes in by address because CheckSchedule sets it to 1 where it has no meaning. A null
  // every stays null and gives unit 0.
  HRESULT checked = CheckSchedule(year, month, day, hour, min, repeat, &period, every ? unitText.c_str() : nullptr,
                                  &unit, &start);
  if (FAILED(checked)) return checked;
  std::string path = server.Frame().CompletePath(QV_FT_TRANSMIT, AnsiOf(file).c_str());
  return server.Scheduler().AddScheduledTransmission(path.c_str(), number, start, repeat, period, unit)
             ? S_OK
             : CO_E_ERRORINAPP;
}

HRESULT TQvChannel::XModem(BSTR file, int send) {
  if (!file) return E_POINTER;
  if (Detached()) return STG_E_INVALIDHANDLE;
  if (!Connected()) return CO_E_ERRORINAPP;
  switch (StartClientXModem(win, AnsiOf(file).c_str(), send)) {
    case -1: return E_FAIL;
    case 0: return CO_E_ERRORINAPP;
  }
  return S_OK;
}

HRESULT TQvChannel::XModemSend(BSTR file) { return XModem(file, 1); }
HRESULT TQvChannel::XModemReceive(BSTR file) { return XModem(file, 0); }

HRESULT TQvChannel::OutputLog(int action, BSTR file) {
  if (Detached()) return STG_E_INVALIDHANDLE;
  if (action == 0) return win->SetOutputLog(0) ? S_OK : CO_E_ERRORINAPP;
  if (action != 1 && action != 2) return E_INVALIDARG;
  if (!file) return E_POINTER;
  std::string path = server.Frame().CompletePath(QV_FT_LOG, AnsiOf(file).c_str());
  return win->SetOutputLog(action, path.c_str()) ? S_OK : CO_E_ERRORINAPP;
}

HRESULT TQvChannel::Template(BSTR file) {
  if (!file) return E_POINTER;
  if (Detached()) return STG_E_INVALIDHANDLE;
  return LoadClientTemplate(win, AnsiOf(file).c_str()) ? S_OK : CO_E_ERRORINAPP;
}

HRESULT TQvChannel::FindDoc(BSTR book, BSTR keyword, int faultcode, BSTR category) {
  if (!keyword) return E_POINTER;
  if (Detached()) return STG_E_INVALIDHANDLE;
  const int index = DocumentCategory(AnsiOf(category));
  if (index < 0) return E_INVALIDARG;
  std::string bookText = AnsiOf(book), word = AnsiOf(keyword);
  char fault[32] = "";
  // The fault code is searched for as text: 12 becomes "FAULT CODE 12". With 0 the search gets
  // null instead.
  if (faultcode) wsprintfA(fault, "FAULT CODE %d", faultcode);
  return server.Documents().FindDocument(number, bookText.empty() ? nullptr : bookText.c_str(), word.c_str(),
                                         faultcode ? fault : nullptr, index)
             ? S_OK
             : QV_E_WIN32_13;
}

HRESULT TQvChannel::Advise(IUnknown* given, int mask) {
  HRESULT result = AdviseSink(sink, eventMask, given, mask, Detached());
  if (result == S_OK) server.RefreshStatus(0);
  return result;
}

HRESULT TQvChannel::Unadvise() {
  HRESULT result = UnadviseSink(sink, eventMask);
  if (result == S_OK) server.RefreshStatus(0);
  return result;
}

HRESULT TQvChannel::SetEventMask(int mask) {
  // Without a sink nobody would get the events, so a mask alone is refused.
  if (!sink) return STG_E_INVALIDFUNCTION;
  eventMask = mask;
  server.RefreshStatus(0);
  return S_OK;
}

HRESULT TQvChannel::GetPrivateData(BSTR guid, int serial, int maxsize, SAFEARRAY** data) {
  return GetPrivateDataArray(guid, serial, maxsize, data, Detached());
}

HRESULT TQvChannel::SetPrivateData(BSTR guid, int serial, SAFEARRAY* data) {
  return SetPrivateDataArray(guid, serial, data, Detached());
}
