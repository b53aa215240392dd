// The parts of an X-modem transfer that the protocol's steps drive: the
// file it sends or receives, the blocks on the wire, and where it stands as
// its dialog shows it.
#pragma once

#include <windows.h>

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

// The file of a transfer, read or written a block's data at a time.
class TXModemFile : public TXModemCodes {
 public:
  TXModemFile() = default;
  ~TXModemFile() { Close(); }
  TXModemFile(const TXModemFile&) = delete;
  TXModemFile& operator=(const TXModemFile&) = delete;

  // Keeps the name and opens the file to be read (shared with readers) or
  // creates it to be written; 0 when that fails.
  int Open(const char* path, int forReading);
  // 1 when nothing is open or it closed well; 0 when closing failed, so
  // what was written may not all be in the file.
  int Close();
  DWORD Length() const { return GetFileSize(handle, nullptr); }
  // Reads up to a block's data into data; the bytes read. A read error
  // reads nothing; fewer bytes than a block's data end the file.
  int Read(unsigned char* data);
  // Writes a block's data; 1 when all of it was written.
  int Write(const unsigned char* data);

  const char* Name() const { return name; }
  int ReadFailed() const { return readError; }
  int AtEnd() const { return atEnd; }

 private:
  HANDLE handle = INVALID_HANDLE_VALUE;
  char name[260] = "";
  int readError = 0;
  int atEnd = 0;
};

// The blocks of a transfer: the block going out, the area an incoming block
// (or the other side's reply) collects in, and the block number.
class TXModemBlocks : public TXModemCodes {
 public:
  // No block yet, no count, nothing collected.
  void Clear() { number = count = collected = 0; }
  // Block 1 comes next, of count (0: not known).
  void Start(int blocks) {
    number = 1;
    count = blocks;
  }
  void Next() { ++number; }
  int Number() const { return number; }
  int Count() const { return count; }

  // The outgoing block: the current number around the data.
  void Fill(const unsigned char* data) { MakeBlock(outgoing, number, data); }
  const char* Outgoing() const { return (const char*)outgoing; }

  // Where the next incoming bytes go, and how many still fit.
  char* Incoming() { return (char*)area + collected; }
  int Room() const { return BlockSize - collected; }
  // What came in, from its first byte.
  const unsigned char* Received() const { return area; }
  int Collecting() const { return collected > 0; }
  // Counts bytes that came in; 1 when a whole block is in.
  int Collect(int got) {
    collected += got;
    return collected >= BlockSize;
  }
  // Checks the collected block against the number expected and starts
  // collecting anew: NoError, BadBlockNumber, BadSequence or ChecksumFault.
  int Check();
  const unsigned char* Data() const { return area + 3; }

  // A 132-byte block of the number (taken modulo 256) around 128 data bytes.
  static void MakeBlock(unsigned char* out, int number, const unsigned char* data);

 private:
  static unsigned char Sum(const unsigned char* data);

  int number = 0;
  int count = 0;
  int collected = 0;
  unsigned char area[BlockSize] = {};
  unsigned char outgoing[BlockSize] = {};
};

// Where a transfer stands: its state and fault, the seconds waited, the
// retries, and the label and status line its dialog shows.
class TXModemProgress : public TXModemCodes {
 public:
  // Prepared: nothing waited or retried yet.
  void Reset();
  // Waiting for the other side from now.
  void Wait();
  // One more second waited; the seconds so far.
  int Second() { return ++waited; }
  // The block exchange runs: Sending or Receiving.
  void Run(int exchange);
  // One more retry; 1 when that is too many.
  int Retry() { return ++retries > MaxRetries; }
  // A block went through: its retries count from 0.
  void Acknowledged() { retries = 0; }
  // Ends in the end state with the error.
  void End(int endState, int code);

  int GetState() const { return state; }
  int GetError() const { return error; }
  int Waited() const { return waited; }
  int Retries() const { return retries; }
  int IsReady() const { return ready; }
  const char* Label() const { return label; }
  const char* StatusText() const { return status; }

  static const char* ErrorText(int error);

 private:
  int state = Prepared;
  int error = NoError;
  int waited = 0;
  int retries = -1;
  int ready = 0;
  const char* label = "Time:";
  const char* status = "waiting";
};
