// The window side of a channel's transmission control dialog: opening it,
// the other size, the resume question, and the way of the codes and events
// between the dialog and the transmission.
#include "chantransmitdlg.h"

#include "channelengine.h"
#include "msgdlg.h"
#include "sabdlg.h"

namespace {

// The A form of FindResource wants a narrow type pointer, while RT_DIALOG may be wide depending on
// the build, hence the cast; it is a resource number and not a real string.
int HasTemplate(const char* name) { return FindResourceA(GetModuleHandleA(nullptr), name, (LPCSTR)RT_DIALOG) != nullptr; }

// Stands in when the engine has no host, so that Host() can return a reference and its callers
// need no null check. It is shared by all channels.
TChannelHost NoHost;

}  // namespace

TChannelTransmitDlg::TChannelTransmitDlg(TChannelEngine& engine, TWin* window) : engine(engine), window(window) {}

TChannelTransmitDlg::~TChannelTransmitDlg() { CloseTransmitDlg(); }

// The host is looked up at each call and not kept, so a host put into or taken out of the engine's
// parts later is followed.
TChannelHost& TChannelTransmitDlg::Host() const {
  return engine.Parts().host ? *engine.Parts().host : NoHost;
}

// ------------------------------------------------------------- the dialog

TSABDlg* TChannelTransmitDlg::ShowTransmitDlg() {
  // An open dialog is returned as it is, with neither the defaults nor the position applied again.
  if (dlg) return dlg;
  const TTransmitDefaults& d = TransmitDefaults;
  // A mask bit says that a default is set, the same bit in values gives it. Mask 5 with values 4
  // turns onTop off and smallDlg on and leaves synchronize as the channel had it.
  if (d.mask & 1) options.onTop = (d.values & 1) != 0;
  if (d.mask & 2) options.synchronize = (d.values & 2) != 0;
  if (d.mask & 4) options.smallDlg = (d.values & 4) != 0;
  int number = engine.Parts().number;
  if (!placed) {
    RECT r = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // The frame's rectangle replaces the screen's when there is a frame, so the default place is
    // relative to the lower right corner of either.
    if (HWND owner = Host().FrameWindow()) GetWindowRect(owner, &r);
    // Each channel number shifts the dialog 20 pixels up and left, so the dialogs of several
    // channels do not cover each other fully. Channel 2 on a 1920 by 1080 screen without a frame
    // gets x = 1920 - 40 - 275 = 1605 and y = 1080 - 40 - 210 = 830.
    position = {r.right - number * 20 - 275, r.bottom - number * 20 - 210};
  }
  dlg = new TSABDlg(Host().DialogOwner(), this, number, options.smallDlg, position.x, position.y);
  // Without the templates (a program that does not carry them) the dialog
  // keeps its state without a window.
  if (HasTemplate(options.smallDlg ? "SABDLG2" : "SABDLG")) dlg->Run(QV_SAB_HELP);
  return dlg;
}

void TChannelTransmitDlg::CloseTransmitDlg() {
  TSABDlg* open = dlg;
  // The member is cleared before the dialog closes, so whatever runs during the close already
  // finds no dialog here. Detach comes before CloseDlg so that the close reports nothing to this
  // owner.
  dlg = nullptr;
  if (!open) return;
  open->Detach();
  open->CloseDlg(0);
}

void TChannelTransmitDlg::ToggleTransmitDlgSize() {
  // The new size goes into the defaults first, because ShowTransmitDlg may copy the default size
  // back into options and would otherwise undo the change.
  UpdateTransmitDefaults(4, options.smallDlg);
  TSABDlg* old = dlg;
  if (!old || old->IsSmall() == options.smallDlg) return;
  // ShowTransmitDlg creates a dialog only while this is null. The old one stays alive through its
  // local pointer until its contents are copied, and closes last.
  dlg = nullptr;
  ShowTransmitDlg();
  dlg->CopyFrom(*old);
  old->CloseDlg(1);
}

int TChannelTransmitDlg::ShowTransmitLine(int line) {
  // The command-file window's view follows with the window transmission.
  TTransmitState* transmission = engine.transmit.Transmission();
  if (transmission && transmission->SourceKind() == TTransmitState::Window)
    return Host().CmdFileViews().ShowTransmitLine(transmission->View(), line);
  return 0;
}

int TChannelTransmitDlg::AskResume() {
  TTransmitState* transmission = engine.transmit.Transmission();
  TChannelState* state = engine.Parts().state;
  unsigned breakPause = state ? state->fTrm & TrmBreakPause : 0;
  TResumeChoice choice;
  // Re-sending the previous line is offered only for a transmission that was not paused by a
  // break.
  choice.canResend = transmission && !breakPause;
  choice.hasOuter = transmission && transmission->Outer();
  choice.current = transmission ? transmission->CurrentLine() : 0;
  // This holds for other sources; for a window ResumeRange, called below, gets next and last to
  // fill in, so it has to come after.
  choice.next = choice.current + 1;
  // A window's range and next line come with the command-file window.
  if (transmission && transmission->SourceKind() == TTransmitState::Window)
    Host().CmdFileViews().ResumeRange(transmission->View(), choice.last, choice.next);
  // The question belongs to the open transmission dialog, or to the host's dialog owner when there
  // is none.
  TResumeDlg question(dlg ? (TWin*)dlg : Host().DialogOwner(), choice);
  int answer = question.Run(QV_RESUME_HELP);
  // Cancelling leaves before the transmission or the break flag is touched.
  if (answer != IDOK) return 2;
  if (transmission) {
    if (question.Chosen() == IDC_RESUME_LINE) {
      // A chosen line or the end moves the transmission on, so the break pause is lifted with it.
      // Both answer 7 below, as there is no previous line to repeat.
      transmission->SkipToLine(question.LineAsked());
      if (state) state->fTrm &= ~TrmBreakPause;
    } else if (question.Chosen() == IDC_RESUME_END) {
      transmission->StopReading(0);
      if (state) state->fTrm &= ~TrmBreakPause;
    }
  }
  return question.Chosen() == IDC_RESUME_PREVIOUS ? 6 : 7;
}

// ------------------------------------------------------- the dialog's codes

void TChannelTransmitDlg::OnTransmitControl(int code) {
  // The transmission handles the code first, while dlg is still set; only then does code 0 drop
  // the pointer.
  engine.transmit.OnTransmitControl(code);
  TransmitDlgControl(code);
}

void TChannelTransmitDlg::ReportTransmitControl(int code) {
  engine.transmit.Dialog().ReportTransmitControl(code);
  TransmitDlgControl(code);
}

void TChannelTransmitDlg::TransmitDlgControl(int code) {
  if (code == 0) {
    // Only the pointer is forgotten here; the next ShowTransmitDlg creates a new dialog.
    dlg = nullptr;
  } else if (code == 19 && dlg && dlg->Handle()) {
    RECT r;
    GetWindowRect(dlg->Handle(), &r);
    // The position is read while the window still exists. Setting placed makes later dialogs open
    // here and not at the computed corner.
    position = {r.left, r.top};
    placed = 1;
  }
}

// ------------------------------------------- the transmission's events

void TChannelTransmitDlg::NotifyTransmitDlg(int event, int value, const char* message) {
  if (dlg) dlg->Notify(event, value, message);
}

void TChannelTransmitDlg::SetTransmitDlgSource(int kind, const char* name) {
  if (dlg) dlg->SetFileLabel(kind, name);
}

// Without a dialog the state reads 0.
int TChannelTransmitDlg::TransmitDlgState() const { return dlg ? dlg->DriverState() : 0; }

void TChannelTransmitDlg::TransmitDlgResumed() {
  if (dlg) dlg->MarkTransmitting();
}

void TChannelTransmitDlg::EnableTransmitPause(int on) {
  if (dlg) dlg->EnableDlgItem(IDC_SAB_PAUSE, on);
}

void TChannelTransmitDlg::PortClosing() { engine.transmit.Dialog().UpdateTransmitDlg(0, 0, ""); }

void TChannelTransmitDlg::ShowError(const char* title, const char* text) {
  // The text goes through "%s", so a percent sign in it is printed and not taken as a format.
  // Nothing is shown while the frame is hidden.
  if (Host().IsFrameVisible()) ShowMsgDlg("COMMERRDLG", Host().FrameWindow(), 0, title, 1, "%s", text);
}

// ------------------------------------------- the channel's and the frame's

void TChannelTransmitDlg::ShowTransmitLine() {
  // Takes the line from the running transmission and hands it to the overload with a line, which
  // acts only for a window source.
  if (TTransmitState* transmission = engine.transmit.Transmission()) ShowTransmitLine(transmission->CurrentLine());
}

int TChannelTransmitDlg::IsLocked() const {
  TChannelView* view = engine.Parts().view;
  return view ? view->IsLocked() : 0;
}

void TChannelTransmitDlg::PassCommand(int id) {
  // SendMessage returns after the window has handled the command, so the dialog sees its effects
  // at once; PostCommand only queues it and returns before it is handled.
  if (window && window->Handle()) SendMessageA(window->Handle(), WM_COMMAND, id, 0);
}

void TChannelTransmitDlg::PostCommand(int id) {
  if (window && window->Handle()) PostMessageA(window->Handle(), WM_COMMAND, id, 0);
}

void TChannelTransmitDlg::DlgActivated() {
  Host().SetActiveWindowType(5);
  TChannelState* state = engine.Parts().state;
  // A channel without a state is shown as buffered.
  Host().ShowSendMode(state ? state->sendMode : TChannelState::ModeBuffered);
}

void TChannelTransmitDlg::StatusPrompt(const char* text) { Host().StatusMessage(text); }
