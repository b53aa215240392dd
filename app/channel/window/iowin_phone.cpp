// The channel window's part of the phone book: dialling, hanging up and
// sending a phone-book command.
#include <stdint.h>

#include "channelstate.h"
#include "iowin.h"
#include "ncbind.h"
#include "sendkinds.h"

int TIOWin::Dial(const char* dialString) {
  const char* dial = dialString ? dialString : "";
  if (!IsConnected()) {
    // A driver that dials takes the number as its address, and that is all.
    if (comm.GetCommFlags() & CommPhoneMacros) return ports.OpenPort(dial, 0);
    ports.OpenPort(nullptr, 0);
  }
  if (!IsConnected()) return 0;
  return comm.SetupConnection((int)(intptr_t)dial);
}

int TIOWin::HangUp() {
  if (!(stateFlags & CHS_PORT_OPEN) || !Nc.CAHangupConnection) return 0;
  return Nc.CAHangupConnection(channel);
}

int TIOWin::SendPhoneBookCommand(const char* command, int autoConnect) {
  if (!command || !IsConnected()) return 0;
  return engine.send.SendCommand(command, SendKindPhoneBook, 1, autoConnect ? 1 : 0);
}
