// The built-in string lists and key codes of the types. Each list is a
// MultiString literal: every text ends with "\0" and the literal's own NUL
// ends the list.
#include "tgtravix.h"

// Fixed per-type tables behind three lookups: a target's default text lists, its name in the
// prompts file and its key codes. One type index selects the same position in all three tables, so
// their rows must stay in the same order. The lookups check the index first and report a bad one
// with null or false. Lists are handed out as pointers to constant data, while key codes are
// copied into the caller's record.
#define ETX "\x03"
#define LF "\n"

namespace {

// List 1, exchange prompts.
const char kPromptsRavix11[] = ETX "<\0" "< \0" " <\0" "r>\0";
const char kPromptsRavix3[] = ETX "<\0";
// The tests match these as case-sensitive endings of the received text, so a trailing space needs
// its own entry. A "<" right after a line feed matches here through LF "<", but not in the Ravix
// 11 list, which has no such entry.
const char kPromptsRavix20[] = ETX "<\0" LF "<\0" " <\0" "< \0" "#\0" "# \0" "r>\0" "$ \0" "sword:\0";
const char kPromptsOss[] = ETX "<\0" LF "<\0" "*<\0" "< \0" "#\0" "# \0" " name: \0" "word: \0" "Domain: \0"
    "UP??\0" "lt: y]\0" "[no]:\0" "/no) :\0" " [n] ?\0" "[y] ?\0" "trc>\0" "cpt<\0" "cpt< \0" "ftp>\0"
    "Shell>\0" "abort): \0" "lt: all]\0" "< cr>:\0" "\"l\" or \"q\"\0" "lt: y ]\0" "lt: n ]\0" "o)]:\0" "DO:\0"
    "copy. :\0" ":\\>\0" "serid:\0" "word:\0";
const char kPromptsSarnex40[] = ETX "<\0" LF "<\0" "< \0" ">\0" ETX ">\0" "> \0" ">:\0" ": \0" "?\0" "? \0" "]\0"
    "] \0" "]:\0" "\":\0" "cpt<\0" "cpt< \0" "name:\0" "No)\0" "No) \0" "\"l\" or \"q\"\0";
// The bare ":" makes this list broad: a text ending in "Password:" matches it as well as list 15.
const char kPromptsGeneric[] = ETX "<\0" LF "<\0" ":\0" ": \0" "$\0" "$ \0" ">\0" "> \0" "? \0" "ftp>\0" "Shell>\0";

// List 2, sub-command prompts.
const char kSubRavix11[] = ETX ":\0" ": \0" " :\0";
const char kSubRavix3[] = ETX ":\0";
const char kSubRavix20[] = ETX ":\0" LF ":\0" " :\0" ": \0" "ADDR:\0";
const char kSubOss[] = ETX ":\0" LF ":\0" "*:\0" ": \0" "ADDR:\0";
const char kSubSarnex40[] = ETX ":\0" LF ":\0" "ADDR:\0";
const char kSubGeneric[] = ETX ":\0" LF ":\0" "*:\0";

// Lists 3 to 11, the same for every type (10 has none).
const char kConfirmReplies[] = ";\0";
const char kDialogueEnd[] = "END;\0";

// Lists 15 and 16 when the prompts file gives none.
const char kPasswordBoth[] = "assword:\0" "assword: \0" "PASSWORD:\0" "PASSWORD: \0";
// Without the lower-case endings, "Password:" matches nothing here, as the comparison is
// case-sensitive.
const char kPasswordUpper[] = "PASSWORD:\0" "PASSWORD: \0";
// Dropping the first letter lets one entry match both "Password:" and "password:".
const char kPasswordLower[] = "assword:\0" "assword: \0";
const char kFailureAuthorization[] = "AUTHORIZATION FAILURE\0";
const char kFailureLogin[] = "Login failed\0" "Login incorrect\0";
const char kFailureOss[] = "Login failed\0" "Login incorrect\0" "AUTHORIZATION FAILURE\0";
const char kFailureSarnex40[] = "Logon failure\0" "AUTHORIZATION FAILURE\0";
const char kFailureGeneric[] = "Login failed\0" "Login incorrect\0" "authentication failure\0"
    "AUTHORIZATION FAILURE\0";

struct TTypeLists {
  const char* prompts;
  const char* subPrompts;
  const char* password;
  const char* failure;
};

// Sarnex 30 shares the Ravix 20 prompts, so editing those changes both types; only its password
// and failure lists differ.
const TTypeLists kTypeLists[RAVIX_TYPE_COUNT] = {
    {kPromptsRavix11, kSubRavix11, kPasswordBoth, kFailureAuthorization},     // Ravix 11
    {kPromptsRavix3, kSubRavix3, kPasswordUpper, kFailureAuthorization},      // Ravix 3
    {kPromptsRavix20, kSubRavix20, kPasswordUpper, kFailureAuthorization},    // Ravix 20
    {kPromptsRavix20, kSubRavix20, kPasswordLower, kFailureLogin},            // Sarnex 30
    {kPromptsOss, kSubOss, kPasswordBoth, kFailureOss},                       // OSS (Corvid)
    {kPromptsSarnex40, kSubSarnex40, kPasswordBoth, kFailureSarnex40},        // Sarnex 40
    {kPromptsGeneric, kSubGeneric, kPasswordBoth, kFailureGeneric},           // Generic NE
    {kPromptsGeneric, kSubGeneric, kPasswordBoth, kFailureGeneric},           // Hexo (NCLI)
};

const char* const kPromptsNames[RAVIX_TYPE_COUNT] = {"ravix11",    "ravix3",   "ravix20", "sarnex30",
                                                     "osscorvid",  "sarnex40", "generic", "hexoncli"};

const TargetKeyCodes kKeysRavix11 = {0x3000D, 0x30004, 0x3000D, 0x10000};
const TargetKeyCodes kKeysRavix3 = {0x30002, 0x30004, 0x30003, 0x30004};
const TargetKeyCodes kKeysBreakReturn = {0x3000D, 0x30004, 0x3000D, 0x3000D};
const TargetKeyCodes kKeysBreakEot = {0x3000D, 0x30004, 0x3000D, 0x30004};

// A new type needs an entry here too: a shorter initialiser still compiles and leaves a null
// pointer, which RavixDefaultKeys would dereference.
const TargetKeyCodes* const kTypeKeys[RAVIX_TYPE_COUNT] = {
    &kKeysRavix11,  &kKeysRavix3,      &kKeysBreakEot,     &kKeysBreakEot,
    &kKeysBreakReturn, &kKeysBreakEot, &kKeysBreakReturn, &kKeysBreakEot,
};

}  // namespace

const char* RavixDefaultList(int typeIndex, int list) {
  if (typeIndex < 0 || typeIndex >= RAVIX_TYPE_COUNT) return 0;
  const TTypeLists& lists = kTypeLists[typeIndex];
  switch (list) {
    case TRG_LIST_PROMPTS: return lists.prompts;
    case TRG_LIST_SUBPROMPTS: return lists.subPrompts;
    case TRG_LIST_PASSWORD: return lists.password;
    case TRG_LIST_LOGIN_FAILURE: return lists.failure;
    // Any other list number is passed on without the type, so its answer cannot differ between
    // types.
    default: return ExchangeCommonList(list);
  }
}

const char* RavixPromptsName(int typeIndex) {
  return typeIndex >= 0 && typeIndex < RAVIX_TYPE_COUNT ? kPromptsNames[typeIndex] : 0;
}

// On false the caller's record is left untouched; on true it is wholly overwritten, and later
// changes to it do not reach the table.
bool RavixDefaultKeys(int typeIndex, TargetKeyCodes* keys) {
  if (typeIndex < 0 || typeIndex >= RAVIX_TYPE_COUNT || !keys) return false;
  *keys = *kTypeKeys[typeIndex];
  return true;
}
