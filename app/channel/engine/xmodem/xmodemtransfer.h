// X-modem transfer of one channel: 128-byte blocks with an 8-bit checksum
// over the channel's link, a file sent or received. It has no window; an
// observer (the channel's transfer dialog) shows it.
#pragma once

#include <windows.h>

#include "engineparts.h"
#include "xmodemparts.h"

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
  void CloseFile() { file.Close(); }
  void SetActive(int on) { active = on; }

  int IsActive() const { return active; }
  // Bit 0: the target offers X-modem; bit 1: a transfer runs.
  int GetXModemState() const;
  int IsSending() const { return direction; }
  // The block display ("%d of %d" or "%d").
  void BlockText(char* out) const;

  const TXModemFile& File() const { return file; }
  const TXModemBlocks& Blocks() const { return blocks; }
  const TXModemProgress& Progress() const { return progress; }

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
  int direction = 0;
  int active = 0;
  TXModemFile file;
  TXModemBlocks blocks;
  TXModemProgress progress;
};
