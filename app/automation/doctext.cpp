// The documentation look-ups' text work.
#include "doctext.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

namespace {

// Works out from lines of text what to look up in the documentation: the keyword and fault code of
// the latest printout, the help number of an "@" line, the word and parameter at a caret, a
// keyword list for the visible lines, and the kind of a single text. The functions share no state;
// results go back by return value and out parameters. Prompts, fault codes and line kinds are
// judged by the caller's TDocLines, while fixed reply words are mostly matched on left-trimmed,
// upper-cased copies.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string LeftTrimmed(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  return text.substr(i);
}

std::string Upper(std::string text) {
  for (char& c : text) c = (char)toupper((unsigned char)c);
  return text;
}

size_t FirstUpperLetter(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] >= 'A' && text[i] <= 'Z') return i;
  return std::string::npos;
}

bool StartsWith(const std::string& text, const char* head) { return text.compare(0, strlen(head), head) == 0; }

// The keyword of a command line from its first upper-case letter to ":" or
// ";": category 7 when it stops there, or at the end with five characters
// at most.
void CommandKeyword(const std::string& upper, size_t letter, TDocKeyword& out) {
  // The caller has seen a ";" somewhere, but it may stand before the letter, so the unstopped case
  // does occur: "<ABCDE:X=1;" gives ABCDE as a command, ";ABCDEF" gives ABCDEF with DocAny.
  size_t end = upper.find_first_of(":;", letter);
  bool stopped = end != std::string::npos;
  if (!stopped) end = upper.size();
  out.keyword = upper.substr(letter, end - letter);
  out.category = stopped || out.keyword.size() <= 5 ? DocCommands : DocAny;
}

}  // namespace

std::string FindFaultCode(const TDocLines& lines, int first) {
  for (int i = first < 0 ? 0 : first; i < lines.Count(); ++i) {
    int code = lines.FaultCode(lines.Line(i));
    if (code) {
      char text[32];
      snprintf(text, sizeof text, "FAULT CODE %d", code);
      return text;
    }
  }
  return std::string();
}

int ExtractPrintoutKeyword(const TDocLines& lines, TDocKeyword& out, bool faultCodes) {
  out = TDocKeyword();
  const int count = lines.Count();
  // Runs from the last line upwards, so the latest "ORDERED" or command line decides.
  for (int i = count - 1; i >= 0; --i) {
    const std::string upper = Upper(LeftTrimmed(lines.Line(i)));
    if (upper == "ORDERED") {
      // A job's printout: the line after the prompt that follows names it.
      for (int j = i + 1; j < count; ++j) {
        if (!lines.IsPrompt(lines.Line(j))) continue;
        // With nothing after the prompt yet, the upward scan goes on and normally meets the
        // command that was ordered, whose own keyword is then returned.
        if (j + 1 >= count) break;
        out.keyword = LeftTrimmed(lines.Line(j + 1));
        out.category = DocAny;
        if (faultCodes) out.faultCode = FindFaultCode(lines, j + 2);
        return 1;
      }
      continue;
    }
    size_t letter = FirstUpperLetter(upper);
    if (upper.find(';') == std::string::npos || letter == std::string::npos) continue;
    CommandKeyword(upper, letter, out);
    for (int k = i + 1; k < count; ++k) {
      // The raw line is searched here, not an upper-cased copy, so a line without capitals is
      // passed over. The first other line that is no prompt settles the result: a reply word keeps
      // the command's keyword, other text replaces it from its first capital on.
      const std::string line = lines.Line(k);
      size_t at = FirstUpperLetter(line);
      if (at == std::string::npos) continue;
      const std::string text = line.substr(at);
      if (lines.IsPrompt(text)) continue;
      if (StartsWith(text, "EXECUTED") || StartsWith(text, "ORDERED")) return 1;
      if (StartsWith(text, "NOT ACCEPTED")) {
        if (faultCodes) out.faultCode = FindFaultCode(lines, k + 1);
        return 1;
      }
      out.keyword = text;
      out.category = DocAny;
      return 1;
    }
    // A command still without an answer ends the search with an empty result; older commands are
    // not tried.
    out = TDocKeyword();
    return 0;
  }
  return 0;
}

int AtCommandHelpContext(const char* line) {
  const char* at = line ? line : "";
  while (IsBlank(*at)) ++at;
  if (*at != '@') return 0;
  const char letter = (char)toupper((unsigned char)at[1]);
  // The second character is read only when the first is not the terminator, so a bare "@" stays
  // inside the string.
  const char next = letter ? at[2] : 0;
  // A letter counts when it stands alone: "@c x" gives 1450, while "@copy" falls back to 406. A
  // slash counts whatever follows it.
  const bool counts = letter == '/' || (letter && (!next || strchr(" \t!/+-", next)));
  if (!counts) return 406;
  static const struct {
    char letter;
    int context;
  } table[] = {{'A', 1448}, {'B', 1449}, {'C', 1450}, {'D', 1451}, {'E', 1452}, {'X', 1452},
               {'G', 1453}, {'I', 1454}, {'J', 1455}, {'K', 1456}, {'L', 1457}, {'M', 1458},
               {'O', 1461}, {'S', 1461}, {'P', 1459}, {'R', 1460}, {'T', 1462}, {'W', 1463},
               {'/', 1464}};
  for (const auto& row : table)
    if (row.letter == letter) return row.context;
  return 406;
}

int FirstWordRequest(const char* given, bool block, int caretColumn, bool slashComments, TDocTextRequest& out) {
  out = TDocTextRequest();
  const std::string whole = given ? given : "";
  size_t lead = 0;
  while (lead < whole.size() && IsBlank(whole[lead])) ++lead;
  const std::string text = whole.substr(lead);
  auto commentAt = [&](size_t i) {
    return text[i] == '!' || (slashComments && text.compare(i, 2, "/*") == 0);
  };
  if (text.empty() || text[0] == '#' || commentAt(0)) return 0;
  size_t wordEnd = text.find_first_of(" :;");
  const bool stopped = wordEnd != std::string::npos && text[wordEnd] != ' ';
  if (wordEnd == std::string::npos) wordEnd = text.size();
  const bool oneWord = wordEnd == text.size();
  // The category comes from the first word even for a block: "ABCDE" alone or "ABCDEFG:" is a
  // command, "ABCDEF" alone or "ABC DEF" is DocAny.
  out.category = stopped || (oneWord && wordEnd <= 5) ? DocCommands : DocAny;
  if (block) {
    out.text = text;
    return 1;
  }
  out.text = text.substr(0, wordEnd);
  // The parameter under the caret, between commas or comment starts.
  const long caret = (long)caretColumn - (long)lead;
  size_t commandEnd = text.find(';');
  if (commandEnd == std::string::npos) commandEnd = text.size();
  // The caret column counts from the start of the untrimmed line, so the lead was subtracted, and
  // a caret in the leading blanks becomes negative. A caret on the word or past the ";" asks for
  // no parameter.
  if (caret <= (long)wordEnd || caret > (long)commandEnd) return 1;
  // In "ABCDE:X=1,Y=2;" a caret at 11 has the comma at 9 behind it, so start becomes 10 and the
  // parameter is "Y=2"; at 7 the start moves over the colon and gives "X=1".
  size_t start = wordEnd;
  for (size_t i = wordEnd; i < (size_t)caret && i < text.size(); ++i)
    if (text[i] == ',' || commentAt(i)) start = i + (text[i] == ',' || text[i] == '!' ? 1 : 2);
  while (start < text.size() && (IsBlank(text[start]) || text[start] == ':')) ++start;
  size_t end = start;
  while (end < text.size() && text[end] != ',' && text[end] != ';' && !commentAt(end)) ++end;
  // Set even when the parameter is empty, as for "ABCDE:;" with the caret at 6.
  out.hasParameter = true;
  out.parameter = text.substr(start, end - start);
  return 1;
}

int CommandWordSpan(const char* line, bool slashComments, int& start, int& end) {
  const char* text = line ? line : "";
  const char* p = text;
  while (IsBlank(*p)) ++p;
  if (!(*p == '<' || *p == ':' || (slashComments && *p == '*'))) return 0;
  ++p;
  if (*p == '!')
    ++p;
  else if (slashComments && p[0] == '/' && p[1] == '*')
    p += 2;
  const char* q = p;
  while (*q && !strchr("\t :;", *q)) ++q;
  // The word needs a delimiter after it and at least three characters: "<ABCDE:X=1;" gives the
  // span 1 to 6, "<AB;" gives none. On 0 the caller's start and end are left untouched.
  if (!*q || q - p <= 2) return 0;
  start = (int)(p - text);
  end = (int)(q - text);
  return 1;
}

void BuildDocKeywordList(const TDocLines& lines, int firstVisible, int lastVisible, std::vector<TDocListItem>& out) {
  out.clear();
  if (lastVisible >= lines.Count()) lastVisible = lines.Count() - 1;
  // Backs up to the nearest command at or above the first visible line, so a printout whose
  // command has scrolled off is still recognised, and that command is listed too.
  int start = firstVisible < lines.Count() ? firstVisible : lines.Count() - 1;
  while (start >= 0 && lines.Line(start).find(';') == std::string::npos) --start;
  // Without a command above, no printout line counts before the first
  // command line or "END".
  bool expectHeader = false, skipRejected = false, alarmNext = false;
  if (start < 0) start = 0;
  auto add = [&](const std::string& keyword, int category) {
    // This is a prefix test, not equality: once "ABCDE" is listed, "ABC" is dropped, but "ABCDE"
    // is still added after "ABC".
    const std::string key = Upper(keyword);
    for (const TDocListItem& item : out)
      if (Upper(item.keyword).compare(0, key.size(), key) == 0) return;
    out.push_back({keyword, category});
  };
  for (int i = start; i <= lastVisible; ++i) {
    const std::string raw = lines.Line(i);
    std::string text = Upper(LeftTrimmed(raw));
    if (!text.empty() && (text[0] == '<' || text[0] == ':')) text = LeftTrimmed(text.substr(1));
    if (text.size() == 1) continue;
    if (text.find(';') != std::string::npos) {
      skipRejected = false;
      expectHeader = true;
      alarmNext = false;
      size_t cut = text.find(':');
      if (cut == std::string::npos) cut = text.find('=');
      // With neither ":" nor "=" the cut is npos, the largest value, so the minimum falls back to
      // the ";".
      cut = std::min(cut, text.find(';'));
      std::string word = text.substr(0, cut);
      while (!word.empty() && IsBlank(word.back())) word.pop_back();
      if (!word.empty() && word != "END" && word != "EXIT") add(word, DocCommands);
      continue;
    }
    if (skipRejected || lines.IsPrompt(raw)) continue;
    if (text == "EXECUTED" || text == "ORDERED" || text == "INHIBITED" || text == "TIME OUT" || text == "LOGGED OFF")
      continue;
    if (text.empty() || text[0] == '!' || text[0] == '#' || text[0] == '@') continue;
    if (text == "NOT ACCEPTED") {
      // Everything after the rejection, such as its fault text, is ignored until the next command
      // line resets the flag.
      skipRejected = true;
      continue;
    }
    if (text == "END") {
      expectHeader = true;
      continue;
    }
    // One header is taken per command or "END"; the lines after it are the printout's body. An
    // alarm line leaves the flag set, because the line below it supplies the keyword.
    if (!expectHeader) continue;
    if (alarmNext) {
      add(text, DocInstructions);
      expectHeader = alarmNext = false;
    } else if (StartsWith(text, "*** ALARM ")) {
      alarmNext = true;
    } else {
      add(text, DocPrintouts);
      expectHeader = false;
    }
  }
}

int DocKindCategory(int kind) {
  // Indexed by kind, so the order must follow the DocKind constants, and a new last kind needs
  // both an entry here and a new upper bound.
  static const int categories[] = {DocAny, DocCommands, DocPrintouts, DocInstructions, DocManualPages};
  return kind >= 0 && kind <= DocKindManualPage ? categories[kind] : DocAny;
}

int ClassifyDocText(const TDocLines& lines, const std::string& text, int line, bool slashComments, int& start,
                    int& end) {
  if (text.find(';') != std::string::npos)
    return CommandWordSpan(text.c_str(), slashComments, start, end) ? DocKindCommand : DocKindNone;
  if (line <= 0 || slashComments) return DocKindNone;
  if (const int marks = lines.ManualPageMarks()) {
    size_t mark = text.find_first_of(">$#%");
    if (mark != std::string::npos) {
      // With the skip, "host> grep foo" gives 6 to 10, "grep". The clamp matters when the mark
      // ends the text: otherwise from could pass the end and the unsigned to - from would wrap to
      // a huge length.
      size_t from = std::min(text.size(), mark + 1 + (marks == TDocLines::ManPagesMarkedSkipOne ? 1 : 0));
      size_t to = text.find_first_of(" \t", from);
      if (to == std::string::npos) to = text.size();
      if (to - from > 2) {
        start = (int)from;
        end = (int)to;
        return DocKindManualPage;
      }
    }
  }
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return DocKindNone;
  size_t last = text.find_last_not_of(" \t");
  const std::string candidate = text.substr(first, last - first + 1);
  const std::string upper = Upper(candidate);
  // The cast lets bytes above 127 pass as letters; digits and marks such as "<" or "*" sort below
  // "A" and are refused.
  if ((unsigned char)candidate[0] < 'A' || candidate.size() == 1 || lines.IsPrompt(candidate) ||
      lines.StartsWithReplyWord(candidate))
    return DocKindNone;
  if (upper == "LOGGED OFF" || upper == "TIME OUT" || upper == "WAIT" || StartsWith(upper, "AUTHORITY CLASS"))
    return DocKindNone;
  // Set before the kind is known, so the span means nothing when the walk below ends in
  // DocKindNone.
  start = (int)first;
  end = (int)last + 1;
  auto isUnitLine = [](const std::string& u) { return u == "BLADE" || u == "CLUSTER" || StartsWith(u, "SOURCE CP"); };
  // The nearest line above that is neither empty nor a header decides; reaching the top without
  // one gives none.
  for (int i = line - 1; i >= 0; --i) {
    const std::string above = LeftTrimmed(lines.Line(i));
    const std::string aboveUpper = Upper(above);
    const int kind = lines.LineKind(above);
    if (kind == TDocLines::KindAlarm || kind == TDocLines::KindCeasing) return DocKindInstruction;
    size_t slash = above.find('/');
    size_t quotes = std::count(above.begin(), above.end(), '"');
    // An alarm head has its first slash as second or third character and two quotes, as in A1/X
    // "Y" 7.
    bool alarmHead = (slash == 1 || slash == 2) && quotes >= 2;
    if ((alarmHead || isUnitLine(aboveUpper)) && !isUnitLine(upper)) return DocKindInstruction;
    if (!above.empty() && (above[0] == '<' || above[0] == ':')) return DocKindPrintout;
    if (aboveUpper == "END" || aboveUpper == "TIME OUT") return DocKindPrintout;
    if (above.empty() || kind == TDocLines::KindHeader) continue;
    return DocKindNone;
  }
  return DocKindNone;
}
