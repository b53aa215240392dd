/*
 * Keeps script variables and reads the words, numbers and quoted texts of commands. Each TVar
 * holds one scalar and a vector of elements whose element 0 repeats the scalar. A context links
 * its variables newest first, in front of the system variables it was given; FindVariable walks
 * that list and, on request, those of the parents, and SetVariable writes the match or adds a new
 * head. Text has to be stored before the numeric flag, because only the text and integer setters
 * grow the vector.
 */
#include "store.h"

#include <ctype.h>
#include <errno.h>
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// ------------------------------------------------------------ text helpers

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

const char* scripttext::SkipBlanks(const char* text) {
  while (IsBlank(*text)) ++text;
  return text;
}

int CountBlanks(const char* text) { return (int)(SkipBlanks(text) - text); }

std::string FirstWord(const char* text) {
  text = SkipBlanks(text);
  const char* end = text;
  while (*end && !IsBlank(*end)) ++end;
  return std::string(text, end);
}

long ReadUnsigned(const char* text, const char** end) {
  if (!isdigit((unsigned char)*text)) {
    if (end) *end = text;
    return -1;
  }
  long value = 0;
  while (isdigit((unsigned char)*text)) value = value * 10 + (*text++ - '0');
  if (end) *end = text;
  return value;
}

bool StartsWithKeyword(const char* text, const char* keyword) {
  size_t n = strlen(keyword);
  if (_strnicmp(text, keyword, n)) return false;
  // Without this test "SETX" would pass for the keyword "SET". The terminating zero also counts as
  // 32 or lower, so a keyword at the very end is accepted.
  return (unsigned char)text[n] <= 32;
}

bool IsDigitChar(char c, bool hex) { return hex ? isxdigit((unsigned char)c) != 0 : isdigit((unsigned char)c) != 0; }

bool IsAlnumChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool IsIntegerText(const char* text, bool loose) {
  const char* p = SkipBlanks(text);
  if (*p == '+' || *p == '-') ++p;
  bool hex = false;
  if ((*p == 'h' || *p == 'H') && p[1] == '\'') {
    hex = true;
    p += 2;
  }
  const char* digits = p;
  while (IsDigitChar(*p, hex)) ++p;
  // Reaching the end is enough here, so an empty text or a lone sign passes too; ParseInteger
  // refuses those later because sscanf finds no number in them.
  if (!*p) return true;
  return loose && p > digits && IsBlank(*p);
}

// Takes decimal, h' and 0x forms. The last is rewritten first so that one syntax check serves
// both: "0x1F" becomes "h'1F" and gives 31. On failure value keeps its content, and a null value
// makes this a mere test, as SetVariable uses it.
bool ParseInteger(const char* text, long* value) {
  if (!text || !*text) return false;
  std::string work = text;
  if (work[0] == '0' && (work[1] == 'x' || work[1] == 'X')) work = "h'" + work.substr(2);
  if (!IsIntegerText(work.c_str(), true)) return false;
  long v = 0;
  int read;
  if ((work[0] == 'h' || work[0] == 'H') && work[1] == '\'') {
    unsigned long u = 0;
    read = sscanf(work.c_str() + 2, "%lx", &u);
    v = (long)u;
  } else {
    read = sscanf(work.c_str(), "%ld", &v);
  }
  if (read != 1) return false;
  if (value) *value = v;
  return true;
}

// Unlike ParseInteger, this takes a sign before a hexadecimal number and ignores whatever follows
// the digits. "-h'10" becomes "-0x10", is read as 16 without its sign and is then negated to -16.
bool ParseSignedNumber(const char* text, long* value) {
  std::string work;
  const char* p = text;
  if (*p == '+' || *p == '-') work += *p++;
  if ((*p == 'h' || *p == 'H') && p[1] == '\'') {
    work += "0x";
    p += 2;
  }
  work += p;
  const char* digits = work.c_str() + ((work[0] == '+' || work[0] == '-') ? 1 : 0);
  long v = 0;
  int read;
  if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    unsigned long u = 0;
    read = sscanf(digits + 2, "%lx", &u);
    v = work[0] == '-' ? -(long)u : (long)u;
  } else {
    read = sscanf(work.c_str(), "%ld", &v);
  }
  if (read != 1) return false;
  if (value) *value = v;
  return true;
}

bool IsDigits(const char* text) {
  if (!*text) return false;
  for (; *text; ++text)
    if (!isdigit((unsigned char)*text)) return false;
  return true;
}

const char* ParseQuoted(const char* text, std::string& out, bool keepBackslashes) {
  out.clear();
  const char* p = SkipBlanks(text);
  if (*p != '"') return text;
  ++p;
  while (*p && *p != '"') {
    // The backslash and the character after it go in together, so an escaped quote does not end
    // the text; TextArg has Unescape resolve the pair afterwards.
    if (keepBackslashes && *p == '\\' && p[1]) out += *p++;
    out += *p++;
  }
  return *p ? p + 1 : p;
}

std::string Unescape(const char* text, bool requireQuote) {
  std::string out;
  const char* p = text;
  if (requireQuote) {
    if (*p != '"') return out;
    ++p;
  }
  // The two tables run in parallel: the place of a character in the first selects the code in the
  // second, so a new entry must go into both at the same place.
  static const char named[] = "\"\\abfnrtv{}";
  static const char codes[] = {34, 92, 7, 8, 12, 10, 13, 9, 11, 123, 125};
  while (*p && *p != '"') {
    if (*p != '\\') {
      out += *p++;
      continue;
    }
    // A single backslash at the end is kept as it is. The lookup below needs this check, since
    // strchr would report the terminating zero as a match.
    if (!p[1]) {
      out += *p++;
      break;
    }
    // Named escapes win over hexadecimal ones. The letters a, b and f are hexadecimal digits too,
    // so "\abc" is the named escape a followed by the plain text "bc".
    if (const char* n = strchr(named, p[1])) {
      out += codes[n - named];
      p += 2;
    } else if (isxdigit((unsigned char)p[1]) && isxdigit((unsigned char)p[2]) && isxdigit((unsigned char)p[3])) {
      char hex[4] = {p[1], p[2], p[3], 0};
      // Three digits can reach 4095, so the value is reduced to one byte: hexadecimal 141 is 321,
      // which leaves 65.
      out += (char)(strtol(hex, nullptr, 16) % 256);
      p += 4;
    } else {
      out += *p++;
      out += *p++;
    }
  }
  return out;
}

const char* SkipArgument(const char* text) {
  const char* p = SkipBlanks(text);
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') ++p;
    return *p ? p + 1 : p;
  }
  if (*p == '{') {
    // Braces are counted so that a nested reference stays whole: in "{A{B}}" the depth goes 1, 2,
    // 1, 0 and the scan stops after the last brace.
    int depth = 0;
    do {
      if (*p == '{') ++depth;
      if (*p == '}') --depth;
      ++p;
    } while (*p && depth > 0);
  }
  return p;
}

std::string UpperCase(std::string text) {
  for (char& c : text) c = (char)toupper((unsigned char)c);
  return text;
}

// -------------------------------------------------------------- variables

TVar::TVar(const char* name, TVar* next) : name(std::string(name).substr(0, kMaxText)), next(next) {}

TVar::~TVar() { Clear(); }

const char* TVar::GetText(int index) const {
  if (index < 1) return text.c_str();
  if (index > Count() - 1) return nullptr;
  return elements[index].text.c_str();
}

long TVar::GetInt(int index) const {
  if (index < 1) return value;
  return index > Count() - 1 ? 0 : elements[index].value;
}

int TVar::IsNumeric(int index) const {
  if (index < 1) return numeric;
  return index > Count() - 1 ? 0 : elements[index].numeric;
}

// The address lies in the variable or in its element vector, so an element's address holds only
// until the vector grows or is cleared.
long* TVar::IntAddress(int index) {
  if (index < 1) return &value;
  return index > Count() - 1 ? nullptr : &elements[index].value;
}

void TVar::SyncElementZero() {
  if (elements.empty()) return;
  elements[0].text = text;
  elements[0].value = value;
  elements[0].numeric = numeric;
}

// Makes the index valid and never shrinks the vector: index 3 gives four elements. A scalar index
// still creates element 0, so storing a text in a new variable brings its count to 1.
void TVar::Resize(int index) {
  if (index < 0) index = 0;
  if ((int)elements.size() >= index + 1) return;
  bool first = elements.empty();
  elements.resize(index + 1);
  if (first) elements[0].text = text;
}

void TVar::SetText(const char* t, int index) {
  if (readOnly) return;
  Resize(index);
  if (index >= 1) {
    elements[index].text = t ? t : "";
    return;
  }
  text = t ? t : "";
  SyncElementZero();
}

void TVar::SetInt(long v, int index) {
  if (readOnly) return;
  Resize(index);
  if (index >= 1) {
    elements[index].value = v;
    return;
  }
  value = v;
  SyncElementZero();
}

void TVar::SetNumeric(int flag, int index) {
  if (readOnly) return;
  if (index >= 1) {
    // This setter does not grow the vector as the text and integer setters do. A flag for an
    // element that does not exist yet is dropped, so callers store the text first.
    if (index < Count()) elements[index].numeric = flag;
    return;
  }
  numeric = flag;
  SyncElementZero();
}

void TVar::SetFromText(const char* t, int index) {
  SetText(t, index);
  long v;
  if (ParseInteger(t, &v)) {
    SetInt(v, index);
    SetNumeric(1, index);
  }
}

void TVar::SetCount(long v, int index) {
  char buffer[16];
  snprintf(buffer, sizeof buffer, "%ld", v);
  SetText(buffer, index);
  SetInt(v, index);
  SetNumeric(v > 0 ? 1 : 0, index);
}

// Whole numbers from 0 up lose their decimals and are flagged numeric: 3 is printed as "3.00" and
// cut to "3". Others keep two decimals and a truncated integer: 2.5 gives "2.50", value 2 and flag
// 0.
void TVar::SetNumber(double x, int index) {
  char buffer[64];
  snprintf(buffer, sizeof buffer, "%.2f", x);
  int flag = 0;
  if (x >= 0 && x == floor(x)) {
    if (char* dot = strchr(buffer, '.')) *dot = 0;
    flag = 1;
  }
  SetText(buffer, index);
  SetInt((long)x, index);
  SetNumeric(flag, index);
}

void TVar::AppendLine(const char* t) {
  bool was = readOnly;
  readOnly = false;
  // Count() is the index just past the last element. For a variable without elements it is 0,
  // which writes the scalar and creates element 0, so the first line lands there.
  SetText(t, Count());
  readOnly = was;
}

void TVar::ForceText(const char* t) {
  bool was = readOnly;
  readOnly = false;
  SetText(t, -1);
  readOnly = was;
}

void TVar::ForceInt(long v) {
  char buffer[16];
  snprintf(buffer, sizeof buffer, "%ld", v);
  bool was = readOnly;
  readOnly = false;
  SetText(buffer, -1);
  SetInt(v, -1);
  readOnly = was;
}

void TVar::Clear() {
  elements.clear();
  text.clear();
}

void TVar::EraseMatching(const char* t) {
  if (elements.empty()) {
    if (text == t) {
      text.clear();
      value = 0;
      numeric = 0;
    }
    return;
  }
  std::vector<TArrayEntry> kept;
  for (TArrayEntry& e : elements)
    if (e.text != t) kept.push_back(e);
  elements.swap(kept);
  if (elements.empty()) {
    text.clear();
    return;
  }
  // The first survivor is now element 0, so the scalar takes over its content to keep the two
  // equal.
  text = elements[0].text;
  value = elements[0].value;
  numeric = elements[0].numeric;
}

std::string TVar::NameWithIndex(int index) const {
  if (index < 0) return name;
  char buffer[16];
  snprintf(buffer, sizeof buffer, "[%d]", index);
  return name + buffer;
}

long TVar::GetIntLoose(int index) {
  if (!numeric && IsDigits(text.c_str())) {
    value = strtol(text.c_str(), nullptr, 10);
    SyncElementZero();
  }
  return GetInt(index);
}

bool TVar::IsNumberLike(int index, bool allowFloat) const {
  if (numeric) return true;
  const char* t = GetText(index);
  if (!t) return false;
  if (allowFloat) {
    errno = 0;
    double x = strtod(t, nullptr);
    return !(errno == ERANGE && (x == HUGE_VAL || x == -HUGE_VAL));
  }
  return IsIntegerText(t, false);
}

double TVar::ToFloat() {
  double x = strtod(text.c_str(), nullptr);
  value = (long)x;
  SyncElementZero();
  return x;
}

// --------------------------------------------------------------- contexts

TScriptContext::TScriptContext(TScriptContext* parent, TChannel* owner, TVar* systemVars)
    : parent(parent), owner(owner), level(parent ? parent->level + 1 : 0), vars(systemVars) {
  whiles.clear();
}

TScriptContext::~TScriptContext() { ClearContext(true, true, true, true); }

static std::string BaseName(const char* name) {
  const char* bracket = strchr(name, '[');
  // A bracket at the very start is not an index, since no name would be left: "A[3]" gives "A",
  // while "[3]" stays whole.
  if (bracket && bracket > name) return std::string(name, bracket);
  return name;
}

TVar* TScriptContext::FindVariable(const char* name, bool searchParents) const {
  std::string base = BaseName(name);
  for (const TScriptContext* c = this; c; c = searchParents ? c->parent : nullptr)
    for (TVar* v = c->vars; v; v = v->next)
      if (v->name == base) return v;
  return nullptr;
}

TVar* TScriptContext::SetVariable(bool searchParents, const char* name, const char* text, long value, bool hasIndex,
                                  int index) {
  TVar* v = FindVariable(name, searchParents);
  if (!v) {
    v = new TVar(name, vars);
    // New variables go in front of the list. ClearContext depends on this order, as it deletes
    // from the head and stops at the first predefined variable.
    vars = v;
  }
  int idx = hasIndex ? index : -1;
  v->SetText(text, idx);
  v->SetInt(value, idx);
  v->SetNumeric(ParseInteger(text, nullptr) ? 1 : 0, idx);
  return v;
}

TVar* TScriptContext::SetVariableFromText(bool searchParents, const char* name, const char* text, bool hasIndex,
                                          int index) {
  TVar* v = SetVariable(searchParents, name, text, 0, hasIndex, index);
  long parsed = 0;
  bool ok = ParseInteger(text, &parsed);
  int idx = hasIndex ? index : -1;
  v->SetInt(ok ? parsed : 0, idx);
  v->SetNumeric(ok ? 1 : 0, idx);
  return v;
}

TVar* TScriptContext::AddFormItem(const char* name, const TVar* source, int numeric, const char* text, long value) {
  TVar* v = new TVar(name, formItems);
  formItems = v;
  v->SetText(source ? source->text.c_str() : text, -1);
  v->SetInt(source ? source->value : value, -1);
  v->SetNumeric(numeric, -1);
  return v;
}

void TScriptContext::RemoveVariable(const char* name) {
  for (TVar** link = &vars; *link; link = &(*link)->next)
    if ((*link)->name == name) {
      TVar* v = *link;
      if (v->predefined) return;
      *link = v->next;
      delete v;
      return;
    }
}

bool TScriptContext::ReplaceVariable(const char* name, TVar* variable) {
  for (TVar** link = &vars; *link; link = &(*link)->next)
    if ((*link)->name == name) {
      *link = variable;
      return true;
    }
  return false;
}

void TScriptContext::SetOwner(TChannel* channel) {
  for (TScriptContext* c = this; c; c = c->parent) c->owner = channel;
}

int TScriptContext::PushLoopCounter(long n) {
  if (loopDepth >= kMaxLoops) return 0;
  loops[loopDepth++] = n;
  return loopDepth;
}

// A counter of 3 returns the depth twice, while it drops to 2 and then 1; the third call pops it
// and returns 0. A body that runs before each call therefore runs three times.
int TScriptContext::NextLoopIteration() {
  if (loopDepth == 0 || loops[loopDepth - 1] <= 0) return 0;
  long before = loops[loopDepth - 1]--;
  if (before > 1) return loopDepth;
  --loopDepth;
  return 0;
}

int TScriptContext::PushWhile(const char* text) {
  if ((int)whiles.size() >= kMaxWhiles) return 0;
  whiles.push_back(std::string(text).substr(0, kMaxText));
  return (int)whiles.size();
}

int TScriptContext::PopWhile() {
  if (whiles.empty()) return 0;
  whiles.pop_back();
  return (int)whiles.size();
}

const char* TScriptContext::TopWhile(int* depth) const {
  if (whiles.empty()) return nullptr;
  if (depth) *depth = (int)whiles.size();
  return whiles.back().c_str();
}

// The entry lies in a vector, so the pointer holds only until the next push or pop. A position is
// saved only when both variables are found, and the entry's flag records whether that happened.
TReturnEntry* TScriptContext::PushReturn() {
  returns.push_back(TReturnEntry());
  TVar* line = FindVariable("_CURRLINE", true);
  TVar* index = FindVariable("_CURRIDX", true);
  if (line && index) {
    savedPositions.push_back(std::make_pair(line->text, index->text));
    returns.back().savedPosition = true;
  }
  return &returns.back();
}

void TScriptContext::PopReturn() {
  bool saved = true;
  if (!returns.empty()) {
    saved = returns.back().savedPosition;
    returns.pop_back();
  }
  if (saved && !savedPositions.empty()) savedPositions.pop_front();
}

void TScriptContext::ClearContext(bool clearReturns, bool userVariables, bool clearBreakPoints, bool clearFormItems) {
  if (clearReturns) {
    returns.clear();
    savedPositions.clear();
  }
  if (userVariables) {
    // The predefined variables were handed to the constructor and stand behind the user's own, so
    // the loop ends at the first of them without deleting it.
    while (vars && !vars->predefined) {
      TVar* v = vars;
      vars = v->next;
      delete v;
    }
    loopDepth = 0;
    whiles.clear();
  }
  if (clearBreakPoints) breakPoints.clear();
  if (clearFormItems)
    while (formItems) {
      TVar* v = formItems;
      formItems = v->next;
      delete v;
    }
}

const char* ReadComparison(const char* text, int* code) {
  const char* p = text;
  int c;
  if (p[0] == '<' && p[1] == '=') c = 3, p += 2;
  else if (p[0] == '<' && p[1] == '>') c = 6, p += 2;
  else if (p[0] == '=' && p[1] == '>') c = 4, p += 2;
  else if (p[0] == '=') c = 1, p += 1;
  else if (p[0] == '<') c = 2, p += 1;
  else if (p[0] == '>') c = 5, p += 1;
  else return nullptr;
  // A further operator character makes the whole operator invalid. The form "=>" is accepted, but
  // ">=" is read as ">" with a "=" left over and is refused here.
  if (*p == '<' || *p == '=' || *p == '>') return nullptr;
  if (code) *code = c;
  return SkipBlanks(p);
}

std::string Format(const char* format, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}
