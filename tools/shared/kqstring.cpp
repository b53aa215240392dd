// The counted string.
#include "kqstring.h"

#include "wfstring.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// Keeps text as a heap block of length + 1 bytes with a closing zero, together with its length.
// Changes of size build a new block first and hand it to Adopt, which frees the old one; only the
// case conversions write in place. An empty string may hold a null pointer or a block with just
// the zero, so code here tests the length and not the pointer. Searches and equality go by the
// length, while ordering stops at the first zero. The + operators copy their left side and append
// to it.
char* NewBlock(uint32_t length) {
  char* block = new char[length + 1];
  block[length] = 0;
  return block;
}

bool AllOf(const char* text, uint32_t length, const char* set) {
  // Empty text passes, and a null pointer is then not touched. The test for a zero character is
  // needed because strchr also finds the set's own closing zero.
  for (uint32_t i = 0; i < length; ++i)
    if (!strchr(set, text[i]) || !text[i]) return false;
  return true;
}

// Null counts as empty. Bytes are compared unsigned, so those above 127 sort after ASCII. A prefix
// sorts first: "ab" against "abc" gives 0 - 99.
int CompareTexts(const KqString& a, const KqString& b) {
  const unsigned char* x = (const unsigned char*)(a.Text() ? a.Text() : "");
  const unsigned char* y = (const unsigned char*)(b.Text() ? b.Text() : "");
  while (*x && *x == *y) ++x, ++y;
  return (int)*x - (int)*y;
}

bool IsStreamDelimiter(int ch) { return ch == '(' || ch == ')' || ch == ',' || ch == '[' || ch == ']'; }
bool IsStreamBlank(int ch) { return ch == '\t' || ch == '\n' || ch == ' '; }

}  // namespace

KqString::KqString(char ch) {
  char* block = NewBlock(1);
  block[0] = ch;
  Adopt(block, 1);
}

KqString::KqString(const char* text) {
  uint32_t length = text ? (uint32_t)strlen(text) : 0;
  char* block = NewBlock(length);
  if (length) memcpy(block, text, length);
  Adopt(block, length);
}

KqString::KqString(const char* text, int n) {
  if (!text || n <= 0) return;
  // Never past the text's own zero.
  uint32_t length = 0;
  while (length < (uint32_t)n && text[length]) ++length;
  Assign(text, length);
}

KqString::KqString(const KqString& other) {
  if (other.m_text) {
    char* block = NewBlock(other.m_length);
    memcpy(block, other.m_text, other.m_length);
    Adopt(block, other.m_length);
  }
}

KqString::KqString(long value) {
  std::ostringstream out;
  out << value;
  *this = out.str().c_str();
}

// The stream's default of six significant digits applies: 3.14159265 becomes "3.14159" and
// 1234567.0 becomes "1.23457e+06".
KqString::KqString(double value) {
  std::ostringstream out;
  out << value;
  *this = out.str().c_str();
}

KqString::KqString(const CString& text) : KqString(text.GetString()) {}

KqString::~KqString() { delete[] m_text; }

CString KqString::ToCString() const { return CString(m_text ? m_text : ""); }

// Takes ownership of a block from new[]. The old block is freed here, so whatever is needed from
// it must be copied before the call. Constructors come through here too, so m_text must already be
// null when they do.
void KqString::Adopt(char* block, uint32_t length) {
  delete[] m_text;
  m_text = block;
  m_length = length;
}

// The copy is made before Adopt frees the old block, so text may point into this very string, as
// it does in NextWord.
void KqString::Assign(const char* text, uint32_t length) {
  if (!length) {
    Adopt(nullptr, 0);
    return;
  }
  char* block = NewBlock(length);
  memcpy(block, text, length);
  Adopt(block, length);
}

KqString& KqString::operator=(const KqString& other) {
  if (this != &other) Assign(other.m_text, other.m_length);
  return *this;
}

KqString& KqString::operator=(const char* text) {
  if (text == m_text) return *this;
  Assign(text, text ? (uint32_t)strlen(text) : 0);
  return *this;
}

// The caller owns the copy and frees it with delete[]. An empty string gives a block with only the
// zero, not null.
char* KqString::Duplicate() const {
  char* copy = NewBlock(m_length);
  if (m_length) memcpy(copy, m_text, m_length);
  return copy;
}

namespace {

void ReportIndex(uint32_t index, const char* text) {
  std::cerr << "Cannot access character " << index << "of string " << (text ? text : "") << std::endl;
}

}  // namespace

char* KqString::CharAt(uint32_t index) {
  if (index < m_length) return m_text + index;
  ReportIndex(index, m_text);
  // A bad index still has to give a writable address. All such calls share this one character,
  // which is cleared each time, and a write to it does not reach the string.
  static char nowhere;
  nowhere = 0;
  return &nowhere;
}

char KqString::At(uint32_t index) const {
  if (index < m_length) return m_text[index];
  ReportIndex(index, m_text);
  return 0;
}

// Lengths count here, unlike in the ordering operators. A string of one zero character is not
// equal to an empty one, though <= and >= both hold between them.
bool operator==(const KqString& a, const KqString& b) {
  return a.m_length == b.m_length && (!a.m_length || memcmp(a.m_text, b.m_text, a.m_length) == 0);
}
bool operator<(const KqString& a, const KqString& b) { return CompareTexts(a, b) < 0; }
bool operator<=(const KqString& a, const KqString& b) { return CompareTexts(a, b) <= 0; }
bool operator>(const KqString& a, const KqString& b) { return CompareTexts(a, b) > 0; }
bool operator>=(const KqString& a, const KqString& b) { return CompareTexts(a, b) >= 0; }

bool KqString::IsDigits() const { return AllOf(m_text, m_length, "0123456789"); }
bool KqString::IsHexDigits() const { return AllOf(m_text, m_length, "0123456789ABCDEFabcdef"); }
bool KqString::IsNumberText() const { return AllOf(m_text, m_length, "0123456789.+-e"); }

int KqString::Find(char ch, int from) const {
  if (!m_length || from < 0 || (uint32_t)from >= m_length) return -1;
  for (uint32_t i = from; i < m_length; ++i)
    if (m_text[i] == ch) return (int)i;
  return -1;
}

int KqString::Find(const char* text, int from) const {
  if (!m_length || !text || !*text || from < 0 || (uint32_t)from >= m_length) return -1;
  uint32_t n = (uint32_t)strlen(text);
  // Written as a sum because the lengths are unsigned: m_length - n would wrap round when the text
  // sought is the longer one.
  for (uint32_t i = from; i + n <= m_length; ++i)
    if (memcmp(m_text + i, text, n) == 0) return (int)i;
  return -1;
}

int KqString::Find(const KqString& text, int from) const {
  if (!m_length || !text.m_length || from < 0 || (uint32_t)from >= m_length) return -1;
  for (uint32_t i = from; i + text.m_length <= m_length; ++i)
    if (memcmp(m_text + i, text.m_text, text.m_length) == 0) return (int)i;
  return -1;
}

int KqString::Count(char ch, int from) const {
  int count = 0;
  for (int at = Find(ch, from); at >= 0; at = Find(ch, at + 1)) ++count;
  return count;
}

int KqString::Count(const char* text, int from) const {
  int count = 0;
  // The search goes on one character after each hit, so overlapping hits count: "aa" is found
  // three times in "aaaa".
  for (int at = Find(text, from); at >= 0; at = Find(text, at + 1)) ++count;
  return count;
}

// The result is 0 both when the text is missing and when it stands at the start; Find tells the
// two apart.
int KqString::Position(const KqString& other) const {
  if (!other.m_length) return 0;
  int at = Find(other.m_text, 0);
  return at < 0 ? 0 : at;
}

KqString& KqString::Append(const KqString& other) {
  if (&other == this) return Append(KqString(other));
  if (!other.m_length) return *this;
  char* block = NewBlock(m_length + other.m_length);
  if (m_length) memcpy(block, m_text, m_length);
  memcpy(block + m_length, other.m_text, other.m_length);
  Adopt(block, m_length + other.m_length);
  return *this;
}

KqString& KqString::Append(const char* text) {
  if (!text || !*text) return *this;
  return Append(KqString(text));
}

KqString& KqString::Append(char ch) { return Append(KqString(ch)); }

KqString& KqString::ToUpper() {
  // Only ASCII letters change here, whereas ToLower follows the C locale.
  for (uint32_t i = 0; i < m_length; ++i)
    if (m_text[i] >= 'a' && m_text[i] <= 'z') m_text[i] = (char)(m_text[i] - 'a' + 'A');
  return *this;
}

KqString& KqString::ToLower() {
  for (uint32_t i = 0; i < m_length; ++i) m_text[i] = (char)tolower((unsigned char)m_text[i]);
  return *this;
}

// Cuts the first word off the front and keeps the rest: " ab,c" gives "ab" and leaves ",c", then
// gives "," and "c". Text of blanks alone gives an empty word and is left as it is.
KqString KqString::NextWord() {
  uint32_t start = 0;
  while (start < m_length && isspace((unsigned char)m_text[start])) ++start;
  if (start >= m_length) return KqString();
  uint32_t end = start;
  while (end < m_length && !ispunct((unsigned char)m_text[end]) && !isspace((unsigned char)m_text[end])) ++end;
  if (end == start) ++end;  // a punctuation character is a word of its own
  KqString word;
  word.Assign(m_text + start, end - start);
  Assign(m_text + end, m_length - end);
  return word;
}

// The end is inclusive: 1 to 3 of "abcde" is "bcd". Bounds outside the text are reported and give
// an empty string, not a shortened one.
KqString KqString::Substring(int start, int end) const {
  if (start < 0 || end < start || (uint32_t)end >= m_length || (uint32_t)start >= m_length) {
    std::cerr << "Illegal Substring Values " << start << " to " << end << std::endl;
    return KqString();
  }
  KqString piece;
  piece.Assign(m_text + start, (uint32_t)(end - start + 1));
  return piece;
}

// Asking for more than there is gives an empty string, not the whole text; Right does the same.
KqString KqString::Left(int n) const {
  if (n <= 0 || (uint32_t)n > m_length) return KqString();
  KqString piece;
  piece.Assign(m_text, (uint32_t)n);
  return piece;
}

KqString KqString::Right(int n) const {
  if (n <= 0 || (uint32_t)n > m_length) return KqString();
  KqString piece;
  piece.Assign(m_text + m_length - n, (uint32_t)n);
  return piece;
}

KqString KqString::After(int position) const {
  // Position -1 gives the whole text. The sum is done in 64 bits so that the largest int does not
  // overflow.
  if (position < -1 || (int64_t)position + 1 >= (int64_t)m_length) return KqString();
  KqString piece;
  piece.Assign(m_text + position + 1, m_length - (uint32_t)(position + 1));
  return piece;
}

KqString operator+(const KqString& a, const KqString& b) {
  KqString joined(a);
  return joined.Append(b);
}
KqString operator+(const KqString& a, const char* b) {
  KqString joined(a);
  return joined.Append(b);
}
KqString operator+(const char* a, const KqString& b) {
  KqString joined(a);
  return joined.Append(b);
}
KqString operator+(const KqString& a, char b) {
  KqString joined(a);
  return joined.Append(b);
}
KqString operator+(char a, const KqString& b) {
  KqString joined(a);
  return joined.Append(b);
}
KqString operator+(long a, const KqString& b) {
  KqString joined(a);
  return joined.Append(b);
}
KqString operator+(const KqString& a, long b) {
  KqString joined(a);
  return joined.Append(KqString(b));
}

KqString KqString::Repeat(const KqString& text, int count) {
  KqString joined;
  for (int i = 0; i < count; ++i) joined.Append(text);
  return joined;
}

// Gives n + 1 blanks: Spaces(0) is one blank and Spaces(-1) is empty.
KqString KqString::Spaces(int n) {
  if (n + 1 <= 0) return KqString();
  std::string blanks((size_t)n + 1, ' ');
  return KqString(blanks.c_str());
}

// Digits only, so "-5" is reported and gives 0 like other refused text. A result of 0 therefore
// does not show whether the text was a number. Values too large for a long come back as LONG_MAX
// from strtol.
long KqString::ToInt() const {
  if (!m_length) {
    std::cerr << "Cannot convert a zero length string " << " to a numeric" << std::endl;
    return 0;
  }
  if (!IsDigits()) {
    std::cerr << "Cannot convert string [" << m_text << "] to an integer numeric string" << std::endl;
    return 0;
  }
  return strtol(m_text, nullptr, 10);
}

void KqString::Write(std::ostream& out, int indent) const {
  for (int i = 0; i < indent; ++i) out << ' ';
  if (m_length)
    out << m_text;
  else
    out << "NullString";
}

std::ostream& operator<<(std::ostream& out, const KqString& text) {
  text.Write(out, 0);
  return out;
}

std::istream& operator>>(std::istream& in, KqString& word) {
  word = KqString();
  int ch;
  while ((ch = in.peek()) != EOF && IsStreamBlank(ch)) in.get();
  if (ch == EOF) {
    // At the end of input the word stays empty and the stream does not count as failed. A reading
    // loop must therefore test for the empty word or eof(), not for failure.
    in.clear(in.rdstate() & ~std::ios::failbit);
    return in;
  }
  std::string text;
  // A delimiter is a word by itself: "f(a, b)" is read as "f", "(", "a", ",", "b" and ")".
  if (IsStreamDelimiter(ch)) {
    text += (char)in.get();
  } else {
    bool tooLong = false;
    while ((ch = in.peek()) != EOF && !IsStreamBlank(ch) && !IsStreamDelimiter(ch)) {
      in.get();
      if ((int)text.size() < KqString::kMaxStreamWord)
        text += (char)ch;
      else
        tooLong = true;
    }
    // The word is kept to its first 80 characters; the rest of it is read
    // past, so that the next word starts where the text's next word does.
    if (tooLong) std::cerr << "Input string is too long" << "  [" << text << "]" << std::endl;
  }
  // Reaching the end after a word is no failure of the read.
  if (in.eof()) in.clear(std::ios::eofbit);
  word = text.c_str();
  return in;
}
