// Time values and their texts in the user's locale.
#include "wftime.h"

#include <cstdio>

namespace {

CString LocaleText(LCTYPE type) {
  // Starts as an empty string, so a call that writes nothing yields an empty text.
  char text[128] = "";
  GetLocaleInfoA(LOCALE_USER_DEFAULT, type, text, sizeof text);
  return text;
}

SYSTEMTIME ToSystemTime(const struct tm& t) {
  SYSTEMTIME st = {};
  // tm counts years from 1900 and months from 0: 124 and 1 become 2024 and 2. Weekdays start with
  // Sunday as 0 in both structures.
  st.wYear = (WORD)(t.tm_year + 1900);
  st.wMonth = (WORD)(t.tm_mon + 1);
  st.wDayOfWeek = (WORD)t.tm_wday;
  st.wDay = (WORD)t.tm_mday;
  st.wHour = (WORD)t.tm_hour;
  st.wMinute = (WORD)t.tm_min;
  st.wSecond = (WORD)t.tm_sec;
  return st;
}

CString DateText(const SYSTEMTIME& st, DWORD flags) {
  char text[128] = "";
  // With no picture string the flags choose between the locale's own short and long formats.
  GetDateFormatA(LOCALE_USER_DEFAULT, flags, &st, nullptr, text, sizeof text);
  return text;
}

CString TimeText(const SYSTEMTIME& st) {
  char text[128] = "";
  GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, text, sizeof text);
  return text;
}

}  // namespace

// 93784 seconds are 1 day, 2 hours, 3 minutes and 4 seconds, so "%D %H:%M:%S" gives "1 02:03:04".
// A null format gives an empty text.
CString CTimeSpan::Format(const char* format) const {
  CString out;
  for (const char* p = format; p && *p; ++p) {
    // A percent sign at the very end has no letter to go with it and is copied as it is.
    if (*p != '%' || !p[1]) { out += *p; continue; }
    char part[32];
    switch (*++p) {
      case 'D': sprintf(part, "%ld", (long)GetDays()); break;
      case 'H': sprintf(part, "%02d", GetHours()); break;
      case 'M': sprintf(part, "%02d", GetMinutes()); break;
      case 'S': sprintf(part, "%02d", GetSeconds()); break;
      case '%': strcpy(part, "%"); break;
      // An unknown letter is kept together with its percent sign.
      default: sprintf(part, "%%%c", *p); break;
    }
    out += part;
  }
  return out;
}

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int dst) {
  struct tm t = {};
  t.tm_year = year - 1900;
  // Month 14 of 2023 goes in as 13, and the carry makes it February 2024.
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = dst;
  __time64_t value = _mktime64(&t);
  // Failure is reported as -1; storing 0 makes the result equal to a default CTime.
  time_ = value == (__time64_t)-1 ? 0 : value;
}

CTime::CTime(const SYSTEMTIME& local, int dst)
    : CTime(local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond, dst) {}

namespace {
__time64_t RuntimeClock() { return _time64(nullptr); }
}  // namespace

__time64_t (*CTime::Clock)() = RuntimeClock;

CTime CTime::GetCurrentTime() { return CTime(Clock()); }

bool CTime::GetLocalTm(struct tm* out) const {
  __time64_t value = time_;
  // The runtime returns a buffer of its own that later conversions reuse, so the fields are copied
  // out to the caller.
  struct tm* t = _localtime64(&value);
  if (!t) return false;
  *out = *t;
  return true;
}

// Each getter converts afresh and gives 0 on failure. For hours, minutes and seconds 0 is also a
// valid value; GetLocalTm tells the two apart.
int CTime::GetYear() const { struct tm t; return GetLocalTm(&t) ? t.tm_year + 1900 : 0; }
int CTime::GetMonth() const { struct tm t; return GetLocalTm(&t) ? t.tm_mon + 1 : 0; }
int CTime::GetDay() const { struct tm t; return GetLocalTm(&t) ? t.tm_mday : 0; }
int CTime::GetHour() const { struct tm t; return GetLocalTm(&t) ? t.tm_hour : 0; }
int CTime::GetMinute() const { struct tm t; return GetLocalTm(&t) ? t.tm_min : 0; }
int CTime::GetSecond() const { struct tm t; return GetLocalTm(&t) ? t.tm_sec : 0; }
int CTime::GetDayOfWeek() const { struct tm t; return GetLocalTm(&t) ? t.tm_wday + 1 : 0; }

CString CTime::Format(const char* format) const {
  struct tm t;
  if (!format || !GetLocalTm(&t)) return CString();
  SYSTEMTIME st = ToSystemTime(t);
  CString out;
  for (const char* p = format; *p; ++p) {
    if (*p != '%' || !p[1]) { out += *p; continue; }
    ++p;
    // '#' (no leading zeros) is passed on to strftime with its letter.
    bool alternate = *p == '#' && p[1];
    char letter = alternate ? p[1] : *p;
    switch (letter) {
      // The locale constants are consecutive and begin with Monday, while tm_wday begins with
      // Sunday: Sunday 0 becomes 6, Monday 1 becomes 0.
      case 'a': out += LocaleText(LOCALE_SABBREVDAYNAME1 + (t.tm_wday + 6) % 7); break;
      case 'A': out += LocaleText(LOCALE_SDAYNAME1 + (t.tm_wday + 6) % 7); break;
      case 'b': out += LocaleText(LOCALE_SABBREVMONTHNAME1 + t.tm_mon); break;
      case 'B': out += LocaleText(LOCALE_SMONTHNAME1 + t.tm_mon); break;
      // The '#' selects the long date; the time part is the same either way.
      case 'c': out += DateText(st, alternate ? DATE_LONGDATE : DATE_SHORTDATE) + " " + TimeText(st); break;
      case 'x': out += DateText(st, alternate ? DATE_LONGDATE : DATE_SHORTDATE); break;
      case 'X': out += TimeText(st); break;
      // Hours 0 to 11 take the morning mark; noon, hour 12, takes the afternoon one.
      case 'p': out += LocaleText(t.tm_hour < 12 ? LOCALE_S1159 : LOCALE_S2359); break;
      default: {
        // Builds "%d" or "%#d"; without the '#' the third element already ends the string.
        char conversion[4] = {'%', *p, alternate ? p[1] : '\0', '\0'};
        char part[128] = "";
        strftime(part, sizeof part, conversion, &t);
        out += part;
      }
    }
    // Moves from the '#' to its letter, and the loop's own step then passes the letter.
    if (alternate) ++p;
  }
  return out;
}
