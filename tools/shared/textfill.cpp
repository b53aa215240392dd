// The tools' shared message text steps.
#include "textfill.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Builds and reads message texts; FillVarText turns each value into a text, with NumberText for
// integers, and puts it in through ReplaceAllText. Two counters run side by side: the position in
// the type letters names the placeholder, and a separate index walks the values, moving on only
// for letters that take one. The replacing and line end steps build a second string and swap it
// in, so they never scan their own output.
std::string FillVarText(const std::string& text, const char* types, const TFillValue* values, int count) {
  std::string out = text;
  int next = 0;
  for (int position = 0; types && types[position]; ++position) {
    char letter = types[position];
    if (letter != 'S' && letter != 's' && letter != 'c' && letter != 'i') continue;
    if (next >= count) break;
    const TFillValue& v = values[next++];
    std::string filling;
    // A text value goes in as it is, whatever the letter. A character becomes its code only under
    // "i", so 'A' gives "65" there and "A" under "s".
    if (v.isText)
      filling = v.text;
    else if (letter == 'c' || (letter != 'i' && v.isChar))
      filling.assign(1, (char)v.number);
    else
      filling = NumberText(v.number, false);
    char placeholder[24];
    snprintf(placeholder, sizeof placeholder, "<VAR_%d>", position);
    ReplaceAllText(out, placeholder, filling.c_str());
  }
  return out;
}

int ReplaceAllText(std::string& text, const char* find, const char* replacement) {
  // An empty text would be found at every position without moving the scan on, and the loop would
  // not end.
  if (!find || !*find) return 0;
  const size_t length = strlen(find);
  std::string result;
  int count = 0;
  size_t from = 0;
  // The search runs over the untouched source: replacing "a" by "aa" in "aba" gives "aabaa" and a
  // count of 2.
  for (size_t at = text.find(find, from); at != std::string::npos; at = text.find(find, from)) {
    result.append(text, from, at - from);
    result += replacement ? replacement : "";
    from = at + length;
    ++count;
  }
  if (!count) return 0;
  result.append(text, from, std::string::npos);
  text.swap(result);
  return count;
}

int NormalizeLineEndsText(std::string& text, bool convertLeading) {
  std::string result;
  result.reserve(text.size());
  int changed = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // The first character has no predecessor to look at, so the flag decides for it.
    if (text[i] == '\n' && (i ? text[i - 1] != '\r' : convertLeading)) {
      result += '\r';
      ++changed;
    }
    result += text[i];
  }
  text.swap(result);
  return changed;
}

std::string NumberText(int value, bool twoDigits) {
  char text[16];
  snprintf(text, sizeof text, twoDigits && value >= 0 && value <= 9 ? "0%d" : "%d", value);
  return text;
}

bool ParseWholeInteger(const char* text, int& value) {
  if (!text) return false;
  char* end = nullptr;
  // strtol sets errno only on failure, so an old ERANGE would otherwise look like an overflow.
  errno = 0;
  long number = strtol(text, &end, 0);
  // Anything left at end means that the text was not a whole number. ERANGE covers values beyond
  // long, and the two comparisons cover a long wider than int.
  if (*end || errno == ERANGE || number < INT_MIN || number > INT_MAX) return false;
  value = (int)number;
  return true;
}
