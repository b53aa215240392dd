// What the channel's communication and its port operations ask of the window
// that shows the channel: the window for the port events, the focus, the
// input pane's mode, the title, a wait cursor, the diagnostics dialog and
// what the window does once the current message is done. Without a window
// every answer is neutral.
#pragma once

#include <windows.h>

class TChannelPortView {
 public:
  virtual ~TChannelPortView() {}

  // The window the login engine sends the channel's port events to.
  virtual HWND EventWindow() { return nullptr; }
  // The channel shows in a window.
  virtual int HasWindow() const { return 0; }
  // The window activated and its input pane given the keyboard.
  virtual void FocusInput() {}
  // The input pane alone takes the keyboard.
  virtual void FocusInputPane() {}
  // The input pane follows the send mode (TTY or not).
  virtual void ModeToInputPane() {}
  virtual void UpdateTitle() {}
  // A wait cursor while the port closes (on), the old one back (off).
  virtual void WaitCursor(int on) {}
  // The diagnostics dialog with its answer; 0 when nobody is asked.
  virtual int AskDiagnostics(const char* title, const char* text) { return 0; }
  // The window activated, its property sheet on that page asked for once
  // the current message is done.
  virtual void ShowPropertiesLater(int page) {}
  // The window closes once the current message is done.
  virtual void CloseLater() {}
  // The target driver is loaded: the panes' and the frame's view option
  // for target type 3 follows its type.
  virtual void TargetTypeLoaded(int type) {}
};
