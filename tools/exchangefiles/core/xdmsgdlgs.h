// Two small modal dialogs: the details dialog for a message that needs
// more room than a message box, and the input dialog for one short value.
#pragma once

#include "winfw.h"

class CDetailsDlg : public CDialog {
 public:
  enum { IDD = 213, kText = 1076, kHelp = 1165, kExtra = 1166 };
  // Help shows only with a context, the extra button only with a text.
  CDetailsDlg(const char* title, const char* text, DWORD helpContext, const char* extraButton,
              CWnd* parent = nullptr);
  // 1 for Close, 1166 for the extra button.
  CString m_title, m_text, m_extra;
  DWORD m_helpContext;

 protected:
  DECLARE_MESSAGE_MAP()
  BOOL OnInitDialog() override;
  void OnCancel() override { EndDialog(IDOK); }
  void OnExtra() { EndDialog(kExtra); }
  void OnHelpButton();
};

class CInputDlg : public CDialog {
 public:
  enum { IDD = 181, kPrompt = 1036, kValue = 1020, kHelp = 1035 };
  CInputDlg(const char* title, const char* prompt, int maxLength, DWORD helpContext, CWnd* parent = nullptr);
  CString m_title, m_prompt;
  int m_maxLength;
  DWORD m_helpContext;
  // The edited text after OK; empty at first.
  CString m_value;

 protected:
  DECLARE_MESSAGE_MAP()
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnHelpButton();
};
