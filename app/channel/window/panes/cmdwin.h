// The input pane of a channel window: the line being typed under the
// command history, sending with Enter, short commands, hidden input, the
// TTY-mode keys and the queued-command indicator.
#pragma once

#include <string>
#include <vector>

#include "cmdhist.h"
#include "editwin.h"

// What the input pane needs of its channel window.
class TCmdChannel {
 public:
  virtual ~TCmdChannel() {}
  // Kind 4 a command, 5 unfiled text; hidden: a password line that goes to
  // no log, trace or automation client in the clear.
  virtual void SendCommand(const char* text, int kind, int lineEnd, int hidden) = 0;
  virtual void TypeChar(char c) = 0;
  virtual int IsConnected() = 0;
  virtual void OpenPort() = 0;
  // Locked by the user or a client application.
  virtual int IsLocked() = 0;
  virtual int IsConfirmation(const char* text) = 0;
  virtual int TargetType() = 0;
  virtual void SetSendMode(int mode) = 0;
  virtual void SetAccelerators(const char* name) = 0;
  virtual void Beep() = 0;
  // The preferences "Circular" and "AutoFill".
  virtual int Circular() = 0;
  virtual int HideTtyCharacters() = 0;
  virtual int AutoFill() = 0;
  // The lock panel's text: a client application's lock, or the user's text.
  virtual int LockedByClient() = 0;
  virtual const char* LockText() = 0;
  // A channel in VT100 mode gives each key message to its screen first: 1
  // when the screen consumed it.
  virtual int Vt100Key(UINT message, WPARAM wParam, LPARAM lParam) { return 0; }
  // The TTY mode that a command-line element's Tab turned on.
  virtual void SetAutoTty(int on) {}
  virtual int AutoTty() { return 0; }
  // One byte to the target as it is, outside the typed line.
  virtual void SendChar(char c) { TypeChar(c); }
  // The output pane's terminal caret, shown while TTY typing has the keyboard.
  virtual void TerminalCaret(int on) {}
  // Documentation: the output pane's look-up (TTY typing lands there), and
  // the channel's for the input line.
  virtual void OutputDocumentation() {}
  virtual void LookUpDocForInputLine() {}
};

class TCmdWin : public TEditWin {
 public:
  enum {
    InputId = 4065,
    CmModeChange = 4130,
    CmClearWindow = 410,
    CmClearLine = 411,
    CmTtyBackspace = 4158,
    CmSendCtrlE = 433,
    CmSendCtrlZ = 434,
    CmRecallNext = 316,
    CmRecallPrevious = 318,
    CmSendCaretLine = 240,
    // Taken by the target's type before it goes on.
    CmLineEndChoice = 461,
    CmLineEndKestrax = 398,
    CmLineEndOther = 397,
    // The frame's clock commands: the clock-setting command goes out.
    CmClockCacls = 4365,
    CmClockCatii = 4366
  };

  TCmdWin(TMdiWin* owner, TCmdChannel* channel, int channelNumber, int maxLines);
  ~TCmdWin() override;

  int Create() override;
  using TWin::Create;
  int Key(TMsg& msg) override;
  // A mouse activation only activates while the program is not active.
  int Other(TMsg& msg) override;
  int Command(int id, unsigned notifyCode) override;
  // The commands that the input pane hands to the frame.
  static int IsFrameCommand(int id);
  int IntoFocus(TWin* previous) override;
  int OutofFocus(TWin* next) override;
  int Moved(int x, int y) override;
  int Paint() override;
  int GetTitle(char* buffer, int size) override;
  const char* GetActionWord() override { return "Send"; }
  void CaretLineChanged(int oldColumn, int oldLine, int column, int line) override;
  void LineChanged(int column, int line, const char* text) override;
  // Column where a pending auto-fill completion starts, -1 for none.
  int PendingFill() const { return fillFrom; }

  // Files the caret line in the history after it was sent.
  void EnterLine();
  // Puts the lines into the history above the typed line, which stays the
  // caret line; the number of lines put.
  int AddHistoryLines(const std::vector<std::string>& lines);
  // On: what follows is a password (typed characters show as stars).
  void SetHiddenInput(int on);
  // The input line becomes the text (its first line); the caret goes to
  // its end, in view.
  void ReplaceInputLine(const char* text);
  int HiddenInput() const { return hidden; }
  void SetMaxLines(int count);
  void ShowQueueCount(int count);
  TQueuedWin* QueueIndicator() { return queued; }
  int LoadShortCommands(const char* path) { return shortCommands.Load(path); }
  int TtyMode() const { return tty; }
  const char* Accelerators() const { return tty ? "TTYACCEL" : "BUFACCEL"; }
  const char* SavedText() const { return saved; }

 private:
  // Enter outside the completion list; ctrl: Ctrl+Enter.
  void Enter(int ctrl);
  void SendCaretLine(int kind, int file);
  void ModeChange(int on);
  // The channel window is the frame's active child.
  int ChannelWindowActive();
  std::string CaretText(int trimRight);

  TCmdChannel* channel;
  int number;
  int maxLines;
  char saved[2001];
  int justEntered;
  int tty;
  int hidden;
  char hiddenText[2001];
  int lastEditColumn;
  int fillFrom;
  int filling;
  TShortCommands shortCommands;
  TQueuedWin* queued;
  // A command on its way to the frame (ForwardToFrame).
  int forwarding = 0;
};
