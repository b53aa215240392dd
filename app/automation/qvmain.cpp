// The main object a client creates: the program's window, its plug-ins,
// files and channels, and the private data records.
#include <stdio.h>
#include <string.h>

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "ddeserver.h"
#include "filetypes.h"
#include "install.h"
#include "iowin.h"
#include "plugins.h"
#include "qvobjects.h"

namespace {

// Answers a client's calls about the program as a whole: it shows or hides the main window, passes
// commands and requests to the plug-ins, opens files and hands out a TQvChannel for a channel
// number. Calls that need the program test Gone first and answer STG_E_INVALIDHANDLE once the main
// window no longer exists. GetChannelPointer gives the current clientName to the channel object,
// so SetClientName affects the channels fetched after it. Events leave through Deliver to one
// sink, which is released when its client turns out to be disconnected.
const int kVersion = 0x720;
const int kMaxText = 2047;
const size_t kRequestBuffer = 4096;

// A text longer than 2047 bytes is shortened, not refused.
std::string Cut(const std::string& text) { return text.size() > (size_t)kMaxText ? text.substr(0, kMaxText) : text; }

// A dot counts when it comes after the last slash: "C:\A.B\FILE" has no extension, and "X.CHN"
// gives ".chn". OpenFile compares with lower-case names.
std::string LowerExtension(const std::string& file) {
  size_t dot = file.find_last_of('.');
  size_t slash = file.find_last_of("\\/");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  std::string extension = file.substr(dot);
  CharLowerBuffA(&extension[0], (DWORD)extension.size());
  return extension;
}

// Whether the file begins with the three bytes.
int BeginsWith(const std::string& file, const char* mark) {
  HANDLE handle = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return 0;
  char head[3] = {};
  DWORD got = 0;
  ReadFile(handle, head, sizeof head, &got, nullptr);
  CloseHandle(handle);
  // A file shorter than three bytes, or one that cannot be read, does not match.
  return got == 3 && !memcmp(head, mark, 3);
}

}  // namespace

// The slot number becomes a letter in the provisional name: slot 0 gives "<unknown A>" and slot 2
// "<unknown C>". Without a main window the object is not registered and gets no such name.
TQvMain::TQvMain(TQvServer& server) : TDispatchObject<IQvMain>(IID_IQvMain), server(server) {
  if (AutomationMainWindow()) {
    slot = server.RegisterMainObject(this);
    if (slot >= 0) {
      char name[32];
      wsprintfA(name, "<unknown %c>", 'A' + slot);
      clientName = name;
    }
  }
  server.RefreshStatus(1);
}

TQvMain::~TQvMain() {
  ReleaseSink(sink);
  server.UnregisterMainObject(this);
  server.RefreshStatus(1);
}

int TQvMain::Gone() const { return !AutomationMainWindow(); }

HWND TQvMain::MainWindow() const { return AutomationMainWindow(); }

void TQvMain::Deliver(int event, int mask, const char* text) {
  if (!sink || !(eventMask & mask)) return;
  // The client may release the object in its handler, and sink and eventMask are still used after
  // the call.
  AddRef();
  HRESULT result = CallSink(sink, event, text);
  if (IsDisconnected(result)) {
    ReleaseSink(sink);
    eventMask = 0;
    server.RefreshStatus(0);
  }
  Release();
}

void TQvMain::DropSink() {
  ReleaseSink(sink);
  eventMask = 0;
}

HRESULT TQvMain::GetVersion(int* version) {
  if (!version) return E_POINTER;
  *version = kVersion;
  return S_OK;
}

HRESULT TQvMain::SetClientName(BSTR name) {
  if (!name) return E_POINTER;
  if (Gone()) return STG_E_INVALIDHANDLE;
  clientName = AnsiOf(name);
  server.RefreshStatus(0);
  return S_OK;
}

HRESULT TQvMain::ShowStatusLine(BSTR text, int timeout) {
  if (Gone()) return STG_E_INVALIDHANDLE;
  // A missing text does nothing unless the timeout is negative; then null goes on to the frame.
  if (!text && timeout >= 0) return S_OK;
  std::string line = Cut(AnsiOf(text));
  if (!server.Frame().ShowStatusText(text ? line.c_str() : nullptr, timeout)) return STG_E_INVALIDHANDLE;
  return S_OK;
}

// KeepOpen and Close set the same flag in opposite ways, and neither closes the window here. Both
// refuse while the window is hidden.
HRESULT TQvMain::KeepOpen() {
  if (Gone()) return STG_E_INVALIDHANDLE;
  if (!IsWindowVisible(MainWindow())) return QV_E_WIN32_13;
  ComCloseWhenUnlocked = 0;
  return S_OK;
}

HRESULT TQvMain::Close() {
  if (Gone()) return STG_E_INVALIDHANDLE;
  if (!IsWindowVisible(MainWindow())) return QV_E_WIN32_13;
  ComCloseWhenUnlocked = 1;
  return S_OK;
}

HRESULT TQvMain::ShowMain(int how) {
  if (Gone()) return STG_E_INVALIDHANDLE;
  HWND window = MainWindow();
  switch (how) {
    case -1:
      if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
      SetForegroundWindow(window);
      SetActiveWindow(window);
      break;
    case -2:
      // In Windows CloseWindow minimizes a window; it does not destroy it.
      CloseWindow(window);
      break;
    default:
      ShowWindow(window, how);
  }
  return S_OK;
}

HRESULT TQvMain::Show() { return ShowMain(SW_SHOW); }
HRESULT TQvMain::Activate() { return ShowMain(-1); }
HRESULT TQvMain::Minimize() { return ShowMain(-2); }
HRESULT TQvMain::Maximize() { return ShowMain(SW_SHOWMAXIMIZED); }
HRESULT TQvMain::Restore() { return ShowMain(SW_RESTORE); }

// Clients count i up from 0 until S_FALSE marks the end. name is required; the other outputs may
// be null.
HRESULT TQvMain::EnumPlugin(int i, BSTR* name, int* version, BSTR* copyright, BSTR* file) {
  if (!name) return E_POINTER;
  *name = nullptr;
  if (Gone()) return STG_E_INVALIDHANDLE;
  char plugin[4096] = "", rights[4096] = "", path[MAX_PATH] = "";
  DWORD word = 0;
  if (i < 0 || !GetPluginInfo(i, plugin, &word, rights, path)) return S_FALSE;
  *name = NewBstr(Cut(plugin).c_str());
  if (version) *version = (int)word;
  if (copyright) *copyright = NewBstr(Cut(rights).c_str());
  if (file) {
    CharLowerA(path);
    *file = NewBstr(path);
  }
  return S_OK;
}

HRESULT TQvMain::PluginExecute(BSTR cmd, BSTR param) {
  if (Gone()) return STG_E_INVALIDHANDLE;
  if (!cmd || !param) return E_POINTER;
  if (!server.Frame().DdeReady()) return CO_E_ERRORINAPP;
  std::string command = AnsiOf(cmd), parameters = AnsiOf(param);
  // The walk through the plug-ins stops at the first non-zero answer. 0x8000 means handled;
  // another value counts as failure, the same as 0.
  return PluginDdeExecute(0, command.c_str(), parameters.c_str()) == 0x8000 ? S_OK : CO_E_ERRORINAPP;
}

HRESULT TQvMain::PluginRequest(BSTR cmd, BSTR* data) {
  if (!cmd || !data) return E_POINTER;
  *data = nullptr;
  if (Gone()) return STG_E_INVALIDHANDLE;
  TDdeServer* dde = TDdeServer::Current();
  if (!server.Frame().DdeReady() || !dde || !dde->Ready()) return CO_E_ERRORINAPP;
  // The plug-ins' request entry takes a string handle of the DDE server
  // and a buffer for the answer's text.
  std::string command = AnsiOf(cmd);
  // The handle must live until the plug-ins have been asked. It is freed before the answer is
  // looked at, so a refusal does not leak it.
  HSZ item = DdeCreateStringHandleA(dde->Instance(), command.c_str(), CP_WINANSI);
  if (!item) return CO_E_ERRORINAPP;
  std::vector<char> buffer(kRequestBuffer, '\0');
  const DWORD answer = PluginDdeRequest(0, (DWORD)(DWORD_PTR)item, buffer.data());
  DdeFreeStringHandle(dde->Instance(), item);
  if (answer != 0x8000) return CO_E_ERRORINAPP;
  // A plug-in may have filled the buffer to its end; clearing the last byte makes the text stop
  // there.
  buffer.back() = 0;
  *data = NewBstr(buffer.data());
  return *data ? S_OK : E_OUTOFMEMORY;
}

HRESULT TQvMain::OpenFile(BSTR fileName, int* number) {
  if (!fileName || !number) return E_POINTER;
  *number = 0;
  if (Gone()) return STG_E_INVALIDHANDLE;
  TAutomationFrame& frame = server.Frame();
  std::string file = AnsiOf(fileName);
  std::string extension = LowerExtension(file);
  // Extension and first three bytes must both fit and the open must succeed; otherwise the file
  // falls through and ends at OpenCmdFile. An "A.CHN" that does not begin with CHN is thus opened
  // as a command file.
  if (extension == ".chn" && BeginsWith(frame.CompletePath(QV_FT_CHANNEL, file.c_str()), "CHN") &&
      frame.OpenChannelFile(file.c_str(), 0, 0)) {
    *number = frame.ActiveChannel();
    return S_OK;
  }
  if (extension == ".msg" && BeginsWith(file, "MSG") && frame.OpenMessageFile(file.c_str())) return S_OK;
  // The quotes keep a path with spaces together as one name.
  if (extension == ".qvm" && BeginsWith(file, "MAC") && frame.RunMacro(("\"" + file + "\"").c_str())) return S_OK;
  if (!frame.OpenCmdFile(file.c_str())) return CO_E_ERRORINAPP;
  *number = frame.ActiveChannel();
  return S_OK;
}

HRESULT TQvMain::ListChannels(SAFEARRAY** chnl) {
  if (!chnl) return E_POINTER;
  *chnl = nullptr;
  if (Gone()) return STG_E_INVALIDHANDLE;
  std::vector<std::pair<int, std::string>> names;
  server.Frame().ChannelNames(names);
  SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, (ULONG)names.size());
  if (!array) return E_OUTOFMEMORY;
  for (LONG i = 0; i < (LONG)names.size(); ++i) {
    char line[600];
    // Gives texts such as "Channel #3=Name". _snprintf leaves out the ending zero when the text is
    // cut, so the last byte is set separately.
    _snprintf(line, sizeof line - 1, "Channel #%d=%s", names[i].first, names[i].second.c_str());
    line[sizeof line - 1] = 0;
    BSTR text = NewBstr(line);
    SafeArrayPutElement(array, &i, text);
    SysFreeString(text);
  }
  *chnl = array;
  return S_OK;
}

HRESULT TQvMain::GetCurrentChannel(int* number) {
  if (!number) return E_POINTER;
  *number = 0;
  if (Gone()) return STG_E_INVALIDHANDLE;
  *number = server.Frame().ActiveChannel();
  return S_OK;
}

HRESULT TQvMain::GetChannelPointer(int number, IQvChannel** chnl) {
  if (!chnl) return E_POINTER;
  *chnl = nullptr;
  if (Gone()) return STG_E_INVALIDHANDLE;
  TAutomationFrame& frame = server.Frame();
  if (number < 0 || (unsigned)number > frame.ChannelLimit()) return E_INVALIDARG;
  TIOWin* win = frame.Channel((unsigned)number);
  TChannelAutomation* table = TQvServer::Of(win);
  if (!win || !table) return E_INVALIDARG;
  if (!win->HasFreeAutomationSlot()) return CO_E_ERRORINAPP;
  TQvChannel* object = new (std::nothrow) TQvChannel(server);
  if (!object) return E_OUTOFMEMORY;
  // AttachTo follows once the table has taken the object, because it sets the owner from which the
  // destructor removes it and may take the lock.
  if (!table->Attach(object)) {
    object->Release();
    return CO_E_ERRORINAPP;
  }
  object->AttachTo(*table, clientName);
  *chnl = object;
  return S_OK;
}

HRESULT TQvMain::OpenChannelFile(BSTR file, int flags, int* number) {
  if (!file || !number) return E_POINTER;
  // number carries the wanted channel number in and the resulting one out, so it is read before it
  // is cleared. A wanted number above 0 must be free; 0 skips that test.
  int wanted = *number;
  *number = 0;
  if (Gone()) return STG_E_INVALIDHANDLE;
  TAutomationFrame& frame = server.Frame();
  if (wanted < 0 || (unsigned)wanted > frame.ChannelLimit() || (wanted && frame.Channel((unsigned)wanted)))
    return E_INVALIDARG;
  std::string name = AnsiOf(file);
  if (!frame.OpenChannelFile(name.c_str(), (unsigned)wanted, (unsigned)flags)) return CO_E_ERRORINAPP;
  *number = frame.ActiveChannel();
  return S_OK;
}

HRESULT TQvMain::OpenChannelParam(BSTR param, int flags, int* number) {
  if (!param || !number) return E_POINTER;
  int wanted = *number;
  *number = 0;
  if (Gone()) return STG_E_INVALIDHANDLE;
  TAutomationFrame& frame = server.Frame();
  // As in OpenChannelFile, a number already in use is refused rather than replaced.
  if (wanted < 0 || (unsigned)wanted > frame.ChannelLimit() || (wanted && frame.Channel((unsigned)wanted)))
    return E_INVALIDARG;
  std::string text = AnsiOf(param);
  if (!frame.OpenChannelParam(text.c_str(), (unsigned)wanted, (unsigned)flags)) return CO_E_ERRORINAPP;
  *number = frame.ActiveChannel();
  return S_OK;
}

HRESULT TQvMain::Advise(IUnknown* given, int mask) {
  HRESULT result = AdviseSink(sink, eventMask, given, mask, Gone());
  if (result == S_OK) server.RefreshStatus(0);
  return result;
}

HRESULT TQvMain::Unadvise() {
  HRESULT result = UnadviseSink(sink, eventMask);
  // A client may still give up its sink after the main window has gone; just the status refresh is
  // left out then.
  if (result == S_OK && !Gone()) server.RefreshStatus(0);
  return result;
}

HRESULT TQvMain::SetEventMask(int mask) {
  if (Gone()) return STG_E_INVALIDHANDLE;
  if (!sink) return STG_E_INVALIDFUNCTION;
  eventMask = mask;
  server.RefreshStatus(0);
  return S_OK;
}

HRESULT TQvMain::GetPrivateData(BSTR guid, int serial, int maxsize, SAFEARRAY** data) {
  return GetPrivateDataArray(guid, serial, maxsize, data, Gone());
}

HRESULT TQvMain::SetPrivateData(BSTR guid, int serial, SAFEARRAY* data) {
  return SetPrivateDataArray(guid, serial, data, Gone());
}
