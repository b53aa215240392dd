// The login engine's pages of the channel property sheet: the tree of
// "Login/logout" pages and the two settings pages (host and node).
#include <windows.h>

#include <commctrl.h>
#include <string.h>

#include <new>

#include "cfgvault.h"
#include "connect.h"
#include "lepages.h"
#include "leres.h"
#include "pxhelp.h"

namespace {

// Builds the tree of login and logout pages on the property sheet and runs the settings dialogs
// for the host and for the node. CACanAddPropertyPage adds the pages; a settings page gets the
// channel as its creation parameter and keeps it in DWLP_USER, so messages that come before
// WM_INITDIALOG find it null. SettingsProc serves both dialogs, told apart by the record index.
// The stored record fills the boxes at creation, activation refreshes the lines about script data,
// and the boxes reach the property and the live login object when the sheet sends NCPN_APPLY.
enum { kPageNumber = 7, kSettingsHelp = 102 };

// Indexed by the access value of the settings record, so the order is fixed; InitSettings checks
// the range first and shows an empty text for 4 and above.
const char* const kAccessTexts[] = {"No access", "Read only", "Write only", "Read and write"};

// The record at the index; absent or short counts as zeros with full access.
LoginSettings ReadSettings(HCHANNEL channel, int index, bool* present = 0) {
  LoginSettings record;
  memset(&record, 0, sizeof record);
  bool read = NCGetProp(channel, &GUID_LE_LOGIN_SETTINGS, (unsigned)index, &record, sizeof record) == sizeof record;
  if (!read) {
    // A short read may have filled part of the record, so it is cleared again before the defaults
    // go in.
    memset(&record, 0, sizeof record);
    record.access = LE_ACCESS_ALL;
  }
  if (present) *present = read;
  return record;
}

HANDLE AddPage(HWND sheet, int dialog, DLGPROC procedure, LPARAM parameter, const char* title,
               const char* description, HANDLE parent) {
  PropertyPageRecord record;
  memset(&record, 0, sizeof record);
  record.size = sizeof record;
  record.instance = LeInstance();
  record.pageTemplate = MAKEINTRESOURCEA(dialog);
  record.procedure = procedure;
  record.parameter = parameter;
  record.title = title;
  record.description = description;
  record.parent = parent;
  // TVI_LAST asks for a place after the parent's earlier pages, so the order of the AddPage calls
  // is the order in the tree.
  record.after = TVI_LAST;
  record.number = kPageNumber;
  return NCAddPropertyPage(sheet, &record);
}

// A script page with a source of its own; the page frees the source, so a
// page that was not made leaves it to be freed here.
bool AddScriptPage(HWND sheet, HCHANNEL channel, int kind, int index, const char* description, HANDLE parent) {
  ScriptSource* source = new (std::nothrow) ScriptSource();
  // False is returned for lack of memory alone; a page that could not be made still gives true,
  // and the caller goes on with the next.
  if (!source) return false;
  source->channel = channel;
  source->kind = kind;
  source->index = index;
  const char* title = kind ? "Login" : "Logout";
  if (!AddPage(sheet, IDD_SCRIPT_PAGE, LeScriptPageProc, (LPARAM)source, title, description, parent)) delete source;
  return true;
}

bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

void Check(HWND page, int id, DWORD on) { CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED); }

void Enable(HWND page, int id, bool on) { EnableWindow(GetDlgItem(page, id), on ? TRUE : FALSE); }

// The option boxes follow their enable box, except in a server process,
// where nobody would see a dialog.
void MatchOptions(HWND page) {
  // Disabling a box leaves its check mark, and ApplySettings still reads it, so turning login off
  // and on again keeps the chosen options.
  bool server = NCIsRunningInServer() != 0;
  bool login = !server && Checked(page, IDC_LOGIN_ENABLE), logout = !server && Checked(page, IDC_LOGOUT_ENABLE);
  Enable(page, IDC_LOGIN_PROGRESS, login);
  Enable(page, IDC_LOGIN_ECHO, login);
  Enable(page, IDC_LOGOUT_PROGRESS, logout);
  Enable(page, IDC_LOGOUT_ECHO, logout);
}

BOOL CALLBACK DisableChild(HWND child, LPARAM) {
  EnableWindow(child, FALSE);
  return TRUE;
}

bool ScriptDataExists(HCHANNEL channel, const GUID& file, const GUID& text, int index) {
  // A null buffer of size zero asks just for the stored size; either a file name or a script text
  // counts as data.
  return NCGetProp(channel, &file, (unsigned)index, 0, 0) != 0 || NCGetProp(channel, &text, (unsigned)index, 0, 0) != 0;
}

void InitSettings(HWND page, HCHANNEL channel, int index) {
  SetWindowLongPtrA(page, DWLP_USER, (LONG_PTR)channel);
  LoginSettings record = ReadSettings(channel, index);
  Check(page, IDC_LOGIN_ENABLE, record.loginEnabled);
  Check(page, IDC_LOGOUT_ENABLE, record.logoutEnabled);
  if (NCIsRunningInServer()) {
    for (int id : {IDC_LOGIN_PROGRESS, IDC_LOGIN_ECHO, IDC_LOGOUT_PROGRESS, IDC_LOGOUT_ECHO}) Check(page, id, 0);
  } else {
    Check(page, IDC_LOGIN_PROGRESS, record.loginShowProgress);
    Check(page, IDC_LOGIN_ECHO, record.loginEcho);
    Check(page, IDC_LOGOUT_PROGRESS, record.logoutShowProgress);
    Check(page, IDC_LOGOUT_ECHO, record.logoutEcho);
  }
  MatchOptions(page);
  SetDlgItemTextA(page, IDC_ACCESS, record.access < 4 ? kAccessTexts[record.access] : "");
  if (record.access < LE_ACCESS_WRITE) {
    // This must follow MatchOptions, which would enable option boxes again. The access text is
    // then re-enabled so that it is not drawn grey.
    EnumChildWindows(page, DisableChild, 0);
    Enable(page, IDC_ACCESS, true);
  }
}

void ShowScriptData(HWND page, HCHANNEL channel, int index) {
  const char* available = "Data is available";
  const char* missing = "Data is not available";
  bool login = ScriptDataExists(channel, GUID_LE_LOGIN_SCRIPT_FILE, GUID_LE_LOGIN_SCRIPT, index);
  bool logout = ScriptDataExists(channel, GUID_LE_LOGOUT_SCRIPT_FILE, GUID_LE_LOGOUT_SCRIPT, index);
  SetDlgItemTextA(page, IDC_LOGIN_DATA, login ? available : missing);
  SetDlgItemTextA(page, IDC_LOGOUT_DATA, logout ? available : missing);
}

void ApplySettings(HWND page, HCHANNEL channel, int index) {
  bool present = false;
  // The record is read again at apply time: its access value is carried over into the write, and a
  // stored record without write access is left untouched.
  LoginSettings record = ReadSettings(channel, index, &present);
  if (present && record.access < LE_ACCESS_WRITE) return;
  record.size = sizeof record;
  record.loginEnabled = Checked(page, IDC_LOGIN_ENABLE);
  record.loginShowProgress = Checked(page, IDC_LOGIN_PROGRESS);
  record.loginEcho = Checked(page, IDC_LOGIN_ECHO);
  record.logoutEnabled = Checked(page, IDC_LOGOUT_ENABLE);
  record.logoutShowProgress = Checked(page, IDC_LOGOUT_PROGRESS);
  record.logoutEcho = Checked(page, IDC_LOGOUT_ECHO);
  NCSetProp(channel, &GUID_LE_LOGIN_SETTINGS, (unsigned)index, &record, sizeof record);
  // With no login object for the channel the stored property is the whole effect; otherwise the
  // running object is given the same record at once.
  CConnect* connect = LeLoginObject(channel);
  if (connect) connect->TakeSettings(index, record);
}

INT_PTR SettingsProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam, int index) {
  HCHANNEL channel = (HCHANNEL)GetWindowLongPtrA(page, DWLP_USER);
  switch (message) {
    case WM_INITDIALOG:
      InitSettings(page, (HCHANNEL)lParam, index);
      return TRUE;
    case WM_NOTIFY: {
      NMHDR* header = (NMHDR*)lParam;
      if (!header || !channel) return FALSE;
      switch ((int)header->code) {
        case NCPN_SETACTIVE:
          ShowScriptData(page, channel, index);
          break;
        case NCPN_APPLY:
          ApplySettings(page, channel, index);
          break;
        case NCPN_HELP:
          PxHelp(LeAppWindow(), LeHelpPath(), HELP_CONTEXT, kSettingsHelp);
          break;
        default:
          return FALSE;
      }
      // A dialog procedure hands its notification result back through DWLP_MSGRESULT, and TRUE
      // tells the dialog manager to use it.
      SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
      return TRUE;
    }
    case WM_HELP:
      PxControlHelp(LeAppWindow(), LeHelpPath(), (const HELPINFO*)lParam, 0);
      SetWindowLongPtrA(page, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_LOGIN_ENABLE || LOWORD(wParam) == IDC_LOGOUT_ENABLE) {
        MatchOptions(page);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// A dialog procedure has no room for the record index, because lParam already carries the channel;
// hence one thin procedure per index.
INT_PTR CALLBACK HostSettingsProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return SettingsProc(page, message, wParam, lParam, LE_INDEX_HOST);
}

INT_PTR CALLBACK NodeSettingsProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return SettingsProc(page, message, wParam, lParam, LE_INDEX_NODE);
}

}  // namespace

CAAPI int WINAPI CACanAddPropertyPage(HCHANNEL channel, HWND sheet) {
  HANDLE main = AddPage(sheet, IDD_SETTINGS_HOST, HostSettingsProc, (LPARAM)channel, "Login/logout",
                        "Main settings for login/logout", TVI_ROOT);
  LoginSettings host;
  // A host record that grants no access leaves just the main page on the sheet. The size test
  // comes first, since host is uninitialised unless the whole record was read.
  if (NCGetProp(channel, &GUID_LE_LOGIN_SETTINGS, LE_INDEX_HOST, &host, sizeof host) == sizeof host &&
      host.access == LE_ACCESS_NONE)
    return 1;
  if (!AddScriptPage(sheet, channel, 1, LE_INDEX_HOST, "Login data settings", main)) return 0;
  if (!AddScriptPage(sheet, channel, 0, LE_INDEX_HOST, "Logout data settings", main)) return 0;
  HANDLE node = AddPage(sheet, IDD_SETTINGS_NODE, NodeSettingsProc, (LPARAM)channel, "Node login/logout",
                        "Settings for node login/logout", main);
  if (!AddScriptPage(sheet, channel, 1, LE_INDEX_NODE, "Node login data settings", node)) return 0;
  if (!AddScriptPage(sheet, channel, 0, LE_INDEX_NODE, "Node logout data settings", node)) return 0;
  return 1;
}
