// Multi-field spin edits and the time and date edits in the user's
// regional format.
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "pxdtedit.h"
#include "pxutil.h"

namespace {

// A value of the user's regional settings; false when it is missing.
bool ReadIntl(const char* name, char* buffer, DWORD size) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\International", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return false;
  DWORD type = 0;
  DWORD len = size;
  // A value longer than the buffer fails here with ERROR_MORE_DATA and one of another type is
  // refused, so callers keep their defaults in both cases.
  bool ok = RegQueryValueExA(key, name, 0, &type, (BYTE*)buffer, &len) == ERROR_SUCCESS &&
            type == REG_SZ;
  RegCloseKey(key);
  // Registry strings may be stored without a terminator; the last byte is given up so that a text
  // filling the buffer still ends inside it.
  if (ok)
    buffer[size - 1] = 0;
  return ok;
}

// The text the value reading works on: at most 30 characters.
void ReadText(HWND wnd, char* buffer) {
  buffer[0] = 0;
  // The count includes the terminator, so 31 gives 30 characters; the callers' buffers hold 32.
  GetWindowTextA(wnd, buffer, 31);
}

int DigitRun(const char* p) {
  int n = 0;
  while (isdigit((unsigned char)p[n]))
    ++n;
  return n;
}

// Checks nothing itself: the callers measure the digits with DigitRun first. A count of 0 gives 0.
unsigned ReadDigits(const char* p, int count) {
  unsigned v = 0;
  for (int i = 0; i < count; ++i)
    v = v * 10 + (unsigned)(p[i] - '0');
  return v;
}

void Lower(char* s) {
  for (; *s; ++s)
    *s = (char)tolower((unsigned char)*s);
}

// Two-digit years: 0-49 are this century's, 50-99 the last one's.
unsigned FullYear(unsigned y) { return y > 99 ? y : y >= 50 ? 1900 + y : 2000 + y; }

}  // namespace

// --- data ---

TTimeData::TTimeData(unsigned* h, unsigned* m, unsigned* s)
    : TSpinData(0, 0, 0, 1), hours(h), minutes(m), seconds(s) {}

// Month and day count from 0, the year does not: 24 May 1999 is held as 1999, 4 and 23. Show adds
// the 1 and GetValue takes it off again.
TDateData::TDateData(unsigned* y, unsigned* m, unsigned* d)
    : TSpinData(0, 0, 0, 1), year(y), month(m), day(d) {}

// --- TMultiFieldSpinEdit ---

TMultiFieldSpinEdit::TMultiFieldSpinEdit(TWin* parent, int id)
    : TSpinEdit(parent, id, WS_BORDER | ES_AUTOHSCROLL), field(0) {}

TMultiFieldSpinEdit::~TMultiFieldSpinEdit() {}

// Posted and not sent, because the key or click that calls this has yet to reach the edit control
// and the caret is still in its old place. Command runs after that message and reads the new
// position.
void TMultiFieldSpinEdit::FollowCaret() {
  if (hWnd)
    PostMessageA(hWnd, WM_COMMAND, FieldCommand, 0);
}

int TMultiFieldSpinEdit::SelStart() const {
  DWORD start = 0, end = 0;
  SendMessageA(hWnd, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
  return (int)start;
}

int TMultiFieldSpinEdit::Key(TMsg& msg) {
  FollowCaret();
  return TSpinEdit::Key(msg);
}

int TMultiFieldSpinEdit::Mouse(unsigned, TPoint, unsigned) {
  FollowCaret();
  return 0;
}

int TMultiFieldSpinEdit::Command(int id, unsigned notifyCode) {
  if (id == FieldCommand && notifyCode == 0 && spinBut) {
    int old = field;
    SetLimits();
    // The arrows show the bounds of the field now under the caret.
    if (field != old)
      spinBut->Changed(GetValue(), 1);
  }
  return 0;
}

// Nothing is read here: GetValue stores the linked variables whenever it can read the text, and
// SetValue stores the current one.
int TMultiFieldSpinEdit::GetData() { return 1; }

void TMultiFieldSpinEdit::Changed() {
  TSpinEdit::Changed();
  FollowCaret();
}

// The caret may have moved since the last posted command, so the limits are taken afresh before
// the base class steps; otherwise the step could fall on the field just left. DecValue, MaxValue
// and MinValue do the same.
long TMultiFieldSpinEdit::IncValue() {
  SetLimits();
  return TSpinEdit::IncValue();
}

long TMultiFieldSpinEdit::DecValue() {
  SetLimits();
  return TSpinEdit::DecValue();
}

long TMultiFieldSpinEdit::MaxValue() {
  SetLimits();
  return TSpinEdit::MaxValue();
}

long TMultiFieldSpinEdit::MinValue() {
  SetLimits();
  return TSpinEdit::MinValue();
}

// Empty for the plain class. The time and date edits choose field from the caret here and aim
// spinData at that field's variable and bounds.
void TMultiFieldSpinEdit::SetLimits() {}

// Starts on field 0, whose variable the caller passes as first. The cast lets the long-based spin
// data work directly on an unsigned, which has the same size under Windows.
void TMultiFieldSpinEdit::LinkFields(TSpinData* data, unsigned* first, long max, int maxLen) {
  field = 0;
  if (data) {
    data->value = (long*)first;
    data->max = max;
  }
  TSpinEdit::SetDataLink(data, maxLen);
}

// --- TTimeEdit ---

TTimeEdit::TTimeEdit(TWin* parent, int id)
    : TMultiFieldSpinEdit(parent, id), hours(0), minutes(0), seconds(0), separator(':'),
      b24Hour(1) {
  strcpy(amText, " am");
  strcpy(pmText, " pm");
  char value[32];
  if (ReadIntl("iTime", value, sizeof value))
    b24Hour = (int)strtol(value, 0, 10);
  if (ReadIntl("sTime", value, sizeof value) && value[0])
    separator = value[0];
  // The designators are kept behind a blank, at most 14 characters.
  if (ReadIntl("s1159", value, sizeof value))
    lstrcpynA(amText + 1, value, 15);
  if (ReadIntl("s2359", value, sizeof value))
    lstrcpynA(pmText + 1, value, 15);
  Lower(amText);
  Lower(pmText);
  char upperAm[16], upperPm[16];
  strcpy(upperAm, amText + 1);
  strcpy(upperPm, pmText + 1);
  CharUpperA(upperAm);
  CharUpperA(upperPm);
  // TEdit::Key compares exact characters, so the designators go in both as capitals and as small
  // letters. legalChars points into this object and needs no freeing.
  snprintf(legal, sizeof legal, "0123456789:.%c%s%s%s%s", separator, upperAm, upperPm,
           amText + 1, pmText + 1);
  legalChars = legal;
}

TTimeEdit::~TTimeEdit() {}

TControl* TTimeEdit::New(TWin* parent, int id) { return new TTimeEdit(parent, id); }

void TTimeEdit::SetDataLink(TTimeData* data, int maxLen) {
  hours = data ? data->hours : 0;
  minutes = data ? data->minutes : 0;
  seconds = data ? data->seconds : 0;
  LinkFields(data, hours, 23, maxLen);
}

void TTimeEdit::SetDataLink(void* data, int size) { SetDataLink((TTimeData*)data, size); }

void TTimeEdit::Show() {
  // Hours and minutes must be linked; seconds may be absent, and the text then has two fields.
  if (!hours || !minutes)
    return;
  unsigned h = *hours;
  const char* designator = "";
  if (!b24Hour) {
    // 0 to 12 show as they are, in the morning.
    if (h > 12) {
      // Hour 15 shows as 03 with the afternoon designator; GetValue adds the 12 again.
      h -= 12;
      designator = pmText;
    } else {
      designator = amText;
    }
  }
  char text[64];
  if (seconds)
    snprintf(text, sizeof text, "%02u%c%02u%c%02u%s", h, separator, *minutes, separator,
             *seconds, designator);
  else
    snprintf(text, sizeof text, "%02u%c%02u%s", h, separator, *minutes, designator);
  SetWindowTextA(hWnd, text);
}

long TTimeEdit::SetValue(long value) {
  if (!hours || !minutes)
    return 0;
  if (unsigned* var = FieldVar(field))
    *var = (unsigned)value;
  Show();
  return value;
}

// More than a getter: it parses the text, stores the result in the linked variables and returns
// the one of the current field. When the hour or minute digits are missing, it returns the stored
// value and changes nothing.
long TTimeEdit::GetValue() const {
  if (!hours || !minutes)
    return 0;
  unsigned* current = FieldVar(field);
  long stored = current ? (long)*current : 0;
  char text[32];
  ReadText(hWnd, text);
  const char* p = text;
  while (*p == ' ')
    ++p;
  int n = DigitRun(p);
  if (!n)
    return stored;
  // Digits typed without separators are split by their count. Three or five mean a one-digit hour,
  // so 930 is 9:30 and 93015 is 9:30:15, while 0930 and 093015 give the hour two digits.
  int hourDigits = n < 2 ? n : (n == 3 || n == 5) ? 1 : 2;
  unsigned h = ReadDigits(p, hourDigits);
  p += hourDigits;
  if (hourDigits == n && *p)
    ++p;  // the separator
  int run = DigitRun(p);
  if (!run)
    return stored;
  int minuteDigits = run < 2 ? run : 2;
  unsigned m = ReadDigits(p, minuteDigits);
  p += minuteDigits;
  if (minuteDigits == run && *p) {
    char c = (char)tolower((unsigned char)*p);
    // A designator's letter is left in place, so that 9:30pm still reaches the comparison below;
    // other characters are skipped as the separator. A blank stays too, since both texts begin
    // with one.
    if (!strchr(amText, c) && !strchr(pmText, c))
      ++p;
  }
  // Seconds that were not typed keep their stored value.
  unsigned s = seconds ? *seconds : 0;
  run = DigitRun(p);
  if (run) {
    int secondDigits = run < 2 ? run : 2;
    s = ReadDigits(p, secondDigits);
    p += secondDigits;
  }
  while (*p == ' ')
    ++p;
  if (*p && !isdigit((unsigned char)*p)) {
    char rest[32];
    lstrcpynA(rest, p, sizeof rest);
    Lower(rest);
    // The rest must begin with the whole afternoon designator. An empty one is passed over,
    // because comparing zero characters would match anything.
    size_t len = strlen(pmText + 1);
    // 12 in the afternoon form is the hour after midnight's 11 pm.
    if (len && strncmp(rest, pmText + 1, len) == 0)
      h = h < 12 ? h + 12 : h == 12 ? 0 : h;
  }
  // Numbers that are too large are pulled back to the end of their range: 9:75 is stored as 9:59.
  if (m > 59)
    m = 59;
  if (s > 59)
    s = 59;
  if (h > 23)
    h = 23;
  *hours = h;
  *minutes = m;
  if (seconds)
    *seconds = s;
  return field == 0 ? (long)h : field == 1 ? (long)m : (long)s;
}

void TTimeEdit::SetSelFocus(int focus) {
  if (focus)
    ::SetFocus(hWnd);
  // Relies on the layout Show writes, two digits and one separator per field: the minutes are
  // selected from 3 up to 5.
  SendMessageA(hWnd, EM_SETSEL, field * 3, field * 3 + 2);
}

void TTimeEdit::SetLimits() {
  if (!spinData)
    return;
  char text[32];
  ReadText(hWnd, text);
  // Where minutes and seconds start in hh:mm:ss, used while a separator is missing. Separators
  // that are found move them: in 9:30:15 the minutes start at 2 and the seconds at 5.
  int b1 = 3, b2 = 6;
  if (const char* a = strchr(text, separator)) {
    b1 = (int)(a - text) + 1;
    if (const char* c = strchr(a + 1, separator))
      b2 = (int)(c - text) + 1;
  }
  int s = SelStart();
  field = s < b1 ? 0 : s < b2 ? 1 : 2;
  // Without linked seconds, a caret far to the right still belongs to the minutes.
  if (field == 2 && !seconds)
    field = 1;
  spinData->value = (long*)FieldVar(field);
  spinData->max = field == 0 ? 23 : 59;
}

int TTimeEdit::OutofFocus(TWin*) {
  // Reading before showing brings typed text into the standard form: with a colon, 24-hour display
  // and no seconds, 930 becomes 09:30.
  GetValue();
  Show();
  return 0;
}

// --- TDateEdit ---

TDateEdit::TDateEdit(TWin* parent, int id)
    : TMultiFieldSpinEdit(parent, id), year(0), month(0), day(0) {
  strcpy(format, "YYYYMMDD");
  char value[32];
  if (ReadIntl("sShortDate", value, sizeof value) && value[0])
    lstrcpynA(format, value, sizeof format);
  CharUpperA(format);
  // Unfilled places keep the default order, so a short format stays usable.
  static const int defaults[3] = {Year, Month, Day};
  static const int defaultOffsets[3] = {0, 4, 6};
  static const int widths[3] = {4, 2, 2};
  for (int i = 0; i < 3; ++i) {
    posField[i] = defaults[i];
    posOffset[i] = fieldOffset[defaults[i]] = defaultOffsets[i];
    fieldWidth[defaults[i]] = widths[defaults[i]];
  }
  int literals = 0;
  int offset = 0;
  int pos = 0;
  for (const char* p = format; *p && pos < 3;) {
    char c = *p;
    if (c == 'D' || c == 'M' || c == 'Y') {
      int f = c == 'Y' ? Year : c == 'M' ? Month : Day;
      // A run of one letter is one field whatever its length, with the width Show writes. M/d/yyyy
      // thus puts the month at 0, the day at 3 and the year at 6.
      while (*p == c)
        ++p;
      posField[pos] = f;
      posOffset[pos] = offset;
      fieldOffset[f] = offset;
      fieldWidth[f] = widths[f];
      offset += widths[f];
      ++pos;
    } else {
      // Fifteen bytes stay reserved for the 14 characters and the terminator appended after the
      // loop. Literals beyond that are not stored but still count in the offsets.
      if (literals < (int)sizeof legal - 15)
        legal[literals++] = c;
      ++offset;
      ++p;
    }
  }
  strcpy(legal + literals, "0123456789.-/ ");
  legalChars = legal;
}

TDateEdit::~TDateEdit() {}

TControl* TDateEdit::New(TWin* parent, int id) { return new TDateEdit(parent, id); }

void TDateEdit::SetDataLink(TDateData* data, int maxLen) {
  year = data ? data->year : 0;
  month = data ? data->month : 0;
  day = data ? data->day : 0;
  LinkFields(data, year, 9999, maxLen);
}

void TDateEdit::SetDataLink(void* data, int size) { SetDataLink((TDateData*)data, size); }

void TDateEdit::Show() {
  if (!year || !month || !day)
    return;
  unsigned y = FullYear(*year);
  // Changing the month or year can leave the day past the month's end. Day 30, the 31st, becomes
  // 27 in February 2023 and shows as 28; the linked variable itself is corrected.
  unsigned last = DaysInMonth(*month, y);
  if (last && *day >= last)
    *day = last - 1;
  char text[64];
  int at = 0;
  for (const char* p = format; *p && at < (int)sizeof text - 5;) {
    char c = *p;
    if (c == 'D' || c == 'M' || c == 'Y') {
      while (*p == c)
        ++p;
      if (c == 'Y')
        at += snprintf(text + at, sizeof text - at, "%04u", y);
      else
        at += snprintf(text + at, sizeof text - at, "%02u", (c == 'D' ? *day : *month) + 1);
    } else {
      text[at++] = c;
      ++p;
    }
  }
  text[at] = 0;
  SetWindowTextA(hWnd, text);
}

long TDateEdit::SetValue(long value) {
  if (unsigned* var = FieldVar(field))
    *var = (unsigned)value;
  Show();
  return value;
}

// Reads either separated groups or one run of 4 to 8 digits and stores all three variables. Text
// it cannot read leaves them alone, and the stored value of the current field is returned.
long TDateEdit::GetValue() const {
  if (!year || !month || !day)
    return 0;
  long stored = (long)*FieldVar(field);
  char buffer[32];
  ReadText(hWnd, buffer);
  const char* text = buffer;
  while (*text == ' ')
    ++text;
  int len = (int)strlen(text);

  // Digit groups, each closed by a non-digit; the first three closings
  // fill the format positions in order.
  const char* start[3] = {0, 0, 0};
  int count[3] = {0, 0, 0};
  int closings = 0;
  int digits = 0;
  const char* groupStart = text;
  for (const char* p = text; *p; ++p) {
    if (isdigit((unsigned char)*p)) {
      ++digits;
      continue;
    }
    if (closings < 3) {
      start[closings] = groupStart;
      count[closings] = (int)(p - groupStart);
    }
    ++closings;
    groupStart = p + 1;
  }
  unsigned value[3];  // by field
  if (!closings) {
    if (digits < 4 || digits > 8)
      return stored;
    int width[3];
    // The digit count sets the widths of year, month and day: 4 digits split 2-1-1, 5 split 2-1-2,
    // 6 split 2-2-2, 7 split 4-1-2 and 8 split 4-2-2. In day, month, year order, 240599 is 24 May
    // 1999.
    width[Year] = digits <= 6 ? 2 : 4;
    width[Month] = digits == 6 || digits == 8 ? 2 : 1;
    width[Day] = digits > 4 ? 2 : 1;
    const char* p = text;
    for (int pos = 0; pos < 3; ++pos) {
      int f = posField[pos];
      if (DigitRun(p) < width[f])
        return stored;
      value[f] = ReadDigits(p, width[f]);
      p += width[f];
    }
  } else {
    // The last group is ended by the text and not by a separator: 24.05.1999 has two closings, and
    // 1999 becomes the third group here.
    if (closings < 3) {
      start[closings] = groupStart;
      count[closings] = (int)(text + len - groupStart);
    }
    for (int pos = 0; pos < 3; ++pos) {
      int f = posField[pos];
      const char* p = start[pos];
      int n = count[pos];
      if (!p) {
        // No group of its own: read at its place in the shown layout.
        if (fieldOffset[f] >= len)
          return stored;
        p = text + fieldOffset[f];
        n = fieldWidth[f];
        if (fieldOffset[f] + n > len)
          n = len - fieldOffset[f];
      }
      int run = DigitRun(p);
      if (run < n)
        n = run;
      if (n <= 0)
        return stored;
      // A long group would overflow; its value is out of range anyway.
      value[f] = n > 9 ? 999999999u : ReadDigits(p, n);
    }
  }

  unsigned y = FullYear(value[Year]);
  if (y > 9999)
    y = 9999;
  // Typed months count from 1, stored ones from 0. 12 gives 11, and so does everything outside 1
  // to 12.
  int m = (int)value[Month] - 1;
  if (m < 0 || m > 10)
    m = 11;
  int d = (int)value[Day] - 1;
  // The day is cut to the length of the month just read: 30 February 2023 is stored as day 27, the
  // 28th.
  int last = (int)DaysInMonth((unsigned)m, y);
  if (d >= last)
    d = last - 1;
  *year = y;
  *month = (unsigned)m;
  *day = (unsigned)d;
  switch (field) {
    case Year:
      return (long)FullYear(value[Year]);
    case Month:
      return (long)value[Month] - 1;
    default:
      return (long)value[Day] - 1;
  }
}

void TDateEdit::SetSelFocus(int focus) {
  if (focus)
    ::SetFocus(hWnd);
  SendMessageA(hWnd, EM_SETSEL, fieldOffset[field], fieldOffset[field] + fieldWidth[field]);
}

void TDateEdit::SetLimits() {
  if (!spinData)
    return;
  int s = SelStart();
  // A caret on a separator still belongs to the field before it. DD.MM.YYYY has the offsets 0, 3
  // and 6, so position 2 is the day and position 3 the month.
  int pos = s < posOffset[1] ? 0 : s < posOffset[2] ? 1 : 2;
  field = posField[pos];
  spinData->value = (long*)FieldVar(field);
  switch (field) {
    case Year:
      spinData->min = 1900;
      spinData->max = 9999;
      break;
    case Month:
      spinData->min = 0;
      spinData->max = 11;
      break;
    default: {
      // The upper bound follows the linked month and year: February 2023 allows 0 to 27. Without
      // them, 31 days are assumed.
      unsigned last = month && year ? DaysInMonth(*month, FullYear(*year)) : 31;
      spinData->min = 0;
      spinData->max = last ? (long)last - 1 : 30;
      break;
    }
  }
}

int TDateEdit::OutofFocus(TWin*) {
  GetValue();
  Show();
  return 0;
}
