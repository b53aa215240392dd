// Numbers as exchange texts show them: decimal, hexadecimal as H'1A2B,
// binary in groups of four, and up to four characters.
#pragma once

#include <windows.h>

#include <string>

// A prefix "h'", "H'", "0x" or "0X" counts only when more follows; strict
// refuses a text without one. Up to 8 digits are read; false (value 0) for
// any other character.
bool HexTextToValue(const char* text, bool strict, DWORD& value);
// Blanks are skipped; false (value 0) for anything but 0, 1 and blanks.
bool BinaryTextToValue(const char* text, DWORD& value);
// From the group of four that holds the highest set bit, groups apart by a
// blank: 5 is "0101", 0 is "0000".
std::string ValueToBinaryText(DWORD value);
// "h'%04lX" up to 0xFFFF, else "h'%08lX".
std::string ValueToHexText(DWORD value);
// The four bytes from the most significant, zero bytes as blanks, OEM to
// ANSI; leading blanks that stand for zero bytes are left out.
std::string ValueToChars(DWORD value);
// At most 4 characters, ANSI to OEM, packed most significant first.
DWORD CharsToValue(const char* text);

// What the word at a view's caret opens the converter on: a strict
// hexadecimal text gives QV_CALC_HEX (2), a signed decimal number
// QV_CALC_DECIMAL (1); 0 when the word is no number (the view then takes
// characters). Words of 1 to 13 characters only.
int NumberFormatOfWord(const char* word, DWORD& value);
// The text that replaces a number converted from format: hexadecimal
// "H'%04lX"/"H'%08lX" for a decimal one, decimal for a hexadecimal one,
// empty for anything else.
std::string ConvertedNumberText(DWORD value, int format);
