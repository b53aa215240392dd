// The I/O-group file browser over the file table the emulator's I/O group
// lists: the volumes at the root, a name typed at the root and inside a
// volume, "Up" at the root, the file-type filters, a file name listed twice,
// the help topic, and a file chosen through the modal dialog.
#include "linktest.h"
#include "lmbrowser.h"
#include "lmshell.h"
#include "pxhelp.h"
#include "pxtest_answer.h"
#include "shotsave.h"

#include <functional>

namespace {

// The defaults put a file in SPG 0 on node "A"; only the two DUPE rows spell these out, because
// they differ in them.
TMmlIoFile IoFile(const char* name, const char* fileClass, const char* volume, int spg = 0, const char* node = "A") {
  TMmlIoFile file;
  file.name = name;
  file.fileClass = fileClass;
  file.volume = volume;
  file.spg = spg;
  file.node = node;
  return file;
}

// A browser whose steps run one after another from its own message loop,
// once it is up.
class TStepBrowser : public CExchangeFileDlg {
 public:
  using CExchangeFileDlg::CExchangeFileDlg;
  std::vector<std::function<void(TStepBrowser&)>> steps;
  // Index of the step to run next; equal to steps.size() when all have run.
  size_t next = 0;

 protected:
  enum { WM_NEXT_STEP = WM_APP + 7 };
  BOOL OnInitDialog() override {
    // The base class goes first, so the controls are filled before a step can touch them. The
    // message is posted rather than sent, because a sent one would run the first step inside the
    // initialisation, before the modal loop.
    BOOL result = CExchangeFileDlg::OnInitDialog();
    ::PostMessageA(m_hWnd, WM_NEXT_STEP, 0, 0);
    return result;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != WM_NEXT_STEP) return CExchangeFileDlg::WindowProc(message, wParam, lParam);
    // The index moves on before the step runs, so a step that handles messages itself cannot be
    // started twice. The next message is posted only after the step has returned. The last step
    // has to end the dialog, otherwise DoModal does not come back.
    if (next < steps.size()) steps[next++](*this);
    if (next < steps.size()) ::PostMessageA(m_hWnd, WM_NEXT_STEP, 0, 0);
    return 0;
  }
};

class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registers the list view's window class, without which a dialog template containing one
    // cannot be created.
    InitCommonControls();
    TMmlEmulatorOptions options = IoGroupOptions();
    // The rows cover the edge cases: "cpsmall" has a lower-case prefix, CPLOAD2 a lower-case
    // class, and DUPE appears twice in VOL1 with different SPGs and nodes.
    options.ioGroup.files = {IoFile("CPLOAD1", "CMP", "VOL1"), IoFile("SPLOAD1", "SPL", "VOL1"),
                             IoFile("cpsmall", "SEQ", "VOL1"), IoFile("DUPE", "SEQ", "VOL1", 0, "A"),
                             IoFile("DUPE", "SEQ", "VOL1", 1, "B"), IoFile("CPLOAD2", "cmp", "VOL2")};
    emulator.SetOptions(options);
    ASSERT_NE(0, port = emulator.Start());
    ASSERT_TRUE(link.Create(&host.frame));
    ASSERT_TRUE(OpenIoGroupLink(link, port, "browser"));
    // The file table as the program reads it.
    ASSERT_EQ(0, link.SendCommand("INMCT:SPG=0;"));
    CFileTableReader table;
    ASSERT_EQ(0, link.SendCommandAndRead("INFIP;", &table, 1, 1)) << (const char*)link.GetErrorText();
    link.SendCommandExpectExecuted("END;", 1, 0);
    link.Release();
    // From here on the tests work on the tree alone; the link stays only to be closed in TearDown.
    tree.AddFileTable(table.m_entries);
  }
  void TearDown() override {
    // GoogleTest calls TearDown even when an assertion in SetUp failed, and some tests never show
    // this dialog, so the window and the channel are checked before they are closed.
    if (dialog.m_hWnd) dialog.DestroyWindow();
    if (link.GetSource()) link.CloseChannel();
    emulator.Stop();
  }
  // The browser up without its own loop; the test is its loop.
  void Show() { ASSERT_TRUE(dialog.Create(IDD_EXCHANGE_FILE)); }
  void Click(int id) { dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)::GetDlgItem(dialog, id)); }
  void Open(const char* name) {
    dialog.SetDlgItemText(IDC_BROWSER_NAME, name);
    Click(IDC_BROWSER_OPEN);
  }
  void ChooseType(int type) {
    HWND box = ::GetDlgItem(dialog, IDC_BROWSER_TYPE);
    ::SendMessageA(box, CB_SETCURSEL, type, 0);
    // CB_SETCURSEL does not notify the parent, so the change is reported by hand as if the
    // operator had made it.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BROWSER_TYPE, CBN_SELCHANGE), (LPARAM)box);
  }
  HWND List() const { return ::GetDlgItem(dialog, IDC_BROWSER_LIST); }
  std::string Cell(int item, int column) const {
    char text[256] = "";
    LVITEMA cell = {};
    cell.iSubItem = column;
    cell.pszText = text;
    cell.cchTextMax = sizeof text;
    ::SendMessageA(List(), LVM_GETITEMTEXTA, item, (LPARAM)&cell);
    return text;
  }
  int Image(int item) const {
    LVITEMA row = {};
    row.mask = LVIF_IMAGE;
    // LVM_GETITEM, unlike the text message in Cell, takes the row from the structure.
    row.iItem = item;
    ::SendMessageA(List(), LVM_GETITEMA, 0, (LPARAM)&row);
    return row.iImage;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    int count = (int)::SendMessageA(List(), LVM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) names.push_back(Cell(i, 0));
    return names;
  }
  std::vector<std::string> LookIn() const {
    std::vector<std::string> levels;
    HWND box = ::GetDlgItem(dialog, IDC_BROWSER_LOOK_IN);
    int count = (int)::SendMessageA(box, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
      char text[256] = "";
      ::SendMessageA(box, CB_GETLBTEXT, i, (LPARAM)text);
      levels.push_back(text);
    }
    return levels;
  }
  std::string NameText() const { return WindowText(::GetDlgItem(dialog, IDC_BROWSER_NAME)); }
  void Select(int item) {
    LVITEMA state = {};
    // Setting the state makes the list itself notify the dialog, so no message is sent by hand as
    // for the combo boxes.
    state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageA(List(), LVM_SETITEMSTATE, item, (LPARAM)&state);
  }

  TMmlEmulator emulator;
  int port = 0;
  TFakeHost host;
  CExchangeLink link{host};
  CVolumeTree tree;
  // Declared after the tree it is built on, so it is constructed later and destroyed earlier.
  CExchangeFileDlg dialog{tree};
};

const char* const kTopLevel = "You are at the toplevel and cannot go up another level.";

TEST_F(BrowserTest, TheRootListsTheVolumesInTheOrderOfTheTable) {
  Show();
  EXPECT_EQ("Open log from Ravix", WindowText(dialog));
  EXPECT_EQ((std::vector<std::string>{"VOL1", "VOL2"}), Names());
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ("Volume", Cell(i, 1));
    EXPECT_EQ(0, Image(i));
  }
  EXPECT_EQ(std::vector<std::string>{"Root"}, LookIn());
  // The style holds other bits too; the mask leaves just the view, which is what the two buttons
  // switch.
  EXPECT_EQ(LVS_REPORT, ::GetWindowLongA(List(), GWL_STYLE) & LVS_TYPEMASK);
  EXPECT_EQ(BST_CHECKED, (int)::IsDlgButtonChecked(dialog, IDC_BROWSER_REPORT));
  EXPECT_EQ(BST_UNCHECKED, (int)::IsDlgButtonChecked(dialog, IDC_BROWSER_ICONS));
  EXPECT_EQ(0, (int)::SendDlgItemMessageA(dialog, IDC_BROWSER_TYPE, CB_GETCURSEL, 0, 0));
  EXPECT_EQ(3, (int)::SendDlgItemMessageA(dialog, IDC_BROWSER_TYPE, CB_GETCOUNT, 0, 0));
  Click(IDC_BROWSER_ICONS);
  EXPECT_EQ(LVS_SMALLICON, ::GetWindowLongA(List(), GWL_STYLE) & LVS_TYPEMASK);
  Click(IDC_BROWSER_REPORT);
  EXPECT_EQ(LVS_REPORT, ::GetWindowLongA(List(), GWL_STYLE) & LVS_TYPEMASK);
}

// A volume's name typed at the root enters the volume; inside it the same
// name is no file, and neither is an unknown name at the root.
TEST_F(BrowserTest, AVolumeNameTypedAtTheRootEntersItInsideAVolumeItIsNotFound) {
  Show();
  // Answers the message boxes captioned "RavixTool" with OK. It must exist before a click that may
  // raise one, as the box blocks until it is closed.
  DialogAnswerer answerer({}, IDOK, "RavixTool", {nullptr, 120000});
  Open("VOL1");
  EXPECT_EQ(1, dialog.GetDepth());
  EXPECT_STREQ("VOL1", dialog.GetVolumeName());
  // The level below the root is indented by one space in "Look in:", so the expected text starts
  // with one.
  EXPECT_EQ((std::vector<std::string>{"Root", " VOL1"}), LookIn());
  EXPECT_EQ(1, (int)::SendDlgItemMessageA(dialog, IDC_BROWSER_LOOK_IN, CB_GETCURSEL, 0, 0));
  EXPECT_EQ((std::vector<std::string>{"CPLOAD1", "SPLOAD1", "cpsmall", "DUPE"}), Names());
  EXPECT_EQ(0u, answerer.Used());

  Open("VOL1");
  EXPECT_EQ(1, dialog.GetDepth());
  // The name that was not found must not end the dialog as a chosen file would.
  EXPECT_NE(IDOK, dialog.GetResult());
  Click(IDC_BROWSER_UP);
  Open("VOL9");
  EXPECT_EQ(0, dialog.GetDepth());
  EXPECT_EQ((std::vector<std::string>{"VOL1\nFile not found.\nPlease verify that the file name is correct.",
                                      "VOL9\nFile not found.\nPlease verify that the file name is correct."}),
            answerer.Texts());
  EXPECT_FALSE(answerer.TimedOut());
}

TEST_F(BrowserTest, UpAtTheRootOnlySaysSo) {
  Show();
  DialogAnswerer answerer({}, IDOK, "RavixTool", {nullptr, 120000});
  Click(IDC_BROWSER_UP);
  EXPECT_EQ(std::vector<std::string>{kTopLevel}, answerer.Texts());
  EXPECT_EQ(0, dialog.GetDepth());
  EXPECT_EQ((std::vector<std::string>{"VOL1", "VOL2"}), Names());
  EXPECT_EQ(std::vector<std::string>{"Root"}, LookIn());

  // Up from a volume goes back to the root and forgets the name; the
  // root's level chosen in "Look in:" does the same, as does Backspace.
  Open("VOL2");
  ASSERT_EQ(1, dialog.GetDepth());
  Click(IDC_BROWSER_UP);
  EXPECT_EQ(0, dialog.GetDepth());
  EXPECT_STREQ("", dialog.GetVolumeName());
  EXPECT_EQ("", NameText());
  EXPECT_EQ((std::vector<std::string>{"VOL1", "VOL2"}), Names());
  EXPECT_EQ(std::vector<std::string>{"Root"}, LookIn());
  Open("VOL2");
  HWND lookIn = ::GetDlgItem(dialog, IDC_BROWSER_LOOK_IN);
  ::SendMessageA(lookIn, CB_SETCURSEL, 0, 0);
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BROWSER_LOOK_IN, CBN_SELCHANGE), (LPARAM)lookIn);
  EXPECT_EQ(0, dialog.GetDepth());
  Open("VOL2");
  // The key press is handed to the dialog as the list's own notification, so the test needs no
  // keyboard focus.
  NMLVKEYDOWN key = {};
  key.hdr.hwndFrom = List();
  key.hdr.idFrom = IDC_BROWSER_LIST;
  key.hdr.code = LVN_KEYDOWN;
  key.wVKey = VK_BACK;
  dialog.SendMessage(WM_NOTIFY, IDC_BROWSER_LIST, (LPARAM)&key);
  EXPECT_EQ(0, dialog.GetDepth());
  // Still the single message from the first Up: none of the three ways back from a volume raises
  // one.
  EXPECT_EQ(1u, answerer.Used());
}

TEST_F(BrowserTest, TheFileTypesFilterByTheUpperCasePrefix) {
  Show();
  Open("VOL1");
  ASSERT_EQ(1, dialog.GetDepth());
  const struct {
    int type;
    std::vector<std::string> shown;
  } cases[] = {
      {CExchangeFileDlg::kCpFiles, {"CPLOAD1"}},
      {CExchangeFileDlg::kSpFiles, {"SPLOAD1"}},
      {CExchangeFileDlg::kAllFiles, {"CPLOAD1", "SPLOAD1", "cpsmall", "DUPE"}},
  };
  for (const auto& c : cases) {
    // The filter compares case: "cpsmall" is missing from the CP files. All files comes last
    // because the picture checks below count on the full list, with CPLOAD1, SPLOAD1 and cpsmall
    // as rows 0 to 2.
    ChooseType(c.type);
    EXPECT_EQ(c.shown, Names()) << c.type;
  }
  // Composite, spool and other files by their pictures, the class in any
  // case; the columns from the table.
  EXPECT_EQ(1, Image(0));
  EXPECT_EQ(2, Image(1));
  EXPECT_EQ(3, Image(2));
  EXPECT_EQ("File", Cell(0, 1));
  EXPECT_EQ("CMP", Cell(0, 2));
  EXPECT_EQ("A", Cell(0, 3));
  Click(IDC_BROWSER_UP);
  Open("VOL2");
  EXPECT_EQ(std::vector<std::string>{"CPLOAD2"}, Names());
  // The class of CPLOAD2 is "cmp" in small letters and still gets the composite picture 1.
  EXPECT_EQ(1, Image(0));
}

// Two rows of one name in one volume (two SPGs): the first is kept.
TEST_F(BrowserTest, AFileNameListedTwiceIsKeptOnce) {
  CVolumeNode* volume = tree.FindVolume("VOL1");
  ASSERT_TRUE(volume);
  // The table has five rows for VOL1, of which the second DUPE is dropped.
  EXPECT_EQ(4, volume->GetCount());
  CFileEntry* dupe = volume->FindFile("DUPE");
  ASSERT_TRUE(dupe);
  EXPECT_STREQ("A", dupe->m_node);
  EXPECT_EQ(0, dupe->m_spg);
  // AddEntry returns the volume that took the entry, or null when the volume already has that
  // name; a different class, node or SPG does not make it a new file.
  EXPECT_EQ(nullptr, tree.AddEntry("VOL1", CFileEntry("DUPE", "SEQ", "C", 2)));
  EXPECT_EQ(4, volume->GetCount());
  EXPECT_EQ(volume, tree.AddEntry("VOL1", CFileEntry("NEW", "SEQ", "C", 2)));
  // A volume not yet known is made at the end, here at index 2. DUPE is accepted because names
  // need to be unique only within one volume.
  EXPECT_EQ(tree.GetAt(2), tree.AddEntry("VOL3", CFileEntry("DUPE", "SEQ", "C", 2)));
  EXPECT_EQ(nullptr, tree.GetAt(3));
  // With NEW the volume holds five files, so 5 is one past the end and gives null. The pointer is
  // used after VOL3 was added, so adding a volume must leave the existing nodes where they are.
  EXPECT_EQ(nullptr, volume->GetAt(5));
  EXPECT_EQ(nullptr, tree.FindVolume("vol1"));
  // The dialog was constructed before these additions and still lists NEW, so it has to take its
  // rows from the tree later than that.
  Show();
  Open("VOL1");
  EXPECT_EQ((std::vector<std::string>{"CPLOAD1", "SPLOAD1", "cpsmall", "DUPE", "NEW"}), Names());
}

TEST_F(BrowserTest, SelectingAVolumeLeavesTheNameEmptyAFileFillsIt) {
  Show();
  Select(1);
  EXPECT_EQ(1, dialog.GetSelected());
  EXPECT_EQ("", NameText());
  // Open with no name enters the selected volume.
  Click(IDC_BROWSER_OPEN);
  EXPECT_STREQ("VOL2", dialog.GetVolumeName());
  // Entering a volume fills the list anew, and the selection from the root must not carry over to
  // a file in the same row.
  EXPECT_EQ(-1, dialog.GetSelected());
  Select(0);
  EXPECT_EQ("CPLOAD2", NameText());
}

TEST_F(BrowserTest, HelpAsksForItsTopic) {
  // The fixture has no application object, so this test makes one before it asks for help.
  CWinApp app("RavixTool browser");
  Show();
  TPxHelpRequest before = {}, after = {};
  PxLastHelp(&before);
  Click(IDC_BROWSER_HELP);
  ASSERT_TRUE(PxLastHelp(&after));
  EXPECT_EQ(before.count + 1, after.count);
  EXPECT_EQ((UINT)HELP_CONTEXT, after.command);
  EXPECT_EQ(1004u, after.data);
}

// The modal dialog: a volume and a file picked as the operator picks them
// (a double click on the volume), then Open.
TEST_F(BrowserTest, AFileChosenEndsTheModalDialogWithItsVolume) {
  TStepBrowser browser(tree);
  std::string shown;
  // Selects the row and then, unless the code is 0, sends that notification. The bare NMHDR names
  // no row, so the selection has to come first to tell which one is meant.
  auto notify = [](TStepBrowser& b, int item, UINT code) {
    HWND list = ::GetDlgItem(b, IDC_BROWSER_LIST);
    LVITEMA state = {};
    state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageA(list, LVM_SETITEMSTATE, item, (LPARAM)&state);
    if (!code) return;
    NMHDR header = {list, IDC_BROWSER_LIST, code};
    b.SendMessage(WM_NOTIFY, IDC_BROWSER_LIST, (LPARAM)&header);
  };
  browser.steps = {
      [&](TStepBrowser& b) { notify(b, 1, NM_DBLCLK); },
      [&](TStepBrowser& b) {
        notify(b, 0, 0);
        // The text is read while the dialog is up, since its controls are gone once DoModal
        // returns.
        shown = WindowText(::GetDlgItem(b, IDC_BROWSER_NAME));
      },
      [&](TStepBrowser& b) { b.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BROWSER_OPEN, BN_CLICKED), 0); },
  };
  // The steps run inside this call: the double click enters VOL2, row 0 fills in CPLOAD2, and Open
  // ends the dialog. The chosen names are read from the object afterwards.
  EXPECT_EQ(IDOK, browser.DoModal());
  EXPECT_EQ("CPLOAD2", shown);
  EXPECT_STREQ("CPLOAD2", browser.GetFileName());
  EXPECT_STREQ("VOL2", browser.GetVolumeName());
}

// The browser inside a volume, for scripts/ravixt-shots.sh.
TEST_F(BrowserTest, DISABLED_Picture) {
  char folder[MAX_PATH] = "";
  // The call returns 0 when the variable is not set, so a run outside the script stops here before
  // showing a window. The DISABLED_ prefix keeps the test out of ordinary runs.
  ASSERT_TRUE(GetEnvironmentVariableA("QV_SHOT_FOLDER", folder, sizeof folder)) << "run by scripts/ravixt-shots.sh";
  Show();
  Open("VOL1");
  Select(0);
  dialog.ShowWindow(SW_SHOW);
  EXPECT_TRUE(ShotWindow(folder, dialog.m_hWnd, "ravixt-browser"));
}

}  // namespace
