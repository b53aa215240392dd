// The channel window's side of sending: the send engine does the work, the
// window shows the queue, the send mode and the status text.
#include "chancmds.h"
#include "iowin.h"
#include "quiskwin.h"
#include "sabdlg.h"

// ------------------------------------------------------------ the target

int TIOWin::LinkRead(char* buffer, int size) {
  // The bytes come straight from the target link and its result is returned unchanged. The link is
  // not tested for null, so it must be set before a call.
  return targetLink->Read(buffer, size);
}

// The result matters to SendFile, which takes 0 as a failed write and tries the same line again.
// SendRawData calls this as well and does not look at the result.
int TIOWin::LinkWrite(const char* data, int length) {
  return targetLink->Write(data, length);
}

const std::vector<std::string>& TIOWin::LinkStrings(int list) { return engine.words.LinkStrings(list); }

// The text is copied into statusText and the host gets that copy, so the member and the status bar
// show the same. Null clears both.
void TIOWin::StatusBarPrompt(const char* text) {
  statusText = text ? text : "";
  host.PromptStatus(statusText.c_str());
}

// ---------------------------------------------------------------- sending

void TIOWin::ClearErrorPause() { engine.send.ClearErrorPause(); }

// The engine does the sending and its result is returned as it is. PutClockCommand comes in here
// with append 1 and connect 0.
int TIOWin::SendCommand(const char* text, int kind, int append, int connect) {
  return engine.send.SendCommand(text, kind, append, connect);
}

int TIOWin::SendHiddenCommand(const char* text, int kind, int append) {
  return engine.send.SendHiddenCommand(text, kind, append);
}

int TIOWin::ExpandTabs(char* out, const char* text) { return engine.send.ExpandTabs(out, text); }

int TIOWin::SendLine(const char* text, int kind, unsigned flags, int append) {
  return engine.send.SendLine(text, kind, flags, append);
}

void TIOWin::MissingSemicolonCheck(const char* line) { engine.send.MissingSemicolonCheck(line); }

int TIOWin::SendTranslate(const char* text, int append) { return engine.send.SendTranslate(text, append); }

// ------------------------------------------------------------------ queue

int TIOWin::QueueCommand(const char* text, unsigned flags) { return engine.send.QueueCommand(text, flags); }

int TIOWin::SendNextQueued() { return engine.send.SendNextQueued(); }

void TIOWin::ClearQueue(int refresh) { engine.send.ClearQueue(refresh); }

// The count is read at the time of the call, so a change to the queue must be made first, as
// KeepQueued does. Without an input pane there is nothing to show.
void TIOWin::RefreshQueueIndicator() {
  if (input) input->ShowQueueCount(QueuedCount());
  RoadSeam("automation clients: queue empty");
}

// -------------------------------------------------------------- TTY typing

void TIOWin::SendChar(unsigned char byte) { engine.send.SendChar(byte); }

int TIOWin::TypeChar(unsigned char byte) { return engine.send.TypeChar(byte); }

void TIOWin::TypeText(const char* text) { engine.send.TypeText(text); }

// ------------------------------------------------------------- send modes

int TIOWin::SetSendMode(int mode) { return engine.send.SetSendMode(mode); }

void TIOWin::ModeToInputPane() {
  // The pane object can exist before or after its window does, so both are tested. The high word
  // of the command carries the mode: 1 for TTY, 0 for the others.
  if (input && input->Handle())
    SendMessageA(input->Handle(), WM_COMMAND, MAKEWPARAM(4130, sendMode == ModeTty ? 1 : 0), 0);
}

// ------------------------------------------------------- terminal requests

void TIOWin::ConnectTerminal(int user, unsigned flags) { engine.send.ConnectTerminal(user, flags); }

void TIOWin::ReleaseTerminal(int deferred) { engine.send.ReleaseTerminal(deferred); }

void TIOWin::BreakTerminal() { engine.send.BreakTerminal(); }

int TIOWin::HideReceivedData(int hide) { return engine.send.HideReceivedData(hide); }

// ------------------------------------------------------------ text rules

int TIOWin::IsConfirmation(const char* text) { return engine.send.IsConfirmation(text); }

// This is a static function of the engine, so it needs no engine state and works on the caller's
// buffer.
void TIOWin::StripComments(char* text) { TSendEngine::StripComments(text); }

int TIOWin::IsCommandContinued(const char* text) { return engine.send.IsCommandContinued(text); }

// ------------------------------------------------------------ view: send

void TIOWin::SendModeChanged(int mode) {
  // The frame is told of a change to whatever mode. TTY mode then sends further commands to the
  // panes, and ModeToInputPane comes last in each case.
  host.FrameCommand(227, 1);
  if (mode == ModeTty) {
    if (output && output->Handle()) SendMessageA(output->Handle(), WM_COMMAND, 4099, 0);
    if (input && input->Handle()) {
      SendMessageA(input->Handle(), WM_COMMAND, 4099, 0);
      // The input pane gets this command after 4099, while the output pane gets 4099 alone.
      SendMessageA(input->Handle(), WM_COMMAND, 4149, 0);
    }
  }
  ModeToInputPane();
}

void TIOWin::ActivateInput() {
  // The request goes through the window's own command handling, and is dropped while there is no
  // frame or no window handle.
  if (frame && hWnd) SendMessageA(hWnd, WM_COMMAND, CmChanInputWindow, 0);
}

int TIOWin::OpenPortForSend() {
  int opened = OpenPort(nullptr, 0);
  // The result is kept in a variable because the diagnostics are updated whether or not the port
  // opened.
  ShowDiagnostics(0);
  return opened;
}

int TIOWin::AskConfirm(const char* text) {
  // With the frame hidden no box can be answered, so 0 is returned. Yes, No and Cancel have
  // non-zero values, so a caller can tell this case apart.
  if (!host.IsFrameVisible()) return 0;
  return MessageBoxA(hWnd, text, "Tellarc - Transmitting", MB_YESNOCANCEL | MB_ICONQUESTION);
}

int TIOWin::AskVariableDlg(const char* prompt, char* answer, int size) {
  return RunAskVarDlg(host.DialogOwner(), prompt, answer, size);
}
