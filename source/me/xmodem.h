// Inside cmdcore: one channel's X-modem transfer. The protocol runs on the
// channel's thread, inside the poll and the 1000 ms tick; the client's
// exports prepare the file and wait. Counted, so that a client waiting in a
// send or a notification running on the channel's thread keeps the object
// alive when the client ends it meanwhile.
#pragma once

#include <windows.h>

#include <string>

#include "mmlint.h"

enum {
  XMODEM_PROGRESS = 159,  // a block is sent again or a new one begins
  XMODEM_DIRECTION_RECEIVE = 0,
  XMODEM_DIRECTION_SEND = 1
};

// Error numbers of a failed transfer (code 158).
enum {
  XMERR_UNEXPECTED = 1,
  XMERR_COMPLEMENT = 2,
  XMERR_SEQUENCE = 3,
  XMERR_FILE_READ = 5,
  XMERR_FILE_WRITE = 6,
  XMERR_RETRIES = 8
};

class TXModem {
 public:
  enum {
    SMALL_BLOCK = 128,
    BIG_BLOCK = 1024,
    MAX_PACKET = BIG_BLOCK + 4,
    NAK_TICKS = 10  // ticks between the receiver's NAKs, and of silence in a packet
  };

  TXModem(TChannel* channel, const MmlXModemRecord& record);

  void AddRef() { InterlockedIncrement(&refs); }
  void Release();

  // --- client side, under the channel lock while no transfer runs
  // 0, or the channel error of a file that cannot be used (36 or 37).
  DWORD Prepare(int direction, const char* fileName);
  // The client's claim between preparing and the end of its wait.
  bool Claimed() const { return claimed; }
  void Claim(bool on) { claimed = on; }
  void CloseFile();
  // The channel goes away: ends a running transfer without notifying.
  void Shutdown();

  // --- the channel's thread
  // Request 11, for a prepared transfer that does not run.
  void Start();
  // Request 12 and the end of the object: sends CAN in the block states.
  void Cancel();
  // True when the transfer consumed the poll.
  bool Poll();
  void Tick();

  bool Active() const { return active != 0; }
  // Inside a notification of this transfer.
  bool Notifying() const { return depth != 0; }
  int Result() const { return result; }
  void Status(DWORD* state, DWORD* block, DWORD* bytes) const;

 private:
  ~TXModem();
  TXModem(const TXModem&) = delete;
  TXModem& operator=(const TXModem&) = delete;

  bool Running(LONG serial) const { return active && transfer == serial; }
  // Notifies the client; false when the transfer ended (or another began)
  // inside the notification.
  bool Notify(DWORD code, DWORD error = 0);
  void SetState(DWORD code) { state = code; }
  bool ReadBlock(DWORD number);
  void SendPacket();
  void SendControl(unsigned char byte);
  bool CountRetry();
  void Complete();
  void Fail(DWORD error);
  void End();
  bool CloseReceived();
  // Poll steps of each direction.
  enum { STEP_DONE, STEP_MORE, STEP_HANDED_BACK };
  int SenderStep();
  int ReceiverStep();
  void CheckPacket();
  void HandBack(const unsigned char* text, int length);

  TChannel* channel;
  volatile LONG refs;
  DWORD userValue;
  HWND window;
  UINT message;
  MMLXMODEMPROC callback;
  DWORD startWait;
  DWORD maxRetries;

  std::string fileName;
  int direction;
  DWORD state;
  DWORD startTicks;
  DWORD block;
  DWORD blocks;
  int blockSize;
  int packetLength;
  unsigned char receivePacket[MAX_PACKET];
  unsigned char sendPacket[MAX_PACKET];
  DWORD bytes;
  int collected;
  DWORD silentTicks;
  HANDLE file;
  bool endOfFile;
  int result;
  volatile LONG active;
  LONG transfer;  // serial of the transfer, one per start
  int retries;
  int depth;  // notifications running
  bool claimed;
};

// Holds a reference for the length of a call into the transfer.
class TXModemHold {
 public:
  explicit TXModemHold(TXModem* transfer) : transfer(transfer) { transfer->AddRef(); }
  // Takes over a reference the caller already holds.
  TXModemHold(TXModem* transfer, bool) : transfer(transfer) {}
  ~TXModemHold() { transfer->Release(); }

 private:
  TXModemHold(const TXModemHold&) = delete;
  TXModemHold& operator=(const TXModemHold&) = delete;
  TXModem* transfer;
};
