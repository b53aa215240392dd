// The mail action kinds, the installation-wide settings of the mail server
// and of the SMTP-to-GSM gateway, and the two dialogs that edit them.
#pragma once

#include <string>

#include "qvdialogs.h"
#include "qvmodel.h"

// "Send e-mail".
class QvAction10 : public QvAction {
 public:
  QvAction10();
  int Load(QvStorage& store) override;
  int Save(QvStorage& store) override;
  int OpenSetupDialog(HWND parent, int word) override;
  int Execute(QvEvent& event) override;
  QvString receiver{""}, title{""}, format{""};
};

// "Send GSM message": a mail to the gateway's address for the number.
class QvAction11 : public QvAction {
 public:
  QvAction11();
  int Load(QvStorage& store) override;
  int Save(QvStorage& store) override;
  int OpenSetupDialog(HWND parent, int word) override;
  int Execute(QvEvent& event) override;
  QvString number{""}, title{""}, format{""};
};

// The gateway's recipient: the alias with its first "#" replaced by the
// number; the number itself for an empty alias; an alias without "#" as
// it stands.
std::string QvGsmRecipient(const char* alias, const char* number);

// Under HKEY_LOCAL_MACHINE.
extern const char* const QvMonitorKey;
// 1 when the host name was read; the port is 25 unless one is stored.
int ReadSmtpSettings(int& port, QvString& host);
int WriteSmtpSettings(const char* host, int port);
// The alias is replaced only by a stored one.
int ReadGsmSettings(QvString& alias, QvString& host, int& port);
int WriteGsmSettings(const char* alias, const char* host, int port);
// A port field: an unsigned decimal of at most 65535, blanks around it
// allowed, empty reads as 0.
int QvParsePort(const char* text, int& port);

class QvSetupSMTPDialog : public QvModalDlg {
 public:
  explicit QvSetupSMTPDialog(TWin* owner);
  ~QvSetupSMTPDialog() override;
  int Command(int id, unsigned code) override;
  int GetData() override;
  void SetData() override;
  QvString host{""};
  int port = 25;

 protected:
  // 1 when the host and the port are good; else the message shown.
  int Check();
  int hasAlias = 0;
  QvString alias{""};
};

class QvSetupGSMDialog : public QvSetupSMTPDialog {
 public:
  explicit QvSetupGSMDialog(TWin* owner);
  QvString& Alias() { return alias; }
};

// The Setup button of a mail page: reads, runs the dialog over the owner,
// writes on OK ("Registry update failed" when the write fails).
void QvRunSmtpSetup(TWin* page, TWin* owner);
void QvRunGsmSetup(TWin* page, TWin* owner);
