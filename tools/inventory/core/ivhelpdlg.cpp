// The inventory dialogs' help and placing.
#include "ivhelpdlg.h"

#include "ivdlgres.h"

// Opens WinHelp at the dialog's own m_nIDHelp topic, whether the help button, WM_HELP or F1 asks
// for it, and centers a dialog over its owner.
BEGIN_MESSAGE_MAP(CInvtrakDialog, CDialog)
ON_BN_CLICKED(IDC_DIALOG_HELP, OnHelpButton)
ON_MESSAGE(WM_HELP, OnHelpMessage)
END_MESSAGE_MAP()

void CInvtrakDialog::OnHelpButton() { WinHelp(m_nIDHelp, HELP_CONTEXT); }

LRESULT CInvtrakDialog::OnHelpMessage(WPARAM, LPARAM) {
  OnHelpButton();
  return TRUE;
}

BOOL CInvtrakDialog::PreTranslateMessage(MSG* msg) {
  // Caught before dispatch, so F1 also works while a child control has the focus; TRUE consumes
  // the key.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1 && (msg->hwnd == m_hWnd || IsChild(m_hWnd, msg->hwnd))) {
    OnHelpButton();
    return TRUE;
  }
  return CDialog::PreTranslateMessage(msg);
}

void CInvtrakDialog::CenterOverOwner() {
  HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  RECT box, over;
  GetWindowRect(&box);
  if (owner && ::IsWindowVisible(owner))
    ::GetWindowRect(owner, &over);
  else
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &over, 0);
  // An owner 800 wide at 100 and a box 300 wide give 100 + 250 = 350; negative results become 0.
  int x = over.left + (over.right - over.left - (box.right - box.left)) / 2;
  int y = over.top + (over.bottom - over.top - (box.bottom - box.top)) / 2;
  SetWindowPos(nullptr, x < 0 ? 0 : x, y < 0 ? 0 : y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
