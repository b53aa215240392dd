// What the channel's engine asks of the window that shows the channel: show
// a line, a status text, ask the operator, beep. The transmission's control
// dialog has its own interface (transmitdlgview.h). Without a window every
// answer is neutral.
#pragma once

#include <windows.h>

#include <string>

#include "linesink.h"

class TChannelView : public TLineSink {
 public:
  void Line(const char* line, unsigned& type, int complete) override { ShowInPane(line, type, complete); }

  // ---- the panes
  virtual void ShowInPane(const char* line, unsigned flags, int complete) {}
  virtual void DropPartialLine() {}
  // The lines shown between these reach the output pane's window once, at
  // the end: a read's lines are painted together.
  virtual void BeginShownLines() {}
  virtual void EndShownLines() {}
  // The output pane shows what changed.
  virtual void RefreshOutput() {}
  // A command's reply starts: the reply document begins anew.
  virtual void ReplyBoundary() {}
  // Terminal output: what is not taken stays in rest.
  virtual void TerminalOutput(std::string& rest) {}
  virtual int OutputHasFocus() { return 0; }
  // The output pane has painted what it got: reading may go on.
  virtual int OutputCanTake() { return 1; }
  virtual int UpdateNameFromHeader(const char* line) { return 0; }
  virtual void SetHiddenInput(int on) {}
  virtual int ReceiveXModem() { return 0; }

  // ---- the VT100 screen
  // VT100 mode: the screen takes what is received.
  virtual int Vt100Mode() { return 0; }
  // The received text from an ESC on may start VT100 mode (the channel's
  // terminal type and the text decide); 1 when it started.
  virtual int StartVt100(const char* rest, int length) { return 0; }
  // The screen takes what it can of the text; the rest stays in it. 0 once
  // the screen has left VT100 mode.
  virtual int Vt100Output(std::string& rest) { return 0; }

  // ---- sending
  virtual void RefreshQueueIndicator() {}
  virtual void SendModeChanged(int mode) {}
  virtual void ActivateInput() {}
  virtual void StatusBarPrompt(const char* text) {}
  virtual void Beep() {}
  // The channel's window shown and activated (a script waits for the
  // operator).
  virtual void ShowChannel() {}

  // ---- questions: 0 when nobody can be asked
  virtual int AskLogWriteError() { return 0; }
  virtual int AskConfirm(const char* text) { return 0; }
  virtual int AskVariableDlg(const char* prompt, char* answer, int size) { return 0; }

  // ---- the channel's name, node and locks
  virtual int GetChannelName(char* name) const { return 0; }
  virtual int GetNode() const { return 0; }
  virtual int IsLocked() const { return 0; }
  virtual int SetLocked(int on) { return 0; }
  virtual int LockByScheduler(int on) { return 0; }
  virtual void SetTransmissionStarted() {}

  // ---- a macro that waits for a text of the channel (empty: its prompt)
  virtual const char* MacroWaitText() const { return nullptr; }
  // The text came: the wait ends and the macro goes on.
  virtual void MacroWaitMet() {}
};
