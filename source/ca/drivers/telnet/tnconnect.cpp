// TChannel: the connect step of both opens (the framework runs it, on a
// worker for an asynchronous open), closing, and the socket notifications
// of the hidden window.
#include "tnchannel.h"

#include <ws2tcpip.h>

#include <stdio.h>
#include <string.h>

#include "cfgvault.h"
#include "pxtrace.h"
#include "textutil.h"

namespace telnet {

namespace {

// Checks characters only, not form: "1.2.3" passes and so does an empty text, so Connect turns an
// empty address away first and leaves the rest to inet_addr.
bool IsDottedNumber(const char* address) {
  for (const char* p = address; *p; ++p)
    if (!(*p >= '0' && *p <= '9') && *p != '.') return false;
  return true;
}

}  // namespace

// No more notifications for the socket once it is closed: its handle value
// may come back for the next connection.
void TChannel::CloseSocket(SOCKET s) {
  if (hiddenWindow) WSAAsyncSelect(s, hiddenWindow, 0, 0);
  closesocket(s);
  DropStaleNotifications();
}

// A node counts only when it is both chosen and filled in; otherwise settings.Host is taken.
// isHost tells Connect which port applies: the configured one for the host, 23 for a node.
const char* TChannel::SelectedAddress(bool* isHost) {
  *isHost = false;
  if (node.choice == NODE_A && node.NodeA[0]) return node.NodeA;
  if (node.choice == NODE_B && node.NodeB[0]) return node.NodeB;
  *isHost = true;
  return settings.Host;
}

// "host", "host,port" or "host,port,terminal type"; parts out of bounds
// are ignored, a host part of 80 characters or more voids the whole text.
void TChannel::ApplyOpenText(const char* text) {
  if (!text || !*text) return;
  // Missing parts stay empty and leave their setting alone: "alpha,2023" sets host and port and
  // keeps the terminal type, while ",,vt100" changes the terminal type alone. Anything after a
  // third comma is dropped.
  std::string parts[3];
  const char* p = text;
  for (int i = 0; i < 3; ++i) {
    const char* comma = strchr(p, ',');
    parts[i] = comma ? std::string(p, comma - p) : std::string(p);
    if (!comma) break;
    p = comma + 1;
  }
  const std::string& host = parts[0];
  const std::string& port = parts[1];
  const std::string& termType = parts[2];
  if (host.size() >= sizeof settings.Host) return;
  if (!host.empty()) {
    CopyStringN(settings.Host, host.c_str(), sizeof settings.Host);
    node.choice = NODE_HOST;
    node.size = sizeof node;
    SetData(GUID_NC_TERMINAL_SETTINGS, 0, &node, sizeof node);
  }
  // Nine digits at most keep atol within a 32-bit long: 999999999 still fits, and the range check
  // below then rejects it.
  if (!port.empty() && port.size() <= 9 && port.find_first_not_of("0123456789") == std::string::npos) {
    long value = atol(port.c_str());
    // A port above 65535 would be cut to 16 bits and reach another service.
    if (value > 0 && value <= 65535) settings.Port = (DWORD)value;
  }
  if (!termType.empty() && termType.size() < sizeof settings.TermType)
    CopyStringN(settings.TermType, termType.c_str(), sizeof settings.TermType);
}

int TChannel::PrepareOpen(const char* text) {
  NodeSelectionRecord stored;
  memset(&stored, 0, sizeof stored);
  if (GetData(GUID_NC_TERMINAL_SETTINGS, 0, &stored, sizeof stored)) {
    node = stored;
    node.NodeA[sizeof node.NodeA - 1] = 0;
    node.NodeB[sizeof node.NodeB - 1] = 0;
  } else {
    node.choice = NODE_HOST;
  }
  ApplyOpenText(text);

  // Notifications of an earlier socket still queued.
  DropStaleNotifications();

  // A missing destination is asked for when dialogs may be shown; the login
  // dialog comes before the first connect and, login fields only, after it.
  bool isHost;
  bool noAddress = !SelectedAddress(&isHost)[0];
  bool missing = noAddress || settings.Port == 0;
  bool appHidden = AppWindow && !IsWindowVisible(AppWindow);
  int dialog = -1;
  // The full dialog comes up when the destination is incomplete, dialogs are allowed and the
  // application window is not hidden, or when no open has succeeded yet and the login dialog is
  // switched on. dialog stays -1 when none is shown; 0 means cancelled, 1 means OK.
  if ((!(Flags & PRT_FLAG_NO_DIALOGS) && !appHidden && missing) || (!openedOnce && settings.ShowLoginDialog))
    dialog = RunConnectDialog(true);
  else if (settings.ShowLoginDialog && !noAddress)
    dialog = RunConnectDialog(false);
  // noAddress was taken before the dialog, so it counts only when no dialog ran; a host left empty
  // in the dialog is caught by Connect.
  if (dialog == -1 && noAddress) {
    State = PRT_CLOSED;
    LastError = TE_NO_DESTINATION;
    return 0;
  }
  if (dialog == 0) {
    State = PRT_CLOSED;
    LastError = TE_CANCELLED;
    return 0;
  }

  Reset();
  receiveStart = 0;
  receiveCount = 0;
  closedTail.clear();
  canWrite = 0;
  dataAvailable = 0;
  drained = 0;
  readerWaiting = 0;
  binary = 0;
  // A name from an earlier connection must not describe this one.
  hostName[0] = 0;
  hostLabel[0] = 0;
  return 1;
}

// Takes the socket out while holding openLock and does the slow work after unlocking, so that the
// other thread is not kept waiting. TakeSocket locks openLock again on the same thread, so the
// lock must be re-entrant. Closing a closed channel succeeds at once.
int TChannel::Close(int force) {
  TLockGuard lock(openLock);
  if (State == PRT_CLOSED) return 1;
  if (!AbortForClose(&force, socketHandle != INVALID_SOCKET)) return 0;
  State = PRT_CLOSING;
  SOCKET s = TakeSocket();
  lock.Unlock();

  if (s != INVALID_SOCKET) {
    // Lingering on with a time of 0 makes closesocket drop unsent data and reset the connection
    // instead of waiting for the peer.
    linger immediate = {1, 0};
    setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&immediate), sizeof immediate);
    shutdown(s, SD_BOTH);
    if (hiddenWindow) WSAAsyncSelect(s, hiddenWindow, 0, 0);
    int closed = closesocket(s);
    DropStaleNotifications();
    if (closed == SOCKET_ERROR && !force) {
      SocketError(WSAGetLastError());
      return 0;
    }
  }
  HangUpDialUp();
  LastError = 0;
  dialUp.ClearFailed();
  canWrite = 0;
  dataAvailable = 0;
  drained = 0;
  readerWaiting = 0;
  State = PRT_CLOSED;
  return 1;
}

void TChannel::HangUpDialUp() {
  DWORD error = 0;
  if (dialUp.HangUp(&error)) return;
  if (!LastError) LastError = (int)error;
  dialUp.SetFailed();
}

// Whoever gets the handle has to close it. Reading and clearing it under one lock means that two
// threads ending the same connection cannot both close it: the second gets INVALID_SOCKET.
SOCKET TChannel::TakeSocket() {
  TLockGuard lock(openLock);
  SOCKET s = socketHandle;
  socketHandle = INVALID_SOCKET;
  return s;
}

// Closes the socket only while the channel still holds it. If Close or InterruptOpen took it
// during the connect, they close it, and a second closesocket could hit another socket that has
// since got the same handle value.
void TChannel::ReleaseSocket(SOCKET expected) {
  TLockGuard lock(openLock);
  if (socketHandle != expected) return;
  socketHandle = INVALID_SOCKET;
  lock.Unlock();
  CloseSocket(expected);
}

namespace {

enum {
  IDD_CONNECT_LOGIN = 107,
  IDD_CONNECT = 108,
  IDC_USER = 1014,
  IDC_PASSWORD = 1015,
  IDC_CONNECT_HELP = 1016,
  CONNECT_HELP_CONTEXT = 105,
  IDC_HOST = 1018,
  IDC_PORT = 1019,
  IDC_DOMAIN = 1021,
  FOCUS_TIMER = 12345,
};

void SetField(HWND dialog, int id, const char* text, int limit, bool enable) {
  SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, limit, 0);
  if (text) SetDlgItemTextA(dialog, id, text);
  EnableWindow(GetDlgItem(dialog, id), enable);
}

template <size_t N>
void ReadField(HWND dialog, int id, char (&field)[N]) {
  memset(field, 0, N);
  GetDlgItemTextA(dialog, id, field, (int)N);
}

}  // namespace

// Serves both connect dialogs and tells them apart by the presence of the host field. The channel
// pointer arrives with WM_INITDIALOG and is kept in DWLP_USER; before that it is null, hence the
// checks in the help branches.
INT_PTR CALLBACK ConnectDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  TChannel* channel = reinterpret_cast<TChannel*>(GetWindowLongPtrA(dialog, DWLP_USER));
  bool full = GetDlgItem(dialog, IDC_HOST) != NULL;
  switch (message) {
    case WM_INITDIALOG: {
      channel = reinterpret_cast<TChannel*>(lParam);
      SetWindowLongPtrA(dialog, DWLP_USER, (LONG_PTR)channel);
      TStreamSettings& s = channel->settings;
      char caption[300];
      // The caption fits in 300 bytes: at most 250 characters of AppText, 13 for " - Connecting"
      // and up to 13 for " #" with a signed 32-bit number.
      if (channel->AppText && *channel->AppText)
        snprintf(caption, sizeof caption, "%.250s - Connecting", channel->AppText);
      else
        lstrcpyA(caption, "Connecting");
      if (channel->CallerValue) {
        size_t n = strlen(caption);
        snprintf(caption + n, sizeof caption - n, " #%d", (int)channel->CallerValue);
      }
      SetWindowTextA(dialog, caption);
      if (full) {
        SetDlgItemInt(dialog, IDC_PORT, s.Port, FALSE);
        SetField(dialog, IDC_PORT, 0, 6, true);
        SetField(dialog, IDC_HOST, s.Host, sizeof s.Host - 1, true);
      }
      bool login = s.ShowLoginDialog != 0;
      SetField(dialog, IDC_DOMAIN, s.Domain, 39, login && s.DetectDomain);
      SetField(dialog, IDC_USER, login && s.DetectUser ? s.UserName : 0, 39, login && s.DetectUser);
      SetField(dialog, IDC_PASSWORD, 0, 39, login && s.DetectPassword);
      // Returning TRUE lets the system put the focus on the first control afterwards. With a user
      // name already known, a 1 ms timer moves it to the password once the dialog is up.
      if (!full && s.UserName[0]) SetTimer(dialog, FOCUS_TIMER, 1, 0);
      return TRUE;
    }
    case WM_TIMER:
      if (wParam == FOCUS_TIMER) {
        KillTimer(dialog, FOCUS_TIMER);
        SetFocus(GetDlgItem(dialog, IDC_PASSWORD));
      }
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        TStreamSettings& s = channel->settings;
        if (full) {
          BOOL ok = FALSE;
          UINT port = GetDlgItemInt(dialog, IDC_PORT, &ok, FALSE);
          // A port beyond 16 bits would reach another service.
          if (ok && port <= 65535) s.Port = port;
          ReadField(dialog, IDC_HOST, s.Host);
        }
        bool user = false, password = false, domain = false;
        if (s.ShowLoginDialog) {
          if (s.DetectUser) {
            ReadField(dialog, IDC_USER, s.UserName);
            user = true;
            if (channel->sarnex40) {
              ReadField(dialog, IDC_DOMAIN, s.Domain);
              domain = true;
            }
          }
          if (s.DetectPassword) {
            ReadField(dialog, IDC_PASSWORD, channel->password);
            password = true;
          }
        }
        channel->login.Arm(user, password, domain);
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      if (LOWORD(wParam) == IDC_CONNECT_HELP && channel) {
        PrtHelpContext(channel->AppWindow, CONNECT_HELP_CONTEXT);
        return TRUE;
      }
      break;
    case WM_HELP:
      if (channel) PrtHelpRequest(channel->AppWindow, reinterpret_cast<const HELPINFO*>(lParam), CONNECT_HELP_CONTEXT);
      return TRUE;
  }
  return FALSE;
}

int TChannel::RunConnectDialog(bool full) {
  INT_PTR result = DialogBoxParamA(PrtInstance(), MAKEINTRESOURCEA(full ? IDD_CONNECT : IDD_CONNECT_LOGIN),
                                   AppWindow, ConnectDialogProc, (LPARAM)this);
  // DialogBoxParamA gives 0 or -1 when the dialog cannot be made; both count as a cancel, so
  // PrepareOpen ends with TE_CANCELLED.
  return result == 1 ? 1 : 0;
}

// Returns 1 when connected, 0 on failure with LastError set, and -1 when the open was aborted.
// Dialling, name lookups and connect can each block for long, so CheckAbort is asked between them.
// Once the socket is stored in the channel, each way out but success goes through ReleaseSocket.
int TChannel::Connect() {
  if (CheckAbort()) return -1;
  DWORD dialError = 0;
  dialUp.Dial(AppWindow, (Flags & PRT_FLAG_NO_DIALOGS) != 0, &dialError);
  if (dialUp.Failed()) {
    LastError = (int)dialError;
    return 0;
  }
  if (CheckAbort()) return -1;

  bool isHost;
  char address[sizeof settings.Host];
  CopyStringN(address, SelectedAddress(&isHost), sizeof address);
  unsigned port = isHost ? settings.Port : 23;
  if (!address[0]) {
    LastError = TE_NO_DESTINATION;
    return 0;
  }

  sockaddr_in peer;
  memset(&peer, 0, sizeof peer);
  peer.sin_family = AF_INET;
  peer.sin_port = htons((u_short)port);
  hostent* entry = 0;
  unsigned long ip = INADDR_NONE;
  // A numeric address needs no lookup, but digits and dots that inet_addr refuses are still tried
  // as a name. Other texts are looked up first, and inet_addr then gets the forms it also knows,
  // such as hexadecimal.
  if (IsDottedNumber(address)) {
    ip = inet_addr(address);
    if (ip == INADDR_NONE) entry = gethostbyname(address);
  } else {
    entry = gethostbyname(address);
    if (!entry) ip = inet_addr(address);
  }
  // Only an IPv4 answer counts. The address is copied because Winsock owns the hostent and reuses
  // it at the next lookup; any other answer is dropped and leaves ip as it was.
  if (entry && entry->h_addrtype == AF_INET && entry->h_length == 4 && entry->h_addr_list && entry->h_addr_list[0])
    memcpy(&ip, entry->h_addr_list[0], 4);
  else
    entry = 0;
  if (ip == INADDR_NONE) {
    int error = WSAGetLastError();
    LastError = error ? error : WSAHOST_NOT_FOUND;
    return 0;
  }
  peer.sin_addr.s_addr = ip;
  if (CheckAbort()) return -1;

  // The reverse lookup serves the names only: if it fails, hostName and hostLabel stay empty and
  // the connect goes on. "gate.lab" gives the label "gate".
  if (!entry) entry = gethostbyaddr(reinterpret_cast<const char*>(&ip), 4, AF_INET);
  if (entry && entry->h_name) {
    CopyStringN(hostName, entry->h_name, sizeof hostName);
    CopyStringN(hostLabel, hostName, sizeof hostLabel);
    char* dot = strchr(hostLabel, '.');
    if (dot) *dot = 0;
  }
  if (CheckAbort()) return -1;

  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  if (s == INVALID_SOCKET) {
    SocketError(WSAGetLastError());
    if (!LastError) LastError = WSAENOTSOCK;
    return 0;
  }
  {
    // From here on Close and InterruptOpen can find the socket and close it to break a blocking
    // connect. An abort that came earlier found no socket, so CheckAbort is asked once more before
    // connect.
    TLockGuard lock(openLock);
    socketHandle = s;
  }

  if (CheckAbort()) {
    ReleaseSocket(s);
    return -1;
  }
  int rc = connect(s, reinterpret_cast<sockaddr*>(&peer), sizeof peer);
  int error = rc == SOCKET_ERROR ? WSAGetLastError() : 0;
  if (CheckAbort()) {
    ReleaseSocket(s);
    return -1;
  }
  if (rc == SOCKET_ERROR) {
    LastError = error ? error : WSAECONNREFUSED;
    TPxTrace::instance().Log(PXTRACE_CA | PXTRACE_WARNINGS, "telnet: connect to %s:%u failed (%d)", address, port,
                             LastError);
    ReleaseSocket(s);
    return 0;
  }
  if (noDelay) {
    BOOL on = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  }
  // WSAAsyncSelect also makes the socket non-blocking, so it has to come after the blocking
  // connect.
  if (WSAAsyncSelect(s, hiddenWindow, WM_TELNET_SOCKET, FD_READ | FD_WRITE | FD_OOB | FD_CLOSE) == SOCKET_ERROR) {
    int selectError = WSAGetLastError();
    LastError = selectError ? selectError : WSAEINVAL;
    ReleaseSocket(s);
    return 0;
  }
  LastError = 0;
  canWrite = 1;
  return 1;
}

// A Close with force took the socket while we were connecting.
int TChannel::ConfirmOpen() {
  if (socketHandle == INVALID_SOCKET) {
    if (!LastError) LastError = WSAENOTSOCK;
    return 0;
  }
  openedOnce = 1;
  return 1;
}

void TChannel::DropOpen() {
  SOCKET s = TakeSocket();
  canWrite = 0;
  if (s != INVALID_SOCKET) CloseSocket(s);
}

// A blocking connect returns once its socket is closed.
void TChannel::InterruptOpen() {
  SOCKET s = TakeSocket();
  if (s != INVALID_SOCKET) CloseSocket(s);
}

void TChannel::OnSocketMessage(WPARAM wParam, LPARAM lParam) {
  // Notifications still queued for an earlier socket of this channel.
  if (socketHandle == INVALID_SOCKET || (SOCKET)wParam != socketHandle) return;
  int error = WSAGETSELECTERROR(lParam);
  if (error) {
    // These three errors end the connection without a drain; any other error in a notification is
    // ignored and the channel stays open.
    if (error == WSAENETDOWN || error == WSAECONNABORTED || error == WSAECONNRESET) ConnectionLost(false);
    return;
  }
  switch (WSAGETSELECTEVENT(lParam)) {
    case FD_READ:
      dataAvailable = 1;
      drained = 0;
      if (gForceReceiveEvent || (receiveEvents && readerWaiting)) PostEvent(PE_RECEIVE);
      readerWaiting = 0;
      break;
    case FD_WRITE:
      canWrite = 1;
      break;
    case FD_OOB:
      dataAvailable = 1;
      break;
    case FD_CLOSE:
      ConnectionLost(true);
      break;
    default:
      break;
  }
}

// What the peer sent before it closed is still in the socket: take it in
// now, so that the caller can read it after the close.
void TChannel::DrainBeforeLoss() {
  canWrite = 0;  // no replies into a closing connection
  std::string filtered(RECEIVE_BUFFER_SIZE, '\0');
  for (;;) {
    int error = 0;
    // A count of 0 does not end the loop, since a block may hold only bytes that the filter
    // removes. The buffer, 262144 + 4096 = 266240 bytes, has room for a whole block.
    int count = ReceiveBlock(reinterpret_cast<BYTE*>(&filtered[0]), RECEIVE_BUFFER_SIZE, &error);
    if (count < 0) break;
    closedTail.append(filtered.data(), count);
  }
}

// A call that finds no socket returns at once, so a connection already ended is not reported
// again. The drain comes before TakeSocket because it reads from the socket. LastError is set
// after the hang-up so that TE_CONNECTION_LOST stands over a dial-up error, and State before the
// event so that its handler finds the channel closed.
void TChannel::ConnectionLost(bool drain) {
  if (socketHandle == INVALID_SOCKET) return;
  if (drain) DrainBeforeLoss();
  SOCKET s = TakeSocket();
  if (s != INVALID_SOCKET) CloseSocket(s);
  canWrite = 0;
  dataAvailable = 0;
  drained = 0;
  readerWaiting = 0;
  HangUpDialUp();
  dialUp.ClearFailed();
  LastError = TE_CONNECTION_LOST;
  State = PRT_CLOSED;
  TPxTrace::instance().Log(PXTRACE_CA | PXTRACE_WARNINGS, "telnet: connection lost");
  PostEvent(PE_PORT_CLOSED);
}

// WSAEWOULDBLOCK only means "not now", so it clears LastError. After WSAECONNABORTED,
// ConnectionLost leaves TE_CONNECTION_LOST, which the socket code then replaces: the caller sees
// 10053, not 2.
void TChannel::SocketError(int code) {
  if (code == WSAEWOULDBLOCK) {
    LastError = 0;
    return;
  }
  if (code == WSAECONNABORTED) ConnectionLost(false);
  LastError = code;
}

}  // namespace telnet
