// The Setup page of a simulator channel: host, HTTP port and I/O device.
#include "svchannel.h"

#include <commctrl.h>
#include <ctype.h>
#include <prsht.h>
#include <string.h>

#include "prtpage.h"

namespace sivro {

namespace {

// Lets the user edit the three connection settings of a channel on a property page. The dialog
// procedure fills the controls from the channel when the page starts, and Apply reads them back,
// stores a change in the channel and has it saved. Nothing typed reaches the channel before
// PSN_APPLY arrives.
enum {
  IDD_SETUP = 17151,
  IDC_HOST = 1001,
  IDC_HTTP_PORT = 1002,
  IDC_DEVICE = 1003,
  kHelpContext = 0x4300,
};

void Apply(HWND page, Sivro_Channel* c) {
  char host[sizeof c->Host];
  memset(host, 0, sizeof host);
  GetDlgItemTextA(page, IDC_HOST, host, sizeof host);
  BOOL ok = FALSE;
  UINT port = GetDlgItemInt(page, IDC_HTTP_PORT, &ok, FALSE);
  // An empty or unreadable number keeps the port in use.
  if (!ok) port = c->HttpPort;
  char device[sizeof c->IoDevice];
  memset(device, 0, sizeof device);
  GetDlgItemTextA(page, IDC_DEVICE, device, sizeof device);
  for (char* p = device; *p; ++p) *p = (char)toupper((unsigned char)*p);
  // Compared after the upper-casing, so typing at-0 over AT-0 changes nothing and an open port is
  // not reopened for it.
  bool changed = strcmp(host, c->Host) != 0 || port != c->HttpPort || strcmp(device, c->IoDevice) != 0;
  if (!changed) return;
  memcpy(c->Host, host, sizeof host);
  c->HttpPort = port;
  memcpy(c->IoDevice, device, sizeof device);
  c->SaveSettings();
  // An open connection takes up the new settings through a reopen; a closed channel uses them at
  // its next Open.
  if (!c->IsClosed()) c->PostEvent(PE_RE_OPENPORT);
}

INT_PTR CALLBACK SetupPageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
  Sivro_Channel* c = PageChannelAs<Sivro_Channel>(page, message, lParam);
  if (!c) return FALSE;
  if (message == WM_INITDIALOG) {
    SendDlgItemMessageA(page, IDC_HOST, EM_LIMITTEXT, 255, 0);
    SendDlgItemMessageA(page, IDC_DEVICE, EM_LIMITTEXT, 7, 0);
    SetDlgItemTextA(page, IDC_HOST, c->Host);
    SetDlgItemInt(page, IDC_HTTP_PORT, c->HttpPort, FALSE);
    SetDlgItemTextA(page, IDC_DEVICE, c->IoDevice);
    return TRUE;
  }
  UINT code = PageSheetCode(message, lParam);
  if (code == PSN_SETACTIVE) return PageHandled(page);
  if (code == PSN_APPLY) {
    Apply(page, c);
    return PageHandled(page);
  }
  if (code == PSN_HELP) {
    if (PrtHelpFile()[0]) WinHelpA(c->AppWindow, PrtHelpFile(), HELP_CONTEXT, kHelpContext);
    return PageHandled(page);
  }
  return FALSE;
}

}  // namespace

void AddSivroPages(CommChannelRecord* record, PROTOCOLADDPAGEPROC addPage) {
  AddDriverPage(record, addPage, IDD_SETUP, SetupPageProc, "Setup", "Define Sivro connection parameters");
}

}  // namespace sivro
