// The file tool's application object: its start as a program or as an
// automation server, in its fixed order, and the about box that is also
// the start's splash.
#pragma once

#include <windows.h>

#include "winfw.h"

extern const CLSID CLSID_XferdeskApplication;

// Where the start records the program that ran last (under
// HKEY_LOCAL_MACHINE, as the key's default value).
constexpr char kAppPathsKey[] = "Software\\Norvalis\\Xferdesk\\CurrentVersion\\AppPaths\\";

// The folder of the program path: drive and directory with a closing "\";
// empty when the path has none.
CString ProgramFolderOf(const char* programPath);

// The about box (dialog 100), also the splash window of the start.
class CAboutDlg : public CSplashDlg {
 public:
  CAboutDlg();
  // The splash: made on the heap, captioned "Xferdesk"; it deletes itself
  // when its time is up. FALSE when its timer could not be started.
  BOOL ShowSplash(UINT milliseconds);

 protected:
  BOOL OnInitDialog() override;
};

// The command line as the file tool takes it: every shell command becomes
// a new document (nothing is printed, opened as a document or registered
// away); a file name given is kept for the frame to open as a channel file.
class CXferdeskCommandLine : public CCommandLineInfo {
 public:
  void ParseParam(const char* param, BOOL flag, BOOL last) override;
  CString m_channelFile;
};

class CXferdeskApp : public CWinApp {
 public:
  CXferdeskApp();
  BOOL InitInstance() override;
  int ExitInstance() override;

  // The program folder, ending in "\"; empty when the path was not read.
  CString m_programFolder;
  COleTemplateServer m_server;

 protected:
  DECLARE_MESSAGE_MAP()
  void OnAppAbout();
};
