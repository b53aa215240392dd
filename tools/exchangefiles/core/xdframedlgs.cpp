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

COpResult CMainFrame::NewExternalFile() {
  CFsObject* drive = GetSingleSelection();
  COpResult ready = ReadyFor(drive && CMediaDrive::IsMediaDrive(drive));
  if (!ready.Succeeded()) return ready;
  CCreateExternalFileDlg dialog(this);
  dialog.m_media = drive->GetName().Text();
  if (dialog.DoModal() != IDOK) return COpResult(kOpCancelled);
  CString shown = dialog.m_file;
  if (!dialog.m_generation.IsEmpty()) shown += "-" + dialog.m_generation;
  COpResult result = Operate(FormatVarText("Creating file '<VAR_0>' ...", "s", (const char*)shown), [&] {
    return drive->CreateExternalFile(KqString((const char*)dialog.m_file), KqString((const char*)dialog.m_generation),
                                     dialog.m_size);
  });
  if (!result.Succeeded())
    ReportError(
        FormatVarText("An error has occurred while creating the file '<VAR_0>'.", "s", (const char*)dialog.m_file),
        result.CStr());
  return result;
}

COpResult CMainFrame::FormatMedia() {
  CFsObject* drive = GetSingleSelection();
  COpResult ready = ReadyFor(drive && CMediaDrive::IsMediaDrive(drive));
  if (!ready.Succeeded()) return ready;
  CFormatMediaDlg dialog(this);
  if (dialog.DoModal() != IDOK) return COpResult(kOpCancelled);
  CString name = drive->GetName().Text();
  KqString volume((const char*)dialog.m_volume);
  if (dialog.m_quick) {
    COpResult result = Operate(FormatVarText("Inserting volume : '<VAR_0>'", "s", (const char*)name),
                               [&] { return drive->InsertVolume(volume); });
    if (!result.Succeeded())
      ReportError(FormatVarText("Could not insert volume '<VAR_0>' on '<VAR_1>'", "ss", (const char*)dialog.m_volume,
                                (const char*)name),
                  result.CStr());
    return result;
  }
  KqString format(CFormatMediaDlg::FormatText(dialog.m_format));
  COpResult result = Operate(FormatVarText("Formatting : '<VAR_0>'", "s", (const char*)name),
                             [&] { return drive->FormatMedia(volume, format); });
  if (!result.Succeeded()) ReportError(FormatVarText("Could not format '<VAR_0>'", "s", (const char*)name), result.CStr());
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
  // Shown as it is made.
  if (!m_commandWnd->m_hWnd) {
    m_commandWnd->Create(this);
    return;
  }
  m_commandWnd->ShowWindow(m_commandWnd->IsWindowVisible() ? SW_HIDE : SW_SHOWNORMAL);
}
