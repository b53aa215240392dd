// ravixt.exe: the load-measurement program's application object and main
// frame: the exchange link, the status panes and the channel's open
// sequence. Diagrams, file analysis and the measurements come later, and
// are reached through their interfaces with nothing behind them yet.
#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "lmlink.h"
#include "lmshell.h"
#include "winfw.h"

namespace {

// The measurement handler's part of the open sequence: it reads the I/O
// group type and the SP information. Until it exists the type stays
// unknown.
class IMeasurementSession {
 public:
  virtual ~IMeasurementSession() {}
  virtual int ReadSpHardware(CExchangeLink& link) = 0;  // the I/O group type
  virtual void ReadSpLinks(CExchangeLink& link) = 0;
};
class TNullMeasurementSession : public IMeasurementSession {
 public:
  int ReadSpHardware(CExchangeLink&) override { return IOG_UNKNOWN; }
  void ReadSpLinks(CExchangeLink&) override {}
};

const UINT kIndicators[] = {0, ID_PANE_CHANNEL, ID_PANE_CONNECTION, ID_PANE_ACTIVITY};

}  // namespace

class CMainFrame : public CFrameWnd, public ILinkHost, public IStatusText {
 public:
  CMainFrame() {}
  BOOL CreateFrame();

  // pane 1 with an empty text: the channel's name, or "No channel".
  void SetChannelStatus(const char* text, int pane) override;
  void SetStatusText(const char* text) override { SetChannelStatus(text, 0); }
  HWND FrameWindow() override { return m_hWnd; }
  int TimeoutSeconds() override { return m_settings.GetTimeout(); }
  int IoGroupType() override { return m_iogType; }
  int& BusyFlag() override;
  void ShowError(const CErrorInfo& info) override { CErrorDlg(info, this).DoModal(); }
  void ShowMessage(const char* text) override { AfxMessageBox(text); }

  int OpenChannel(HCHANNEL channel);
  CExchangeLink* Link() { return m_link; }

  int m_iogType = IOG_UNKNOWN;
  int m_sequence = 0;
  int m_sessionInitialised = 0;
  CSettingsSheet m_settings;

 protected:
  DECLARE_MESSAGE_MAP()
  void OnOpenChannel();
  void OnCloseChannel();
  void OnStop();
  void OnUpdateCloseChannel(CCmdUI* ui);

 private:
  CExchangeLink* m_link = nullptr;
  TNullMeasurementSession m_nullSession;
  IMeasurementSession& m_session = m_nullSession;
};

class CRavixtApp : public CWinApp {
 public:
  CRavixtApp() : CWinApp("RavixTool") {}
  BOOL InitInstance() override;
  int ExitInstance() override;

  int m_busy = 0;
  int m_cpNameCounter = 0;
  int m_spNameCounter = 0;
  std::vector<CString> m_askedMps;  // never emptied
  CMainFrame m_frame;
  CExchangeLink* m_link = nullptr;
};

CRavixtApp theApp;

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_COMMAND(ID_FILE_OPEN_CHANNEL, OnOpenChannel)
ON_COMMAND(ID_FILE_CLOSE_CHANNEL, OnCloseChannel)
ON_UPDATE_COMMAND_UI(ID_FILE_CLOSE_CHANNEL, OnUpdateCloseChannel)
ON_COMMAND(ID_FILE_STOP, OnStop)
ON_COMMAND(ID_FILE_CLOSE, OnCloseChannel)
END_MESSAGE_MAP()

int& CMainFrame::BusyFlag() { return theApp.m_busy; }

BOOL CMainFrame::CreateFrame() {
  if (!Create(nullptr, "RavixTool", WS_OVERLAPPEDWINDOW, rectDefault, nullptr, MAKEINTRESOURCEA(IDR_MAINFRAME)))
    return FALSE;
  CreateStatusBar(kIndicators, 4);
  SetChannelStatus("Ready", 0);
  SetChannelStatus("", 1);
  SetChannelStatus("No channel", 2);
  SetChannelStatus("x", 3);
  m_link = theApp.m_link;
  return TRUE;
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

// The open sequence: open, verify, the channel's name, the I/O group,
// then release the exchange until a command needs it.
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
  m_iogType = m_session.ReadSpHardware(*m_link);
  m_session.ReadSpLinks(*m_link);
  m_link->Release();
  m_link->StartIdleRelease();
  SetChannelStatus("Ready", 0);
  return 1;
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

void CMainFrame::OnUpdateCloseChannel(CCmdUI* ui) { ui->Enable(m_link->GetSource() != nullptr); }

void CMainFrame::OnStop() {
  PostMessage(WM_LINK_STOP);
  theApp.m_busy = 0;
  SetChannelStatus("", 0);
}

BOOL CRavixtApp::InitInstance() {
  InitCommonControls();
  m_link = new CExchangeLink(m_frame);
  if (!m_frame.CreateFrame()) return FALSE;
  m_pMainWnd = &m_frame;
  if (!m_link->Create(&m_frame)) return FALSE;
  m_frame.ShowWindow(m_nCmdShow);
  m_frame.UpdateWindow();
  // A channel named on the command line (its identifier or channel file)
  // opens at once.
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args && count > 1) {
    char identifier[MAX_PATH * 2];
    WideCharToMultiByte(CP_ACP, 0, args[1], -1, identifier, sizeof identifier, nullptr, nullptr);
    if (HCHANNEL channel = NCSelectChannelDirectly(identifier, 0)) {
      m_frame.OpenChannel(channel);
    } else {
      CErrorDlg(CErrorInfo("Could not open channel", identifier), &m_frame).DoModal();
    }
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
