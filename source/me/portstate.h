// Inside cmdcore: what a channel keeps of its connection's state besides
// the target's port state: the verification of the connection (the login
// engine's stop, the first prompt, a request waiting for the stop with its
// user and password) and the last port state its source was told.
#pragma once

#include <windows.h>

#include <string>

class TPortState {
 public:
  TPortState() : verifyState(0), hasUser(false), hasPassword(false), lastReported(0) {}

  void LoginStopped() { verifyState |= kLoginStopped; }
  bool LoginHasStopped() const { return (verifyState & kLoginStopped) != 0; }
  // The first prompt came: a pending verification is over.
  void FirstPrompt();
  bool FirstPromptSeen() const { return (verifyState & kFirstPrompt) != 0; }
  // A verification waits for the login engine to stop, with the user and
  // password to connect with then (null: none given).
  void Pend(const char* user, const char* password);
  bool Pending() const { return (verifyState & kPending) != 0; }
  // Copies of the waiting user and password.
  void Credentials(std::string* user, std::string* password, bool* hasUser, bool* hasPassword) const;
  void ClearCredentials();
  // True when the state differs from the one last reported, which it then
  // becomes.
  bool Report(DWORD state);

 private:
  enum { kLoginStopped = 1, kFirstPrompt = 2, kPending = 4 };
  DWORD verifyState;
  std::string user, password;
  bool hasUser, hasPassword;
  DWORD lastReported;
};
