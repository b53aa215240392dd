// Text and token helpers shared by the suite's deliverables. All work in
// place on 8-bit texts in caller buffers; results are 0/1 unless said.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

// Four characters at a time: nonzero when one of the word's bytes is zero,
// or below `limit` (at most 128).
inline uint32_t WordHasZeroByte(uint32_t word) { return (word - 0x01010101u) & ~word & 0x80808080u; }
inline uint32_t WordHasByteBelow(uint32_t word, unsigned limit) {
  return (word - 0x01010101u * limit) & ~word & 0x80808080u;
}

// The scans of plain text take sixteen characters a step where the
// processor has SSE2 (the build targets every i686, so the choice is made
// when the program runs); the word scans stay for the others.
bool ProcessorHasSse2();

// Searching and testing.
int IsEmptyOrBlank(const char* text);
char* FindTextNoCase(const char* text, const char* sought);
char* EndsWith(const char* text, const char* ending, int caseSensitive);
char* SkipBlanks(const char* text);
char* FindBlank(const char* text);
// Static empty text when not found; valid until the next call.
const char* SkipPastFirst(const char* text, const char* sought);
const char* SkipPastLast(const char* text, const char* sought);
// multi: texts each ended by NUL, the block ended by one more NUL.
const char* SkipPastAnyOf(const char* text, const char* multi, int caseSensitive);
// list: null-terminated array of texts.
int StringInList(const char* text, const char* const* list, int caseSensitive);
int ConsistsOf(const char* text, const char* set);
int IsDecimalNumber(const char* text, int signAllowed);
int CountChar(const char* text, char c);
int CountTokens(const char* text, const char* delimiters);
int WildcardMatch(const char* text, const char* pattern);
int WildcardMatchAt(const char* text, int textPos, const char* pattern, int patternPos);

// Copying and building.
char* CopyStringN(char* destination, const char* source, int size);
// useMalloc: block from malloc (free it with free), else from new[].
char* DuplicateString(const char* text, int extra, int useMalloc);
char* CopyUntilChar(char* destination, const char* text, char c);
// destination holds at least maximum + 7 bytes.
char* MakePrintable(char* destination, const char* text, int maximum);
char* DecodeCharCodes(char* destination, const char* text);
int GetToken(char* destination, const char* text, const char* delimiters, int n, int quotes);
int GetTokenFromEnd(char* destination, const char* text, const char* delimiters, int n, int quotes);
int GetKeyValue(char* destination, const char* list, const char* key, const char* delimiters);
// Static result, shared by the whole process.
const char* TextBefore(const char* text, const char* separator);
// Block from malloc; null for an empty list.
char* JoinToMultiString(const std::vector<std::string>& texts);

// Editing in place.
int StrToLower(char* text);
int StrToUpper(char* text);
void TrimLeft(char* text, char c = 0);
void TrimRight(char* text, char c = 0);
int TrimBoth(char* text, char c = 0);
int TrimLeftChars(char* text, const char* set);
int TrimRightChars(char* text, const char* set);
void TrimStdString(std::string& text);
void StripLineEnd(char* text);
void ApplyBackspaces(char* text);
void TruncateString(char* text, int length, int ellipsis);
void CenterString(char* text, int width);
char* InsertString(char* text, const char* inserted, int position);
int RemoveSubstring(char* text, const char* sought, int caseSensitive);
void DeleteChars(char* text, int position, int count);
char* ReplaceChar(char* text, char c, char replacement, int caseSensitive);
char* ReplaceAll(char* text, const char* sought, const char* replacement, int caseSensitive);
void CollapseRepeats(char* text, char c);
int RemoveToken(char* text, const char* delimiters, int n);
