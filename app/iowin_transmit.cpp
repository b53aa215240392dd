// A channel window's transmission: its driver in the engine does the work;
// these are the window's ways to it, and the window's side of the control
// dialog that the driver reaches through the view.
#include <string.h>

#include "iowin.h"
#include "msgdlg.h"
#include "sabdlg.h"

// ---------------------------------------------------------------- starting

int TIOWin::TransmitFile(const char* path, int firstLine) { return engine.transmit.TransmitFile(path, firstLine); }

// --------------------------------------------------------- one-second step

void TIOWin::TransmissionTick() { engine.transmit.TransmissionTick(); }

void TIOWin::OnTimeChange() {
  engine.transmit.OnTimeChange();
  // A window with a daily log opens it again after the engine has handled the new time, since the
  // log depends on the day.
  if (HasDailyLog()) OpenDailyLog();
}

// ------------------------------------------------------- dialog's events

void TIOWin::OnTransmitControl(int code) {
  // The engine goes first. For code 0 the next call drops the dialog pointer, and what the engine
  // still reports through the view would then reach no dialog.
  engine.transmit.OnTransmitControl(code);
  TransmitDlgControl(code);
}

void TIOWin::UpdateTransmitDlg(int event, int value, const char* message) {
  engine.transmit.UpdateTransmitDlg(event, value, message);
}

// This follows the same order as OnTransmitControl, but the engine is told through its reporting
// call.
void TIOWin::ReportTransmitControl(int code) {
  engine.transmit.ReportTransmitControl(code);
  TransmitDlgControl(code);
}

void TIOWin::SetTransmitDlgSource(int kind, const char* name) {
  if (sabDlg) sabDlg->SetFileLabel(kind, name);
}

int TIOWin::TransmitDlgState() const {
  // Without a dialog the state reads as 0. The other methods that talk to the dialog test the
  // pointer in the same way, because a transmission can go on without it.
  return sabDlg ? sabDlg->DriverState() : 0;
}

int TIOWin::GetTransmitFileName(char* out) { return engine.transmit.GetTransmitFileName(out); }

int TIOWin::IsTransmittingFile(const char* path) { return engine.transmit.IsTransmittingFile(path); }

// ------------------------------------------------------- the view's side

void TIOWin::ShowError(const char* title, const char* text) {
  // The text is passed as an argument to "%s", so percent signs in it are shown and not read as
  // formats. Nothing appears while the frame is hidden.
  if (host.IsFrameVisible()) ShowMsgDlg("COMMERRDLG", host.FrameWindow(), 0, title, 1, "%s", text);
}

void TIOWin::OpenTransmitDlg() { ShowTransmitDlg(); }

void TIOWin::NotifyTransmitDlg(int event, int value, const char* message) {
  if (sabDlg) sabDlg->Notify(event, value, message);
}

void TIOWin::TransmitDlgResumed() {
  if (sabDlg) sabDlg->MarkTransmitting();
}

void TIOWin::EnableTransmitPause(int on) {
  if (sabDlg) sabDlg->EnableDlgItem(IDC_SAB_PAUSE, on);
}

void TIOWin::TransmitDlgControl(int code) {
  if (code == 0) {
    // Only the pointer is dropped here; the dialog is not deleted by this method.
    sabDlg = nullptr;
  } else if (code == 19 && sabDlg && sabDlg->Handle()) {
    RECT r;
    GetWindowRect(sabDlg->Handle(), &r);
    // The top left corner is kept in screen coordinates, and sabPlaced marks it as valid.
    sabPos = {r.left, r.top};
    sabPlaced = 1;
  }
}
