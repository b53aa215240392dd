// The system utilities over Win32 and OLE automation's date conversions.
#include "sysutils.h"

#include <oleauto.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <climits>
#include <vector>

// Gives the tools an error box, text and number conversion, locale comparison, and dates held as
// one double. Split cuts such a value into whole days and milliseconds, which DecodeDate and
// DecodeTime turn into calendar fields and DateTimeToIsoText prints. Bad input to the parsing and
// encoding functions raises EConvertError, except in TryStrToInt, which answers false. The list of
// terminate procedures is the only state kept between calls: AddTerminateProc fills it and
// CallTerminateProcs walks it.
int ShowException(const Exception& error, HWND owner, const AnsiString& caption) {
  AnsiString title = caption;
  if (title.empty()) {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    const char* name = strrchr(path, '\\');
    title = name ? name + 1 : path;
    size_t dot = title.rfind('.');
    if (dot != AnsiString::npos) title.erase(dot);
  }
  AnsiString text = error.Message;
  // The VCL's box ends the message with a full stop.
  if (!text.empty() && text.back() != '.') text += '.';
  return MessageBoxA(owner ? owner : GetActiveWindow(), text.c_str(), title.c_str(), MB_OK | MB_ICONSTOP);
}

// The cast makes bytes from 128 up large values; as negative chars they would count as blanks, and
// accented letters would be trimmed away.
static bool IsSpaceOrControl(char c) { return (unsigned char)c <= ' '; }

AnsiString TrimLeft(const AnsiString& text) {
  size_t start = 0;
  while (start < text.size() && IsSpaceOrControl(text[start])) ++start;
  return text.substr(start);
}

AnsiString TrimRight(const AnsiString& text) {
  size_t end = text.size();
  while (end > 0 && IsSpaceOrControl(text[end - 1])) --end;
  return text.substr(0, end);
}

AnsiString Trim(const AnsiString& text) { return TrimLeft(TrimRight(text)); }

AnsiString UpperCase(const AnsiString& text) {
  AnsiString upper = text;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
  return upper;
}

AnsiString AnsiUpperCase(const AnsiString& text) {
  AnsiString upper = text;
  if (!upper.empty()) CharUpperBuffA(&upper[0], (DWORD)upper.size());
  return upper;
}

AnsiString IntToStr(int value) { return std::to_string(value); }

bool TryStrToInt(const AnsiString& text, int& value) {
  AnsiString t = Trim(text);
  if (t.empty()) return false;
  size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
  if (i == t.size()) return false;
  // strtoll stops quietly at the first character it cannot read, so without this check "12x" would
  // pass as 12.
  for (size_t j = i; j < t.size(); ++j)
    if (t[j] < '0' || t[j] > '9') return false;
  errno = 0;
  long long n = strtoll(t.c_str(), nullptr, 10);
  // 2147483648 fits the long long but not an int, and a number too long for both sets errno;
  // either is refused with value left as it was.
  if (errno || n < INT_MIN || n > INT_MAX) return false;
  value = (int)n;
  return true;
}

int StrToInt(const AnsiString& text) {
  int value = 0;
  if (!TryStrToInt(text, value)) throw EConvertError("'" + text + "' is not a valid integer value");
  return value;
}

static int Compare(const AnsiString& a, const AnsiString& b, DWORD flags) {
  int r = CompareStringA(LOCALE_USER_DEFAULT, flags, a.data(), (int)a.size(), b.data(), (int)b.size());
  // CompareStringA answers 1, 2 or 3, so taking off CSTR_EQUAL (2) gives -1, 0 or 1. An answer of
  // 0 means the call failed, and the bytes are compared instead.
  return r ? r - CSTR_EQUAL : a.compare(b);
}

int AnsiCompareStr(const AnsiString& a, const AnsiString& b) { return Compare(a, b, 0); }
int AnsiCompareText(const AnsiString& a, const AnsiString& b) { return Compare(a, b, NORM_IGNORECASE); }

TDateTime EncodeDate(int year, int month, int day) {
  SYSTEMTIME st = {};
  st.wYear = (WORD)year;
  st.wMonth = (WORD)month;
  st.wDay = (WORD)day;
  double value = 0;
  // The ranges are tested on the ints, since the WORD fields keep only 16 bits: a month of 65537
  // is already 1 in st.
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 ||
      !SystemTimeToVariantTime(&st, &value))
    throw EConvertError("Invalid argument to date encode");
  // SystemTimeToVariantTime rolls a day past the month's end over: refuse it.
  SYSTEMTIME back = {};
  VariantTimeToSystemTime(value, &back);
  if (back.wDay != day || back.wMonth != month) throw EConvertError("Invalid argument to date encode");
  return value;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
      millisecond > 999)
    throw EConvertError("Invalid argument to time encode");
  return (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + millisecond) / 86400000.0;
}

// Whole milliseconds since the epoch, for both halves of a value; days
// before the epoch count the time forwards as OLE does.
static void Split(TDateTime value, long long& days, long long& ms) {
  // Day and time both come from the absolute value: -1.25 gives day -1 and a quarter of a day,
  // 21600000 ms, so 06:00 and not 18:00.
  double whole = std::floor(std::fabs(value));
  days = (long long)(value < 0 ? -whole : whole);
  ms = llround((std::fabs(value) - whole) * 86400000.0);
  if (ms >= 86400000) {
    ms = 0;
    days += value < 0 ? -1 : 1;
  }
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  long long days, ms;
  Split(value, days, ms);
  SYSTEMTIME st = {};
  VariantTimeToSystemTime((double)days, &st);
  year = st.wYear;
  month = st.wMonth;
  day = st.wDay;
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond) {
  long long days, ms;
  Split(value, days, ms);
  hour = (int)(ms / 3600000);
  minute = (int)(ms / 60000 % 60);
  second = (int)(ms / 1000 % 60);
  millisecond = (int)(ms % 1000);
}

TDateTime Now() {
  SYSTEMTIME st;
  // One reading serves both halves; with two, midnight could fall between them and pair the old
  // date with the new time.
  GetLocalTime(&st);
  return EncodeDate(st.wYear, st.wMonth, st.wDay) + EncodeTime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
}

TDateTime StrToDateTime(const AnsiString& text) {
  std::wstring wide;
  for (char c : text) wide += (wchar_t)(unsigned char)c;
  DATE value = 0;
  if (text.empty() || FAILED(VarDateFromStr(&wide[0], LOCALE_USER_DEFAULT, 0, &value)))
    throw EConvertError("'" + text + "' is not a valid date and time");
  return value;
}

AnsiString DateTimeToIsoText(TDateTime value) {
  int y, mo, d, h, mi, s, ms;
  DecodeDate(value, y, mo, d);
  DecodeTime(value, h, mi, s, ms);
  char text[40];
  snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
  return text;
}

namespace {
std::vector<TTerminateProc>& TerminateProcs() {
  static std::vector<TTerminateProc> procs;
  return procs;
}
}  // namespace

void AddTerminateProc(TTerminateProc proc) { TerminateProcs().push_back(proc); }

bool CallTerminateProcs() {
  // A procedure must not add another while this loop runs, because push_back may move the vector's
  // storage. With none added the answer is true.
  for (TTerminateProc proc : TerminateProcs())
    if (!proc()) return false;
  return true;
}
