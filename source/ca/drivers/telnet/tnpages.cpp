// The Setup, Login and Advanced pages of a telnet channel. Each page gets
// the start-up record as its creation value and works on the channel
// object's settings, saving them on apply.
#include "tnchannel.h"

#include <commctrl.h>
#include <prsht.h>
#include <string.h>

#include "prtpage.h"
#include "sessdlg.h"
#include "tnres.h"

namespace telnet {

namespace {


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

bool PageHelp(HWND page, TChannel* channel, UINT message, LPARAM lParam, DWORD context) {
  return PageHelpMessage(page, channel->AppWindow, message, lParam, context);
}

}  // namespace

INT_PTR CALLBACK SetupPageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
  TChannel* channel = PageChannel(page, message, lParam);
  if (!channel) return FALSE;
  if (PageHelp(page, channel, message, lParam, IDD_SETUP)) return TRUE;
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
    channel->AdjustToTargetType(false, page);
    return message == WM_INITDIALOG ? TRUE : Handled(page);
  }
  if (code == PSN_APPLY) {
    if (!channel->FixedDestination()) {
      TelnetSettings& s = channel->settings;
      channel->AdjustToTargetType(false, page);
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
  if (PageHelp(page, channel, message, lParam, IDD_SETUP)) return TRUE;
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
  if (PageHelp(page, channel, message, lParam, IDD_ADVANCED)) return TRUE;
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

namespace {

void ShowPhoneNumber(HWND page, const DialUpRecord& record) {
  char entry[257] = "";
  GetDlgItemTextA(page, IDC_ENTRY, entry, sizeof entry);
  char number[260];
  DialUpPhoneNumber(record.PhoneBook, entry, number, sizeof number);
  SetDlgItemTextA(page, IDC_PHONE_NUMBER, number);
}

// Credentials count only when the channel dials by itself.
void EnableDialUpControls(HWND page) {
  bool use = GetDlgCheck(page, IDC_USE_DIALUP);
  bool own = use && !GetDlgCheck(page, IDC_SYSTEM_DIALOG);
  EnableDlgControl(page, IDC_SYSTEM_DIALOG, use);
  EnableDlgControl(page, IDC_ENTRY, use);
  for (int id : {IDC_DIAL_USER, IDC_DIAL_PASSWORD, IDC_DIAL_DOMAIN}) EnableDlgControl(page, id, own);
}

}  // namespace

INT_PTR CALLBACK DialUpPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  TChannel* channel = PageChannel(page, message, lParam);
  if (!channel) return FALSE;
  if (PageHelp(page, channel, message, lParam, IDD_DIALUP)) return TRUE;
  DialUpRecord& record = channel->dialUp.record;
  if (message == WM_INITDIALOG) {
    SetDlgCheck(page, IDC_USE_DIALUP, record.UseDialUp != 0);
    SetDlgCheck(page, IDC_SYSTEM_DIALOG, record.UseSystemDialog != 0);
    char names[8192];
    DialUpEntries(record.PhoneBook, names, sizeof names);
    HWND list = GetDlgItem(page, IDC_ENTRY);
    for (const char* name = names; *name; name += strlen(name) + 1)
      SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)name);
    if (record.Entry[0]) {
      // An entry the phone book no longer has still shows as chosen.
      if (SendMessageA(list, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)record.Entry) == CB_ERR)
        SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)record.Entry);
      SendMessageA(list, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)record.Entry);
    }
    ShowPhoneNumber(page, record);
    SetText(page, IDC_DIAL_USER, record.UserName, 256);
    SetText(page, IDC_DIAL_PASSWORD, record.Password, 256);
    SetText(page, IDC_DIAL_DOMAIN, record.Domain, 15);
    EnableDialUpControls(page);
    return TRUE;
  }
  if (message == WM_COMMAND) {
    int id = LOWORD(wParam);
    if (id == IDC_ENTRY && HIWORD(wParam) == CBN_SELCHANGE) ShowPhoneNumber(page, record);
    if (id == IDC_USE_DIALUP || id == IDC_SYSTEM_DIALOG) EnableDialUpControls(page);
    return FALSE;
  }
  if (SheetCode(message, lParam) == PSN_APPLY) {
    record.UseDialUp = GetDlgCheck(page, IDC_USE_DIALUP) ? 1 : 0;
    record.UseSystemDialog = GetDlgCheck(page, IDC_SYSTEM_DIALOG) ? 1 : 0;
    ReadText(page, IDC_ENTRY, record.Entry);
    ReadText(page, IDC_DIAL_USER, record.UserName);
    ReadText(page, IDC_DIAL_PASSWORD, record.Password);
    record.PasswordLength = (DWORD)strlen(record.Password);
    ReadText(page, IDC_DIAL_DOMAIN, record.Domain);
    channel->SaveDialUp();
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
      {IDD_DIALUP, DialUpPageProc, "Dial-up", "Define dial-up networking options"},
  };
  for (const TPage& p : pages) {
    if (p.dialog == IDD_DIALUP && !DialUpSupport()) continue;
    AddDriverPage(record, addPage, p.dialog, p.proc, p.title, p.description);
  }
}

}  // namespace telnet
