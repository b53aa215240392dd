// What a channel, its window and its engine ask of the program's frame.
// Without a frame every answer is neutral: nothing is done, 0 is returned.
#pragma once

#include <windows.h>

#include <string>

class TChannelEngine;
class TQuiskWin;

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
  // ---- what scripts ask of the frame
  // Printing of received data on or off.
  virtual int SetEchoPrint(int on) { return 0; }
  // 0 when the macro did not start.
  virtual int RunMacro(const char* file) { return 0; }
  virtual int IsMacroRunning() { return 0; }
  // Stops the running macro; the reason is shown when given.
  virtual int StopMacro(const char* reason) { return 0; }
  virtual int SwitchToChannelByName(const char* name) { return 0; }
  virtual int CloseChannelByNumber(const char* number) { return 0; }

  // ---- the window's
  virtual HWND FrameWindow() { return nullptr; }
  // The parent of the dialogs the frame owns.
  virtual TQuiskWin* DialogOwner() { return nullptr; }
  virtual void PromptStatus(const char* text) {}
  virtual void StatusMessage(const char* text) {}
  virtual void TimedStatus(const char* text, int ms) {}
  // The send mode's field of the status bar.
  virtual void ShowSendMode(int mode) {}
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
  virtual void RemoveChannel() {}
  virtual HWND OpenScriptWindow(const char* file, int channel) { return nullptr; }
  virtual int IsFileUsedByOtherChannel(const char* file) { return 0; }
  virtual int DefaultDirectory(int type, char* out) { return 0; }
  virtual void PumpMessages() {}
  // Whether the frame is the program's live one (not one being torn down).
  virtual int IsLive() { return 0; }
  virtual void ShiftMessageLines(int count) {}
};
