// Helpers of the protocol driver tests: the driver named by PX_TEST_DRIVER
// (defined before this is included) bound by name as linkhub binds it,
// channel properties in a map of the test, an event window that records
// protocol events, and a TCP peer on 127.0.0.1.
#pragma once

#ifndef PX_TEST_DRIVER
#error "define PX_TEST_DRIVER as the driver's file name"
#endif

#include <winsock2.h>
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "protocol.h"
#include "pxtest_dir.h"
#include "pxtest_wait.h"

namespace prtest {

// ---- the driver, bound by name --------------------------------------------

struct TDriver {
  // Null until Driver() has loaded the library. Nothing here frees the module, so the pointers
  // below stay good until the process ends.
  HMODULE module = 0;
  PROTOCOLINFO Info = 0;
  PROTOCOLSTARTUP StartUp = 0;
  PROTOCOLSHUTDOWN Shutdown = 0;
  PROTOCOLOPEN Open = 0;
  PROTOCOLOPENASYNCHRONOUS OpenAsynchronous = 0;
  PROTOCOLABORTOPEN AbortOpen = 0;
  PROTOCOLCLOSE Close = 0;
  PROTOCOLCONFIGINFO ConfigInfo = 0;
  PROTOCOLMODE Mode = 0;
  PROTOCOLERROR Error = 0;
  PROTOCOLSTATE State = 0;
  PROTOCOLWRITE Write = 0;
  PROTOCOLREAD Read = 0;
  PROTOCOLSETUPCONNECTION SetupConnection = 0;
  PROTOCOLHANGUPCONNECTION HangupConnection = 0;
  PROTOCOLREQUEST Request = 0;
  PROTOCOLCANADDPROPERTYPAGES CanAddPropertyPages = 0;

  // False when the library did not load and also when a single export is missing, because
  // GetProcAddress gives null for a name it does not find.
  bool Complete() const {
    return Info && StartUp && Shutdown && Open && OpenAsynchronous && AbortOpen && Close && ConfigInfo && Mode &&
           Error && State && Write && Read && SetupConnection && HangupConnection && Request && CanAddPropertyPages;
  }
};

// One binding shared by the whole test program. A failed load leaves module null, so the next call
// tries again; a missing export is not retried and shows only in Complete().
inline TDriver& Driver() {
  static TDriver driver;
  if (!driver.module) {
    driver.module = LoadLibraryA(PX_TEST_DRIVER);
    if (driver.module) {
// The cast takes its type from the field, so nothing checks that the export really has that
// signature; the field's declared type must match the driver.
#define TN_BIND(field, name) driver.field = (decltype(driver.field))GetProcAddress(driver.module, name)
      TN_BIND(Info, "PROTOCOLInfo");
      TN_BIND(StartUp, "PROTOCOLStartUp");
      TN_BIND(Shutdown, "PROTOCOLShutdown");
      TN_BIND(Open, "PROTOCOLOpen");
      TN_BIND(OpenAsynchronous, "PROTOCOLOpenAsynchronous");
      TN_BIND(AbortOpen, "PROTOCOLAbortOpen");
      TN_BIND(Close, "PROTOCOLClose");
      TN_BIND(ConfigInfo, "PROTOCOLConfigInfo");
      TN_BIND(Mode, "PROTOCOLMode");
      TN_BIND(Error, "PROTOCOLError");
      TN_BIND(State, "PROTOCOLState");
      TN_BIND(Write, "PROTOCOLWrite");
      TN_BIND(Read, "PROTOCOLRead");
      TN_BIND(SetupConnection, "PROTOCOLSetupConnection");
      TN_BIND(HangupConnection, "PROTOCOLHangupConnection");
      TN_BIND(Request, "PROTOCOLRequest");
      TN_BIND(CanAddPropertyPages, "PROTOCOLCanAddPropertyPages");
#undef TN_BIND
    }
  }
  return driver;
}

// ---- channel properties ---------------------------------------------------

// {67AF6420-5CF5-11D2-8341-0008C7826433}
const GUID kTelnetSettings = {0x67AF6420, 0x5CF5, 0x11D2, {0x83, 0x41, 0x00, 0x08, 0xC7, 0x82, 0x64, 0x33}};
// {9C1C05E1-C8A7-11D1-98CE-00A024DD0E7C}
const GUID kTelnetSettingsOld = {0x9C1C05E1, 0xC8A7, 0x11D1, {0x98, 0xCE, 0x00, 0xA0, 0x24, 0xDD, 0x0E, 0x7C}};
// {A06A2053-8693-4EC1-B9CD-EE282A1A4E04}
const GUID kNodeSelection = {0xA06A2053, 0x8693, 0x4EC1, {0xB9, 0xCD, 0xEE, 0x28, 0x2A, 0x1A, 0x4E, 0x04}};
// {01CC85CA-64A3-11D1-B9BC-00A0C930D913}
const GUID kProtocolData = {0x01CC85CA, 0x64A3, 0x11D1, {0xB9, 0xBC, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};
// {93F9EC10-D9C9-11D1-B9F2-00A0C930D913}
const GUID kChannelUsage = {0x93F9EC10, 0xD9C9, 0x11D1, {0xB9, 0xF2, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};
// {01CC85C1-64A3-11D1-B9BC-00A0C930D913}
const GUID kTargetType = {0x01CC85C1, 0x64A3, 0x11D1, {0xB9, 0xBC, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};

// The store behind both the driver's callbacks and the test's own helpers. It has no lock, so it
// relies on being used by one thread at a time.
inline std::map<std::string, std::string>& Props() {
  static std::map<std::string, std::string> props;
  return props;
}

// The channel address comes first so that all properties of one channel share a prefix, which
// ~TChannelUnderTest erases by. The last eight GUID bytes run together: kTelnetSettings at index 0
// ends in "/67AF6420-5CF5-11D2-83410008C7826433/0".
inline std::string PropKey(const void* channel, const GUID* guid, unsigned index) {
  char key[128];
  snprintf(key, sizeof key, "%p/%08lX-%04X-%04X-%02X%02X%02X%02X%02X%02X%02X%02X/%u", channel, guid->Data1,
           guid->Data2, guid->Data3, guid->Data4[0], guid->Data4[1], guid->Data4[2], guid->Data4[3],
           guid->Data4[4], guid->Data4[5], guid->Data4[6], guid->Data4[7], index);
  return key;
}

// Called in two steps: a null buffer asks for the size, a second call copies. A short buffer gets
// a cut value with no terminator added: "hello" put by PutText is 6 bytes, and a size of 4 copies
// "hell" and returns 4.
inline unsigned WINAPI GetProp(void* channel, const GUID* guid, unsigned index, void* buffer, unsigned size) {
  auto it = Props().find(PropKey(channel, guid, index));
  if (it == Props().end()) return 0;
  if (!buffer) return (unsigned)it->second.size();
  unsigned n = size < it->second.size() ? size : (unsigned)it->second.size();
  memcpy(buffer, it->second.data(), n);
  return n;
}

// Null data or a size of 0 removes the property. The result is 1 even when there was nothing to
// remove.
inline int WINAPI SetProp(void* channel, const GUID* guid, unsigned index, const void* data, unsigned size) {
  if (!data || !size)
    Props().erase(PropKey(channel, guid, index));
  else
    Props()[PropKey(channel, guid, index)] = std::string((const char*)data, size);
  return 1;
}

// Unlike SetProp, a size of 0 stores an empty value: HasProp then says true, while GetProp returns
// 0 just as for a property that is not set.
inline void PutProp(const void* channel, const GUID& guid, unsigned index, const void* data, size_t size) {
  Props()[PropKey(channel, &guid, index)] = std::string((const char*)data, size);
}

inline void PutText(const void* channel, const GUID& guid, unsigned index, const std::string& text) {
  // The terminator is stored too, so "abc" takes 4 bytes, and PropOf gives back all 4, the zero
  // byte included.
  PutProp(channel, guid, index, text.c_str(), text.size() + 1);
}

inline bool HasProp(const void* channel, const GUID& guid, unsigned index) {
  return Props().count(PropKey(channel, &guid, index)) != 0;
}

inline std::string PropOf(const void* channel, const GUID& guid, unsigned index) {
  auto it = Props().find(PropKey(channel, &guid, index));
  return it == Props().end() ? std::string() : it->second;
}

// ---- protocol events --------------------------------------------------------

inline std::vector<std::pair<WPARAM, LPARAM>>& Events() {
  // One list for all channels of the program, in order of arrival. Starting a new
  // TChannelUnderTest empties it.
  static std::vector<std::pair<WPARAM, LPARAM>> events;
  return events;
}

// An event posted to the window gets into the list only when the thread that made the window pumps
// its messages, so a test has to pump before it counts.
inline LRESULT CALLBACK EventWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PROTOCOL_EVENT) {
    Events().push_back(std::make_pair(wParam, lParam));
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Made on first use and kept. The window belongs to the thread of that first call, and only that
// thread can pump its events.
inline HWND EventWindow() {
  static HWND window = 0;
  if (!window) {
    WNDCLASSA windowClass;
    memset(&windowClass, 0, sizeof windowClass);
    windowClass.lpfnWndProc = EventWindowProc;
    windowClass.hInstance = GetModuleHandleA(0);
    windowClass.lpszClassName = "DriverTestEvents";
    RegisterClassA(&windowClass);
    // A message-only window: it is never shown, is not found among the top-level windows and gets
    // no broadcasts.
    window = CreateWindowA("DriverTestEvents", "events", 0, 0, 0, 10, 10, HWND_MESSAGE, 0, GetModuleHandleA(0), 0);
  }
  return window;
}

inline int CountEvents(WPARAM code) {
  int n = 0;
  for (auto& e : Events())
    if (e.first == code) ++n;
  return n;
}

// RECEIVE left out: another test program of the run may switch
// ForceReceiveEvent on while this one starts a channel.
inline int CountEventsButReceive() {
  int n = 0;
  for (auto& e : Events())
    if (e.first != PE_RECEIVE) ++n;
  return n;
}

// Pumps until an event with one of the codes arrives; 0 on timeout.
inline WPARAM WaitForEvent(std::vector<WPARAM> codes, DWORD timeout = 120000) {
  // Events are not used up by waiting: one recorded before the call ends the wait at once. Clear
  // Events() first to wait for a fresh one.
  DWORD start = GetTickCount();
  for (;;) {
    PumpPending();
    // The earliest recorded event that matches decides the result, not the order of the codes.
    for (auto& e : Events())
      for (WPARAM code : codes)
        if (e.first == code) return code;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32.
    if (GetTickCount() - start > timeout) return 0;
    // Sleeps until a message comes, but at most 20 ms, so that the timeout is looked at even when
    // the queue stays empty.
    MsgWaitForMultipleObjects(0, 0, FALSE, 20, QS_ALLINPUT);
  }
}

// ---- a TCP peer on 127.0.0.1 ----------------------------------------------

inline bool StartWinsock() {
  static bool started = false;
  if (!started) {
    WSADATA data;
    started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  return started;
}

class TPeer {
 public:
  // On a free port, or on the one wanted; Port() is 0 when that was taken.
  explicit TPeer(unsigned short wanted = 0, int backlog = 8) {
    StartWinsock();
    listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    address.sin_port = htons(wanted);
    // port stays 0 here, which tells the test that the port was taken; the destructor still closes
    // the socket.
    if (bind(listener, (sockaddr*)&address, sizeof address) != 0) return;
    listen(listener, backlog);
    // With wanted 0 the system picks the port during bind, so the number has to be read back from
    // the socket.
    int length = sizeof address;
    getsockname(listener, (sockaddr*)&address, &length);
    port = ntohs(address.sin_port);
  }
  ~TPeer() {
    // Accepted sockets belong to the peer and stay open until it goes, unless the test closes them
    // itself.
    for (SOCKET s : accepted) closesocket(s);
    if (listener != INVALID_SOCKET) closesocket(listener);
  }
  unsigned Port() const { return port; }
  // "127.0.0.1,<port>"
  std::string OpenText() const { return "127.0.0.1," + std::to_string(port); }

  // The next connection, or INVALID_SOCKET after the timeout.
  SOCKET Accept(DWORD timeout = 120000) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(listener, &readable);
    // Split into seconds and microseconds: 1500 ms becomes 1 s and 500000 us. Winsock ignores the
    // first argument of select.
    timeval wait = {(long)(timeout / 1000), (long)(timeout % 1000) * 1000};
    if (select(0, &readable, 0, 0, &wait) != 1) return INVALID_SOCKET;
    SOCKET s = accept(listener, 0, 0);
    if (s != INVALID_SOCKET) accepted.push_back(s);
    return s;
  }
  // Stops listening: later connects are refused.
  void StopListening() {
    closesocket(listener);
    // Marks the socket as gone, so the destructor does not close the handle a second time.
    listener = INVALID_SOCKET;
  }

 private:
  SOCKET listener;
  unsigned port = 0;
  std::vector<SOCKET> accepted;
};

inline bool SendAll(SOCKET s, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    // send may take only a part, so the loop goes on from what was sent. After a false result some
    // of the data may already be on its way.
    int n = send(s, data.data() + sent, (int)(data.size() - sent), 0);
    if (n <= 0) return false;
    sent += n;
  }
  return true;
}

// Reads until n bytes came or nothing came for quiet milliseconds.
inline std::string RecvUpTo(SOCKET s, size_t n, DWORD quiet = 3000) {
  std::string data;
  char block[65536];
  // The quiet time starts again with each block, so the whole call can last longer than that. More
  // than n bytes can come back, since a read takes whatever is waiting: with n 10 and 25 bytes
  // there, up to 25.
  while (data.size() < n) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval wait = {(long)(quiet / 1000), (long)(quiet % 1000) * 1000};
    if (select(0, &readable, 0, 0, &wait) != 1) break;
    int got = recv(s, block, sizeof block, 0);
    // 0 means the other side closed in order, a negative value an error; both end the read with
    // what came so far.
    if (got <= 0) break;
    data.append(block, got);
  }
  return data;
}

// Closes at once with a reset rather than an orderly close.
inline void Abort(SOCKET s) {
  // Lingering switched on with a time of 0 makes closesocket drop unsent data and send a reset.
  linger immediate = {1, 0};
  setsockopt(s, SOL_SOCKET, SO_LINGER, (const char*)&immediate, sizeof immediate);
  closesocket(s);
}

// ---- one started channel ----------------------------------------------------

class TChannelUnderTest {
 public:
  explicit TChannelUnderTest(DWORD callerValue = 0) {
    memset(&record, 0, sizeof record);
    record.size = 84;
    record.callerValue = callerValue;
    // The record's own address is the channel value, the same one Handle() returns, so properties
    // put under Handle() are found when the driver passes this value to getProp.
    record.channel = &record;
    record.getProp = GetProp;
    record.setProp = SetProp;
    record.eventWindow = EventWindow();
    // Points into this same object, as channel does. A copy would still point at the original, so
    // pass the object by reference.
    record.infoRecord = &record.protocolInfo;
    record.protocolInfo.size = 40;
    // The list is shared, so making a second channel also drops the events recorded for the first.
    Events().clear();
  }
  ~TChannelUnderTest() {
    if (started) {
      // Close comes before Shutdown, and both are skipped when the start failed or Stop() has
      // already run.
      Driver().Close(&record, 1);
      Driver().Shutdown(&record);
    }
    // Properties of this record are gone with it.
    std::string prefix = PropKey(&record, &kTelnetSettings, 0);
    // Cuts after the first slash, leaving only the address part of the key. A later record may lie
    // at the same address and would otherwise inherit these properties.
    prefix = prefix.substr(0, prefix.find('/') + 1);
    for (auto it = Props().begin(); it != Props().end();)
      it = it->first.compare(0, prefix.size(), prefix) == 0 ? Props().erase(it) : std::next(it);
    // Events still queued go into the list now, where the next channel's constructor clears them;
    // left in the queue, they would count for that channel.
    PumpPending();
  }
  bool Start() { return started = Driver().StartUp(&record) != 0; }
  void Stop() {
    if (started) Driver().Shutdown(&record);
    started = false;
  }
  const void* Handle() const { return &record; }

  int State() { return Driver().State(&record); }
  int Error(int* severity = 0, std::string* text = 0) {
    int ignored;
    char buffer[512] = "";
    int code = Driver().Error(&record, severity ? severity : &ignored, buffer, sizeof buffer);
    if (text) *text = buffer;
    return code;
  }
  int Open(const std::string& text) { return Driver().Open(&record, text.c_str()); }
  // The length goes along, so zero bytes in the data are passed on, whereas the text for Open ends
  // at its first zero.
  int Write(const std::string& data) { return Driver().Write(&record, data.data(), (int)data.size()); }

  // Reads in chunks of the given size until n bytes came or the timeout.
  std::string ReadUpTo(size_t n, int chunk = 79, DWORD timeout = 60000) {
    std::string data;
    std::vector<char> buffer(chunk);
    DWORD start = GetTickCount();
    // The timeout covers the whole call, not each pause. The last chunk can overshoot n: with n
    // 100 and chunk 79, two full reads return 158 bytes.
    while (data.size() < n && GetTickCount() - start < timeout) {
      // A negative result is treated like no data yet: the loop pumps, sleeps and tries again
      // until the timeout.
      int got = Driver().Read(&record, buffer.data(), chunk);
      if (got > 0) {
        data.append(buffer.data(), got);
        continue;
      }
      PumpPending();
      Sleep(5);
    }
    return data;
  }

  // Reads until the driver reports PORT_CLOSED and nothing is left. The
  // close is reported only once the data before it has been read.
  std::string ReadUntilClosed(int chunk = 79, DWORD timeout = 120000) {
    std::string data;
    std::vector<char> buffer(chunk);
    DWORD start = GetTickCount();
    for (;;) {
      int got = Driver().Read(&record, buffer.data(), chunk);
      if (got > 0) {
        data.append(buffer.data(), got);
        continue;
      }
      PumpPending();
      // Reached only when a read brought nothing, so the timeout does not cut off data that keeps
      // coming. A close recorded at any time since the list was last cleared counts.
      if (CountEvents(PE_PORT_CLOSED) || GetTickCount() - start > timeout) break;
      Sleep(5);
    }
    // Picks up what arrived between the last empty read and the pump that recorded the close.
    int got;
    while ((got = Driver().Read(&record, buffer.data(), chunk)) > 0) data.append(buffer.data(), got);
    return data;
  }

  CommChannelRecord record;
  bool started = false;
};

}  // namespace prtest

#include <commctrl.h>
#include <prsht.h>
#include <shlobj.h>

namespace prtest {

// Where the driver writes RawLog<n>.log.
inline std::string RawLogPath(DWORD callerValue) {
  char documents[MAX_PATH];
  if (FAILED(SHGetFolderPathA(0, CSIDL_PERSONAL, 0, SHGFP_TYPE_CURRENT, documents))) return std::string();
  std::string folder = std::string(documents) + "\\Tellarc\\LogFiles";
  DWORD attributes = GetFileAttributesA(folder.c_str());
  // The invalid value has all bits set, the directory bit included, so it must be ruled out first.
  // Without the log folder the path falls back to the documents folder itself.
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) folder = documents;
  // The value is written as a signed number: 0xFFFFFFFF gives RawLog-1.log.
  return folder + "\\RawLog" + std::to_string((int)callerValue) + ".log";
}

// A caller value no other test program of the run uses.
inline DWORD UniqueCallerValue(int salt) { return 100000 + (GetCurrentProcessId() % 50000) * 10 + salt; }

// The pages a driver hands to the add-page callback, collected in order.
inline std::vector<ProtocolPageRecord>& Added() {
  static std::vector<ProtocolPageRecord> pages;
  return pages;
}

inline int WINAPI AddPage(CommChannelRecord*, ProtocolPageRecord* page) {
  // Keeps a copy, so the record need not outlive the callback; pointers inside it are copied only
  // as pointers.
  Added().push_back(*page);
  return 1;
}

// One page of the channel in a hidden parent, notified as a sheet would:
// its only page, or the one made from the given dialog.
class TDriverPage {
 public:
  explicit TDriverPage(TChannelUnderTest& channel, int dialog = 0) {
    Added().clear();
    Driver().CanAddPropertyPages(&channel.record, AddPage);
    // Made without WS_VISIBLE, so the page inside does not show on the screen even if its own
    // template is visible.
    parent = CreateWindowA("STATIC", "sheet", WS_POPUP, 0, 0, 400, 300, 0, 0, 0, 0);
    for (const ProtocolPageRecord& record : Added()) {
      // Without a dialog id the driver must have added exactly one page; with two, both are
      // skipped and page stays null. With an id, only a template named by that number matches.
      if (dialog ? record.dialog != MAKEINTRESOURCEA(dialog) : Added().size() != 1) continue;
      // The context reaches the dialog procedure as the lParam of WM_INITDIALOG.
      page = CreateDialogParamA(record.instance, record.dialog, parent, record.dialogProc, record.context);
      break;
    }
  }
  // Destroying the parent takes the page with it.
  ~TDriverPage() { DestroyWindow(parent); }
  void Notify(int code) {
    NMHDR header = {parent, 0, (UINT)code};
    // Sent, not posted, so the page has handled the notification when this returns. Its answer is
    // not kept, so a refused apply has to be seen in other ways.
    SendMessageA(page, WM_NOTIFY, 0, (LPARAM)&header);
  }
  void Apply() { Notify(PSN_APPLY); }
  void Click(int id) { SendDlgItemMessageA(page, id, BM_CLICK, 0, 0); }
  bool Checked(int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
  bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(page, id)) != 0; }
  std::string Text(int id) {
    char text[100] = "";
    GetDlgItemTextA(page, id, text, sizeof text);
    return text;
  }
  void SetText(int id, const char* text) { SetDlgItemTextA(page, id, text); }
  std::string Selected(int id, bool combo) {
    LRESULT at = SendDlgItemMessageA(page, id, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
    if (at < 0) return "(none)";
    // The message carries no buffer size, so item texts must be at most 63 characters long.
    char text[64] = "";
    SendDlgItemMessageA(page, id, combo ? CB_GETLBTEXT : LB_GETTEXT, at, (LPARAM)text);
    return text;
  }
  bool Select(int id, const char* text) {
    // Matches the first item that begins with the text, in any case: "10" also selects "100" if
    // that comes first. -1 starts the search at the top.
    return SendDlgItemMessageA(page, id, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)text) != CB_ERR;
  }
  HWND parent = 0;
  HWND page = 0;
};

}  // namespace prtest
