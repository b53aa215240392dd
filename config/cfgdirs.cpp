// The directory pages and the channel-file directory page.
#include "cfgdirs.h"

#include <string.h>

#include <vector>

#include "cfgpaths.h"
#include "cfgres.h"
#include "cfgvault.h"
#include "configdlg.h"
#include "pathutil.h"
#include "pxutil.h"
#include "regset.h"
#include "regutil.h"

namespace {

// Lets the user choose where the program keeps each kind of file. The directory pages share
// TDirectoryBaseDlg, each with one row of kRows: InitDlg reads the registry, Command follows the
// choice between an own directory and the default, and Apply writes the own directory or deletes
// the value, whose absence means the default. The first page passes its directory to the owner,
// and ComputedDefault builds the defaults of the others from there. TChnlDirDlg stores the channel
// directory through the NC calls instead and can move the files over; current and the three has
// flags decide which moves it offers.
const std::string AppPathsKey() { return std::string(QV_PRODUCT_KEY) + "\\AppPaths"; }

// The order matters: the page constructors pick their row by number, 0 for TDefaultDirectoryDlg
// and 1 to 8 in the CFG_DIRECTORY_PAGE lines. A row without a subfolder uses the default directory
// itself.
const TDirectoryRow kRows[] = {
    {QV_DIR_DEFAULT, "Change default directory", "This directory controls all default directories.",
     HELP_DIRECTORIES, GetDocumentsProductDir, nullptr, 0},
    {QV_DIR_DESKTOP, "Setting files directory",
     "Your personal Tellarc settings are stored in the desktop file TELLARC.DSK. The file is stored in this "
     "directory.",
     HELP_DIRECTORIES, GetDefaultDir, nullptr, 0},
    {QV_DIR_CMDFILES, "Command files directory", "", HELP_DIRECTORIES, GetCmdFilesDir, "CmdFiles", 0},
    {QV_DIR_TRANSMIT, "Transmit files directory", "", HELP_TRANSMIT, GetTransmitDir, "CmdFiles", 0},
    {QV_DIR_LOGFILES, "Log files directory", "", HELP_LOGFILES, GetLogFilesDir, "LogFiles", 1},
    {QV_DIR_SCHEDULER, "Scheduler files directory", "", HELP_OTHERFILES, GetSchedulerDir, "ScdFiles", 1},
    {QV_DIR_MACRO, "Macro files directory", "", HELP_OTHERFILES, GetMacroDir, "MacFiles", 1},
    {QV_DIR_MESSAGE, "Message files directory", "", HELP_OTHERFILES, GetMessageDir, "MsgFiles", 1},
    // The X-modem files have a title of their own.
    {QV_DIR_XMODEM, "X-modem files directory", "", HELP_OTHERFILES, GetXModemDir, "CmdFiles", 1},
};

}  // namespace

// ------------------------------------------------------------ directory pages

TDirectoryBaseDlg::TDirectoryBaseDlg(TConfigDlg* owner, const TDirectoryRow& row)
    : TCfgPage("TRANSMITDIRDLG", owner, row.helpContext), row(row) {}

std::string TDirectoryBaseDlg::ComputedDefault() const {
  // With D:\Data as the owner's directory and LogFiles as subfolder the result is
  // D:\Data\LogFiles. While the owner has none, the row's own function supplies the path.
  std::string d = owner ? owner->DefaultDirectory() : std::string();
  if (d.empty()) {
    char path[MAX_PATH] = "";
    row.defaultDir(path, sizeof path);
    return path;
  }
  std::string path = row.subFolder ? PathJoined(d, row.subFolder) : d;
  return row.expand ? PathExpanded(path) : path;
}

void TDirectoryBaseDlg::RefreshDefault() {
  char machine[MAX_PATH] = "";
  // Without administrator rights, a machine-wide directory counts as the default if it is not
  // empty. An administrator sees the computed one, since the machine-wide value is what the page
  // then edits.
  if (!IsAdministrator() && RegReadValue(HKEY_LOCAL_MACHINE, AppPathsKey().c_str(), AppPathValueName(row.kind),
                                         machine, sizeof machine) &&
      machine[0])
    shownDefault = machine;
  else
    shownDefault = ComputedDefault();
  // May run before the window exists; the path is then just kept, and InitDlg calls this again to
  // show it.
  if (hWnd) SetDlgItemFile(IDC_DIR_DEFAULT, shownDefault.c_str());
}

void TDirectoryBaseDlg::EnableEdit(int enable) {
  EnableDlgItem(IDC_DIR_EDIT, enable);
  EnableDlgItem(IDC_DIR_BROWSE, enable);
}

void TDirectoryBaseDlg::ShowInEdit(const std::string& directory) {
  // Shown unexpanded; EditedDirectory expands the text again, so the code works with full paths.
  SetDlgItemTextA(IDC_DIR_EDIT, PathUnexpanded(directory).c_str());
}

std::string TDirectoryBaseDlg::EditedDirectory() const {
  char text[MAX_PATH] = "";
  GetDlgItemTextA(IDC_DIR_EDIT, text, sizeof text);
  return PathExpanded(text);
}

int TDirectoryBaseDlg::InitDlg(int focusId) {
  int focus = TCfgPage::InitDlg(focusId);
  SetDlgItemTextA(IDC_DIR_GROUP, row.groupTitle);
  SetDlgItemTextA(IDC_DIR_DESCRIPTION, row.description);
  // Leaves room for the terminating zero in the MAX_PATH buffers the field is read into.
  SendDlgItemMsg(IDC_DIR_EDIT, EM_LIMITTEXT, MAX_PATH - 1);
  RefreshDefault();
  char own[MAX_PATH] = "";
  HKEY root = IsAdministrator() ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  int has = RegReadValue(root, AppPathsKey().c_str(), AppPathValueName(row.kind), own, sizeof own) && own[0];
  CheckRadioButton(hWnd, IDC_DIR_USEOWN, IDC_DIR_USEDEFAULT, has ? IDC_DIR_USEOWN : IDC_DIR_USEDEFAULT);
  if (has) ShowInEdit(own);
  EnableEdit(has);
  return focus;
}

int TDirectoryBaseDlg::Command(int id, unsigned notifyCode) {
  switch (id) {
    case IDC_DIR_USEDEFAULT:
    case IDC_DIR_USEOWN:
      if (notifyCode == BN_CLICKED) {
        EnableEdit(DlgButtonChecked(IDC_DIR_USEOWN) == BST_CHECKED);
        ChoiceChanged();
        return 1;
      }
      break;
    case IDC_DIR_EDIT:
      if (notifyCode == EN_KILLFOCUS && DlgButtonChecked(IDC_DIR_USEOWN) == BST_CHECKED) {
        char text[MAX_PATH] = "";
        GetDlgItemTextA(IDC_DIR_EDIT, text, sizeof text);
        if (!text[0]) {
          MessageBoxA(hWnd, "Please specify a directory!", "ZT&C Error", MB_OK | MB_ICONSTOP);
          // Where IsDefaultPage holds, the page goes back to the default choice; elsewhere the
          // empty field stays and Apply refuses it. The button must change before ChoiceChanged
          // runs, which reads it.
          if (IsDefaultPage()) {
            CheckRadioButton(hWnd, IDC_DIR_USEOWN, IDC_DIR_USEDEFAULT, IDC_DIR_USEDEFAULT);
            EnableEdit(0);
            ChoiceChanged();
          }
        } else {
          ChoiceChanged();
        }
        return 1;
      }
      break;
    case IDC_DIR_BROWSE:
      if (notifyCode == BN_CLICKED) {
        char path[MAX_PATH] = "";
        std::string start = EditedDirectory();
        lstrcpynA(path, (start.empty() ? shownDefault : start).c_str(), sizeof path);
        if (BrowseForFolder(hWnd, "Select new directory:", path)) {
          ShowInEdit(path);
          ChoiceChanged();
        }
        return 1;
      }
      break;
  }
  return TCfgPage::Command(id, notifyCode);
}

int TDirectoryBaseDlg::Apply() {
  int allUsers = AllUsers();
  HKEY root = allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  const char* name = AppPathValueName(row.kind);
  if (DlgButtonChecked(IDC_DIR_USEOWN) == BST_CHECKED) {
    std::string directory = EditedDirectory();
    if (directory.empty()) {
      Report(1, "Please specify a directory!");
      return 0;
    }
    if (!DirExists(directory.c_str())) {
      char question[1024];
      snprintf(question, sizeof question,
               "The specified directory does not exist.\n\nDirectory: %s\n\nDo you want to create it?",
               directory.c_str());
      // The directory is created only on Yes, and a failure keeps the page from being applied. On
      // No the path is stored although the directory does not exist.
      if (Ask(question, MB_YESNO | MB_ICONQUESTION) == IDYES && !CreateDirectoryPath(directory.c_str())) {
        Report(1, "Failed to create the directory: %s", directory.c_str());
        return 0;
      }
    }
    // The machine-wide value is stored unexpanded, a user's own value with the full path.
    if (allUsers) directory = PathUnexpanded(directory);
    if (!RegWriteValue(root, AppPathsKey().c_str(), name, directory.c_str(), REG_SZ))
      Report(1, "Failed to store the directory: %s", directory.c_str());
  } else {
    RegDeleteValueAt(root, AppPathsKey().c_str(), name);
  }
  // A value of this user's own is removed, so that it does not stand beside the machine-wide
  // choice.
  if (allUsers) RegDeleteValueAt(HKEY_CURRENT_USER, AppPathsKey().c_str(), name);
  return 1;
}

TDefaultDirectoryDlg::TDefaultDirectoryDlg(TConfigDlg* owner) : TDirectoryBaseDlg(owner, kRows[0]) {}

int TDefaultDirectoryDlg::InitDlg(int focusId) {
  int focus = TDirectoryBaseDlg::InitDlg(focusId);
  if (DlgButtonChecked(IDC_DIR_USEOWN) != BST_CHECKED) {
    char value[MAX_PATH] = "";
    // Asked when the base page found no own directory: a value that differs from the shown default
    // is put up as an own one. CompareExpandedPaths gives 0 for equal paths.
    if (ReadDefaultDirValue(value, sizeof value) && CompareExpandedPaths(value, shownDefault.c_str())) {
      CheckRadioButton(hWnd, IDC_DIR_USEOWN, IDC_DIR_USEDEFAULT, IDC_DIR_USEOWN);
      ShowInEdit(value);
      EnableEdit(1);
    }
  }
  if (DlgButtonChecked(IDC_DIR_USEOWN) == BST_CHECKED) {
    std::string d = EditedDirectory();
    // The owner needs the directory now, as the defaults of the other pages are built from it.
    if (!d.empty() && owner) owner->SetDefaultDirectory(d, this, 0);
  }
  return focus;
}

void TDefaultDirectoryDlg::ChoiceChanged() {
  std::string d;
  if (DlgButtonChecked(IDC_DIR_USEOWN) == BST_CHECKED) {
    d = EditedDirectory();
    // An empty own directory is not passed on, so the owner keeps the one it had.
    if (d.empty()) return;
  } else {
    char documents[MAX_PATH] = "";
    GetDocumentsProductDir(documents, sizeof documents);
    d = documents;
  }
  if (owner) owner->SetDefaultDirectory(d, this, 1);
}

#define CFG_DIRECTORY_PAGE(name, index) \
  name::name(TConfigDlg* owner) : TDirectoryBaseDlg(owner, kRows[index]) {}
CFG_DIRECTORY_PAGE(TDesktopFilesDlg, 1)
CFG_DIRECTORY_PAGE(TCmdFilesDlg, 2)
CFG_DIRECTORY_PAGE(TTransmitDlg, 3)
CFG_DIRECTORY_PAGE(TLogFilesDlg, 4)
CFG_DIRECTORY_PAGE(TSchedulerFilesDlg, 5)
CFG_DIRECTORY_PAGE(TMacroFilesDlg, 6)
CFG_DIRECTORY_PAGE(TMessageFilesDlg, 7)
CFG_DIRECTORY_PAGE(TXmodemFilesDlg, 8)
#undef CFG_DIRECTORY_PAGE

// ------------------------------------------------------- channel-file page

namespace {

// UpdateMoveOptions fills its array in this same order; change both together.
const int kMoveBoxes[] = {IDC_CHN_MOVECHN, IDC_CHN_MOVETXT, IDC_CHN_MOVETPL, IDC_CHN_MOVEALL};

bool HasFiles(const std::string& directory, const char* pattern) {
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(PathJoined(directory, pattern).c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool any = false;
  do any = !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  while (!any && FindNextFileA(find, &found));
  FindClose(find);
  return any;
}

// The names are gathered before the callers move or delete anything, so the running search is not
// disturbed.
std::vector<std::string> FilesOf(const std::string& directory, const char* pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(PathJoined(directory, pattern).c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  while (FindNextFileA(find, &found));
  FindClose(find);
  return names;
}

}  // namespace

// One notMoved list serves all patterns of a run. A file that could not be copied under *.txt is
// found again under *.*; it is known by its old path, regardless of case, and is neither tried nor
// reported twice. The source is deleted only once its copy has succeeded.
void MoveDirectoryFiles(const std::string& from, const std::string& to, const char* pattern,
                        std::vector<TNotMoved>& notMoved) {
  for (const std::string& name : FilesOf(from, pattern)) {
    TNotMoved file = {PathJoined(from, name.c_str()), PathJoined(to, name.c_str())};
    bool known = false;
    for (const TNotMoved& earlier : notMoved) known = known || !lstrcmpiA(earlier.from.c_str(), file.from.c_str());
    if (known) continue;
    // A file of the same name in the new directory is not overwritten.
    if (CopyFileA(file.from.c_str(), file.to.c_str(), TRUE))
      DeleteFileA(file.from.c_str());
    else
      notMoved.push_back(file);
  }
}

TChnlDirDlg::TChnlDirDlg(TConfigDlg* owner)
    : TCfgPage("CHNDIRDLG", owner, HELP_CHANNELFILES), hasChn(0), hasTpl(0), hasTxt(0) {}

void TChnlDirDlg::NoteCurrentFiles() {
  hasChn = HasFiles(current, "*.chn");
  hasTpl = HasFiles(current, "*.tpl");
  hasTxt = HasFiles(current, "*.txt");
}

int TChnlDirDlg::InitDlg(int focusId) {
  int focus = TCfgPage::InitDlg(focusId);
  SendDlgItemMsg(IDC_CHN_EDIT, EM_LIMITTEXT, MAX_PATH - 1);
  char directory[MAX_PATH] = "";
  unsigned size = sizeof directory;
  if (!NCGetChannelDirectory(directory, &size)) directory[0] = 0;
  // Set before the field is filled, since a change of its text can bring EN_CHANGE, and
  // UpdateMoveOptions reads current and the flags.
  current = directory;
  NoteCurrentFiles();
  SetEditedDirectory(current);
  for (int box : kMoveBoxes) EnableDlgItem(box, 0);
  return focus;
}

void TChnlDirDlg::SetEditedDirectory(const std::string& directory) {
  if (hWnd) SetDlgItemTextA(IDC_CHN_EDIT, PathUnexpanded(directory).c_str());
}

void TChnlDirDlg::UpdateMoveOptions() {
  char text[MAX_PATH] = "";
  GetDlgItemTextA(IDC_CHN_EDIT, text, sizeof text);
  int same = !CompareExpandedPaths(text, current.c_str());
  // With a new path and only *.chn files in the old directory this gives 1, 0, 0, 1: the box for
  // all files depends on no particular kind. For the current path all four are 0.
  const int enabled[] = {!same && hasChn, !same && hasTxt, !same && hasTpl, !same};
  for (int i = 0; i < 4; ++i) {
    EnableDlgItem(kMoveBoxes[i], enabled[i]);
    // A box switched off also loses its tick, so it does not come back ticked when the path
    // changes again.
    if (!enabled[i]) CheckDlgButton(kMoveBoxes[i], BST_UNCHECKED);
  }
}

int TChnlDirDlg::Command(int id, unsigned notifyCode) {
  switch (id) {
    case IDC_CHN_EDIT:
      if (notifyCode == EN_CHANGE) {
        UpdateMoveOptions();
        return 1;
      }
      break;
    case IDC_CHN_BROWSE:
      if (notifyCode == BN_CLICKED) {
        char path[MAX_PATH] = "";
        GetDlgItemTextA(IDC_CHN_EDIT, path, sizeof path);
        ExpandEnvInPlace(path);
        if (BrowseForFolder(hWnd, "New channel file directory:", path)) SetEditedDirectory(path);
        return 1;
      }
      break;
    case IDC_CHN_DEFAULT:
      if (notifyCode == BN_CLICKED) {
        char path[MAX_PATH] = "";
        if (NCGetDefaultChannelDirectory(path, nullptr)) SetEditedDirectory(path);
        return 1;
      }
      break;
  }
  return TCfgPage::Command(id, notifyCode);
}

int TChnlDirDlg::Apply() {
  char text[MAX_PATH] = "";
  GetDlgItemTextA(IDC_CHN_EDIT, text, sizeof text);
  if (!text[0]) {
    Report(1, "You must specify a channel directory.");
    return 0;
  }
  std::string directory = PathExpanded(text);
  if (!DirExists(directory.c_str())) {
    // Unlike on the directory pages, any answer but Yes stops the page here, before anything is
    // stored.
    if (Ask("The channel file directory does not exist. Do you want to create it?", MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
      return 0;
    if (!CreateDirectoryPath(directory.c_str())) {
      Report(1, "Failed to create the channel directory!");
      return 0;
    }
  }
  // The module may rewrite the text it stores.
  char stored[MAX_PATH];
  lstrcpynA(stored, directory.c_str(), sizeof stored);
  // The new directory is stored before any file moves; when that fails, the files and current stay
  // as they are.
  if (!NCSetChannelDirectory(stored, AllUsers())) {
    Report(1, "Cannot update channel file directory");
    return 1;
  }
  std::string old = current;
  if (CompareExpandedPaths(old.c_str(), directory.c_str())) {
    auto chosen = [this](int box) {
      return DlgItemEnabled(box) && DlgButtonChecked(box) == BST_CHECKED;
    };
    std::vector<TNotMoved> notMoved;
    if (chosen(IDC_CHN_MOVECHN)) {
      MoveDirectoryFiles(old, directory, "*.chn", notMoved);
      // The channel lists kept beside the files describe the old place.
      for (const char* cache : {"listd*.cnf", "treed*.cnf"})
        for (const std::string& name : FilesOf(old, cache)) DeleteFileA(PathJoined(old, name.c_str()).c_str());
    }
    if (chosen(IDC_CHN_MOVETXT)) MoveDirectoryFiles(old, directory, "*.txt", notMoved);
    if (chosen(IDC_CHN_MOVETPL)) MoveDirectoryFiles(old, directory, "*.tpl", notMoved);
    // Runs last, after the ticked kinds: what they moved is gone from the old directory, and what
    // they could not move is already in notMoved.
    if (chosen(IDC_CHN_MOVEALL)) MoveDirectoryFiles(old, directory, "*.*", notMoved);
    for (const TNotMoved& file : notMoved)
      Report(1, "Cannot move file '%s' to '%s'", file.from.c_str(), file.to.c_str());
    if (!notMoved.empty()) Report(1, "Not all files are moved");
  }
  // From here the new directory is the current one even if some files stayed behind. The flags are
  // read afresh before UpdateMoveOptions, which then finds the field equal to current and clears
  // the boxes.
  current = directory;
  NoteCurrentFiles();
  UpdateMoveOptions();
  return 1;
}
