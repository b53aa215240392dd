// The symbol classes of a printout model and the hand-coded data types that
// its "D" terminals use.
#include <cstring>

#include "ppmgrammar.h"

namespace {

// ASCII classes only: characters above 127 are none of these.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isHex(char c) { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool isWhite(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// `available` is an end index counted from the start of `text`, not from `from`. With "12.5", from
// 3 and available 4, the result is 1; a start at or past the end gives 0.
int countDigits(const char* text, int from, int available) {
  int i = from;
  while (i < available && isDigit(text[i])) ++i;
  return i - from;
}

// Exactly `count` digits are tested and must fit before `available`; a further hex digit after
// them is not looked at and does not spoil the match.
bool hexRun(const char* text, int from, int available, int count) {
  if (from + count > available) return false;
  for (int i = from; i < from + count; ++i)
    if (!isHex(text[i])) return false;
  return true;
}

// Sets `length` to 0 even when it fails, so a caller must go by the return value before using the
// length.
bool recogniseUnsigned(const char* text, int available, int& length, const terminalSymbol*) {
  length = countDigits(text, 0, available);
  return length > 0;
}

// A letter must come first; "AB-1_x=" gives 6. A trailing hyphen is taken too, so "AB- " gives 3.
bool recogniseVariable(const char* text, int available, int& length, const terminalSymbol*) {
  if (available < 1 || !isLetter(text[0])) return false;
  int i = 1;
  while (i < available &&
         (isLetter(text[i]) || isDigit(text[i]) || text[i] == '-' || text[i] == '_'))
    ++i;
  length = i;
  return true;
}

// "H'", `leading` hex digits and, when `split`, an optional blank and four
// more hex digits.
bool recogniseHex(const char* text, int available, int& length, int leading, bool split) {
  if (available < 2 || text[0] != 'H' || text[1] != '\'') return false;
  if (!hexRun(text, 2, available, leading)) return false;
  int i = 2 + leading;
  if (split) {
    // Just one blank is skipped. With two, hexRun starts on the second blank and the whole match
    // fails, instead of falling back to the leading digits.
    if (i < available && text[i] == ' ') ++i;
    if (!hexRun(text, i, available, 4)) return false;
    i += 4;
  }
  length = i;
  return true;
}

// The size in the name is the leading digits plus the four of the second group, here 4 + 4.
// "H'12AB 34CD" gives 2 + 4 + 1 + 4 = 11, and 10 without the blank.
bool recogniseHex8(const char* t, int a, int& l, const terminalSymbol*) {
  return recogniseHex(t, a, l, 4, true);
}
bool recogniseHex7(const char* t, int a, int& l, const terminalSymbol*) {
  return recogniseHex(t, a, l, 3, true);
}
bool recogniseHex6(const char* t, int a, int& l, const terminalSymbol*) {
  return recogniseHex(t, a, l, 2, true);
}
bool recogniseHex5(const char* t, int a, int& l, const terminalSymbol*) {
  return recogniseHex(t, a, l, 1, true);
}
// Without a second group the size equals the leading digits: "H'12AB 34CD" gives 6, and the blank
// and the rest stay unread.
bool recogniseHex4(const char* t, int a, int& l, const terminalSymbol*) {
  return recogniseHex(t, a, l, 4, false);
}
bool recogniseHex3(const char* t, int a, int& l, const terminalSymbol*) {
  return recogniseHex(t, a, l, 3, false);
}
bool recogniseHex2(const char* t, int a, int& l, const terminalSymbol*) {
  return recogniseHex(t, a, l, 2, false);
}
bool recogniseHex1(const char* t, int a, int& l, const terminalSymbol*) {
  return recogniseHex(t, a, l, 1, false);
}

bool recogniseCharacter(const char* text, int available, int& length, const terminalSymbol*) {
  if (available < 1) return false;
  // The cast makes bytes above 127 count as characters; where char is signed they would be
  // negative and fail the test against the blank.
  unsigned char c = (unsigned char)text[0];
  if (c <= ' ' || c == 127) return false;
  length = 1;
  return true;
}

bool recogniseLineFeed(const char* text, int available, int& length, const terminalSymbol*) {
  if (available < 1 || text[0] != '\n') return false;
  length = 1;
  return true;
}

// Accepts "#10" to "#15". What follows is not examined, so "#123" matches with length 3.
bool recogniseDecadic(const char* text, int available, int& length, const terminalSymbol*) {
  if (available < 3 || text[0] != '#' || text[1] != '1' || text[2] < '0' || text[2] > '5')
    return false;
  length = 3;
  return true;
}

bool recogniseDecinum(const char* text, int available, int& length, const terminalSymbol*) {
  int whole = countDigits(text, 0, available);
  int fraction = 0;
  // Digits are needed after the point but not before it: "12.5" gives 2 + 1 + 1 = 4, ".5" gives 2,
  // and "12." leaves fraction at 0 and gives 2.
  if (whole < available && text[whole] == '.') fraction = countDigits(text, whole + 1, available);
  if (fraction > 0) {
    length = whole + 1 + fraction;
    return true;
  }
  // A trailing "." without digits is left for the next token.
  if (whole == 0) return false;
  length = whole;
  return true;
}

// Unlike a VARIABLE it may begin with a digit or a sign such as '#', but '-' and '_' end it.
bool recogniseSymbolic(const char* text, int available, int& length, const terminalSymbol*) {
  int i = 0;
  while (i < available && (isLetter(text[i]) || isDigit(text[i]) || text[i] == '#' ||
                           text[i] == '%' || text[i] == '+'))
    ++i;
  length = i;
  return i > 0;
}

bool isVariable(const terminalSymbol* symbol) {
  // The type letter has to be tested before the cast below, which is unchecked and valid only for
  // a handCodedRegexp.
  if (symbol->type() != 'D') return false;
  const APDI_DataType* type = static_cast<const handCodedRegexp*>(symbol)->dataType();
  return type && type->index == APDI_DT_VARIABLE;
}

// A sentence competes only with a VARIABLE match (or none): it must not
// swallow texts that other terminals already explain.
bool recogniseSentence(const char* text, int available, int& length,
                       const terminalSymbol* best) {
  if (best && !isVariable(best)) return false;
  if (available < 1 || !isLetter(text[0])) return false;
  int i = 1;
  while (i < available) {
    char c = text[i];
    if (c == ' ') {
      // A single blank between words belongs to the sentence; a trailing
      // blank at the end of the text does not.
      if (i + 1 >= available || isWhite(text[i + 1])) break;
      // The character after the blank is known to be in range and not white, so both are taken.
      // "OUT OF SERVICE  X" goes from 3 to 5 at the first blank and ends with length 14 at the
      // double one.
      i += 2;
      continue;
    }
    // After the first letter only white space ends a sentence; digits and punctuation are part of
    // it.
    if (isWhite(c)) break;
    ++i;
  }
  length = i;
  return true;
}

// Each row's index equals its position. The size tells the 'H' rows apart and is -1 elsewhere.
// isVariable() compares the index with APDI_DT_VARIABLE, so the VARIABLE row must keep agreeing
// with that constant.
const APDI_DataType g_dataTypes[APDI_DATATYPE_COUNT] = {
    {0, 'U', -1, recogniseUnsigned, "UNSIGNED"},
    {1, 'V', -1, recogniseVariable, "VARIABLE"},
    {2, 'H', 8, recogniseHex8, "HEX_8"},
    {3, 'H', 7, recogniseHex7, "HEX_7"},
    {4, 'H', 6, recogniseHex6, "HEX_6"},
    {5, 'H', 5, recogniseHex5, "HEX_5"},
    {6, 'H', 4, recogniseHex4, "HEX_4"},
    {7, 'H', 3, recogniseHex3, "HEX_3"},
    {8, 'H', 2, recogniseHex2, "HEX_2"},
    {9, 'H', 1, recogniseHex1, "HEX_1"},
    {10, 'C', -1, recogniseCharacter, "CHARACTER"},
    {11, 'F', -1, recogniseLineFeed, "LINEFEED"},
    {12, 'D', -1, recogniseDecadic, "DECADIC"},
    {13, 'N', -1, recogniseDecinum, "DECINUM"},
    {14, 'B', -1, recogniseSymbolic, "SYMBOLIC"},
    {15, 'S', -1, recogniseSentence, "SENTENCERX"},
};

// The caller owns the copy and frees it with delete[]. Null becomes an empty string, so the
// symbols can use their texts without a null check.
char* copyText(const char* text) {
  if (!text) text = "";
  size_t n = std::strlen(text);
  char* copy = new char[n + 1];
  std::memcpy(copy, text, n + 1);
  return copy;
}

}  // namespace

const APDI_DataType* APDI_DataTypeTable() { return g_dataTypes; }

// The size matters for 'H' alone: ('H', 6) finds HEX_6, ('H', 9) finds nothing, and 'U' is found
// with whatever size is passed. An unknown letter gives null.
const APDI_DataType* APDI_FindDataType(char letter, int size) {
  for (const APDI_DataType& type : g_dataTypes) {
    if (type.letter != letter) continue;
    if (letter == 'H' && type.size != size) continue;
    return &type;
  }
  return nullptr;
}

// ------------------------------------------------------------------ symbols

grammarSymbol::grammarSymbol(int number, int tokenCode, char type)
    : numberM(number), tokenCodeM(tokenCode), typeM(type) {}
grammarSymbol::~grammarSymbol() {}
bool grammarSymbol::isTerminal() const { return false; }

terminalSymbol::terminalSymbol(int number, int tokenCode, char type)
    : grammarSymbol(number, tokenCode, type), significantM(1) {}
terminalSymbol::~terminalSymbol() {}
bool terminalSymbol::isTerminal() const { return true; }
bool terminalSymbol::match(const char*, int, int&, const terminalSymbol*) const { return false; }

// The length is taken from the copy, not from the argument, which may be null. This needs textM to
// be declared before lengthM, as members are initialised in declaration order.
plainTextSymbol::plainTextSymbol(int number, int tokenCode, const char* text)
    : terminalSymbol(number, tokenCode, 'F'), textM(copyText(text)),
      lengthM((int)std::strlen(textM)) {}
plainTextSymbol::~plainTextSymbol() { delete[] textM; }

bool plainTextSymbol::match(const char* text, int available, int& length,
                            const terminalSymbol*) const {
  // An empty text must not match, since it would yield a token that takes no input. The test also
  // ensures that text[0] may be read below.
  if (lengthM == 0 || lengthM > available) return false;
  if (text[0] != textM[0]) return false;
  if (std::memcmp(text, textM, lengthM) != 0) return false;
  length = lengthM;
  return true;
}

dynamicRegexp::dynamicRegexp(int number, int tokenCode, const char* text)
    : terminalSymbol(number, tokenCode, 'P'), textM(copyText(text)) {}
dynamicRegexp::~dynamicRegexp() { delete[] textM; }
bool dynamicRegexp::match(const char*, int, int&, const terminalSymbol*) const { return false; }

// The data type is only pointed to and not freed by the destructor, so it has to outlive the
// symbol, as the static table rows do.
handCodedRegexp::handCodedRegexp(int number, int tokenCode, const APDI_DataType* dataType)
    : terminalSymbol(number, tokenCode, 'D'), dataTypeM(dataType) {}
handCodedRegexp::~handCodedRegexp() {}

bool handCodedRegexp::match(const char* text, int available, int& length,
                            const terminalSymbol* best) const {
  if (!dataTypeM || available < 1) return false;
  int n = 0;
  // The recogniser writes to a local, so `length` stays untouched on failure. A result of zero or
  // one beyond the available text is refused as well.
  if (!dataTypeM->recognise(text, available, n, best) || n < 1 || n > available) return false;
  length = n;
  return true;
}

// Derives the short name from the full one: the first character is dropped whatever it is, then
// separators, and the name runs to the next separator. "<block state>" gives "block"; an empty
// full name gives an empty short name.
nonTerminalSymbol::nonTerminalSymbol(int number, const char* fullName)
    : grammarSymbol(number, -1, 'R'), shortNameM(nullptr), fullNameM(copyText(fullName)) {
  auto separator = [](char c) { return c == ':' || c == '>' || c == ' '; };
  const char* p = fullNameM[0] ? fullNameM + 1 : fullNameM;
  while (*p && separator(*p)) ++p;
  const char* end = p;
  while (*end && !separator(*end)) ++end;
  shortNameM = new char[end - p + 1];
  std::memcpy(shortNameM, p, end - p);
  shortNameM[end - p] = 0;
}
nonTerminalSymbol::~nonTerminalSymbol() {
  delete[] shortNameM;
  delete[] fullNameM;
}
bool nonTerminalSymbol::isTerminal() const { return false; }

// Carries a token code like a terminal, yet isTerminal() answers false, so code that sorts symbols
// must not infer one from the other.
abstractSymbol::abstractSymbol(int number, int tokenCode, bool column)
    : grammarSymbol(number, tokenCode, 'C'), columnM(column ? 1 : 0) {}
abstractSymbol::~abstractSymbol() {}
bool abstractSymbol::isTerminal() const { return false; }

Entry::~Entry() {}
