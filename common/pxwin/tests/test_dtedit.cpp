// Time and date edits: reading typed text into the variables, showing them
// in the user's regional format, the field under the caret and stepping
// within its bounds.
#include "pxtest_app.h"
#include "pxtest_dlg.h"
#include "test_dtedit_res.h"

#include <string.h>

#include <string>
#include <vector>

#include "pxdtedit.h"
#include "pxedit.h"

namespace {

// The zeroed buffer makes the result an empty string when nothing is copied; text past 255
// characters is cut.
std::string Text(HWND wnd) {
  char buffer[256] = "";
  GetWindowTextA(wnd, buffer, sizeof buffer);
  return buffer;
}

// The end is one past the last selected character, so a bare caret gives two equal numbers.
std::pair<int, int> Sel(HWND wnd) {
  DWORD s = 0, e = 0;
  SendMessageA(wnd, EM_GETSEL, (WPARAM)&s, (LPARAM)&e);
  return {(int)s, (int)e};
}

// Moves the caret with the arrow keys, as the user does, so that the edit
// follows it to the field there.
void MoveCaret(HWND wnd, int pos) {
  // Starts one place beside the target so that a single arrow key lands on it: 4 starts at 3 and
  // goes right, 0 starts at 1 and goes left. For 0 the text needs at least one character.
  int from = pos > 0 ? pos - 1 : 1;
  SendMessageA(wnd, EM_SETSEL, from, from);
  SendMessageA(wnd, WM_KEYDOWN, pos > 0 ? VK_RIGHT : VK_LEFT, 0);
  SendMessageA(wnd, WM_KEYUP, pos > 0 ? VK_RIGHT : VK_LEFT, 0);
  PumpPending();
}

// Sets values of the user's "Control Panel\International" for the test and
// puts the old ones back afterwards (a value that was missing is deleted).
class IntlSettings {
public:
  IntlSettings() {
    RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\International", 0, 0, 0, KEY_ALL_ACCESS,
                    0, &key, 0);
  }
  // Undoes the changes newest first. If a name was set twice, its second record holds the test's
  // own first value, so the oldest record must be written last to bring back the user's value.
  ~IntlSettings() {
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
      if (it->existed)
        RegSetValueExA(key, it->name.c_str(), 0, REG_SZ, (const BYTE*)it->value.c_str(),
                       (DWORD)it->value.size() + 1);
      else
        RegDeleteValueA(key, it->name.c_str());
    }
    RegCloseKey(key);
  }
  // Records the old state before writing, which is what the destructor relies on. A null value
  // deletes the entry, so a test can run as if the user had none.
  void Set(const char* name, const char* value) {
    Saved s{name, "", false};
    char old[256];
    DWORD size = sizeof old, type = 0;
    if (RegQueryValueExA(key, name, 0, &type, (BYTE*)old, &size) == ERROR_SUCCESS) {
      s.existed = true;
      // A stored string usually counts its ending null in the size: "1" has size 2 and is kept as
      // one character. The destructor adds the null again with size() + 1. Size 0 gives an empty
      // string.
      s.value.assign(old, size && !old[size - 1] ? size - 1 : size);
    }
    saved.push_back(s);
    if (value)
      RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)value, (DWORD)strlen(value) + 1);
    else
      RegDeleteValueA(key, name);
  }

private:
  struct Saved {
    std::string name;
    std::string value;
    // False makes the destructor delete the value instead of writing an empty one.
    bool existed;
  };
  HKEY key = 0;
  std::vector<Saved> saved;
};

class DateTimeTest : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    // The dialog template holds a spin button, and a dialog can't be created while the window
    // class of one of its controls is unregistered.
    ASSERT_TRUE(TSpinBut::Register());
    // The setting is static, so a value left by another test would carry over to these, which send
    // the arrow keys without Alt.
    TEdit::bSpinAltOnly = 0;
  }
};

// The 24-hour form with ":" unless a test sets otherwise.
void Use24Hours(IntlSettings& intl) {
  intl.Set("iTime", "1");
  intl.Set("sTime", ":");
}

// An edit of the dialog linked to its data and showing it.
template <class Edit>
struct EditIn {
  // The dialog gets no control map, so the edit is attached by hand. The link must come before
  // SetData, which shows the linked variables.
  EditIn(TSpinData* data, int id) : d(IDD_DATETIME, nullptr) {
    edit = new Edit(&d.dlg, id);
    edit->SetDataLink(data, 30);
    edit->SetData();
  }
  HWND H() const { return edit->Handle(); }
  // The user leaves the control after typing.
  void TypeAndLeave(const char* text) {
    SetWindowTextA(H(), text);
    // Calls the handler directly instead of moving the real focus, so the result doesn't depend on
    // which window is active.
    edit->OutofFocus(nullptr);
    PumpPending();
  }
  HiddenDlg d;
  Edit* edit;
};

// The variables stand before data because members are initialized in order and data takes their
// addresses. Don't copy the struct: the copy's data would still point at the variables of the
// first one.
struct TimeVars {
  unsigned hours, minutes, seconds;
  TTimeData data;
};

// A time edit linked to hours, minutes and maybe seconds.
struct TimeFixture : TimeVars, EditIn<TTimeEdit> {
  // TimeVars must stay the first base: it is built before the edit that links to its data and
  // destroyed after it. Without seconds the link gets a null pointer, and the variable keeps its
  // 45.
  TimeFixture(bool withSeconds, unsigned h = 8, unsigned m = 15, unsigned s = 45)
      : TimeVars{h, m, s, TTimeData(&hours, &minutes, withSeconds ? &seconds : nullptr)},
        EditIn<TTimeEdit>(&data, IDC_TIME) {}
};

// Without separators the digits are split from the right in pairs: "175" is 1 and 75, and 75 is
// cut to 59. A field that is left out keeps its value, as the seconds do for "10:20".
TEST_F(DateTimeTest, TimeTextReadsIntoTheVariablesAndShowsInNormalForm) {
  IntlSettings intl;
  Use24Hours(intl);
  struct Row {
    const char* typed;
    bool seconds;
    unsigned h, m, s;
    const char* shown;
  } rows[] = {
      {"930", false, 9, 30, 45, "09:30"},
      {"1745", false, 17, 45, 45, "17:45"},
      {"175", false, 1, 59, 45, "01:59"},
      {"25:70", false, 23, 59, 45, "23:59"},
      {"  7.5", false, 7, 5, 45, "07:05"},
      {"93000", true, 9, 30, 0, "09:30:00"},
      {"10:20:30", true, 10, 20, 30, "10:20:30"},
      {"23:59:99", true, 23, 59, 59, "23:59:59"},
      {"10:20", true, 10, 20, 45, "10:20:45"},
      // Nothing readable: the variables stay as they were.
      {"", true, 8, 15, 45, "08:15:45"},
      {"ab", true, 8, 15, 45, "08:15:45"},
      {"9:", false, 8, 15, 45, "08:15"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.typed);
    // A new fixture for each row starts again at 8:15:45, so the rows that expect no change don't
    // depend on the row before.
    TimeFixture t(r.seconds);
    t.TypeAndLeave(r.typed);
    EXPECT_EQ(r.h, t.hours);
    EXPECT_EQ(r.m, t.minutes);
    EXPECT_EQ(r.s, t.seconds);
    EXPECT_EQ(r.shown, Text(t.H()));
  }
}

TEST_F(DateTimeTest, TwelveHourFormShowsAndReadsTheDesignators) {
  IntlSettings intl;
  intl.Set("iTime", "0");
  intl.Set("sTime", ".");
  intl.Set("s1159", "AM");
  intl.Set("s2359", "PM");
  {
    // An afternoon hour is shown less 12: 14:05 becomes "02.05 pm".
    TimeFixture t(false, 14, 5);
    // The designators come back in lower case with a space in front, though the settings hold "AM"
    // and "PM".
    EXPECT_EQ(" am", std::string(t.edit->MorningDesignator()));
    EXPECT_EQ(" pm", std::string(t.edit->AfternoonDesignator()));
    EXPECT_EQ('.', t.edit->Separator());
    EXPECT_EQ(0, t.edit->Is24Hour());
    // The comparison is exact, so the order and the doubled dot count too; the designators are
    // allowed in both cases.
    EXPECT_EQ(std::string("0123456789:..AMPMampm"), t.edit->GetLegalChars());
    EXPECT_EQ("02.05 pm", Text(t.H()));
  }
  struct Row {
    const char* typed;
    unsigned h, m;
    const char* shown;
  } rows[] = {
      {"2.05 PM", 14, 5, "02.05 pm"},
      {"2.05 pm", 14, 5, "02.05 pm"},
      {"2.05pm", 14, 5, "02.05 pm"},
      {"2.05 am", 2, 5, "02.05 am"},
      {"11.30 pm", 23, 30, "11.30 pm"},
      {"0.10", 0, 10, "00.10 am"},
      // What is shown reads back: 12 am is noon, 12 pm the hour after midnight.
      {"12.00 am", 12, 0, "12.00 am"},
      {"12.00 pm", 0, 0, "00.00 am"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.typed);
    TimeFixture t(false);
    t.TypeAndLeave(r.typed);
    EXPECT_EQ(r.h, t.hours);
    EXPECT_EQ(r.m, t.minutes);
    EXPECT_EQ(r.shown, Text(t.H()));
  }
}

// In "10:20:30" the separators are at 2 and 5. A caret just before a separator still belongs to
// the field on its left: 2 means hours, 3 means minutes.
TEST_F(DateTimeTest, CaretChoosesTheTimeFieldAndItsBounds) {
  IntlSettings intl;
  Use24Hours(intl);
  struct Row {
    bool seconds;
    int caret;
    int field;
    long max;
  } rows[] = {
      {true, 0, 0, 23}, {true, 2, 0, 23}, {true, 3, 1, 59}, {true, 5, 1, 59},
      {true, 6, 2, 59}, {true, 8, 2, 59}, {false, 4, 1, 59}, {false, 5, 1, 59},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.caret) + (r.seconds ? " with seconds" : " without"));
    TimeFixture t(r.seconds, 10, 20, 30);
    if (!r.seconds)
      SetWindowTextA(t.H(), "10:20:30");  // a typed second separator
    // EM_SETSEL sends the parent no notification, so the test calls SetLimits itself to make the
    // edit look at the caret.
    SendMessageA(t.H(), EM_SETSEL, r.caret, r.caret);
    t.edit->SetLimits();
    EXPECT_EQ(r.field, t.edit->Field());
    EXPECT_EQ(r.max, t.data.max);
    unsigned* expected = r.field == 0 ? &t.hours : r.field == 1 ? &t.minutes : &t.seconds;
    // Compares addresses, not numbers: SetLimits points the shared data at the variable of the
    // chosen field. The cast is needed because the variables are unsigned and the link holds a
    // long pointer.
    EXPECT_EQ((long*)expected, t.data.value);
  }
}

TEST_F(DateTimeTest, ArrowKeysStepTheFieldUnderTheCaretWithinItsBounds) {
  IntlSettings intl;
  Use24Hours(intl);
  TimeFixture t(true, 22, 58, 0);
  ASSERT_TRUE(t.edit->GetSpinBut()) << "the template's next item is the spin button";
  // Minutes: up twice runs into 59 and stays there.
  MoveCaret(t.H(), 4);
  for (int i = 0; i < 3; ++i) {
    SendMessageA(t.H(), WM_KEYDOWN, VK_UP, 0);
    PumpPending();
  }
  EXPECT_EQ(59u, t.minutes);
  // Minutes that stop at 59 don't carry into the hours.
  EXPECT_EQ(22u, t.hours);
  EXPECT_EQ("22:59:00", Text(t.H()));
  // Places 3 to 5 are the "59" in "22:59:00".
  EXPECT_EQ(std::make_pair(3, 5), Sel(t.H())) << "the stepped field stays selected";
  // Hours stop at 23.
  MoveCaret(t.H(), 0);
  for (int i = 0; i < 3; ++i) {
    SendMessageA(t.H(), WM_KEYDOWN, VK_UP, 0);
    PumpPending();
  }
  EXPECT_EQ(23u, t.hours);
  EXPECT_EQ(59u, t.minutes);
  // Seconds go down to 0 and no further.
  MoveCaret(t.H(), 7);
  // The seconds start at 0, so one key tests the lower bound; the minutes stay at 59 because
  // nothing is borrowed.
  SendMessageA(t.H(), WM_KEYDOWN, VK_DOWN, 0);
  PumpPending();
  EXPECT_EQ(0u, t.seconds);
  EXPECT_EQ("23:59:00", Text(t.H()));
}

// --- dates ---

struct DateVars {
  // Month and day count from 0, the year is the full number: 2011, 5, 14 is 15 June 2011.
  unsigned year, month, day;
  TDateData data;
};

// As with TimeFixture, the variables must be the first base so that they outlive the edit.
struct DateFixture : DateVars, EditIn<TDateEdit> {
  DateFixture(unsigned y = 2011, unsigned m = 5, unsigned dd = 14)
      : DateVars{y, m, dd, TDateData(&year, &month, &day)}, EditIn<TDateEdit>(&data, IDC_DATE) {}
};

TEST_F(DateTimeTest, DateFormatSetsTheFieldPlaces) {
  struct Row {
    const char* format;  // null: the value is missing
    // Goes from place in the text to field, with 0 for year, 1 for month and 2 for day: "M/d/yy"
    // gives 1, 2, 0.
    int posField[3];
    // Goes the other way, from field to its first character: in "06/15/2011" the year starts at 6,
    // the month at 0 and the day at 3.
    int fieldOffset[3];  // year, month, day
    const char* legal;
    const char* shown;   // 2011-06-15
  } rows[] = {
      {nullptr, {0, 1, 2}, {0, 4, 6}, "0123456789.-/ ", "20110615"},
      {"yyyymmdd", {0, 1, 2}, {0, 4, 6}, "0123456789.-/ ", "20110615"},
      {"dd.MM.yyyy", {2, 1, 0}, {6, 3, 0}, "..0123456789.-/ ", "15.06.2011"},
      {"M/d/yy", {1, 2, 0}, {6, 0, 3}, "//0123456789.-/ ", "06/15/2011"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.format ? r.format : "(missing)");
    // Declared before the fixture so that the format is in place when the edit is created and is
    // put back only after the edit is gone.
    IntlSettings intl;
    intl.Set("sShortDate", r.format);
    DateFixture f;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(r.posField[i], f.edit->PosField(i)) << "position " << i;
      EXPECT_EQ(r.fieldOffset[i], f.edit->FieldOffset(i)) << "field " << i;
    }
    // The widths don't follow the number of letters in the format: "M/d/yy" still shows a
    // four-digit year and two-digit month and day.
    EXPECT_EQ(4, f.edit->FieldWidth(TDateEdit::Year));
    EXPECT_EQ(2, f.edit->FieldWidth(TDateEdit::Day));
    EXPECT_EQ(std::string(r.legal), f.edit->GetLegalChars());
    EXPECT_EQ(r.shown, Text(f.H()));
  }
}

// Digits without separators are shared out by their count. With an odd count the month gets one
// digit: "1022010" is day 10, month 2, year 2010, and "10112" is year 10, month 1, day 12.
// Two-digit years up to 49 fall in 2000 and later, from 50 in the 1900s. A month outside 1 to 12
// becomes December, and a day past the month's end becomes its last.
TEST_F(DateTimeTest, DateTextReadsIntoTheVariables) {
  struct Row {
    const char* format;
    const char* typed;
    unsigned y, m, d;  // stored; the fixture starts at 2011, 5, 14
    const char* shown;
  } rows[] = {
      {"dd.MM.yyyy", "1.2.2010", 2010, 1, 0, "01.02.2010"},
      {"dd.MM.yyyy", "01022010", 2010, 1, 0, "01.02.2010"},
      {"dd.MM.yyyy", "1022010", 2010, 1, 9, "10.02.2010"},
      {"dd.MM.yyyy", "31.02.2011", 2011, 1, 27, "28.02.2011"},
      {"dd.MM.yyyy", "29.02.2012", 2012, 1, 28, "29.02.2012"},
      {"dd.MM.yyyy", "1.1.49", 2049, 0, 0, "01.01.2049"},
      {"dd.MM.yyyy", "1.1.50", 1950, 0, 0, "01.01.1950"},
      {"dd.MM.yyyy", "1.1.12000", 9999, 0, 0, "01.01.9999"},
      {"dd.MM.yyyy", "5.13.2010", 2010, 11, 4, "05.12.2010"},
      {"dd.MM.yyyy", "5.0.2010", 2010, 11, 4, "05.12.2010"},
      // Day 0 is kept one below the first and shown as the month's last.
      {"dd.MM.yyyy", "0.4.2010", 2010, 3, 29, "30.04.2010"},
      {"dd.MM.yyyy", " 7-8-2009", 2009, 7, 6, "07.08.2009"},
      // Nothing readable, or too few or too many digits: unchanged.
      {"dd.MM.yyyy", "", 2011, 5, 14, "15.06.2011"},
      {"dd.MM.yyyy", "1.2", 2011, 5, 14, "15.06.2011"},
      {"dd.MM.yyyy", "1..2010", 2011, 5, 14, "15.06.2011"},
      {"dd.MM.yyyy", "123", 2011, 5, 14, "15.06.2011"},
      {"dd.MM.yyyy", "123456789", 2011, 5, 14, "15.06.2011"},
      {"yyyymmdd", "20100102", 2010, 0, 1, "20100102"},
      {"yyyymmdd", "100102", 2010, 0, 1, "20100102"},
      {"yyyymmdd", "10112", 2010, 0, 11, "20100112"},
      {"yyyymmdd", "1012", 2010, 0, 1, "20100102"},
      {"yyyymmdd", "2010 1 2", 2010, 0, 1, "20100102"},
      {"yyyymmdd", "20100231", 2010, 1, 27, "20100228"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.format) + " " + r.typed);
    IntlSettings intl;
    intl.Set("sShortDate", r.format);
    DateFixture f;
    f.TypeAndLeave(r.typed);
    EXPECT_EQ(r.y, f.year);
    EXPECT_EQ(r.m, f.month);
    EXPECT_EQ(r.shown, Text(f.H()));
    EXPECT_EQ(r.d, f.day);
  }
}

TEST_F(DateTimeTest, DateReadingAnswersTheCurrentFieldBeforeItsLimits) {
  IntlSettings intl;
  intl.Set("sShortDate", "dd.MM.yyyy");
  DateFixture f;
  SetWindowTextA(f.H(), "31.02.49");
  struct Row {
    int caret;
    // The typed day 31 is answered as 30, counted from 0, although February is shorter; the year
    // 49 is already widened to 2049.
    long value;
  } rows[] = {{0, 30}, {3, 1}, {6, 2049}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.caret);
    SendMessageA(f.H(), EM_SETSEL, r.caret, r.caret);
    f.edit->SetLimits();
    EXPECT_EQ(r.value, f.edit->GetValue());
  }
  EXPECT_EQ(27u, f.day) << "stored within the month";
}

TEST_F(DateTimeTest, DateSteppingFollowsTheBoundsOfTheField) {
  IntlSettings intl;
  intl.Set("sShortDate", "dd.MM.yyyy");
  DateFixture f(2011, 0, 30);  // 31 January 2011
  ASSERT_EQ("31.01.2011", Text(f.H()));
  // The day stays on the month's last.
  MoveCaret(f.H(), 1);
  SendMessageA(f.H(), WM_KEYDOWN, VK_UP, 0);
  PumpPending();
  EXPECT_EQ(30u, f.day);
  // The upper bound counts from 0 as well, so 30 stands for January's 31 days.
  EXPECT_EQ(30, f.data.max);
  // January 31 stepped to February shows and stores February's last day.
  MoveCaret(f.H(), 4);
  SendMessageA(f.H(), WM_KEYDOWN, VK_UP, 0);
  PumpPending();
  EXPECT_EQ(1u, f.month);
  // The month step cuts the stored day from 30 to 27, since February 2011 has 28 days.
  EXPECT_EQ(27u, f.day);
  EXPECT_EQ("28.02.2011", Text(f.H()));
  EXPECT_EQ(std::make_pair(3, 5), Sel(f.H()));
  // The year runs from 1900 to 9999.
  SendMessageA(f.H(), EM_SETSEL, 8, 8);
  f.edit->SetLimits();
  EXPECT_EQ(1900, f.data.min);
  EXPECT_EQ(9999, f.data.max);
  // Acts on the field under the caret, here the year. Day and month stay, as February 9999 also
  // has 28 days.
  f.edit->MaxValue();
  EXPECT_EQ(9999u, f.year);
  EXPECT_EQ("28.02.9999", Text(f.H()));
}

TEST_F(DateTimeTest, DialogAlwaysCountsTimeAndDateEditsAsChanged) {
  IntlSettings intl;
  Use24Hours(intl);
  intl.Set("sShortDate", "yyyymmdd");
  unsigned h = 9, m = 30, y = 2010, mo = 0, d = 1;
  TTimeData time(&h, &m, nullptr);
  TDateData date(&y, &mo, &d);
  // Each row names the function that creates its edit, so the dialog builds both from the map; the
  // row with id 0 ends it.
  TControlMap map[] = {{IDC_SHORTTIME, &time, 12, &TTimeEdit::New, nullptr},
                       {IDC_DATE, &date, 12, &TDateEdit::New, nullptr},
                       {0, nullptr, 0, nullptr, nullptr}};
  HiddenDlg dlg(IDD_DATETIME, map);
  EXPECT_EQ("09:30", Text(dlg.Item(IDC_SHORTTIME)));
  EXPECT_EQ("20100102", Text(dlg.Item(IDC_DATE)));
  EXPECT_NE(0, dlg.dlg.GetData()) << "nothing typed, still reported as changed";
  // A change of the text reaches the variables at once.
  SetWindowTextA(dlg.Item(IDC_SHORTTIME), "1120");
  SetWindowTextA(dlg.Item(IDC_DATE), "20200304");
  PumpPending();
  EXPECT_EQ(11u, h);
  EXPECT_EQ(20u, m);
  EXPECT_EQ(2020u, y);
  EXPECT_EQ(2u, mo);
  EXPECT_EQ(3u, d);
}

}  // namespace
