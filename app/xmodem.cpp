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

const char kNotAccepted[] = "NOT ACCEPTED";

const char* const kErrors[] = {"no errors",        "bad character received", "invalid block number",
                               "incorrect block sequence", "checksum fault", "file read error",
                               "file write error", "comm read error",        "too many retries"};

bool MacroRunning() { return DispatchSeams.results.count("MacroRunning") && DispatchAnswer("MacroRunning"); }

}  // namespace

const char* TXModemDlg::ErrorText(int code) {
  return code >= 0 && code <= TooManyRetries ? kErrors[code] : "";
}

void TXModemDlg::MakeBlock(unsigned char* out, int number, const unsigned char* data) {
  out[0] = XM_SOH;
  out[1] = (unsigned char)(number & 0xff);
  out[2] = (unsigned char)(255 - out[1]);
  unsigned sum = 0;
  for (int i = 0; i < DataSize; ++i) sum += out[3 + i] = data[i];
  out[BlockSize - 1] = (unsigned char)sum;
}

TXModemDlg::TXModemDlg(TQuiskWin* frame, TIOWin* win, int x, int y, int closeWhenDone)
    : TModelessDlg("XMODEMDLG", (TWin*)frame, nullptr, x, y), frame(frame), win(win), closeWhenDone(closeWhenDone) {}

TXModemDlg::~TXModemDlg() {
  CloseFile();
  if (win && win->XModemDlg() == this) win->XModemDlgGone();
}

void TXModemDlg::Forget() {
  active = 0;
  closeWhenDone = 0;
  CloseFile();
  win = nullptr;
}

void TXModemDlg::CloseFile() {
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  file = INVALID_HANDLE_VALUE;
}

int TXModemDlg::Prepare(const char* name, int send) {
  CloseFile();
  lstrcpynA(fileName, name, sizeof fileName);
  direction = send ? 1 : 0;
  state = Prepared;
  error = NoError;
  waited = block = blocks = collected = 0;
  fileError = endOfFile = ready = active = 0;
  retries = -1;
  label = "Time:";
  status = "waiting";
  if (send) {
    file = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    DWORD length = GetFileSize(file, nullptr);
    blocks = (int)((length + DataSize - 1) / DataSize);
    block = 1;
    if (!ReadBlock()) {
      CloseFile();
      return 0;
    }
  } else {
    file = CreateFileA(fileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    block = 1;
  }
  Show();
  return 1;
}

// 1 when a block was read into the send block; the data ends at a read
// error or when nothing was read.
int TXModemDlg::ReadBlock() {
  unsigned char data[DataSize] = {};
  DWORD got = 0;
  if (!ReadFile(file, data, DataSize, &got, nullptr)) {
    fileError = 1;
    got = 0;
  }
  if (!got) {
    endOfFile = 1;
    return 0;
  }
  if (got < DataSize) endOfFile = 1;
  MakeBlock(sendBlock, block, data);
  return 1;
}

void TXModemDlg::SendBlock() { win->XModemWrite((const char*)sendBlock, BlockSize); }

void TXModemDlg::SendByte(unsigned char byte) { win->XModemWrite((const char*)&byte, 1); }

void TXModemDlg::Begin() {
  win->SwitchXModemPort(direction ? 1 : 2);
  active = 1;
  win->SetXModemActive(1);
  if (frame) frame->RefreshCommandStates();
  state = Waiting;
  waited = 0;
  label = "Time:";
  status = "waiting";
  SetText(IDC_XMODEM_ABORT, "Abort");
  Show();
  if (!direction) SendByte(XM_NAK);
}

int TXModemDlg::Receive(char* buffer, int size) {
  if (!active) return 1;
  int got = win->XModemRead((char*)area + collected, BlockSize - collected);
  if (got <= 0) return 1;
  if (got > BlockSize - collected) got = BlockSize - collected;
  int result = 1;
  if (direction)
    ReceiveSending(buffer, size, got, &result);
  else
    ReceiveReceiving(got);
  return result;
}

void TXModemDlg::ReceiveSending(char* buffer, int size, int got, int* result) {
  switch (area[0]) {
    case XM_ACK:
      ++block;
      retries = 0;
      if (endOfFile || !ReadBlock()) {
        SendByte(XM_EOT);
        if (fileError)
          Finish(Failed, ReadError);
        else
          Finish(Ready, NoError);
        return;
      }
      Show();
      SendBlock();
      return;
    case XM_NAK:
      if (state != Sending) {
        state = Sending;
        status = "sending";
        label = "Block:";
      }
      if (++retries > MaxRetries) {
        Finish(Failed, TooManyRetries);
        return;
      }
      Show();
      SendBlock();
      return;
  }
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

void TXModemDlg::ReceiveReceiving(int got) {
  if (collected > 0) {
    collected += got;
    if (collected >= BlockSize) CheckBlock();
    return;
  }
  switch (area[0]) {
    case XM_SOH:
      state = Receiving;
      status = "receiving";
      label = "Block:";
      collected = got;
      if (collected >= BlockSize) CheckBlock();
      return;
    case XM_EOT:
      SendByte(XM_ACK);
      {
        int closed = CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
        if (closed)
          Finish(Ready, NoError);
        else
          Finish(Failed, WriteError);
      }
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

void TXModemDlg::CheckBlock() {
  collected = 0;
  if ((area[1] ^ area[2]) != 0xff) {
    SendByte(XM_NAK);
    Finish(Failed, BadBlockNumber);
    return;
  }
  if (area[1] != (unsigned char)(block & 0xff)) {
    SendByte(XM_NAK);
    Finish(Failed, BadSequence);
    return;
  }
  unsigned sum = 0;
  for (int i = 0; i < DataSize; ++i) sum += area[3 + i];
  if ((unsigned char)sum != area[BlockSize - 1]) {
    if (++retries > MaxRetries) {
      Finish(Failed, TooManyRetries);
      return;
    }
    Show();
    SendByte(XM_NAK);
    return;
  }
  ++block;
  Show();
  DWORD written = 0;
  if (!WriteFile(file, area + 3, DataSize, &written, nullptr) || written != DataSize) {
    SendByte(XM_CAN);
    Finish(Failed, WriteError);
    return;
  }
  SendByte(XM_ACK);
}

void TXModemDlg::Tick() {
  if (state != Waiting) return;
  ++waited;
  Show();
  if (waited >= WaitLimit) {
    Finish(TimedOut, NoError);
    return;
  }
  if (!direction && waited % 10 == 0) SendByte(XM_NAK);
}

void TXModemDlg::Finish(int endState, int code) {
  state = endState;
  error = code;
  ready = endState == Ready;
  status = endState == Ready      ? "ready"
           : endState == TimedOut ? "timeout"
           : endState == Aborted  ? "aborted by remote end"
                                  : "error";
  if (endState == Ready || endState == Failed) CloseFile();
  TPxTrace::instance().Log(QV_TRACE_INFO, "#%d: X-modem %s, %s", win->Number(), status, ErrorText(error));
  if (active) {
    active = 0;
    win->SwitchXModemPort(0);
    win->SetXModemActive(0);
  }
  if (frame) frame->RefreshCommandStates();
  SetText(IDC_XMODEM_ABORT, "Close");
  Show();
  if (MacroRunning()) {
    if (ready && frame)
      frame->PostCmd(229);
    else
      DispatchCall("StopMacro Macro is terminated");
  }
  win->EndXModemWait(ready);
  // Closing goes through the message loop: the receive handler that got
  // here still holds this dialog.
  if (closeWhenDone && hWnd) PostMessageA(hWnd, WM_COMMAND, IDCANCEL, 0);
}

const char* TXModemDlg::StatusText() const { return status; }

void TXModemDlg::BlockText(char* out) const {
  if (blocks && state != Waiting)
    sprintf(out, "%d of %d", block, blocks);
  else
    sprintf(out, "%d", block);
}

void TXModemDlg::SetText(int id, const char* text) {
  if (hWnd) SetDlgItemTextA(id, text);
}

void TXModemDlg::Show() {
  if (!hWnd) return;
  char value[40];
  if (state == Waiting || state == Prepared)
    sprintf(value, "%d", waited);
  else
    BlockText(value);
  SetText(IDC_XMODEM_LABEL, label);
  SetText(IDC_XMODEM_VALUE, value);
  SetText(IDC_XMODEM_STATUS, status);
  SetText(IDC_XMODEM_ERROR, error ? ErrorText(error) : "");
}

int TXModemDlg::InitDlg(int focusId) {
  char caption[64];
  sprintf(caption, "Tellarc - X-modem #%d", win->Number());
  SetWindowTextA(hWnd, caption);
  SetDlgItemFile(IDC_XMODEM_FILE, fileName);
  Show();
  return TModelessDlg::InitDlg(focusId);
}

int TXModemDlg::Moved(int x, int y) {
  RECT rect;
  if (win && hWnd && GetWindowRect(hWnd, &rect)) win->KeepXModemPos(rect.left, rect.top);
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
      if (active && (state == Sending || state == Receiving)) {
        SendByte(XM_CAN);
        Finish(Failed, NoError);
      } else if (active) {
        Finish(state == Prepared || state == Waiting ? Failed : state, error);
      }
      if (hWnd) DestroyWindow(hWnd);
      return 1;
    case 278: case 279: case 332: case 338: case 372: case 400: case 457: case 458: case 459: case 544:
      if (frame && frame->Handle()) PostMessageA(frame->Handle(), WM_COMMAND, id, 0);
      return 1;
    case CmChanInputWindow:
    case CmChanOutputWindow:
      return win ? win->Command(id, notifyCode) : 0;
  }
  return TModelessDlg::Command(id, notifyCode);
}

// ------------------------------------------------------ the channel's side

int TIOWin::GetXModemState() {
  unsigned caps = targetLink->Capabilities();
  return ((caps & 0x10000) ? 1 : 0) | (xmodem ? 2 : 0);
}

int TIOWin::SwitchXModemPort(int value) {
  int state = targetLink->XModem(value);
  SetPortState(state);
  UpdatePortStateDisplay();
  return state;
}

int TIOWin::ReceiveXModem() {
  if (!xmodemDlg) return 0;
  char refusal[ChunkSize + 1];
  if (xmodemDlg->Receive(refusal, sizeof refusal)) return 1;
  // The remote side's refusal is received text.
  AssembleLines(refusal, (int)strlen(refusal));
  return 1;
}

int TIOWin::StartXModem(const char* name, int send, int closeWhenDone) {
  char path[260] = "";
  lstrcpynA(path, name ? name : "", sizeof path);
  if (frame && !frame->ExpandFilePath(10, path, sizeof path)) lstrcpynA(path, name ? name : "", sizeof path);
  TXModemDlg* dlg = xmodemDlg;
  bool made = false;
  if (dlg && dlg->IsActive()) return 0;
  if (dlg) {
    if (dlg->Handle()) SetWindowPos(dlg->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  } else {
    dlg = new TXModemDlg(frame, this, xmodemX, xmodemY, closeWhenDone);
    made = true;
  }
  if (!dlg->Prepare(path, send)) {
    if (made) delete dlg;
    if (frame && frame->Handle() && IsWindowVisible(frame->Handle()))
      ShowMsgDlg("COMMERRDLG", frame->Handle(), QV_XMODEM_ERROR_HELP, "Tellarc - X-modem", 0,
                 send ? "Error: cannot read file '%s'" : "Error: cannot create file '%s'", path);
    TPxTrace::instance().Log(QV_TRACE_INFO, send ? "#%d: Error: cannot read file '%s'" : "#%d: Error: cannot create file '%s'",
                             number, path);
    if (MacroRunning()) DispatchCall("StopMacro Macro is terminated");
    return 0;
  }
  if (made) {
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

int lastDirection = 0;

}  // namespace

int TIOWin::CmdXModem() {
  if (GetXModemState() != 1) return 0;
  char path[MAX_PATH] = "";
  int send = lastDirection;
  TXModemFileDlg files(frame, number, path, &send);
  if (files.Run(QV_XMODEM_HELP) != IDOK || !path[0]) return 1;
  lastDirection = send;
  if (frame) frame->ExpandFilePath(10, path, sizeof path);
  if (!send && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
    HWND owner = frame ? frame->Handle() : hWnd;
    int answer = ShowMsgDlg("EXISTSDLG", owner, QV_XMODEM_EXISTS_HELP, "Tellarc - Receive file", 6,
                            "File '%s' already exists. Overwrite?", path);
    if (answer == 7) {
      // Another file, through the menu command again.
      if (frame) frame->PostCmd(336);
      return 1;
    }
    if (answer != 6) return 1;
  }
  StartXModem(path, send, 0);
  return 1;
}

void TIOWin::DropXModem() {
  TXModemDlg* dlg = xmodemDlg;
  if (!dlg) return;
  xmodemDlg = nullptr;
  dlg->Forget();
  if (dlg->Handle())
    DestroyWindow(dlg->Handle());
  else
    delete dlg;
}
