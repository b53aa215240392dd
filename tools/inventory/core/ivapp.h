// The inventory program's application object: its start in its fixed
// order, the about box that is also the start's splash, and the ODBC data
// source through which it reaches its default inventory database.
#pragma once

#include <windows.h>

#include <string>

#include "winfw.h"

// The data source the start registers, and its database file beside the
// program.
constexpr char kDataSourceName[] = "Access HVX";
constexpr char kDefaultDatabaseFile[] = "acchvx.mdb";
constexpr char kAccessDriverName[] = "Microsoft Access Driver (*.mdb)";

// The driver's path from a system directory: one trailing backslash
// removed, then "\odbcjt32.dll".
std::string BuildDriverPath(const char* systemDirectory);
// Registers the data source under HKEY_LOCAL_MACHINE\Software\ODBC\ODBC.INI
// (under root in its place, when given): 0, a registry error, or E_FAIL
// when one of its keys can be neither opened nor created. A data source
// that exists keeps its values; only the subkey "DBQ" records the path.
long RegisterAccessDataSource(const char* name, const char* databasePath, HKEY root = HKEY_LOCAL_MACHINE);

// The about box (dialog 100), also the splash window of the start.
class CAboutDlg : public CSplashDlg {
 public:
  CAboutDlg();
  // The splash: made on the heap, it deletes itself when its time is up.
  BOOL ShowSplash(UINT milliseconds);

 protected:
  BOOL OnInitDialog() override;
};

class CInvtrakApp : public CWinApp {
 public:
  CInvtrakApp();
  BOOL InitInstance() override;
  int ExitInstance() override;
  // The recent-file list stays empty.
  void AddToRecentFileList(const char*) override {}

 protected:
  DECLARE_MESSAGE_MAP()
  void OnAppAbout();
};
