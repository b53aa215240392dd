// The simulator channel: settings, the open handshake, local line editing
// and the received-text queue.
#include "svchannel.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "cfgvault.h"
#include "textutil.h"

namespace sivro {

// Runs one logical channel of a simulator connection on the caller's thread. Open looks up the
// port, connects, requests the device and receives frames itself until a static handler records
// the answer; Read and Close receive the same way, so the handlers run nested inside those calls.
// Received text and the local echo of Write share one queue, which Read empties from the front.
// Init loads the settings that Open connects with. ConnectionLost may run from a handler and then
// again from the caller.
const GUID kSivroSettings = {0xFA0A6500, 0x6B9F, 0x11D3, {0xA2, 0x28, 0x00, 0x08, 0xC7, 0x20, 0x2B, 0x69}};

namespace {

// 100 silent rounds of 100 ms make Open give up after about 10 seconds. A round that receives a
// frame counts too.
const int kOpenRounds = 100;
const DWORD kOpenRoundWait = 100;
// A quiet round halves the wait, so 200 runs down through 100, 50, 25, 12, 6, 3 and 1 to 0: eight
// waits, at most about 397 ms. Rounds that receive a frame keep the wait, and this count bounds
// them.
const int kDrainRounds = 100;
const DWORD kDrainFirstWait = 200;

// A channel property's text; empty and false when absent.
bool PropertyText(TBaseChannel& channel, const GUID& guid, std::string& text) {
  text.clear();
  // Called without a buffer, GetData gives the size. The extra zero byte ends the text even when
  // the property holds no terminator.
  unsigned size = channel.GetData(guid, 0, 0, 0);
  if (!size) return false;
  std::vector<char> data(size + 1, 0);
  unsigned got = channel.GetData(guid, 0, data.data(), size);
  if (!got) return false;
  text = data.data();
  return true;
}

// Leaves value untouched when it returns false, so callers can chain two lists with || and keep
// the first hit.
bool KeyValue(const std::string& list, const char* key, std::string& value) {
  std::vector<char> buffer(list.size() + 2048, 0);
  if (list.empty() || !GetKeyValue(buffer.data(), list.c_str(), key, ",;")) return false;
  value = buffer.data();
  return true;
}

void CopyOut(char* buffer, int length, const char* text) {
  if (buffer && length > 0) lstrcpynA(buffer, text, length);
}

}  // namespace

Sivro_Channel::Sivro_Channel()
    : closed(1), connection(0), logicalChannel(-1), dialogue(0), errorState(0), closing(false) {
  HttpPort = 5000;
  memset(Host, 0, sizeof Host);
  memset(IoDevice, 0, sizeof IoDevice);
  strcpy(IoDevice, "AT-0");
  errorText[0] = 0;
}

Sivro_Channel::~Sivro_Channel() {
  if (connection) SivroDisconnect(connection);
}

// Defaults come first, then the two texts key by key with the configuration ahead of the plugins,
// then the stored block, which replaces all three fields. With port=6002 in the configuration and
// Host=sim2;port=7000 in the plugins, the result is sim2 and 6002.
void Sivro_Channel::LoadSettings() {
  HttpPort = 5000;
  memset(Host, 0, sizeof Host);
  memset(IoDevice, 0, sizeof IoDevice);
  strcpy(IoDevice, "AT-0");
  std::string config, plugins, value;
  bool haveConfig = PropertyText(*this, GUID_NC_PROTOCOL_DATA, config);
  bool havePlugins = PropertyText(*this, GUID_NC_PLUGINS, plugins);
  if (KeyValue(config, "host", value) || KeyValue(plugins, "host", value)) lstrcpynA(Host, value.c_str(), sizeof Host);
  if (KeyValue(config, "port", value) || KeyValue(plugins, "port", value)) HttpPort = (DWORD)atol(value.c_str());
  if (KeyValue(config, "iodevice", value) || KeyValue(plugins, "iodevice", value)) {
    memset(IoDevice, 0, sizeof IoDevice);
    lstrcpynA(IoDevice, value.c_str(), sizeof IoDevice);
    for (char* p = IoDevice; *p; ++p) *p = (char)toupper((unsigned char)*p);
  }
  Sivro_ConnectionData stored;
  if (GetData(kSivroSettings, 0, &stored, sizeof stored) >= sizeof stored) {
    // The stored bytes may fill either array to its end, and both are used as C strings later.
    stored.Host[sizeof stored.Host - 1] = 0;
    stored.IoDevice[sizeof stored.IoDevice - 1] = 0;
    *static_cast<Sivro_ConnectionData*>(this) = stored;
  } else if (haveConfig || havePlugins) {
    SaveSettings();
  }
}

void Sivro_Channel::SaveSettings() {
  Sivro_ConnectionData data = *this;
  SetData(kSivroSettings, 0, &data, sizeof data);
}

int Sivro_Channel::Init(CommChannelRecord* record) {
  TBaseChannel::Init(record);
  LoadSettings();
  connection = 0;
  queue.clear();
  line.clear();
  dialogue = 0;
  errorState = SV_ERR_NONE;
  errorText[0] = 0;
  logicalChannel = -1;
  closed = 1;
  return 1;
}

int Sivro_Channel::Shutdown(CommChannelRecord*) { return 1; }

void Sivro_Channel::SetErrorText(const std::string& text) {
  errorState = SV_ERR_TEXT;
  lstrcpynA(errorText, text.c_str(), sizeof errorText);
}

// A connection ended by the peer also counts as readable, which lets the SivroReceive that follows
// notice it. 200 ms becomes 0 s and 200000 us.
bool Sivro_Channel::Readable(DWORD milliseconds) {
  int s = SivroGetSocket(connection);
  if (s == -1) return false;
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET((SOCKET)s, &readable);
  timeval wait = {(long)(milliseconds / 1000), (long)(milliseconds % 1000) * 1000};
  return select(0, &readable, 0, 0, &wait) == 1;
}

// Forgets the connection without freeing it, so callers disconnect first. errorState stays,
// because Open still has to hand its failure text to Error.
void Sivro_Channel::Reset() {
  queue.clear();
  connection = 0;
  logicalChannel = -1;
  dialogue = 0;
  closed = 1;
}

int Sivro_Channel::Open(const char*) {
  if (!closed) return 1;
  errorState = SV_ERR_NONE;
  errorText[0] = 0;
  char message[256];
  int port = SivroLookupPort(Host, (int)HttpPort, message, sizeof message);
  if (port < 0) {
    SetErrorText(std::string("Sivro MPH handler:\n") + message);
    return 0;
  }
  connection = SivroConnect(Host, port);
  if (!connection) {
    SetErrorText("Open connection failed");
    return 0;
  }
  if (SivroOpenChannel(connection, IoDevice, kSivroComponent, OnOpened, OnData, OnClosed, OnRefused, this) != 1) {
    SivroDisconnect(connection);
    connection = 0;
    SetErrorText("Open channel failed");
    return 0;
  }
  dialogue = 0;
  // OnOpened ends the loop by clearing closed, and OnRefused by setting an error text.
  for (int round = 0; round < kOpenRounds && closed && errorState == SV_ERR_NONE && connection; ++round) {
    if (!Readable(kOpenRoundWait)) continue;
    if (SivroReceive(connection) != 1) break;
  }
  if (!closed) return 1;
  if (errorState == SV_ERR_NONE) SetErrorText("No response from Sivro");
  if (connection) SivroDisconnect(connection);
  Reset();
  return 0;
}

void Sivro_Channel::Drain() {
  DWORD wait = kDrainFirstWait;
  for (int round = 0; round < kDrainRounds && wait && connection; ++round) {
    if (!Readable(wait)) {
      wait /= 2;
      continue;
    }
    if (SivroReceive(connection) != 1) break;
  }
}

// The release goes out before the channel close, with a drain after each so that late frames are
// still handled. connection is tested again after a drain because the peer may have ended it
// meanwhile. closing keeps ConnectionLost from posting an event for a close the caller asked for.
int Sivro_Channel::Close(int) {
  if (connection) {
    closing = true;
    if (dialogue) SendTyped(SV_RELEASE);
    Drain();
    if (connection && logicalChannel >= 0) SivroCloseChannel(connection, logicalChannel);
    Drain();
    if (connection) SivroDisconnect(connection);
    closing = false;
  }
  Reset();
  errorState = SV_ERR_NONE;
  return 1;
}

// Sampling closed first keeps a second call quiet: when OnClosed has run inside SivroReceive and
// Read calls this again, no second event is posted.
void Sivro_Channel::ConnectionLost() {
  bool wasOpen = !closed;
  if (wasOpen && connection) {
    if (logicalChannel >= 0) SivroCloseChannel(connection, logicalChannel);
    SivroDisconnect(connection);
  }
  // While Open is still waiting the pointer is kept, since Open itself disconnects afterwards.
  if (wasOpen || closing) connection = 0;
  queue.clear();
  logicalChannel = -1;
  dialogue = 0;
  closed = 1;
  // A close in progress reports nothing; a channel that was not open has
  // no port to lose.
  if (wasOpen && !closing) PostEvent(PE_PORT_CLOSED);
}

bool Sivro_Channel::SendTyped(int type, const std::string& text) {
  std::string payload(1, (char)type);
  payload += text;
  return SivroSendFrame(connection, logicalChannel, (int)payload.size(), payload.data()) == 1;
}

// A single byte is a keystroke and edits line; longer data skips the editing and goes out as one
// text. The result 1 means accepted, not a byte count. With no dialogue open, a, b, backspace, c,
// Enter sends a dialogue request and then the text ac.
int Sivro_Channel::Write(const void* data, int length) {
  // Nothing can be sent on a closed channel.
  if (closed || !connection || !data || length <= 0) return 0;
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  if (length == 1) {
    unsigned char c = bytes[0];
    if (c == '\r') {
      // dialogue is set when the simulator's own dialogue frame arrives, not here, so until then a
      // further Enter repeats the request.
      if (!dialogue && !SendTyped(SV_DIALOGUE)) {
        ConnectionLost();
        errorState = SV_ERR_LOST;
        return 0;
      }
      if (!line.empty()) {
        bool sent = SendTyped(SV_TEXT, line);
        line.clear();
        if (!sent) {
          ConnectionLost();
          errorState = SV_ERR_LOST;
          return 0;
        }
        Queue("\r");
        return 1;
      }
      if (!dialogue) {
        Queue("\r");
        return 1;
      }
      // An empty line in an open dialogue goes as an empty text.
    } else if (c == 4) {
      // The release does not clear dialogue; OnData does that when the simulator sends its own.
      Queue("\x04\r\r");
      if (dialogue) SendTyped(SV_RELEASE);
      return 1;
    } else if (c == 8) {
      if (!line.empty()) {
        line.erase(line.size() - 1);
        Queue("\b");
      }
      return 1;
    } else if (c >= 0x20 && c < 0x7F) {
      // A character past 255 is dropped without an echo, so the echo keeps matching what will be
      // sent.
      if (line.size() < 255) {
        line += (char)c;
        Queue(std::string(1, (char)c));
      }
      return 1;
    } else {
      return 1;
    }
  }
  std::string text(reinterpret_cast<const char*>(bytes), (size_t)length);
  Queue(text);
  // ABC and a CR go out as ABC; a lone CR leaves a payload of just the type byte.
  if (!text.empty() && text[text.size() - 1] == '\r') text.erase(text.size() - 1);
  if (!SendTyped(SV_TEXT, text)) {
    ConnectionLost();
    errorState = SV_ERR_LOST;
    return 0;
  }
  return 1;
}

// Receives at most once per call, and only when nothing is queued. It takes from the oldest text
// alone and adds a zero, so abcdefgh read with size 4 comes as abc, def, gh.
int Sivro_Channel::Read(void* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  if (queue.empty()) {
    if (!connection || !Readable(0)) return 0;
    if (SivroReceive(connection) != 1) {
      // The reader may have dropped the connection through the closed
      // handler already.
      ConnectionLost();
      errorState = SV_ERR_LOST;
      return 0;
    }
    if (queue.empty()) return 0;
  }
  std::string& oldest = queue.front();
  char* out = static_cast<char*>(buffer);
  if ((int)oldest.size() < size) {
    int n = (int)oldest.size();
    memcpy(out, oldest.data(), (size_t)n);
    out[n] = 0;
    queue.pop_front();
    return n;
  }
  int n = size - 1;
  memcpy(out, oldest.data(), (size_t)n);
  out[n] = 0;
  oldest.erase(0, (size_t)n);
  return n;
}

int Sivro_Channel::Mode(int mode, int value) {
  if (mode == PROTOCOL_MODE_BREAK && value == 1 && !closed && connection) SendTyped(SV_BREAK);
  return 1;
}

int Sivro_Channel::ConfigInfo(char* text, int size) {
  if (!text || size <= 0) return 0;
  if (!connection) {
    CopyOut(text, size, "Not connected");
    return 1;
  }
  sockaddr_in peer;
  int peerLength = sizeof peer;
  if (getpeername((SOCKET)SivroGetSocket(connection), (sockaddr*)&peer, &peerLength) != 0 ||
      peer.sin_family != AF_INET)
    return 0;
  hostent* entry = gethostbyaddr((const char*)&peer.sin_addr, sizeof peer.sin_addr, AF_INET);
  if (!entry || !entry->h_name) return 1;
  snprintf(text, (size_t)size, "Sivro@%s:%d / %s", entry->h_name, (int)HttpPort, IoDevice);
  return 1;
}

// Reading an error clears it: after a failed open the first call returns 3 with severity 4, the
// next 0 with severity 0.
int Sivro_Channel::Error(int* severity, char* text, int length) {
  int state = errorState;
  errorState = SV_ERR_NONE;
  int level = 4;
  switch (state) {
    case SV_ERR_NONE:
      level = 0;
      CopyOut(text, length, "");
      break;
    case SV_ERR_LOST:
      CopyOut(text, length, "Connection lost with Sivro.");
      break;
    case SV_ERR_TEXT:
      CopyOut(text, length, errorText);
      break;
    default:
      CopyOut(text, length, "Unexpected error state in Sivrodriver");
      break;
  }
  if (severity) *severity = level;
  return state;
}

void Sivro_Channel::OnOpened(SivroConnection*, int channel, void* owner) {
  Sivro_Channel* self = static_cast<Sivro_Channel*>(owner);
  self->logicalChannel = channel;
  self->closed = 0;
}

void Sivro_Channel::OnData(SivroConnection*, int, int length, const char* payload, void* owner) {
  Sivro_Channel* self = static_cast<Sivro_Channel*>(owner);
  if (length < 1) return;
  switch ((unsigned char)payload[0]) {
    case SV_TEXT: {
      if (length < 2) return;
      std::string text(payload + 1, (size_t)(length - 1));
      size_t start = 0, lf;
      // A CR follows each LF as a queue entry of its own: X, LF, Y is queued as X LF, then CR,
      // then Y.
      while ((lf = text.find('\n', start)) != std::string::npos) {
        self->Queue(text.substr(start, lf + 1 - start));
        self->Queue("\r");
        start = lf + 1;
      }
      if (start < text.size()) self->Queue(text.substr(start));
      return;
    }
    case SV_DIALOGUE:
      self->dialogue = 1;
      return;
    case SV_RELEASE:
      self->dialogue = 0;
      return;
    case SV_TEXT_ETX:
      self->Queue("\x03" + std::string(payload + 1, (size_t)(length - 1)));
      return;
    default:
      return;
  }
}

void Sivro_Channel::OnClosed(SivroConnection*, int, void* owner) { static_cast<Sivro_Channel*>(owner)->ConnectionLost(); }

void Sivro_Channel::OnRefused(SivroConnection*, const char*, const char* reason, void* owner) {
  Sivro_Channel* self = static_cast<Sivro_Channel*>(owner);
  if (!reason || !*reason) {
    self->errorState = SV_ERR_NONE;
    self->errorText[0] = 0;
    return;
  }
  std::string text = std::string("Sivro MPH handler:\n") + reason + "   \"" + self->IoDevice + "\"";
  // errorText holds 100 bytes, the last one for the zero.
  if (text.size() > 99) text.resize(99);
  self->SetErrorText(text);
}

}  // namespace sivro
