// Who holds a channel locked and what the lock says: the user's (or the
// scheduler's) locks and those of automation clients, with the user, the
// password and the message of the last lock.
#pragma once

#include <windows.h>

struct TChannelLocks {
  char user[32] = "";
  char password[32] = "";
  char message[80] = "";
  // Counted: the user's and the scheduler's, and the automation clients'.
  LONG users = 0;
  LONG clients = 0;
  // 1 when all channels were locked together.
  int scope = 0;

  int IsLocked() const { return clients > 0 || users > 0; }
  // Neither the user (or scheduler) nor a client holds it.
  int IsIdle() const { return users <= 0 && clients <= 0; }
  // Null texts and a negative scope leave the field as it is; a text is cut
  // to the field.
  void SetTexts(const char* newUser, const char* newPassword, const char* newMessage, int newScope) {
    if (newUser) lstrcpynA(user, newUser, sizeof user);
    if (newPassword) lstrcpynA(password, newPassword, sizeof password);
    if (newMessage) lstrcpynA(message, newMessage, sizeof message);
    if (newScope >= 0) scope = newScope;
  }
};
