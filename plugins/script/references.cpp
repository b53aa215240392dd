// Variable references in braces, substitution, value expressions and the
// line variables.
#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "channel.h"
#include "plkit.h"

namespace {

// These characters end the simple form. The indexed set leaves out brackets, braces and + - * /,
// so an index may hold arithmetic and nested references.
const char kSimpleBad[] = "~@#$%^&*()-+={[];:'<>,./?|\\";
const char kIndexedBad[] = "~@#$%^&()=;:'<>,.?|\\";

// The cast matters because isalpha is undefined for negative char values.
bool NameStart(char c) { return isalpha((unsigned char)c) || c == '_'; }

// The length of the reference at p, braces included; 0 when p starts none,
// -1 when it starts one whose closing brace is missing.
int RefSpan(const char* p) {
  // A result of 0 makes Substitute copy the brace as ordinary text, so {1} and { A} pass through
  // unchanged.
  if (p[0] != '{' || !NameStart(p[1])) return 0;
  const char* q = p + 1;
  while (*q && *q != '}' && !IsBlank(*q) && !strchr(kSimpleBad, *q)) ++q;
  if (*q == '}') return (int)(q - p + 1);
  // The text ended inside a plain name, as in {ABC, so this is a missing brace and not ordinary
  // text.
  if (!*q) return -1;
  // The indexed form: a "[" and a later "]" before the closing brace,
  // which is found by counting nested braces.
  const char* bracket = nullptr;
  const char* close = nullptr;
  // For {A[{B}]} the depth rises to 2 at the inner brace, returns to 1 after B and reaches 0 at
  // the last character, which gives a span of 8.
  int depth = 1;
  int inBrackets = 0;
  for (q = p + 1; *q; ++q) {
    // Blanks may pad an index, as in {A[ 1 ]}.
    if ((IsBlank(*q) && !inBrackets) || strchr(kIndexedBad, *q)) return 0;
    if (*q == '[') ++inBrackets;
    if (*q == ']' && inBrackets) --inBrackets;
    if (*q == '[' && !bracket) bracket = q;
    // At least one character must stand between the brackets, so {A[]} ends with no close and is
    // not a reference.
    if (*q == ']' && bracket && q > bracket + 1) close = q;
    if (*q == '{') ++depth;
    if (*q == '}' && --depth == 0) break;
  }
  // Without a closing brace, an opening bracket decides: {A[1 is an unfinished reference, while
  // {A+B is plain text.
  if (!*q) return bracket ? -1 : 0;
  if (!bracket || !close) return 0;
  return (int)(q - p + 1);
}

bool HasBrackets(const std::string& inner) {
  size_t open = inner.find('[');
  if (open == std::string::npos || open == 0) return false;
  // The search starts two places on, so that empty brackets do not count as an index, in line with
  // RefSpan.
  size_t close = inner.find(']', open + 2);
  return close != std::string::npos;
}

std::string BaseName(const std::string& inner) {
  size_t open = inner.find('[');
  return open == std::string::npos || open == 0 ? inner : inner.substr(0, open);
}

}  // namespace

// Any index is stripped here, so callers may pass the whole inner text, as Substitute does.
// FindPool compares the name as given and needs it bare.
TVar* TChannel::Lookup(const char* name, bool parents) {
  std::string base = BaseName(name);
  if (base == "_LINES") return &lines;
  return context->FindVariable(base.c_str(), parents);
}

TVar* TChannel::FindPool(const char* name) {
  if (!strcmp(name, "_LINES")) return &lines;
  if (!strcmp(name, "_RCVLINES")) return &rcvLines;
  return context->FindVariable(name, searchParents != 0);
}

void TChannel::ReadWord(const char* text) { wordBuf = FirstWord(text); }

// The result is left in refName and refIndex, with the name in upper case and -1 for no index.
// Null means no complete reference stands here, and both fields then keep their former values.
const char* TChannel::ParseRef(const char* text) {
  const char* p = SkipBlanks(text);
  int span = RefSpan(p);
  if (span <= 0) return nullptr;
  std::string inner(p + 1, span - 2);
  if (HasBrackets(inner)) {
    int index = EvaluateIndex(std::string(p, span).c_str());
    refIndex = index;
    refName = UpperCase(BaseName(inner));
  } else {
    refIndex = -1;
    refName = UpperCase(inner);
  }
  return p + span;
}

// Brackets are matched by depth, so in {A[{B[1]}+2]} the expression is {B[1]}+2; with B[1] holding
// 3 the index is 5. Unbalanced brackets or a failed evaluation give -1. The evaluation overwrites
// valueBuf.
int TChannel::EvaluateIndex(const char* refText) {
  const char* open = strchr(refText, '[');
  if (!open) return -1;
  int depth = 0;
  const char* q = open;
  for (; *q; ++q) {
    if (*q == '[') ++depth;
    if (*q == ']' && --depth == 0) break;
  }
  if (!*q) return -1;
  std::string inside(open + 1, q);
  size_t a = inside.find_first_not_of(" \t");
  size_t b = inside.find_last_not_of(" \t");
  inside = a == std::string::npos ? "" : inside.substr(a, b - a + 1);
  if (!EvaluateValue(inside.c_str())) return -1;
  return (int)strtol(valueBuf.c_str(), nullptr, 10);
}

// Tests the names that LineVariable answers without moving any line position. The two lists must
// stay in step.
bool IsLineVariableName(const std::string& name) {
  const char* n = name.c_str();
  return (!strncmp(n, "_LINE", 5) && isdigit((unsigned char)n[5])) || name == "_NEXTLINE" || name == "_NEXTRCVLINE" ||
         (!strncmp(n, "_RCVLINE", 8) && isdigit((unsigned char)n[8])) || name == "_CURRLINE" || name == "_CURRIDX";
}

// Reading has side effects: _LINE5 sets the position to 5, and a following _NEXTLINE steps to 6
// before reading. Call it once per reference. False sends the callers on to the ordinary variable
// lookup.
bool TChannel::LineVariable(const std::string& name, std::string& out) {
  auto element = [&](TVar& pool, int n) {
    const char* t = pool.GetText(n);
    // The position has already moved when this check fails, so a read past the end still changes
    // it.
    if (!t || (n < 1 && pool.Count() == 0)) return false;
    out = t;
    return true;
  };
  const char* n = name.c_str();
  // The digit test keeps _LINES out of this branch; that name is the whole pool and is resolved by
  // Lookup.
  if (!strncmp(n, "_LINE", 5) && isdigit((unsigned char)n[5])) {
    lineIndex = atoi(n + 5);
    return element(lines, lineIndex);
  }
  if (name == "_NEXTLINE") return element(lines, ++lineIndex);
  if (name == "_NEXTRCVLINE") return element(rcvLines, ++rcvLineIndex);
  if (!strncmp(n, "_RCVLINE", 8) && isdigit((unsigned char)n[8])) {
    rcvLineIndex = atoi(n + 8);
    return element(rcvLines, rcvLineIndex);
  }
  if (name == "_CURRLINE" || name == "_CURRIDX") {
    bool line = name == "_CURRLINE";
    // While both lists have entries, the position comes from the front saved pair, line first and
    // index second. Otherwise an ordinary variable of that name is read, and a missing one gives
    // empty text, not a failure.
    if (!context->returns.empty() && !context->savedPositions.empty()) {
      out = line ? context->savedPositions.front().first : context->savedPositions.front().second;
      return true;
    }
    TVar* v = context->FindVariable(n, true);
    out = v ? v->text : "";
    return true;
  }
  return false;
}

// Returns 0 on success and 1 on failure, the reverse of SubstituteString and EvaluateValue. The
// line is replaced only when every reference resolved. Inserted text is not scanned again, so
// braces inside a value stay as they are.
int TChannel::Substitute(std::string& line, int echo) {
  std::string result;
  std::string failure;
  const char* p = line.c_str();
  while (*p) {
    int span = RefSpan(p);
    if (span == 0) {
      result += *p++;
      continue;
    }
    if (span < 0) {
      failure = "Missing } sign";
      break;
    }
    std::string inner(p + 1, span - 2);
    std::string upper = UpperCase(inner);
    std::string text;
    // Line variables come first, since they are not looked up by name among the variables.
    if (!LineVariable(upper, text)) {
      TVar* v = Lookup(upper.c_str(), searchParents != 0);
      if (!v) {
        failure = Format("Cannot find variable %s", upper.c_str());
        break;
      }
      if (HasBrackets(inner)) {
        int index = EvaluateIndex(("{" + inner + "}").c_str());
        if (index < 0) {
          failure = Format("Illegal array index %s", upper.c_str());
          break;
        }
        // With a count of 3, indexes 0 to 2 pass.
        if (v->Count() < index + 1) {
          failure = Format("Index out of bound %s", upper.c_str());
          break;
        }
        text = v->GetText(index);
      } else {
        text = v->text;
      }
    }
    result += text;
    if (result.size() > kMaxText) {
      failure = "Line longer than 1999 characters after substitution";
      break;
    }
    p += span;
  }
  if (failure.empty()) {
    line = result;
    return 0;
  }
  // The line still holds its references here, so the echo shows it as it came in.
  if (echo) Command(14, 0, line.c_str());
  Error(failure);
  return 1;
}

// Quotes in the given text are dropped, but quotes that come from a variable's value are kept,
// because only characters outside references are filtered.
int TChannel::SubstituteString(std::string& text) {
  std::string result;
  std::string failure;
  const char* p = text.c_str();
  while (*p) {
    int span = RefSpan(p);
    if (span == 0) {
      if (*p != '"') result += *p;
      ++p;
      continue;
    }
    if (span < 0) {
      failure = "Missing } sign";
      break;
    }
    std::string line(p, span);
    // Substitute has already reported its own error, so there is no second message here.
    if (Substitute(line, 0)) return 0;
    result += line;
    p += span;
  }
  if (!failure.empty()) {
    Error(failure);
    return 0;
  }
  text = result;
  return 1;
}

// Quoted text is taken literally, without substitution. Unquoted text is substituted first and
// then cut at the first exclamation mark: with A holding 5, {A} ! note gives 5. A mark that came
// from a value cuts as well.
bool TChannel::ReadArgument(std::string& out, const char* text, bool allowBlanks) {
  out.clear();
  if (!text || !*text) return true;
  const char* p = SkipBlanks(text);
  if (*p == '"') {
    const char* close = strchr(p + 1, '"');
    if (!close) {
      Error("Format error");
      return false;
    }
    out.assign(p + 1, close);
  } else {
    std::string work = p;
    if (Substitute(work, 0)) return false;
    size_t bang = work.find('!');
    if (bang != std::string::npos) {
      work.erase(bang);
      size_t end = work.find_last_not_of(" \t");
      work.erase(end == std::string::npos ? 0 : end + 1);
    }
    out = work;
  }
  // This refusal reports nothing, unlike a missing quote, and out still holds the text.
  if (!allowBlanks && out.find(' ') != std::string::npos) return false;
  return true;
}

namespace {

// strchr also finds the terminating zero, so a zero character has to be ruled out first.
bool IsOperator(char c) { return c && strchr("+-*/&|", c); }

struct Term {
  std::string text;
  bool numeric = false;
  long value = 0;
  bool rest = false;  // took the rest of the text
};

}  // namespace

// Terms are worked strictly from left to right without precedence, so 2+3*4 gives 20. The result
// goes to valueBuf with a return of 1; a return of 0 leaves the reason in msgBuf for the caller to
// report.
int TChannel::EvaluateValue(const char* text) {
  const char* p = SkipBlanks(text);
  // The sum and the joined text are kept side by side until the mode is settled, because 5+"A"
  // must still become 5A.
  int mode = 0;  // 0 undetermined, 1 numeric, 2 text
  long accumulator = 0;
  char op = 0;
  std::string concatenation;
  for (int i = 0;; ++i) {
    Term term;
    const char* q;
    if (*p == '"') {
      const char* close = strchr(p + 1, '"');
      if (!close) {
        msgBuf = "Missing quotes ()";
        return 0;
      }
      for (const char* c = p + 1; c < close; ++c) {
        if (*c == '\\' && c + 3 < close && isdigit((unsigned char)c[1]) && isdigit((unsigned char)c[2]) &&
            isdigit((unsigned char)c[3])) {
          // A backslash with three decimal digits gives one character: \065 becomes 0+60+5, the
          // letter A. Values above 255 wrap.
          term.text += (char)(((c[1] - '0') * 100 + (c[2] - '0') * 10 + (c[3] - '0')) % 256);
          c += 3;
        } else {
          term.text += *c;
        }
      }
      q = close + 1;
    } else if (*p == '-' || isdigit((unsigned char)*p)) {
      // A minus at the start of a term is its sign, so 5--3 takes -3 as the second term and gives
      // 8.
      q = p + 1;
      while (isdigit((unsigned char)*q)) ++q;
      term.text.assign(p, q);
      if (!ParseInteger(term.text.c_str(), &term.value)) {
        msgBuf = Format("Incorrect number (%s)", term.text.c_str());
        return 0;
      }
      term.numeric = true;
    } else if (*p == '{') {
      int span = RefSpan(p);
      if (p[1] == '}') {
        msgBuf = "No variable name specified between curly brackets";
        return 0;
      }
      if (span <= 0) {
        msgBuf = "Invalid variable name specified";
        return 0;
      }
      std::string inner(p + 1, span - 2);
      std::string upper = UpperCase(inner);
      int index = -1;
      // This re-enters EvaluateValue for the index. The running state is held in locals, so only
      // valueBuf is overwritten, and it is set again before a successful return.
      if (HasBrackets(inner)) index = EvaluateIndex(("{" + inner + "}").c_str());
      std::string base = BaseName(upper);
      if (!LineVariable(upper, term.text)) {
        // Names that start with an underscore are searched in the parents whatever searchParents
        // says.
        TVar* v = Lookup(base.c_str(), base[0] == '_' || searchParents);
        if (!v) {
          msgBuf = Format("Cannot find variable %s", base.c_str());
          return 0;
        }
        if (index >= 0 && v->Count() < index + 1) {
          msgBuf = Format("Index out of bound %s[%d]", base.c_str(), index);
          return 0;
        }
        term.text = v->GetText(index) ? v->GetText(index) : "";
        term.value = v->GetInt(index);
        term.numeric = v->IsNumeric(index) != 0;
        long parsed;
        // A variable without the numeric flag still counts as a number when its text reads as an
        // integer.
        if (!term.numeric && IsIntegerText(term.text.c_str(), false) && ParseInteger(term.text.c_str(), &parsed)) {
          term.numeric = true;
          term.value = parsed;
        }
      }
      q = p + span;
    } else {
      if (!ReadArgument(term.text, p, true)) {
        msgBuf = "Format error";
        return 0;
      }
      // Unquoted text runs to the end and may contain operator characters, so no further term can
      // follow.
      term.rest = true;
      q = p + strlen(p);
    }
    q = SkipBlanks(q);
    char c = *q;
    // A lone term keeps its exact text, so 007 stays 007, while 007+0 goes through the accumulator
    // and gives 7.
    if (i == 0 && (c == 0 || c == '!')) {
      valueBuf = term.text;
      if (valueBuf.size() > kMaxText) {
        msgBuf = "Value longer than 1999 characters";
        return 0;
      }
      return 1;
    }
    if (mode != 2 && term.numeric) {
      if (c && !IsOperator(c)) {
        msgBuf = Format("Incorrect operator '%c'", c);
        return 0;
      }
      long v = term.value;
      switch (op) {
        case 0: accumulator = v; break;
        // The unsigned arithmetic makes an overflow wrap round, where signed addition would be
        // undefined.
        case '+': accumulator = (long)((unsigned long)accumulator + (unsigned long)v); break;
        case '-': accumulator = (long)((unsigned long)accumulator - (unsigned long)v); break;
        case '*': accumulator = (long)((unsigned long)accumulator * (unsigned long)v); break;
        case '/':
          if (v == 0) {
            msgBuf = "Division by zero";
            return 0;
          }
          // Dividing the lowest 32-bit value by -1 has no result in a 32-bit long, so the
          // accumulator is kept.
          accumulator = (accumulator == (long)0x80000000L && v == -1) ? accumulator : accumulator / v;
          break;
        case '&': accumulator &= v; break;
        case '|': accumulator |= v; break;
      }
      // A first number followed by + leaves the mode open. A second number settles it, so 1+2+"A"
      // fails while 5+"A" joins.
      if (!(i == 0 && c == '+')) mode = 1;
    } else {
      if (mode == 1) {
        msgBuf = Format("Numeric value expected (%s)", term.text.c_str());
        return 0;
      }
      if (c && c != '+') {
        msgBuf = Format("Incorrect operator '%c', '+' expected", c);
        return 0;
      }
      mode = 2;
    }
    concatenation += term.text;
    if (concatenation.size() > kMaxText) {
      msgBuf = "Value longer than 1999 characters";
      return 0;
    }
    if (!c || term.rest) break;
    op = c;
    p = SkipBlanks(q + 1);
    // A trailing operator is ignored: 5+ gives 5.
    if (!*p) break;
  }
  // An open mode counts as numeric here.
  valueBuf = mode == 2 ? concatenation : Format("%ld", accumulator);
  return 1;
}

// Failures leave their text in msgBuf and return null without reporting, so the caller has to do
// that. Both output pointers may be null.
const char* TChannel::ReadNumericRef(const char* text, long* value, TVar** variable) {
  const char* after = ParseRef(text);
  if (!after) {
    msgBuf = "Invalid variable";
    return nullptr;
  }
  std::string name = refName;
  int index = refIndex;
  TVar* v = Lookup(name.c_str(), searchParents != 0);
  if (!v) {
    msgBuf = Format("Cannot find variable %s", name.c_str());
    return nullptr;
  }
  const char* t = v->GetText(index);
  // Empty text passes only when the numeric flag is set.
  if (!t || !IsIntegerText(t, false) || (!*t && !v->IsNumeric(index))) {
    msgBuf = index < 0 ? Format("Variable must be numeric value (%s)", name.c_str())
                       : Format("Variable must be numeric value (%s[%d])", name.c_str(), index);
    return nullptr;
  }
  long present = v->GetInt(index);
  // Without the flag the number is read from the text, not taken from the stored integer.
  if (!v->IsNumeric(index)) ParseSignedNumber(t, &present);
  if (value) *value = present;
  if (variable) *variable = v;
  // Callers such as Extract read the name and index from these fields after the call.
  refName = name;
  refIndex = index;
  return SkipBlanks(after);
}

const char* TChannel::ReadFloatRef(const char* text, double* value, TVar** variable) {
  const char* after = ParseRef(text);
  if (!after) {
    msgBuf = "Invalid variable";
    return nullptr;
  }
  std::string name = refName;
  int index = refIndex;
  TVar* v = Lookup(name.c_str(), searchParents != 0);
  if (!v) {
    msgBuf = Format("Cannot find variable %s", name.c_str());
    return nullptr;
  }
  const char* t = v->GetText(index);
  char* end = nullptr;
  double x = t ? strtod(t, &end) : 0;
  // Without the numeric flag the whole text must be a number apart from trailing blanks: 3.5
  // passes, 3.5x does not.
  if (!t || (!v->IsNumeric(index) && (end == t || *SkipBlanks(end)))) {
    msgBuf = index < 0 ? Format("Variable must be numeric value (%s)", name.c_str())
                       : Format("Variable must be numeric value (%s[%d])", name.c_str(), index);
    return nullptr;
  }
  // A flagged variable gives its stored integer, and the parsed text is not used.
  if (value) *value = v->IsNumeric(index) ? (double)v->GetInt(index) : x;
  if (variable) *variable = v;
  refName = name;
  refIndex = index;
  return SkipBlanks(after);
}
