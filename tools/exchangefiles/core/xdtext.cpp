// The file tool's message text helpers.
#include "xdtext.h"

#include <string>

CString FormatVarTextList(const char* text, const char* types, const TFillValue* values, int count) {
  return FillVarText(text ? text : "", types, values, count).c_str();
}

int ReplaceAll(CString& text, const char* placeholder, const char* value) {
  return ReplaceAllIn(text, placeholder, value);
}

// Unlike the load-measurement program, a line feed at the very start is
// converted too.
int NormalizeLineEnds(CString& text) { return NormalizeLineEndsIn(text, true); }

void FormatNumber(int value, CString& out, bool twoDigits) { out = NumberText(value, twoDigits).c_str(); }

void AppendNumber(int value, CString& text, bool twoDigits) { text += NumberText(value, twoDigits).c_str(); }

bool ParseInteger(const char* text, int& value) { return ParseWholeInteger(text, value); }
