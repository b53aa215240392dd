// qvserver.exe: a small terminal automation server for the tests of the
// shared-channel driver. It offers the main object and channel objects of
// the terminal's automation interfaces, with channel windows whose ports
// are TCP connections to peers of the test on 127.0.0.1. Every call that a
// test looks for is written as a line to a journal file.
//
//   qvserver --journal FILE [--channel N=PORT] [--refuse N] [--active N]
//
// --channel gives channel window N (its port connects to PORT when opened),
// --refuse a channel window N whose port cannot be opened, --active the
// active channel (0: none). WM_CLOSE to its "QvMainWindow" window ends it.
#include <winsock2.h>
#include <windows.h>
#include <initguid.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "comfactory.h"
#include "qvauto.h"

namespace {

// Serves COM clients with a main object and channel objects whose data comes from TCP peers, and
// journals the calls. A timer message runs ReceiveTick, which reads each connected window in small
// chunks and offers them to every channel object attached to it; the object buffers them and
// notifies its sink, and the client fetches them with Read. Windows are shared, while buffers,
// sinks and locks belong to the single object. COM calls, timer and sinks all run on the one
// apartment thread, so there are no locks, but a call out to a sink can let other calls in before
// it returns.
std::string gJournal;
HWND gMainWindow = 0;
// 0 means that no channel is active.
int gActive = 0;
// Channel objects that may be attached to one window at a time.
const int kSlots = 5;
const int kChunk = 79;  // the terminal reads its channels in chunks of this size

void Log(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  // The size leaves room for the newline added below: at most 1021 characters of text, then the
  // newline and the closing zero.
  vsnprintf(line, sizeof line - 2, format, args);
  va_end(args);
  strcat(line, "\n");
  // Opened and closed for each line and shared for reading and writing, so a test can follow the
  // journal while the server runs.
  HANDLE file = CreateFileA(gJournal.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, 0, OPEN_ALWAYS,
                            0, 0);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written;
  WriteFile(file, line, (DWORD)strlen(line), &written, 0);
  CloseHandle(file);
}

// Converts by the BSTR's own length, first asking for the size. A null string is journalled as
// (null), which keeps it apart from an empty one.
std::string Ansi(BSTR text) {
  if (!text) return "(null)";
  int n = WideCharToMultiByte(CP_ACP, 0, text, (int)SysStringLen(text), 0, 0, 0, 0);
  std::string result((size_t)(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, text, (int)SysStringLen(text), &result[0], n, 0, 0);
  return result;
}

BSTR Bstr(const std::string& text) {
  int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, 0, 0);
  // n includes the closing zero, which SysAllocStringLen adds by itself: for "abc" n is 4 and 3
  // characters are asked for, so writing all 4 fits. The caller frees the result.
  BSTR result = SysAllocStringLen(0, (UINT)(n > 0 ? n - 1 : 0));
  if (result && n > 0) MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, result, n);
  return result;
}

class TChannelObject;

// One channel window of the terminal.
struct TWindow {
  int number = 0;
  std::string name;
  // 0 when no --channel was given; PortOpen then fails as for a refused window.
  unsigned short port = 0;
  bool refuse = false;
  SOCKET socket = INVALID_SOCKET;
  std::string held;  // a chunk that waits for room in a holding buffer
  // Plain pointers without a reference. An object enters itself on construction and takes itself
  // out on its last Release.
  TChannelObject* slots[kSlots] = {0, 0, 0, 0, 0};
  // Sum over the attached objects; each object also keeps its own count.
  int hides = 0;
  int locks = 0;
  bool Connected() const { return socket != INVALID_SOCKET; }
};
// Filled from the arguments before any object exists. Map elements do not move, so channel objects
// can keep pointers to their window; the order by number is also the order of ListChannels.
std::map<int, TWindow> gWindows;

TWindow* WindowOf(int number) {
  auto it = gWindows.find(number);
  return it == gWindows.end() ? 0 : &it->second;
}

// ---- the channel object -----------------------------------------------------

class TChannelObject : public IQvChannel {
 public:
  // Takes the first free slot, through which it gets its data. GetChannelPointer makes sure
  // beforehand that there is one. The count starts at 0, so the creator has to call AddRef.
  TChannelObject(TWindow* window) : window(window), number(window->number) {
    for (TChannelObject*& slot : window->slots)
      if (!slot) {
        slot = this;
        break;
      }
  }

  // IUnknown, IDispatch
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_IQvChannel)) {
      *object = static_cast<IQvChannel*>(this);
      AddRef();
      return S_OK;
    }
    *object = 0;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG left = InterlockedDecrement(&refs);
    if (left == 0) {
      Log("Released channel %d", number);
      if (sink) sink->Release();
      sink = 0;
      // The window is already gone when a client lets go during shutdown; otherwise the slot must
      // be emptied, or ReceiveTick would use a deleted object.
      if (window)
        for (TChannelObject*& slot : window->slots)
          if (slot == this) slot = 0;
      delete this;
    }
    return (ULONG)left;
  }
  // No type information is offered and Invoke is not implemented, so clients have to call through
  // the interface itself and not by name.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  // IQvChannel
  HRESULT STDMETHODCALLTYPE GetInfo(int* n, BSTR* name, BSTR* file, BSTR* config) override {
    if (!n || !name || !file || !config) return E_POINTER;
    SysFreeString(*name);
    SysFreeString(*file);
    *name = *file = *config = 0;
    *n = 0;
    // main clears the window at shutdown. From then on the calls that need it answer with this
    // error.
    if (!window) return STG_E_INVALIDHANDLE;
    Log("GetInfo %d", number);
    *n = number;
    *name = Bstr(window->name);
    *file = Bstr("File name unknown");
    *config = Bstr(window->Connected() ? "127.0.0.1," + std::to_string(window->port) : "");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override { return window ? S_OK : STG_E_INVALIDHANDLE; }
  HRESULT STDMETHODCALLTYPE Activate() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Minimize() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Maximize() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Restore() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetProperty(BSTR, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE PortOpen(BSTR, BSTR* result) override {
    if (result) *result = 0;
    if (!window) return STG_E_INVALIDHANDLE;
    Log("PortOpen %d", number);
    // The connection belongs to the window, so a second client's PortOpen joins the one already
    // there.
    if (window->Connected()) return S_OK;
    if (!window->refuse && window->port) {
      SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address;
      memset(&address, 0, sizeof address);
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = inet_addr("127.0.0.1");
      address.sin_port = htons(window->port);
      if (s != INVALID_SOCKET && connect(s, (sockaddr*)&address, sizeof address) == 0) {
        // Switched only after connect, which is meant to block until the peer has answered.
        // ReceiveTick relies on recv returning at once.
        u_long nonBlocking = 1;
        ioctlsocket(s, FIONBIO, &nonBlocking);
        window->socket = s;
        return S_OK;
      }
      if (s != INVALID_SOCKET) closesocket(s);
    }
    if (result) *result = Bstr("The port of the channel cannot be opened.");
    // S_FALSE passes a SUCCEEDED test, so the caller has to compare with S_OK or look at the
    // message.
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE PortClose() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPortStatus(int* status) override {
    if (!status) return E_POINTER;
    *status = window && window->Connected() ? 2 : 0;
    // A detached object still sets the status, to 0, along with the error.
    return window ? S_OK : STG_E_INVALIDHANDLE;
  }
  HRESULT STDMETHODCALLTYPE GetBusyStatus(int* status) override {
    if (status) *status = 0;
    return window ? S_OK : STG_E_INVALIDHANDLE;
  }
  HRESULT STDMETHODCALLTYPE SetReadBuffer(int size, int filterFlags) override {
    if (!window) return STG_E_INVALIDHANDLE;
    Log("SetReadBuffer %d %d %d", number, size, filterFlags);
    // 0 takes the buffer away. The smallest size, 256, still holds several chunks of 79 bytes, so
    // a waiting chunk fits once the client has read everything.
    if (size != 0 && (size < 256 || size > 16384)) return E_INVALIDARG;
    // Unread bytes are dropped, and the cleared flags let the events come afresh.
    buffer.assign((size_t)size, 0);
    fill = 0;
    filter = filterFlags;
    overflowReported = newDataReported = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Read(int maxsize, SAFEARRAY** data, int* avail) override {
    if (!avail) return E_POINTER;
    *avail = 0;
    if (data) {
      // An array passed in is destroyed here, as data is replaced by a new one or left null.
      if (*data) SafeArrayDestroy(*data);
      *data = 0;
    }
    if (!window) return STG_E_INVALIDHANDLE;
    if (!window->Connected()) return CO_E_ERRORINAPP;
    // Even a count query or an empty read arms the event again, so the next chunk reports new
    // data.
    newDataReported = false;
    if (fill == 0) return S_OK;
    // A negative maxsize only asks how much there is, and needs no data pointer.
    if (maxsize < 0) {
      *avail = fill;  // a count query
      return S_OK;
    }
    // 0 or more than is there means everything: with 100 bytes held, maxsize 40 gives 40, while 0
    // or 200 gives 100.
    int n = maxsize != 0 && maxsize <= fill ? maxsize : fill;
    if (!data) return E_POINTER;
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, (ULONG)n);
    if (!array) return E_OUTOFMEMORY;
    void* bytes = 0;
    SafeArrayAccessData(array, &bytes);
    memcpy(bytes, buffer.data(), (size_t)n);
    SafeArrayUnaccessData(array);
    // Moves the rest to the front; memmove because the ranges may overlap. In the example 60 bytes
    // stay.
    memmove(buffer.data(), buffer.data() + n, (size_t)(fill - n));
    fill -= n;
    *data = array;
    *avail = n;
    Log("Read %d %d", number, n);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(SAFEARRAY* data) override {
    if (!data) return E_POINTER;
    if (!window) return STG_E_INVALIDHANDLE;
    if (!window->Connected()) return CO_E_ERRORINAPP;
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(data, 1, &lower);
    SafeArrayGetUBound(data, 1, &upper);
    // Both bounds are inclusive: 0 to 4 is 5 bytes, and an empty array, 0 to -1, gives 0.
    int n = (int)(upper - lower + 1);
    void* bytes = 0;
    if (FAILED(SafeArrayAccessData(data, &bytes))) return E_INVALIDARG;
    // Copied so that the array can be unlocked before sending, which may take a while.
    std::string out((const char*)bytes, (size_t)(n > 0 ? n : 0));
    SafeArrayUnaccessData(data);
    Log("Write %d %d", number, n);
    size_t sent = 0;
    while (sent < out.size()) {
      int k = send(window->socket, out.data() + sent, (int)(out.size() - sent), 0);
      if (k > 0) {
        sent += (size_t)k;
      } else if (WSAGetLastError() == WSAEWOULDBLOCK) {
        // The socket does not block, so a full send buffer is waited out here. The timer and other
        // calls stand still meanwhile.
        Sleep(1);
      } else {
        break;
      }
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPrintoutArray(int*, int*, BSTR*, SAFEARRAY**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPrintoutBuffer(int*, int*, BSTR*, BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE HideReceivedData(VARIANT_BOOL hide) override {
    if (!window) return STG_E_INVALIDHANDLE;
    Log("HideReceivedData %d %d", number, (int)hide);
    if (hide) {
      // Hides nest: two calls need two shows, and a show without a hide of this same object is
      // refused.
      ++hides;
      ++window->hides;
    } else {
      if (!hides) return 0x8007000D;
      --hides;
      --window->hides;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE LockChannel(VARIANT_BOOL on) override {
    if (!window) return STG_E_INVALIDHANDLE;
    Log("LockChannel %d %d", number, (int)on);
    int wanted = on ? 1 : 0;
    // Unlike hiding, a lock does not nest. Locking twice and unlocking once leaves it off, and the
    // window counts each object at most once.
    if (wanted != lock) {
      window->locks += wanted ? 1 : -1;
      lock = wanted;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE TerminalConnect(BSTR, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TerminalReconnect() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TerminalRelease() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TerminalBreak() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTrafficSettings(int*, int*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetTrafficSettings(int, int, int) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SendCommand(BSTR, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Transmit(BSTR, int) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ScheduleTransmit(BSTR, int, int, int, int, int, int, int, BSTR) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE XModemSend(BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE XModemReceive(BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OutputLog(int, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Template(BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FindDoc(BSTR, BSTR, int, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* events, int eventMask) override {
    if (!events) return E_POINTER;
    if (!window) return STG_E_INVALIDHANDLE;
    // One sink per object; a client must call Unadvise before setting another.
    if (sink) return 0x800700AA;
    IQvEvent* found = 0;
    HRESULT result = events->QueryInterface(IID_IQvEvent, (void**)&found);
    // Written before the check, so a sink without the event interface shows up in the journal too.
    Log("Advise %d 0x%X 0x%08lX", number, eventMask, (unsigned long)result);
    if (FAILED(result)) return result;
    // Keeps the reference that QueryInterface gave; Unadvise or the last Release gives it back.
    sink = found;
    mask = eventMask;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Unadvise() override {
    if (!sink) return STG_E_INVALIDFUNCTION;
    sink->Release();
    sink = 0;
    mask = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetEventMask(int eventMask) override {
    if (!sink) return STG_E_INVALIDFUNCTION;
    mask = eventMask;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPrivateData(BSTR, int, int, SAFEARRAY**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetPrivateData(BSTR, int, SAFEARRAY*) override { return E_NOTIMPL; }

  // The buffer events go to a sink in group 1024.
  void Fire(int id, const char* text) {
    // Without a sink or with the group masked out, nothing is journalled either.
    if (!sink || !(mask & 1024)) return;
    BSTR line = Bstr(text);
    Log("Notify %d %d", number, id);
    // Goes out to the client, which may call Read or SetReadBuffer on this object before it
    // returns. Callers must not rely on fill or the buffer size from before.
    HRESULT result = sink->Notify(id, line);
    SysFreeString(line);
    if (FAILED(result)) Log("Notify %d %d failed 0x%08lX", number, id, (unsigned long)result);
  }
  // Whether a chunk of n bytes may go on (see the terminal's room check).
  bool HasRoom(int n) {
    // An object without a buffer never holds up the others.
    if (buffer.empty() || fill + n <= (int)buffer.size()) return true;
    if (!overflowReported) {
      // Set before the event, so it is sent once for a full buffer and not on every tick. A chunk
      // that fits clears it.
      overflowReported = true;
      Fire(112, "Read buffer overflow");
    }
    // The client may have read from inside the event, so the room is checked again.
    if (fill + n <= (int)buffer.size()) return true;
    // With bit 0x40 the chunk waits until there is room. Without it the chunk goes on, and Append
    // leaves it out of this buffer.
    return !(filter & 0x40);
  }
  void Append(const std::string& chunk) {
    // A chunk goes in whole or not at all.
    if (buffer.empty() || fill + (int)chunk.size() > (int)buffer.size()) return;
    int before = fill;
    memcpy(buffer.data() + fill, chunk.data(), chunk.size());
    fill += (int)chunk.size();
    overflowReported = false;
    if (!newDataReported) {
      // Set before the event: a Read from inside Notify clears it again, and setting it afterwards
      // would swallow the next event.
      newDataReported = true;
      Fire(110, "New data available");
    }
    // Uses size and fill as they are after the event above. In a buffer of 256, going from 79 to
    // 158 passes 128 and is reported.
    int half = (int)buffer.size() / 2;
    if (fill > half && before < half) Fire(111, "Read buffer half full");
  }

  TWindow* window;
  // Kept apart from the window so that the release can be journalled after the window is gone.
  int number;

 private:
  // Private, so that outside code cannot delete the object and has to go through Release.
  virtual ~TChannelObject() {}
  LONG refs = 0;
  std::vector<unsigned char> buffer;
  int fill = 0;
  int filter = 0;
  bool overflowReported = false;
  bool newDataReported = false;
  int hides = 0;
  int lock = 0;
  IQvEvent* sink = 0;
  int mask = 0;
};

// ---- the main object ----------------------------------------------------------

class TMainObject : public IQvMain {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_IQvMain)) {
      *object = static_cast<IQvMain*>(this);
      AddRef();
      return S_OK;
    }
    *object = 0;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG left = InterlockedDecrement(&refs);
    if (left == 0) {
      Log("Released main");
      delete this;
    }
    return (ULONG)left;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  HRESULT STDMETHODCALLTYPE GetVersion(int* version) override {
    if (!version) return E_POINTER;
    *version = 0x720;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetClientName(BSTR name) override {
    if (!name) return E_POINTER;
    Log("SetClientName %s", Ansi(name).c_str());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ShowStatusLine(BSTR text, int timeout) override {
    Log("ShowStatusLine %s|%d", Ansi(text).c_str(), timeout);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE KeepOpen() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Show() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Activate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Minimize() override {
    Log("Minimize");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Maximize() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Restore() override {
    Log("Restore");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumPlugin(int, BSTR*, int*, BSTR*, BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE PluginExecute(BSTR, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE PluginRequest(BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OpenFile(BSTR, int*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ListChannels(SAFEARRAY** channels) override {
    if (!channels) return E_POINTER;
    *channels = SafeArrayCreateVector(VT_BSTR, 0, (ULONG)gWindows.size());
    LONG i = 0;
    for (auto& w : gWindows) {
      // Gives lines like "Channel #3=Exchange 3".
      BSTR text = Bstr("Channel #" + std::to_string(w.first) + "=" + w.second.name);
      SafeArrayPutElement(*channels, &i, text);
      // SafeArrayPutElement stores a copy of the string, so this one is freed here.
      SysFreeString(text);
      ++i;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCurrentChannel(int* number) override {
    if (!number) return E_POINTER;
    *number = gActive;
    Log("GetCurrentChannel %d", gActive);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetChannelPointer(int number, IQvChannel** channel) override {
    if (!channel) return E_POINTER;
    *channel = 0;
    Log("GetChannelPointer %d", number);
    // Number 0 asks for the active channel.
    TWindow* window = WindowOf(number ? number : gActive);
    if (!window) return E_INVALIDARG;
    int used = 0;
    // Counted before the object is made, as its constructor needs a free slot. A sixth object for
    // the same window is refused until another is released.
    for (TChannelObject* slot : window->slots) used += slot != 0;
    if (used == kSlots) return CO_E_ERRORINAPP;
    TChannelObject* object = new TChannelObject(window);
    // This reference is the caller's.
    object->AddRef();
    *channel = object;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OpenChannelFile(BSTR, int, int*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OpenChannelParam(BSTR, int, int*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Advise(IUnknown*, int) override { return E_NOTIMPL; }
  // Advise is not implemented here, so there is never a sink to take off.
  HRESULT STDMETHODCALLTYPE Unadvise() override { return STG_E_INVALIDFUNCTION; }
  HRESULT STDMETHODCALLTYPE SetEventMask(int) override { return STG_E_INVALIDFUNCTION; }
  HRESULT STDMETHODCALLTYPE GetPrivateData(BSTR, int, int, SAFEARRAY**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetPrivateData(BSTR, int, SAFEARRAY*) override { return E_NOTIMPL; }

 private:
  virtual ~TMainObject() {}
  LONG refs = 0;
};

class TFactory : public TStaticClassFactory {
 public:
  HRESULT NewObject(REFIID iid, void** object) override {
    TMainObject* main = new TMainObject;
    // Holds the object during QueryInterface. The Release below then deletes it if the interface
    // was refused, or leaves the client's reference as the only one.
    main->AddRef();
    HRESULT result = main->QueryInterface(iid, object);
    main->Release();
    Log("CreateInstance 0x%08lX", (unsigned long)result);
    return result;
  }
  // Locks do not keep the server running; its life ends with WM_CLOSE.
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};
TFactory gFactory;

// ---- received data ------------------------------------------------------------

// As the terminal's receive step: chunks of at most 79 bytes, each offered
// to the clients' buffers after the room check; a chunk without room waits
// for the next tick.
void ReceiveTick() {
  static bool inside = false;
  if (inside) return;  // a sink's call lets the timer in again
  inside = true;
  for (auto& entry : gWindows) {
    TWindow& w = entry.second;
    while (w.Connected()) {
      if (w.held.empty()) {
        char chunk[kChunk];
        // Reached only with nothing held, so a closing connection cannot leave a waiting chunk
        // behind.
        int n = recv(w.socket, chunk, sizeof chunk, 0);
        // 0 means that the peer closed, and WSAEWOULDBLOCK only that nothing is there yet. After
        // any other error the window is unconnected, and PortOpen can connect it anew.
        if (n == 0 || (n < 0 && WSAGetLastError() != WSAEWOULDBLOCK)) {
          closesocket(w.socket);
          w.socket = INVALID_SOCKET;
          break;
        }
        if (n < 0) break;
        w.held.assign(chunk, (size_t)n);
      }
      bool room = true;
      for (TChannelObject* slot : w.slots) {
        if (!slot) continue;
        // The events sent from HasRoom and Append may lead the client to release its last
        // reference; this one keeps the object alive until the method is done.
        slot->AddRef();
        room = slot->HasRoom((int)w.held.size());
        slot->Release();
        if (!room) break;
      }
      // One object without room stops the chunk for all, before any has taken it, so none gets it
      // twice. The socket is not read meanwhile, and the data waits with the peer.
      if (!room) break;
      std::string chunk;
      // Empties held, so the next round reads from the socket again.
      chunk.swap(w.held);
      for (TChannelObject* slot : w.slots) {
        if (!slot) continue;
        slot->AddRef();
        slot->Append(chunk);
        slot->Release();
      }
    }
  }
  inside = false;
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      // The timer set in main is what moves all received data.
      ReceiveTick();
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      // Ends the message loop in main, which then takes the objects down.
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

bool Arguments(int argc, char** argv) {
  // Arguments come in pairs of key and value.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string key = argv[i], value = argv[i + 1];
    if (key == "--journal") {
      gJournal = value;
    } else if (key == "--channel") {
      // atoi stops at the equals sign: "3=4001" gives channel 3, and the part after the sign gives
      // port 4001.
      int number = atoi(value.c_str());
      size_t equals = value.find('=');
      if (number <= 0 || equals == std::string::npos) return false;
      TWindow& w = gWindows[number];
      w.number = number;
      w.name = "Exchange " + std::to_string(number);
      w.port = (unsigned short)atoi(value.c_str() + equals + 1);
    } else if (key == "--refuse") {
      int number = atoi(value.c_str());
      // Makes the window if it is new and otherwise marks the one from --channel, so the two
      // options may come in either order.
      TWindow& w = gWindows[number];
      w.number = number;
      w.name = "Exchange " + std::to_string(number);
      w.refuse = true;
    } else if (key == "--active") {
      gActive = atoi(value.c_str());
    } else {
      return false;
    }
  }
  // Without a journal the server does not start.
  return !gJournal.empty();
}

}  // namespace

int main(int argc, char** argv) {
  // Nothing is journalled for bad arguments, as the journal's name may be missing; the exit code 2
  // tells it.
  if (!Arguments(argc, argv)) return 2;
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  // Makes this a single-threaded apartment, so clients' calls arrive through the message loop
  // below.
  if (FAILED(CoInitialize(0))) {
    Log("CoInitialize failed");
    return 3;
  }
  // The type library marshals the interfaces between the processes.
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(0, self, MAX_PATH);
  ITypeLib* library = 0;
  // Reads the type library from this program's own file and registers it.
  HRESULT result = LoadTypeLibEx(self, REGKIND_REGISTER, &library);
  if (FAILED(result)) {
    Log("type library not registered 0x%08lX", (unsigned long)result);
    return 4;
  }
  // Only the registration was needed.
  library->Release();
  // The library's locale is 1033, and it is registered under it; Wine's
  // marshaler looks only under the neutral locale for the file.
  RegSetValueW(HKEY_CLASSES_ROOT, L"TypeLib\\{417DAD91-DCFA-11D2-836D-0008C7826433}\\1.0\\0\\win32", REG_SZ,
               self, (DWORD)(wcslen(self) * sizeof(wchar_t)));

  WNDCLASSA windowClass;
  memset(&windowClass, 0, sizeof windowClass);
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.hInstance = GetModuleHandleA(0);
  windowClass.lpszClassName = "QvMainWindow";
  RegisterClassA(&windowClass);
  gMainWindow = CreateWindowA("QvMainWindow", "Tellarc test server", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, 0, 0,
                              GetModuleHandleA(0), 0);
  // Every 10 ms. SetTimer posts to the window, so the window has to exist by now.
  SetTimer(gMainWindow, 1, 10, 0);

  DWORD cookie = 0;
  // Multiple use lets one running server create objects for any number of clients. Done after the
  // window and timer, as clients can come in from here on.
  result = CoRegisterClassObject(CLSID_Tellarc_Application, &gFactory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                                 &cookie);
  if (FAILED(result)) {
    Log("class object not registered 0x%08lX", (unsigned long)result);
    return 5;
  }
  // Written once the class can be used, so a test can wait for this line before connecting. It
  // also gives the process id.
  Log("ready %lu", (unsigned long)GetCurrentProcessId());

  MSG msg;
  // Carries the timer, the close message and the COM calls alike; while it does not run, clients
  // wait.
  while (GetMessageA(&msg, 0, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // Comes first, so that no new objects appear while the old ones are detached.
  CoRevokeClassObject(cookie);
  // Clients still attached find the channels gone.
  for (auto& entry : gWindows)
    for (TChannelObject* slot : entry.second.slots)
      if (slot) {
        // Cleared before disconnecting, which may drop the last reference and delete the object.
        // Its Release then leaves the slots being walked here alone.
        slot->window = 0;
        CoDisconnectObject(slot, 0);
      }
  CoUninitialize();
  // The last line, after any releases that the shutdown caused.
  Log("exit");
  return 0;
}
