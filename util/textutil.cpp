// Text and token utilities.
#include "textutil.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// White space: blank, tab, line feed, vertical tab, form feed, carriage return.
inline bool IsWhite(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

inline int Upper(char c) { return toupper((unsigned char)c); }

inline bool SameChar(char a, char b, bool caseSensitive) {
  return caseSensitive ? a == b : Upper(a) == Upper(b);
}

// Compares n characters of a and b (b is at least n long).
bool SameN(const char* a, const char* b, size_t n, bool caseSensitive) {
  for (size_t i = 0; i < n; ++i) {
    if (!SameChar(a[i], b[i], caseSensitive)) return false;
    if (a[i] == 0) return false;
  }
  return true;
}

// First occurrence of a non-empty sought text at or after text, or null.
char* Find(const char* text, const char* sought, bool caseSensitive) {
  size_t n = strlen(sought);
  if (n == 0) return const_cast<char*>(text);
  for (const char* p = text; *p; ++p)
    if (SameN(p, sought, n, caseSensitive)) return const_cast<char*>(p);
  return nullptr;
}

inline bool IsDelimiter(char c, const char* delimiters) {
  return c != 0 && delimiters != nullptr && strchr(delimiters, c) != nullptr;
}

// Finds the next token of text from pos: skips delimiters, then takes the
// characters up to a delimiter outside quotes or the end. On success
// [start, end) is the token (never empty) and pos is left at its end.
bool NextToken(const char* text, size_t& pos, const char* delimiters, bool quotes,
               size_t& start, size_t& end) {
  while (IsDelimiter(text[pos], delimiters)) ++pos;
  if (text[pos] == 0) return false;
  start = pos;
  bool quoted = false;
  for (; text[pos]; ++pos) {
    char c = text[pos];
    if (quotes && c == '"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && IsDelimiter(c, delimiters)) break;
  }
  end = pos;
  return true;
}

// Locates token n; false when the text has no (non-empty) token n.
bool LocateToken(const char* text, const char* delimiters, int n, bool quotes,
                 size_t& start, size_t& end) {
  if (text == nullptr || n < 0) return false;
  size_t pos = 0;
  for (int i = 0;; ++i) {
    if (!NextToken(text, pos, delimiters, quotes, start, end)) return false;
    if (i == n) return true;
  }
}

// The same from the end: token 0 is the last.
bool LocateTokenFromEnd(const char* text, const char* delimiters, int n, bool quotes,
                        size_t& start, size_t& end) {
  if (text == nullptr || n < 0) return false;
  size_t pos = strlen(text);  // characters before pos are still to be read
  for (int i = 0;; ++i) {
    while (pos > 0 && IsDelimiter(text[pos - 1], delimiters)) --pos;
    if (pos == 0) return false;
    end = pos;
    bool quoted = false;
    for (; pos > 0; --pos) {
      char c = text[pos - 1];
      if (quotes && c == '"') {
        quoted = !quoted;
        continue;
      }
      if (!quoted && IsDelimiter(c, delimiters)) break;
    }
    start = pos;
    if (i == n) return true;
  }
}

// Copies [start, end) of text to destination, at most limit characters
// (limit < 0: no limit), and ends it with a NUL.
void CopyRange(char* destination, const char* text, size_t start, size_t end, long limit) {
  size_t n = end - start;
  if (limit >= 0 && n > (size_t)limit) n = (size_t)limit;
  memmove(destination, text + start, n);
  destination[n] = 0;
}

const char kEmpty[1] = {0};

}  // namespace

// --- Searching and testing ---

int IsEmptyOrBlank(const char* text) {
  if (text == nullptr) return 1;
  for (; *text; ++text)
    if (!IsWhite(*text)) return 0;
  return 1;
}

char* FindTextNoCase(const char* text, const char* sought) {
  if (text == nullptr || *text == 0 || sought == nullptr) return nullptr;
  return Find(text, sought, false);
}

char* EndsWith(const char* text, const char* ending, int caseSensitive) {
  if (text == nullptr || ending == nullptr) return nullptr;
  size_t lt = strlen(text), le = strlen(ending);
  if (lt < le) return nullptr;
  const char* p = text + (lt - le);
  return SameN(p, ending, le, caseSensitive != 0) ? const_cast<char*>(p) : nullptr;
}

char* SkipBlanks(const char* text) {
  if (text == nullptr) return nullptr;
  while (*text && IsWhite(*text)) ++text;
  return const_cast<char*>(text);
}

char* FindBlank(const char* text) {
  if (text == nullptr) return nullptr;
  while (*text && !IsWhite(*text)) ++text;
  return const_cast<char*>(text);
}

const char* SkipPastFirst(const char* text, const char* sought) {
  if (text == nullptr || sought == nullptr) return kEmpty;
  const char* p = strstr(text, sought);
  return p ? p + strlen(sought) : kEmpty;
}

const char* SkipPastLast(const char* text, const char* sought) {
  if (text == nullptr || sought == nullptr) return kEmpty;
  size_t n = strlen(sought);
  if (n == 0) return text + strlen(text);
  const char* last = nullptr;
  for (const char* p = strstr(text, sought); p; p = strstr(p + 1, sought)) last = p;
  return last ? last + n : kEmpty;
}

const char* SkipPastAnyOf(const char* text, const char* multi, int caseSensitive) {
  if (text == nullptr || multi == nullptr) return nullptr;
  for (const char* entry = multi; *entry; entry += strlen(entry) + 1) {
    const char* p = Find(text, entry, caseSensitive != 0);
    if (p) return p + strlen(entry);
  }
  return nullptr;
}

int StringInList(const char* text, const char* const* list, int caseSensitive) {
  if (text == nullptr || list == nullptr) return 0;
  size_t n = strlen(text);
  for (; *list; ++list)
    if (strlen(*list) == n && SameN(text, *list, n, caseSensitive != 0)) return 1;
  return 0;
}

int ConsistsOf(const char* text, const char* set) {
  if (text == nullptr) return 1;
  for (; *text; ++text)
    if (set == nullptr || strchr(set, *text) == nullptr) return 0;
  return 1;
}

int IsDecimalNumber(const char* text, int signAllowed) {
  if (text == nullptr) return 0;
  if (signAllowed && (*text == '+' || *text == '-')) ++text;
  for (; *text; ++text)
    if (*text < '0' || *text > '9') return 0;
  return 1;
}

int CountChar(const char* text, char c) {
  if (text == nullptr) return 0;
  int n = 0;
  for (; *text; ++text)
    if (*text == c) ++n;
  return n;
}

int CountTokens(const char* text, const char* delimiters) {
  if (text == nullptr) return 0;
  int n = 0;
  size_t pos = 0, start, end;
  while (NextToken(text, pos, delimiters, false, start, end)) ++n;
  return n;
}

int WildcardMatch(const char* text, const char* pattern) {
  return WildcardMatchAt(text, 0, pattern, 0);
}

namespace {

// Letters compared without regard to case; ASCII without the library call,
// since a header check runs this for every character of every line.
inline bool SameLetter(char a, char b) {
  if (a == b) return true;
  unsigned char x = (unsigned char)a, y = (unsigned char)b;
  if (x < 128 && y < 128) return (x ^ y) == 32 && ((x | 32) >= 'a' && (x | 32) <= 'z');
  return Upper(a) == Upper(b);
}

// The first character of t that is a or b, or t's end. Once t is aligned,
// four characters are looked at a time: an aligned word holding the
// terminator lies within the terminator's page, so no read reaches memory
// the text's owner does not have.
const char* FindEitherOrEnd(const char* t, char a, char b) {
  for (; ((uintptr_t)t & 3) != 0; ++t)
    if (*t == 0 || *t == a || *t == b) return t;
  const uint32_t wordA = 0x01010101u * (unsigned char)a;
  const uint32_t wordB = 0x01010101u * (unsigned char)b;
  for (;; t += 4) {
    uint32_t word;
    memcpy(&word, t, 4);
    if (WordHasZeroByte(word) | WordHasZeroByte(word ^ wordA) | WordHasZeroByte(word ^ wordB)) break;
  }
  while (*t && *t != a && *t != b) ++t;
  return t;
}

// A start position past the text's end stands at the end.
const char* Advance(const char* text, int pos) {
  for (; pos > 0 && *text; --pos) ++text;
  return text;
}

}  // namespace

// One pass with a single way back: a mismatch returns to the last star and
// lets its run take one more character. Earlier stars never need to take
// more, so the lengths are never counted and nothing recurses.
int WildcardMatchAt(const char* text, int textPos, const char* pattern, int patternPos) {
  if (pattern == nullptr || *pattern == 0) return 1;  // an empty pattern matches
  if (text == nullptr) text = kEmpty;
  const char* t = Advance(text, textPos);
  const char* p = Advance(pattern, patternPos);
  const char* star = nullptr;      // pattern behind the last star
  const char* starText = nullptr;  // where that star's run ends so far
  for (;;) {
    if (*p == '*') {
      while (*p == '*') ++p;
      if (*p == 0) return 1;
      star = p;
      starText = t;
      continue;
    }
    if (*t == 0) return *p == 0;  // text used up: the pattern must be too
    if (*p != 0 && (*p == '?' || SameLetter(*p, *t))) {
      ++p;
      ++t;
      continue;
    }
    if (!star) return 0;
    p = star;
    t = ++starText;
    // The run goes on to where the letter behind the star can stand. An
    // ASCII letter stands as itself or its other case, and no other
    // character matches it: a search for either, four characters a step.
    if (*p != '?') {
      unsigned char c = (unsigned char)*p;
      if (c < 128) {
        char other = ((c | 32) >= 'a' && (c | 32) <= 'z') ? (char)(c ^ 32) : (char)c;
        t = FindEitherOrEnd(t, *p, other);
        starText = t;
      } else {
        while (*t && !SameLetter(*p, *t)) t = ++starText;
      }
    }
  }
}

// --- Copying and building ---

char* CopyStringN(char* destination, const char* source, int size) {
  if (destination == nullptr || size <= 0) return destination;
  int i = 0;
  if (source != nullptr)
    for (; i < size && source[i]; ++i) destination[i] = source[i];
  if (i < size) destination[i] = 0;
  destination[size - 1] = 0;
  return destination;
}

char* DuplicateString(const char* text, int extra, int useMalloc) {
  if (text == nullptr) return nullptr;
  if (extra < 0) extra = 0;
  size_t n = strlen(text);
  size_t total = n + (size_t)extra + 1;
  char* block = useMalloc ? (char*)malloc(total) : new char[total];
  if (block == nullptr) return nullptr;
  memcpy(block, text, n + 1);
  memset(block + n + 1, 0, (size_t)extra);
  return block;
}

char* CopyUntilChar(char* destination, const char* text, char c) {
  if (destination == nullptr) return destination;
  size_t n = 0;
  if (text != nullptr)
    while (text[n] && text[n] != c) ++n;
  memmove(destination, text ? text : kEmpty, n);
  destination[n] = 0;
  return destination;
}

char* MakePrintable(char* destination, const char* text, int maximum) {
  if (destination == nullptr) return destination;
  if (maximum < 0) maximum = 0;
  int out = 0;
  if (text != nullptr) {
    // A group is at most six characters ("(-128)") and one NUL, so starting
    // below the maximum never writes beyond maximum + 6.
    for (const unsigned char* p = (const unsigned char*)text; *p && out < maximum; ++p) {
      if (*p >= 33 && *p <= 126) {
        destination[out++] = (char)*p;
      } else {
        out += sprintf(destination + out, "(%d)", (int)(signed char)*p);
      }
    }
  }
  destination[out < maximum ? out : maximum] = 0;
  return destination;
}

char* DecodeCharCodes(char* destination, const char* text) {
  if (destination == nullptr) return destination;
  if (text == nullptr) {
    *destination = 0;
    return destination;
  }
  size_t in = 0, out = 0;
  while (text[in]) {
    if (text[in] == '(' && isdigit((unsigned char)text[in + 1])) {
      size_t k = in + 1;
      int value = 0, digits = 0;
      while (digits < 6 && isdigit((unsigned char)text[k])) {
        value = value * 10 + (text[k] - '0');
        ++k;
        ++digits;
      }
      if (text[k] == ')' && value <= 255) {
        destination[out++] = (char)value;
        in = k + 1;
        continue;
      }
    }
    destination[out++] = text[in++];  // output never outruns input, so in place works
  }
  destination[out] = 0;
  return destination;
}

int GetToken(char* destination, const char* text, const char* delimiters, int n, int quotes) {
  if (destination == nullptr) return 0;
  *destination = 0;
  size_t start, end;
  if (!LocateToken(text, delimiters, n, quotes != 0, start, end)) return 0;
  CopyRange(destination, text, start, end, -1);
  return end > start;
}

int GetTokenFromEnd(char* destination, const char* text, const char* delimiters, int n,
                    int quotes) {
  if (destination == nullptr) return 0;
  *destination = 0;
  size_t start, end;
  if (!LocateTokenFromEnd(text, delimiters, n, quotes != 0, start, end)) return 0;
  CopyRange(destination, text, start, end, -1);
  return end > start;
}

int GetKeyValue(char* destination, const char* list, const char* key, const char* delimiters) {
  if (destination == nullptr) return 0;
  *destination = 0;
  if (list == nullptr || key == nullptr) return 0;
  const size_t keyLength = strlen(key);
  char token[2048];
  size_t pos = 0, start, end;
  while (NextToken(list, pos, delimiters, true, start, end)) {
    // The token buffer holds 2047 characters; longer tokens are cut there.
    CopyRange(token, list, start, end, (long)sizeof token - 1);
    TrimBoth(token, 0);
    if (!SameN(token, key, keyLength, false) || token[keyLength] != '=') continue;
    const char* value = token + keyLength + 1;
    while (*value == '"') ++value;
    size_t n = strlen(value);
    while (n > 0 && value[n - 1] == '"') --n;
    memcpy(destination, value, n);
    destination[n] = 0;
    return 1;
  }
  return 0;
}

const char* TextBefore(const char* text, const char* separator) {
  static std::string result;
  if (text == nullptr || separator == nullptr || *separator == 0) return text;
  const char* p = strstr(text, separator);
  if (p == nullptr) return text;
  result.assign(text, (size_t)(p - text));
  return result.c_str();
}

char* JoinToMultiString(const std::vector<std::string>& texts) {
  if (texts.empty()) return nullptr;
  size_t total = 1;
  for (const std::string& t : texts) total += strlen(t.c_str()) + 1;
  char* block = (char*)malloc(total);
  if (block == nullptr) return nullptr;
  char* p = block;
  for (const std::string& t : texts) {
    size_t n = strlen(t.c_str());
    memcpy(p, t.c_str(), n + 1);
    p += n + 1;
  }
  *p = 0;
  return block;
}

// --- Editing in place ---

int StrToLower(char* text) {
  if (text == nullptr) return 0;
  int n = 0;
  for (; text[n]; ++n) text[n] = (char)tolower((unsigned char)text[n]);
  return n;
}

int StrToUpper(char* text) {
  if (text == nullptr) return 0;
  int n = 0;
  for (; text[n]; ++n) text[n] = (char)toupper((unsigned char)text[n]);
  return n;
}

void TrimLeft(char* text, char c) {
  if (text == nullptr) return;
  size_t i = 0;
  while (text[i] && (c ? text[i] == c : IsWhite(text[i]))) ++i;
  if (i > 0) memmove(text, text + i, strlen(text + i) + 1);
}

void TrimRight(char* text, char c) {
  if (text == nullptr) return;
  size_t n = strlen(text);
  while (n > 1 && (c ? text[n - 1] == c : IsWhite(text[n - 1]))) --n;
  text[n] = 0;
}

int TrimBoth(char* text, char c) {
  if (text == nullptr) return 0;
  TrimLeft(text, c);
  TrimRight(text, c);
  return (int)strlen(text);
}

int TrimLeftChars(char* text, const char* set) {
  if (text == nullptr || set == nullptr || *text == 0 || *set == 0) return 0;
  size_t i = strspn(text, set);
  if (i == 0) return 0;
  memmove(text, text + i, strlen(text + i) + 1);
  return 1;
}

int TrimRightChars(char* text, const char* set) {
  if (text == nullptr || set == nullptr || *text == 0 || *set == 0) return 0;
  size_t len = strlen(text), n = len;
  while (n > 0 && strchr(set, text[n - 1]) != nullptr) --n;
  if (n == len) return 0;
  text[n] = 0;
  return 1;
}

void TrimStdString(std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && IsWhite(text[b])) ++b;
  while (e > b && IsWhite(text[e - 1])) --e;
  text = text.substr(b, e - b);
}

void StripLineEnd(char* text) {
  if (text == nullptr) return;
  size_t n = strlen(text);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n')) --n;
  text[n] = 0;
}

void ApplyBackspaces(char* text) {
  if (text == nullptr) return;
  size_t out = 0;
  for (size_t in = 0; text[in]; ++in) {
    if (text[in] == 8) {
      if (out > 0) --out;
    } else {
      text[out++] = text[in];
    }
  }
  text[out] = 0;
}

void TruncateString(char* text, int length, int ellipsis) {
  if (text == nullptr) return;
  if (length < 0) length = 0;
  if (strlen(text) <= (size_t)length) return;
  text[length] = 0;
  if (ellipsis)
    for (int i = length >= 3 ? length - 3 : 0; i < length; ++i) text[i] = '.';
}

void CenterString(char* text, int width) {
  if (text == nullptr) return;
  int len = (int)strlen(text);
  if (len >= width) return;
  int pad = (width - len) / 2;
  if (pad <= 0) return;
  memmove(text + pad, text, (size_t)len + 1);
  memset(text, ' ', (size_t)pad);
}

char* InsertString(char* text, const char* inserted, int position) {
  if (text == nullptr) return nullptr;
  if (inserted == nullptr || *inserted == 0) return text;
  size_t len = strlen(text), n = strlen(inserted);
  size_t pos = position < 0 ? 0 : (size_t)position;
  if (pos > len) pos = len;
  memmove(text + pos + n, text + pos, len - pos + 1);
  memmove(text + pos, inserted, n);
  return text;
}

int RemoveSubstring(char* text, const char* sought, int caseSensitive) {
  if (text == nullptr || sought == nullptr || *sought == 0) return 0;
  char* p = Find(text, sought, caseSensitive != 0);
  if (p == nullptr) return 0;
  size_t n = strlen(sought);
  memmove(p, p + n, strlen(p + n) + 1);
  return 1;
}

void DeleteChars(char* text, int position, int count) {
  if (text == nullptr || position < 0 || count <= 0) return;
  size_t len = strlen(text);
  if ((size_t)position >= len) return;
  size_t rest = len - (size_t)position;
  if ((size_t)count >= rest) {
    text[position] = 0;
    return;
  }
  memmove(text + position, text + position + count, rest - (size_t)count + 1);
}

char* ReplaceChar(char* text, char c, char replacement, int caseSensitive) {
  if (text == nullptr) return text;
  for (char* p = text; *p; ++p)
    if (SameChar(*p, c, caseSensitive != 0)) *p = replacement;
  return text;
}

char* ReplaceAll(char* text, const char* sought, const char* replacement, int caseSensitive) {
  if (text == nullptr || sought == nullptr || *sought == 0) return text;
  if (replacement == nullptr) replacement = kEmpty;
  const size_t ls = strlen(sought), lr = strlen(replacement);
  size_t pos = 0;
  for (;;) {
    char* p = Find(text + pos, sought, caseSensitive != 0);
    if (p == nullptr) break;
    size_t at = (size_t)(p - text);
    size_t tail = strlen(p + ls);
    memmove(p + lr, p + ls, tail + 1);
    memcpy(p, replacement, lr);
    // Resume one character after the start of the replacement; an empty
    // replacement leaves nothing to step over.
    pos = at + (lr > 0 ? 1 : 0);
  }
  return text;
}

void CollapseRepeats(char* text, char c) {
  if (text == nullptr || c == 0) return;
  size_t out = 0;
  for (size_t in = 0; text[in]; ++in) {
    if (text[in] == c && out > 0 && text[out - 1] == c) continue;
    text[out++] = text[in];
  }
  text[out] = 0;
}

int RemoveToken(char* text, const char* delimiters, int n) {
  size_t start, end;
  if (!LocateToken(text, delimiters, n, false, start, end)) return 0;
  DeleteChars(text, (int)start, (int)(end - start));
  return end > start;
}

bool ProcessorHasSse2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2") != 0;
  }();
  return has;
}
