// KqString: the counted string of the inventory and file tools. A heap text
// with its terminating zero and its length beside it, taken apart word by
// word, turned into numbers and back, and read and written on streams.
// Misuse (a substring or character outside the text, a number that is no
// number, an overlong stream word) is reported on the standard error
// stream, and the call answers an empty or zero result: nothing is read or
// written outside the text.
#pragma once

#include <cstdint>
#include <iosfwd>

// The class library's string, at the window boundary only.
class CString;

class KqString {
 public:
  KqString() {}
  explicit KqString(char ch);
  // A null or empty text keeps a one-byte block with the zero.
  KqString(const char* text);
  // The first n characters (none for n <= 0 or a null text).
  KqString(const char* text, int n);
  KqString(const KqString& other);
  explicit KqString(long value);
  explicit KqString(int value) : KqString((long)value) {}
  explicit KqString(double value);
  // Its characters up to the first zero.
  explicit KqString(const CString& text);
  virtual ~KqString();

  KqString& operator=(const KqString& other);
  KqString& operator=(const char* text);

  uint32_t Length() const { return m_length; }
  // May be null for an empty string.
  const char* Text() const { return m_text; }
  const char* CStr() const { return m_text; }
  // A copy as the class library's string; empty for an empty string.
  CString ToCString() const;
  // A copy of the text with its zero, owned by the caller (delete[]).
  char* Duplicate() const;
  // The character at the index; an index not below the length is reported
  // and answers a scratch byte that holds a zero, not a place in the text.
  char* CharAt(uint32_t index);
  // The character at the index; an index not below the length is reported
  // and answers 0.
  char At(uint32_t index) const;

  friend bool operator==(const KqString& a, const KqString& b);
  friend bool operator!=(const KqString& a, const KqString& b) { return !(a == b); }
  friend bool operator<(const KqString& a, const KqString& b);
  friend bool operator<=(const KqString& a, const KqString& b);
  friend bool operator>(const KqString& a, const KqString& b);
  friend bool operator>=(const KqString& a, const KqString& b);
  bool IsDigits() const;
  bool IsHexDigits() const;
  bool IsNumberText() const;
  // Every character a digit 0 to 9; true for the empty string, so a caller
  // that converts checks the length too.
  bool IsNumeric() const { return IsDigits(); }

  // -1 when not found, for an empty string, a start at or beyond the end
  // and an empty search text.
  int Find(char ch, int from = 0) const;
  int Find(const char* text, int from = 0) const;
  int Find(const KqString& text, int from = 0) const;
  int Count(char ch, int from = 0) const;
  int Count(const char* text, int from = 0) const;
  // The first index of the other string; 0 also when it is not there.
  int Position(const KqString& other) const;

  KqString& Append(const KqString& other);
  KqString& Append(const char* text);
  KqString& Append(char ch);
  KqString& operator+=(const KqString& other) { return Append(other); }
  KqString& operator+=(const char* text) { return Append(text); }
  // Only the 26 lower-case ASCII letters change, whatever the locale.
  KqString& ToUpper();
  KqString& ToLower();
  // Takes the first word (or a single punctuation character) off the
  // string and answers it.
  KqString NextWord();

  // Both ends inclusive.
  KqString Substring(int start, int end) const;
  KqString Left(int n) const;
  KqString Right(int n) const;
  KqString After(int position) const;

  friend KqString operator+(const KqString& a, const KqString& b);
  friend KqString operator+(const KqString& a, const char* b);
  friend KqString operator+(const char* a, const KqString& b);
  friend KqString operator+(const KqString& a, char b);
  friend KqString operator+(char a, const KqString& b);
  friend KqString operator+(long a, const KqString& b);
  friend KqString operator+(const KqString& a, long b);
  friend KqString operator+(int a, const KqString& b) { return (long)a + b; }
  friend KqString operator+(const KqString& a, int b) { return a + (long)b; }
  static KqString Repeat(const KqString& text, int count);
  // n + 1 blanks.
  static KqString Spaces(int n);

  // The decimal value; 0, reported, when the text is empty or not digits.
  long ToInt() const;

  // n blanks, then the text or "NullString".
  void Write(std::ostream& out, int indent = 0) const;
  friend std::ostream& operator<<(std::ostream& out, const KqString& text);
  // One word: a run of up to 80 characters ended by a blank, tab, line
  // feed, "(", ")", ",", "[" or "]", or such a delimiter alone.
  friend std::istream& operator>>(std::istream& in, KqString& word);

  static const int kMaxStreamWord = 80;

 private:
  // Takes over a block of length + 1 bytes.
  void Adopt(char* block, uint32_t length);
  void Assign(const char* text, uint32_t length);

  char* m_text = nullptr;
  uint32_t m_length = 0;
};
