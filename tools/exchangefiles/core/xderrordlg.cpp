// The error dialog.
#include "xderrordlg.h"

#include "textfill.h"

// Shows a failure and its reason in a modal dialog. The constructors keep the texts, null as
// empty, and OnInitDialog puts them into the controls once the window exists.
CErrorDlg::CErrorDlg(const char* message, const char* description, CWnd* owner)
    : CErrorDlg(message, description, "", owner) {}

CErrorDlg::CErrorDlg(const char* message, const char* description, const char* second, CWnd* owner)
    : CDialog(IDD, owner), m_message(message ? message : ""), m_description(description ? description : ""),
      m_second(second ? second : "") {}

BOOL CErrorDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText("Xferdesk");
  ::SendDlgItemMessageA(m_hWnd, kIcon, STM_SETICON, (WPARAM)LoadIconA(nullptr, IDI_WARNING), 0);
  // The edits break lines only at CR LF.
  NormalizeLineEndsIn(m_message, true);
  NormalizeLineEndsIn(m_description, true);
  ::SetDlgItemTextA(m_hWnd, kMessage, m_message);
  ::SetDlgItemTextA(m_hWnd, kDescription, m_description);
  // Without a text the button is only hidden, so the dialog shows Close alone; Escape still goes
  // through OnCancel.
  HWND second = ::GetDlgItem(m_hWnd, IDCANCEL);
  ::SetWindowTextA(second, m_second);
  ::ShowWindow(second, m_second.IsEmpty() ? SW_HIDE : SW_SHOW);
  CenterWindow();
  return TRUE;
}
