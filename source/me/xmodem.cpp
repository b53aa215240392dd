// X-modem transfer over an open channel: 128-byte blocks with an 8-bit
// checksum out, 128- or 1024-byte blocks in. The target driver is switched
// into X-modem mode for the transfer; the protocol runs on the channel's
// thread in the poll and the 1000 ms tick, and reports to the client's
// callback or window.
#include "xmodem.h"

#include <string.h>

#include <new>

namespace {

const unsigned char SOH = 1, STX = 2, EOT = 4, ACK = 6, NAK = 21, CAN = 24, PAD = 26;
const unsigned char CRC_REQUEST = 'C';
const char kNotAccepted[] = "NOT ACCEPTED";
const DWORD kCapabilityXModem = 0x10000;

unsigned char Checksum(const unsigned char* data, int length) {
  unsigned sum = 0;
  for (int i = 0; i < length; ++i) sum += data[i];
  return (unsigned char)sum;
}

}  // namespace

// ------------------------------------------------------------ the object

TXModem::TXModem(TChannel* channel, const MmlXModemRecord& record)
    : channel(channel),
      refs(1),
      userValue(record.userValue),
      window(record.notifyWindow),
      message(record.notifyMessage),
      callback(record.callback),
      startWait(record.startWait),
      maxRetries(record.maxRetries),
      direction(XMODEM_DIRECTION_RECEIVE),
      state(0),
      startTicks(0),
      block(0),
      blocks(0),
      blockSize(SMALL_BLOCK),
      packetLength(SMALL_BLOCK + 4),
      bytes(0),
      collected(0),
      silentTicks(0),
      file(INVALID_HANDLE_VALUE),
      endOfFile(false),
      result(0),
      active(0),
      transfer(0),
      retries(-1),
      depth(0),
      claimed(false) {
  memset(receivePacket, 0, sizeof receivePacket);
  memset(sendPacket, 0, sizeof sendPacket);
}

TXModem::~TXModem() { CloseFile(); }

void TXModem::Release() {
  if (InterlockedDecrement(&refs) == 0) delete this;
}

void TXModem::CloseFile() {
  if (file == INVALID_HANDLE_VALUE) return;
  CloseHandle(file);
  file = INVALID_HANDLE_VALUE;
}

void TXModem::Status(DWORD* stateOut, DWORD* blockOut, DWORD* bytesOut) const {
  if (stateOut) *stateOut = state;
  if (blockOut) *blockOut = block;
  if (bytesOut) *bytesOut = block ? bytes : 0;
}

DWORD TXModem::Prepare(int way, const char* name) {
  CloseFile();
  direction = way;
  state = 0;
  startTicks = 0;
  block = 0;
  blocks = 0;
  bytes = 0;
  collected = 0;
  silentTicks = 0;
  result = 0;
  endOfFile = false;
  retries = -1;
  blockSize = SMALL_BLOCK;
  packetLength = SMALL_BLOCK + 4;
  const DWORD failure = way == XMODEM_DIRECTION_SEND ? MMLERR_FILE_READ : MMLERR_FILE_WRITE;
  if (!name || !*name || strlen(name) >= MAX_PATH) return failure;
  fileName = name;

  if (way == XMODEM_DIRECTION_RECEIVE) {
    file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, 0, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
    return file == INVALID_HANDLE_VALUE ? failure : 0;
  }
  file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
  if (file == INVALID_HANDLE_VALUE) return failure;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size) || size.QuadPart <= 0) {
    CloseFile();
    return failure;
  }
  blocks = (DWORD)((size.QuadPart + SMALL_BLOCK - 1) / SMALL_BLOCK);
  if (!ReadBlock(1)) {
    CloseFile();
    return failure;
  }
  return 0;
}

// The block's data into the send packet, padded with 26 after the end of
// the file.
bool TXModem::ReadBlock(DWORD number) {
  DWORD got = 0;
  if (file == INVALID_HANDLE_VALUE || !ReadFile(file, sendPacket + 3, SMALL_BLOCK, &got, 0)) return false;
  if (got == 0) {
    endOfFile = true;
    return false;
  }
  if (got < (DWORD)SMALL_BLOCK) {
    endOfFile = true;
    memset(sendPacket + 3 + got, PAD, SMALL_BLOCK - got);
  }
  sendPacket[0] = SOH;
  sendPacket[1] = (unsigned char)number;
  sendPacket[2] = (unsigned char)~number;
  sendPacket[3 + SMALL_BLOCK] = Checksum(sendPacket + 3, SMALL_BLOCK);
  bytes += SMALL_BLOCK;
  return true;
}

void TXModem::SendPacket() { channel->TrgWrite((const char*)sendPacket, SMALL_BLOCK + 4); }

void TXModem::SendControl(unsigned char byte) { channel->TrgWrite((const char*)&byte, 1); }

bool TXModem::Notify(DWORD code, DWORD error) {
  const LONG serial = transfer;
  if (code != XMODEM_PROGRESS) state = code;
  MmlTrace("[%d] XModem callback: wParam = %d, error = %d, block = %d, total = %d", channel->Number(), (int)code,
           (int)error, (int)block, (int)(block ? bytes : 0));
  XModemCallbackRecord record = {sizeof record, channel->Handle(), userValue, code, block, error,
                                 block ? bytes : 0, 0};
  TChannelScope scope(channel);
  ++depth;
  if (callback) {
    callback(code, &record);
  } else if (window) {
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutA(window, message, code, (LPARAM)&record, SMTO_ABORTIFHUNG | SMTO_BLOCK, 1000, &answer))
      channel->lastError = MMLERR_DEADLOCK;
  }
  --depth;
  return Running(serial);
}

// --------------------------------------------------------- life of a run

void TXModem::Start() {
  ++transfer;
  active = 1;
  channel->TrgXModem(direction == XMODEM_DIRECTION_SEND ? 1 : 2);
  if (!Notify(XMODEM_STARTED)) return;
  if (direction == XMODEM_DIRECTION_RECEIVE) SendControl(NAK);
}

void TXModem::Cancel() {
  if (!active) return;
  if (state == XMODEM_SENDING || state == XMODEM_RECEIVING) {
    SendControl(CAN);
    SendControl(CAN);
  }
  if (!Notify(XMODEM_CANCELLED)) return;
  channel->lastError = MMLERR_SUCCESS;
  End();
}

void TXModem::Complete() {
  result = 1;
  if (direction == XMODEM_DIRECTION_RECEIVE) blocks = block;
  if (!Notify(XMODEM_COMPLETED)) return;
  End();
}

void TXModem::Fail(DWORD error) {
  result = 0;
  if (!Notify(XMODEM_FAILED, error)) return;
  channel->lastError = MMLERR_XMODEM_ERROR;
  End();
}

// The file is closed and the target back in its mode before the waiting
// client is woken: it may open the file as soon as its call returns.
void TXModem::End() {
  if (direction == XMODEM_DIRECTION_RECEIVE) CloseReceived();
  else CloseFile();
  channel->TrgXModem(0);
  active = 0;
  channel->WakeWaiter(WAIT_XMODEM);
}

void TXModem::Shutdown() {
  if (direction == XMODEM_DIRECTION_RECEIVE) CloseReceived();
  else CloseFile();
  if (!active) return;
  channel->TrgXModem(0);
  active = 0;
  channel->WakeWaiter(WAIT_XMODEM);
}

// Cuts the received file at what was written; false when that fails.
bool TXModem::CloseReceived() {
  if (file == INVALID_HANDLE_VALUE) return true;
  bool ok = SetEndOfFile(file) != 0;
  ok = CloseHandle(file) != 0 && ok;
  file = INVALID_HANDLE_VALUE;
  return ok;
}

// False when the retries reached the maximum and the transfer failed.
bool TXModem::CountRetry() {
  if (++retries < (long long)maxRetries) return true;
  Fail(XMERR_RETRIES);
  return false;
}

void TXModem::Tick() {
  if (!active) return;
  if (state == XMODEM_STARTED) {
    ++startTicks;
    if (startTicks >= startWait) {
      if (!Notify(XMODEM_START_TIMEOUT)) return;
      channel->lastError = MMLERR_XMODEM_START_TIMEOUT;
      End();
    } else if (direction == XMODEM_DIRECTION_RECEIVE && startTicks % NAK_TICKS == 0) {
      SendControl(NAK);
    }
    return;
  }
  // A packet cut short: the sender waits for an answer that would never
  // come. Dropped and asked for again, as a bad checksum is.
  if (state != XMODEM_RECEIVING || collected == 0 || ++silentTicks < NAK_TICKS) return;
  collected = 0;
  silentTicks = 0;
  if (!CountRetry()) return;
  if (!Notify(XMODEM_PROGRESS)) return;
  SendControl(NAK);
}

// ------------------------------------------------------------- the poll

bool TXModem::Poll() {
  if (!active) return false;
  const LONG serial = transfer;
  while (Running(serial)) {
    int step = direction == XMODEM_DIRECTION_SEND ? SenderStep() : ReceiverStep();
    if (step == STEP_HANDED_BACK) return false;
    if (step == STEP_DONE) break;
  }
  return true;
}

// The receiver answers each packet with one byte: the first byte read
// decides.
int TXModem::SenderStep() {
  int n = channel->TrgRead((char*)receivePacket, packetLength);
  if (n <= 0) return STEP_DONE;
  // Requests for CRC mode are ignored (not offered), and so is an ACK
  // before the first NAK: it belongs to an earlier exchange (the sender of
  // the last file did not wait for its EOT to be acknowledged), and taking
  // it would skip the first block. Until a block went out (also after a
  // refusal) the first NAK starts the transfer.
  const bool started = block != 0;
  int at = 0;
  while (at < n && (receivePacket[at] == CRC_REQUEST || (receivePacket[at] == ACK && !started))) ++at;
  if (at == n) return STEP_MORE;
  const unsigned char answer = receivePacket[at];

  if (answer == NAK && !started) {
    block = 1;
    packetLength = SMALL_BLOCK + 4;
    if (!Notify(XMODEM_SENDING)) return STEP_DONE;
    ++retries;
    SendPacket();
    return STEP_MORE;
  }
  if (answer == NAK) {
    if (!CountRetry()) return STEP_DONE;
    if (!Notify(XMODEM_PROGRESS)) return STEP_DONE;
    SendPacket();
    return STEP_MORE;
  }
  if (answer == ACK) {
    ++block;
    retries = 0;
    if (endOfFile || !ReadBlock(block)) {
      SendControl(EOT);
      if (endOfFile) {
        --block;
        Complete();
      } else {
        Fail(XMERR_FILE_READ);
      }
      return STEP_DONE;
    }
    if (!Notify(XMODEM_PROGRESS)) return STEP_DONE;
    SendPacket();
    return STEP_MORE;
  }
  const size_t compared = n < (int)sizeof kNotAccepted - 1 ? (size_t)n : sizeof kNotAccepted - 1;
  if (n >= 5 && memcmp(receivePacket, kNotAccepted, compared) == 0) {
    if (!Notify(XMODEM_REMOTE_ABORT)) return STEP_DONE;
    channel->lastError = MMLERR_XMODEM_REMOTE_ABORT;
    HandBack(receivePacket, n);
    return STEP_HANDED_BACK;
  }
  Fail(XMERR_UNEXPECTED);
  return STEP_DONE;
}

// A packet's first byte is read alone, so that a read never runs past the
// packet it begins into what follows.
int TXModem::ReceiverStep() {
  if (collected == 0) {
    int n = channel->TrgRead((char*)receivePacket, 1);
    if (n <= 0) return STEP_DONE;
    silentTicks = 0;
    switch (receivePacket[0]) {
      case SOH:
      case STX:
        blockSize = receivePacket[0] == STX ? BIG_BLOCK : SMALL_BLOCK;
        packetLength = blockSize + 4;
        collected = 1;
        if (!Notify(state == XMODEM_RECEIVING ? (DWORD)XMODEM_PROGRESS : (DWORD)XMODEM_RECEIVING)) return STEP_DONE;
        return STEP_MORE;
      case EOT:
        SendControl(ACK);
        if (CloseReceived()) Complete();
        else Fail(XMERR_FILE_WRITE);
        return STEP_DONE;
      case NAK:
        return STEP_MORE;
      case CAN:
        if (Notify(XMODEM_REMOTE_ABORT)) channel->lastError = MMLERR_XMODEM_REMOTE_ABORT;
        return STEP_MORE;
      default:
        SendControl(CAN);
        Fail(XMERR_UNEXPECTED);
        return STEP_DONE;
    }
  }
  int n = channel->TrgRead((char*)receivePacket + collected, packetLength - collected);
  if (n <= 0) return STEP_DONE;
  silentTicks = 0;
  collected += n;
  if (collected >= packetLength) {
    collected = 0;
    CheckPacket();
  }
  return STEP_MORE;
}

void TXModem::CheckPacket() {
  const DWORD expected = block + 1;
  const unsigned char* packet = receivePacket;
  if (packet[1] != (unsigned char)~packet[2]) {
    SendControl(NAK);
    Fail(XMERR_COMPLEMENT);
    return;
  }
  // Block numbers travel modulo 256.
  if (packet[1] != (unsigned char)expected) {
    SendControl(NAK);
    Fail(XMERR_SEQUENCE);
    return;
  }
  if (Checksum(packet + 3, blockSize) != packet[3 + blockSize]) {
    if (!CountRetry()) return;
    if (!Notify(XMODEM_PROGRESS)) return;
    SendControl(NAK);
    return;
  }
  DWORD written = 0;
  if (!WriteFile(file, packet + 3, (DWORD)blockSize, &written, 0) || written != (DWORD)blockSize) {
    SendControl(CAN);
    Fail(XMERR_FILE_WRITE);
    return;
  }
  bytes += (DWORD)blockSize;
  retries = 0;
  block = expected;
  SendControl(ACK);
}

// The rest of the read goes to the poll as ordinary received text, after
// any chunk still waiting there, cut to the receive buffer.
void TXModem::HandBack(const unsigned char* text, int length) {
  channel->receiver.Append(text, length);
}

// ----------------------------------------------------- channel's methods

int TChannel::XModemStart() {
  TXModem* transfer = xmodem;
  if (!transfer) {
    lastError = MMLERR_XMODEM_NOT_INIT;
    return 0;
  }
  if (transfer->Active()) {
    lastError = MMLERR_XMODEM_BUSY;
    return 0;
  }
  TChannelScope scope(this);
  TXModemHold hold(transfer);
  transfer->Start();
  return 1;
}

int TChannel::XModemAbort() {
  TXModem* transfer = xmodem;
  if (!transfer) {
    lastError = MMLERR_XMODEM_NOT_INIT;
    return 0;
  }
  if (!transfer->Active()) {
    lastError = MMLERR_XMODEM_INACTIVE;
    return 0;
  }
  TChannelScope scope(this);
  TXModemHold hold(transfer);
  transfer->Cancel();
  return 1;
}

bool TChannel::XModemPoll() {
  TXModem* transfer = xmodem;
  if (!transfer || !transfer->Active()) return false;
  // A poll inside one of the transfer's notifications leaves the data to
  // the transfer that is running.
  if (transfer->Notifying()) return true;
  TXModemHold hold(transfer);
  return transfer->Poll();
}

void TChannel::XModemTick() {
  TXModem* transfer = xmodem;
  if (!transfer || !transfer->Active() || transfer->Notifying()) return;
  TXModemHold hold(transfer);
  transfer->Tick();
}

void TChannel::DeleteXModem() {
  TXModem* transfer = xmodem;
  if (!transfer) return;
  xmodem = 0;
  transfer->Shutdown();
  transfer->Release();
}

// ------------------------------------------------------------- exports

namespace {

int XModemRequest(TChannel* channel, int kind) {
  return MmlPostRequest(channel, new (std::nothrow) TThreadParm_XModem(kind));
}

// Asked under the channel lock as the wait begins: a transfer that ended
// before is not waited for.
bool TransferEnded(TChannel*, void* transfer) { return !((TXModem*)transfer)->Active(); }

int Transfer(HCHANNEL handle, const char* fileName, DWORD timeout, int direction) {
  TChannel* channel = TChannel::FromHandle(handle);
  if (!channel) return 0;
  TChannelScope scope(channel);
  TXModem* transfer;
  {
    TChannelLock lock(channel);
    if (!lock.Held()) return 0;
    transfer = channel->xmodem;
    if (!transfer) {
      channel->lastError = MMLERR_XMODEM_NOT_INIT;
      return 0;
    }
    if (transfer->Active() || transfer->Claimed()) {
      channel->lastError = MMLERR_XMODEM_BUSY;
      return 0;
    }
    // From inside a notification the channel's thread would wait for a
    // transfer that only that same thread can run.
    if (transfer->Notifying()) {
      channel->lastError = MMLERR_BUSY;
      return 0;
    }
    channel->lastError = MMLERR_SUCCESS;
    DWORD error = transfer->Prepare(direction, fileName);
    if (error) {
      channel->lastError = error;
      return 0;
    }
    transfer->AddRef();
    transfer->Claim(true);
  }

  int result = 0;
  if (XModemRequest(channel, REQ_XMODEM_START)) {
    channel->WaitForAnswer(timeout, WAIT_XMODEM, TransferEnded, transfer);
    if (transfer->Active()) channel->lastError = MMLERR_XMODEM_ONGOING;
    else result = transfer->Result();
  } else {
    // Not started: the file is not kept open for nothing.
    TChannelLock lock(channel);
    if (lock.Held() && !transfer->Active()) transfer->CloseFile();
  }
  transfer->Claim(false);
  transfer->Release();
  return result;
}

}  // namespace

MMLAPI int WINAPI MML_IXModem_Init(HCHANNEL handle, MmlXModemRecord* record) {
  TChannel* channel = TChannel::FromHandle(handle);
  if (!channel) return 0;
  channel->lastError = MMLERR_SUCCESS;
  const TargetInfoRecord* info = channel->TargetInfo();
  if (!info || !(info->flags & kCapabilityXModem)) {
    channel->lastError = MMLERR_XMODEM_UNSUPPORTED;
    return 0;
  }
  if (!record || record->size != sizeof(MmlXModemRecord)) {
    channel->lastError = MMLERR_INVALID_SIZE;
    return 0;
  }
  if (DWORD error =
          MmlNotifyTargetError(record->callback != 0, record->notifyWindow, record->notifyMessage, true)) {
    channel->lastError = error;
    return 0;
  }
  TChannelLock lock(channel);
  if (!lock.Held()) return 0;
  // A second Init replaces an idle transfer object; a running one stays.
  TXModem* old = channel->xmodem;
  if (old && (old->Active() || old->Claimed())) {
    channel->lastError = MMLERR_XMODEM_BUSY;
    return 0;
  }
  TXModem* transfer = new (std::nothrow) TXModem(channel, *record);
  if (!transfer) {
    channel->lastError = MMLERR_NOMEMORY;
    return 0;
  }
  channel->xmodem = transfer;
  if (old) {
    old->CloseFile();
    old->Release();
  }
  return 1;
}

MMLAPI int WINAPI MML_IXModem_Done(HCHANNEL handle) {
  TChannel* channel = TChannel::FromHandle(handle);
  if (!channel) return 0;
  TChannelScope scope(channel);
  TXModem* transfer;
  {
    TChannelLock lock(channel);
    if (!lock.Held()) return 0;
    transfer = channel->xmodem;
    if (!transfer) {
      channel->lastError = MMLERR_XMODEM_NOT_INIT;
      return 0;
    }
    transfer->AddRef();
  }
  TXModemHold hold(transfer, true);
  // A transfer that could not be stopped is kept, for another try.
  if (transfer->Active()) {
    XModemRequest(channel, REQ_XMODEM_ABORT);
    if (transfer->Active()) return 0;
  }
  TChannelLock lock(channel);
  if (!lock.Held()) return 0;
  if (channel->xmodem == transfer) {
    channel->xmodem = 0;
    if (!transfer->Active()) transfer->CloseFile();
    transfer->Release();
  }
  channel->lastError = MMLERR_SUCCESS;
  return 1;
}

MMLAPI int WINAPI MML_IXModem_Send(HCHANNEL handle, const char* fileName, DWORD timeout) {
  return Transfer(handle, fileName, timeout, XMODEM_DIRECTION_SEND);
}

MMLAPI int WINAPI MML_IXModem_Receive(HCHANNEL handle, const char* fileName, DWORD timeout) {
  return Transfer(handle, fileName, timeout, XMODEM_DIRECTION_RECEIVE);
}

MMLAPI int WINAPI MML_IXModem_Abort(HCHANNEL handle) {
  TChannel* channel = TChannel::FromHandle(handle);
  if (!channel) return 0;
  TChannelScope scope(channel);
  channel->lastError = MMLERR_SUCCESS;
  return XModemRequest(channel, REQ_XMODEM_ABORT);
}

MMLAPI int WINAPI MML_IXModem_GetStatus(HCHANNEL handle, DWORD* state, DWORD* block, DWORD* bytes) {
  TChannel* channel = TChannel::FromHandle(handle);
  if (!channel) return 0;
  TChannelLock lock(channel);
  if (!lock.Held()) return 0;
  if (!channel->xmodem) {
    channel->lastError = MMLERR_XMODEM_NOT_INIT;
    return 0;
  }
  channel->lastError = MMLERR_SUCCESS;
  channel->xmodem->Status(state, block, bytes);
  return 1;
}
