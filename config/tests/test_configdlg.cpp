// The main window: the page table with and without an installation, the
// all-users box of a plain user, what OK does with the pages' messages, and
// a second start of the program.
#include "cfgtest.h"

#include "cfgres.h"
#include "pxhelp.h"

using namespace cfgtest;

namespace {


// Checks the main window from the outside: tests set up the registry, make the window with Open,
// work it by messages and read back its rows, its texts or the registry. Install has to come
// before Open where a test expects the two extra pages. After PressOk or a command, MainAlive
// tells whether the window survived, and a hidden window still counts as alive. The last test
// works on the built program instead, started twice as separate processes.
const std::vector<TRow> kCommonRows = {
    {0, "Network"},         {0, "Directories"},    {1, "Channel files"},   {1, "Setting files"},
    {1, "Command files"},   {1, "Transmit files"}, {1, "Log files"},       {1, "Scheduler files"},
    {1, "Macro files"},     {1, "Message files"},  {1, "X-modem files"},   {0, "Tellarc"}};

class MainWindow : public ConfigTest {};

TEST_F(MainWindow, WithoutAnInstallationTellarcHasNoChildren) {
  Open();
  ASSERT_TRUE(MainAlive());
  // Rows walks the tree depth first, so the comparison covers order and depth as well as titles.
  EXPECT_EQ(kCommonRows, Rows());
  EXPECT_EQ(CFG_TITLE, Text(main));
}

TEST_F(MainWindow, AnInstallationAddsPluginsAndTheChannelLimit) {
  // Nothing here creates this program file, so the two extra pages rest on the registry values
  // alone.
  Install("C:\\nowhere\\tellarc.exe", "Tellarc 7.2");
  Open();
  // Tellarc is the last top-level row, so its children at depth 1 come at the very end of the
  // depth-first walk and can simply be appended.
  std::vector<TRow> rows = kCommonRows;
  rows.push_back({1, "Plug-ins"});
  rows.push_back({1, "Max. channels"});
  EXPECT_EQ(rows, Rows());
}

TEST_F(MainWindow, EachPageCarriesItsDescription) {
  Install("C:\\nowhere\\tellarc.exe", "Tellarc 7.2");
  Open();
  const struct {
    const char* title;
    const char* description;
  } rows[] = {{"Network", "Define channel pools"},
              {"Directories", "Define default directory"},
              {"Channel files", "Define channel file directory"},
              {"Setting files", "Define desktop directory"},
              {"Command files", "Define command file directory"},
              {"Transmit files", "Define transmit file directory"},
              {"Log files", "Define log file directory"},
              {"Scheduler files", "Define scheduler file directory"},
              {"Macro files", "Define macro file directory"},
              {"Message files", "Define message file directory"},
              {"X-modem files", "Define X-modem file directory"},
              {"Tellarc", "Verify installation of Tellarc"},
              {"Plug-ins", "Configure plug-ins for Tellarc"},
              {"Max. channels", "Define maximum number of channels"}};
  for (const auto& row : rows) {
    // Page also selects the item, which is what makes the visibility check below meaningful.
    HWND page = Page(row.title);
    ASSERT_TRUE(page) << row.title;
    // The description is the caption of the page window itself, not the text of a control on it.
    EXPECT_EQ(row.description, Text(page)) << row.title;
    EXPECT_TRUE(IsWindowVisible(page)) << row.title << ": selecting the item shows its page";
  }
}

TEST_F(MainWindow, AllUsersIsForAdministratorsOnly) {
  // The first row opens with the program's own answer; were that 0, its expected TRUE would fail
  // because of the environment.
  ASSERT_EQ(1, IsUserAdministrator()) << "the prefix runs as an administrator";
  const struct {
    int administrator;
    BOOL enabled;
  } rows[] = {{AsThePrefixRuns, TRUE}, {0, FALSE}};
  for (const auto& row : rows) {
    Open(row.administrator);
    EXPECT_EQ(row.enabled, IsWindowEnabled(GetDlgItem(main, IDC_CFG_ALLUSERS))) << "administrator " << row.administrator;
    // Even checked, the box gives a plain user no machine-wide scope.
    CheckDlgButton(main, IDC_CFG_ALLUSERS, BST_CHECKED);
    // AllUsers has to weigh the user as well as the box: with administrator 0 and the box checked
    // the result is still 0.
    EXPECT_EQ(row.enabled ? 1 : 0, dlg->AllUsers());
    // Open overwrites dlg and main, and TearDown destroys just the window main holds last, so each
    // round destroys its own.
    DestroyWindow(main);
    DrainMessages();
  }
}

TEST_F(MainWindow, APlainUserWritesUnderTheCurrentUserOnly) {
  Install("C:\\nowhere\\tellarc.exe", "Tellarc 7.2");
  Open(0);
  // Checked by other means than the disabled box, it still counts for nothing.
  CheckDlgButton(main, IDC_CFG_ALLUSERS, BST_CHECKED);
  HWND limit = Page("Max. channels");
  CheckDlgButton(limit, IDC_MAX_USEOTHER, BST_CHECKED);
  // CheckDlgButton changes the button without notifying the page, so the notice of a click is sent
  // by hand.
  SendMessageA(limit, WM_COMMAND, MAKEWPARAM(IDC_MAX_USEOTHER, BN_CLICKED), 0);
  SetDlgItemTextA(limit, IDC_MAX_VALUE, "33");
  HWND logs = Page("Log files");
  CheckRadioButton(logs, IDC_DIR_USEOWN, IDC_DIR_USEDEFAULT, IDC_DIR_USEOWN);
  SendMessageA(logs, WM_COMMAND, MAKEWPARAM(IDC_DIR_USEOWN, BN_CLICKED), 0);
  char temp[MAX_PATH];
  // The temporary folder exists already, so OK has no missing directory to ask about.
  GetTempPathA(sizeof temp, temp);
  SetDlgItemTextA(logs, IDC_DIR_EDIT, temp);
  PressOk();
  EXPECT_FALSE(MainAlive());
  std::string limitKey = std::string(QV_PRODUCT_KEY) + "\\MaxChannels";
  // The limit is the default value of its own subkey, hence the null value name; the directories
  // are named values under AppPaths.
  EXPECT_EQ("33", Read(HKEY_CURRENT_USER, limitKey, nullptr));
  EXPECT_EQ("<none>", Read(HKEY_LOCAL_MACHINE, limitKey, nullptr));
  EXPECT_NE("<none>", Read(HKEY_CURRENT_USER, AppPathsKey(), "LogFiles"));
  EXPECT_EQ("<none>", Read(HKEY_LOCAL_MACHINE, AppPathsKey(), "LogFiles"));
}

TEST_F(MainWindow, OkWithoutMessagesCloses) {
  Open();
  PressOk();
  EXPECT_FALSE(MainAlive());
}

TEST_F(MainWindow, WarningsHideTheMainWindowAndClosingThemEnds) {
  Open();
  // The last argument is the error flag: 0 reports a warning, 1 an error.
  dlg->Report("Network", "Something to know", 0);
  PressOk();
  ASSERT_TRUE(MainAlive()) << "a message keeps the program until it is read";
  EXPECT_FALSE(IsWindowVisible(main));
  TErrorWin* win = dlg->MessageWindow();
  ASSERT_TRUE(win);
  EXPECT_TRUE(IsWindowVisible(win->Handle()));
  EXPECT_EQ(std::string(CFG_TITLE) + " - Warnings", Text(win->Handle()));
  EXPECT_EQ(std::vector<std::string>{"Network:  Something to know"}, win->Lines());
  // Enter in the list closes it.
  SendMessageA(GetDlgItem(win->Handle(), TErrorWin::ListId), WM_KEYDOWN, VK_RETURN, 0);
  PumpPending();
  EXPECT_FALSE(MainAlive()) << "closing the warnings ends the program";
}

TEST_F(MainWindow, AnErrorKeepsTheMainWindowAndClosingReturnsToIt) {
  Open();
  // A warning followed by an error: both lines stay in the list, which makes the count 2, and the
  // title speaks of errors.
  dlg->Report("Log files", "A warning first", 0);
  dlg->Report("Network", "Something went wrong", 1);
  PressOk();
  ASSERT_TRUE(MainAlive());
  EXPECT_TRUE(IsWindowVisible(main));
  TErrorWin* win = dlg->MessageWindow();
  ASSERT_TRUE(win);
  EXPECT_EQ(std::string(CFG_TITLE) + " - Errors", Text(win->Handle()));
  EXPECT_EQ(2u, (size_t)SendMessageA(GetDlgItem(win->Handle(), TErrorWin::ListId), LB_GETCOUNT, 0, 0));
  SendMessageA(GetDlgItem(win->Handle(), TErrorWin::ListId), WM_KEYDOWN, VK_ESCAPE, 0);
  PumpPending();
  EXPECT_TRUE(MainAlive()) << "closing the errors returns to the main window";
  // The message window is gone together with its lines and error flag, so the next OK can close
  // the program.
  EXPECT_EQ(nullptr, dlg->MessageWindow());
  // The next OK starts without the messages that were read.
  PressOk();
  EXPECT_FALSE(MainAlive());
}

TEST_F(MainWindow, TheMessageWindowLiesBelowAndRightOfTheMainWindow) {
  Open();
  // Placed before the first Report, which makes the message window. The figures below follow from
  // this rectangle: left 40 + 60 = 100, top 30 + 120 = 150, the same width of 600, and half the
  // height, 400 / 2 = 200.
  SetWindowPos(main, nullptr, 40, 30, 600, 400, SWP_NOZORDER);
  dlg->Report("Network", "First", 0);
  TErrorWin* win = dlg->MessageWindow();
  ASSERT_TRUE(win);
  EXPECT_FALSE(IsWindowVisible(win->Handle())) << "made hidden on the first message";
  char cls[64] = "";
  GetClassNameA(win->Handle(), cls, sizeof cls);
  EXPECT_STREQ("ErrorWindow", cls);
  RECT box;
  GetWindowRect(win->Handle(), &box);
  EXPECT_EQ(100, box.left);
  EXPECT_EQ(150, box.top);
  EXPECT_EQ(600, box.right - box.left);
  EXPECT_EQ(200, box.bottom - box.top);
}

TEST_F(MainWindow, AnErrorOfAnEarlierOkDoesNotHoldTheNextOne) {
  Open();
  dlg->Report("Network", "Something went wrong", 1);
  // This OK is held by the reported error. The second one comes while that message window is still
  // open, so the old error must be dropped for the program to close.
  PressOk();
  ASSERT_TRUE(MainAlive());
  // The user mends what was wrong and presses OK with the errors still up.
  PressOk();
  EXPECT_FALSE(MainAlive());
}

TEST_F(MainWindow, CancelCloses) {
  Open();
  SendMessageA(main, WM_COMMAND, IDCANCEL, 0);
  PumpPending();
  EXPECT_FALSE(MainAlive());
}

TEST_F(MainWindow, HelpOfThePageGoesToItsContext) {
  Install("C:\\nowhere\\tellarc.exe", "Tellarc 7.2");
  char helpFile[] = "suitecfg.hlp";
  app->SetHelpFile(helpFile);
  Open();
  const struct {
    const char* title;
    ULONG_PTR context;
  } rows[] = {{"Network", 288},      {"Directories", 545},     {"Channel files", 272}, {"Setting files", 545},
              {"Command files", 545}, {"Transmit files", 544}, {"Log files", 546},     {"Scheduler files", 550},
              {"Macro files", 550},   {"Message files", 550},  {"X-modem files", 550}, {"Tellarc", 512},
              {"Plug-ins", 528},      {"Max. channels", 560}};
  for (const auto& row : rows) {
    ASSERT_TRUE(Page(row.title)) << row.title;
    // Zeroed, so that the count starts from 0 if no help request has been recorded yet.
    TPxHelpRequest before = {};
    PxLastHelp(&before);
    // Sent to the main window, not to the page, so the context has to come from the page that is
    // selected.
    SendMessageA(main, WM_COMMAND, 9, 0);
    TPxHelpRequest after = {};
    ASSERT_TRUE(PxLastHelp(&after)) << row.title;
    // Several pages share a context, such as 550 for scheduler and macro files; only the raised
    // count proves that this page made a new request.
    EXPECT_EQ(before.count + 1, after.count) << row.title;
    EXPECT_EQ((UINT)HELP_CONTEXT, after.command) << row.title;
    EXPECT_EQ(row.context, after.data) << row.title;
  }
  // The notices of the missing help file.
  DrainMessages();
}

// A second start brings the running program forward and ends.
TEST(Program, ASecondStartEnds) {
  // The same lock as the fixture's, since this test does not derive from ConfigTest but its
  // processes use the same settings.
  TTestLock lock("tellarc-app-registry");
  ASSERT_TRUE(lock.Held());
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  // Keeps the folder up to and including the last backslash: C:\b\test.exe gives
  // C:\b\suitecfg.exe.
  std::string program = std::string(self).substr(0, std::string(self).rfind('\\') + 1) + "suitecfg.exe";
  auto start = [&]() {
    STARTUPINFOA startup = {sizeof startup};
    PROCESS_INFORMATION process = {};
    std::string line = "\"" + program + "\"";
    EXPECT_TRUE(CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process))
        << program;
    // The thread handle is not needed; the process handle passes to the caller, who closes it.
    CloseHandle(process.hThread);
    return process.hProcess;
  };
  HANDLE first = start();
  ASSERT_TRUE(first);
  HWND window = nullptr;
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
  // ms.
  DWORD began = GetTickCount();
  while (!(window = FindWindowA(nullptr, CFG_TITLE)) && GetTickCount() - began < 60000) Sleep(50);
  ASSERT_TRUE(window) << "the first start shows its main window";
  // Started only once the first window is found; otherwise the two starts could race for being the
  // first.
  HANDLE second = start();
  ASSERT_TRUE(second);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(second, 60000)) << "the second start ends by itself";
  CloseHandle(second);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(first, &code));
  // STILL_ACTIVE is what a process that has not ended reports as its exit code.
  EXPECT_EQ((DWORD)STILL_ACTIVE, code) << "the first one runs on";
  // Cancel ends the program.
  PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(first, 60000));
  CloseHandle(first);
}

}  // namespace
