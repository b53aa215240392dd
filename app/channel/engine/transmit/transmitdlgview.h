// What a channel's transmission asks of its control dialog: open it, tell it
// the events and the source, read its state, and the box that tells why a
// file cannot be started. The window side implements it; without one every
// answer is neutral.
#pragma once

class TTransmitDlgView {
 public:
  virtual ~TTransmitDlgView() {}

  virtual void OpenTransmitDlg() {}
  virtual void NotifyTransmitDlg(int event, int value, const char* message) {}
  virtual void SetTransmitDlgSource(int kind, const char* name) {}
  // 0 none, 1 running, 2 paused, 3 ended.
  virtual int TransmitDlgState() const { return 0; }
  virtual void TransmitDlgResumed() {}
  virtual void EnableTransmitPause(int on) {}
  virtual void ShowError(const char* title, const char* text) {}
  // The channel's port closes under the transmission.
  virtual void PortClosing() {}
};
