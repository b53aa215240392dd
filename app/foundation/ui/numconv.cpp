// Number texts of the converter.
#include "numconv.h"

#include <stdio.h>
#include <string.h>

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// Example: "h'1A2B" loses its prefix and gives 6699. A bare "0x" is too short to count as a
// prefix, so strict refuses it and otherwise the x fails as a digit. Reading stops after eight
// digits, whatever follows them.
bool HexTextToValue(const char* text, bool strict, DWORD& value) {
  value = 0;
  if (!text) return false;
  size_t length = strlen(text);
  bool prefix = length > 2 && ((text[0] == 'h' || text[0] == 'H') ? text[1] == '\'' : text[0] == '0' && (text[1] == 'x' || text[1] == 'X'));
  if (prefix)
    text += 2;
  else if (strict)
    return false;
  DWORD result = 0;
  for (int i = 0; i < 8 && text[i]; ++i) {
    int digit = HexDigit(text[i]);
    if (digit < 0) return false;
    result = result << 4 | (DWORD)digit;
  }
  value = result;
  return true;
}

// An empty or null text succeeds with 0. Past 32 digits the earliest ones are shifted out at the
// top.
bool BinaryTextToValue(const char* text, DWORD& value) {
  value = 0;
  DWORD result = 0;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == ' ') continue;
    if (*p != '0' && *p != '1') return false;
    result = result << 1 | (DWORD)(*p - '0');
  }
  value = result;
  return true;
}

std::string ValueToBinaryText(DWORD value) {
  int group = 0;
  // Finds the highest group of four that is not zero; 0x25 gives group 1 and so "0010 0101". Group
  // 0 needs no test, because it is shown even for 0.
  for (int g = 7; g > 0; --g)
    if (value >> (4 * g)) {
      group = g;
      break;
    }
  std::string text;
  for (int g = group; g >= 0; --g) {
    if (!text.empty()) text += ' ';
    for (int bit = 3; bit >= 0; --bit) text += (value >> (4 * g + bit)) & 1 ? '1' : '0';
  }
  return text;
}

std::string ValueToHexText(DWORD value) {
  char text[16];
  wsprintfA(text, value <= 0xFFFF ? "h'%04lX" : "h'%08lX", value);
  return text;
}

// Example: 0x00410042 becomes " A B" and, with the first zero byte skipped, "A B". The value 0
// gives an empty text.
std::string ValueToChars(DWORD value) {
  char bytes[5];
  for (int i = 0; i < 4; ++i) {
    BYTE byte = (BYTE)(value >> (8 * (3 - i)));
    bytes[i] = byte ? (char)byte : ' ';
  }
  bytes[4] = 0;
  char shown[5];
  // The buffer form converts exactly four characters and adds no end, so it is set here.
  OemToCharBuffA(bytes, shown, 4);
  shown[4] = 0;
  // Blanks that stand for zero bytes are left out; a real blank stops it.
  int skip = 0;
  while (skip < 4 && !(BYTE)(value >> (8 * (3 - skip)))) ++skip;
  return std::string(shown + skip);
}

// Example: "AB" gives 0x4142. The cast to BYTE keeps characters above 127 from spreading their
// sign into the upper bytes.
DWORD CharsToValue(const char* text) {
  char oem[5] = {0};
  int length = text ? (int)strnlen(text, 4) : 0;
  if (length) CharToOemBuffA(text, oem, length);
  DWORD value = 0;
  for (int i = 0; i < length; ++i) value = value << 8 | (BYTE)oem[i];
  return value;
}

int NumberFormatOfWord(const char* word, DWORD& value) {
  value = 0;
  size_t length = word ? strlen(word) : 0;
  if (length < 1 || length > 13) return 0;
  // Hexadecimal must be tried first, since sscanf would read "0x1F" as the decimal number 0.
  if (HexTextToValue(word, true, value)) return 2;
  long number = 0;
  if (sscanf(word, "%ld", &number) == 1) {
    // A negative number is kept as its 32-bit pattern, -1 as 0xFFFFFFFF; ConvertedNumberText casts
    // back to long when it writes a decimal.
    value = (DWORD)number;
    return 1;
  }
  return 0;
}

std::string ConvertedNumberText(DWORD value, int format) {
  char text[16] = "";
  if (format == 1)
    wsprintfA(text, value <= 0xFFFF ? "H'%04lX" : "H'%08lX", value);
  else if (format == 2)
    wsprintfA(text, "%ld", (long)value);
  return text;
}
