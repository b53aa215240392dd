// Channel locking: the lock and unlock dialogs; the frame's operations
// that decide which channel windows are locked are in framelocks.cpp.
#include "chanlock.h"

#include <stdio.h>
#include <string.h>

// Runs two modal dialogs: one collects the user, optional password and message for a lock, the
// other takes the password for an unlock. The lock dialog fills its controls from the global
// LockChoices in InitDlg; Command writes the messages and the password switch back as they change,
// while the user and password wait for Ok. A flag silences the edit notifications that the
// dialog's own SetDlgItemTextA calls raise. The unlock dialog works on copies of its inputs and
// hands the typed text out through Typed() without comparing it.
TLockChoices LockChoices = {"Channel locked", "All channels locked", 0, 0, "", "", ""};

namespace {

// Null becomes an empty string. lstrcpynA cuts the text to size - 1 characters and terminates it,
// so a 32-byte field keeps at most 31.
void Copy(char* out, const char* text, int size) { lstrcpynA(out, text ? text : "", size); }

}  // namespace

// ------------------------------------------------------- lock dialog

TChnlLockDlg::TChnlLockDlg(TWin* parent, int scope)
    : TModalDlg("CHNLLOCKDLG", parent), scope(scope), initialising(0) {}

// Enter goes to the default button, so Cancel takes that role while OK is disabled.
void TChnlLockDlg::EnableOk(int enable) {
  EnableDlgItem(IDOK, enable);
  DefaultID(enable ? IDOK : IDCANCEL);
}

// Leaves initialising at 0 whatever it was before, so InitDlg has to set it again for the controls
// it fills afterwards.
void TChnlLockDlg::ShowChoice(int choice) {
  initialising = 1;
  SetDlgItemTextA(IDC_LOCK_MESSAGE, choice == IDC_LOCK_ALL ? LockChoices.allMessage : LockChoices.oneMessage);
  initialising = 0;
}

int TChnlLockDlg::InitDlg(int focusId) {
  initialising = 1;
  DlgHelpId(QV_LOCK_HELP);
  // A message the user emptied earlier gets its standard text back when the dialog next opens.
  if (!LockChoices.oneMessage[0]) Copy(LockChoices.oneMessage, "Channel locked", sizeof LockChoices.oneMessage);
  if (!LockChoices.allMessage[0]) Copy(LockChoices.allMessage, "All channels locked", sizeof LockChoices.allMessage);
  // Each limit is the size of the receiving buffer less one byte for the terminator: 32 and 80
  // bytes in TLockChoices.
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
      // A click on the button already chosen is ignored; without this test the shown text would be
      // stored under the other choice.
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
        // Stored on each edit, so the text stays in LockChoices even when the dialog is cancelled.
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
          // Keeps the EN_CHANGE of this clearing from the handler below, which would take the
          // empty edit as a reason to disable OK.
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
  return TModalDlg::Ok();
}

// ----------------------------------------------------- unlock dialog

TChnlUnlockDlg::TChnlUnlockDlg(TWin* parent, int scope, const char* storedPassword, const char* lockUser)
    : TModalDlg("CHNLUNLOCKDLG", parent), scope(scope) {
  Copy(stored, storedPassword, sizeof stored);
  // Has to come before the two texts below, which print this shortened copy.
  Copy(user, lockUser, sizeof user);
  typed[0] = 0;
  // _snprintf writes no terminator when the text is cut, hence the explicit zero after each call.
  // With a 31-character user the longer text takes 19 + 4 + 31 = 54 characters.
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
  // A stored password makes OK wait for input. Without one there is nothing to type, so the edit
  // is disabled and OK is left alone.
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
      // Only the length counts here: a single character enables OK, whether or not it matches the
      // stored password.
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
