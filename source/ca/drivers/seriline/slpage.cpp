// The Setup page of a serial channel: port, speed, framing, flow control
// and the line options.
#include "slchannel.h"

#include <commctrl.h>
#include <prsht.h>
#include <stdio.h>
#include <stdlib.h>

#include "prtpage.h"
#include "sessdlg.h"

namespace seriline {

namespace {

// Shows a channel's settings on a property page and writes them back. WM_INITDIALOG fills the
// controls from the channel's fields and copies the framing and flow values into the page fields,
// which clicks then change. PSN_APPLY moves everything into the channel, saves it and, if the port
// is open, either reapplies the line settings or posts a request to reopen. Flow and parity
// buttons are numbered consecutively in the order of their setting values, so the code converts
// between them by adding or subtracting the first id.
enum {
  IDD_SETUP = 256,
  IDC_PORTS = 12288,
  IDC_BAUD = 12289,
  IDC_BITS7 = 12291,
  IDC_BITS8 = 12292,
  IDC_STOP1 = 12294,
  IDC_STOP2 = 12295,
  IDC_PARITY_NONE = 12297,
  IDC_PARITY_ODD = 12298,
  IDC_PARITY_EVEN = 12299,
  IDC_FLOW_NONE = 12301,
  IDC_FLOW_XON = 12302,
  IDC_FLOW_RTS = 12303,
  IDC_FLOW_XON_RTS = 12304,
  IDC_DTR = 12306,
  IDC_RTS = 12307,
  IDC_REPLACE = 12308,
  IDC_NUL_CHAR = 12309,
  IDC_CTS = 12312,
};

// Apply uses the selected row as an index into this table, so the list box has to keep this order
// and must not sort its entries as text.
const DWORD kRates[] = {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200, 128000,
                        256000};

TChannel* PageChannel(HWND page, UINT message, LPARAM lParam) {
  return PageChannelAs<TChannel>(page, message, lParam);
}

// Draws from the page fields, not the applied ones. A pageFlow of 3 checks 12301 + 3 = 12304,
// IDC_FLOW_XON_RTS.
void ShowFraming(HWND page, TChannel* c) {
  CheckRadioButton(page, IDC_FLOW_NONE, IDC_FLOW_XON_RTS, IDC_FLOW_NONE + c->pageFlow);
  CheckRadioButton(page, IDC_BITS7, IDC_BITS8, c->pageDataBits == 8 ? IDC_BITS8 : IDC_BITS7);
  CheckRadioButton(page, IDC_STOP1, IDC_STOP2, c->pageStopBits == TWOSTOPBITS ? IDC_STOP2 : IDC_STOP1);
  CheckRadioButton(page, IDC_PARITY_NONE, IDC_PARITY_EVEN, IDC_PARITY_NONE + c->pageParity);
}

// Lists the ports that open now; each is closed again at once.
void FillPorts(HWND page, int selected) {
  HWND list = GetDlgItem(page, IDC_PORTS);
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  for (int i = 1; i <= 16; ++i) {
    char name[32];
    snprintf(name, sizeof name, "\\\\.\\COM%i", i);
    HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, 0, OPEN_EXISTING, 0, 0);
    // The open asks for exclusive use, so a port already in use is left out too, including the one
    // this channel itself holds open.
    if (h == INVALID_HANDLE_VALUE) continue;
    CloseHandle(h);
    char entry[16];
    snprintf(entry, sizeof entry, "COM%d:", i);
    LRESULT at = SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)entry);
    // Skipped ports make the row differ from the port number, so the position returned by the list
    // is used. The selected value counts from 0, i from 1.
    if (i == selected + 1) SendMessageA(list, CB_SETCURSEL, at, 0);
  }
}

// A rate missing from the table selects the 4800 row, and Apply then stores 4800.
void FillRates(HWND page, DWORD rate) {
  HWND list = GetDlgItem(page, IDC_BAUD);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  int selected = -1, fallback = 0;
  for (int i = 0; i < (int)(sizeof kRates / sizeof kRates[0]); ++i) {
    char text[16];
    snprintf(text, sizeof text, "%lu", (unsigned long)kRates[i]);
    SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)text);
    if (kRates[i] == rate) selected = i;
    if (kRates[i] == 4800) fallback = i;
  }
  if (selected < 0) selected = fallback;
  SendMessageA(list, LB_SETCURSEL, selected, 0);
  // Keeps up to five slower rates visible above the selection: 115200 is row 12, so the list
  // starts at row 7.
  SendMessageA(list, LB_SETTOPINDEX, selected > 5 ? selected - 5 : 0, 0);
}

void Apply(HWND page, TChannel* c) {
  int oldPort = c->portIndex;
  HWND ports = GetDlgItem(page, IDC_PORTS);
  LRESULT at = SendMessageA(ports, CB_GETCURSEL, 0, 0);
  char entry[32] = "";
  // Without a selection (the configured port is missing) the port stays.
  if (at != CB_ERR && SendMessageA(ports, CB_GETLBTEXT, at, (LPARAM)entry) > 3) {
    // For "COM12:" atoi starts after the letters and stops at the colon, giving 12 and so
    // portIndex 11.
    int number = atoi(entry + 3);
    if (number >= 1) c->portIndex = number - 1;
  }
  LRESULT rate = SendDlgItemMessageA(page, IDC_BAUD, LB_GETCURSEL, 0, 0);
  if (rate != LB_ERR && rate < (LRESULT)(sizeof kRates / sizeof kRates[0])) c->baudRate = kRates[rate];
  c->flowControl = c->pageFlow;
  c->dataBits = c->pageDataBits;
  c->stopBits = c->pageStopBits;
  c->parity = c->pageParity;
  c->dtr = IsDlgButtonChecked(page, IDC_DTR) == BST_CHECKED;
  c->rts = IsDlgButtonChecked(page, IDC_RTS) == BST_CHECKED;
  c->ctsCheck = IsDlgButtonChecked(page, IDC_CTS) == BST_CHECKED;
  c->replaceNul = IsDlgButtonChecked(page, IDC_REPLACE) == BST_CHECKED;
  if (c->replaceNul) {
    BOOL ok = FALSE;
    UINT value = GetDlgItemInt(page, IDC_NUL_CHAR, &ok, FALSE);
    // Values 0 to 254 are taken; anything else, or text that isn't a number, keeps the previous
    // character.
    if (ok && value < 255) c->nulChar = (BYTE)value;
  }
  // Saved before the open port is touched, so the choices persist even if reapplying them fails.
  c->SaveSettings();
  if (c->IsOpen()) {
    // Line settings can change on the open handle, but another port needs a close and a new open,
    // which is requested through the event.
    if (c->portIndex == oldPort) {
      if (!c->ReapplyLine()) c->PostEvent(PE_PORT_CLOSED);
    } else {
      c->PostEvent(PE_RE_OPENPORT);
    }
  }
}

INT_PTR CALLBACK SetupPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  TChannel* c = PageChannel(page, message, lParam);
  if (!c) return FALSE;
  UINT code = PageSheetCode(message, lParam);
  if (message == WM_INITDIALOG) {
    // Must come before the page fields are filled, as it may reset dataBits and parity to the
    // target type's defaults.
    c->CheckTargetType();
    FillPorts(page, c->portIndex);
    FillRates(page, c->baudRate);
    c->pageFlow = c->flowControl;
    c->pageDataBits = c->dataBits;
    c->pageStopBits = c->stopBits;
    c->pageParity = c->parity;
    ShowFraming(page, c);
    CheckDlgButton(page, IDC_DTR, c->dtr ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_RTS, c->rts ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_CTS, c->ctsCheck ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_REPLACE, c->replaceNul ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemInt(page, IDC_NUL_CHAR, c->nulChar, FALSE);
    EnableDlgControl(page, IDC_NUL_CHAR, c->replaceNul);
    return TRUE;
  }
  // Flow and framing clicks change only the page fields; the channel's own values stay as they are
  // until PSN_APPLY.
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    int id = LOWORD(wParam);
    if (id >= IDC_FLOW_NONE && id <= IDC_FLOW_XON_RTS) c->pageFlow = id - IDC_FLOW_NONE;
    if (id == IDC_BITS7 || id == IDC_BITS8) c->pageDataBits = id == IDC_BITS8 ? 8 : 7;
    if (id == IDC_STOP1 || id == IDC_STOP2) c->pageStopBits = id == IDC_STOP2 ? TWOSTOPBITS : ONESTOPBIT;
    if (id >= IDC_PARITY_NONE && id <= IDC_PARITY_EVEN) c->pageParity = id - IDC_PARITY_NONE;
    if (id == IDC_REPLACE) EnableDlgControl(page, IDC_NUL_CHAR, IsDlgButtonChecked(page, IDC_REPLACE) == BST_CHECKED);
    return FALSE;
  }
  // The target type may have changed since the page was last shown. In that case the page's data
  // bits and parity choices are replaced by the new defaults, while flow and stop bits are kept.
  if (code == PSN_SETACTIVE) {
    if (c->CheckTargetType()) {
      c->pageDataBits = c->dataBits;
      c->pageParity = c->parity;
      ShowFraming(page, c);
    }
    return PageHandled(page);
  }
  if (code == PSN_APPLY) {
    Apply(page, c);
    return PageHandled(page);
  }
  if (code == PSN_HELP) {
    if (PrtHelpFile()[0]) WinHelpA(c->AppWindow, PrtHelpFile(), HELP_CONTEXT, IDD_SETUP);
    return PageHandled(page);
  }
  if (message == WM_HELP && lParam) {
    HELPINFO* help = reinterpret_cast<HELPINFO*>(lParam);
    // The high bit of GetKeyState means the key is down. Plain F1 brings up no popup here, but
    // Shift+F1 or a help click on a control does; the message counts as handled either way.
    bool f1Alone = (GetKeyState(VK_F1) & 0x8000) && !(GetKeyState(VK_SHIFT) & 0x8000);
    if (!f1Alone && help->iContextType == HELPINFO_WINDOW && help->iCtrlId != -1 && PrtHelpFile()[0])
      WinHelpA(c->AppWindow, PrtHelpFile(), HELP_CONTEXTPOPUP, (ULONG_PTR)help->iCtrlId);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

void AddSerialPages(CommChannelRecord* record, PROTOCOLADDPAGEPROC addPage) {
  AddDriverPage(record, addPage, IDD_SETUP, SetupPageProc, "Setup", "Define serial settings");
}

}  // namespace seriline
