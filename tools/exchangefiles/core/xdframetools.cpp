// The main frame's tool and help commands: the search, connect and
// release, the stop of the running operation, help, the general
// preferences and the start's check of the printout models.
#include "xdframe.h"

#include "xdapp.h"
#include "xddoc.h"
#include "xdmodels.h"
#include "xdmsgdlgs.h"
#include "xdres.h"
#include "xdsearch.h"
#include "xdtext.h"
#include "xdtreeview.h"

namespace {

const DWORD kHelpIndex = 1000;
const DWORD kModelsHelp = 1008;

}  // namespace

// Gives the path the search starts from, without the selected object's own name. For an object at
// \A\B\C this is \A\B when its kind has a node; otherwise it goes one level further up, to \A. No
// single selection, or no parent, gives an empty text.
KqString CMainFrame::SearchStartText() const {
  CFsObject* target = GetSingleSelection();
  if (!target) return KqString("");
  if (KindHasNode(target->GetType())) return target->GetParentPath();
  return target->GetParent() ? target->GetParent()->GetParentPath() : KqString("");
}

void CMainFrame::Search() {
  CXferdeskDoc* document = Document();
  CSearchDlg dialog(document ? document->GetRoot() : nullptr, SearchStartText(), this);
  dialog.DoModal();
}

COpResult CMainFrame::Connect() {
  // Only a channel session can connect or release; for another session the cast gives null and the
  // result is kOpNotHandled.
  CMMLChannelSession* channel = dynamic_cast<CMMLChannelSession*>(m_session);
  return channel ? channel->Connect() : COpResult(kOpNotHandled);
}

COpResult CMainFrame::Release() {
  CMMLChannelSession* channel = dynamic_cast<CMMLChannelSession*>(m_session);
  return channel ? channel->Release() : COpResult(kOpNotHandled);
}

// The update handlers use m_session without a test, so it must be set before the menus are
// updated.
void CMainFrame::OnUpdateForChannel(CCmdUI* ui) { ui->Enable(m_session->GetChannel() != nullptr); }

void CMainFrame::OnStopOperation() {
  // The stop is posted, not sent, so the command returns at once and does not wait for the channel
  // to act on it. Without a window there is nothing to post to.
  if (CMMLChannelSession* channel = dynamic_cast<CMMLChannelSession*>(m_session))
    if (channel->m_hWnd) channel->PostMessage(WM_XD_STOP);
}

void CMainFrame::OnUpdateStopOperation(CCmdUI* ui) { ui->Enable(m_session->GetChannel() && m_session->IsBusy()); }

void CMainFrame::OnHelpIndex() {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(kHelpIndex, HELP_CONTEXT);
}

void CMainFrame::OnGeneralPreferences() { m_preferences.DoModal(); }

BOOL CMainFrame::CheckModelFiles() {
  char program[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, program, sizeof program);
  return CheckModelFiles(ProgramFolderOf(program));
}

// Turns the list of missing models, each ended by a line feed, into one line per model with a
// leading dot: "a\nb\n" becomes ".a\n.b". Text after the last line feed is not taken. An empty
// return means that nothing is missing, and CheckModelFiles relies on that.
CString CMainFrame::ModelFilesMessage(const char* folder) {
  CString missing = MissingPrintoutModels(folder), list;
  for (int start = 0, end; (end = missing.Find('\n', start)) >= 0; start = end + 1)
    list += (list.IsEmpty() ? "." : "\n.") + missing.Mid(start, end - start);
  if (list.IsEmpty()) return list;
  return FormatVarText("The following PPM-files are missing:\n<VAR_0> \n Please verify that these files are placed in "
                       "the same directory as the application, and that the working folder for the program is set to "
                       "the program folder",
                       "s", (const char*)list);
}

BOOL CMainFrame::CheckModelFiles(const char* folder) {
  CString message = ModelFilesMessage(folder);
  if (message.IsEmpty()) return TRUE;
  CDetailsDlg("Xferdesk", message, kModelsHelp, nullptr, this).DoModal();
  return FALSE;
}
