// The file tool's error dialog: what failed and the reason, each in a
// read-only edit, Close and an optional second button that ends it with 10.
#pragma once

#include "winfw.h"

class CErrorDlg : public CDialog {
 public:
  enum { IDD = 137, kIcon = 1058, kMessage = 1137, kDescription = 1134, kSecondResult = 10 };
  CErrorDlg(const char* message, const char* description, CWnd* owner = nullptr);
  CErrorDlg(const char* message, const char* description, const char* second, CWnd* owner = nullptr);

  CString m_message, m_description, m_second;

 protected:
  BOOL OnInitDialog() override;
  // Escape and the second button (id 2) both give 10.
  void OnCancel() override { EndDialog(kSecondResult); }
};
