// The application object and the main frame of the load-measurement program.
#include "lmframe.h"

#include "lmclockres.h"
#include "lmdoc.h"


CRavixtApp* CRavixtApp::s_instance = nullptr;

const char* const kPpmFiles[17] = {
    ".\\tridp.ppm",  ".\\fileTable.ppm", ".\\ilrgp.ppm",  ".\\iltti.ppm",         ".\\trtsi.ppm",  ".\\plsmp.ppm",
    ".\\ilttp.ppm",  ".\\ioafp.ppm",     ".\\trtsp.ppm",  ".\\fmsfiledata.ppm",   ".\\infip.ppm",  ".\\ioifp.ppm",
    ".\\infdp.ppm",  ".\\invopB.ppm",    ".\\infup.ppm",  ".\\infup2.ppm",        ".\\infup3.ppm"};

namespace {

const char kAppearance[] = "Appearance";
const UINT kToolButtons[] = {ID_FILE_OPEN_CHANNEL, ID_FILE_CLOSE_CHANNEL, 0, ID_FILE_OPEN_LOG, ID_FILE_PRINT, 0,
                             ID_SP_LOAD, ID_CP_LOAD, ID_FILE_ANALYSIS, 0, ID_TOOL_MEASUREMENT_LIST, ID_TOOL_CONSOLE,
                             0, ID_HELP_CONTENTS};
const UINT kSplashMs = 2500;
// Pictures of 19 by 16 pixels, with the tool bar's usual 7 pixels of frame
// around each.
const SIZE kToolImageSize = {19, 16};
const SIZE kToolButtonSize = {19 + 7, 16 + 7};

}  // namespace

CString MissingPpmFiles(const char* folder) {
  CString missing;
  for (const char* file : kPpmFiles) {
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

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_COMMAND(ID_FILE_OPEN_CHANNEL, OnOpenChannel)
ON_COMMAND(ID_FILE_CLOSE_CHANNEL, OnCloseChannel)
ON_UPDATE_COMMAND_UI(ID_FILE_CLOSE_CHANNEL, OnUpdateCloseChannel)
ON_COMMAND(ID_FILE_STOP, OnStop)
ON_COMMAND(ID_FILE_CLOSE, OnCloseSession)
ON_WM_CLOSE()
ON_COMMAND(ID_PREFERENCES, OnPreferences)
ON_COMMAND(ID_WINDOW_CONSOLE, OnConsole)
ON_COMMAND(ID_TOOL_CONSOLE, OnConsole)
ON_COMMAND(ID_WINDOW_COMMAND_SHELL, OnCommandShell)
ON_COMMAND(ID_WINDOW_REGISTRY_ENTRIES, OnRegistryEntries)
ON_COMMAND(ID_WINDOW_ALARM_LOG, OnAlarmLog)
ON_COMMAND(ID_WINDOW_MEASUREMENT_LIST, OnMeasurementList)
ON_COMMAND(ID_TOOL_MEASUREMENT_LIST, OnMeasurementList)
ON_COMMAND(ID_CP_LOAD, OnCpLoad)
ON_COMMAND(ID_SP_LOAD, OnSpLoad)
ON_COMMAND(ID_FILE_ANALYSIS, OnFileAnalysis)
ON_UPDATE_COMMAND_UI(ID_FILE_ANALYSIS, OnUpdateFileAnalysis)
ON_COMMAND(ID_HELP_CONTENTS, OnHelpContents)
ON_COMMAND(ID_TOOLS_CLOCK_SYNCH, OnClockSynch)
ON_UPDATE_COMMAND_UI(ID_TOOLS_CLOCK_SYNCH, OnUpdateFileAnalysis)
ON_COMMAND(ID_FILE_OPEN_LOG, OnOpenLogFromDisk)
ON_COMMAND(ID_FILE_OPEN_LOG_RAVIX, OnOpenLogFromRavix)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdate)
END_MESSAGE_MAP()

int& CMainFrame::BusyFlag() { return m_app.m_busy; }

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

void CMainFrame::SetLink(CExchangeLink* link) {
  m_link = link;
  m_console.SetLink(link);
}

BOOL CMainFrame::CreateBars() {
  // Tool tips follow the settings' tool-bar switch, read at the start.
  DWORD tips = m_settings.GetToolbarToolTips() ? TBSTYLE_TOOLTIPS : 0;
  if (!m_toolBar.CreateEx(this, WS_CHILD | WS_VISIBLE | CCS_TOP | tips) ||
      !m_toolBar.LoadToolBar(IDR_MAINTOOLBAR) || !m_toolBar.SetSizes(kToolButtonSize, kToolImageSize) ||
      !m_toolBar.SetButtons(kToolButtons, sizeof kToolButtons / sizeof kToolButtons[0]))
    return FALSE;
  SetTopBar(&m_toolBar);
  // Ids 0 to 3, set after the panes are made: string 2 is the caption.
  const UINT panes[] = {0, 0, 0, 0};
  if (!CreateStatusBar(panes, 4)) return FALSE;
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
  m_statusBar.ShowWindow(m_statusBarShown ? SW_SHOWNA : SW_HIDE);
  m_toolBar.ShowWindow(m_toolBarShown ? SW_SHOWNA : SW_HIDE);
  RecalcLayout();
  SetChannelStatus("Ready", 0);
  SetChannelStatus("", 1);
  SetChannelStatus("x", 3);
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
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    ::SetWindowPos(list, nullptr, 0, 0, width + 5, height + 5, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(list, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  CheckPpmFiles();
  return 0;
}

void CMainFrame::RestorePlacement() {
  int left = (int)m_app.GetProfileInt(kAppearance, "Ml", 20), top = (int)m_app.GetProfileInt(kAppearance, "Mt", 20);
  int right = (int)m_app.GetProfileInt(kAppearance, "Mr", 600);
  int bottom = (int)m_app.GetProfileInt(kAppearance, "Mb", 460);
  MoveWindow(left, top, right - left, bottom - top);
}

// A minimised or maximised frame keeps the last normal placement stored.
void CMainFrame::OnDestroy() {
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
  CString missing = MissingPpmFiles(".");
  if (missing.IsEmpty()) return;
  ShowError(CErrorInfo("The following PPM-files are missing:\n" + missing,
                       "Please verify that these files are placed in the program root, and that the working folder "
                       "for the program is set to the program folder"));
}

void CMainFrame::OnHelpContents() { m_app.WinHelp(1000, HELP_CONTEXT); }

// The command shows the list window, or brings it up again when it is
// shown already.
void CMainFrame::OnMeasurementList() {
  m_list->ShowList(TRUE);
  m_listShown = 1;
}

LRESULT CMainFrame::OnIdleUpdate(WPARAM wParam, LPARAM lParam) {
  CMDIFrameWnd::OnIdleUpdateCmdUI(wParam, lParam);
  m_list->IdleUpdate();
  return 0;
}

void CMainFrame::ShowConsole() {
  if (!m_console.IsCreated()) return;
  m_console.ShowWindow(SW_SHOW);
  m_consoleShown = 1;
}

void CMainFrame::OnConsole() {
  if (m_consoleShown && m_console.IsWindowVisible()) {
    m_console.ShowWindow(SW_HIDE);
    m_consoleShown = 0;
  } else {
    ShowConsole();
  }
}

void CMainFrame::OnCommandShell() {
  if (!m_commandShell.m_hWnd && !m_commandShell.Create(this)) return;
  m_commandShell.ShowWindow(SW_SHOW);
}

void CMainFrame::OnRegistryEntries() { CRegistryEntriesDlg(this).DoModal(); }

void CMainFrame::OnAlarmLog() {
  if (m_alarmLog.m_hWnd) m_alarmLog.ShowWindow(SW_SHOW);
}

void CMainFrame::SetChannelStatus(const char* text, int pane) {
  CStatusBar* bar = GetStatusBar();
  if (!bar) return;
  CString shown(text);
  if (pane == 1 && shown.IsEmpty()) {
    CString name = m_link && m_link->GetSource() ? m_link->GetChannelProperty() : CString();
    shown = name.IsEmpty() ? CString("No channel") : CString("Channel: ") + name;
  }
  bar->SetPaneText(pane, shown);
}

// The open sequence: open, verify, the channel's name, the I/O group, the
// measurements it holds, then release the exchange until a command needs
// it.
int CMainFrame::OpenChannel(HCHANNEL channel) {
  if (m_opening) {
    if (channel) NCDeselectChannel(channel);
    return 0;
  }
  m_opening = TRUE;
  int opened = RunOpenSequence(channel);
  m_opening = FALSE;
  if (m_afterOpenMessage) {
    PostMessage(m_afterOpenMessage, m_afterOpenCommand);
    m_afterOpenMessage = m_afterOpenCommand = 0;
  }
  return opened;
}

// Ending the program outranks closing the channel.
BOOL CMainFrame::PutOffWhileOpening(UINT message, UINT command) {
  if (!m_opening) return FALSE;
  bool ends = message == WM_CLOSE || command == ID_FILE_CLOSE;
  bool endsAlready = m_afterOpenMessage == WM_CLOSE || m_afterOpenCommand == ID_FILE_CLOSE;
  if (ends || !endsAlready) {
    m_afterOpenMessage = message;
    m_afterOpenCommand = command;
  }
  return TRUE;
}

int CMainFrame::RunOpenSequence(HCHANNEL channel) {
  if (!channel || !m_link) return 0;
  CExchangeLink::ClearTerminalKindChecked();
  SetChannelStatus("Opening channel...", 0);
  if (!m_link->OpenChannel(channel)) {
    ShowError(CErrorInfo("Could not open channel", m_link->GetModuleErrorText()));
    SetChannelStatus("Ready", 0);
    return 0;
  }
  if (!m_link->VerifyConnection()) {
    ShowError(CErrorInfo("Could not initialize MML & Event module.", m_link->GetModuleErrorText()));
    SetChannelStatus("Ready", 0);
    return 0;
  }
  SetChannelStatus("", 1);
  m_iogType = m_session->ReadSpHardware(*m_link);
  m_session->ReadSpLinks(*m_link);
  m_session->InitSession(*m_link);
  m_link->Release();
  m_link->StartIdleRelease();
  SetChannelStatus("Ready", 0);
  return 1;
}

int CMainFrame::OpenNamedChannel(const char* identifier) {
  CString copy(identifier);
  if (HCHANNEL channel = NCSelectChannelDirectly(copy.GetBuffer(), 0)) return OpenChannel(channel);
  ShowError(CErrorInfo("Could not open channel", CString("No channel \"") + identifier + "\" could be selected."));
  return 0;
}

CString CMainFrame::PaneText(int pane) {
  CStatusBar* bar = GetStatusBar();
  return bar ? bar->GetPaneText(pane) : CString();
}

void CMainFrame::OnOpenChannel() {
  if (m_opening) return;
  if (m_link->GetSource()) m_link->CloseChannel();
  if (HCHANNEL channel = m_link->SelectChannel()) OpenChannel(channel);
  SetChannelStatus("", 1);
}

void CMainFrame::OnCloseChannel() {
  if (PutOffWhileOpening(WM_COMMAND, ID_FILE_CLOSE_CHANNEL)) return;
  if (m_link->GetSource()) m_link->CloseChannel();
  SetChannelStatus("", 1);
}

// "&Close" ends the program: with a channel open the measurements are
// settled first, and a cancelled question keeps the channel and the program.
void CMainFrame::OnCloseSession() {
  if (PutOffWhileOpening(WM_COMMAND, ID_FILE_CLOSE)) return;
  if (m_link->GetSource() && !m_sessionEnd->SaveBeforeExit()) return;
  OnCloseChannel();
  SendMessage(WM_CLOSE);
}

void CMainFrame::OnClose() {
  if (PutOffWhileOpening(WM_CLOSE)) return;
  if (m_link && m_link->GetSource() && !m_sessionEnd->SaveBeforeExit()) return;
  CMDIFrameWnd::OnClose();
}

void CMainFrame::OnUpdateCloseChannel(CCmdUI* ui) { ui->Enable(m_link && m_link->GetSource() != nullptr); }

void CMainFrame::OnFileAnalysis() {
  if (PutOffWhileOpening(WM_COMMAND, ID_FILE_ANALYSIS)) return;
  m_fileAnalysis->RunFileAnalysis();
}

void CMainFrame::OnUpdateFileAnalysis(CCmdUI* ui) {
  ui->Enable(m_link && m_link->GetSource() != nullptr && !m_opening && !m_app.m_busy);
}

void CMainFrame::OnOpenLogFromRavix() {
  if (PutOffWhileOpening(WM_COMMAND, ID_FILE_OPEN_LOG_RAVIX)) return;
  m_resultLogs->OpenLogFromRavix();
}

void CMainFrame::OnPreferences() { m_settings.DoModal(); }

void CMainFrame::OnStop() {
  PostMessage(WM_LINK_STOP);
  m_app.m_busy = 0;
  SetChannelStatus("", 0);
}

BEGIN_MESSAGE_MAP(CRavixtApp, CWinApp)
ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
END_MESSAGE_MAP()

void CRavixtApp::OnAppAbout() { CAboutDlg().DoModal(); }

void CRavixtApp::AddTemplates() {
  m_diagramTemplate = new CMultiDocTemplate(IDR_DIAGRAM, WfNew<CRavixtDoc, CDocument>, DiagramFrameMaker(),
                                            DiagramViewMaker());
  AddDocTemplate(m_diagramTemplate);
  if ((m_listTemplate = NewMeasurementListTemplate())) AddDocTemplate(m_listTemplate);
  TFileAnalysisKinds kinds = FileAnalysisKinds();
  m_fileAnalysisTemplate = new CMultiDocTemplate(IDR_FILEANALYSIS, kinds.document, kinds.frame, kinds.view);
  AddDocTemplate(m_fileAnalysisTemplate);
}

CRavixtDoc* CRavixtApp::NewDiagramDocument() {
  return m_diagramTemplate ? static_cast<CRavixtDoc*>(m_diagramTemplate->CreateNewDocument()) : nullptr;
}

IDiagramWindow* CRavixtApp::OpenDiagramDocument(CRavixtDoc* document) {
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
  m_diagramTemplate->InitialUpdateFrame(frame, document, TRUE);
  return window;
}

// Appended to, never read; a file that cannot be opened is passed over.
void CRavixtApp::RecordChannelName(const char* name, const char* path) {
  HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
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
  SetRegistryKey("Norvalis");
  LoadStdProfileSettings(4);
  AddTemplates();
  if (!m_frame.LoadMainFrame()) return FALSE;
  m_pMainWnd = &m_frame;
  if (!MakeRunObjects() || !AttachParts()) return FALSE;
  RecordChannelName(m_commandLineChannel);
  m_frame.ShowWindow(m_nCmdShow);
  if (!m_commandLineChannel.IsEmpty()) m_frame.OpenNamedChannel(m_commandLineChannel);
  m_frame.UpdateWindow();
  return TRUE;
}

BOOL CRavixtApp::MakeRunObjects() {
  m_link = new CExchangeLink(m_frame, &m_frame.m_console);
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
  if (m_link && m_link->GetSource()) m_link->CloseChannel();
  return CWinApp::ExitInstance();
}

CRavixtApp::~CRavixtApp() {
  m_frame.SetLink(nullptr);
  m_frame.m_settings.SetVolumeQuery(nullptr);
  delete m_link;
  m_link = nullptr;
  delete m_handler;
  m_handler = nullptr;
  delete m_volumeQuery;
  m_volumeQuery = nullptr;
  if (s_instance == this) s_instance = nullptr;
}
