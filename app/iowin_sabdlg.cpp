// The channel window's side of its transmission control dialog: opening
// it, the other size, the resume question and the variable question.
#include <string.h>

#include <string>

#include "iowin.h"
#include "quiskwin.h"
#include "sabdlg.h"
#include "statwin.h"

namespace {

// Manages the channel's transmission control dialog and the questions asked during a transmission.
// ShowTransmitDlg creates the dialog at most once and sabDlg holds it; closing and resizing clear
// that pointer before the old dialog is closed. The owner object passes the dialog's commands back
// to the channel window, and AskResume turns the user's choice into changes of the running
// transmission.
int HasTemplate(const char* name) { return FindResourceA(GetModuleHandleA(nullptr), name, (LPCSTR)RT_DIALOG) != nullptr; }

}  // namespace

TSABDlg* TIOWin::ShowTransmitDlg() {
  if (sabDlg) return sabDlg;
  const TTransmitDefaults& d = TransmitDefaults;
  // The mask tells which defaults apply and values holds their settings. Mask 5 with values 4
  // turns onTop off and smallDlg on, and leaves synchronize as it was.
  if (d.mask & 1) sabOptions.onTop = (d.values & 1) != 0;
  if (d.mask & 2) sabOptions.synchronize = (d.values & 2) != 0;
  if (d.mask & 4) sabOptions.smallDlg = (d.values & 4) != 0;
  if (!sabPlaced) {
    RECT r = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (HWND owner = host.FrameWindow()) GetWindowRect(owner, &r);
    // Each channel number shifts the dialog by 20 pixels. For channel 2 in a frame ending at 1000,
    // 700 it opens at 685, 450.
    sabPos = {r.right - number * 20 - 275, r.bottom - number * 20 - 210};
  }
  sabDlg = new TSABDlg(host.DialogOwner(), &sabOwner, number, sabOptions.smallDlg, sabPos.x, sabPos.y);
  // Without the templates (a program that does not carry them) the dialog
  // keeps its state without a window.
  if (HasTemplate(sabOptions.smallDlg ? "SABDLG2" : "SABDLG")) sabDlg->Run(QV_SAB_HELP);
  return sabDlg;
}

void TIOWin::CloseTransmitDlg() {
  TSABDlg* dlg = sabDlg;
  // Cleared first, so a call made during the closing finds no dialog.
  sabDlg = nullptr;
  if (!dlg) return;
  dlg->Detach();
  dlg->CloseDlg(0);
}

void TIOWin::ToggleTransmitDlgSize() {
  // Expects smallDlg to hold the wanted size already. The default is updated too, since
  // ShowTransmitDlg reads bit 4 back from it.
  UpdateTransmitDefaults(4, sabOptions.smallDlg);
  TSABDlg* old = sabDlg;
  if (!old || old->IsSmall() == sabOptions.smallDlg) return;
  // Without this ShowTransmitDlg would return the old dialog, which must stay alive until CopyFrom
  // has read it.
  sabDlg = nullptr;
  ShowTransmitDlg();
  sabDlg->CopyFrom(*old);
  old->CloseDlg(1);
}

int TIOWin::ShowTransmitLine(int line) {
  // The command-file window's view follows with the window transmission.
  if (Transmission() && Transmission()->SourceKind() == TTransmitState::Window) RoadSeam("show the transmitted line in its view");
  (void)line;
  return 0;
}

// Returns 2 when cancelled, 6 to resume with the previous line and 7 for the other choices.
// Skipping to a line or ending the reading also lifts the break pause.
int TIOWin::AskResume() {
  TResumeChoice choice;
  choice.canResend = Transmission() && !(fTrm & TrmBreakPause);
  choice.hasOuter = Transmission() && Transmission()->Outer();
  choice.current = Transmission() ? Transmission()->CurrentLine() : 0;
  choice.next = choice.current + 1;
  // A window's range and next line come with the command-file window.
  if (Transmission() && Transmission()->SourceKind() == TTransmitState::Window) RoadSeam("resume range of the view");
  TResumeDlg dlg(sabDlg ? (TWin*)sabDlg : (TWin*)host.DialogOwner(), choice);
  int answer = dlg.Run(QV_RESUME_HELP);
  if (answer != IDOK) return 2;
  if (Transmission()) {
    if (dlg.Chosen() == IDC_RESUME_LINE) {
      Transmission()->SkipToLine(dlg.LineAsked());
      fTrm &= ~TrmBreakPause;
    } else if (dlg.Chosen() == IDC_RESUME_END) {
      Transmission()->StopReading(0);
      fTrm &= ~TrmBreakPause;
    }
  }
  return dlg.Chosen() == IDC_RESUME_PREVIOUS ? 6 : 7;
}

// ------------------------------------------------------ the dialog's owner

void TIOWin::TSABOwner::ShowTransmitLine() {
  if (win.Transmission()) win.ShowTransmitLine(win.Transmission()->CurrentLine());
}

void TIOWin::TSABOwner::PassCommand(int id) {
  // Sent, so the command is finished on return; PostCommand only queues it.
  if (win.Handle()) SendMessageA(win.Handle(), WM_COMMAND, id, 0);
}

void TIOWin::TSABOwner::PostCommand(int id) {
  if (win.Handle()) PostMessageA(win.Handle(), WM_COMMAND, id, 0);
}

void TIOWin::TSABOwner::DlgActivated() {
  win.host.SetActiveWindowType(5);
  win.host.ShowSendMode(win.SendMode());
}

int RunAskVarDlg(TWin* parent, const char* prompt, char* answer, int size) {
  // The result is 1 only when the dialog ends with OK.
  TAskVarDlg dlg(parent, prompt, answer, size);
  return dlg.Run(QV_ASKVAR_HELP) == IDOK;
}
