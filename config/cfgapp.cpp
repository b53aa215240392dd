// Start of the configuration utility.
#include "cfgapp.h"

#include <string.h>

#include "cfgvault.h"
#include "configdlg.h"
#include "pxtrace.h"
#include "pxwnd.h"
#include "regutil.h"

TMyApp::TMyApp(HINSTANCE instance) : TApp(instance, PxClientWndProc) { helpFile[0] = 0; }

void TMyApp::Start() { Main(); }

void TMyApp::Main() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  if (HWND running = FindWindowA(nullptr, CFG_TITLE)) {
    BringWindowToTop(running);
    SetForegroundWindow(running);
    return;
  }
  if (GetModuleFileNameA(Handle(), helpFile, sizeof helpFile)) {
    char* dot = strrchr(helpFile, '.');
    char* slash = strrchr(helpFile, '\\');
    if (dot && (!slash || dot > slash)) *dot = 0;
    if (strlen(helpFile) + 4 < sizeof helpFile) strcat(helpFile, ".hlp");
    SetHelpFile(helpFile);
  }
  PrepareConfigWindows();
  // A client of the naming module, as every caller of its directory calls.
  int started = NCStartup(512, 0);
  TConfigDlg* main = new TConfigDlg(IsUserAdministrator());
  if (main) main->Run();
  if (!main || !main->Handle()) {
    delete main;
    MessageBoxA(nullptr, "Memory allocation error", "ZT&C: TMyApp::Main", MB_OK | MB_ICONSTOP);
  } else {
    SetMainWin(main);
    // The trace's debugging window, made as the start logged, would lie
    // over the main window.
    TPxTrace::instance().ShowConsoleBeside(main->Handle());
    Run(ShowState());
  }
  if (started) NCShutDown();
  // OK and Cancel end the program: its debugging window does not hold it.
  TPxTrace::instance().CloseConsole();
}

int RunSuiteCfg(HINSTANCE instance) {
  TSystem* system = new TSystem();
  int code;
  {
    TMyApp app(instance);
    // The way the starter asked for the window to show.
    app.Init(nullptr, app.GetCmdLineEx(), SW_SHOWDEFAULT);
    app.Start();
    code = app.ExitCode();
  }
  delete system;
  return code;
}
