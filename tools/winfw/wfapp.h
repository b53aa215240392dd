// The application object: the message loop, the registry profile under the
// company's key, help through the suite's help function, and the message
// boxes captioned with the application's name.
#pragma once

#include <windows.h>

#include "wfwnd.h"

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

  // The profile: HKEY_CURRENT_USER\Software\Norvalis\<name>\<section>.
  CString GetProfileKey(const char* section = nullptr) const;
  UINT GetProfileInt(const char* section, const char* entry, int defaultValue);
  BOOL WriteProfileInt(const char* section, const char* entry, int value);
  CString GetProfileString(const char* section, const char* entry, const char* defaultValue = nullptr);
  // A null value removes the entry; a null entry removes the section.
  BOOL WriteProfileString(const char* section, const char* entry, const char* value);

  // Help goes to the suite's help function with this application's help
  // file; the main window owns it.
  virtual void WinHelp(DWORD_PTR data, UINT command = HELP_CONTEXT);

 protected:
  DECLARE_MESSAGE_MAP()
  void OnHelp();
  void OnAppExit();

 private:
  int m_exitCode = 0;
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
