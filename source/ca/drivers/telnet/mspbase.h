// The option handler under the telnet byte stream: for now it refuses
// every option, so that a server goes on in plain network virtual terminal
// mode, and collects and drops sub-negotiations. The session-parameter
// protocol comes on top of this class later.
#pragma once

#include <windows.h>

#include <string>

class TBaseChannel;

namespace telnet {

enum {
  TN_SE = 240,
  TN_NOP = 241,
  TN_BRK = 243,
  TN_AYT = 246,
  TN_GA = 249,
  TN_SB = 250,
  TN_WILL = 251,
  TN_WONT = 252,
  TN_DO = 253,
  TN_DONT = 254,
  TN_IAC = 255,
};

enum { SUB_BUFFER_SIZE = 4002, SUB_LIMIT = 4000 };

class TMSP_Protocol_Base {
 public:
  TMSP_Protocol_Base();
  virtual ~TMSP_Protocol_Base();
  // Sends through the channel's write path with the send filter off.
  virtual int SendRaw(const void* data, int length) = 0;

  void Start(TBaseChannel* channel);
  // At every open: the stream state and what was negotiated are forgotten.
  void Reset();
  // IAC command option, with the pending command byte already cleared.
  void HandleOption(BYTE command, BYTE option);
  // One byte inside a sub-negotiation.
  void ParseServerMessage(BYTE b);

  bool InSubNegotiation() const { return subCount != 0; }
  // Set while a dialog of the layer is up; reads return nothing meanwhile.
  bool Busy() const { return busy != 0; }
  // The negotiation trace shown in the received data on request.
  std::string& TraceText() { return trace; }

  BYTE pendingCommand;
  BYTE previousByte;

 protected:
  TBaseChannel* owner;
  BYTE subBuffer[SUB_BUFFER_SIZE];
  int subCount;
  std::string trace;
  int busy;

 private:
  void Reply(BYTE command, BYTE option);
  // Per option: our WONT or DONT has gone out since the open, so a DONT or
  // WONT from the server needs no further acknowledgement.
  BYTE wontSent[256];
  BYTE dontSent[256];
};

}  // namespace telnet
