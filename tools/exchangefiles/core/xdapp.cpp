// The file tool's start, its automation server and its about box.
#include "xdapp.h"

#include <commctrl.h>

#include <cstring>

#include "fileversion.h"
#include "xddoc.h"
#include "xdframe.h"
#include "xdres.h"

const CLSID CLSID_XferdeskApplication = {0xBC7B72E4, 0xF6C0, 0x11D1, {0xB4, 0x33, 0x00, 0xC0, 0x4F, 0xA9, 0x97, 0x5C}};

namespace {

const char kProductLine[] = "Exchange file system tool";
const char kSupportLine[] = "For Norvalis support, contact your local Norvalis office.";

// The full program path, at most 360 characters; empty when it cannot be read.
CString ProgramPath() {
  char path[361] = "";
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  if (!length || length >= sizeof path) return CString();
  return path;
}

}  // namespace

CString ProgramFolderOf(const char* programPath) {
  CString path(programPath);
  int slash = path.ReverseFind('\\');
  return slash < 0 ? CString() : path.Left(slash + 1);
}

CAboutDlg::CAboutDlg() : CSplashDlg(IDD_ABOUTBOX) {}

BOOL CAboutDlg::ShowSplash(UINT milliseconds) { return RunSplash(milliseconds, "Xferdesk"); }

BOOL CAboutDlg::OnInitDialog() {
  CSplashDlg::OnInitDialog();
  char program[MAX_PATH] = "", version[32];
  GetModuleFileNameA(nullptr, program, sizeof program);
  if (GetFileVersionText(program, version)) SetDlgItemText(IDC_ABOUT_VERSION, CString("Version ") + version);
  SetDlgItemText(IDC_ABOUT_PRODUCT, kProductLine);
  SetDlgItemText(IDC_ABOUT_SUPPORT, kSupportLine);
  // The splash sets its own caption after this.
  SetWindowText("Xferdesk - About");
  return TRUE;
}

void CXferdeskCommandLine::ParseParam(const char* param, BOOL flag, BOOL last) {
  CCommandLineInfo::ParseParam(param, flag, last);
  if (!flag && m_channelFile.IsEmpty()) m_channelFile = param;
}

CXferdeskApp::CXferdeskApp() : CWinApp("Xferdesk") {}

BEGIN_MESSAGE_MAP(CXferdeskApp, CWinApp)
  ON_COMMAND(ID_APP_ABOUT_CMD, OnAppAbout)
  ON_COMMAND(ID_FILE_NEW, OnFileNew)
  ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
  ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePrintSetup)
END_MESSAGE_MAP()

BOOL CXferdeskApp::InitInstance() {
  CString program = ProgramPath();
  m_programFolder = ProgramFolderOf(program);
  if (!AfxOleInit()) {
    AfxMessageBox(IDS_OLE_INIT_FAILED);
    return FALSE;
  }
  InitCommonControls();
  SetRegistryKey("Norvalis");
  LoadStdProfileSettings(4);
  CSingleDocTemplate* docs = new CSingleDocTemplate(IDR_MAINFRAME, WfNew<CXferdeskDoc, CDocument>,
                                                    WfNew<CMainFrame, CFrameWnd>, WfNew<CXDTreeView, CView>);
  AddDocTemplate(docs);
  m_server.ConnectTemplate(CLSID_XferdeskApplication, docs, TRUE);

  CXferdeskCommandLine info;
  ParseCommandLine(info);
  if (info.m_bRunEmbedded || info.m_bRunAutomated) {
    // The client drives the tool from here; nothing is shown until it
    // makes the window visible.
    CMainFrame::s_showSplash = FALSE;
    AfxOleSetUserCtrl(FALSE);
    return COleTemplateServer::RegisterAll();
  }
  COleTemplateServer::UpdateRegistryAll();

  // Printing, opening as a document and the like are not carried out: the
  // start always makes a new document; a file name is a channel file.
  CString channelFile = info.m_nShellCommand == CCommandLineInfo::FileOpen ? info.m_channelFile : CString();
  info.m_nShellCommand = CCommandLineInfo::FileNew;
  if (!ProcessShellCommand(info)) return FALSE;
  CMainFrame* frame = dynamic_cast<CMainFrame*>(m_pMainWnd);
  if (!frame) return FALSE;
  frame->ShowWindow(SW_SHOW);
  frame->SetWindowText(CMainFrame::kNoChannelTitle);
  frame->UpdateWindow();
  frame->CheckModelFiles();
  if (!program.IsEmpty()) CRegWriter(HKEY_LOCAL_MACHINE).WriteString(kAppPathsKey, "", program);
  if (!channelFile.IsEmpty()) frame->OpenChannelFile(channelFile);
  return TRUE;
}

int CXferdeskApp::ExitInstance() {
  AfxOleTerm();
  return CWinApp::ExitInstance();
}

void CXferdeskApp::OnAppAbout() {
  CAboutDlg about;
  about.DoModal();
}
