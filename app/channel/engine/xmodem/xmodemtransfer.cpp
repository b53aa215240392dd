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

// Runs one X-modem transfer, driven by its caller: Prepare opens the file, Begin switches the
// port, Receive takes what the link delivered and Tick times the first wait. The direction set in
// Prepare decides whether incoming bytes are replies to an outgoing block or pieces of an incoming
// one. File access, block assembly and the state with its counts sit in three member objects,
// while the code here picks the reply byte. Protocol ends, timeouts and operator aborts meet in
// Finish, which switches the port back before it clears active; Forget drops the transfer without
// that.
const char kNotAccepted[] = "NOT ACCEPTED";

}  // namespace

void TXModemTransfer::Forget() {
  active = 0;
  observer = nullptr;
  CloseFile();
}

void TXModemTransfer::Changed() {
  if (observer) observer->Changed();
}

int TXModemTransfer::Prepare(const char* name, int send) {
  direction = send ? 1 : 0;
  active = 0;
  progress.Reset();
  blocks.Clear();
  if (!file.Open(name, send)) return 0;
  if (send) {
    DWORD length = file.Length();
    // Rounds up, so a short last block counts: 300 bytes with 128 per block give (300 + 127) / 128
    // = 3.
    blocks.Start((int)((length + DataSize - 1) / DataSize));
    // The first block is loaded before the port is touched, so an empty or unreadable file fails
    // here and the first NAK can be answered at once.
    if (!ReadBlock()) {
      CloseFile();
      return 0;
    }
  } else {
    blocks.Start(0);
  }
  Changed();
  return 1;
}

// 1 when a block was read into the outgoing block; the data ends at a read
// error or when nothing was read.
int TXModemTransfer::ReadBlock() {
  unsigned char data[DataSize] = {};
  if (!file.Read(data)) return 0;
  blocks.Fill(data);
  return 1;
}

void TXModemTransfer::SendBlock() {
  if (parts.link) parts.link->Write(blocks.Outgoing(), BlockSize);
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
  progress.Wait();
  if (observer) observer->Started();
  // The receiver invites the first block with a NAK. A sender stays silent here and waits for that
  // NAK.
  if (!direction) SendByte(XM_NAK);
}

int TXModemTransfer::Receive(char* buffer, int size) {
  if (!active || !parts.link) return 1;
  int room = blocks.Room();
  int got = parts.link->Read(blocks.Incoming(), room);
  if (got <= 0) return 1;
  // Later steps take got as the number of bytes stored, so it must not exceed the room offered.
  if (got > room) got = room;
  int result = 1;
  if (direction)
    ReceiveSending(buffer, size, got, &result);
  else
    ReceiveReceiving(got);
  return result;
}

void TXModemTransfer::ReceiveSending(char* buffer, int size, int got, int* result) {
  const unsigned char* area = blocks.Received();
  switch (area[0]) {
    case XM_ACK:
      blocks.Next();
      progress.Acknowledged();
      // The number has moved on already. With no more data the EOT goes out and the transfer ends
      // without waiting for its reply.
      if (file.AtEnd() || !ReadBlock()) {
        SendByte(XM_EOT);
        if (file.ReadFailed())
          Finish(Failed, ReadError);
        else
          Finish(Ready, NoError);
        return;
      }
      Changed();
      SendBlock();
      return;
    case XM_NAK:
      if (progress.GetState() != Sending) progress.Run(Sending);
      if (progress.Retry()) {
        Finish(Failed, TooManyRetries);
        return;
      }
      Changed();
      SendBlock();
      return;
  }
  // Compares at most the 12 characters of the refusal, so a part of it that came alone still
  // counts: "NOT ACC" matches with 7, while fewer than 5 bytes are a bad character.
  int compare = got < 12 ? got : 12;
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
  // Inside a block each byte is content, even one equal to EOT or CAN; control bytes count only
  // between blocks.
  if (blocks.Collecting()) {
    if (blocks.Collect(got)) CheckBlock();
    return;
  }
  switch (blocks.Received()[0]) {
    case XM_SOH:
      progress.Run(Receiving);
      if (blocks.Collect(got)) CheckBlock();
      return;
    case XM_EOT:
      SendByte(XM_ACK);
      // Closed here and not left to Finish, because a failing close must turn the result into a
      // write error.
      if (file.Close())
        Finish(Ready, NoError);
      else
        Finish(Failed, WriteError);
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
  int fault = blocks.Check();
  // A wrong block number ends the transfer at once; only a checksum fault gets the block requested
  // again.
  if (fault == BadBlockNumber || fault == BadSequence) {
    SendByte(XM_NAK);
    Finish(Failed, fault);
    return;
  }
  if (fault == ChecksumFault) {
    if (progress.Retry()) {
      Finish(Failed, TooManyRetries);
      return;
    }
    Changed();
    SendByte(XM_NAK);
    return;
  }
  blocks.Next();
  Changed();
  if (!file.Write(blocks.Data())) {
    SendByte(XM_CAN);
    Finish(Failed, WriteError);
    return;
  }
  // Acknowledged only after the write succeeded, since the sender then moves on and the block
  // cannot be requested again.
  SendByte(XM_ACK);
}

void TXModemTransfer::Tick() {
  if (progress.GetState() != Waiting) return;
  int waited = progress.Second();
  Changed();
  if (waited >= WaitLimit) {
    Finish(TimedOut, NoError);
    return;
  }
  // Repeats the invitation at 10, 20, 30 seconds and so on, until the limit above ends the wait.
  if (!direction && waited % 10 == 0) SendByte(XM_NAK);
}

void TXModemTransfer::Abort() {
  int state = progress.GetState();
  if (active && (state == Sending || state == Receiving)) {
    SendByte(XM_CAN);
    Finish(Failed, NoError);
  } else if (active) {
    Finish(state == Prepared || state == Waiting ? Failed : state, progress.GetError());
  }
}

void TXModemTransfer::Finish(int endState, int code) {
  progress.End(endState, code);
  if (endState == Ready || endState == Failed) CloseFile();
  TPxTrace::instance().Log(QV_TRACE_INFO, "#%d: X-modem %s, %s", parts.number, progress.StatusText(),
                           TXModemProgress::ErrorText(progress.GetError()));
  if (active) {
    // Still a transfer while the port switches back, as the channel sees it.
    SwitchPort(0);
    active = 0;
  }
  // Comes after active is cleared, so command states derived from GetXModemState see the transfer
  // as over.
  if (parts.host) parts.host->RefreshCommandStates();
  if (observer) observer->Ended(progress.IsReady());
}

void TXModemTransfer::BlockText(char* out) const {
  if (blocks.Count() && progress.GetState() != Waiting)
    sprintf(out, "%d of %d", blocks.Number(), blocks.Count());
  else
    sprintf(out, "%d", blocks.Number());
}

int TXModemTransfer::GetXModemState() const {
  unsigned caps = parts.link ? parts.link->Capabilities() : 0;
  return ((caps & 0x10000) ? 1 : 0) | (active ? 2 : 0);
}
