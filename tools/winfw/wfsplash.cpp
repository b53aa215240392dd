// The splash and about dialog.
#include "wfsplash.h"

BEGIN_MESSAGE_MAP(CSplashDlg, CDialog)
  ON_WM_TIMER()
END_MESSAGE_MAP()

BOOL CSplashDlg::RunSplash(UINT milliseconds, const char* caption) {
  if (!Create(m_templateId, nullptr)) return FALSE;
  m_splash = true;
  if (caption) SetWindowText(caption);
  CenterOnScreen();
  ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // Close goes before the window shows, so that it is never seen; without
  // the timer it stays, and the user closes the splash.
  BOOL timed = SetTimer(kSplashTimer, milliseconds) != 0;
  if (timed)
    if (HWND close = ::GetDlgItem(m_hWnd, IDOK)) ::ShowWindow(close, SW_HIDE);
  UpdateWindow();
  ShowWindow(SW_SHOW);
  return timed;
}

void CSplashDlg::CenterOnScreen() {
  RECT area, own;
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0))
    SetRect(&area, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  GetWindowRect(&own);
  int width = own.right - own.left, height = own.bottom - own.top;
  ::SetWindowPos(m_hWnd, nullptr, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CSplashDlg::OnTimer(UINT_PTR id) {
  if (id != kSplashTimer || !m_splash) {
    CDialog::OnTimer(id);
    return;
  }
  KillTimer(kSplashTimer);
  DestroyWindow();
  // Nothing of the object is touched after this, on the way back either.
  delete this;
}
