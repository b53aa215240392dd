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

AnsiString DateToStr(TDateTime value) {
  SYSTEMTIME st = ToSystemTime(value);
  char text[80] = "";
  if (!GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, text, sizeof text)) return AnsiString();
  return text;
}

AnsiString TimeToStr(TDateTime value) {
  SYSTEMTIME st = ToSystemTime(value);
  char text[80] = "";
  if (!GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, text, sizeof text)) return AnsiString();
  return text;
}
