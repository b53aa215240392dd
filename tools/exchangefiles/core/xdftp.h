// The FTP file copy of a channel: one object per open channel whose file
// copy is on. It tests the mediator's server, login and Ravix directory when
// the channel opens, and moves one file at a time between the PC and the
// exchange; each operation makes its own connection and ends it.
#pragma once

#include "kqstring.h"
#include "objlist.h"
#include "wfinet.h"
#include "winfw.h"
#include "xdresult.h"

// The progress messages posted to the window of a transfer.
enum {
  WM_XD_TRANSFER = WM_USER + 15,
  kTransferInitiating = 1,
  kTransferRunning = 2,
  kTransferFinished = 3,
};

// The internet session: status reports are never asked for.
class CFtpSession : public CInternetSession {
 public:
  CFtpSession() : CInternetSession("Xferdesk", 1, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0) {}
  void OnStatusCallback(DWORD_PTR, DWORD, void*, DWORD) override {}
};

class CFtpTransfer {
 public:
  CFtpTransfer() {}
  CFtpTransfer(const CFtpTransfer&) = delete;
  CFtpTransfer& operator=(const CFtpTransfer&) = delete;
  virtual ~CFtpTransfer();

  // The file-copy settings after their enable byte: four 100-byte texts,
  // server, user, password and Ravix name. Logs in and enters the Ravix
  // directory, then disconnects. A server name may end in ":port" for a
  // server off the FTP port.
  COpResult TestConnection(const unsigned char settings[400]);
  // The next transfer: the PC file, the exchange file and the directories
  // (CNameRecord items, not owned) below the Ravix directory.
  void SetTransfer(const KqString& local, const KqString& remote, CObjListBase* directories);
  // One transfer, each posting WM_XD_TRANSFER 1, 2 and 3 to the window; 3
  // whatever the outcome.
  COpResult GetFile(HWND window);
  COpResult PutFile(HWND window);
  const KqString& GetGroupName() const { return m_ravix; }

  COpResult Open();
  COpResult StartSession();
  COpResult Connect();
  bool EnterGroupDirectory(const KqString& name);
  COpResult GoToRoot();
  COpResult ChangeToPath(CObjListBase* directories);
  // The connection, then the session, closed and released.
  void Disconnect();
  bool IsConnected() const { return m_session || m_connection; }

  // Code 1 with the server's last answer, or the unknown error's text.
  static COpResult LastError();

 private:
  COpResult Transfer(HWND window, bool upload);
  bool ClimbToRoot();
  bool Whole(const char* remote, const char* part);

  KqString m_local;
  KqString m_remote;
  CObjListBase* m_directories = nullptr;
  CFtpSession* m_session = nullptr;
  CFtpConnection* m_connection = nullptr;
  KqString m_server;
  KqString m_user;
  KqString m_password;
  KqString m_ravix;
};
