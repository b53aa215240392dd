// The printout text routines, the class and category lists and the
// printout recognisers.
#include "alarmtext.h"

// Splits printout text into tokens, fields and pieces, and builds the class and category lists
// from an exchange's printouts. GetToken treats a run of delimiters as one gap, while GetField and
// SplitText keep the empty pieces between neighbouring delimiters, so the two styles can number
// the same text differently. Both Parse methods empty names_ and pass the printout to ParseRows,
// which finds the table and calls back for its rows. The unsigned conversion here keeps characters
// above 127 from becoming negative bit indexes.
TDelimiters DelimitersOf(const AnsiString& characters) {
  TDelimiters set;
  for (char c : characters) set.set((unsigned char)c);
  return set;
}

const TDelimiters& TabAndBlank() {
  static const TDelimiters set = DelimitersOf("\t ");
  return set;
}

bool GetToken(const AnsiString& text, const TDelimiters& delimiters, int n, AnsiString& token) {
  // Cleared before text is read, so text and token must not be the same object.
  token.clear();
  if (n < 0) return false;
  size_t i = 0, size = text.size();
  for (int k = 0;; ++k) {
    while (i < size && delimiters.test((unsigned char)text[i])) ++i;
    if (i >= size) return false;
    size_t start = i;
    while (i < size && !delimiters.test((unsigned char)text[i])) ++i;
    if (k == n) {
      token = text.substr(start, i - start);
      return !token.empty();
    }
  }
}

bool GetTokenByChars(const AnsiString& text, const AnsiString& delimiters, int n, AnsiString& token) {
  return GetToken(text, DelimitersOf(delimiters), n, token);
}

bool IsDigits(const AnsiString& text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Neighbouring delimiters enclose an empty field: in a;;b field 2 is empty and field 3 is b.
AnsiString GetField(const AnsiString& text, char delimiter, int n) {
  if (n < 1) return AnsiString();
  size_t start = 0;
  for (int k = 1;; ++k) {
    size_t end = text.find(delimiter, start);
    if (k == n) return text.substr(start, end == AnsiString::npos ? AnsiString::npos : end - start);
    if (end == AnsiString::npos) return AnsiString();
    start = end + 1;
  }
}

bool SplitText(const AnsiString& text, char delimiter, TStrings* list) {
  if (!list) return false;
  // Emptied before text is read, so text must not be one of this list's own lines.
  list->Clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(delimiter, start);
    // Taking the size as the end puts start beyond it, which ends the loop after the last piece.
    if (end == AnsiString::npos) end = text.size();
    list->Add(text.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

void TNameNumberPairs::Set(int n, const AnsiString& text) {
  if (n < 0) return;
  while (names_.Count() <= n) names_.Add(AnsiString());
  names_.SetString(n, text);
}

AnsiString TNameNumberPairs::Get(int n) const {
  return n >= 0 && n < names_.Count() ? names_[n] : AnsiString();
}

int TNameNumberPairs::IndexOf(const AnsiString& text) const {
  for (int i = 0; i < names_.Count(); ++i)
    if (names_[i] == text) return i;
  return -1;
}

// The lines after the header that marks the list (its first blank-separated
// field): each row given to the reader, until "END" (true) or the last line.
template <class Row>
static bool ParseRows(const TStrings& lines, const char* header, Row row) {
  // Lines before the header are skipped, even an END. A missing END or an exception from the row
  // reader gives false, yet the rows handled before it stay in the lists, so a caller must go by
  // the result.
  try {
    bool inList = false;
    for (int i = 0; i < lines.Count(); ++i) {
      AnsiString line = Trim(lines[i]);
      if (line.empty()) continue;
      if (!inList) {
        inList = GetField(line, ' ', 1) == header;
        continue;
      }
      AnsiString first;
      GetToken(line, TabAndBlank(), 0, first);
      if (first == "END") return true;
      if (!first.empty() && IsDigits(first)) row(line, first);
    }
  } catch (...) {
  }
  return false;
}

bool TAlarmClasses::Parse(const TStrings& lines) {
  Clear();
  // The printed class number only marks the line as a row and is then dropped: 3 A2 as the third
  // row gets index 2. A row without a name still adds an empty entry, which keeps later indexes in
  // step with the rows.
  return ParseRows(lines, "ACLNO", [this](const AnsiString& line, const AnsiString&) {
    AnsiString name;
    GetToken(line, TabAndBlank(), 1, name);
    Append(name);
  });
}

bool TAlarmCategories::Parse(const TStrings& lines) {
  Clear();
  return ParseRows(lines, "ALCATNO", [this](const AnsiString& line, const AnsiString& first) {
    // StrToInt raises on a number too large: the parse fails.
    int n = StrToInt(first);
    AnsiString name, text;
    GetToken(line, TabAndBlank(), 1, name);
    GetToken(line, TabAndBlank(), 2, text);
    names.Set(n, name);
    texts.Set(n, text);
    // Category numbers and display indexes differ: 1 APT as the first row is stored under number 1
    // but has index 0. A name repeated under another number adds no second display entry.
    if (IndexOf(name) < 0) Append(name);
  });
}

// Hides the base class's Assign, which is not virtual and copies the display names alone; a call
// through a base reference would leave the numbered names and texts as they were.
void TAlarmCategories::Assign(const TAlarmCategories& other) {
  TNameNumberPairs::Assign(other);
  names.Assign(other.names);
  texts.Assign(other.texts);
}

// Compares the whole trimmed line and minds case, so one of these texts inside a longer line does
// not count as a lost connection.
bool TGeneralPrintoutAnalyzer::IsCpNotObtainableLine(const AnsiString& line) {
  static const char* const kLines[] = {"CP NOT OBTAINABLE",      "CP not obtainable", "CONNECTION INTERRUPTED",
                                       "MML SERVER UNREACHABLE", "LOGGED OFF",        "SYSTEM RESTARTED"};
  AnsiString trimmed = Trim(line);
  for (const char* text : kLines)
    if (trimmed == text) return true;
  return false;
}

bool TGeneralPrintoutAnalyzer::HasCpNotObtainable(const TStrings& lines) {
  for (int i = 0; i < lines.Count(); ++i)
    if (IsCpNotObtainableLine(lines[i])) return true;
  return false;
}

bool TGeneralPrintoutAnalyzer::HasLine(const TStrings& lines, const AnsiString& text) {
  for (int i = 0; i < lines.Count(); ++i)
    if (Trim(lines[i]) == text) return true;
  return false;
}

// NOT ACCEPTED alone does not count as busy; the two lines may stand anywhere and in either order.
bool TGeneralPrintoutAnalyzer::IsFunctionBusy(const TStrings& lines) {
  return HasLine(lines, "NOT ACCEPTED") && HasLine(lines, "FUNCTION BUSY");
}
