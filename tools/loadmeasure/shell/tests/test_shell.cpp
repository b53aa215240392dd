// The shell's minimum: the error information's headline, the question and
// information dialogs, the progress window that disables the main window,
// the settings of the "PR" section, month lengths and the shell's readers
// over their models.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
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

TEST(ErrorInfo, ACopyKeepsAnEmptyHeadline) {
  CErrorInfo info;
  info.m_description = "why";
  CErrorInfo copy(info);
  EXPECT_STREQ("", copy.m_headline);
  EXPECT_STREQ("why", copy.m_description);
  CErrorInfo assigned("Could not open channel", "");
  assigned = info;
  EXPECT_STREQ("", assigned.m_headline);
}

// What the error dialog showed when it opened.
class TErrorDlg : public CErrorDlg {
 public:
  using CErrorDlg::CErrorDlg;
  std::string caption, headline, description, second;
  int descriptionLines = 0;
  bool icon = false, secondShown = false;

 protected:
  BOOL OnInitDialog() override {
    BOOL result = CErrorDlg::OnInitDialog();
    caption = WindowText(m_hWnd);
    headline = WindowText(::GetDlgItem(m_hWnd, IDC_ERROR_HEADLINE));
    description = WindowText(::GetDlgItem(m_hWnd, IDC_ERROR_DESCRIPTION));
    descriptionLines = (int)::SendDlgItemMessageA(m_hWnd, IDC_ERROR_DESCRIPTION, EM_GETLINECOUNT, 0, 0);
    icon = ::SendDlgItemMessageA(m_hWnd, IDC_ERROR_ICON, STM_GETICON, 0, 0) != 0;
    HWND button = ::GetDlgItem(m_hWnd, IDC_ERROR_SECOND);
    secondShown = (::GetWindowLongA(button, GWL_STYLE) & WS_VISIBLE) != 0;
    second = WindowText(button);
    return result;
  }
};

// The visible window of the caption of this process (other programs of
// the run may show boxes of the same caption), or null.
HWND OwnWindow(const char* caption) {
  struct TSearch {
    const char* caption;
    HWND found;
    static BOOL CALLBACK Visit(HWND wnd, LPARAM arg) {
      TSearch* search = (TSearch*)arg;
      DWORD pid = 0;
      GetWindowThreadProcessId(wnd, &pid);
      if (pid != GetCurrentProcessId() || !IsWindowVisible(wnd) || StoredWindowText(wnd) != search->caption)
        return TRUE;
      search->found = wnd;
      return FALSE;
    }
  } search = {caption, nullptr};
  EnumWindows(TSearch::Visit, (LPARAM)&search);
  return search.found;
}

// Presses Escape in the window of the caption, as the user does, once it
// has the focus.
std::thread EscapeInto(const char* caption) {
  return std::thread([caption] {
    for (DWORD start = GetTickCount(); GetTickCount() - start < 20000; Sleep(50)) {
      HWND box = OwnWindow(caption);
      if (!box) continue;
      GUITHREADINFO info = {sizeof info};
      if (!GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &info) || !info.hwndFocus) continue;
      PostMessageA(info.hwndFocus, WM_KEYDOWN, VK_ESCAPE, 1);
      PostMessageA(info.hwndFocus, WM_KEYUP, VK_ESCAPE, 0xC0000001);
      return;
    }
    // Not found: Close, so that the case fails instead of hanging.
    if (HWND box = OwnWindow(caption)) PostMessageA(box, WM_COMMAND, IDOK, 0);
  });
}

// The caption, the warning icon, the texts with their line feeds as lines,
// the second button only with a label; Close gives 1, the second button
// and Escape 2.
TEST(ErrorDlg, ShowsTheRecordAndAnswersWithItsButtons) {
  struct Case {
    const char* label;
    int press;  // 0: Escape
    int result;
  } cases[] = {{"Preferences...", IDC_ERROR_SECOND, 2}, {"", IDOK, 1}, {"", 0, 2}, {nullptr, 0, 2}};
  for (const Case& c : cases) {
    std::unique_ptr<DialogAnswerer> answers;
    std::thread escape;
    if (c.press)
      answers.reset(new DialogAnswerer({{c.press}}, IDOK, "RavixTool - Information", {nullptr, 20000}));
    else
      escape = EscapeInto("RavixTool - Information");
    CErrorInfo info("", "Volume VOL1 is missing.\nThe results cannot be stored.\nCheck the preferences.");
    TErrorDlg dialog(info, c.label);
    EXPECT_EQ(c.result, dialog.DoModal()) << c.press;
    if (escape.joinable()) escape.join();
    EXPECT_EQ("RavixTool - Information", dialog.caption);
    EXPECT_TRUE(dialog.icon);
    EXPECT_EQ("The operation could not be successfully completed.", dialog.headline);
    EXPECT_EQ("Volume VOL1 is missing.\r\nThe results cannot be stored.\r\nCheck the preferences.", dialog.description);
    EXPECT_EQ(3, dialog.descriptionLines);
    EXPECT_EQ(c.label && *c.label, dialog.secondShown) << c.press;
    if (c.label && *c.label) {
      EXPECT_EQ(c.label, dialog.second);
    }
  }
}

// What the question dialog showed when it opened.
class TQuestionDlg : public CQuestionDlg {
 public:
  using CQuestionDlg::CQuestionDlg;
  std::string caption, text, ok;
  bool icon = false;

 protected:
  BOOL OnInitDialog() override {
    BOOL result = CQuestionDlg::OnInitDialog();
    caption = WindowText(m_hWnd);
    text = WindowText(::GetDlgItem(m_hWnd, IDC_QUESTION_TEXT));
    ok = WindowText(::GetDlgItem(m_hWnd, IDOK));
    icon = ::SendDlgItemMessageA(m_hWnd, IDC_QUESTION_ICON, STM_GETICON, 0, 0) != 0;
    return result;
  }
};

// The exit question: its texts, the question icon; OK 1, Cancel 2.
TEST(QuestionDlg, AsksWithItsTextsAndIcon) {
  struct Case {
    int button;
    int result;
  } cases[] = {{IDOK, 1}, {IDCANCEL, 2}};
  for (const Case& c : cases) {
    DialogAnswerer answers({{c.button}}, IDCANCEL, "RavixTool - Information", {nullptr, 20000});
    TQuestionDlg question(nullptr, "RavixTool - Information", "A measurement is still running. Exit anyway?", "Exit");
    EXPECT_EQ(c.result, question.DoModal()) << c.button;
    EXPECT_EQ("RavixTool - Information", question.caption);
    EXPECT_EQ("A measurement is still running. Exit anyway?", question.text);
    EXPECT_EQ("Exit", question.ok);
    EXPECT_TRUE(question.icon);
  }
}

// What the information dialog showed when it opened; it then answers
// itself with the message given.
class TInformationDlg : public CInformationDlg {
 public:
  TInformationDlg(const char* text, UINT message, WPARAM wParam)
      : CInformationDlg(nullptr, "RavixTool - Information", text, "OK"), m_message(message), m_wParam(wParam) {}
  std::string caption, text, ok;
  HICON icon = nullptr;
  int textHeight = 0, fieldHeight = 0, lineHeight = 0;

 protected:
  BOOL OnInitDialog() override {
    BOOL result = CInformationDlg::OnInitDialog();
    caption = WindowText(m_hWnd);
    HWND field = ::GetDlgItem(m_hWnd, IDC_INFORMATION_TEXT);
    text = WindowText(field);
    ok = WindowText(::GetDlgItem(m_hWnd, IDOK));
    icon = (HICON)::SendDlgItemMessageA(m_hWnd, IDC_INFORMATION_ICON, STM_GETICON, 0, 0);
    // The height the text takes in the field's width, in its font.
    RECT client;
    ::GetClientRect(field, &client);
    fieldHeight = client.bottom;
    HDC dc = ::GetDC(field);
    HGDIOBJ old = ::SelectObject(dc, (HGDIOBJ)::SendMessageA(field, WM_GETFONT, 0, 0));
    RECT need = client;
    textHeight = ::DrawTextA(dc, text.c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK);
    TEXTMETRICA metrics;
    ::GetTextMetricsA(dc, &metrics);
    lineHeight = metrics.tmHeight;
    ::SelectObject(dc, old);
    ::ReleaseDC(field, dc);
    PostMessage(m_message, m_wParam, 0);
    return result;
  }

 private:
  UINT m_message;
  WPARAM m_wParam;
};

// The exit confirmation: its texts and the information icon; OK answers
// IDOK, Cancel and closing IDCANCEL; a text of two lines shows on two
// lines within the field.
TEST(InformationDlg, ConfirmsWithItsTextsAndIcon) {
  struct Case {
    UINT message;
    WPARAM wParam;
    int result;
  } cases[] = {{WM_COMMAND, IDOK, IDOK}, {WM_COMMAND, IDCANCEL, IDCANCEL}, {WM_SYSCOMMAND, SC_CLOSE, IDCANCEL}};
  const char* question = "Defined measurements that were not started\nwill be deleted.";
  for (const Case& c : cases) {
    TInformationDlg dialog(question, c.message, c.wParam);
    EXPECT_EQ(c.result, dialog.DoModal()) << c.message << " " << c.wParam;
    EXPECT_EQ("RavixTool - Information", dialog.caption);
    EXPECT_EQ(question, dialog.text);
    EXPECT_EQ("OK", dialog.ok);
    EXPECT_EQ(LoadIconA(nullptr, IDI_INFORMATION), dialog.icon);
    EXPECT_GE(dialog.textHeight, 2 * dialog.lineHeight);
    EXPECT_LE(dialog.textHeight, dialog.fieldHeight);
  }
}

// The status panes the progress window set, as "pane:text".
class TStatus : public IStatusText {
 public:
  void SetChannelStatus(const char* text, int pane) override { texts.push_back(std::to_string(pane) + ":" + text); }
  std::vector<std::string> texts;
};

class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(frame.Create(nullptr, "main"));
    app.m_pMainWnd = &frame;
  }
  void TearDown() override { app.m_pMainWnd = nullptr; }
  std::string ControlText(const CProgressDlg& progress, int id) {
    return WindowText(::GetDlgItem(progress.m_hWnd, id));
  }
  CWinApp app{"RavixTool"};
  CFrameWnd frame;
  TStatus status;
};

// Bounds 0 and 2, step 1: three steps give 50, 100 and 0 % in pane 1;
// the end hands the pane back.
TEST_F(ProgressTest, StepsWrapAndShowTheirPercentageInPaneOne) {
  {
    CProgressDlg progress("RavixTool", "Reading", "Wait...", FALSE, FALSE, &status);
    EXPECT_EQ(0, progress.GetLower());
    EXPECT_EQ(2, progress.GetUpper());
    int positions[3];
    for (int& position : positions) {
      progress.Step();
      position = progress.GetPos();
    }
    EXPECT_EQ(1, positions[0]);
    EXPECT_EQ(2, positions[1]);
    EXPECT_EQ(0, positions[2]);
    EXPECT_FALSE(progress.m_hWnd);
  }
  EXPECT_EQ((std::vector<std::string>{"1:Reading( 50 % )", "1:Reading( 100 % )", "1:Reading( 0 % )", "1:"}),
            status.texts);
}

// A dialog never shown only hands pane 1 back; equal bounds give 0 %.
TEST_F(ProgressTest, NeverShownOnlyClearsAndEqualBoundsGiveNoPercent) {
  { CProgressDlg progress("RavixTool", "Reading", "", FALSE, FALSE, &status); }
  EXPECT_EQ((std::vector<std::string>{"1:"}), status.texts);
  status.texts.clear();
  CProgressDlg progress("RavixTool", "Reading", "", FALSE, FALSE, &status);
  progress.SetRange(3, 3);
  progress.SetStep(0);
  progress.Step();
  EXPECT_STREQ("( 0 % )", progress.PercentText());
  progress.Clear();
  EXPECT_EQ((std::vector<std::string>{"1:Reading( 0 % )", "1:"}), status.texts);
}

// Shown at once: the owner is disabled, the caption and the text are set,
// the auto-step takes one step; "&Stop" is disabled without a stop text.
TEST_F(ProgressTest, OpensDisablingItsOwner) {
  struct Case {
    const char* stopText;
    BOOL autoStep;
    int position;
    bool stopEnabled;
  } cases[] = {{"Wait. Cleaning up...", TRUE, 1, true}, {"", FALSE, 0, false}};
  for (const Case& c : cases) {
    {
      CProgressDlg progress("Working", "Collecting", c.stopText, TRUE, c.autoStep, &status);
      ASSERT_TRUE(progress.m_hWnd);
      EXPECT_FALSE(frame.IsWindowEnabled());
      EXPECT_EQ("Working", WindowText(progress.m_hWnd));
      EXPECT_EQ("Collecting", ControlText(progress, IDC_PROGRESS_TEXT));
      EXPECT_EQ(c.position, progress.GetPos());
      EXPECT_EQ(c.position, (int)::SendDlgItemMessageA(progress.m_hWnd, IDC_PROGRESS_BAR, PBM_GETPOS, 0, 0));
      EXPECT_EQ(c.stopEnabled, ::IsWindowEnabled(::GetDlgItem(progress.m_hWnd, IDC_PROGRESS_STOP)) != 0);
      EXPECT_EQ("&Stop", ControlText(progress, IDC_PROGRESS_STOP));
      EXPECT_TRUE(progress.Show(nullptr));  // already open
      EXPECT_TRUE(progress.DestroyWindow());
      EXPECT_TRUE(frame.IsWindowEnabled());
      EXPECT_FALSE(progress.DestroyWindow());
    }
    EXPECT_TRUE(frame.IsWindowEnabled());
  }
  // An owner already disabled stays so.
  frame.EnableWindow(FALSE);
  {
    CProgressDlg progress("Working", "Collecting", "", TRUE, FALSE, &status);
    EXPECT_TRUE(progress.DestroyWindow());
    EXPECT_FALSE(frame.IsWindowEnabled());
  }
  frame.EnableWindow(TRUE);
}

// "&Stop" posts the stop request to the main window once and shows the
// stop text; Escape destroys the window.
TEST_F(ProgressTest, StopAsksTheMainWindowOnceAndEscapeCloses) {
  CProgressDlg progress("Working", "Collecting", "Wait. Cleaning up...", TRUE, FALSE, &status);
  ASSERT_TRUE(progress.m_hWnd);
  HWND stop = ::GetDlgItem(progress.m_hWnd, IDC_PROGRESS_STOP);
  for (int press = 0; press < 2; ++press)
    ::SendMessageA(progress.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_PROGRESS_STOP, BN_CLICKED), (LPARAM)stop);
  MSG msg;
  EXPECT_TRUE(PeekMessageA(&msg, frame.m_hWnd, WM_LINK_STOP, WM_LINK_STOP, PM_REMOVE));
  EXPECT_EQ(1030u, msg.message);
  EXPECT_FALSE(PeekMessageA(&msg, frame.m_hWnd, WM_LINK_STOP, WM_LINK_STOP, PM_REMOVE));
  EXPECT_TRUE(progress.IsStopped());
  EXPECT_EQ("Wait. Cleaning up...", ControlText(progress, IDC_PROGRESS_TEXT));
  EXPECT_EQ("1:Wait. Cleaning up...( 0 % )", status.texts.back());
  ::SendMessageA(progress.m_hWnd, WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(progress.m_hWnd);
  EXPECT_TRUE(frame.IsWindowEnabled());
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
  ASSERT_EQ(3u, files.m_entries.size());
  EXPECT_STREQ("RESB", files.m_entries[0].m_file);
  EXPECT_EQ(1, files.m_entries[0].m_spg);
  EXPECT_STREQ("AF-1", files.m_entries[1].m_io);
  // A file no device holds has no device.
  EXPECT_STREQ("C", files.m_entries[2].m_node);
  EXPECT_STREQ("", files.m_entries[2].m_io);
  // The free program: a later one of the reply replaces an earlier; a
  // reply that does not parse leaves none.
  CFreeProgramReader program;
  ASSERT_EQ(0, program.Read("TRAFFIC RECORDING IDENTITY\nMP  CONTENTS\n1   CP LOAD\n6   SP LOAD\nEND\n",
                            (dir + "\\tridp.ppm").c_str()));
  EXPECT_EQ(6, program.m_mp);
  EXPECT_STREQ("SP LOAD", program.m_contents);
  EXPECT_NE(0, program.Read("TRAFFIC RECORDING IDENTITY\nMP  CONTENTS\nX   CP LOAD\nEND\n",
                            (dir + "\\tridp.ppm").c_str()));
  EXPECT_EQ(-1, program.m_mp);
  EXPECT_STREQ("", program.m_contents);
  CPrintoutTextReader text;
  EXPECT_EQ(0, text.Read("INFII TEXT", ""));
  EXPECT_STREQ("INFII TEXT", text.m_text);
}

}  // namespace
