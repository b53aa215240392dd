// The telnet driver's channel object: one per started channel, connecting
// it to a network element over TCP (port 23 by default).
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <string>

#include "dialup.h"
#include "filter.h"
#include "mspbase.h"
#include "prtbase.h"
#include "prtmode.h"
#include "prtopen.h"
#include "prtstream.h"
#include "rawlog.h"
#include "telnetset.h"

namespace telnet {

// Socket notifications to the hidden window.
enum { WM_TELNET_SOCKET = WM_USER + 256 };

enum {
  // One receive takes what the socket has up to a block: a call into the
  // socket costs two Wine server round trips, whatever its size, and a
  // socket fed faster than it is read holds well over 64 KB (the system
  // grows its window). The buffer keeps room beyond a block for the
  // negotiation trace.
  RECEIVE_BLOCK = 262144,
  RECEIVE_BUFFER_SIZE = RECEIVE_BLOCK + 4096,
  SEND_PIECE = 900,
  RAVIX20_SEND_PIECE = 80,
  RAVIX20_PAUSE_MS = 100,
};

// LastError codes of the driver's own (socket codes are 10000 and above).
enum {
  TE_CONNECTION_LOST = 2,
  TE_CANCELLED = 3,
  TE_PENDING = PRT_ERR_PENDING,
  TE_NOT_OPENING = PRT_ERR_NOT_OPENING,
  TE_NO_MEMORY = 8,
  TE_SYSTEM = PRT_ERR_SYSTEM,
  TE_NOT_CLOSED = PRT_ERR_NOT_CLOSED,
  TE_BEING_OPENED = PRT_ERR_BEING_OPENED,
  TE_THREAD = PRT_ERR_THREAD,
  TE_NO_DESTINATION = 10039,
};

LRESULT CALLBACK HiddenWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ConnectDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

class TChannel : public TAsyncOpenChannel, public TMSP_Protocol_Base, public TStreamModes, public TStreamSetup {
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

  // Settings (tnsettings.cpp).
  void LoadSettings();
  void SaveSettings() override;
  void DetermineTargetType();
  // With a page, its fields take the port and show the controls that the
  // target type admits.
  void AdjustToTargetType(bool force, HWND page = 0);

  bool FixedDestination() const override { return fixedDestination != 0; }
  int TargetType() const override { return targetType; }

  // The pages (tnpages.cpp).
  const TStreamPageLayout& PageLayout() const override;
  void ShowTargetType(HWND page, int dialog) override;
  void DestinationApplied(bool changed) override;

  // Dial-up (dialup.cpp): the record as stored, and the channel's use of
  // its connection.
  void LoadDialUp();
  void SaveDialUp();

  TDialUp dialUp;

 private:
  friend LRESULT CALLBACK HiddenWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // Connection (tnconnect.cpp).
  int PrepareOpen(const char* text) override;
  int Connect() override;
  int ConfirmOpen() override;
  void DropOpen() override;
  void InterruptOpen() override;
  void ApplyOpenText(const char* text);
  const char* SelectedAddress(bool* isHost);
  void OnSocketMessage(WPARAM wParam, LPARAM lParam);
  void ConnectionLost(bool drain);
  void DrainBeforeLoss();
  void SocketError(int code);
  // Gives back the channel's dial-up use; a failure lands in LastError
  // unless one is there.
  void HangUpDialUp();
  // Takes the socket out of the channel under the open lock.
  SOCKET TakeSocket();
  void ReleaseSocket(SOCKET expected);
  void CloseSocket(SOCKET s);
  // The hidden window serves every channel of its thread: the channel
  // that holds the notified socket gets the notification.
  static TChannel* SocketOwner(HWND window, SOCKET s);
  void Enlist(bool on);
  // Drops the queued notifications of sockets no channel holds any more,
  // whose handle values may come back for the next connection.
  void DropStaleNotifications();

  // Traffic (tntraffic.cpp).
  int SendBytes(const BYTE* data, int length, bool filter);
  int SendPieces(const BYTE* data, int length);
  int Receive();
  // One recv, logged and filtered into out (received there when out holds
  // a block, else into rawBlock): the filtered count, or -1 when the socket
  // gave nothing (*error: its error, or 0).
  int ReceiveBlock(BYTE* out, int capacity, int* error);
  TReceiveOptions ReceiveOptions() const;
  void AnswerLogin(const BYTE* data, int length);
  // The connect dialogs (tnconnect.cpp); 1 on OK.
  int RunConnectDialog(bool full);
  friend INT_PTR CALLBACK ConnectDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

  // Settings helpers (tnsettings.cpp).
  void ReadRegistrySwitches();
  void ApplyConfigText(const std::string& text);
  void ConvertOldSettings(const TelnetSettingsOld& old);
  void SetDefaults();

  HWND hiddenWindow;
  SOCKET socketHandle;
  int dataAvailable;
  int drained;  // the last receive brought less than a block: the socket was empty behind it
  // A read found nothing: with receive events asked for, the next read
  // notification posts RECEIVE once, so that the reader need not wait for
  // its next poll.
  int readerWaiting;
  int receiveEvents;  // the owner asked for RECEIVE after its empty reads
  int canWrite;
  int fixedDestination;
  int targetType;
  int loginOnly;
  int openedOnce;
  int sendFlags;
  int noDelay;
  int rawLogAtStart;
  BYTE receiveBuffer[RECEIVE_BUFFER_SIZE];
  int receiveStart;  // read cursor: the next byte to deliver
  int receiveCount;  // bytes from the cursor on
  BYTE rawBlock[RECEIVE_BLOCK];
  char hostName[80];
  char hostLabel[80];
  TLoginAnswers login;
  char password[40];  // typed in the connect dialog, cleared once sent
  int targetKnown;
  int ravix20;
  int sarnex40;

  // The open lock guards the socket handle too: the owner's thread and the
  // worker of an asynchronous open share it.
  // Filtered bytes that arrived before the peer closed, still to be read.
  std::string closedTail;
  bool winsockStarted;
};

// Once one channel finds ForceReceiveEvent on, every read notification of
// the process posts RECEIVE.
extern int gForceReceiveEvent;

// The Setup, Login and Advanced pages (tnpages.cpp).
void AddTelnetPages(CommChannelRecord* record, PROTOCOLADDPAGEPROC addPage);

}  // namespace telnet
