#include "checker.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "keywords.h"
#include "store.h"

namespace checkscan {

const char kPunctuation[] = "~@#$%^&*()-+={}[];:'<>,./?|\\";

bool StatementEnds(const char* p) {
  p = SkipBlanks(p);
  return !*p || *p == '!' || (p[0] == '/' && p[1] == '*');
}

std::string Word(const char*& p) {
  p = SkipBlanks(p);
  const char* start = p;
  while (*p && *p != ' ' && *p != '!' && !(p[0] == '/' && p[1] == '*')) ++p;
  return std::string(start, p);
}

bool WordIs(const char* p, const char* word) {
  size_t n = strlen(word);
  p = SkipBlanks(p);
  return !_strnicmp(p, word, n) && (!p[n] || p[n] == ' ' || p[n] == '!');
}

}  // namespace checkscan

using namespace checkscan;

namespace {

// What may not stand in a reference's name.
const char kNameStop[] = " ~@#$%^&*()-+={[];:'<>,./?|\\";
// What may not stand in a reference's index.
const char kIndexStop[] = " ~@#$%^&()=;:'<>,.?|\\";

bool Punctuation(char c) { return c && strchr(kPunctuation, c); }

bool IsInteger(const std::string& text, long* value) {
  if (text.empty()) return false;
  char* end;
  long v = strtol(text.c_str(), &end, 10);
  if (*end) return false;
  if (value) *value = v;
  return true;
}

}  // namespace

ScriptChecker::ScriptChecker(CheckReport* target, long limit) : report(target), channelLimit(limit) {}

void ScriptChecker::Report(int kind, const std::string& text, bool withLine) {
  lineHasError = true;
  if (kind != kCheckInfo) ++errors;
  if (report) report->Finding(kind, lineNo, text, withLine ? lineText : nullptr);
}

void ScriptChecker::UseVariable(const std::string& name, bool define) {
  std::string upper = UpperCase(name.substr(0, kMaxText));
  for (VariableEntry& v : variables)
    if (v.name == upper) {
      v.defined = v.defined || define;
      return;
    }
  variables.push_back({upper, lineNo, define});
}

// ------------------------------------------------------------------- run

void ScriptChecker::Run(const std::function<bool(int, std::string&)>& readLine) {
  std::string line;
  for (int index = 0; errors < kMaxFindings && readLine(index, line); ++index) {
    line = line.substr(0, kMaxText);
    const char* p = SkipBlanks(line.c_str());
    if (*p == '@') ScriptLine(p);
    else CommandLine(p);
    ++lineNo;
  }
  lineText = nullptr;
  if (errors <= kMaxFindings) CrossCheckLabels();
  if (errors <= kMaxFindings) CrossCheckVariables();
  if (errors <= kMaxFindings) {
    if (loopBalance > 0) {
      lineNo = 0;
      Report(kCheckError, Format("%ld @ENDLOOP definition(s) missing", loopBalance), false);
    } else if (loopBalance < 0) {
      lineNo = 0;
      Report(kCheckError, Format("%ld @LOOP definition(s) missing", -loopBalance), false);
    }
  }
  lineNo = 0;
  if (errors == 0) Report(kCheckInfo, "No errors found", false);
  else if (errors == kMaxFindings) Report(kCheckError, "Too many errors found", false);
}

bool ScriptChecker::LineIsCorrect(const char* line) {
  const char* p = SkipBlanks(line ? line : "");
  if (*p != '@') return true;
  ScriptLine(p);
  return !lineHasError;
}

void ScriptChecker::CrossCheckLabels() {
  for (const LabelEntry& ref : labelRefs) {
    bool defined = false;
    for (const LabelEntry& def : labelDefs) defined = defined || def.name == ref.name;
    if (!defined) {
      lineNo = ref.line;
      Report(kCheckWarning, Format("Label '%s' referenced but not defined", ref.name.c_str()), false);
    }
  }
  for (const LabelEntry& def : labelDefs) {
    bool used = false;
    for (const LabelEntry& ref : labelRefs) used = used || def.name == ref.name;
    if (!used) {
      lineNo = def.line;
      Report(kCheckWarning, Format("Label '%s' defined but not referenced", def.name.c_str()), false);
    }
  }
}

void ScriptChecker::CrossCheckVariables() {
  for (const VariableEntry& v : variables)
    if (!v.defined) {
      lineNo = v.line;
      Report(kCheckWarning, Format("Variable '%s' referenced but not defined", v.name.c_str()), false);
    }
}

// A line the terminal sends: only its references count, outside comments.
void ScriptChecker::CommandLine(const char* line) {
  for (const char* p = line; *p;) {
    if (*p == '!') {
      ++p;
      while (*p && *p != '!' && *p != ';') ++p;
      if (*p) ++p;
    } else if (p[0] == '/' && p[1] == '*') {
      const char* close = strstr(p + 2, "*/");
      p = close ? close + 2 : p + strlen(p);
    } else if (*p == '{') {
      // Quietly: a malformed one is the terminal's affair.
      CheckReport* kept = report;
      int keptErrors = errors;
      report = nullptr;
      const char* q = p;
      if (Ref(q, false) <= 0) q = p + 1;
      report = kept;
      errors = keptErrors;
      p = q;
    } else {
      ++p;
    }
  }
  lineHasError = false;
}

void ScriptChecker::ScriptLine(const char* line) {
  std::string copy = line;
  for (char& c : copy)
    if (c == '\t') c = ' ';
  lineText = copy.c_str();
  lineHasError = false;
  const char* p = copy.c_str() + 1;
  int glued = 0;
  int keyword = QvScriptKeywordLookup(p, &glued);
  if (keyword && glued) {
    Fail("Space expected after script command");
  } else if (keyword) {
    Command(keyword, p);
  } else {
    SingleLetter(copy.c_str());
  }
  lineText = nullptr;
}

// -------------------------------------------------------------- arguments

int ScriptChecker::Ref(const char*& p, bool define) {
  p = SkipBlanks(p);
  if (*p != '{') return 0;
  const char* q = p + 1;
  if (!isalpha((unsigned char)*q) && *q != '_') return Fail("Invalid variable"), -1;
  const char* nameStart = q;
  while (*q && *q != '}' && *q != '[' && !strchr(kNameStop, *q)) ++q;
  std::string name(nameStart, q);
  if (*q == '[') {
    int depth = 0;
    for (; *q; ++q) {
      if (*q == '{') {
        if (Ref(q, false) < 0) return -1;
        --q;
        continue;
      }
      if (*q == '[') ++depth;
      else if (*q == ']' && --depth == 0) break;
      else if (strchr(kIndexStop, *q)) return Fail("Invalid variable"), -1;
    }
    if (*q != ']') return Fail("Invalid variable"), -1;
    ++q;
  }
  if (*q != '}' || q - p - 1 > kMaxText) return Fail("Invalid variable"), -1;
  UseVariable(name, define);
  p = q + 1;
  return 1;
}

bool ScriptChecker::NeedRef(const char*& p, bool define, const char* missing) {
  int r = Ref(p, define);
  if (r == 0) return Fail(missing);
  return r > 0;
}

bool ScriptChecker::Number(const char*& p, bool negative, bool optional, long* literal, bool* isLiteral) {
  p = SkipBlanks(p);
  if (isLiteral) *isLiteral = false;
  if (optional && StatementEnds(p)) return true;
  if (*p == '{') return Ref(p, false) > 0;
  const char* start = p;
  while (*p == '+' || *p == '-' || isdigit((unsigned char)*p)) ++p;
  long value = 0;
  if (p == start || (*p && *p != ' ' && *p != '!') || !IsInteger(std::string(start, p), &value))
    return Fail("Numeric value expected");
  if (value < 0 && !negative) return Fail("Numeric value cannot be negative");
  if (literal) *literal = value;
  if (isLiteral) *isLiteral = true;
  return true;
}

bool ScriptChecker::Quoted(const char*& p) {
  p = SkipBlanks(p);
  for (const char* q = p + 1; *q; ++q) {
    if (*q == '\\' && q[1]) {
      ++q;
      continue;
    }
    if (*q == '"') {
      p = q + 1;
      return true;
    }
  }
  return Fail("Missing end quote");
}

bool ScriptChecker::Text(const char*& p, bool required, const char* missing, int missingKind, bool stopAtRef) {
  p = SkipBlanks(p);
  if (*p == '"') return Quoted(p);
  if (StatementEnds(p)) {
    if (!required) return true;
    Report(missingKind, missing);
    return missingKind != kCheckError;
  }
  bool first = true;
  while (!StatementEnds(p)) {
    if (*p == '{') {
      if (stopAtRef && !first) break;
      if (Ref(p, false) < 0) return false;
    } else {
      ++p;
    }
    first = false;
  }
  return true;
}

bool ScriptChecker::String(const char*& p, const char* missing) {
  p = SkipBlanks(p);
  if (*p == '{') return Ref(p, false) > 0;
  if (*p == '"') return Quoted(p);
  return Fail(missing);
}

bool ScriptChecker::FileOrRef(const char*& p, const char* missing, const char* invalid) {
  p = SkipBlanks(p);
  if (*p == '{') return Ref(p, false) > 0;
  if (*p == '"') return Quoted(p);
  if (StatementEnds(p)) return Fail(missing);
  if (Punctuation(*p)) return Fail(invalid);
  Word(p);
  return true;
}

bool ScriptChecker::Label(const char*& p, bool define, const char* missing) {
  p = SkipBlanks(p);
  if (StatementEnds(p)) return Fail(missing);
  std::string name = Word(p);
  if (name.size() > 255) return Fail("Invalid label");
  for (char c : name)
    if (Punctuation(c) || c == '"') return Fail("Invalid label");
  name = UpperCase(name);
  if (define) {
    for (const LabelEntry& def : labelDefs)
      if (def.name == name) return Fail(Format("Label already defined at line %u", def.line));
    labelDefs.push_back({name, lineNo, false});
  } else {
    labelRefs.push_back({name, lineNo, false});
  }
  return true;
}

bool ScriptChecker::Trailing(const char* p) { return StatementEnds(p) || Fail("Extra characters on line"); }
