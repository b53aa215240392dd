// The channel's modes of the login engine: the raw data log, high
// security and the telnet session options. Those that act give the window
// the focus back.
#pragma once

#include <windows.h>

#include "engineparts.h"
#include "ncbind.h"

class TSessionOptions {
 public:
  TSessionOptions(HCHANNEL channel, TEngineParts& parts) : channel(channel), parts(parts) {}

  int SetRawDataLog(int on);
  int SetHighSecurity(int on);
  int GetSessionFlag();
  int IsSessionOptionRequested();
  int IsSessionOptionOffered();
  int SetSessionFlag(int on);
  int RequestSessionOption();
  int OfferSessionOption();
  int SendCommandId();
  int EndSessionOption();
  // A length and a pointer: the bytes for the telnet driver.
  int SendTelnetBytes(const void* lengthAndPointer);
  int SetOutputDevice();
  int NotifySessionOptions();

 private:
  int Mode(int code, int value);
  // The mode set, then the window takes the focus back.
  int ModeWithFocus(int code, int value);

  HCHANNEL channel;
  TEngineParts& parts;
};
