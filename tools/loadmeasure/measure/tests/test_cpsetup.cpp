// The CP load dialog driven by messages: the period length kept a multiple
// of the BRPL, the duration kept in step, the start and stop displays and
// their refusals, the checks of Define, the name proposal and the values
// remembered in the profile.
#include <gtest/gtest.h>

#include "handlertest.h"
#include "linktest.h"
#include "lmcpsetup.h"
#include "lmspsetup.h"
#include "lmtext.h"
#include "measuretest.h"
#include "pxtest_answer.h"

#include <commctrl.h>

namespace {

class TNames : public IMeasurementNames {
 public:
  std::vector<CString> MeasurementNames() override { return names; }
  std::vector<CString> names;
};

class CpSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.WriteProfileInt("PR", "BRPL", 15);
    app.WriteProfileInt("PR", "DialTT", 1);
    const std::pair<const char*, int> remembered[] = {
        {"RPL", 5},         {"NRP", 5},         {"DAYS", 1},
        {"CurrentTime", 0}, {"DeltaHour", 1},   {"DeltaMinute", 0},
        {"LessThanDay", 1}, {"DoMeasurmentsOffline", 0}, {"DurationTimePeriods", 0}};
    for (const auto& value : remembered) app.WriteProfileInt("CPSetup", value.first, value.second);
  }
  void TearDown() override {
    if (dialog && dialog->m_hWnd) dialog->DestroyWindow();
  }
  CCpSetupDlg& Open() {
    dialog.reset(new CCpSetupDlg(Settings(), handler, names, counter));
    EXPECT_TRUE(dialog->Create(IDD_CP_SETUP));
    return *dialog;
  }
  CSpSetupDlg& OpenSp(std::vector<const char*> spgs) {
    handler.SpgList().RemoveAll();
    for (const char* spg : spgs) handler.SpgList().AddTail(spg);
    auto* sp = new CSpSetupDlg(Settings(), handler, names, spCounter);
    dialog.reset(sp);
    EXPECT_TRUE(sp->Create(IDD_SP_SETUP));
    return *sp;
  }
  void Choose(int id, int index) {
    ::SendDlgItemMessageA(dialog->m_hWnd, id, CB_SETCURSEL, index, 0);
    ::SendMessageA(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(id, CBN_CLOSEUP), (LPARAM)dialog->GetDlgItem(id)->m_hWnd);
  }
  std::string Text(int id) {
    CString text;
    dialog->GetDlgItemText(id, text);
    return (const char*)text;
  }
  void Set(int id, const char* text) { dialog->SetDlgItemText(id, text); }
  void Click(int id) {
    // A radio click as the button sends it: checked first, then notified.
    HWND button = dialog->GetDlgItem(id)->m_hWnd;
    ::SendMessageA(button, BM_CLICK, 0, 0);
  }
  bool Enabled(int id) { return ::IsWindowEnabled(dialog->GetDlgItem(id)->m_hWnd) != 0; }
  // A start at 01:00 keeps a measurement of a few hours inside its day,
  // whatever the time the test runs at.
  void StartEarlyInTheDay() {
    Click(IDC_CPS_SPECIFIC);
    Set(IDC_CPS_HOUR, "1");
    Set(IDC_CPS_MINUTE, "0");
  }
  // Presses Define with the message boxes answered; their texts.
  std::vector<std::string> Define() {
    DialogAnswerer answers({}, IDOK, "", {nullptr, 60000});
    ::SendMessageA(dialog->m_hWnd, WM_COMMAND, IDOK, 0);
    return answers.Texts();
  }
  int SpinStep(int position, int delta) {
    NMUPDOWN step = {};
    step.hdr.hwndFrom = dialog->GetDlgItem(IDC_CPS_RPL_SPIN)->m_hWnd;
    step.hdr.idFrom = IDC_CPS_RPL_SPIN;
    step.hdr.code = UDN_DELTAPOS;
    step.iPos = position;
    step.iDelta = delta;
    ::SendMessageA(dialog->m_hWnd, WM_NOTIFY, IDC_CPS_RPL_SPIN, (LPARAM)&step);
    return step.iPos + step.iDelta;
  }

  // A Tuesday in June, in a year before a leap year.
  TStoppedClock clock{CTime(2027, 6, 15, 10, 0, 0)};
  CWinApp app{"RavixTool CP setup test"};
  // Read from the profile when a dialog first asks for it; a test that
  // changes the profile makes it anew.
  CSettingsSheet& Settings() {
    if (!sheet) sheet.reset(new CSettingsSheet);
    return *sheet;
  }
  std::unique_ptr<CSettingsSheet> sheet;
  TFakeHost host;
  TRecordingList list;
  CMeasurementHandler handler{&host.frame, &list};
  TNames names;
  int counter = 0;
  int spCounter = 0;
  std::unique_ptr<CCpSetupDlg> dialog;
};

TEST_F(CpSetupTest, PeriodLengthFollowsTheBrpl) {
  Open();
  StartEarlyInTheDay();
  EXPECT_EQ("15", Text(IDC_CPS_RPL));
  struct Case {
    int position, delta, result;
  } cases[] = {{15, 1, 30}, {30, 1, 45}, {20, -1, 15}, {20, 1, 30}, {45, -1, 30}, {15, -1, 15}, {5, -1, 15}, {30, 2, 60}};
  for (const Case& c : cases) EXPECT_EQ(c.result, SpinStep(c.position, c.delta)) << c.position << " " << c.delta;
  // A period length off the BRPL disables Define until it is mended.
  Set(IDC_CPS_RPL, "20");
  EXPECT_EQ("The Period length must be a multiple of BRPL, which is: 15", Text(IDC_CPS_START));
  EXPECT_FALSE(Enabled(IDOK));
  Set(IDC_CPS_RPL, "30");
  EXPECT_TRUE(Enabled(IDOK));
  EXPECT_EQ("48", Text(IDC_CPS_PER_DAY));
}

TEST_F(CpSetupTest, DurationKeptInStep) {
  Open();
  Click(IDC_CPS_LESS_DAY);
  Click(IDC_CPS_CURRENT);
  // From the number of periods to the time and back.
  Click(IDC_CPS_PERIODS);
  Set(IDC_CPS_RPL, "30");
  Set(IDC_CPS_NRP, "8");
  EXPECT_EQ("4", Text(IDC_CPS_DELTA_HOUR));
  EXPECT_EQ("0", Text(IDC_CPS_DELTA_MINUTE));
  EXPECT_FALSE(Enabled(IDC_CPS_DELTA_HOUR));
  Click(IDC_CPS_TIME);
  Set(IDC_CPS_RPL, "15");
  Set(IDC_CPS_DELTA_HOUR, "2");
  Set(IDC_CPS_DELTA_MINUTE, "0");
  EXPECT_EQ("8", Text(IDC_CPS_NRP));
  EXPECT_FALSE(Enabled(IDC_CPS_NRP));
  // With a BRPL of 20, 8 periods of 20 minutes are 2:40.
  dialog->DestroyWindow();
  dialog.reset();
  sheet.reset();  // it writes its values back as it goes
  app.WriteProfileInt("PR", "BRPL", 20);
  Open();
  Click(IDC_CPS_LESS_DAY);
  Click(IDC_CPS_CURRENT);
  Click(IDC_CPS_PERIODS);
  Set(IDC_CPS_RPL, "20");
  Set(IDC_CPS_NRP, "8");
  EXPECT_EQ("2", Text(IDC_CPS_DELTA_HOUR));
  EXPECT_EQ("40", Text(IDC_CPS_DELTA_MINUTE));
}

TEST_F(CpSetupTest, StartDisplaysAndTheirRefusals) {
  Open();
  CTime now = CTime::GetCurrentTime();
  Click(IDC_CPS_LESS_DAY);
  Click(IDC_CPS_SPECIFIC);
  Click(IDC_CPS_TIME);
  SetWindowInt(now.GetMonth(), dialog->GetDlgItem(IDC_CPS_MONTH));
  SetWindowInt(now.GetDay(), dialog->GetDlgItem(IDC_CPS_DAY));
  Set(IDC_CPS_HOUR, "23");
  Set(IDC_CPS_MINUTE, "0");
  Set(IDC_CPS_DELTA_HOUR, "2");
  Set(IDC_CPS_DELTA_MINUTE, "0");
  EXPECT_EQ("Time may not exceed daylimit.", Text(IDC_CPS_START));
  EXPECT_EQ("Time may not exceed daylimit.", Text(IDC_CPS_STOP));
  EXPECT_FALSE(Enabled(IDOK));
  // Define itself refuses it as well.
  std::vector<std::string> boxes = Define();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("The product of the \"period length\" and the \"number of periods\" may not exceed day limit", boxes[0]);
  EXPECT_NE(IDOK, dialog->GetResult());  // still open

  struct Case {
    const char* month;
    const char* day;
    const char* hour;
    const char* display;
  } cases[] = {{"", "1", "1", "Cannot be evaluated."}, {"13", "1", "1", "Error in field."}, {"1", "1", "24", "Error in field."}};
  for (const Case& c : cases) {
    Set(IDC_CPS_MONTH, c.month);
    Set(IDC_CPS_DAY, c.day);
    Set(IDC_CPS_HOUR, c.hour);
    EXPECT_EQ(c.display, Text(IDC_CPS_START)) << c.month << " " << c.hour;
  }
  // The timer's refresh puts the start back once the fields are good.
  Set(IDC_CPS_HOUR, "1");
  dialog->UpdateControls();
  EXPECT_NE(std::string::npos, Text(IDC_CPS_START).find(" ")) << Text(IDC_CPS_START);
  EXPECT_EQ(1, dialog->m_startTime.GetMonth());
}

TEST_F(CpSetupTest, SeveralDaysStartAtMidnightAndPastDatesMoveAYear) {
  Open();
  Click(IDC_CPS_CURRENT);
  Click(IDC_CPS_MORE_DAYS);
  EXPECT_TRUE(dialog->IsDlgButtonChecked(IDC_CPS_SPECIFIC));
  EXPECT_FALSE(dialog->IsDlgButtonChecked(IDC_CPS_CURRENT));
  EXPECT_EQ("0", Text(IDC_CPS_HOUR));
  EXPECT_EQ("0", Text(IDC_CPS_MINUTE));
  Set(IDC_CPS_MONTH, "6");
  Set(IDC_CPS_DAY, "14");
  CTime expected(2028, 6, 14, 0, 0, 0);
  EXPECT_TRUE(expected == dialog->m_startTime) << (const char*)dialog->m_startTime.Format("%c");
  Set(IDC_CPS_DAYS, "3");
  EXPECT_EQ((const char*)((expected + CTimeSpan(3 * 86400)).Format("%A ") + (expected + CTimeSpan(3 * 86400)).Format("%c ")),
            Text(IDC_CPS_STOP));
  // Define hands on the periods of one day and remembers the field's.
  Set(IDC_CPS_RPL, "30");
  EXPECT_TRUE(Define().empty());
  EXPECT_EQ(IDOK, dialog->GetResult());
  EXPECT_EQ(48, dialog->m_effectiveNrp);
  EXPECT_EQ(3, dialog->m_days);
  int fieldNrp = dialog->m_nrp;
  dialog->DestroyWindow();
  dialog.reset();
  EXPECT_EQ(30u, app.GetProfileInt("CPSetup", "RPL", 0));
  EXPECT_EQ((UINT)fieldNrp, app.GetProfileInt("CPSetup", "NRP", 0));
  EXPECT_EQ(0u, app.GetProfileInt("CPSetup", "LessThanDay", 9));
  EXPECT_EQ(3u, app.GetProfileInt("CPSetup", "DAYS", 0));
}

// Opened, the dialog proposes the start now (Current) or ten minutes ahead
// (Specific); over several days (the first start's choice) the midnight
// that follows them, never one of today's that lies a year ahead.
TEST_F(CpSetupTest, OpeningProposesTheComingStart) {
  struct Row {
    int lessThanDay;
    int specific;
    CTime now;
    CTime start;
  } rows[] = {
      {1, 0, CTime(2027, 6, 15, 10, 0, 0), CTime(2027, 6, 15, 10, 0, 0)},
      {1, 1, CTime(2027, 6, 15, 10, 0, 0), CTime(2027, 6, 15, 10, 10, 0)},
      {0, 0, CTime(2027, 6, 15, 10, 0, 0), CTime(2027, 6, 16, 0, 0, 0)},
      {0, 1, CTime(2027, 6, 30, 23, 55, 0), CTime(2027, 7, 2, 0, 0, 0)},
      {0, 0, CTime(2027, 12, 31, 12, 0, 0), CTime(2028, 1, 1, 0, 0, 0)},
  };
  for (const Row& row : rows) {
    app.WriteProfileInt("CPSetup", "LessThanDay", row.lessThanDay);
    app.WriteProfileInt("CPSetup", "CurrentTime", row.specific);
    TStoppedClock at(row.now);
    Open();
    EXPECT_EQ(std::string(row.start.Format("%c")), std::string(dialog->m_startTime.Format("%c")))
        << (const char*)row.now.Format("%c") << " less than a day " << row.lessThanDay;
    EXPECT_EQ(std::string(row.start.Format("%A ") + row.start.Format("%c")), Text(IDC_CPS_START));
    dialog->DestroyWindow();
    dialog.reset();
  }
}

// A date already past this year is the same date the next year, a leap
// day between or not; one still ahead stays in this year.
TEST_F(CpSetupTest, PastDatesMoveToTheSameDateNextYear) {
  struct Row {
    CTime now;
    const char* month;
    const char* day;
    CTime start;
  } rows[] = {
      {CTime(2027, 6, 15, 10, 0, 0), "6", "14", CTime(2028, 6, 14, 0, 0, 0)},
      {CTime(2027, 3, 2, 10, 0, 0), "3", "1", CTime(2028, 3, 1, 0, 0, 0)},
      {CTime(2028, 3, 2, 10, 0, 0), "3", "1", CTime(2029, 3, 1, 0, 0, 0)},
      {CTime(2027, 12, 31, 23, 59, 0), "1", "1", CTime(2028, 1, 1, 0, 0, 0)},
      {CTime(2027, 12, 31, 23, 59, 0), "12", "31", CTime(2028, 12, 31, 0, 0, 0)},
      {CTime(2027, 1, 1, 0, 30, 0), "12", "31", CTime(2027, 12, 31, 0, 0, 0)},
  };
  for (const Row& row : rows) {
    TStoppedClock at(row.now);
    Open();
    Click(IDC_CPS_MORE_DAYS);
    Set(IDC_CPS_MONTH, row.month);
    Set(IDC_CPS_DAY, row.day);
    EXPECT_EQ(std::string(row.start.Format("%c")), std::string(dialog->m_startTime.Format("%c")))
        << (const char*)row.now.Format("%c") << " " << row.month << "/" << row.day;
    EXPECT_EQ(std::string(row.start.Format("%A ") + row.start.Format("%c")), Text(IDC_CPS_START));
    dialog->DestroyWindow();
  }
}

// The day is capped by the month of the start; a February that falls in a
// leap year takes 29 (here the clock's June 2027 puts February in 2028).
TEST_F(CpSetupTest, MonthLimitsTheDay) {
  Open();
  Click(IDC_CPS_SPECIFIC);
  struct Case {
    const char* month;
    const char* day;
    const char* after;
    int upper;
  } cases[] = {{"2", "31", "29", 29}, {"4", "31", "30", 30}, {"12", "31", "31", 31}, {"2", "12", "12", 29}};
  for (const Case& c : cases) {
    Set(IDC_CPS_DAY, c.day);
    Set(IDC_CPS_MONTH, c.month);
    EXPECT_EQ(c.after, Text(IDC_CPS_DAY)) << c.month;
    int lower = 0, upper = 0;
    ::SendDlgItemMessageA(dialog->m_hWnd, IDC_CPS_DAY_SPIN, UDM_GETRANGE32, (WPARAM)&lower, (LPARAM)&upper);
    EXPECT_EQ(c.upper, upper) << c.month;
  }
}

// The February of the start: this year's while it is ahead, else the next
// year's; 29 days only in a leap year. 29 February can then be chosen.
TEST_F(CpSetupTest, FebruaryKnowsTheLeapYearOfTheStart) {
  struct Row {
    CTime now;
    int upper;
  } rows[] = {
      {CTime(2027, 6, 15, 10, 0, 0), 29},  // February 2028
      {CTime(2028, 1, 10, 10, 0, 0), 29},  // February 2028
      {CTime(2028, 2, 10, 10, 0, 0), 29},  // February 2028
      {CTime(2028, 3, 2, 10, 0, 0), 28},   // February 2029
      {CTime(2026, 12, 26, 10, 0, 0), 28}, // February 2027
      {CTime(2099, 6, 1, 10, 0, 0), 28},   // February 2100
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.upper, StartMonthLength(2, row.now)) << (const char*)row.now.Format("%c");
    EXPECT_EQ(30, StartMonthLength(4, row.now));
    TStoppedClock at(row.now);
    // The SP dialog has the CP dialog's start fields.
    for (bool sp : {false, true}) {
      if (sp) OpenSp({"0"});
      else Open();
      Click(IDC_CPS_MORE_DAYS);
      // A start of its own, whatever the profile holds from earlier runs.
      Click(IDC_CPS_SPECIFIC);
      Set(IDC_CPS_DAY, "31");
      Set(IDC_CPS_MONTH, "2");
      EXPECT_EQ(std::to_string(row.upper), Text(IDC_CPS_DAY)) << (const char*)row.now.Format("%c") << " sp " << sp;
      int lower = 0, upper = 0;
      ::SendDlgItemMessageA(dialog->m_hWnd, IDC_CPS_DAY_SPIN, UDM_GETRANGE32, (WPARAM)&lower, (LPARAM)&upper);
      EXPECT_EQ(row.upper, upper) << " sp " << sp;
      if (row.upper == 29) {
        EXPECT_EQ(2, dialog->m_startTime.GetMonth());
        EXPECT_EQ(29, dialog->m_startTime.GetDay());
      }
      dialog->DestroyWindow();
      dialog.reset();
    }
  }
}

TEST_F(CpSetupTest, DefineChecksTheResultFileAndTheName) {
  handler.AddMeasurement(new TTestMeasurement("Used", MEASUREMENT_CP_LOAD, 1, "CPL0A1", 0));
  struct Case {
    int location;
    const char* suffix;
    const char* name;
    const char* box;  // null: accepted
    const char* file;
  } cases[] = {
      {IDC_CPS_OFFLINE, "AB1", "New", nullptr, "CPL0A2AB1"},
      {IDC_CPS_OFFLINE, "A-1", "New", "The \"Filename on Ravix\" must contain charecters A-Z and 0-9 only ", ""},
      {IDC_CPS_ONLINE, "A-1", "New", nullptr, ""},
      {IDC_CPS_ONLINE, "", "Used", "Please enter a name not previously used.", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suffix);
    Open();
    EXPECT_EQ("CPL0A2", Text(IDC_CPS_PREFIX));
    Click(IDC_CPS_LESS_DAY);
    StartEarlyInTheDay();
    Click(c.location);
    Set(IDC_CPS_SUFFIX, c.suffix);
    Set(IDC_CPS_NAME, c.name);
    int before = counter;
    std::vector<std::string> boxes = Define();
    if (c.box) {
      ASSERT_EQ(1u, boxes.size());
      EXPECT_EQ(c.box, boxes[0]);
      EXPECT_NE(IDOK, dialog->GetResult());  // still open
      EXPECT_EQ(before, counter);
    } else {
      EXPECT_TRUE(boxes.empty()) << boxes[0];
      EXPECT_EQ(IDOK, dialog->GetResult());
      EXPECT_EQ(c.file, std::string((const char*)dialog->m_resultFile));
      EXPECT_EQ(before + 1, counter);
    }
    dialog->DestroyWindow();
  }
  // A used name is refused before the fields are checked.
  Open();
  Click(IDC_CPS_MORE_DAYS);
  Set(IDC_CPS_NAME, "Used");
  Set(IDC_CPS_DAYS, "400");
  std::vector<std::string> boxes = Define();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("Please enter a name not previously used.", boxes[0]);
}

TEST_F(CpSetupTest, ProposedNameTakesTheFirstFreeNumber) {
  struct Case {
    std::vector<CString> names;
    const char* proposal;
  } cases[] = {
      {{}, "CP load1"},
      {{"CP load1", "CP load12"}, "CP load2"},
      {{"SP load1", "Other 2"}, "CP load1"},
      {{"CP load1", "CP load2", "My CP 3", "CP none"}, "CP load4"},
  };
  for (const Case& c : cases) {
    names.names = c.names;
    Open();
    EXPECT_EQ(c.proposal, Text(IDC_CPS_NAME));
    EXPECT_EQ(atoi(c.proposal + 7), counter);
    EXPECT_EQ(10, dialog->ToolTips().GetToolCount());
    dialog->DestroyWindow();
  }
  // Without tool tips in dialogs none is added.
  dialog->DestroyWindow();
  dialog.reset();
  sheet.reset();
  app.WriteProfileInt("PR", "DialTT", 0);
  Open();
  EXPECT_EQ(0, dialog->ToolTips().GetToolCount());
}

// The SP dialog takes the SPG the chosen entry shows, whatever its place
// in the list, and has no day limit.
TEST_F(CpSetupTest, SpDialogRecordsTheChosenSpgAndNode) {
  for (const auto& value : {std::make_pair("LessThanDay", 1), std::make_pair("RPL", 15)})
    app.WriteProfileInt("SPSetup", value.first, value.second);
  struct Case {
    std::vector<const char*> spgs;
    int entry, node;
    int spg, object;
    const char* prefix;
  } cases[] = {
      {{"0", "1", "2"}, 2, 1, 2, 34, "SPL2B1"},
      {{"0", "1", "2"}, 0, 0, 0, 1, "SPL0A1"},
      {{"1", "3", "10"}, 1, 0, 3, 49, "SPL3A1"},
      {{"1", "3", "10"}, 2, 1, 10, 162, "SPL10B1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    CSpSetupDlg& sp = OpenSp(c.spgs);
    EXPECT_EQ("SP load1", Text(IDC_CPS_NAME));
    EXPECT_EQ("SPL0A1", Text(IDC_CPS_PREFIX));
    Choose(IDC_SPS_SPG, c.entry);
    Choose(IDC_SPS_NODE, c.node);
    EXPECT_EQ(c.prefix, Text(IDC_CPS_PREFIX));
    // 23:00 and two hours pass midnight, which is allowed here.
    Click(IDC_CPS_LESS_DAY);
    Click(IDC_CPS_SPECIFIC);
    Click(IDC_CPS_TIME);
    Set(IDC_CPS_HOUR, "23");
    Set(IDC_CPS_MINUTE, "0");
    Set(IDC_CPS_DELTA_HOUR, "2");
    Set(IDC_CPS_DELTA_MINUTE, "0");
    EXPECT_TRUE(Enabled(IDOK)) << Text(IDC_CPS_START);
    Click(IDC_CPS_OFFLINE);
    Set(IDC_CPS_SUFFIX, "X");
    std::vector<std::string> boxes = Define();
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    EXPECT_EQ(IDOK, sp.GetResult());
    EXPECT_EQ(c.spg, sp.m_spg);
    EXPECT_EQ(c.object, sp.m_object);
    EXPECT_EQ(8, sp.m_effectiveNrp);
    EXPECT_EQ(std::string(c.prefix) + "X", std::string((const char*)sp.m_resultFile));
    EXPECT_EQ(2, spCounter);  // proposed 1, then one more for the definition
    dialog->DestroyWindow();
  }
  dialog.reset();
  EXPECT_EQ((UINT)1, app.GetProfileInt("SPSetup", "SPNode", 9));
  EXPECT_EQ(0, counter);
  // Several days keep the start as typed.
  OpenSp({"0"});
  Click(IDC_CPS_SPECIFIC);
  Set(IDC_CPS_HOUR, "7");
  Set(IDC_CPS_MINUTE, "30");
  Click(IDC_CPS_MORE_DAYS);
  EXPECT_EQ("7", Text(IDC_CPS_HOUR));
  EXPECT_EQ(30, dialog->m_startTime.GetMinute());
  EXPECT_TRUE(Enabled(IDC_CPS_HOUR));
}

}  // namespace
