// A bare Win32 program that shows one window: the yardstick of the start-up
// benchmark.
#include <windows.h>

// Registers a window class, shows one 400 by 300 window and pumps messages until it is closed.
// Destroying the window posts the quit message, on which GetMessageA returns 0 and the loop in
// WinMain ends.
static LRESULT CALLBACK Proc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcA(wnd, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  WNDCLASSA cls = {};
  cls.lpfnWndProc = Proc;
  cls.hInstance = instance;
  cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
  cls.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  cls.lpszClassName = "BareBenchWin";
  RegisterClassA(&cls);
  HWND wnd = CreateWindowExA(0, "BareBenchWin", "bare", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 400, 300,
                             nullptr, nullptr, instance, nullptr);
  ShowWindow(wnd, show);
  UpdateWindow(wnd);
  MSG msg;
  // Compared with 0 because GetMessageA returns -1 on an error, which a plain truth test would
  // take for a message.
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
