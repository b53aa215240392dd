// The alarm printout parsers.
#include "alarmparse.h"

#include <climits>

// Cuts an alarm printout into blocks and turns each block into a TAlarm. The constructor strips
// the indentation shared by the nonblank lines, changing the caller's list in place, so that later
// exact comparisons see the text without it. A caller then asks NextAlarm repeatedly until it
// gives null; position_ carries the place between calls. The subclass's ParseAlarmLine decides
// which lines are headers and fills the parts, while the base class finds where a block ends. The
// class and category lists must be loaded before that, since a header whose class and category are
// not in them is not recognised.
TAlarmPrintoutParser::TAlarmPrintoutParser(TAlarmClasses* classes, TStrings* printout,
                                           TAlarmCategories* categories)
    : lines_(printout), classes_(classes), categories_(categories) {
  if (!classes) throw Exception("AAlarmClasses not assigned");
  if (!categories) throw Exception("AAlarmCategories not assigned");
  if (!printout) throw Exception("APrintout not assigned");
  int common = 9999;
  for (int i = 0; i < lines_->Count() && common > 0; ++i) {
    const AnsiString& line = (*lines_)[i];
    size_t lead = 0;
    while (lead < line.size() && (unsigned char)line[lead] <= ' ') ++lead;
    // Blank lines do not count towards the common lead. With leads of 4 and 6 and one empty line
    // the result is 4, and a line no longer than that becomes empty below.
    if (lead < line.size() && (int)lead < common) common = (int)lead;
  }
  if (common == 9999 || common == 0) return;
  for (int i = 0; i < lines_->Count(); ++i) {
    const AnsiString& line = (*lines_)[i];
    lines_->SetString(i, line.size() > (size_t)common ? line.substr((size_t)common) : AnsiString());
  }
}

bool TAlarmPrintoutParser::IsAlarmHeader(const AnsiString& line) {
  TAlarmLineParts parts;
  return ParseAlarmLine(line, parts);
}

int TAlarmPrintoutParser::FindEndLine() const {
  int count = lines_->Count();
  int end = -1;
  for (int i = position_; i < count && end < 0; ++i)
    if ((*lines_)[i] == "END" || (*lines_)[i] == "        END") end = i;
  // Without an END the last block may still be incomplete; NextAlarm then gives null for it.
  if (end < 0) return -1;
  if (end == count - 1) return end;
  for (int i = end + 1; i < count; ++i)
    if (!Trim((*lines_)[i]).empty()) return i - 1;
  // Only empty lines follow.
  return count;
}

TAlarm* TAlarmPrintoutParser::NextAlarm() {
  int count = lines_->Count();
  int a = -1, b = -1;
  for (int i = position_; i < count; ++i)
    if (IsAlarmHeader((*lines_)[i])) {
      if (a < 0) {
        a = i;
      } else {
        b = i;
        break;
      }
    }
  if (a < 0) return nullptr;
  int e;
  if (b >= 0) {
    e = b - 1;
  } else {
    e = FindEndLine();
  }
  if (e < 0 || a >= e) return nullptr;
  position_ = e + 1;
  TAlarmLineParts parts;
  // IsAlarmHeader discarded its parts, so the header line is parsed a second time to fill the
  // alarm.
  ParseAlarmLine((*lines_)[a], parts);
  TAlarm* alarm = new TAlarm;
  alarm->Header = (*lines_)[a];
  alarm->Kind = parts.kind;
  alarm->ClassIndex = parts.classIndex;
  alarm->CategoryIndex = parts.categoryIndex;
  alarm->Number = parts.number;
  alarm->Flag = parts.flag;
  alarm->Time = parts.time;
  // The end may be the line count itself: never past the last line.
  for (int i = a + 1; i <= e - 1 && i < count; ++i)
    if (!IsPageHeader((*lines_)[i])) alarm->Details.Add((*lines_)[i]);
  return alarm;
}

// Wants one of the three prefixes, then TIME, then PAGE somewhere after it, so a detail line that
// merely starts with WO is kept.
bool TAlarmPrintoutParser::IsPageHeader(const AnsiString& line) {
  try {
    AnsiString t = Trim(line);
    if (t.compare(0, 2, "WO") != 0 && t.compare(0, 3, "EX-") != 0 && t.compare(0, 3, "SB-") != 0) return false;
    size_t time = t.find("TIME");
    return time != AnsiString::npos && t.find("PAGE", time) != AnsiString::npos;
  } catch (...) {
    return false;
  }
}

// Finds the class whose name starts the token, then wants the text after the slash to equal a
// category name in full. With classes A1, A10, A2 and categories APT, EXT, the token A2/EXT gives
// 2 and 1. Both results stay -1 unless both names match, so a false return does not leave half a
// pair.
bool TAlarmPrintoutParser::MatchClassCategory(const AnsiString& token, int& classIndex, int& categoryIndex) const {
  classIndex = categoryIndex = -1;
  for (int i = 0; i < classes_->Count(); ++i) {
    AnsiString name = classes_->Get(i);
    if (token.compare(0, name.size(), name) != 0) continue;
    if (token.size() <= name.size() || token[name.size()] != '/') return false;
    AnsiString category = token.substr(name.size() + 1);
    for (int j = 0; j < categories_->Count(); ++j)
      if (categories_->Get(j) == category) {
        classIndex = i;
        categoryIndex = j;
        return true;
      }
    return false;
  }
  return false;
}

// Two digits of the text at the position, or -1.
static int Pair(const AnsiString& text, size_t at) {
  // IsDigits also accepts an empty text, so the callers check the full length first; otherwise the
  // second index could run past the end.
  if (!IsDigits(text.substr(at, 2))) return -1;
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// Years up to 80 fall in the 2000s: 800101 is in 2080, 810101 in 1981. A text of another length,
// with other characters or with an impossible date gives 1 January 1900 instead of an error, so a
// header with an odd date still counts as a header.
TDateTime TAlarmPrintoutParser::ParseAlarmDate(const AnsiString& text) {
  try {
    if (text.size() == 6) {
      int yy = Pair(text, 0), mm = Pair(text, 2), dd = Pair(text, 4);
      if (yy >= 0 && mm >= 0 && dd >= 0) return EncodeDate(yy <= 80 ? 2000 + yy : 1900 + yy, mm, dd);
    }
  } catch (const Exception&) {
  }
  return EncodeDate(1900, 1, 1);
}

// Gives a fraction of a day, which ParseAlarmLine adds to the whole-day date. Unreadable text
// gives 0, which leaves the alarm at midnight of its date.
TDateTime TAlarmPrintoutParser::ParseAlarmTime(const AnsiString& text) {
  try {
    if (text.size() == 4) {
      int hh = Pair(text, 0), mm = Pair(text, 2);
      if (hh >= 0 && mm >= 0) return EncodeTime(hh, mm, 0, 0);
    }
  } catch (const Exception&) {
  }
  return 0;
}

bool TAlarmPrintoutParser::SloganAndRest(const AnsiString& line, AnsiString& slogan, AnsiString& rest) {
  if (!GetTokenByChars(line, "\"", 1, slogan)) return false;
  // The slogan is sought after the opening double quote: an earlier token
  // (the class of the line, say) may hold the same text.
  size_t quote = line.find('"');
  size_t at = line.find(slogan, quote == AnsiString::npos ? 0 : quote);
  if (at == AnsiString::npos) return false;
  // The extra 1 steps over the closing quote. In A1/APT "LINK DOWN" 12 the slogan starts at 8 and
  // is 9 long, so the rest starts at 18. Without a closing quote the rest is empty and the callers
  // refuse the line.
  size_t after = at + slogan.size() + 1;
  rest = after < line.size() ? line.substr(after) : AnsiString();
  return true;
}

static void ResetParts(TAlarmLineParts& parts) { parts = TAlarmLineParts(); }

bool TAllipPrintoutParser::ParseAlarmLine(const AnsiString& text, TAlarmLineParts& parts) {
  ResetParts(parts);
  try {
    AnsiString line = Trim(text);
    AnsiString token, rest, number, date, time;
    if (!GetToken(line, TabAndBlank(), 0, token)) return false;
    if (!MatchClassCategory(token, parts.classIndex, parts.categoryIndex)) return false;
    if (!SloganAndRest(line, parts.slogan, rest)) return false;
    if (!GetToken(rest, TabAndBlank(), 0, number)) return false;
    // A field that is not numeric leaves -1, the number of an unnumbered alarm. A number too large
    // raises, and the line is then no header.
    if (IsDigits(number)) parts.number = StrToInt(number);
    if (!GetToken(rest, TabAndBlank(), 1, date) || !GetToken(rest, TabAndBlank(), 2, time)) return false;
    parts.time = ParseAlarmDate(date) + ParseAlarmTime(time);
    return true;
  } catch (...) {
    return false;
  }
}

// Walks the words by index, since the optional CEASING and change words push the class along. In
// *** ALARM 12 INCREASED TO A1/APT the number is token 2, TO is token 4 and the class is token 5.
// After CEASING the number is token 3 and, with no change word, the class is token 4.
bool TSpontaneousAlarmPrintoutParser::ParseAlarmLine(const AnsiString& text, TAlarmLineParts& parts) {
  ResetParts(parts);
  try {
    AnsiString line = Trim(text);
    AnsiString t0, t1, t2, token, rest, code, date, time;
    const TDelimiters& set = TabAndBlank();
    if (!GetToken(line, set, 0, t0) || !AnsiSameStr(t0, "***")) return false;
    if (!GetToken(line, set, 1, t1) || !AnsiSameStr(t1, "ALARM")) return false;
    int d = 2;
    GetToken(line, set, 2, t2);
    if (AnsiSameStr(t2, "CEASING")) {
      parts.kind = ALARM_CEASING;
      d = 3;
      if (!GetToken(line, set, 3, token)) return false;
    }
    GetToken(line, set, d, token);
    // The empty test is needed because IsDigits accepts an empty text. A word that is no number
    // still takes up this position.
    parts.number = !token.empty() && IsDigits(token) ? StrToInt(token) : -1;
    int n = d + 1;
    if (!GetToken(line, set, n, token)) return false;
    AnsiString to;
    if (AnsiSameStr(token, "INCREASED")) {
      if (!GetToken(line, set, d + 2, to) || !AnsiSameStr(to, "TO")) return false;
      parts.kind = ALARM_INCREASED;
      n = d + 2;
    } else if (AnsiSameStr(token, "DECREASED")) {
      if (!GetToken(line, set, n + 1, to) || !AnsiSameStr(to, "TO")) return false;
      parts.kind = ALARM_DECREASED;
      ++n;
    } else if (AnsiSameStr(token, "REPEATED")) {
      parts.kind = ALARM_REPEATED;
    }
    // n stands on the last change word if there was one, and otherwise on the class itself. The
    // range test relies on the three change kinds having consecutive values.
    int at = parts.kind >= ALARM_INCREASED && parts.kind <= ALARM_REPEATED ? n + 1 : n;
    if (!GetToken(line, set, at, token)) return false;
    if (!MatchClassCategory(token, parts.classIndex, parts.categoryIndex)) return false;
    if (!SloganAndRest(line, parts.slogan, rest)) return false;
    if (!GetToken(rest, set, 0, code) || code.size() != 1) return false;
    parts.flag = code == "U" ? 0 : 1;
    if (!GetToken(rest, set, 1, date) || !GetToken(rest, set, 2, time)) return false;
    parts.time = ParseAlarmDate(date) + ParseAlarmTime(time);
    return true;
  } catch (...) {
    return false;
  }
}
