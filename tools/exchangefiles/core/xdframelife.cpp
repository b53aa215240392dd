// The main frame's channel lifecycle: its panes and tool bar, the open and
// close of the one channel, the model made for each opened channel, the
// recent channels, the list's view modes and the status panes.
#include "xddoc.h"
#include "xderrordlg.h"
#include "xdframe.h"
#include "xdhint.h"
#include "xdlistview.h"
#include "xdselect.h"
#include "xdtext.h"
#include "xdtreeview.h"

const char CMainFrame::kRefreshErrors[] = "During the refresh, the following errors occurred:";

namespace {

// Restore() in OnCreateClient and Save() in DestroyWindow must use the same section and prefix, or
// the saved placement is not found again.
const char kPlacementSection[] = "Preferences";
const char kPlacementPrefix[] = "MainWnd";
// What the automatic refresh reads at an open: the node, its SPGs and
// their drives.
const int kOpenRefreshDepth = 3;

}  // namespace

// Builds one row with two columns, the tree on the left and the list on the right. A FALSE from
// here makes the creation of the frame fail.
BOOL CMainFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* context) {
  CWindowPlacement(kPlacementSection, kPlacementPrefix, this).Restore();
  if (!m_splitter.CreateStatic(this, 1, 2)) return FALSE;
  RECT client;
  GetClientRect(&client);
  SIZE half = {client.right / 2, client.bottom};
  // The context may name no view class, or one that is not a CXDTreeView. In both cases the frame
  // makes its own tree; deleting a null pointer does nothing.
  CView* made = context && context->m_pNewViewClass ? context->m_pNewViewClass() : nullptr;
  CXDTreeView* tree = dynamic_cast<CXDTreeView*>(made);
  if (!tree) {
    delete made;
    tree = new CXDTreeView;
  }
  CXDListView* list = new CXDListView;
  // The panes are the frame's: made here, deleted with it.
  m_treePane.reset(tree);
  m_listPane.reset(list);
  // Both panes already belong to the frame at this point, so a failed CreateView leaks neither of
  // them.
  if (!m_splitter.CreateView(0, 0, tree, half) || !m_splitter.CreateView(0, 1, list, half)) return FALSE;
  // Views must be attached to the document to be reached when it updates its views.
  if (context && context->m_pCurrentDoc) {
    context->m_pCurrentDoc->AddView(tree);
    context->m_pCurrentDoc->AddView(list);
  }
  SetPanes(tree, list);
  SetActiveView(tree);
  return TRUE;
}

void CMainFrame::RecalcLayout() {
  CFrameWnd::RecalcLayout();
  // The base class can lay out the frame before the splitter has a window; there is nothing to
  // divide yet.
  if (!m_splitter.m_hWnd) return;
  // The tree keeps half of the width until the user moves the bar.
  int current = 0, minimum = 0;
  m_splitter.GetColumnInfo(0, current, minimum);
  RECT client;
  m_splitter.GetClientRect(&client);
  // Only a width that cannot be right is replaced. With a client 800 wide, a column of 0 or 800
  // becomes 400, while one of 300 set by the user stays.
  if (current <= 0 || current >= client.right) m_splitter.SetColumnInfo(0, client.right / 2, 0);
  m_splitter.RecalcLayout();
}

// The placement has to be saved while the window still exists, so the base call comes last. A
// second call finds no window and returns FALSE.
BOOL CMainFrame::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  CWindowPlacement(kPlacementSection, kPlacementPrefix, this).Save();
  m_recent.WriteList();
  if (m_commandWnd && m_commandWnd->m_hWnd) m_commandWnd->DestroyWindow();
  return CFrameWnd::DestroyWindow();
}

LRESULT CMainFrame::OnIdleUpdate(WPARAM wParam, LPARAM lParam) {
  CFrameWnd::OnIdleUpdateCmdUI(wParam, lParam);
  return 0;
}

// ------------------------------------------------------------ open and close

void CMainFrame::OnOpenChannel() {
  NCHANNEL channel = m_session->SelectChannel();
  if (channel) OpenChannel(channel);
}

// The frame holds one channel at a time: opening needs none open, closing needs one, and both wait
// until the session is idle.
void CMainFrame::OnUpdateOpenChannel(CCmdUI* ui) { ui->Enable(!m_session->GetChannel() && !m_session->IsBusy()); }

void CMainFrame::OnUpdateCloseChannel(CCmdUI* ui) { ui->Enable(m_session->GetChannel() && !m_session->IsBusy()); }

// Tries again by calling itself: each "Select New" picks another channel, until one opens, the
// dialog is answered otherwise or nothing is picked. TRUE means that the channel is open, even if
// the refresh in AfterOpen had errors.
BOOL CMainFrame::OpenChannel(NCHANNEL channel) {
  COpResult opened = m_session->OpenChannel(channel);
  if (opened.Succeeded()) {
    ReadSpgCount();
    AfterOpen();
    return TRUE;
  }
  const char* summary =
      opened == kOpBadChannelType ? "Error when opening the channel." : "The channel could not be opened.";
  if (CErrorDlg(summary, opened.CStr(), "Select New", this).DoModal() != CErrorDlg::kSecondResult) return FALSE;
  NCHANNEL another = m_session->SelectChannel();
  return another ? OpenChannel(another) : FALSE;
}

void CMainFrame::ReadSpgCount() { m_spgCount = m_session->GetSpgCount(); }

// Shows the new model first and reads from the exchange second, so the tree is there while the
// refresh runs. The second resync then shows what the refresh has read.
void CMainFrame::AfterOpen() {
  SetWindowText("Xferdesk - " + m_session->GetChannelName());
  BindCommands();
  CXferdeskDoc* document = Document();
  CExchangeObject* root = document ? document->GetRoot() : nullptr;
  if (root) RebuildTree(*root);
  m_recent.Add(m_session->GetChannelFileName());
  // Written at once and not only in DestroyWindow, so the entry is kept even if the program ends
  // another way.
  m_recent.WriteList();
  SendUpdateHint(document, nullptr, root, HINT_RESYNC);
  if (!root || !g_xdSettings.autoUpdate) return;
  // RefreshRecursive neither begins nor ends an operation, so the whole walk is bracketed here as
  // a single one.
  if (!BeginOperation()) return;
  CString errors;
  bool anyError = false;
  // Depth 3 reads the root, its children and their children; the next level down arrives with
  // depth 0 and returns at once.
  COpResult last = RefreshRecursive(root, errors, anyError, kOpenRefreshDepth);
  CloseProgress();
  EndOperation();
  SendUpdateHint(document, nullptr, root, HINT_RESYNC);
  ReportRefreshErrors(last, anyError, errors);
}

void CMainFrame::ReportRefreshErrors(const COpResult& last, bool anyError, const CString& errors) {
  // After a cancel nothing is shown, even if errors were collected before it.
  if (anyError && !last.Cancelled()) ReportError(kRefreshErrors, errors);
}

// With no channel open there is nothing to do, which counts as success. If the session refuses to
// close, the title and the tree stay as they are.
BOOL CMainFrame::CloseChannel() {
  if (!m_session->GetChannel()) return TRUE;
  if (!m_session->CloseChannel().Succeeded()) return FALSE;
  BindCommands();
  SetWindowText(kNoChannelTitle);
  CXferdeskDoc* document = Document();
  if (document && document->GetRoot()) {
    // Only the children go; the root stays, so the hint can still name it.
    document->GetRoot()->RemoveAllChildren();
    SendUpdateHint(document, nullptr, document->GetRoot(), HINT_RESYNC_SHOW);
  }
  return TRUE;
}

void CMainFrame::OnChannelProperties() {
  if (!m_session->ShowChannelProperties().Succeeded()) return;
  CString question = FormatVarText(
      "The properties for the channel '<VAR_0>' have been changed.\nIn order to incorperate these setting the "
      "channel must be reopened.\nDo you want to reopen the channel?",
      "s", (const char*)m_session->GetChannelName());
  if (::MessageBoxA(m_hWnd, question, "Xferdesk", MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
  // Taken before the close, because the file name is needed to select the same channel again
  // afterwards.
  CString file = m_session->GetChannelFileName();
  if (!CloseChannel()) {
    ::MessageBoxA(m_hWnd, "Unable to open channel", "Xferdesk", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // If the file gives no channel, the frame simply stays without one.
  if (NCHANNEL channel = m_session->SelectChannelFile(file)) OpenChannel(channel);
}

// ------------------------------------------------------------ recent channels

void CMainFrame::OpenRecent(int index) {
  if (index < 0 || index >= m_recent.GetSize()) return;
  // A copy: the open puts the file first in the list.
  const CString file = m_recent[index];
  DWORD attributes = GetFileAttributesA(file);
  // A folder of that name is refused like a missing file, before the session is asked.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    AfxMessageBox(FormatVarText("The file '<VAR_0>' could not be found.", "s", (const char*)file), MB_ICONEXCLAMATION);
    return;
  }
  NCHANNEL channel = m_session->SelectChannelFile(file);
  if (!channel) {
    AfxMessageBox(FormatVarText("The file '<VAR_0>' could not be opened.\n", "s", (const char*)file),
                  MB_ICONEXCLAMATION);
    return;
  }
  OpenChannel(channel);
}

void CMainFrame::OnUpdateRecent(CCmdUI* ui) {
  // The menu's entries are updated first; the loop then sets the state of each by its command id,
  // counted up from ID_RECENT_FIRST.
  m_recent.UpdateMenu(ui);
  // Entries open only while no channel is open and nothing runs.
  if (m_recent.GetSize() && ui->m_hMenu)
    for (int i = 0; i < m_recent.GetSize(); ++i)
      EnableMenuItem(ui->m_hMenu, ID_RECENT_FIRST + i,
                     MF_BYCOMMAND | (CommandsIdle() ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
}

// ------------------------------------------------------------ views and panes

void CMainFrame::OnViewMode(UINT id) {
  // The mode is the distance from the first command id, 0 for ID_VIEW_LARGE_ICONS, 1 for the next.
  // The ids must therefore stay consecutive and in the order of the list's modes.
  if (m_listView) m_listView->SetViewMode((int)(id - ID_VIEW_LARGE_ICONS));
}

void CMainFrame::OnUpdateViewMode(CCmdUI* ui) {
  ui->Enable(m_listView != nullptr);
  ui->SetRadio(m_listView && m_listView->GetViewMode() == (int)(ui->m_nID - ID_VIEW_LARGE_ICONS));
}

void CMainFrame::OnUpOneLevel() {
  if (CXDTreeView* tree = GetTreeView()) tree->SelectParent();
}

void CMainFrame::OnUpdateUpOneLevel(CCmdUI* ui) {
  CXDTreeView* tree = GetTreeView();
  ui->Enable(tree && tree->SelectedHasParent());
}

void CMainFrame::OnUpdateSelectedPane(CCmdUI* ui) {
  std::vector<CFsObject*> targets;
  CString text;
  text.Format("%d objects selected", GetSelection(targets));
  ui->SetText(text);
}

void CMainFrame::OnUpdateRefreshPane(CCmdUI* ui) {
  CFsObject* target = GetSingleSelection();
  CString text;
  // Without a single object that can be refreshed, the text stays empty and the pane is cleared.
  if (target && (KindCapabilities(target->GetType()) & kCapRefresh)) {
    int age = target->GetAge();
    // A negative age marks an object that has not been refreshed yet.
    if (age < 0) {
      text = "Never";
    } else {
      // The age is in seconds, and whole days are dropped to fit the pane: 90061 seconds leave
      // 3661, shown as 01:01:01.
      age %= 24 * 3600;
      text.Format("%02d:%02d:%02d", age / 3600, age / 60 % 60, age % 60);
    }
  }
  ui->SetText(text);
}

// The exchange answered: the mark on the last pane changes case.
LRESULT CMainFrame::OnLine(WPARAM, LPARAM) {
  // The flag is turned before it is read, so each message changes the letter and shows that the
  // line is alive.
  m_activityMark = !m_activityMark;
  m_statusBar.SetPaneText(3, m_activityMark ? "x" : "X");
  return 0;
}
