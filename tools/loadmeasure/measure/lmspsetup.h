// The dialog in which the user defines an SP load measurement: the CP load
// dialog's fields, and the SP group and node whose load is recorded.
#pragma once

#include "lmcpsetup.h"

class CSpSetupDlg : public CCpSetupDlg {
 public:
  // The counter is the program's SP load name counter.
  CSpSetupDlg(CSettingsSheet& settings, CMeasurementHandler& handler, IMeasurementNames& names, int& nameCounter,
              CWnd* parent = nullptr);
  ~CSpSetupDlg() override;

  int m_spNode = 0;   // position in the node list: 0 "A", 1 "B"
  int m_spgIndex = -1;  // position in the SPG list
  // What the main frame takes after IDOK.
  int m_spg = 0;     // the number the chosen entry shows
  int m_object = 0;  // 16 times the SPG plus 1 for node A, 2 for B

 protected:
  void ExchangeOwnFields(CDataExchange* dx) override;
  void InitOwnFields() override;
  int AcceptOwnFields() override;
  DECLARE_MESSAGE_MAP()
  void OnListClosed();

 private:
  CString ChosenText(int id);
};
