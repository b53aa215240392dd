// "Clock synch..." against the emulator's I/O group: the clock read with
// "CACLP;" into dialog 201 beside the PC's clock, the dialog's tips and
// help, a time that cannot be read, a refused clock change, the PC's
// clock set to the reading taken after the confirmation, and the reader's
// texts. The PC's clock is set through a stand-in: no test changes it.
#include <string>
#include <vector>

#include "frametest.h"
#include "linktest.h"
#include "lmclock.h"
#include "lmframe.h"
#include "pxtest_answer.h"

namespace {

const char kDialog[] = "RavixTool - Clock synch";

bool Holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The application, with its help calls recorded.
class TClockApp : public CRavixtApp {
 public:
  void WinHelp(DWORD_PTR data, UINT command) override { help.push_back({data, command}); }
  std::vector<std::pair<DWORD_PTR, UINT>> help;
};

// What the PC's clock would have been set to, and whether it may be.
struct TClockStandIn {
  TClockStandIn() : kept(PcClockSetter) {
    Calls().clear();
    Refuse() = false;
    PcClockSetter = Set;
  }
  ~TClockStandIn() { PcClockSetter = kept; }
  static BOOL WINAPI Set(const SYSTEMTIME* local) {
    Calls().push_back(*local);
    return Refuse() ? FALSE : TRUE;
  }
  static std::vector<SYSTEMTIME>& Calls() {
    static std::vector<SYSTEMTIME> calls;
    return calls;
  }
  static bool& Refuse() {
    static bool refuse = false;
    return refuse;
  }
  BOOL(WINAPI* kept)(const SYSTEMTIME*);
};

// The tools' clock stopped at one moment while it lives.
struct TStoppedNow {
  explicit TStoppedNow(CTime at) : kept(CTime::Clock) {
    Moment() = at.GetTime();
    CTime::Clock = [] { return Moment(); };
  }
  ~TStoppedNow() { CTime::Clock = kept; }
  static __time64_t& Moment() {
    static __time64_t moment = 0;
    return moment;
  }
  __time64_t (*kept)();
};

class ClockTest : public ::testing::Test {
 protected:
  void Open(std::vector<std::pair<std::string, std::string>> readings, bool refused = false) {
    TMmlEmulatorOptions options = IoGroupOptions();
    options.ioGroup.clockReadings = readings;
    if (refused) options.ioGroup.refusedVerbs = {"CACLP"};
    emulator.SetOptions(options);
    ASSERT_NE(0, port = emulator.Start());
    ASSERT_TRUE(LoadFrameWithModels(app.m_frame));
    app.m_pMainWnd = &app.m_frame;
    app.m_frame.ShowWindow(SW_SHOW);
    // The splash goes at once, as its timer ends it.
    if (HWND splash = FindSplash()) SendMessageA(splash, WM_TIMER, 1, 0);
    ASSERT_TRUE(app.MakeRunObjects());
    ASSERT_TRUE(OpenIoGroupLink(*app.m_link, port, "clock"));
  }
  void TearDown() override {
    if (app.m_link && app.m_link->GetSource()) app.m_link->CloseChannel();
    app.m_pMainWnd = nullptr;
    if (app.m_frame.m_hWnd) app.m_frame.DestroyWindow();
    emulator.Stop();
  }
  void ClockSynch() { app.m_frame.SendMessage(WM_COMMAND, ID_CLOCK_SYNCH); }
  int Clocks() {
    int n = 0;
    for (const std::string& line : emulator.Client(1).commands) n += line == "CACLP;";
    return n;
  }

  TMmlEmulator emulator;
  int port = 0;
  TClockApp app;
  TClockStandIn clock;
};

// The first reading in the dialog; "Synchronize" reads the clock again and
// sets the PC's to that second reading, to the second, without a message.
TEST_F(ClockTest, ThePcClockGetsTheSecondReading) {
  Open({{"261220", "101500"}, {"261220", "101507"}});
  TStoppedNow now(CTime(2026, 12, 20, 9, 58, 30));
  {
    DialogAnswerer dialog({{IDOK}}, IDCANCEL, kDialog, {nullptr, 60000});
    DialogAnswerer boxes({}, IDOK, "RavixTool", {nullptr, 60000});
    ClockSynch();
    ASSERT_EQ(1u, dialog.Used());
    const std::string& shown = dialog.Texts()[0];
    EXPECT_TRUE(Holds(shown, "PC clock:2026-12-20 09:58:30")) << shown;
    EXPECT_TRUE(Holds(shown, "Ravix clock:2026-12-20 10:15:00")) << shown;
    EXPECT_TRUE(Holds(shown, "To synchronize your PC clock with the Ravix time select synchronize.")) << shown;
    EXPECT_EQ(0u, boxes.Used());
  }
  EXPECT_EQ(2, Clocks());
  ASSERT_EQ(1u, TClockStandIn::Calls().size());
  const SYSTEMTIME& set = TClockStandIn::Calls()[0];
  EXPECT_EQ((std::vector<int>{2026, 12, 20, 0, 10, 15, 7, 0}),
            (std::vector<int>{set.wYear, set.wMonth, set.wDay, set.wDayOfWeek, set.wHour, set.wMinute, set.wSecond,
                              set.wMilliseconds}));
}

// A time of four characters cannot be read: the warning, and no dialog.
TEST_F(ClockTest, AFourCharacterTimeGivesNoDialog) {
  Open({{"261220", "1015"}});
  {
    DialogAnswerer boxes({}, IDOK, "RavixTool", {nullptr, 60000});
    DialogAnswerer dialog({}, IDCANCEL, kDialog, {nullptr, 60000});
    ClockSynch();
    ASSERT_EQ(1u, boxes.Used());
    EXPECT_EQ("Could not interpret the Ravix time.", boxes.Texts()[0]);
    EXPECT_EQ(0u, dialog.Used());
  }
  EXPECT_EQ(1, Clocks());
  EXPECT_TRUE(TClockStandIn::Calls().empty());
}

// The change refused (no right to set the time): the authorisation message
// once, after the dialog.
TEST_F(ClockTest, ARefusedChangeShowsTheAuthorisationMessage) {
  Open({{"261220", "101500"}});
  TClockStandIn::Refuse() = true;
  {
    DialogAnswerer dialog({{IDOK}}, IDCANCEL, kDialog, {nullptr, 60000});
    DialogAnswerer boxes({}, IDOK, "RavixTool", {nullptr, 60000});
    ClockSynch();
    EXPECT_EQ(1u, dialog.Used());
    ASSERT_EQ(1u, boxes.Used());
    EXPECT_EQ("Could not change the PC clock. \nYou must be authorized to perform this action.", boxes.Texts()[0]);
  }
  EXPECT_EQ(1u, TClockStandIn::Calls().size());
}

// Cancel changes nothing and reads the clock only once; a second reading
// that cannot be read is the same warning and sets nothing.
TEST_F(ClockTest, CancelAndAnUnreadableSecondReadingSetNothing) {
  Open({{"261220", "101500"}, {"261220", "101501"}, {"2612", "101507"}});
  {
    DialogAnswerer dialog({{IDCANCEL}}, IDCANCEL, kDialog, {nullptr, 60000});
    DialogAnswerer boxes({}, IDOK, "RavixTool", {nullptr, 60000});
    ClockSynch();
    EXPECT_EQ(1u, dialog.Used());
    EXPECT_EQ(0u, boxes.Used());
  }
  EXPECT_EQ(1, Clocks());
  {
    DialogAnswerer dialog({{IDOK}}, IDCANCEL, kDialog, {nullptr, 60000});
    DialogAnswerer boxes({}, IDOK, "RavixTool", {nullptr, 60000});
    ClockSynch();
    EXPECT_EQ(1u, dialog.Used());
    ASSERT_EQ(1u, boxes.Used());
    EXPECT_EQ("Could not interpret the Ravix time.", boxes.Texts()[0]);
  }
  EXPECT_EQ(3, Clocks());
  EXPECT_TRUE(TClockStandIn::Calls().empty());
}

// Without an answer from the exchange: the lost connection, once.
TEST_F(ClockTest, ARefusedReadingIsALostConnection) {
  Open({{"261220", "101500"}}, true);
  {
    DialogAnswerer boxes({}, IDOK, "RavixTool", {nullptr, 60000});
    DialogAnswerer dialog({}, IDCANCEL, kDialog, {nullptr, 60000});
    ClockSynch();
    ASSERT_EQ(1u, boxes.Used());
    EXPECT_EQ("Connection with exchange lost, please try after sometime.", boxes.Texts()[0]);
    EXPECT_EQ(0u, dialog.Used());
  }
  EXPECT_TRUE(TClockStandIn::Calls().empty());
}

// The command wants an open channel that no command is using.
TEST_F(ClockTest, EnabledWithAChannelAndNoCommandRunning) {
  Open({{"261220", "101500"}});
  struct TState : CCmdUI {
    void Enable(BOOL on) override {
      enabled = on;
      m_bEnableChanged = TRUE;
    }
    void SetCheck(int) override {}
    void SetText(const char*) override {}
    BOOL enabled = -1;
  };
  auto enabled = [&] {
    TState state;
    state.m_nID = ID_CLOCK_SYNCH;
    state.DoUpdate(&app.m_frame, FALSE);
    return state.enabled;
  };
  EXPECT_TRUE(enabled());
  app.m_busy = 1;
  EXPECT_FALSE(enabled());
  app.m_busy = 0;
  app.m_link->CloseChannel();
  EXPECT_FALSE(enabled());
}

// The dialog on its own: both clocks, the tips when the setting asks for
// them, and "&Help" at its context.
TEST(ClockDialog, ShowsBothClocksWithTipsAndHelp) {
  TClockApp app;
  TStoppedNow now(CTime(2026, 12, 20, 9, 58, 30));
  for (int tips : {0, 1}) {
    // Without a main window the dialog reads the setting from the profile.
    app.WriteProfileInt("PR", "DialTT", tips);
    CClockSynchDlg dialog(nullptr, CTime(2027, 1, 2, 3, 4, 5));
    ASSERT_TRUE(dialog.Create(IDD_CLOCK_SYNCH, nullptr));
    CString pc, ravix, caption;
    dialog.GetDlgItemText(IDC_CLOCK_PC, pc);
    dialog.GetDlgItemText(IDC_CLOCK_RAVIX, ravix);
    dialog.GetWindowText(caption);
    EXPECT_STREQ("2026-12-20 09:58:30", pc);
    EXPECT_STREQ("2027-01-02 03:04:05", ravix);
    EXPECT_STREQ(kDialog, caption);
    ASSERT_EQ(tips ? 3 : 0, dialog.ToolTips().GetToolCount());
    if (tips) {
      EXPECT_STREQ("Closes the dialog box without synchronizing the clocks.",
                   dialog.ToolTips().GetText(dialog.GetDlgItem(IDCANCEL)));
      EXPECT_STREQ("Synchronize the PC clock with the time on the Ravix.",
                   dialog.ToolTips().GetText(dialog.GetDlgItem(IDOK)));
      EXPECT_STREQ("Show help on this dialog", dialog.ToolTips().GetText(dialog.GetDlgItem(IDC_CLOCK_HELP)));
    }
    dialog.SendMessage(WM_COMMAND, IDC_CLOCK_HELP);
    dialog.DestroyWindow();
  }
  app.WriteProfileString("PR", "DialTT", nullptr);
  ASSERT_EQ(2u, app.help.size());
  EXPECT_EQ(std::make_pair((DWORD_PTR)1009, (UINT)HELP_CONTEXT), app.help[0]);
}

// The reader's texts as printed; only six and six characters convert.
TEST(ClockReader, TakesTheDateAndTimeAsPrinted) {
  struct Case {
    const char* date;
    const char* time;
    int read;
  } cases[] = {{"261220", "101507", 1}, {"261220", "1015", 0}, {"2612200", "101507", 0}, {"", "", 0}};
  for (const Case& c : cases) {
    CClockReader reader;
    reader.m_date = c.date;
    reader.m_time = c.time;
    CTime time(2000, 1, 1, 0, 0, 0);
    EXPECT_EQ(c.read, reader.ReadTime(time)) << c.date << " " << c.time;
    if (c.read) EXPECT_STREQ("2026-12-20 10:15:07", time.Format("%Y-%m-%d %H:%M:%S"));
  }
}

}  // namespace
