// CString members that do more than forward to the held text.
#include "wfstring.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "wfapp.h"

// Asks for as many characters as the whole text has; the other overload cuts that to what is left
// after first.
CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
  if (first < 0) first = 0;
  if (count < 0) count = 0;
  if (first >= GetLength()) return CString();
  // Subtracting first from the length, instead of adding it to count, cannot overflow. Mid(4, 10)
  // of "abcdef" takes min(10, 6 - 4) = 2 characters, "ef".
  count = std::min(count, GetLength() - first);
  return CString(s_.c_str() + first, count);
}

CString CString::Left(int count) const { return Mid(0, count); }

CString CString::Right(int count) const {
  if (count < 0) count = 0;
  count = std::min(count, GetLength());
  return Mid(GetLength() - count, count);
}

// The scan also ends at a zero byte inside the text. The set must not be null here or in
// SpanExcluding.
CString CString::SpanIncluding(const char* set) const { return Left((int)strspn(s_.c_str(), set)); }
CString CString::SpanExcluding(const char* set) const { return Left((int)strcspn(s_.c_str(), set)); }

int CString::Find(char ch, int start) const {
  if (start < 0 || start >= GetLength()) return -1;
  size_t at = s_.find(ch, start);
  return at == std::string::npos ? -1 : (int)at;
}

int CString::Find(const char* text, int start) const {
  // Unlike the character search, a start equal to the length is let through, so Find("", 3) in
  // "abc" gives 3.
  if (!text || start < 0 || start > GetLength()) return -1;
  size_t at = s_.find(text, start);
  return at == std::string::npos ? -1 : (int)at;
}

int CString::ReverseFind(char ch) const {
  size_t at = s_.rfind(ch);
  return at == std::string::npos ? -1 : (int)at;
}

int CString::FindOneOf(const char* set) const {
  size_t at = s_.find_first_of(set ? set : "");
  return at == std::string::npos ? -1 : (int)at;
}

void CString::MakeUpper() {
  if (!s_.empty()) CharUpperBuffA(&s_[0], (DWORD)s_.size());
}

void CString::MakeLower() {
  if (!s_.empty()) CharLowerBuffA(&s_[0], (DWORD)s_.size());
}

void CString::MakeReverse() { std::reverse(s_.begin(), s_.end()); }

CString& CString::TrimLeft(const char* set) {
  // When every character is in the set the search gives npos, the largest size_t, so the minimum
  // is the size and the whole text goes.
  s_.erase(0, std::min(s_.size(), s_.find_first_not_of(set)));
  return *this;
}

CString& CString::TrimRight(const char* set) {
  size_t last = s_.find_last_not_of(set);
  s_.erase(last == std::string::npos ? 0 : last + 1);
  return *this;
}

int CString::Replace(char from, char to) {
  int count = 0;
  for (char& c : s_)
    if (c == from) { c = to; ++count; }
  return count;
}

int CString::Replace(const char* from, const char* to) {
  if (!from || !*from) return 0;
  if (!to) to = "";
  size_t fromLength = strlen(from), toLength = strlen(to);
  int count = 0;
  // The search resumes behind the inserted text, so a replacement that contains the searched text
  // cannot loop for ever: "a" to "aa" in "aba" resumes at 2, then at 5, and ends with "aabaa" and
  // a count of 2.
  for (size_t at = s_.find(from); at != std::string::npos; at = s_.find(from, at + toLength)) {
    s_.replace(at, fromLength, to);
    ++count;
  }
  return count;
}

int CString::Remove(char ch) {
  size_t before = s_.size();
  s_.erase(std::remove(s_.begin(), s_.end(), ch), s_.end());
  return (int)(before - s_.size());
}

int CString::Insert(int index, char ch) {
  index = std::max(0, std::min(index, GetLength()));
  s_.insert(s_.begin() + index, ch);
  return GetLength();
}

int CString::Insert(int index, const char* text) {
  index = std::max(0, std::min(index, GetLength()));
  if (text) s_.insert(index, text);
  return GetLength();
}

int CString::Delete(int index, int count) {
  // erase cuts a count that runs past the end, but throws for an index beyond it, hence the range
  // test.
  if (index >= 0 && index < GetLength() && count > 0) s_.erase(index, count);
  return GetLength();
}

void CString::FormatV(const char* format, va_list args) {
  // The measuring pass uses up its argument list, so it gets a copy and the writing pass keeps the
  // original.
  va_list copy;
  va_copy(copy, args);
  int n = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n < 0) { s_.clear(); return; }
  std::vector<char> buffer(n + 1);
  vsnprintf(buffer.data(), buffer.size(), format, args);
  // The held text changes only now, so an argument may point into this same string.
  s_.assign(buffer.data(), n);
}

void CString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CString::AppendFormat(const char* format, ...) {
  CString more;
  va_list args;
  va_start(args, format);
  more.FormatV(format, args);
  va_end(args);
  *this += more;
}

BOOL CString::LoadString(UINT id) {
  // A string-table entry is at most 65535 characters: read until it fits.
  std::vector<char> buffer(256);
  for (;;) {
    int n = ::LoadStringA(AfxGetResourceHandle(), id, buffer.data(), (int)buffer.size());
    if (n <= 0) { s_.clear(); return FALSE; }
    // LoadStringA cuts silently, so a result that fills the buffer may be incomplete: 255
    // characters in 256 bytes cause another try with 1024.
    if (n < (int)buffer.size() - 1) { s_.assign(buffer.data(), n); return TRUE; }
    if (buffer.size() > 65536) { s_.assign(buffer.data(), n); return TRUE; }
    buffer.resize(buffer.size() * 4);
  }
}

char* CString::GetBuffer(int minLength) {
  // Growing pads with zeros, and GetLength counts them until ReleaseBuffer. The pointer holds only
  // until the string is next changed.
  if (minLength > GetLength()) s_.resize(minLength);
  // The caller may write the terminating zero one past the length.
  s_.reserve(s_.size() + 1);
  return &s_[0];
}

char* CString::GetBufferSetLength(int length) {
  s_.resize(length > 0 ? length : 0);
  return &s_[0];
}

void CString::ReleaseBuffer(int newLength) {
  // After GetBuffer(260) and four characters written, the padding ends the scan at 4. The scan
  // stays within the size even if no zero is found.
  if (newLength < 0) newLength = (int)strnlen(s_.c_str(), s_.size());
  s_.resize(std::min((size_t)newLength, s_.size()));
}
