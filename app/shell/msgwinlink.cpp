// The message window's link to the frame and to the channels.
#include "msgwinlink.h"

#include "cfwin.h"
#include "docbrowser.h"
#include "dispatch.h"
#include "filetypes.h"
#include "iowin.h"
#include "quiskwin.h"
#include "transmit.h"

// Trailing separators are cut, so "C:\MSG\" comes back as "C:\MSG". Without a frame the result is
// an empty string.
std::string TFrameMsgWinHost::MessageDirectory() {
  char path[MAX_PATH] = "";
  if (frame) frame->GetDefaultDirectory(QV_FT_MESSAGE, path);
  std::string directory = path;
  while (!directory.empty() && (directory.back() == '\\' || directory.back() == '/')) directory.pop_back();
  return directory;
}

int TFrameMsgWinHost::RestoresMinimised() { return frame && frame->StartupFlag(); }
int TFrameMsgWinHost::IsFrameVisible() { return frame && frame->Handle() && IsWindowVisible(frame->Handle()); }

// The sign is tested before the cast, since a negative number would turn into a huge unsigned one.
// Channel 0 is never open, and the limit itself is still a valid number.
int TFrameMsgWinHost::IsChannelOpen(int channel) {
  return frame && channel > 0 && (unsigned)channel <= frame->ChannelLimit() && frame->GetChannel((unsigned)channel);
}

int TFrameMsgWinHost::ShowOutputLine(int channel, int line) {
  TIOWin* win = IsChannelOpen(channel) ? frame->GetChannel((unsigned)channel) : nullptr;
  if (!win) return 0;
  win->ActivateChild();
  frame->ShowChannelOutputLine(line, channel);
  return 1;
}

// Returns 1 when the look-up was started. A command the link cannot look up only beeps and gives
// 0.
int TFrameMsgWinHost::LookUpDocumentation(int channel, const char* command, const char* faultCode) {
  TChannelDocLink* link = frame && frame->GetChannel((unsigned)channel) ? TDocumentation::LinkOf(channel) : nullptr;
  if (!link || !command || !*command) return 0;
  if (!link->CanLookUpDocument(command)) {
    MessageBeep(MB_OK);
    return 0;
  }
  const char* p = command;
  while (*p == ' ' || *p == '\t') ++p;
  // Leading blanks are skipped only for this test; the handler still gets the command as it came.
  // Its outcome is not checked, so this path always reports success.
  if (*p == '@') {
    link->HandleDocAtCommand(command);
    return 1;
  }
  const char* fault = faultCode && *faultCode ? faultCode : nullptr;
  // RequestDocument answers 0 for success, hence the comparison that turns it into 1.
  return link->RequestDocument(command, (unsigned)(UINT_PTR)fault, 0, 0) == 0;
}

TCFWin* TFrameMsgWinHost::FindCmdFileWin(const char* path) { return frame ? frame->FindCmdFileWin(path) : nullptr; }

// Opening yields only success or failure here, so the window is found by a second search for the
// same path. That search can also end in null.
TCFWin* TFrameMsgWinHost::OpenCmdFile(const char* path) {
  if (!frame || !frame->OpenCmdFile(path, 0, nullptr, 0, 0)) return nullptr;
  return frame->FindCmdFileWin(path);
}

void TFrameMsgWinHost::CheckChangedFiles() {
  if (frame) frame->CheckChangedFiles();
}

// The command is posted, not sent, so it runs from the message loop after the caller has returned.
void TFrameMsgWinHost::PrintMessages() {
  if (frame && frame->Handle()) PostMessageA(frame->Handle(), WM_COMMAND, CmPrint, 0);
}

void TFrameMsgWinHost::MessageOptions() {
  if (frame && frame->Handle()) PostMessageA(frame->Handle(), WM_COMMAND, TMsgWin::CmOptions, 0);
}

void TFrameMsgWinHost::SetQuitting() { CmdWinQuitting = 1; }

void TFrameMsgWinHost::ReportError(int code, const char* path) {
  if (frame) frame->ReportError(code, path);
}

// ------------------------------------------------------------ channels

void TChannelMessages::TransmitItem(int code, int depth, int line, const char* file) {
  TIOWin* win = window ? *window : nullptr;
  if (!MessageWindow) return;
  // These two codes add no item: 16 marks the channel's last error as solved, 32 marks it as not
  // solved.
  if (code == 16 || code == 32) {
    MessageWindow->SetLastErrorSolved(number, code == 16);
    return;
  }
  TMsgEvent event = {};
  event.kind = code;
  event.channel = number;
  event.level = depth;
  event.sourceLine = line;
  event.sourceFile = file;
  event.outputLine = -1;
  event.logPosition = -1;
  event.targetLine = MsgSkipToEnd;
  // Declared outside the block below because event.logFile points into it until
  // AddTransmissionEvent has run.
  std::string log;
  if (win) {
    event.errorText = win->errorCause.c_str();
    event.command = win->lastCommand.c_str();
    if (TViewWin* output = win->OutputPane()) event.outputLine = output->GetDocument()->GetLineCount();
    if (win->Logs().HasOutput()) {
      log = win->Logs().OutputName();
      event.logFile = log.c_str();
      event.logPosition = win->Logs().OutputPosition();
    }
    if (TTransmitState* level = win->Engine().transmit.Transmission()) {
      int target = level->CurrentLine() + level->LinesAdvanced();
      event.targetLine = target < 0 || target >= 0xFFFF ? MsgSkipToEnd : target;
    }
  }
  MessageWindow->AddTransmissionEvent(event);
}

void TChannelMessages::ClearErrorItem() {
  if (MessageWindow) MessageWindow->ClearErrorItem(number);
}

void TChannelMessages::FaultCodeFound(const char* text) {
  if (MessageWindow) MessageWindow->SetChannelErrorCause(number, text);
}

void TChannelMessages::OutputLogOpened(const char* name, long position) {
  if (MessageWindow) MessageWindow->LogFileOpened(name, position);
}
