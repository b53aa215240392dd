/*
 * Shows a channel record's error log settings in a property page and, when the page is applied,
 * writes the controls back into the record and hands them to the store. The chosen method is held
 * in the page itself until then, so a click on a radio button leaves the record unchanged. The
 * record may belong to the page, which then closes and deletes it.
 */
#include "setupdlg.h"

#include "plkit.h"
#include "pxfiledlg.h"

TSetupDlg::TSetupDlg(ErrbookChannel* record, bool owned, TErrbookStore& store, char* helpFile)
    : TQvPage("SETUPDLG", EB_PAGE_HELP, helpFile),
      record(record),
      owned(owned),
      store(store),
      method((int)record->settings.method) {}

TSetupDlg::~TSetupDlg() {
  if (owned) {
    CloseErrbookChannel(*record);
    delete record;
  }
}

int TSetupDlg::InitDlg(int focusId) {
  TQvPage::InitDlg(focusId);
  const ErrbookSettings& s = record->settings;
  CheckDlgButton(IDC_EB_ENABLE, s.enabled ? BST_CHECKED : BST_UNCHECKED);
  // Limits typing to 259 characters, leaving room for the terminator in the 260-byte path.
  SendDlgItemMsg(IDC_EB_PATH, EM_LIMITTEXT, sizeof s.path - 1);
  SetDlgItemTextA(IDC_EB_PATH, s.path);
  // The radio button ids run in the order of the method values, so EB_BOTH (2) selects 260 + 2 =
  // 262. Command reverses the sum.
  CheckRadioButton(hWnd, IDC_EB_COMMANDS, IDC_EB_COMMENTED, IDC_EB_COMMANDS + method);
  CheckDlgButton(IDC_EB_FILENAME, s.addFileName ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_EB_STATISTICS, s.addStatistics ? BST_CHECKED : BST_UNCHECKED);
  return IDC_EB_ENABLE;
}

int TSetupDlg::Command(int id, unsigned notifyCode) {
  if (id >= IDC_EB_COMMANDS && id <= IDC_EB_COMMENTED) {
    if (notifyCode == BN_CLICKED) method = id - IDC_EB_COMMANDS;
    return 1;
  }
  if (id == IDC_EB_CHOOSE) {
    if (notifyCode == BN_CLICKED) ChooseFile();
    return 1;
  }
  return TQvPage::Command(id, notifyCode);
}

void TSetupDlg::ChooseFile() {
  char path[MAX_PATH] = "";
  GetDlgItemTextA(IDC_EB_PATH, path, sizeof path);
  if (!path[0]) QvGetFileInfo(259, path, sizeof path);
  TFileOpenDlg dialog(this, path, "Tellarc - Select error log");
  dialog.SetFilter("Log files (*.log)\0*.log\0Command files (*.cmd)\0*.cmd\0Text files (*.txt)\0*.txt\0"
                   "Any file (*.*)\0*.*\0");
  // The log may be a new file, since OpenLog creates it when the first entry is written.
  dialog.ofn.Flags &= ~OFN_FILEMUSTEXIST;
  if (dialog.Run(EB_FILE_HELP) != 1) return;
  SetDlgItemTextA(IDC_EB_PATH, ErrorLogName(path).c_str());
}

void TSetupDlg::ApplyPage() {
  ErrbookSettings& s = record->settings;
  s.size = sizeof s;
  s.enabled = DlgButtonChecked(IDC_EB_ENABLE) == BST_CHECKED;
  s.method = (DWORD)method;
  s.addFileName = DlgButtonChecked(IDC_EB_FILENAME) == BST_CHECKED;
  s.addStatistics = DlgButtonChecked(IDC_EB_STATISTICS) == BST_CHECKED;
  char path[sizeof s.path] = "";
  GetDlgItemTextA(IDC_EB_PATH, path, sizeof path);
  // Copies the whole zero-filled buffer, so no tail of a longer earlier path stays in the stored
  // bytes.
  memcpy(s.path, path, sizeof s.path);
  store.PutSettings(record->channel, s);
}
