// The channel window's side of sending: the send engine does the work, the
// window shows the queue, the send mode and the status text.
#include "chancmds.h"
#include "iowin.h"
#include "sabdlg.h"

namespace {
// The frame's command queue dialog, offered while lines wait.
enum { CmQueueDialog = 266 };
}  // namespace

// ------------------------------------------------------------ the target

void TIOWin::StatusBarPrompt(const char* text) {
  statusText = text ? text : "";
  host.PromptStatus(statusText.c_str());
}

// ---------------------------------------------------------------- sending

// ------------------------------------------------------------------ queue

void TIOWin::RefreshQueueIndicator() {
  const int count = Engine().send.QueuedCount();
  // The popup shows only while the channel has the keyboard, and not over
  // a splitter being dragged; with nothing queued it shows in no case, and
  // the focus (a call to the system) is not asked.
  bool focused = false;
  if (count) {
    HWND focus = GetFocus();
    focused = focus && ((input && focus == input->Handle()) || (output && focus == output->Handle()));
  }
  if (input) input->ShowQueueCount(focused && !dragging ? count : 0);
  host.Automation().QueueState(count == 0);
  host.EnableCommand(CmQueueDialog, count != 0);
}

// -------------------------------------------------------------- TTY typing

// ------------------------------------------------------------- send modes

void TIOWin::ModeToInputPane() {
  if (input && input->Handle())
    SendMessageA(input->Handle(), WM_COMMAND, MAKEWPARAM(4130, sendMode == ModeTty ? 1 : 0), 0);
}

// ------------------------------------------------------- terminal requests

// ------------------------------------------------------------ text rules

// ------------------------------------------------------------ view: send

void TIOWin::SendModeChanged(int mode) {
  host.FrameCommand(227, 1);
  if (mode == ModeTty) {
    if (output && output->Handle()) SendMessageA(output->Handle(), WM_COMMAND, 4099, 0);
    if (input && input->Handle()) {
      SendMessageA(input->Handle(), WM_COMMAND, 4099, 0);
      SendMessageA(input->Handle(), WM_COMMAND, 4149, 0);
    }
  }
  ModeToInputPane();
  // The bar's mode item is the active channel's.
  if (host.IsActiveChannel()) host.ShowSendMode(mode);
}

void TIOWin::ActivateInput() {
  if (host.FrameWindow() && hWnd) SendMessageA(hWnd, WM_COMMAND, CmChanInputWindow, 0);
}

int TIOWin::AskConfirm(const char* text) {
  if (!host.IsFrameVisible()) return 0;
  return MessageBoxA(hWnd, text, "Tellarc - Transmitting", MB_YESNOCANCEL | MB_ICONQUESTION);
}

int TIOWin::AskVariableDlg(const char* prompt, char* answer, int size) {
  return RunAskVarDlg(host.DialogOwner(), prompt, answer, size);
}

// ------------------------------------------------------- the input line

void TIOWin::SendOrInsert(const char* text, int kind, int force) {
  if (force || (sendMode == ModeTty && records.appearance.hideTtyChars)) {
    engine.send.SendCommand(text ? text : "", kind, 1, 0);
    return;
  }
  if (input) input->ReplaceInputLine(text);
}

void TIOWin::PasteToInput(const char* text) {
  if (!text || !*text) return;
  if (hWnd) {
    ActivateSelf();
    SendMessageA(hWnd, WM_COMMAND, CmChanIdmInput, 0);
  }
  if (input) input->ReplaceInputLine(text);
}

void TIOWin::SetLineLimits(int outputLines, int inputLines) {
  if (output) output->SetMaxLines(outputLines);
  if (input) input->SetMaxLines(inputLines);
}
