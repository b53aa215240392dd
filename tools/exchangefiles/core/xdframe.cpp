// The file tool's main frame at its start.
#include "xdframe.h"

#include "xdapp.h"
#include "xdcreatedlg.h"
#include "xddoc.h"
#include "xderrordlg.h"
#include "xdmodels.h"
#include "xdres.h"
#include "xdselect.h"
#include "xdtext.h"

// Builds the file tool's main window and ties the channel's state to the document. OnCreate sets
// up the bars, the console, the session and the recent list in turn, and a failure in a checked
// step stops the creation. BindCommands gives the document's objects their command layer only
// while a channel is open, so it has to run after each change of the channel. A lost channel ends
// in ConnectionLost; an ordinary close goes through OnClose, which can refuse, and then
// PostNcDestroy, which takes the session and the commands away.
BOOL CMainFrame::s_showSplash = TRUE;
const char CMainFrame::kNoChannelTitle[] = "Xferdesk - No Channel";
const char CMainFrame::kConnectionLost[] = "Connection to exchange lost.";
const char CMainFrame::kInterrupted[] = "CONNECTION INTERRUPTED";

namespace {

// The position here is the pane number OnCreate uses below: 0 is the pane without an id, 1 the
// selection, 2 the refresh state and 3 the activity.
const UINT kIndicators[] = {0, ID_INDICATOR_SELECTED, ID_INDICATOR_REFRESH, ID_INDICATOR_ACTIVITY};
// Open, Close, Up one level, Copy, Paste, MML console, the four view modes
// and Help, in the order of the bitmap's pictures.
const UINT kToolButtons[] = {ID_CHANNEL_OPEN,       ID_CHANNEL_CLOSE,    0, ID_VIEW_UP_ONE_LEVEL, 0,
                             ID_EDIT_COPY_OBJECTS,  ID_EDIT_PASTE_OBJECTS, 0, ID_VIEW_MMLCONSOLE, 0,
                             ID_VIEW_LARGE_ICONS,   ID_VIEW_SMALL_ICONS, ID_VIEW_LIST, ID_VIEW_DETAILS, 0,
                             ID_HELP_INDEX};

}  // namespace

// The command layer refers to m_ownSession, which is declared before m_commands and so is built
// before it and destroyed after it. Keep that order in the class.
CMainFrame::CMainFrame() : m_session(&m_ownSession), m_commands(new CMMLCommands(m_ownSession)) {}

// A null session falls back to the frame's own. For a session that is no channel session
// m_commands stays null, and BindCommands then hands out null even with a channel open.
CMainFrame::CMainFrame(CMMLSession* session) : m_session(session ? session : &m_ownSession) {
  if (CMMLChannelSession* channels = dynamic_cast<CMMLChannelSession*>(m_session))
    m_commands.reset(new CMMLCommands(*channels));
}

// The range entries send every id between their two ends to one handler, so the send-to, recent
// and view mode ids must each stay a block without foreign ids inside.
BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_WM_CLOSE()
  ON_COMMAND(ID_VIEW_MMLCONSOLE, OnViewConsole)
  ON_UPDATE_COMMAND_UI(ID_VIEW_MMLCONSOLE, OnUpdateViewConsole)
  ON_COMMAND(ID_NEW_FILE, OnNewFile)
  ON_COMMAND(ID_NEW_EXTERNAL_FILE, OnNewExternalFile)
  ON_COMMAND(ID_MEDIA_FORMAT, OnFormatMedia)
  ON_COMMAND(ID_FPU_DEFINE, OnFpuDefine)
  ON_COMMAND(ID_MANUAL_TRANSFER, OnManualTransfer)
  ON_COMMAND(ID_VIEW_COMMANDWND, OnToggleCommandWnd)
  ON_COMMAND(ID_CHANGE_ADD_FIELDS, OnAddFields)
  ON_COMMAND(ID_CHANGE_FIELD, OnChangeField)
  ON_COMMAND(ID_CHANGE_SIZE, OnChangeSize)
  ON_UPDATE_COMMAND_UI(ID_NEW_FILE, OnUpdateNewFile)
  ON_COMMAND(ID_FILE_PROPERTIES, OnProperties)
  ON_UPDATE_COMMAND_UI(ID_FILE_PROPERTIES, OnUpdateProperties)
  ON_COMMAND(ID_EDIT_SEARCH, OnSearch)
  ON_COMMAND(ID_COMM_CONNECT, OnConnect)
  ON_COMMAND(ID_COMM_RELEASE, OnRelease)
  ON_UPDATE_COMMAND_UI(ID_COMM_CONNECT, OnUpdateForChannel)
  ON_UPDATE_COMMAND_UI(ID_COMM_RELEASE, OnUpdateForChannel)
  ON_UPDATE_COMMAND_UI(ID_PREFS_CHANNEL, OnUpdateForChannel)
  ON_UPDATE_COMMAND_UI(ID_COMM_SEND_END, OnUpdateForChannel)
  ON_COMMAND(ID_STOP_OPERATION, OnStopOperation)
  ON_UPDATE_COMMAND_UI(ID_STOP_OPERATION, OnUpdateStopOperation)
  ON_COMMAND(ID_HELP_INDEX, OnHelpIndex)
  ON_COMMAND(ID_PREFS_GENERAL, OnGeneralPreferences)
  ON_COMMAND(ID_MEDIA_MOUNT, OnMountMedia)
  ON_COMMAND(ID_MEDIA_DISMOUNT, OnDismountMedia)
  ON_UPDATE_COMMAND_UI(ID_MEDIA_FORMAT, OnUpdateFormatMedia)
  ON_UPDATE_COMMAND_UI(ID_MEDIA_MOUNT, OnUpdateMountMedia)
  ON_UPDATE_COMMAND_UI(ID_MEDIA_DISMOUNT, OnUpdateDismountMedia)
  ON_UPDATE_COMMAND_UI(ID_NEW_EXTERNAL_FILE, OnUpdateNewExternalFile)
  ON_COMMAND_EX_RANGE(ID_SENDTO_FIRST, ID_SENDTO_LAST, OnSendTo)
  ON_UPDATE_COMMAND_UI_RANGE(ID_SENDTO_FIRST, ID_SENDTO_LAST, OnUpdateSendTo)
  ON_COMMAND(ID_SENDTO_ANY, OnSendToAnyFolder)
  ON_UPDATE_COMMAND_UI(ID_SENDTO_ANY, OnUpdateSendToAnyFolder)
  ON_COMMAND(ID_SENDTO_EDIT, OnEditSendTo)
  ON_COMMAND(ID_FILE_RENAME, OnRename)
  ON_COMMAND(ID_PROTECTION_INSERT, OnProtectionInsert)
  ON_COMMAND(ID_PROTECTION_REMOVE, OnProtectionRemove)
  ON_COMMAND(ID_FPU_REMOVE, OnFpuRemove)
  ON_COMMAND(ID_FPU_REMOVE_ALL, OnFpuRemoveAll)
  ON_UPDATE_COMMAND_UI(ID_FILE_RENAME, OnUpdateRename)
  ON_UPDATE_COMMAND_UI(ID_PROTECTION_INSERT, OnUpdateProtection)
  ON_UPDATE_COMMAND_UI(ID_PROTECTION_REMOVE, OnUpdateProtection)
  ON_UPDATE_COMMAND_UI(ID_CHANGE_ADD_FIELDS, OnUpdateFields)
  ON_UPDATE_COMMAND_UI(ID_CHANGE_FIELD, OnUpdateFields)
  ON_UPDATE_COMMAND_UI(ID_CHANGE_SIZE, OnUpdateSize)
  ON_UPDATE_COMMAND_UI(ID_FPU_DEFINE, OnUpdateFpuDefine)
  ON_UPDATE_COMMAND_UI(ID_FPU_REMOVE_ALL, OnUpdateFpuDefine)
  ON_UPDATE_COMMAND_UI(ID_FPU_REMOVE, OnUpdateFpuRemove)
  ON_COMMAND(ID_REFRESH, OnRefresh)
  ON_COMMAND(ID_REFRESH_RECURSIVE, OnRecursiveRefresh)
  ON_COMMAND(ID_NEW_SUBFILE, OnNewSubfile)
  ON_COMMAND(ID_DELETE, OnDelete)
  ON_COMMAND(ID_COMM_SEND_END, OnSendEnd)
  ON_UPDATE_COMMAND_UI(ID_REFRESH, OnUpdateRefresh)
  ON_UPDATE_COMMAND_UI(ID_REFRESH_RECURSIVE, OnUpdateRecursiveRefresh)
  ON_UPDATE_COMMAND_UI(ID_NEW_SUBFILE, OnUpdateNewSubfile)
  ON_UPDATE_COMMAND_UI(ID_DELETE, OnUpdateDelete)
  ON_MESSAGE(WM_XD_LINE, OnLine)
  ON_MESSAGE(WM_XD_INTERRUPTED, OnInterrupted)
  ON_MESSAGE(WM_XD_REMOTE_CLOSED, OnRemoteClosed)
  ON_COMMAND(ID_EDIT_COPY_OBJECTS, OnCopy)
  ON_COMMAND(ID_EDIT_PASTE_OBJECTS, OnPaste)
  ON_UPDATE_COMMAND_UI(ID_EDIT_COPY_OBJECTS, OnUpdateCopy)
  ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE_OBJECTS, OnUpdatePaste)
  // The channel's lifecycle, the recent channels, the views and the panes.
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdate)
  ON_COMMAND(ID_CHANNEL_OPEN, OnOpenChannel)
  ON_UPDATE_COMMAND_UI(ID_CHANNEL_OPEN, OnUpdateOpenChannel)
  ON_COMMAND(ID_CHANNEL_CLOSE, OnCloseChannel)
  ON_UPDATE_COMMAND_UI(ID_CHANNEL_CLOSE, OnUpdateCloseChannel)
  ON_COMMAND(ID_PREFS_CHANNEL, OnChannelProperties)
  ON_COMMAND_EX_RANGE(ID_RECENT_FIRST, ID_RECENT_LAST, OnOpenRecentEntry)
  ON_UPDATE_COMMAND_UI(ID_RECENT_FIRST, OnUpdateRecent)
  ON_COMMAND_EX_RANGE(ID_VIEW_LARGE_ICONS, ID_VIEW_DETAILS, OnViewMode)
  ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_LARGE_ICONS, ID_VIEW_DETAILS, OnUpdateViewMode)
  ON_COMMAND(ID_VIEW_UP_ONE_LEVEL, OnUpOneLevel)
  ON_UPDATE_COMMAND_UI(ID_VIEW_UP_ONE_LEVEL, OnUpdateUpOneLevel)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_SELECTED, OnUpdateSelectedPane)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_REFRESH, OnUpdateRefreshPane)
END_MESSAGE_MAP()

int CMainFrame::OnCreate(LPCREATESTRUCT create) {
  // Read once as the window is created, so a start without the splash has to clear the flag before
  // then.
  if (s_showSplash) {
    // The splash owns itself from here on.
    CAboutDlg* splash = new CAboutDlg;
    // Only a splash that failed and has no window is deleted here; one that still has a window is
    // left to free itself.
    if (!splash->ShowSplash(kSplashMs) && !splash->m_hWnd) delete splash;
  }
  if (CFrameWnd::OnCreate(create) == -1) return -1;
  // The template's whole document string is no caption.
  SetWindowText(kNoChannelTitle);
  // The buttons come after the bar and its bitmap, and the order of kToolButtons decides which
  // picture each gets. Any failure returns -1, which makes the window's creation fail.
  if (!m_toolBar.CreateEx(this, WS_CHILD | WS_VISIBLE | CCS_TOP | TBSTYLE_TOOLTIPS) ||
      !m_toolBar.LoadToolBar(IDR_MAINFRAME) ||
      !m_toolBar.SetButtons(kToolButtons, (int)(sizeof kToolButtons / sizeof kToolButtons[0])))
    return -1;
  SetTopBar(&m_toolBar);
  if (!CreateStatusBar(kIndicators, (int)(sizeof kIndicators / sizeof kIndicators[0]))) return -1;
  // The panes show what is set (nothing refreshed, nothing running yet),
  // not their ids' strings.
  m_statusBar.SetPaneInfo(1, ID_INDICATOR_SELECTED, SBPS_NORMAL, 120);
  m_statusBar.SetPaneInfo(2, ID_INDICATOR_REFRESH, SBPS_NORMAL, 64);
  m_statusBar.SetPaneInfo(3, ID_INDICATOR_ACTIVITY, SBPS_NORMAL, 24);
  m_statusBar.SetPaneText(1, "0 objects selected");
  m_statusBar.SetPaneText(2, "");
  m_statusBar.SetPaneText(3, "");
  if (!m_console.CreateConsole(this)) return -1;
  // The folder is set before the session is created below. It goes to the frame's own session
  // only; a session passed to the constructor is left as its owner set it up.
  if (CXferdeskApp* app = dynamic_cast<CXferdeskApp*>(AfxGetApp())) m_ownSession.SetModelFolder(app->m_programFolder);
  if (!m_session->Create(this)) return -1;
  m_recent.ReadList();
  // Laid out again now that the tool bar and status bar exist and take their share of the client
  // area.
  RecalcLayout();
  return 0;
}

void CMainFrame::PostNcDestroy() {
  // Only the frame's own session is destroyed; one passed in belongs to its caller. The base call
  // stays last, after all use of the members.
  if (m_console.m_hWnd) m_console.DestroyWindow();
  m_ownSession.Destroy();
  // The document outlives the frame: its objects must not keep the
  // frame's command layer.
  if (CXferdeskDoc* document = Document()) document->GetRoot()->SetCommands(nullptr);
  CFrameWnd::PostNcDestroy();
}

void CMainFrame::BindCommands() {
  CXferdeskDoc* document = Document();
  if (!document) return;
  // With a channel open the objects get the frame's command layer, otherwise null. The channel is
  // asked for at the moment of the call, so call this after opening or closing, not before.
  document->GetRoot()->SetCommands(m_session->GetChannel() ? m_commands.get() : nullptr);
}

// The question comes before the channel is closed, so answering No leaves both the channel and the
// window as they were.
void CMainFrame::OnClose() {
  CXferdeskDoc* document = Document();
  // The document is never saved: a changed one only asks before it goes.
  if (document && document->IsModified() &&
      AfxMessageBox("The changes of this session will be lost. Close Xferdesk?", MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // A channel that does not close keeps the frame.
  if (!CloseChannel()) return;
  DestroyWindow();
}

void CMainFrame::OnViewConsole() {
  if (!m_console.m_hWnd) return;
  m_console.ShowWindow(m_console.IsWindowVisible() ? SW_HIDE : SW_SHOW);
}

// A console without a window shows as unchecked, in line with OnViewConsole, which does nothing
// then.
void CMainFrame::OnUpdateViewConsole(CCmdUI* ui) { ui->SetCheck(m_console.m_hWnd && m_console.IsWindowVisible()); }

void CMainFrame::OnUpdateNewFile(CCmdUI* ui) { EnableForOne(ui, kCapNewFile); }

// The error of an operation: what failed, then the exchange's reason.
void CMainFrame::ReportError(const char* summary, const char* reason) {
  CErrorDlg(summary, reason, this).DoModal();
}

BOOL CMainFrame::OpenChannelFile(const char* path) {
  // A null path is treated like a missing file, so both end in the same message, with an empty
  // name for null.
  DWORD attributes = path ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
  NCHANNEL channel = nullptr;
  // The session is asked only for an existing file that is no directory; for a folder path the
  // channel stays null and the message follows.
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    channel = m_session->SelectChannelFile(path);
  if (!channel) {
    AfxMessageBox(FormatVarText("The file '<VAR_0>' could not be opened.\n", "s", path ? path : ""),
                  MB_ICONEXCLAMATION);
    return FALSE;
  }
  // The result is that of OpenChannel, so it can be TRUE for another channel the user picked after
  // this one failed.
  return OpenChannel(channel);
}

LRESULT CMainFrame::OnInterrupted(WPARAM, LPARAM) {
  ConnectionLost(kInterrupted,
                 "The exchange is restarting/reloading, or there is an internal disturbance in the exchange. Please "
                 "close current channel to avoid unexpected behaviour, or wait until the exchange is "
                 "restarted/reloaded.");
  return 0;
}

LRESULT CMainFrame::OnRemoteClosed(WPARAM, LPARAM) {
  ConnectionLost(kConnectionLost,
                 "For some reason the connection to the exchange has been lost. Please close the current channel.");
  return 0;
}

// The channel is of no more use: it is closed and the title says so.
void CMainFrame::ConnectionLost(const char* description, const char* error) {
  // The second report of one loss finds the channel closed.
  if (!m_session->GetChannel()) return;
  // The order matters: BindCommands hands out null only once the session has no channel. The
  // dialog comes last because its modal loop goes on dispatching messages, and a second report
  // arriving meanwhile must find the channel closed and return at the check above.
  m_session->CloseChannel();
  BindCommands();
  SetWindowText(kNoChannelTitle);
  CErrorDlg(error, description, this).DoModal();
}
