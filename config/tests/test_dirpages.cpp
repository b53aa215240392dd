// The directory pages: values with variables, the default directory that
// drives the others' defaults, the default for all users, and the
// channel-file directory moved with its files and then used by the naming
// module.
#include "cfgtest.h"

#include "cfgdirs.h"
#include "cfgres.h"
#include "nctest_files.h"
#include "pathutil.h"
#include "pxutil.h"

using namespace cfgtest;

namespace {

// Drives the directory pages from stored value to shown text to the result of OK. DirectoryPages
// works on the values under the AppPaths key, while ChannelDirectory runs the naming module on an
// old folder and offers a new one to move to. Values must be stored before Open, so that the pages
// load them, and a DialogAnswerer must be in place before the step that raises a message box.
// Pages are found by tree title, and DirPage leads from a page's window to its object where a test
// needs the default it works out.
std::string Env(const char* name) {
  char value[MAX_PATH] = "";
  GetEnvironmentVariableA(name, value, sizeof value);
  return value;
}

// A path as the edits show it: in its environment-variable form.
std::string Shown(const std::string& path) {
  char text[MAX_PATH];
  // The conversion works in place, so it gets a writable copy, cut to 259 characters and always
  // terminated.
  lstrcpynA(text, path.c_str(), sizeof text);
  UnexpandPathVariables(text);
  return text;
}

// Gives null when the window's object is of another class. Callers use the result at once, so pass
// only pages known to be directory pages.
TDirectoryBaseDlg* DirPage(HWND page) { return dynamic_cast<TDirectoryBaseDlg*>(TWin::GetWin(page)); }

// The default the Directories page falls back on with nothing configured. It depends on the user,
// so the tests ask for it instead of spelling it out.
std::string Documents() {
  char folder[MAX_PATH] = "";
  GetDocumentsProductDir(folder, sizeof folder);
  return folder;
}

class DirectoryPages : public ConfigTest {
 protected:
  // The folders go first, then the fixture's own clean-up destroys the window and the settings.
  void TearDown() override {
    for (const std::string& folder : folders) DeleteDirectoryTree(folder);
    ConfigTest::TearDown();
  }
  // A folder name below the user's profile that does not exist yet.
  std::string ProfileFolder(const char* stem) {
    // The process id keeps parallel runs apart: stem cfgcmd in process 1234 gives cfgcmd1234 below
    // the profile.
    std::string folder = Env("USERPROFILE") + "\\" + stem + std::to_string(GetCurrentProcessId());
    // Noted before the test uses it, so TearDown removes the folder even when an assertion ends
    // the test early.
    folders.push_back(folder);
    DeleteDirectoryTree(folder);
    return folder;
  }
  // Full paths handed out by ProfileFolder, deleted with their contents after the test.
  std::vector<std::string> folders;
};

TEST_F(DirectoryPages, AValueIsShownWithItsVariableAndWrittenExpanded) {
  std::string folder = ProfileFolder("cfgcmd");
  std::string tail = folder.substr(Env("USERPROFILE").size());
  const struct {
    std::string stored;
  } rows[] = {{"%USERPROFILE%" + tail}, {folder}};
  // The same folder stored with and without the variable; both rounds must show and write the
  // same.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.stored);
    // The first round ends with the folder created, and the question comes only for a missing one.
    DeleteDirectoryTree(folder);
    RegWriteValue(HKEY_CURRENT_USER, AppPathsKey().c_str(), "CmdFiles", row.stored.c_str(), REG_SZ);
    Open(0);
    HWND page = Page("Command files");
    ASSERT_TRUE(page);
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(page, IDC_DIR_USEOWN));
    EXPECT_EQ("%USERPROFILE%" + tail, ItemText(page, IDC_DIR_EDIT)) << "shown in its variable form";
    EXPECT_EQ("Command files directory", ItemText(page, IDC_DIR_GROUP));
    // Yes for the one expected question, No for further ones. It has to exist before PressOk,
    // which raises the box and returns only after it is answered.
    DialogAnswerer answers({{IDYES, "", {}, {}}}, IDNO, "", {main, 0});
    PressOk();
    EXPECT_FALSE(MainAlive());
    ASSERT_EQ(1u, answers.Used()) << "the missing directory is asked about";
    EXPECT_NE(std::string::npos, answers.Texts()[0].find(folder)) << answers.Texts()[0];
    EXPECT_TRUE(DirExists(folder.c_str())) << "Yes creates it";
    // For the current user the value comes back expanded even if it was stored with the variable;
    // for all users the variable is kept.
    EXPECT_EQ(folder, Read(HKEY_CURRENT_USER, AppPathsKey(), "CmdFiles")) << "written back expanded";
    EXPECT_EQ("<none>", Read(HKEY_LOCAL_MACHINE, AppPathsKey(), "CmdFiles"));
  }
}

TEST_F(DirectoryPages, ANewDefaultChangesTheOtherPagesBeforeApply) {
  Open();
  HWND directories = Page("Directories");
  ASSERT_TRUE(directories);
  EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(directories, IDC_DIR_USEDEFAULT));
  EXPECT_EQ(Documents(), DirPage(directories)->ShownDefault());
  Choose(directories, IDC_DIR_USEOWN, IDC_DIR_USEDEFAULT, IDC_DIR_USEOWN);
  SetText(directories, IDC_DIR_EDIT, "C:\\CfgD");
  // Setting the text moves no focus, so the notice the page would get from a user leaving the edit
  // is sent by hand.
  LeaveEdit(directories, IDC_DIR_EDIT);
  // Each default is the new directory plus the page's own subfolder. Command, transmit and X-modem
  // files share CmdFiles, and setting files take the directory itself.
  const struct {
    const char* title;
    const char* shown;
  } rows[] = {{"Setting files", "C:\\CfgD"},
              {"Command files", "C:\\CfgD\\CmdFiles"},
              {"Transmit files", "C:\\CfgD\\CmdFiles"},
              {"Log files", "C:\\CfgD\\LogFiles"},
              {"Scheduler files", "C:\\CfgD\\ScdFiles"},
              {"Macro files", "C:\\CfgD\\MacFiles"},
              {"Message files", "C:\\CfgD\\MsgFiles"},
              {"X-modem files", "C:\\CfgD\\CmdFiles"}};
  for (const auto& row : rows) {
    HWND page = Page(row.title);
    ASSERT_TRUE(page) << row.title;
    // Both the page object's value and the text on screen are compared, so neither can lag behind
    // the other.
    EXPECT_EQ(row.shown, DirPage(page)->ShownDefault()) << row.title;
    EXPECT_EQ(row.shown, ItemText(page, IDC_DIR_DEFAULT)) << row.title;
  }
  HWND channels = Page("Channel files");
  // The channel page shows the derived directory in its edit, in variable form, hence Shown.
  EXPECT_EQ(Shown("C:\\CfgD\\ChnFiles"), ItemText(channels, IDC_CHN_EDIT));
  // "Use default directory" makes the product folder the default again.
  Page("Directories");
  Choose(directories, IDC_DIR_USEOWN, IDC_DIR_USEDEFAULT, IDC_DIR_USEDEFAULT);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(directories, IDC_DIR_EDIT)));
  // Back to the product folder, with the subfolder added as before.
  EXPECT_EQ(Documents() + "\\LogFiles", DirPage(Page("Log files"))->ShownDefault());
  // Nothing was written before OK.
  EXPECT_EQ("<none>", Read(HKEY_CURRENT_USER, AppPathsKey(), "DefaultDir"));
}

TEST_F(DirectoryPages, EachPageNamesItsDirectory) {
  Open();
  const char* none = "";
  // Channel files has no row here, as that page is worked through controls of its own.
  const struct {
    const char* title;
    const char* group;
    const char* description;
  } rows[] = {
      {"Directories", "Change default directory", "This directory controls all default directories."},
      {"Setting files", "Setting files directory",
       "Your personal Tellarc settings are stored in the desktop file TELLARC.DSK. The file is stored in this "
       "directory."},
      {"Command files", "Command files directory", none},
      {"Transmit files", "Transmit files directory", none},
      {"Log files", "Log files directory", none},
      {"Scheduler files", "Scheduler files directory", none},
      {"Macro files", "Macro files directory", none},
      {"Message files", "Message files directory", none},
      {"X-modem files", "X-modem files directory", none},
  };
  for (const auto& row : rows) {
    HWND page = Page(row.title);
    ASSERT_TRUE(page) << row.title;
    EXPECT_EQ(row.group, ItemText(page, IDC_DIR_GROUP)) << row.title;
    EXPECT_EQ(row.description, ItemText(page, IDC_DIR_DESCRIPTION)) << row.title;
  }
}

TEST_F(DirectoryPages, APlainUserSeesTheMachineValueAsDefault) {
  // Only machine values are stored. For the administrator C:\Shared\Logs counts as his own choice,
  // so the default is worked out from DefaultDir as C:\Shared\LogFiles. For a plain user the
  // stored C:\Shared\Logs is itself the default, and nothing is chosen.
  RegWriteValue(HKEY_LOCAL_MACHINE, AppPathsKey().c_str(), "LogFiles", "C:\\Shared\\Logs", REG_SZ);
  RegWriteValue(HKEY_LOCAL_MACHINE, AppPathsKey().c_str(), "DefaultDir", "C:\\Shared", REG_SZ);
  const struct {
    int administrator;
    const char* logDefault;
    int logOwn;
    const char* defaultEdit;
  } rows[] = {
      // The machine's value is the administrator's own.
      {AsThePrefixRuns, "C:\\Shared\\LogFiles", BST_CHECKED, "C:\\Shared"},
      // A plain user: the machine's values are the defaults, and the
      // Directories page has no choice of its own.
      {0, "C:\\Shared\\Logs", BST_UNCHECKED, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.administrator);
    Open(row.administrator);
    // An expected empty edit is compared as it is, without a path conversion.
    EXPECT_EQ(*row.defaultEdit ? Shown(row.defaultEdit) : "", ItemText(Page("Directories"), IDC_DIR_EDIT));
    HWND logs = Page("Log files");
    EXPECT_EQ(row.logDefault, DirPage(logs)->ShownDefault());
    EXPECT_EQ((UINT)row.logOwn, IsDlgButtonChecked(logs, IDC_DIR_USEOWN));
    // Closed without OK, so the machine values stand unchanged for the next round.
    DestroyWindow(main);
    DrainMessages();
  }
}

TEST_F(DirectoryPages, UseDefaultRemovesTheValues) {
  const struct {
    bool allUsers;
    const char* userAfter;
    const char* machineAfter;
  } rows[] = {{false, "<none>", "C:\\Machine\\Macros"}, {true, "<none>", "<none>"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.allUsers);
    // Stored anew in each round, because the round before removed one or both values.
    RegWriteValue(HKEY_CURRENT_USER, AppPathsKey().c_str(), "Macro", "C:\\User\\Macros", REG_SZ);
    RegWriteValue(HKEY_LOCAL_MACHINE, AppPathsKey().c_str(), "Macro", "C:\\Machine\\Macros", REG_SZ);
    Open();
    if (row.allUsers) CheckDlgButton(main, IDC_CFG_ALLUSERS, BST_CHECKED);
    HWND page = Page("Macro files");
    Choose(page, IDC_DIR_USEOWN, IDC_DIR_USEDEFAULT, IDC_DIR_USEDEFAULT);
    PressOk();
    EXPECT_FALSE(MainAlive());
    EXPECT_EQ(row.userAfter, Read(HKEY_CURRENT_USER, AppPathsKey(), "Macro"));
    // Without the all-users box the machine's value must survive; with it, both go.
    EXPECT_EQ(row.machineAfter, Read(HKEY_LOCAL_MACHINE, AppPathsKey(), "Macro"));
  }
}

TEST_F(DirectoryPages, ForAllUsersADirectoryIsStoredWithItsVariable) {
  std::string folder = ProfileFolder("cfgmsg");
  // The folder exists beforehand, so OK raises no question that nobody here would answer.
  CreateDirectoryA(folder.c_str(), nullptr);
  // A user value is stored only so that its removal can be seen at the end.
  RegWriteValue(HKEY_CURRENT_USER, AppPathsKey().c_str(), "Message", "C:\\Mine", REG_SZ);
  Open();
  CheckDlgButton(main, IDC_CFG_ALLUSERS, BST_CHECKED);
  HWND page = Page("Message files");
  Choose(page, IDC_DIR_USEOWN, IDC_DIR_USEDEFAULT, IDC_DIR_USEOWN);
  SetText(page, IDC_DIR_EDIT, folder);
  PressOk();
  EXPECT_FALSE(MainAlive());
  // Typed in full but stored with the variable, so that the machine-wide value resolves to each
  // user's own profile.
  EXPECT_EQ("%USERPROFILE%" + folder.substr(Env("USERPROFILE").size()),
            Read(HKEY_LOCAL_MACHINE, AppPathsKey(), "Message"));
  EXPECT_EQ("<none>", Read(HKEY_CURRENT_USER, AppPathsKey(), "Message")) << "the user's own value goes";
}

TEST_F(DirectoryPages, AnEmptyEditIsRefused) {
  Open();
  HWND directories = Page("Directories");
  Choose(directories, IDC_DIR_USEOWN, IDC_DIR_USEDEFAULT, IDC_DIR_USEOWN);
  {
    // No answers are listed, so the box gets the fallback, OK. The block ends this answerer before
    // the next one is made.
    DialogAnswerer answers({}, IDOK, "", {main, 0});
    LeaveEdit(directories, IDC_DIR_EDIT);
    ASSERT_EQ(1u, answers.Used());
    EXPECT_EQ("ZT&C Error", answers.SeenBoxes()[0].caption);
    EXPECT_EQ("Please specify a directory!", answers.Texts()[0]);
  }
  EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(directories, IDC_DIR_USEDEFAULT)) << "the Directories page goes back";
  // On another page the choice stays, and OK refuses it.
  HWND logs = Page("Log files");
  // Nothing has been typed on this page, so its edit is empty when the focus leaves it.
  Choose(logs, IDC_DIR_USEOWN, IDC_DIR_USEDEFAULT, IDC_DIR_USEOWN);
  {
    DialogAnswerer answers({}, IDOK, "", {main, 0});
    LeaveEdit(logs, IDC_DIR_EDIT);
    EXPECT_EQ(1u, answers.Used());
  }
  EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(logs, IDC_DIR_USEOWN));
  // No answerer is in place now: the refusal on OK must arrive as a line in the message window,
  // not as a message box.
  PressOk();
  EXPECT_TRUE(MainAlive());
  EXPECT_EQ(std::vector<std::string>{"Log files:  Please specify a directory!"}, Messages());
  ASSERT_TRUE(dlg->MessageWindow());
  EXPECT_TRUE(IsWindowVisible(dlg->MessageWindow()->Handle())) << "a refused OK shows why";
  EXPECT_TRUE(IsWindowVisible(main));
}

class ChannelDirectory : public ConfigTest {
 protected:
  // The module is started before its directory is set. The old folder then is the current one, on
  // which the page opens.
  void SetUp() override {
    ConfigTest::SetUp();
    ASSERT_TRUE(nc::NCStartup(512, 0));
    oldDir = NewTestFolder("cfgold");
    newDir = NewTestFolder("cfgnew");
    char path[MAX_PATH];
    lstrcpynA(path, oldDir.c_str(), sizeof path);
    ASSERT_TRUE(NCSetChannelDirectory(path, 0));
  }
  // The window goes first, then the folders, and the module is shut down last.
  void TearDown() override {
    ConfigTest::TearDown();
    DeleteDirectoryTree(oldDir);
    DeleteDirectoryTree(newDir);
    nc::NCShutDown();
  }
  std::string Old(const char* name) const { return oldDir + "\\" + name; }
  std::string New(const char* name) const { return newDir + "\\" + name; }
  // Two test folders: oldDir is the module's directory at the start, newDir the one the tests move
  // to.
  std::string oldDir, newDir;
};

TEST_F(ChannelDirectory, MovesTheChosenFilesKeepsOnesOfTheSameNameAndTheModuleUsesIt) {
  // One file for each case: alpha moves, beta meets a file of its own name, the template is chosen
  // by its box, danger.txt and notes.dat are not chosen, and the two cnf files are caches to be
  // dropped.
  ASSERT_TRUE(WriteChannelFile(Old("alpha.chn"), "Alpha"));
  ASSERT_TRUE(WriteChannelFile(Old("beta.chn"), "Old beta"));
  ASSERT_TRUE(WriteChannelFile(New("beta.chn"), "New beta"));
  ASSERT_TRUE(WriteBytes(Old("site.tpl"), "template"));
  ASSERT_TRUE(WriteBytes(Old("danger.txt"), "list"));
  ASSERT_TRUE(WriteBytes(Old("notes.dat"), "notes"));
  ASSERT_TRUE(WriteBytes(Old("listd1.cnf"), "cache"));
  ASSERT_TRUE(WriteBytes(Old("treed1.cnf"), "cache"));
  // Read before the move, so that overwriting the new folder's file would show.
  std::string newBeta = ReadBytes(New("beta.chn"));
  Open();
  HWND page = Page("Channel files");
  ASSERT_TRUE(page);
  EXPECT_EQ(Shown(oldDir), ItemText(page, IDC_CHN_EDIT));
  // While the edit names the current directory there is nothing to move, so the four boxes are
  // disabled.
  for (int box : {IDC_CHN_MOVECHN, IDC_CHN_MOVETXT, IDC_CHN_MOVETPL, IDC_CHN_MOVEALL})
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, box))) << box;
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, IDC_CHN_WARNING)));
  // Setting an edit's text sends the page a change notice, so the boxes are enabled without a
  // further message.
  SetText(page, IDC_CHN_EDIT, newDir);
  for (int box : {IDC_CHN_MOVECHN, IDC_CHN_MOVETXT, IDC_CHN_MOVETPL, IDC_CHN_MOVEALL})
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, box))) << box;
  CheckDlgButton(page, IDC_CHN_MOVECHN, BST_CHECKED);
  CheckDlgButton(page, IDC_CHN_MOVETPL, BST_CHECKED);
  PressOk();
  ASSERT_TRUE(MainAlive()) << "a file that did not move is an error";
  // One line for each file that could not be moved, then a closing line for the whole move.
  EXPECT_EQ((std::vector<std::string>{
                "Channel files:  Cannot move file '" + Old("beta.chn") + "' to '" + New("beta.chn") + "'",
                "Channel files:  Not all files are moved"}),
            Messages());
  EXPECT_TRUE(FileExists(New("alpha.chn")));
  EXPECT_FALSE(FileExists(Old("alpha.chn")));
  EXPECT_EQ(newBeta, ReadBytes(New("beta.chn"))) << "the new directory's file is kept";
  EXPECT_TRUE(FileExists(Old("beta.chn"))) << "the one not moved stays";
  EXPECT_TRUE(FileExists(New("site.tpl")));
  EXPECT_TRUE(FileExists(Old("danger.txt"))) << "not chosen";
  EXPECT_TRUE(FileExists(Old("notes.dat"))) << "not chosen";
  // The caches leave the old folder although no box chose them.
  EXPECT_FALSE(FileExists(Old("listd1.cnf")));
  EXPECT_FALSE(FileExists(Old("treed1.cnf")));
  // The module's directory is the new one, and it opens the moved channel.
  char current[MAX_PATH] = "";
  // Passed by address, holding the size of the buffer.
  unsigned size = sizeof current;
  ASSERT_TRUE(NCGetChannelDirectory(current, &size));
  // Compared by expanded path with 0 for equal, so a directory kept in its variable form still
  // matches.
  EXPECT_EQ(0, CompareExpandedPaths(current, newDir.c_str())) << current;
  NCHANNEL channel = OpenChannel(New("alpha.chn"));
  ASSERT_TRUE(channel);
  char name[256] = "";
  nc::NCGetProp(channel, &GUID_NC_NAME, 0, name, sizeof name);
  EXPECT_STREQ("Alpha", name);
  // Releases the channel while the module still runs, as TearDown shuts it down.
  nc::NCDeselectChannel(channel);
}

TEST_F(ChannelDirectory, TheSameDirectoryMovesNothing) {
  ASSERT_TRUE(WriteChannelFile(Old("alpha.chn"), "Alpha"));
  Open();
  HWND page = Page("Channel files");
  SetText(page, IDC_CHN_EDIT, newDir);
  // Checked while the boxes are enabled; after the return to the old directory these choices must
  // count for nothing.
  CheckDlgButton(page, IDC_CHN_MOVECHN, BST_CHECKED);
  CheckDlgButton(page, IDC_CHN_MOVEALL, BST_CHECKED);
  // Back to the current directory, written another way.
  std::string upper = oldDir;
  // The cast matters for letters beyond ASCII, since toupper is undefined for negative values
  // other than EOF. Paths ignore case, so the result names the same folder.
  for (char& c : upper) c = (char)toupper((unsigned char)c);
  SetText(page, IDC_CHN_EDIT, upper);
  for (int box : {IDC_CHN_MOVECHN, IDC_CHN_MOVETXT, IDC_CHN_MOVETPL, IDC_CHN_MOVEALL})
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, box))) << box;
  PressOk();
  EXPECT_FALSE(MainAlive());
  EXPECT_TRUE(FileExists(Old("alpha.chn")));
}

TEST_F(ChannelDirectory, EmptyOrNotCreatedIsRefused) {
  Open();
  HWND page = Page("Channel files");
  SetText(page, IDC_CHN_EDIT, "");
  PressOk();
  EXPECT_TRUE(MainAlive());
  EXPECT_EQ(std::vector<std::string>{"Channel files:  You must specify a channel directory."}, Messages());
  // A directory that is not there, and No to making it.
  std::string missing = newDir + "\\below";
  // Below newDir, so TearDown removes it along with that folder if it gets created.
  SetText(page, IDC_CHN_EDIT, missing);
  {
    // With No, the folder is not made and OK is refused, which keeps the window for the next try.
    DialogAnswerer answers({{IDNO, "", {}, {}}}, IDNO, "", {main, 0});
    PressOk();
    ASSERT_EQ(1u, answers.Used());
    EXPECT_EQ("The channel file directory does not exist. Do you want to create it?", answers.Texts()[0]);
  }
  EXPECT_TRUE(MainAlive());
  EXPECT_FALSE(DirExists(missing.c_str()));
  // Yes makes it and stores it.
  {
    // The edit still holds the missing folder, so only the answer differs from the refused try.
    DialogAnswerer answers({{IDYES, "", {}, {}}}, IDNO, "", {main, 0});
    PressOk();
  }
  EXPECT_FALSE(MainAlive());
  EXPECT_TRUE(DirExists(missing.c_str()));
  char current[MAX_PATH] = "";
  unsigned size = sizeof current;
  ASSERT_TRUE(NCGetChannelDirectory(current, &size));
  EXPECT_EQ(0, CompareExpandedPaths(current, missing.c_str())) << current;
}

}  // namespace
