// The gateway login dialog: user name and password, both at most 63
// characters.
#include <stdio.h>
#include <string.h>

#include "marlixres.h"
#include "modpath.h"
#include "pontus.h"
#include "textutil.h"
#include "helpcall.h"

namespace {

// Asks the operator for the gateway account in a modal dialog that works on a private copy of the
// texts. RunUserNameDialog hands the address of that copy to WM_INITDIALOG, which stores it with
// the dialog for later messages. OK writes the fields into the copy, and only then does the
// caller's text change. The copy is wiped after either answer.
struct TLoginTexts {
  char userName[PONTUS_USER_SIZE];
  char password[PONTUS_PASSWORD_SIZE];
};

// "commapi.hlp" beside the driver.
void HelpFile(char* path) {
  std::string folder = ThisModuleFolder();
  // sizeof counts the literal's NUL, so a folder that passes leaves room for the full path; a
  // longer one is dropped and the bare file name remains.
  if (folder.size() + sizeof "commapi.hlp" > MAX_PATH) folder.clear();
  snprintf(path, MAX_PATH, "%scommapi.hlp", folder.c_str());
}

INT_PTR CALLBACK UserNameDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null for messages that arrive before WM_INITDIALOG, hence the test at IDOK.
  TLoginTexts* texts = (TLoginTexts*)GetWindowLongPtrA(dialog, DWLP_USER);
  switch (message) {
    case WM_INITDIALOG:
      texts = (TLoginTexts*)lParam;
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      SendDlgItemMessageA(dialog, IDC_PONTUS_USER, EM_LIMITTEXT, PONTUS_DIALOG_LIMIT, 0);
      SendDlgItemMessageA(dialog, IDC_PONTUS_PASSWORD, EM_LIMITTEXT, PONTUS_DIALOG_LIMIT, 0);
      SetDlgItemTextA(dialog, IDC_PONTUS_USER, texts->userName);
      // The focus moves once the dialog is up.
      if (texts->userName[0]) SetTimer(dialog, TID_FOCUS, 1, 0);
      return TRUE;
    case WM_TIMER:
      if (wParam != TID_FOCUS) return FALSE;
      // The timer repeats by nature and would keep pulling the focus back to the password field.
      KillTimer(dialog, TID_FOCUS);
      SetFocus(GetDlgItem(dialog, IDC_PONTUS_PASSWORD));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK && texts) {
        // The count includes the NUL: 63 characters and the end mark exactly fill the 64-byte
        // password buffer.
        GetDlgItemTextA(dialog, IDC_PONTUS_USER, texts->userName, PONTUS_DIALOG_LIMIT + 1);
        GetDlgItemTextA(dialog, IDC_PONTUS_PASSWORD, texts->password, PONTUS_DIALOG_LIMIT + 1);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    case WM_HELP: {
      char path[MAX_PATH];
      HelpFile(path);
      const HELPINFO* info = (const HELPINFO*)lParam;
      if (GetKeyState(VK_F1) < 0 && GetKeyState(VK_SHIFT) >= 0)
        CallPxHelp(dialog, path, HELP_CONTEXT, IDH_PONTUS_USERNAMEDLG);
      else if (info && info->iContextType == HELPINFO_WINDOW)
        CallPxHelp((HWND)info->hItemHandle, path, HELP_CONTEXTPOPUP, (ULONG_PTR)info->iCtrlId);
      return TRUE;
    }
    default: return FALSE;
  }
}

}  // namespace

bool RunUserNameDialog(HWND parent, char* userName, char* password) {
  TLoginTexts texts;
  memset(&texts, 0, sizeof texts);
  CopyStringN(texts.userName, userName, sizeof texts.userName);
  INT_PTR answer = DialogBoxParamA(TrgInstance(), "USERNAMEDLG", parent, UserNameDlgProc, (LPARAM)&texts);
  // A dialog that cannot be created returns 0 or -1, which counts as a cancel.
  bool accepted = answer == IDOK;
  if (accepted) {
    CopyStringN(userName, texts.userName, PONTUS_USER_SIZE);
    CopyStringN(password, texts.password, PONTUS_PASSWORD_SIZE);
  }
  SecureZeroMemory(&texts, sizeof texts);
  return accepted;
}
