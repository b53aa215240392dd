// The directory server dialog.
#include "ncdirdlg.h"

#include <string.h>

#include "ncint.h"
#include "textutil.h"

namespace {

// Takes an LDAP server's name, port and search base from three edit fields, or shows a given
// definition in them disabled. The constructor chosen sets readOnly, and InitDlg() creates the
// fields and fills them to suit. When editable, the public text buffers stay empty until Command()
// accepts OK, so they are read after Execute() returns 1.
const int kEdits[] = {IDC_NC_SERVERNAME, IDC_NC_SERVERPORT, IDC_NC_SEARCHBASE};

}  // namespace

TAddServerDlg::TAddServerDlg(TWin* parent)
    : TModalDlg(g_ncModule, MAKEINTRESOURCEA(IDD_NC_ADDSERVER), parent, 0, CentreOnParent, CentreOnParent),
      serverEdit(0),
      portEdit(0),
      searchBaseEdit(0),
      readOnly(0),
      starting(1) {
  server[0] = port[0] = searchBase[0] = 0;
}

TAddServerDlg::TAddServerDlg(TWin* parent, const char* hostAndPort, const char* base)
    : TAddServerDlg(parent) {
  readOnly = 1;
  if (!hostAndPort) hostAndPort = "";
  const char* colon = strchr(hostAndPort, ':');
  // Counts the terminator: "ldap1:636" has its colon at 5, so the size is 6, server becomes
  // "ldap1" and port "636". Without a colon the whole text is the server and the port stays empty.
  size_t hostSize = (colon ? (size_t)(colon - hostAndPort) : strlen(hostAndPort)) + 1;
  CopyStringN(server, hostAndPort, (int)(hostSize < sizeof server ? hostSize : sizeof server));
  CopyStringN(port, colon ? colon + 1 : "", sizeof port);
  CopyStringN(searchBase, base ? base : "", sizeof searchBase);
}

int TAddServerDlg::Execute() { return Run(IDD_NC_ADDSERVER) == IDOK ? 1 : 0; }

int TAddServerDlg::InitDlg(int focusId) {
  TModalDlg::InitDlg(focusId);
  serverEdit = new TEdit(this, IDC_NC_SERVERNAME, 0);
  portEdit = new TEdit(this, IDC_NC_SERVERPORT, 0);
  searchBaseEdit = new TEdit(this, IDC_NC_SEARCHBASE, 0);
  TEdit* edits[] = {serverEdit, portEdit, searchBaseEdit};
  // A field that could not be created ends the dialog with 0, which Execute() reports like a
  // cancel.
  for (TEdit* edit : edits)
    if (!edit || !edit->Handle()) {
      EndDlg(0);
      return 0;
    }
  // Leaves room for the terminator, so what can be typed fits the buffers Command() copies into.
  for (TEdit* edit : edits) edit->SetMaxLen(TextSize - 1);
  if (readOnly) {
    serverEdit->SetText(server);
    portEdit->SetText(port);
    searchBaseEdit->SetText(searchBase);
    for (TEdit* edit : edits) edit->Enable(0);
    ShowWindow(GetDlgItem(hWnd, IDCANCEL), SW_HIDE);
    ShowWindow(GetDlgItem(hWnd, IDC_NC_SERVERHELP), SW_HIDE);
  } else {
    portEdit->SetText("389");
  }
  // Setting the texts above can raise EN_CHANGE, which reaches UpdateOkButton() through Command();
  // the flag holds that back until all fields are filled, then one update follows.
  starting = 0;
  UpdateOkButton();
  int focus = readOnly ? IDC_NC_SERVEROK : IDC_NC_SERVERNAME;
  ::SetFocus(GetDlgItem(hWnd, focus));
  return focus;
}

bool TAddServerDlg::Complete() const {
  for (int id : kEdits)
    if (GetWindowTextLengthA(GetDlgItem(hWnd, id)) <= 0) return false;
  return true;
}

void TAddServerDlg::UpdateOkButton() {
  if (starting || !hWnd) return;
  // A definition that is only shown can always be closed with OK, the one
  // button it shows.
  bool enable = readOnly || Complete();
  EnableDlgItem(IDC_NC_SERVEROK, enable);
  // The default moves to Cancel while OK is disabled, so it never rests on a disabled button.
  DefaultID(enable ? IDC_NC_SERVEROK : IDCANCEL);
}

int TAddServerDlg::Command(int id, unsigned notifyCode) {
  if (notifyCode == EN_CHANGE && (id == IDC_NC_SERVERNAME || id == IDC_NC_SERVERPORT || id == IDC_NC_SEARCHBASE)) {
    TModalDlg::Command(id, notifyCode);
    UpdateOkButton();
    return 1;
  }
  // Either id closes the dialog with IDOK, the one result Execute() counts as success.
  if (notifyCode == BN_CLICKED && (id == IDC_NC_SERVEROK || id == IDOK)) {
    if (!readOnly) {
      // An incomplete definition is no server: the dialog stays open.
      if (!Complete()) {
        MessageBeep(MB_ICONEXCLAMATION);
        return 1;
      }
      // Copied before EndDlg(), while the fields still exist.
      GetDlgItemTextA(IDC_NC_SERVERNAME, server, sizeof server);
      GetDlgItemTextA(IDC_NC_SERVERPORT, port, sizeof port);
      GetDlgItemTextA(IDC_NC_SEARCHBASE, searchBase, sizeof searchBase);
    }
    EndDlg(IDOK);
    return 1;
  }
  return TModalDlg::Command(id, notifyCode);
}
