// The control wrappers on real controls of a dialog, and the registry
// reader.
#include <gtest/gtest.h>

#include <string>

#include "monitorhost.h"
#include "pxtest_app.h"
#include "qvdialogs.h"

namespace {

class TControlsDialog : public QvModalDlg {
 public:
  TControlsDialog() : QvModalDlg(700, nullptr) {}
  int InitDlg(int focusId) override {
    int focus = QvModalDlg::InitDlg(focusId);
    QvComboBox plain(this, 10);
    plain.AddString("#All channels");
    plain.AddString("#1 North");
    plain.AddString("#2 South");
    plain.SelectText("#2 s");
    plainData = (int)plain.SelectedData();
    plain.SelectText("nothing like it");
    afterMiss = (int)SendDlgItemMsg(10, CB_GETCURSEL);

    QvComboBox withData(this, 11);
    withData.AddItem(0, "#All channels");
    withData.AddItem(7, "#7 West");
    withData.SelectText("#7");
    dataOfSelected = (int)withData.SelectedData();

    QvListBox kinds(this, 12);
    kinds.AddItem(40, "Beep / Sound");
    kinds.AddItem(41, "Print event");
    kinds.SelectText("PRINT");
    listData = (int)kinds.SelectedData();

    QvEdit edit(this, 13);
    edit.SetText(KvString("  42"));
    edit.SetText(KvString());
    QvString read;
    read.ReadWindowText(edit.Handle());
    editText = read.Text();
    numberOk = edit.GetNumber(number);
    edit.SetNumber(-5);
    read.ReadWindowText(edit.Handle());
    editAfterNumber = read.Text();
    PostMessageA(hWnd, WM_COMMAND, IDCANCEL, 0);
    return focus;
  }
  int plainData = -1, afterMiss = -2, dataOfSelected = -1, listData = -1, numberOk = -1, number = -1;
  std::string editText, editAfterNumber;
};

TEST(Controls, SelectByPrefixAndAnswerDataOrIndex) {
  TTestApp app;
  monitorhost::Start();
  TControlsDialog dialog;
  dialog.Run();
  EXPECT_EQ(2, dialog.plainData);        // no data: the index
  EXPECT_EQ(2, dialog.afterMiss);        // no match changes nothing
  EXPECT_EQ(7, dialog.dataOfSelected);
  EXPECT_EQ(41, dialog.listData);
  EXPECT_EQ("  42", dialog.editText);    // none left the text alone
  EXPECT_EQ(1, dialog.numberOk);
  EXPECT_EQ(42, dialog.number);
  EXPECT_EQ("-5", dialog.editAfterNumber);
}

TEST(Controls, RegistryValueReadIntoTheString) {
  const char* path = "Software\\Norvalis\\MonitorTest";
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  RegSetValueExA(key, "Server", 0, REG_SZ, (const BYTE*)"mail.example", 13);
  RegCloseKey(key);
  QvString value;
  EXPECT_EQ(1, value.ReadRegistry(HKEY_CURRENT_USER, path, "Server"));
  EXPECT_STREQ("mail.example", value.Text());
  EXPECT_EQ(0, value.ReadRegistry(HKEY_CURRENT_USER, path, "Missing"));
  EXPECT_STREQ("mail.example", value.Text());
  RegDeleteKeyA(HKEY_CURRENT_USER, path);
}

}  // namespace
