// The load-measurement program's about box (dialog 100), which is also the
// splash window of the start.
#pragma once

#include "lmshellres.h"
#include "winfw.h"

class CAboutDlg : public CSplashDlg {
 public:
  CAboutDlg() : CSplashDlg(IDD_ABOUTBOX) {}
  // The splash: made on the heap, captioned "RavixTool"; it deletes itself
  // when its time is up. FALSE when its timer could not be started.
  BOOL ShowSplash(UINT milliseconds);
};
