// The MML dialogue's text rules: every form of a list goes through the same
// comparisons, so that cmdcore and the channel window cannot drift apart.
#include "mmltext.h"

#include <ctype.h>
#include <string.h>

namespace {

bool IsLeadingBlank(char c, TLeadingBlanks blanks) {
  return c == ' ' || (c == '\t' && blanks == BLANKS_SPACES_AND_TABS);
}

// The length test comes before memcmp, so the comparison cannot start before the line. For "USER
// NAME:" (10) and "NAME:" (5) it compares the 5 bytes from offset 5.
bool EndsWith(const char* line, int length, const char* text, int textLength) {
  return textLength > 0 && textLength <= length && memcmp(line + length - textLength, text, (size_t)textLength) == 0;
}

bool Equals(const char* line, int length, const char* text, int textLength) {
  return textLength > 0 && textLength == length && memcmp(line, text, (size_t)length) == 0;
}

// Only the line is upper-cased, so a list text "ok" matches neither "ok" nor "OK". The cast to
// unsigned char is needed because toupper is undefined for most negative values.
bool EqualsUpper(const char* line, int length, const char* text, int textLength) {
  if (textLength <= 0 || textLength != length) return false;
  for (int i = 0; i < length; ++i)
    if ((char)toupper((unsigned char)line[i]) != text[i]) return false;
  return true;
}

// The first text of the list for which match (text, its length) holds.
template <class Match>
const char* FirstOf(const char* block, Match match) {
  if (!block) return 0;
  // Each step passes the text and its NUL. In "EXECUTED\0DONE\0" the texts start at 0 and 9, and
  // offset 14 holds the empty text that ends the walk.
  for (const char* text = block; *text;) {
    int length = (int)strlen(text);
    if (match(text, length)) return text;
    text += length + 1;
  }
  return 0;
}

// The pointer returned is into the list's own string, so it holds only as long as the list is
// neither changed nor destroyed.
template <class Match>
const char* FirstOf(const std::vector<std::string>& list, Match match) {
  for (const std::string& text : list)
    if (!text.empty() && match(text.c_str(), (int)text.size())) return text.c_str();
  return 0;
}

template <class List>
const char* FindEndingIn(const char* line, int length, const List& list) {
  if (!line) return 0;
  return FirstOf(list, [&](const char* text, int textLength) { return EndsWith(line, length, text, textLength); });
}

// Shared by the exact and the upper-case rules, which differ only in the compare function passed
// in.
template <class List, class Compare>
const char* FindAfterBlanks(const char* line, int length, const List& list, TLeadingBlanks blanks, Compare compare) {
  if (!line) return 0;
  const char* rest = SkipLeadingBlanks(line, blanks);
  // The length shrinks by the blanks passed over: "   DONE" has length 7, rest starts at 3, and 4
  // characters are compared.
  int restLength = length - (int)(rest - line);
  return FirstOf(list, [&](const char* text, int textLength) { return compare(rest, restLength, text, textLength); });
}

}  // namespace

// The loop stops at the closing NUL, since that is no blank; a null text is given back as null.
const char* SkipLeadingBlanks(const char* text, TLeadingBlanks blanks) {
  if (!text) return 0;
  while (IsLeadingBlank(*text, blanks)) ++text;
  return text;
}

// Other white space, such as a form feed, makes the line not blank.
bool IsBlankLine(const char* text) {
  if (!text) return true;
  for (; *text; ++text)
    if (*text != ' ' && *text != '\t') return false;
  return true;
}

bool EndsWithText(const char* line, int length, const char* text) {
  return line && text && EndsWith(line, length, text, (int)strlen(text));
}

// ------------------------------------------------------------ keyed lists

void TListKeys::Clear() {
  memset(lastChars, 0, sizeof lastChars);
  longest = 0;
  entries.clear();
}

// The callback always answers false, so FirstOf runs through the whole block instead of stopping
// at a match. The entries keep the block's order, which decides which text is found first; a null
// block leaves the keys empty.
void TListKeys::Build(const char* block) {
  Clear();
  FirstOf(block, [&](const char* text, int length) {
    unsigned char last = (unsigned char)text[length - 1];
    // 256 bits in eight words: the upper three bits of the character pick the word, the lower five
    // the bit. '<' is 60, so word 1, bit 28.
    lastChars[last >> 5] |= 1u << (last & 31);
    if (length > longest) longest = length;
    entries.push_back(TEntry{text, length});
    return false;
  });
}

// The bits are added to those already there, so the caller must clear the set before the first
// list.
void TListKeys::JoinLastChars(uint32_t into[8]) const {
  for (int i = 0; i < 8; ++i) into[i] |= lastChars[i];
}

const char* TListKeys::EndOf(const char* line, int length) const {
  // The length is tested first because the last character is read next. A line whose last
  // character ends no text is turned away without a comparison.
  if (length <= 0 || !MayEndWith((unsigned char)line[length - 1])) return 0;
  for (const TEntry& entry : entries)
    if (EndsWith(line, length, entry.text, entry.length)) return entry.text;
  return 0;
}

const char* TListKeys::EqualTo(const char* line, int length) const {
  // A line longer than the longest text cannot equal one, so it is turned away before the entries
  // are compared.
  if (length <= 0 || length > longest || !MayEndWith((unsigned char)line[length - 1])) return 0;
  for (const TEntry& entry : entries)
    if (Equals(line, length, entry.text, entry.length)) return entry.text;
  return 0;
}

// ------------------------------------------------------------ list rules

const char* FindEnding(const char* line, int length, const char* block) { return FindEndingIn(line, length, block); }

const char* FindEnding(const char* line, int length, const std::vector<std::string>& list) {
  return FindEndingIn(line, length, list);
}

// A null text is caught before strlen; a null block finds nothing.
int EndsWithAny(const char* text, const char* block) {
  return text && FindEnding(text, (int)strlen(text), block) ? 1 : 0;
}

// Only leading blanks are passed over: "DONE " with a trailing space does not match "DONE".
const char* FindListText(const char* line, int length, const char* block, TLeadingBlanks blanks) {
  return FindAfterBlanks(line, length, block, blanks, Equals);
}

const char* FindListText(const char* line, int length, const std::vector<std::string>& list,
                         TLeadingBlanks blanks) {
  return FindAfterBlanks(line, length, list, blanks, Equals);
}

// The blanks must go before the keys are asked, because EqualTo compares the whole line. A line of
// blanks alone leaves length 0 and gives null.
const char* FindListText(const char* line, int length, const TListKeys& keys, TLeadingBlanks blanks) {
  if (!line) return 0;
  const char* rest = SkipLeadingBlanks(line, blanks);
  return keys.EqualTo(rest, length - (int)(rest - line));
}

const char* FindListTextUpper(const char* line, int length, const char* block, TLeadingBlanks blanks) {
  return FindAfterBlanks(line, length, block, blanks, EqualsUpper);
}

const char* FindListTextUpper(const char* line, int length, const std::vector<std::string>& list,
                              TLeadingBlanks blanks) {
  return FindAfterBlanks(line, length, list, blanks, EqualsUpper);
}

// ------------------------------------------------------------ echoes

bool EchoLacksAtMostOne(const char* line, const char* command) {
  return line && EchoLacksAtMostOne(line, strlen(line), command);
}

// Trims the command on each call; for many lines against one command, trim once and use the
// overload that takes both lengths.
bool EchoLacksAtMostOne(const char* line, size_t lineLength, const char* command) {
  if (!line || !command) return false;
  size_t commandLength = 0;
  command = TrimmedCommand(command, &commandLength);
  return EchoLacksAtMostOne(line, lineLength, command, commandLength);
}

// The result points into the command and is not cut off at the end, so it must be used with the
// length: "  ZZTEST;  " gives offset 2 and length 7. Spaces alone give length 0. The command must
// not be null.
const char* TrimmedCommand(const char* command, size_t* length) {
  command = SkipLeadingBlanks(command, BLANKS_SPACES);
  size_t n = strlen(command);
  while (n && command[n - 1] == ' ') --n;
  *length = n;
  return command;
}

bool EchoLacksAtMostOne(const char* line, size_t lineLength, const char* command, size_t commandLength) {
  if (!line || !command) return false;
  // Asked of every line of a reply: most start with no blank.
  const char* text = *line == ' ' ? SkipLeadingBlanks(line, BLANKS_SPACES) : line;
  size_t textLength = lineLength - (size_t)(text - line);
  if (textLength == commandLength) return memcmp(text, command, commandLength) == 0;
  // From here the line is exactly one character shorter than the command; other differences in
  // length are no echo.
  if (textLength + 1 != commandLength) return false;
  // The exchange may have swallowed one character of the command.
  size_t i = 0;
  while (i < textLength && text[i] == command[i]) ++i;
  // At the first difference one character of the command is skipped and the rest must agree.
  // "ZTEST;" against "ZZTEST;" differs at 1, then "TEST;" equals "TEST;". If only the last
  // character is missing, no bytes remain to compare and the result is true.
  return memcmp(text + i, command + i + 1, textLength - i) == 0;
}

// The command is compared as given, with its spaces. The one extra character may be anything, as
// only the command's length is compared: "ZZTEST;X" is an echo of "ZZTEST;", "ZZTEST;XY" is not.
bool EchoAddsAtMostOne(const char* line, const char* command) {
  if (!line || !command) return false;
  const char* text = SkipLeadingBlanks(line, BLANKS_SPACES);
  size_t commandLength = strlen(command);
  size_t textLength = strlen(text);
  return commandLength > 0 && textLength >= commandLength && textLength <= commandLength + 1 &&
         memcmp(text, command, commandLength) == 0;
}
