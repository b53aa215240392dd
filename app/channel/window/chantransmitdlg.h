// A channel's transmission control dialog on the window side: it opens the
// dialog where the channel keeps it, puts the other size in its place, asks
// the resume question, carries the dialog's codes to the transmission and
// the transmission's events to the dialog. It reaches the transmission
// through the channel's engine, the frame through the engine's host, and
// the channel's window only for the commands the dialog passes on.
#pragma once

#include <windows.h>

#include "transmitdlgowner.h"
#include "transmitdlgview.h"

class TChannelEngine;
class TChannelHost;
class TSABDlg;
class TWin;

class TChannelTransmitDlg : public TTransmitDlgView, private TTransmitDlgOwner {
 public:
  // window: the channel's window, which gets the commands the dialog
  // passes on; null: they go nowhere.
  TChannelTransmitDlg(TChannelEngine& engine, TWin* window);
  // An open dialog goes with it, reporting nothing.
  ~TChannelTransmitDlg() override;
  TChannelTransmitDlg(const TChannelTransmitDlg&) = delete;
  TChannelTransmitDlg& operator=(const TChannelTransmitDlg&) = delete;

  // Opens the channel's dialog when it is not open; returns it.
  TSABDlg* ShowTransmitDlg();
  TSABDlg* TransmitDlg() const { return dlg; }
  // The dialog of the other size in its place.
  void ToggleTransmitDlgSize();
  // 2 cancelled, 6 resume re-sending the previous line, 7 the next line.
  int AskResume() override;
  int ShowTransmitLine(int line);
  // A code of the dialog, at once.
  void OnTransmitControl(int code);
  // A code of the dialog: at once, or after the auto-transmit step when it
  // ends the transmission.
  void ReportTransmitControl(int code) override;
  // The dialog goes without telling the transmission (the window goes).
  void CloseTransmitDlg();
  TTransmitDlgOptions& Options() { return options; }
  // Where the next dialog opens once one was moved.
  int IsPlaced() const { return placed; }
  POINT Position() const { return position; }

  // ---- what the transmission asks of its dialog
  void OpenTransmitDlg() override { ShowTransmitDlg(); }
  void NotifyTransmitDlg(int event, int value, const char* message) override;
  void SetTransmitDlgSource(int kind, const char* name) override;
  int TransmitDlgState() const override;
  void TransmitDlgResumed() override;
  void EnableTransmitPause(int on) override;
  void ShowError(const char* title, const char* text) override;
  // The port closes under the transmission: its dialog stops it.
  void PortClosing() override;

 private:
  // ---- what the dialog asks of the channel and the frame
  void ShowTransmitLine() override;
  int IsLocked() const override;
  void PassCommand(int id) override;
  void PostCommand(int id) override;
  TTransmitDlgOptions& DlgOptions() override { return options; }
  void DlgActivated() override;
  void StatusPrompt(const char* text) override;

  // The dialog's own codes: closed (0) and moved (19).
  void TransmitDlgControl(int code);
  TChannelHost& Host() const;

  TChannelEngine& engine;
  TWin* window;
  TSABDlg* dlg = nullptr;
  TTransmitDlgOptions options;
  int placed = 0;
  POINT position = {0, 0};
};
