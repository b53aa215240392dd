// What a transmission control dialog asks of the channel it controls, and
// through the channel of the frame. The channel's side of its dialog
// (TChannelTransmitDlg) implements it; a test stands in for both without
// windows.
#pragma once

// The channel's choices for its dialog.
struct TTransmitDlgOptions {
  int onTop = 0;
  int synchronize = 0;
  int smallDlg = 0;
};

class TTransmitDlgOwner {
 public:
  virtual ~TTransmitDlgOwner() {}

  // The user's codes: 0 closed, 3 resume, 4 resume re-sending the previous
  // line, 5 paused by the user, 6 paused, 9 finished, 10 stopped, 19 moved,
  // 22 taken over.
  virtual void ReportTransmitControl(int code) = 0;
  // The resume question: 2 cancelled, 6 re-send the previous line, 7 the
  // next line.
  virtual int AskResume() = 0;
  // Shows the line being transmitted in its source; nothing when no
  // transmission runs.
  virtual void ShowTransmitLine() = 0;
  virtual int IsLocked() const = 0;
  // A command for the channel window, carried out at once.
  virtual void PassCommand(int id) = 0;
  // A command for the channel window that replaces the dialog: it runs
  // after the dialog's own command has returned.
  virtual void PostCommand(int id) = 0;
  virtual TTransmitDlgOptions& DlgOptions() = 0;

  // ---- the frame's side
  // The dialog has become the active window: the frame's window type and
  // the channel's send mode in the status bar.
  virtual void DlgActivated() = 0;
  virtual void StatusPrompt(const char* text) = 0;
};
