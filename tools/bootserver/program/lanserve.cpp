// The boot server's start: the log window and its thread, NCS on the LLC
// of the first adapter (a failed start shows its box and ends with exit
// code 1), then the message loop; as the program ends, its terminate procedures
// close the network.
#include <windows.h>

#include "closenetform.h"
#include "llc.h"
#include "ncs.h"
#include "logform.h"
#include "logadm.h"
#include "sysabort.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  AnsiString dir = path;
  dir.erase(dir.find_last_of('\\') + 1);
  TLogForm log_form;
  logWindow log(dir, &log_form);
  log_form.Attach(&log);
  log.Start();
  ProgramPacketFatal fatal;
  TCloseNetworkForm close;
  try {
    NCS_Start(fatal, close);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    CallTerminateProcs();
  } catch (const EAbort&) {
    return 1;  // told already, or nothing to tell
  }
  return 0;
}
