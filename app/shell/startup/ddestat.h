// The status sheet's "DDE status" page: the conversations of the DDE
// server, the hot links of the selected one, and its lock and end.
#pragma once

#include <windows.h>
#include <ddeml.h>

#include <vector>

#include "pxdlg.h"

class TDdeStatDlg : public TModelessDlg {
 public:
  enum { ListId = 1426, LockId = 1427, UnlockId = 1428, TerminateId = 1429, LinksId = 1430 };
  TDdeStatDlg(const char* templ, TWin* parent, TControlMap* map);
  ~TDdeStatDlg() override;
  static TModelessDlg* Factory(const char* templ, TWin* parent, TControlMap* map);
  static TDdeStatDlg* Current();
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  void Refresh();

 private:
  struct TLine {
    int channel;  // 0: "Main"
    HCONV conv;
  };
  void ShowSelected();
  std::vector<TLine> lines;
};

void RefreshDdeStatusPage();
