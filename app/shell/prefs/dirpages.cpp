/*
 * Runs the property pages for default directories and the dialog that edits a file-filter list.
 * LoadDirPageData fills a record from the settings and the frame, MakeDirPageMaps ties controls to
 * its fields, AddDirectoryPages puts four pages on a sheet, and SaveDirPageData writes the record
 * back. The maps point into the record, so it must outlive the pages. TDirPage does the work of
 * all four pages, steered by a constant layout in which a zero id means that the page lacks the
 * control. The filter dialog keeps its working copy in its list box and stores it only on OK.
 */
#include "dirpages.h"

#include <shlobj.h>
#include <string.h>

#include "apprec.h"
#include "filetypes.h"
#include "pxapp.h"
#include "pxctrl.h"
#include "pxedit.h"
#include "quiskwin.h"
#include "regset.h"

// ------------------------------------------------------------ filter dialog

namespace {

// An item is a pattern, a tab and a description. The lone tab is therefore an item with both parts
// empty.
const char kEmptyItem[] = "\t";
const char kNewItem[] = "*.xxx\tyyy (*.xxx)";

// An index out of range gives a negative length and so an empty string. The extra character takes
// the terminator, and the final resize cuts the text at it, as the list box may report more than
// the real length.
std::string BoxText(HWND box, int index) {
  int length = (int)SendMessageA(box, LB_GETTEXTLEN, index, 0);
  if (length < 0) return std::string();
  std::string text(length + 1, '\0');
  SendMessageA(box, LB_GETTEXT, index, (LPARAM)&text[0]);
  text.resize(strlen(text.c_str()));
  return text;
}

}  // namespace

TFilterDlg::TFilterDlg(TWin* parent, int kind, const char* defaultList)
    : TModalDlg("FTYPEDLG", parent), kind(kind), list(GetFilterList(kind, &size, defaultList)) {}

// The list is the new[] block that GetFilterList handed over in the constructor.
TFilterDlg::~TFilterDlg() { delete[] list; }

int TFilterDlg::InitDlg(int focusId) {
  TModalDlg::InitDlg(focusId);
  box = GetDlgItem(hWnd, IDC_FILTER_LIST);
  // A tab stop of nine average characters: 36 dialog units.
  int stop = 36;
  SendMessageA(box, LB_SETTABSTOPS, 1, (LPARAM)&stop);
  for (const std::string& item : FilterItemsOfList(list)) SendMessageA(box, LB_ADDSTRING, 0, (LPARAM)item.c_str());
  SendMessageA(box, LB_ADDSTRING, 0, (LPARAM)kEmptyItem);
  SendDlgItemMsg(IDC_FILTER_PATTERN, EM_LIMITTEXT, 12);
  SendDlgItemMsg(IDC_FILTER_DESCRIPTION, EM_LIMITTEXT, 31);
  // Setting the selection from code sends no LBN_SELCHANGE, so Selected must be called by hand to
  // fill the two edits.
  SendMessageA(box, LB_SETCURSEL, 0, 0);
  Selected();
  // The class library moves the focus only to buttons.
  ::SetFocus(box);
  return IDC_FILTER_LIST;
}

// The empty last item is included, so Store passes it on as well.
std::vector<std::string> TFilterDlg::Items() const {
  std::vector<std::string> items;
  int count = box ? (int)SendMessageA(box, LB_GETCOUNT, 0, 0) : 0;
  for (int i = 0; i < count; ++i) items.push_back(BoxText(box, i));
  return items;
}

void TFilterDlg::Selected() {
  int index = (int)SendMessageA(box, LB_GETCURSEL, 0, 0);
  std::string item = index >= 0 ? BoxText(box, index) : std::string(kEmptyItem);
  size_t tab = item.find('\t');
  std::string pattern = tab == std::string::npos ? item : item.substr(0, tab);
  std::string description = tab == std::string::npos ? std::string() : item.substr(tab + 1);
  // Setting an edit's text sends EN_CHANGE. Without this flag the first call would run
  // RewriteSelected while the description edit still shows the previous item, and the new pattern
  // would be stored with the old description.
  editing = 0;
  SetDlgItemTextA(IDC_FILTER_PATTERN, pattern.c_str());
  SetDlgItemTextA(IDC_FILTER_DESCRIPTION, description.c_str());
  editing = 1;
}

// Runs on each change the user types. A list box cannot change an item's text in place, so the
// item is deleted and inserted again at the same index, which loses the selection until it is set
// at the end.
void TFilterDlg::RewriteSelected() {
  int index = (int)SendMessageA(box, LB_GETCURSEL, 0, 0);
  if (index < 0) return;
  char pattern[64] = "", description[64] = "";
  GetDlgItemTextA(IDC_FILTER_PATTERN, pattern, sizeof pattern);
  GetDlgItemTextA(IDC_FILTER_DESCRIPTION, description, sizeof description);
  std::string item = FilterItemText(pattern, description);
  // Counted before the deletion. With three items and the last selected, index 2 equals count - 1;
  // once its text is valid, an empty item is added at index 3 and the selection stays on 2.
  int count = (int)SendMessageA(box, LB_GETCOUNT, 0, 0);
  SendMessageA(box, LB_DELETESTRING, index, 0);
  SendMessageA(box, LB_INSERTSTRING, index, (LPARAM)item.c_str());
  // Typing into the empty last item makes a new one: the list keeps an
  // empty item at its end.
  if (index == count - 1 && IsValidFilterItem(item)) SendMessageA(box, LB_ADDSTRING, 0, (LPARAM)kEmptyItem);
  SendMessageA(box, LB_SETCURSEL, index, 0);
}

void TFilterDlg::Add() {
  // Before the empty last item.
  int count = (int)SendMessageA(box, LB_GETCOUNT, 0, 0);
  // With three items the new one goes to index 2 and the empty one moves to 3.
  int index = count > 0 ? count - 1 : 0;
  SendMessageA(box, LB_INSERTSTRING, index, (LPARAM)kNewItem);
  SendMessageA(box, LB_SETCURSEL, index, 0);
  Selected();
}

void TFilterDlg::Remove() {
  int count = (int)SendMessageA(box, LB_GETCOUNT, 0, 0);
  int index = (int)SendMessageA(box, LB_GETCURSEL, 0, 0);
  // The empty last item stays.
  if (index < 0 || index >= count - 1) return;
  SendMessageA(box, LB_DELETESTRING, index, 0);
  // The same index now names the item that followed. There always is one, because the last item
  // cannot be deleted.
  SendMessageA(box, LB_SETCURSEL, index, 0);
  Selected();
}

void TFilterDlg::Store() { StoreFilterItems(kind, Items()); }

int TFilterDlg::Command(int id, unsigned notifyCode) {
  switch (id) {
    case IDC_FILTER_LIST:
      if (notifyCode == LBN_SELCHANGE) Selected();
      return 1;
    case IDC_FILTER_PATTERN:
    case IDC_FILTER_DESCRIPTION:
      if (notifyCode == EN_CHANGE && editing) RewriteSelected();
      return 1;
    case IDC_FILTER_ADD:
      if (notifyCode == BN_CLICKED) Add();
      return 1;
    case IDC_FILTER_DELETE:
      if (notifyCode == BN_CLICKED) Remove();
      return 1;
    case IDOK: {
      // Enter in an edit moves on instead of closing.
      HWND focus = GetFocus();
      if (focus == GetDlgItem(hWnd, IDC_FILTER_PATTERN)) {
        ::SetFocus(GetDlgItem(hWnd, IDC_FILTER_DESCRIPTION));
        return 1;
      }
      if (focus == GetDlgItem(hWnd, IDC_FILTER_DESCRIPTION)) {
        int index = (int)SendMessageA(box, LB_GETCURSEL, 0, 0);
        int count = (int)SendMessageA(box, LB_GETCOUNT, 0, 0);
        // On the last item the selection stays where it is.
        if (index + 1 < count) SendMessageA(box, LB_SETCURSEL, index + 1, 0);
        ::SetFocus(box);
        Selected();
        return 1;
      }
      // Reached when the focus is in neither edit, for example on the list or on the OK button.
      Store();
      EndDlg(IDOK);
      return 1;
    }
  }
  return TModalDlg::Command(id, notifyCode);
}

// ---------------------------------------------------------- page data

namespace {

// Cuts the text to 255 characters and a terminator, so out must have room for 256. A null text
// becomes an empty one.
void Copy(char* out, const char* text) { lstrcpynA(out, text ? text : "", 256); }

void ReadSetting(char* out, unsigned kind) {
  char text[MAX_PATH] = "";
  GetDirSetting(text, kind);
  Copy(out, text);
}

}  // namespace

void LoadDirPageData(TQuiskWin* frame, TDirPageData& data) {
  // Clears the whole record, logMode included, so anything set before the call is lost. Without a
  // frame the keep and file-type flags stay 0.
  memset(&data, 0, sizeof data);
  ReadSetting(data.cmdDir, 1);
  ReadSetting(data.transmitDir, 2);
  ReadSetting(data.logDir, 3);
  ReadSetting(data.macroDir, 5);
  ReadSetting(data.messageDir, 6);
  ReadSetting(data.xmodemDir, 7);
  ReadSetting(data.schedulerDir, 9);
  if (frame) {
    data.keepCmdDir = frame->KeepsCmdFileDir() != 0;
    data.keepTransmitDir = frame->KeepsTransmitDir() != 0;
    data.keepLogDir = frame->KeepsLogDir() != 0;
    data.cmdFileType = frame->HasCmdFileExt() != 0;
    data.transmitFileType = frame->HasTransmitFileExt() != 0;
    data.logFileType = frame->HasLogFileExt() != 0;
  }
}

void SaveDirPageData(TQuiskWin* frame, const TDirPageData& data) {
  // The kind numbers must match those in LoadDirPageData, or a directory would be saved under
  // another one's setting.
  const struct {
    const char* text;
    int kind;
  } rows[] = {{data.cmdDir, 1},   {data.transmitDir, 2}, {data.logDir, 3},      {data.macroDir, 5},
              {data.messageDir, 6}, {data.xmodemDir, 7},   {data.schedulerDir, 9}};
  for (const auto& row : rows) SetDirectoryOfKind(row.text, row.kind, 1);
  // Both masks use the same bits: 1 for command files, 0x10 for transmit files and 0x20 for log
  // files. Keeping the command and log directories but not the transmit one gives 0x21 as the
  // first argument.
  if (frame)
    frame->SetRememberFlags((data.keepCmdDir ? 1 : 0) | (data.keepTransmitDir ? 0x10 : 0) | (data.keepLogDir ? 0x20 : 0),
                            (data.cmdFileType ? 1 : 0) | (data.transmitFileType ? 0x10 : 0) |
                                (data.logFileType ? 0x20 : 0));
}

void MakeDirPageMaps(TDirPageData& data, TDirPageMap maps[4]) {
  // The longest text without its terminator, matching the 256 characters that Copy fills.
  const int text = 255;
  const TControlMap command[] = {{IDC_CMDDIR_EDIT, data.cmdDir, text, &TEdit::New, nullptr},
                                 {IDC_CMDDIR_KEEP, &data.keepCmdDir, 1, &TButton::New, nullptr},
                                 {IDC_CMDDIR_FILETYPE, &data.cmdFileType, 1, &TButton::New, nullptr},
                                 {0, nullptr, 0, nullptr, nullptr}};
  const TControlMap transmit[] = {{IDC_TRSDIR_EDIT, data.transmitDir, text, &TEdit::New, nullptr},
                                  {IDC_TRSDIR_KEEP, &data.keepTransmitDir, 1, &TButton::New, nullptr},
                                  {IDC_TRSDIR_FILETYPE, &data.transmitFileType, 1, &TButton::New, nullptr},
                                  {0, nullptr, 0, nullptr, nullptr}};
  const TControlMap log[] = {{IDC_LOGDIR_EDIT, data.logDir, text, &TEdit::New, nullptr},
                             {IDC_LOGDIR_KEEP, &data.keepLogDir, 1, &TButton::New, nullptr},
                             {IDC_LOGDIR_FILETYPE, &data.logFileType, 1, &TButton::New, nullptr},
                             {IDC_LOG_APPEND - 1, &data.logMode, 2, &TRBGroup::New, nullptr},
                             {0, nullptr, 0, nullptr, nullptr}};
  const TControlMap other[] = {{IDC_OTHERDIR_SCHEDULER, data.schedulerDir, text, &TEdit::New, nullptr},
                               {IDC_OTHERDIR_MACRO, data.macroDir, text, &TEdit::New, nullptr},
                               {IDC_OTHERDIR_MESSAGE, data.messageDir, text, &TEdit::New, nullptr},
                               {IDC_OTHERDIR_XMODEM, data.xmodemDir, text, &TEdit::New, nullptr},
                               {0, nullptr, 0, nullptr, nullptr}};
  // Each map ends with an entry whose id is 0, where TDirPage::InitDlg stops. A TDirPageMap must
  // hold at least five entries, the length of the two longest tables with their end entry.
  memset(maps, 0, sizeof(TDirPageMap) * 4);
  memcpy(maps[0], command, sizeof command);
  memcpy(maps[1], transmit, sizeof transmit);
  memcpy(maps[2], log, sizeof log);
  memcpy(maps[3], other, sizeof other);
}

// ------------------------------------------------------------------ pages

namespace {

// Leaves path untouched and returns 0 when the user cancels, when the choice has no file system
// path, or when it does not fit. A size of 256 accepts up to 255 characters.
int PickDirectory(HWND owner, char* path, int size) {
  BROWSEINFOA info;
  memset(&info, 0, sizeof info);
  char shown[MAX_PATH] = "";
  info.hwndOwner = owner;
  info.pszDisplayName = shown;
  info.lpszTitle = "Browse directory";
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
  if (!chosen) return 0;
  char full[MAX_PATH] = "";
  int ok = SHGetPathFromIDListA(chosen, full) && (int)strlen(full) < size;
  if (ok) strcpy(path, full);
  // The shell allocated the item list, so it is freed here whether or not the path was usable.
  CoTaskMemFree(chosen);
  return ok;
}

int RunFilterDlg(TWin* parent, int kind, const char* defaultList) {
  TFilterDlg dlg(parent, kind, defaultList);
  return dlg.Run(3910);
}

// Fills the slot for rows without a default button. Their useDefault is 0, so TDirPage::Command
// does not call it.
int NoDefault(char*, int) { return 0; }

const TDirPage::TLayout kCommandLayout = {
    "DIRDFLTDLG2", 3921,
    {{IDC_CMDDIR_EDIT, IDC_CMDDIR_BROWSE, IDC_CMDDIR_DEFAULT, "command file", GetCmdFilesDir}},
    1, IDC_CMDDIR_KEEP, IDC_CMDDIR_FILETYPE, IDC_CMDDIR_FILTERS, QV_FILTER_COMMAND, QvFilterListA};
const TDirPage::TLayout kTransmitLayout = {
    "DIRTRSMTDLG3", 3922,
    {{IDC_TRSDIR_EDIT, IDC_TRSDIR_BROWSE, IDC_TRSDIR_DEFAULT, "transmit file", GetTransmitDir}},
    1, IDC_TRSDIR_KEEP, IDC_TRSDIR_FILETYPE, IDC_TRSDIR_FILTERS, QV_FILTER_TRANSMIT, QvFilterListA};
const TDirPage::TLayout kLogLayout = {
    "DIRLOGDLG2", 3923,
    {{IDC_LOGDIR_EDIT, IDC_LOGDIR_BROWSE, IDC_LOGDIR_DEFAULT, "log file", GetLogFilesDir}},
    1, IDC_LOGDIR_KEEP, IDC_LOGDIR_FILETYPE, IDC_LOGDIR_FILTERS, QV_FILTER_LOG, QvFilterListC};
// Four rows, with each browse button's id one above that of its edit. The zeros after the row
// count switch off the keep box, the file-type box and the filter button.
const TDirPage::TLayout kOtherLayout = {"DIROTHERDLG", 3924,
                                        {{IDC_OTHERDIR_SCHEDULER, IDC_OTHERDIR_SCHEDULER + 1, 0, "scheduler file", NoDefault},
                                         {IDC_OTHERDIR_MACRO, IDC_OTHERDIR_MACRO + 1, 0, "macro file", NoDefault},
                                         {IDC_OTHERDIR_MESSAGE, IDC_OTHERDIR_MESSAGE + 1, 0, "message file", NoDefault},
                                         {IDC_OTHERDIR_XMODEM, IDC_OTHERDIR_XMODEM + 1, 0, "X-modem", NoDefault}},
                                        4, 0, 0, 0, 0, nullptr};

// PSN_SETACTIVE, PSN_KILLACTIVE.
const int kPageSetActive = -200, kPageKillActive = -201;

}  // namespace

// The pages open their dialogs through this table, so a caller can hand them another pair of
// functions.
const TDirPageDialogs SystemDirPageDialogs = {PickDirectory, RunFilterDlg};

TDirPage::TDirPage(const TLayout& layout, TWin* parent, TControlMap* map, const TDirPageDialogs& pageDialogs)
    : TPageDlg(layout.templ, parent, map), layout(layout), dialogs(pageDialogs) {
  DlgHelpId(layout.helpId);
}

int TDirPage::InitDlg(int focusId) {
  int wanted = TPageDlg::InitDlg(focusId);
  // The controls show the map's data only after this: the first state of
  // the check box comes from the map.
  if (layout.keepBox && ctrlMap) {
    for (TControlMap* entry = ctrlMap; entry->id; ++entry)
      if (entry->id == layout.keepBox && entry->data) CheckDlgButton(layout.keepBox, *(int*)entry->data ? 1 : 0);
  }
  // Must follow the loop, since it reads the check box and not the map.
  EnableRows();
  return wanted;
}

// While the directory is to be kept, its edit and buttons are disabled. Only the first row is
// handled, which suffices because the layouts with a keep box have just one.
void TDirPage::EnableRows() {
  if (!layout.keepBox) return;
  int enable = DlgButtonChecked(layout.keepBox) != BST_CHECKED;
  const TDirRow& row = layout.rows[0];
  EnableDlgItem(row.edit, enable);
  EnableDlgItem(row.browse, enable);
  EnableDlgItem(row.useDefault, enable);
}

int TDirPage::Command(int id, unsigned notifyCode) {
  // The test for a nonzero id matters: a layout without a keep box holds 0 there, and a command
  // with id 0 would otherwise match.
  if (id && id == layout.keepBox && notifyCode == BN_CLICKED) {
    EnableRows();
    return TPageDlg::Command(id, notifyCode);
  }
  if (id && id == layout.filterButton && notifyCode == BN_CLICKED) {
    dialogs.editFilters(this, layout.filterKind, layout.defaultList);
    return 1;
  }
  for (int i = 0; i < layout.rowCount; ++i) {
    const TDirRow& row = layout.rows[i];
    if (notifyCode != BN_CLICKED) continue;
    if (id == row.browse) {
      char path[MAX_PATH] = "";
      GetDlgItemTextA(row.edit, path, sizeof path);
      // The limit is 256 although path is larger, because the page's record keeps no more. A
      // cancelled choice leaves the edit as it was.
      if (dialogs.browse(hWnd, path, 256)) SetDlgItemTextA(row.edit, path);
      return 1;
    }
    if (row.useDefault && id == row.useDefault) {
      char path[MAX_PATH] = "";
      if (row.defaultDir(path, 256)) SetDlgItemTextA(row.edit, path);
      return 1;
    }
  }
  return TPageDlg::Command(id, notifyCode);
}

// Checks the rows in order and stops at the first refused one, with the focus in its edit. Rows
// disabled by the keep box are checked too.
int TDirPage::ValidateAll() {
  for (int i = 0; i < layout.rowCount; ++i) {
    const TDirRow& row = layout.rows[i];
    char text[MAX_PATH] = "";
    GetDlgItemTextA(row.edit, text, sizeof text);
    if (!ValidateDirectory(row.label, hWnd, text, *dirQuestions)) {
      ::SetFocus(GetDlgItem(hWnd, row.edit));
      return 0;
    }
  }
  return 1;
}

int TDirPage::Apply() { return ValidateAll(); }

// While this is null the pages leave the application's help file alone.
const char* TDirPage::HelpFile = nullptr;

int TDirPage::Notify(int id, NMHDR* hdr, long* result) {
  TApp* app = TApp::GetApp();
  if (hdr && (int)hdr->code == kPageKillActive) {
    // A refused directory keeps the page.
    int refused = !ValidateAll();
    if (result) *result = refused;
    // A dialog procedure hands its answer to the property sheet through DWLP_MSGRESULT; a nonzero
    // value keeps the page active.
    SetWindowLongPtrA(hWnd, DWLP_MSGRESULT, refused);
    // The former help file returns only when the page is really left. After a refusal the page
    // stays and still needs its own.
    if (!refused && helpSwitched && app) {
      app->SetHelpFile(savedHelpFile);
      helpSwitched = false;
    }
    return 1;
  }
  if (hdr && (int)hdr->code == kPageSetActive) {
    EnableRows();
    // The flag keeps a second activation without a leave in between from saving the page's own
    // help file as the former one.
    if (HelpFile && app && !helpSwitched) {
      savedHelpFile = app->GetHelpFile();
      app->SetHelpFile((char*)HelpFile);
      helpSwitched = true;
    }
  }
  return TPageDlg::Notify(id, hdr, result);
}

// The four page classes differ only in the layout they pass on.
TDfltDirDlg::TDfltDirDlg(TWin* parent, TControlMap* map, const TDirPageDialogs& dialogs)
    : TDirPage(kCommandLayout, parent, map, dialogs) {}
TTrsmDirDlg::TTrsmDirDlg(TWin* parent, TControlMap* map, const TDirPageDialogs& dialogs)
    : TDirPage(kTransmitLayout, parent, map, dialogs) {}
TLogDirDlg::TLogDirDlg(TWin* parent, TControlMap* map, const TDirPageDialogs& dialogs)
    : TDirPage(kLogLayout, parent, map, dialogs) {}
TOtherDirDlg::TOtherDirDlg(TWin* parent, TControlMap* map, const TDirPageDialogs& dialogs)
    : TDirPage(kOtherLayout, parent, map, dialogs) {}

// Takes four maps in a row from first on, in the order MakeDirPageMaps fills them: command,
// transmit, log, other. With first at 2 these are maps[2] to maps[5].
void AddDirectoryPages(TPageSheet* sheet, TWin* parent, TDirPageMap* maps, int first,
                       const TDirPageDialogs& dialogs) {
  sheet->AddPage(new TDfltDirDlg(parent, maps[first], dialogs), "Command files", "Change command file directory");
  sheet->AddPage(new TTrsmDirDlg(parent, maps[first + 1], dialogs), "Transmit files",
                 "Change transmit file directory");
  sheet->AddPage(new TLogDirDlg(parent, maps[first + 2], dialogs), "Log files", "Change log file directory");
  sheet->AddPage(new TOtherDirDlg(parent, maps[first + 3], dialogs), "Other files", "Change other directories");
}
