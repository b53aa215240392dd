// The boot server's start: one instance ("LanserveTestMap"), the log window
// and its thread, the status window, then the message loop. NCS and the
// services start on the image tool's first activation; a failed start of
// the adapter shows its box and ends with exit code 1. As the program ends,
// its terminate procedures close the network.
#include <windows.h>
#include <shellapi.h>

#include "closenetform.h"
#include "logadm.h"
#include "logform.h"
#include "ncpservices.h"
#include "singlestart.h"
#include "sysabort.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  HANDLE single = StartSingleInstance("LanserveTestMap", "Lan Service", "Lan Service is already running.");
  if (!single) return 1;
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  AnsiString dir = path;
  dir.erase(dir.find_last_of('\\') + 1);
  Application->Title = "Lan Service";
  int code = 0;
  try {
    TLogForm log_form;
    logWindow log(dir, &log_form);
    log_form.Attach(&log);
    log.Start();
    ProgramPacketFatal fatal;
    TCloseNetworkForm close;
    TNetServices services(fatal, close);
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    AnsiString image;
    if (argv && argc > 1) {
      char text[MAX_PATH * 2] = "";
      WideCharToMultiByte(CP_ACP, 0, argv[1], -1, text, sizeof text, nullptr, nullptr);
      image = text;
    }
    LocalFree(argv);
    TNCPForm form(services, image);
    Taboutw about(path);
    form.AboutBox = &about;
    form.LogWindow = &log_form;
    Application->MainForm = &form;
    ShowWindow(form.Handle(), SW_SHOWMINNOACTIVE);
    Application->Run();
    CallTerminateProcs();
  } catch (const EAbort&) {
    code = 1;  // told already, or nothing to tell
  } catch (const Exception& error) {
    Application->HandleException(error);
    code = 1;
  }
  CloseHandle(single);
  return code;
}
