// The about box and splash.
#include "lmabout.h"

BOOL CAboutDlg::ShowSplash(UINT milliseconds) {
  CString caption;
  caption.LoadString(IDR_MAINFRAME);
  return RunSplash(milliseconds, caption);
}
