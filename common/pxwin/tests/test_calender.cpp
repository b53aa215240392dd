// The month calendar (layout, hit testing, keys, clicks) and the date
// dialog, driven by messages as a user would.
#include "pxtest_app.h"
#include "pxtest_dlg.h"
#include "test_calender_res.h"

#include <string>

#include "pxcal.h"
#include "pxcombo.h"
#include "pxutil.h"

namespace {

class CalenderTest : public AppTest {
protected:
  void SetUp() override {
    // The base set-up runs first, since the tests need its application before any window is made.
    AppTest::SetUp();
    // The class the date dialog registers for every module.
    ASSERT_TRUE(RegisterPxWinClass(TSystem::LibInstance(), "PxCalenderCtrl",
                                   CS_DBLCLKS | CS_GLOBALCLASS, 0, (HCURSOR)1, 0, 0, 0, 0, 0));
  }
};

// A calendar in its dialog, showing a month.
struct Month {
  Month(unsigned year, unsigned month, unsigned startDay)
      : day(startDay), d(IDD_CALENDER, nullptr) {
    cal = new TCalender(&d.dlg, IDC_CALENDER, &day);
    // Months and days count from 0, so day 0 is the 1st. The two helpers take year and month in
    // opposite order, which is easy to mix up.
    cal->SetMonth((int)GetDayOfWeek(year, month, 0), (int)DaysInMonth(month, year));
  }
  HWND H() const { return cal->Handle(); }
  // The middle of a day's cell as the hit test measures it.
  POINT Centre(int n) const {
    RECT r;
    GetClientRect(H(), &r);
    // Seven equal columns start at x = 2, and rows of 18 pixels start below a 20-pixel weekday
    // band. With a client width of 150, w is 21; day 16 of a month starting in column 3 is cell
    // 19, so column 5, row 2 and the point (117, 65).
    int w = (r.right - 3) / 7;
    int cell = cal->FirstColumn() + n;
    return {2 + (cell % 7) * w + w / 2, 20 + (cell / 7) * 18 + 9};
  }
  // SendMessage returns after the window has handled the message, so the selection can be checked
  // right after Click.
  void Click(int x, int y, UINT message = WM_LBUTTONDOWN) {
    SendMessageA(H(), message, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(H(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  // The calendar writes through a pointer to this member. Being declared before the dialog, it is
  // initialized earlier and destroyed later.
  unsigned day;
  HiddenDlg d;
  TCalender* cal;
};

TEST_F(CalenderTest, MonthLayoutAndTheSelectedDayWithinIt) {
  // Columns count from Sunday as 0. The day is a zero-based index, so 30 stands for the 31st and
  // is pulled back to 27 in a month of 28 days.
  struct Row {
    unsigned year, month, start;
    int column, days;
    unsigned day;  // after SetMonth
  } rows[] = {
      {2012, 1, 3, 3, 29, 3},    // February 2012 starts on a Wednesday
      {2012, 1, 28, 3, 29, 28},
      {2011, 1, 30, 2, 28, 27},  // a selected 31st becomes the 28th
      {2011, 0, 30, 6, 31, 30},
      {2000, 1, 28, 2, 29, 28},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.year) + "-" + std::to_string(r.month + 1));
    Month m(r.year, r.month, r.start);
    EXPECT_EQ(r.column, m.cal->FirstColumn());
    EXPECT_EQ(r.days, m.cal->Days());
    EXPECT_EQ(r.day, m.day);
  }
}

TEST_F(CalenderTest, KeysMoveTheSelectionWithinTheMonth) {
  // A move that would leave the month is refused, not shortened. Down from 23 gives 30, the last
  // index in January, while Down from 24 would give 31 and so changes nothing.
  struct Row {
    unsigned start;
    WPARAM key;
    unsigned expected;
  } rows[] = {
      {24, VK_DOWN, 24},  // 24 is not below 31 - 7
      {23, VK_DOWN, 30},
      {6, VK_UP, 6},
      {7, VK_UP, 0},
      {0, VK_LEFT, 0},
      {5, VK_LEFT, 4},
      {30, VK_RIGHT, 30},
      {5, VK_RIGHT, 6},
      {5, VK_END, 30},
      {5, VK_HOME, 0},
      {5, 'A', 5},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.start) + " key " + std::to_string(r.key));
    Month m(2011, 0, r.start);  // January: 31 days
    SendMessageA(m.H(), WM_KEYDOWN, r.key, 0);
    EXPECT_EQ(r.expected, m.day);
  }
  Month m(2011, 0, 0);
  // Without this answer the dialog would use the arrow keys to move between controls. The exact
  // match means that no other keys are claimed.
  EXPECT_EQ(DLGC_WANTARROWS, SendMessageA(m.H(), WM_GETDLGCODE, 0, 0));
}

TEST_F(CalenderTest, ClickSelectsTheDayUnderThePointerOnly) {
  Month m(2012, 1, 3);
  POINT p = m.Centre(16);
  m.Click(p.x, p.y);
  EXPECT_EQ(16u, m.day);
  EXPECT_EQ(m.H(), GetFocus()) << "a click takes the focus";
  EXPECT_EQ(1, m.cal->IsFocused());
  // The point before the 1st lies in cell 0, but February 2012 starts in column 3. Index 29 is one
  // past the month's last index, 28. Each miss must leave day 16 selected.
  struct Row {
    const char* where;
    int x, y;
  } misses[] = {{"weekday band", p.x, 5}, {"left edge", 1, p.y}, {"before the 1st", 4, 25},
                {"after the last", m.Centre(29).x, m.Centre(29).y}};
  for (const Row& r : misses) {
    SCOPED_TRACE(r.where);
    m.Click(r.x, r.y);
    EXPECT_EQ(16u, m.day);
    EXPECT_EQ(-1, m.cal->HitTest(r.x, r.y));
  }
  EXPECT_EQ(0, m.cal->HitTest(m.Centre(0).x, m.Centre(0).y));
  EXPECT_EQ(28, m.cal->HitTest(m.Centre(28).x, m.Centre(28).y));
}

// The date dialog with a script run once it is up.
class TScriptDateDlg : public TScripted<TDateDlg> {
public:
  using TScripted<TDateDlg>::TScripted;
  HWND Item(int id) const { return GetDlgItem(hWnd, id); }
  // The cast is unchecked, so it relies on the control with this id being a TCalender.
  TCalender* Cal() const { return static_cast<TCalender*>(TWin::GetWin(Item(IdCalender))); }
};

TEST_F(CalenderTest, DateDialogPicksMonthYearAndDayWithADoubleClick) {
  unsigned year = 2011, month = 0, day = 30;
  TScriptDateDlg dlg(nullptr, &year, &month, &day);
  std::string shownYear, shownMonth;
  int column = -1, days = -1;
  // The steps run while Create is busy with the dialog, and they capture locals by reference.
  // Results are stored there and checked after Create has returned.
  dlg.Then([&] {
       shownYear = ItemText(dlg.Handle(), TDateDlg::IdYear);
       char text[32] = "";
       int sel = (int)SendMessageA(dlg.Item(TDateDlg::IdMonth), CB_GETCURSEL, 0, 0);
       SendMessageA(dlg.Item(TDateDlg::IdMonth), CB_GETLBTEXT, sel, (LPARAM)text);
       shownMonth = text;
       // March, as the user picks it from the list.
       SendMessageA(dlg.Item(TDateDlg::IdMonth), CB_SETCURSEL, 2, 0);
       // CB_SETCURSEL does not notify the parent, so the step sends the notification that a user's
       // choice would cause.
       SendMessageA(dlg.Handle(), WM_COMMAND, MAKEWPARAM(TDateDlg::IdMonth, CBN_SELCHANGE),
                    (LPARAM)dlg.Item(TDateDlg::IdMonth));
       SetWindowTextA(dlg.Item(TDateDlg::IdYear), "2012");
     })
      .Then([&] {
        column = dlg.Cal()->FirstColumn();
        days = dlg.Cal()->Days();
        RECT r;
        GetClientRect(dlg.Item(TDateDlg::IdCalender), &r);
        int w = (r.right - 3) / 7;
        // The 10th has index 9. With March starting in column 4 this is cell 13, the last column
        // of the second row.
        int cell = column + 9;  // the 10th
        LPARAM at = MAKELPARAM(2 + (cell % 7) * w + w / 2, 20 + (cell / 7) * 18 + 9);
        HWND cal = dlg.Item(TDateDlg::IdCalender);
        // This is the order in which Windows reports a double click: the first press selects the
        // day, and the double click then accepts the dialog.
        SendMessageA(cal, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(cal, WM_LBUTTONUP, 0, at);
        SendMessageA(cal, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
      });
  // Create does not return until the dialog closes, so the guard must exist before the call.
  LoopGuard guard(30000);
  ASSERT_TRUE(dlg.Create());
  EXPECT_EQ("2011", shownYear);
  EXPECT_EQ("January", shownMonth);
  EXPECT_EQ(4, column) << "March 2012 starts on a Thursday";
  EXPECT_EQ(31, days);
  EXPECT_EQ(1, dlg.ReturnCode()) << "the double click accepts";
  EXPECT_EQ(2012u, year);
  EXPECT_EQ(2u, month);
  EXPECT_EQ(9u, day);
}

TEST_F(CalenderTest, CancelKeepsTheCallersDate) {
  // Index 30 does not exist in February, which gives the dialog a reason to change its own day at
  // once. The caller's value must survive that as well as the cancel.
  unsigned year = 2011, month = 1, day = 30;
  TScriptDateDlg dlg(nullptr, &year, &month, &day);
  unsigned clamped = 0;
  dlg.Then([&] {
       clamped = dlg.Day();
       SendMessageA(dlg.Item(TDateDlg::IdMonth), CB_SETCURSEL, 5, 0);
       SendMessageA(dlg.Handle(), WM_COMMAND, MAKEWPARAM(TDateDlg::IdMonth, CBN_SELCHANGE),
                    (LPARAM)dlg.Item(TDateDlg::IdMonth));
       SendMessageA(dlg.Item(TDateDlg::IdCalender), WM_KEYDOWN, VK_HOME, 0);
     })
      .Then([&] { PostMessageA(dlg.Handle(), WM_COMMAND, IDCANCEL, 0); });
  LoopGuard guard(30000);
  ASSERT_TRUE(dlg.Create());
  EXPECT_EQ(27u, clamped) << "February 2011 has no 31st";
  // The dialog's own values did move to June and the 1st, so the unchanged variables below show
  // that cancelling skips the copy back.
  EXPECT_EQ(5u, dlg.Month());
  EXPECT_EQ(0u, dlg.Day());
  EXPECT_EQ(2, dlg.ReturnCode());
  EXPECT_EQ(2011u, year);
  EXPECT_EQ(1u, month);
  EXPECT_EQ(30u, day);
}

TEST_F(CalenderTest, YearBelowTheRangeStepsUpTo1900) {
  unsigned year = 2011, month = 4, day = 0;
  TScriptDateDlg dlg(nullptr, &year, &month, &day);
  std::string stepped;
  dlg.Then([&] {
       SetWindowTextA(dlg.Item(TDateDlg::IdYear), "1800");
     })
      .Then([&] {
        // Stepping up from 1800 goes straight to the lowest year allowed and not to 1801.
        SendMessageA(dlg.Item(TDateDlg::IdYear), WM_KEYDOWN, VK_UP, 0);
        stepped = ItemText(dlg.Handle(), TDateDlg::IdYear);
        // The message is posted, not sent, so the step can finish before the dialog begins to
        // close.
        PostMessageA(dlg.Handle(), WM_COMMAND, IDOK, 0);
      });
  LoopGuard guard(30000);
  ASSERT_TRUE(dlg.Create());
  EXPECT_EQ("1900", stepped);
  EXPECT_EQ(1, dlg.ReturnCode());
  EXPECT_EQ(1900u, year);
  EXPECT_EQ(4u, month);
}

TEST_F(CalenderTest, ShowCalenderAnswersOkWithTheDateUnchanged) {
  // ShowCalender offers no place for a script, so the watcher has to be active beforehand to catch
  // the dialog; it records the caption checked below.
  BoxWatcher watchdog;
  unsigned year = 2020, month = 6, day = 3;
  LoopGuard guard(30000);
  EXPECT_EQ(1, ShowCalender(nullptr, &year, &month, &day));
  // The list must not be empty before its first entry is read.
  ASSERT_FALSE(watchdog.Boxes().empty());
  EXPECT_EQ("Date", watchdog.Boxes()[0].caption);
  EXPECT_EQ(2020u, year);
  EXPECT_EQ(6u, month);
  EXPECT_EQ(3u, day);
}

}  // namespace
