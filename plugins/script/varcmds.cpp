// Variable and number commands: SET and its family.
#include <windows.h>

#include <ctype.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "channel.h"

namespace {

// True when nothing but blanks or a '!' comment is left, which makes Ask, IncDec and GetDay fall
// back to their defaults.
bool OnlyComment(const char* text) {
  const char* p = SkipBlanks(text);
  return !*p || *p == '!';
}

}  // namespace

// Handles "reference = value". Failures use the comma operator to report the error and then return
// 0; success returns 1, as in the other commands here.
int TChannel::Set(const char* args) {
  const char* after = ParseRef(args);
  if (!after) return Error("Format error"), 0;
  // ParseRef leaves its result in members that the next ParseRef call overwrites, so name and
  // index are copied before the value is evaluated.
  std::string name = refName;
  int index = refIndex;
  after = SkipBlanks(after);
  if (*after != '=') return Error("Missing equal sign"), 0;
  if (!EvaluateValue(SkipBlanks(after + 1))) return Error(msgBuf), 0;
  std::string value = valueBuf;
  // A negative index means that the reference had none, so the scalar is set. The returned
  // variable's numeric flag then decides whether the message puts quotes around the value.
  TVar* v = context->SetVariableFromText(searchParents != 0, name.c_str(), value.c_str(), index >= 0, index);
  std::string shown = index >= 0 ? Format("%s[%d]", name.c_str(), index) : name;
  Info(Format(v->numeric ? "Variable %s set to %s" : "Variable %s set to '%s'", shown.c_str(), value.c_str()));
  return 1;
}

// The index is parsed but plays no part: removal goes by name alone.
int TChannel::Unset(const char* args) {
  if (!ParseRef(args)) return Error("Format error"), 0;
  std::string name = refName;
  context->RemoveVariable(name.c_str());
  Info(Format("Variable %s was removed", name.c_str()));
  return 1;
}

// Prompts for a value, offering the variable's present text as the default answer. Prompt and
// answer share one buffer, and the reply is read back from its start.
int TChannel::Ask(const char* args) {
  const char* after = ParseRef(args);
  if (!after) return Error("Format error"), 0;
  std::string name = refName;
  int index = refIndex;
  std::string prompt;
  if (OnlyComment(after))
    prompt = index >= 0 ? Format("Give value for variable {%s[%d]}", name.c_str(), index)
                        : Format("Give value for variable {%s}", name.c_str());
  else if (!ReadArgument(prompt, after, true))
    return 0;
  std::string answer;
  if (TVar* v = context->FindVariable(name.c_str(), searchParents != 0))
    if (const char* t = v->GetText(index)) answer = t;
  std::string buffer(2000, '\0');
  // Layout is prompt, zero byte, default answer. A 10-character prompt puts the answer at offset
  // 11 with at most 1988 bytes, so byte 1999 stays zero. A prompt cut to 1998 characters puts it
  // at 1999 and leaves no room for an answer.
  memcpy(&buffer[0], prompt.c_str(), std::min<size_t>(prompt.size(), 1998));
  size_t at = std::min<size_t>(prompt.size(), 1998) + 1;
  memcpy(&buffer[at], answer.c_str(), std::min(answer.size(), 1999 - at));
  // A zero result leaves the variable as it was, yet the command still returns 1, so this does not
  // count as an error.
  if (!Command(28, 2000, &buffer[0])) return 1;
  buffer[1999] = 0;
  std::string given = buffer.c_str();
  TVar* v = context->SetVariableFromText(searchParents != 0, name.c_str(), given.c_str(), index >= 0, index);
  std::string shown = index >= 0 ? Format("%s[%d]", name.c_str(), index) : name;
  Info(Format(v->numeric ? "Variable %s set to %s" : "Variable %s set to '%s'", shown.c_str(), given.c_str()));
  return 1;
}

// Brings a variable from the parent context into this one. When the parent lacks it, the command
// fails if ask is false and prompts the user if ask is true.
int TChannel::Param(const char* args, bool ask) {
  const char* after = ParseRef(args);
  if (!after) return Error("Format error"), 0;
  std::string name = refName;
  int index = refIndex;
  if (!ask && context->level <= 1) return Error("File is not an include file"), 0;
  // Only this context is searched, so a variable of the same name further up is no obstacle, but
  // running the command twice for one name fails.
  if (context->FindVariable(name.c_str(), false)) return Error(Format("Variable %s already exists", name.c_str())), 0;
  TVar* source = context->parent ? context->parent->FindVariable(name.c_str(), false) : nullptr;
  if (source) {
    if (index < 0) {
      // Without an index the whole variable is copied, element by element. The minimum of 1 makes
      // sure element 0 is copied even when Count() is 0; a count of 3 copies 0, 1 and 2.
      int count = std::max(1, source->Count());
      for (int i = 0; i < count; ++i) {
        const char* t = source->GetText(i);
        context->SetVariableFromText(false, name.c_str(), t ? t : "", true, i);
      }
      TVar* v = context->FindVariable(name.c_str(), false);
      Info(Format(v->numeric ? "Variable %s set to %s" : "Variable %s set to '%s'", name.c_str(), v->text.c_str()));
      return 1;
    }
    const char* t = source->GetText(index);
    // Index 0 is exempt from the count test, so it works on a variable whose Count() is 0. With a
    // count of 3, index 2 passes and 3 is refused.
    if (!t || (index > 0 && index > source->Count() - 1))
      return Error(Format("Index out of bound %s[%d]", name.c_str(), index)), 0;
    std::string text = t;
    TVar* v = context->SetVariableFromText(false, name.c_str(), text.c_str(), true, index);
    std::string shown = Format("%s[%d]", name.c_str(), index);
    Info(Format(v->IsNumeric(index) ? "Variable %s set to %s" : "Variable %s set to '%s'", shown.c_str(),
                text.c_str()));
    return 1;
  }
  if (!ask) return Error(Format("Variable %s does not exist in parent file", name.c_str())), 0;
  std::string prompt = SkipBlanks(after);
  if (prompt.empty()) prompt = Format("Give value for variable {%s}", name.c_str());
  std::string buffer(2000, '\0');
  // Unlike Ask, no default answer follows the prompt, since the variable is known not to exist
  // here. The cap of 1998 keeps at least two zero bytes at the end.
  memcpy(&buffer[0], prompt.c_str(), std::min<size_t>(prompt.size(), 1998));
  if (!Command(28, 2000, &buffer[0])) return 1;
  buffer[1999] = 0;
  std::string given = buffer.c_str();
  TVar* v = context->SetVariableFromText(false, name.c_str(), given.c_str(), index >= 0, index);
  Info(Format(v->numeric ? "Variable %s set to %s" : "Variable %s set to '%s'", name.c_str(), given.c_str()));
  return 1;
}

// Adds sign times the step to the present value; the step is 1 when no argument follows.
int TChannel::IncDec(const char* args, int sign) {
  long present = 0;
  TVar* v = nullptr;
  const char* after = ReadNumericRef(args, &present, &v);
  if (!after) return Error(msgBuf), 0;
  std::string name = refName;
  int index = refIndex;
  long step = 1;
  if (!OnlyComment(after)) {
    if (!EvaluateValue(after)) return Error(msgBuf), 0;
    if (!ParseInteger(valueBuf.c_str(), &step))
      return Error(Format("Numeric value expected (%s)", valueBuf.c_str())), 0;
  }
  // Unsigned addition wraps where signed overflow would be undefined: with the 32-bit long of
  // Windows, 2147483647 plus 1 gives -2147483648.
  long result = (long)((unsigned long)present + (unsigned long)(sign * step));
  // Looked up again by name, so that the pointer obtained before EvaluateValue ran is not relied
  // on.
  v = Lookup(name.c_str(), searchParents != 0);
  if (!v) return Error(Format("Cannot find variable %s", name.c_str())), 0;
  // Number and text are stored separately, so both must be written to stay in agreement.
  v->SetInt(result, index);
  v->SetText(Format("%ld", result).c_str(), index);
  std::string shown = index >= 0 ? Format("%s[%d]", name.c_str(), index) : name;
  Info(Format("Variable %s set to %ld", shown.c_str(), result));
  return 1;
}

// ROUND and ABS walk the scalar (or the given element) and every element.
int TChannel::Round(const char* args) {
  if (!ParseRef(args)) return Error("Format error"), 0;
  std::string name = refName;
  int index = refIndex;
  TVar* v = Lookup(name.c_str(), searchParents != 0);
  if (!v) return Error(Format("Cannot find variable %s", name.c_str())), 0;
  const char* t = v->GetText(index);
  if (!t) return Error(Format("Index out of bound %s[%d]", name.c_str(), index)), 0;
  char* end;
  double x = strtod(t, &end);
  // Only the one value chosen by index is rounded, and only if it is text that reads as a number
  // to its end. Anything else stays unchanged and is still reported as set. Halves go away from
  // zero, because the cast truncates: 2.5 becomes 3.0 and then 3, -2.5 becomes -3.0 and then -3.
  if (!v->IsNumeric(index) && end != t && !*SkipBlanks(end)) {
    double r = x < 0 ? x - 0.5 : x + 0.5;
    v->SetCount((long)r, index);
  }
  Info(Format("Variable %s set to '%s'", v->NameWithIndex(index).c_str(), v->GetText(index)));
  return 1;
}

int TChannel::Abs(const char* args) {
  if (!ParseRef(args)) return Error("Format error"), 0;
  std::string name = refName;
  int index = refIndex;
  TVar* v = Lookup(name.c_str(), searchParents != 0);
  if (!v) return Error(Format("Cannot find variable %s", name.c_str())), 0;
  const char* t = v->GetText(index);
  if (!t) return Error(Format("Index out of bound %s[%d]", name.c_str(), index)), 0;
  char* end;
  double x = strtod(t, &end);
  // A numeric value is taken from its stored integer, not from its text. Text such as "-3.5" uses
  // the parsed number, and text such as "abc" is left alone.
  if (v->IsNumeric(index)) x = (double)v->GetInt(index);
  if (v->IsNumeric(index) || (end != t && !*SkipBlanks(end))) v->SetNumber(fabs(x), index);
  Info(Format("Variable %s set to '%s'", v->NameWithIndex(index).c_str(), v->GetText(index)));
  return 1;
}

int TChannel::Hex(const char* args) {
  const char* after = ParseRef(args);
  if (!after) return Error("Format error"), 0;
  std::string name = refName;
  int index = refIndex;
  if (!EvaluateValue(SkipBlanks(after))) return Error(msgBuf), 0;
  std::string value = valueBuf;
  if (!IsDigits(value.c_str())) return Error(Format("Parameter 2 is not numeric: %s", value.c_str())), 0;
  // strtol clamps at the limit of long, so a value above 2147483647 ends up as 7FFFFFFF.
  long number = strtol(value.c_str(), nullptr, 10);
  std::string text = Format("%lX", (unsigned long)number);
  TVar* v = context->SetVariable(searchParents != 0, name.c_str(), text.c_str(), number, index >= 0, index);
  // The result must stay text: 16 becomes "10", which would otherwise pass for the number ten.
  v->SetNumeric(0, index);
  Info(index >= 0 ? Format("Variable %s[%i] set to '%s'", name.c_str(), index, text.c_str())
                  : Format("Variable %s set to '%s'", name.c_str(), text.c_str()));
  return 1;
}

int TChannel::Decimal(const char* args) {
  const char* after = ParseRef(args);
  if (!after) return Error("Format error"), 0;
  std::string name = refName;
  int index = refIndex;
  if (!EvaluateValue(SkipBlanks(after))) return Error(msgBuf), 0;
  std::string digits = UpperCase(valueBuf);
  // A leading 0x or H' is dropped, in either case since the text was upper-cased. Every character
  // after it must be a hex digit, so a closing quote is an error.
  if (!digits.compare(0, 2, "0X") || !digits.compare(0, 2, "H'")) digits.erase(0, 2);
  long long sum = 0;
  bool overflow = false;
  for (char c : digits) {
    int d = isdigit((unsigned char)c) ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (d < 0) return Error(Format("Invalid hex character encountered in %s", digits.c_str())), 0;
    // "1F" gives 1, then 1 * 16 + 15 = 31. Once the sum passes 0x7FFFFFFF it is frozen, which
    // keeps it from overflowing, while the remaining digits are still checked. Any such value is
    // stored as -2147483648, so "80000000" and "FFFFFFFF" give the same result.
    if (!overflow) sum = sum * 16 + d;
    if (sum > 0x7FFFFFFFLL) overflow = true;
  }
  long number = overflow ? (long)0x80000000L : (long)sum;
  std::string text = Format("%ld", number);
  context->SetVariableFromText(searchParents != 0, name.c_str(), text.c_str(), index >= 0, index);
  Info(index >= 0 ? Format("Variable %s[%i] set to '%s'", name.c_str(), index, text.c_str())
                  : Format("Variable %s set to '%s'", name.c_str(), text.c_str()));
  return 1;
}

// Takes two braced references: the variable to measure and the one that receives the count. The
// receiver is set as a scalar, whatever index it carries.
int TChannel::Size(const char* args) {
  const char* p = SkipBlanks(args);
  if (*p != '{') return Error("Variable expected"), 0;
  const char* after = ParseRef(p);
  if (!after) return Error("Invalid variable"), 0;
  // Name and count must be taken now, because parsing the second reference replaces refName.
  std::string source = refName;
  TVar* pool = FindPool(source.c_str());
  if (!pool) return Error(Format("Cannot find variable %s", source.c_str())), 0;
  long count = pool->Count();
  p = SkipBlanks(after);
  if (*p != '{') return Error("Variable expected"), 0;
  if (!ParseRef(p)) return Error("Invalid variable"), 0;
  std::string name = refName;
  std::string text = Format("%ld", count);
  context->SetVariable(searchParents != 0, name.c_str(), text.c_str(), count, false, -1);
  Info(Format("Variable '%s' set to size of variable '%s' (%ld)", name.c_str(), source.c_str(), count));
  return 1;
}

int TChannel::GetDateTime(const char* args, bool date) {
  // Upper-casing lets format letters match in either case, and the variable name is upper-cased
  // with them. The copy must outlive the parsing, as after and p point into it.
  std::string line = UpperCase(args);
  const char* after = ParseRef(line.c_str());
  if (!after) return Error("Format error"), 0;
  std::string name = refName;
  int index = refIndex;
  const char* p = SkipBlanks(after);
  SYSTEMTIME now;
  GetLocalTime(&now);
  const char* letters = date ? "DMY" : "HMS";
  std::string result;
  int fields = 0;
  // With no format the result is six digits, year first: 5 March 2024 gives 240305, and 9:05:07
  // gives 090507.
  if (!*p || *p == '!') {
    result = date ? Format("%02d%02d%02d", now.wYear % 100, now.wMonth, now.wDay)
                  : Format("%02d%02d%02d", now.wHour, now.wMinute, now.wSecond);
  } else {
    while (*p && !IsBlank(*p) && *p != '!') {
      if (strchr("-./:\\", *p)) {
        result += *p++;
        continue;
      }
      const char* letter = strchr(letters, *p);
      // A letter outside the set for this command, or a fourth field, is refused. Separators do
      // not count as fields.
      if (!letter || fields == 3) return Error("Format error"), 0;
      int run = 0;
      while (p[run] == *p) ++run;
      int kind = (int)(letter - letters);
      int value;
      if (date)
        value = kind == 0 ? now.wDay : kind == 1 ? now.wMonth : now.wYear;
      else
        value = kind == 0 ? now.wHour : kind == 1 ? now.wMinute : now.wSecond;
      // The length of a run of letters sets the width: in 2005, YYYY gives 2005, YY gives 05 and Y
      // gives 5. Letters beyond a supported width are not consumed and start a new field, so YYY
      // in 2024 gives 2424, and DDD on the 5th gives 055.
      if (date && kind == 2) {
        if (run >= 4) {
          result += Format("%4d", value);
          run = 4;
        } else if (run >= 2) {
          result += Format("%02d", value % 100);
          run = 2;
        } else {
          result += Format("%d", value % 100);
        }
      } else {
        if (run > 2) run = 2;
        result += Format(run == 2 ? "%02d" : "%d", value);
      }
      p += run;
      ++fields;
    }
  }
  TVar* v = context->SetVariableFromText(searchParents != 0, name.c_str(), result.c_str(), index >= 0, index);
  // Marked as text, so that a result such as 090507 is not treated as a number.
  v->SetNumeric(0, index);
  std::string shown = index >= 0 ? Format("%s[%d]", name.c_str(), index) : name;
  Info(Format("Variable %s set to '%s'", shown.c_str(), result.c_str()));
  return 1;
}

// Stores the weekday number, 0 for Sunday to 6 for Saturday, or the matching word when a list of
// words follows.
int TChannel::GetDay(const char* args) {
  const char* after = ParseRef(args);
  if (!after) return Error("Format error"), 0;
  std::string name = refName;
  int index = refIndex;
  SYSTEMTIME now;
  GetLocalTime(&now);
  int day = now.wDayOfWeek;
  std::string shown = index >= 0 ? Format("%s[%d]", name.c_str(), index) : name;
  if (OnlyComment(after)) {
    std::string text = Format("%d", day);
    context->SetVariable(searchParents != 0, name.c_str(), text.c_str(), day, index >= 0, index);
    Info(Format("Variable %s set to %ld", shown.c_str(), (long)day));
    return 1;
  }
  const char* p = SkipBlanks(after);
  // Skips one word per day since Sunday, so the list has to begin with Sunday's: on Tuesday, day
  // 2, two words are passed and the third is taken. A list too short for today is an error; words
  // after the chosen one are not looked at.
  for (int i = 0; i < day; ++i) {
    while (*p && !IsBlank(*p) && *p != '!') ++p;
    p = SkipBlanks(p);
    if (!*p || *p == '!') return Error("Format error"), 0;
  }
  const char* end = p;
  while (*end && !IsBlank(*end) && *end != '!') ++end;
  if (end == p) return Error("Format error"), 0;
  std::string word(p, end);
  TVar* v = context->SetVariable(searchParents != 0, name.c_str(), word.c_str(), 0, index >= 0, index);
  // Keeps the word as text even if it consists of digits.
  v->SetNumeric(0, index);
  Info(Format("Variable %s set to '%s'", shown.c_str(), word.c_str()));
  return 1;
}
