// The channel's host over the program's frame, and the frame's operations
// that serve its channels' scripts.
#include "chanhost.h"

#include "barwin.h"
#include "cfwin.h"
#include "dropfiles.h"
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
// each answers as the neutral base does.
int TFrameChannelHost::SetEchoPrint(int on) { return EchoPrinter().Set(on); }

int TFrameChannelHost::RunMacro(const char* file) { return Macros().RunMacro(file); }

int TFrameChannelHost::IsMacroRunning() { return Macros().IsRunning(); }

int TFrameChannelHost::StopMacro(const char* reason) { return Macros().Stop(reason); }

int TFrameChannelHost::SwitchToChannelByName(const char* name) { return Script().SwitchToChannelByName(name); }

int TFrameChannelHost::CloseChannelByNumber(const char* number) { return Script().CloseChannelByNumber(number); }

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

int TFrameChannelHost::PluginsReceived(const char* data) { return PluginReceived(number, data); }

void TFrameChannelHost::ChannelNames(std::vector<std::pair<int, std::string>>& out) {
  out.clear();
  for (unsigned n = 1; frame && n <= frame->ChannelLimit(); ++n) {
    TIOWin* other = frame->GetChannel(n);
    if (!other) continue;
    char name[QV_CHANNEL_TEXT_SIZE + 8] = "";
    other->GetChannelName(name);
    out.push_back({(int)n, name});
  }
}

HWND TFrameChannelHost::FrameWindow() { return frame ? frame->Handle() : nullptr; }

TWin* TFrameChannelHost::DialogOwner() { return frame; }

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

void TFrameChannelHost::ChannelCommentsChanged(int bangComments) {
  if (frame) frame->UpdateChannelCmdWins(number, bangComments);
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

void TFrameChannelHost::ShowOutputLog(const char* name) {
  if (!frame) return;
  if (frame->statusBar) frame->statusBar->SetFileText(name);
  if (ButtonBars) ButtonBars->CheckButtons(280, name && *name);
}

int TFrameChannelHost::ActivateNextChannel() { return frame ? frame->ActivateNextChannel() : 0; }

namespace {

int TransmitDropped(void* context, const char* file, int startLine, int autoLog) {
  return ((TIOWin*)context)->ScriptUi().TransmitFileWithLog(file, startLine, autoLog);
}
int ScheduleDropped(void* context, const char* file, int channel) {
  return ((TIOWin*)context)->Host().Scheduler().ScheduleFile(file, channel);
}
int OpenDropped(void* context, const char* file) {
  ((TIOWin*)context)->Host().CmdFileViews().OpenFile(file);
  return 1;
}
int IsActiveLog(void* context, const char* file) { return ((TIOWin*)context)->Host().IsFileUsedByOtherChannel(file); }

}  // namespace

void TFrameChannelHost::DropFiles(HDROP drop, int transmitting) {
  if (!win) return;
  TChannelDropActions actions = {TransmitDropped, ScheduleDropped, OpenDropped, IsActiveLog, win};
  RunChannelDrop(win, number, transmitting, DroppedFileNames(drop), actions);
}

// When the program is not quitting and no other window is active, the frame
// shows no window type.
void TFrameChannelHost::ChannelWindowGone() {
  if (!frame || frame != QuiskFrame || frame->ClosingFlag()) return;
  HWND client = frame->ClientHandle();
  if (client && SendMessageA(client, WM_MDIGETACTIVE, 0, 0)) return;
  frame->SetActiveWindowType(0, 0);
}

void TFrameChannelHost::UpdateRecentChannel() {
  if (frame) frame->UpdateRememberedChannel((unsigned)number);
}

int TFrameChannelHost::CheckLogDiskSpace(int skipLogTest) { return frame ? frame->CheckLogDiskSpace(skipLogTest) : 0; }

// ------------------------------------------------ the later parts

TAutomationEvents& TFrameChannelHost::Automation() {
  return frame ? *frame->Later().automation : TChannelHost::Automation();
}

TDdeAdvise& TFrameChannelHost::Dde() { return frame ? *frame->Later().dde : TChannelHost::Dde(); }

TScriptHost& TFrameChannelHost::Script() { return frame ? *frame->Later().scripts : TChannelHost::Script(); }

TPluginLink& TFrameChannelHost::PluginLink() { return frame ? *frame->Later().plugins : TChannelHost::PluginLink(); }

TEchoPrinter& TFrameChannelHost::EchoPrinter() { return frame ? *frame->Later().echo : TChannelHost::EchoPrinter(); }

TMacroRunner& TFrameChannelHost::Macros() { return frame ? *frame->Later().macros : TChannelHost::Macros(); }

TDocLink& TFrameChannelHost::DocLink() { return frame ? *frame->Later().docs : TChannelHost::DocLink(); }

TCmdFileViews& TFrameChannelHost::CmdFileViews() {
  return frame ? *frame->Later().cmdFiles : TChannelHost::CmdFileViews();
}

TSchedulerLink& TFrameChannelHost::Scheduler() {
  return frame ? *frame->Later().scheduler : TChannelHost::Scheduler();
}

TMessageSink& TFrameChannelHost::Messages() { return frame ? *frame->Later().messages : TChannelHost::Messages(); }

TSyntaxCheck& TFrameChannelHost::SyntaxCheck() { return frame ? *frame->Later().syntax : TChannelHost::SyntaxCheck(); }

// ------------------------------------------------ the property sheet's pages

namespace {

// The program's frame as the pages meet it; the frame that is live when a
// sheet runs.
class TProgramPagesHost : public TChannelPagesHost {
 public:
  HWND FrameWindow() override { return QuiskFrame ? QuiskFrame->Handle() : nullptr; }
  int DefaultDirectory(int type, char* out) override {
    return QuiskFrame ? QuiskFrame->GetDefaultDirectory(type, out) : 0;
  }
  void AddPluginPages(NCHANNEL channel, HWND sheet, HANDLE parent, int number) override {
    AddPluginPropertyPages(channel, sheet, parent, number);
  }
};

}  // namespace

TChannelPagesHost* ProgramPagesHost() {
  static TProgramPagesHost host;
  return &host;
}

// ------------------------------------------------ the frame's script windows

HWND TQuiskWin::OpenScriptWindow(const char* file, int channel) {
  char path[MAX_PATH] = "";
  if (!GetCmdFilePath(path, sizeof path, file)) lstrcpynA(path, file, sizeof path);
  TCFWin* win = FindCmdFileWin(path);
  if (!win) win = NewWindow(path, nullptr, channel && GetChannel(channel) ? channel : 0);
  return win ? win->Handle() : nullptr;
}
