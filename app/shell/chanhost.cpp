// The channel's host over the program's frame.
#include "chanhost.h"

#include "iowin.h"
#include "msgwin.h"
#include "plugins.h"
#include "quiskwin.h"
#include "statwin.h"

void TFrameChannelHost::NotifyPlugins(int code, unsigned value) {
  if (frame) frame->NotifyPlugins(code, win, number, (WPARAM)value);
}

// The plug-ins are asked with or without a frame.
int TFrameChannelHost::PluginsAllowSend(const char* line, int kind) { return AskPluginsCanSend(number, line, kind); }

int TFrameChannelHost::ExpandFilePath(int type, char* name, int size) {
  return frame ? frame->ExpandFilePath(type, name, size) : 0;
}

int TFrameChannelHost::ReportError(int code, const char* argument) {
  return frame ? frame->ReportError(code, argument) : 0;
}

// The frame's echo printing, macro runner and script host; without a frame
// each answers as their null objects do.
int TFrameChannelHost::SetEchoPrint(int on) { return frame ? frame->Links().echo->Set(on) : 1; }

int TFrameChannelHost::RunMacro(const char* file) { return frame ? frame->Links().macros->RunMacro(file) : 1; }

int TFrameChannelHost::IsMacroRunning() { return frame && frame->Links().macros->IsRunning(); }

int TFrameChannelHost::StopMacro(const char* reason) { return frame ? frame->Links().macros->Stop(reason) : 1; }

int TFrameChannelHost::SwitchToChannelByName(const char* name) {
  return frame ? frame->Links().scripts->SwitchToChannelByName(name) : 1;
}

int TFrameChannelHost::CloseChannelByNumber(const char* number) {
  return frame ? frame->Links().scripts->CloseChannelByNumber(number) : 1;
}

std::string TFrameChannelHost::LogDirectory() {
  char path[MAX_PATH] = "";
  if (frame) frame->GetLogDirPath(path);
  return path;
}

int TFrameChannelHost::IsFrameVisible() { return frame && frame->Handle() && IsWindowVisible(frame->Handle()); }

int TFrameChannelHost::HasCmdFileWindow(const char* path) { return frame && frame->FindCmdFileWin(path); }

TChannelEngine* TFrameChannelHost::EngineOf(int to) {
  if (!frame) return nullptr;
  for (unsigned n = 1; n <= frame->ChannelLimit(); ++n) {
    TIOWin* other = frame->GetChannel(n);
    if (other && other->Number() == to) return &other->Engine();
  }
  return nullptr;
}

HWND TFrameChannelHost::FrameWindow() { return frame ? frame->Handle() : nullptr; }

void TFrameChannelHost::PromptStatus(const char* text) {
  if (!frame) return;
  if (TPromptWin* prompt = frame->GetPromptWin()) prompt->Prompt(text, 0);
}

void TFrameChannelHost::StatusMessage(const char* text) {
  if (!frame || !frame->statusBar || !frame->statusBar->Handle()) return;
  frame->statusBar->Prompt(text, 1);
}

void TFrameChannelHost::TimedStatus(const char* text, int ms) {
  if (frame && frame->statusBar) frame->statusBar->TimePrompt(text, (unsigned)ms);
}

void TFrameChannelHost::ShowSendMode(int mode) {
  if (frame && frame->statusBar) frame->statusBar->SetTransmitState(mode);
}

long TFrameChannelHost::FrameCommand(int id, unsigned code) { return frame ? (long)frame->SendCmd(id, code) : 0; }

int TFrameChannelHost::PostFrameCommand(int id, unsigned code) { return frame ? frame->PostCmd(id, code) : 0; }

void TFrameChannelHost::CloseFrame() {
  if (frame) frame->PostMsg(WM_CLOSE);
}

int TFrameChannelHost::IsClosing() { return frame && frame->ClosingFlag(); }

void TFrameChannelHost::ShowChannelState(int state) {
  if (frame) frame->ShowChannelState(number, state);
}

int TFrameChannelHost::SetActiveWindowType(int type) { return frame ? frame->SetActiveWindowType(type, number) : 0; }

int TFrameChannelHost::IsRegistered() { return frame && frame->GetChannel((unsigned)number) == win; }

int TFrameChannelHost::EnableCommand(int id, int on) { return frame ? frame->EnableCommand(id, on) : 0; }

void TFrameChannelHost::RefreshCommandStates() {
  if (frame) frame->RefreshCommandStates();
}

void TFrameChannelHost::UpdateChannelMenus() {
  if (frame) frame->UpdateChannelMenus(0);
}

void TFrameChannelHost::RemoveChannel() {
  if (frame) frame->RemoveChannel(win);
}

HWND TFrameChannelHost::OpenScriptWindow(const char* file, int channel) {
  return frame ? frame->OpenScriptWindow(file, channel) : nullptr;
}

// Asked of the program's frame, whichever frame the window has.
int TFrameChannelHost::IsFileUsedByOtherChannel(const char* file) {
  TQuiskWin* live = QuiskFrame;
  return live && live->IsFileUsedByOtherChannel(file, number);
}

int TFrameChannelHost::DefaultDirectory(int type, char* out) { return frame ? frame->GetDefaultDirectory(type, out) : 0; }

void TFrameChannelHost::PumpMessages() {
  if (frame) frame->PumpMessages();
}

int TFrameChannelHost::IsLive() { return frame && frame == QuiskFrame; }

void TFrameChannelHost::ShiftMessageLines(int count) {
  if (MessageWindow) MessageWindow->ShiftOutputLines(number, count);
}
