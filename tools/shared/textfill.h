// The message text steps the tools share, on plain texts: placeholders
// "<VAR_n>" filled from a typed list of values, replacement that never
// rescans what it put in, line ends for multi-line edit controls, and
// integers written and read back. Each tool's own functions over the class
// library's string call these.
#pragma once

#include <string>

// One value for a placeholder: a text, a character or an integer.
struct TFillValue {
  TFillValue(const char* text) : text(text ? text : "") {}
  TFillValue(const std::string& text) : text(text) {}
  TFillValue(char ch) : isText(false), number(ch), isChar(true) {}
  TFillValue(int value) : isText(false), number(value) {}
  std::string text;
  bool isText = true;
  int number = 0;
  bool isChar = false;
};

// The text with "<VAR_n>" filled by the n-th type letter: "S" and "s" a
// text, "c" a character, "i" an integer in decimal; any other letter takes
// no value and fills nothing, but counts as a position. Places are filled
// in turn, each with ReplaceAllText; fewer values than letters leave the
// rest unfilled.
std::string FillVarText(const std::string& text, const char* types, const TFillValue* values, int count);

// Replaces each occurrence, scanning on after the replacement; the count.
// An empty text to find replaces nothing.
int ReplaceAllText(std::string& text, const char* find, const char* replacement);

// A line feed not preceded by a carriage return gets one; one at the very
// start of the text too when convertLeading is set. The count of line
// feeds changed.
int NormalizeLineEndsText(std::string& text, bool convertLeading);

// The two steps above on a tool's own string type (one that reads as a
// text and takes one); it is written only when something changed.
template <class Text>
int ReplaceAllIn(Text& text, const char* find, const char* replacement) {
  std::string changed = (const char*)text;
  int count = ReplaceAllText(changed, find, replacement);
  if (count) text = changed.c_str();
  return count;
}
template <class Text>
int NormalizeLineEndsIn(Text& text, bool convertLeading) {
  std::string changed = (const char*)text;
  int count = NormalizeLineEndsText(changed, convertLeading);
  if (count) text = changed.c_str();
  return count;
}

// The value in decimal; with twoDigits, 0 to 9 get a leading "0".
std::string NumberText(int value, bool twoDigits);

// True and the value when the whole text is a number of strtol's base 0
// (leading blanks, a sign, "0x" hexadecimal, a leading "0" octal); an empty
// text is 0. A number out of the int range fails. The value is stored on
// success only.
bool ParseWholeInteger(const char* text, int& value);
