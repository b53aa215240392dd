// The traffic setup's exception that may keep an exchange error of the
// transmission's last command from pausing: looked up when the error comes,
// decided by the reply's fault code.
#pragma once

#include <string>

#include "traffic.h"

class TTargetLink;

class TPendingException {
 public:
  // The last command line the transmission sent (a confirmation is not one).
  void SetCommand(const std::string& line) { command = line; }
  const std::string& Command() const { return command; }
  // Looks the command up in the setup, with the comment form of the link's
  // target; 1 when found (a copy is kept: the setup may be edited before
  // the fault code comes).
  int LookUp(const TTrafficSetup* setup, TTargetLink* link);
  // The kept exception covers the fault code.
  int Matches(int faultCode) const { return pending && TTrafficSetup::MatchFaultCode(&exception, faultCode); }
  void Forget() { pending = 0; }

 private:
  std::string command;
  int pending = 0;
  TTrafficException exception;
};
