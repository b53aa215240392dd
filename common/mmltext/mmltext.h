// The text rules of the MML dialogue that cmdcore's receive engine and the
// program's channel window both apply to what an exchange sends: a line
// against the target's string lists, the prompt at the end of a line, the
// confirmation replies, blank lines and echoed commands.
//
// A string list comes in one of three forms: the target's block (texts each
// ended by a NUL, the block by an empty text; null for none), a vector of
// texts, or a block keyed by `TListKeys`. An empty text never matches: in a
// block it ends the list, in a vector it is passed over. Case matters unless
// a rule says otherwise.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

// The blanks passed over at the start of a line before it is compared with
// a list: cmdcore passes over spaces and tabs, the channel window only
// spaces.
enum TLeadingBlanks { BLANKS_SPACES = 0, BLANKS_SPACES_AND_TABS = 1 };

const char* SkipLeadingBlanks(const char* text, TLeadingBlanks blanks);

// A line with nothing but spaces and tabs, or none at all.
bool IsBlankLine(const char* text);

// The line (of the given length) ends with the text; an empty text never
// ends a line.
bool EndsWithText(const char* line, int length, const char* text);

// One of the target's string lists, keyed by the last character of its
// texts, so that a line is compared only with texts that can match it. It
// points into the block, which must outlive it.
class TListKeys {
 public:
  TListKeys() { Clear(); }
  void Build(const char* block);
  // The first text the line ends with, or null.
  const char* EndOf(const char* line, int length) const;
  // The first text equal to the line, or null.
  const char* EqualTo(const char* line, int length) const;
  // Some text of the list ends with the character.
  bool MayEndWith(unsigned char c) const { return (lastChars[c >> 5] >> (c & 31)) & 1; }
  // The last characters of the list's texts join those of `into` (a set of
  // 256 bits), so that one look tells a line that none of several lists
  // holds.
  void JoinLastChars(uint32_t into[8]) const;
  // The length of the list's longest text; 0 for an empty list.
  int Longest() const { return longest; }

 private:
  struct TEntry {
    const char* text;
    int length;
  };
  void Clear();
  uint32_t lastChars[8];
  int longest;
  std::vector<TEntry> entries;
};

// The first text of the list that the line (of the given length) ends
// with, or null.
const char* FindEnding(const char* line, int length, const char* block);
const char* FindEnding(const char* line, int length, const std::vector<std::string>& list);
inline const char* FindEnding(const char* line, int length, const TListKeys& keys) {
  return keys.EndOf(line, length);
}

// 1 when the text ends with one of the block's texts, else 0; null texts
// give 0.
int EndsWithAny(const char* text, const char* block);

// The text of the list that the line is, once its leading blanks are
// passed over, or null. The line is NUL-terminated; length is its length.
const char* FindListText(const char* line, int length, const char* block, TLeadingBlanks blanks);
const char* FindListText(const char* line, int length, const std::vector<std::string>& list,
                         TLeadingBlanks blanks);
const char* FindListText(const char* line, int length, const TListKeys& keys, TLeadingBlanks blanks);

// The same with the line taken in upper case (the confirmation replies
// that an operator may type in either case); the list's texts are compared
// as they are.
const char* FindListTextUpper(const char* line, int length, const char* block, TLeadingBlanks blanks);
const char* FindListTextUpper(const char* line, int length, const std::vector<std::string>& list,
                              TLeadingBlanks blanks);

// The prompt a line ends with: 0 one of the exchange's prompts, 1 (when
// none of those) one of the sub-command prompts, -1 none.
enum { PROMPT_NONE = -1, PROMPT_EXCHANGE = 0, PROMPT_SUBCOMMAND = 1 };
template <class List>
int PromptKindOf(const char* line, int length, const List& prompts, const List& subPrompts) {
  if (FindEnding(line, length, prompts)) return PROMPT_EXCHANGE;
  if (FindEnding(line, length, subPrompts)) return PROMPT_SUBCOMMAND;
  return PROMPT_NONE;
}

// Echoes of the last command, the two ways the engines tell that an
// exchange repeated it (to ask for a confirmation).
// cmdcore's: the line without its leading spaces equals the command
// without its leading and trailing spaces, or lacks one character of it.
bool EchoLacksAtMostOne(const char* line, const char* command);
// The same for a line whose length is known (it holds no NUL).
bool EchoLacksAtMostOne(const char* line, size_t lineLength, const char* command);
// The same for a command already without its leading and trailing spaces,
// of the given length (asked of every line: the command is trimmed once).
bool EchoLacksAtMostOne(const char* line, size_t lineLength, const char* command, size_t commandLength);
// The command without its leading and trailing spaces: where it starts,
// and its length.
const char* TrimmedCommand(const char* command, size_t* length);
// The channel window's: the line without its leading spaces starts with
// the (non-empty) command and has at most one character more.
bool EchoAddsAtMostOne(const char* line, const char* command);
