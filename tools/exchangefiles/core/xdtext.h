// The file tool's message text helpers over the class library's string:
// the placeholder formatter, the replace-all step under it, line ends for
// multi-line edit controls, and integers written and read.
#pragma once

#include "textfill.h"
#include "winfw.h"

// The text with "<VAR_0>", "<VAR_1>", ... filled by the values, one type
// letter each: 'S' a string object, 's' a text, 'i' an integer, 'c' a
// character; any other letter takes no value and its placeholder stays.
CString FormatVarTextList(const char* text, const char* types, const TFillValue* values, int count);
template <class... Values>
CString FormatVarText(const char* text, const char* types, const Values&... values) {
  const TFillValue list[] = {TFillValue(values)..., TFillValue("")};
  return FormatVarTextList(text, types, list, (int)sizeof...(Values));
}

// Replaces every occurrence; a value holding the placeholder is not
// replaced again. The number of replacements.
int ReplaceAll(CString& text, const char* placeholder, const char* value);
// Every line feed not preceded by a carriage return, one at the very start
// included, becomes CR LF; the number of line feeds changed.
int NormalizeLineEnds(CString& text);
// The value in decimal; with twoDigits, 0 to 9 get a leading "0".
void FormatNumber(int value, CString& out, bool twoDigits);
void AppendNumber(int value, CString& text, bool twoDigits);
// The whole text as strtol's base 0 reads it; an empty text is 0. False,
// the value untouched, when anything follows the number.
bool ParseInteger(const char* text, int& value);
