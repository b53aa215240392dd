// The error pause of a transmission: an error raised by a reply or a
// script is kept, may be excepted by the traffic setup, and pauses the
// transmission at the next prompt as the setup says.
#pragma once

#include <string>

#include "channelstate.h"
#include "engineparts.h"
#include "partsaccess.h"
#include "pendingexception.h"

class TTransmitDriver;

class TErrorPause : private TPartsAccess {
 public:
  TErrorPause(TEngineParts& given, TChannelState& state, TTransmitDriver& driver)
      : TPartsAccess(given), s(state), driver(driver) {}

  void RaiseError(const char* cause, unsigned flags);
  int ErrorDetected(const char* line, unsigned flags);
  // At the prompt: whether the transmission paused for the error.
  int TakeErrorPause();
  void ClearErrorState();
  void RequestPause(const char* reason);
  // The transmission's last command, which an exception is matched against.
  void KeepCommand(const std::string& line) { exception.SetCommand(line); }

 private:
  TChannelState& s;
  TTransmitDriver& driver;
  // The exception that may keep the last command's error from pausing.
  TPendingException exception;
};
