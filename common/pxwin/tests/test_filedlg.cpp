// Open and save dialogs driven as a user would: the file-name box, the
// filter list, OK and Cancel, several files, and the filter that matches an
// extension.
#include "pxtest_dlg.h"
#include "pxtest_answer.h"
#include "pxtest_dir.h"

#include <stdio.h>
#include <string>

#include "pxfiledlg.h"
#include "pxhelp.h"
#include "pxutil.h"

namespace {

// The tests run the system's open and save dialogs by script and compare the results, the path
// buffer and what the dialog showed. Steps are queued with Then before the dialog starts, run
// while Create or Run is showing it, and work the controls through TScriptedFileDlg. They store
// what they see in local variables, which are checked after the dialog has closed. The last step
// has to end the dialog, since the call returns only then. FileDlgTest supplies a folder holding
// a.txt and b.log.
const char kFilters[] = "Text (*.txt)\0*.txt\0Log (*.log)\0*.log\0All files (*.*)\0*.*\0";
const int kFilterCombo = 1136;  // cmb1

// Makes an empty file, or empties one that exists, and returns false if it cannot be opened for
// writing.
bool Touch(const std::string& path) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file)
    return false;
  fclose(file);
  return true;
}

template <class D>
struct TScriptedFileDlg : TScripted<D> {
  using TScripted<D>::TScripted;
  // The system's dialog round the hook.
  HWND Common() const { return ::GetParent(this->Handle()); }
  std::string Name() const { return WindowText(NameBox(Common())); }
  void SetName(const std::string& name) { SetWindowTextA(NameBox(Common()), name.c_str()); }
  // Posted rather than sent, so the running step finishes before the dialog acts on the button and
  // perhaps closes.
  void Press(int id) { PostMessageA(Common(), WM_COMMAND, id, 0); }
  // Takes a position counted from 0. CB_SETCURSEL moves the selection without telling the parent,
  // so the notifications a user's choice would cause are sent by hand.
  void ChooseFilter(int index) {
    HWND combo = GetDlgItem(Common(), kFilterCombo);
    SendMessageA(combo, CB_SETCURSEL, index, 0);
    // Dialogs differ in which of the two they act on; acting twice changes
    // nothing more.
    SendMessageA(Common(), WM_COMMAND, MAKEWPARAM(kFilterCombo, CBN_SELCHANGE), (LPARAM)combo);
    SendMessageA(Common(), WM_COMMAND, MAKEWPARAM(kFilterCombo, CBN_SELENDOK), (LPARAM)combo);
  }
  int FilterShown() const {
    return (int)SendDlgItemMessageA(Common(), kFilterCombo, CB_GETCURSEL, 0, 0);
  }
  // The buffer starts empty, so a dialog that does not answer gives an empty string.
  std::string Folder() const {
    char folder[MAX_PATH] = "";
    SendMessageA(Common(), CDM_GETFOLDERPATH, sizeof folder, (LPARAM)folder);
    return folder;
  }
};
typedef TScriptedFileDlg<TFileOpenDlg> TOpen;
typedef TScriptedFileDlg<TFileSaveDlg> TSave;

class FileDlgTest : public AppTest {
protected:
  void SetUp() override {
    // The base class goes first here and last in TearDown. If an ASSERT fails in SetUp, the test
    // body is not run.
    AppTest::SetUp();
    dir = NewTestFolder("pxfiledlg");
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(Touch(dir + "\\a.txt"));
    ASSERT_TRUE(Touch(dir + "\\b.log"));
  }
  void TearDown() override {
    TFullDisk::RemoveTree(dir);
    AppTest::TearDown();
  }
  std::string In(const char* name) const { return dir + "\\" + name; }
  std::string dir;
  LoopGuard guard{120000};
};

}  // namespace

TEST(FilterIndex, MatchesTheExtensionCaseSensitively) {
  const char noAll[] = "Text (*.txt)\0*.txt\0Log (*.log)\0*.log\0";
  const char twoAll[] = "All (*.*)\0*.*\0Text (*.txt)\0*.txt\0Any (*.*)\0*.*\0";
  struct Case {
    const char* filter;
    const char* path;
    int index;
  } cases[] = {
      {kFilters, "a.txt", 1},          {kFilters, "a.log", 2},
      {kFilters, "a.dat", 3},          {kFilters, "a.TXT", 3},
      {kFilters, "C:\\x.y\\noext", 3}, {noAll, "a.dat", 1},
      {noAll, "a.log", 2},             {twoAll, "a.dat", 3},
      {nullptr, "a.txt", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.index, GetFilterExtensionIndex(c.filter, c.path)) << c.path;
}

TEST_F(FileDlgTest, OpenTakesTheNameTypedAndOk) {
  char path[MAX_PATH];
  // The buffer serves both ways: it names the starting folder, and after OK it holds the chosen
  // file.
  lstrcpyA(path, (dir + "\\").c_str());
  TOpen dlg(nullptr, path, "Open a file");
  std::string folderShown, nameShown;
  dlg.Then([&] {
       folderShown = dlg.Folder();
       nameShown = dlg.Name();
       dlg.SetName("a.txt");
       dlg.Press(IDOK);
     });
  EXPECT_EQ(1, dlg.Create());
  EXPECT_EQ(IDOK, dlg.ReturnCode());
  EXPECT_TRUE(FileEqual(dir.c_str(), folderShown.c_str())) << folderShown;
  EXPECT_EQ("", nameShown) << "a path ending in a backslash names no file";
  EXPECT_TRUE(FileEqual(In("a.txt").c_str(), path)) << path;
  EXPECT_EQ(nullptr, dlg.Handle());
}

TEST_F(FileDlgTest, PathNamingAFileOpensInItsFolderWithItsName) {
  char path[MAX_PATH];
  lstrcpyA(path, In("b.log").c_str());
  TOpen dlg(nullptr, path, nullptr);
  dlg.SetFilter(kFilters);
  std::string folderShown, nameShown;
  dlg.Then([&] {
       folderShown = dlg.Folder();
       nameShown = dlg.Name();
       dlg.Press(IDCANCEL);
     });
  // Create returns 1 only for OK in these tests; ReturnCode tells how the dialog ended otherwise.
  EXPECT_EQ(0, dlg.Create());
  EXPECT_EQ(IDCANCEL, dlg.ReturnCode());
  EXPECT_TRUE(FileEqual(dir.c_str(), folderShown.c_str())) << folderShown;
  EXPECT_EQ("b.log", nameShown);
  EXPECT_EQ(In("b.log"), std::string(path)) << "a cancelled dialog leaves the buffer";
}

TEST_F(FileDlgTest, OneFileOfAMultipleSelectionIsReadAsAFullPath) {
  char path[MAX_PATH];
  lstrcpyA(path, (dir + "\\").c_str());
  TOpen dlg(nullptr, path, nullptr, 4096);
  // Must be set before Create, which hands the flags to the system. With several files allowed,
  // the results are fetched through GetNextFile and the path buffer is left empty.
  dlg.ofn.Flags |= OFN_ALLOWMULTISELECT;
  dlg.Then([&] {
       dlg.SetName("b.log");
       dlg.Press(IDOK);
     });
  ASSERT_EQ(1, dlg.Create());
  EXPECT_STREQ("", path) << "the files are read one by one";
  char file[MAX_PATH];
  ASSERT_TRUE(dlg.GetNextFile(file, sizeof file));
  EXPECT_TRUE(FileEqual(In("b.log").c_str(), file)) << file;
  // One file was chosen, so the second call has nothing more to give.
  EXPECT_FALSE(dlg.GetNextFile(file, sizeof file));
}

TEST_F(FileDlgTest, SaveTakesANewName) {
  char path[MAX_PATH];
  lstrcpyA(path, In("a.txt").c_str());
  TSave dlg(nullptr, path, "Save as");
  dlg.SetFilter(kFilters);
  dlg.Then([&] {
       // No file of this name exists in the folder, so the dialog has no reason to ask about
       // replacing one.
       dlg.SetName("new.txt");
       dlg.Press(IDOK);
     });
  EXPECT_EQ(1, dlg.Create());
  EXPECT_TRUE(FileEqual(In("new.txt").c_str(), path)) << path;
}

TEST_F(FileDlgTest, SaveStartsWithTheFilterOfTheNamesExtension) {
  struct Case {
    const char* name;
    int shown;  // 0-based in the list
  } cases[] = {{"x.log", 1}, {"x.txt", 0}, {"x.dat", 2}};
  // The list counts from 0 while GetFilterExtensionIndex counts from 1: x.log is filter 2 and
  // shows as 1, and x.dat falls to the any-file filter, shown as 2.
  for (const Case& c : cases) {
    char path[MAX_PATH];
    lstrcpyA(path, In(c.name).c_str());
    TSave dlg(nullptr, path, nullptr);
    dlg.SetFilter(kFilters);
    int shown = -1;
    dlg.Then([&] {
         shown = dlg.FilterShown();
         dlg.Press(IDCANCEL);
       });
    EXPECT_EQ(0, dlg.Create()) << c.name;
    EXPECT_EQ(c.shown, shown) << c.name;
  }
}

// A new filter changes the name's extension; the any-file filter shows all
// files.
TEST_F(FileDlgTest, FilterChangeFollowsWithTheExtension) {
  struct Case {
    const char* initial;
    bool save;
    const char* afterLog;
    const char* afterAll;
  } cases[] = {
      {"report.txt", true, "report.log", "*.*"},
      {"report.txt", false, "report.log", "*.*"},
      {"*.txt", false, "*.log", "*.*"},
  };
  for (const Case& c : cases) {
    char path[MAX_PATH];
    lstrcpyA(path, In(c.initial).c_str());
    std::string afterLog, afterAll;
    // A generic lambda, because the open and save dialogs are different types that go through the
    // same steps.
    auto script = [&](auto& dlg) {
      dlg.SetFilter(kFilters);
      dlg.Then([&] {
           // The name is put in again, so each case begins with exactly its initial text in the
           // box, a pattern such as *.txt included.
           dlg.SetName(c.initial);
           dlg.ChooseFilter(1);
         })
          .Settle()
          .Then([&] {
            // The name is read in a later step, after Settle, so the dialog can deal with the
            // filter change first. From report.txt, filter 1 leads to report.log and filter 2 then
            // to *.*.
            afterLog = dlg.Name();
            dlg.ChooseFilter(2);
          })
          .Settle()
          .Then([&] {
            afterAll = dlg.Name();
            dlg.Press(IDCANCEL);
          });
      EXPECT_EQ(0, dlg.Create()) << c.initial;
    };
    if (c.save) {
      TSave dlg(nullptr, path, nullptr);
      script(dlg);
    } else {
      TOpen dlg(nullptr, path, nullptr);
      script(dlg);
    }
    EXPECT_EQ(c.afterLog, afterLog) << c.initial << (c.save ? " save" : " open");
    EXPECT_EQ(c.afterAll, afterAll) << c.initial << (c.save ? " save" : " open");
  }
}

TEST_F(FileDlgTest, EndDlgEndsTheRunningDialogWithItsResult) {
  char path[MAX_PATH];
  lstrcpyA(path, In("a.txt").c_str());
  TOpen dlg(nullptr, path, nullptr);
  // Ending with a value other than IDOK counts as not accepted: Create returns 0, ReturnCode keeps
  // the 7, and the path buffer is unchanged.
  dlg.Then([&] { dlg.EndDlg(7); });
  EXPECT_EQ(0, dlg.Create());
  EXPECT_EQ(7, dlg.ReturnCode());
  EXPECT_EQ(In("a.txt"), std::string(path));
}

TEST_F(FileDlgTest, HelpButtonAsksForTheDialogsTopic) {
  char file[] = "mml.hlp";
  app->SetHelpFile(file);
  char path[MAX_PATH];
  lstrcpyA(path, In("a.txt").c_str());
  TOpen dlg(nullptr, path, nullptr);
  TPxHelpRequest asked = {};
  dlg.Then([&] {
       SendMessageA(dlg.Handle(), WM_COMMAND, 1038, 0);
       // Fetched while the dialog is still running, straight after the command was sent, and
       // checked once Run has returned.
       PxLastHelp(&asked);
       dlg.Press(IDCANCEL);
     });
  // The topic number given to Run has to come back as the data of the help request.
  dlg.Run(1038, 2);
  EXPECT_STREQ("mml.hlp", asked.file);
  EXPECT_EQ((UINT)HELP_CONTEXT, asked.command);
  EXPECT_EQ(1038u, asked.data);
  app->SetHelpFile(0);
  // Looks again after each window destroyed, until none of the class is left, so that no notice
  // stays open for later tests.
  while (HWND notice = FindWindowA(PX_HELPNOTICE_CLASS, 0))
    DestroyWindow(notice);
}
