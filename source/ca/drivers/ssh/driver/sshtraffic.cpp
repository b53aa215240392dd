// TChannel: reading and writing the relay's pipes through the stream
// filters, the modes, the terminal request and the connection text.
#include "sshchannel.h"

#include <stdio.h>
#include <string.h>

#include <new>

#include "textutil.h"

namespace ssh {

LONGLONG RelayStarts();

telnet::TReceiveOptions TChannel::ReceiveOptions() const {
  telnet::TReceiveOptions options;
  options.binary = binary != 0;
  options.filterCR = settings.FilterCR != 0;
  options.replaceNul = settings.ReplaceNul != 0;
  options.nulChar = (char)settings.NulChar;
  options.translateRelease = settings.TranslateRelease != 0;
  options.filterXonXoff = settings.FilterXonXoff != 0;
  options.showNegotiation = showNegotiation != 0;
  return options;
}

namespace {

class TReadGuard {
 public:
  explicit TReadGuard(CRITICAL_SECTION& lock) : lock(lock) { EnterCriticalSection(&lock); }
  ~TReadGuard() { LeaveCriticalSection(&lock); }

 private:
  CRITICAL_SECTION& lock;
};

}  // namespace

int TChannel::Read(void* buffer, int length) {
  if (!buffer || length <= 0) return 0;
  BYTE* out = static_cast<BYTE*>(buffer);
  TReadGuard guard(readLock);
  if (State != PRT_OPEN) {
    // After the relay ended: what it wrote before is still delivered.
    if (receiveCount == 0 && !closedTail.empty()) {
      int n = (int)closedTail.size() < RECEIVE_BUFFER_SIZE ? (int)closedTail.size() : RECEIVE_BUFFER_SIZE;
      memcpy(receiveBuffer, closedTail.data(), n);
      closedTail.erase(0, n);
      receiveCount = n;
    }
    if (receiveCount == 0) return 0;
    return TakeReceived(out, length);
  }
  if (LastError != 0 && LastError != 10004) return 0;
  DWORD available = 0;
  dataPending = receiveCount > 0;
  if (!dataPending && pipeRead && PeekNamedPipe(pipeRead, 0, 0, 0, &available, 0) && available) dataPending = 1;
  if (Busy() || !dataPending || hold || !pipeRead) return 0;
  if (receiveCount == 0) {
    if (!PeekNamedPipe(pipeRead, 0, 0, 0, &available, 0) || !available) return 0;
    BYTE raw[READ_LIMIT];
    DWORD want = available;
    if (want > (DWORD)length) want = length;
    if (want > READ_LIMIT) want = READ_LIMIT;
    DWORD got = 0;
    if (!ReadFile(pipeRead, raw, want, &got, 0) || got == 0) return 0;
    rawLog.Write(0x19, raw, (int)got);
    receiveCount = telnet::RunReceiveMachine(*this, ReceiveOptions(), raw, (int)got, receiveBuffer, 0,
                                             RECEIVE_BUFFER_SIZE);
    NoteSecretPrompt(receiveBuffer, receiveCount);
  }
  if (!PeekNamedPipe(pipeRead, 0, 0, 0, &available, 0) || !available) dataPending = 0;
  int n = TakeReceived(out, length);
  if (receiveCount > 0) dataPending = 1;
  return n;
}

// Hands the caller the front of the receive buffer.
int TChannel::TakeReceived(BYTE* out, int length) {
  int n = receiveCount < length ? receiveCount : length;
  memcpy(out, receiveBuffer, n);
  memmove(receiveBuffer, receiveBuffer + n, receiveCount - n);
  receiveCount -= n;
  receiveBuffer[receiveCount] = 0;
  if (n == 0) out[0] = 0;
  return n;
}

// The relay has ended: all it wrote is in the pipe now. It is taken in
// before the pipe closes, so the caller still reads the relay's last words
// ("Authentication failed." and the reason of the disconnect).
void TChannel::DrainRelayOutput() {
  if (!pipeRead) return;
  std::string filtered(RECEIVE_BUFFER_SIZE, '\0');
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipeRead, 0, 0, 0, &available, 0) || !available) break;
    BYTE raw[READ_LIMIT];
    DWORD got = 0;
    if (!ReadFile(pipeRead, raw, available < READ_LIMIT ? available : READ_LIMIT, &got, 0) || got == 0) break;
    rawLog.Write(0x19, raw, (int)got);
    int count = telnet::RunReceiveMachine(*this, ReceiveOptions(), raw, (int)got,
                                          reinterpret_cast<BYTE*>(&filtered[0]), 0, RECEIVE_BUFFER_SIZE);
    closedTail.append(filtered.data(), count);
  }
}

int TChannel::Write(const void* data, int length) { return SendBytes(static_cast<const BYTE*>(data), length, false); }

int TChannel::SendRaw(const void* data, int length) { return SendBytes(static_cast<const BYTE*>(data), length, true); }

int TChannel::SendBytes(const BYTE* data, int length, bool raw) {
  if (State != PRT_OPEN || !writeEnabled || hold || !pipeWrite) return 0;
  if (length < 0 || (!data && length > 0)) return 0;
  if (length == 0) return 1;
  const BYTE* out = data;
  int outLength = length;
  BYTE local[1024];
  BYTE* heap = 0;
  if (!raw && !binary && settings.AddLF) {
    int missing = telnet::CountMissingLineFeeds(data, length);
    if (missing) {
      outLength = length + missing;
      BYTE* expanded = local;
      if (outLength > (int)sizeof local) {
        heap = new (std::nothrow) BYTE[outLength];
        if (!heap) {
          printf("SSH protocol driver: Allocation of char array failed.\n");
          LastError = SE_NO_MEMORY;
          return 0;
        }
        expanded = heap;
      }
      telnet::AddMissingLineFeeds(data, length, expanded);
      out = expanded;
    }
  }
  // The command identifier, while one is negotiated and held, goes ahead
  // of the data.
  const std::string block = CommandIdBlock();
  // A typed password or pass phrase reaches the raw log masked.
  const bool masked = hiddenWrite || secretLine;
  if (block.empty()) {
    if (masked)
      rawLog.WriteMasked(0x18, out, outLength);
    else
      rawLog.Write(0x18, out, outLength);
  } else if (rawLog.IsOpen()) {
    std::string logged = block;
    logged.append(reinterpret_cast<const char*>(out), outLength);
    if (masked)
      for (size_t i = block.size(); i < logged.size(); ++i)
        if (logged[i] != '\r' && logged[i] != '\n') logged[i] = '*';
    rawLog.Write(0x18, logged.data(), (int)logged.size());
  }
  if (secretLine && memchr(out, '\r', outLength)) secretLine = 0;
  if (!block.empty()) TraceSent(reinterpret_cast<const BYTE*>(block.data()), (int)block.size());
  bool written = block.empty() || WritePieces(reinterpret_cast<const BYTE*>(block.data()), (int)block.size());
  written = written && WritePieces(out, outLength);
  DWORD error = GetLastError();
  delete[] heap;
  if (written) return 1;
  LastError = (int)error;
  return 0;
}

bool TChannel::WritePieces(const BYTE* data, int length) {
  const int piece = targetType == 5 ? RAVIX20_SEND_PIECE : SEND_PIECE;
  int sent = 0;
  while (sent < length) {
    DWORD n = length - sent < piece ? length - sent : piece, put = 0;
    if (!WriteFile(pipeWrite, data + sent, n, &put, 0) || put == 0) {
      DWORD error = GetLastError();
      char trace[64];
      snprintf(trace, sizeof trace, "WriteFile failed with %lu", error);
      OutputDebugStringA(trace);
      SetLastError(error);
      return false;
    }
    sent += put;
  }
  return true;
}

// The relay's own prompts for a secret: what is typed next, up to CR, is
// not to be logged as typed. A prompt may come in pieces (the relay writes
// as its output comes, the caller reads small blocks), so the line so far
// is kept across reads.
void TChannel::NoteSecretPrompt(const BYTE* data, int length) {
  enum { LINE_LIMIT = 512 };
  promptLine.append(reinterpret_cast<const char*>(data), length);
  size_t end = promptLine.find_last_of("\r\n");
  if (end != std::string::npos) promptLine.erase(0, end + 1);
  if (promptLine.size() > LINE_LIMIT) promptLine.erase(0, promptLine.size() - LINE_LIMIT);
  std::string tail = promptLine;
  while (!tail.empty() && tail.back() == ' ') tail.pop_back();
  const std::string password = "'s password:";
  if (tail.size() >= password.size() && tail.compare(tail.size() - password.size(), password.size(), password) == 0)
    secretLine = 1;
  if (tail.size() >= 2 && tail.compare(tail.size() - 2, 2, "':") == 0 &&
      tail.find("Passphrase for key '") != std::string::npos)
    secretLine = 1;
}

int TChannel::Mode(int mode, int value) {
  int result;
  if (StreamMode(mode, value, CallerValue, &result)) return result;
  switch (mode) {
    case PROTOCOL_MODE_BREAK: return value == 1 && State == PRT_OPEN ? 1 : 0;
    case PROTOCOL_MODE_SESSION_OPTIONS_CHANGED:
      PostEvent(PE_RE_OPENPORT);
      return 1;
    case PROTOCOL_MODE_REQUEST_SESSION_OPTION:
    case PROTOCOL_MODE_OFFER_SESSION_OPTION: {
      // Asking or offering answers 0 here; the queries give the flag.
      int answer = NegotiationMode(mode, value);
      return value == PROTOCOL_MODE_QUERY ? answer : 0;
    }
    case PROTOCOL_MODE_SEND_COMMAND_ID:
    case PROTOCOL_MODE_END_SESSION_OPTION:
    case PROTOCOL_MODE_SEND_BYTES:
    case PROTOCOL_MODE_OUTPUT_DEVICE:
      return NegotiationMode(mode, value);
    case PROTOCOL_MODE_ALARM_CHANNEL:
      return SessionMode(mode, value);
    default: return 0;
  }
}

// The layer's own blocks go out without an identifier ahead of them. The
// flag gets back the value it had, which may be one that the mode itself
// just gave it (modes 8, 9 and 11 set it).
int TChannel::NegotiationMode(int mode, int value) {
  const bool changesFlag = mode == PROTOCOL_MODE_REQUEST_SESSION_OPTION || mode == PROTOCOL_MODE_OFFER_SESSION_OPTION ||
                           mode == PROTOCOL_MODE_END_SESSION_OPTION;
  // Queries and values that do nothing send nothing.
  if (changesFlag && mode != PROTOCOL_MODE_END_SESSION_OPTION && value != 1) return SessionMode(mode, value);
  int saved = sendCommandIds;
  sendCommandIds = 0;
  int result = SessionMode(mode, value);
  if (!changesFlag) sendCommandIds = saved;
  return result;
}

int TChannel::Request(int request, void* record) {
  enum { TERMINAL_RECORD_SIZE = 44 };
  if (request != 0 || !record || *static_cast<DWORD*>(record) != TERMINAL_RECORD_SIZE) return 0;
  CopyStringN(static_cast<char*>(record) + 4, settings.TermType, 16);
  return 1;
}

int TChannel::ConfigInfo(char* text, int length) {
  if (!text || !settings.Host[0] || (int)strlen(settings.Host) + 6 >= length) return 0;
  snprintf(text, length, "%s,%lu", settings.Host, (unsigned long)settings.Port);
  return 1;
}

void TChannel::RequestReopen() { PostEvent(PE_RE_OPENPORT); }

void TChannel::CopyTerminalType(char* buffer, int size) { CopyStringN(buffer, settings.TermType, size); }

const char* TChannel::SessionText() {
  char user[257] = "";
  DWORD size = sizeof user;
  if (!GetUserNameA(user, &size)) user[0] = 0;
  telnet::FormatSessionText(sessionText, sizeof sessionText, settings.Host, settings.Port, user, RelayStarts(),
                            ++sessionTextCalls);
  return sessionText;
}

}  // namespace ssh
