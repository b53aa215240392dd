// The shared channel: attaching to one of the terminal's channel windows
// through its automation server, and the bytes both ways.
#include "qschannel.h"

#include <stdio.h>
#include <string.h>

#include <new>

namespace qvshare {

// {F520DD42-97E4-11D1-B9CB-00A0C930D913}
const GUID kSharedChannelSettings = {0xF520DD42, 0x97E4, 0x11D1, {0xB9, 0xCB, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};
const char kMainWindowClass[] = "QvMainWindow";
const char kDriverName[] = "Tellarc shared channel";

namespace {

// The terminal's read buffer for this client, and its filter: bit 0x40
// holds received data back while the buffer is full, so nothing is lost
// while we empty it.
const int kReadBufferSize = 4096;
const int kReadBufferFilter = 64;
const int kAllEvents = 0xFFFF;
const int kStatusLineTime = 2500;
// While emptying an overflowed buffer: how long the owner's reading may
// make no progress before what is left is thrown away.
const DWORD kDrainPatience = 2000;

}  // namespace

// With length -1 the count n includes the terminator: "abc" gives 4, so 3 characters are allocated
// and the system adds room for the fourth. A null text becomes an empty string; the result is null
// when memory runs out. The caller frees it.
BSTR AnsiToBstr(const char* text) {
  if (!text) text = "";
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, 0, 0);
  if (n <= 0) return SysAllocString(L"");
  BSTR result = SysAllocStringLen(0, (UINT)(n - 1));
  if (result) MultiByteToWideChar(CP_ACP, 0, text, -1, result, n);
  return result;
}

// The length comes from the BSTR itself, so embedded nulls are kept and n counts no terminator.
// Null, empty or unconvertible text gives an empty string. The BSTR stays the caller's to free.
std::string BstrToAnsi(BSTR text) {
  if (!text) return std::string();
  int length = (int)SysStringLen(text);
  int n = WideCharToMultiByte(CP_ACP, 0, text, length, 0, 0, 0, 0);
  if (n <= 0) return std::string();
  std::string result((size_t)n, '\0');
  WideCharToMultiByte(CP_ACP, 0, text, length, &result[0], n, 0, 0);
  return result;
}

// ---- the event sink ---------------------------------------------------------

HRESULT STDMETHODCALLTYPE TQvEvent::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IQvEvent)) {
    *object = static_cast<IQvEvent*>(this);
    AddRef();
    return S_OK;
  }
  *object = 0;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE TQvEvent::AddRef() { return (ULONG)InterlockedIncrement(&count); }

ULONG STDMETHODCALLTYPE TQvEvent::Release() {
  LONG left = InterlockedDecrement(&count);
  // The count goes with the object, so the return value is taken from the local copy.
  if (left <= 0) delete this;
  return left > 0 ? (ULONG)left : 0;
}

HRESULT STDMETHODCALLTYPE TQvEvent::Notify(int event, BSTR) {
  // COM can deliver this call while our own Read or Write waits for its answer; inCall is true
  // then and nothing is pumped. After Detach the channel is null, so a late event ends here too.
  if (event != QV_EVENT_OVERFLOW || !channel || (inCall && *inCall)) return S_OK;
  // The terminal holds its received data back until our buffer there has
  // room. Our owner's ordinary reading runs from its message queue, so
  // that is pumped while the buffer is asked how much it holds; what the
  // owner does not take in time is thrown away, so that the terminal's
  // channel goes on.
  int last = -1;
  // Elapsed time is an unsigned difference of tick counts, which stays right when the counter
  // wraps.
  DWORD since = GetTickCount();
  for (;;) {
    MSG msg;
    bool pumped = PeekMessageA(&msg, 0, 0, 0, PM_REMOVE) != 0;
    if (pumped) {
      // PeekMessage has already removed the quit message, so it is posted again for the owner's
      // own message loop to find.
      if (msg.message == WM_QUIT) {
        PostQuitMessage((int)msg.wParam);
        return S_OK;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (!channel) return S_OK;  // closed meanwhile
    SAFEARRAY* data = 0;
    int avail = 0;
    // A length of -1 is used to learn the waiting count in avail, with no data expected back.
    HRESULT result = channel->Read(-1, &data, &avail);
    if (data) SafeArrayDestroy(data);  // a server that hands the bytes out: discarded
    if (FAILED(result) || avail <= 0 || data) return S_OK;
    // Any change of the count restarts the clock, and last = -1 makes the first pass a change. If
    // 4096 falls to 4017, the owner has another 2000 ms; if it then stays at 4017 for longer than
    // that, those 4017 bytes are read and discarded.
    if (avail != last) {
      last = avail;
      since = GetTickCount();
    } else if (GetTickCount() - since > kDrainPatience) {
      data = 0;
      channel->Read(avail, &data, &avail);
      if (data) SafeArrayDestroy(data);
      return S_OK;
    }
    // With no message waiting, this sleeps until one arrives or 20 ms pass, so that the loop
    // neither spins nor misses the deadline. After a message it goes round at once.
    if (!pumped) MsgWaitForMultipleObjects(0, 0, FALSE, 20, QS_ALLINPUT);
  }
}

// ---- the channel ------------------------------------------------------------

TChannel::TChannel()
    : channelNumber(0),
      minimize(1),
      hide(0),
      lock(0),
      main(0),
      channel(0),
      hideApplied(false),
      lockApplied(false),
      comStarted(false),
      inCall(false),
      sink(0) {}

// The interfaces must be released while COM is still started on the thread. After Shutdown there
// is nothing left to do here, as comStarted is false.
TChannel::~TChannel() {
  ReleaseAll();
  if (comStarted) CoUninitialize();
}

int TChannel::Init(CommChannelRecord* record) {
  TBaseChannel::Init(record);
  SharedChannelRecord r;
  memset(&r, 0, sizeof r);
  // A stored record of any other size is ignored as a whole and the defaults apply: active
  // channel, minimised, neither hidden nor locked.
  if (GetData(kSharedChannelSettings, 0, &r, sizeof r) == sizeof r) {
    channelNumber = r.channelNumber;
    minimize = r.minimize;
    hide = r.hide;
    lock = r.lock;
  } else {
    channelNumber = 0;
    minimize = 1;
    hide = 0;
    lock = 0;
  }
  main = 0;
  channel = 0;
  sink = 0;
  hideApplied = lockApplied = false;
  HRESULT result = CoInitialize(0);
  if (FAILED(result)) {
    LastError = (int)result;
    return 0;
  }
  // S_FALSE, COM already started on this thread, is a success as well and needs its own
  // CoUninitialize.
  comStarted = true;
  // The result is ignored: a terminal that is not running does not fail Init, because Open
  // connects again.
  Connect();
  return 1;
}

// Open may have replaced channelNumber with the active channel's number, and that number is what
// gets stored.
void TChannel::SaveSettings() {
  SharedChannelRecord r = {channelNumber, minimize, hide, lock};
  SetData(kSharedChannelSettings, 0, &r, sizeof r);
}

int TChannel::Shutdown(CommChannelRecord*) {
  SaveSettings();
  LastError = 0;
  ReleaseAll();
  if (comStarted) CoUninitialize();
  // Cleared so that the destructor does not end COM a second time.
  comStarted = false;
  return 1;
}

// The window is looked for first because creating a local server object can launch the program;
// this way only a running terminal is used. An existing main is returned without a call to it, so
// a dead one shows up only at its next use.
bool TChannel::Connect() {
  if (!FindWindowA(kMainWindowClass, 0)) {
    LastError = QS_ERR_NOT_RUNNING;
    return false;
  }
  if (main) return true;
  IQvMain* created = 0;
  HRESULT result = CoCreateInstance(CLSID_Tellarc_Application, 0, CLSCTX_LOCAL_SERVER, IID_IQvMain,
                                    reinterpret_cast<void**>(&created));
  if (FAILED(result) || !created) {
    // A success code with a null pointer becomes E_NOINTERFACE, so that LastError is not 0 after a
    // failure.
    LastError = FAILED(result) ? (int)result : (int)E_NOINTERFACE;
    return false;
  }
  main = created;
  BSTR name = AnsiToBstr(AppText && *AppText ? AppText : kDriverName);
  main->SetClientName(name);
  SysFreeString(name);
  return true;
}

// When this returns true, main and channel are null and must not be used until Connect has run
// again. Other failures leave both in place.
bool TChannel::ServerGone(HRESULT result) {
  switch ((DWORD)result) {
    case 0x80010108:  // RPC_E_DISCONNECTED
    case 0x800706BA:  // the RPC server is unavailable
    case 0x800706BE:  // the remote procedure call failed
    case 0x800706BF:  // ... and did not execute
    case 0x80010012:  // RPC_E_SERVER_DIED_DNE
    case 0x80010007:  // RPC_E_SERVER_DIED
    case 0x800401FD:  // CO_E_OBJNOTCONNECTED
      ReleaseAll();
      return true;
  }
  return false;
}

// The order matters: lock and hide are taken back while the channel can still be called, in
// reverse of Open. The sink is detached before its release because the terminal may still hold a
// reference and send events to it.
void TChannel::ReleaseChannel() {
  if (!channel) return;
  ApplyLock(false);
  ApplyHide(false);
  if (sink) {
    sink->Detach();
    sink->Release();
    sink = 0;
  }
  channel->Release();
  channel = 0;
}

// The pointers are cleared as they are released, so a second call does nothing.
void TChannel::ReleaseAll() {
  ReleaseChannel();
  if (main) main->Release();
  main = 0;
}

int TChannel::Open(const char*) {
  if (channel) Close(0);
  // A main interface of a terminal that has gone since is noticed at the
  // first call; then once more with the terminal running now.
  for (int attempt = 0;; ++attempt) {
    if (!Connect()) return 0;
    LastError = 0;
    IQvChannel* c = 0;
    HRESULT result = S_OK;
    // With 7 stored but gone and 3 active, GetChannelPointer(7) fails, channelNumber drops to 0,
    // the block below finds 3 and channelNumber becomes 3.
    if (channelNumber) {
      result = main->GetChannelPointer((int)channelNumber, &c);
      if (FAILED(result) || !c) {
        c = 0;
        if (ServerGone(result)) {
          // ServerGone has dropped main, so the next pass makes a new one in Connect. A second
          // loss is reported instead of tried again.
          if (attempt == 0) continue;
          LastError = (int)result;
          return 0;
        }
        channelNumber = 0;  // that channel is no more: the active one serves
      }
    }
    if (!c) {
      int number = 0;
      result = main->GetCurrentChannel(&number);
      if (FAILED(result)) {
        if (ServerGone(result) && attempt == 0) continue;
        LastError = (int)result;
        return 0;
      }
      if (number == 0) {
        LastError = QS_ERR_NOT_OPEN;
        return 0;
      }
      result = main->GetChannelPointer(number, &c);
      if (FAILED(result) || !c) {
        if (ServerGone(result) && attempt == 0) continue;
        LastError = FAILED(result) ? (int)result : (int)E_POINTER;
        return 0;
      }
      channelNumber = (DWORD)number;
    }

    BSTR answer = 0;
    result = c->PortOpen(0, &answer);
    if (answer) SysFreeString(answer);
    // Only S_OK will do: S_FALSE, a success code elsewhere, counts here as a port that is not
    // open.
    if (result != S_OK) {
      c->Release();
      LastError = QS_ERR_NOT_OPEN;
      return 0;
    }
    result = c->SetReadBuffer(kReadBufferSize, kReadBufferFilter);
    TQvEvent* events = 0;
    if (SUCCEEDED(result)) {
      events = new (std::nothrow) TQvEvent(c, &inCall);
      if (!events) result = E_OUTOFMEMORY;
    }
    if (events) {
      // Our own reference is taken before Advise. The count starts at 0, so a terminal that took
      // and dropped a reference during the call would otherwise delete the sink.
      events->AddRef();
      result = c->Advise(events, kAllEvents);
    }
    // Reached by a failed SetReadBuffer, failed allocation or failed Advise alike; events is null
    // in the first two.
    if (FAILED(result)) {
      if (events) {
        events->Detach();
        events->Release();
      }
      c->Release();
      LastError = (int)result;
      return 0;
    }
    // The members are set only once every step has succeeded, so a failed Open leaves Attached
    // false.
    channel = c;
    sink = events;
    break;
  }

  if (minimize) {
    main->Minimize();
  } else {
    char text[600];
    if (AppText && *AppText)
      snprintf(text, sizeof text, "Channel shared with %s", AppText);
    else
      snprintf(text, sizeof text, "Channel shared with unknown tool");
    BSTR line = AnsiToBstr(text);
    main->ShowStatusLine(line, kStatusLineTime);
    SysFreeString(line);
  }
  // A refused hide or lock does not fail Open; hideApplied and lockApplied record what was
  // granted.
  if (hide) ApplyHide(true);
  if (lock) ApplyLock(true);
  return 1;
}

int TChannel::OpenAsynchronous(const char*) { return 0; }

void TChannel::ApplyHide(bool on) { ApplyRequest(&IQvChannel::HideReceivedData, hideApplied, on); }
void TChannel::ApplyLock(bool on) { ApplyRequest(&IQvChannel::LockChannel, lockApplied, on); }

// The off call goes out only if an earlier on call succeeded, and a repeated on sends nothing. A
// refused request is therefore never taken back.
void TChannel::ApplyRequest(HRESULT (STDMETHODCALLTYPE IQvChannel::*call)(VARIANT_BOOL), bool& applied, bool on) {
  if (!channel) return;
  if (!on) {
    if (applied) (channel->*call)(VARIANT_FALSE);
    applied = false;
  } else if (!applied) {
    applied = SUCCEEDED((channel->*call)(VARIANT_TRUE));
  }
}

int TChannel::Close(int) {
  LastError = 0;
  if (minimize && main) main->Restore();
  // Only the channel is given up; main stays for the next Open.
  ReleaseChannel();
  return 1;
}

// Returns the number of bytes copied. A return of 0 means either no data or a failure, and a
// failure also posts PE_PORT_CLOSED. The interfaces stay until the owner closes.
int TChannel::Read(void* buffer, int length) {
  if (!channel || !buffer || length <= 0) return 0;  // a length of 0 would ask for everything
  SAFEARRAY* data = 0;
  int avail = 0;
  inCall = true;
  HRESULT result = channel->Read(length, &data, &avail);
  inCall = false;
  if (FAILED(result)) {
    if (data) SafeArrayDestroy(data);
    PostEvent(PE_PORT_CLOSED);
    LastError = (int)result;
    return 0;
  }
  int n = 0;
  if (data) {
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(data, 1, &lower);
    SafeArrayGetUBound(data, 1, &upper);
    // The smallest of three limits is copied: with avail 300, bounds 0 to 78 and length 79, n is
    // 79. If the bounds cannot be read, the presets 0 and -1 give 0.
    n = avail;
    if (n > upper - lower + 1) n = upper - lower + 1;
    if (n > length) n = length;
    void* bytes = 0;
    if (n > 0 && SUCCEEDED(SafeArrayAccessData(data, &bytes))) {
      memcpy(buffer, bytes, (size_t)n);
      SafeArrayUnaccessData(data);
    } else {
      n = 0;
    }
    SafeArrayDestroy(data);
  }
  return n;
}

// Returns 1 for success, not a byte count. A length of 0 is accepted and sends an empty array.
int TChannel::Write(const void* data, int length) {
  if (!channel || length < 0 || (!data && length)) return 0;
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, (ULONG)length);
  if (!array) {
    LastError = (int)E_OUTOFMEMORY;
    return 0;
  }
  void* bytes = 0;
  if (length && SUCCEEDED(SafeArrayAccessData(array, &bytes))) {
    memcpy(bytes, data, (size_t)length);
    SafeArrayUnaccessData(array);
  }
  // Set around the outgoing call alone, so that an overflow notice arriving during it returns at
  // once.
  inCall = true;
  HRESULT result = channel->Write(array);
  inCall = false;
  SafeArrayDestroy(array);
  if (FAILED(result)) {
    PostEvent(PE_PORT_CLOSED);
    LastError = (int)result;
    return 0;
  }
  return 1;
}

int TChannel::ConfigInfo(char* text, int length) {
  if (text && length > 0) text[0] = 0;
  if (channel && text && length > 0) {
    int number = 0;
    BSTR name = 0, file = 0, config = 0;
    if (SUCCEEDED(channel->GetInfo(&number, &name, &file, &config))) {
      std::string line = "#" + std::to_string(number) + " " + BstrToAnsi(name);
      // Gives for example "#3 Exchange 3", cut to length with its terminator.
      lstrcpynA(text, line.c_str(), length);
    }
    SysFreeString(name);
    SysFreeString(file);
    SysFreeString(config);
  }
  return 1;
}

// Returns the code and clears it, so a second call gives 0 and empty text. Severity is 4 for the
// driver's two own codes, 2 for a system or automation code and 0 for none.
int TChannel::Error(int* severity, char* text, int length) {
  int code = LastError;
  std::string message;
  int level = 0;
  if (code == QS_ERR_NOT_RUNNING) {
    message = "Tellarc is not running";
    level = 4;
  } else if (code == QS_ERR_NOT_OPEN) {
    message = "Tellarc channel is not open";
    level = 4;
  } else if (code) {
    level = 2;
    char buffer[512] = "";
    DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    DWORD n = FormatMessageA(flags, 0, (DWORD)code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), buffer,
                             sizeof buffer, 0);
    // Without an English text, language 0 lets the system choose one. If that fails too, a code
    // such as 0x800706BA is looked up by its low part, 0x6BA.
    if (!n) n = FormatMessageA(flags, 0, (DWORD)code, 0, buffer, sizeof buffer, 0);
    // An automation result that wraps a system error: the system's text.
    if (!n && HRESULT_FACILITY(code) == FACILITY_WIN32)
      n = FormatMessageA(flags, 0, (DWORD)HRESULT_CODE(code), 0, buffer, sizeof buffer, 0);
    if (n) {
      message = buffer;
      // System messages end in a line break, which is cut off here.
      while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    } else {
      snprintf(buffer, sizeof buffer, "Error 0x%08lX", (unsigned long)(DWORD)code);
      message = buffer;
    }
  }
  if (severity) *severity = level;
  if (text && length > 0) lstrcpynA(text, message.c_str(), length);
  LastError = 0;
  return code;
}

}  // namespace qvshare
