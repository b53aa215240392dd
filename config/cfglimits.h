// The channel-limit page and the installation page under "Tellarc".
#pragma once

#include <windows.h>

#include "cfgpage.h"
#include "pxedit.h"
#include "pxstatic.h"

// Declares two settings pages: one edits a channel limit between fixed bounds through a spin
// control, the other displays the installed program.
class TMaxChnlDlg : public TCfgPage {
 public:
  enum { DefaultLimit = 50, LowestLimit = 9, HighestLimit = 100 };
  explicit TMaxChnlDlg(TConfigDlg* owner);

  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  int Apply() override;

 private:
  // Shared with the spin control through spinData, which holds its address.
  long value;
  TSpinData spinData;
  TSpinEdit* spin;
};

class TQvInstDlg : public TCfgPage {
 public:
  explicit TQvInstDlg(TConfigDlg* owner);
  int InitDlg(int focusId) override;

 private:
  char installDir[MAX_PATH];
  TXStatic* pathStatic;
};
