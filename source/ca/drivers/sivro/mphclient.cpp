// The message-handler client: plain blocking sockets on the owner's thread.
#include "mphclient.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

// Carries several named channels over one TCP connection, each frame being a channel byte, a
// two-byte big-endian length and the payload. SivroLookupPort asks an HTTP server for the port,
// SivroConnect opens the connection, and SivroOpenChannel sends a request whose answer comes
// later. SivroReceive must be called repeatedly: it rebuilds frames from the stream, and the
// owner's handlers run only from inside it. A handler may disconnect, so the connection counts the
// receives in progress and is freed when the last one ends. There is no locking, so a connection
// belongs to one thread.
const GUID kSivroComponent = {0x7DB86802, 0x1527, 0x11D3, {0xA2, 0xCC, 0x08, 0x00, 0x20, 0x96, 0x15, 0x3C}};

namespace {

// HTTP 1.0 lets the server end its answer by closing the connection, which is what ends the
// receive loop in SivroLookupPort.
const char kPortRequest[] = "GET /layer/Kernix/68aa39f0-fd70-11d2-85ac-08002093bfa4/port HTTP/1.0\n\n";

// Asks for Winsock 1.1 once per process. Only success is remembered, so a failed start is tried
// again at the next call.
bool StartWinsock() {
  static bool started = false;
  if (!started) {
    WSADATA data;
    started = WSAStartup(MAKEWORD(1, 1), &data) == 0;
  }
  return started;
}

void SetMessage(char* message, int size, const char* text) {
  // lstrcpynA counts the terminator in the size, so a long text is cut to size - 1 characters and
  // still ends in NUL. Callers may pass a null message when they don't want the text.
  if (message && size > 0) lstrcpynA(message, text, size);
}

// Takes the first IPv4 address of the host. It is copied out because gethostbyname returns storage
// owned by Winsock, which a later call on the thread reuses.
bool Resolve(const char* host, sockaddr_in* address, int port) {
  hostent* entry = gethostbyname(host ? host : "");
  if (!entry || entry->h_addrtype != AF_INET || !entry->h_addr_list[0]) return false;
  memset(address, 0, sizeof *address);
  address->sin_family = AF_INET;
  memcpy(&address->sin_addr, entry->h_addr_list[0], sizeof address->sin_addr);
  address->sin_port = htons((u_short)port);
  return true;
}

// send may accept only part of the data, so the rest is offered again until everything is gone.
// After a failure part of it may already be on the wire.
bool SendAll(SOCKET s, const char* data, int length) {
  while (length > 0) {
    int n = send(s, data, length, 0);
    if (n <= 0) return false;
    data += n;
    length -= n;
  }
  return true;
}

int SendControl(SivroConnection* c, const std::string& payload) {
  // A control frame never exceeds 255 bytes.
  if (payload.size() > 255) return -1;
  return SivroSendFrame(c, SIVRO_CONTROL, (int)payload.size(), payload.data());
}

int SendNotice(SivroConnection* c, int command, int argument, const char* text) {
  std::string payload;
  payload += (char)command;
  payload += (char)argument;
  // The terminating NUL is sent as part of the text, hence the + 1.
  payload.append(text, strlen(text) + 1);
  return SendControl(c, payload);
}

// Forgets the one open request that may be outstanding and frees its name. Code that still needs
// the name or the handlers must take them out first.
void ClearPending(SivroConnection* c) {
  free(c->pendingName);
  c->pendingName = 0;
  c->openPending = 0;
  c->pendingOwner = 0;
  c->pendingOpened = 0;
  c->pendingData = 0;
  c->pendingClosed = 0;
  c->pendingRefused = 0;
}

// Frees the name and zeroes the slot, which also marks it as not open. It does not call the closed
// handler; that is left to the caller.
void CloseSlot(SivroChannelSlot& slot) {
  free(slot.name);
  memset(&slot, 0, sizeof slot);
}

const char* RefusalText(int reason) {
  switch (reason) {
    case 2:
      return "No free channels!";
    case 3:
      return "Component not found!";
    case 4:
      return "Internal error in requested component!";
    default:
      return "Unknown error!";
  }
}

void HandleControl(SivroConnection* c, const unsigned char* payload, unsigned length) {
  if (length < 1) return;
  int command = payload[0];
  switch (command) {
    case SIVRO_CMD_UNKNOWN:
    case SIVRO_CMD_CLOSE_ACK:
    case SIVRO_CMD_ERROR:
      return;
    case SIVRO_CMD_OPEN_ACK: {
      // An answer that is too short, that nobody waits for or that names a channel outside the
      // table also ends any pending request, without calling a handler.
      if (length < 2 || !c->openPending || payload[1] >= SIVRO_CHANNELS) {
        ClearPending(c);
        return;
      }
      SivroChannelSlot& slot = c->slots[payload[1]];
      CloseSlot(slot);
      slot.open = 1;
      slot.owner = c->pendingOwner;
      slot.opened = c->pendingOpened;
      slot.data = c->pendingData;
      slot.closed = c->pendingClosed;
      slot.refused = c->pendingRefused;
      slot.name = c->pendingName;
      // The slot owns the name now. Clearing the pointer keeps ClearPending from freeing the
      // string the slot still uses.
      c->pendingName = 0;
      // The request is cleared before the handler runs, so the handler may open another channel
      // straight away.
      ClearPending(c);
      if (slot.opened) slot.opened(c, payload[1], slot.owner);
      return;
    }
    case SIVRO_CMD_OPEN_REFUSED:
      if (c->openPending) {
        SivroRefusedHandler refused = c->pendingRefused;
        void* owner = c->pendingOwner;
        // The name is copied because ClearPending frees the original before the handler gets to
        // see it.
        std::string name = c->pendingName ? c->pendingName : "";
        ClearPending(c);
        // A refusal without a reason byte passes -1, which RefusalText turns into "Unknown
        // error!".
        if (refused) refused(c, name.c_str(), RefusalText(length >= 2 ? payload[1] : -1), owner);
      }
      return;
    case SIVRO_CMD_CLOSE: {
      if (length < 2) {
        SendNotice(c, SIVRO_CMD_ERROR, 1, "error in CLOSE command");
        return;
      }
      int channel = payload[1];
      if (channel < SIVRO_CHANNELS && c->slots[channel].open) {
        // The slot is copied and emptied before the handler is called, so the handler already
        // finds the channel closed. Nulling the name in the table leaves the copy as its only
        // owner, and it is freed after the handler returns.
        SivroChannelSlot slot = c->slots[channel];
        c->slots[channel].name = 0;
        CloseSlot(c->slots[channel]);
        if (slot.closed) slot.closed(c, channel, slot.owner);
        free(slot.name);
        // The owner may have dropped the connection in its handler.
        if (!c->dropped) {
          char ack[2] = {(char)SIVRO_CMD_CLOSE_ACK, (char)channel};
          SendControl(c, std::string(ack, 2));
        }
      } else {
        char text[64];
        snprintf(text, sizeof text, "Channel %u is not open", (unsigned)channel);
        SendNotice(c, SIVRO_CMD_ERROR, 2, text);
      }
      return;
    }
    case SIVRO_CMD_SEARCH_RESULT:
    case SIVRO_CMD_SEARCH_UUID_RESULT:
      // Results of a search; none is ever asked for.
      return;
    default:
      SendNotice(c, SIVRO_CMD_UNKNOWN, 0, "Unknown command");
      return;
  }
}

void Dispatch(SivroConnection* c) {
  if (c->frameChannel == SIVRO_CONTROL) {
    HandleControl(c, reinterpret_cast<unsigned char*>(c->payload), c->frameLength);
  } else {
    SivroChannelSlot& slot = c->slots[c->frameChannel];
    // Data for a channel that is not open, or that has no data handler, is dropped silently.
    if (slot.open && slot.data) slot.data(c, c->frameChannel, (int)c->frameLength, c->payload, slot.owner);
  }
  // The payload is freed as soon as the handler returns, so a handler has to copy what it wants to
  // keep. State 0 then makes the next byte the start of a new frame.
  free(c->payload);
  c->payload = 0;
  c->count = 0;
  c->state = 0;
}

// Releases the memory without calling any closed handler. It must not run while SivroReceive is
// still using the connection.
void FreeConnection(SivroConnection* c) {
  free(c->payload);
  ClearPending(c);
  for (SivroChannelSlot& slot : c->slots) CloseSlot(slot);
  delete c;
}

}  // namespace

// Returns the port, or -1 with the reason in message; after success the message is empty.
int SivroLookupPort(const char* host, int httpPort, char* message, int messageSize) {
  SetMessage(message, messageSize, "");
  StartWinsock();
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  if (s == INVALID_SOCKET) {
    SetMessage(message, messageSize, "Failed to create socket");
    return -1;
  }
  sockaddr_in address;
  if (!Resolve(host, &address, httpPort)) {
    closesocket(s);
    SetMessage(message, messageSize, "Couldn't resolve the hostname with gethostbyname()");
    return -1;
  }
  if (connect(s, (sockaddr*)&address, sizeof address) != 0) {
    closesocket(s);
    SetMessage(message, messageSize, "Failed to connect to socket port");
    return -1;
  }
  if (!SendAll(s, kPortRequest, (int)strlen(kPortRequest))) {
    closesocket(s);
    SetMessage(message, messageSize, "Failed to write() HTTP 1.0 request on socket");
    return -1;
  }
  char* line = (char*)malloc(1024);
  if (!line) {
    closesocket(s);
    SetMessage(message, messageSize, "Out of memory");
    return -1;
  }
  // Lines of at most 1023 characters; a line cut by the end of the answer
  // (no LF) is dropped.
  int used = 0, port = 0;
  bool body = false;
  char block[2048];
  int got;
  while ((got = recv(s, block, sizeof block, 0)) > 0) {
    // Once the Content-Type line has been seen, every later complete line goes through atoi and
    // replaces the port, the remaining headers and the blank line included. Those give 0, so it is
    // the last line that decides: a blank line and then "4711" yield 4711.
    for (int i = 0; i < got; ++i) {
      line[used++] = block[i];
      if (block[i] != '\n' && used < 1023) continue;
      line[used] = 0;
      if (body)
        port = atoi(line);
      else if (strncmp(line, "Content-Type: text/plain", 24) == 0)
        body = true;
      used = 0;
    }
  }
  free(line);
  closesocket(s);
  if (port <= 0) {
    SetMessage(message, messageSize, "No port number found during http access");
    return -1;
  }
  return port;
}

SivroConnection* SivroConnect(const char* host, int port) {
  if (!StartWinsock()) return 0;
  sockaddr_in address;
  if (!Resolve(host, &address, port)) return 0;
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  if (s == INVALID_SOCKET) return 0;
  if (connect(s, (sockaddr*)&address, sizeof address) != 0) {
    closesocket(s);
    return 0;
  }
  SivroConnection* c = new SivroConnection;
  // Zeroing sets the frame reader to state 0 and leaves all slots closed and no request pending.
  // The socket is stored afterwards, since zero is not the mark for "no socket".
  memset(c, 0, sizeof *c);
  c->socket = s;
  return c;
}

int SivroOpenChannel(SivroConnection* c, const char* name, const GUID& component, SivroOpenedHandler opened,
                     SivroDataHandler data, SivroClosedHandler closed, SivroRefusedHandler refused, void* owner) {
  // One request at a time: there is a single set of pending fields, and a second call before the
  // answer returns -1. A result of 1 means only that the request was sent, and the opened or
  // refused handler tells the outcome.
  if (!c || !name || c->openPending || strlen(name) > SIVRO_NAME_MAX) return -1;
  std::string payload;
  payload += (char)SIVRO_CMD_OPEN;
  // The UUID in network order: the 32-bit and the two 16-bit parts
  // big-endian, the last eight bytes as they stand.
  unsigned long d1 = component.Data1;
  // The shifts run 24, 16, 8, 0, so the highest byte goes first: 0x7DB86802 is sent as 7D B8 68
  // 02. This does not depend on the byte order of the machine.
  for (int shift = 24; shift >= 0; shift -= 8) payload += (char)((d1 >> shift) & 0xFF);
  payload += (char)(component.Data2 >> 8);
  payload += (char)(component.Data2 & 0xFF);
  payload += (char)(component.Data3 >> 8);
  payload += (char)(component.Data3 & 0xFF);
  payload.append(reinterpret_cast<const char*>(component.Data4), 8);
  payload.append(name, strlen(name) + 1);
  c->openPending = 1;
  c->pendingOwner = owner;
  c->pendingOpened = opened;
  c->pendingData = data;
  c->pendingClosed = closed;
  c->pendingRefused = refused;
  c->pendingName = _strdup(name);
  if (SendControl(c, payload) != 1) {
    ClearPending(c);
    return -1;
  }
  return 1;
}

int SivroSendFrame(SivroConnection* c, int channel, int length, const void* data) {
  if (!c || c->socket == INVALID_SOCKET || c->dropped || length < 0 || length > 0xFFFF) return -1;
  // The length goes high byte first: 300 is 0x012C and is sent as 01 2C. Two bytes are also why
  // lengths above 0xFFFF are refused.
  char header[3] = {(char)channel, (char)((length >> 8) & 0xFF), (char)(length & 0xFF)};
  if (!SendAll(c->socket, header, 3)) return -1;
  if (length && !SendAll(c->socket, static_cast<const char*>(data), length)) return -1;
  return 1;
}

// Only sends the request and changes no slot, so the channel's handlers stay in place after the
// call.
int SivroCloseChannel(SivroConnection* c, int channel) {
  char payload[2] = {(char)SIVRO_CMD_CLOSE, (char)channel};
  return SendControl(c, std::string(payload, 2));
}

// Does one blocking recv and handles whatever came, which may be part of a frame or several
// frames; a partial frame is kept in the connection for the next call. Returns 1 to go on, 0 when
// the connection has ended or a handler dropped it, and -1 on failure.
int SivroReceive(SivroConnection* c) {
  if (!c || c->socket == INVALID_SOCKET || c->dropped) return -1;
  char block[2048];
  int got = recv(c->socket, block, sizeof block, 0);
  if (got < 0) return -1;
  // Marks the connection as in use, so that SivroDisconnect called from a handler does not free it
  // under the loops below.
  c->reading++;
  int result = 1;
  if (got == 0) {
    // The peer has closed the connection, so each open channel gets its closed handler. The loop
    // stops as soon as one of them disconnects.
    for (int i = 0; i < SIVRO_CHANNELS && !c->dropped; ++i) {
      if (!c->slots[i].open) continue;
      SivroChannelSlot slot = c->slots[i];
      c->slots[i].name = 0;
      CloseSlot(c->slots[i]);
      if (slot.closed) slot.closed(c, i, slot.owner);
      free(slot.name);
    }
    result = 0;
  } else {
    for (int i = 0; i < got && !c->dropped; ++i) {
      unsigned char byte = (unsigned char)block[i];
      switch (c->state) {
        case 0:
          c->frameChannel = byte;
          c->state = 1;
          break;
        case 1:
          c->frameLength = (unsigned)byte << 8;
          c->state = 2;
          break;
        case 2:
          c->frameLength |= byte;
          c->state = 3;
          // An empty frame has no payload byte to wait for: it is
          // dispatched now, and the next byte starts the next frame.
          if (c->frameLength == 0) {
            c->payload = (char*)calloc(1, 1);
            Dispatch(c);
          }
          break;
        case 3:
          // This byte is already the first of the payload, so after allocating the code runs on
          // into state 4 to store it. The extra byte holds a NUL, which lets handlers read the
          // payload as text.
          c->payload = (char*)malloc(c->frameLength + 1);
          if (!c->payload) {
            result = -1;
            i = got;
            break;
          }
          c->payload[c->frameLength] = 0;
          c->count = 0;
          c->state = 4;
          // fall through
        case 4:
          if (c->state != 4) break;
          c->payload[c->count++] = (char)byte;
          if (c->count == c->frameLength) {
            c->state = 5;
            Dispatch(c);
          }
          break;
      }
    }
  }
  c->reading--;
  // A handler disconnected during this call, so the postponed release happens here, in the
  // outermost receive. The caller gets 0 instead of 1 and must not touch the connection again.
  if (c->dropped && !c->reading) {
    FreeConnection(c);
    return result == 1 ? 0 : result;
  }
  return result;
}

int SivroGetSocket(SivroConnection* c) { return c && !c->dropped ? (int)c->socket : -1; }

void SivroDisconnect(SivroConnection* c) {
  if (!c) return;
  if (c->socket != INVALID_SOCKET) {
    shutdown(c->socket, SD_BOTH);
    closesocket(c->socket);
    c->socket = INVALID_SOCKET;
  }
  // Inside a handler the socket is closed at once, but the memory must outlive the running
  // SivroReceive, which frees it on its way out. Otherwise the connection is gone when this
  // returns.
  if (c->reading) {
    c->dropped = 1;
    return;
  }
  FreeConnection(c);
}
