// The log window and the log properties dialog, with the real log thread's
// steps posting their lines from another thread.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>

#include "logform.h"
#include "pxtest_answer.h"
#include "pxtest_dir.h"

namespace {

// Handles what is queued for this thread and returns without waiting for more.
void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// Must run on the thread that made the windows, or their messages stay undelivered. The signed
// difference of ticks keeps the 60 second limit right when the tick count wraps.
bool PumpUntil(const std::function<bool()>& done) {
  DWORD until = GetTickCount() + 60000;
  while (!done()) {
    if ((int)(GetTickCount() - until) > 0) return false;
    Pump();
    Sleep(5);
  }
  return true;
}

class LogFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<LogEntry> drop;
    TakeLogEntries(drop);
    LogLevels = 1u << AlwaysMsg;
  }
  // LogLevels is global, and the dialog test leaves further levels on.
  void TearDown() override { LogLevels = 1u << AlwaysMsg; }
  std::string dir = NewTestFolder("logform");
};

TEST_F(LogFormTest, ShowNearPlacesItBelowTheStatusWindowWithinTheScreen) {
  TLogForm form;
  // The form is 360 by 200 and goes to left + 23 and top + height. In the third case sh - 100 + 50
  // + 200 passes the bottom, so it goes to top - 200 = sh - 300. Coordinates that would be
  // negative become 0: -50 + 23 in the fourth case, 10 - 200 in the last.
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  struct Case {
    int left, height, top;
    int x, y;
  } cases[] = {
      {100, 50, 100, 123, 150},         // below, 23 to the right
      {sw - 100, 50, 100, sw - 360, 150},  // would not fit: at the right edge
      {100, 50, sh - 100, 123, sh - 300},  // would pass the bottom: above
      {-50, 50, 10, 0, 60},               // never left of the screen
      {100, sh, 10, 123, 0},              // nor above it
  };
  for (const Case& c : cases) {
    form.ShowNear(true, c.left, c.height, c.top);
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(form.Left(), c.x) << c.left << " " << c.top;
    EXPECT_EQ(form.Top(), c.y) << c.left << " " << c.top;
    EXPECT_EQ(form.Width(), 360);
    EXPECT_EQ(form.Height(), 200);
  }
  EXPECT_EQ(form.Caption(), Application->Title + " - Log");
  form.ShowNear(false, 0, 0, 0);
  EXPECT_FALSE(form.Visible());
}

TEST_F(LogFormTest, OptionsMenuSwitchesFileLoggingAndTheStatusBarShowsThePath) {
  TLogForm form;
  logWindow log(dir + "\\", &form);
  // The two need each other: the log writes to the form as its view, and the menu switches
  // FileLogging through the log attached here.
  form.Attach(&log);
  std::string path = log.FileName();
  ASSERT_EQ(form.OptionsMenu.Count(), 3);
  EXPECT_EQ(form.CopyItem->Caption, "Copy log contents to file");
  EXPECT_EQ(form.FileItem->Caption, "Enable write of log to file");
  EXPECT_EQ(form.CancelItem->Caption, "Cancel");
  EXPECT_EQ(form.Status->SimpleText(), " ");
  form.FileItem->OnExecute();
  EXPECT_TRUE(form.FileItem->Checked);
  EXPECT_TRUE(log.FileLogging);
  EXPECT_EQ(form.Status->SimpleText(), "Log to file: " + path);
  // The log calls this when it changes files, and while file logging is on the status bar must
  // follow.
  form.SetLogFileName("C:\\other\\log1.txt");
  EXPECT_EQ(form.Status->SimpleText(), "Log to file: C:\\other\\log1.txt");
  form.FileItem->OnExecute();
  EXPECT_FALSE(form.FileItem->Checked);
  EXPECT_FALSE(log.FileLogging);
  EXPECT_EQ(form.Status->SimpleText(), " ");
}

DWORD WINAPI TickLog(LPVOID log) {
  ((logWindow*)log)->Tick();
  return 0;
}

TEST_F(LogFormTest, LinesFromTheLogThreadReachTheWindowAndTheFirstStays) {
  TLogForm form;
  logWindow log(dir + "\\", &form);
  form.Attach(&log);
  form.ShowNear(true, 10, 10, 10);
  for (int i = 1; i <= 205; ++i) LogMessage(AlwaysMsg, "line ", i);
  HANDLE thread = CreateThread(nullptr, 0, TickLog, &log, 0, nullptr);
  // This wait handles no messages, so Tick must post its lines: sending them would block the log
  // thread until this thread dispatches again.
  WaitForSingleObject(thread, 60000);
  CloseHandle(thread);
  ASSERT_TRUE(PumpUntil([&] { return form.Text->LineCount() == 201 && form.Text->Lines()[200].find("line 205") != std::string::npos; }));
  EXPECT_NE(form.Text->Lines()[0].find("line 1"), std::string::npos);
  EXPECT_NE(form.Text->Lines()[1].find("line 6"), std::string::npos);
  // The control holds what the lines say.
  EXPECT_EQ(GetWindowTextLengthA(form.Text->Handle()), (int)form.Text->Text().size() - 2);  // no CR LF after the last
  // Copied to a file as they stand.
  std::string copy = dir + "\\copy.txt";
  ASSERT_TRUE(form.SaveLines(copy));
  EXPECT_EQ(ReadFileBytes(copy), form.Text->Text());
}

TEST_F(LogFormTest, CopyAsksForTheFileAndAnUnwritableOneGetsTheErrorBox) {
  TLogForm form;
  form.AppendLine("12:00:00   first 1");
  form.AppendLine("12:00:01   second 2");
  std::string copy = dir + "\\chosen.txt";
  {
    DialogAnswerer answerer({{IDOK, copy}});
    form.CopyItem->OnExecute();
    EXPECT_EQ(answerer.Used(), 1u);
  }
  EXPECT_EQ(ReadFileBytes(copy), "12:00:00   first 1\r\n12:00:01   second 2\r\n");
  std::string bad = dir + "\\no\\such\\folder\\x.txt";
  DialogAnswerer answerer({{IDOK, ""}});
  EXPECT_FALSE(form.SaveLines(bad));
  ASSERT_EQ(answerer.Used(), 1u);
  EXPECT_NE(answerer.Texts()[0].find("Can not write to file:"), std::string::npos) << answerer.Texts()[0];
  EXPECT_NE(answerer.Texts()[0].find(bad), std::string::npos) << answerer.Texts()[0];
  // A copy over an earlier one that cannot be written leaves the earlier one whole.
  std::string fresh = copy + ".new";
  // A folder with this name keeps SaveLines from creating its new file there, so the failure comes
  // before the earlier copy is touched.
  ASSERT_TRUE(CreateDirectoryA(fresh.c_str(), nullptr));
  form.AppendLine("12:00:02   third 3");
  EXPECT_FALSE(form.SaveLines(copy));
  EXPECT_EQ(ReadFileBytes(copy), "12:00:00   first 1\r\n12:00:01   second 2\r\n");
  RemoveDirectoryA(fresh.c_str());
}

// Lives on the test's stack, so the test waits for the thread before the struct goes.
struct PropsDriver {
  TLogPropForm* props;
  std::vector<int> check;
  TButton* button;
};

// Works the modal dialog from a second thread, since the double click does not return until the
// dialog closes. SendMessage finishes each check before the button's click is posted. The messages
// set boxes and clear none, so the checks add up over the rounds.
DWORD WINAPI DriveProps(LPVOID arg) {
  PropsDriver* d = (PropsDriver*)arg;
  DWORD until = GetTickCount() + 60000;
  while (!IsWindowVisible(d->props->Handle()) && (int)(GetTickCount() - until) < 0) Sleep(10);
  for (int level : d->check) SendMessageA(d->props->Level[level]->Handle(), BM_SETCHECK, BST_CHECKED, 0);
  PostMessageA(d->props->Handle(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), (LPARAM)d->button->Handle());
  return 0;
}

TEST_F(LogFormTest, DoubleClickWarnsThenTheDialogSetsTheLevelsOnOk) {
  TLogForm form;
  form.ShowNear(true, 100, 50, 100);
  for (int i = 0; i < kSwitchedLevels; ++i) EXPECT_EQ(form.Properties.Level[i]->Caption(), kLevelNames[i]);
  EXPECT_EQ(form.Properties.Caption(), "Log Properties");
  // Round one gives 8192 + 1 + 128 = 8321. Round two checks box 12 but cancels, so the levels
  // stay. Round three checks nothing, yet box 12 is still set and OK adds 4096, giving 12417. Bit
  // 13 is in each result without a round checking it.
  struct Round {
    std::vector<int> check;
    bool ok;
    uint16_t levels;
  } rounds[] = {
      {{0, 7}, true, (1u << 13) | 1u | (1u << 7)},
      {{12}, false, (1u << 13) | 1u | (1u << 7)},  // Cancel changes nothing
      {{}, true, (1u << 13) | 1u | (1u << 7) | (1u << 12)},  // the boxes kept their states
  };
  for (const Round& r : rounds) {
    DialogAnswerer answerer({{IDOK, ""}});
    PropsDriver driver{&form.Properties, r.check, r.ok ? form.Properties.OkButton : form.Properties.CancelButton};
    HANDLE thread = CreateThread(nullptr, 0, DriveProps, &driver, 0, nullptr);
    SendMessageA(form.Text->Handle(), WM_LBUTTONDBLCLK, 0, 0);
    WaitForSingleObject(thread, 60000);
    CloseHandle(thread);
    ASSERT_EQ(answerer.Used(), 1u);
    EXPECT_NE(answerer.Texts()[0].find("Enableling more log-levels will affect the performance"), std::string::npos);
    EXPECT_EQ(LogLevels.load(), r.levels);
  }
  EXPECT_EQ(form.Properties.Left(), form.Left() + 23);
  EXPECT_EQ(form.Properties.Top(), form.Top() + 23);
  EXPECT_FALSE(IsWindowVisible(form.Properties.Handle()));
}

TEST_F(LogFormTest, ClearAllRestoreAndDefault) {
  TLogPropForm props;
  EXPECT_FALSE(props.RestoreButton->Enabled());
  EXPECT_EQ(props.RestoreButton->Hint, "Restore values after last Clear All");
  EXPECT_FALSE(IsWindowVisible(props.DefaultButton->Handle()));
  props.Level[1]->SetChecked(true);
  props.Level[11]->SetChecked(true);
  // Clear All remembers the boxes before it empties them, here 1 and 11, and from then on Restore
  // is available.
  props.ClearAllButton->Click();
  for (TCheckBox* box : props.Level) EXPECT_FALSE(box->Checked());
  EXPECT_TRUE(props.RestoreButton->Enabled());
  props.RestoreButton->Click();
  for (int i = 0; i < kSwitchedLevels; ++i) EXPECT_EQ(props.Level[i]->Checked(), i == 1 || i == 11) << i;
  props.DefaultButton->Click();
  for (TCheckBox* box : props.Level) EXPECT_FALSE(box->Checked());
}

TEST_F(LogFormTest, OptionsButtonStaysAtTheRightEdge) {
  TLogForm form;
  // Two widths are needed, since only a change of size shows that the button moves with the
  // panel's right edge and keeps 4 pixels from it.
  for (int width : {360, 600}) {
    form.SetBounds(0, 0, width, 200);
    RECT client = {};
    GetClientRect(form.TopPanel->Handle(), &client);
    EXPECT_EQ(form.OptionsButton->Left() + form.OptionsButton->Width(), client.right - 4) << width;
  }
}

}  // namespace
