// The file-analysis dialog driven by messages: the offered files with their
// icons, the moves that enable "Anal&yse", the name's proposal and check,
// the transfer-time choice kept in the profile, the help context and the
// tips.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include "handlertest.h"
#include "linktest.h"
#include "lmfileadlg.h"
#include "measuretest.h"
#include "pxtest_answer.h"

namespace {

// The application, with its help calls recorded.
class THelpApp : public CWinApp {
 public:
  THelpApp() : CWinApp("RavixTool file analysis dialog test") {}
  // Records the call in place of opening the help, so a test can check the context and the
  // command.
  void WinHelp(DWORD_PTR data, UINT command) override { help.push_back({data, command}); }
  std::vector<std::pair<DWORD_PTR, UINT>> help;
};

CFileTableEntry Entry(const char* file, const char* fileClass, const char* volume) {
  CFileTableEntry entry;
  entry.m_file = file;
  entry.m_fileClass = fileClass;
  entry.m_volume = volume;
  return entry;
}

// The dialog is created modeless and driven by messages from the test's own thread, so its state
// can be checked between two presses. Each test calls Open itself, after any change to the profile
// or the handler that the dialog should find.
class FileADlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Null for both entry and value deletes the whole section, so a choice stored by an earlier
    // test does not reach this one.
    app.WriteProfileString("FileAnalysis", nullptr, nullptr);
    app.WriteProfileInt("PR", "DialTT", 1);
    // Given out of name order to show the sorting, and with "CMP" and "cmp" to show that the class
    // is compared with regard to case.
    entries = {Entry("RESCP1", "SEQ", "VOL1"), Entry("COMP", "CMP", "VOL2"), Entry("LOWER", "cmp", "VOL1")};
  }
  // The dialog goes first, while the application, the settings and the handler it was given still
  // exist.
  void TearDown() override { dialog.reset(); }
  CFileADlg& Open() {
    dialog.reset(new CFileADlg(settings, handler, sequence));
    dialog->SetFileList(entries);
    EXPECT_TRUE(dialog->Create(IDD_FILE_ANALYSIS));
    dialog->ShowWindow(SW_SHOW);
    return *dialog;
  }
  void Click(int id) {
    ::SendMessageA(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)dialog->GetDlgItem(id)->m_hWnd);
  }
  bool Enabled(int id) { return ::IsWindowEnabled(dialog->GetDlgItem(id)->m_hWnd) != 0; }
  // Selects the row of the file alone.
  void Select(CListCtrl& list, const char* file) {
    // Sets the state of each row, not just the wanted one, because the dialog selects a first row
    // by itself and an Add would move that one too.
    for (int row = 0; row < list.GetItemCount(); ++row)
      list.SetItemState(row, list.GetItemText(row, 0) == file ? LVIS_SELECTED : 0, LVIS_SELECTED);
  }
  // Each row as "name|volume|class|image".
  std::vector<std::string> Rows(CListCtrl& list) {
    std::vector<std::string> rows;
    for (int row = 0; row < list.GetItemCount(); ++row)
      rows.push_back(std::string(list.GetItemText(row, 0)) + "|" + (const char*)list.GetItemText(row, 1) + "|" +
                     (const char*)list.GetItemText(row, 2) + "|" + std::to_string(list.GetItemImage(row)));
    return rows;
  }
  // Presses "Anal&yse" with the message boxes answered; their texts.
  std::vector<std::string> Analyse() {
    // Must exist before the press: a message box holds SendMessage until it is answered. Boxes get
    // OK, and an empty list of texts means that none was shown.
    DialogAnswerer answers({}, IDOK, "RavixTool", {nullptr, 60000});
    ::SendMessageA(dialog->m_hWnd, WM_COMMAND, IDOK, 0);
    return answers.Texts();
  }

  THelpApp app;
  CSettingsSheet settings;
  TFakeHost host;
  TRecordingList list;
  CMeasurementHandler handler{&host.frame, &list};
  // The number in the proposed name, "File Analysis3". The dialog advances the test's own variable
  // when the analysis is accepted.
  int sequence = 3;
  std::vector<CFileTableEntry> entries;
  std::unique_ptr<CFileADlg> dialog;
};

TEST_F(FileADlgTest, OffersTheFilesWithTheirIcons) {
  CFileADlg& d = Open();
  CString caption;
  d.GetWindowText(caption);
  EXPECT_STREQ("RavixTool - File Analysis", caption);
  // Sorted by name; "CMP" alone is composite, "cmp" is not.
  EXPECT_EQ((std::vector<std::string>{"COMP|VOL2|CMP|0", "LOWER|VOL1|cmp|1", "RESCP1|VOL1|SEQ|1"}), Rows(d.m_offered));
  EXPECT_TRUE(Rows(d.m_chosen).empty());
  EXPECT_EQ(3, d.m_offered.GetColumnCount());
  EXPECT_EQ(3, d.m_chosen.GetColumnCount());
  // Nothing is chosen yet, so there is nothing to analyse.
  EXPECT_FALSE(Enabled(IDOK));
  // With the first row selected from the start, Add works without a click in the list; later tests
  // rely on this.
  EXPECT_EQ(LVIS_SELECTED, d.m_offered.GetItemState(0, LVIS_SELECTED));
  EXPECT_TRUE(d.m_offered.GetExtendedStyle() & LVS_EX_FULLROWSELECT);
  CString name;
  d.GetDlgItemText(IDC_FA_NAME, name);
  EXPECT_STREQ("File Analysis3", name);
  // The name field takes at most 20 characters; the proposal uses 14 of them.
  EXPECT_EQ(20, (int)::SendDlgItemMessageA(d.m_hWnd, IDC_FA_NAME, EM_GETLIMITTEXT, 0, 0));
  // The seven tips, as the dialog switch is on.
  EXPECT_EQ(7, d.ToolTips().GetToolCount());
  EXPECT_EQ("Press this button to add the files that should be analysed.",
            std::string(d.ToolTips().GetText(d.GetDlgItem(IDC_FA_ADD))));
  Click(IDC_FA_HELP);
  ASSERT_EQ(1u, app.help.size());
  EXPECT_EQ(1040u, app.help[0].first);
  EXPECT_EQ((UINT)HELP_CONTEXT, app.help[0].second);
}

TEST_F(FileADlgTest, MovesEnableAnalyse) {
  CFileADlg& d = Open();
  Select(d.m_offered, "LOWER");
  Click(IDC_FA_ADD);
  EXPECT_EQ((std::vector<std::string>{"LOWER|VOL1|cmp|1"}), Rows(d.m_chosen));
  EXPECT_EQ((std::vector<std::string>{"COMP|VOL2|CMP|0", "RESCP1|VOL1|SEQ|1"}), Rows(d.m_offered));
  EXPECT_TRUE(Enabled(IDOK));
  // The first offered row is selected again: a second Add takes it.
  Click(IDC_FA_ADD);
  // COMP was added after LOWER but stands before it: the chosen list is sorted too, not filled in
  // the order of the moves.
  EXPECT_EQ((std::vector<std::string>{"COMP|VOL2|CMP|0", "LOWER|VOL1|cmp|1"}), Rows(d.m_chosen));
  Select(d.m_chosen, "COMP");
  Click(IDC_FA_REMOVE);
  // LOWER is still chosen, so the button stays enabled until the list is empty.
  EXPECT_TRUE(Enabled(IDOK));
  Select(d.m_chosen, "LOWER");
  Click(IDC_FA_REMOVE);
  EXPECT_TRUE(Rows(d.m_chosen).empty());
  EXPECT_FALSE(Enabled(IDOK)) << "the last chosen file went back";
  EXPECT_EQ(3u, Rows(d.m_offered).size());
}

TEST_F(FileADlgTest, ATakenNameKeepsItOpen) {
  // The name is held by a measurement of another kind, a CP load, and still counts as used.
  handler.AddMeasurement(new TTestMeasurement("File Analysis3", MEASUREMENT_CP_LOAD, 0, "", 0));
  CFileADlg& d = Open();
  Select(d.m_offered, "COMP");
  Click(IDC_FA_ADD);
  // With COMP moved, LOWER is the first offered row and is selected, so the second Add takes it.
  // The two give the file list checked at the end.
  Click(IDC_FA_ADD);
  EXPECT_EQ((std::vector<std::string>{"Please enter a name not previously used."}), Analyse());
  EXPECT_TRUE(d.IsWindowVisible()) << "the dialog ended";
  EXPECT_NE(IDOK, d.GetResult());
  // A refused name uses up no number.
  EXPECT_EQ(3, sequence);
  d.SetDlgItemText(IDC_FA_NAME, "Monday");
  EXPECT_TRUE(Analyse().empty());
  EXPECT_EQ(IDOK, d.GetResult());
  EXPECT_FALSE(d.IsWindowVisible());
  EXPECT_STREQ("Monday", d.m_name);
  EXPECT_EQ((std::vector<CString>{"COMP", "LOWER"}), d.m_files);
  // The number advances from 3 to 4 on acceptance, even though the operator's own name replaced
  // the proposal.
  EXPECT_EQ(4, sequence);
}

TEST_F(FileADlgTest, TheTransferTimeChoiceIsKept) {
  // Nothing stored: checked.
  CFileADlg& d = Open();
  EXPECT_EQ(BST_CHECKED, d.IsDlgButtonChecked(IDC_FA_TRANSTIME));
  // Moves COMP, the row selected at the start, so that the dialog has a file to analyse.
  Click(IDC_FA_ADD);
  ::SendDlgItemMessageA(d.m_hWnd, IDC_FA_TRANSTIME, BM_CLICK, 0, 0);
  EXPECT_TRUE(Analyse().empty());
  EXPECT_EQ(0, d.m_transferTimes);
  dialog.reset();
  // The default of 9 tells a stored 0 from a missing entry, which would give 9.
  EXPECT_EQ(0u, app.GetProfileInt("FileAnalysis", "TRANSTIME", 9));
  // A new dialog reads the stored 0 and comes up unchecked, so the choice outlives the dialog it
  // was made in.
  EXPECT_EQ(BST_UNCHECKED, Open().IsDlgButtonChecked(IDC_FA_TRANSTIME));
  dialog.reset();
  // Any number above 0 stands for checked.
  app.WriteProfileInt("FileAnalysis", "TRANSTIME", 7);
  EXPECT_EQ(BST_CHECKED, Open().IsDlgButtonChecked(IDC_FA_TRANSTIME));
}

}  // namespace
