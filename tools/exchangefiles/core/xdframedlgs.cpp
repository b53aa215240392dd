// The main frame's commands that run the operation dialogs, and the
// command window it shows.
#include "xdframe.h"

#include "xdcmdwnd.h"
#include "xddrives.h"
#include "xderrordlg.h"
#include "xdopdlgs.h"
#include "xdtext.h"

namespace {

const char kFpuSection[] = "Preferences";
const char kFpuKey[] = "MFFpu";

}  // namespace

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
  CMMLChannelSession* channel = dynamic_cast<CMMLChannelSession*>(m_session);
  return channel && channel->IsBusy() ? COpResult(kOpBusy) : COpResult(kOpOk);
}

COpResult CMainFrame::Operate(const char* progress, const std::function<COpResult()>& operation) {
  CMMLChannelSession* channel = dynamic_cast<CMMLChannelSession*>(m_session);
  if (channel && !channel->BeginOperation()) return COpResult(kOpBusy);
  if (channel) channel->ShowProgress(progress);
  COpResult result = operation();
  if (channel) {
    channel->HideProgress();
    channel->EndOperation();
  }
  return result;
}

COpResult CMainFrame::DefineFpu() {
  // A copy: what the operations do to the tree must not change the loop.
  std::vector<CFsObject*> files;
  COpResult ready = ReadyFor(GetSelection(files) > 0);
  if (!ready.Succeeded()) return ready;
  CWinApp* app = AfxGetApp();
  CDefineFpuDlg dialog(files.front(), this);
  if (app) dialog.m_destination = app->GetProfileString(kFpuSection, kFpuKey, "");
  if (dialog.DoModal() != IDOK) return COpResult(kOpCancelled);
  if (app) app->WriteProfileString(kFpuSection, kFpuKey, dialog.m_destination);
  const CString destination = dialog.m_destination;
  KqString target((const char*)destination);
  CMMLChannelSession* channel = dynamic_cast<CMMLChannelSession*>(m_session);
  if (channel && !channel->BeginOperation()) return COpResult(kOpBusy);
  CString failures;
  size_t failed = 0;
  bool cancelled = false;
  for (CFsObject* file : files) {
    CString name = file->GetName().Text();
    if (channel) channel->ShowProgress(FormatVarText("Defining '<VAR_0>' in the FPU.", "s", (const char*)name));
    COpResult result = file->DefineFpu(target, dialog.m_poll);
    if (result.Cancelled()) {
      cancelled = true;
      break;
    }
    if (!result.Succeeded()) {
      ++failed;
      failures += name + " : " + result.CStr() + "\n";
    }
  }
  if (channel) {
    channel->HideProgress();
    channel->EndOperation();
  }
  if (cancelled) return COpResult(kOpCancelled);
  if (!failed) {
    AfxMessageBox(FormatVarText("The destination '<VAR_0>' was successfully added for the selected files", "s",
                                (const char*)destination),
                  MB_OK | MB_ICONINFORMATION);
    return COpResult(kOpOk);
  }
  const char* summary = failed == files.size()
                            ? "The destination '<VAR_0>' was not successfully defined for the file(s)."
                            : "The destination '<VAR_0>' was not successfully defined for some of the files.";
  ReportError(FormatVarText(summary, "s", (const char*)destination), failures);
  return COpResult(kOpMmlError, (const char*)failures);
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
