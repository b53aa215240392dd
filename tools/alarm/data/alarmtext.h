// The printout text routines every printout reader of the alarm tool
// shares, the recognisers of connection-loss and busy printouts, and the
// alarm class and category lists an exchange sends at every logon
// ("alclp;", "alacp;").
#pragma once

#include <bitset>

#include "vclfw.h"

// A set of delimiter characters.
typedef std::bitset<256> TDelimiters;
TDelimiters DelimitersOf(const AnsiString& characters);
// Tab and blank: the delimiters of every printout token.
const TDelimiters& TabAndBlank();

// Token n (from 0) of the text: runs of other characters between runs of
// delimiters, leading delimiters skipped. True when the token is not empty.
bool GetToken(const AnsiString& text, const TDelimiters& delimiters, int n, AnsiString& token);
bool GetTokenByChars(const AnsiString& text, const AnsiString& delimiters, int n, AnsiString& token);
// Every character a decimal digit; an empty text counts as digits.
bool IsDigits(const AnsiString& text);
// Field n (from 1) of the text split at every delimiter; empty when there
// are fewer fields.
AnsiString GetField(const AnsiString& text, char delimiter, int n);
// The pieces between delimiters; a delimiter at the very end gives no
// empty piece. False only without a list.
bool SplitText(const AnsiString& text, char delimiter, TStrings* list);

// An ordered list of texts addressed by a number from 0.
class TNameNumberPairs {
 public:
  virtual ~TNameNumberPairs() {}
  int Count() const { return names_.Count(); }
  void Set(int n, const AnsiString& text);  // adds empty entries up to n
  AnsiString Get(int n) const;              // empty outside the list
  int IndexOf(const AnsiString& text) const;  // exact, -1 when missing
  void Assign(const TNameNumberPairs& other) { names_.Assign(other.names_); }
  void Clear() { names_.Clear(); }
  void Append(const AnsiString& text) { names_.Add(text); }

 protected:
  TStringList names_;
};

// The class names in printout order; the index of a name is its class index.
class TAlarmClasses : public TNameNumberPairs {
 public:
  bool Parse(const TStrings& lines);
};

// The distinct category names in order of first appearance (the display
// list: the index of a name is its category index), and the names and
// texts by category number.
class TAlarmCategories : public TNameNumberPairs {
 public:
  bool Parse(const TStrings& lines);
  void Assign(const TAlarmCategories& other);
  int NameCount() const { return names.Count(); }
  int TextCount() const { return texts.Count(); }
  AnsiString NameByNumber(int n) const { return names.Get(n); }
  AnsiString TextByNumber(int n) const { return texts.Get(n); }

 private:
  TNameNumberPairs names;
  TNameNumberPairs texts;
};

// Class-level tests on printouts.
class TGeneralPrintoutAnalyzer {
 public:
  static bool IsCpNotObtainableLine(const AnsiString& line);
  static bool HasCpNotObtainable(const TStrings& lines);
  static bool HasLine(const TStrings& lines, const AnsiString& text);
  static bool IsFunctionBusy(const TStrings& lines);
};
