// X-modem transfer: the dialog that runs the protocol and the channel
// window's side (start, the menu command, the end of a script's wait).
#include "xmodem.h"

#include <stdio.h>
#include <string.h>

#include "chancmds.h"
#include "dispatchseams.h"
#include "filedlg.h"
#include "iowin.h"
#include "msgdlg.h"
#include "pxtrace.h"
#include "quiskwin.h"

namespace {

// The count is looked up first, so DispatchAnswer is asked only when results hold an entry for
// MacroRunning; without one no macro counts as running.
bool MacroRunning() { return DispatchSeams.results.count("MacroRunning") && DispatchAnswer("MacroRunning"); }

}  // namespace

TXModemDlg::TXModemDlg(TChannelHost* host, TIOWin* win, TXModemTransfer* transfer, int x, int y, int closeWhenDone)
    : TModelessDlg("XMODEMDLG", (TWin*)host->DialogOwner(), nullptr, x, y),
      host(host),
      win(win),
      transfer(transfer),
      closeWhenDone(closeWhenDone) {}

// Only the dialog that is still the transfer's observer closes the file and detaches. After Forget
// both pointers are null, so destruction no longer reaches the channel.
TXModemDlg::~TXModemDlg() {
  if (transfer && transfer->Observer() == this) {
    transfer->CloseFile();
    transfer->SetObserver(nullptr);
  }
  if (win && win->XModemDlg() == this) win->XModemDlgGone();
}

// The transfer is told first, while its pointer is still there. The null pointers then turn later
// calls of Show, Command and Ended away from the channel, and the cleared closeWhenDone keeps
// Ended from posting a close.
void TXModemDlg::Forget() {
  closeWhenDone = 0;
  if (transfer) transfer->Forget();
  transfer = nullptr;
  host = nullptr;
  win = nullptr;
}

void TXModemDlg::Started() {
  SetText(IDC_XMODEM_ABORT, "Abort");
  Show();
}

void TXModemDlg::Ended(int ready) {
  SetText(IDC_XMODEM_ABORT, "Close");
  Show();
  if (MacroRunning()) {
    // A macro goes on only after a successful transfer whose host is still there; a failure, or a
    // host cleared by Forget, stops it.
    if (ready && host)
      host->PostFrameCommand(229);
    else
      DispatchCall("StopMacro Macro is terminated");
  }
  if (win) win->EndXModemWait(ready);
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

// The value field has two meanings: the time waited while Prepared or Waiting, the block display
// in the other states. Without a window or a transfer nothing is written.
void TXModemDlg::Show() {
  if (!hWnd || !transfer) return;
  char value[40];
  int state = transfer->GetState();
  if (state == Waiting || state == Prepared)
    sprintf(value, "%d", transfer->Waited());
  else
    transfer->BlockText(value);
  SetText(IDC_XMODEM_LABEL, transfer->Label());
  SetText(IDC_XMODEM_VALUE, value);
  SetText(IDC_XMODEM_STATUS, transfer->StatusText());
  // An empty text is set when there is no error, so that the message of an earlier transfer does
  // not stay on show.
  SetText(IDC_XMODEM_ERROR, transfer->GetError() ? ErrorText(transfer->GetError()) : "");
}

// Show and SetText do nothing before the window exists, so the fields get their first values here.
int TXModemDlg::InitDlg(int focusId) {
  char caption[64];
  sprintf(caption, "Tellarc - X-modem #%d", win ? win->Number() : 0);
  SetWindowTextA(hWnd, caption);
  SetDlgItemFile(IDC_XMODEM_FILE, FileName());
  Show();
  return TModelessDlg::InitDlg(focusId);
}

int TXModemDlg::Moved(int x, int y) {
  RECT rect;
  // The position kept is the window's outer corner in screen coordinates, not the x and y passed
  // in.
  if (win && hWnd && GetWindowRect(hWnd, &rect)) win->KeepXModemPos(rect.left, rect.top);
  return TModelessDlg::Moved(x, y);
}

int TXModemDlg::Activated(unsigned activeState, int minimized) {
  accelerators = activeState != WA_INACTIVE;
  return TModelessDlg::Activated(activeState, minimized);
}

// Abort, the close command and the IDCANCEL posted by Ended all take the same way: stop the
// transfer, then destroy the window. The channel window's own commands go to win, and give 0 once
// it is gone.
int TXModemDlg::Command(int id, unsigned notifyCode) {
  switch (id) {
    case IDC_XMODEM_ABORT:
    case IDCANCEL:
      if (transfer) transfer->Abort();
      if (hWnd) DestroyWindow(hWnd);
      return 1;
    // These go to the frame window by message and count as handled even when there is no frame.
    case 278: case 279: case 332: case 338: case 372: case 400: case 457: case 458: case 459: case 544:
      if (HWND frame = host ? host->FrameWindow() : nullptr) PostMessageA(frame, WM_COMMAND, id, 0);
      return 1;
    case CmChanInputWindow:
    case CmChanOutputWindow:
      return win ? win->Command(id, notifyCode) : 0;
  }
  return TModelessDlg::Command(id, notifyCode);
}

// ------------------------------------------------------ the channel's side

int TIOWin::GetXModemState() {
  // Bit 1 says the link can do the transfer, bit 2 that one is active. An able, idle link gives 1,
  // a busy one 3, and CmdXModem starts only on exactly 1.
  unsigned caps = targetLink->Capabilities();
  return ((caps & 0x10000) ? 1 : 0) | (engine.xmodem.IsActive() ? 2 : 0);
}

// 0 means there is no dialog and the bytes were not taken. With a dialog the answer is 1 even for
// a refusal, because its text has already gone to AssembleLines.
int TIOWin::ReceiveXModem() {
  if (!xmodemDlg) return 0;
  char refusal[ChunkSize + 1];
  if (engine.xmodem.Receive(refusal, sizeof refusal)) return 1;
  // The remote side's refusal is received text.
  AssembleLines(refusal, (int)strlen(refusal));
  return 1;
}

int TIOWin::StartXModem(const char* name, int send, int closeWhenDone) {
  char path[260] = "";
  lstrcpynA(path, name ? name : "", sizeof path);
  // When the expansion fails, the name is copied again, so path holds it as it was given.
  if (!host.ExpandFilePath(10, path, sizeof path)) lstrcpynA(path, name ? name : "", sizeof path);
  TXModemDlg* dlg = xmodemDlg;
  bool made = false;
  // This must come before SetObserver and Prepare, which would otherwise reach into a running
  // transfer.
  if (dlg && dlg->IsActive()) return 0;
  if (dlg) {
    if (dlg->Handle()) SetWindowPos(dlg->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  } else {
    dlg = new TXModemDlg(&host, this, &engine.xmodem, xmodemX, xmodemY, closeWhenDone);
    made = true;
  }
  engine.xmodem.SetObserver(dlg);
  if (!dlg->Prepare(path, send)) {
    // Only a dialog made in this call is deleted, and its destructor takes it off as observer. A
    // reused one stays the channel's dialog.
    if (made) delete dlg;
    // With a hidden frame no message box is shown; the trace line below is written in both cases.
    if (host.IsFrameVisible())
      ShowMsgDlg("COMMERRDLG", host.FrameWindow(), QV_XMODEM_ERROR_HELP, "Tellarc - X-modem", 0,
                 send ? "Error: cannot read file '%s'" : "Error: cannot create file '%s'", path);
    TPxTrace::instance().Log(QV_TRACE_INFO, send ? "#%d: Error: cannot read file '%s'" : "#%d: Error: cannot create file '%s'",
                             number, path);
    if (MacroRunning()) DispatchCall("StopMacro Macro is terminated");
    return 0;
  }
  if (made) {
    // The dialog becomes the channel's only after Prepare has succeeded, so a refused one is never
    // left in xmodemDlg.
    xmodemDlg = dlg;
    dlg->Run(QV_XMODEM_HELP);
    if (!dlg->Handle()) {
      // The template did not load: the transfer runs without its window.
      TPxTrace::instance().Log(QV_TRACE_INFO, "#%d: X-modem dialog not shown", number);
    }
  }
  dlg->Begin();
  return 1;
}

// The timer is stopped at every end, but the transmit dialog is updated only if something waited.
// The flag is cleared before the update, so a second call changes nothing there.
void TIOWin::EndXModemWait(int ready) {
  if (hWnd) ::KillTimer(hWnd, 34);
  if (!waitingForTransfer) return;
  waitingForTransfer = 0;
  if (ready)
    UpdateTransmitDlg(18, 0, nullptr);
  else
    UpdateTransmitDlg(25, 0, "Paused");
}

namespace {

// The file and the direction of a transfer; both kept for the program's run.
class TXModemFileDlg : public TModalDlg {
 public:
  // path and send belong to the caller and must outlive the dialog; path needs room for MAX_PATH
  // characters.
  TXModemFileDlg(TWin* parent, int number, char* path, int* send)
      : TModalDlg("XMDMFILEDLG95", parent), number(number), path(path), send(send) {}
  int InitDlg(int focusId) override {
    char caption[64];
    sprintf(caption, "Tellarc - X-modem #%d", number);
    SetWindowTextA(hWnd, caption);
    SetDlgItemTextA(IDC_XMODEM_NAME, path);
    CheckRadioButton(hWnd, IDC_XMODEM_RECEIVE, IDC_XMODEM_SEND, *send ? IDC_XMODEM_SEND : IDC_XMODEM_RECEIVE);
    return TModalDlg::InitDlg(focusId);
  }
  int Command(int id, unsigned notifyCode) override {
    // Browsing changes only the edit field; the caller's path stays as it is until OK.
    if (id == IDC_XMODEM_BROWSE) {
      char name[MAX_PATH] = "";
      GetDlgItemTextA(IDC_XMODEM_NAME, name, sizeof name);
      char caption[64];
      GetWindowTextA(hWnd, caption, sizeof caption);
      int sending = DlgButtonChecked(IDC_XMODEM_SEND) == BST_CHECKED;
      if (ShowFileDialog(sending, caption, name, FT_ANY, 0, nullptr)) SetDlgItemTextA(IDC_XMODEM_NAME, name);
      return 1;
    }
    if (id == IDOK) {
      char name[MAX_PATH] = "";
      GetDlgItemTextA(IDC_XMODEM_NAME, name, sizeof name);
      // OK with an empty name is swallowed here, so the base class does not see it and the dialog
      // stays open.
      if (!name[0]) return 1;
      lstrcpynA(path, name, MAX_PATH);
      *send = DlgButtonChecked(IDC_XMODEM_SEND) == BST_CHECKED;
    }
    return TModalDlg::Command(id, notifyCode);
  }

 private:
  int number;
  char* path;
  int* send;
};

// Starts as receive and is shared by the channel windows; CmdXModem changes it only after an
// accepted file dialog.
int lastDirection = 0;

}  // namespace

int TIOWin::CmdXModem() {
  if (GetXModemState() != 1) return 0;
  char path[MAX_PATH] = "";
  int send = lastDirection;
  TXModemFileDlg files((TWin*)host.DialogOwner(), number, path, &send);
  if (files.Run(QV_XMODEM_HELP) != IDOK || !path[0]) return 1;
  lastDirection = send;
  // Expanded before the test below, so that the existence check and the question use the full
  // path.
  host.ExpandFilePath(10, path, sizeof path);
  if (!send && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
    HWND owner = host.DialogOwner() ? host.FrameWindow() : hWnd;
    int answer = ShowMsgDlg("EXISTSDLG", owner, QV_XMODEM_EXISTS_HELP, "Tellarc - Receive file", 6,
                            "File '%s' already exists. Overwrite?", path);
    if (answer == 7) {
      // Another file, through the menu command again.
      host.PostFrameCommand(336);
      return 1;
    }
    // Only 6 goes on to overwrite the file; an answer other than 6 or 7 ends the command without a
    // transfer.
    if (answer != 6) return 1;
  }
  StartXModem(path, send, 0);
  return 1;
}

void TIOWin::DropXModem() {
  TXModemDlg* dlg = xmodemDlg;
  if (!dlg) return;
  // The pointer is cleared and the dialog cut loose before it is destroyed, so nothing run during
  // destruction finds it through the channel. A dialog without a window is deleted directly.
  xmodemDlg = nullptr;
  dlg->Forget();
  if (dlg->Handle())
    DestroyWindow(dlg->Handle());
  else
    delete dlg;
}
