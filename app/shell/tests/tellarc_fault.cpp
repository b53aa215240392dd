// A test copy of the terminal program that faults inside its message loop:
// a thread waits for the frame, hooks its window procedure and posts the
// message on which the hook writes through a null pointer. The program's
// own crash handling then ends the process.
#include <windows.h>

#include "myapp.h"
#include "startup.h"

namespace {

const UINT kFaultMessage = WM_APP + 0x2F;
WNDPROC FrameProc = nullptr;

LRESULT CALLBACK FaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kFaultMessage) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  }
  return CallWindowProcA(FrameProc, window, message, wParam, lParam);
}

DWORD WINAPI Saboteur(void*) {
  DWORD self = GetCurrentProcessId();
  for (int i = 0; i < 6000; ++i) {
    HWND frame = nullptr;
    while ((frame = FindWindowExA(nullptr, frame, QV_FRAME_CLASS, nullptr)) != nullptr) {
      DWORD owner = 0;
      GetWindowThreadProcessId(frame, &owner);
      if (owner != self) continue;
      FrameProc = (WNDPROC)SetWindowLongPtrA(frame, GWLP_WNDPROC, (LONG_PTR)FaultProc);
      PostMessageA(frame, kFaultMessage, 0, 0);
      return 0;
    }
    Sleep(100);
  }
  return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  HANDLE thread = CreateThread(nullptr, 0, Saboteur, nullptr, 0, nullptr);
  if (thread) CloseHandle(thread);
  return RunTellarc(instance);
}
