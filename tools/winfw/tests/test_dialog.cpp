// Dialogs and their field exchange, driven by messages: the standard checks
// refuse bad input with their texts and keep the focus on the field, good
// input reaches the members; modal dialogs run the library's own loop.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "pxtest_answer.h"
#include "pxtest_wait.h"
#include "test_dialog_res.h"
#include "winfw.h"

namespace {

const char kApp[] = "WfDialogTest";

// A dialog with a number, a count and a name, each with its check. The counters and okOnInit let
// the tests see and steer what happens inside the dialog's own calls.
class TSetupDlg : public CDialog {
 public:
  TSetupDlg() : CDialog(IDD_FIELDS) {}
  int period = 5;
  UINT hours = 1;
  CString name = "CPL";
  CSpinButtonCtrl spin;
  CEdit nameEdit;
  int initCalls = 0;
  int preTranslated = 0;
  bool okOnInit = false;

 protected:
  // Runs in both directions, from members to controls and back. Each check stands right after the
  // exchange of its field, because it is given no control id and a refusal puts the focus on the
  // field just exchanged. The order also decides which of several bad fields is reported.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, IDC_SPIN, spin);
    DDX_Control(dx, IDC_NAME, nameEdit);
    DDX_Text(dx, IDC_PERIOD, period);
    DDV_MinMaxInt(dx, period, 1, 1440);
    DDX_Text(dx, IDC_HOURS, hours);
    DDV_MinMaxUInt(dx, hours, 0, 23);
    DDX_Text(dx, IDC_NAME, name);
    DDV_MaxChars(dx, name, 6);
  }
  BOOL OnInitDialog() override {
    ++initCalls;
    // Comes before SetRange, since spin has no window until the exchange has bound it to its
    // control.
    CDialog::OnInitDialog();
    spin.SetRange(1, 1440);
    // Posted and not sent, so that OK is handled by the modal loop after the initialisation has
    // finished.
    if (okOnInit) PostMessage(WM_COMMAND, IDOK);
    return TRUE;
  }
  // Counts key presses before the base class can take them, as it does with Escape.
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message == WM_KEYDOWN) ++preTranslated;
    return CDialog::PreTranslateMessage(msg);
  }
};

class DialogTest : public ::testing::Test {
 protected:
  // Built anew for each test and in place before the test makes its first dialog.
  CWinApp app{kApp};
};

TEST_F(DialogTest, FieldsLoadIntoControls) {
  TSetupDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_FIELDS));
  EXPECT_EQ(1, dlg.initCalls);
  CString text;
  dlg.GetDlgItemText(IDC_PERIOD, text);
  EXPECT_STREQ("5", text);
  dlg.GetDlgItemText(IDC_HOURS, text);
  EXPECT_STREQ("1", text);
  dlg.GetDlgItemText(IDC_NAME, text);
  EXPECT_STREQ("CPL", text);
  EXPECT_EQ(6, (int)dlg.nameEdit.SendMessage(EM_GETLIMITTEXT)) << "the length check limits the edit";
  int low = 0, high = 0;
  dlg.spin.GetRange(low, high);
  EXPECT_EQ(1, low);
  EXPECT_EQ(1440, high);
  dlg.DestroyWindow();
}

TEST_F(DialogTest, SavingRefusesBadFieldsWithStandardTexts) {
  // The numbers lie just outside each range: 0 and 1441 for 1 to 1440, 24 for 0 to 23, seven
  // characters for six. 99999999999 does not fit an int, so it is refused as no integer and not as
  // out of range. The last row takes the upper limits themselves, with blanks around one number.
  struct Case {
    const char* period;
    const char* hours;
    const char* name;
    const char* message;  // null: accepted
    // The control that must hold the focus after a refusal; 0 where the input is accepted.
    int focus;
  } cases[] = {
      {"abc", "1", "CPL", "Please enter an integer.", IDC_PERIOD},
      {"", "1", "CPL", "Please enter an integer.", IDC_PERIOD},
      {"0", "1", "CPL", "Please enter an integer between 1 and 1440.", IDC_PERIOD},
      {"1441", "1", "CPL", "Please enter an integer between 1 and 1440.", IDC_PERIOD},
      {"99999999999", "1", "CPL", "Please enter an integer.", IDC_PERIOD},
      {"10", "-1", "CPL", "Please enter a positive integer.", IDC_HOURS},
      {"10", "x", "CPL", "Please enter a positive integer.", IDC_HOURS},
      {"10", "24", "CPL", "Please enter an integer between 0 and 23.", IDC_HOURS},
      {"10", "2", "SEVENCH", "Please enter no more than 6 characters.", IDC_NAME},
      {" 1440 ", "23", "SIXCHR", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.period) + " / " + c.hours + " / " + c.name);
    // A fresh dialog for each row, so the members start from their defaults and nothing stored by
    // an earlier row can pass a check.
    TSetupDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_FIELDS));
    dlg.ShowWindow(SW_SHOW);
    dlg.SetDlgItemText(IDC_PERIOD, c.period);
    dlg.SetDlgItemText(IDC_HOURS, c.hours);
    // Past the edit's limit, as a paste would.
    dlg.nameEdit.SendMessage(EM_LIMITTEXT, 0);
    dlg.SetDlgItemText(IDC_NAME, c.name);
    // Has to exist before the command is sent: SendMessage returns only after the dialog has
    // handled OK, and a message box opened on the way waits for its answer inside that call.
    DialogAnswerer answerer({}, IDOK, kApp);
    dlg.SendMessage(WM_COMMAND, IDOK);
    if (c.message) {
      ASSERT_EQ(1u, answerer.Used());
      EXPECT_EQ(c.message, answerer.Texts()[0]);
      EXPECT_TRUE(dlg.IsWindowVisible()) << "the dialog stays open";
      EXPECT_EQ(::GetDlgItem(dlg.m_hWnd, c.focus), ::GetFocus()) << "the focus is on the field";
      // A text that is no number leaves the member alone; a number out of
      // range has been stored when its check refuses it.
      if (c.focus == IDC_PERIOD && std::string(c.message) == "Please enter an integer.") {
        EXPECT_EQ(5, dlg.period);
      }
    } else {
      EXPECT_EQ(0u, answerer.Used());
      EXPECT_FALSE(dlg.IsWindowVisible());
      // The dialog was made with Create, so there is no DoModal to return the result; OK hides it
      // and keeps the result for GetResult.
      EXPECT_EQ(IDOK, dlg.GetResult());
      EXPECT_EQ(1440, dlg.period);
      EXPECT_EQ(23u, dlg.hours);
      EXPECT_STREQ("SIXCHR", dlg.name);
    }
    dlg.DestroyWindow();
  }
}

TEST_F(DialogTest, ModalRunsOwnLoopAndEnds) {
  TSetupDlg dlg;
  dlg.okOnInit = true;
  dlg.period = 60;
  EXPECT_EQ(IDOK, dlg.DoModal());
  // The window is gone once DoModal returns, but the members keep the values saved by OK.
  EXPECT_EQ(nullptr, dlg.m_hWnd);
  EXPECT_EQ(60, dlg.period);

  // Escape cancels; the key passes the dialog's PreTranslateMessage.
  TSetupDlg second;
  struct TKeys {
    // Called when the modal loop dispatches the timer message, so the dialog is already running.
    // The timer is stopped first to make this a single key press.
    static VOID CALLBACK Press(HWND, UINT, UINT_PTR id, DWORD) {
      KillTimer(nullptr, id);
      HWND dialog = FindWindowA(nullptr, "Fields");
      HWND edit = GetDlgItem(dialog, IDC_PERIOD);
      // Must be posted: a sent message goes straight to the edit's window procedure and would
      // never pass the loop that calls PreTranslateMessage.
      PostMessageA(edit, WM_KEYDOWN, VK_ESCAPE, 0);
    }
  };
  UINT_PTR timer = SetTimer(nullptr, 0, 50, TKeys::Press);
  EXPECT_EQ(IDCANCEL, second.DoModal());
  // Covers a dialog that ended before the timer fired; otherwise the callback has already stopped
  // it.
  KillTimer(nullptr, timer);
  EXPECT_GE(second.preTranslated, 1);
}

TEST_F(DialogTest, ControlsOfTheDialogs) {
  TSetupDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_FIELDS));
  RECT r = {10, 70, 110, 170};
  // The command shell's combo box: sorted, searched by prefix.
  CComboBox combo;
  // With CBS_SORT the indexes follow the alphabet and not the order of adding: "CACLP;", added
  // second, is found at 0. The search compares beginnings without regard to case.
  ASSERT_TRUE(combo.CreateEx(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWN | CBS_SORT, r, &dlg, 50));
  combo.AddString("EXIDP;");
  combo.AddString("CACLP;");
  EXPECT_EQ(0, combo.FindString(-1, "cac"));
  EXPECT_EQ(CB_ERR, combo.FindString(-1, "TRT"));
  CString text;
  combo.GetLBText(1, text);
  EXPECT_STREQ("EXIDP;", text);
  // There is no entry 7; text still holds "EXIDP;" from the call before and must be emptied.
  combo.GetLBText(7, text);
  EXPECT_STREQ("", text);

  CListBox list;
  ASSERT_TRUE(list.CreateEx(0, "LISTBOX", "", WS_CHILD, r, &dlg, 51));
  list.AddString("SPG0");
  // The list box is not sorted, so AddString returns 1 for the second entry, and that index
  // receives the data.
  list.SetItemData(list.AddString("SPG1"), 41);
  EXPECT_EQ(2, list.GetCount());
  EXPECT_EQ(1, list.FindStringExact(-1, "SPG1"));
  EXPECT_EQ(41u, list.GetItemData(1));
  list.GetText(0, text);
  EXPECT_STREQ("SPG0", text);

  dlg.spin.SetPos(1441);
  EXPECT_EQ(1440, dlg.spin.GetPos()) << "kept inside its range";

  CToolTipCtrl tips;
  ASSERT_TRUE(tips.Create(&dlg));
  CWnd* month = dlg.GetDlgItem(IDC_PERIOD);
  ASSERT_TRUE(tips.AddTool(month, "Range: 1-12. "));
  EXPECT_EQ(1, tips.GetToolCount());
  EXPECT_STREQ("Range: 1-12. ", tips.GetText(month));
  tips.Activate(TRUE);
  // Built by hand, as the message loop would pass it on; the tool tip learns of mouse moves only
  // through RelayEvent.
  MSG move = {month->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2)};
  tips.RelayEvent(&move);
  tips.DelTool(month);
  EXPECT_EQ(0, tips.GetToolCount());
  dlg.DestroyWindow();
  EXPECT_EQ(nullptr, tips.m_hWnd) << "an owned pop-up goes with its owner";
}

TEST_F(DialogTest, FileDialogGivesChosenPathOrCancel) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string chosen = std::string(temp) + "wfdialog_saved.log";
  {
    DialogAnswerer answerer({{IDOK, chosen, {}, {}}});
    // The filter is written as pairs of description and pattern divided by "|", with "||" at the
    // end. The suggested "console.log" must give way to the chosen path.
    CFileDialog save(FALSE, "log", "console.log", OFN_HIDEREADONLY, "Log files (*.log)|*.log|All files (*.*)|*.*||");
    ASSERT_EQ(IDOK, save.DoModal());
    EXPECT_EQ(1u, answerer.Used());
    EXPECT_STREQ(chosen.c_str(), save.GetPathName());
    EXPECT_STREQ("wfdialog_saved.log", save.GetFileName());
    EXPECT_STREQ("log", save.GetFileExt());
  }
  {
    DialogAnswerer answerer({{IDCANCEL, "", {}, {}}});
    CFileDialog open(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, "All files (*.*)|*.*||");
    EXPECT_EQ(IDCANCEL, open.DoModal());
    EXPECT_EQ(1u, answerer.Used());
  }
}

TEST_F(DialogTest, ModalWithMissingTemplateFails) {
  CDialog dlg(9999);
  // Without a template no window can be made; -1 keeps this failure apart from both IDOK and
  // IDCANCEL.
  EXPECT_EQ(-1, dlg.DoModal());
}

}  // namespace
