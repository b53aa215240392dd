// The application object and the main frame of the load-measurement program.
#include "lmframe.h"

#include "lmclockres.h"
#include "lmdoc.h"
#include "lmtext.h"


// Runs the program from start to exit: the application object makes the document templates, the
// main frame, the exchange link and the objects that use it, and the frame turns menu and tool bar
// commands into calls on them. A channel must be open before a session can be initialised, and the
// load commands need both. Three flags steer this: m_opening during the open sequence, m_busy
// during an operation and m_sessionInitialised after it. A close or certain commands that arrive
// during the opening are kept and posted when it ends. The link needs the frame's window, so it is
// made after the frame.
CRavixtApp* CRavixtApp::s_instance = nullptr;

// The names are relative to the working directory, and each must begin with a dot and a backslash,
// because MissingPpmFiles cuts off the dot to put a folder in front.
const char* const kPpmFiles[17] = {
    ".\\tridp.ppm",  ".\\fileTable.ppm", ".\\ilrgp.ppm",  ".\\iltti.ppm",         ".\\trtsi.ppm",  ".\\plsmp.ppm",
    ".\\ilttp.ppm",  ".\\ioafp.ppm",     ".\\trtsp.ppm",  ".\\fmsfiledata.ppm",   ".\\infip.ppm",  ".\\ioifp.ppm",
    ".\\infdp.ppm",  ".\\invopB.ppm",    ".\\infup.ppm",  ".\\infup2.ppm",        ".\\infup3.ppm"};

namespace {

// The profile section of the window states. The constructor and destructor of the frame use the
// same entry names under it, so a name changed in one must be changed in the other.
const char kAppearance[] = "Appearance";
// A zero makes a separator between groups; CreateBars takes the count from the array's size.
const UINT kToolButtons[] = {ID_FILE_OPEN_CHANNEL, ID_FILE_CLOSE_CHANNEL, 0, ID_FILE_OPEN_LOG, ID_FILE_PRINT, 0,
                             ID_SP_LOAD, ID_CP_LOAD, ID_FILE_ANALYSIS, 0, ID_TOOL_MEASUREMENT_LIST, ID_TOOL_CONSOLE,
                             0, ID_HELP_CONTENTS};
const UINT kSplashMs = 2500;
// Pictures of 19 by 16 pixels, with the tool bar's usual 7 pixels of frame
// around each.
const SIZE kToolImageSize = {19, 16};
// Gives buttons of 26 by 23 pixels.
const SIZE kToolButtonSize = {19 + 7, 16 + 7};

}  // namespace

// Returns the names that could not be opened, one to a line, or an empty string when all could.
// Opening for reading also reports a file that exists but cannot be read.
CString MissingPpmFiles(const char* folder) {
  CString missing;
  for (const char* file : kPpmFiles) {
    // Skipping the dot turns ".\tridp.ppm" into "\tridp.ppm", so the folder is given without a
    // closing backslash: "." gives ".\tridp.ppm" again.
    CString path = CString(folder) + (file + 1);
    HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
      missing += CString(file) + "\n";
    else
      CloseHandle(handle);
  }
  return missing;
}

// The measurement list and the console each have two command ids that share one handler and one
// update handler, so both entries act alike and show the same check mark. The update handlers only
// set how an entry looks; many handlers test the state again, because a command can also arrive as
// a posted message.
BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_CLOSE()
ON_COMMAND(ID_FILE_OPEN_CHANNEL, OnOpenChannel)
ON_UPDATE_COMMAND_UI(ID_FILE_OPEN_CHANNEL, OnUpdateNoChannel)
ON_COMMAND(ID_FILE_CLOSE_CHANNEL, OnCloseChannel)
ON_UPDATE_COMMAND_UI(ID_FILE_CLOSE_CHANNEL, OnUpdateChannel)
ON_COMMAND(ID_FILE_STOP, OnStopOperation)
ON_UPDATE_COMMAND_UI(ID_FILE_STOP, OnUpdateStop)
ON_COMMAND(ID_VIEW_TOOLBAR_SHOWN, OnToolBarShown)
ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR_SHOWN, OnUpdateToolBarShown)
ON_COMMAND(ID_VIEW_STATUSBAR_SHOWN, OnStatusBarShown)
ON_UPDATE_COMMAND_UI(ID_VIEW_STATUSBAR_SHOWN, OnUpdateStatusBarShown)
ON_COMMAND(ID_INIT_SESSION, OnInitSession)
ON_UPDATE_COMMAND_UI(ID_INIT_SESSION, OnUpdateInitSession)
ON_COMMAND(ID_SP_LOAD, OnSpLoad)
ON_UPDATE_COMMAND_UI(ID_SP_LOAD, OnUpdateSessionIdle)
ON_COMMAND(ID_CP_LOAD, OnCpLoad)
ON_UPDATE_COMMAND_UI(ID_CP_LOAD, OnUpdateSessionIdle)
ON_COMMAND(ID_FILE_ANALYSIS, OnFileAnalysis)
ON_UPDATE_COMMAND_UI(ID_FILE_ANALYSIS, OnUpdateChannelIdle)
ON_COMMAND(ID_PREFERENCES, OnPreferences)
ON_COMMAND(ID_CHANNEL_PREFERENCES, OnChannelPreferences)
ON_UPDATE_COMMAND_UI(ID_CHANNEL_PREFERENCES, OnUpdateChannel)
ON_COMMAND(ID_WINDOW_ALARM_LOG, OnAlarmLog)
ON_COMMAND(ID_EXIT_SUB_MODE, OnExitSubMode)
ON_UPDATE_COMMAND_UI(ID_EXIT_SUB_MODE, OnUpdateChannelIdle)
ON_COMMAND(ID_WINDOW_COMMAND_SHELL, OnCommandShell)
ON_COMMAND(ID_WINDOW_REGISTRY_ENTRIES, OnRegistryEntries)
ON_COMMAND(ID_WINDOW_MEASUREMENT_LIST, OnMeasurementList)
ON_COMMAND(ID_TOOL_MEASUREMENT_LIST, OnMeasurementList)
ON_UPDATE_COMMAND_UI(ID_WINDOW_MEASUREMENT_LIST, OnUpdateMeasurementList)
ON_UPDATE_COMMAND_UI(ID_TOOL_MEASUREMENT_LIST, OnUpdateMeasurementList)
ON_COMMAND(ID_WINDOW_CONSOLE, OnMmlConsole)
ON_COMMAND(ID_TOOL_CONSOLE, OnMmlConsole)
ON_UPDATE_COMMAND_UI(ID_WINDOW_CONSOLE, OnUpdateMmlConsole)
ON_UPDATE_COMMAND_UI(ID_TOOL_CONSOLE, OnUpdateMmlConsole)
ON_COMMAND(ID_HELP_CONTENTS, OnHelpContents)
ON_COMMAND(ID_CLOCK_SYNCH, OnClockSynch)
ON_UPDATE_COMMAND_UI(ID_CLOCK_SYNCH, OnUpdateChannelIdle)
ON_COMMAND(ID_FILE_OPEN_LOG, OnOpenLogFromDisk)
ON_COMMAND(ID_FILE_OPEN_LOG_RAVIX, OnOpenLogFromRavix)
ON_UPDATE_COMMAND_UI(ID_FILE_OPEN_LOG_RAVIX, OnUpdateChannel)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdate)
END_MESSAGE_MAP()

int& CMainFrame::BusyFlag() { return m_app.m_busy; }
// The opening has its own flag beside m_busy, so both must be down before another command may use
// the exchange.
BOOL CMainFrame::Idle() const { return !m_app.m_busy && !m_opening; }

// Without stored values the two bars are shown and the other windows hidden. Any stored nonzero
// number becomes 1. The console gets the address of its flag, so that closing the console also
// unchecks its menu entry.
CMainFrame::CMainFrame(CRavixtApp& app) : m_app(app) {
  m_statusBarShown = app.GetProfileInt(kAppearance, "StatusBar", 1) ? 1 : 0;
  m_toolBarShown = app.GetProfileInt(kAppearance, "ToolBar", 1) ? 1 : 0;
  m_commandShellFlag = app.GetProfileInt(kAppearance, "MMLCommandDlg", 0) ? 1 : 0;
  m_listShown = app.GetProfileInt(kAppearance, "Measlist", 0) ? 1 : 0;
  m_consoleShown = app.GetProfileInt(kAppearance, "MMLConsole", 0) ? 1 : 0;
  m_console.SetShownFlag(&m_consoleShown);
}

CMainFrame::~CMainFrame() {
  m_app.WriteProfileInt(kAppearance, "StatusBar", m_statusBarShown);
  m_app.WriteProfileInt(kAppearance, "ToolBar", m_toolBarShown);
  m_app.WriteProfileInt(kAppearance, "MMLCommandDlg", m_commandShellFlag);
  m_app.WriteProfileInt(kAppearance, "Measlist", m_listShown);
  m_app.WriteProfileInt(kAppearance, "MMLConsole", m_consoleShown);
}

BOOL CMainFrame::LoadMainFrame() { return LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE); }

// The frame does not own the link. The application passes null before it deletes the link, which
// also takes the pointer from the console.
void CMainFrame::SetLink(CExchangeLink* link) {
  m_link = link;
  m_console.SetLink(link);
}

BOOL CMainFrame::CreateBars() {
  // Tool tips follow the settings' tool-bar switch, read at the start.
  DWORD tips = m_settings.GetToolbarToolTips() ? TBSTYLE_TOOLTIPS : 0;
  // Each step needs the one before it, and the first failure ends the chain; OnCreate then returns
  // -1 and the frame is not created.
  if (!m_toolBar.CreateEx(this, WS_CHILD | WS_VISIBLE | CCS_TOP | tips) ||
      !m_toolBar.LoadToolBar(IDR_MAINTOOLBAR) || !m_toolBar.SetSizes(kToolButtonSize, kToolImageSize) ||
      !m_toolBar.SetButtons(kToolButtons, sizeof kToolButtons / sizeof kToolButtons[0]))
    return FALSE;
  SetTopBar(&m_toolBar);
  // Ids 0 to 3, set after the panes are made: string 2 is the caption.
  const UINT panes[] = {0, 0, 0, 0};
  if (!CreateStatusBar(panes, 4)) return FALSE;
  // Pane 1 takes the width the others leave, as it holds the channel's text.
  m_statusBar.SetPaneInfo(0, 0, SBPS_NORMAL, 250);
  m_statusBar.SetPaneInfo(1, 1, SBPS_STRETCH, 0);
  m_statusBar.SetPaneInfo(2, 2, SBPS_NORMAL, 75);
  m_statusBar.SetPaneInfo(3, 3, SBPS_NORMAL, 10);
  return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCT create) {
  // The splash first: it deletes itself when its time is up.
  (new CAboutDlg)->ShowSplash(kSplashMs);
  if (CMDIFrameWnd::OnCreate(create) == -1) return -1;
  if (!CreateBars()) return -1;
  // The stored states are applied before RecalcLayout, so the layout is worked out with the bars
  // as they will stay.
  m_statusBar.ShowWindow(m_statusBarShown ? SW_SHOWNA : SW_HIDE);
  m_toolBar.ShowWindow(m_toolBarShown ? SW_SHOWNA : SW_HIDE);
  RecalcLayout();
  SetChannelStatus("Ready", 0);
  // An empty text for pane 1 is replaced by SetChannelStatus, here with "No channel".
  SetChannelStatus("", 1);
  SetChannelStatus("x", 3);
  // Without the list the frame is not created. A console that fails is tolerated: IsCreated is
  // tested below, and OnMmlConsole tries once more.
  if (!m_list->CreateList(this)) return -1;
  m_alarmLog.Create(this);
  m_alarmLog.ShowWindow(SW_HIDE);
  m_console.CreateConsole(this);
  m_commandShell.Create(this);
  m_commandShell.ShowWindow(SW_HIDE);
  if (m_listShown) m_list->ShowList(TRUE);
  if (m_console.IsCreated()) m_console.ShowWindow(m_consoleShown ? SW_SHOW : SW_HIDE);
  RestorePlacement();
  // The list's grid lays itself out at a change of size.
  if (HWND list = m_list->ListWindow()) {
    RECT rect;
    ::GetWindowRect(list, &rect);
    // Setting the size it already has would bring no size message, so the window grows by 5 pixels
    // each way and shrinks back: 300 by 200 becomes 305 by 205 and then 300 by 200 again.
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    ::SetWindowPos(list, nullptr, 0, 0, width + 5, height + 5, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(list, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Missing files are only reported; the program starts all the same.
  CheckPpmFiles();
  return 0;
}

// The profile holds the four edges, while MoveWindow takes a width and a height: the defaults 20,
// 20, 600 and 460 give a window of 580 by 440 at 20, 20.
void CMainFrame::RestorePlacement() {
  int left = (int)m_app.GetProfileInt(kAppearance, "Ml", 20), top = (int)m_app.GetProfileInt(kAppearance, "Mt", 20);
  int right = (int)m_app.GetProfileInt(kAppearance, "Mr", 600);
  int bottom = (int)m_app.GetProfileInt(kAppearance, "Mb", 460);
  MoveWindow(left, top, right - left, bottom - top);
}

// A minimised or maximised frame keeps the last normal placement stored.
void CMainFrame::OnDestroy() {
  // This must happen before the base class's handler, while the window can still be asked for its
  // rectangle. The edges are stored under the names RestorePlacement reads.
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof placement;
  if (GetWindowPlacement(m_hWnd, &placement) && placement.showCmd != SW_SHOWMINIMIZED &&
      placement.showCmd != SW_SHOWMAXIMIZED && !IsIconic(m_hWnd) && !IsZoomed(m_hWnd)) {
    RECT rect;
    GetWindowRect(&rect);
    m_app.WriteProfileInt(kAppearance, "Ml", rect.left);
    m_app.WriteProfileInt(kAppearance, "Mt", rect.top);
    m_app.WriteProfileInt(kAppearance, "Mr", rect.right);
    m_app.WriteProfileInt(kAppearance, "Mb", rect.bottom);
  }
  CMDIFrameWnd::OnDestroy();
}

void CMainFrame::CheckPpmFiles() {
  // The dot stands for the working directory, the same place the relative model paths of the
  // readers lead to.
  CString missing = MissingPpmFiles(".");
  if (missing.IsEmpty()) return;
  ShowError(CErrorInfo("The following PPM-files are missing:\n" + missing,
                       "Please verify that these files are placed in the program root, and that the working folder "
                       "for the program is set to the program folder"));
}

void CMainFrame::OnHelpContents() { m_app.WinHelp(1000, HELP_CONTEXT); }

LRESULT CMainFrame::OnIdleUpdate(WPARAM wParam, LPARAM lParam) {
  CMDIFrameWnd::OnIdleUpdateCmdUI(wParam, lParam);
  m_list->IdleUpdate();
  // Only the program's own loop goes idle: the stopped command's operation
  // has ended.
  if (m_closeWhenIdle && Idle()) {
    // Cleared before the post, so that one put-off close is posted once however many idle messages
    // follow. OnClose then runs from the start and finds the program idle.
    m_closeWhenIdle = FALSE;
    PostMessage(WM_CLOSE);
  }
  return 0;
}

// ------------------------------------------------------------ the side windows

void CMainFrame::OnMeasurementList() {
  // The flag is turned first and then passed on, so the menu's check mark and the window agree.
  m_listShown = m_listShown ? 0 : 1;
  m_list->ShowList(m_listShown);
}

void CMainFrame::OnMmlConsole() {
  // After one failed attempt to create the console the command does nothing for the rest of the
  // run, so the error is not shown at each click.
  if (m_consoleDropped) return;
  if (!m_console.IsCreated() && !m_console.CreateConsole(this)) {
    m_consoleDropped = TRUE;
    return;
  }
  // There are three cases: a hidden console is shown and gets the focus, a minimised one is
  // restored with its flag left at 1, and a visible one is hidden.
  if (!m_consoleShown) {
    m_console.ShowWindow(SW_RESTORE);
    m_console.UpdateWindow();
    m_console.SetFocus();
    m_consoleShown = 1;
  } else if (::IsIconic(m_console.m_hWnd)) {
    m_console.ShowWindow(SW_RESTORE);
    m_console.UpdateWindow();
  } else {
    m_console.ShowWindow(SW_HIDE);
    m_consoleShown = 0;
    UpdateWindow();
  }
}

void CMainFrame::OnToolBarShown() {
  m_toolBarShown = m_toolBarShown ? 0 : 1;
  ShowControlBar(&m_toolBar, m_toolBarShown);
}

void CMainFrame::OnStatusBarShown() {
  m_statusBarShown = m_statusBarShown ? 0 : 1;
  if (CStatusBar* bar = GetStatusBar()) ShowControlBar(bar, m_statusBarShown);
}

void CMainFrame::OnCommandShell() {
  // The shell's window is made again if it no longer exists; the alarm log below is not, and its
  // command then does nothing.
  if (!m_commandShell.m_hWnd && !m_commandShell.Create(this)) return;
  m_commandShell.ShowWindow(SW_SHOW);
}

void CMainFrame::OnRegistryEntries() { CRegistryEntriesDlg(this).DoModal(); }

void CMainFrame::OnAlarmLog() {
  if (!m_alarmLog.m_hWnd) return;
  m_alarmLog.ShowWindow(SW_SHOW);
  ::BringWindowToTop(m_alarmLog.m_hWnd);
}

void CMainFrame::SetChannelStatus(const char* text, int pane) {
  CStatusBar* bar = GetStatusBar();
  if (!bar) return;
  CString shown(text);
  // Only an empty text for pane 1 is replaced. With channel X1 open it becomes "Channel: X1";
  // without an open channel or a name it becomes "No channel". CloseChannelForExit must therefore
  // empty the name before it calls this.
  if (pane == 1 && shown.IsEmpty())
    shown = m_channelName.IsEmpty() || !ChannelOpen() ? CString("No channel") : CString("Channel: ") + m_channelName;
  bar->SetPaneText(pane, shown);
}

CString CMainFrame::PaneText(int pane) {
  CStatusBar* bar = GetStatusBar();
  return bar ? bar->GetPaneText(pane) : CString();
}

// ------------------------------------------------------------ the channel

int CMainFrame::OpenChannel(HCHANNEL channel) {
  // A channel passed in is this method's to give back. When an opening already runs, it is
  // deselected and the call returns 0.
  if (m_opening) {
    if (channel) NCDeselectChannel(channel);
    return 0;
  }
  m_opening = TRUE;
  int opened = RunOpenSequence(channel);
  m_opening = FALSE;
  if (m_afterOpenMessage) {
    // Posted and not called, so the kept message is handled after this call has returned and
    // m_opening is down; otherwise it would be put off again.
    PostMessage(m_afterOpenMessage, m_afterOpenCommand);
    m_afterOpenMessage = m_afterOpenCommand = 0;
  }
  return opened;
}

// Ending the program outranks closing the channel.
BOOL CMainFrame::PutOffWhileOpening(UINT message, UINT command) {
  // TRUE tells the caller to return at once, as its message will come again. Only one message is
  // kept: a file analysis asked for after a channel close replaces it, but a kept WM_CLOSE is
  // replaced by nothing except another WM_CLOSE.
  if (!m_opening) return FALSE;
  if (message == WM_CLOSE || m_afterOpenMessage != WM_CLOSE) {
    m_afterOpenMessage = message;
    m_afterOpenCommand = command;
  }
  return TRUE;
}

namespace {

// The target kinds of the channel's usage record the program serves.
const int kTargetRavix11 = 1, kTargetRavix20 = 5;

// FALSE only when the channel's usage record is read and names another
// kind of target; a channel without a readable one may be tried.
BOOL ServesTarget(HCHANNEL channel) {
  // The record starts as zeros, so a kind that was not filled in reads 0, which is neither 1 nor
  // 5, and the channel is refused.
  DWORD usage[64] = {};
  if (!NCGetProp(channel, &GUID_NC_CHANNEL_USAGE, 0, usage, sizeof usage)) return TRUE;
  return usage[3] == kTargetRavix11 || usage[3] == kTargetRavix20;
}

}  // namespace

// Open, verify, the channel's name, the I/O group type and its SPGs, then
// the exchange released until a command needs it. The session's
// measurements come with "&Init session...".
int CMainFrame::RunOpenSequence(HCHANNEL channel) {
  if (!m_link) {
    if (channel) NCDeselectChannel(channel);
    return 0;
  }
  CExchangeLink::ClearTerminalKindChecked();
  // Without a channel from the caller the user is asked for one; no choice ends the sequence
  // without an error message.
  if (!channel && !(channel = m_link->SelectChannel())) return 0;
  CProgressDlg progress(LoadResString(IDS_WORKING), "Opening Channel", "Please Wait.......", FALSE, FALSE, this);
  // The range matches the five calls of Step on the way to success; a stage added below needs a
  // higher upper end.
  progress.SetRange(0, 5);
  progress.Show(this);
  if (!ServesTarget(channel)) {
    // The progress window is taken down before the error is shown, so it does not stand beside the
    // message.
    progress.DestroyWindow();
    // Not opened, so not kept selected either.
    NCDeselectChannel(channel);
    ShowError(CErrorInfo("Please connect to Ravix11 or Ravix20",
                         "Target exchange type: selected in ChannelProperty is not Ravix11 or Ravix20"));
    return 0;
  }
  if (!m_link->OpenChannel(channel)) {
    progress.DestroyWindow();
    ShowError(CErrorInfo("Could not open channel", m_link->GetModuleErrorText()));
    return 0;
  }
  progress.Step();
  if (!m_link->VerifyConnection()) {
    ShowError(CErrorInfo("Could not initialize MML & Event module.", m_link->GetModuleErrorText()));
    progress.DestroyWindow();
    return 0;
  }
  progress.Step();
  m_channelName = m_link->GetChannelProperty();
  // The session belongs to one channel, so each new one must be initialised again before the load
  // commands are enabled.
  m_sessionInitialised = 0;
  progress.Step();
  progress.SetText("Getting Ravix type information.....");
  // From here on the opening can no longer fail: whatever the two reads bring, the method returns
  // 1.
  m_iogType = m_session->ReadSpHardware(*m_link);
  progress.Step();
  progress.SetText("Getting SPG information.....");
  m_session->ReadSpLinks(*m_link);
  m_link->Release();
  m_link->StartIdleRelease();
  progress.Step();
  progress.DestroyWindow();
  return 1;
}

CString CMainFrame::ChannelCaption() const { return LoadResString(IDS_CAPTION_PREFIX) + m_channelName; }

void CMainFrame::ShowOpenedChannel() {
  SetChannelStatus("Opened channel: " + m_channelName, 1);
  SetCaption(ChannelCaption());
}

// The frame's title, which the caption shows again whenever it is brought
// up to date.
void CMainFrame::SetCaption(const CString& caption) {
  m_strTitle = caption;
  SetWindowText(caption);
}

void CMainFrame::OnOpenChannel() {
  if (m_opening || ChannelOpen()) return;
  if (OpenChannel(nullptr)) ShowOpenedChannel();
}

// Returns 1 when the name led to a channel, even if opening it then failed; the open sequence has
// reported that itself. 0 means only that the name could not be selected.
int CMainFrame::OpenChannelByName(const char* name) {
  // The call wants a writable buffer, so the name is copied first.
  CString copy(name);
  HCHANNEL channel = NCSelectChannelDirectly(copy.GetBuffer(), 2);
  if (!channel) return 0;
  if (OpenChannel(channel)) ShowOpenedChannel();
  return 1;
}

void CMainFrame::OnCloseChannel() {
  if (PutOffWhileOpening(WM_COMMAND, ID_FILE_CLOSE_CHANNEL)) return;
  CloseChannelForExit();
}

// Returns 1 when no channel is open any more, also when none was open, and 0 when SaveBeforeExit
// refused. On 0 nothing has been closed, and the caller must leave the program running.
int CMainFrame::CloseChannelForExit() {
  if (!ChannelOpen()) return 1;
  if (!m_sessionEnd->SaveBeforeExit()) return 0;
  {
    // The block ends the progress dialog's life before the status bar is brought up to date.
    CProgressDlg progress(LoadResString(IDS_WORKING), "Closing down channel: " + m_channelName, "", TRUE, TRUE, this);
    m_link->Wait(5000);
    m_link->CloseChannel();
    SetCaption(LoadResString(IDR_MAINFRAME));
    m_sessionInitialised = 0;
    // Emptied before the status call below, which would otherwise have an old name to work with.
    m_channelName.Empty();
  }
  SetChannelStatus("", 1);
  return 1;
}

// ------------------------------------------------------------ the session

// The flag is set also when the session reported errors, which it showed.
void CMainFrame::OnInitSession() {
  if (!ChannelOpen() || m_sessionInitialised || !Idle()) return;
  m_session->InitSession(*m_link);
  m_sessionInitialised = 1;
}

void CMainFrame::OnCpLoad() {
  // Tested here as well as in the update handler, since the exchange serves one operation at a
  // time.
  if (ChannelOpen() && m_sessionInitialised && Idle()) m_definitions->DefineCpLoad();
}

void CMainFrame::OnSpLoad() {
  if (ChannelOpen() && m_sessionInitialised && Idle()) m_definitions->DefineSpLoad();
}

void CMainFrame::OnFileAnalysis() {
  if (PutOffWhileOpening(WM_COMMAND, ID_FILE_ANALYSIS)) return;
  // Needs an open channel but no session. The opening was dealt with above, so only m_busy is left
  // to test.
  if (ChannelOpen() && !m_app.m_busy) m_fileAnalysis->RunFileAnalysis();
}

void CMainFrame::OnOpenLogFromRavix() {
  if (PutOffWhileOpening(WM_COMMAND, ID_FILE_OPEN_LOG_RAVIX)) return;
  m_resultLogs->OpenLogFromRavix();
}

void CMainFrame::OnPreferences() { m_settings.DoModal(); }

// The new settings are given the exchange's time to take effect.
void CMainFrame::OnChannelPreferences() {
  // Any result but 1 leaves without the wait.
  if (!ChannelOpen() || m_link->ShowChannelProperties() != 1) return;
  CProgressDlg progress(LoadResString(IDS_WORKING), "Initializing new settings. Please wait...", "", TRUE, FALSE,
                        this);
  progress.SetRange(0, 20);
  // Twenty steps of 200 ms make a wait of 4 seconds, during which this thread sleeps between the
  // steps.
  for (int i = 0; i < 20; ++i) {
    Sleep(200);
    progress.Step();
  }
}

void CMainFrame::OnStopOperation() {
  // The message is only posted, and m_busy goes down before it is handled. Idle() can therefore be
  // true while the stopped operation is still returning, which is why OnClose does not close
  // directly after this call.
  PostMessage(WM_LINK_STOP);
  m_app.m_busy = 0;
  SetChannelStatus("", 0);
}

void CMainFrame::OnExitSubMode() {
  if (!ChannelOpen() || !Idle()) return;
  // A result other than 0 is a failure, and the link then holds the text for it.
  if (m_link->SendCommandExpectExecuted("END;", 0, 0))
    ShowError(CErrorInfo("Could not exit sub command mode.", m_link->GetErrorText()));
}

// ------------------------------------------------------------ the program's close

BOOL CMainFrame::AskExit(UINT text) {
  // TRUE only for OK; any other way out of the dialog keeps the program running.
  return CQuestionDlg(this, LoadResString(IDS_INFORMATION), LoadResString(text), "Exit").DoModal() == IDOK;
}

void CMainFrame::OnClose() {
  // The order of the tests matters. A close during the opening is put off, a close during a
  // running clean-up may only quit, a close during an operation stops it and waits for
  // OnIdleUpdate, and only an idle program closes its channel and then the window.
  if (PutOffWhileOpening(WM_CLOSE)) return;
  if (m_sessionEnd->ExitState() == 1) {
    // The clean-up below is left as it is: the waits end the program at
    // the quit.
    if (AskExit(IDS_EXIT_RUNNING)) PostQuitMessage(0);
    return;
  }
  if (m_app.m_busy) {
    // A second clean-up would send under the running command: the command
    // is stopped, and the close comes once its operation has ended.
    if (!AskExit(IDS_EXIT_BUSY)) return;
    OnStopOperation();
    m_closeWhenIdle = TRUE;
    return;
  }
  // When saving was refused, the base class is not called and the window stays open.
  if (CloseChannelForExit()) CMDIFrameWnd::OnClose();
}

// ------------------------------------------------------------ the commands' states

void CMainFrame::OnUpdateNoChannel(CCmdUI* ui) { ui->Enable(!ChannelOpen() && !m_opening); }
void CMainFrame::OnUpdateChannel(CCmdUI* ui) { ui->Enable(ChannelOpen()); }
void CMainFrame::OnUpdateChannelIdle(CCmdUI* ui) { ui->Enable(ChannelOpen() && Idle()); }
void CMainFrame::OnUpdateSessionIdle(CCmdUI* ui) { ui->Enable(ChannelOpen() && m_sessionInitialised && Idle()); }
void CMainFrame::OnUpdateInitSession(CCmdUI* ui) { ui->Enable(ChannelOpen() && !m_sessionInitialised && Idle()); }
// The counterpart of the idle tests: stopping is possible just while an operation runs.
void CMainFrame::OnUpdateStop(CCmdUI* ui) { ui->Enable(ChannelOpen() && m_app.m_busy); }
void CMainFrame::OnUpdateToolBarShown(CCmdUI* ui) { ui->SetCheck(m_toolBarShown); }
void CMainFrame::OnUpdateStatusBarShown(CCmdUI* ui) { ui->SetCheck(m_statusBarShown); }
void CMainFrame::OnUpdateMeasurementList(CCmdUI* ui) { ui->SetCheck(m_listShown); }
void CMainFrame::OnUpdateMmlConsole(CCmdUI* ui) { ui->SetCheck(m_consoleShown); }

BEGIN_MESSAGE_MAP(CRavixtApp, CWinApp)
ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
END_MESSAGE_MAP()

void CRavixtApp::OnAppAbout() { CAboutDlg().DoModal(); }

void CRavixtApp::AddTemplates() {
  m_diagramTemplate = new CMultiDocTemplate(IDR_DIAGRAM, WfNew<CRavixtDoc, CDocument>, DiagramFrameMaker(),
                                            DiagramViewMaker());
  AddDocTemplate(m_diagramTemplate);
  // The maker may return null, and then no list template is registered.
  if ((m_listTemplate = NewMeasurementListTemplate())) AddDocTemplate(m_listTemplate);
  TFileAnalysisKinds kinds = FileAnalysisKinds();
  m_fileAnalysisTemplate = new CMultiDocTemplate(IDR_FILEANALYSIS, kinds.document, kinds.frame, kinds.view);
  AddDocTemplate(m_fileAnalysisTemplate);
}

CRavixtDoc* CRavixtApp::NewDiagramDocument() {
  // The cast holds because AddTemplates gives this template a maker of CRavixtDoc; a change of the
  // maker must be made here too. Before AddTemplates has run the result is null.
  return m_diagramTemplate ? static_cast<CRavixtDoc*>(m_diagramTemplate->CreateNewDocument()) : nullptr;
}

IDiagramWindow* CRavixtApp::OpenDiagramDocument(CRavixtDoc* document) {
  // Null means that no diagram window was opened, and the document is left to the caller.
  if (!document || !m_diagramTemplate || !m_frame.m_hWnd) return nullptr;
  CFrameWnd* frame =
      m_diagramTemplate->CreateNewFrame(document, &m_frame, WS_CHILD | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE);
  IDiagramWindow* window = dynamic_cast<IDiagramWindow*>(frame);
  if (!window) {
    // A frame of another kind: it must not take the document with it.
    if (auto* child = dynamic_cast<CMDIChildWnd*>(frame)) child->m_bAutoDelete = FALSE;
    if (frame) frame->DestroyWindow();
    delete frame;
    return nullptr;
  }
  // Done only after the frame proved to be a diagram window, so a wrong frame never gets its first
  // update.
  m_diagramTemplate->InitialUpdateFrame(frame, document, TRUE);
  return window;
}

// Appended to, never read; a file that cannot be opened is passed over.
void CRavixtApp::RecordChannelName(const char* name, const char* path) {
  // With append access alone each write goes to the end of the file, so earlier names are kept.
  // The file is made when it does not exist. Others may read it meanwhile, but while another
  // program has it open for writing this open can fail, and the name is then not recorded.
  HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  // An empty name still adds an empty line, which happens at each start without a channel
  // argument.
  CString line = CString(name) + "\r\n";
  DWORD written = 0;
  WriteFile(file, (const char*)line, line.GetLength(), &written, nullptr);
  CloseHandle(file);
}

BOOL CRavixtApp::InitInstance() {
  InitCommonControls();
  // Switches (the launch's "-channel" among them) are passed over; the
  // first other argument names the channel.
  CCommandLineInfo commandLine;
  ParseCommandLine(commandLine);
  m_commandLineChannel = commandLine.m_strFileName;
  // Dialog 101 and the file-analysis view place the tree-list control.
  RegisterTreeListClass();
  // Must come before LoadMainFrame, because the frame's OnCreate reads the stored placement from
  // the profile.
  SetRegistryKey("Norvalis");
  LoadStdProfileSettings(4);
  AddTemplates();
  // The frame's OnCreate runs inside this call, when there is no link yet; code there must not use
  // m_link.
  if (!m_frame.LoadMainFrame()) return FALSE;
  m_pMainWnd = &m_frame;
  // FALSE ends the start. The objects come before the channel is opened below, as the open
  // sequence uses both the link and the session.
  if (!MakeRunObjects() || !AttachParts()) return FALSE;
  RecordChannelName(m_commandLineChannel);
  m_frame.ShowWindow(m_nCmdShow);
  if (!m_commandLineChannel.IsEmpty()) m_frame.OpenChannelByName(m_commandLineChannel);
  m_frame.UpdateWindow();
  return TRUE;
}

BOOL CRavixtApp::MakeRunObjects() {
  m_link = new CExchangeLink(m_frame, &m_frame.m_console);
  // Set before Create is tried, so after a failure the frame still points to the link until the
  // destructor takes the pointer back.
  m_frame.SetLink(m_link);
  if (!m_link->Create(&m_frame)) return FALSE;
  m_volumeQuery = NewVolumeQuery(*m_link);
  m_frame.m_settings.SetVolumeQuery(m_volumeQuery);
  m_handler = NewMeasurementHandler();
  m_link->SetResults(m_handler);
  return TRUE;
}

// The channel closes while the frame's windows still exist.
int CRavixtApp::ExitInstance() {
  // The link is null when the start failed before MakeRunObjects.
  if (m_link && m_link->GetSource()) m_link->CloseChannel();
  return CWinApp::ExitInstance();
}

CRavixtApp::~CRavixtApp() {
  // The pointers are taken from the frame first, because the frame lives on after this body and
  // must not reach deleted objects. The link goes before the handler, which it was given for its
  // results.
  m_frame.SetLink(nullptr);
  m_frame.m_settings.SetVolumeQuery(nullptr);
  delete m_link;
  m_link = nullptr;
  delete m_handler;
  m_handler = nullptr;
  delete m_volumeQuery;
  m_volumeQuery = nullptr;
  // Another application object that has taken the place is left registered.
  if (s_instance == this) s_instance = nullptr;
}
