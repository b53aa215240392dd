// The Setup page of a simulator channel: host, HTTP port and I/O device.
#include "svchannel.h"

#include <commctrl.h>
#include <ctype.h>
#include <prsht.h>
#include <string.h>

namespace sivro {

namespace {

enum {
  IDD_SETUP = 17151,
  IDC_HOST = 1001,
  IDC_HTTP_PORT = 1002,
  IDC_DEVICE = 1003,
  kHelpContext = 0x4300,
};

Sivro_Channel* PageChannel(HWND page, UINT message, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CommChannelRecord* record = reinterpret_cast<CommChannelRecord*>(lParam);
    Sivro_Channel* channel = record ? static_cast<Sivro_Channel*>(static_cast<TBaseChannel*>(record->driverObject))
                                    : static_cast<Sivro_Channel*>(0);
    SetWindowLongPtrA(page, DWLP_USER, (LONG_PTR)channel);
    return channel;
  }
  return reinterpret_cast<Sivro_Channel*>(GetWindowLongPtrA(page, DWLP_USER));
}

INT_PTR Handled(HWND page) {
  SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
  return TRUE;
}

void Apply(HWND page, Sivro_Channel* c) {
  char host[sizeof c->Host];
  memset(host, 0, sizeof host);
  GetDlgItemTextA(page, IDC_HOST, host, sizeof host);
  BOOL ok = FALSE;
  UINT port = GetDlgItemInt(page, IDC_HTTP_PORT, &ok, FALSE);
  if (!ok) port = c->HttpPort;
  char device[sizeof c->IoDevice];
  memset(device, 0, sizeof device);
  GetDlgItemTextA(page, IDC_DEVICE, device, sizeof device);
  for (char* p = device; *p; ++p) *p = (char)toupper((unsigned char)*p);
  bool changed = strcmp(host, c->Host) != 0 || port != c->HttpPort || strcmp(device, c->IoDevice) != 0;
  if (!changed) return;
  memcpy(c->Host, host, sizeof host);
  c->HttpPort = port;
  memcpy(c->IoDevice, device, sizeof device);
  c->SaveSettings();
  if (!c->IsClosed()) c->PostEvent(PE_RE_OPENPORT);
}

INT_PTR CALLBACK SetupPageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
  Sivro_Channel* c = PageChannel(page, message, lParam);
  if (!c) return FALSE;
  if (message == WM_INITDIALOG) {
    SendDlgItemMessageA(page, IDC_HOST, EM_LIMITTEXT, 255, 0);
    SendDlgItemMessageA(page, IDC_DEVICE, EM_LIMITTEXT, 7, 0);
    SetDlgItemTextA(page, IDC_HOST, c->Host);
    SetDlgItemInt(page, IDC_HTTP_PORT, c->HttpPort, FALSE);
    SetDlgItemTextA(page, IDC_DEVICE, c->IoDevice);
    return TRUE;
  }
  if (message == WM_DESTROY) {
    SetWindowLongPtrA(page, DWLP_USER, 0);
    return FALSE;
  }
  UINT code = message == WM_NOTIFY && lParam ? reinterpret_cast<NMHDR*>(lParam)->code : 0;
  if (code == PSN_SETACTIVE) return Handled(page);
  if (code == PSN_APPLY) {
    Apply(page, c);
    return Handled(page);
  }
  if (code == PSN_HELP) {
    if (PrtHelpFile()[0]) WinHelpA(c->AppWindow, PrtHelpFile(), HELP_CONTEXT, kHelpContext);
    return Handled(page);
  }
  return FALSE;
}

}  // namespace

void AddSivroPages(CommChannelRecord* record, PROTOCOLADDPAGEPROC addPage) {
  ProtocolPageRecord page;
  memset(&page, 0, sizeof page);
  page.size = sizeof page;
  page.instance = PrtInstance();
  page.dialog = MAKEINTRESOURCEA(IDD_SETUP);
  page.dialogProc = SetupPageProc;
  page.context = (LPARAM)record;
  page.title = "Setup";
  page.description = "Define Sivro connection parameters";
  addPage(record, &page);
}

}  // namespace sivro
