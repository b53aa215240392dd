// The channel list dialog of the channel menus: the open channels, or the
// closed channels that have a desktop record with a name.
#pragma once

#include "pxdlg.h"

class TQuiskWin;

class TMoreChnlDlg : public TModalDlg {
 public:
  enum { ListId = 597 };
  // closed: list the closed channels instead of the open ones.
  TMoreChnlDlg(TQuiskWin* frame, int closed, const char* title);
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  // The channel of the chosen item once the dialog ended with OK; 0 else.
  int Chosen() const { return chosen; }

 private:
  void Add(int number, const char* menuText, int select);
  TQuiskWin* frame;
  int closed;
  int chosen;
  const char* title;
};
