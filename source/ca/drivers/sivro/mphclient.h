// Client of the simulator's message handler: the HTTP port lookup, the
// connection, frames of a channel byte, a 16-bit big-endian length and the
// payload, the control channel 255 and the 255 logical channels. No thread:
// frames are read when the owner asks.
#pragma once

#include <winsock2.h>
#include <windows.h>

struct SivroConnection;

typedef void (*SivroOpenedHandler)(SivroConnection* connection, int channel, void* owner);
typedef void (*SivroDataHandler)(SivroConnection* connection, int channel, int length, const char* payload,
                                 void* owner);
typedef void (*SivroClosedHandler)(SivroConnection* connection, int channel, void* owner);
typedef void (*SivroRefusedHandler)(SivroConnection* connection, const char* name, const char* reason, void* owner);

enum {
  SIVRO_CONTROL = 255,
  SIVRO_CHANNELS = 255,
  SIVRO_NAME_MAX = 128,
  // Control commands.
  SIVRO_CMD_UNKNOWN = 0,
  SIVRO_CMD_OPEN = 1,
  SIVRO_CMD_OPEN_ACK = 2,
  SIVRO_CMD_OPEN_REFUSED = 3,
  SIVRO_CMD_CLOSE = 4,
  SIVRO_CMD_CLOSE_ACK = 5,
  SIVRO_CMD_ERROR = 6,
  SIVRO_CMD_SEARCH_NAME = 7,
  SIVRO_CMD_SEARCH_RESULT = 8,
  SIVRO_CMD_SEARCH_UUID = 10,
  SIVRO_CMD_SEARCH_UUID_RESULT = 11,
};

// The component every open in this system asks for.
extern const GUID kSivroComponent;

struct SivroChannelSlot {
  int open;
  void* owner;
  SivroOpenedHandler opened;
  SivroDataHandler data;
  SivroClosedHandler closed;
  SivroRefusedHandler refused;
  char* name;
};

struct SivroConnection {
  SOCKET socket;
  int state;  // 0 to 5, see the frame reader
  int frameChannel;
  unsigned frameLength;
  char* payload;
  unsigned count;
  void* searchHandler;  // never set: this system searches nothing
  void* searchData;
  int searchLength;
  int openPending;
  void* pendingOwner;
  SivroOpenedHandler pendingOpened;
  SivroDataHandler pendingData;
  SivroClosedHandler pendingClosed;
  SivroRefusedHandler pendingRefused;
  char* pendingName;
  SivroChannelSlot slots[SIVRO_CHANNELS];
  // A handler may disconnect while the reader runs: the connection is then
  // only marked, and freed when the reader returns.
  int reading;
  int dropped;
};

// The handler's port, or -1 with a message.
int SivroLookupPort(const char* host, int httpPort, char* message, int messageSize);
SivroConnection* SivroConnect(const char* host, int port);
// 1 when the request was sent; -1 when an open is pending, the name is too
// long, or sending failed.
int SivroOpenChannel(SivroConnection* connection, const char* name, const GUID& component,
                     SivroOpenedHandler opened, SivroDataHandler data, SivroClosedHandler closed,
                     SivroRefusedHandler refused, void* owner);
int SivroSendFrame(SivroConnection* connection, int channel, int length, const void* data);
int SivroCloseChannel(SivroConnection* connection, int channel);
// 1, 0 when the peer closed the connection, -1 on an error or without a
// socket. After 0 or -1 a handler may have dropped the connection.
int SivroReceive(SivroConnection* connection);
int SivroGetSocket(SivroConnection* connection);
void SivroDisconnect(SivroConnection* connection);
