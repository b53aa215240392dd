// The Setup, Login and Advanced pages of a telnet channel. Each page gets
// the start-up record as its creation value and works on the channel
// object's settings, saving them on apply.
#include "tnchannel.h"

#include <commctrl.h>
#include <prsht.h>
#include <string.h>

#include "prtpage.h"
#include "sessdlg.h"

namespace telnet {

namespace {

enum {
  IDD_ADVANCED = 104,
  IDD_SETUP = 109,
  IDD_LOGIN = 110,
  // Setup
  IDC_PORT = 1002,
  IDC_TERMTYPE = 1003,
  IDC_HOST = 1012,
  IDC_NODE_B_LABEL = 1023,
  IDC_NODE_A = 1024,
  IDC_NODE_B = 1025,
  IDC_NODE_A_LABEL = 1026,
  IDC_NODE_GROUP = 1027,
  // Login
  IDC_LOGIN_GROUP = 1004,
  IDC_USER_PROMPT = 1005,
  IDC_PASSWORD_PROMPT = 1006,
  IDC_DOMAIN_PROMPT = 1007,
  IDC_SHOW_LOGIN = 1017,
  IDC_USER_LABEL = 1028,
  IDC_PASSWORD_LABEL = 1029,
  IDC_DOMAIN_LABEL = 1030,
  // Advanced
  IDC_FILTER_CR = 1010,
  IDC_TRANSLATE_RELEASE = 1011,
  IDC_FILTER_XONXOFF = 1013,
  IDC_ADD_LF = 1020,
};

template <size_t N>
void ReadText(HWND page, int id, char (&field)[N]) {
  memset(field, 0, N);
  GetDlgItemTextA(page, id, field, (int)N);
}

void SetText(HWND page, int id, const char* text, int limit) {
  SendDlgItemMessageA(page, id, EM_LIMITTEXT, limit, 0);
  SetDlgItemTextA(page, id, text);
}

TChannel* PageChannel(HWND page, UINT message, LPARAM lParam) {
  return PageChannelAs<TChannel>(page, message, lParam);
}

UINT SheetCode(UINT message, LPARAM lParam) { return PageSheetCode(message, lParam); }

INT_PTR Handled(HWND page) { return PageHandled(page); }

}  // namespace

INT_PTR CALLBACK SetupPageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
  TChannel* channel = PageChannel(page, message, lParam);
  if (!channel) return FALSE;
  UINT code = SheetCode(message, lParam);
  if (message == WM_INITDIALOG || code == PSN_SETACTIVE) {
    if (message == WM_INITDIALOG) {
      SetText(page, IDC_HOST, channel->settings.Host, 79);
      SetDlgItemInt(page, IDC_PORT, channel->settings.Port, FALSE);
      SendDlgItemMessageA(page, IDC_PORT, EM_LIMITTEXT, 6, 0);
      SetText(page, IDC_TERMTYPE, channel->settings.TermType, 15);
      SetText(page, IDC_NODE_A, channel->node.NodeA, 79);
      SetText(page, IDC_NODE_B, channel->node.NodeB, 79);
    }
    bool editable = !channel->FixedDestination();
    for (int id : {IDC_HOST, IDC_PORT, IDC_TERMTYPE}) EnableDlgControl(page, id, editable);
    bool nodes = editable && channel->TargetType() == TARGET_SARNEX40;
    for (int id : {IDC_NODE_GROUP, IDC_NODE_A_LABEL, IDC_NODE_B_LABEL, IDC_NODE_A, IDC_NODE_B})
      EnableDlgControl(page, id, nodes);
    return message == WM_INITDIALOG ? TRUE : Handled(page);
  }
  if (code == PSN_APPLY) {
    if (!channel->FixedDestination()) {
      TelnetSettings& s = channel->settings;
      channel->AdjustToTargetType(false);
      BOOL ok = FALSE;
      UINT port = GetDlgItemInt(page, IDC_PORT, &ok, FALSE);
      if (!ok || port > 65535) port = s.Port;
      char host[sizeof s.Host];
      ReadText(page, IDC_HOST, host);
      bool reopen = channel->State != PRT_CLOSED && (port != s.Port || strcmp(host, s.Host) != 0);
      s.Port = port;
      memcpy(s.Host, host, sizeof host);
      ReadText(page, IDC_TERMTYPE, s.TermType);
      ReadText(page, IDC_NODE_A, channel->node.NodeA);
      ReadText(page, IDC_NODE_B, channel->node.NodeB);
      channel->SaveSettings();
      if (reopen) channel->RequestReopen();
    }
    return Handled(page);
  }
  return FALSE;
}

namespace {

// The prompt fields follow the box: filled and enabled when it is ticked.
void ShowPrompts(HWND page, TChannel* channel, bool on) {
  const TelnetSettings& s = channel->settings;
  bool sarnex = channel->TargetType() == TARGET_SARNEX40;
  SetText(page, IDC_USER_PROMPT, on ? s.UserPrompt : "", 19);
  SetText(page, IDC_PASSWORD_PROMPT, on ? s.PasswordPrompt : "", 19);
  SetText(page, IDC_DOMAIN_PROMPT, on && sarnex ? s.DomainPrompt : "", 19);
  EnableDlgControl(page, IDC_USER_PROMPT, on);
  EnableDlgControl(page, IDC_PASSWORD_PROMPT, on);
  EnableDlgControl(page, IDC_DOMAIN_PROMPT, on && sarnex);
}

}  // namespace

INT_PTR CALLBACK LoginPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  TChannel* channel = PageChannel(page, message, lParam);
  if (!channel) return FALSE;
  bool forbidden = channel->TargetType() == TARGET_PONTUS;
  bool fixed = channel->FixedDestination();
  if (message == WM_INITDIALOG) {
    bool on = channel->settings.ShowLoginDialog && !forbidden;
    SetDlgCheck(page, IDC_SHOW_LOGIN, on);
    EnableDlgControl(page, IDC_SHOW_LOGIN, !forbidden && !fixed);
    ShowPrompts(page, channel, on && !fixed);
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_SHOW_LOGIN && HIWORD(wParam) == BN_CLICKED) {
    ShowPrompts(page, channel, GetDlgCheck(page, IDC_SHOW_LOGIN) && !fixed);
    return TRUE;
  }
  if (SheetCode(message, lParam) == PSN_APPLY) {
    if (!fixed) {
      TelnetSettings& s = channel->settings;
      s.ShowLoginDialog = GetDlgCheck(page, IDC_SHOW_LOGIN) && !forbidden;
      if (s.ShowLoginDialog) {
        ReadText(page, IDC_USER_PROMPT, s.UserPrompt);
        ReadText(page, IDC_PASSWORD_PROMPT, s.PasswordPrompt);
        ReadText(page, IDC_DOMAIN_PROMPT, s.DomainPrompt);
        s.DetectUser = s.UserPrompt[0] != 0;
        s.DetectPassword = s.PasswordPrompt[0] != 0;
        s.DetectDomain = channel->TargetType() == TARGET_SARNEX40;
      }
      channel->SaveSettings();
    }
    return Handled(page);
  }
  return FALSE;
}

namespace {

struct TTrafficBox {
  int id;
  DWORD TelnetSettings::*field;
};
const TTrafficBox kTrafficBoxes[] = {
    {IDC_FILTER_CR, &TelnetSettings::FilterCR},
    {IDC_TRANSLATE_RELEASE, &TelnetSettings::TranslateRelease},
    {IDC_FILTER_XONXOFF, &TelnetSettings::FilterXonXoff},
    {IDC_ADD_LF, &TelnetSettings::AddLF},
};

}  // namespace

INT_PTR CALLBACK AdvancedPageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
  TChannel* channel = PageChannel(page, message, lParam);
  if (!channel) return FALSE;
  if (message == WM_INITDIALOG) {
    for (const TTrafficBox& box : kTrafficBoxes) {
      SetDlgCheck(page, box.id, channel->settings.*box.field != 0);
      EnableDlgControl(page, box.id, !channel->FixedDestination());
    }
    return TRUE;
  }
  if (SheetCode(message, lParam) == PSN_APPLY) {
    if (!channel->FixedDestination()) {
      for (const TTrafficBox& box : kTrafficBoxes) channel->settings.*box.field = GetDlgCheck(page, box.id) ? 1 : 0;
      channel->SaveSettings();
    }
    return Handled(page);
  }
  return FALSE;
}

void AddTelnetPages(CommChannelRecord* record, PROTOCOLADDPAGEPROC addPage) {
  struct TPage {
    int dialog;
    DLGPROC proc;
    const char* title;
    const char* description;
  } pages[] = {
      {IDD_SETUP, SetupPageProc, "Setup", "Define destination and node options"},
      {IDD_LOGIN, LoginPageProc, "Login", "Define login options"},
      {IDD_ADVANCED, AdvancedPageProc, "Advanced", "Define advanced telnet options"},
  };
  for (const TPage& p : pages) AddDriverPage(record, addPage, p.dialog, p.proc, p.title, p.description);
}

}  // namespace telnet
