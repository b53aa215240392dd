// The layer under the telnet byte stream: answers option negotiation,
// collects sub-negotiations, answers the terminal-type query and speaks the
// session-parameter protocol of the exchange front ends (options 100 to 102).
#pragma once

#include <windows.h>

#include <string>

#include "sessparam.h"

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

enum {
  OPT_ECHO = 1,
  OPT_SUPPRESS_GO_AHEAD = 3,
  OPT_TERMINAL_TYPE = 24,
  OPT_MMLSETUP = 100,
  OPT_COMMANDID = 101,
  OPT_ALARMCHANNEL = 102,
};

enum { SUB_BUFFER_SIZE = 4002, SUB_LIMIT = 4000, MESSAGE_SIZE = 4000 };

// {2D6FBB07-1678-4B1A-BD1B-17E637613B4F}
static const GUID GUID_MSP_TABLE = {0x2D6FBB07, 0x1678, 0x4B1A, {0xBD, 0x1B, 0x17, 0xE6, 0x37, 0x61, 0x3B, 0x4F}};
// {0DCFD0D0-AFA1-47D7-A97E-0546BF35E7C7}
static const GUID GUID_MSP_STORED_OPTIONS = {
    0x0DCFD0D0, 0xAFA1, 0x47D7, {0xA9, 0x7E, 0x05, 0x46, 0xBF, 0x35, 0xE7, 0xC7}};
// {2949A6FF-0C4A-4015-BBC1-53F9FFFAB5D4}
static const GUID GUID_MSP_USE_STORED = {0x2949A6FF, 0x0C4A, 0x4015, {0xBB, 0xC1, 0x53, 0xF9, 0xFF, 0xFA, 0xB5, 0xD4}};
// {0942AB47-C828-4FEA-8656-7AADBB35DD66}
static const GUID GUID_MSP_ALARM_OPEN = {0x0942AB47, 0xC828, 0x4FEA, {0x86, 0x56, 0x7A, 0xAD, 0xBB, 0x35, 0xDD, 0x66}};
// {A39EC82E-86E2-4DC0-85A5-7B872A43EA5F}
static const GUID GUID_MSP_ALARM_SOURCE = {
    0xA39EC82E, 0x86E2, 0x4DC0, {0x85, 0xA5, 0x7B, 0x87, 0x2A, 0x43, 0xEA, 0x5F}};
// {1FF314E6-1A47-4636-AA67-32C3875D8961}
static const GUID GUID_MSP_ALARM_MISSED = {
    0x1FF314E6, 0x1A47, 0x4636, {0xAA, 0x67, 0x32, 0xC3, 0x87, 0x5D, 0x89, 0x61}};
// {8C624104-9FBC-4068-853E-9DECF6FAEB90}
static const GUID GUID_MSP_ALARM_REPORT = {
    0x8C624104, 0x9FBC, 0x4068, {0x85, 0x3E, 0x9D, 0xEC, 0xF6, 0xFA, 0xEB, 0x90}};

// The two choices of the session-parameter dialog.
struct TMtspOptions {
  int remember;
  int openAlarmChannel;
};

class TMSP_Protocol_Base {
 public:
  TMSP_Protocol_Base();
  virtual ~TMSP_Protocol_Base();
  // Sends through the channel's write path with the send filter off.
  virtual int SendRaw(const void* data, int length) = 0;
  // Posts RE_OPENPORT and lets the next open ask for the login again.
  virtual void RequestReopen();
  // Sends a protocol event; the receiver handles it before we go on.
  virtual void SendLayerEvent(int code);
  virtual void CopyTerminalType(char* buffer, int size);
  // The session text of drivers that count their starts; empty by default
  // (the telnet driver sends none).
  virtual const char* SessionText();

  void Start(TBaseChannel* channel);
  // At every open: the stream state and what was negotiated are forgotten.
  void Reset();
  // IAC command option, with the pending command byte already cleared.
  void HandleOption(BYTE command, BYTE option);
  // One byte inside a sub-negotiation.
  // False when b, after an IAC, is a command that ends an unclosed
  // sub-negotiation: the caller takes it as the command after IAC.
  bool ParseServerMessage(BYTE b);
  // Modes 8 to 14, 16 and 17 of the channel.
  int SessionMode(int mode, int value);
  void TraceData(const char* tag, const BYTE* data, int length);
  // Traces a block that the driver sends itself, as the layer's own sends.
  void TraceSent(const BYTE* data, int length);

  bool InSubNegotiation() const { return subCount != 0; }
  // Set while a dialog of the layer is up; reads return nothing meanwhile.
  bool Busy() const { return busy != 0; }
  // The negotiation trace shown in the received data on request.
  std::string& TraceText() { return trace; }
  // IAC SB 101 identifier IAC SE while identifiers are negotiated and one
  // is held, for a driver that puts it ahead of written data; else empty.
  std::string CommandIdBlock() const;
  // The identifier typed for mode 10, held while it is being sent.
  const std::string& CommandId() const { return commandId; }

  BYTE pendingCommand;
  BYTE previousByte;

 protected:
  // Channel properties; the channel's by default.
  virtual unsigned GetProperty(const GUID& guid, void* buffer, unsigned length);
  virtual void SetProperty(const GUID& guid, const void* data, unsigned length);
  // Dialogs are modal; a message box is a notice that does not hold the
  // channel's thread. Overridden where no one may answer them.
  // A notice of a kind already on screen is not shown again: it is counted
  // in the trace ("## NOTICE REPEATED: ").
  virtual void ShowMessage(const char* text, const char* caption);
  void AddTraceLine(const char* tag, const char* text);
  virtual int RunSetupDialog(TSessionParamList& list, TMtspOptions& options);
  // The command identifier (mode 10), output device (13), session id (17).
  virtual int AskText(int mode, char* buffer, int size);

  TBaseChannel* owner;
  BYTE subBuffer[SUB_BUFFER_SIZE];
  int subCount;
  std::string trace;
  TSessionParamList params;
  int messageLength;
  BYTE message[MESSAGE_SIZE];
  int sendCommandIds;
  int commandIdsRequested;
  std::string commandId;
  char sessionText[40];
  int alarmRequested;
  int alarmOpen;
  int alarmSupported;
  int alarmAskedInDialog;
  int useStoredOptions;
  int busy;

 private:
  void Reply(BYTE command, BYTE option);
  void SendTraced(const BYTE* data, int length);
  void SubNegotiationDone();
  void OnSupported();
  void OnSetResult();
  void OnAlarmMessage(BYTE sub);
  void SendStoredOptions();
  // Builds SET from the list (or the one parameter) and sends it.
  void SendSet(const TSessionParamList& list);
  void SendAlarmOpen();
  void Message(const char* text, const char* caption);
  std::string Value(const char* name, bool* present);
  int IntValue(const char* name, bool* present);
  void SetTextProperty(const GUID& guid, const std::string& text);

  int subIac;  // the last collected byte was an IAC
  // Per option and table: a positive answer to a refusal went out since the
  // open, so a repeated refusal is not answered again.
  BYTE askedAgain[2][256];
};

// How many notices of the module are on screen.
int ShownNoticeCount();

// "host:port:user:starts:calls", cut to size - 1 characters.
void FormatSessionText(char* out, int size, const char* host, unsigned port, const char* user, long long starts,
                       long long calls);

}  // namespace telnet
