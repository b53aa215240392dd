// The scheduler window in a hidden frame: its default and stored
// placement, the rows the scheduler keeps in step, sorting by column,
// deleting, copying and loading schedules. The questions are answered by
// a watchdog as the operator would.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apptest.h"
#include "partfakes.h"
#include "pxedit.h"
#include "pxtest_answer.h"
#include "pxtest_app.h"
#include "quiskwin.h"
#include "shotcase.h"
#include "scdask.h"
#include "scdfakes.h"
#include "scdwin.h"

namespace {

class TWinUi : public TScdUiHost {
 public:
  int ChooseScheduleFile(int, char* path) override {
    if (chosen.empty()) return 0;
    lstrcpynA(path, chosen.c_str(), MAX_PATH);
    return 1;
  }
  void WindowGone() override { ++gone; }
  TWin* OwnerWin() override { return owner; }
  TWin* owner = nullptr;
  std::string chosen;
  int gone = 0;
};

class ScdWindow : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    TSpinBut::Register();
    lists.reset(new TFreshLists);
    folder = NewTestFolder("scdwin");
    host.reset(new TRecordingHost(folder));
    host->channels[1] = {"CHAN-A", "Alpha"};
    scheduler.reset(new TScheduler(*host, 0));
    frame = CreateMainFrame(TestParts().Parts());
    TWin::wca.x = TWin::wca.y = 10;
    TWin::wca.cx = 900;
    TWin::wca.cy = 800;
    TWin::wca.style = WS_OVERLAPPEDWINDOW;
    ASSERT_TRUE(frame->Create());
    Own(frame->Handle());
    client = frame->GetClient()->Handle();
  }
  void TearDown() override {
    if (win && win->Handle()) DestroyWindow(win->Handle());
    AppTest::TearDown();
    scheduler.reset();
    lists.reset();
  }
  TScdWin* Open() {
    win = new TScdWin(frame, *scheduler, ui);
    EXPECT_TRUE(win->Create());
    return win;
  }
  // As the operator closes it.
  void Close() {
    SendMessageA(win->Handle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(win->Handle()));
    win = nullptr;
  }
  RECT InClient() {
    RECT r;
    GetWindowRect(win->Handle(), &r);
    MapWindowPoints(nullptr, client, (POINT*)&r, 2);
    return r;
  }
  TScdItem* Job(const char* name, int state, const SYSTEMTIME& start, int kind = ScdTransmit) {
    TScdItem* job = new TScdItem(kind, state, kind == ScdTransmit ? "C:\\cmd\\a.cmd" : "", 1, 0, name);
    job->start = job->nextStart = start;
    scheduler->AddJob(job);
    return job;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int row = 0; row < win->List()->GetItemCount(); ++row) names.push_back(win->List()->JobAt(row)->name);
    return names;
  }
  void ClickHeader(int column) {
    NMLISTVIEW info = {};
    info.hdr.hwndFrom = win->List()->Handle();
    info.hdr.idFrom = TScdList::Id;
    info.hdr.code = LVN_COLUMNCLICK;
    info.iItem = -1;
    info.iSubItem = column;
    SendMessageA(win->Handle(), WM_NOTIFY, TScdList::Id, (LPARAM)&info);
  }
  void Focus(TScdItem* job) { win->List()->FocusItem(win->List()->RowOf(job)); }

  TTestClock clock{At(2007, 3, 5, 9, 0)};
  std::unique_ptr<TFreshLists> lists;
  std::string folder;
  std::unique_ptr<TRecordingHost> host;
  std::unique_ptr<TScheduler> scheduler;
  TWinUi ui;
  TQuiskWin* frame = nullptr;
  HWND client = nullptr;
  TScdWin* win = nullptr;
};

TEST(ScdPlacement, WithoutAStoredOneTheWindowTakesTheLowerRightOfTheClient) {
  struct Case {
    RECT client, window;
  } cases[] = {
      {{0, 0, 800, 600}, {200, 220, 800, 410}},
      {{0, 0, 781, 559}, {195, 206, 781, 382}},
      {{10, 20, 410, 320}, {110, 140, 410, 230}},
  };
  for (const Case& c : cases) {
    RECT r = ScdDefaultPlacement(c.client);
    EXPECT_EQ(c.window.left, r.left) << c.client.right;
    EXPECT_EQ(c.window.top, r.top) << c.client.right;
    EXPECT_EQ(c.window.right, r.right) << c.client.right;
    EXPECT_EQ(c.window.bottom, r.bottom) << c.client.right;
  }
}

TEST_F(ScdWindow, WithoutAStoredPlacementItOpensByTheRule) {
  Open();
  RECT area, r = InClient();
  GetClientRect(client, &area);
  RECT expected = ScdDefaultPlacement(area);
  EXPECT_EQ(expected.left, r.left);
  EXPECT_EQ(expected.top, r.top);
  EXPECT_EQ(expected.right - expected.left, r.right - r.left);
  EXPECT_EQ(expected.bottom - expected.top, r.bottom - r.top);
  EXPECT_STREQ("Scheduler", win->FileName());
  EXPECT_EQ(TMdiWin::KindScheduler, win->Kind());
}

TEST_F(ScdWindow, ClosingStoresItsPlacementAndAMinimisedOneReopensRestored) {
  Open();
  MoveWindow(win->Handle(), 30, 40, 500, 300, TRUE);
  Close();
  Open();
  RECT r = InClient();
  EXPECT_EQ(30, r.left);
  EXPECT_EQ(40, r.top);
  EXPECT_EQ(500, r.right - r.left);
  ShowWindow(win->Handle(), SW_MINIMIZE);
  Close();
  SchedulerOptions options;
  LoadSchedulerOptions(options);
  EXPECT_EQ(0, options.windowState & 1) << "the minimised state is kept only while the program closes";
  Open();
  EXPECT_FALSE(IsIconic(win->Handle()));
  EXPECT_EQ(2, ui.gone);
}

TEST_F(ScdWindow, TheRowsFollowTheJobList) {
  TScdItem* first = Job("First", ScdWaiting, At(2007, 3, 5, 10, 0));
  Open();
  ASSERT_EQ(1, win->List()->GetItemCount());
  TScdItem* later = Job("Later", ScdWaiting, At(2007, 3, 5, 11, 0));
  EXPECT_EQ(later, win->List()->JobAt(0)) << "a new job is the top row";
  scheduler->SetJobState(first, ScdCancelled);
  LVITEMA item = {};
  item.mask = LVIF_IMAGE;
  item.iItem = win->List()->RowOf(first);
  win->List()->GetItem(&item);
  EXPECT_EQ(ScdCancelled - 1, item.iImage);
  scheduler->TrimByCount(0);
  EXPECT_EQ(1, win->List()->GetItemCount());
  EXPECT_EQ(-1, win->List()->RowOf(first));
}

TEST_F(ScdWindow, HeadersSortAndASecondClickReverses) {
  Job("Bravo", ScdWaiting, At(2007, 3, 5, 10, 0));
  Job("alpha", ScdCancelled, At(2007, 3, 5, 12, 0));
  Job("Charlie", ScdPending, At(2007, 3, 5, 11, 0));
  Open();
  ClickHeader(4);
  EXPECT_EQ((std::vector<std::string>{"alpha", "Charlie", "Bravo"}), Names()) << "the latest start first";
  ClickHeader(4);
  EXPECT_EQ((std::vector<std::string>{"Bravo", "Charlie", "alpha"}), Names());
  ClickHeader(1);
  EXPECT_EQ((std::vector<std::string>{"Bravo", "Charlie", "alpha"}), Names()) << "by state: waiting, pending, cancelled";
  ClickHeader(0);
  EXPECT_EQ((std::vector<std::string>{"alpha", "Bravo", "Charlie"}), Names());
}

TEST_F(ScdWindow, TheCellsAndTheCopiedRowTellTheJob) {
  TScdItem* once = Job("Once", ScdWaiting, At(2007, 3, 5, 10, 0));
  TScdItem* ever = Job("Ever", ScdFinished, At(2007, 3, 5, 10, 0));
  ever->forEver = 1;
  ever->unit = UnitDay;
  ever->interval = 2;
  ever->logging = 1;
  Open();
  char text[256];
  struct Cell {
    TScdItem* job;
    int column;
    std::string text;
  } cells[] = {
      {once, 1, "Waiting"},  {once, 2, "Transmit"}, {once, 3, "#1 Alpha"}, {once, 5, ""},
      {once, 6, "1"},        {once, 7, ""},         {once, 8, "-"},        {ever, 6, "for ever"},
      {ever, 7, "2 days"},   {ever, 8, "Enabled"},
  };
  for (const Cell& c : cells) {
    win->CellText(*c.job, c.column, text, sizeof text);
    EXPECT_EQ(c.text, text) << c.job->name << " column " << c.column;
  }
  win->CellText(*ever, 5, text, sizeof text);
  EXPECT_NE("", std::string(text)) << "a done job shows its stop";

  Focus(once);
  ASSERT_TRUE(win->EditCopy());
  ASSERT_TRUE(OpenClipboard(nullptr));
  HGLOBAL data = GetClipboardData(CF_TEXT);
  std::string copied = data ? (const char*)GlobalLock(data) : "";
  if (data) GlobalUnlock(data);
  CloseClipboard();
  char start[128];
  ScdTimeText(start, once->start);
  EXPECT_EQ(std::string("Waiting,Transmit,#1 Alpha,") + start + ",,1,,C:\\cmd\\a.cmd", copied);
}

// The items of the context menu as it opens: text and greyed flag; the
// menu is closed again at once.
std::vector<std::pair<std::string, bool>> MenuSeen;

void CALLBACK ReadMenu(HWND, UINT, UINT_PTR id, DWORD) {
  HWND popup = FindWindowA("#32768", nullptr);
  HMENU menu = popup ? (HMENU)SendMessageA(popup, MN_GETHMENU, 0, 0) : nullptr;
  if (!menu) return;
  KillTimer(nullptr, id);
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char text[64] = "";
    GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
    if (text[0]) MenuSeen.push_back({text, (GetMenuState(menu, i, MF_BYPOSITION) & MF_GRAYED) != 0});
  }
  EndMenu();
}

std::vector<std::pair<std::string, bool>> OpenMenu(std::function<void()> open) {
  MenuSeen.clear();
  SetTimer(nullptr, 0, 50, ReadMenu);
  open();
  return MenuSeen;
}

TEST_F(ScdWindow, TheContextMenuGreysWhatTheFocusedJobCannotDo) {
  TScdItem* active = Job("Active", ScdActive, At(2007, 3, 5, 8, 0));
  TScdItem* missed = Job("Missed", ScdMissed, At(2007, 3, 5, 7, 0));
  Open();
  typedef std::vector<std::pair<std::string, bool>> Items;
  // Below the last row no row is focused.
  Items none = OpenMenu([&] {
    SendMessageA(win->List()->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(20, 400));
  });
  EXPECT_EQ((Items{{"&Modify \t Enter", true},
                   {"&Add job \t Ins", false},
                   {"Add s&leep", false},
                   {"&Delete \t Del", true},
                   {"Delete a&ll", true},
                   {"&Load schedule... \t Ctrl+O", true},
                   {"&Save schedule... \t Ctrl+S", true},
                   {"Open scheduled &file", true},
                   {"&Options...", false}}),
            none);
  EXPECT_EQ(nullptr, win->List()->FocusedJob());
  Focus(missed);
  Items sendOrCancel = OpenMenu([&] { SendMessageA(win->Handle(), WM_COMMAND, TScdWin::CmContextMenu, 0); });
  EXPECT_EQ((Items{{"&Send immediately", false}, {"&Cancel", false}}), sendOrCancel);
  Focus(active);
  Items running = OpenMenu([&] { SendMessageA(win->Handle(), WM_COMMAND, TScdWin::CmContextMenu, 0); });
  ASSERT_EQ(9u, running.size());
  EXPECT_TRUE(running[0].second) << "an active job is not modified";
  EXPECT_TRUE(running[3].second) << "nor is a running transmission deleted";
  EXPECT_FALSE(running[7].second) << "its file can be opened";
}

TEST_F(ScdWindow, DeleteAsksAndSparesARunningTransmission) {
  TScdItem* active = Job("Active", ScdActive, At(2007, 3, 5, 8, 0));
  TScdItem* pending = Job("Pending", ScdPending, At(2007, 3, 5, 8, 0));
  Open();
  DialogAnswerer answers({{IDYES, "", {}, {}}}, IDNO, "Scheduled items", {nullptr, 20000});
  Focus(active);
  SendMessageA(win->Handle(), WM_COMMAND, TScdWin::CmModify, 0);
  SendMessageA(win->Handle(), WM_COMMAND, TScdWin::CmDelete, 0);
  EXPECT_EQ(0u, answers.Used()) << "neither Enter nor Del acts on an active transmission";
  EXPECT_TRUE(scheduler->Contains(active));
  Focus(pending);
  SendMessageA(win->Handle(), WM_COMMAND, TScdWin::CmDelete, 0);
  ASSERT_EQ(1u, answers.Used());
  EXPECT_EQ("Do you want to delete the selected item?", answers.Texts()[0]);
  EXPECT_EQ(1, scheduler->Count());
  EXPECT_EQ(1, win->List()->GetItemCount());
  // Deleting all is refused while a job is running.
  SendMessageA(win->Handle(), WM_COMMAND, TScdWin::CmDeleteAll, 0);
  EXPECT_EQ(1u, answers.Used());
  EXPECT_EQ(1, scheduler->Count());
}

TEST_F(ScdWindow, LoadingRefusesAFileThatIsNoSchedule) {
  Job("Kept", ScdWaiting, At(2007, 3, 5, 10, 0));
  Open();
  std::string bad = folder + "\\notes.txt", good = folder + "\\good.txt";
  ASSERT_TRUE(WriteText(bad, "just some notes\r\n"));
  ASSERT_TRUE(WriteText(good, ";THIS IS A SCHEDULED FILE CREATED BY TELLARC 6.0.0\r\n"
                              "TRANSMIT,WAITING,1,\"\",20070305,1200,,20070305,1200,1,0,hour,1,\"C:\\x.cmd\",0, 0,\"New\",0\r\n"));
  DialogAnswerer answers({}, IDOK, "Tellarc - Error", {nullptr, 20000});
  ui.chosen = bad;
  SendMessageA(win->Handle(), WM_COMMAND, TScdWin::CmLoad, 0);
  ASSERT_EQ(1u, answers.Used());
  EXPECT_EQ("Error: File\n\"" + bad + "\" is not a valid schedule", answers.Texts()[0]);
  EXPECT_EQ((std::vector<std::string>{"Kept"}), Names());
  ui.chosen = good;
  SendMessageA(win->Handle(), WM_COMMAND, TScdWin::CmLoad, 0);
  EXPECT_EQ((std::vector<std::string>{"New"}), Names());
  EXPECT_TRUE(scheduler->FirstCheck()) << "the next check handles what was missed";
}

// ------------------------------------------------------------ pictures

// Takes a picture of the dialog of that caption once it shows, one per
// page (the sheet's next page in between), then cancels it.
struct TDialogShots {
  std::string folder;
  const char* caption;
  std::vector<std::string> names;
  int saved;
};

DWORD WINAPI ShootPages(LPVOID data) {
  TDialogShots* shots = static_cast<TDialogShots*>(data);
  for (int i = 0; i < 200; ++i) {
    HWND dialog = FindWindowA("#32770", shots->caption);
    if (dialog && IsWindowVisible(dialog)) {
      for (size_t page = 0; page < shots->names.size(); ++page) {
        if (page) PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(ScdSheetTabs, TSheetDlg::NextPageCode), 0);
        Sleep(700);
        if (SaveWindow(dialog, shots->folder + "\\" + shots->names[page] + ".bmp")) {
          ++shots->saved;
          printf("picture: %s.bmp\n", shots->names[page].c_str());
        }
      }
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
      return 0;
    }
    Sleep(50);
  }
  return 1;
}

int Shoot(const std::string& folder, const char* caption, std::vector<std::string> names, std::function<void()> run) {
  TDialogShots shots{folder, caption, names, 0};
  HANDLE thread = CreateThread(nullptr, 0, ShootPages, &shots, 0, nullptr);
  run();
  WaitForSingleObject(thread, 20000);
  CloseHandle(thread);
  return shots.saved;
}

class ScdWindowPictures : public TShotCase, public ScdWindow {};

// The window with a job in each state, the job sheet's three pages, the
// sleep dialog and both questions; taken by scripts/scheduler-shots.sh.
TEST_F(ScdWindowPictures, DISABLED_Pictures) {
  ASSERT_TRUE(Shooting()) << "run by scripts/scheduler-shots.sh";
  char folder[MAX_PATH] = "";
  GetEnvironmentVariableA("QV_SHOT_FOLDER", folder, sizeof folder);
  ShowWindow(frame->Handle(), SW_SHOWNORMAL);
  MoveWindow(frame->Handle(), 0, 0, 980, 620, TRUE);
  const char* names[] = {"Night backup", "Alarm poll", "Traffic report", "Unit check",
                         "Weekly dump",  "Old cleanup", "Skipped test",  "While away"};
  for (int state = ScdWaiting; state <= ScdMissed; ++state) {
    TScdItem* job = Job(names[state - 1], state, At(2007, 3, 5, 8 + state, 15));
    job->runCount = state == ScdWaiting ? 3 : 1;
    job->unit = UnitHour;
    job->logging = state % 2;
    job->stop = At(2007, 3, 5, 9 + state, 0);
  }
  TScdItem* sleep = Job("Maintenance window", ScdWaiting, At(2007, 3, 6, 1, 0), ScdSleep);
  sleep->channel = AllChannels;
  sleep->stop = sleep->nextStop = At(2007, 3, 6, 3, 0);
  Open();
  ShowWindow(win->Handle(), SW_SHOWMAXIMIZED);
  Focus(scheduler->First()->next);
  TShotCase::Paint(frame->Handle());
  Settle();
  EXPECT_TRUE(Shot(frame->Handle(), "scheduler-window"));

  ui.owner = frame;
  clock.Set(At(2007, 3, 5, 7, 30));
  TScdItem* job = new TScdItem(ScdTransmit, ScdWaiting, "C:\\cmd\\night.cmd", 1, 1, "Night backup 2");
  job->start = job->nextStart = At(2007, 3, 5, 22, 0);
  EXPECT_EQ(3, Shoot(folder, "Tellarc - Add job to scheduler",
                     {"scheduler-sheet-general", "scheduler-sheet-repeat", "scheduler-sheet-log"},
                     [&] { RunJobSheet(*scheduler, ui, job, 1); }));
  delete job;
  TScdItem* nap = new TScdItem(ScdSleep, ScdWaiting, "", AllChannels, 0, "");
  nap->start = At(2007, 3, 5, 23, 0);
  nap->stop = At(2007, 3, 6, 1, 30);
  EXPECT_EQ(1, Shoot(folder, "Tellarc - Add sleep", {"scheduler-sleep"}, [&] { RunSleepDialog(*scheduler, ui, nap, 1); }));
  delete nap;
  int dontAsk = 0;
  EXPECT_EQ(1, Shoot(folder, "Tellarc - Missed items", {"scheduler-ask-missed"},
                     [&] { RunAskMissedDialog(frame, 2, &dontAsk); }));
  EXPECT_EQ(1, Shoot(folder, "Tellarc - Clock adjusted", {"scheduler-ask-time"},
                     [&] { RunAskClockDialog(frame, 1, &dontAsk); }));
}

}  // namespace
