// TChannel: the read and write paths around the stream filters.
#include "tnchannel.h"

#include <stdio.h>
#include <string.h>

#include <new>

namespace telnet {

namespace {

// How long a write waits for room in a full send buffer before it gives up.
const long kWritableWaitSeconds = 10;

bool WaitWritable(SOCKET s) {
  fd_set writable;
  FD_ZERO(&writable);
  FD_SET(s, &writable);
  timeval timeout = {kWritableWaitSeconds, 0};
  return select(0, 0, &writable, 0, &timeout) == 1;
}

}  // namespace

TReceiveOptions TChannel::ReceiveOptions() const {
  TReceiveOptions options;
  options.binary = binary != 0;
  options.filterCR = settings.FilterCR != 0;
  options.replaceNul = settings.ReplaceNul != 0;
  options.nulChar = settings.NulChar;
  options.translateRelease = settings.TranslateRelease != 0;
  options.filterXonXoff = settings.FilterXonXoff != 0;
  options.showNegotiation = showNegotiation != 0;
  return options;
}

int TChannel::Read(void* buffer, int length) {
  if (!buffer || length <= 0) return 0;
  BYTE* out = static_cast<BYTE*>(buffer);

  if (State != PRT_OPEN) {
    // After the peer closed: what it sent before is still delivered.
    if (receiveCount == 0 && !closedTail.empty()) {
      int n = (int)closedTail.size() < RECEIVE_BUFFER_SIZE ? (int)closedTail.size() : RECEIVE_BUFFER_SIZE;
      memcpy(receiveBuffer, closedTail.data(), n);
      closedTail.erase(0, n);
      receiveCount = n;
    }
    if (receiveCount == 0) return 0;
  } else {
    if (LastError != 0 && LastError != WSAEINTR) return 0;
    u_long pending = 0;
    if (receiveCount > 0)
      dataAvailable = 1;
    else if (socketHandle != INVALID_SOCKET && ioctlsocket(socketHandle, FIONREAD, &pending) == 0 && pending > 0)
      dataAvailable = 1;
    if (Busy() || !dataAvailable || hold || socketHandle == INVALID_SOCKET) return 0;

    if (receiveCount == 0) {
      if (!Receive()) return 0;
    }
    // The socket is asked only when this read empties the buffer: a reader
    // of small chunks would otherwise ask once per chunk.
    pending = 0;
    if (receiveCount <= length &&
        (socketHandle == INVALID_SOCKET || ioctlsocket(socketHandle, FIONREAD, &pending) != 0 || pending == 0))
      dataAvailable = 0;
  }

  int n = receiveCount < length ? receiveCount : length;
  memcpy(out, receiveBuffer, n);
  memmove(receiveBuffer, receiveBuffer + n, receiveCount - n);
  receiveCount -= n;
  if (receiveCount > 0) dataAvailable = 1;
  if (n == 0) out[0] = 0;
  return n;
}

// One receive from the socket into the empty receive buffer. Always a full
// block: small receives are slow, and the caller's small reads are served
// from the buffer.
int TChannel::Receive() {
  u_long pending = 0;
  if (ioctlsocket(socketHandle, FIONREAD, &pending) != 0 || pending == 0) return 0;
  BYTE raw[RECEIVE_BLOCK];
  int got = recv(socketHandle, reinterpret_cast<char*>(raw), sizeof raw, 0);
  if (got <= 0) {
    if (got == SOCKET_ERROR) SocketError(WSAGetLastError());
    return 0;
  }
  rawLog.Write(0x19, raw, got);
  receiveCount = RunReceiveMachine(*this, ReceiveOptions(), raw, got, receiveBuffer, 0, RECEIVE_BUFFER_SIZE);
  return 1;
}

int TChannel::Write(const void* data, int length) { return SendBytes(static_cast<const BYTE*>(data), length, true); }

int TChannel::SendRaw(const void* data, int length) {
  return SendBytes(static_cast<const BYTE*>(data), length, false);
}

int TChannel::SendBytes(const BYTE* data, int length, bool filter) {
  LastError = 0;
  if (State != PRT_OPEN || !canWrite || hold || socketHandle == INVALID_SOCKET) return 0;
  if (length < 0 || (!data && length > 0)) return 0;
  if (length == 0) return 1;

  const BYTE* out = data;
  size_t outLength = (size_t)length;
  BYTE local[1024];
  BYTE* heap = 0;
  if (filter && settings.AddLF && !binary) {
    int missing = CountMissingLineFeeds(data, length);
    if (missing) {
      outLength = (size_t)length + (size_t)missing;
      if (outLength > 0x7FFFFFFF) {
        LastError = TE_NO_MEMORY;
        return 0;
      }
      BYTE* expanded = local;
      if (outLength > sizeof local) {
        heap = new (std::nothrow) BYTE[outLength];
        if (!heap) {
          LastError = TE_NO_MEMORY;
          printf("Telnet protocol driver: Allocation of char array failed.\n");
          return 0;
        }
        expanded = heap;
      }
      AddMissingLineFeeds(data, length, expanded);
      out = expanded;
    }
  }
  if (hiddenWrite)
    rawLog.WriteMasked(0x18, out, (int)outLength);
  else
    rawLog.Write(0x18, out, (int)outLength);
  int result = SendPieces(out, (int)outLength);
  delete[] heap;
  return result;
}

int TChannel::SendPieces(const BYTE* data, int length) {
  const int piece = ravix20 ? RAVIX20_SEND_PIECE : SEND_PIECE;
  int sent = 0;
  while (sent < length) {
    if (socketHandle == INVALID_SOCKET) return 0;
    int n = length - sent < piece ? length - sent : piece;
    int got = send(socketHandle, reinterpret_cast<const char*>(data + sent), n, sendFlags);
    if (got > 0) {
      // A short send leaves the rest of the piece for the next round.
      sent += got;
      if (ravix20) Sleep(RAVIX20_PAUSE_MS);
      continue;
    }
    int error = got == SOCKET_ERROR ? WSAGetLastError() : 0;
    if (error == WSAEWOULDBLOCK) {
      // The socket does not block; wait for room rather than drop the rest.
      if (WaitWritable(socketHandle)) continue;
      canWrite = 0;
      SocketError(error);
      return 0;
    }
    if (error)
      SocketError(error);
    else
      LastError = WSAECONNRESET;
    return 0;
  }
  return 1;
}

}  // namespace telnet
