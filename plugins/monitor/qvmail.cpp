// The mail action kinds and the mail settings.
#include "qvmail.h"

#include <string.h>

#include "kvsmtp.h"
#include "pxapp.h"
#include "qvcontrols.h"
#include "qverrbook.h"
#include "qvformat.h"
#include "qvkinds.h"
#include "qvstorage.h"

// Mails the text of an event, either straight to a receiver or to a gateway that passes it on to a
// GSM number, and keeps the server settings for both in the registry. The actions read these
// settings anew at each Execute, so a change made in a dialog counts from the next event on. One
// reading and one writing routine serve both sets, told apart by a table of value names. The
// receiver, title and format of an action are stored with the document instead.
const char* const QvMonitorKey = "SOFTWARE\\Norvalis\\Tellarc\\7.2\\Monitor";

namespace {

const char* Text(const QvString& text) { return text.Text() ? text.Text() : ""; }

// The target changes only after a successful read. The Load methods ignore the answer, so a
// missing string leaves the field's earlier text in place.
int ReadText(QvStorage& store, QvString& text) {
  QvString read;
  if (!store.ReadString(read)) return 0;
  text.AssignString(read);
  return 1;
}

std::string ErrorText(LONG code) {
  QvString text;
  text.FormatError((DWORD)code);
  return Text(text);
}

// A text value, read into 128 bytes: a longer one counts as absent.
LONG QueryText(HKEY key, const char* name, QvString& out) {
  char buffer[129] = {};
  // One byte less than the buffer is offered, so the last byte stays zero and ends the text even
  // if the stored value has no terminator.
  DWORD size = 128;
  LONG rc = RegQueryValueExA(key, name, nullptr, nullptr, (BYTE*)buffer, &size);
  if (rc == ERROR_SUCCESS) out.Assign(buffer);
  return rc;
}

LONG QueryNumber(HKEY key, const char* name, int& out) {
  DWORD value = 0, size = sizeof value;
  LONG rc = RegQueryValueExA(key, name, nullptr, nullptr, (BYTE*)&value, &size);
  // On failure the caller's value stays, which is how the default port survives a missing entry.
  if (rc == ERROR_SUCCESS) out = (int)value;
  return rc;
}

LONG SetText(HKEY key, const char* name, const char* text) {
  // The size of a REG_SZ value includes the ending zero, hence the added 1.
  return RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)text, (DWORD)strlen(text) + 1);
}

// host, port and (for the gateway) alias value names.
struct TValues {
  const char *host, *port, *alias;
};
// The null alias name marks a set without an alias; WriteSettings then writes one text instead of
// two.
const TValues Smtp = {"SMTPHostName", "SMTPHostPortNr", nullptr};
const TValues Gsm = {"SMTPToGsmHostName", "SMTPToGsmHostPortNr", "SMTPToGsmAlias"};

int ReadSettings(const TValues& names, QvString& host, int& port, QvString* alias) {
  // Set before anything can fail, so the port is 25 even when the key cannot be opened.
  port = 25;
  HKEY key;
  LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, QvMonitorKey, 0, KEY_READ, &key);
  if (rc != ERROR_SUCCESS) {
    QV_TRACE("RegOpenKeyEx('%s') returned %s", QvMonitorKey, ErrorText(rc).c_str());
    return 0;
  }
  // The host is the one value that must exist. A missing port or alias is traced below, and the
  // read still succeeds.
  rc = QueryText(key, names.host, host);
  if (rc != ERROR_SUCCESS) {
    QV_TRACE("RegQueryValueEx('%s':'%s') returned %s", QvMonitorKey, names.host, ErrorText(rc).c_str());
    RegCloseKey(key);
    return 0;
  }
  rc = QueryNumber(key, names.port, port);
  if (rc != ERROR_SUCCESS)
    QV_TRACE("RegQueryValueEx('%s':'%s') returned %s", QvMonitorKey, names.port, ErrorText(rc).c_str());
  if (alias) {
    rc = QueryText(key, names.alias, *alias);
    if (rc != ERROR_SUCCESS)
      QV_TRACE("RegQueryValueEx('%s':'%s') returned %s", QvMonitorKey, names.alias, ErrorText(rc).c_str());
  }
  RegCloseKey(key);
  return 1;
}

// The texts are written first and the port last. A failure stops the run, but values already
// written stay, so the registry can then hold a mix of new and old settings.
int WriteSettings(const TValues& names, const char* host, int port, const char* alias) {
  HKEY key;
  LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, QvMonitorKey, 0, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, &key);
  // Opening fails when the key does not exist yet; RegCreateKey then makes it, with any missing
  // parent keys.
  if (rc != ERROR_SUCCESS) rc = RegCreateKeyA(HKEY_LOCAL_MACHINE, QvMonitorKey, &key);
  if (rc != ERROR_SUCCESS) {
    QV_TRACE("RegCreateKey('%s') returned %s", QvMonitorKey, ErrorText(rc).c_str());
    return 0;
  }
  const char* texts[2][2] = {{names.host, host ? host : ""}, {names.alias, alias ? alias : ""}};
  for (int i = 0; i < (names.alias ? 2 : 1); ++i) {
    rc = SetText(key, texts[i][0], texts[i][1]);
    if (rc != ERROR_SUCCESS) {
      QV_TRACE("RegSetValueEx('%s':'%s') returned %s", QvMonitorKey, texts[i][0], ErrorText(rc).c_str());
      RegCloseKey(key);
      return 0;
    }
  }
  DWORD value = (DWORD)port;
  rc = RegSetValueExA(key, names.port, 0, REG_DWORD, (const BYTE*)&value, sizeof value);
  RegCloseKey(key);
  if (rc == ERROR_SUCCESS) return 1;
  // A port that was not written reads back as 25 only when no other port
  // was stored before; a failed write is always reported.
  QV_TRACE("RegSetValueEx('%s':'%s') returned %s", QvMonitorKey, names.port, ErrorText(rc).c_str());
  return 0;
}

// Only the body has its placeholders expanded; the title goes out as typed. A failed send is
// traced and not answered to the caller, so Execute gives 1 once the settings could be read.
void Send(const char* recipient, const QvString& host, int port, const QvString& title,
          const QvString& format, QvEvent& event) {
  KvSmtpClient client(Text(host), (unsigned short)port);
  QvString body;
  QvFormatString(format.Text()).Expand(event, body);
  if (!client.SendMail("Tellarc", recipient, Text(title), Text(body)))
    QV_TRACE("Error in sending mail to %s: %s %d / %s", recipient, client.HostName(), (int)client.Port(),
             client.Status());
}

}  // namespace

int ReadSmtpSettings(int& port, QvString& host) { return ReadSettings(Smtp, host, port, nullptr); }
int WriteSmtpSettings(const char* host, int port) { return WriteSettings(Smtp, host, port, nullptr); }
int ReadGsmSettings(QvString& alias, QvString& host, int& port) { return ReadSettings(Gsm, host, port, &alias); }
int WriteGsmSettings(const char* alias, const char* host, int port) { return WriteSettings(Gsm, host, port, alias); }

// The port is assigned only for a good text: "8025" stores 8025, while "70000" answers 0 and
// leaves the old value.
int QvParsePort(const char* text, int& port) {
  int value = 0;
  if (!QvEdit::ParseNumber(text, value) || value < 0 || value > 65535) return 0;
  port = value;
  return 1;
}

// With the alias "sms-#-x" and the number 123 the result is "sms-123-x"; a second "#" would stay
// as it is.
std::string QvGsmRecipient(const char* alias, const char* number) {
  std::string pattern = alias ? alias : "";
  if (pattern.empty()) return number ? number : "";
  size_t hash = pattern.find('#');
  if (hash == std::string::npos) return pattern;
  return pattern.replace(hash, 1, number ? number : "");
}

// ------------------------------------------------------------------ actions

QvAction10::QvAction10() : QvAction(10, QvActionKindNames[9], 165) {}

int QvAction10::Load(QvStorage& store) {
  ReadText(store, receiver);
  ReadText(store, title);
  ReadText(store, format);
  return 1;
}

int QvAction10::Save(QvStorage& store) {
  // The base writes the kind and type numbers, which the document reads back to choose the class
  // before it calls Load.
  QvEveMonComponentInterface::Save(store);
  store.WriteString(receiver);
  store.WriteString(title);
  store.WriteString(format);
  return 1;
}

int QvAction10::Execute(QvEvent& event) {
  QvString host;
  int port = 25;
  if (!ReadSmtpSettings(port, host)) {
    QV_TRACE("Error in sending mail / host and port not configured");
    return 0;
  }
  Send(Text(receiver), host, port, title, format, event);
  return 1;
}

// Type numbers count from 1 and the name table from 0, so type 11 takes name 10.
QvAction11::QvAction11() : QvAction(11, QvActionKindNames[10], 166) {}

int QvAction11::Load(QvStorage& store) {
  ReadText(store, number);
  ReadText(store, title);
  ReadText(store, format);
  return 1;
}

int QvAction11::Save(QvStorage& store) {
  QvEveMonComponentInterface::Save(store);
  store.WriteString(number);
  store.WriteString(title);
  store.WriteString(format);
  return 1;
}

int QvAction11::Execute(QvEvent& event) {
  // The alias starts as empty text because a missing registry value leaves it alone; the recipient
  // is then the plain number.
  QvString host, alias{""};
  int port = 25;
  if (!ReadGsmSettings(alias, host, port)) {
    QV_TRACE("Error in sending mail / host and port not configured");
    return 0;
  }
  std::string recipient = QvGsmRecipient(Text(alias), Text(number));
  Send(recipient.c_str(), host, port, title, format, event);
  return 1;
}

// ------------------------------------------------------------------ dialogs

QvSetupSMTPDialog::QvSetupSMTPDialog(TWin* owner) : QvModalDlg(170, owner) {}

QvSetupSMTPDialog::~QvSetupSMTPDialog() = default;

QvSetupGSMDialog::QvSetupGSMDialog(TWin* owner) : QvSetupSMTPDialog(owner) {
  // The base constructor chose template 170, so the template is replaced here, before the dialog
  // is run.
  templateName = MAKEINTRESOURCEA(171);
  hasAlias = 1;
}

void QvSetupSMTPDialog::SetData() {
  // A host of 80 characters and its ending zero fit the 128 bytes that QueryText accepts when
  // reading it back.
  SendDlgItemMsg(203, EM_LIMITTEXT, 80);
  SendDlgItemMsg(207, EM_LIMITTEXT, 32);
  SetDlgItemTextA(203, Text(host));
  char text[16];
  wsprintfA(text, "%d", port);
  SetDlgItemTextA(207, text);
  if (hasAlias) {
    SendDlgItemMsg(322, EM_LIMITTEXT, 80);
    SetDlgItemTextA(322, Text(alias));
  }
}

int QvSetupSMTPDialog::GetData() {
  host.ReadWindowText(GetDlgItem(hWnd, 203));
  if (hasAlias) alias.ReadWindowText(GetDlgItem(hWnd, 322));
  char text[40] = "";
  GetDlgItemTextA(207, text, sizeof text);
  // A text that does not parse leaves the old port; on OK, Check has already refused such a text.
  QvParsePort(text, port);
  return 1;
}

int QvSetupSMTPDialog::Check() {
  const char* message = nullptr;
  // This local port hides the member, so a check that fails changes nothing in the dialog's data.
  int focus = 0, port = 0;
  char text[40] = "";
  GetDlgItemTextA(207, text, sizeof text);
  if (!GetWindowTextLengthA(GetDlgItem(hWnd, 203))) {
    message = "The Host Name must be given";
    focus = 203;
  } else if (!QvParsePort(text, port)) {
    message = "The Port Number must be between 0 and 65535";
    focus = 207;
  }
  if (!message) return 1;
  ::SetFocus(GetDlgItem(hWnd, focus));
  MessageBoxA(hWnd, message, nullptr, MB_OK);
  return 0;
}

int QvSetupSMTPDialog::Command(int id, unsigned code) {
  if (id == IDOK && code == 0) {
    // The message has been shown and Ok is not reached, so the dialog stays open for correction.
    if (!Check()) return 1;
    return Ok();
  }
  return QvModalDlg::Command(id, code);
}

void QvRunSmtpSetup(TWin* page, TWin* owner) {
  QvSetupSMTPDialog dialog(owner);
  // The answer is not needed: without stored settings the dialog simply opens with an empty host
  // and port 25.
  ReadSmtpSettings(dialog.port, dialog.host);
  if (dialog.Run(170) != IDOK) return;
  if (!WriteSmtpSettings(Text(dialog.host), dialog.port))
    MessageBoxA(page ? page->Handle() : nullptr, "Registry update failed", nullptr, MB_OK);
}

void QvRunGsmSetup(TWin* page, TWin* owner) {
  QvSetupGSMDialog dialog(owner);
  ReadGsmSettings(dialog.Alias(), dialog.host, dialog.port);
  if (dialog.Run(171) != IDOK) return;
  // Reached only after OK; any other way out of the dialog leaves the registry untouched.
  if (!WriteGsmSettings(Text(dialog.Alias()), Text(dialog.host), dialog.port))
    MessageBoxA(page ? page->Handle() : nullptr, "Registry update failed", nullptr, MB_OK);
}
