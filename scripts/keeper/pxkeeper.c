/* pxkeeper [READYFILE]: holds a hidden window for the length of a test run,
   so that Wine's desktop and service processes start once and stay up
   instead of starting again (and racing) for every test program. Writes
   READYFILE once its window exists; exits with 1 when no window can be made
   (a process whose desktop failed to start never gets one, so the caller
   starts a new keeper). */
#include <windows.h>

int WINAPI WinMain(HINSTANCE inst, HINSTANCE prev, LPSTR cmd, int show) {
  MSG msg;
  HWND wnd = CreateWindowExA(0, "STATIC", "pxkeeper", WS_POPUP, 0, 0, 1, 1, 0, 0, inst, 0);
  if (!wnd)
    return 1;
  if (cmd && *cmd) {
    HANDLE f = CreateFileA(cmd, GENERIC_WRITE, 0, 0, CREATE_ALWAYS, 0, 0);
    if (f != INVALID_HANDLE_VALUE)
      CloseHandle(f);
  }
  while (GetMessageA(&msg, 0, 0, 0) > 0)
    DispatchMessageA(&msg);
  return 0;
}
