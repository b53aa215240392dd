// The main frame's commands that run the operation dialogs, and the
// command window it shows.
#include "xdframe.h"

#include "xdcmdwnd.h"
#include "xddrives.h"
#include "xderrordlg.h"
#include "xdopdlgs.h"
#include "xdtext.h"

CMainFrame::~CMainFrame() {
  if (m_commandWnd && m_commandWnd->m_hWnd) m_commandWnd->DestroyWindow();
}

void CMainFrame::SetSelectedObjects(const std::vector<CFsObject*>& objects) {
  m_selection.clear();
  for (CFsObject* object : objects)
    if (object) m_selection.push_back(object);
  m_selected = m_selection.empty() ? nullptr : m_selection.front();
}

COpResult CMainFrame::ReadyFor(bool fits) const {
  if (!fits) return kOpNotSupported;
  return m_session->IsBusy() ? COpResult(kOpBusy) : COpResult(kOpOk);
}

COpResult CMainFrame::Operate(const char* progress, const std::function<COpResult()>& operation) {
  if (!BeginOperation()) return COpResult(kOpBusy);
  ShowProgress(progress);
  COpResult result = operation();
  CloseProgress();
  EndOperation();
  return result;
}

COpResult CMainFrame::ManualTransfer() {
  CManualTransferDlg dialog(this);
  if (dialog.DoModal() != IDOK) return COpResult(kOpCancelled);
  AfxMessageBox(COpResult::StandardText(kOpOk), MB_OK | MB_ICONINFORMATION);
  return COpResult(kOpOk);
}

void CMainFrame::ToggleCommandWnd() {
  if (!m_commandWnd) m_commandWnd.reset(new CCommandWnd(dynamic_cast<CMMLChannelSession*>(m_session)));
  if (!m_commandWnd->m_hWnd) m_commandWnd->Create(this);
  // The flag, not the window's state, decides: a window closed by its own
  // means is hidden once more before the next use shows it.
  m_commandWnd->ShowWindow(m_commandWndShown ? SW_HIDE : SW_SHOWNORMAL);
  m_commandWndShown = !m_commandWndShown;
}
