// The windows and dialogs that the frame's command-line, settings-file,
// session and window operations reach: the frame's children, the file and
// question dialogs, the status bar, and the windows those operations open.
// The frame holds one (its own by default); tests hand it one that answers
// and records.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// A child window of the frame as these operations see it: a channel window
// (kind 1) under its number, or a command-file window (kind 2) bound to a
// channel number (0: none).
struct TShellChild {
  int id;
  int kind;
  unsigned channel;
  int targetType;
  int minimised;
  int dailyLog;
  int portState;
  std::string windowClass;
};

class TShellUi {
 public:
  enum { ChildChannel = 1, ChildCmdFile = 2 };
  virtual ~TShellUi() {}

  // ---- the frame's children
  virtual std::vector<TShellChild> Children() = 0;
  virtual void SendToChild(const TShellChild& child, UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // A channel window's port closed, then its user logged off.
  virtual void ClosePort(const TShellChild& child) = 0;
  virtual void LogOff(const TShellChild& child) = 0;
  // A command-file window bound to another channel (0: none).
  virtual void Rebind(const TShellChild& child, unsigned channel) = 0;
  virtual int FrameVisible() = 0;

  // ---- dialogs and the status bar
  // A file dialog with its help context: 1 and the chosen path, 0 when
  // cancelled.
  virtual int FileDialog(int save, const char* title, int type, const char* start, int helpContext,
                         std::string& chosen) = 0;
  // "File '%s' exists. Overwrite?": IDYES or another answer.
  virtual int AskOverwrite(const char* name) = 0;
  // The program's error box with a help context; its answer.
  virtual int TellError(int helpContext, const char* text) = 0;
  virtual void WarnLowDiskSpace() = 0;
  // A drop the frame does not take is told by a beep.
  virtual void RefuseDrop() = 0;
  virtual void StatusPrompt(const char* text) = 0;
  // The frame's report of a file error code; 1 when the caller may go on.
  virtual int ReportError(int code, const char* argument) = 0;

  // ---- windows the command line and the session open
  // A channel for a telnet address: 1 when a channel window took it.
  virtual int OpenTelnetAddress(const char* address) = 0;
  // A command file in its window, with its saved placement record when
  // there is one; 1 when shown.
  virtual int OpenCmdFile(const char* path, const void* windowRecord) = 0;
  virtual int OpenMessageWindow(int maximised, const char* file) = 0;
  // The session restore brings a channel window forward (state 2) or only
  // activates it (state 3), and maximises the first child.
  virtual void ActivateChannel(unsigned channel, int state) = 0;
  virtual void MaximiseFirstChild() = 0;
};
