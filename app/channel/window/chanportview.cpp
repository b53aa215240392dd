// The channel window's side of its port operations.
#include "chanportview.h"

#include "chancmds.h"
#include "iowin.h"
#include "msgdlg.h"

// Turns what a channel's port operations ask of the user interface into work on the channel
// window, its input pane and the host. The property sheet and the closing are posted to the
// window, so they run after the calling operation has returned.
HWND TWindowPortView::EventWindow() { return win.Handle(); }

int TWindowPortView::HasWindow() const { return win.Handle() != nullptr; }

void TWindowPortView::FocusInput() {
  HWND window = win.Handle();
  if (!window) return;
  HWND client = ::GetParent(window);
  // Activates the MDI child first, then its pane takes the focus.
  if (client) SendMessageA(client, WM_MDIACTIVATE, (WPARAM)window, 0);
  FocusInputPane();
}

void TWindowPortView::FocusInputPane() {
  TEditWin* input = win.InputPane();
  if (input && input->Handle()) ::SetFocus(input->Handle());
}

void TWindowPortView::ModeToInputPane() { win.ModeToInputPane(); }

void TWindowPortView::UpdateTitle() { win.UpdateTitle(); }

void TWindowPortView::WaitCursor(int on) {
  // Holds one cursor only, so each switch on needs its switch off before the next.
  if (on)
    savedCursor = SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
  else
    SetCursor(savedCursor);
}

int TWindowPortView::AskDiagnostics(const char* title, const char* text) {
  return ShowMsgDlg("DIAGNOSDLG", host.FrameWindow(), 3875, title, IDOK, "%s", text);
}

void TWindowPortView::ShowPropertiesLater(int page) {
  win.ActivateSelf();
  win.PostMsg(WM_COMMAND, MAKEWPARAM(CmChanProperties, page), 0);
}

void TWindowPortView::CloseLater() {
  if (win.Handle()) win.PostMsg(WM_CLOSE);
}

void TWindowPortView::TargetTypeLoaded(int type) { win.TargetTypeLoaded(type); }
