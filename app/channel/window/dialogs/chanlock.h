// Locking channel windows with a user, an optional password and a lock
// message, and unlocking them with the same password.
#pragma once

#include <windows.h>

#include "pxdlg.h"


enum {
  IDC_LOCK_SELECT = 1529,
  IDC_LOCK_CURRENT = 1530,
  IDC_LOCK_ALL = 1531,
  IDC_LOCK_USER = 1532,
  IDC_LOCK_USE_PASSWORD = 1533,
  IDC_LOCK_PASSWORD = 1534,
  IDC_LOCK_MESSAGE = 1535,
  IDC_UNLOCK_WHO = 1539,
  IDC_UNLOCK_PASSWORD = 1540,
};
enum { QV_LOCK_HELP = 3944, QV_UNLOCK_HELP = 3945, QV_CM_LOCK = 268 };

// The choices of the lock dialog, kept for the program run so that the
// dialog shows them again.
struct TLockChoices {
  char oneMessage[80];
  char allMessage[80];
  int lastChoice;  // 0, IDC_LOCK_CURRENT or IDC_LOCK_ALL
  int passwordRequired;
  char user[32];
  char password[32];
  char unlockPassword[32];
};
extern TLockChoices LockChoices;

class TChnlLockDlg : public TModalDlg {
 public:
  TChnlLockDlg(TWin* parent, int scope);
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  int Ok() override;
  int Scope() const { return scope; }

 private:
  void ShowChoice(int choice);
  void EnableOk(int enable);
  int scope;
  int initialising;
};

class TChnlUnlockDlg : public TModalDlg {
 public:
  TChnlUnlockDlg(TWin* parent, int scope, const char* stored, const char* user);
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  int Ok() override;
  const char* Typed() const { return typed; }

 private:
  char oneText[80];
  char allText[80];
  char stored[32];
  char typed[32];
  int scope;
  char user[32];
};
