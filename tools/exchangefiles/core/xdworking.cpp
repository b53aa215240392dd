// The "Working" dialog.
#include "xdworking.h"

#include <commctrl.h>

// Keeps one modeless window that is shown and hidden rather than remade. CreateWorking must come
// first, since the other calls send to the dialog's controls. Progress is held by the bar control
// itself, and Stop only posts a message to the session window.
BEGIN_MESSAGE_MAP(CWorkingDlg, CDialog)
  ON_BN_CLICKED(kStop, OnStop)
  ON_WM_TIMER()
END_MESSAGE_MAP()

BOOL CWorkingDlg::CreateWorking(CWnd* parent, HWND session, UINT stopMessage) {
  m_session = session;
  m_stopMessage = stopMessage;
  // The progress bar's class must be registered before Create builds the controls from the
  // template.
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  if (!Create(IDD, parent)) return FALSE;
  ShowWindow(SW_HIDE);
  return TRUE;
}

BOOL CWorkingDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetProgressRange(1, 100);
  CenterWindow();
  return TRUE;
}

void CWorkingDlg::SetProgressRange(int lower, int upper) {
  ::SendDlgItemMessageA(m_hWnd, kProgress, PBM_SETRANGE32, lower, upper);
  ::SendDlgItemMessageA(m_hWnd, kProgress, PBM_SETSTEP, 1, 0);
}

// Moves on by the step of 1 set in SetProgressRange; a step past the upper limit starts the bar
// over.
void CWorkingDlg::StepProgress() { ::SendDlgItemMessageA(m_hWnd, kProgress, PBM_STEPIT, 0, 0); }

int CWorkingDlg::GetProgress() const { return (int)::SendDlgItemMessageA(m_hWnd, kProgress, PBM_GETPOS, 0, 0); }

void CWorkingDlg::ShowWorking() {
  if (!m_hWnd) return;
  if (!IsWindowVisible()) ShowWindow(SW_SHOW);
  ::SendDlgItemMessageA(m_hWnd, kProgress, PBM_SETPOS, 0, 0);
}

void CWorkingDlg::Hide() {
  if (m_hWnd) ShowWindow(SW_HIDE);
}

// Leaves the status line to its timer.
void CWorkingDlg::ResetWorking() {
  for (int id : {kMain, kSub, kExtra1, kExtra2}) SetDlgItemText(id, "");
  SetProgressRange(1, 100);
}

void CWorkingDlg::ShowMessage(const char* text, UINT beep) {
  SetDlgItemText(kStatus, text);
  if (beep) MessageBeep(beep);
  // A second message within the two seconds starts them again.
  KillTimer(kStatusTimer);
  SetTimer(kStatusTimer, kStatusMs);
}

CString CWorkingDlg::GetLine(int id) const {
  CString text;
  GetDlgItemText(id, text);
  return text;
}

void CWorkingDlg::OnStop() {
  // Posted, not sent, so the dialog doesn't wait for the session.
  if (m_session) ::PostMessageA(m_session, m_stopMessage, 0, 0);
}

void CWorkingDlg::OnTimer(UINT_PTR id) {
  if (id != kStatusTimer) return;
  // Windows timers repeat, so it is killed to fire once per message.
  KillTimer(kStatusTimer);
  SetDlgItemText(kStatus, "");
}
