// X-modem transfer of a channel window: 128-byte blocks with an 8-bit
// checksum over the channel's own connection, shown in a modeless dialog.
#pragma once

#include <windows.h>

#include "pxdlg.h"

class TIOWin;
class TQuiskWin;

// Controls of "XMODEMDLG" and "XMDMFILEDLG95".
enum {
  IDC_XMODEM_FILE = 736,
  IDC_XMODEM_LABEL = 737,
  IDC_XMODEM_VALUE = 738,
  IDC_XMODEM_STATUS = 739,
  IDC_XMODEM_ABORT = 740,
  IDC_XMODEM_ERROR = 741,
  IDC_XMODEM_RECEIVE = 742,
  IDC_XMODEM_SEND = 743,
  IDC_XMODEM_NAME = 744,
  IDC_XMODEM_BROWSE = 745
};
enum { QV_XMODEM_HELP = 4048, QV_XMODEM_ERROR_HELP = 4050, QV_XMODEM_EXISTS_HELP = 3907 };

// Wire bytes of the protocol.
enum { XM_SOH = 0x01, XM_EOT = 0x04, XM_ACK = 0x06, XM_NAK = 0x15, XM_CAN = 0x18 };

class TXModemDlg : public TModelessDlg {
 public:
  enum { BlockSize = 132, DataSize = 128, WaitLimit = 60, MaxRetries = 4 };
  enum State { Prepared, Waiting, TimedOut, Sending, Receiving, Ready, Aborted, Failed };
  enum Error {
    NoError, BadCharacter, BadBlockNumber, BadSequence, ChecksumFault, ReadError, WriteError, CommReadError,
    TooManyRetries
  };

  TXModemDlg(TQuiskWin* frame, TIOWin* win, int x, int y, int closeWhenDone);
  ~TXModemDlg() override;

  // Keeps the name and direction and opens the file; 0 when it cannot be
  // read (or is empty) or created.
  int Prepare(const char* name, int send);
  // Switches the channel into the transfer and starts waiting.
  void Begin();
  // The channel's incoming bytes: 1 when handled, 0 with the remote side's
  // refusal copied into buffer (size - 1 characters at most).
  int Receive(char* buffer, int size);
  // The one-second tick.
  void Tick();

  int Command(int id, unsigned notifyCode) override;
  int InitDlg(int focusId) override;
  int Moved(int x, int y) override;
  int Activated(unsigned state, int minimized) override;

  int GetState() const { return state; }
  int GetError() const { return error; }
  int Block() const { return block; }
  int Blocks() const { return blocks; }
  int Retries() const { return retries; }
  int Waited() const { return waited; }
  int IsActive() const { return active; }
  int IsSending() const { return direction; }
  const char* FileName() const { return fileName; }
  // The status line as the dialog shows it.
  const char* StatusText() const;
  // The block display ("%d of %d" or "%d").
  void BlockText(char* out) const;

  // The channel is going: the transfer stops without touching it.
  void Forget();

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
  void CloseFile();
  void Show();
  void SetText(int id, const char* text);

  TQuiskWin* frame;
  TIOWin* win;
  int closeWhenDone;
  int accelerators = 0;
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
