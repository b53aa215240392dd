// The inventory program's start, its about box and its data source.
#include "ivapp.h"

#include <shlwapi.h>

#include <cstring>

#include "fileversion.h"
#include "ivframe.h"
#include "ivnode.h"
#include "ivops.h"
#include "ivres.h"
#include "ivterm.h"
#include "regutil.h"

namespace {

// Starts and ends the inventory program and registers the ODBC data source for its default
// database. InitInstance brings up the application context and the terminal event window, lets the
// shell command make document, frame and view, then titles and shows the main window and registers
// the data source last. ExitInstance takes the shared parts down in reverse order.
// RegisterAccessDataSource either leaves an existing source's values alone or builds a new one key
// by key, holding the registry keys in objects that close themselves.
const char kProductLine[] = "Node hardware inventory";
const char kSupportLine[] = "For Norvalis support, contact your local Norvalis office.";

// A registry key closed on every path.
class TKey {
 public:
  ~TKey() {
    if (m_key) RegCloseKey(m_key);
  }
  // The address is for a registry call to fill. A key already held would be overwritten without
  // being closed, so pass it only from an empty object.
  HKEY* Place() { return &m_key; }
  operator HKEY() const { return m_key; }

 private:
  HKEY m_key = nullptr;
};

// Any failure to open leads on to the create call, which also opens a key that exists by then.
bool OpenOrCreate(HKEY parent, const char* name, TKey& key) {
  if (RegOpenKeyExA(parent, name, 0, KEY_READ | KEY_WRITE, key.Place()) == ERROR_SUCCESS) return true;
  return RegCreateKeyExA(parent, name, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, key.Place(), nullptr) ==
         ERROR_SUCCESS;
}

// A text value stored with the byte count of its text, without the zero.
LONG WriteText(HKEY key, const char* name, const char* text) { return RegSetTextNoZero(key, name, text); }

void WriteNumber(HKEY key, const char* name, DWORD value) {
  RegSetValueExA(key, name, 0, REG_DWORD, (const BYTE*)&value, sizeof value);
}

}  // namespace

std::string BuildDriverPath(const char* systemDirectory) {
  // "C:\WINDOWS\system32\" and the same path without its last backslash both give
  // "C:\WINDOWS\system32\odbcjt32.dll"; a null directory gives "\odbcjt32.dll".
  std::string path = systemDirectory ? systemDirectory : "";
  if (!path.empty() && path.back() == '\\') path.pop_back();
  return path + "\\odbcjt32.dll";
}

long RegisterAccessDataSource(const char* name, const char* databasePath, HKEY root) {
  char system[250] = "";
  UINT length = GetSystemDirectoryA(system, sizeof system);
  // GetSystemDirectoryA answers 0 on failure and the size it needs when 250 bytes are too few. In
  // both cases the buffer's content is not used.
  if (!length || length >= sizeof system) system[0] = 0;
  std::string driver = BuildDriverPath(system);
  const char* path = databasePath ? databasePath : "";

  TKey software, odbc, odbcIni;
  // Each key is the parent of the next, so the order is fixed and the first failure stops the
  // chain.
  if (!OpenOrCreate(root, "Software", software) || !OpenOrCreate(software, "ODBC", odbc) ||
      !OpenOrCreate(odbc, "ODBC.INI", odbcIni))
    return E_FAIL;
  TKey source;
  LONG opened = RegOpenKeyExA(odbcIni, name, 0, KEY_READ | KEY_WRITE, source.Place());
  // RegSetValueA writes the unnamed value of a subkey called DBQ, which is separate from the value
  // DBQ that a new source gets below.
  if (opened == ERROR_SUCCESS) {
    // An existing data source keeps its values: the operator may have
    // pointed it elsewhere. The default path is only recorded beside them.
    RegSetValueA(source, "DBQ", REG_SZ, path, (DWORD)strlen(path));
    return 0;
  }
  // Only a missing key leads on to creation; other errors, such as denied access, go back to the
  // caller as they are.
  if (opened != ERROR_FILE_NOT_FOUND) return opened;

  TKey sources, engines, jet;
  // The two flags record how far the creation came, so that the clean-up below removes only what
  // this call has added.
  bool made = RegCreateKeyExA(odbcIni, name, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, source.Place(),
                              nullptr) == ERROR_SUCCESS;
  bool listed = made && OpenOrCreate(odbcIni, "ODBC Data Sources", sources) &&
                WriteText(sources, name, kAccessDriverName) == ERROR_SUCCESS;
  if (!listed || !OpenOrCreate(source, "Engines", engines) || !OpenOrCreate(engines, "Jet", jet)) {
    // No half-made data source stays behind, which the next start would
    // take for a complete one.
    if (listed) RegDeleteValueA(sources, name);
    // The key may already hold the subkey Engines, so it is deleted together with its subkeys.
    if (made) SHDeleteKeyA(odbcIni, name);
    return E_FAIL;
  }
  WriteText(source, "DBQ", path);
  WriteText(source, "Driver", driver.c_str());
  WriteNumber(source, "DriverId", 25);
  WriteText(source, "FIL", "MS Access;");
  WriteText(source, "PWD", "");
  WriteNumber(source, "SafeTransactions", 0);
  WriteText(source, "UID", "");
  WriteText(jet, "ImplicitCommitSync", "Yes");
  WriteNumber(jet, "MaxBufferSize", 512);
  WriteNumber(jet, "PageTimeout", 5);
  WriteNumber(jet, "Threads", 3);
  WriteText(jet, "UserCommitSync", "Yes");
  return 0;
}

CAboutDlg::CAboutDlg() : CSplashDlg(IDD_ABOUTBOX) {}

BOOL CAboutDlg::ShowSplash(UINT milliseconds) {
  CString title;
  title.LoadString(IDS_APP_TITLE);
  return RunSplash(milliseconds, title);
}

BOOL CAboutDlg::OnInitDialog() {
  CSplashDlg::OnInitDialog();
  char program[MAX_PATH] = "", version[32];
  GetModuleFileNameA(nullptr, program, sizeof program);
  if (GetFileVersionText(program, version)) SetDlgItemText(IDC_ABOUT_VERSION, version);
  SetDlgItemText(IDC_ABOUT_PRODUCT, kProductLine);
  SetDlgItemText(IDC_ABOUT_SUPPORT, kSupportLine);
  return TRUE;
}

CInvtrakApp::CInvtrakApp() : CWinApp("Obrelta") {}

BEGIN_MESSAGE_MAP(CInvtrakApp, CWinApp)
  ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
  ON_COMMAND(ID_FILE_NEW, OnFileNew)
  ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
  ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePrintSetup)
END_MESSAGE_MAP()

BOOL CInvtrakApp::InitInstance() {
  StartAppContext(m_hInstance);
  TerminalEventWindow();
  SetRegistryKey("Norvalis");
  LoadStdProfileSettings(4);
  AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, WfNew<CInvtrakDoc, CDocument>,
                                        WfNew<CMainFrame, CFrameWnd>, WfNew<CInvtrakList, CView>));
  CCommandLineInfo info;
  ParseCommandLine(info);
  if (!ProcessShellCommand(info)) return FALSE;
  // Started for automation, which the program does not serve: nothing to
  // show, and a loop without a window would never end.
  if (!m_pMainWnd) return FALSE;
  CString title;
  title.LoadString(IDR_MAINFRAME);
  // Only the part of the resource string before its first line feed is the title: "A\nB" gives
  // "A".
  int lineFeed = title.Find('\n');
  if (lineFeed >= 0) title = title.Left(lineFeed);
  m_pMainWnd->SetWindowText(title);
  SetAppTitle(title);
  SetMainWindow(m_pMainWnd->m_hWnd);
  // The node update reads the exchange the operator picks.
  if (CMainFrame* frame = dynamic_cast<CMainFrame*>(m_pMainWnd))
    if (frame->GetInvtrakDoc()) frame->GetInvtrakDoc()->SetNodeUpdate(ExchangeNodeUpdate());
  m_pMainWnd->ShowWindow(SW_SHOW);
  m_pMainWnd->UpdateWindow();
  // The two parts are joined as they stand, so the separator has to come from GetProgramDirectory.
  std::string database = std::string(GetProgramDirectory()) + kDefaultDatabaseFile;
  RegisterAccessDataSource(kDataSourceName, database.c_str());
  return TRUE;
}

int CInvtrakApp::ExitInstance() {
  // The window handle is withdrawn first and the context ends last, after the event window that
  // was made within it.
  SetMainWindow(nullptr);
  DestroyTerminalEventWindow();
  EndAppContext();
  return CWinApp::ExitInstance();
}

void CInvtrakApp::OnAppAbout() {
  CAboutDlg about;
  about.DoModal();
}
