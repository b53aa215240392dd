// The file, the blocks and the progress of an X-modem transfer.
#include "xmodemparts.h"

namespace {

// Moves a file through 132-byte blocks, each 128 data bytes framed by a start byte, number,
// complement and checksum, and tracks the transfer's state. A sender passes what Read delivers to
// MakeBlock; a receiver runs Check on a full area before writing its data. The strings here are
// indexed by the Error enum, so both must keep the same order.
const char* const kErrors[] = {"no errors",        "bad character received", "invalid block number",
                               "incorrect block sequence", "checksum fault", "file read error",
                               "file write error", "comm read error",        "too many retries"};

}  // namespace

int TXModemFile::Open(const char* path, int forReading) {
  // Closing first lets one object be reused without leaking the previous handle.
  Close();
  lstrcpynA(name, path, sizeof name);
  readError = atEnd = 0;
  if (forReading)
    handle = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  else
    handle = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  return handle != INVALID_HANDLE_VALUE;
}

int TXModemFile::Close() {
  if (handle == INVALID_HANDLE_VALUE) return 1;
  int closed = CloseHandle(handle);
  handle = INVALID_HANDLE_VALUE;
  return closed;
}

int TXModemFile::Read(unsigned char* data) {
  DWORD got = 0;
  if (!ReadFile(handle, data, DataSize, &got, nullptr)) {
    readError = 1;
    got = 0;
  }
  // A 256-byte file sets this only on the third read, which returns 0. Bytes of data past the
  // count are not filled in.
  if (got < DataSize) atEnd = 1;
  return (int)got;
}

int TXModemFile::Write(const unsigned char* data) {
  DWORD written = 0;
  return WriteFile(handle, data, DataSize, &written, nullptr) && written == DataSize;
}

unsigned char TXModemBlocks::Sum(const unsigned char* data) {
  unsigned sum = 0;
  for (int i = 0; i < DataSize; ++i) sum += data[i];
  return (unsigned char)sum;
}

void TXModemBlocks::MakeBlock(unsigned char* out, int number, const unsigned char* data) {
  out[0] = XM_SOH;
  // Numbers wrap: block 257 goes out as 1, with complement 254.
  out[1] = (unsigned char)(number & 0xff);
  out[2] = (unsigned char)(255 - out[1]);
  for (int i = 0; i < DataSize; ++i) out[3 + i] = data[i];
  out[BlockSize - 1] = Sum(data);
}

int TXModemBlocks::Check() {
  // Collecting restarts whatever the result, yet the data stays in area until new bytes overwrite
  // it.
  collected = 0;
  if ((area[1] ^ area[2]) != 0xff) return BadBlockNumber;
  if (area[1] != (unsigned char)(number & 0xff)) return BadSequence;
  if (Sum(area + 3) != area[BlockSize - 1]) return ChecksumFault;
  return NoError;
}

const char* TXModemProgress::ErrorText(int code) {
  return code >= 0 && code <= TooManyRetries ? kErrors[code] : "";
}

void TXModemProgress::Reset() {
  state = Prepared;
  error = NoError;
  waited = ready = 0;
  // From -1 the sixth Retry is too many; after Acknowledged, the fifth is.
  retries = -1;
  label = "Time:";
  status = "waiting";
}

void TXModemProgress::Wait() {
  state = Waiting;
  waited = 0;
  label = "Time:";
  status = "waiting";
}

void TXModemProgress::Run(int exchange) {
  state = exchange;
  status = exchange == Sending ? "sending" : "receiving";
  label = "Block:";
}

void TXModemProgress::End(int endState, int code) {
  state = endState;
  error = code;
  ready = endState == Ready;
  status = endState == Ready      ? "ready"
           : endState == TimedOut ? "timeout"
           : endState == Aborted  ? "aborted by remote end"
                                  : "error";
}
