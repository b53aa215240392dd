// X-modem transfer: the dialog that shows the channel's transfer.
#include "xmodem.h"

#include <stdio.h>
#include <string.h>

#include "chancmds.h"
#include "channelhost.h"
#include "chanscriptui.h"

// Shows a transfer's state and connects it with the operator, the macro and the owner. The
// transfer reports through Started, Changed and Ended, which refresh the controls; Ended also
// passes the result on. The host must exist at construction because it supplies the parent window.
// Host, owner and transfer are not deleted here, and Forget clears all three, so later methods
// test them before use.
TXModemDlg::TXModemDlg(TChannelHost* host, TChannelScriptUi* owner, TXModemTransfer* transfer, int x, int y,
                       int closeWhenDone)
    : TModelessDlg("XMODEMDLG", (TWin*)host->DialogOwner(), nullptr, x, y),
      host(host),
      owner(owner),
      transfer(transfer),
      closeWhenDone(closeWhenDone) {}

TXModemDlg::~TXModemDlg() {
  // The file is closed only while this dialog is still the observer, so a transfer now watched by
  // another one is left alone.
  if (transfer && transfer->Observer() == this) {
    transfer->CloseFile();
    transfer->SetObserver(nullptr);
  }
  if (owner && owner->XModemDlg() == this) owner->XModemDlgGone();
}

void TXModemDlg::Forget() {
  closeWhenDone = 0;
  // The transfer is told before its pointer is cleared; afterwards the destructor has nothing left
  // to detach.
  if (transfer) transfer->Forget();
  transfer = nullptr;
  host = nullptr;
  owner = nullptr;
}

void TXModemDlg::Started() {
  SetText(IDC_XMODEM_ABORT, "Abort");
  Show();
}

void TXModemDlg::Ended(int ready) {
  SetText(IDC_XMODEM_ABORT, "Close");
  Show();
  if (host && host->IsMacroRunning()) {
    if (ready)
      host->PostFrameCommand(229);
    else
      host->StopMacro("Macro is terminated");
  }
  // The owner's wait ends with either result, whether or not a macro is running.
  if (owner) owner->EndXModemWait(ready);
  // Closing goes through the message loop: the receive handler that got
  // here still holds this dialog.
  if (closeWhenDone && hWnd) PostMessageA(hWnd, WM_COMMAND, IDCANCEL, 0);
}

void TXModemDlg::BlockText(char* out) const {
  if (transfer)
    transfer->BlockText(out);
  else
    sprintf(out, "%d", 0);
}

void TXModemDlg::SetText(int id, const char* text) {
  if (hWnd) SetDlgItemTextA(id, text);
}

void TXModemDlg::Show() {
  // Reports may come before the window exists; InitDlg calls Show again to catch up.
  if (!hWnd || !transfer) return;
  char value[40];
  const TXModemProgress& progress = transfer->Progress();
  int state = progress.GetState();
  if (state == Waiting || state == Prepared)
    sprintf(value, "%d", progress.Waited());
  else
    transfer->BlockText(value);
  SetText(IDC_XMODEM_LABEL, progress.Label());
  SetText(IDC_XMODEM_VALUE, value);
  SetText(IDC_XMODEM_STATUS, progress.StatusText());
  SetText(IDC_XMODEM_ERROR, progress.GetError() ? ErrorText(progress.GetError()) : "");
}

int TXModemDlg::InitDlg(int focusId) {
  char caption[64];
  sprintf(caption, "Tellarc - X-modem #%d", owner ? owner->Number() : 0);
  SetWindowTextA(hWnd, caption);
  SetDlgItemFile(IDC_XMODEM_FILE, FileName());
  Show();
  return TModelessDlg::InitDlg(focusId);
}

int TXModemDlg::Moved(int x, int y) {
  RECT rect;
  // Stores the outer corner from GetWindowRect, not the x and y passed in.
  if (owner && hWnd && GetWindowRect(hWnd, &rect)) owner->KeepXModemPos(rect.left, rect.top);
  return TModelessDlg::Moved(x, y);
}

int TXModemDlg::Activated(unsigned activeState, int minimized) {
  accelerators = activeState != WA_INACTIVE;
  return TModelessDlg::Activated(activeState, minimized);
}

int TXModemDlg::Command(int id, unsigned notifyCode) {
  switch (id) {
    case IDC_XMODEM_ABORT:
    case IDCANCEL:
      // The button keeps its id when its text becomes "Close", so this path also runs after the
      // transfer has ended.
      if (transfer) transfer->Abort();
      if (hWnd) DestroyWindow(hWnd);
      return 1;
    case 278: case 279: case 332: case 338: case 372: case 400: case 457: case 458: case 459: case 544:
      // After Forget there is no frame, and the command is dropped but still counts as handled.
      if (HWND frame = host ? host->FrameWindow() : nullptr) PostMessageA(frame, WM_COMMAND, id, 0);
      return 1;
    case CmChanInputWindow:
    case CmChanOutputWindow:
      return owner ? owner->ChannelCommand(id, notifyCode) : 0;
  }
  return TModelessDlg::Command(id, notifyCode);
}
