// The start's main frame.
#include "ivframe.h"

#include "ivapp.h"

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
  ON_WM_CREATE()
END_MESSAGE_MAP()

int CMainFrame::OnCreate(LPCREATESTRUCT create) {
  if (CFrameWnd::OnCreate(create) == -1) return -1;
  // The splash owns itself from here on.
  CAboutDlg* splash = new CAboutDlg;
  if (!splash->ShowSplash(kSplashMs) && !splash->m_hWnd) delete splash;
  return 0;
}
