// The logon dialogs of the Kestrax target: the password alone, or the user
// name with the password. While one is open, the module's targets pass the
// channel's data through instead of taking it as logon dialogue.
#include <windows.h>
#include <stdio.h>
#include <string.h>

#include "kestrax.h"
#include "kxres.h"
#include "helpcall.h"
#include "modpath.h"

namespace {

// Counts the dialogs now inside RunDialog for the whole module, not for one target, so a dialog
// opened by one target makes KxDialogOpen true for the others too.
int openDialogs;

// Lives on the stack of the asking function during the modal call; the dialog procedure reaches it
// through DWLP_USER. Each text holds 31 characters and the null.
struct TKxDialogData {
  DWORD helpContext;
  char userName[KX_TEXT_MAX + 1];
  char password[KX_TEXT_MAX + 1];
};

// "commapi.hlp" beside the driver.
void HelpFile(char* path, DWORD size) {
  // The sizeof counts the null, so the name needs 12 bytes and a MAX_PATH buffer leaves 248 for
  // the folder. A longer folder is dropped whole, leaving the bare file name.
  std::string folder = ThisModuleFolder();
  if (folder.size() + sizeof "commapi.hlp" > size) folder.clear();
  snprintf(path, size, "%scommapi.hlp", folder.c_str());
}

// F1 without Shift opens the topic of the whole dialog; other requests show a popup whose context
// is the control's own number.
void ShowHelp(HWND dialog, const HELPINFO* info, DWORD dialogContext) {
  char path[MAX_PATH];
  HelpFile(path, sizeof path);
  if (GetKeyState(VK_F1) < 0 && GetKeyState(VK_SHIFT) >= 0)
    CallPxHelp(dialog, path, HELP_CONTEXT, dialogContext);
  else if (info->iContextType == HELPINFO_WINDOW)
    CallPxHelp((HWND)info->hItemHandle, path, HELP_CONTEXTPOPUP, (ULONG_PTR)info->iCtrlId);
}

INT_PTR CALLBACK KxDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored it. Windows sends some messages earlier, hence the checks
  // of data below.
  TKxDialogData* data = (TKxDialogData*)GetWindowLongPtrA(dialog, DWLP_USER);
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      SendDlgItemMessageA(dialog, IDC_KX_PASSWORD, EM_LIMITTEXT, KX_TEXT_MAX, 0);
      SendDlgItemMessageA(dialog, IDC_KX_USERNAME, EM_LIMITTEXT, KX_TEXT_MAX, 0);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK && data) {
        GetDlgItemTextA(dialog, IDC_KX_USERNAME, data->userName, sizeof data->userName);
        GetDlgItemTextA(dialog, IDC_KX_PASSWORD, data->password, sizeof data->password);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
    case WM_HELP:
      if (data) ShowHelp(dialog, (const HELPINFO*)lParam, data->helpContext);
      return TRUE;
  }
  return FALSE;
}

bool RunDialog(const TargetInitRecord* record, const char* name, TKxDialogData* data) {
  HWND parent = record->hostWindow && IsWindow(record->hostWindow) ? record->hostWindow : 0;
  // The modal call runs its own message loop, so timers and reads of targets can run before it
  // returns; the count must be up during that time.
  ++openDialogs;
  INT_PTR answer = DialogBoxParamA(TrgInstance(), name, parent, KxDialogProc, (LPARAM)data);
  --openDialogs;
  return answer == IDOK;
}

}  // namespace

bool KxDialogOpen() { return openDialogs > 0; }

void KxWipe(void* buffer, size_t size) { SecureZeroMemory(buffer, size); }

bool KxAskPassword(const TargetInitRecord* record, char* password) {
  if (record->hostFlags & TRG_HOST_NODIALOG) return false;
  // Emptied before the dialog opens, so a cancelled dialog leaves no earlier password behind.
  KxWipe(password, KX_TEXT_SIZE);
  TKxDialogData data;
  memset(&data, 0, sizeof data);
  data.helpContext = KX_HELP_PASSWORD_DIALOG;
  bool accepted = RunDialog(record, "PASSWDDLG", &data);
  if (accepted) memcpy(password, data.password, sizeof data.password);
  KxWipe(&data, sizeof data);
  return accepted;
}

bool KxAskUserName(const TargetInitRecord* record, char* userName, char* password) {
  if (record->hostFlags & TRG_HOST_NODIALOG) return false;
  // Only an existing but hidden host window suppresses the dialog; without a host window it is
  // shown with no parent.
  if (record->hostWindow && IsWindow(record->hostWindow) && !IsWindowVisible(record->hostWindow)) return false;
  TKxDialogData data;
  memset(&data, 0, sizeof data);
  data.helpContext = KX_HELP_USERNAME_DIALOG;
  bool accepted = RunDialog(record, "USERNAMEDLG", &data);
  // After a cancel both of the caller's buffers keep what they held.
  if (accepted) {
    memcpy(userName, data.userName, sizeof data.userName);
    memcpy(password, data.password, sizeof data.password);
  }
  KxWipe(&data, sizeof data);
  return accepted;
}
