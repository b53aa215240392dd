// TChannel: start-up and shutdown, the hidden window, the connection
// description, requests, mode switches and error texts.
#include "tnchannel.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "pxtrace.h"
#include "textutil.h"
#include "threadwindow.h"

namespace telnet {

namespace {

TThreadWindows gHiddenWindows("TelnetHiddenWindow", HiddenWindowProc);

// The started channels, of every thread.
CRITICAL_SECTION* ChannelsLock() {
  // Built on the first call: the comma expression initializes the critical section and yields true
  // for the static flag, so later calls skip it. It is never deleted, so destructors that run late
  // can still take it.
  static CRITICAL_SECTION lock;
  static bool ready = (InitializeCriticalSection(&lock), true);
  (void)ready;
  return &lock;
}
// Plain pointers, not owned; read and changed only under ChannelsLock. Enlist adds and removes
// them, so a channel has to leave the list before it is destroyed.
std::vector<TChannel*> gChannels;

void CopyText(char* buffer, int length, const char* text) {
  // A null buffer or a length of 0 or less is skipped, which lets Error be asked for the code
  // alone.
  if (buffer && length > 0) CopyStringN(buffer, text, length);
}

}  // namespace

LRESULT CALLBACK HiddenWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TELNET_SOCKET) {
    // Only the channel's own thread ends it, and this is that thread.
    TChannel* channel = TChannel::SocketOwner(window, (SOCKET)wParam);
    if (channel) channel->OnSocketMessage(wParam, lParam);
    return 0;
  }
  if (message == WM_DESTROY) return 1;
  return DefWindowProcA(window, message, wParam, lParam);
}

TChannel::TChannel()
    : TStreamModes(1),
      hiddenWindow(0),
      socketHandle(INVALID_SOCKET),
      dataAvailable(0),
      drained(0),
      readerWaiting(0),
      receiveEvents(0),
      canWrite(1),
      fixedDestination(0),
      targetType(0),
      loginOnly(0),
      openedOnce(0),
      sendFlags(0),
      noDelay(0),
      rawLogAtStart(0),
      receiveStart(0),
      receiveCount(0),
      targetKnown(0),
      ravix20(0),
      sarnex40(0),
      winsockStarted(false) {
  // Zeroed settings and an empty hostName make ConfigInfo return 0 until a host is known.
  memset(&settings, 0, sizeof settings);
  memset(&node, 0, sizeof node);
  memset(receiveBuffer, 0, sizeof receiveBuffer);
  hostName[0] = 0;
  hostLabel[0] = 0;
  memset(password, 0, sizeof password);
}

TChannel::~TChannel() {
  // What Shutdown did not release (a failed start-up, or no shutdown call).
  if (socketHandle != INVALID_SOCKET) closesocket(socketHandle);
  socketHandle = INVALID_SOCKET;
  StopOpen();
  // Delisted before the window is released, so SocketOwner cannot return this channel from here
  // on. WSACleanup comes last because closesocket still needs Winsock; it runs only if the
  // WSAStartup in Init succeeded.
  Enlist(false);
  gHiddenWindows.Release(hiddenWindow);
  hiddenWindow = 0;
  if (winsockStarted) WSACleanup();
}

// Finds the channel a notification is meant for; window and socket must both match, so a notice
// for a socket no channel holds any more gives 0. The lock covers only the search, not later use
// of the returned pointer, so the caller must be on the thread that ends the channel.
TChannel* TChannel::SocketOwner(HWND window, SOCKET s) {
  if (s == INVALID_SOCKET) return 0;
  TChannel* owner = 0;
  EnterCriticalSection(ChannelsLock());
  for (TChannel* channel : gChannels)
    if (channel->hiddenWindow == window && channel->socketHandle == s) owner = channel;
  LeaveCriticalSection(ChannelsLock());
  return owner;
}

// Safe to repeat: a channel is never listed twice, and removing an absent one does nothing.
// Shutdown and the destructor can therefore both call it.
void TChannel::Enlist(bool on) {
  EnterCriticalSection(ChannelsLock());
  std::vector<TChannel*>::iterator found = std::find(gChannels.begin(), gChannels.end(), this);
  if (on && found == gChannels.end()) gChannels.push_back(this);
  if (!on && found != gChannels.end()) gChannels.erase(found);
  LeaveCriticalSection(ChannelsLock());
}

// Socket handle values are reused, so an old notice left in the queue could later match a new
// socket. Must run on the window's own thread, since PeekMessage sees only the calling thread's
// queue.
void TChannel::DropStaleNotifications() {
  if (!hiddenWindow) return;
  std::vector<MSG> kept;
  MSG queued;
  while (PeekMessageA(&queued, hiddenWindow, WM_TELNET_SOCKET, WM_TELNET_SOCKET, PM_REMOVE))
    if (SocketOwner(hiddenWindow, (SOCKET)queued.wParam)) kept.push_back(queued);
  // Reposted only after the queue is drained; posting inside the loop would let PeekMessage fetch
  // the same notices again without end. Their order among themselves is kept.
  for (const MSG& notice : kept) PostMessageA(notice.hwnd, notice.message, notice.wParam, notice.lParam);
}

int TChannel::Init(CommChannelRecord* record) {
  TBaseChannel::Init(record);
  Start(this);
  socketHandle = INVALID_SOCKET;
  canWrite = 1;
  DetermineTargetType();

  WSADATA data;
  // WSAStartup returns its error code directly; WSAGetLastError cannot be relied on while Winsock
  // is not started.
  int rc = WSAStartup(MAKEWORD(1, 1), &data);
  if (rc) {
    LastError = rc;
    return 0;
  }
  winsockStarted = true;

  LoadSettings();

  if (!hiddenWindow) hiddenWindow = gHiddenWindows.Acquire(PrtInstance());
  // A missing window does not fail the start: it is logged, the channel stays unlisted and Init
  // still returns 1.
  if (hiddenWindow) Enlist(true);
  else TPxTrace::instance().Log(PXTRACE_CA | PXTRACE_ERRORS, "telnet: hidden window not created (%lu)",
                                GetLastError());

  if (rawLogAtStart) rawLog.Open(CallerValue);
  return 1;
}

int TChannel::Shutdown(CommChannelRecord*) {
  StopOpen();
  HangUpDialUp();

  Enlist(false);
  gHiddenWindows.Release(hiddenWindow);
  hiddenWindow = 0;
  rawLog.Close();
  SaveSettings();
  return 1;
}

int TChannel::ConfigInfo(char* text, int length) {
  if (fixedDestination || !text || length <= 0) return 0;
  const char* name = hostName[0] ? hostName : settings.Host;
  if (!name[0]) return 0;
  // Six characters are the comma and a port of up to five digits; the >= keeps room for the
  // terminator. A 4-character host needs a length of at least 11, as in "host,65535" plus its
  // null.
  if ((int)strlen(name) + 6 >= length) return 0;
  snprintf(text, length, "%s,%d", name, (int)settings.Port);
  return 1;
}

int TChannel::Request(int request, void* record) {
  enum { TERMINAL_RECORD_SIZE = 44 };
  // The caller states the record's size in its first DWORD; the terminal type goes right behind
  // it, at offset 4, limited to 16.
  if (request != 0 || !record || *static_cast<DWORD*>(record) != TERMINAL_RECORD_SIZE) return 0;
  CopyStringN(static_cast<char*>(record) + 4, settings.TermType, 16);
  return 1;
}

int TChannel::Mode(int mode, int value) {
  int result;
  // The answer comes through result because 0 is a valid one; the return value only says whether
  // the mode was handled there.
  if (StreamMode(mode, value, CallerValue, &result)) return result;
  if (mode == PROTOCOL_MODE_BREAK) {
    if (value != 1 || State != PRT_OPEN) return 0;
    const BYTE brk[2] = {TN_IAC, TN_BRK};
    SendRaw(brk, sizeof brk);
    return 1;
  }
  if (mode == PROTOCOL_MODE_RECEIVE_EVENTS) {
    if (value == 0 || value == 1) {
      receiveEvents = value;
      return 1;
    }
    // Setting returns 1 even when it switches the events off; only a query returns the current
    // value.
    return value == PROTOCOL_MODE_QUERY ? receiveEvents : 0;
  }
  // 8 to 14, 16 and 17 belong to the session-parameter protocol.
  return SessionMode(mode, value);
}

void TChannel::RequestReopen() {
  openedOnce = 0;
  PostEvent(PE_RE_OPENPORT);
}

void TChannel::CopyTerminalType(char* buffer, int size) { CopyStringN(buffer, settings.TermType, size); }

// The driver's own codes and their texts; all but a cancel are severe.
struct TErrorText {
  int code;
  int severity;
  const char* text;
};
static const TErrorText kOwnErrors[] = {
    {TE_CANCELLED, 0, "User cancelled operation."},
    {TE_PENDING, 4, "Asynchronous operation is pending"},
    {TE_NOT_OPENING, 4, "Channel is not being opened"},
    {TE_NO_MEMORY, 4, "Dynamic memory could not be allocated"},
    {TE_NOT_CLOSED, 4, "Channel is not closed"},
    {TE_BEING_OPENED, 4, "Channel is being opened"},
    {TE_THREAD, 4, "Internal error: Thread creation failed."},
};
// Name-service codes, when the string table has no text for them.
static const struct {
  int code;
  const char* text;
} kResolverErrors[] = {
    {11001, "Host not found."},
    {11002, "Non-authoritative host not found."},
    {11003, "Unrecoverable error."},
    {11004, "Host name is valid, but cannot reach host."},
};

int TChannel::Error(int* severity, char* text, int length) {
  int dummy;
  if (!severity) severity = &dummy;
  const int code = LastError;
  *severity = 4;
  // Checked first, because after a dial-up failure LastError holds a dial-up code, which must not
  // be looked up in the tables below.
  if (dialUp.Failed()) {
    char message[256];
    CopyText(text, length, DialUpErrorText((DWORD)code, message, sizeof message) ? message : "Dial-up networking failed.");
    return code;
  }
  for (const TErrorText& entry : kOwnErrors) {
    if (entry.code != code) continue;
    *severity = entry.severity;
    CopyText(text, length, entry.text);
    return code;
  }
  if (code == TE_SYSTEM) {
    char message[512];
    // No arguments are passed, so inserts such as %1 must be left alone. System texts end in a
    // line break, which the loop below cuts off.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, 0, SystemError,
                             LANG_USER_DEFAULT, message, sizeof message, 0);
    while (n && (message[n - 1] == '\n' || message[n - 1] == '\r')) message[--n] = 0;
    CopyText(text, length, n ? message : "Unknown system error");
    return code;
  }
  if (code >= 10001) {
    if (code == 10063 || code == 10065 || code == 11001 || code == 11002) *severity = 1;
    char resource[256];
    // String numbers are the code less 10000: 10061 loads string 61, 11001 loads string 1001.
    if (LoadStringA(PrtInstance(), code - 10000, resource, sizeof resource) > 0) {
      CopyText(text, length, resource);
      return code;
    }
    for (const auto& entry : kResolverErrors)
      if (entry.code == code) CopyText(text, length, entry.text);
    // Replaces the general 11004 text just copied when dial-up is available but its entry is not
    // connected.
    if (code == 11004 && DialUpSupport() && !dialUp.EntryConnected())
      CopyText(text, length, "Host name is valid, but cannot reach host. Use dial-up networking.");
    return code;
  }
  // 0, 2 (connection lost), 120 and the rest: no text.
  CopyText(text, length, "");
  return code;
}

}  // namespace telnet
