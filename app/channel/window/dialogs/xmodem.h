// X-modem transfer of a channel window: the channel's engine runs it over
// the channel's own connection, a modeless dialog shows it.
#pragma once

#include <windows.h>

#include "pxdlg.h"
#include "xmodemtransfer.h"

class TChannelHost;
class TChannelScriptUi;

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

// The channel's transfer dialog: it shows the channel's X-modem transfer
// and lets the operator end it.
class TXModemDlg : public TModelessDlg, public TXModemObserver, public TXModemCodes {
 public:
  TXModemDlg(TChannelHost* host, TChannelScriptUi* owner, TXModemTransfer* transfer, int x, int y, int closeWhenDone);
  ~TXModemDlg() override;

  // The transfer's steps, as the channel's window side runs them.
  int Prepare(const char* name, int send) { return transfer ? transfer->Prepare(name, send) : 0; }
  void Begin() {
    if (transfer) transfer->Begin();
  }
  int Receive(char* buffer, int size) { return transfer ? transfer->Receive(buffer, size) : 1; }
  void Tick() {
    if (transfer) transfer->Tick();
  }

  int Command(int id, unsigned notifyCode) override;
  int InitDlg(int focusId) override;
  int Moved(int x, int y) override;
  int Activated(unsigned state, int minimized) override;

  int GetState() const { return transfer ? transfer->Progress().GetState() : Prepared; }
  int GetError() const { return transfer ? transfer->Progress().GetError() : NoError; }
  int Block() const { return transfer ? transfer->Blocks().Number() : 0; }
  int Blocks() const { return transfer ? transfer->Blocks().Count() : 0; }
  int Retries() const { return transfer ? transfer->Progress().Retries() : -1; }
  int Waited() const { return transfer ? transfer->Progress().Waited() : 0; }
  int IsActive() const { return transfer && transfer->IsActive(); }
  int IsSending() const { return transfer && transfer->IsSending(); }
  const char* FileName() const { return transfer ? transfer->File().Name() : ""; }
  // The status line as the dialog shows it.
  const char* StatusText() const { return transfer ? transfer->Progress().StatusText() : ""; }
  // The block display ("%d of %d" or "%d").
  void BlockText(char* out) const;

  // The channel is going: the transfer stops without touching it.
  void Forget();

  static const char* ErrorText(int error) { return TXModemProgress::ErrorText(error); }
  static void MakeBlock(unsigned char* out, int number, const unsigned char* data) {
    TXModemBlocks::MakeBlock(out, number, data);
  }

  // ---- the transfer's observer
  void Started() override;
  void Changed() override { Show(); }
  void Ended(int ready) override;

 private:
  void Show();
  void SetText(int id, const char* text);

  TChannelHost* host;
  TChannelScriptUi* owner;
  TXModemTransfer* transfer;
  int closeWhenDone;
  int accelerators = 0;
};
