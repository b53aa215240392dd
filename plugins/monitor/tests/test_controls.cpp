// The control wrappers on real controls of a dialog, and the registry
// reader.
#include <gtest/gtest.h>

#include <string>

#include "monitorhost.h"
#include "pxhelp.h"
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

// F1 on a control: the pop-up for the control, unless a keyboard filter
// already turned that F1 into a help command, which eats it once.
class THelpDialog : public QvModalDlg {
 public:
  THelpDialog() : QvModalDlg(700, nullptr) {}
  int InitDlg(int focusId) override {
    int focus = QvModalDlg::InitDlg(focusId);
    for (Case& c : cases) {
      if (c.eat >= 0) TWin::bEatHelpMessage = c.eat;
      TPxHelpRequest before = {};
      PxLastHelp(&before);
      HELPINFO info = {sizeof info};
      info.iContextType = HELPINFO_WINDOW;
      info.iCtrlId = 13;
      info.hItemHandle = GetDlgItem(hWnd, 13);
      SendMessageA(hWnd, WM_HELP, 0, (LPARAM)&info);
      TPxHelpRequest after = {};
      PxLastHelp(&after);
      c.requests = (int)(after.count - before.count);
      c.command = after.command;
      c.data = (int)after.data;
      c.flagAfter = TWin::bEatHelpMessage;
    }
    PostMessageA(hWnd, WM_COMMAND, IDCANCEL, 0);
    return focus;
  }
  // eat: the flag set before the request, -1 left as the last one left it.
  struct Case {
    int eat;
    int requests, flagAfter;
    UINT command;
    int data;
  } cases[3] = {{1}, {-1}, {0}};
};

TEST(Controls, ControlHelpEatsTheFilteredF1Once) {
  TTestApp app;
  monitorhost::Start();
  THelpDialog dialog;
  dialog.Run();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(0, dialog.cases[i].flagAfter) << i;
  EXPECT_EQ(0, dialog.cases[0].requests);
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(1, dialog.cases[i].requests) << i;
    EXPECT_EQ((UINT)HELP_CONTEXTPOPUP, dialog.cases[i].command) << i;
    EXPECT_EQ(13, dialog.cases[i].data) << i;
  }
}

// The help command clears a pending eat flag, so the next F1 on a control
// shows its pop-up again.
TEST(Controls, HelpCommandClearsTheEatFlag) {
  TTestApp app;
  monitorhost::Start();
  struct {
    int context;
    UINT command, wantCommand;
    int wantData;
  } rows[] = {{130, HELP_CONTEXT, HELP_CONTEXT, 130}, {3, HELP_CONTEXT, HELP_FINDER, 0}};
  for (auto& row : rows) {
    TWin::bEatHelpMessage = 1;
    TPxHelpRequest before = {}, after = {};
    PxLastHelp(&before);
    QvHelp(row.context, row.command);
    PxLastHelp(&after);
    EXPECT_EQ(0, TWin::bEatHelpMessage) << row.context;
    EXPECT_EQ(before.count + 1, after.count) << row.context;
    EXPECT_EQ(row.wantCommand, after.command) << row.context;
    EXPECT_EQ(row.wantData, (int)after.data) << row.context;
  }
  // No context of its own and none in the application: nothing, yet the
  // flag is cleared.
  app.SetHelpId(0);
  TWin::bEatHelpMessage = 1;
  TPxHelpRequest before = {}, after = {};
  PxLastHelp(&before);
  QvHelp(0, HELP_CONTEXT);
  PxLastHelp(&after);
  EXPECT_EQ(0, TWin::bEatHelpMessage);
  EXPECT_EQ(before.count, after.count);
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
