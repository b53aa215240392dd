// The pages of a telnet channel: Setup, Login and Advanced as the drivers
// share them, with this driver's dialogs and target type rules, and its own
// Dial-up page. Each page gets the start-up record as its creation value
// and works on the channel object's settings, saving them on apply.
#include "tnchannel.h"

#include <commctrl.h>
#include <prsht.h>
#include <string.h>

#include "prtpage.h"
#include "sessdlg.h"
#include "tnres.h"

namespace telnet {

namespace {

TChannel* PageChannel(HWND page, UINT message, LPARAM lParam) {
  return PageChannelAs<TChannel>(page, message, lParam);
}

UINT SheetCode(UINT message, LPARAM lParam) { return PageSheetCode(message, lParam); }

INT_PTR Handled(HWND page) { return PageHandled(page); }

bool PageHelp(HWND page, TChannel* channel, UINT message, LPARAM lParam, DWORD context) {
  return PageHelpMessage(page, channel->AppWindow, message, lParam, context);
}

// Initialised by position, so the order has to follow the members of TStreamPageLayout; the
// compiler would accept two control ids swapped.
const TStreamPageLayout kPageLayout = {
    IDD_SETUP, IDD_LOGIN, IDD_ADVANCED,
    // The Login page shares the Setup page's help topic.
    IDD_SETUP, IDD_SETUP, IDD_ADVANCED,
    IDC_HOST, IDC_PORT, IDC_TERMTYPE, IDC_NODE_A, IDC_NODE_B,
    IDC_SHOW_LOGIN, IDC_USER_PROMPT, IDC_PASSWORD_PROMPT, IDC_DOMAIN_PROMPT,
    0, 0, 0,
    true,
    IDC_ADD_LF, IDC_FILTER_CR, IDC_TRANSLATE_RELEASE, IDC_FILTER_XONXOFF,
};

}  // namespace

const TStreamPageLayout& TChannel::PageLayout() const { return kPageLayout; }

// Sets the node controls first, because AdjustToTargetType returns early when the target type is
// unknown or the destination fixed. Otherwise that call may read a newer target type, and it then
// sets the same controls again by it.
void TChannel::ShowTargetType(HWND page, int dialog) {
  if (dialog != IDD_SETUP) return;
  bool nodes = !FixedDestination() && targetType == TARGET_SARNEX40;
  for (int id : {IDC_NODE_GROUP, IDC_NODE_A_LABEL, IDC_NODE_B_LABEL, IDC_NODE_A, IDC_NODE_B})
    EnableDlgControl(page, id, nodes);
  AdjustToTargetType(false, page);
}

void TChannel::DestinationApplied(bool changed) {
  if (changed) RequestReopen();
}

namespace {

// Looks the number up by the text now in the entry box, not by record.Entry, so it can show a
// choice not yet applied.
void ShowPhoneNumber(HWND page, const DialUpRecord& record) {
  char entry[257] = "";
  GetDlgItemTextA(page, IDC_ENTRY, entry, sizeof entry);
  char number[260];
  DialUpPhoneNumber(record.PhoneBook, entry, number, sizeof number);
  SetDlgItemTextA(page, IDC_PHONE_NUMBER, number);
}

// Credentials count only when the channel dials by itself.
void EnableDialUpControls(HWND page) {
  // With dial-up on and the system dialog off, all five controls are enabled. Turning the system
  // dialog on greys the three credential fields; turning dial-up off greys all five.
  bool use = GetDlgCheck(page, IDC_USE_DIALUP);
  bool own = use && !GetDlgCheck(page, IDC_SYSTEM_DIALOG);
  EnableDlgControl(page, IDC_SYSTEM_DIALOG, use);
  EnableDlgControl(page, IDC_ENTRY, use);
  for (int id : {IDC_DIAL_USER, IDC_DIAL_PASSWORD, IDC_DIAL_DOMAIN}) EnableDlgControl(page, id, own);
}

}  // namespace

// Fills the page from the channel's dial-up record and writes back only on PSN_APPLY, so leaving
// the page by Cancel keeps the record as it was. record refers to the channel's own copy, not to a
// scratch one.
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
    // The names lie end to end, each with its terminator, and an empty name ends the list:
    // "Office\0Home\0\0" adds two entries.
    for (const char* name = names; *name; name += strlen(name) + 1)
      SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)name);
    if (record.Entry[0]) {
      // An entry the phone book no longer has still shows as chosen.
      if (SendMessageA(list, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)record.Entry) == CB_ERR)
        SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)record.Entry);
      SendMessageA(list, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)record.Entry);
    }
    // Reads the entry box, so it has to come after the selection above.
    ShowPhoneNumber(page, record);
    PageSetText(page, IDC_DIAL_USER, record.UserName, 256);
    PageSetText(page, IDC_DIAL_PASSWORD, record.Password, 256);
    PageSetText(page, IDC_DIAL_DOMAIN, record.Domain, 15);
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
    PageReadText(page, IDC_ENTRY, record.Entry);
    PageReadText(page, IDC_DIAL_USER, record.UserName);
    PageReadText(page, IDC_DIAL_PASSWORD, record.Password);
    // Kept in step with the text just read, as the record carries the length beside the password.
    record.PasswordLength = (DWORD)strlen(record.Password);
    PageReadText(page, IDC_DIAL_DOMAIN, record.Domain);
    channel->SaveDialUp();
    return Handled(page);
  }
  return FALSE;
}

// The Dial-up page is added only where DialUpSupport reports support; without it the channel has
// the shared pages alone, and a stored dial-up record cannot be edited here.
void AddTelnetPages(CommChannelRecord* record, PROTOCOLADDPAGEPROC addPage) {
  AddStreamPages<TChannel>(record, addPage, kPageLayout);
  if (DialUpSupport())
    AddDriverPage(record, addPage, IDD_DIALUP, DialUpPageProc, "Dial-up", "Define dial-up networking options");
}

}  // namespace telnet
