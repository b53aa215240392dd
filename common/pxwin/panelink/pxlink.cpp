// The link code: the application object for a foreign host, window objects
// over its windows, and the window procedure of the library's windows.
#include "pxlink.h"

#include <new>

extern "C" LRESULT CALLBACK TheWndProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TWin* win = TWin::GetWin(wnd);
  if (!win) return 0;
  if (message == WM_DESTROY) {
    int autoDelete = win->IsAutoDelete();
    win->UnlinkWindow();
    if (autoDelete) delete win;
    return 0;
  }
  TMsg msg = {message, wParam, lParam, 0};
  return win->MsgProc(msg);
}

TWin* TPxLink::Link(HINSTANCE instance, HWND wnd) {
  if (!TApp::GetApp()) {
    app = new (std::nothrow) TLinkApp(instance);
    // Only one system object lives in a process: one made elsewhere stays.
    if (!TSystem::GetSystem()) system = new (std::nothrow) TSystem;
  }
  if (!wnd || !IsWindow(wnd)) return 0;
  if (TWin* win = TWin::GetWin(wnd)) return win;
  // The host may keep its own value in the user data, which the object
  // takes over while it is bound.
  LONG_PTR userData = GetWindowLongPtrA(wnd, GWLP_USERDATA);
  TWin* win = new TWin(wnd, 0);
  if (!win) return 0;
  try {
    bound.push_back(TBound{wnd, win, userData});
  } catch (...) {
    delete win;
    SetWindowLongPtrA(wnd, GWLP_USERDATA, userData);
    return 0;
  }
  if (app && !app->GetMainWin()) app->SetMainWin(win);
  return win;
}

void TPxLink::ReleaseWindows() {
  // Newest first, so that a window linked twice ends with its first value.
  for (auto it = bound.rbegin(); it != bound.rend(); ++it) {
    // An object that something else unbound may have gone with its window
    // already: it is left alone.
    if (!IsWindow(it->wnd) || TWin::GetWin(it->wnd) != it->win) continue;
    delete it->win;
    SetWindowLongPtrA(it->wnd, GWLP_USERDATA, it->userData);
  }
  bound.clear();
}

void TPxLink::ReleaseApp() {
  delete app;
  app = 0;
  delete system;
  system = 0;
}

bool TPxLink::Made(const TWin* win) const {
  for (const TBound& each : bound)
    if (each.win == win) return true;
  return false;
}
