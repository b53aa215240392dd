// The frame's channel locking: which channel windows the lock and unlock
// commands lock, with the lock dialogs of chanlock.cpp.
#include <string.h>

#include "chanlock.h"
#include "iowin.h"
#include "quiskwin.h"
#include "statwin.h"

// Locks and unlocks channel windows, either the active one (scope 0) or all the numbered ones
// (scope 1). The two commands gather scope, user and password in a dialog and pass them to
// LockChannels and UnlockChannels, which need no dialog and are also what the macros call.
// LockChoices carries the dialog's entries, while the lock itself lives in each window's Locks().
// The lock message has to be set before LockChannels runs, because only windows that are still
// idle take it.
int TQuiskWin::CmdLockChannel() {
  TIOWin* win = GetChannel(0);
  int scope = win ? win->Locks().scope : 0;
  if (win) win->Locks().password[0] = 0;
  LockChoices.password[0] = 0;
  if (win && win->Locks().user[0]) {
    lstrcpynA(LockChoices.user, win->Locks().user, sizeof LockChoices.user);
  } else {
    DWORD size = sizeof LockChoices.user;
    if (!GetUserNameA(LockChoices.user, &size)) LockChoices.user[0] = 0;
  }
  TChnlLockDlg dialog(this, scope);
  if (dialog.Run(QV_LOCK_HELP) != IDOK) return 0;
  // The lock message of the scope chosen, where no one else holds the lock.
  if (dialog.Scope() == 1) {
    for (unsigned n = 1; n <= ChannelLimit(); ++n)
      if (TIOWin* other = GetChannel(n))
        if (other->Locks().IsIdle()) other->Locks().SetTexts(nullptr, nullptr, LockChoices.allMessage, 1);
  } else if (TIOWin* current = GetChannel(0)) {
    if (current->Locks().IsIdle()) current->Locks().SetTexts(nullptr, nullptr, LockChoices.oneMessage, 0);
  }
  return LockChannels(dialog.Scope(), LockChoices.password, LockChoices.user, nullptr);
}

int TQuiskWin::LockChannels(int scope, const char* password, const char* user, const char* message) {
  if (scope != 0 && scope != 1) return 0;
  TIOWin* current = GetChannel(0);
  if (scope == 0 && !current) return 0;
  if (menu) CheckMenuItem(menu, QV_CM_LOCK, MF_BYCOMMAND | MF_CHECKED);
  // Scope 0 makes a single pass with n = 0, which GetChannel answers with the active window; scope
  // 1 runs from 1 to channelLimit, so the active window is not visited twice.
  for (unsigned n = scope == 0 ? 0 : 1; n <= (scope == 0 ? 0 : channelLimit); ++n) {
    TIOWin* win = GetChannel(n);
    // Windows that the scheduler or a client holds keep their lock and texts.
    if (!win || !win->Locks().IsIdle()) continue;
    win->SetLocked(1);
    win->Locks().SetTexts(user ? user : "", password ? password : "", message, scope);
  }
  // Read back after the loop, because the active window may have been skipped and keep the state
  // it had.
  if (statusBar) statusBar->SetChannelLocked(current && current->IsLocked());
  return 1;
}

int TQuiskWin::CmdUnlockChannel() {
  TIOWin* win = GetChannel(0);
  if (!win) return 0;
  LockChoices.unlockPassword[0] = 0;
  TChnlUnlockDlg dialog(this, win->Locks().scope, win->Locks().password, win->Locks().user);
  if (dialog.Run(QV_UNLOCK_HELP) != IDOK) return 0;
  lstrcpynA(LockChoices.unlockPassword, dialog.Typed(), sizeof LockChoices.unlockPassword);
  if (UnlockChannels(win->Locks().scope, dialog.Typed(), win->Locks().password)) return 1;
  MessageBeep(MB_OK);
  if (statusBar) statusBar->TimePrompt("Wrong password!", 0);
  return 0;
}

// Nothing changes unless typed equals stored, with null counting as empty. For scope 1 this is
// only the first test: each window is then compared with its own password, so one locked with a
// different password stays locked.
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
