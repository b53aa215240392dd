// The job sheet and the sleep dialog as the operator meets them: the
// steps run from a timer of the dialog's own loop, find their window by
// its caption and act through messages; what the dialogs store in the job
// and the questions they put are checked.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pxedit.h"
#include "pxtest_answer.h"
#include "pxtest_app.h"
#include "scdfakes.h"
#include "scdprop.h"

namespace {

// ------------------------------------------------------------ driving

// Steps run one at a time from a thread timer; a step returns true when
// it is done (false: the window it wants is not up yet). Actions post
// their messages, so a question a click opens does not run inside a step.
class TDriver {
 public:
  typedef std::function<bool()> Step;
  // The script is kept in static storage, so only one driver may exist at a time; a new one
  // replaces the steps and starts from the first. The timer has no window, so its ticks arrive
  // through whichever message loop the thread is running, including that of a modal dialog.
  explicit TDriver(std::vector<Step> script) {
    Steps() = std::move(script);
    Next() = 0;
    id = SetTimer(nullptr, 0, 30, Tick);
  }
  ~TDriver() { KillTimer(nullptr, id); }
  bool Done() const { return Next() == Steps().size(); }
  // Index, from 0, of the step that has not finished; equal to the number of steps when all are
  // done.
  size_t Reached() const { return Next(); }

 private:
  // Static because the timer callback gets no pointer to the driver.
  static std::vector<Step>& Steps() {
    static std::vector<Step> steps;
    return steps;
  }
  static size_t& Next() {
    static size_t next;
    return next;
  }
  // A step may itself pump messages, for example when a sent message opens a modal window. The
  // busy mark keeps a tick that arrives then from running the same step a second time, as Next
  // moves on only after the step has returned true.
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    static bool busy = false;
    if (busy || Next() >= Steps().size()) return;
    busy = true;
    if (Steps()[Next()]()) ++Next();
    busy = false;
  }
  // Windows picks the id of a timer without a window, so the returned value is needed to stop it.
  UINT_PTR id;
};

// Takes off spaces only, at both ends: in "  Backup  " the first letter is at 2 and the last at 7,
// so 7 - 2 + 1 = 6 characters remain. Text made up of spaces gives an empty string.
std::string Trim(const char* text) {
  std::string s(text);
  size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? "" : s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Passed through EnumWindows: the caption goes in, the window comes out.
struct TShown {
  const char* caption;
  HWND found;
};

// EnumWindows also lists windows of other processes, hence the test of the process id. "#32770" is
// the system's dialog class, which message boxes have too, so this finds both. The whole caption
// must match; returning FALSE ends the search at the first hit.
BOOL CALLBACK FindShown(HWND wnd, LPARAM arg) {
  TShown* shown = (TShown*)arg;
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  char cls[16] = "";
  GetClassNameA(wnd, cls, sizeof cls);
  if (pid != GetCurrentProcessId() || lstrcmpA(cls, "#32770") || !IsWindowVisible(wnd) ||
      StoredWindowText(wnd) != shown->caption)
    return TRUE;
  shown->found = wnd;
  return FALSE;
}

// A dialog of this process shown with that caption.
HWND Shown(const char* caption) {
  TShown shown = {caption, nullptr};
  EnumWindows(FindShown, (LPARAM)&shown);
  return shown.found;
}

// Searches below the direct children, because the sheet's controls sit on pages inside it.
std::string Text(HWND dialog, int id) { return WindowText(FindDescendant(dialog, id)); }

// The change is sent to the page that holds the control, not to the sheet, and sent rather than
// posted: when this returns the page has already dealt with the new text.
void SetText(HWND dialog, int id, const std::string& text) {
  HWND item = FindDescendant(dialog, id);
  SetWindowTextA(item, text.c_str());
  SendMessageA(GetParent(item), WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), (LPARAM)item);
}

// CB_SETCURSEL does not notify the parent, so the page would not learn of the choice without the
// message sent here. The index is the position in the list, not a channel number.
void Choose(HWND dialog, int id, int index) {
  HWND list = FindDescendant(dialog, id);
  SendMessageA(list, CB_SETCURSEL, index, 0);
  SendMessageA(GetParent(list), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)list);
}

// Posted, so the step is over before a dialog opened by the button starts its own loop. The
// message goes to the parent directly and would arrive even if the button were disabled.
void Press(HWND dialog, int id) {
  HWND button = FindDescendant(dialog, id);
  PostMessageA(GetParent(button), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)button);
}

// The message box of that caption: its text, answered with the button.
TDriver::Step Answer(const char* caption, int button, std::string* text) {
  // Captures by value, so the caption and the text pointer are copied; the string pointed to must
  // outlive the dialog. While the box is not up the step returns false and is tried again at the
  // next tick.
  return [=] {
    HWND box = Shown(caption);
    if (!box) return false;
    if (text) *text = Text(box, 15);
    PostMessageA(box, WM_COMMAND, button, 0);
    return true;
  };
}

TDriver::Step On(const char* caption, std::function<void(HWND)> act) {
  // The act runs once, at the first tick that finds the dialog visible. The locals it captures by
  // reference belong to the test, which waits in the dialog call meanwhile.
  return [=] {
    HWND dialog = Shown(caption);
    if (!dialog) return false;
    act(dialog);
    return true;
  };
}

// --------------------------------------------------------------- fixture

class TTestUi : public TScdUiHost {
 public:
  int FrameVisible() override { return visible; }
  void MakeTransmitPath(const char* entered, char* out, int size) override {
    // A name without a backslash is placed in transmitDir, so "nightly.cmd" becomes a path in the
    // test folder; an entry with one is kept as it stands.
    std::string path = strchr(entered, '\\') ? entered : transmitDir + "\\" + entered;
    lstrcpynA(out, path.c_str(), size);
  }
  int SelectChannel(char* identity, int size) override {
    // An empty directoryChoice plays the operator who picks nothing.
    if (directoryChoice.empty()) return 0;
    lstrcpynA(identity, directoryChoice.c_str(), size);
    return 1;
  }
  int ShowCalendar(unsigned* year, unsigned* month, unsigned* day) override {
    *year = calendar.wYear;
    *month = calendar.wMonth;
    *day = calendar.wDay;
    // Reports a chosen date each time; a test sets calendar before the dialog opens.
    return 1;
  }
  int visible = 0;
  std::string transmitDir, directoryChoice;
  SYSTEMTIME calendar = {};
};

class ScdProp : public testing::Test {
 protected:
  void SetUp() override {
    // A dialog template that uses a control class fails to open if the class is not registered, so
    // this comes before any sheet.
    TSpinBut::Register();
    folder = NewTestFolder("scdprop");
    host.reset(new TRecordingHost(folder));
    host->channels[1] = {"CHAN-A", "Alpha"};
    // Channel 2 is left out on purpose of the checks: list positions and channel numbers then
    // differ, and a mix-up of the two shows.
    host->channels[3] = {"CHAN-C", "Gamma"};
    host->directory["DIR-Z"] = "Zulu (directory)";
    ui.transmitDir = folder;
    scheduler.reset(new TScheduler(*host, 0));
  }
  void TearDown() override {
    // Drops the scheduler while the host and the clock still exist.
    scheduler.reset();
  }
  // The caller owns the job until it is given to AddJob. Both start and nextStart are set, as the
  // scheduler and the dialogs read the next start separately from the first.
  TScdItem* NewTransmit(const char* name, const SYSTEMTIME& start) {
    TScdItem* job = new TScdItem(ScdTransmit, ScdWaiting, "", 1, 0, name);
    job->start = job->nextStart = start;
    return job;
  }
  // Runs the sheet with the script; the script must have ended it.
  TScdItem* Sheet(TScdItem* job, int isNew, std::vector<TDriver::Step> script) {
    // The driver must be running before the call below, which returns only when the sheet has
    // closed. A script that does not close the sheet leaves the test waiting there.
    TDriver driver(std::move(script));
    TScdItem* result = RunJobSheet(*scheduler, ui, job, isNew);
    EXPECT_TRUE(driver.Done()) << "stopped at step " << driver.Reached();
    return result;
  }
  TScdItem* RunSleep(TScdItem* job, int isNew, std::vector<TDriver::Step> script) {
    TDriver driver(std::move(script));
    // As with the sheet: the timer drives the dialog from inside this call, and the driver stops
    // it on leaving.
    TScdItem* result = RunSleepDialog(*scheduler, ui, job, isNew);
    EXPECT_TRUE(driver.Done()) << "stopped at step " << driver.Reached();
    return result;
  }

  TTestApp app;
  // Half a minute past nine: a start of 9:00 still counts as the present minute, and a start taken
  // from the clock must come out as 9:00.
  TTestClock clock{At(2007, 3, 5, 9, 0, 30)};
  std::string folder;
  std::unique_ptr<TRecordingHost> host;
  std::unique_ptr<TScheduler> scheduler;
  TTestUi ui;
};

// Steps find the sheet by its exact caption, which differs between adding, modifying and viewing;
// a wrong mode therefore shows up as a step that finds no window.
const char AddTitle[] = "Tellarc - Add job to scheduler";
const char ModifyTitle[] = "Tellarc - Modify scheduled job";

// ------------------------------------------------------------ the sheet

TEST_F(ScdProp, ANewJobStartingInThePastStartsNowOnTheChosenChannel) {
  ui.visible = 1;
  // One minute before the clock's 9:00. The status line says so, yet OK accepts the job and
  // replaces its start by the current minute. The empty name makes the sheet supply "Job #1".
  std::unique_ptr<TScdItem> job(NewTransmit("", At(2007, 3, 5, 8, 59)));
  std::string sent, missing;
  TScdItem* stored = Sheet(job.get(), 1,
                           {On(AddTitle,
                               [&](HWND sheet) {
                                 SetText(sheet, ScdFile, "nightly.cmd");
                                 Choose(sheet, ScdChannelList, 1);  // "#3 Gamma"
                                 sent = Text(sheet, ScdStartStatus);
                                 PostMessageA(sheet, WM_COMMAND, IDOK, 0);
                               }),
                            Answer("Tellarc - Warning", 8, &missing)});
  ASSERT_EQ(job.get(), stored);
  EXPECT_EQ("The scheduled time is in the past", sent);
  EXPECT_STREQ("Job #1", job->name);
  EXPECT_EQ(folder + "\\nightly.cmd", job->commandFile);
  // The warning quotes the name as typed, although the job holds the full path, and it does not
  // stop the job from being stored.
  EXPECT_EQ("Warning: File 'nightly.cmd' does not exist.", missing);
  EXPECT_EQ(3, job->channel);
  EXPECT_STREQ("CHAN-C", job->channelIdentity);
  EXPECT_EQ("2007-03-05 09:00", Stamp(job->start));
  EXPECT_EQ("2007-03-05 09:00", Stamp(job->nextStart));
  EXPECT_EQ(0, job->editing);
}

TEST_F(ScdProp, NamesTakenInAnotherCaseAreRefused) {
  scheduler->AddJob(NewTransmit("Backup", At(2007, 3, 6, 9, 0)));
  scheduler->AddJob(NewTransmit("Alpha run", At(2007, 3, 6, 9, 0)));
  // The job added last stands first, so this is "Alpha run".
  TScdItem* own = scheduler->First();
  // The command file really exists here, so a warning that appears can only be about the name.
  WriteText(folder + "\\a.cmd", "EXA;\r\n");
  lstrcpynA(own->commandFile, (folder + "\\a.cmd").c_str(), ScdPathSize);
  struct Case {
    int existing;  // 0 a new job, 1 the job "Alpha run"
    const char* name;
    bool refused;
  } cases[] = {
      {0, "backup", true},
      {0, "  Backup  ", true},
      {0, "Fresh", false},
      {1, "ALPHA RUN", false},
      {1, "BACKUP", true},
  };
  for (const Case& c : cases) {
    // Only a new job is owned here; the existing one belongs to the scheduler's list. The sheet
    // does not add the accepted job to that list, so the name "Fresh" does not affect the later
    // cases.
    std::unique_ptr<TScdItem> fresh(c.existing ? nullptr : NewTransmit("", At(2007, 3, 6, 9, 0)));
    if (fresh) lstrcpynA(fresh->commandFile, own->commandFile, ScdPathSize);
    TScdItem* job = c.existing ? own : fresh.get();
    std::string question;
    std::vector<TDriver::Step> script = {On(c.existing ? ModifyTitle : AddTitle, [&](HWND sheet) {
      // The job's own name in other capitals is accepted, since the comparison must leave out the
      // job being edited. "BACKUP" is refused because a different job has that name.
      SetText(sheet, ScdName, c.name);
      PostMessageA(sheet, WM_COMMAND, IDOK, 0);
    })};
    // A refusal keeps the sheet open, so two more steps are needed: one to close the warning, one
    // to cancel the sheet. That cancel is why the result is null.
    if (c.refused)
      script.push_back(Answer("Tellarc - Warning", 8, &question)),
          script.push_back(On(c.existing ? ModifyTitle : AddTitle,
                              [](HWND sheet) { PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0); }));
    TScdItem* stored = Sheet(job, !c.existing, script);
    EXPECT_EQ(c.refused, stored == nullptr) << c.name;
    if (c.refused)
      EXPECT_EQ("Warning: Name '" + Trim(c.name) + "' is already in use", question) << c.name;
    else
      EXPECT_STREQ(c.name, job->name);
  }
}

TEST_F(ScdProp, TheStatusLineTurnsToThePastOnceTheMinuteHasGone) {
  std::unique_ptr<TScdItem> job(NewTransmit("Soon", At(2007, 3, 5, 9, 0)));
  std::string before, after;
  DWORD openedAt = 0, movedAt = 0;
  Sheet(job.get(), 1,
        {On(AddTitle,
            [&](HWND sheet) {
              before = Text(sheet, ScdStartStatus);
              openedAt = GetTickCount();
            }),
         // The page notes the entered minute at a tick of its second timer.
         [&] {
           // Returning false repeats the step at the next tick, so the wait does not block the
           // sheet's loop and its own timers go on running.
           if (GetTickCount() - openedAt < 1500) return false;
           clock.Set(At(2007, 3, 5, 9, 1, 0));
           movedAt = GetTickCount();
           return true;
         },
         [&] {
           HWND sheet = Shown(AddTitle);
           after = Text(sheet, ScdStartStatus);
           // Polls until the line has changed, but for five seconds at most. After that the sheet
           // is cancelled all the same, so a line that did not change fails the comparison below
           // instead of holding the test for ever.
           if (after.find("past") == std::string::npos && GetTickCount() - movedAt < 5000) return false;
           PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
           return true;
         }});
  EXPECT_EQ(0u, before.find("Start time: Monday, ")) << before;
  EXPECT_EQ("The scheduled time is in the past", after);
}

TEST_F(ScdProp, AJobThatRanOnceOpensWithItsSettingsFixed) {
  std::unique_ptr<TScdItem> job(NewTransmit("Hourly", At(2007, 3, 5, 8, 0)));
  // One run of three is done, and the next is due at 10:00, an hour after the clock. The job is
  // still waiting, so the sheet opens to modify, but with its settings locked.
  job->runsDone = 1;
  job->runCount = 3;
  job->unit = UnitHour;
  job->interval = 1;
  job->nextStart = At(2007, 3, 5, 10, 0);
  std::vector<int> disabled;
  std::string runs, status;
  Sheet(job.get(), 0, {On(ModifyTitle, [&](HWND sheet) {
          // Collects the disabled controls in this order; the comparison fails if one of them is
          // still enabled.
          for (int id : {ScdName, ScdFile, ScdChannelList, ScdStartTime, ScdStartDate, ScdUnitList, ScdLogToFile})
            if (!IsWindowEnabled(FindDescendant(sheet, id))) disabled.push_back(id);
          runs = Text(sheet, ScdRunsText);
          status = Text(sheet, ScdStartStatus);
          PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
        })});
  EXPECT_EQ((std::vector<int>{ScdName, ScdFile, ScdChannelList, ScdStartTime, ScdStartDate, ScdUnitList, ScdLogToFile}),
            disabled);
  EXPECT_EQ("Run 1 time", runs);
  EXPECT_EQ(0u, status.find("Next start time: Monday, ")) << status;
}

TEST_F(ScdProp, AFinishedJobIsOnlyViewed) {
  std::unique_ptr<TScdItem> job(NewTransmit("Done", At(2007, 3, 4, 8, 0)));
  job->state = ScdFinished;
  job->runsDone = 1;
  job->stop = At(2007, 3, 4, 8, 5);
  // Starts as true, so the test cannot pass by a step that did not run.
  bool okShown = true;
  std::string cancel, status;
  TScdItem* stored = Sheet(job.get(), 0, {On("Tellarc - View scheduled job", [&](HWND sheet) {
                             okShown = IsWindowVisible(GetDlgItem(sheet, IDOK)) != 0;
                             cancel = WindowText(GetDlgItem(sheet, IDCANCEL));
                             status = Text(sheet, ScdStartStatus);
                             PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
                           })});
  EXPECT_EQ(nullptr, stored);
  EXPECT_FALSE(okShown);
  EXPECT_EQ("Close", cancel);
  EXPECT_EQ(0u, status.find("Stopped: Sunday, ")) << status;
}

TEST_F(ScdProp, CancelPutsBackTheUnitAndTheFileAndClearsTheEditingMark) {
  std::unique_ptr<TScdItem> job(NewTransmit("Keep", At(2007, 3, 6, 9, 0)));
  lstrcpynA(job->commandFile, "old.cmd", ScdPathSize);
  job->runCount = 2;
  int editing = 0;
  Sheet(job.get(), 0, {On(ModifyTitle, [&](HWND sheet) {
          // Read while the sheet is up: the mark is what keeps the scheduler from starting a job
          // under edit, so it must be 1 now and 0 after closing.
          editing = job->editing;
          Choose(sheet, ScdUnitList, UnitWeek);
          SetText(sheet, ScdFile, "new.cmd");
          PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
        })});
  EXPECT_EQ(1, editing);
  EXPECT_EQ(UnitImmediately, job->unit);
  EXPECT_STREQ("old.cmd", job->commandFile);
  EXPECT_EQ(0, job->editing);
}

TEST_F(ScdProp, TodaysLogIsAskedAboutAndYesterdaysIsNot) {
  char today[MAX_PATH], yesterday[MAX_PATH];
  // The log's name depends on the date. The job starts on 6 March, but the day that matters for
  // the question is the clock's, 5 March; the file of 4 March is there to show that an older log
  // raises none.
  MakeScheduledLogPath(today, (folder + "\\").c_str(), "Nightly", At(2007, 3, 5, 0, 0));
  MakeScheduledLogPath(yesterday, (folder + "\\").c_str(), "Nightly", At(2007, 3, 4, 0, 0));
  ASSERT_TRUE(WriteText(yesterday, "old\r\n"));
  auto run = [&](std::vector<TDriver::Step> after, std::string* asked) {
    std::unique_ptr<TScdItem> job(NewTransmit("Nightly", At(2007, 3, 6, 9, 0)));
    lstrcpynA(job->commandFile, "n.cmd", ScdPathSize);
    std::vector<TDriver::Step> script = {On(AddTitle, [&](HWND sheet) {
      // Sent, not posted, so the box is ticked before OK is handled.
      SendMessageA(FindDescendant(sheet, ScdLogToFile), BM_CLICK, 0, 0);
      PostMessageA(sheet, WM_COMMAND, IDOK, 0);
    })};
    script.insert(script.end(), after.begin(), after.end());
    TScdItem* stored = Sheet(job.get(), 1, script);
    // -1 tells a sheet that was cancelled from a job stored without logging.
    return stored ? job->logging : -1;
  };
  EXPECT_EQ(1, run({}, nullptr));
  EXPECT_FALSE(FileExists(today)) << "the name is proved and removed again";

  ASSERT_TRUE(WriteText(today, "today\r\n"));
  std::string asked;
  // Cancel stays in the sheet; Append then closes it and keeps the file.
  EXPECT_EQ(1, run({Answer("Tellarc - Log file", 545, &asked),
                    On(AddTitle, [](HWND sheet) { PostMessageA(sheet, WM_COMMAND, IDOK, 0); }),
                    Answer("Tellarc - Log file", 549, nullptr)},
                   nullptr));
  EXPECT_EQ(std::string("Log file '") + today + "' already exists", asked);
  EXPECT_TRUE(FileExists(today));
  // The previous run left the file in place, so the question comes again.
  EXPECT_EQ(1, run({Answer("Tellarc - Log file", 548, nullptr)}, nullptr));
  EXPECT_FALSE(FileExists(today)) << "overwrite removes the old log";
}

TEST_F(ScdProp, AChannelOfTheDirectoryBindsTheJobByItsIdentity) {
  ui.directoryChoice = "DIR-Z";
  std::unique_ptr<TScdItem> job(NewTransmit("Remote", At(2007, 3, 6, 9, 0)));
  lstrcpynA(job->commandFile, "r.cmd", ScdPathSize);
  ui.calendar = At(2007, 4, 1, 0, 0);
  std::string entry;
  Sheet(job.get(), 1, {On(AddTitle, [&](HWND sheet) {
          SendMessageA(FindDescendant(sheet, ScdChannelButton), BM_CLICK, 0, 0);
          SendMessageA(FindDescendant(sheet, ScdCalendarButton), BM_CLICK, 0, 0);
          HWND list = FindDescendant(sheet, ScdChannelList);
          char text[256] = "";
          SendMessageA(list, CB_GETLBTEXT, SendMessageA(list, CB_GETCURSEL, 0, 0), (LPARAM)text);
          entry = text;
          PostMessageA(sheet, WM_COMMAND, IDOK, 0);
        })});
  EXPECT_EQ("Zulu (directory)", entry);
  // The chosen channel is not one of the host's numbered ones, so the number is 0 and only the
  // identity ties the job to it.
  EXPECT_EQ(0, job->channel);
  EXPECT_STREQ("DIR-Z", job->channelIdentity);
  EXPECT_STREQ("Zulu (directory)", job->channelDisplay);
  EXPECT_EQ("2007-04-01 09:00", Stamp(job->start)) << "the calendar's date, the entered time";
}

TEST_F(ScdProp, TheFileButtonTakesTheChosenCommandFile) {
  std::string file = folder + "\\chosen.cmd";
  ASSERT_TRUE(WriteText(file, "EXA;\r\n"));
  std::unique_ptr<TScdItem> job(NewTransmit("Pick", At(2007, 3, 6, 9, 0)));
  // Set up before the sheet, so that it is ready when the file dialog appears inside the sheet's
  // loop.
  DialogAnswerer answers({{IDOK, file, {}, {}}}, IDCANCEL, "Select command file", {nullptr, 30000});
  std::string shown;
  Sheet(job.get(), 1, {On(AddTitle, [&](HWND sheet) { Press(sheet, ScdFileButton); }),
                       [&] {
                         HWND sheet = Shown(AddTitle);
                         shown = Text(sheet, ScdFile);
                         // The new job has no command file, so the field stays empty until the
                         // file dialog has returned its choice; until then the step is repeated.
                         if (shown.empty()) return false;
                         PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
                         return true;
                       }});
  EXPECT_EQ(1u, answers.Used());
  EXPECT_EQ(file, shown);
}

// ------------------------------------------------------------ the sleep

TEST_F(ScdProp, ASleepNeedsAStopAfterItsStart) {
  std::unique_ptr<TScdItem> job(new TScdItem(ScdSleep, ScdWaiting, "", AllChannels, 0, ""));
  job->start = At(2007, 3, 5, 10, 0);
  // Equal to the start: the limit case, which must be refused just like an earlier stop.
  job->stop = At(2007, 3, 5, 10, 0);
  struct Seen {
    std::string first, last;
    bool ok;
  } equal, later;
  auto look = [](HWND dialog, Seen& seen) {
    seen.first = Text(dialog, ScdStartStatus);
    seen.last = Text(dialog, ScdStopStatus);
    seen.ok = IsWindowEnabled(GetDlgItem(dialog, IDOK)) != 0;
  };
  ui.calendar = At(2007, 3, 6, 0, 0);
  std::string channel;
  TScdItem* stored = RunSleep(job.get(), 1,
                           {On("Tellarc - Add sleep",
                               [&](HWND dialog) {
                                 look(dialog, equal);
                                 // OK is refused while the stop is not after the start.
                                 SendMessageA(dialog, WM_COMMAND, IDOK, 0);
                                 // The calendar gives 6 March and the entered time stays, so the
                                 // stop becomes 10:00 on Tuesday, a day after the start, and OK is
                                 // enabled.
                                 SendMessageA(GetDlgItem(dialog, ScdSleepStopCalendar), BM_CLICK, 0, 0);
                                 look(dialog, later);
                                 Choose(dialog, ScdSleepChannelList, 0);
                                 PostMessageA(dialog, WM_COMMAND, IDOK, 0);
                               })});
  ASSERT_EQ(job.get(), stored);
  EXPECT_EQ(0u, equal.first.find("Start time: Monday, ")) << equal.first;
  EXPECT_EQ("The scheduled stop time is before the start time", equal.last);
  EXPECT_FALSE(equal.ok);
  EXPECT_EQ(0u, later.last.find("Stop time: Tuesday, ")) << later.last;
  EXPECT_TRUE(later.ok);
  EXPECT_STREQ("Sleep #1", job->name);
  EXPECT_EQ(AllChannels, job->channel);
  EXPECT_STREQ("All Channels", job->channelIdentity);
  EXPECT_EQ("2007-03-06 10:00", Stamp(job->stop));
  // The stop for the next run is set along with the stop itself; the scheduler ends a sleep by it.
  EXPECT_EQ("2007-03-06 10:00", Stamp(job->nextStop));
}

// Entry 2 leads to channel 3, as channel 2 does not exist. In the last case the stop at 12:00 is
// still ahead, so only the start at 8:00 causes the refusal; a job sheet would move such a start
// to now.
TEST_F(ScdProp, ASleepOnAChannelAndAPastStartAreRefusedOrStored) {
  struct Case {
    SYSTEMTIME start;
    int entry;  // of the channel list: 0 all, 1 "#1 Alpha", 2 "#3 Gamma"
    bool stored;
    int channel;
    const char* identity;
  } cases[] = {
      {At(2007, 3, 5, 11, 0), 1, true, 1, "CHAN-A"},
      {At(2007, 3, 5, 11, 0), 2, true, 3, "CHAN-C"},
      {At(2007, 3, 5, 8, 0), 1, false, 0, ""},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TScdItem> job(new TScdItem(ScdSleep, ScdWaiting, "", AllChannels, 0, "Nap"));
    job->start = c.start;
    job->stop = At(2007, 3, 5, 12, 0);
    std::string status;
    std::vector<TDriver::Step> script = {On("Tellarc - Add sleep", [&](HWND dialog) {
      Choose(dialog, ScdSleepChannelList, c.entry);
      status = Text(dialog, ScdStartStatus);
      PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    })};
    // The refused dialog is still open after OK and has to be cancelled for the call to return.
    if (!c.stored)
      script.push_back(On("Tellarc - Add sleep", [](HWND dialog) { PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0); }));
    TScdItem* stored = RunSleep(job.get(), 1, script);
    EXPECT_EQ(c.stored, stored != nullptr) << c.entry;
    if (c.stored) {
      EXPECT_EQ(c.channel, job->channel);
      EXPECT_STREQ(c.identity, job->channelIdentity);
    } else {
      EXPECT_EQ("The scheduled start time is in the past", status);
      EXPECT_EQ(AllChannels, job->channel) << "Cancel puts the channel back";
    }
  }
}

TEST_F(ScdProp, ADoneSleepIsOnlyViewed) {
  std::unique_ptr<TScdItem> job(new TScdItem(ScdSleep, ScdFinished, "", AllChannels, 0, "Old nap"));
  job->runsDone = 1;
  job->stop = At(2007, 3, 4, 12, 0);
  // Both start as true, so each must be seen to be off while the dialog is up.
  bool okShown = true, runCountOn = true;
  std::string cancel, status;
  RunSleep(job.get(), 0, {On("Tellarc - View sleep", [&](HWND dialog) {
          okShown = IsWindowVisible(GetDlgItem(dialog, IDOK)) != 0;
          runCountOn = IsWindowEnabled(GetDlgItem(dialog, ScdSleepRunCount)) != 0;
          cancel = WindowText(GetDlgItem(dialog, IDCANCEL));
          status = Text(dialog, ScdStartStatus);
          PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        })});
  EXPECT_FALSE(okShown);
  EXPECT_FALSE(runCountOn);
  EXPECT_EQ("Close", cancel);
  EXPECT_EQ(0u, status.find("Stopped: Sunday, ")) << status;
}

}  // namespace
