// The load-measurement program's small text and date functions.
#include "lmtext.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// NextCommaToken's state, like strtok's: the copy, where the next field
// starts, and whether the text is used up.
struct TCommaState {
  // The extra byte holds the terminating null of a text that fills the whole limit.
  char buffer[kCommaTextMax + 1];
  int length = 0;
  int cursor = 0;
  // Set from the start, so a call with null before any text was given answers null.
  bool exhausted = true;
} g_comma;

// 72 gives 2072 and 73 gives 1973.
int FullYear(int twoDigits) { return twoDigits > 72 ? 1900 + twoDigits : 2000 + twoDigits; }

bool Blank(const char* text) { return !text || !*text; }

// sscanf's count, with an empty text counted as no field.
template <class... Out>
int Scan(const char* text, const char* format, Out*... out) {
  if (Blank(text)) return 0;
  int n = sscanf(text, format, out...);
  // sscanf answers EOF, a negative number, when the input ends before the first conversion, as
  // with a text of blanks only.
  return n < 0 ? 0 : n;
}

}  // namespace

// Commas are overwritten with nulls in the private copy, so the caller's text stays intact. Empty
// fields count: "a,,b" gives "a", "" and "b", and an empty text gives one empty field before null.
// Starting a new text drops the rest of the previous one, so two lists cannot be read in turns.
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
  // The last field ends at the copy's own null. After a trailing comma the cursor already equals
  // the length, so "a," still gives an empty second field here.
  s.cursor = s.length;
  s.exhausted = true;
  return field;
}

CTime ParseTimestamp(const char* text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  // The separators read by %*c are not stored and do not count, so a complete text gives 5.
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

void IntToText(int value, CString& out, BOOL pad) { out = NumberText(value, pad != FALSE).c_str(); }

void AppendIntText(int value, CString& text, BOOL pad) { text += NumberText(value, pad != FALSE).c_str(); }

CString Decimal(int value) {
  CString text;
  IntToText(value, text, FALSE);
  return text;
}

int TextToInt(const char* text, int& value) { return ParseWholeInteger(text, value) ? 1 : 0; }

CString LoadResString(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

void FormatVarTextList(CString& out, UINT id, const char* types, const TVarValue* values, int count) {
  out = FillVarText((const char*)LoadResString(id), types, values, count).c_str();
}

int ReplaceAll(CString& text, const char* find, const char* replacement) {
  return ReplaceAllIn(text, find, replacement);
}

// This program keeps a line feed at the very start as it is.
int NormalizeLineEnds(CString& text) { return NormalizeLineEndsIn(text, false); }

void SetWindowInt(int value, CWnd* wnd) {
  if (!wnd) return;
  CString text;
  // Changing an edit control's text raises EN_CHANGE; a dialog that refreshes on that message has
  // to guard against its own call.
  IntToText(value, text, FALSE);
  wnd->SetWindowText(text);
}

int GetWindowInt(CWnd* wnd) {
  if (!wnd) return 0;
  CString text;
  wnd->GetWindowText(text);
  int value = 0;
  // 0 also stands for an unreadable text, so callers that must tell an empty field apart check the
  // text length first.
  return TextToInt(text, value) ? value : 0;
}
