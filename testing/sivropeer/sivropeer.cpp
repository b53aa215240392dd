// The simulator peer's thread: one select loop over both listeners and the
// client's connection.
#include "sivropeer.h"

#include <string.h>

namespace {

// Runs a one-client peer on loopback: the constructor opens two listeners and starts a thread
// whose loop accepts connections, answers HTTP requests and cuts the client's byte stream into
// frames. Each complete frame is recorded and, where a rule matches, answered at once. Test
// threads set the answers, read the records and send bytes through the same object, so the client
// socket, the buffer of pending bytes, the frames and the reply settings are shared under one
// lock. The listeners and ports are set before the thread starts and stay fixed while it runs.
SOCKET Listen(int* port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address;
  memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = inet_addr("127.0.0.1");
  if (bind(s, (sockaddr*)&address, sizeof address) != 0 || listen(s, 8) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  int length = sizeof address;
  // The address was bound with port 0, which lets the system pick a free port; the chosen one has
  // to be read back here.
  getsockname(s, (sockaddr*)&address, &length);
  *port = ntohs(address.sin_port);
  return s;
}

// A send may take only part of the data, so the rest is offered again until all is gone. On false,
// some bytes may already have left.
bool SendAll(SOCKET s, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    int n = send(s, data.data() + sent, (int)(data.size() - sent), 0);
    if (n <= 0) return false;
    sent += (size_t)n;
  }
  return true;
}

}  // namespace

TSivroPeer::TSivroPeer() {
  InitializeCriticalSection(&lock);
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  httpListener = Listen(&httpPort);
  handlerListener = Listen(&handlerPort);
  // Both listeners are needed: if either fails, the ports go to 0 and no thread starts, which
  // makes Ok() false.
  if (httpListener == INVALID_SOCKET || handlerListener == INVALID_SOCKET) {
    httpPort = handlerPort = 0;
    return;
  }
  thread = CreateThread(0, 0, Run, this, 0, 0);
}

TSivroPeer::~TSivroPeer() {
  // The loop looks at this flag between rounds, so an idle thread ends within about 50 ms, while
  // one busy in ServeHttp finishes that request first. The sockets and the lock are released only
  // after the thread has ended, because it uses them until then.
  InterlockedExchange(&stop, 1);
  if (thread) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  for (SOCKET s : {httpListener, handlerListener, client})
    if (s != INVALID_SOCKET) closesocket(s);
  DeleteCriticalSection(&lock);
}

std::string TSivroPeer::DefaultHttpAnswer() const {
  return "HTTP/1.0 200 OK\nServer: sivro-test\nContent-Type: text/plain\n\n" + std::to_string(handlerPort) + "\n";
}

void TSivroPeer::SetHttpAnswer(const std::string& answer) {
  EnterCriticalSection(&lock);
  httpAnswer = answer;
  // A flag of its own, so that an empty answer set by a test still replaces the default.
  customAnswer = true;
  LeaveCriticalSection(&lock);
}

std::string TSivroPeer::LastHttpRequest() {
  EnterCriticalSection(&lock);
  std::string request = httpRequest;
  LeaveCriticalSection(&lock);
  return request;
}

void TSivroPeer::SetOpenReply(OpenReply reply, int value) {
  EnterCriticalSection(&lock);
  openReply = reply;
  openValue = value;
  LeaveCriticalSection(&lock);
}

void TSivroPeer::SetAutoDialogue(bool on) {
  EnterCriticalSection(&lock);
  autoDialogue = on;
  LeaveCriticalSection(&lock);
}

std::vector<TSivroFrame> TSivroPeer::Frames() {
  EnterCriticalSection(&lock);
  std::vector<TSivroFrame> copy = frames;
  LeaveCriticalSection(&lock);
  return copy;
}

bool TSivroPeer::WaitForFrames(size_t n, DWORD timeout) {
  DWORD start = GetTickCount();
  while (Frames().size() < n) {
    // Unsigned subtraction survives the wrap of the tick count: from 0xFFFFFFF0 to 0x10 gives 32
    // ms.
    if (GetTickCount() - start >= timeout) return false;
    Sleep(5);
  }
  return true;
}

bool TSivroPeer::Connected() {
  EnterCriticalSection(&lock);
  bool connected = client != INVALID_SOCKET;
  LeaveCriticalSection(&lock);
  return connected;
}

bool TSivroPeer::WaitConnected(DWORD timeout) {
  DWORD start = GetTickCount();
  while (!Connected()) {
    if (GetTickCount() - start >= timeout) return false;
    Sleep(5);
  }
  return true;
}

// The header is one byte of channel and two of length, high byte first: 300 bytes of payload give
// 0x01 0x2C. The payload must therefore stay within 65535 bytes.
std::string TSivroPeer::Frame(int channel, const std::string& payload) {
  std::string frame;
  frame += (char)channel;
  frame += (char)((payload.size() >> 8) & 0xFF);
  frame += (char)(payload.size() & 0xFF);
  return frame + payload;
}

// The caller holds the lock, so the client can't be closed or replaced in the middle of the send.
bool TSivroPeer::SendLocked(const std::string& bytes) { return client != INVALID_SOCKET && SendAll(client, bytes); }

bool TSivroPeer::Send(const std::string& bytes) {
  EnterCriticalSection(&lock);
  bool ok = SendLocked(bytes);
  LeaveCriticalSection(&lock);
  return ok;
}

bool TSivroPeer::SendFrame(int channel, const std::string& payload) { return Send(Frame(channel, payload)); }

void TSivroPeer::DropClient() {
  EnterCriticalSection(&lock);
  if (client != INVALID_SOCKET) {
    shutdown(client, SD_BOTH);
    closesocket(client);
    client = INVALID_SOCKET;
  }
  // Half a frame left from this connection would otherwise be read as the start of the next
  // client's first frame. The recorded frames stay.
  pending.clear();
  LeaveCriticalSection(&lock);
}

DWORD WINAPI TSivroPeer::Run(void* self) {
  static_cast<TSivroPeer*>(self)->Loop();
  return 0;
}

void TSivroPeer::ServeHttp(SOCKET s) {
  // The request ends with an empty line; the answer follows and the
  // connection ends.
  std::string request;
  char block[1024];
  DWORD start = GetTickCount();
  // Ends on two bare line feeds, a closed connection or 30 seconds; whatever came by then is kept
  // as the request. The loop thread does nothing else meanwhile, so frames wait.
  while (request.find("\n\n") == std::string::npos && GetTickCount() - start < 30000) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval wait = {0, 100000};
    if (select(0, &readable, 0, 0, &wait) != 1) continue;
    int got = recv(s, block, sizeof block, 0);
    if (got <= 0) break;
    request.append(block, (size_t)got);
  }
  EnterCriticalSection(&lock);
  httpRequest = request;
  std::string answer = customAnswer ? httpAnswer : DefaultHttpAnswer();
  LeaveCriticalSection(&lock);
  // Sent outside the lock, so a slow reader of the answer doesn't block the test's calls.
  SendAll(s, answer);
  shutdown(s, SD_SEND);
  closesocket(s);
}

// Runs with the lock held by Loop. The frame is recorded before the reply goes out, but Frames()
// can show it only once the lock is free, so a test that sees the frame knows the reply was
// already attempted.
void TSivroPeer::Handle(const TSivroFrame& frame) {
  frames.push_back(frame);
  const std::string& p = frame.payload;
  if (frame.channel == 255 && !p.empty()) {
    if (p[0] == 1) {
      // With the initial value 7 the acknowledgement is the bytes 255, 0, 2, 2, 7. OPEN_SILENT
      // matches neither line and sends nothing.
      if (openReply == OPEN_ACK) SendLocked(Frame(255, std::string{2, (char)openValue}));
      if (openReply == OPEN_REFUSE) SendLocked(Frame(255, std::string{3, (char)openValue}));
    } else if (p[0] == 4 && p.size() >= 2) {
      // The second payload byte is echoed, so the sender can match the reply to its request.
      SendLocked(Frame(255, std::string{5, p[1]}));
    }
  } else if (frame.channel != 255 && p.size() == 1 && p[0] == 1 && autoDialogue) {
    SendLocked(Frame(frame.channel, std::string(1, (char)1)));
  }
}

void TSivroPeer::Loop() {
  while (!stop) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(httpListener, &readable);
    FD_SET(handlerListener, &readable);
    EnterCriticalSection(&lock);
    // A copy for this round: select must not hold the lock, and the client may change while it
    // waits. The 50 ms limit also lets the next round pick up a new client or the stop flag.
    SOCKET current = client;
    LeaveCriticalSection(&lock);
    if (current != INVALID_SOCKET) FD_SET(current, &readable);
    timeval wait = {0, 50000};
    if (select(0, &readable, 0, 0, &wait) <= 0) continue;
    if (FD_ISSET(httpListener, &readable)) {
      SOCKET s = accept(httpListener, 0, 0);
      if (s != INVALID_SOCKET) ServeHttp(s);
    }
    if (FD_ISSET(handlerListener, &readable)) {
      SOCKET s = accept(handlerListener, 0, 0);
      if (s != INVALID_SOCKET) {
        EnterCriticalSection(&lock);
        // There is one client at a time; a newer connection takes the place of the old one.
        if (client != INVALID_SOCKET) closesocket(client);
        client = s;
        pending.clear();
        LeaveCriticalSection(&lock);
      }
    }
    if (current != INVALID_SOCKET && FD_ISSET(current, &readable)) {
      char block[4096];
      int got = recv(current, block, sizeof block, 0);
      EnterCriticalSection(&lock);
      // If the client was dropped or replaced since the copy was taken, the result of this read
      // belongs to nobody and is ignored.
      if (current == client) {
        if (got <= 0) {
          closesocket(client);
          client = INVALID_SOCKET;
          pending.clear();
        } else {
          pending.append(block, (size_t)got);
          // One read may hold several frames or part of one. With 7 bytes pending and a length of
          // 2, the first 5 are handled and the other 2 wait for more data.
          while (pending.size() >= 3) {
            // The casts keep bytes from 0x80 up from turning negative in the sum.
            size_t length = ((unsigned char)pending[1] << 8) | (unsigned char)pending[2];
            if (pending.size() < 3 + length) break;
            TSivroFrame frame = {(unsigned char)pending[0], pending.substr(3, length)};
            pending.erase(0, 3 + length);
            Handle(frame);
          }
        }
      }
      LeaveCriticalSection(&lock);
    }
  }
}
