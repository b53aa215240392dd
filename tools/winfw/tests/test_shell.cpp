// The start of a program of the library: its command line as one table,
// the shell command (the default new document with its frame, a file
// opened, printed, nothing for automation), the company key of the
// profile and the recent-file list.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlwapi.h>

#include <string>

#include "pxtest_answer.h"
#include "winfw.h"

namespace {

// Checks how a program starts: a table of command lines is parsed into a command, a file name and
// three flags, and the fixture's tests then run such commands against a real application object.
// TDoc and TFrame count creations, openings and prints in statics, because the template makes the
// objects itself and the test holds no pointer to them beforehand. The fixture builds a new
// application, an empty file and a registry key for a test and removes them afterwards. The last
// test follows the recent-file list into the registry and back.
TEST(CommandLine, FlagsFilesAndShellCommands) {
  // The first word is the program and is skipped, also when quoted. Of several files the first
  // counts: "second" in the third row is dropped. Flags take / or - and ignore case; unknown ones
  // change nothing. Embedding or automation turns the splash off, yet a file given with
  // /Automation is still opened.
  struct Case {
    const char* line;
    int command;
    const char* file;
    BOOL embedded, automated, splash;
  } cases[] = {
      {"prog.exe", CCommandLineInfo::FileNew, "", FALSE, FALSE, TRUE},
      {"prog.exe C:\\data\\nodes.mdb", CCommandLineInfo::FileOpen, "C:\\data\\nodes.mdb", FALSE, FALSE, TRUE},
      {"\"C:\\Program Files\\prog.exe\" \"C:\\my data\\nodes.mdb\" second", CCommandLineInfo::FileOpen,
       "C:\\my data\\nodes.mdb", FALSE, FALSE, TRUE},
      {"prog.exe /p report.txt", CCommandLineInfo::FilePrint, "report.txt", FALSE, FALSE, TRUE},
      {"prog.exe report.txt -p", CCommandLineInfo::FilePrint, "report.txt", FALSE, FALSE, TRUE},
      {"prog.exe -channel \"C:\\x\\shared one.chn\"", CCommandLineInfo::FileOpen, "C:\\x\\shared one.chn", FALSE,
       FALSE, TRUE},
      {"prog.exe /Embedding", CCommandLineInfo::FileNothing, "", TRUE, FALSE, FALSE},
      {"prog.exe -embedding", CCommandLineInfo::FileNothing, "", TRUE, FALSE, FALSE},
      {"prog.exe /Automation", CCommandLineInfo::FileNothing, "", FALSE, TRUE, FALSE},
      {"prog.exe /Automation file.mdb", CCommandLineInfo::FileOpen, "file.mdb", FALSE, TRUE, FALSE},
      {"prog.exe /unknown -x", CCommandLineInfo::FileNew, "", FALSE, FALSE, TRUE},
      {"", CCommandLineInfo::FileNew, "", FALSE, FALSE, TRUE},
  };
  CWinApp app("WfShellParse");
  for (const Case& c : cases) {
    CCommandLineInfo info;
    app.ParseCommandLine(info, c.line);
    EXPECT_EQ(c.command, (int)info.m_nShellCommand) << c.line;
    EXPECT_STREQ(c.file, info.m_strFileName) << c.line;
    EXPECT_EQ(c.embedded, info.m_bRunEmbedded) << c.line;
    EXPECT_EQ(c.automated, info.m_bRunAutomated) << c.line;
    EXPECT_EQ(c.splash, info.m_bShowSplash) << c.line;
  }
}

// A document that counts how it was made.
class TDoc : public CDocument {
 public:
  // Static, so the counts outlive the documents; SetUp sets them back to zero.
  static int news, opens;
  BOOL OnNewDocument() override {
    ++news;
    return TRUE;
  }
  BOOL OnOpenDocument(const char* path) override {
    ++opens;
    // The base class still does the opening, so its failure on a missing file reaches the caller.
    return CDocument::OnOpenDocument(path);
  }
};
int TDoc::news = 0, TDoc::opens = 0;

// A frame that answers the print command.
class TFrame : public CFrameWnd {
 public:
  static int prints;

 protected:
  DECLARE_MESSAGE_MAP()
  void OnPrint() { ++prints; }
};
int TFrame::prints = 0;
// Routes the direct print command to OnPrint, which counts it and prints nothing, so no printer is
// needed.
BEGIN_MESSAGE_MAP(TFrame, CFrameWnd)
  ON_COMMAND(ID_FILE_PRINT_DIRECT, OnPrint)
END_MESSAGE_MAP()

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps the profile key, the box caption and the temporary file apart from
    // those of another run at the same time.
    name = "WfShellTest" + std::to_string(GetCurrentProcessId());
    app = new CWinApp(name.c_str());
    app->SetRegistryKey("NorvalisTest");
    // The two WfNew functions are factories: the template calls them when a command needs a
    // document and a frame.
    app->AddDocTemplate(new CSingleDocTemplate(150, WfNew<TDoc, CDocument>, WfNew<TFrame, CFrameWnd>, nullptr));
    TDoc::news = TDoc::opens = TFrame::prints = 0;
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    file = std::string(temp) + name + ".txt";
    // An empty file is enough, as the open test needs a path that exists. The handle is closed at
    // once so that the document can open it.
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(h);
  }
  void TearDown() override {
    // The application has to go first: the quit message removed below is posted while its main
    // frame ends.
    delete app;  // its template's frame and document with it
    // The main frame's end asked the loop to quit; the next test's boxes
    // must not meet that.
    MSG quit;
    // The filter takes WM_QUIT alone off this thread's queue, and the loop goes on until none is
    // left.
    while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    DeleteFileA(file.c_str());
    // SHDeleteKey removes the key with its subkeys, so the profiles written below it go too.
    SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\NorvalisTest");
  }
  std::string name, file;
  CWinApp* app = nullptr;
};

TEST_F(ShellTest, TheDefaultNewDocumentMakesItsFrameTheMainWindow) {
  CCommandLineInfo info;
  app->ParseCommandLine(info, "prog.exe");
  ASSERT_TRUE(app->ProcessShellCommand(info));
  ASSERT_NE(nullptr, app->m_pMainWnd);
  EXPECT_TRUE(::IsWindowVisible(app->m_pMainWnd->m_hWnd));
  auto* docs = (CSingleDocTemplate*)app->GetDocTemplate(0);
  EXPECT_EQ(app->m_pMainWnd, docs->GetFrame());
  EXPECT_EQ(1, TDoc::news);
  CString title;
  app->m_pMainWnd->GetWindowText(title);
  EXPECT_STREQ("Shell test", title);
  // A second new document reuses the one document and its frame.
  CDocument* first = docs->GetOnlyDocument();
  app->ProcessShellCommand(info);
  EXPECT_EQ(first, docs->GetOnlyDocument());
  EXPECT_EQ(2, TDoc::news);
  EXPECT_EQ(app->m_pMainWnd, docs->GetFrame());
}

TEST_F(ShellTest, OpenPrintAndNothing) {
  // Has to come before the open: files are not recorded until the settings are loaded.
  app->LoadStdProfileSettings(4);
  CCommandLineInfo open;
  // The quotes keep the path one argument even when the temporary folder's name has blanks.
  app->ParseCommandLine(open, ("prog.exe \"" + file + "\"").c_str());
  ASSERT_TRUE(app->ProcessShellCommand(open));
  EXPECT_EQ(1, TDoc::opens);
  auto* docs = (CSingleDocTemplate*)app->GetDocTemplate(0);
  EXPECT_STREQ(file.c_str(), docs->GetOnlyDocument()->GetPathName());
  EXPECT_STREQ((name + ".txt").c_str(), docs->GetOnlyDocument()->GetTitle());
  ASSERT_EQ(1, app->GetRecentFileList().GetSize());
  EXPECT_STREQ(file.c_str(), app->GetRecentFileList()[0]);

  CCommandLineInfo print;
  app->ParseCommandLine(print, ("prog.exe /p \"" + file + "\"").c_str());
  // FALSE tells the caller not to enter its message loop; here it means the work is done, not that
  // it failed.
  EXPECT_FALSE(app->ProcessShellCommand(print)) << "printed, the program ends";
  EXPECT_EQ(1, TFrame::prints);

  CCommandLineInfo nothing;
  app->ParseCommandLine(nothing, "prog.exe /Embedding");
  EXPECT_TRUE(app->ProcessShellCommand(nothing));
  // Neither the open, the print nor the embedding start made a new document.
  EXPECT_EQ(0, TDoc::news);
}

TEST_F(ShellTest, AMissingFileIsReportedAndFails) {
  // The failed open puts up a message box that would block this thread, so the answerer must be in
  // place before the command runs. It is set to answer one box with IDOK and is given the
  // application's name.
  DialogAnswerer answerer({{IDOK, "", {}, {}}}, IDCANCEL, name.c_str(), {nullptr, 60000});
  CCommandLineInfo open;
  app->ParseCommandLine(open, "prog.exe C:\\no\\such\\file.mdb");
  EXPECT_FALSE(app->ProcessShellCommand(open));
  // A failed open leaves no half-made state: neither a main window nor a frame is kept.
  EXPECT_EQ(nullptr, app->m_pMainWnd);
  EXPECT_EQ(nullptr, ((CSingleDocTemplate*)app->GetDocTemplate(0))->GetFrame());
  ASSERT_EQ(1u, answerer.Used());
  EXPECT_EQ("The document C:\\no\\such\\file.mdb cannot be opened.", answerer.Texts()[0]);
}

TEST_F(ShellTest, RegistryKeyAndRecentFiles) {
  EXPECT_STREQ(("Software\\NorvalisTest\\" + name).c_str(), app->GetProfileKey());
  app->AddToRecentFileList("C:\\a.mdb");
  EXPECT_EQ(0, app->GetRecentFileList().GetSize()) << "no list before the settings are loaded";
  app->LoadStdProfileSettings(2);
  // With room for two the list goes: a; b, a; then A.MDB replaces a.mdb, as case does not count,
  // and moves to the front: A, b; then c pushes b out: c, A.
  for (const char* path : {"C:\\a.mdb", "C:\\b.mdb", "C:\\A.MDB", "C:\\c.mdb"}) app->AddToRecentFileList(path);
  ASSERT_EQ(2, app->GetRecentFileList().GetSize());
  EXPECT_STREQ("C:\\c.mdb", app->GetRecentFileList()[0]);
  EXPECT_STREQ("C:\\A.MDB", app->GetRecentFileList()[1]) << "one entry per file, newest first";
  EXPECT_STREQ("C:\\c.mdb", app->GetProfileString("Recent File List", "File1"));
  // A second application of the same name and key reads what the first one stored, while the first
  // still runs. Its room for four does not matter: two entries were saved.
  CWinApp again(name.c_str());
  again.SetRegistryKey("NorvalisTest");
  again.LoadStdProfileSettings(4);
  EXPECT_EQ(2, again.GetRecentFileList().GetSize());
  // Without SetRegistryKey the key falls back to the library's own company name.
  CWinApp plain("WfShellPlain");
  EXPECT_STREQ("Software\\Norvalis\\WfShellPlain", plain.GetProfileKey()) << "the suite's key by default";
}

}  // namespace
