// The load-measurement program's small text and date functions.
#include "lmtext.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// NextCommaToken's state, like strtok's: the copy, where the next field
// starts, and whether the text is used up.
struct TCommaState {
  char buffer[kCommaTextMax + 1];
  int length = 0;
  int cursor = 0;
  bool exhausted = true;
} g_comma;

int FullYear(int twoDigits) { return twoDigits > 72 ? 1900 + twoDigits : 2000 + twoDigits; }

bool Blank(const char* text) { return !text || !*text; }

// sscanf's count, with an empty text counted as no field.
template <class... Out>
int Scan(const char* text, const char* format, Out*... out) {
  if (Blank(text)) return 0;
  int n = sscanf(text, format, out...);
  return n < 0 ? 0 : n;
}

}  // namespace

char* NextCommaToken(const char* text) {
  TCommaState& s = g_comma;
  if (text) {
    size_t length = strnlen(text, kCommaTextMax);
    memcpy(s.buffer, text, length);
    s.buffer[length] = '\0';
    s.length = (int)length;
    s.cursor = 0;
    s.exhausted = false;
  }
  if (s.exhausted) return nullptr;
  char* field = s.buffer + s.cursor;
  for (int i = s.cursor; i < s.length; ++i) {
    if (s.buffer[i] == ',') {
      s.buffer[i] = '\0';
      s.cursor = i + 1;
      return field;
    }
  }
  s.cursor = s.length;
  s.exhausted = true;
  return field;
}

CTime ParseTimestamp(const char* text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  if (Scan(text, "%4d%*c%2d%*c%2d%*c%2d%*c%2d", &year, &month, &day, &hour, &minute) != 5) return CTime();
  return CTime(year, month, day, hour, minute, 0);
}

int ParseShortDateTime(const char* date, const char* time, CTime& out) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  if (!Scan(date, "%2d%2d%2d", &year, &month, &day) || !Scan(time, "%2d%2d", &hour, &minute)) return 0;
  out = CTime(FullYear(year), month, day, hour, minute, 0);
  return 1;
}

int ParseLongDateTime(const char* date, const char* time, CTime& out) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!Scan(date, "%4d%*c%2d%*c%2d", &year, &month, &day) || !Scan(time, "%2d%2d%2d", &hour, &minute, &second))
    return 0;
  out = CTime(year, month, day, hour, minute, second);
  return 1;
}

int ParseClockDateTime(const char* date, const char* time, CTime& out) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!Scan(date, "%2d%2d%2d", &year, &month, &day) || !Scan(time, "%2d%2d%2d", &hour, &minute, &second)) return 0;
  out = CTime(FullYear(year), month, day, hour, minute, second);
  return 1;
}

void IntToText(int value, CString& out, BOOL pad) {
  out.Format(pad && value >= 0 && value <= 9 ? "0%d" : "%d", value);
}

void AppendIntText(int value, CString& text, BOOL pad) {
  CString number;
  IntToText(value, number, pad);
  text += number;
}

int TextToInt(const char* text, int& value) {
  if (!text) return 0;
  char* end = nullptr;
  errno = 0;
  long number = strtol(text, &end, 0);
  if (*end || errno == ERANGE) return 0;
  value = (int)number;
  return 1;
}

CString LoadResString(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

void FormatVarTextList(CString& out, UINT id, const char* types, const TVarValue* values, int count) {
  out = LoadResString(id);
  int next = 0;
  for (int position = 0; types && types[position]; ++position) {
    char letter = types[position];
    if (letter != 'S' && letter != 's' && letter != 'c' && letter != 'i') continue;
    if (next >= count) break;  // fewer values than letters: the rest stay unfilled
    const TVarValue& v = values[next++];
    CString filling;
    if (letter == 'i' && !v.isText)
      filling.Format("%d", v.number);
    else if (letter == 'c' && !v.isText)
      filling = CString((char)v.number);
    else if (v.isText)
      filling = v.text;
    else if (v.isChar)
      filling = CString((char)v.number);
    else
      filling.Format("%d", v.number);
    CString placeholder;
    placeholder.Format("<VAR_%d>", position);
    ReplaceAll(out, placeholder, filling);
  }
}

int ReplaceAll(CString& text, const char* find, const char* replacement) {
  // An empty text to find would match everywhere without end.
  if (!find || !*find) return 0;
  return text.Replace(find, replacement ? replacement : "");
}

int NormalizeLineEnds(CString& text) {
  if (text.IsEmpty()) return 0;
  CString result(text[0]);
  int changed = 0;
  for (int i = 1; i < text.GetLength(); ++i) {
    if (text[i] == '\n' && text[i - 1] != '\r') {
      result += '\r';
      ++changed;
    }
    result += text[i];
  }
  text = result;
  return changed;
}

void SetWindowInt(int value, CWnd* wnd) {
  if (!wnd) return;
  CString text;
  IntToText(value, text, FALSE);
  wnd->SetWindowText(text);
}

int GetWindowInt(CWnd* wnd) {
  if (!wnd) return 0;
  CString text;
  wnd->GetWindowText(text);
  int value = 0;
  return TextToInt(text, value) ? value : 0;
}
