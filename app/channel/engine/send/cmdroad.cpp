// The text rules of the command road.
#include "cmdroad.h"

#include <ctype.h>
#include <string.h>

// Applies the text rules that decide how a line is treated: what is a comment, whether a command
// goes on, which lines are control lines, and how long an escape sequence is. The functions keep
// no state between calls and do not depend on a channel, so each answer rests on the arguments
// alone. Several walk the text with a quote flag, because "!" and ";" inside quotes are ordinary
// characters to them. IsControlLine is the test by which the @-command interpreter picks its
// lines.
int ExpandTabsInto(char* out, int size, const char* text, int tabWidth) {
  if (!out || size <= 0) return 0;
  if (tabWidth <= 0) tabWidth = 8;
  int n = 0;
  int limit = size - 1;
  for (const char* p = text ? text : ""; *p && n < limit; ++p) {
    if (*p == '\t') {
      // The next tab stop after column n: with width 8 and n = 2 it is 8, so six blanks are
      // written; at n = 8 it is 16. A tab that would pass the limit is cut there, leaving room for
      // the terminator.
      int stop = (n / tabWidth + 1) * tabWidth;
      while (n < stop && n < limit) out[n++] = ' ';
    } else {
      out[n++] = *p;
    }
  }
  out[n] = 0;
  return n;
}

// A comment runs from "!" to the next "!" or ";", and that ";" is kept because it still ends the
// command: "A!x!B!y;" becomes "AB;". An unclosed comment drops the rest of the line.
std::string StripMmlComments(const char* text) {
  std::string out;
  bool quoted = false, comment = false;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (comment) {
      if (*p == '!') {
        comment = false;
      } else if (*p == ';') {
        comment = false;
        out += ';';
      }
      continue;
    }
    if (*p == '"') quoted = !quoted;
    if (!quoted && *p == '!') {
      comment = true;
      continue;
    }
    out += *p;
  }
  return out;
}

// True when the last comma has nothing but blanks behind it, or, in a text without a comma, the
// last ")". "A:B=1," continues and "X(1)" does too, but "X(1,2)" does not, since its last comma is
// followed by "2)".
bool CommandContinues(const char* text, int targetType) {
  const char* p = text ? text : "";
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '@') return false;
  // Comments out; a ";" outside them, or one that ends a comment, ends the
  // command.
  std::string plain;
  bool quoted = false;
  for (const char* q = p; *q; ++q) {
    if (!quoted && *q == '!') {
      const char* end = q + 1;
      while (*end && *end != '!' && *end != ';') ++end;
      if (*end == ';') return false;
      if (!*end) break;
      q = end;
      continue;
    }
    if (!quoted && targetType == 3 && q[0] == '/' && q[1] == '*') {
      const char* end = strstr(q + 2, "*/");
      if (!end) break;
      q = end + 1;
      continue;
    }
    if (*q == '"') quoted = !quoted;
    if (!quoted && *q == ';') return false;
    plain += *q;
  }
  size_t mark = plain.find_last_of(',');
  if (mark == std::string::npos) mark = plain.find_last_of(')');
  if (mark == std::string::npos) return false;
  return plain.find_first_not_of(" \t", mark + 1) == std::string::npos;
}

// A ";" anywhere, even in quotes or a comment, settles the answer as no. Blank lines, comments and
// a lone "@" need none either.
bool SemicolonMissing(const char* text) {
  const char* p = text ? text : "";
  if (strchr(p, ';')) return false;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '!' || strncmp(p, "!@", 2) == 0 || strncmp(p, "@!", 2) == 0 || strncmp(p, "@@", 2) == 0) return false;
  // The stripped form: no blanks outside quotes, no comments.
  std::string stripped;
  bool quoted = false;
  for (const char* q = p; *q; ++q) {
    if (*q == '"') {
      quoted = !quoted;
      stripped += *q;
      continue;
    }
    if (quoted) {
      stripped += *q;
      continue;
    }
    if (*q == ' ' || *q == '\t') continue;
    if (*q == '!') {
      const char* end = q + 1;
      while (*end && *end != '!' && *end != ';') ++end;
      if (!*end) break;
      q = *end == '!' ? end : end - 1;
      continue;
    }
    stripped += *q;
  }
  if (stripped.empty() || stripped == "@") return false;
  int level = 0;
  for (size_t i = 0; i < stripped.size(); ++i) {
    char c = stripped[i];
    if (c == '{' || c == '[') {
      ++level;
    } else if (c == ']') {
      if (level > 0) --level;
    } else if (c == '}') {
      // A "}" that closes nothing opened on this line, as in "a}", needs no ";". For "{a}" the
      // level goes from 1 to 0, so the ";" is missed. A "}" in the very first place is not covered
      // by this test.
      if (level == 0 && i >= 1) return false;
      if (level > 0) --level;
    }
  }
  return true;
}

// Expects the escape character in text[0] and returns how many characters to skip; 0 means the
// sequence is not complete yet. For ESC [ 2 J the "J" at index 3 is the final, giving 4.
int SkipEscapeSequence(const char* text, int length, int* effect) {
  if (effect) *effect = 0;
  if (length < 2) return 0;
  char intro = text[1];
  const char* finals = nullptr;
  switch (intro) {
    case '[': finals = "AaBbCcDdEeFfGgHhIiJKLlMmNnOoPQRSTUVWXYZ`@"; break;
    case '4': case '5': case '6': finals = "n"; break;
    case 'P': finals = "pPZiI"; break;
    case '#': finals = "34568"; break;
    case '(': finals = "0ABJH"; break;
    case ')': finals = "0AB"; break;
    case '$': finals = "B@"; break;
    case '~': finals = "fcpsomdbDiGCBTtE"; break;
    default: break;
  }
  if (!finals) {
    bool two = strchr("78abcUVW\\^=>", intro) != nullptr || (intro >= 'D' && intro <= 'T');
    // Without a list of finals the sequence is either a known pair or unknown, where just the
    // escape character is skipped.
    return two ? 2 : 1;
  }
  if (length >= 3 && effect) {
    // Looks at the third character alone, so ESC [ C sets the effect but ESC [ 5 C does not.
    if (text[2] == 'C') *effect = 'C';
    if (text[2] == 'D') *effect = 'D';
  }
  for (int i = 2; i < length; ++i)
    if (strchr(finals, text[i])) return i + 1;
  return 0;
}

bool StartsVt100(const char* rest, int length, const char* terminalType) {
  std::string type = terminalType ? terminalType : "";
  for (auto& c : type) c = (char)tolower((unsigned char)c);
  bool vt = (type.size() >= 2 && type.compare(0, 2, "vt") == 0) || type == "ansi";
  if (!vt || type == "dtterm") return false;
  std::string text(rest, length);
  // A request for device attributes decides at once, before the sequences that would speak against
  // it are looked at.
  if (text.find("\x1b[c") != std::string::npos || text.find("\x1b[0c") != std::string::npos) return true;
  return text.find("\x1b[") != std::string::npos && text.find("\x1b[?7") == std::string::npos &&
         text.find("\x1b[0;0H") == std::string::npos;
}

bool IsPromptChar(int c, int targetType) {
  if (targetType == 3) return c == '<' || c == '*';
  return c == '<' || c == ':';
}

// The line must equal a phrase after its leading blanks, so trailing characters prevent a match.
// The result points to static text and must not be freed.
const char* FindResultWord(const char* line) {
  static const char* const words[] = {"NOT ACCEPTED", "INHIBITED", "PARTLY EXECUTED", "CONNECTION INTERRUPTED",
                                      "NOT ALLOWED", "FAULT INTERRUPT"};
  const char* p = line ? line : "";
  while (*p == ' ' || *p == '\t') ++p;
  for (const char* word : words)
    if (strcmp(p, word) == 0) return word;
  return nullptr;
}

bool StartsWithPercent(const char* text) { return text && text[0] == '%'; }
bool StartsWithAmpersand(const char* text) { return text && text[0] == '&'; }

// A lone "@" and "@;" are not control lines, but "@!" is, so a caller that treats comments
// differently has to ask IsScriptComment too.
bool IsControlLine(const char* text) {
  const char* p = text ? text : "";
  while (*p == ' ' || *p == '\t') ++p;
  return p[0] == '@' && p[1] && p[1] != ';';
}

bool IsScriptComment(const char* text) {
  const char* p = text ? text : "";
  while (*p == ' ' || *p == '\t') ++p;
  return p[0] == '@' && p[1] == '!';
}

