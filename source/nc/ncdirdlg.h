// The directory server dialog: a new LDAP server's name, port and search
// base, or the definition of a server already listed, shown read-only.
#pragma once

#include "ncdirdlgres.h"
#include "pxdlg.h"
#include "pxedit.h"

class TAddServerDlg : public TModalDlg {
 public:
  enum { TextSize = 2048 };

  // Editable, with empty texts.
  explicit TAddServerDlg(TWin* parent);
  // Read-only: hostAndPort is "server:port" or a bare server.
  TAddServerDlg(TWin* parent, const char* hostAndPort, const char* searchBase);

  // Runs the dialog; 1 after OK, when server, port and searchBase hold the
  // definition.
  int Execute();

  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;

  int ReadOnly() const { return readOnly; }
  char server[TextSize];
  char port[TextSize];
  char searchBase[TextSize];

 private:
  void UpdateOkButton();
  bool Complete() const;

  TEdit* serverEdit;
  TEdit* portEdit;
  TEdit* searchBaseEdit;
  int readOnly;
  int starting;
};
