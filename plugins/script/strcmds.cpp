// String and pattern commands: cutting, searching, rebuilding and testing
// the texts of variables, and the argument readers they share with the
// list and parse commands.
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "channel.h"
#include "cmdtext.h"
#include "keywords.h"
#include "patterns.h"
#include "utiltext.h"

// ------------------------------------------------------------ shared pieces

bool LineEnds(const char* text) {
  const char* p = SkipBlanks(text);
  return !*p || *p == '!';
}

std::string WordAt(const char* text, const char** end) {
  // The word ends before a blank or an exclamation mark, and end points at that character, not
  // past it. Where no word follows, the result is empty, which NumberArg and FileArg test for.
  const char* p = SkipBlanks(text);
  const char* q = p;
  while (*q && !IsBlank(*q) && *q != '!') ++q;
  if (end) *end = q;
  return std::string(p, q);
}

std::string Shown(const std::string& name, int index) {
  return index >= 0 ? Format("%s[%d]", name.c_str(), index) : name;
}

std::vector<std::string> ListItems(const TVar* list) {
  std::vector<std::string> out;
  // GetText(0) returns the scalar, which element 0 mirrors, so the list comes out complete. Within
  // this range the pointer is never null.
  for (int i = 0; i < list->Count(); ++i) out.push_back(list->GetText(i));
  return out;
}

void SetList(TVar* list, const std::vector<std::string>& texts) {
  // Clear drops the elements and the text but not the integer and the flag, so those are reset
  // separately. Without any texts the variable is left with a count of 0.
  list->Clear();
  list->value = 0;
  list->numeric = 0;
  for (size_t i = 0; i < texts.size(); ++i) {
    long value = 0;
    bool integer = ParseInteger(texts[i].c_str(), &value);
    // The text comes first because it creates the element; SetNumeric would drop the flag of a
    // missing one. Index 0 writes the scalar together with element 0.
    list->SetText(texts[i].c_str(), (int)i);
    list->SetInt(integer ? value : 0, (int)i);
    list->SetNumeric(integer ? 1 : 0, (int)i);
  }
}

void SetNumberAt(TVar* list, int index, long value) {
  list->SetText(Format("%ld", value).c_str(), index);
  list->SetInt(value, index);
  list->SetNumeric(1, index);
}

// Returns the place of the space before the last occurrence, or npos. The word must be given in
// upper case, since only the text is converted, and must have a space on both sides: in "{A} sep
// {B}" the word SEP is found at 3.
size_t FindLastWord(const std::string& text, const char* word) {
  std::string upper = UpperCase(text);
  std::string sought = std::string(" ") + word + " ";
  return upper.rfind(sought);
}

// ---------------------------------------------------------------- arguments

const char* TChannel::RefText(const char* text, std::string& out) {
  const char* after = ParseRef(text);
  if (!after) return msgBuf = "Invalid variable", nullptr;
  std::string name = refName;
  int index = refIndex;
  // LineVariable gets the first chance to supply the text; the name is looked up as a stored
  // variable only when it declines.
  if (LineVariable(name, out)) return after;
  TVar* v = FindPool(name.c_str());
  if (!v) return msgBuf = Format("Cannot find variable %s", name.c_str()), nullptr;
  // A missing element reads as an empty text and is no error, whereas a missing variable is.
  const char* t = v->GetText(index);
  out = t ? t : "";
  return after;
}

const char* TChannel::TextArg(const char* text, std::string& out, bool escapes, const char* invalid) {
  const char* p = SkipBlanks(text);
  if (*p == '{') return RefText(p, out);
  if (*p == '"') {
    std::string raw;
    // With escapes on, the backslashes are kept at first so that an escaped quote stays inside the
    // text, and Unescape resolves them afterwards. Unescaping first would turn that inner quote
    // into the end of the text.
    const char* after = ParseQuoted(p, raw, escapes);
    out = escapes ? Unescape(raw.c_str(), false) : raw;
    // An empty literal falls through to the invalid message, so "" is refused; a variable holding
    // an empty text is accepted.
    if (!out.empty()) return after;
  }
  msgBuf = invalid;
  return nullptr;
}

const char* TChannel::NumberArg(const char* text, long* value, const char* invalid) {
  const char* p = SkipBlanks(text);
  if (*p == '{') return ReadNumericRef(p, value, nullptr);
  const char* end;
  // The word goes through ParseInteger, so a hexadecimal literal works wherever a number is
  // expected: h'1F is read as 31.
  std::string word = WordAt(p, &end);
  if (word.empty()) return msgBuf = invalid ? invalid : "Missing number", nullptr;
  if (!ParseInteger(word.c_str(), value))
    return msgBuf = invalid ? std::string(invalid) : Format("Incorrect number '%s'", word.c_str()), nullptr;
  return SkipBlanks(end);
}

const char* TChannel::FileArg(const char* text, std::string& out) {
  const char* p = SkipBlanks(text);
  const char* after;
  if (*p == '"') {
    after = ParseQuoted(p, out, false);
  } else if (*p == '{') {
    after = RefText(p, out);
    if (!after) return nullptr;
  } else {
    out = WordAt(p, &after);
  }
  if (out.empty()) return msgBuf = "Filename expected", nullptr;
  out = UtilExpandEnv(out);
  return SkipBlanks(after);
}

void TChannel::StoreText(const std::string& name, int index, const std::string& text) {
  long value = 0;
  // A text that is not an integer is stored with the value 0, and SetVariable derives the numeric
  // flag from the text itself. A negative index writes the scalar.
  if (!ParseInteger(text.c_str(), &value)) value = 0;
  context->SetVariable(searchParents != 0, name.c_str(), text.c_str(), value, index >= 0, index);
}

// ------------------------------------------------------------------ commands

int TChannel::Item(const char* args, bool fromEnd) {
  const char* p = ParseRef(args);
  if (!p) return Error("Format error"), 0;
  // The target is copied at once, because reading the next arguments may call ParseRef again,
  // which overwrites refName and refIndex.
  std::string name = refName;
  int index = refIndex;
  std::string source, delimiters;
  long n = 0;
  // Each reader starts where the one before it stopped, and the first failure ends the chain with
  // its message still in msgBuf.
  if (!(p = TextArg(p, source, false, "Invalid source string")) ||
      !(p = TextArg(p, delimiters, true, "Invalid delimiters string")) ||
      !(p = NumberArg(p, &n, "Index count expected")))
    return Error(msgBuf), 0;
  std::string result = n < 0 ? "" : UtilToken(source, delimiters, (int)n, fromEnd);
  StoreText(name, index, result);
  Info(Format("Variable %s set to '%s'", Shown(name, index).c_str(), result.c_str()));
  return 1;
}

int TChannel::AfterBefore(const char* args, bool after) {
  const char* p = ParseRef(args);
  if (!p) return Error("Format error"), 0;
  std::string name = refName;
  int index = refIndex;
  std::string source, sought;
  if (!(p = TextArg(p, source, !after, "Invalid source string")) ||
      !(p = TextArg(p, sought, true, "Invalid delimiters string")))
    return Error(msgBuf), 0;
  // The sought text is matched as a whole, not as a set of characters, and the first match counts.
  // For "a=b=c" and "=" the part after is "b=c" and the part before is "a". Without a match the
  // first is empty and the second is the whole source.
  size_t at = sought.empty() ? std::string::npos : source.find(sought);
  std::string result;
  if (after)
    result = at == std::string::npos ? "" : source.substr(at + sought.size());
  else
    result = at == std::string::npos ? source : source.substr(0, at);
  StoreText(name, index, result);
  Info(Format("Variable %s set to '%s'", Shown(name, index).c_str(), result.c_str()));
  return 1;
}

int TChannel::Scan(const char* args) {
  std::string source, sought;
  const char* p = RefText(args, source);
  if (!p) return Error(msgBuf), 0;
  p = SkipBlanks(p);
  if (*p == '{') {
    if (!(p = RefText(p, sought))) return Error(msgBuf), 0;
  } else {
    // A literal runs up to the brace of the target variable, so it may hold blanks even without
    // quotes, but it cannot hold an opening brace.
    const char* brace = strchr(p, '{');
    const char* end = brace ? brace : p + strlen(p);
    // One quote is taken off each end if present. Trailing blanks go before the closing quote is
    // tested, or it would not be the last character.
    if (*p == '"') ++p;
    while (end > p && IsBlank(end[-1])) --end;
    if (end > p && end[-1] == '"') --end;
    sought.assign(p, end > p ? end : p);
    p = brace ? brace : p + strlen(p);
  }
  p = SkipBlanks(p);
  if (*p != '{') return Error("Variable expected"), 0;
  if (!ParseRef(p)) return Error("Invalid variable"), 0;
  std::string name = refName;
  int index = refIndex;
  size_t at = source.find(sought);
  // Positions count from 1 so that 0 can mean not found: "c" in "abc" is at offset 2 and is stored
  // as 3.
  long position = at == std::string::npos ? 0 : (long)at + 1;
  context->SetVariable(searchParents != 0, name.c_str(), Format("%ld", position).c_str(), position, index >= 0, index);
  Info(Format("Variable %s set to %ld", Shown(name, index).c_str(), position));
  return 1;
}

int TChannel::Copy(const char* args) {
  const char* p = SkipBlanks(args);
  std::string source;
  if (*p != '{') return Error("Variable expected"), 0;
  if (!(p = RefText(p, source))) return Error(msgBuf), 0;
  p = SkipBlanks(p);
  if (*p != '{') return Error("Variable expected"), 0;
  if (!(p = ParseRef(p))) return Error("Invalid variable"), 0;
  std::string name = refName;
  int index = refIndex;
  long begin = 0, length = 0;
  if (!(p = NumberArg(p, &begin, "Begin position expected")) ||
      !(p = NumberArg(p, &length, "Begin position expected")))
    return Error(msgBuf), 0;
  if (begin < 1 || begin > 2000) return Error(Format("Begin position not between 1 and %d", 2000)), 0;
  if (length < 1 || length > 2000) return Error(Format("Length not between 1 and %d", 2000)), 0;
  if (!LineEnds(p)) return Error("Extra characters on line"), 0;
  // substr throws when its start lies beyond the end, so a begin past the last character gives an
  // empty text instead. An overlong length is clipped: "abcdef" with 3 and 10 gives "cdef", with 3
  // and 2 it gives "cd".
  std::string result = (size_t)begin > source.size() ? "" : source.substr(begin - 1, length);
  StoreText(name, index, result);
  Info(Format("Variable %s set to %s", Shown(name, index).c_str(), result.c_str()));
  return 1;
}

int TChannel::Length(const char* args) {
  const char* p = SkipBlanks(args);
  std::string source;
  if (*p == '{') {
    if (!(p = RefText(p, source))) return Error(msgBuf), 0;
  } else if (*p == '"') {
    // No escapes are read here: the next quote closes the text. If there is none, p moves to the
    // end of the line and the missing target is reported below.
    const char* close = strchr(p + 1, '"');
    source.assign(p + 1, close ? close : p + strlen(p));
    p = close ? close + 1 : p + strlen(p);
  } else {
    const char* brace = strchr(p, '{');
    const char* end = brace ? brace : p + strlen(p);
    source.assign(p, end);
    // Blanks between a bare text and the target do not count: "ab c  {N}" stores 4.
    source.erase(source.find_last_not_of(" \t") == std::string::npos ? 0 : source.find_last_not_of(" \t") + 1);
    p = end;
  }
  p = SkipBlanks(p);
  if (*p != '{') return Error("Variable expected"), 0;
  if (!ParseRef(p)) return Error("Invalid variable"), 0;
  std::string name = refName;
  int index = refIndex;
  long length = (long)source.size();
  context->SetVariable(searchParents != 0, name.c_str(), Format("%ld", length).c_str(), length, index >= 0, index);
  Info(Format("Variable %s set to %ld", Shown(name, index).c_str(), length));
  return 1;
}

namespace {

// The element a command changes in place: name, index and text. Null,
// reported, when it cannot be read.
const char* ElementToChange(TChannel* channel, const char* args, const char* badReference, const char* missing,
                            std::string& name, int& index, std::string& text) {
  const char* p = channel->ParseRef(args);
  if (!p) return channel->Error(badReference), nullptr;
  name = channel->refName;
  index = channel->refIndex;
  TVar* v = channel->Lookup(name.c_str(), channel->searchParents != 0);
  if (!v) return channel->Error(Format(missing, name.c_str())), nullptr;
  // An element past the end reads as empty, so the command can go on and StoreText can create it.
  const char* t = v->GetText(index);
  text = t ? t : "";
  return p;
}

}  // namespace

// TRIM, TRIMCHAR, UPCASE and LOWCASE change the element in place.
int TChannel::ChangeText(const char* args, int keyword) {
  std::string name, text;
  int index;
  const char* p = ElementToChange(this, args, "Invalid variable", "Cannot find variable %s", name, index, text);
  if (!p) return 0;
  if (keyword == KW_TRIM) {
    text = UtilTrimBoth(text);
  } else if (keyword == KW_UPCASE) {
    text = UtilUpper(text);
  } else if (keyword == KW_LOWCASE) {
    text = UtilLower(text);
  } else {
    // This branch serves TRIMCHAR. Its argument is a set of characters, and each of them is
    // removed wherever it stands, not just at the ends: "-a-b-" without "-" is "ab".
    std::string set;
    if (!TextArg(p, set, true, "Invalid character string")) return Error(msgBuf), 0;
    text.erase(std::remove_if(text.begin(), text.end(), [&](char c) { return set.find(c) != std::string::npos; }),
               text.end());
  }
  StoreText(name, index, text);
  Info(Format("Variable %s set to '%s'", Shown(name, index).c_str(), text.c_str()));
  return 1;
}

namespace {

// The from and to arguments of REPLACE: their own messages.
const char* FromTo(TChannel* channel, const char* text, std::string& out, const char* what) {
  const char* p = SkipBlanks(text);
  if (*p == '{') {
    const char* after = channel->ParseRef(p);
    if (!after) return channel->msgBuf = Format("Invalid '%s' variable", what), nullptr;
    std::string name = channel->refName;
    int index = channel->refIndex;
    TVar* v = channel->FindPool(name.c_str());
    if (!v) return channel->msgBuf = Format("Cannot find '%s' variable %s", what, name.c_str()), nullptr;
    const char* t = v->GetText(index);
    out = t ? t : "";
    return after;
  }
  const char* after = channel->TextArg(p, out, true, "");
  // The message is replaced so that it names the argument at fault. A quoted "" is refused here,
  // so deleting text takes a "to" variable that holds an empty text.
  if (!after) channel->msgBuf = Format("Invalid '%s' string", what);
  return after;
}

}  // namespace

int TChannel::Replace(const char* args) {
  std::string name, text;
  int index;
  const char* p = ElementToChange(this, args, "Format error", "Cannot find 'source' variable %s", name, index, text);
  if (!p) return 0;
  std::string from, to;
  if (!(p = FromTo(this, p, from, "from")) || !(p = FromTo(this, p, to, "to"))) return Error(msgBuf), 0;
  // A variable may supply an empty "from", which would match at every position and keep the loop
  // below from ending.
  if (from.empty()) return Error("Invalid 'from' string"), 0;
  // The search goes on after each inserted text, so a "to" holding "from"
  // cannot loop.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  StoreText(name, index, text);
  Info(Format("Variable set to '%s'", text.c_str()));
  return 1;
}

int TChannel::Insert(const char* args) {
  std::string name, text;
  int index;
  const char* p = ElementToChange(this, args, "Format error", "Cannot find 'source' variable %s", name, index, text);
  if (!p) return 0;
  p = SkipBlanks(p);
  long position = 0;
  if (*p == '{') {
    std::string word;
    const char* after = ParseRef(p);
    if (!after) return Error("Invalid 'from' variable"), 0;
    TVar* w = FindPool(refName.c_str());
    if (!w) return Error(Format("Cannot find variable %s", refName.c_str())), 0;
    const char* wt = w->GetText(refIndex);
    if (!wt || !ParseInteger(wt, &position)) return Error("Invalid position value"), 0;
    p = after;
  } else {
    const char* end;
    std::string word = WordAt(p, &end);
    if (*p == '"' || !ParseInteger(word.c_str(), &position)) return Error("Invalid position value"), 0;
    p = end;
  }
  if (position < 1) return Error("Invalid position value"), 0;
  std::string inserted;
  if (!TextArg(p, inserted, true, "Invalid string")) return Error(msgBuf), 0;
  // Positions count from 1, and one beyond the end appends: "X" put into "abc" at 2 gives "aXbc",
  // at 10 it gives "abcX".
  text.insert((size_t)position - 1 >= text.size() ? text.size() : (size_t)position - 1, inserted);
  StoreText(name, index, text);
  Info(Format("Variable set to '%s'", text.c_str()));
  return 1;
}

namespace {

// One conversion of FORMAT: flags, width and precision as the script wrote
// them, checked and bounded before the C formatter sees them.
bool ConversionSpec(const std::string& written, char conversion, std::string& spec) {
  // The written part is what stood between the percent sign and the conversion letter: "-08.3"
  // splits into the flags "-0", width 8 and precision 3.
  size_t i = 0;
  std::string flags;
  while (i < written.size() && (written[i] == '-' || written[i] == '0')) flags += written[i++];
  // The value -1 marks a part that was not written and is left out of the result. A dot without
  // digits sets the precision to 0.
  long width = -1, precision = -1;
  if (i < written.size() && isdigit((unsigned char)written[i])) {
    width = 0;
    while (i < written.size() && isdigit((unsigned char)written[i])) width = std::min(width * 10 + (written[i++] - '0'), 100000L);
  }
  if (i < written.size() && written[i] == '.') {
    ++i;
    precision = 0;
    while (i < written.size() && isdigit((unsigned char)written[i]))
      precision = std::min(precision * 10 + (written[i++] - '0'), 100000L);
  }
  if (i != written.size()) return false;
  // A piece holds at most 2047 characters.
  width = std::min(width, 2047L);
  precision = std::min(precision, 2047L);
  spec = "%" + flags;
  if (width >= 0) spec += Format("%ld", width);
  if (precision >= 0) spec += Format(".%ld", precision);
  // FormatText passes its numbers as long, so the integer conversions need the l: "-08.3" with the
  // letter d becomes "%-08.3ld".
  spec += conversion == 's' ? "s" : conversion == 'd' ? "ld" : conversion == 'x' ? "lx" : "lX";
  return true;
}

}  // namespace

int TChannel::FormatText(const char* args) {
  const char* p = ParseRef(args);
  if (!p) return Error("Format error"), 0;
  std::string name = refName;
  int index = refIndex;
  std::string format;
  p = SkipBlanks(p);
  if (*p != '{' && *p != '"') return Error("Invalid format string"), 0;
  if (!(p = TextArg(p, format, true, "Invalid format string"))) return Error(msgBuf), 0;
  std::string result;
  // While i walks the format, p walks the values behind it. Each conversion takes one value, and
  // "%%" takes none.
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      result += format[i];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      result += '%';
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < format.size() && (isdigit((unsigned char)format[j]) || format[j] == '-' || format[j] == '.')) ++j;
    std::string spec;
    // Just these four letters pass, and the specification is rebuilt from checked parts, because
    // snprintf relies on the format matching the single argument it gets.
    if (j >= format.size() || !strchr("sdxX", format[j]) ||
        !ConversionSpec(format.substr(i + 1, j - i - 1), format[j], spec))
      return Error("Invalid format string"), 0;
    char conversion = format[j];
    // i moves to the conversion letter, and the loop's own step then goes past it.
    i = j;
    p = SkipBlanks(p);
    if (LineEnds(p)) return Error("Value or variable expected"), 0;
    char piece[2048];
    if (conversion == 's') {
      std::string text;
      if (*p == '{') {
        if (!(p = RefText(p, text))) return Error(msgBuf), 0;
      } else if (*p == '"') {
        p = ParseQuoted(p, text, false);
      } else {
        return Error("Invalid variable"), 0;
      }
      snprintf(piece, sizeof piece, spec.c_str(), text.c_str());
    } else {
      long number = 0;
      if (*p == '{') {
        if (!(p = ReadNumericRef(p, &number, nullptr))) return Error(msgBuf), 0;
      } else if (isdigit((unsigned char)*p)) {
        const char* end;
        std::string word = WordAt(p, &end);
        // A literal value must be plain decimal digits: "12a" and "0x1F" are refused here, and a
        // leading minus sign does not reach this branch.
        if (!IsDigits(word.c_str())) return Error("Numeric value expected"), 0;
        number = strtol(word.c_str(), nullptr, 10);
        p = end;
      } else {
        return Error("Numeric value expected"), 0;
      }
      snprintf(piece, sizeof piece, spec.c_str(), number);
    }
    result += piece;
  }
  StoreText(name, index, result);
  Info(Format("Variable %s set to '%s'", Shown(name, index).c_str(), result.c_str()));
  return 1;
}

int TChannel::Paste(const char* args) {
  const char* after = ParseRef(args);
  if (!after) return Error("Format error"), 0;
  std::string name = refName;
  // The command rebuilds the whole list, so a single element cannot be its target.
  if (refIndex >= 0) return Error("Index not allowed for destination variable"), 0;
  std::string rest = after;
  std::string separator = " ";
  // The last SEP counts. The clause is cut off the copy once it has been read, so the loop over
  // the sources does not meet it.
  size_t sep = FindLastWord(rest, "SEP");
  if (sep != std::string::npos) {
    const char* q = SkipBlanks(rest.c_str() + sep + 5);
    if (*q == '{' && !ParseRef(q)) return Error("Invalid separator variable"), 0;
    if (!TextArg(q, separator, true, "Invalid separator string")) return Error(msgBuf), 0;
    rest.erase(sep);
  }
  TVar* dest = Lookup(name.c_str(), searchParents != 0);
  // The target may be one of its own sources. Its lines are copied from the variable that will be
  // written, while the other sources are found through FindPool.
  std::vector<std::string> own = dest ? ListItems(dest) : std::vector<std::string>();
  std::vector<std::string> joined;
  const char* p = SkipBlanks(rest.c_str());
  int sources = 0;
  while (!LineEnds(p)) {
    const char* next = ParseRef(p);
    if (!next) return Error("Format error : Source variable missing"), 0;
    std::vector<std::string> items;
    if (refName == name) {
      items = own;
    } else {
      TVar* source = FindPool(refName.c_str());
      if (!source) return Error(Format("Unable to find variable '%s'", refName.c_str())), 0;
      items = ListItems(source);
    }
    // The result is as long as the longest source. A line that the earlier sources lack begins
    // with the separator: a list of "a" and a list of "x" and "y", joined by a space, give "a x"
    // and " y".
    if (joined.size() < items.size()) joined.resize(items.size());
    for (size_t i = 0; i < items.size(); ++i) joined[i] += (sources ? separator : "") + items[i];
    ++sources;
    p = SkipBlanks(next);
  }
  if (!sources) return Error("Format error : Source variable missing"), 0;
  // The target is created or changed only after the sources have been read, so an error in one of
  // them leaves it as it was.
  if (!dest) dest = context->SetVariable(searchParents != 0, name.c_str(), "", 0, false, -1);
  SetList(dest, joined);
  Info(Format("Variable %s was updated with %i lines", name.c_str(), dest->Count()));
  return 1;
}

// FIND, GREP and COUNT: the elements of a list against a pattern.
int TChannel::Pattern(const char* args, int keyword) {
  const char* p = ParseRef(args);
  if (!p) return Error("Invalid variable"), 0;
  std::string name = refName;
  int index = refIndex;
  if (!(p = ParseRef(p))) return Error("Invalid variable"), 0;
  std::string sourceName = refName;
  int sourceIndex = refIndex;
  TVar* source = FindPool(sourceName.c_str());
  if (!source) return Error(Format("Cannot find variable %s", sourceName.c_str())), 0;
  std::string pattern;
  if (!(p = TextArg(p, pattern, true, "Invalid delimiters string"))) return Error(msgBuf), 0;
  long start = 0;
  if (keyword == KW_FIND && !LineEnds(p) && !NumberArg(p, &start, "Start position expected")) return Error(msgBuf), 0;
  // An index on either the destination or the source turns the search of a list into a test of one
  // text.
  bool single = index >= 0 || sourceIndex >= 0;
  // The texts to test, taken before GREP empties its destination, which
  // may be the source itself.
  std::vector<std::pair<int, std::string>> candidates;
  // For a single text, first is also the number FIND stores, so a source without an index counts
  // as item 0 and start is not used. For a list, a negative start becomes 0 and one past the end
  // leaves nothing to test.
  int first = single ? std::max(sourceIndex, 0) : (int)std::max(start, 0L);
  int last = single ? first : source->Count() - 1;
  for (int i = first; i <= last; ++i)
    if (const char* t = source->GetText(single ? sourceIndex : i)) candidates.push_back(std::make_pair(i, t));
  if (keyword == KW_GREP) {
    // The results replace whatever the destination held.
    if (TVar* old = Lookup(name.c_str(), searchParents != 0)) {
      if (single)
        old->SetText("", index);
      else
        SetList(old, {});
    }
  }
  TPattern compiled;
  if (!compiled.Compile(pattern)) return Error(Format("Invalid regular expression: %s", pattern.c_str())), 0;
  std::vector<int> hits;
  std::vector<std::string> texts;
  for (const auto& candidate : candidates) {
    // The answer has three cases: negative is a failure that ends the command, 0 is no match, and
    // a positive number is a match.
    int match = compiled.Matches(candidate.second);
    if (match < 0) return Error(Format("Invalid regular expression: %s (too complex)", pattern.c_str())), 0;
    if (!match) continue;
    hits.push_back(candidate.first);
    texts.push_back(candidate.second);
  }
  TVar* dest = Lookup(name.c_str(), searchParents != 0);
  if (!dest) dest = context->SetVariable(searchParents != 0, name.c_str(), "", 0, false, -1);
  if (keyword == KW_COUNT) {
    SetNumberAt(dest, index, (long)hits.size());
    Info(index >= 0 ? Format("Variable %s[%i] set to %d", name.c_str(), index, (int)hits.size())
                    : Format("Variable %s set to %d", name.c_str(), (int)hits.size()));
    return 1;
  }
  if (single) {
    if (!hits.empty()) {
      // FIND stores the number of the source element and GREP its text. Without a hit nothing is
      // stored here; for GREP an existing destination was emptied earlier.
      if (keyword == KW_FIND)
        SetNumberAt(dest, index, first);
      else
        StoreText(name, index, texts[0]);
    }
    Info(keyword == KW_FIND ? Format("Variable %s[%i] set to %i", name.c_str(), std::max(index, 0), first)
                            : Format("Variable %s[%i] set to '%s'", name.c_str(), std::max(index, 0),
                                     texts.empty() ? "" : texts[0].c_str()));
    return 1;
  }
  // Results are packed from index 0: hits at 2 and 5 go into elements 0 and 1, as the numbers 2
  // and 5 for FIND and as the matching texts for GREP.
  for (size_t k = 0; k < hits.size(); ++k) {
    if (keyword == KW_FIND)
      SetNumberAt(dest, (int)k, hits[k]);
    else
      StoreText(name, (int)k, texts[k]);
  }
  Info(Format("%i items have been stored in variable %s", (int)hits.size(), name.c_str()));
  return 1;
}
