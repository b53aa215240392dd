// The application object and the main frame of the load-measurement program.
#include "lmframe.h"

#include <shellapi.h>

CRavixtApp* CRavixtApp::s_instance = nullptr;

namespace {
const UINT kIndicators[] = {0, ID_PANE_CHANNEL, ID_PANE_CONNECTION, ID_PANE_ACTIVITY};
}

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_COMMAND(ID_FILE_OPEN_CHANNEL, OnOpenChannel)
ON_COMMAND(ID_FILE_CLOSE_CHANNEL, OnCloseChannel)
ON_UPDATE_COMMAND_UI(ID_FILE_CLOSE_CHANNEL, OnUpdateCloseChannel)
ON_COMMAND(ID_FILE_STOP, OnStop)
ON_COMMAND(ID_FILE_CLOSE, OnCloseSession)
ON_WM_CLOSE()
ON_COMMAND(ID_PREFERENCES, OnPreferences)
ON_COMMAND(ID_WINDOW_CONSOLE, OnConsole)
ON_COMMAND(ID_WINDOW_COMMAND_SHELL, OnCommandShell)
ON_COMMAND(ID_WINDOW_REGISTRY_ENTRIES, OnRegistryEntries)
ON_COMMAND(ID_WINDOW_ALARM_LOG, OnAlarmLog)
ON_COMMAND(ID_WINDOW_MEASUREMENT_LIST, OnMeasurementList)
ON_COMMAND(ID_CP_LOAD, OnCpLoad)
ON_COMMAND(ID_SP_LOAD, OnSpLoad)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdate)
END_MESSAGE_MAP()

int& CMainFrame::BusyFlag() { return m_app.m_busy; }

BOOL CMainFrame::CreateFrame(CExchangeLink* link) {
  m_link = link;
  if (!Create(nullptr, "RavixTool", WS_OVERLAPPEDWINDOW, rectDefault, nullptr, MAKEINTRESOURCEA(IDR_MAINFRAME)))
    return FALSE;
  CreateStatusBar(kIndicators, 4);
  SetChannelStatus("Ready", 0);
  SetChannelStatus("", 1);
  SetChannelStatus("No channel", 2);
  SetChannelStatus("x", 3);
  m_console.SetLink(link);
  m_console.SetShownFlag(&m_consoleShown);
  m_alarmLog.Create(this);
  m_accel = LoadAcceleratorsA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
  return TRUE;
}

BOOL CMainFrame::PreTranslateMessage(MSG* msg) {
  return m_accel && msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST &&
         TranslateAcceleratorA(m_hWnd, m_accel, msg);
}

// The command shows the list window, or brings it up again when it is
// shown already.
void CMainFrame::OnMeasurementList() {
  m_list->ShowList(TRUE);
  m_listShown = 1;
}

LRESULT CMainFrame::OnIdleUpdate(WPARAM wParam, LPARAM lParam) {
  CFrameWnd::OnIdleUpdateCmdUI(wParam, lParam);
  m_list->IdleUpdate();
  return 0;
}

void CMainFrame::ShowConsole() {
  if (!m_console.IsCreated() && !m_console.CreateConsole(this)) return;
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
  if (m_link->GetSource()) m_link->CloseChannel();
  if (HCHANNEL channel = m_link->SelectChannel()) OpenChannel(channel);
  SetChannelStatus("", 1);
}

void CMainFrame::OnCloseChannel() {
  if (m_link->GetSource()) m_link->CloseChannel();
  SetChannelStatus("", 1);
}

// "&Close" ends the program: with a channel open the measurements are
// settled first, and a cancelled question keeps the channel and the program.
void CMainFrame::OnCloseSession() {
  if (m_link->GetSource() && !m_sessionEnd->SaveBeforeExit()) return;
  OnCloseChannel();
  SendMessage(WM_CLOSE);
}

void CMainFrame::OnClose() {
  if (m_link && m_link->GetSource() && !m_sessionEnd->SaveBeforeExit()) return;
  CFrameWnd::OnClose();
}

void CMainFrame::OnUpdateCloseChannel(CCmdUI* ui) { ui->Enable(m_link->GetSource() != nullptr); }

void CMainFrame::OnPreferences() { m_settings.ShowPage(CSettingsSheet::kGeneralPage, this); }

void CMainFrame::OnStop() {
  PostMessage(WM_LINK_STOP);
  m_app.m_busy = 0;
  SetChannelStatus("", 0);
}

BOOL CRavixtApp::InitInstance() {
  InitCommonControls();
  m_link = new CExchangeLink(m_frame, &m_frame.m_console, m_results);
  if (!m_frame.CreateFrame(m_link)) return FALSE;
  m_pMainWnd = &m_frame;
  if (!m_link->Create(&m_frame)) return FALSE;
  if (!AttachParts()) return FALSE;
  m_frame.ShowWindow(m_nCmdShow);
  m_frame.UpdateWindow();
  // A channel named on the command line (its identifier or channel file)
  // opens at once.
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args && count > 1) {
    char identifier[MAX_PATH * 2];
    WideCharToMultiByte(CP_ACP, 0, args[1], -1, identifier, sizeof identifier, nullptr, nullptr);
    m_frame.OpenNamedChannel(identifier);
  }
  if (args) LocalFree(args);
  return TRUE;
}

int CRavixtApp::ExitInstance() {
  if (m_link) {
    if (m_link->GetSource()) m_link->CloseChannel();
    delete m_link;
    m_link = nullptr;
  }
  return CWinApp::ExitInstance();
}

// ------------------------------------------------------------ off-line entries

COfflineEntries ChannelOfflineEntries() {
  CRavixtApp* app = CRavixtApp::Instance();
  CString channel = app && app->m_link ? app->m_link->GetChannelName() : CString("Default");
  return COfflineEntries(HKEY_LOCAL_MACHINE, CExchangeLink::GetFilesRegistryKey() + channel);
}

int WriteCpMeasurementRegKey(int mp, const TNameFilePair& pair, int, CErrorInfo* error) {
  return ChannelOfflineEntries().WriteCp(mp, pair, error);
}
int WriteSpMeasurementRegKey(const char* trg, const char* spg, const TNameFilePair& pair, int, CErrorInfo* error) {
  return ChannelOfflineEntries().WriteSp(trg, spg, pair, error);
}
int ReadCpMeasurementRegKey(int mp, TNameFilePair& pair, int) { return ChannelOfflineEntries().ReadCp(mp, pair); }
int ReadSpMeasurementRegKey(const char* trg, const char* spg, TNameFilePair& pair, int) {
  return ChannelOfflineEntries().ReadSp(trg, spg, pair);
}
int RemoveMeasurementRegKey(int mp, int, CErrorInfo* error) { return ChannelOfflineEntries().RemoveCp(mp, error); }
int RemoveSpMeasurementRegKey(const char* trg, const char* spg, int, CErrorInfo* error) {
  return ChannelOfflineEntries().RemoveSp(trg, spg, error);
}
