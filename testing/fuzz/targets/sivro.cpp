// Frames of the simulator's message handler, sent by a peer on a loopback
// socket to the client that the simulator driver reads them with, and the
// answer of its port announcer to the driver's HTTP lookup.
#include <winsock2.h>
#include <windows.h>

#include <string>

#include "mphclient.h"
#include "targets.h"

namespace {

SOCKET listener = INVALID_SOCKET;
int port = 0;

// What the callbacks saw during one run. RunFrames hands its address over as the owner pointer and
// reads the counts afterwards.
struct TOwner {
  int opened = 0, data = 0, closed = 0, refused = 0;
  bool dropped = false;  // a handler disconnected: the connection is gone
};

void Opened(SivroConnection*, int, void* owner) { ++static_cast<TOwner*>(owner)->opened; }
// The first payload byte picks the reaction: 0xDD drops the whole connection, 0xEE closes just
// this channel, and anything else is only counted.
void Data(SivroConnection* c, int channel, int length, const char* payload, void* owner) {
  TOwner* o = static_cast<TOwner*>(owner);
  ++o->data;
  if (length < 0 || length > 0xFFFF) FuzzFail("a data frame of %d bytes", length);
  // This reads one byte beyond the payload, so the client's buffer has to hold length + 1 bytes.
  if (payload && payload[length] != 0) FuzzFail("a payload without its terminator");
  // The driver answers some frames and may close the connection from here.
  if (length > 0 && (unsigned char)payload[0] == 0xDD && !o->dropped) {
    // Set before the disconnect, because RunFrames must neither receive on this connection nor
    // disconnect it again.
    o->dropped = true;
    SivroDisconnect(c);
  } else if (length > 0 && (unsigned char)payload[0] == 0xEE) {
    SivroCloseChannel(c, channel);
  }
}
void Closed(SivroConnection*, int, void* owner) { ++static_cast<TOwner*>(owner)->closed; }
void Refused(SivroConnection*, const char*, const char*, void* owner) { ++static_cast<TOwner*>(owner)->refused; }

SOCKET Listen(int* boundPort);

void SetUpSivro() {
  if (listener != INVALID_SOCKET) return;
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  listener = Listen(&port);
}

int RunFrames(const uint8_t* data, size_t size) {
  // Connecting before accept works on a single thread: the listening socket's backlog completes
  // the connection.
  SivroConnection* c = SivroConnect("127.0.0.1", port);
  if (!c) {
    FuzzFail("no connection to the loopback peer");
    return -1;
  }
  SOCKET peer = accept(listener, 0, 0);
  TOwner owner;
  SivroOpenChannel(c, "fuzz", kSivroComponent, Opened, Data, Closed, Refused, &owner);
  size_t sent = 0;
  // Nothing reads from the client's side until this loop is over, so the whole input has to fit in
  // the socket buffers.
  while (sent < size) {
    int n = send(peer, reinterpret_cast<const char*>(data) + sent, (int)(size - sent), 0);
    if (n <= 0) break;
    sent += (size_t)n;
  }
  // Ends the stream for the client while the peer can still receive, so the reading loop below
  // comes to an end instead of waiting for more.
  shutdown(peer, SD_SEND);
  int result = 1, reads = 0;
  while (result == 1 && !owner.dropped) {
    result = SivroReceive(c);
    if (++reads > 100000) {
      FuzzFail("the reader does not see the end of the stream");
      break;
    }
  }
  if (!owner.dropped) SivroDisconnect(c);
  closesocket(peer);
  // Packs the counts into one number. With result 0, one open, no refusal, a close and some data
  // it is 0 + 3*(1 + 2*(0 + 2*1)) + 100 = 115.
  return result + 3 * (owner.opened + 2 * (owner.refused + 2 * (owner.closed ? 1 : 0))) + (owner.data ? 100 : 0);
}

// The port announcer's side: each connection gets the current answer,
// after the request is read, and is closed.
SOCKET announcer = INVALID_SOCKET;
int announcerPort = 0;
// Shared with the announcer's thread without a lock; the two events pass it back and forth.
std::string answer;
HANDLE answerReady = 0, answerSent = 0;

DWORD WINAPI Announce(void*) {
  for (;;) {
    SOCKET s = accept(announcer, 0, 0);
    if (s == INVALID_SOCKET) return 0;
    WaitForSingleObject(answerReady, INFINITE);
    char request[1024];
    // The request is taken first because closing a TCP socket with unread input can reset the
    // connection and lose the answer.
    recv(s, request, sizeof request, 0);
    size_t sent = 0;
    while (sent < answer.size()) {
      int n = send(s, answer.data() + sent, (int)(answer.size() - sent), 0);
      if (n <= 0) break;
      sent += (size_t)n;
    }
    shutdown(s, SD_SEND);
    closesocket(s);
    SetEvent(answerSent);
  }
}

SOCKET Listen(int* boundPort) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, (sockaddr*)&address, sizeof address);
  listen(s, 4);
  int length = sizeof address;
  // Binding to port 0 lets the system choose a free port, which is only known by asking for it
  // here.
  getsockname(s, (sockaddr*)&address, &length);
  *boundPort = ntohs(address.sin_port);
  return s;
}

void SetUpLookup() {
  if (announcer != INVALID_SOCKET) return;
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  announcer = Listen(&announcerPort);
  answerReady = CreateEventA(0, FALSE, FALSE, 0);
  answerSent = CreateEventA(0, FALSE, FALSE, 0);
  // The thread uses the socket and both events at once, so they are made before it. Closing the
  // handle does not stop it.
  CloseHandle(CreateThread(0, 0, Announce, 0, 0, 0));
}

// The announcer's HTTP answer: the port is the body's line.
int RunLookup(const uint8_t* data, size_t size) {
  answer.assign(reinterpret_cast<const char*>(data), size);
  // The answer must be complete before this, as the thread may read it as soon as the event is
  // set.
  SetEvent(answerReady);
  char message[64];
  memset(message, 0x5A, sizeof message);
  // The lookup is told 40 of the 64 bytes, so byte 40 must keep its 0x5A fill and an end must lie
  // within bytes 0 to 39.
  int found = SivroLookupPort("127.0.0.1", announcerPort, message, 40);
  if (memchr(message, 0, 40) == nullptr) FuzzFail("the message ran past its size");
  if (message[40] != 0x5A) FuzzFail("the message was written past its size");
  if (found == 0 || found < -1) FuzzFail("port %d", found);
  // Gives the announcer up to ten seconds to finish with the answer before the next run replaces
  // it.
  WaitForSingleObject(answerSent, 10000);
  // A port of 80 gives 1, 65536 gives 2 and a failed lookup 0.
  return found > 0 ? 1 + (found > 65535 ? 1 : 0) : 0;
}

const char* const kFrameTokens[] = {"\xff\x00\x01", "\xff\x00\x02\x02\x00", "\x00\x00\x05hello", "\xff\xff\xff",
                                    "\x01\x00\x00", "\xff\x00\x02\x04\x00", "\xff\x00\x01\x06", nullptr};

const char* const kHttpTokens[] = {"HTTP/1.0 200 OK\r\n", "Content-Type: text/plain\r\n", "\r\n", "\n",
                                   "65535", "-1", "99999999999", nullptr};

}  // namespace

const TFuzzTarget kFuzzSivroFrames = {"sivro", RunFrames, 8192, SetUpSivro, kFrameTokens};
const TFuzzTarget kFuzzSivroLookup = {"sivroport", RunLookup, 8192, SetUpLookup, kHttpTokens};
