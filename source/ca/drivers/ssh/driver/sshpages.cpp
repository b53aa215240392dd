// The six pages of an SSH channel: Setup, Login and Advanced as the drivers
// share them, with this driver's dialogs and target type rules, then its
// own Encryption, User Keys and Authentication. Each page gets the start-up
// record as its creation value and works on the channel object's settings.
#include "sshchannel.h"

#include <commctrl.h>
#include <prsht.h>
#include <string.h>

#include <string>
#include <vector>

#include "prtpage.h"
#include "sessdlg.h"
#include "sshkit.h"
#include "sshres.h"
#include "textutil.h"

namespace ssh {

namespace {

// The order in which ciphers that are not configured are offered. A name here shows up only when
// the toolkit supports it, so the table ranks names and enables none. FillList passes over "none",
// which appears only when the configured list names it.
const char kPreferredCiphers[] =
    "aes128-cbc,3des-cbc,twofish128-cbc,cast128-cbc,twofish-cbc,blowfish-cbc,idea-cbc,aes192-cbc,aes256-cbc,"
    "twofish192-cbc,twofish256-cbc,arcfour,none";
const char kPreferredMacs[] = "hmac-sha1,hmac-sha1-96,hmac-md5,hmac-md5-96,none";

// Splits at commas and drops empty pieces, so the trailing comma that CheckedList writes does no
// harm: "aes128-cbc,arcfour," gives two names. A null list counts as empty.
std::vector<std::string> Names(const char* list) {
  std::vector<std::string> names;
  std::string name;
  for (const char* p = list ? list : "";; ++p) {
    // The terminator is handled like one more comma, so the last name is stored before the loop
    // ends.
    if (*p == ',' || !*p) {
      if (!name.empty()) names.push_back(name);
      name.clear();
      if (!*p) break;
    } else {
      name += *p;
    }
  }
  return names;
}

bool Holds(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& n : names)
    if (n == name) return true;
  return false;
}

// The configured names checked, then the other supported ones but "none"
// unchecked: the preferred order first, then the toolkit's.
void FillList(HWND list, const char* configured, const char* preferred, char* (*supported)()) {
  // With "arcfour,3des-cbc" configured and "3des-cbc,aes128-cbc,arcfour,none" supported, the list
  // shows arcfour and 3des-cbc checked, then aes128-cbc unchecked, and no "none".
  ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  ListView_DeleteAllItems(list);
  // A width of 0 means that the list has no column yet; a second fill must not insert another.
  if (!ListView_GetColumnWidth(list, 0)) {
    LVCOLUMNA column = {};
    column.mask = LVCF_WIDTH;
    column.cx = 50;
    SendMessageA(list, LVM_INSERTCOLUMNA, 0, (LPARAM)&column);
  }
  char* all = supported();
  std::vector<std::string> have = Names(all), shown;
  // Names has copied the text into strings of its own, so the toolkit's list can go back to its
  // allocator here.
  ssh_xfree(all);
  int widest = 0;
  for (const std::string& n : have) {
    int width = (int)SendMessageA(list, LVM_GETSTRINGWIDTHA, 0, (LPARAM)n.c_str());
    if (width > widest) widest = width;
  }
  // The column is never narrower than 50: a widest name of 15 would give 45 and is raised to 50,
  // one of 60 gives 90.
  ListView_SetColumnWidth(list, 0, widest + 30 < 50 ? 50 : widest + 30);
  auto add = [&](const std::string& name, bool checked) {
    // The first pass to add a name wins. A configured name therefore keeps its check mark and its
    // place when the later passes meet it again.
    if (Holds(shown, name)) return;
    shown.push_back(name);
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    // The name is already in shown, so its row is the size less one: the first name gets row 0.
    item.iItem = (int)shown.size() - 1;
    item.pszText = const_cast<char*>(name.c_str());
    int at = (int)SendMessageA(list, LVM_INSERTITEMA, 0, (LPARAM)&item);
    ListView_SetCheckState(list, at, checked);
  };
  // Configured names are not compared with the supported ones. They come first and in their stored
  // order, because that order is the user's ranking.
  for (const std::string& n : Names(configured)) add(n, true);
  for (const std::string& n : Names(preferred))
    if (n != "none" && Holds(have, n)) add(n, false);
  for (const std::string& n : have)
    if (n != "none") add(n, false);
}

// Moves the selected entry one place, keeping its text and check mark.
void MoveSelected(HWND list, int step) {
  int at = ListView_GetNextItem(list, -1, LVNI_SELECTED), count = ListView_GetItemCount(list);
  // With nothing selected at is -1, and at either end of the list to falls outside it; in these
  // cases the list stays as it is.
  int to = at + step;
  if (at < 0 || to < 0 || to >= count) return;
  char a[70] = "", b[70] = "";
  ListView_GetItemText(list, at, 0, a, sizeof a);
  ListView_GetItemText(list, to, 0, b, sizeof b);
  // Both rows are read in full before either is written, since the move is a swap of contents and
  // the rows themselves stay.
  BOOL checkA = ListView_GetCheckState(list, at), checkB = ListView_GetCheckState(list, to);
  ListView_SetItemText(list, at, 0, b);
  ListView_SetItemText(list, to, 0, a);
  ListView_SetCheckState(list, at, checkB);
  ListView_SetCheckState(list, to, checkA);
  // The selection follows the moved entry, so pressing the button again moves the same name
  // further.
  ListView_SetItemState(list, to, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// The checked entries in list order, each followed by a comma.
char* CheckedList(HWND list) {
  std::string text;
  for (int i = 0, count = ListView_GetItemCount(list); i < count; ++i) {
    if (!ListView_GetCheckState(list, i)) continue;
    char name[70] = "";
    ListView_GetItemText(list, i, 0, name, sizeof name);
    // The length counts the name and its comma. The list stops before the first name that would
    // take it past 4095 characters, so no name is stored cut in half.
    if (text.size() + strlen(name) + 1 > 4095) break;
    text += name;
    text += ',';
  }
  // The copy comes from the toolkit's allocator because the channel releases its lists with
  // ssh_xfree. With no entry checked the result is an empty string, not null, and RelayCommandLine
  // then leaves the option out.
  return ssh_xstrdup(text.c_str());
}

// Rebuilds the list from nothing, so it serves both the page's start and the refresh after a key
// was generated.
void FillKeys(HWND page) {
  HWND list = GetDlgItem(page, IDC_SSH_KEYS);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  SshUser user = ssh_user_initialize();
  char* home = ssh_userdir(user);
  if (home) {
    // The result is not looked at: the call also fails when the folder is already there, which is
    // the usual case.
    CreateDirectoryA((std::string(home) + "\\UserKeys").c_str(), 0);
    ssh_xfree(home);
  }
  SshPrivKeyEntry** keys = ssh_privkey_list(user);
  // The array ends with a null entry.
  for (SshPrivKeyEntry** e = keys; *e; ++e) {
    const char* name = strrchr((*e)->path, '\\');
    // Only the file name is shown. Each insert goes to index 0 and pushes the earlier ones down,
    // so keys a, b, c appear as c, b, a.
    SendMessageA(list, LB_INSERTSTRING, 0, (LPARAM)(name ? name + 1 : (*e)->path));
  }
  ssh_privkey_list_free(keys);
  ssh_user_free(user);
}

// Lives on the page procedure's stack while KeygenThread writes to it, so the page must not return
// before the thread has ended.
struct TKeygenJob {
  DWORD result;
};

DWORD WINAPI KeygenThread(void* parameter) {
  // The thread makes and frees a user object of its own and shares none with the page.
  SshUser user = ssh_user_initialize();
  static_cast<TKeygenJob*>(parameter)->result = ssh_keygen_interactive(user, 2048, "Auto generated key pair");
  ssh_user_free(user);
  return 0;
}

// The values are matched by position, so their order must follow the members of TStreamPageLayout.
// PageLayout and AddSshPages both hand out this one table.
const TStreamPageLayout kPageLayout = {
    IDD_SSH_SETUP, IDD_SSH_LOGIN, IDD_SSH_ADVANCED,
    101, 101, 104,
    IDC_SSH_HOST, IDC_SSH_PORT, IDC_SSH_TERMTYPE, IDC_SSH_NODE_A, IDC_SSH_NODE_B,
    IDC_SSH_SHOW_LOGIN, IDC_SSH_USER_PROMPT, IDC_SSH_PASSWORD_PROMPT, IDC_SSH_DOMAIN_PROMPT,
    IDC_SSH_USER_PROMPT_LABEL, IDC_SSH_PASSWORD_PROMPT_LABEL, IDC_SSH_DOMAIN_PROMPT_LABEL,
    false,
    IDC_SSH_ADDLF, IDC_SSH_FILTERCR, IDC_SSH_TRANSLATE, IDC_SSH_XONXOFF,
};

TChannel* Channel(HWND page, UINT message, LPARAM lParam) { return PageChannelAs<TChannel>(page, message, lParam); }

// The common answers: the channel, help, and the target type on activation.
TChannel* Common(HWND page, UINT message, LPARAM lParam, DWORD help, bool targetType, INT_PTR* answer) {
  // A null return tells the page procedure to stop and return *answer: FALSE when there is no
  // channel, TRUE when the help call took the message.
  TChannel* channel = Channel(page, message, lParam);
  *answer = FALSE;
  if (!channel) return 0;
  if (PageHelpMessage(page, channel->AppWindow, message, lParam, help)) {
    *answer = TRUE;
    return 0;
  }
  // The type may change while the sheet is open, so it is looked at again each time a page is
  // activated and not only when it is created.
  if (targetType && (message == WM_INITDIALOG || PageSheetCode(message, lParam) == PSN_SETACTIVE))
    channel->ApplyTargetType(page);
  return channel;
}

INT_PTR CALLBACK EncryptionPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR answer;
  TChannel* channel = Common(page, message, lParam, 109, true, &answer);
  if (!channel) return answer;
  HWND ciphers = GetDlgItem(page, IDC_SSH_CIPHERS), macs = GetDlgItem(page, IDC_SSH_LOGIN_GROUP);
  if (message == WM_INITDIALOG) {
    FillList(ciphers, channel->cipherList, kPreferredCiphers, ssh_cipher_get_supported_native);
    FillList(macs, channel->macList, kPreferredMacs, ssh_mac_get_supported);
    channel->ApplyTargetType(page);
    return TRUE;
  }
  if (message == WM_COMMAND) {
    switch (LOWORD(wParam)) {
      case IDC_SSH_CIPHER_UP: MoveSelected(ciphers, -1); return TRUE;
      case IDC_SSH_CIPHER_DOWN: MoveSelected(ciphers, 1); return TRUE;
      case IDC_SSH_MAC_UP: MoveSelected(macs, -1); return TRUE;
      case IDC_SSH_MAC_DOWN: MoveSelected(macs, 1); return TRUE;
      default: return FALSE;
    }
  }
  if (PageSheetCode(message, lParam) == PSN_APPLY) {
    // The channel owns both lists, so each old one is freed before its pointer is replaced. Saving
    // comes last, when both pointers hold the new selection.
    ssh_xfree(channel->cipherList);
    channel->cipherList = CheckedList(ciphers);
    ssh_xfree(channel->macList);
    channel->macList = CheckedList(macs);
    channel->SaveProperties();
    return PageHandled(page);
  }
  return FALSE;
}

INT_PTR CALLBACK UserKeysPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR answer;
  TChannel* channel = Common(page, message, lParam, 111, true, &answer);
  if (!channel) return answer;
  if (message == WM_INITDIALOG) {
    FillKeys(page);
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_SSH_GENERATE) {
    // The generator asks in a console of its own; the page waits for it,
    // painting meanwhile.
    TKeygenJob job = {ERROR_CANCELLED};
    HANDLE thread = CreateThread(0, 0, KeygenThread, &job, 0, 0);
    if (thread) {
      // A result of WAIT_OBJECT_0 + 1 means paint messages are waiting; the thread's end gives
      // WAIT_OBJECT_0 and leaves the loop. Only WM_PAINT is taken from the queue, so a second
      // press of the button cannot start another generator meanwhile.
      while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_PAINT) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        while (PeekMessageA(&msg, 0, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessageA(&msg);
      }
      CloseHandle(thread);
    }
    FillKeys(page);
    return TRUE;
  }
  if (PageSheetCode(message, lParam) == PSN_APPLY) return PageHandled(page);
  return FALSE;
}

// The position sets the stored method, index plus one: password is 1 and the last entry is 4. The
// number is saved and passed to the relay with -p, so reordering the buttons would change what
// existing settings mean.
const int kAuthButtons[] = {IDC_SSH_AUTH_PASSWORD, IDC_SSH_AUTH_PUBKEY, IDC_SSH_AUTH_PASSWORD_PUBKEY,
                            IDC_SSH_AUTH_PUBKEY_PASSWORD};

INT_PTR CALLBACK AuthenticationPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR answer;
  TChannel* channel = Common(page, message, lParam, 110, true, &answer);
  if (!channel) return answer;
  if (message == WM_INITDIALOG) {
    // Clicks change only authChoice; authMethod follows on apply, so leaving the sheet without
    // applying keeps the old method. A value outside 1 to 4 checks no button and is kept until one
    // is clicked.
    channel->authChoice = channel->authMethod;
    if (channel->authChoice >= 1 && channel->authChoice <= 4)
      CheckDlgButton(page, kAuthButtons[channel->authChoice - 1], BST_CHECKED);
    return TRUE;
  }
  if (message == WM_COMMAND) {
    for (int i = 0; i < 4; ++i)
      if (LOWORD(wParam) == kAuthButtons[i]) channel->authChoice = i + 1;
    return FALSE;
  }
  if (PageSheetCode(message, lParam) == PSN_APPLY) {
    channel->authMethod = channel->authChoice;
    channel->SaveProperties();
    return PageHandled(page);
  }
  return FALSE;
}

}  // namespace

void TChannel::ApplyTargetType(HWND page) {
  // Until the usage is known the controls stay as they are.
  if (!usageKnown) return;
  if (page) {
    ChannelUsageRecord usage;
    memset(&usage, 0, sizeof usage);
    // A shorter answer is no complete usage record, and the type read earlier then stays in force.
    if (GetData(GUID_NC_CHANNEL_USAGE, 0, &usage, sizeof usage) >= sizeof usage &&
        (int)usage.targetType != targetType) {
      targetType = (int)usage.targetType;
      HWND sheet = GetParent(page);
      // The type has changed, so the domain prompt on the Login page must follow even if another
      // page is in front. The walk goes through the sheet's children and knows that page by its
      // two controls.
      for (HWND child = GetWindow(sheet, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        HWND field = GetDlgItem(child, IDC_SSH_DOMAIN_PROMPT);
        if (!field || !GetDlgItem(child, IDC_SSH_SHOW_LOGIN)) continue;
        bool shown = targetType == 7 && IsDlgButtonChecked(child, IDC_SSH_SHOW_LOGIN) == BST_CHECKED;
        SetWindowTextA(field, shown ? settings.DomainPrompt : "");
      }
    }
  }
  if (!page) return;
  // Type 9 admits no login controls and no MAC list, and type 7 alone adds the domain prompt and
  // the node choice. Any other type has the login controls without the domain.
  bool login = targetType != 9, domain = targetType == 7;
  // Pages are told apart by the controls they hold, so one function serves them all and skips the
  // groups a page lacks.
  if (GetDlgItem(page, IDC_SSH_SHOW_LOGIN)) {
    for (int id : {IDC_SSH_LOGIN_GROUP, IDC_SSH_SHOW_LOGIN, IDC_SSH_USER_PROMPT_LABEL, IDC_SSH_USER_PROMPT,
                   IDC_SSH_PASSWORD_PROMPT_LABEL, IDC_SSH_PASSWORD_PROMPT})
      EnableDlgControl(page, id, login);
    if (!login) CheckDlgButton(page, IDC_SSH_SHOW_LOGIN, BST_UNCHECKED);
    EnableDlgControl(page, IDC_SSH_DOMAIN_PROMPT_LABEL, domain);
    EnableDlgControl(page, IDC_SSH_DOMAIN_PROMPT, domain);
  }
  if (GetDlgItem(page, IDC_SSH_NODE_A))
    for (int id : {IDC_SSH_NODE_GROUP, IDC_SSH_NODE_A_LABEL, IDC_SSH_NODE_B_LABEL, IDC_SSH_NODE_A, IDC_SSH_NODE_B})
      EnableDlgControl(page, id, domain);
  // The MAC list carries the Login group's identifier.
  if (GetDlgItem(page, IDC_SSH_CIPHERS)) EnableDlgControl(page, IDC_SSH_LOGIN_GROUP, login);
}

const TStreamPageLayout& TChannel::PageLayout() const { return kPageLayout; }

void TChannel::ShowTargetType(HWND page, int dialog) {
  if (dialog != IDD_SSH_ADVANCED) ApplyTargetType(page);
}

void TChannel::DestinationApplied(bool changed) {
  // A new destination is no alarm channel until the session layer says so.
  DWORD alarm = 0;
  // The mark is cleared on each apply and before the reopen is posted; the reopen itself follows
  // only a changed destination.
  SetData(telnet::GUID_MSP_ALARM_OPEN, 0, &alarm, sizeof alarm);
  if (changed) PostEvent(PE_RE_OPENPORT);
}

void AddSshPages(CommChannelRecord* record, PROTOCOLADDPAGEPROC addPage) {
  // The shared pages are added first, then this driver's own in table order. A further page needs
  // a row here and a dialog procedure.
  AddStreamPages<TChannel>(record, addPage, kPageLayout);
  static const struct {
    int dialog;
    DLGPROC proc;
    const char* title;
    const char* description;
  } pages[] = {
      {IDD_SSH_ENCRYPTION, EncryptionPageProc, "Encryption", "Ciphers and Macs"},
      {IDD_SSH_USERKEYS, UserKeysPageProc, "User Keys", "User Keys"},
      {IDD_SSH_AUTHENTICATION, AuthenticationPageProc, "Authentication", "Authentication Methods"},
  };
  for (const auto& p : pages) AddDriverPage(record, addPage, p.dialog, p.proc, p.title, p.description);
}

}  // namespace ssh
