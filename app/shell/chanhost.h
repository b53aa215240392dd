// The channel's host in the program: the frame as a channel window and its
// engine reach it. Without a frame (a window made alone, or one whose frame
// is going) every answer is neutral, as the window's own checks gave before.
#pragma once

#include <memory>

#include "chanpageshost.h"
#include "msgwinlink.h"
#include "channelhost.h"
#include "pluginchannel.h"

class TIOWin;
class TQuiskWin;

class TFrameChannelHost : public TChannelHost {
 public:
  // owner: the frame, or null for a channel without one (neutral answers).
  TFrameChannelHost(TQuiskWin* owner, int channel);
  // The window the host serves, once it is made.
  void SetWindow(TIOWin* window);

  void NotifyPlugins(int code, unsigned value = 0) override;
  int PluginsAllowSend(const char* line, int kind) override;
  int ExpandFilePath(int type, char* name, int size) override;
  int ReportError(int code, const char* argument) override;
  std::string LogDirectory() override;
  int IsFrameVisible() override;
  int HasCmdFileWindow(const char* path) override;
  TChannelEngine* EngineOf(int number) override;
  int PluginsReceived(const char* data) override;
  void ChannelNames(std::vector<std::pair<int, std::string>>& out) override;
  int SetEchoPrint(int on) override;
  int RunMacro(const char* file) override;
  int IsMacroRunning() override;
  int StopMacro(const char* reason) override;
  int SwitchToChannelByName(char* text) override;
  int CloseChannelByNumber(char* text) override;

  HWND FrameWindow() override;
  TWin* DialogOwner() override;
  void PromptStatus(const char* text) override;
  void StatusMessage(const char* text) override;
  void TimedStatus(const char* text, int ms) override;
  void ShowSendMode(int mode) override;
  long FrameCommand(int id, unsigned code = 0) override;
  int PostFrameCommand(int id, unsigned code = 0) override;
  void CloseFrame() override;
  int IsClosing() override;
  void ShowChannelState(int state) override;
  int SetActiveWindowType(int type) override;
  void ShowLineInfo(int percent) override;
  void ShowDataReceived(int received) override;
  int IsActiveChannel() override;
  int IsRegistered() override;
  int EnableCommand(int id, int on) override;
  void RefreshCommandStates() override;
  void UpdateChannelMenus() override;
  void ChannelCommentsChanged(int bangComments) override;
  void RemoveChannel() override;
  HWND OpenScriptWindow(const char* file, int channel) override;
  int IsFileUsedByOtherChannel(const char* file) override;
  int DefaultDirectory(int type, char* out) override;
  void PumpMessages() override;
  int IsLive() override;
  void ShiftMessageLines(int count) override;
  void ShowOutputLog(const char* name) override;
  void ActiveWindowNames(std::string& file, std::string& title) override;
  int KeepsLogType() override;
  void RememberDirectory(int type, const char* path) override;
  int ActivateNextChannel() override;
  void DropFiles(HDROP drop, int transmitting) override;
  void ChannelWindowGone() override;
  void UpdateRecentChannel() override;
  void RememberLogName(const char* name) override;
  int CheckLogDiskSpace(int skipLogTest) override;

  // The frame's parts: one object serves the frame and its channels.
  TAutomationEvents& Automation() override;
  TDdeAdvise& Dde() override;
  TScriptHost& Script() override;
  TPluginLink& PluginLink() override;
  TEchoPrinter& EchoPrinter() override;
  TMacroRunner& Macros() override;
  TDocLink& DocLink() override;
  TCmdFileViews& CmdFileViews() override;
  TSchedulerLink& Scheduler() override;
  TMessageSink& Messages() override;
  TSyntaxCheck& SyntaxCheck() override;

 private:
  TQuiskWin* frame;
  TIOWin* win = nullptr;
  int number;
  // The channel's hooks into the plug-in host (with a frame).
  std::unique_ptr<TChannelPluginHooks> pluginHooks;
  // The channel's events for the message window.
  TChannelMessages messages{number, &win};
  // The channel's own automation objects, when the frame's automation
  // keeps them per channel.
  std::unique_ptr<TAutomationEvents> channelAutomation;
  std::unique_ptr<TDdeAdvise> channelDde;
  // The channel's own documentation link, when the frame's keeps one per channel.
  std::unique_ptr<TDocLink> channelDocs;
};

// What the channel property sheet's pages ask of the program: the live
// frame's answers.
TChannelPagesHost* ProgramPagesHost();

class TViewWin;
// The editor's notice of a saved file, for the frame's channels.
int FileSavedHook(TViewWin* view, int, int);
