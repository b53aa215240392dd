// Text and date functions of the load-measurement program: comma lists,
// the exchange's date and time fields, numbers as texts, string-table texts
// with placeholders, and line ends for multi-line edit controls.
#pragma once

#include <windows.h>

#include "textfill.h"
#include "winfw.h"

// The next field of a comma-separated text (the text, or null to go on
// with the previous one), or null when the text is exhausted. The field
// lives in process-wide state until the next call. A text is copied up to
// kCommaTextMax characters; the rest of a longer text is cut off.
constexpr int kCommaTextMax = 999;
char* NextCommaToken(const char* text);

// "YYYY?MM?DD?hh?mm" with any one separator between the parts; seconds 0.
// A text that does not hold all five parts gives the time value 0.
CTime ParseTimestamp(const char* text);
// "YYMMDD" and "hhmm"; a two-digit year above 72 is 19xx, else 20xx.
int ParseShortDateTime(const char* date, const char* time, CTime& out);
// "YYYY?MM?DD" and "hhmmss".
int ParseLongDateTime(const char* date, const char* time, CTime& out);
// "YYMMDD" and "hhmmss", with the year rule of ParseShortDateTime.
// The three readers answer 1 with the time value, or 0 (out unchanged) when
// a reading converts no field, an empty text included.
int ParseClockDateTime(const char* date, const char* time, CTime& out);

// The value in decimal; with pad, 0 to 9 get a leading "0".
void IntToText(int value, CString& out, BOOL pad);
void AppendIntText(int value, CString& text, BOOL pad);
CString Decimal(int value);
// 1 and the value when the whole text is a number of strtol's base 0
// (leading blanks, "0x" hexadecimal, leading "0" octal); an empty text is
// 0. A number out of the int range fails. The value is stored on success only.
int TextToInt(const char* text, int& value);

// The string-table text of the id, empty when it has none.
CString LoadResString(UINT id);

// One value for FormatVarText: a text, a character or an integer.
using TVarValue = TFillValue;
// The text of the id with "<VAR_n>" filled by the n-th type letter: "S"
// and "s" a text, "c" a character, "i" an integer in decimal; any other
// letter takes no value and fills nothing, but counts as a position.
void FormatVarTextList(CString& out, UINT id, const char* types, const TVarValue* values, int count);
template <class... Values>
void FormatVarText(CString& out, UINT id, const char* types, const Values&... values) {
  const TVarValue list[] = {TVarValue(values)..., TVarValue("")};
  FormatVarTextList(out, id, types, list, (int)sizeof...(Values));
}

// Replaces each occurrence, scanning on after the replacement; the count.
int ReplaceAll(CString& text, const char* find, const char* replacement);
// A line feed not preceded by a carriage return gets one, except at the
// very start of the text; the count of line feeds changed.
int NormalizeLineEnds(CString& text);

void SetWindowInt(int value, CWnd* wnd);
// The window's text read with TextToInt; 0 when it is not a whole number.
int GetWindowInt(CWnd* wnd);
