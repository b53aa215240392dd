// CString: the counted text type of the class library, ANSI, with the
// members the load-measurement program and the tools call.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <string>

class CString {
 public:
  CString() {}
  CString(const char* text) : s_(text ? text : "") {}
  CString(const char* text, int length) : s_(text ? text : "", text && length > 0 ? length : 0) {}
  CString(char ch, int repeat = 1) : s_(repeat > 0 ? repeat : 0, ch) {}
  CString(const CString& other) = default;
  CString(CString&& other) = default;
  CString& operator=(const CString& other) = default;
  CString& operator=(CString&& other) = default;
  CString& operator=(const char* text) { s_ = text ? text : ""; return *this; }
  CString& operator=(char ch) { s_.assign(1, ch); return *this; }

  int GetLength() const { return (int)s_.size(); }
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  char GetAt(int index) const { return s_[index]; }
  void SetAt(int index, char ch) { s_[index] = ch; }
  char operator[](int index) const { return s_[index]; }
  // An unsigned index would otherwise be ambiguous with the conversion.
  char operator[](unsigned index) const { return s_[index]; }
  operator const char*() const { return s_.c_str(); }
  const char* GetString() const { return s_.c_str(); }

  CString& operator+=(const CString& text) { s_ += text.s_; return *this; }
  CString& operator+=(const char* text) { if (text) s_ += text; return *this; }
  CString& operator+=(char ch) { s_ += ch; return *this; }
  friend CString operator+(const CString& a, const CString& b) { CString r(a); r += b; return r; }
  friend CString operator+(const CString& a, const char* b) { CString r(a); r += b; return r; }
  friend CString operator+(const char* a, const CString& b) { CString r(a); r += b; return r; }
  friend CString operator+(const CString& a, char b) { CString r(a); r += b; return r; }
  friend CString operator+(char a, const CString& b) { CString r(a); r += b; return r; }

  int Compare(const char* text) const { return strcmp(s_.c_str(), text ? text : ""); }
  int CompareNoCase(const char* text) const { return lstrcmpiA(s_.c_str(), text ? text : ""); }
  friend bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
  friend bool operator==(const char* a, const CString& b) { return b.Compare(a) == 0; }
  friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
  friend bool operator!=(const CString& a, const char* b) { return a.Compare(b) != 0; }
  friend bool operator!=(const char* a, const CString& b) { return b.Compare(a) != 0; }
  friend bool operator!=(const CString& a, const CString& b) { return a.s_ != b.s_; }
  friend bool operator<(const CString& a, const CString& b) { return a.s_ < b.s_; }

  // Parts out of range are cut to the text, never read past it.
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Left(int count) const;
  CString Right(int count) const;
  CString SpanIncluding(const char* set) const;
  CString SpanExcluding(const char* set) const;

  // -1 when not found.
  int Find(char ch, int start = 0) const;
  int Find(const char* text, int start = 0) const;
  int ReverseFind(char ch) const;
  int FindOneOf(const char* set) const;

  void MakeUpper();
  void MakeLower();
  void MakeReverse();
  CString& TrimLeft(const char* set = " \t\r\n\v\f");
  CString& TrimRight(const char* set = " \t\r\n\v\f");
  CString& Trim(const char* set = " \t\r\n\v\f") { TrimRight(set); return TrimLeft(set); }

  int Replace(char from, char to);
  int Replace(const char* from, const char* to);
  int Remove(char ch);
  int Insert(int index, char ch);
  int Insert(int index, const char* text);
  int Delete(int index, int count = 1);

  void Format(const char* format, ...);
  void FormatV(const char* format, va_list args);
  void AppendFormat(const char* format, ...);
  // The string-table text of the id from the resource module; FALSE and
  // empty when there is none.
  BOOL LoadString(UINT id);

  // A writable buffer of at least minLength characters; ReleaseBuffer takes
  // the length back (-1: up to the terminating zero).
  char* GetBuffer(int minLength = 0);
  char* GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);

 private:
  std::string s_;
};
