// A channel window's part of dropped files: the frame runs the drop, where
// each file is transmitted, scheduled or opened as the operator chooses.
#include "iowin.h"

void TIOWin::DropFiles(HDROP drop) {
  if (HWND frame = ::GetParent(::GetParent(hWnd))) SetForegroundWindow(frame);
  if (HWND client = ::GetParent(hWnd)) SendMessageA(client, WM_MDIACTIVATE, (WPARAM)hWnd, 0);
  host.DropFiles(drop, TransmissionState() != 0);
}
