// The channel's login-engine modes and telnet session options.
#include "sessionoptions.h"

#include <string.h>

#include "channelportview.h"
#include "partsaccess.h"
#include "protocol.h"

// Turns each option call into a mode code and a value for the login engine's CAMode, with 0 as the
// answer when that function is not bound. Queries pass PROTOCOL_MODE_QUERY as the value, and the
// on/off setters reduce any non-zero argument to 1. ModeWithFocus sets the mode first, then
// focuses the input and returns the mode's answer; the raw log, high security and change notice go
// through Mode alone and leave the focus where it is.
int TSessionOptions::Mode(int code, int value) { return Nc.CAMode ? Nc.CAMode(channel, code, value) : 0; }

int TSessionOptions::ModeWithFocus(int code, int value) {
  int result = Mode(code, value);
  PortViewOf(parts).FocusInput();
  return result;
}

int TSessionOptions::SetRawDataLog(int on) { return Mode(PROTOCOL_MODE_RAW_LOG, on ? 1 : 0); }
int TSessionOptions::SetHighSecurity(int on) { return Mode(PROTOCOL_MODE_HIGH_SECURITY, on ? 1 : 0); }
int TSessionOptions::GetSessionFlag() { return Mode(PROTOCOL_MODE_SHOW_NEGOTIATION, PROTOCOL_MODE_QUERY); }
int TSessionOptions::IsSessionOptionRequested() {
  return Mode(PROTOCOL_MODE_REQUEST_SESSION_OPTION, PROTOCOL_MODE_QUERY);
}
int TSessionOptions::IsSessionOptionOffered() { return Mode(PROTOCOL_MODE_OFFER_SESSION_OPTION, PROTOCOL_MODE_QUERY); }
int TSessionOptions::SetSessionFlag(int on) { return ModeWithFocus(PROTOCOL_MODE_SHOW_NEGOTIATION, on ? 1 : 0); }
int TSessionOptions::RequestSessionOption() { return ModeWithFocus(PROTOCOL_MODE_REQUEST_SESSION_OPTION, 1); }
int TSessionOptions::OfferSessionOption() { return ModeWithFocus(PROTOCOL_MODE_OFFER_SESSION_OPTION, 1); }
int TSessionOptions::SendCommandId() { return ModeWithFocus(PROTOCOL_MODE_SEND_COMMAND_ID, 1); }
int TSessionOptions::EndSessionOption() { return ModeWithFocus(PROTOCOL_MODE_END_SESSION_OPTION, 1); }
int TSessionOptions::SendTelnetBytes(const void* record) {
  // The program hands a length and a pointer; the telnet driver takes the
  // bytes counted by their first byte.
  struct TBytes {
    DWORD length;
    const BYTE* data;
  };
  const TBytes* bytes = static_cast<const TBytes*>(record);
  int result = 0;
  // The count has to fit in one byte, so a length of 0 or above 255, or a null pointer, sends
  // nothing and leaves the result 0. Three bytes become a 3 followed by those bytes.
  if (bytes && bytes->data && bytes->length && bytes->length <= 255) {
    BYTE counted[256];
    counted[0] = (BYTE)bytes->length;
    memcpy(counted + 1, bytes->data, bytes->length);
    result = Mode(PROTOCOL_MODE_SEND_BYTES, (int)(INT_PTR)counted);
  }
  // The focus returns to the input even when nothing was sent.
  PortViewOf(parts).FocusInput();
  return result;
}
int TSessionOptions::SetOutputDevice() { return ModeWithFocus(PROTOCOL_MODE_OUTPUT_DEVICE, 1); }
int TSessionOptions::NotifySessionOptions() { return Mode(PROTOCOL_MODE_SESSION_OPTIONS_CHANGED, 0); }
