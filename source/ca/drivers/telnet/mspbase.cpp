// Refusing option handler and sub-negotiation collector.
#include "mspbase.h"

#include <string.h>

namespace telnet {

TMSP_Protocol_Base::TMSP_Protocol_Base()
    : pendingCommand(0), previousByte(0), owner(0), subCount(0), busy(0) {
  memset(subBuffer, 0, sizeof subBuffer);
  memset(wontSent, 0, sizeof wontSent);
  memset(dontSent, 0, sizeof dontSent);
}

TMSP_Protocol_Base::~TMSP_Protocol_Base() {}

void TMSP_Protocol_Base::Start(TBaseChannel* channel) { owner = channel; }

void TMSP_Protocol_Base::Reset() {
  pendingCommand = 0;
  previousByte = 0;
  subCount = 0;
  trace.clear();
  memset(wontSent, 0, sizeof wontSent);
  memset(dontSent, 0, sizeof dontSent);
}

void TMSP_Protocol_Base::Reply(BYTE command, BYTE option) {
  BYTE reply[3] = {TN_IAC, command, option};
  SendRaw(reply, sizeof reply);
}

void TMSP_Protocol_Base::HandleOption(BYTE command, BYTE option) {
  switch (command) {
    case TN_SB:
      subBuffer[0] = TN_IAC;
      subBuffer[1] = TN_SB;
      subBuffer[2] = option;
      subCount = 3;
      break;
    case TN_DO:
      Reply(TN_WONT, option);
      wontSent[option] = 1;
      break;
    case TN_WILL:
      Reply(TN_DONT, option);
      dontSent[option] = 1;
      break;
    // Acknowledged once; answering every repetition would let two peers
    // that both acknowledge bounce the same pair for ever.
    case TN_DONT:
      if (!wontSent[option]) {
        Reply(TN_WONT, option);
        wontSent[option] = 1;
      }
      break;
    case TN_WONT:
      if (!dontSent[option]) {
        Reply(TN_DONT, option);
        dontSent[option] = 1;
      }
      break;
    default:
      break;
  }
}

void TMSP_Protocol_Base::ParseServerMessage(BYTE b) {
  if (subCount >= SUB_LIMIT) {
    subCount = 0;  // too long: dropped, and the rest is stream data again
    return;
  }
  subBuffer[subCount++] = b;
  // Nothing is asked of the server, so a finished sub-negotiation is dropped.
  if (b == TN_SE) subCount = 0;
}

}  // namespace telnet
