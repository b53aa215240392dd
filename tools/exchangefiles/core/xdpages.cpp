// The channel settings pages.
#include "xdpages.h"

#include <commctrl.h>
#include <stdlib.h>
#include <string.h>

#include "kqstring.h"
#include "winfw.h"
#include "xdtext.h"

namespace {

const char kCaption[] = "Xferdesk";
// These two window properties hold all the state of a page. The init function hangs a new record
// and the channel on the page's window, the apply function looks them up there, and WM_DESTROY
// ends in FreeRecord, which takes both off. Both pages use the same names without clashing, since
// a property belongs to one window.
const char kChannelProp[] = "XdPageChannel";
const char kRecordProp[] = "XdPageRecord";
// The spin button's range and ValidateSettings share these bounds. A highest delay above 9999
// would also need a larger limit than the four characters allowed for the field.
const int kLeastDelay = 10, kMostDelay = 2000;
const int kMostSpgs = 10;

// Describes one page to the sheet. The channel goes along as the parameter and reaches the page
// procedure as the lParam of WM_INITDIALOG. The parent is TVI_ROOT or the handle that an earlier
// call returned, which puts the new page under that one.
HANDLE AddPage(HWND sheet, int dialog, DLGPROC procedure, NCHANNEL channel, const char* title,
               const char* description, HANDLE parent) {
  PropertyPageRecord record;
  memset(&record, 0, sizeof record);
  record.size = sizeof record;
  // The templates lie in the program (or in the test that links them).
  record.instance = AfxGetResourceHandle();
  record.pageTemplate = MAKEINTRESOURCEA(dialog);
  record.procedure = procedure;
  record.parameter = (LPARAM)channel;
  record.title = title;
  record.description = description;
  record.parent = parent;
  record.after = TVI_LAST;
  record.number = 16;
  return NCAddPropertyPage(sheet, &record);
}

NCHANNEL PageChannel(HWND page) { return (NCHANNEL)GetPropA(page, kChannelProp); }

// GetDlgItemTextA counts the terminator in its limit, hence most + 1: with most = 4 it gets 5 and
// yields up to 4 characters. The buffer caps any request at 255.
KqString ItemText(HWND page, int id, int most) {
  char text[256] = "";
  GetDlgItemTextA(page, id, text, most + 1 < (int)sizeof text ? most + 1 : (int)sizeof text);
  return KqString(text);
}

// A number: digits only, not empty.
bool Number(const KqString& text, int* value) {
  // On false *value is left as it was. The callers read at most 2 or 4 characters, so atoi stays
  // far inside the range of an int.
  if (!text.Length() || !text.IsNumeric()) return false;
  *value = atoi(text.Text());
  return true;
}

void Help(DWORD context, UINT command) {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(context, command);
}

// A control's own pop-up topic.
void ControlHelp(const HELPINFO* info, const int (*topics)[2], int count) {
  // For a menu item iCtrlId holds the item's identifier, which could equal a control's number, so
  // only requests from a window are looked up.
  if (!info || info->iContextType != HELPINFO_WINDOW) return;
  for (int i = 0; i < count; ++i)
    if (topics[i][0] == info->iCtrlId) Help(topics[i][1], HELP_CONTEXTPOPUP);
}

void StoreFailed(HWND page) {
  MessageBoxA(page, "The settings could not be stored in the channel.", kCaption, MB_OK | MB_ICONEXCLAMATION);
}

// A dialog procedure's return value only tells whether the message was handled. The result meant
// for the sender has to be stored here, and the procedure must then return TRUE.
void Answer(HWND page, LRESULT result) { SetWindowLongPtrA(page, DWLP_MSGRESULT, result); }

// ------------------------------------------------------------ "Xferdesk"

void InitSettings(HWND page, NCHANNEL channel) {
  ChannelSettingsRecord* record = new ChannelSettingsRecord;
  memset(record, 0, sizeof *record);
  SetPropA(page, kRecordProp, record);
  SetPropA(page, kChannelProp, channel);
  // The ranges bind only the arrows of the spin buttons; typed text is checked by ValidateSettings
  // when the page is left.
  SendDlgItemMessageA(page, IDC_XD_SPGS_SPIN, UDM_SETRANGE32, 1, kMostSpgs);
  SendDlgItemMessageA(page, IDC_XD_DELAY_SPIN, UDM_SETRANGE32, kLeastDelay, kMostDelay);
  SendDlgItemMessageA(page, IDC_XD_SPGS, EM_LIMITTEXT, 2, 0);
  SendDlgItemMessageA(page, IDC_XD_DELAY, EM_LIMITTEXT, 4, 0);
  SendDlgItemMessageA(page, IDC_XD_DESTINATION, EM_LIMITTEXT, 100, 0);
  // The first call passes no buffer and compares the stored size, the second reads the bytes.
  // Without a channel, or with anything but 108 bytes from either call, the page shows 1 SPG and
  // 500 ms. The record is cleared again because a failed read may have filled part of it.
  if (!channel || NCGetProp(channel, &GUID_XD_CHANNEL_SETTINGS, 0, nullptr, 0) != sizeof *record ||
      NCGetProp(channel, &GUID_XD_CHANNEL_SETTINGS, 0, record, sizeof *record) != sizeof *record) {
    memset(record, 0, sizeof *record);
    record->spgs = 1;
    record->delay = 500;
  }
  // The stored bytes need not hold a terminator, so the last one is forced to zero before the text
  // is shown.
  record->destination[sizeof record->destination - 1] = 0;
  SetDlgItemTextA(page, IDC_XD_DESTINATION, record->destination);
  SetDlgItemTextA(page, IDC_XD_SPGS, KqString((long)record->spgs).Text());
  SetDlgItemTextA(page, IDC_XD_DELAY, KqString((long)record->delay).Text());
}

// 0 when the page may be left; else its message has been shown.
LRESULT ValidateSettings(HWND page) {
  int value = 0;
  // The order matters: for an empty field Number fails and value is not looked at, while "0" is a
  // number and falls to the second test.
  if (!Number(ItemText(page, IDC_XD_SPGS, 2), &value) || value <= 0) {
    MessageBoxA(page, "'Number of SPG:s' must be a positive number.", kCaption, MB_OK);
    return 1;
  }
  // Both bounds are allowed: "10" and "2000" pass, "9" and "2001" are refused.
  if (!Number(ItemText(page, IDC_XD_DELAY, 4), &value) || value < kLeastDelay || value > kMostDelay) {
    CString text = FormatVarText("'The 'Delay' must be a number between <VAR_0> and <VAR_1> ms.", "ii", kLeastDelay,
                                 kMostDelay);
    MessageBoxA(page, text, kCaption, MB_OK);
    return 1;
  }
  return 0;
}

// Reads the controls afresh and does not check ranges; text that is no number becomes 1 or 500,
// the same values InitSettings falls back on. The record is written as a whole, so each apply
// replaces all three values.
void ApplySettings(HWND page) {
  ChannelSettingsRecord* record = (ChannelSettingsRecord*)GetPropA(page, kRecordProp);
  NCHANNEL channel = PageChannel(page);
  if (!record || !channel) return;
  int value = 0;
  record->spgs = Number(ItemText(page, IDC_XD_SPGS, 2), &value) ? value : 1;
  record->delay = Number(ItemText(page, IDC_XD_DELAY, 4), &value) ? value : 500;
  // The whole array is stored, not just the text. Without the clearing, "AB" typed over "ABCDEF"
  // would leave "DEF" behind the terminator.
  memset(record->destination, 0, sizeof record->destination);
  GetDlgItemTextA(page, IDC_XD_DESTINATION, record->destination, sizeof record->destination);
  if (!NCSetProp(channel, &GUID_XD_CHANNEL_SETTINGS, 0, record, sizeof *record)) StoreFailed(page);
}

// Pairs of a control and its help topic. SettingsPageProc passes the number of rows as a literal
// 3, which has to follow a change here.
const int kSettingsTopics[][2] = {{IDC_XD_SPGS, 1013}, {IDC_XD_DELAY, 1014}, {IDC_XD_DESTINATION, 1015}};

// ------------------------------------------------------------ "File Copy"

const int kFileCopyEdits[] = {IDC_XD_SERVER, IDC_XD_USER, IDC_XD_PASSWORD, IDC_XD_RAVIX};

// Needed after the check box is set at the start and after each click on it. Disabled fields keep
// their text, so ApplyFileCopy still stores them while file copy is off.
void UpdateFileCopyControls(HWND page) {
  BOOL on = IsDlgButtonChecked(page, IDC_XD_FILE_COPY_ON) == BST_CHECKED;
  for (int id : kFileCopyEdits) EnableWindow(GetDlgItem(page, id), on);
}

void InitFileCopy(HWND page, NCHANNEL channel) {
  FileCopySettingsRecord* record = new FileCopySettingsRecord;
  memset(record, 0, sizeof *record);
  SetPropA(page, kRecordProp, record);
  SetPropA(page, kChannelProp, channel);
  // A property that is missing or of another size leaves the zeroed record: file copy off and four
  // empty fields. Only a read that fails after the size matched needs a second clearing.
  if (channel && NCGetProp(channel, &GUID_XD_FILE_COPY_SETTINGS, 0, nullptr, 0) == sizeof *record &&
      NCGetProp(channel, &GUID_XD_FILE_COPY_SETTINGS, 0, record, sizeof *record) != sizeof *record)
    memset(record, 0, sizeof *record);
  SendDlgItemMessageA(page, IDC_XD_SERVER, EM_LIMITTEXT, 64, 0);
  for (int id : {IDC_XD_USER, IDC_XD_PASSWORD, IDC_XD_RAVIX}) SendDlgItemMessageA(page, id, EM_LIMITTEXT, 15, 0);
  // The order must match kFileCopyEdits, because the loop pairs the two by index. Each array has
  // 100 bytes, so index 99 is its last and is forced to zero before the text is shown.
  char* fields[] = {record->server, record->user, record->password, record->ravix};
  for (int i = 0; i < 4; ++i) {
    fields[i][99] = 0;
    SetDlgItemTextA(page, kFileCopyEdits[i], fields[i]);
  }
  CheckDlgButton(page, IDC_XD_FILE_COPY_ON, record->enabled ? BST_CHECKED : BST_UNCHECKED);
  UpdateFileCopyControls(page);
}

void ApplyFileCopy(HWND page) {
  FileCopySettingsRecord* record = (FileCopySettingsRecord*)GetPropA(page, kRecordProp);
  NCHANNEL channel = PageChannel(page);
  if (!record || !channel) return;
  char* fields[] = {record->server, record->user, record->password, record->ravix};
  // The same limits as the EM_LIMITTEXT calls in InitFileCopy, in the order of the fields; one
  // more is added for the terminator, so the server takes at most 65 of its 100 bytes.
  const int most[] = {64, 15, 15, 15};
  for (int i = 0; i < 4; ++i) {
    // Clears all 100 bytes so that the tail of a longer earlier value, such as an old password, is
    // not stored behind a shorter new one.
    memset(fields[i], 0, 100);
    GetDlgItemTextA(page, kFileCopyEdits[i], fields[i], most[i] + 1);
  }
  record->enabled = IsDlgButtonChecked(page, IDC_XD_FILE_COPY_ON) == BST_CHECKED ? 1 : 0;
  if (!NCSetProp(channel, &GUID_XD_FILE_COPY_SETTINGS, 0, record, sizeof *record)) StoreFailed(page);
}

const int kFileCopyTopics[][2] = {{IDC_XD_SERVER, 1061},
                                  {IDC_XD_USER, 1063},
                                  {IDC_XD_PASSWORD, 1064},
                                  {IDC_XD_RAVIX, 1065},
                                  {IDC_XD_FILE_COPY_ON, 1066}};

// The records are freed with their page; the password's bytes first.
template <class TRecord>
void FreeRecord(HWND page) {
  // Taking the property off and freeing the record belong together, so no later message finds a
  // freed pointer. SecureZeroMemory is used because the compiler may drop a plain memset just
  // before a delete.
  TRecord* record = (TRecord*)RemovePropA(page, kRecordProp);
  if (record) SecureZeroMemory(record, sizeof *record);
  delete record;
  RemovePropA(page, kChannelProp);
}

}  // namespace

// The first page must be added before the second, whose parent is the first one's handle. If only
// "File Copy" fails, the settings page stays and its handle is returned.
int WINAPI AddChannelPages(NCHANNEL channel, HWND sheet) {
  if (!channel) return 0;
  HANDLE settings = AddPage(sheet, IDD_XD_SETTINGS_PAGE, SettingsPageProc, channel, "Xferdesk",
                            "Settings for Xferdesk", TVI_ROOT);
  if (!settings) return 0;
  HANDLE fileCopy = AddPage(sheet, IDD_XD_FILE_COPY_PAGE, FileCopyPageProc, channel, "File Copy",
                            "Enable file copy for this channel", settings);
  return (int)(INT_PTR)(fileCopy ? fileCopy : settings);
}

INT_PTR CALLBACK SettingsPageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitSettings(page, (NCHANNEL)lParam);
      return TRUE;
    case WM_NOTIFY: {
      const NMHDR* header = (const NMHDR*)lParam;
      if (!header) return FALSE;
      switch ((int)header->code) {
        case NCPN_KILLACTIVE:
          // This case returns at once with its own answer, 1 to keep the page active; the other
          // handled notices go on to the shared answer of 0 below.
          Answer(page, ValidateSettings(page));
          return TRUE;
        case NCPN_APPLY:
          ApplySettings(page);
          break;
        case NCPN_HELP:
          Help(1012, HELP_CONTEXT);
          break;
        default:
          return FALSE;
      }
      Answer(page, 0);
      return TRUE;
    }
    case WM_HELP:
      ControlHelp((const HELPINFO*)lParam, kSettingsTopics, 3);
      Answer(page, TRUE);
      return TRUE;
    case WM_DESTROY:
      FreeRecord<ChannelSettingsRecord>(page);
      // The record is gone, but FALSE leaves the message to the default handling.
      return FALSE;
  }
  return FALSE;
}

INT_PTR CALLBACK FileCopyPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitFileCopy(page, (NCHANNEL)lParam);
      return TRUE;
    case WM_COMMAND:
      // The notification code is not examined: the state is read from the check box itself, so an
      // extra call changes nothing.
      if (LOWORD(wParam) != IDC_XD_FILE_COPY_ON) return FALSE;
      UpdateFileCopyControls(page);
      return TRUE;
    case WM_NOTIFY: {
      const NMHDR* header = (const NMHDR*)lParam;
      if (!header) return FALSE;
      switch ((int)header->code) {
        // No field is checked here, so the shared answer of 0 below lets the page be left with any
        // contents.
        case NCPN_KILLACTIVE:
          break;
        case NCPN_APPLY:
          ApplyFileCopy(page);
          break;
        case NCPN_HELP:
          Help(1060, HELP_CONTEXT);
          break;
        default:
          return FALSE;
      }
      Answer(page, 0);
      return TRUE;
    }
    case WM_HELP:
      ControlHelp((const HELPINFO*)lParam, kFileCopyTopics, 5);
      Answer(page, TRUE);
      return TRUE;
    case WM_DESTROY:
      FreeRecord<FileCopySettingsRecord>(page);
      return FALSE;
  }
  return FALSE;
}
