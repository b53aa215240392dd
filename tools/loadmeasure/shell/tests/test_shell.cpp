// The shell's minimum: the error information's headline, the progress
// window that disables the main window, the off-line registry entries
// with a failed write, the settings of the "PR" section, month lengths
// and the shell's readers over their models.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

#include <commctrl.h>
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

// The volume listing, recorded.
class TVolumeQuery : public IVolumeQuery {
 public:
  int Query(std::vector<CString>& volumes) override {
    ++queries;
    volumes = answer;
    return 1;
  }
  CString GetErrorText() override { return "no volumes"; }
  void ExitSubMode() override { ++exits; }
  std::vector<CString> answer{"VOL7", "VOL8"};
  int queries = 0, exits = 0;
};

HWND WaitForTopWindow(const char* caption, DWORD ms) {
  DWORD start = GetTickCount();
  for (;;) {
    HWND wnd = FindWindowA("#32770", caption);
    if (wnd && IsWindowVisible(wnd)) return wnd;
    if (GetTickCount() - start > ms) return nullptr;
    Sleep(50);
  }
}

std::string ItemText(HWND dialog, int id) {
  char text[256] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

HWND CurrentPage(HWND sheet) { return (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0); }

// The sheet as an operator uses it, from another thread: it opens on the
// page asked for, the measurement page's "&Update" lists the volumes, and
// OK writes the shown pages' values to the profile. A remove time that is
// not hhhmm is refused and keeps the sheet open; Cancel writes nothing.
TEST(SettingsSheet, ShowsThePageAndWritesTheProfile) {
  CWinApp app("RavixToolTest");
  app.WriteProfileString("PR", nullptr, nullptr);
  CSettingsSheet settings;
  TVolumeQuery query;
  settings.SetVolumeQuery(&query);
  settings.SetVolumeList({"VOL1", "VOL2"});
  std::vector<std::string> seen;
  int refusals = 0;
  std::thread operatorThread([&] {
    HWND sheet = WaitForTopWindow("Preferences", 20000);
    if (!sheet) return;
    HWND page = CurrentPage(sheet);
    seen.push_back(ItemText(page, IDC_SET_REMOVETIME));
    seen.push_back(std::to_string(SendDlgItemMessageA(page, IDC_SET_VOLUME, CB_GETCOUNT, 0, 0)));
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_SET_UPDATE, BN_CLICKED), (LPARAM)GetDlgItem(page, IDC_SET_UPDATE));
    char first[64] = "";
    SendDlgItemMessageA(page, IDC_SET_VOLUME, CB_GETLBTEXT, 0, (LPARAM)first);
    seen.push_back(first);
    SetDlgItemTextA(page, IDC_SET_RECORDLENGTH, "120");
    SetDlgItemTextA(page, IDC_SET_VOLUME, "VOL8");
    SetDlgItemTextA(page, IDC_SET_REMOVETIME, "1234");
    // Leaving the page, then OK: each is refused with a box, and the box
    // holds the sheet's thread until it is answered.
    for (UINT request : {(UINT)PSM_SETCURSEL, (UINT)PSM_PRESSBUTTON}) {
      PostMessageA(sheet, request, request == PSM_PRESSBUTTON ? PSBTN_OK : 0, 0);
      if (HWND box = WaitForTopWindow("RavixToolTest", 10000)) {
        ++refusals;
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        while (IsWindow(box)) Sleep(20);
      }
    }
    page = CurrentPage(sheet);
    SetDlgItemTextA(page, IDC_SET_REMOVETIME, "00230");
    SendMessageA(sheet, PSM_SETCURSEL, 0, 0);
    page = CurrentPage(sheet);
    seen.push_back(ItemText(page, IDC_SET_TIMEOUT));
    SetDlgItemTextA(page, IDC_SET_TIMEOUT, "45");
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
  });
  EXPECT_EQ(IDOK, settings.ShowPage(CSettingsSheet::kMeasurementPage));
  operatorThread.join();
  EXPECT_EQ((std::vector<std::string>{"00100", "2", "VOL7", "30"}), seen);
  EXPECT_EQ(2, refusals);
  EXPECT_EQ(1, query.queries);
  EXPECT_EQ(1, query.exits);
  EXPECT_EQ((std::vector<CString>{"VOL7", "VOL8"}), settings.VolumeList());
  EXPECT_EQ(45, settings.GetTimeout());
  EXPECT_STREQ("120", settings.GetMeasurementRecordLength());
  EXPECT_STREQ("VOL8", settings.GetMeasurementVolume());
  EXPECT_STREQ("00230", settings.GetRemoveTime());
  EXPECT_EQ(80, settings.GetCpThreshold());

  std::thread cancelling([&] {
    HWND sheet = WaitForTopWindow("Preferences", 20000);
    if (!sheet) return;
    SetDlgItemTextA(CurrentPage(sheet), IDC_SET_CPTHRESHOLD, "95");
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  });
  EXPECT_EQ(IDCANCEL, settings.ShowPage(CSettingsSheet::kAlarmPage));
  cancelling.join();
  EXPECT_EQ(80, settings.GetCpThreshold());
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
                          "RESA  SEQ  0  VOL1  A  AF-1\nRESC  SEQ  2  VOL1  C\nEND\n",
                          (dir + "\\fileTable.ppm").c_str()));
  ASSERT_EQ(3u, files.m_rows.size());
  EXPECT_STREQ("RESB", files.m_rows[0][0]);
  EXPECT_STREQ("AF-1", files.m_rows[1][5]);
  // A file no device holds has no device.
  EXPECT_STREQ("C", files.m_rows[2][4]);
  EXPECT_STREQ("", files.m_rows[2][5]);
  CPrintoutTextReader text;
  EXPECT_EQ(0, text.Read("INFII TEXT", ""));
  EXPECT_STREQ("INFII TEXT", text.m_text);
}

}  // namespace
