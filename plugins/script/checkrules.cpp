// The rules of the script check, one per command.
#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "checker.h"
#include "keywords.h"
#include "store.h"

using namespace checkscan;

namespace {

// The part of text before " THEN" (any case), and where the command after
// it begins; null when there is no THEN.
const char* FindThen(const char* text, std::string& before) {
  for (const char* p = text; *p; ++p)
    if (*p == ' ' && !_strnicmp(p + 1, "THEN", 4) && (!p[5] || p[5] == ' ')) {
      before.assign(text, p);
      return p + 5;
    }
  return nullptr;
}

bool Is(const char* p, char c) { return *SkipBlanks(p) == c; }

}  // namespace

bool ScriptChecker::Command(int keyword, const char*& p) {
  // The arguments begin after the keyword.
  while (*p && *p != ' ' && *p != '!') ++p;
  switch (keyword) {
    case KW_BREAK: case KW_CLOSE: case KW_CLEAR: case KW_PAUSE: case KW_QUIET: case KW_TRACE: case KW_CONNECT:
    case KW_RELEASE: case KW_UNTRACE: case KW_VERBOSE: case KW_END: case KW_EXIT: case KW_HALT: case KW_STOP:
    case KW_ENDWHILE: case KW_PRESERVE: case KW_RETURN: case KW_RESTOREPROMPT:
      return Trailing(p);
    case KW_ENDLOOP:
      --loopBalance;
      return Trailing(p);
    case KW_ABS: case KW_CLONE: case KW_COMPACT: case KW_LOWCASE: case KW_ROUND: case KW_SORT: case KW_TRIM:
    case KW_UNIQUE: case KW_UNSET: case KW_UPCASE:
      return NeedRef(p, false) && Trailing(p);
    case KW_PARAM:
      return NeedRef(p, true) && Trailing(p);
    case KW_ASK: case KW_PARAMASK:
      return NeedRef(p, true) && Text(p, false);
    case KW_EXECUTE: case KW_EXECWAIT: case KW_INCLUDE: case KW_MACRO: case KW_TEMPLATE: case KW_XMODEMRCV:
    case KW_XMODEMSEND:
      return FileOrRef(p, "Missing file name", "Invalid file name");
    case KW_BEEP:
      if (StatementEnds(p)) return true;
      return FileOrRef(p, "Missing file name", "Invalid file name") && Trailing(p);
    case KW_CONFIRM: case KW_SETERROR:
      return Text(p, false);
    case KW_COMMENT:
      return Text(p, true, "No comment defined", kCheckWarning) && Trailing(p);
    case KW_NODE:
      return Text(p, true, "Node selection is missing", kCheckWarning) && Trailing(p);
    case KW_OPENCHAN:
      return Text(p, true, "Channel selection is missing", kCheckWarning) && Trailing(p);
    case KW_GETFILE:
      return Text(p, true, "Missing parameters");
    case KW_CHANNEL: case KW_PORTNO: {
      long n = 0;
      bool literal = false;
      if (!Number(p, false, false, &n, &literal)) return false;
      if (literal && (n < 1 || n > channelLimit))
        return Fail(Format("Channel number must be between 1 and %ld", channelLimit));
      return Trailing(p);
    }
    case KW_CLOSECHAN:
      return Number(p, true) && Trailing(p);
    case KW_INC: case KW_DEC:
      return NeedRef(p, false) && Number(p, true, true) && Trailing(p);
    case KW_AFTER: case KW_BEFORE:
      return NeedRef(p, false) && String(p, "Missing source string") && String(p, "Missing delimiter string") &&
             Trailing(p);
    case KW_ITEM: case KW_RITEM:
      return NeedRef(p, false) && String(p, "Missing source string") && String(p, "Missing delimiter string") &&
             Number(p, false) && Trailing(p);
    case KW_REPLACE:
      return NeedRef(p, false) && String(p, "Missing 'from' string") && String(p, "Missing 'to' string") &&
             Trailing(p);
    case KW_TRIMCHAR:
      return NeedRef(p, false) && String(p, "Missing character string") && Trailing(p);
    case KW_INSERT:
      if (!NeedRef(p, false)) return false;
      if (StatementEnds(p)) return Fail("Missing position value");
      return Number(p, false) && String(p, "Missing substring") && Trailing(p);
    case KW_COUNT: case KW_GREP:
      return NeedRef(p, true, "Missing destination variable") && NeedRef(p, false, "Missing source variable") &&
             String(p, "Missing pattern string") && Trailing(p);
    case KW_FIND:
      if (!NeedRef(p, true, "Missing destination variable") || !NeedRef(p, false, "Missing source variable") ||
          !String(p, "Missing pattern string"))
        return false;
      if (StatementEnds(p)) return Fail("Missing start variable");
      return Number(p, false) && Trailing(p);
    case KW_COPY:
      return NeedRef(p, false) && NeedRef(p, true) && Number(p, false) && Number(p, false) && Trailing(p);
    case KW_DECIMAL: case KW_HEX:
      // The reference receives the converted value.
      if (StatementEnds(p)) return Fail("Missing parameters");
      if (!NeedRef(p, true, "Missing out variable")) return false;
      return Text(p, true, "Missing parameters", kCheckError, true) && Trailing(p);
    case KW_LENGTH:
      return Text(p, true, "Missing string or string variable", kCheckError, true) && NeedRef(p, true) &&
             Trailing(p);
    case KW_SIZE:
      return NeedRef(p, false) && NeedRef(p, true, "Missing destination variable") && Trailing(p);
    case KW_READ:
      return Text(p, true, "Missing filename", kCheckError, true) &&
             NeedRef(p, true, "Missing destination variable") && Trailing(p);
    case KW_WRITE:
      if (StatementEnds(p)) return Fail("Missing parameters");
      return NeedRef(p, false, "Missing source variable") && Text(p, true, "Missing parameters") && Trailing(p);
    case KW_APPEND: {
      if (StatementEnds(p)) return Fail("Missing parameters");
      if (!Is(p, '"') && !Is(p, '{')) return Fail("Format error");
      if (!String(p, "Format error")) return false;
      bool first = true;
      while (!StatementEnds(p)) {
        if (!first) {
          if (!Is(p, '+')) return Fail("Missing plus-sign");
          p = SkipBlanks(p) + 1;
        }
        if (!Is(p, '"') && !Is(p, '{')) return Fail("Format error");
        if (!String(p, "Format error")) return false;
        first = false;
      }
      return true;
    }
    case KW_ERASE: {
      if (StatementEnds(p)) return Fail("Missing parameters");
      p = SkipBlanks(p);
      if (*p == '"') {
        if (p[1] == '"') return Fail("Missing file name");
        return Quoted(p) && Trailing(p);
      }
      if (*p != '{') return Fail("Format error");
      return Ref(p, false) > 0 && Trailing(p);
    }
    case KW_PUTFILE: {
      if (StatementEnds(p)) return Fail("Missing file name");
      if (!Is(p, '"') && !Is(p, '{')) return Fail("Parameter error");
      if (!String(p, "Parameter error")) return false;
      if (StatementEnds(p)) return Fail("Missing destination URL");
      const char* url = SkipBlanks(p);
      if (*url != '{' && *url != '"' && !strstr(url, "://")) return Fail("Invalid destination URL");
      return Text(p, true, "Missing destination URL") && Trailing(p);
    }
    case KW_SENDFILE:
      while (!StatementEnds(p)) {
        p = SkipBlanks(p);
        if (*p == '"') {
          if (!Quoted(p)) return false;
        } else if (*p == '{') {
          if (Ref(p, false) < 0) return false;
        } else if (*p == '/' || *p == '\\') {
          ++p;
        } else {
          std::string word = UpperCase(Word(p));
          if (word != "BINARY" && word != "TEXT") return Fail("Format error");
        }
      }
      return true;
    case KW_SELECTFILE: {
      if (StatementEnds(p)) return Fail("Missing parameters");
      if (!NeedRef(p, true, "Missing destination variable")) return false;
      int names = 0;
      while (!StatementEnds(p) && names < 3) {
        if (!String(p, "Missing parameters")) return false;
        ++names;
      }
      if (!names) return Fail("Missing parameters");
      return Trailing(p);
    }
    case KW_SELECTCHAN:
      if (StatementEnds(p)) return Fail("Missing parameters");
      return NeedRef(p, true, "Missing destination variable") && Text(p, false) && Trailing(p);
    case KW_CONCAT: case KW_FORMAT:
      if (!NeedRef(p, true)) return false;
      while (!StatementEnds(p)) {
        p = SkipBlanks(p);
        if (*p == '"' || *p == '{') {
          if (!String(p, "Format error")) return false;
        } else if (keyword == KW_FORMAT && isdigit((unsigned char)*p)) {
          Word(p);
        } else {
          return Fail("Format error");
        }
      }
      return true;
    case KW_PASTE:
      if (!NeedRef(p, true, "Missing destination variable")) return false;
      while (!StatementEnds(p)) {
        if (Is(p, '{')) {
          if (Ref(p, false) < 0) return false;
        } else if (WordIs(p, "SEP")) {
          Word(p);
          return String(p, "Format error") && Trailing(p);
        } else {
          return Fail("Format error");
        }
      }
      return true;
    case KW_SCAN: {
      if (!NeedRef(p, false)) return false;
      p = SkipBlanks(p);
      if (*p == '"') {
        if (!Quoted(p)) return false;
      } else if (*p == '{' || StatementEnds(p)) {
        return Fail("Missing substring");
      } else {
        while (*p && *p != '"' && *p != '{') ++p;
      }
      return NeedRef(p, true) && Trailing(p);
    }
    case KW_CUT:
      return Cut(p);
    case KW_SET:
      return ValueExpression(p, "+-*/&|");
    case KW_MERGE:
      return ValueExpression(p, "+-*/|");
    case KW_CALC:
      return Arithmetic(p);
    case KW_GETDATE: case KW_GETTIME:
      return NeedRef(p, true) && DateTimeFormat(p, keyword == KW_GETDATE) && Trailing(p);
    case KW_GETDAY: {
      if (!NeedRef(p, true)) return false;
      int names = 0;
      while (!StatementEnds(p)) {
        Word(p);
        ++names;
      }
      if (names && names < 7) return Fail("Too few days specified");
      if (names > 7) return Fail("Too many days specified");
      return true;
    }
    case KW_LOOP: {
      ++loopBalance;
      long n = 0;
      bool literal = false;
      if (!Number(p, true, false, &n, &literal)) return false;
      if (literal && n <= 0) Report(kCheckWarning, "Commands inside loop will not be sent");
      return Trailing(p);
    }
    case KW_WHILE: {
      if (!NeedRef(p, false)) return false;
      p = SkipBlanks(p);
      if (StatementEnds(p)) return Fail("Missing operator", false);
      int code;
      const char* rest = ReadComparison(p, &code);
      if (!rest) return Fail("Incorrect operator");
      p = rest;
      if (StatementEnds(p)) return Fail("Missing compare value", false);
      return Text(p, false);
    }
    case KW_IF:
      return If(p);
    case KW_IFERROR: {
      if (!WordIs(p, "THEN")) return Fail("'THEN' expected");
      Word(p);
      return AfterCommand(p, KW_IFERROR, "'THEN'");
    }
    case KW_IFDEF: case KW_IFNDEF:
      if (!NeedRef(p, false)) return false;
      if (!WordIs(p, "THEN")) return Fail("'THEN' expected");
      Word(p);
      return AfterCommand(p, keyword, "'THEN'");
    case KW_FOREACH:
      return NeedRef(p, false) && AfterCommand(p, KW_FOREACH, "'FOREACH'");
    case KW_ONERROR:
      if (StatementEnds(p)) return true;
      return AfterCommand(p, KW_ONERROR, "'ONERROR'");
    case KW_ONRECEIVE:
      if (StatementEnds(p)) return true;
      if (!Is(p, '"') && !Is(p, '{')) return Fail("Text must be variable or between quotes");
      if (!String(p, "Text must be variable or between quotes")) return false;
      if (StatementEnds(p)) return Fail("Missing script command after text");
      return AfterCommand(p, KW_ONRECEIVE, "text");
    case KW_GOTO: case KW_GOSUB:
      if (Is(p, '{')) return Ref(p, false) > 0 && Trailing(p);
      return Label(p, false, "Missing label") && Trailing(p);
    case KW_LABEL:
      return Label(p, true, "Missing label") && Trailing(p);
    case KW_LOG: case KW_SCRIPTLOG:
      if (WordIs(p, "OFF")) {
        Word(p);
        return Trailing(p);
      }
      if (!WordIs(p, "ON") && !WordIs(p, "APPEND")) return Fail("Missing ON or OFF");
      Word(p);
      return FileOrRef(p, "Missing file name", "Invalid file name") && Trailing(p);
    case KW_PRINTER:
      if (!WordIs(p, "ON") && !WordIs(p, "OFF")) return Fail("Missing ON or OFF");
      Word(p);
      return Trailing(p);
    case KW_WAITPROMPT: {
      if (StatementEnds(p)) return Fail("Missing ON or OFF");
      std::string word = UpperCase(Word(p));
      if (word.compare(0, 2, "ON") && word.compare(0, 3, "OFF")) return Fail("Invalid option");
      return true;
    }
    case KW_SETPROMPT:
      if (StatementEnds(p)) return Fail("Missing ON or OFF");
      return true;
    case KW_OPTION: {
      std::string word = UpperCase(Word(p));
      if (word != "+VAR" && word != "-VAR") return Fail("+VAR or -VAR expected");
      return Trailing(p);
    }
    case KW_WAITFOR: {
      p = SkipBlanks(p);
      if (*p != '/') return Fail("Missing slash (/)");
      const char* close = strchr(p + 1, '/');
      std::string text(p + 1, close ? close : p + strlen(p));
      size_t last = text.find_last_not_of(' ');
      if (last == std::string::npos || text[last] == ',') return Fail("Missing text to wait for");
      if (!close) return Fail("Missing slash (/)");
      p = close + 1;
      return Trailing(p);
    }
    case KW_SENDHEX:
      return SendHex(p);
    case KW_EXTRACT:
      if (!NeedRef(p, false, "Missing source variable") || !Text(p, false, nullptr, kCheckError, true) ||
          !NeedRef(p, true, "Missing variable name"))
        return false;
      if (!StatementEnds(p)) {
        std::string word = Word(p);
        if (word != "FILL" && word != "NOFILL") return Fail("Extra characters on line");
      }
      return Trailing(p);
    case KW_PARSE:
      return Text(p, true, "Missing filename", kCheckError, true) && NeedRef(p, false, "Missing source variable") &&
             NeedRef(p, true) && Trailing(p);
    case KW_FORM:
      return Form(p);
  }
  return true;
}

// The command after THEN, FOREACH, ONERROR or an ONRECEIVE text.
bool ScriptChecker::AfterCommand(const char*& p, int parent, const char* what) {
  p = SkipBlanks(p);
  if (StatementEnds(p)) return Fail(Format("Script command expected after %s", what));
  if (*p == '@') ++p;
  int glued = 0;
  int keyword = QvScriptKeywordLookup(p, &glued);
  if (!keyword) return Fail(Format("Incorrect script command after %s", what));
  if (glued) return Fail("Space expected after script command");
  bool refused = keyword == KW_IF ||
                 (parent != KW_IF && (keyword == KW_IFERROR || keyword == KW_ONERROR || keyword == KW_ONRECEIVE));
  if (refused) return Fail(Format("Script command not allowed after %s", what));
  return Command(keyword, p);
}

bool ScriptChecker::If(const char*& p) {
  if (!NeedRef(p, false)) return false;
  std::string upper = UpperCase(p);
  const char* u = SkipBlanks(upper.c_str());
  std::string before;
  bool matches = !strncmp(u, "MATCHES", 7) && (!u[7] || u[7] == ' ');
  bool in = !strncmp(u, "IN", 2) && (!u[2] || u[2] == ' ');
  if (!matches && !in) {
    if (StatementEnds(u)) return Fail("Missing operator");
    int code;
    if (!ReadComparison(u, &code)) return Fail("Incorrect operator");
  }
  // The condition in the line's own case, from after the form word.
  const char* condition = SkipBlanks(p);
  if (matches) condition += 7;
  else if (in) condition += 2;
  else condition = ReadComparison(condition, nullptr);
  condition = SkipBlanks(condition);
  const char* after = FindThen(condition, before);
  std::string value = after ? before : condition;
  const char* v = value.c_str();
  if (StatementEnds(v) || !_strnicmp(v, "THEN", 4))
    return Fail(in ? "Missing string list/variable" : matches ? "Missing regular expression" : "Missing compare value");
  if (!after) return Fail("'THEN' expected");
  if (in) {
    v = SkipBlanks(v);
    if (*v == '[') {
      size_t end = value.find_last_not_of(' ');
      if (value[end] != ']') return Fail("Invalid string list format");
    } else if (*v == '{') {
      const char* q = v;
      if (Ref(q, false) <= 0 || !StatementEnds(q)) return Fail("Invalid array format");
    } else {
      return Fail("Invalid condition format");
    }
  } else if (matches) {
    if (value.find('"') == std::string::npos || value.find('"') == value.rfind('"'))
      return Fail("Invalid regular expression");
  } else {
    const char* q = v;
    if (!ValueExpression(q, nullptr)) return false;
  }
  p = after;
  return AfterCommand(p, KW_IF, "'THEN'");
}

// operators null: the value after a comparison, with SET's operators.
bool ScriptChecker::ValueExpression(const char*& p, const char* operators) {
  if (operators) {
    if (!NeedRef(p, true)) return false;
    p = SkipBlanks(p);
    if (*p != '=') return Fail("Missing equal sign (=)");
    ++p;
    p = SkipBlanks(p);
    if (*p && strchr("=*/&|,;", *p)) return Fail("Incorrect character after equal sign");
    if (StatementEnds(p)) return Fail("Missing expression after =");
  } else {
    operators = "+-*/&|";
  }
  bool numeric = false, text = false, firstOperator = true;
  while (true) {
    p = SkipBlanks(p);
    if (StatementEnds(p)) break;
    // An operand.
    enum { Num, Ref_, Txt } kind;
    if (*p == '{') {
      if (Ref(p, false) < 0) return false;
      kind = Ref_;
    } else if (isdigit((unsigned char)*p) || (*p == '-' && isdigit((unsigned char)p[1]))) {
      const char* start = p;
      if (*p == '-') ++p;
      while (*p && *p != ' ' && !strchr(operators, *p) && *p != '!') ++p;
      std::string number(start, p);
      char* end;
      strtol(number.c_str(), &end, 10);
      if (*end) return Fail(Format("Incorrect number (%s)", number.c_str()));
      kind = Num;
    } else if (*p == '"') {
      if (!Quoted(p)) return false;
      kind = Txt, text = true;
    } else {
      while (*p && !strchr(operators, *p) && *p != '{' && *p != '!' && !(p[0] == '/' && p[1] == '*')) ++p;
      kind = Txt, text = true;
    }
    p = SkipBlanks(p);
    if (StatementEnds(p)) break;
    char c = *p;
    if (kind == Txt && c != '+') return Fail(Format("Incorrect operator '%c', '+' expected", c));
    if (kind != Txt && !strchr(operators, c)) return Fail(Format("Incorrect operator '%c'", c));
    if (c != '+' || !firstOperator) numeric = numeric || c != '+';
    firstOperator = false;
    ++p;
  }
  if (numeric && text) return Fail("Numeric value expected");
  return true;
}

bool ScriptChecker::Arithmetic(const char*& p) {
  if (!NeedRef(p, true)) return false;
  p = SkipBlanks(p);
  if (*p != '=') return Fail("Missing equal sign '='");
  p = SkipBlanks(p + 1);
  if (*p && strchr("=,.<>!?/\\[]:;%^&*", *p)) return Fail("Incorrect character after equal sign");
  std::vector<bool> functions;  // per open parenthesis: a function's
  bool operand = true;
  static const char* const kFunctions[] = {"POW", "DIV", "MOD", "EXP", "MIN", "MAX"};
  while (true) {
    p = SkipBlanks(p);
    if (!*p || *p == '!') break;
    char c = *p;
    if (operand) {
      if (c == '(') {
        functions.push_back(false);
        ++p;
      } else if (isdigit((unsigned char)c) || c == '.' || (c == '-' && (isdigit((unsigned char)p[1]) || p[1] == '.'))) {
        if (c == '-') ++p;
        while (isdigit((unsigned char)*p)) ++p;
        if (*p == '.') ++p;
        while (isdigit((unsigned char)*p)) ++p;
        operand = false;
      } else if (c == '{') {
        const char* q = p;
        CheckReport* kept = report;
        report = nullptr;
        int keptErrors = errors;
        int r = Ref(q, false);
        report = kept, errors = keptErrors;
        if (r <= 0) return Fail("Non-numeric variable");
        p = q;
        operand = false;
      } else if (isalpha((unsigned char)c)) {
        const char* start = p;
        while (isalpha((unsigned char)*p)) ++p;
        std::string name = UpperCase(std::string(start, p));
        bool known = false;
        for (const char* f : kFunctions) known = known || name == f;
        if (!known) return Fail("Unknown function");
        p = SkipBlanks(p);
        if (*p != '(') return Fail("Missing '('");
        functions.push_back(true);
        ++p;
      } else if (strchr("+-*/", c)) {
        return Fail("Missing or incorrect operator");
      } else if (c == ')') {
        return Fail("Invalid expression");
      } else {
        return Fail("Format error in line");
      }
    } else {
      if (c == ')') {
        if (functions.empty()) return Fail("Mismatching parentheses");
        functions.pop_back();
        ++p;
      } else if (strchr("+-*/", c)) {
        operand = true;
        ++p;
      } else if (c == ',' && !functions.empty() && functions.back()) {
        operand = true;
        ++p;
      } else if (c == '(') {
        return Fail("Function name expected");
      } else if (isalnum((unsigned char)c) || c == '{') {
        return Fail("Missing or incorrect operator");
      } else {
        return Fail("Format error in line");
      }
    }
  }
  if (operand) return Fail("Invalid expression");
  if (!functions.empty()) return Fail(functions.back() ? "Missing ')'" : "Mismatching parentheses");
  return true;
}

bool ScriptChecker::DateTimeFormat(const char*& p, bool date) {
  p = SkipBlanks(p);
  if (StatementEnds(p)) return true;
  const char* letters = date ? "DMY" : "HMS";
  int fields = 0;
  while (*p && *p != ' ' && *p != '!') {
    char c = (char)toupper((unsigned char)*p);
    if (strchr("-./:\\", c)) {
      ++p;
      continue;
    }
    if (!strchr(letters, c)) return Fail("Invalid format string");
    int n = 0;
    while (toupper((unsigned char)*p) == c) ++p, ++n;
    bool fits = n == 1 || n == 2 || (date && c == 'Y' && n == 4);
    if (!fits || ++fields > 3) return Fail("Invalid format string");
  }
  return true;
}

bool ScriptChecker::Time(const char*& p) {
  p = SkipBlanks(p);
  if (StatementEnds(p)) return Fail("Missing time");
  static const char* const kInvalid[] = {"Invalid hour", "Invalid minute",
                                         "Invalid second"};
  static const char* const kRange[] = {"Hours must be less than 23", "Minutes must be less than 59",
                                       "Seconds must be less than 59"};
  for (int part = 0; part < 3; ++part) {
    if (part && *p == ':') ++p;
    if (!isdigit((unsigned char)p[0]) || !isdigit((unsigned char)p[1])) return Fail(kInvalid[part]);
    int value = (p[0] - '0') * 10 + (p[1] - '0');
    if (value >= (part ? 60 : 24)) return Fail(kRange[part]);
    p += 2;
  }
  return Trailing(p);
}

bool ScriptChecker::Form(const char*& p) {
  static const char* const kSubs[] = {"CREATE", "RUN", "TEXT", "EDITTEXT", "EDITNUMBER", "GETCHANNEL"};
  p = SkipBlanks(p);
  int sub = -1;
  for (int k = 0; k < 6 && sub < 0; ++k) {
    size_t n = strlen(kSubs[k]);
    if (!_strnicmp(p, kSubs[k], n) && (!p[n] || p[n] == ' ')) sub = k, p += n;
  }
  switch (sub) {
    case 0: return Text(p, false) && Trailing(p);
    case 1: return Trailing(p);
    case 2:
      p = SkipBlanks(p);
      if (StatementEnds(p)) return Fail("Missing text");
      if (*p != '"' && *p != '{') return Fail("Incorrect text");
      return String(p, "Incorrect text") && Number(p, false) && Number(p, false) && Number(p, false) &&
             Number(p, false) && Trailing(p);
    case 3: case 5:
      return NeedRef(p, true) && Number(p, false) && Number(p, false) && Number(p, false) && Trailing(p);
    case 4:
      return NeedRef(p, true) && Number(p, false) && Number(p, false) && Number(p, false) &&
             Number(p, true, true) && Number(p, true, true) && Number(p, false, true) && Trailing(p);
  }
  return Fail("Incorrect @FORM sub command");
}

bool ScriptChecker::Cut(const char*& p) {
  if (!NeedRef(p, true, "Missing destination variable")) return false;
  p = SkipBlanks(p);
  if (*p != '"' && *p != '{') return Fail("Format error");
  if (!String(p, "Format error")) return false;
  bool columns = WordIs(p, "COL");
  if (!columns && !WordIs(p, "POS")) return Fail("Format error");
  Word(p);
  int ranges = 0;
  while (!StatementEnds(p)) {
    if (Is(p, '{')) {
      if (Ref(p, false) < 0) return false;
    } else if (columns && WordIs(p, "SEP")) {
      Word(p);
      return String(p, "Format error") && Trailing(p);
    } else {
      std::string word = Word(p);
      bool digit = false;
      for (size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        if (isdigit((unsigned char)c)) digit = true;
        else if ((c != '-' && c != ',') || !digit || i + 1 == word.size()) return Fail("Invalid format of column or position");
        else digit = false;
      }
    }
    ++ranges;
  }
  if (!ranges) return Fail("Invalid format of column or position");
  return true;
}

bool ScriptChecker::SendHex(const char*& p) {
  if (StatementEnds(p)) return Fail("Missing hex code");
  while (!StatementEnds(p)) {
    p = SkipBlanks(p);
    if (*p == '{') {
      if (Ref(p, false) < 0) return false;
    } else if (*p == '"') {
      if (!Quoted(p)) return false;
    } else {
      std::string word = Word(p);
      if ((word[0] == 'h' || word[0] == 'H') && word[1] != '\'') word = "0x" + word.substr(1);
      long code = -1;
      if (!ParseInteger(word.substr(0, 5).c_str(), &code) || code < 0 || code > 255)
        return Fail("Incorrect hex code");
    }
  }
  return true;
}

// The terminal's own commands: "@" and one letter.
bool ScriptChecker::SingleLetter(const char* line) {
  const char* p = line + 1;
  if (*p == '!' || *p == '/' || *p == '@') return true;
  char letter = (char)toupper((unsigned char)*p);
  if (!isalpha((unsigned char)letter) || isalpha((unsigned char)p[1]) || p[1] == '_' ||
      !strchr("ABCDEGIJKLMOPRSTWXZ", letter))
    return Fail("Unknown script command");
  ++p;
  if (letter == 'L' && *SkipBlanks(p) == '+') p = SkipBlanks(p);
  char sign = (*p == '+' || *p == '-') ? *p : 0;
  if (sign) {
    if (!strchr("ABCGLPRZ", letter)) return Fail("No sign allowed (+, -)");
    ++p;
    if (letter == 'C') {
      p = SkipBlanks(p);
      if (!isalpha((unsigned char)*p)) return Fail("Destination label expected");
      return Label(p, false, "Destination label expected") && Trailing(p);
    }
    if (letter == 'L' && sign == '+' && !StatementEnds(p))
      return FileOrRef(p, "Missing file name", "Invalid file name") && Trailing(p);
    return Trailing(p);
  }
  if (strchr("AGPRZ", letter)) return Fail("Sign expected (+, -)");
  if (strchr("CEOSX", letter)) return Trailing(p);
  p = SkipBlanks(p);
  if (StatementEnds(p)) {
    switch (letter) {
      case 'D': case 'J': return Fail("Missing label");
      case 'I': return Fail("Missing file name");
      case 'K': return Fail("Missing time (HH:MM:SS)");
      case 'L': return Fail("Missing sign or file name");
      case 'M': case 'T': return Fail("Missing delay");
    }
    return true;
  }
  if (!strchr("ILW", letter) && (strchr(kPunctuation, *p) || *p == '"')) return Fail("Invalid character");
  switch (letter) {
    case 'D': return Label(p, true, "Missing label") && Trailing(p);
    case 'J': return Label(p, false, "Missing label") && Trailing(p);
    case 'I': case 'L': return FileOrRef(p, "Missing file name", "Invalid file name") && Trailing(p);
    case 'K': return Time(p);
    case 'M': case 'T': return Number(p, false) && Trailing(p);
    case 'W':
      if (*p != '"') return Fail("Text must start with quote");
      return Quoted(p) && Trailing(p);
  }
  return Trailing(p);
}
