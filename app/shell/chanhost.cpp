// The channel's host over the program's frame, and the frame's operations
// that serve its channels' scripts.
#include "chanhost.h"

#include <stdlib.h>
#include <string.h>

#include <string>

#include "barwin.h"
#include "cfwin.h"
#include "dropfiles.h"
#include "frameautomation.h"
#include "chanrefs.h"
#include "install.h"
#include "iowin.h"
#include "migrate.h"
#include "paneactivation.h"
#include "transmit.h"
#include "msgwin.h"
#include "plugins.h"
#include "quiskwin.h"
#include "statwin.h"
#include "trmflags.h"

// Passes a channel's requests on to the frame that owns it, and answers neutrally without one:
// zero, null, an empty text or the base class's part. The constructor builds the channel's own
// helpers from the frame's parts, and SetWindow must follow to tell them the window. Two
// operations do more than pass on: switching to a channel by name and closing one by number move a
// running script between channels and write the resulting channel number over the script's text.
// The rest serves the frame: notices of saved files to the open channels, and the windows of
// script files.
TFrameChannelHost::TFrameChannelHost(TQuiskWin* owner, int channel) : frame(owner), number(channel) {
  if (frame) pluginHooks.reset(new TChannelPluginHooks(number, frame->Parts().plugins, frame->Parts().scripts));
  // The three New calls may give null, when the frame's part does not keep an object per channel.
  // Automation, Dde and DocLink then fall back to the frame's shared object.
  if (frame) channelAutomation.reset(frame->Parts().automation->NewChannelEvents(number));
  if (frame) channelDde.reset(frame->Parts().dde->NewChannelItems(number));
  if (frame) channelDocs.reset(frame->Parts().docs->NewChannelLink(number));
}

// The helpers are made before the window exists, so each one present gets the pointer here. The
// messages member needs no call: it holds the address of win and sees the change by itself.
void TFrameChannelHost::SetWindow(TIOWin* window) {
  win = window;
  if (pluginHooks) pluginHooks->SetWindow(window);
  if (channelAutomation) channelAutomation->SetWindow(window);
  if (channelDde) channelDde->SetWindow(window);
  if (channelDocs) channelDocs->SetWindow(window);
}

// win goes along as it stands, so a notice sent before SetWindow carries a null window and only
// the number tells the channel.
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


// The path starts empty, so without a frame the answer is an empty text. GetLogDirPath is given no
// size: what it writes has to fit MAX_PATH with its end.
std::string TFrameChannelHost::LogDirectory() {
  char path[MAX_PATH] = "";
  if (frame) frame->GetLogDirPath(path);
  return path;
}

int TFrameChannelHost::IsFrameVisible() { return frame && frame->Handle() && IsWindowVisible(frame->Handle()); }

int TFrameChannelHost::HasCmdFileWindow(const char* path) { return frame && frame->FindCmdFileWin(path); }

// Compares each window's own number instead of using the argument as an index, because
// GetChannel(0) means the current channel. A number that no open channel has gives null.
TChannelEngine* TFrameChannelHost::EngineOf(int to) {
  if (!frame) return nullptr;
  for (unsigned n = 1; n <= frame->ChannelLimit(); ++n) {
    TIOWin* other = frame->GetChannel(n);
    if (other && other->Number() == to) return &other->Engine();
  }
  return nullptr;
}

int TFrameChannelHost::PluginsReceived(const char* data) { return PluginReceived(number, data); }

void TFrameChannelHost::ChannelNames(std::vector<std::pair<int, std::string>>& out) { FrameChannelNames(frame, out); }

// The list is emptied first, so a null frame leaves it empty; the loop condition tests the frame
// as well. The pairs come in ascending channel number, and closed channels leave gaps: with 1 and
// 3 open, the numbers are 1 and 3.
void FrameChannelNames(TQuiskWin* frame, std::vector<std::pair<int, std::string>>& out) {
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

// Goes to the prompt window, while StatusMessage writes to the status bar.
void TFrameChannelHost::PromptStatus(const char* text) {
  if (!frame) return;
  if (TPromptWin* prompt = frame->GetPromptWin()) prompt->Prompt(text, 0);
}

// Here the bar's window must exist too; the other status calls below ask only for the bar object.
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

void TFrameChannelHost::ShowLineInfo(int percent) {
  if (frame && frame->statusBar) frame->statusBar->SetLineInfo(percent);
}

void TFrameChannelHost::ShowDataReceived(int received) {
  if (frame && frame->statusBar) frame->statusBar->SetDataReceived(received);
}

int TFrameChannelHost::IsActiveChannel() { return frame && frame->GetActiveChannelNo() == number; }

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

// Compares the window held under this number with the host's own, so a window that has left its
// place, or whose number another window has taken, no longer counts as registered.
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

// Takes the number from the window and not from the host, so nothing is removed before SetWindow.
void TFrameChannelHost::RemoveChannel() {
  if (frame && win) frame->RemoveChannel((unsigned)win->Number());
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

// A frame that the global no longer names is not live, even while this host still points to it.
int TFrameChannelHost::IsLive() { return frame && frame == QuiskFrame; }

// The message window is a global of its own, so this works without a frame too.
void TFrameChannelHost::ShiftMessageLines(int count) {
  if (MessageWindow) MessageWindow->ShiftOutputLines(number, count);
}

void TFrameChannelHost::ShowOutputLog(const char* name) {
  if (!frame) return;
  if (frame->statusBar) frame->statusBar->SetFileText(name);
  // A null or empty name passes 0 and takes the check off the button; any other name sets it.
  if (ButtonBars) ButtonBars->CheckButtons(280, name && *name);
}

// Both texts are emptied first, so with no active child the caller gets two empty ones and not its
// old values. The file stays empty unless the child says its name is valid; the title is cut at
// 299 characters.
void TFrameChannelHost::ActiveWindowNames(std::string& file, std::string& title) {
  file.clear();
  title.clear();
  TMdiChild* child = frame && frame->ClientHandle() ? GetActiveMdiChild(frame->ClientHandle()) : nullptr;
  if (!child || !child->Handle()) return;
  if (child->ValidFileName()) file = child->FileName();
  char text[300] = "";
  ::GetWindowTextA(child->Handle(), text, sizeof text);
  title = text;
}

int TFrameChannelHost::KeepsLogType() { return frame ? frame->HasLogFileExt() : 0; }

void TFrameChannelHost::RememberDirectory(int type, const char* path) {
  if (frame) frame->SetDirectoryFromPath(type, path);
}

int TFrameChannelHost::ActivateNextChannel() { return frame ? frame->ActivateNextChannel() : 0; }

namespace {

// The four drop functions get the channel window as a bare context pointer. The cast holds because
// DropFiles puts win in the table's last field, and it must stay a TIOWin pointer there.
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
  // The table is a local and holds only while RunChannelDrop runs, so nothing may keep a pointer
  // to it.
  RunChannelDrop(win, number, transmitting, DroppedFileNames(drop), actions);
}

// When the program is not quitting and no other window is active, the frame
// shows no window type.
void TFrameChannelHost::ChannelWindowGone() {
  if (!frame || frame != QuiskFrame || frame->ClosingFlag()) return;
  HWND client = frame->ClientHandle();
  // WM_MDIGETACTIVE gives the handle of the active child, so any other active window keeps the
  // frame's type as it is.
  if (client && SendMessageA(client, WM_MDIGETACTIVE, 0, 0)) return;
  frame->SetActiveWindowType(0, 0);
}

void TFrameChannelHost::UpdateRecentChannel() {
  if (frame) frame->UpdateRememberedChannel((unsigned)number);
}

void TFrameChannelHost::RememberLogName(const char* name) {
  if (frame) frame->recentLogNames.Add(name);
}

int TFrameChannelHost::CheckLogDiskSpace(int skipLogTest) { return frame ? frame->CheckLogDiskSpace(skipLogTest) : 0; }

// ------------------------------------------------ a script's channel switches

namespace {

// Splits a node word ("ACTIVE", "A" or "B", any case) off the end of the
// name: the node 1 to 3, 0 when none was given.
int TakeNodeWord(std::string& name) {
  // Only a word after a blank can be a node. "PROD b" gives node 3 and leaves "PROD"; "B" alone
  // has no blank and stays a channel name.
  size_t blank = name.find_last_of(" \t");
  if (blank == std::string::npos) return 0;
  std::string word = name.substr(blank + 1);
  int node = !_stricmp(word.c_str(), "ACTIVE") ? 1 : !_stricmp(word.c_str(), "A") ? 2 : !_stricmp(word.c_str(), "B") ? 3 : 0;
  if (!node) return 0;
  // The cut removes the last blank and the word; the loop takes further blanks before it. "PROD
  // A" first becomes "PROD " and then "PROD", as a lookup by name needs.
  name.erase(blank);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
  return node;
}

// The number goes into the script's text where it fits.
// The answer goes into the script's text buffer, which the script-command
// interface gives 2048 bytes: a number longer than the text it held fits.
void PutNumber(char* text, int number) { wsprintfA(text, "%u", (unsigned)number); }

int DigitsAndDots(const std::string& text) {
  if (text.empty()) return 0;
  for (char c : text)
    if (!(c >= '0' && c <= '9') && c != '.') return 0;
  return 1;
}

// Signs, blanks and points fail, so "-3" or " 3" never reaches atoi in CloseChannelByNumber.
int AllDigits(const char* text) {
  if (!text || !*text) return 0;
  for (const char* p = text; *p; ++p)
    if (*p < '0' || *p > '9') return 0;
  return 1;
}

}  // namespace

// The text is both input and answer: the name comes in, and on success the number of the channel
// the script goes on in replaces it. On failure it keeps the name. An open channel is tried first,
// then a channel file, a channel reference and last a telnet address.
int TFrameChannelHost::SwitchToChannelByName(char* text) {
  if (!frame || !win || !text || !*text) return 0;
  std::string name = text;
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
  int node = TakeNodeWord(name);
  if (name.empty()) return 0;
  int found = frame->FindChannelByName(name.c_str(), 0);
  // A miss is -1. The script's own channel is left out as well, so naming it goes on to the
  // opening attempts.
  if (found > 0 && found != number) {
    TIOWin* other = frame->GetChannel((unsigned)found);
    // The node is set before the switch, so a node that cannot be set leaves the script where it
    // is.
    if (!other || (node && !other->SetNode(node))) return 0;
    int switched = win->Engine().transmit.SwitchChannel(found);
    if (switched) {
      // Remembered so that closing the other channel can send the script back here.
      other->SetPreviousChannel(number);
      // The channel that took the transmission, not the active window: the
      // script's variables move to the channel answered, and a focus change
      // of the operator's must not leave them behind the lines.
      PutNumber(text, found);
    }
    return switched;
  }
  // Not open yet: a channel file, a channel reference, a telnet address.
  // The node goes into the channel's configuration before it opens, so that
  // it connects to that node; a node that cannot be set opens nothing.
  int refused = 0;
  auto openFrom = [&](const char* reference, int byName) {
    if (node && !SetNodeByName(reference, node)) {
      // Marks a refusal apart from a plain failure to open. Without it the later attempts would
      // run and could open the channel without the node asked for.
      refused = 1;
      return 0;
    }
    return frame->OpenChannelFile(reference, byName, 0, 0);
  };
  // Read before anything opens, since a new window can take the focus.
  HWND focused = GetFocus();
  int opened = 0;
  char path[MAX_PATH] = "";
  size_t length = name.size();
  if (length > 4 && !_stricmp(name.c_str() + length - 4, ".chn")) {
    lstrcpynA(path, name.c_str(), sizeof path);
    // A name ending in ".chn" that is not found skips the relative path test below and is still
    // tried as a channel reference.
    if (FindExistingFile(path, sizeof path)) opened = openFrom(path, 0);
  } else if (ResolveRelativePath(name.c_str(), path, sizeof path) && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES &&
             !(GetFileAttributesA(path) & FILE_ATTRIBUTE_DIRECTORY)) {
    opened = openFrom(path, 0);
  }
  if (!opened && !refused && IsChannelReference(name.c_str())) opened = openFrom(name.c_str(), 1);
  if (!opened && !refused && DigitsAndDots(name)) {
    // An address has no configuration to take a node.
    if (node) return 0;
    opened = frame->OpenTelnetAddress(name.c_str());
  }
  // The opening calls tell only success, so the new window is read from place 0, the current
  // channel. If that is still the script's own window, there is nothing to switch to.
  TIOWin* made = opened ? frame->GetChannel(0) : nullptr;
  if (!made || made == win) return 0;
  made->SetPreviousChannel(number);
  char line[60];
  // The words take 23 characters and a number at most 11, so the line fits its 60 bytes.
  wsprintfA(line, "## Switched to channel %d", made->Number());
  win->WriteLocalLine(line);
  PutNumber(text, made->Number());
  // A newly opened channel gets the script log and the transmission by hand here; for a channel
  // already open, SwitchChannel above does the move.
  win->Logs().HandScriptTo(made->Logs());
  win->Engine().transmit.HandOverTransmission(made->Engine().transmit, TrmWaitPrmpt);
  // The operator's keyboard goes back where it was; a hidden frame has none.
  if (IsFrameVisible() && focused && IsWindow(focused)) SetFocus(focused);
  return 1;
}

// Takes the number of the channel to close from the text and writes back the number of the channel
// where the script goes on. Anything but digits, or a number with no open channel, returns 0 and
// leaves the text alone.
int TFrameChannelHost::CloseChannelByNumber(char* text) {
  if (!frame || !AllDigits(text)) return 0;
  int closing = atoi(text);
  // Zero is kept out because GetChannel(0) would give the current channel and close it.
  TIOWin* target = closing > 0 ? frame->GetChannel((unsigned)closing) : nullptr;
  if (!target) return 0;
  TIOWin* goesOn = frame->GetChannel(0);
  // Only closing the current channel moves the script. Otherwise the current channel goes on, and
  // its number is the answer.
  if (goesOn == target) {
    // The script goes on where it came from, else in the first other channel.
    int back = target->PreviousChannel();
    // If channel 3 was entered from 1, the script returns to 1. With no previous channel, or one
    // that has closed, the pointer is null and the loop takes the lowest other open number.
    goesOn = back && back != closing ? frame->GetChannel((unsigned)back) : nullptr;
    for (unsigned n = 1; !goesOn && n <= frame->ChannelLimit(); ++n)
      if (frame->GetChannel(n) && (int)n != closing) goesOn = frame->GetChannel(n);
    if (goesOn) {
      // The hand-over comes before the close is posted, so the script has left the window by the
      // time it goes.
      target->Logs().HandScriptTo(goesOn->Logs());
      target->Engine().transmit.HandOverTransmission(goesOn->Engine().transmit, TrmWaitPrmpt);
    }
  }
  target->PostCloseQuietly();
  // 0: no channel goes on.
  PutNumber(text, goesOn && goesOn != target ? goesOn->Number() : 0);
  return 1;
}

// ------------------------------------------------ the frame's parts

// A host without a frame answers as the channel-without-a-frame base.

TAutomationEvents& TFrameChannelHost::Automation() {
  // The channel's own object comes first, then the frame's shared one, then the base's neutral
  // part. Dde and DocLink choose the same way.
  if (channelAutomation) return *channelAutomation;
  return frame ? *frame->Parts().automation : TChannelHost::Automation();
}

TDdeAdvise& TFrameChannelHost::Dde() {
  if (channelDde) return *channelDde;
  return frame ? *frame->Parts().dde : TChannelHost::Dde();
}

// The same hooks object answers here and in PluginLink, through two interfaces. It exists exactly
// when there is a frame.
TScriptHost& TFrameChannelHost::Script() { return pluginHooks ? *pluginHooks : TChannelHost::Script(); }

TPluginLink& TFrameChannelHost::PluginLink() {
  return pluginHooks ? static_cast<TPluginLink&>(*pluginHooks) : TChannelHost::PluginLink();
}

TEchoPrinter& TFrameChannelHost::EchoPrinter() { return frame ? *frame->Parts().echo : TChannelHost::EchoPrinter(); }

TMacroRunner& TFrameChannelHost::Macros() { return frame ? *frame->Parts().macros : TChannelHost::Macros(); }

TDocLink& TFrameChannelHost::DocLink() {
  if (channelDocs) return *channelDocs;
  return frame ? *frame->Parts().docs : TChannelHost::DocLink();
}

TCmdFileViews& TFrameChannelHost::CmdFileViews() {
  return frame ? *frame->Parts().cmdFiles : TChannelHost::CmdFileViews();
}

TSchedulerLink& TFrameChannelHost::Scheduler() {
  return frame ? *frame->Parts().scheduler : TChannelHost::Scheduler();
}

// The messages member exists without a frame too, but is handed out only with one.
TMessageSink& TFrameChannelHost::Messages() { return frame ? messages : TChannelHost::Messages(); }

TSyntaxCheck& TFrameChannelHost::SyntaxCheck() { return frame ? *frame->Parts().syntax : TChannelHost::SyntaxCheck(); }

// ------------------------------------------------ the property sheet's pages

namespace {

// The program's frame as the pages meet it; the frame that is live when a
// sheet runs.
class TProgramPagesHost : public TChannelPagesHost {
 public:
  // The global is read at each call, so the one static host stays right when the frame changes or
  // goes.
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
  // Made at the first call and shared by all callers; none of them may delete it.
  static TProgramPagesHost host;
  return &host;
}

// ------------------------------------------------ the frame for its channels

void TQuiskWin::Activated(int flag) { SetFrameActive(flag); }

void TQuiskWin::ShowChannelOutputLine(int line, int channel) {
  // Zero and negative channels are ignored, so 0 does not mean the current channel here.
  if (TIOWin* win = channel > 0 ? GetChannel((unsigned)channel) : nullptr) win->ShowOutputLine(line);
}

void TQuiskWin::NotifyFirstTransmitDlg(int event) {
  if (TIOWin* win = GetChannel(0)) win->Engine().transmit.Dialog().UpdateTransmitDlg(event, 0, nullptr);
}

void TQuiskWin::BroadcastFileSaved(TCFWin* window, const char* path) {
  if (!window || !path || !*path) return;
  // The loop also tests the channel table itself, so a notice that comes while there is none does
  // nothing. Only channels with a transmission are told, since it is the transmission that follows
  // the window to its new path.
  for (unsigned n = 1; channels && n <= channelLimit; ++n)
    if (TIOWin* win = channels[n])
      if (TTransmitState* level = win->Engine().transmit.Transmission()) level->OnFileOpenedInWindow(window, path);
}

// Unlike the broadcast above, this reaches every open channel, with or without a transmission.
void TQuiskWin::NotifyFileSaved(const char* path) {
  for (unsigned n = 1; channels && n <= channelLimit; ++n)
    if (TIOWin* win = channels[n]) win->OnShortCmdFileSaved(path);
}

// A file window saved its file: the live frame's channels are told.
int FileSavedHook(TViewWin* view, int, int) {
  TMdiWin* owner = view ? view->GetOwner() : nullptr;
  if (!QuiskFrame || !owner) return 0;
  const char* path = owner->FileName();
  if (!path || !*path) return 0;
  // The path belongs to the window, so a copy is passed on: it stays good whatever the three
  // notices do to that window.
  std::string saved = path;
  // Only a command file window has a window notice to give; for other editors the two notices by
  // path are enough.
  if (TCFWin* window = dynamic_cast<TCFWin*>(owner)) QuiskFrame->BroadcastFileSaved(window, saved.c_str());
  QuiskFrame->NotifyFileSaved(saved.c_str());
  QuiskFrame->MacroFileSaved(saved.c_str());
  return 1;
}

// ------------------------------------------------ the frame's script windows

HWND TQuiskWin::OpenScriptWindow(const char* file, int channel) {
  char path[MAX_PATH] = "";
  // A name that cannot be resolved is used as it stands, cut at 259 characters, so a window can
  // still be found or made for it.
  if (!GetCmdFilePath(path, sizeof path, file)) lstrcpynA(path, file, sizeof path);
  TCFWin* win = FindCmdFileWin(path);
  // A window already open on the path is reused and the channel argument then has no effect. A new
  // one is tied to the channel only if that channel is open, else to 0.
  if (!win) win = NewWindow(path, nullptr, channel && GetChannel(channel) ? channel : 0);
  return win ? win->Handle() : nullptr;
}
