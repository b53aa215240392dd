// The shell's minimum: the error information's headline, the progress
// window that disables the main window, the off-line registry entries
// with a failed write, the settings of the "PR" section, month lengths
// and the shell's readers over their models.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include <shlwapi.h>

#include "lmlink.h"
#include "lmshell.h"
#include "pxtest_answer.h"

namespace {

TEST(ErrorInfo, AnEmptyHeadlineBecomesTheGeneralOne) {
  struct Case {
    const char* headline;
    const char* shown;
  } cases[] = {
      {"", "The operation could not be successfully completed."},
      {nullptr, "The operation could not be successfully completed."},
      {"Could not open channel", "Could not open channel"},
  };
  for (const Case& c : cases) {
    CErrorInfo info(c.headline, "why");
    EXPECT_STREQ(c.shown, info.m_headline) << (c.headline ? c.headline : "null");
    EXPECT_STREQ("why", info.m_description);
  }
  CErrorInfo empty;
  EXPECT_STREQ("", empty.m_headline);
  EXPECT_STREQ("", empty.m_description);
}

// The error dialog shows the headline and the description; its second
// button answers 2. The question dialog answers 1 for OK, 2 for Cancel.
TEST(SharedDialogs, AnswerWithTheirButtons) {
  {
    DialogAnswerer answers({{IDC_ERROR_SECOND}}, IDOK, "RavixTool - Information", {nullptr, 20000});
    CErrorDlg dialog(CErrorInfo("", "The file is gone."), "&Retry");
    EXPECT_EQ(2, dialog.DoModal());
    std::vector<DialogAnswerer::Seen> seen = answers.SeenBoxes();
    ASSERT_EQ(1u, seen.size());
    EXPECT_NE(std::string::npos, seen[0].text.find("The operation could not be successfully completed."));
    EXPECT_NE(std::string::npos, seen[0].text.find("The file is gone."));
  }
  struct Case {
    int button;
    int result;
  } cases[] = {{IDOK, 1}, {IDCANCEL, 2}};
  for (const Case& c : cases) {
    DialogAnswerer answers({{c.button}}, IDCANCEL, "Delete", {nullptr, 20000});
    CQuestionDlg question(nullptr, "Delete", "Delete the measurement?", "&Delete");
    EXPECT_EQ(c.result, question.DoModal()) << c.button;
  }
}

class TStatus : public IStatusText {
 public:
  void SetStatusText(const char* text) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

TEST(ProgressDlg, DisablesTheMainWindowWhileItExists) {
  CWinApp app("RavixTool");
  CFrameWnd frame;
  ASSERT_TRUE(frame.Create(nullptr, "main"));
  app.m_pMainWnd = &frame;
  TStatus status;
  {
    CProgressDlg progress("RavixTool", "Reading", "&Stop", TRUE, 0, &status);
    ASSERT_TRUE(progress.Show(nullptr));
    EXPECT_FALSE(frame.IsWindowEnabled());
    progress.SetText("Reading the file table");
    char text[100];
    GetDlgItemTextA(progress.m_hWnd, IDC_PROGRESS_TEXT, text, sizeof text);
    EXPECT_STREQ("Reading the file table", text);
    // The step wraps to the start past the end.
    progress.SetRange(0, 20);
    progress.SetStep(15);
    progress.Step();
    EXPECT_EQ(15, progress.Position());
    progress.Step();
    EXPECT_EQ(0, progress.Position());
    // "&Stop" asks the main window to stop the operation.
    SendMessageA(progress.m_hWnd, WM_COMMAND, IDCANCEL, 0);
    MSG msg;
    EXPECT_TRUE(PeekMessageA(&msg, frame.m_hWnd, WM_LINK_STOP, WM_LINK_STOP, PM_REMOVE));
    EXPECT_TRUE(progress.DestroyWindow());
    EXPECT_TRUE(frame.IsWindowEnabled());
    EXPECT_TRUE(progress.Show(nullptr));
    EXPECT_FALSE(frame.IsWindowEnabled());
  }
  // Destroyed with the object: enabled again, the status text cleared.
  EXPECT_TRUE(frame.IsWindowEnabled());
  EXPECT_EQ((std::vector<std::string>{"Reading the file table", ""}), status.texts);
  app.m_pMainWnd = nullptr;
  frame.DestroyWindow();
}

TEST(OfflineEntries, WriteReadAndRemove) {
  const char* base = "Software\\Norvalis\\RavixToolTest\\Files\\EXCH01";
  SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Norvalis\\RavixToolTest");
  COfflineEntries entries(HKEY_CURRENT_USER, base);
  TNameFilePair cp{"CP Load 1", "RESCP1"}, sp{"SP Load 1", "RESSP1"}, got;
  CErrorInfo error;
  EXPECT_EQ(0, entries.ReadCp(4, got));
  EXPECT_EQ(1, entries.WriteCp(4, cp, &error));
  EXPECT_EQ(1, entries.WriteSp("3", "1", sp, &error));
  ASSERT_EQ(1, entries.ReadCp(4, got));
  EXPECT_STREQ("CP Load 1", got.name);
  EXPECT_STREQ("RESCP1", got.file);
  ASSERT_EQ(1, entries.ReadSp("3", "1", got));
  EXPECT_STREQ("RESSP1", got.file);
  EXPECT_EQ(0, entries.ReadSp("1", "3", got));
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(base) + "\\SP\\1\\3").c_str(), 0,
                                         KEY_READ, &key));
  RegCloseKey(key);
  EXPECT_EQ(1, entries.RemoveCp(4, &error));
  EXPECT_EQ(0, entries.ReadCp(4, got));
  EXPECT_EQ(1, entries.ReadSp("3", "1", got));
  SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Norvalis\\RavixToolTest");
}

// A key that cannot be written (here a root that is not open) is reported,
// not dropped.
TEST(OfflineEntries, AFailedWriteIsReported) {
  HKEY closed = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Norvalis\\RavixToolTest", 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &closed, nullptr));
  RegCloseKey(closed);
  COfflineEntries entries(closed, "Files\\EXCH01");
  CErrorInfo error;
  TNameFilePair pair{"CP Load 2", "RESCP2"};
  EXPECT_EQ(0, entries.WriteCp(5, pair, &error));
  EXPECT_STREQ("Could not store the off-line measurement.", error.m_headline);
  EXPECT_NE(-1, CString(error.m_description).Find("Files\\EXCH01\\CP\\5"));
  EXPECT_NE(-1, CString(error.m_description).Find("CP Load 2"));
  EXPECT_EQ(0, entries.WriteSp("3", "1", pair, nullptr));
  SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Norvalis\\RavixToolTest");
}

TEST(Settings, ReadTheProfileSectionPR) {
  CWinApp app("RavixToolTest");
  app.WriteProfileString("PR", nullptr, nullptr);
  CSettingsSheet settings;
  EXPECT_EQ(30, settings.GetTimeout());
  app.WriteProfileInt("PR", "Timeout", 45);
  app.WriteProfileInt("PR", "CPTresholdBeep", 1);
  app.WriteProfileString("PR", "SPSoundPath", "C:\\alarm.wav");
  EXPECT_EQ(45, settings.GetTimeout());
  EXPECT_EQ(1, settings.GetCpThresholdBeep());
  EXPECT_EQ(0, settings.GetSpThresholdBeep());
  EXPECT_STREQ("C:\\alarm.wav", settings.GetSpSoundPath());
  SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Norvalis\\RavixToolTest");
}

TEST(MonthLength, NoLeapYears) {
  const int lengths[13] = {31, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int month = 1; month <= 12; ++month) EXPECT_EQ(lengths[month], MonthLength(month)) << month;
}

TEST(ShellReaders, RowsInReplyOrder) {
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  std::string dir = cwd;
  CFileTableReader files;
  ASSERT_EQ(0, files.Read("FILE TABLE\nFILE  CLASS  SPG  VOLUME  NODE  DEVICE\nRESB  SEQ  1  VOL2  B  AF-2\n"
                          "RESA  SEQ  0  VOL1  A  AF-1\nEND\n",
                          (dir + "\\fileTable.ppm").c_str()));
  ASSERT_EQ(2u, files.m_rows.size());
  EXPECT_STREQ("RESB", files.m_rows[0][0]);
  EXPECT_STREQ("AF-1", files.m_rows[1][5]);
  CPrintoutTextReader text;
  EXPECT_EQ(0, text.Read("INFII TEXT", ""));
  EXPECT_STREQ("INFII TEXT", text.m_text);
}

}  // namespace
