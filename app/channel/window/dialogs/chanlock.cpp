// Channel locking: the lock and unlock dialogs and the frame's operations
// that decide which channel windows are locked.
#include "chanlock.h"

#include <stdio.h>
#include <string.h>

#include "iowin.h"
#include "quiskwin.h"
#include "statwin.h"

TLockChoices LockChoices = {"Channel locked", "All channels locked", 0, 0, "", "", ""};

namespace {

void Copy(char* out, const char* text, int size) { lstrcpynA(out, text ? text : "", size); }

}  // namespace

// ------------------------------------------------------- lock dialog

TChnlLockDlg::TChnlLockDlg(TQuiskWin* frame, int scope)
    : TModalDlg("CHNL_LOCK_DLG", frame), frame(frame), scope(scope), initialising(0) {}

void TChnlLockDlg::EnableOk(int enable) {
  EnableDlgItem(IDOK, enable);
  DefaultID(enable ? IDOK : IDCANCEL);
}

void TChnlLockDlg::ShowChoice(int choice) {
  initialising = 1;
  SetDlgItemTextA(IDC_LOCK_MESSAGE, choice == IDC_LOCK_ALL ? LockChoices.allMessage : LockChoices.oneMessage);
  initialising = 0;
}

int TChnlLockDlg::InitDlg(int focusId) {
  initialising = 1;
  DlgHelpId(QV_LOCK_HELP);
  if (!LockChoices.oneMessage[0]) Copy(LockChoices.oneMessage, "Channel locked", sizeof LockChoices.oneMessage);
  if (!LockChoices.allMessage[0]) Copy(LockChoices.allMessage, "All channels locked", sizeof LockChoices.allMessage);
  SendDlgItemMsg(IDC_LOCK_USER, EM_LIMITTEXT, 31);
  SendDlgItemMsg(IDC_LOCK_PASSWORD, EM_LIMITTEXT, 31);
  SendDlgItemMsg(IDC_LOCK_MESSAGE, EM_LIMITTEXT, 79);
  int choice = scope == 1 ? IDC_LOCK_ALL : IDC_LOCK_CURRENT;
  CheckRadioButton(hWnd, IDC_LOCK_CURRENT, IDC_LOCK_ALL, choice);
  LockChoices.lastChoice = choice;
  SetDlgItemTextA(IDC_LOCK_USER, LockChoices.user);
  SetDlgItemTextA(IDC_LOCK_PASSWORD, LockChoices.password);
  ShowChoice(choice);
  initialising = 1;
  CheckDlgButton(IDC_LOCK_USE_PASSWORD, LockChoices.passwordRequired ? BST_CHECKED : BST_UNCHECKED);
  EnableDlgItem(IDC_LOCK_PASSWORD, LockChoices.passwordRequired);
  int focus = focusId;
  if (LockChoices.passwordRequired) {
    EnableOk(0);
    focus = IDC_LOCK_PASSWORD;
  } else {
    EnableOk(1);
  }
  initialising = 0;
  int result = TModalDlg::InitDlg(focusId);
  if (focus == IDC_LOCK_PASSWORD) {
    FocusDlgItem(IDC_LOCK_PASSWORD);
    return 0;
  }
  return result;
}

int TChnlLockDlg::Command(int id, unsigned notifyCode) {
  char text[80];
  switch (id) {
    case IDC_LOCK_CURRENT:
    case IDC_LOCK_ALL:
      if (notifyCode == BN_CLICKED && id != LockChoices.lastChoice) {
        // The edit still shows the other choice's message.
        GetDlgItemTextA(IDC_LOCK_MESSAGE, text, sizeof text);
        Copy(id == IDC_LOCK_ALL ? LockChoices.oneMessage : LockChoices.allMessage, text, 80);
        LockChoices.lastChoice = id;
        ShowChoice(id);
        scope = id == IDC_LOCK_ALL ? 1 : 0;
      }
      return 1;
    case IDC_LOCK_MESSAGE:
      if (notifyCode == EN_CHANGE && !initialising) {
        GetDlgItemTextA(IDC_LOCK_MESSAGE, text, sizeof text);
        Copy(DlgButtonChecked(IDC_LOCK_ALL) ? LockChoices.allMessage : LockChoices.oneMessage, text, 80);
      }
      return 1;
    case IDC_LOCK_USE_PASSWORD:
      if (notifyCode == BN_CLICKED) {
        LockChoices.passwordRequired = DlgButtonChecked(IDC_LOCK_USE_PASSWORD) == BST_CHECKED;
        if (LockChoices.passwordRequired) {
          EnableOk(0);
          EnableDlgItem(IDC_LOCK_PASSWORD, 1);
          FocusDlgItem(IDC_LOCK_PASSWORD);
        } else {
          EnableDlgItem(IDC_LOCK_PASSWORD, 0);
          initialising = 1;
          SetDlgItemTextA(IDC_LOCK_PASSWORD, "");
          initialising = 0;
          EnableOk(1);
        }
      }
      return 1;
    case IDC_LOCK_USER:
    case IDC_LOCK_PASSWORD:
      if (notifyCode == EN_CHANGE && !initialising) EnableOk(GetWindowTextLengthA(GetDlgItem(hWnd, id)) > 0);
      return 1;
  }
  return TModalDlg::Command(id, notifyCode);
}

int TChnlLockDlg::Ok() {
  GetDlgItemTextA(IDC_LOCK_USER, LockChoices.user, sizeof LockChoices.user);
  if (DlgButtonChecked(IDC_LOCK_USE_PASSWORD) == BST_CHECKED)
    GetDlgItemTextA(IDC_LOCK_PASSWORD, LockChoices.password, sizeof LockChoices.password);
  else
    LockChoices.password[0] = 0;
  scope = DlgButtonChecked(IDC_LOCK_ALL) == BST_CHECKED ? 1 : 0;
  if (scope == 1) {
    for (unsigned n = 1; n <= frame->ChannelLimit(); ++n)
      if (TIOWin* win = frame->GetChannel(n))
        if (win->Locks().IsIdle()) win->Locks().SetTexts(nullptr, nullptr, LockChoices.allMessage, 1);
  } else if (TIOWin* win = frame->GetChannel(0)) {
    if (win->Locks().IsIdle()) win->Locks().SetTexts(nullptr, nullptr, LockChoices.oneMessage, 0);
  }
  return TModalDlg::Ok();
}

// ----------------------------------------------------- unlock dialog

TChnlUnlockDlg::TChnlUnlockDlg(TWin* parent, int scope, const char* storedPassword, const char* lockUser)
    : TModalDlg("CHNL_UNLOCK_DLG", parent), scope(scope) {
  Copy(stored, storedPassword, sizeof stored);
  Copy(user, lockUser, sizeof user);
  typed[0] = 0;
  _snprintf(oneText, sizeof oneText - 1, "%s by %s", "Channel locked", user);
  oneText[sizeof oneText - 1] = 0;
  _snprintf(allText, sizeof allText - 1, "%s by %s", "All channels locked", user);
  allText[sizeof allText - 1] = 0;
}

int TChnlUnlockDlg::InitDlg(int focusId) {
  DlgHelpId(QV_UNLOCK_HELP);
  SendDlgItemMsg(IDC_UNLOCK_PASSWORD, EM_LIMITTEXT, 31);
  SetDlgItemTextA(IDC_UNLOCK_WHO, scope == 1 ? allText : oneText);
  SetWindowTextA(hWnd, scope == 1 ? "Tellarc - Unlock all channels" : "Tellarc - Unlock this channel");
  int result = TModalDlg::InitDlg(focusId);
  if (stored[0]) {
    EnableDlgItem(IDOK, 0);
    DefaultID(IDCANCEL);
    FocusDlgItem(IDC_UNLOCK_PASSWORD);
    return 0;
  }
  EnableDlgItem(IDC_UNLOCK_PASSWORD, 0);
  return result;
}

int TChnlUnlockDlg::Command(int id, unsigned notifyCode) {
  if (id == IDC_UNLOCK_PASSWORD) {
    if (notifyCode == EN_CHANGE) {
      int filled = GetWindowTextLengthA(GetDlgItem(hWnd, id)) > 0;
      EnableDlgItem(IDOK, filled);
      DefaultID(filled ? IDOK : IDCANCEL);
    }
    return 1;
  }
  return TModalDlg::Command(id, notifyCode);
}

int TChnlUnlockDlg::Ok() {
  GetDlgItemTextA(IDC_UNLOCK_PASSWORD, typed, sizeof typed);
  return TModalDlg::Ok();
}

// ------------------------------------------------------------ frame

int TQuiskWin::CmdLockChannel() {
  TIOWin* win = GetChannel(0);
  int scope = win ? win->Locks().scope : 0;
  if (win) win->Locks().password[0] = 0;
  LockChoices.password[0] = 0;
  if (win && win->Locks().user[0]) {
    Copy(LockChoices.user, win->Locks().user, sizeof LockChoices.user);
  } else {
    DWORD size = sizeof LockChoices.user;
    if (!GetUserNameA(LockChoices.user, &size)) LockChoices.user[0] = 0;
  }
  TChnlLockDlg dialog(this, scope);
  if (dialog.Run(QV_LOCK_HELP) != IDOK) return 0;
  return LockChannels(dialog.Scope(), LockChoices.password, LockChoices.user, nullptr);
}

int TQuiskWin::LockChannels(int scope, const char* password, const char* user, const char* message) {
  if (scope != 0 && scope != 1) return 0;
  TIOWin* current = GetChannel(0);
  if (scope == 0 && !current) return 0;
  if (menu) CheckMenuItem(menu, QV_CM_LOCK, MF_BYCOMMAND | MF_CHECKED);
  for (unsigned n = scope == 0 ? 0 : 1; n <= (scope == 0 ? 0 : channelLimit); ++n) {
    TIOWin* win = GetChannel(n);
    // Windows that the scheduler or a client holds keep their lock and texts.
    if (!win || !win->Locks().IsIdle()) continue;
    win->SetLocked(1);
    win->Locks().SetTexts(user ? user : "", password ? password : "", message, scope);
  }
  if (statusBar) statusBar->SetChannelLocked(current && current->IsLocked());
  return 1;
}

int TQuiskWin::CmdUnlockChannel() {
  TIOWin* win = GetChannel(0);
  if (!win) return 0;
  LockChoices.unlockPassword[0] = 0;
  TChnlUnlockDlg dialog(this, win->Locks().scope, win->Locks().password, win->Locks().user);
  if (dialog.Run(QV_UNLOCK_HELP) != IDOK) return 0;
  Copy(LockChoices.unlockPassword, dialog.Typed(), sizeof LockChoices.unlockPassword);
  if (UnlockChannels(win->Locks().scope, dialog.Typed(), win->Locks().password)) return 1;
  MessageBeep(MB_OK);
  if (statusBar) statusBar->SetMacroText("Wrong password!", 0);
  QvSeam("timed status text");
  return 0;
}

int TQuiskWin::UnlockChannels(int scope, const char* typed, const char* stored) {
  if (strcmp(typed ? typed : "", stored ? stored : "")) return 0;
  if (menu) CheckMenuItem(menu, QV_CM_LOCK, MF_BYCOMMAND | MF_UNCHECKED);
  TIOWin* current = GetChannel(0);
  if (scope == 0) {
    if (current && current->Locks().users > 0) current->SetLocked(0);
  } else {
    for (unsigned n = 1; n <= channelLimit; ++n) {
      TIOWin* win = GetChannel(n);
      // Only locks the user set with this password; the scheduler releases
      // its own.
      if (!win || win->Locks().users <= 0 || !lstrcmpA(win->Locks().user, "Scheduler")) continue;
      if (!strcmp(win->Locks().password, typed ? typed : "")) win->SetLocked(0);
    }
  }
  if (statusBar) statusBar->SetChannelLocked(current && current->IsLocked());
  return 1;
}
