// Date and time texts through the user's locale.
#include "datetext.h"

namespace {

SYSTEMTIME ToSystemTime(TDateTime value) {
  int year, month, day, hour, minute, second, millisecond;
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, minute, second, millisecond);
  SYSTEMTIME st = {};
  st.wYear = (WORD)year;
  st.wMonth = (WORD)month;
  st.wDay = (WORD)day;
  st.wHour = (WORD)hour;
  st.wMinute = (WORD)minute;
  st.wSecond = (WORD)second;
  return st;
}

}  // namespace

AnsiString ShortDateFormat;
char DateSeparator = '/';

AnsiString DateToStr(TDateTime value) {
  SYSTEMTIME st = ToSystemTime(value);
  char text[80] = "";
  AnsiString picture = ShortDateFormat;
  for (char& c : picture)
    if (c == '/') c = DateSeparator;
  if (!GetDateFormatA(LOCALE_USER_DEFAULT, picture.empty() ? DATE_SHORTDATE : 0, &st,
                      picture.empty() ? nullptr : picture.c_str(), text, sizeof text))
    return AnsiString();
  return text;
}

AnsiString TimeToStr(TDateTime value) {
  SYSTEMTIME st = ToSystemTime(value);
  char text[80] = "";
  if (!GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, text, sizeof text)) return AnsiString();
  return text;
}
