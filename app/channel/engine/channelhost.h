// What a channel, its window and its engine ask of the program's frame,
// and the ways to the program's parts (automation, DDE, plug-ins, macros,
// documentation, command-file windows, scheduler, messages, syntax check).
// This base is the host of a channel without the frame (an engine or window
// made on its own, as their tests make them): every answer is neutral,
// nothing is done, 0 is returned, and each part is its base, which answers
// as a program without it. The frame's host (shell/chanhost.h) hands its
// channels the frame's own parts.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <utility>
#include <vector>

#include "automationevents.h"
#include "cmdfileviews.h"
#include "ddeadvise.h"
#include "doclink.h"
#include "echoprinter.h"
#include "macrorunner.h"
#include "messagesink.h"
#include "pluginlink.h"
#include "schedulerlink.h"
#include "scripthost.h"
#include "syntaxcheck.h"

class TChannelEngine;
class TWin;

class TChannelHost {
 public:
  virtual ~TChannelHost() {}

  // ---- the engine's
  virtual void NotifyPlugins(int code, unsigned value = 0) {}
  // Non-zero when the plug-ins let the line go out.
  virtual int PluginsAllowSend(const char* line, int kind) { return 1; }
  virtual int ExpandFilePath(int type, char* name, int size) { return 0; }
  virtual int ReportError(int code, const char* argument) { return 0; }
  virtual std::string LogDirectory() { return std::string(); }
  virtual int IsFrameVisible() { return 0; }
  virtual int HasCmdFileWindow(const char* path) { return 0; }
  virtual TChannelEngine* EngineOf(int number) { return nullptr; }
  // The open channels by number, with their display names.
  virtual void ChannelNames(std::vector<std::pair<int, std::string>>& out) {}
  // Received data for every plug-in; what they answered.
  virtual int PluginsReceived(const char* data) { return 0; }
  // ---- what scripts ask of the frame
  // Printing of received data on or off.
  virtual int SetEchoPrint(int on) { return 0; }
  // 0 when the macro did not start.
  virtual int RunMacro(const char* file) { return 0; }
  virtual int IsMacroRunning() { return 0; }
  // Stops the running macro; the reason is shown when given.
  virtual int StopMacro(const char* reason) { return 0; }
  // The script's channel switch by name ("name", "name A", "name B",
  // "name ACTIVE") and its close of a channel by number. text also takes
  // the number of the channel the script goes on in, as far as its room
  // allows. 0 when refused.
  virtual int SwitchToChannelByName(char* text) { return 0; }
  virtual int CloseChannelByNumber(char* text) { return 0; }

  // ---- the window's
  virtual HWND FrameWindow() { return nullptr; }
  // The parent of the dialogs the frame owns.
  virtual TWin* DialogOwner() { return nullptr; }
  virtual void PromptStatus(const char* text) {}
  virtual void StatusMessage(const char* text) {}
  virtual void TimedStatus(const char* text, int ms) {}
  // The send mode's field of the status bar.
  virtual void ShowSendMode(int mode) {}
  // The status bar's scroll percentage and data-received mark.
  virtual void ShowLineInfo(int percent) {}
  virtual void ShowDataReceived(int received) {}
  // The channel is the frame's active channel.
  virtual int IsActiveChannel() { return 0; }
  virtual long FrameCommand(int id, unsigned code = 0) { return 0; }
  virtual int PostFrameCommand(int id, unsigned code = 0) { return 0; }
  virtual void CloseFrame() {}
  virtual int IsClosing() { return 0; }
  virtual void ShowChannelState(int state) {}
  virtual int SetActiveWindowType(int type) { return 0; }
  // Whether the frame knows this channel's window under its number.
  virtual int IsRegistered() { return 0; }
  virtual int EnableCommand(int id, int on) { return 0; }
  virtual void RefreshCommandStates() {}
  virtual void UpdateChannelMenus() {}
  // The channel's command-file windows take its comment form: "!" (on)
  // or "/*" (off).
  virtual void ChannelCommentsChanged(int bangComments) {}
  virtual void RemoveChannel() {}
  virtual HWND OpenScriptWindow(const char* file, int channel) { return nullptr; }
  virtual int IsFileUsedByOtherChannel(const char* file) { return 0; }
  virtual int DefaultDirectory(int type, char* out) { return 0; }
  virtual void PumpMessages() {}
  // Whether the frame is the program's live one (not one being torn down).
  virtual int IsLive() { return 0; }
  virtual void ShiftMessageLines(int count) {}
  // The output log's name in the status bar and the log button (empty:
  // none is open).
  virtual void ShowOutputLog(const char* name) {}
  // F10 switches to the next channel where the frame is set so; 0 when it
  // did not.
  virtual int ActivateNextChannel() { return 0; }
  // The files dropped on the channel's window, each transmitted, scheduled
  // or opened as the operator chooses.
  virtual void DropFiles(HDROP drop, int transmitting) {}
  // The window is gone: the frame's window type follows what is active now.
  virtual void ChannelWindowGone() {}
  // The channel's entry of the recent channels follows its settings.
  virtual void UpdateRecentChannel() {}
  // An output log was opened: its name goes first in the recent log names.
  virtual void RememberLogName(const char* name) {}
  // The file and title of the frame's active document window (empty when
  // none), which the log dialog names its log after.
  virtual void ActiveWindowNames(std::string& file, std::string& title) {}
  // The preference to keep the last used log file type.
  virtual int KeepsLogType() { return 0; }
  // A chosen file's folder becomes the last used one of its file type.
  virtual void RememberDirectory(int type, const char* path) {}
  // The room left for the logs checked (skipLogTest: also without a daily
  // log open); 1 when the operator was warned.
  virtual int CheckLogDiskSpace(int skipLogTest) { return 0; }

  // ---- the program's parts
  virtual TAutomationEvents& Automation() {
    static TAutomationEvents none;
    return none;
  }
  virtual TDdeAdvise& Dde() {
    static TDdeAdvise none;
    return none;
  }
  virtual TScriptHost& Script() {
    static TScriptHost none;
    return none;
  }
  virtual TPluginLink& PluginLink() {
    static TPluginLink none;
    return none;
  }
  virtual TEchoPrinter& EchoPrinter() {
    static TEchoPrinter none;
    return none;
  }
  virtual TMacroRunner& Macros() {
    static TMacroRunner none;
    return none;
  }
  virtual TDocLink& DocLink() {
    static TDocLink none;
    return none;
  }
  virtual TCmdFileViews& CmdFileViews() {
    static TCmdFileViews none;
    return none;
  }
  virtual TSchedulerLink& Scheduler() {
    static TSchedulerLink none;
    return none;
  }
  virtual TMessageSink& Messages() {
    static TMessageSink none;
    return none;
  }
  virtual TSyntaxCheck& SyntaxCheck() {
    static TSyntaxCheck none;
    return none;
  }
};
