// The details and input dialogs.
#include "xdmsgdlgs.h"

#include "xdconsole.h"

// Runs two modal dialogs whose constructors only store the texts and limits, a null text becoming
// an empty one; the controls are filled when the window is initialised. The details dialog reports
// its outcome through the code it ends with, while the input dialog hands its text back in a
// member through the data exchange. In both, a help context of 0 hides the Help button and makes
// its handler do nothing.
CDetailsDlg::CDetailsDlg(const char* title, const char* text, DWORD helpContext, const char* extraButton,
                         CWnd* parent)
    : CDialog(IDD, parent), m_title(title ? title : ""), m_text(text ? text : ""),
      m_extra(extraButton ? extraButton : ""), m_helpContext(helpContext) {}

BEGIN_MESSAGE_MAP(CDetailsDlg, CDialog)
  ON_BN_CLICKED(kExtra, OnExtra)
  ON_BN_CLICKED(kHelp, OnHelpButton)
END_MESSAGE_MAP()

BOOL CDetailsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  HWND help = ::GetDlgItem(m_hWnd, kHelp);
  ::SetWindowTextA(help, "&Help");
  ::ShowWindow(help, m_helpContext ? SW_SHOW : SW_HIDE);
  HWND extra = ::GetDlgItem(m_hWnd, kExtra);
  ::SetWindowTextA(extra, m_extra);
  ::ShowWindow(extra, m_extra.IsEmpty() ? SW_HIDE : SW_SHOW);
  SetWindowText(m_title);
  HWND edit = ::GetDlgItem(m_hWnd, kText);
  AppendToEdit(edit, m_text);
  SetDlgItemText(IDOK, "&Close");
  // The message read from its start, nothing selected: the focus on Close.
  ::SendMessageA(edit, EM_SETSEL, 0, 0);
  ::SendMessageA(edit, EM_SCROLLCARET, 0, 0);
  ::SetFocus(::GetDlgItem(m_hWnd, IDOK));
  // FALSE keeps the focus just set; TRUE would let the dialog manager move it to its default
  // control.
  return FALSE;
}

void CDetailsDlg::OnHelpButton() {
  if (m_helpContext) WinHelp(m_helpContext, HELP_CONTEXT);
}

CInputDlg::CInputDlg(const char* title, const char* prompt, int maxLength, DWORD helpContext, CWnd* parent)
    : CDialog(IDD, parent), m_title(title ? title : ""), m_prompt(prompt ? prompt : ""), m_maxLength(maxLength),
      m_helpContext(helpContext) {}

BEGIN_MESSAGE_MAP(CInputDlg, CDialog)
  ON_BN_CLICKED(kHelp, OnHelpButton)
END_MESSAGE_MAP()

BOOL CInputDlg::OnInitDialog() {
  // A limit of 0 or less means no limit, here and in DoDataExchange.
  if (m_maxLength > 0) ::SendDlgItemMessageA(m_hWnd, kValue, EM_LIMITTEXT, m_maxLength, 0);
  CDialog::OnInitDialog();
  SetWindowText(m_title);
  SetDlgItemText(kPrompt, m_prompt);
  if (!m_helpContext) ::ShowWindow(::GetDlgItem(m_hWnd, kHelp), SW_HIDE);
  return TRUE;
}

void CInputDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, kValue, m_value);
  // Must directly follow the exchange of its field, because a failed check goes back to the
  // control exchanged last and keeps the dialog open.
  if (m_maxLength > 0) DDV_MaxChars(dx, m_value, m_maxLength);
}

void CInputDlg::OnHelpButton() {
  if (m_helpContext) WinHelp(m_helpContext, HELP_CONTEXT);
}
