// The monitor's SMTP client.
#include "kvsmtp.h"

#include <ws2tcpip.h>
#include <string.h>

#include <string>

const char* const KvSmtpClient::HeloLiteral = "127.0.0.1";

// A null name is kept as an empty string. The constructor only stores its arguments; Winsock and
// the socket wait for Connect.
KvSmtpClient::KvSmtpClient(const char* name, unsigned short number, int wait)
    : host(name ? name : ""), port(number), waitMs(wait) {}

KvSmtpClient::~KvSmtpClient() {
  // The socket is closed before WSACleanup, because closing it needs Winsock still running.
  // started is set only after a WSAStartup that worked, so startup and cleanup stay paired.
  if (socket != INVALID_SOCKET) closesocket(socket);
  if (started) WSACleanup();
}

int KvSmtpClient::Connect() {
  if (!started) {
    if (WSAStartup(MAKEWORD(1, 1), &wsa) != 0) return 0;
    started = 1;
  }
  socket = ::socket(AF_INET, SOCK_STREAM, 0);
  if (socket == INVALID_SOCKET) return 0;
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = inet_addr(HostName());
  // inet_addr understands numeric IPv4 text; INADDR_NONE sends other text, such as a host name,
  // through a lookup whose first IPv4 address is taken.
  if (address.sin_addr.s_addr == INADDR_NONE) {
    hostent* found = gethostbyname(HostName());
    if (!found || found->h_addrtype != AF_INET || !found->h_addr_list[0]) return 0;
    memcpy(&address.sin_addr, found->h_addr_list[0], sizeof address.sin_addr);
  }
  // The connect waits at most the bound: non-blocking, then select.
  u_long on = 1;
  ioctlsocket(socket, FIONBIO, &on);
  if (connect(socket, (sockaddr*)&address, sizeof address) != 0) {
    if (WSAGetLastError() != WSAEWOULDBLOCK) return 0;
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(socket, &writable);
    FD_SET(socket, &failed);
    // timeval wants seconds and microseconds: 1500 ms becomes 1 s and 500 * 1000 = 500000 us.
    timeval limit = {waitMs / 1000, (waitMs % 1000) * 1000};
    // Winsock reports a refused connect in the except set, so watching it ends the wait early.
    // Only a writable socket counts as connected; 0 from select is the timeout.
    if (select(0, nullptr, &writable, &failed, &limit) <= 0 || !FD_ISSET(socket, &writable)) return 0;
  }
  u_long off = 0;
  // Blocking mode has to come back, since the two timeouts below bound blocking calls.
  ioctlsocket(socket, FIONBIO, &off);
  DWORD wait = (DWORD)waitMs;
  setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, (const char*)&wait, sizeof wait);
  setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, (const char*)&wait, sizeof wait);
  return 1;
}

int KvSmtpClient::SendText(const char* text, int length) {
  int sent = 0;
  while (sent < length) {
    int piece = length - sent > 65535 ? 65535 : length - sent;
    // send may take less than it was offered, so the loop goes on after the bytes really taken. At
    // best 70000 bytes go out as 65535 and 4465.
    int done = send(socket, text + sent, piece, 0);
    if (done <= 0) {
      status.Assign("Send:error");
      return 0;
    }
    sent += done;
  }
  return 1;
}

int KvSmtpClient::Send(const char* text) { return SendText(text, (int)strlen(text)); }

int KvSmtpClient::ExpectReply(const char* code) {
  char buffer[1025];
  // One byte stays free for the terminator that strstr needs. A closed connection gives 0 bytes,
  // so the text is empty and no reply code is found in it.
  int got = recv(socket, buffer, 1024, 0);
  if (got < 0) {
    status.Assign("Received:none");
    return 0;
  }
  buffer[got] = 0;
  if (strstr(buffer, code)) return 1;
  status.Assign("Received:");
  status.Append(buffer);
  return 0;
}

void KvDotStuff(const char* body, KvString& out) {
  std::string text;
  int lineStart = 1;
  for (const char* p = body ? body : ""; *p; ++p) {
    // A line holding only a full stop would end the message at the server. lineStart begins as 1
    // so that the first line counts too: ".a\n.b" becomes "..a\n..b".
    if (lineStart && *p == '.') text += '.';
    text += *p;
    lineStart = *p == '\n';
  }
  out.Assign(text.c_str());
}

int KvSmtpClient::SendMail(const char* sender, const char* recipient, const char* subject, const char* body) {
  if (!Connect() || !ExpectReply("220")) return 0;
  std::string helo = std::string("HELO ") + HeloLiteral + "\r\n";
  if (!Send(helo.c_str()) || !ExpectReply("250")) return 0;
  std::string from = std::string("MAIL FROM: ") + sender + "\r\n";
  if (!Send(from.c_str()) || !ExpectReply("250")) return 0;
  std::string to = std::string("RCPT TO: ") + recipient + "\r\n";
  if (!Send(to.c_str()) || !ExpectReply("250")) return 0;
  if (!Send("DATA\r\n") || !ExpectReply("354")) return 0;
  std::string headers = std::string("From: ") + sender + "\r\nSubject: " + subject + "\r\n";
  // After the 354 the server stays silent until the closing full stop, so the headers and the
  // content are sent without waiting for a reply.
  if (!Send(headers.c_str())) return 0;
  KvString stuffed;
  KvDotStuff(body, stuffed);
  std::string content = std::string("Content-Type: text/plain; charset=iso-8859-1\r\n") +
                        "Content-Transfer-Encoding: 8bit\r\n\r\n" + (stuffed.Text() ? stuffed.Text() : "") + "\r\n";
  if (!Send(content.c_str())) return 0;
  if (!Send("\r\n.\r\n") || !ExpectReply("250")) return 0;
  // The QUIT reply is read but does not change the outcome.
  KvString kept(Status());
  if (Send("QUIT\r\n")) ExpectReply("221");
  // A missing or different QUIT reply has put its own text into status, so the text from before
  // QUIT is restored.
  status.Assign(kept.Text());
  return 1;
}
