// The application object and the process-wide accessors.
#include "wfapp.h"

#include <cstring>

#include "company.h"
#include "helpcall.h"
#include "wfdialog.h"
#include "wfdoc.h"
#include "wfframe.h"

namespace {

// Runs a program around one application object: the constructor puts it in a process-wide pointer,
// and AfxWinMain fetches it there, hands it the instance and show command, calls InitInstance and
// enters the loop. The loop alternates idle work with pumped messages until the quit message
// brings the exit code. Around that, the object keeps settings in the current user's registry,
// turns a parsed command line into a document action through its first template, and passes help
// requests on. It must exist before AfxWinMain runs, or that answers -1.
constexpr bool StartsWith(const char* text, const char* prefix) {
  return !*prefix || (*text == *prefix && StartsWith(text + 1, prefix + 1));
}
// The kit's modules keep their settings under the same company key.
static_assert(StartsWith(ORVEL_KIT_KEY, kWfProfileRoot), "one company key for the suite");

// Null before an application object is constructed and after it is destroyed; the accessors at the
// end then give fallbacks.
CWinApp* g_app = nullptr;
HINSTANCE g_resources = nullptr;

// A registry key closed on every path.
class TRegKey {
 public:
  ~TRegKey() {
    if (key) RegCloseKey(key);
  }
  HKEY key = nullptr;
};

CString ModuleName() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  return path;
}

}  // namespace

CWinApp::CWinApp(const char* appName) : m_hInstance(GetModuleHandleA(nullptr)) {
  CString path = ModuleName();
  if (appName) {
    m_appName = appName;
  } else {
    // Without a backslash ReverseFind gives -1, so Mid starts at 0. "C:\bin\tool.exe" gives
    // "tool.exe", then "tool".
    CString file = path.Mid(path.ReverseFind('\\') + 1);
    int dot = file.ReverseFind('.');
    m_appName = dot > 0 ? file.Left(dot) : file;
  }
  int dot = path.ReverseFind('.');
  // A dot counts only behind the last backslash: "C:\v1.2\tool" becomes "C:\v1.2\tool.hlp", not
  // "C:\v1.hlp".
  m_helpFilePath = (dot > path.ReverseFind('\\') ? path.Left(dot) : path) + ".hlp";
  g_app = this;
}

CWinApp::~CWinApp() {
  // A template's frame and document go with it.
  for (int i = 0; i < m_templates.GetSize(); ++i) delete m_templates[i];
  // An object constructed later has taken over the pointer, and destroying an earlier one must not
  // clear it.
  if (g_app == this) g_app = nullptr;
}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
  ON_COMMAND(ID_HELP, OnHelp)
  ON_COMMAND(ID_HELP_USING, OnHelpUsing)
  ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()

void CWinApp::OnHelp() { WinHelp(0, HELP_FINDER); }
void CWinApp::OnHelpUsing() { WinHelp(0, HELP_HELPONHELP); }

void CWinApp::OnAppExit() {
  // The window's own close handling runs, so it may still decline; the loop is not ended here.
  if (m_pMainWnd) m_pMainWnd->SendMessage(WM_CLOSE);
}

BOOL CWinApp::PreTranslateMessage(MSG* msg) { return WfPreTranslate(msg); }

BOOL CWinApp::PumpMessage() {
  MSG msg;
  BOOL got = GetMessageA(&msg, nullptr, 0, 0);
  // GetMessage answers -1 on an error, which would pass for true as a BOOL. Both cases end the
  // loop, the error with exit code -1.
  if (got == 0 || got == -1) {
    m_exitCode = got == 0 ? (int)msg.wParam : -1;
    return FALSE;
  }
  // A message used up by the pre-translation must not be dispatched a second time.
  if (!PreTranslateMessage(&msg)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return TRUE;
}

// Idle work takes two calls: count 0 updates the buttons and asks for more, count 1 drops the
// temporary window map and answers FALSE, so that Run goes on to wait for a message.
BOOL CWinApp::OnIdle(LONG count) {
  if (count == 0) {
    // The main window's buttons follow their commands' enabling handlers.
    if (m_pMainWnd && m_pMainWnd->m_hWnd && IsWindowVisible(m_pMainWnd->m_hWnd))
      m_pMainWnd->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    return TRUE;
  }
  CWnd::DeleteTempMap();
  return FALSE;
}

int CWinApp::Run() {
  LONG idle = 0;
  MSG msg;
  for (;;) {
    // PM_NOREMOVE leaves the message for PumpMessage to take. On an empty queue OnIdle(0) and
    // OnIdle(1) run, then PumpMessage blocks until something arrives.
    while (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) && OnIdle(idle++)) {
    }
    do {
      if (!PumpMessage()) return ExitInstance();
      // Each message restarts the idle count, so the buttons are updated again once the queue has
      // run dry.
      idle = 0;
    } while (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  }
}

void CWinApp::SetRegistryKey(const char* key) { m_registryKey = key ? key : ""; }

void CWinApp::SetRegistryKey(UINT stringId) {
  CString key;
  key.LoadString(stringId);
  SetRegistryKey(key);
}

CString CWinApp::GetProfileKey(const char* section) const {
  // Registry key "Key", application "Tool" and section "View" give "Software\Key\Tool\View"; a
  // null or empty section gives the application's own key.
  CString root = m_registryKey.IsEmpty() ? CString(kWfProfileRoot) : "Software\\" + m_registryKey;
  CString key = root + "\\" + m_appName;
  if (section && *section) key += CString("\\") + section;
  return key;
}

UINT CWinApp::GetProfileInt(const char* section, const char* entry, int defaultValue) {
  TRegKey key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, GetProfileKey(section), 0, KEY_READ, &key.key) != ERROR_SUCCESS)
    return defaultValue;
  DWORD type = 0, value = 0, size = sizeof value;
  // The size goes in as the room in value and comes back as the stored length. A missing entry,
  // another type or another length all yield the default.
  if (RegQueryValueExA(key.key, entry, nullptr, &type, (BYTE*)&value, &size) != ERROR_SUCCESS || type != REG_DWORD ||
      size != sizeof value)
    return defaultValue;
  // A negative number comes back as unsigned, -1 as 4294967295, so callers expecting a sign
  // convert to int.
  return value;
}

BOOL CWinApp::WriteProfileInt(const char* section, const char* entry, int value) {
  TRegKey key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, GetProfileKey(section), 0, nullptr, 0, KEY_WRITE, nullptr, &key.key,
                      nullptr) != ERROR_SUCCESS)
    return FALSE;
  DWORD data = (DWORD)value;
  return RegSetValueExA(key.key, entry, 0, REG_DWORD, (const BYTE*)&data, sizeof data) == ERROR_SUCCESS;
}

CString CWinApp::GetProfileString(const char* section, const char* entry, const char* defaultValue) {
  CString fallback(defaultValue);
  TRegKey key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, GetProfileKey(section), 0, KEY_READ, &key.key) != ERROR_SUCCESS)
    return fallback;
  DWORD type = 0, size = 0;
  // This first query passes no buffer and only learns the type and length.
  if (RegQueryValueExA(key.key, entry, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return fallback;
  CString value;
  // The extra byte holds the closing zero: "abc" stored as 3 bytes fills indexes 0 to 2, and the
  // zero goes to 3.
  char* buffer = value.GetBuffer(size + 1);
  if (RegQueryValueExA(key.key, entry, nullptr, &type, (BYTE*)buffer, &size) != ERROR_SUCCESS) return fallback;
  buffer[size] = '\0';  // a stored text need not end with a zero
  value.ReleaseBuffer();
  return value;
}

BOOL CWinApp::WriteProfileString(const char* section, const char* entry, const char* value) {
  // Handled before the key is opened, as the key itself goes. Windows refuses while it still has
  // subkeys.
  if (!entry) return RegDeleteKeyA(HKEY_CURRENT_USER, GetProfileKey(section)) == ERROR_SUCCESS;
  TRegKey key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, GetProfileKey(section), 0, nullptr, 0, KEY_WRITE, nullptr, &key.key,
                      nullptr) != ERROR_SUCCESS)
    return FALSE;
  // Removing an entry that does not exist answers FALSE.
  if (!value) return RegDeleteValueA(key.key, entry) == ERROR_SUCCESS;
  return RegSetValueExA(key.key, entry, 0, REG_SZ, (const BYTE*)value, (DWORD)strlen(value) + 1) == ERROR_SUCCESS;
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info) { WfParseCommandLine(info, GetCommandLineA()); }

void CWinApp::ParseCommandLine(CCommandLineInfo& info, const char* commandLine) {
  WfParseCommandLine(info, commandLine);
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info) {
  switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
      OnFileNew();
      // OnFileNew returns nothing, so success is judged by whether a main window exists
      // afterwards.
      return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
      return OpenDocumentFile(info.m_strFileName) != nullptr;
    case CCommandLineInfo::FilePrint:
      // The document is printed and the program ends.
      if (OpenDocumentFile(info.m_strFileName) && m_pMainWnd) m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
      return FALSE;
    case CCommandLineInfo::FileNothing:
      return TRUE;
  }
  return FALSE;
}

void CWinApp::AddDocTemplate(CDocTemplate* docTemplate) {
  // The destructor deletes each entry, so a template must come from new and be added only once.
  // The first one added serves all new and opened documents.
  if (docTemplate) m_templates.Add(docTemplate);
}

CDocument* CWinApp::OpenDocumentFile(const char* path) {
  CDocTemplate* first = GetDocTemplate(0);
  return first ? first->OpenDocumentFile(path) : nullptr;
}

void CWinApp::OnFileNew() {
  // A null path asks the template for a new document.
  if (CDocTemplate* first = GetDocTemplate(0)) first->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen() {
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, "All Files (*.*)|*.*||",
                     m_pMainWnd);
  if (dialog.DoModal() == IDOK) OpenDocumentFile(dialog.GetPathName());
}

void CWinApp::OnFilePrintSetup() {
  PRINTDLGA setup = {};
  setup.lStructSize = sizeof setup;
  setup.hwndOwner = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
  setup.Flags = PD_PRINTSETUP;
  if (PrintDlgA(&setup)) {
    // PrintDlg leaves these memory blocks to its caller to free.
    if (setup.hDevMode) GlobalFree(setup.hDevMode);
    if (setup.hDevNames) GlobalFree(setup.hDevNames);
  }
}

void CWinApp::LoadStdProfileSettings(UINT maxFiles) {
  // The maximum is set before the entries are read; while it is 0, AddToRecentFileList does
  // nothing.
  m_recentList.SetMaxSize((int)maxFiles);
  m_recentList.ReadList(this);
}

void CWinApp::AddToRecentFileList(const char* path) {
  if (!path || !*path || !m_recentList.GetMaxSize()) return;
  m_recentList.Add(path);
  // Written at once, so the list does not depend on an orderly exit.
  m_recentList.WriteList(this);
}

void CWinApp::WinHelp(DWORD_PTR data, UINT command) {
  HWND owner = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
  CallPxHelp(owner, m_helpFilePath, command, data);
}

CWinApp* AfxGetApp() { return g_app; }
CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }
HINSTANCE AfxGetInstanceHandle() { return g_app ? g_app->m_hInstance : GetModuleHandleA(nullptr); }
HINSTANCE AfxGetResourceHandle() { return g_resources ? g_resources : AfxGetInstanceHandle(); }
void AfxSetResourceHandle(HINSTANCE module) { g_resources = module; }
const char* AfxGetAppName() { return g_app ? (const char*)g_app->m_appName : ""; }

int AfxMessageBox(const char* text, UINT type, UINT) {
  HWND owner = nullptr;
  if (CWnd* main = AfxGetMainWnd()) owner = main->m_hWnd;
  // The main window is disabled while a modal dialog is up; the active window then owns the box.
  if (!owner || !IsWindowEnabled(owner)) owner = GetActiveWindow();
  return MessageBoxA(owner, text, AfxGetAppName(), type);
}

int AfxMessageBox(UINT textId, UINT type, UINT helpId) {
  CString text;
  text.LoadString(textId);
  return AfxMessageBox(text, type, helpId == (UINT)-1 ? textId : helpId);
}

int AfxWinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  CWinApp* app = AfxGetApp();
  if (!app) return -1;
  app->m_hInstance = instance;
  app->m_nCmdShow = show;
  if (!app->InitInstance()) {
    // A failed InitInstance may already have made its window, which is destroyed before
    // ExitInstance supplies the code.
    if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd) app->m_pMainWnd->DestroyWindow();
    return app->ExitInstance();
  }
  return app->Run();
}
