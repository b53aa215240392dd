// The help path of every module: installed files go to the help engine,
// missing ones give a notice that waits for nobody, and every request is
// kept for PxLastHelp.
#include "pxtest_dlg.h"
#include "pxtest_hook.h"
#include "pxtest_answer.h"
#include "pxtest_dir.h"

#include <stdio.h>
#include <string>
#include <vector>

#include "pxdirdlg.h"
#include "pxhelp.h"
#include "pxutil.h"

namespace {

// What the library asked of the help engine.
struct EngineCall {
  // The file name is copied into a string, so a record stays valid after the caller's buffer is
  // gone.
  std::string file;
  UINT command;
  ULONG_PTR data;
};
// FakeWinHelp fills this on the request's thread while the test reads it on its own. That works
// without a lock because the test reads it only after RunWithDeadline has seen the thread end.
std::vector<EngineCall> engineCalls;

// Stands in for WinHelpA, so its signature must match that function's exactly. It always reports
// success, which means a FALSE from PxHelp cannot come from the engine.
BOOL WINAPI FakeWinHelp(HWND, const char* file, UINT command, ULONG_PTR data) {
  // A null name is stored as an empty string, because a std::string cannot be built from a null
  // pointer.
  engineCalls.push_back({file ? file : "", command, data});
  return TRUE;
}

// This program's notice: programs beside it in the prefix may show theirs.
HWND Notice() {
  HWND notice = 0;
  // Each search goes on behind the window found last, with 0 starting it at the top. Passing 0
  // every time would find a foreign notice over and over.
  while ((notice = FindWindowExA(0, notice, PX_HELPNOTICE_CLASS, 0)) != 0) {
    DWORD pid = 0;
    GetWindowThreadProcessId(notice, &pid);
    if (pid == GetCurrentProcessId())
      return notice;
  }
  return 0;
}

// Looks again after each DestroyWindow until no notice of this process is left. DestroyWindow
// works only on the thread that made the window, so RunRequest has to remove its notice itself.
void CloseNotice() {
  while (HWND notice = Notice())
    DestroyWindow(notice);
}

// Cuts the program's path at its last backslash: C:\\t\\a.exe gives C:\\t, so callers add the
// separator themselves.
std::string ExeDir() {
  char path[MAX_PATH];
  GetModuleFileNameA(0, path, sizeof path);
  *strrchr(path, '\\') = 0;
  return path;
}

bool WriteFile(const std::string& path) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file)
    return false;
  fputs("help", file);
  fclose(file);
  return true;
}

class HelpTest : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    engineCalls.clear();
    // A notice left from an earlier test would be taken by Notice() for one of this test's own.
    CloseNotice();
  }
  void TearDown() override {
    CloseNotice();
    AppTest::TearDown();
  }
  TPxHelpRequest Last() {
    // Zeroed first, so a failing PxLastHelp hands back an empty request. The check is an EXPECT
    // because an ASSERT cannot be used in a function that returns a value.
    TPxHelpRequest last = {};
    EXPECT_TRUE(PxLastHelp(&last));
    return last;
  }
};

// Runs the request on a thread of its own: a request that blocks fails the
// test instead of hanging it. The thread also says whether it put up a
// notice, which goes with the thread.
struct Request {
  const char* file;
  UINT command;
  ULONG_PTR data;
  // Neither TRUE nor FALSE, so a result that was never written matches no expected value.
  BOOL result = -1;
  bool notice = false;
  std::string noticeText;
};

DWORD WINAPI RunRequest(void* arg) {
  Request* r = (Request*)arg;
  r->result = PxHelp(0, r->file, r->command, r->data);
  // The notice's state and text have to be read here, before this thread destroys the window.
  HWND notice = Notice();
  r->notice = notice && IsWindowVisible(notice);
  r->noticeText = WindowText(notice);
  if (notice)
    DestroyWindow(notice);
  return 0;
}

// True only when the thread ended within 20 seconds. The fields RunRequest fills in may be read
// only after that.
bool RunWithDeadline(Request& r) {
  HANDLE thread = CreateThread(0, 0, RunRequest, &r, 0, 0);
  bool done = WaitForSingleObject(thread, 20000) == WAIT_OBJECT_0;
  CloseHandle(thread);
  return done;
}

}  // namespace

TEST_F(HelpTest, ExportedUnderPlainNames) {
  HMODULE lib = PxLibrary();
  ASSERT_TRUE(lib);
  // GetProcAddress looks for the exact spelling, so a decorated or differently cased export name
  // would give null.
  EXPECT_TRUE(GetProcAddress(lib, "PxHelp"));
  EXPECT_TRUE(GetProcAddress(lib, "PxLastHelp"));
}

TEST_F(HelpTest, MissingFileNeitherBlocksNorCallsTheEngine) {
  ImportHook<decltype(&FakeWinHelp)> hook("user32.dll", "WinHelpA", FakeWinHelp);
  ASSERT_TRUE(hook.Installed());
  // The first four commands need the file, so they fail with a notice. HELP_QUIT and
  // HELP_SETWINPOS succeed silently even though the same files are missing.
  struct Case {
    const char* file;
    UINT command;
    BOOL result;
    bool notice;
  } cases[] = {
      {"C:\\nowhere\\mml.hlp", HELP_CONTEXT, FALSE, true},
      {"commapi.hlp", HELP_CONTEXTPOPUP, FALSE, true},
      {"nameconf.hlp", HELP_FINDER, FALSE, true},
      {"", HELP_CONTEXT, FALSE, true},
      {"C:\\nowhere\\mml.hlp", HELP_QUIT, TRUE, false},
      {"commapi.hlp", HELP_SETWINPOS, TRUE, false},
  };
  for (const Case& c : cases) {
    // Requests of earlier cases have been counted too, so the check below compares with this count
    // plus one. The result is ignored because there may be no request yet, and then the zeroed
    // count stands.
    TPxHelpRequest before = {};
    PxLastHelp(&before);
    Request r{c.file, c.command, 4711};
    ASSERT_TRUE(RunWithDeadline(r)) << c.file << " " << c.command << " blocked";
    EXPECT_EQ(c.result, r.result) << c.file << " " << c.command;
    EXPECT_EQ(c.notice, r.notice) << c.file << " " << c.command;
    if (c.notice) {
      // An empty name has its own wording, since there is no file the notice could name.
      EXPECT_NE(std::string::npos, r.noticeText.find(*c.file ? "cannot be found" : "No help file is named"))
          << r.noticeText;
    }
    if (c.notice && *c.file) {
      EXPECT_NE(std::string::npos, r.noticeText.find(c.file)) << r.noticeText;
    }
    TPxHelpRequest last = Last();
    EXPECT_STREQ(c.file, last.file);
    EXPECT_EQ(c.command, last.command);
    EXPECT_EQ(4711u, last.data);
    EXPECT_EQ(before.count + 1, last.count) << "every request counts";
  }
  EXPECT_TRUE(engineCalls.empty()) << "the engine shows a box that never closes";
}

TEST_F(HelpTest, InstalledFileGoesToTheEngineWithoutNotice) {
  ImportHook<decltype(&FakeWinHelp)> hook("user32.dll", "WinHelpA", FakeWinHelp);
  ASSERT_TRUE(hook.Installed());
  std::string dir = NewTestFolder("pxhelp");
  ASSERT_FALSE(dir.empty());
  std::string full = dir + "\\mml.hlp";
  ASSERT_TRUE(WriteFile(full));
  // A relative name is found beside the program.
  std::string besideName = "pxtest_help_beside.hlp";
  std::string beside = ExeDir() + "\\" + besideName;
  ASSERT_TRUE(WriteFile(beside));
  // The engine gets the resolved path while PxLastHelp keeps the name as asked. For the relative
  // name, file and engineFile therefore differ.
  struct Case {
    std::string file;
    std::string engineFile;
    UINT command;
  } cases[] = {
      {full, full, HELP_CONTEXT},
      {besideName, beside, HELP_CONTEXTPOPUP},
      {full, full, HELP_QUIT},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so that exactly one entry means one call for this request.
    engineCalls.clear();
    Request r{c.file.c_str(), c.command, 12};
    ASSERT_TRUE(RunWithDeadline(r)) << c.file;
    EXPECT_TRUE(r.result) << c.file;
    EXPECT_FALSE(r.notice) << c.file;
    ASSERT_EQ(1u, engineCalls.size()) << c.file;
    EXPECT_TRUE(FileEqual(c.engineFile.c_str(), engineCalls[0].file.c_str()))
        << engineCalls[0].file;
    EXPECT_EQ(c.command, engineCalls[0].command);
    EXPECT_EQ(12u, engineCalls[0].data);
    EXPECT_EQ(c.file, std::string(Last().file)) << "the request as asked";
  }
  // RemoveDirectoryA removes only an empty folder, so the file in it goes first.
  DeleteFileA(beside.c_str());
  DeleteFileA(full.c_str());
  RemoveDirectoryA(dir.c_str());
}

// The status bar's prompt would give way to the next prompt before it was
// read: the notice shows even where there is a prompt window.
TEST_F(HelpTest, MissingFileShowsItsNoticeAlsoWhereThereIsAPromptWindow) {
  // Stores the text instead of showing it. The using line brings back the other Prompt overloads,
  // which the override would hide.
  struct TRecPrompt : TPromptWin {
    explicit TRecPrompt(TWin* parent) : TPromptWin("PxTestPrompt", parent) {}
    void Prompt(const char* text, int) override { shown = text ? text : ""; }
    using TPromptWin::Prompt;
    std::string shown;
  };
  TWin frame("PxHelpFrame", nullptr, 0);
  TWin::wca.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  ASSERT_TRUE(frame.Create());
  Own(frame.Handle());
  TRecPrompt* prompt = new TRecPrompt(&frame);
  ASSERT_TRUE(prompt->Create());
  app->SetPromptWin(prompt);
  // Called on the test's own thread, not through RunWithDeadline, so the notice stays up for the
  // checks and for the second request.
  EXPECT_FALSE(PxHelp(frame.Handle(), "mml.hlp", HELP_CONTEXT, 3));
  HWND notice = Notice();
  ASSERT_TRUE(notice);
  EXPECT_TRUE(IsWindowVisible(notice));
  EXPECT_EQ("The help file 'mml.hlp' cannot be found.", WindowText(notice));
  EXPECT_EQ("", prompt->shown) << "said once, in the notice";
  // A second request while it shows keeps the one notice.
  EXPECT_FALSE(PxHelp(frame.Handle(), "C:\\nowhere\\mml.hlp", HELP_FINDER, 0));
  // The same handle with a new text shows that the second request rewrote the notice. A request
  // with a folder adds the full path in brackets after the bare file name.
  EXPECT_EQ(notice, Notice());
  EXPECT_EQ("The help file 'mml.hlp' cannot be found (C:\\nowhere\\mml.hlp).", WindowText(notice));
  // Notice() stops at the first match, so a second notice would go unseen. This loop counts all
  // those of the process.
  int notices = 0;
  for (HWND wnd = 0; (wnd = FindWindowExA(0, wnd, PX_HELPNOTICE_CLASS, 0)) != 0;) {
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    if (pid == GetCurrentProcessId()) ++notices;
  }
  EXPECT_EQ(1, notices);
  app->SetPromptWin(0);
}

// The window objects ask with the application's help file and the topic
// that is current.
TEST_F(HelpTest, WindowHelpAsksWithTheApplicationsFileAndTopic) {
  char file[] = "mml.hlp";
  app->SetHelpFile(file);
  TWin win("PxHelpWin", nullptr, 0);
  ASSERT_TRUE(win.Create());
  Own(win.Handle());
  // Help id 0 takes the application's topic, 120, and 77 is passed on as it is. Ids 3 and 50
  // replace the command with HELP_FINDER and HELP_HELPONHELP and send 0 as data.
  struct Case {
    int appTopic;
    int helpId;
    unsigned command;
    UINT wantCommand;
    ULONG_PTR wantData;
  } cases[] = {
      {120, 0, HELP_CONTEXT, HELP_CONTEXT, 120},
      {120, 77, HELP_CONTEXTPOPUP, HELP_CONTEXTPOPUP, 77},
      {120, 3, HELP_CONTEXT, HELP_FINDER, 0},
      {120, 50, HELP_CONTEXT, HELP_HELPONHELP, 0},
  };
  for (const Case& c : cases) {
    app->SetHelpId(c.appTopic);
    win.Help(c.helpId, c.command);
    TPxHelpRequest last = Last();
    EXPECT_STREQ("mml.hlp", last.file) << c.helpId;
    EXPECT_EQ(win.Handle(), last.owner) << c.helpId;
    EXPECT_EQ(c.wantCommand, last.command) << c.helpId;
    EXPECT_EQ(c.wantData, last.data) << c.helpId;
  }
  app->SetHelpFile(0);
}

// F1 in a dialog with context help and its help command reach the help
// path with the dialog's topics.
TEST_F(HelpTest, DialogF1AndHelpButtonReachPxHelp) {
  char file[] = "nameconf.hlp";
  app->SetHelpFile(file);
  TPxHelpRequest f1 = {}, button = {};
  char path[MAX_PATH] = "C:\\";
  struct TProbe : TScripted<TDirOpenDlg> {
    using TScripted<TDirOpenDlg>::TScripted;
  } dlg(nullptr, path, nullptr, nullptr);
  // The first step runs while the dialog is open and copies the last request after each message,
  // because the second request replaces the first. The second step ends the dialog, and only then
  // does Run return.
  dlg.Then([&] {
       HELPINFO info = {sizeof info};
       info.iContextType = HELPINFO_WINDOW;
       info.iCtrlId = IDCANCEL;
       info.hItemHandle = GetDlgItem(dlg.Handle(), IDCANCEL);
       SendMessageA(dlg.Handle(), WM_HELP, 0, (LPARAM)&info);
       PxLastHelp(&f1);
       SendMessageA(dlg.Handle(), WM_COMMAND, 9, 0);
       PxLastHelp(&button);
     })
      .Then([&] { dlg.EndDlg(IDCANCEL); });
  LoopGuard guard(60000);
  // The 345 given here is the topic the help command must send. F1 on the Cancel button sends the
  // control's own id instead.
  dlg.Run(345, 2);
  EXPECT_STREQ("nameconf.hlp", f1.file);
  EXPECT_EQ((UINT)HELP_CONTEXTPOPUP, f1.command);
  EXPECT_EQ((ULONG_PTR)IDCANCEL, f1.data) << "the control's own topic";
  EXPECT_STREQ("nameconf.hlp", button.file);
  EXPECT_EQ((UINT)HELP_CONTEXT, button.command);
  EXPECT_EQ(345u, button.data) << "the dialog's topic";
  app->SetHelpFile(0);
  CloseNotice();
}
