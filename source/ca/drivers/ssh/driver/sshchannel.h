// The SSH driver's channel object: one per started channel. It speaks no
// SSH itself: each open starts sshrelay.exe hidden and trades the channel's
// bytes with it over two anonymous pipes.
#pragma once

#include <windows.h>

#include <string>

#include "cfgvault.h"
#include "filter.h"
#include "mspbase.h"
#include "prtbase.h"
#include "prtmode.h"
#include "prtopen.h"
#include "prtstream.h"
#include "rawlog.h"
#include "sshset.h"

namespace ssh {

enum {
  RECEIVE_BUFFER_SIZE = 4096,
  READ_LIMIT = 4000,
  SEND_PIECE = 900,
  RAVIX20_SEND_PIECE = 80,
  PIPE_SIZE = 1024,
};

// LastError codes of the driver's own besides the open's (PRT_ERR_*);
// socket codes are 10000 and above.
enum {
  SE_TIMED_OUT = 5,
  SE_NO_MEMORY = 8,
  SE_NO_DESTINATION = 10039,
};

class TChannel : public TAsyncOpenChannel,
                 public telnet::TMSP_Protocol_Base,
                 public TStreamModes,
                 public TStreamSetup {
 public:
  TChannel();
  ~TChannel() override;

  int Error(int* severity, char* text, int length) override;
  int Init(CommChannelRecord* record) override;
  int Shutdown(CommChannelRecord* record) override;
  int Close(int force) override;
  int ConfigInfo(char* text, int length) override;
  int Read(void* buffer, int length) override;
  int Write(const void* data, int length) override;
  int Mode(int mode, int value) override;
  int Request(int request, void* record) override;

  int SendRaw(const void* data, int length) override;
  void RequestReopen() override;
  void CopyTerminalType(char* buffer, int size) override;
  const char* SessionText() override;

  // Settings (sshsettings.cpp).
  void LoadProperties();
  void SaveProperties();
  void SaveSettings() override { SaveProperties(); }
  int TargetType() const override { return targetType; }
  const char* GetAddress() const;
  const char* SetHostAddress(const char* host);
  void ApplyConfigText(const std::string& text);
  // Enables the controls of a page that the target type admits; with a
  // page, reads the type again first.
  void ApplyTargetType(HWND page);
  // The command line of one relay start.
  std::string RelayCommandLine() const;

  // The pages (sshpages.cpp).
  const TStreamPageLayout& PageLayout() const override;
  void ShowTargetType(HWND page, int dialog) override;
  void DestinationApplied(bool changed) override;

  // The record's own tail: the working slots as stored, the method.
  DWORD cipherSlot, macSlot;
  DWORD authMethod;
  char* cipherList;  // the toolkit's allocator; never null
  char* macList;
  int targetType;
  bool usageKnown;
  DWORD authChoice;  // the Authentication page's current choice

 private:
  // Connection (sshconnect.cpp). The open's steps: start the relay, then
  // wait for its word on the connection, looking for an abort between.
  int PrepareOpen(const char* text) override;
  int Connect() override;
  int ConfirmOpen() override;
  void DropOpen() override;
  // false when the relay could not be started; *aborted when an abort
  // stopped the start (already reported).
  bool StartRelay(bool* aborted);
  // Ends an open's attempt on the worker without waiting: the relay is
  // told to end and reaped later on the owner's thread.
  void LeaveRelay();
  void StartWatcher();
  void CloseChannel(int flag, bool notify);
  void ClosePipes();
  void EndRelay();
  static DWORD WINAPI WatcherThread(void* self);
  void Watch();

  // Traffic (sshtraffic.cpp).
  int SendBytes(const BYTE* data, int length, bool raw);
  bool WritePieces(const BYTE* data, int length);
  int NegotiationMode(int mode, int value);
  telnet::TReceiveOptions ReceiveOptions() const;
  void NoteSecretPrompt(const BYTE* data, int length);
  int TakeReceived(BYTE* out, int length);
  void DrainRelayOutput();

  HANDLE endEvent, openSucceeded, openFailed;
  HANDLE watcherThread, watcherReady;
  DWORD watcherId;
  HANDLE pipeRead, pipeWrite;            // the driver's ends
  HANDLE relayInput, relayOutput;        // the relay's ends, kept until close
  HANDLE relayProcess;
  volatile LONG writeEnabled, dataPending;
  bool winsockStarted;

  int secretLine;   // the relay asked for a secret: masked up to CR
  std::string promptLine;  // the received line so far, across reads
  // Guards the read end of the pipe and the receive buffer: the watcher
  // drains and closes them when the relay ends.
  CRITICAL_SECTION readLock;
  BYTE receiveBuffer[RECEIVE_BUFFER_SIZE + 1];
  int receiveCount;
  std::string closedTail;  // what the relay wrote before it ended, unread
  LONGLONG sessionTextCalls;
};

// The six property pages (sshpages.cpp).
void AddSshPages(CommChannelRecord* record, PROTOCOLADDPAGEPROC addPage);

}  // namespace ssh
