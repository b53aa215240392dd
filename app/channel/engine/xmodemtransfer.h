// X-modem transfer of one channel: 128-byte blocks with an 8-bit checksum
// over the channel's link, a file sent or received. It has no window; an
// observer (the channel's transfer dialog) shows it.
#pragma once

#include <windows.h>

#include "engineparts.h"

// Wire bytes of the protocol.
enum { XM_SOH = 0x01, XM_EOT = 0x04, XM_ACK = 0x06, XM_NAK = 0x15, XM_CAN = 0x18 };

// The transfer's sizes, states and faults, as it and its dialog name them.
struct TXModemCodes {
  enum { BlockSize = 132, DataSize = 128, WaitLimit = 60, MaxRetries = 4 };
  enum State { Prepared, Waiting, TimedOut, Sending, Receiving, Ready, Aborted, Failed };
  enum Error {
    NoError, BadCharacter, BadBlockNumber, BadSequence, ChecksumFault, ReadError, WriteError, CommReadError,
    TooManyRetries
  };
};

// Who shows the transfer.
class TXModemObserver {
 public:
  virtual ~TXModemObserver() {}
  // The transfer began waiting for the other side.
  virtual void Started() {}
  // Its counts or status changed.
  virtual void Changed() {}
  // It ended (ready: the file went or came whole).
  virtual void Ended(int ready) {}
};

class TXModemTransfer : public TXModemCodes {
 public:
  explicit TXModemTransfer(TEngineParts& parts) : parts(parts) {}
  ~TXModemTransfer() { CloseFile(); }
  TXModemTransfer(const TXModemTransfer&) = delete;
  TXModemTransfer& operator=(const TXModemTransfer&) = delete;

  void SetObserver(TXModemObserver* to) { observer = to; }
  TXModemObserver* Observer() const { return observer; }

  // Keeps the name and direction and opens the file; 0 when it cannot be
  // read (or is empty) or created.
  int Prepare(const char* name, int send);
  // Switches the port into the transfer and starts waiting.
  void Begin();
  // The channel's incoming bytes: 1 when handled, 0 with the remote side's
  // refusal copied into buffer (size - 1 characters at most).
  int Receive(char* buffer, int size);
  // The one-second tick.
  void Tick();
  // The operator ends it: a running block exchange is cancelled.
  void Abort();
  // The channel is going: the transfer stops without touching it.
  void Forget();
  void CloseFile();
  void SetActive(int on) { active = on; }

  int GetState() const { return state; }
  int GetError() const { return error; }
  int Block() const { return block; }
  int Blocks() const { return blocks; }
  int Retries() const { return retries; }
  int Waited() const { return waited; }
  int IsActive() const { return active; }
  // Bit 0: the target offers X-modem; bit 1: a transfer runs.
  int GetXModemState() const;
  int IsReady() const { return ready; }
  int IsSending() const { return direction; }
  const char* FileName() const { return fileName; }
  const char* Label() const { return label; }
  // The status line as the dialog shows it.
  const char* StatusText() const { return status; }
  // The block display ("%d of %d" or "%d").
  void BlockText(char* out) const;

  static const char* ErrorText(int error);
  // A 132-byte block of the number (taken modulo 256) around 128 data bytes.
  static void MakeBlock(unsigned char* out, int number, const unsigned char* data);

 private:
  int ReadBlock();
  void SendBlock();
  void SendByte(unsigned char byte);
  void CheckBlock();
  void ReceiveSending(char* buffer, int size, int got, int* result);
  void ReceiveReceiving(int got);
  // Ends the transfer in the state (an end state) with the error.
  void Finish(int endState, int code);
  // Tells the link a transfer starts (1 send, 2 receive) or ends (0).
  void SwitchPort(int value);
  void Changed();

  TEngineParts& parts;
  TXModemObserver* observer = nullptr;
  char fileName[260] = "";
  int direction = 0;
  int state = Prepared;
  int error = NoError;
  int waited = 0;
  int block = 0;
  int blocks = 0;
  unsigned char area[BlockSize] = {};
  unsigned char sendBlock[BlockSize] = {};
  int collected = 0;
  int retries = -1;
  HANDLE file = INVALID_HANDLE_VALUE;
  int fileError = 0;
  int endOfFile = 0;
  int ready = 0;
  int active = 0;
  const char* label = "Time:";
  const char* status = "waiting";
};
