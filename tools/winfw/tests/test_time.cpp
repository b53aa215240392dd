// Time values and their texts: the formats the measurement Parts use, in
// the user's locale, and times past 2038.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "winfw.h"

namespace {

// Checks the formatting and arithmetic of the time classes. The helpers ask Windows for month
// names, day names, dates and clock times in the user's locale, so the expected texts fit whatever
// language the machine runs. One test compares a table of formats for a fixed moment; the other
// covers fields, spans and the limits of the value.
std::string Locale(LCTYPE type) {
  char text[128] = "";
  GetLocaleInfoA(LOCALE_USER_DEFAULT, type, text, sizeof text);
  return text;
}

SYSTEMTIME At(int year, int month, int day, int hour, int minute, int second) {
  SYSTEMTIME st = {};
  st.wYear = year;
  st.wMonth = month;
  st.wDay = day;
  st.wHour = hour;
  st.wMinute = minute;
  st.wSecond = second;
  return st;
}

std::string ShortDate(const SYSTEMTIME& st) {
  char text[128] = "";
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, text, sizeof text);
  return text;
}

std::string Clock(const SYSTEMTIME& st) {
  char text[128] = "";
  GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, text, sizeof text);
  return text;
}

TEST(Time, FormatsOfTheMeasurementParts) {
  // Wednesday, 29 August 2001, 14:30:05 local time.
  CTime t(2001, 8, 29, 14, 30, 5);
  // The same moment as t, built by hand so that the expected texts do not come from the class
  // under test.
  SYSTEMTIME st = At(2001, 8, 29, 14, 30, 5);
  struct Case {
    const char* format;
    std::string text;
  } cases[] = {
      {"%b %d %H:%M", Locale(LOCALE_SABBREVMONTHNAME8) + " 29 14:30"},
      {"%y%m%d", "010829"},
      {"%H%M%S", "143005"},
      {"%Y-%m-%d %H:%M", "2001-08-29 14:30"},
      {"%A ", Locale(LOCALE_SDAYNAME3) + " "},
      {"%c", ShortDate(st) + " " + Clock(st)},
      {"%A %c", Locale(LOCALE_SDAYNAME3) + " " + ShortDate(st) + " " + Clock(st)},
      {"%B %a %x %X", Locale(LOCALE_SMONTHNAME8) + " " + Locale(LOCALE_SABBREVDAYNAME3) + " " + ShortDate(st) +
                          " " + Clock(st)},
      {"100%%", "100%"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, (const char*)t.Format(c.format)) << "format '" << c.format << "'";
  // Locale gives an empty text when its call fails, which could hide a missing day name in the
  // table; this rules that out.
  EXPECT_FALSE(Locale(LOCALE_SDAYNAME3).empty());
  // Windows numbers day names from Monday, so Wednesday is 3 there, while GetDayOfWeek counts from
  // Sunday as 1 and gives 4.
  EXPECT_EQ(4, t.GetDayOfWeek());
}

TEST(Time, FieldsArithmeticAndLateYears) {
  CTime t(2072, 3, 15, 9, 30, 0);
  EXPECT_EQ(2072, t.GetYear()) << "past 2038: the value is 64 bits wide";
  EXPECT_EQ(3, t.GetMonth());
  EXPECT_EQ(15, t.GetDay());
  // 15 March 9:30:00 plus 1 day, 2 h, 3 min and 4 s is the 16th at 11:33:04.
  CTime later = t + CTimeSpan(1, 2, 3, 4);
  EXPECT_EQ(16, later.GetDay());
  EXPECT_EQ(11, later.GetHour());
  EXPECT_EQ(33, later.GetMinute());
  EXPECT_EQ(4, later.GetSecond());
  CTimeSpan span = later - t;
  EXPECT_EQ(1, span.GetDays());
  EXPECT_EQ(2, span.GetHours());
  // The total counts the day as 24 hours: 26 * 60 + 3 = 1563, with the 4 seconds dropped. GetHours
  // above gives the 2 left after whole days.
  EXPECT_EQ(26 * 60 + 3, span.GetTotalMinutes());
  EXPECT_STREQ("1 02:03:04", span.Format("%D %H:%M:%S"));
  // Fields out of range carry over, as the dialogs' "now + 600 s" relies on.
  EXPECT_EQ(CTime(2001, 9, 1, 0, 0, 0), CTime(2001, 8, 31, 24, 0, 0));
  EXPECT_EQ(CTime(), CTime(1960, 1, 1, 0, 0, 0)) << "before 1970 gives 0";
  // A negative time has no fields to print, so the text is empty.
  EXPECT_STREQ("", CTime(-1).Format("%Y"));
  CTime now = CTime::GetCurrentTime();
  EXPECT_GE(now.GetYear(), 2020);
}

}  // namespace
