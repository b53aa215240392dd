// The application object: the message loop, the registry profile under the
// company's key, the command line and its shell command, the document
// templates with the new-document step and the recent-file list, help
// through the suite's help function, and the message boxes captioned with
// the application's name.
#pragma once

#include <windows.h>

#include "wfcmdline.h"
#include "wfcoll.h"
#include "wfrecent.h"
#include "wfwnd.h"

class CDocTemplate;
class CDocument;

// Where every application of the suite keeps its profile: this root, the
// application's name, then the section.
constexpr char kWfProfileRoot[] = "Software\\Norvalis";

class CWinApp : public CCmdTarget {
 public:
  // Without a name the application is named after its program file.
  explicit CWinApp(const char* appName = nullptr);
  ~CWinApp() override;

  HINSTANCE m_hInstance;
  CWnd* m_pMainWnd = nullptr;
  CString m_appName;
  CString m_helpFilePath;  // the program's path with ".hlp" until set
  int m_nCmdShow = SW_SHOWNORMAL;

  virtual BOOL InitInstance() { return TRUE; }
  // Runs the loop until WM_QUIT; answers ExitInstance's code.
  virtual int Run();
  virtual int ExitInstance() { return m_exitCode; }
  // Takes one message (waiting for it), lets the windows on its way
  // pre-translate it and dispatches it; FALSE on WM_QUIT.
  virtual BOOL PumpMessage();
  virtual BOOL PreTranslateMessage(MSG* msg);
  // Idle work while the queue is empty; TRUE asks for more calls.
  virtual BOOL OnIdle(LONG count);

  // The profile: HKEY_CURRENT_USER\Software\Norvalis\<name>\<section>,
  // or with the company key given here in place of "Norvalis".
  void SetRegistryKey(const char* key);
  void SetRegistryKey(UINT stringId);
  CString GetProfileKey(const char* section = nullptr) const;
  UINT GetProfileInt(const char* section, const char* entry, int defaultValue);
  BOOL WriteProfileInt(const char* section, const char* entry, int value);
  CString GetProfileString(const char* section, const char* entry, const char* defaultValue = nullptr);
  // A null value removes the entry; a null entry removes the section.
  BOOL WriteProfileString(const char* section, const char* entry, const char* value);

  // The process's own command line, or a whole line of the same form.
  void ParseCommandLine(CCommandLineInfo& info);
  void ParseCommandLine(CCommandLineInfo& info, const char* commandLine);
  // A new document (and its frame, the main window when there is none yet)
  // through the first template, the file opened, or printed and the
  // program ended; nothing for automation. FALSE ends the program.
  virtual BOOL ProcessShellCommand(CCommandLineInfo& info);

  // The application owns the templates added.
  void AddDocTemplate(CDocTemplate* docTemplate);
  int GetDocTemplateCount() const { return m_templates.GetSize(); }
  CDocTemplate* GetDocTemplate(int index) const {
    return index >= 0 && index < m_templates.GetSize() ? m_templates[index] : nullptr;
  }
  // The file through the first template; null when it could not be opened.
  virtual CDocument* OpenDocumentFile(const char* path);

  // The recent-file list: up to maxFiles entries of the profile section
  // "Recent File List" ("File1" ...), newest first.
  void LoadStdProfileSettings(UINT maxFiles = 4);
  virtual void AddToRecentFileList(const char* path);
  const CStringArray& GetRecentFileList() const { return m_recentList.Files(); }

  // Help goes to the suite's help function with this application's help
  // file; the main window owns it.
  virtual void WinHelp(DWORD_PTR data, UINT command = HELP_CONTEXT);
  // The printer set-up dialog, for frames that route the command here.
  void DoPrintSetup() { OnFilePrintSetup(); }

 protected:
  DECLARE_MESSAGE_MAP()
  void OnHelp();
  void OnHelpUsing();
  void OnAppExit();
  // The standard commands a derived class may route to: the default
  // new-document step, the open dialog and the printer set-up.
  void OnFileNew();
  void OnFileOpen();
  void OnFilePrintSetup();

 private:
  int m_exitCode = 0;
  CString m_registryKey;
  TWfArray<CDocTemplate*> m_templates;
  CRecentFileList m_recentList{0xE110, "Recent File List", "File%d", 0};
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);
const char* AfxGetAppName();

// A message box owned by the main window and captioned with the
// application's name.
int AfxMessageBox(const char* text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT textId, UINT type = MB_OK, UINT helpId = (UINT)-1);

// The program's entry: the application object's InitInstance, then its
// loop. The library's WinMain calls it.
int AfxWinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);
