// The status window on the real link: a monitor in the test stands for the
// image tool, a recording fake for the services below the window.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "logform.h"
#include "ncpform.h"
#include "pxtest_answer.h"
#include "pxtest_program.h"
#include "pxtest_wait.h"
#include "shotsave.h"

namespace {

// In milliseconds, as it is added to GetTickCount below. It bounds the waits for a condition; a
// passing wait should end long before it.
const DWORD kDeadline = 30000;

// Stands in for the services the window drives. It keeps counts and arguments in public fields,
// which the tests read and, for stats, fill in beforehand. It outlives the windows that Open()
// replaces, so its counts carry over from one window to the next unless a test clears them.
class RecordingServices : public NcpServices {
 public:
  struct Told {
    bool active;
    int node;
    std::string path;
  };
  void Start(TNCPForm*) override { ++starts; }
  void Stop() override { ++stops; }
  void SetActivation(bool active, int node, const AnsiString& path) override {
    told.push_back({active, node, path});
  }
  AnsiString ModuleName() override { return "BOOTMOD"; }
  // Hands out a copy of stats and reports success, so a test sets the counters before it sends the
  // message whose display it checks.
  bool Statistics(LLCStatisticsRecord& record) override {
    record = stats;
    return true;
  }
  int starts = 0, stops = 0;
  std::vector<Told> told;
  LLCStatisticsRecord stats{};
};

// Collects what the window reports over the link, in order of arrival. The lock lets Add run on a
// different thread from the test that reads. Nothing empties the list, so a code once received
// stays found for the rest of the test.
class Reports {
 public:
  Reports() { InitializeCriticalSection(&lock_); }
  ~Reports() { DeleteCriticalSection(&lock_); }
  void Add(const LinkData& d) {
    EnterCriticalSection(&lock_);
    got_.push_back(d);
    LeaveCriticalSection(&lock_);
  }
  // Returns a copy so that callers can loop over it without holding the lock; reports that arrive
  // later are not in it.
  std::vector<LinkData> Got() {
    EnterCriticalSection(&lock_);
    std::vector<LinkData> copy = got_;
    LeaveCriticalSection(&lock_);
    return copy;
  }
  bool Has(uint8_t code) {
    for (const LinkData& d : Got())
      if (d.bytes[0] == code) return true;
    return false;
  }

 private:
  CRITICAL_SECTION lock_;
  std::vector<LinkData> got_;
};

class NcpFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application->Title = "Lan Service";
    Open();
  }
  // The window and the monitor, attached to each other.
  void Open() {
    // The old pair goes first, the monitor before the window. The separate form.reset() matters:
    // reset(new TNCPForm) alone would build the new window while the old one still existed.
    monitor.reset();
    form.reset();
    form.reset(new TNCPForm(services));
    monitor.reset(new TIPCMonitor(5151));
    // Set before Activate, so that the first signal already finds its handler.
    monitor->OnSignal = [this](const LinkData& d) { reports.Add(d); };
    monitor->Activate();
    // Both ends must reach state 2 before a test sends commands. When this fails under SetUp,
    // gtest skips the test body.
    ASSERT_TRUE(PumpUntil([&] { return monitor->State() == 2 && form->Link()->State() == 2; }, kDeadline));
  }
  void TearDown() override {
    monitor.reset();
    form.reset();
  }
  // Sends a bare code, so a path, node or position must be put in the monitor before the call. The
  // 300 ms of pumping let the window's messages run; tests still wait for the result they need.
  void Command(uint8_t code) {
    monitor->SignalClient(code);
    PumpFor(300);
  }

  // Members are destroyed in reverse order, so services and reports, which the window and the
  // monitor's handler use, must stay declared above them.
  RecordingServices services;
  Reports reports;
  std::unique_ptr<TNCPForm> form;
  std::unique_ptr<TIPCMonitor> monitor;
};

TEST_F(NcpFormTest, TheFirstActivationStartsTheServicesOnceBeforeTheImageIsApplied) {
  EXPECT_EQ(form->Caption(), "Lan Service - Status");
  EXPECT_EQ(form->Odfilename->Caption, "<ejected>");
  EXPECT_EQ(form->ODnode->Caption, "-");
  monitor->SetActivation("C:\\images\\spg2.odi", 'B', 2);
  Command(lcActivate);
  ASSERT_TRUE(PumpUntil([&] { return services.told.size() == 1; }, kDeadline));
  EXPECT_EQ(services.starts, 1);
  EXPECT_TRUE(form->ServicesRunning());
  // Segment 2 with letter B gives 2 * 16 + 2 = 34; letter A would give 33.
  EXPECT_EQ(services.told[0].node, 34);
  EXPECT_TRUE(services.told[0].active);
  EXPECT_EQ(services.told[0].path, "C:\\images\\spg2.odi");
  EXPECT_EQ(form->ActiveNode(), 34);
  EXPECT_EQ(form->Odfilename->Caption, "spg2.odi");
  EXPECT_EQ(form->ODnode->Caption, "SPG=2 Node=B");
  ASSERT_TRUE(PumpUntil([&] { return reports.Has(lrStarted); }, kDeadline));

  // A second activation, letter '-': no node, the services not told, not
  // started again.
  monitor->SetActivation("C:\\images\\none.odi", '-', 0);
  Command(lcActivate);
  // Waits on the caption because the services hear nothing of this activation, so the fake shows
  // no change to wait for.
  ASSERT_TRUE(PumpUntil([&] { return form->Odfilename->Caption == "none.odi"; }, kDeadline));
  EXPECT_EQ(services.starts, 1);
  EXPECT_EQ(services.told.size(), 1u);
  EXPECT_EQ(form->ActiveNode(), 0);
  EXPECT_EQ(form->ODnode->Caption, "SPG=0 Node=-");

  Command(lcDeactivate);
  ASSERT_TRUE(PumpUntil([&] { return form->Odfilename->Caption == "<ejected>"; }, kDeadline));
  // Exactly two entries, the first activation and this deactivation, confirm that the '-'
  // activation in between added none.
  ASSERT_EQ(services.told.size(), 2u);
  EXPECT_FALSE(services.told[1].active);
}

TEST_F(NcpFormTest, ConnectedNodesAreShownAndReportedOnAChangeOnly) {
  form->ReceiveConnMsg(17, 34);
  ASSERT_TRUE(PumpUntil([&] { return reports.Has(lrNodes); }, kDeadline));
  // The doubled ampersand is how a Windows caption shows a single one; a lone '&' would mark the
  // next character as a shortcut.
  EXPECT_EQ(form->ConnNodes->Caption, "17 && 34");
  for (const LinkData& d : reports.Got()) {
    if (d.bytes[0] == lrNodes) {
      // The first node sits in the low byte and the second in the next one: 34 * 256 + 17 = 8721.
      EXPECT_EQ(LinkValue32(d), 34 * 256 + 17);
    }
  }
  size_t before = reports.Got().size();
  form->ReceiveConnMsg(17, 34);
  // An absent report gives no event to wait for, so the test pumps for a fixed time and then
  // compares the total count.
  PumpFor(500);
  EXPECT_EQ(reports.Got().size(), before);
  form->ReceiveConnMsg(0, 0);
  ASSERT_TRUE(PumpUntil([&] { return reports.Has(lrNoNode); }, kDeadline));
  EXPECT_EQ(form->ConnNodes->Caption, "<none>");
}

TEST_F(NcpFormTest, ABootIsFollowedEventByEventAndReportedToTheImageTool) {
  form->ReceiveBootMsg(1, 0);
  form->ReceiveBootMsg(6, 0);
  form->ReceiveBootMsg(2, 2048);
  ASSERT_TRUE(PumpUntil([&] { return form->BootActivity->Caption == "Try booting"; }, kDeadline));
  // Filled in before the next-block message, since the window gets a copy of the record when it
  // asks; the 5 must then appear in TxPck.
  services.stats.counter[8] = 5;  // frames handed to the adapter
  form->ReceiveBootMsg(3, 2048);
  // The fake's name is BOOTMOD; the window shows it in lower case.
  ASSERT_TRUE(PumpUntil([&] { return form->BootModule->Caption == "bootmod"; }, kDeadline));
  EXPECT_EQ(form->SpAct2->Caption, "Waiting for continue booting");
  EXPECT_EQ(form->TxPck->Caption, "5");
  EXPECT_EQ(form->BootActivity->Caption, "Booting");
  form->ReceiveBootMsg(3, 4096);
  form->ReceiveBootMsg(4, 0);
  ASSERT_TRUE(PumpUntil([&] { return form->BootActivity->Caption == "Boot Closed"; }, kDeadline));
  // The figure depends on how long the test took between the messages, so just the unit is
  // checked.
  EXPECT_NE(form->TxRate->Caption.find("bit/s"), AnsiString::npos);
  EXPECT_EQ(form->SpAct2->Caption, "");
  form->ReceiveBootMsg(7, 0);
  ASSERT_TRUE(PumpUntil([&] { return form->BootActivity->Caption == "Booting rejected"; }, kDeadline));
  EXPECT_EQ(form->TxRate->Caption, "0");
  // Inquiry, first block, two next blocks, closed.
  auto bootReports = [&] {
    std::vector<std::pair<int, int>> boot;
    for (const LinkData& d : reports.Got())
      if (d.bytes[0] == lrBoot) boot.push_back({LinkValue16(d), LinkValue32(d)});
    return boot;
  };
  // Seven boot messages went in and five pairs come out: codes 6 and 7 change the window but send
  // no boot report.
  std::vector<std::pair<int, int>> want = {{1, 0}, {2, 1}, {3, 1}, {3, 2}, {4, 4}};
  ASSERT_TRUE(PumpUntil([&] { return bootReports().size() >= want.size(); }, kDeadline));
  // The wait above ends at five reports. Pumping on gives a surplus one time to arrive, which the
  // exact comparison would then catch.
  PumpFor(300);
  std::vector<std::pair<int, int>> boot = bootReports();
  EXPECT_EQ(boot, want);
}

TEST_F(NcpFormTest, AShowWithAPositionOffTheScreenIsPulledBack) {
  monitor->SetPosition(5000, 5000);
  Command(lcShow);
  RECT r;
  // The condition fills r on each pass, so after success r holds the rectangle that passed.
  // Windows parks a minimized window at negative coordinates, hence the test on r.left.
  ASSERT_TRUE(PumpUntil(
      [&] {
        GetWindowRect(form->Handle(), &r);
        return !IsIconic(form->Handle()) && IsWindowVisible(form->Handle()) && r.left > 0;
      },
      kDeadline));
  EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
  // The window is pushed against the right edge and kept 23 pixels above the bottom: on a 1024 by
  // 768 screen, right is 1024 and bottom 745.
  EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYSCREEN) - 23);
  Command(lcMinimize);
  ASSERT_TRUE(PumpUntil([&] { return IsIconic(form->Handle()) != FALSE; }, kDeadline));
}

TEST_F(NcpFormTest, DetailsTogglesTheBootGroupAndTheButtonText) {
  EXPECT_EQ(form->DetailButton->Caption(), "&Details >>");
  RECT small, big;
  GetWindowRect(form->Handle(), &small);
  form->DetailButton->Click();
  GetWindowRect(form->Handle(), &big);
  EXPECT_TRUE(form->Detailed());
  EXPECT_EQ(form->DetailButton->Caption(), "No &Details");
  EXPECT_EQ(form->DetailButton->Hint, "Hide detailed status");
  // BootActivity stands for the boot group here: the window must grow when it appears, and the
  // second click must hide it again.
  EXPECT_GT(big.bottom - big.top, small.bottom - small.top);
  EXPECT_TRUE(form->BootActivity->Visible());
  form->DetailButton->Click();
  EXPECT_FALSE(form->BootActivity->Visible());
  EXPECT_EQ(form->DetailButton->Caption(), "&Details >>");
}

TEST_F(NcpFormTest, ResetCommAsksOnceOrTwiceAndOnlyBothYesesStopTheServicesAndClose) {
  const std::string first =
      "Are you sure you want to close Lan Service now?\rThis operation will disable the ability to communicate with "
      "the SP!";
  const std::string second =
      "Lan Service is currently connected.\rThis operation will disable communication with the SP!\rAre you really "
      "sure you want to disconnect now?";
  // Each row gives the state of the services, the answers in order, the number of boxes expected
  // and whether the window closes. The second question comes only with running services, so a
  // single Yes closes an idle window.
  struct Case {
    bool running;
    std::vector<int> answers;
    size_t boxes;
    bool closed;
  } cases[] = {
      {false, {IDNO}, 1, false},
      {false, {IDYES}, 1, true},
      {true, {IDNO}, 1, false},
      {true, {IDYES, IDNO}, 2, false},
      {true, {IDYES, IDYES}, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (&c - cases));
    // The first case uses the window from SetUp. Later ones need a new one, because a confirmed
    // close leaves the button disabled and the window hidden.
    if (&c != cases) Open();
    // The fake is shared by the cases, so its counts must start from zero in each.
    services.starts = services.stops = 0;
    if (c.running) {
      monitor->SetActivation("C:\\images\\spg1.odi", 'A', 1);
      Command(lcActivate);
      ASSERT_TRUE(PumpUntil([&] { return form->ServicesRunning(); }, kDeadline));
    }
    SetWindowPos(form->Handle(), nullptr, 120, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    form->Show();
    RECT where;
    GetWindowRect(form->Handle(), &where);
    std::vector<DialogAnswerer::Answer> script;
    for (int a : c.answers) script.push_back({a, "", {}, {}});
    // Must exist before the click, because the confirmation boxes are modal and Click does not
    // return until they are answered.
    DialogAnswerer answerer(script, IDNO, "Confirm", {nullptr, kDeadline});
    form->ExitButton->Click();
    PumpFor(300);
    ASSERT_FALSE(answerer.TimedOut());
    std::vector<std::string> texts = answerer.Texts();
    // Has to be fatal, as the texts are indexed right after it.
    ASSERT_EQ(texts.size(), c.boxes);
    EXPECT_EQ(texts[0], first);
    if (c.boxes > 1) EXPECT_EQ(texts[1], second);
    // Over the window, 23 and 40 pixels in.
    std::vector<DialogAnswerer::Seen> seen = answerer.SeenBoxes();
    for (size_t i = 0; i < seen.size(); ++i) {
      // With the window at 120, 90, the first box belongs at 143, 113 and the second at 160, 130.
      int offset = i ? 40 : 23;
      EXPECT_EQ(seen[i].rect.left, where.left + offset) << i;
      EXPECT_EQ(seen[i].rect.top, where.top + offset) << i;
    }
    // Closing an idle window calls no Stop, since nothing was started; of the five cases, just the
    // last expects one.
    EXPECT_EQ(services.stops, c.closed && c.running ? 1 : 0);
    EXPECT_EQ(form->ServicesRunning(), c.running && !c.closed);
    EXPECT_EQ(form->ExitButton->Enabled(), !c.closed);
    EXPECT_EQ(IsWindowVisible(form->Handle()) != FALSE, !c.closed);
    if (c.closed && c.running) EXPECT_TRUE(PumpUntil([&] { return reports.Has(lrStopping); }, kDeadline));
  }
}

TEST_F(NcpFormTest, LogShowsTheLogWindowBelowTheStatusWindow) {
  TLogForm log;
  form->LogWindow = &log;
  SetWindowPos(form->Handle(), nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  form->Show();
  form->LogButton->Click();
  RECT status;
  GetWindowRect(form->Handle(), &status);
  EXPECT_TRUE(log.Visible());
  EXPECT_EQ(log.Caption(), "Lan Service - Log");
  EXPECT_EQ(log.Left(), status.left + 23);
  // The log's top edge meets the status window's bottom edge, with the left edge 23 pixels further
  // in.
  EXPECT_EQ(log.Top(), status.bottom);
}

TEST_F(NcpFormTest, AboutShowsTheBoxModallyOverTheWindow) {
  Taboutw about(BesideTest("lanserve.exe"));
  form->AboutBox = &about;
  SetWindowPos(form->Handle(), nullptr, 150, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  form->Show();
  // The closer thread writes box and the test reads it after join, so it needs no lock.
  RECT status, box = {};
  GetWindowRect(form->Handle(), &status);
  // The box runs its own loop; another thread sees it and closes it.
  std::atomic<bool> seen{false};
  std::thread closer([&] {
    // The signed difference keeps the loop right when the tick count wraps. From 0xFFFFFFF0 the
    // deadline becomes 0x7520, and the difference is still -30000, so the wait goes on.
    DWORD until = GetTickCount() + kDeadline;
    while (!IsWindowVisible(about.Handle()) && (int)(GetTickCount() - until) < 0) Sleep(10);
    // Measured before the close is posted, while the box is still in place.
    GetWindowRect(about.Handle(), &box);
    seen = IsWindowVisible(about.Handle()) != FALSE;
    // Posted even when the wait ran out, so that the modal loop can end, Click can return and the
    // join is reached.
    PostMessageA(about.Handle(), WM_CLOSE, 0, 0);
  });
  form->AboutButton->Click();
  closer.join();
  EXPECT_TRUE(seen);
  EXPECT_EQ(box.left, status.left + 23);
  EXPECT_EQ(box.top, status.top + 23);
  EXPECT_EQ(about.Caption(), "Lan Service - About");
}

// The lamp: lit by a message at the next tick, out once more than 2
// seconds of ticks have passed without one.
TEST_F(NcpFormTest, TheLampStaysLitTwoSecondsAfterTheLastMessage) {
  ASSERT_TRUE(PumpUntil([&] { return form->OdLedImage->Caption == "LEDOFF"; }, kDeadline));
  form->ReceiveVoddrMsg(3, 0);
  ASSERT_TRUE(PumpUntil([&] { return form->OdLedImage->Caption == "LEDON"; }, kDeadline));
  // Taken after the lamp was seen lit, so the time measured below cannot be longer than the time
  // it really stayed on.
  DWORD lit = GetTickCount();
  EXPECT_EQ(form->OdMessCnt->Caption, "1");
  EXPECT_EQ(form->MOdAct->Caption, "Read");
  ASSERT_TRUE(PumpUntil([&] { return form->OdLedImage->Caption == "LEDOFF"; }, kDeadline));
  EXPECT_GE(GetTickCount() - lit, 2000u);

  // Boot messages keep it lit while they come more often than that.
  form->ReceiveBootMsg(6, 0);
  ASSERT_TRUE(PumpUntil([&] { return form->OdLedImage->Caption == "LEDON"; }, kDeadline));
  bool stayed = true;
  for (int i = 0; i < 10; ++i) {
    form->ReceiveBootMsg(6, 0);
    // The condition returns false on purpose: the pump then runs its full 400 ms and samples the
    // lamp on each pass. Ten rounds make about 4 seconds, twice the hold time, so a lamp that
    // ignored the repeated messages would be seen going out.
    PumpUntil([&] {
      stayed = stayed && form->OdLedImage->Caption == "LEDON";
      return false;
    }, 400);
  }
  EXPECT_TRUE(stayed);
  lit = GetTickCount();
  ASSERT_TRUE(PumpUntil([&] { return form->OdLedImage->Caption == "LEDOFF"; }, kDeadline));
  // The last message went in about 400 ms before lit was taken, which leaves 2000 - 400 = 1600 ms.
  EXPECT_GE(GetTickCount() - lit, 1600u);
}

TEST_F(NcpFormTest, AClickOnTheMessageCountStartsItAgain) {
  form->ReceiveVoddrMsg(3, 0);
  form->ReceiveVoddrMsg(2, 0);
  ASSERT_TRUE(PumpUntil([&] { return form->OdMessCnt->Caption == "2"; }, kDeadline));
  RECT count = form->OdMessCnt->BoundsRect();
  LPARAM at = MAKELPARAM(count.left + 4, count.top + 4);
  // The click goes to the form at a point 4 pixels inside the label's bounds. SendMessage returns
  // after the window has handled it, so the caption can be checked without pumping.
  SendMessageA(form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(form->Handle(), WM_LBUTTONUP, 0, at);
  EXPECT_EQ(form->OdMessCnt->Caption, "0");
  form->ReceiveVoddrMsg(3, 0);
  ASSERT_TRUE(PumpUntil([&] { return form->OdMessCnt->Caption == "1"; }, kDeadline));
  // A click beside it leaves the count.
  at = MAKELPARAM(count.right + 40, count.top + 4);
  SendMessageA(form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  EXPECT_EQ(form->OdMessCnt->Caption, "1");
}

TEST(NcpAbout, TheVersionLabelKeepsTheFirstTwoNumbers) {
  struct Case {
    const char* text;
    const char* label;
  } cases[] = {{"4.2.17.3", "4.2"}, {"4.2", "4.2"}, {"4", "4"}, {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(AboutVersion(c.text), c.label) << c.text;
}

// Pictures for scripts/lanserve-shots.sh (a disabled case, run under
// Xvfb): the status window collapsed and detailed during a boot, and the
// log window.
TEST_F(NcpFormTest, DISABLED_Pictures) {
  char folder[MAX_PATH] = "";
  // The call returns 0 when the variable is not set, which ends the case before a picture is
  // taken.
  ASSERT_TRUE(GetEnvironmentVariableA("QV_SHOT_FOLDER", folder, sizeof folder)) << "run by scripts/lanserve-shots.sh";
  monitor->SetActivation("C:\\images\\spg1.odi", 'A', 1);
  Command(lcActivate);
  form->ReceiveConnMsg(17, 0);
  form->ReceiveVoddrMsg(1, 0);
  form->ReceiveBootMsg(1, 0);
  form->ReceiveBootMsg(2, 2048);
  ASSERT_TRUE(PumpUntil([&] { return form->BootActivity->Caption == "Try booting"; }, kDeadline));
  // Set between the first block and the next ones, so that the counters are ready when the window
  // asks for them during the boot.
  services.stats.counter[8] = 412;
  services.stats.counter[9] = 3;
  form->ReceiveBootMsg(3, 65536);
  form->ReceiveBootMsg(3, 65536);
  ASSERT_TRUE(PumpUntil([&] { return form->BootActivity->Caption == "Booting"; }, kDeadline));
  PumpFor(400);
  SetWindowPos(form->Handle(), nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  form->Show();
  EXPECT_TRUE(ShotWindow(folder, form->Handle(), "lanserve-status"));
  form->DetailButton->Click();
  // Gives the enlarged window time to paint before it is captured.
  PumpFor(300);
  EXPECT_TRUE(ShotWindow(folder, form->Handle(), "lanserve-details"));
  TLogForm log;
  log.AppendLine("12:00:01.120 Lan Service started");
  log.AppendLine("12:00:02.410 Node 17 connected");
  log.AppendLine("12:00:02.950 Boot inquiry from node 17 accepted");
  form->LogWindow = &log;
  form->LogButton->Click();
  PumpFor(400);
  EXPECT_TRUE(ShotWindow(folder, log.Handle(), "lanserve-log"));
}

}  // namespace
