// The channel limit and the installation of the terminal program.
#include "cfglimits.h"

#include <stdio.h>

#include "cfgres.h"
#include "regset.h"

// Backs two settings pages, one for the channel limit and one showing where the program is
// installed. InitDlg reads the stored limit into value, the spin control edits value through
// spinData, and Apply fetches the typed number back before it stores or deletes the setting. The
// installation page only displays what GetInstallDir and GetInstalledProductText deliver.
TMaxChnlDlg::TMaxChnlDlg(TConfigDlg* owner)
    : TCfgPage("MAXCHNLDLG", owner, HELP_MAXCHANNELS), value(DefaultLimit),
      spinData(&value, LowestLimit, HighestLimit, 1), spin(nullptr) {}

int TMaxChnlDlg::InitDlg(int focusId) {
  int focus = TCfgPage::InitDlg(focusId);
  long limit = (long)ReadMaxChannels();
  // A stored 5 or 500 is shown as 50 with the box unchecked, because the default counts as no
  // choice of one's own.
  if (limit < LowestLimit || limit > HighestLimit) limit = DefaultLimit;
  value = limit;
  CheckDlgButton(IDC_MAX_USEOTHER, limit != DefaultLimit ? BST_CHECKED : BST_UNCHECKED);
  spin = new TSpinEdit(this, IDC_MAX_VALUE, 0);
  spin->SetDataLink(&spinData, 3);
  spin->SetData();
  spin->Enabled(limit != DefaultLimit);
  EnableDlgItem(IDC_MAX_VALUE, limit != DefaultLimit);
  char text[256];
  snprintf(text, sizeof text, "The default maximum number of channels that can be simultaneously opened in Tellarc is %i.",
           (int)DefaultLimit);
  SetDlgItemTextA(IDC_MAX_DEFAULT, text);
  return focus;
}

int TMaxChnlDlg::Command(int id, unsigned notifyCode) {
  if (id == IDC_MAX_USEOTHER && notifyCode == BN_CLICKED) {
    int other = DlgButtonChecked(IDC_MAX_USEOTHER) == BST_CHECKED;
    EnableDlgItem(IDC_MAX_VALUE, other);
    if (spin) spin->Enabled(other);
    return 1;
  }
  return TCfgPage::Command(id, notifyCode);
}

int TMaxChnlDlg::Apply() {
  if (spin) spin->GetData();
  long limit = value;
  // A typed number beyond the range is taken at its bound.
  if (limit < LowestLimit) limit = LowestLimit;
  if (limit > HighestLimit) limit = HighestLimit;
  int allUsers = AllUsers();
  // The default is not stored as a number: a checked box with 50 typed takes the delete branch,
  // while 150, cut to 100 above, is written.
  if (DlgButtonChecked(IDC_MAX_USEOTHER) == BST_CHECKED && limit != DefaultLimit) {
    if (!WriteMaxChannels((unsigned)limit, allUsers)) Report(1, "Cannot write the maximum number of channels");
  } else {
    // The call with 0 is made in either case, the one with 1 only when the setting is applied for
    // all users.
    DeleteMaxChannels(0);
    if (allUsers) DeleteMaxChannels(1);
  }
  return 1;
}

TQvInstDlg::TQvInstDlg(TConfigDlg* owner) : TCfgPage("TELLARCDLG", owner, HELP_TELLARC), pathStatic(nullptr) {
  installDir[0] = 0;
}

int TQvInstDlg::InitDlg(int focusId) {
  int focus = TCfgPage::InitDlg(focusId);
  const char* missing = "A Tellarc installation has not been found!";
  // Without a directory the path control is not created, and pathStatic stays null.
  if (!GetInstallDir(installDir, sizeof installDir)) {
    SetDlgItemTextA(IDC_INST_STATUS, missing);
    return focus;
  }
  char product[1024];
  if (GetInstalledProductText(product, sizeof product))
    SetDlgItemTextA(IDC_INST_PRODUCT, product);
  else
    SetDlgItemTextA(IDC_INST_STATUS, missing);
  pathStatic = new TXStatic(this, IDC_INST_PATH);
  if (pathStatic) {
    pathStatic->SetDataLink(installDir);
    pathStatic->SetData();
  }
  return focus;
}
