// TChannel: the read and write paths around the stream filters.
#include "tnchannel.h"

#include <stdio.h>
#include <string.h>

#include <new>

namespace telnet {

namespace {

// How long a write waits for room in a full send buffer before it gives up.
const long kWritableWaitSeconds = 10;

// Receives one read may make while they bring negotiation alone.
const int kReceiveTries = 8;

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
      receiveStart = 0;
      receiveCount = n;
    }
    if (receiveCount == 0) return 0;
  } else {
    if (LastError != 0 && LastError != WSAEINTR) return 0;
    if (Busy() || hold || socketHandle == INVALID_SOCKET) return 0;
    // The socket is asked only when the buffer is empty; a receive that
    // would block is the empty socket, so there is no probe before it. A
    // receive that brought less than a block found the socket empty behind
    // it: the first read after its data says nothing has come without
    // asking again (a read notification, or the read after, asks). A block
    // of negotiation alone gives no data: the socket is asked again, a few
    // times, so that nothing means an empty socket.
    if (receiveCount == 0 && drained) {
      drained = 0;
      dataAvailable = 0;
      readerWaiting = 1;
      return 0;
    }
    // An owner told of data by RECEIVE learns nothing from asking an empty
    // socket again: until its read notification the socket stays empty.
    if (receiveCount == 0 && receiveEvents && readerWaiting && !dataAvailable) return 0;
    for (int tries = 0; receiveCount == 0; ++tries) {
      if (tries == kReceiveTries || !Receive() || (receiveCount == 0 && drained)) {
        drained = 0;
        dataAvailable = 0;
        readerWaiting = 1;
        return 0;
      }
    }
    AnswerLogin(receiveBuffer + receiveStart, receiveCount);
  }

  int n = receiveCount < length ? receiveCount : length;
  memcpy(out, receiveBuffer + receiveStart, n);
  receiveStart += n;
  receiveCount -= n;
  if (receiveCount == 0) receiveStart = 0;
  dataAvailable = receiveCount > 0;
  if (n == 0) out[0] = 0;
  return n;
}

// One receive from the socket into the empty receive buffer; 0 when the
// socket had nothing.
int TChannel::Receive() {
  int error = 0;
  int count = ReceiveBlock(receiveBuffer, RECEIVE_BUFFER_SIZE, &error);
  if (count < 0) {
    if (error) SocketError(error);
    return 0;
  }
  receiveStart = 0;
  receiveCount = count;
  return 1;
}

int TChannel::ReceiveBlock(BYTE* out, int capacity, int* error) {
  *error = 0;
  const TReceiveOptions options = ReceiveOptions();
  // The block is filtered where it lands unless the negotiation trace, which
  // adds to the data, may need room ahead of it.
  BYTE* block = options.showNegotiation || capacity < RECEIVE_BLOCK ? rawBlock : out;
  int got = recv(socketHandle, reinterpret_cast<char*>(block), RECEIVE_BLOCK, 0);
  if (got <= 0) {
    drained = 0;
    if (got == SOCKET_ERROR) *error = WSAGetLastError();
    return -1;
  }
  drained = got < RECEIVE_BLOCK;
  rawLog.Write(0x19, block, got);
  return RunReceiveMachine(*this, options, block, got, out, 0, capacity);
}

void TChannel::AnswerLogin(const BYTE* data, int length) {
  if (!login.Armed()) return;
  TLoginPrompts prompts = {settings.UserPrompt, settings.PasswordPrompt, settings.DomainPrompt, settings.UserName,
                           settings.Domain,     settings.DetectPassword != 0, sarnex40 != 0};
  bool isPassword = false;
  std::string answer = login.Run(data, length, prompts, password, &isPassword);
  if (answer.empty()) return;
  // A typed password goes to the raw log masked.
  int hidden = hiddenWrite;
  if (isPassword) hiddenWrite = 1;
  Write(answer.data(), (int)answer.size());
  hiddenWrite = hidden;
  SecureZeroMemory(&answer[0], answer.size());
}

int TChannel::Write(const void* data, int length) {
  dialUp.ClearFailed();
  return SendBytes(static_cast<const BYTE*>(data), length, true);
}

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
  // Data, unlike the layer's own negotiation, has its IAC bytes doubled.
  bool lineFeeds = filter && settings.AddLF && !binary;
  if (filter) {
    int missing = CountSendExtra(data, length, lineFeeds, true);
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
      ExpandSend(data, length, lineFeeds, true, expanded);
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
