// X-modem transfer of one channel over its link.
#include "xmodemtransfer.h"

#include <stdio.h>
#include <string.h>

#include "channelhost.h"
#include "channelview.h"
#include "cmdroad.h"
#include "propaccess.h"
#include "pxtrace.h"

namespace {

// Carries a file over the channel's link in numbered 132-byte blocks, keeping handle, buffers,
// counters and display texts in one object. Prepare must succeed before Begin; after that Receive
// and Tick move the state from Waiting to Sending or Receiving and on to an end state. Sending is
// paced by the remote side, where an ACK fetches the next block and a NAK repeats the one held in
// sendBlock. Receiving gathers pieces in area until CheckBlock can judge a whole block and answer
// it. Finish records the result, restores the port and tells the observer.
const char kNotAccepted[] = "NOT ACCEPTED";

// Indexed by the Error codes, so the order must follow that enum: BadSequence is 3 and finds
// "incorrect block sequence".
const char* const kErrors[] = {"no errors",        "bad character received", "invalid block number",
                               "incorrect block sequence", "checksum fault", "file read error",
                               "file write error", "comm read error",        "too many retries"};

}  // namespace

const char* TXModemTransfer::ErrorText(int code) {
  return code >= 0 && code <= TooManyRetries ? kErrors[code] : "";
}

void TXModemTransfer::MakeBlock(unsigned char* out, int number, const unsigned char* data) {
  out[0] = XM_SOH;
  out[1] = (unsigned char)(number & 0xff);
  // The complement lets the receiver verify the number: block 300 is sent as 44 with 211 beside
  // it.
  out[2] = (unsigned char)(255 - out[1]);
  unsigned sum = 0;
  for (int i = 0; i < DataSize; ++i) sum += out[3 + i] = data[i];
  // Only the low byte of the sum over the data is kept: 128 bytes of value 3 add up to 384 and
  // leave 128.
  out[BlockSize - 1] = (unsigned char)sum;
}

void TXModemTransfer::Forget() {
  active = 0;
  observer = nullptr;
  CloseFile();
}

void TXModemTransfer::CloseFile() {
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  // The reset lets Prepare, Finish, Forget and the destructor each call this without closing a
  // handle twice.
  file = INVALID_HANDLE_VALUE;
}

void TXModemTransfer::Changed() {
  if (observer) observer->Changed();
}

int TXModemTransfer::Prepare(const char* name, int send) {
  CloseFile();
  lstrcpynA(fileName, name, sizeof fileName);
  direction = send ? 1 : 0;
  state = Prepared;
  error = NoError;
  waited = block = blocks = collected = 0;
  fileError = endOfFile = ready = active = 0;
  // Starts below zero because the first NAK is the invitation and no failure: it raises the count
  // to 0, four more repeat the block, and the next makes 5, over MaxRetries.
  retries = -1;
  label = "Time:";
  status = "waiting";
  if (send) {
    file = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    DWORD length = GetFileSize(file, nullptr);
    blocks = (int)((length + DataSize - 1) / DataSize);
    block = 1;
    if (!ReadBlock()) {
      CloseFile();
      return 0;
    }
  } else {
    // CREATE_ALWAYS empties an existing file, so any question about overwriting has to be asked
    // before Prepare.
    file = CreateFileA(fileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    block = 1;
  }
  Changed();
  return 1;
}

// 1 when a block was read into the send block; the data ends at a read
// error or when nothing was read.
int TXModemTransfer::ReadBlock() {
  // Zeroed for the short last block: of a 300-byte file the third block holds 44 data bytes and 84
  // zeros.
  unsigned char data[DataSize] = {};
  DWORD got = 0;
  if (!ReadFile(file, data, DataSize, &got, nullptr)) {
    // Kept apart from endOfFile, because both stop the reading but only this one makes
    // ReceiveSending end with ReadError.
    fileError = 1;
    got = 0;
  }
  if (!got) {
    endOfFile = 1;
    return 0;
  }
  // A short read already shows the end. A file of exactly 256 bytes shows it only when a third
  // read returns nothing.
  if (got < DataSize) endOfFile = 1;
  MakeBlock(sendBlock, block, data);
  return 1;
}

void TXModemTransfer::SendBlock() {
  if (parts.link) parts.link->Write((const char*)sendBlock, BlockSize);
}

void TXModemTransfer::SendByte(unsigned char byte) {
  if (parts.link) parts.link->Write((const char*)&byte, 1);
}

void TXModemTransfer::SwitchPort(int value) {
  int now = parts.link ? parts.link->XModem(value) : 0;
  PortOf(parts).SetPortState(now);
  PortOf(parts).UpdatePortStateDisplay();
}

void TXModemTransfer::Begin() {
  SwitchPort(direction ? 1 : 2);
  active = 1;
  if (parts.host) parts.host->RefreshCommandStates();
  state = Waiting;
  waited = 0;
  label = "Time:";
  status = "waiting";
  if (observer) observer->Started();
  if (!direction) SendByte(XM_NAK);
}

int TXModemTransfer::Receive(char* buffer, int size) {
  if (!active || !parts.link) return 1;
  // Appends behind what is collected and never asks past the block: with 100 bytes held, at most
  // 32 more. When sending, collected stays 0, so each reply starts at area[0].
  int got = parts.link->Read((char*)area + collected, BlockSize - collected);
  if (got <= 0) return 1;
  if (got > BlockSize - collected) got = BlockSize - collected;
  int result = 1;
  if (direction)
    ReceiveSending(buffer, size, got, &result);
  else
    ReceiveReceiving(got);
  return result;
}

void TXModemTransfer::ReceiveSending(char* buffer, int size, int got, int* result) {
  switch (area[0]) {
    case XM_ACK:
      // Raised before ReadBlock, which builds the next block with this number.
      ++block;
      retries = 0;
      if (endOfFile || !ReadBlock()) {
        SendByte(XM_EOT);
        if (fileError)
          Finish(Failed, ReadError);
        else
          Finish(Ready, NoError);
        return;
      }
      Changed();
      SendBlock();
      return;
    case XM_NAK:
      if (state != Sending) {
        state = Sending;
        status = "sending";
        label = "Block:";
      }
      if (++retries > MaxRetries) {
        Finish(Failed, TooManyRetries);
        return;
      }
      Changed();
      SendBlock();
      return;
  }
  int compare = got < 12 ? got : 12;
  // A refusal may arrive cut short, so only the received part is compared, but at least 5
  // characters must be there.
  if (got < 5 || memcmp(area, kNotAccepted, compare)) {
    Finish(Failed, BadCharacter);
    return;
  }
  int n = got < size - 1 ? got : size - 1;
  if (n < 0) n = 0;
  memcpy(buffer, area, n);
  buffer[n] = 0;
  Finish(Aborted, NoError);
  *result = 0;
}

void TXModemTransfer::ReceiveReceiving(int got) {
  if (collected > 0) {
    collected += got;
    if (collected >= BlockSize) CheckBlock();
    return;
  }
  switch (area[0]) {
    case XM_SOH:
      state = Receiving;
      status = "receiving";
      label = "Block:";
      // The count includes the SOH, and a value above 0 is what sends the next read to the
      // collecting branch above.
      collected = got;
      if (collected >= BlockSize) CheckBlock();
      return;
    case XM_EOT:
      SendByte(XM_ACK);
      {
        // The result of this close decides between Ready and WriteError, so the handle is not left
        // for Finish to close.
        int closed = CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
        if (closed)
          Finish(Ready, NoError);
        else
          Finish(Failed, WriteError);
      }
      return;
    case XM_NAK:
      return;
    case XM_CAN:
      Finish(Aborted, NoError);
      return;
  }
  SendByte(XM_CAN);
  Finish(Failed, BadCharacter);
}

void TXModemTransfer::CheckBlock() {
  // Cleared before any verdict, so that the next read starts a new block at area[0] whether this
  // one is accepted or repeated.
  collected = 0;
  // A number and its complement differ in all eight bits: 44 ^ 211 gives 0xff.
  if ((area[1] ^ area[2]) != 0xff) {
    SendByte(XM_NAK);
    Finish(Failed, BadBlockNumber);
    return;
  }
  // Only the low byte travels, so block 256 is expected as 0.
  if (area[1] != (unsigned char)(block & 0xff)) {
    SendByte(XM_NAK);
    Finish(Failed, BadSequence);
    return;
  }
  unsigned sum = 0;
  for (int i = 0; i < DataSize; ++i) sum += area[3 + i];
  if ((unsigned char)sum != area[BlockSize - 1]) {
    if (++retries > MaxRetries) {
      Finish(Failed, TooManyRetries);
      return;
    }
    Changed();
    SendByte(XM_NAK);
    return;
  }
  ++block;
  Changed();
  DWORD written = 0;
  // Whole blocks are stored, padding included, so the length of a received file is a multiple of
  // 128.
  if (!WriteFile(file, area + 3, DataSize, &written, nullptr) || written != DataSize) {
    SendByte(XM_CAN);
    Finish(Failed, WriteError);
    return;
  }
  SendByte(XM_ACK);
}

void TXModemTransfer::Tick() {
  // Only the wait for the other side is timed; once blocks flow, ticks change nothing.
  if (state != Waiting) return;
  ++waited;
  Changed();
  if (waited >= WaitLimit) {
    Finish(TimedOut, NoError);
    return;
  }
  // Goes out at 10, 20, 30, 40 and 50 seconds; at 60 the limit above has already ended the
  // transfer.
  if (!direction && waited % 10 == 0) SendByte(XM_NAK);
}

void TXModemTransfer::Abort() {
  if (active && (state == Sending || state == Receiving)) {
    SendByte(XM_CAN);
    Finish(Failed, NoError);
  } else if (active) {
    // Nothing was exchanged yet in Prepared or Waiting, so these end as Failed without a CAN.
    Finish(state == Prepared || state == Waiting ? Failed : state, error);
  }
}

void TXModemTransfer::Finish(int endState, int code) {
  state = endState;
  error = code;
  ready = endState == Ready;
  status = endState == Ready      ? "ready"
           : endState == TimedOut ? "timeout"
           : endState == Aborted  ? "aborted by remote end"
                                  : "error";
  if (endState == Ready || endState == Failed) CloseFile();
  TPxTrace::instance().Log(QV_TRACE_INFO, "#%d: X-modem %s, %s", parts.number, status, ErrorText(error));
  if (active) {
    // Still a transfer while the port switches back, as the channel sees it.
    SwitchPort(0);
    active = 0;
  }
  if (parts.host) parts.host->RefreshCommandStates();
  if (observer) observer->Ended(ready);
}

void TXModemTransfer::BlockText(char* out) const {
  // The total is known only when sending; a receiver keeps blocks at 0 and shows the number alone.
  if (blocks && state != Waiting)
    sprintf(out, "%d of %d", block, blocks);
  else
    sprintf(out, "%d", block);
}

int TXModemTransfer::GetXModemState() const {
  unsigned caps = parts.link ? parts.link->Capabilities() : 0;
  return ((caps & 0x10000) ? 1 : 0) | (active ? 2 : 0);
}
