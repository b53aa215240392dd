// The MML dialogue's text rules, each list rule checked on all three forms
// of a list (the target's block, a vector of texts, keyed), which must
// agree.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "mmltext.h"

namespace {

// A block's texts up to its first empty text, as the channel window holds
// them.
std::vector<std::string> VectorOf(const char* block) {
  std::vector<std::string> texts;
  for (const char* p = block; p && *p; p += strlen(p) + 1) texts.push_back(p);
  return texts;
}

std::string Shown(const char* text) { return text ? "\"" + std::string(text) + "\"" : "null"; }

int Length(const char* line) { return (int)strlen(line); }

// Block literals: the last NUL is the one the string literal adds.
const char kExecuted[] = "EXECUTED\0DONE\0";
const char kEmptyBlock[] = "\0";
// "LATER" stands behind the empty text that ends the block.
const char kEndedEarly[] = "FIRST\0\0LATER\0";

}  // namespace

TEST(ListText, TheLineAfterItsLeadingBlanksIsOneOfTheTexts) {
  // Confirmation replies, which an operator may type in either case, are
  // taken with the line in upper case; the list's own texts are not
  // upper-cased.
  const char replies[] = "Y\0YES\0ok\0";
  struct {
    const char* line;
    const char* block;
    bool upper;
    const char* spaces;  // found with spaces passed over
    const char* tabs;    // found with spaces and tabs passed over
  } rows[] = {
      {"EXECUTED", kExecuted, false, "EXECUTED", "EXECUTED"},
      {"DONE", kExecuted, false, "DONE", "DONE"},
      {"   DONE", kExecuted, false, "DONE", "DONE"},
      {"\tDONE", kExecuted, false, 0, "DONE"},
      {" \t DONE", kExecuted, false, 0, "DONE"},
      {"DONE ", kExecuted, false, 0, 0},
      {"DONE\t", kExecuted, false, 0, 0},
      {"done", kExecuted, false, 0, 0},
      {"NOT DONE", kExecuted, false, 0, 0},
      {"DON", kExecuted, false, 0, 0},
      {"DONEX", kExecuted, false, 0, 0},
      {"", kExecuted, false, 0, 0},
      {"   ", kExecuted, false, 0, 0},
      {"DONE", kEmptyBlock, false, 0, 0},
      {"", kEmptyBlock, false, 0, 0},
      {"DONE", 0, false, 0, 0},
      {"FIRST", kEndedEarly, false, "FIRST", "FIRST"},
      {"LATER", kEndedEarly, false, 0, 0},
      {"YES", replies, true, "YES", "YES"},
      {"yes", replies, true, "YES", "YES"},
      {"  y", replies, true, "Y", "Y"},
      {"\ty", replies, true, 0, "Y"},
      {"Yes ", replies, true, 0, 0},
      {"YE", replies, true, 0, 0},
      {"", replies, true, 0, 0},
      {"NO", replies, true, 0, 0},
      {"ok", replies, true, 0, 0},
      {"OK", replies, true, 0, 0},
      {"YES", kEmptyBlock, true, 0, 0},
      {"YES", 0, true, 0, 0},
      {"LATER", kEndedEarly, true, 0, 0},
  };
  for (const auto& row : rows) {
    std::vector<std::string> list = VectorOf(row.block);
    int length = Length(row.line);
    SCOPED_TRACE(Shown(row.line) + (row.upper ? " in upper case" : ""));
    if (row.upper) {
      EXPECT_STREQ(row.spaces, FindListTextUpper(row.line, length, row.block, BLANKS_SPACES));
      EXPECT_STREQ(row.spaces, FindListTextUpper(row.line, length, list, BLANKS_SPACES));
      EXPECT_STREQ(row.tabs, FindListTextUpper(row.line, length, row.block, BLANKS_SPACES_AND_TABS));
      EXPECT_STREQ(row.tabs, FindListTextUpper(row.line, length, list, BLANKS_SPACES_AND_TABS));
      continue;
    }
    TListKeys keys;
    keys.Build(row.block);
    EXPECT_STREQ(row.spaces, FindListText(row.line, length, row.block, BLANKS_SPACES));
    EXPECT_STREQ(row.spaces, FindListText(row.line, length, list, BLANKS_SPACES));
    EXPECT_STREQ(row.spaces, FindListText(row.line, length, keys, BLANKS_SPACES));
    EXPECT_STREQ(row.tabs, FindListText(row.line, length, row.block, BLANKS_SPACES_AND_TABS));
    EXPECT_STREQ(row.tabs, FindListText(row.line, length, list, BLANKS_SPACES_AND_TABS));
    EXPECT_STREQ(row.tabs, FindListText(row.line, length, keys, BLANKS_SPACES_AND_TABS));
  }
}

TEST(ListText, TheFoundTextIsTheListsOwn) {
  TListKeys keys;
  keys.Build(kExecuted);
  const char* done = kExecuted + strlen(kExecuted) + 1;
  EXPECT_EQ(done, FindListText("DONE", 4, kExecuted, BLANKS_SPACES));
  EXPECT_EQ(done, FindListText("DONE", 4, keys, BLANKS_SPACES));
  std::vector<std::string> list = VectorOf(kExecuted);
  EXPECT_EQ(list[1].c_str(), FindListText("DONE", 4, list, BLANKS_SPACES));
}

TEST(ListText, AnEmptyTextInAVectorIsPassedOver) {
  std::vector<std::string> list = {"", "DONE", ""};
  EXPECT_STREQ("DONE", FindListText("DONE", 4, list, BLANKS_SPACES));
  EXPECT_EQ(nullptr, FindListText("", 0, list, BLANKS_SPACES));
  EXPECT_EQ(nullptr, FindListText("  ", 2, list, BLANKS_SPACES));
  EXPECT_EQ(nullptr, FindEnding("X", 1, list));
  EXPECT_EQ(nullptr, FindEnding("", 0, list));
  EXPECT_EQ(nullptr, FindListTextUpper("", 0, list, BLANKS_SPACES));
}

TEST(Ending, TheLineEndsWithOneOfTheTexts) {
  const char prompts[] = "<\0NAME:\0:\0";
  struct {
    const char* line;
    const char* block;
    const char* found;
  } rows[] = {
      {"<", prompts, "<"},
      {"EXCHANGE<", prompts, "<"},
      {"\r\n<", prompts, "<"},
      {"< ", prompts, 0},
      {"<\t", prompts, 0},
      // The first text that ends the line, in the list's order.
      {"NAME:", prompts, "NAME:"},
      {"USER NAME:", prompts, "NAME:"},
      {"PASSWORD:", prompts, ":"},
      {"name:", prompts, ":"},
      {"", prompts, 0},
      // A text longer than the line never matches.
      {"E:", "NAME:\0", 0},
      {"AME:", "NAME:\0", 0},
      // Case matters; the last character alone does not make a match.
      {"SAC>", "sac>\0", 0},
      {"XAC>", "SAC>\0", 0},
      {"<", kEmptyBlock, 0},
      {"<", 0, 0},
      {"FIRST", kEndedEarly, "FIRST"},
      {"LATER", kEndedEarly, 0},
  };
  for (const auto& row : rows) {
    TListKeys keys;
    keys.Build(row.block);
    std::vector<std::string> list = VectorOf(row.block);
    int length = Length(row.line);
    SCOPED_TRACE(Shown(row.line));
    EXPECT_STREQ(row.found, FindEnding(row.line, length, row.block));
    EXPECT_STREQ(row.found, FindEnding(row.line, length, list));
    EXPECT_STREQ(row.found, FindEnding(row.line, length, keys));
    EXPECT_EQ(row.found ? 1 : 0, EndsWithAny(row.line, row.block));
  }
}

TEST(Ending, TheGivenLengthIsTheLine) {
  // The raw text of a line may hold a NUL; what counts is the length given.
  const char raw[] = "AB<\0XYZ";
  TListKeys keys;
  keys.Build("<\0");
  EXPECT_STREQ("<", FindEnding(raw, 3, "<\0"));
  EXPECT_STREQ("<", FindEnding(raw, 3, keys));
  EXPECT_EQ(nullptr, FindEnding(raw, 2, keys));
  EXPECT_EQ(nullptr, FindEnding(raw, 0, keys));
}

TEST(Ending, NullTextsEndNothing) {
  EXPECT_EQ(0, EndsWithAny(0, "<\0"));
  EXPECT_EQ(0, EndsWithAny("<", 0));
  EXPECT_EQ(0, EndsWithAny("", kEmptyBlock));
  EXPECT_EQ(nullptr, FindEnding(0, 0, std::vector<std::string>{"<"}));
  EXPECT_TRUE(EndsWithText("SAC>", 4, ">"));
  EXPECT_FALSE(EndsWithText("SAC>", 4, ""));
  EXPECT_FALSE(EndsWithText(">", 1, ">>"));
  EXPECT_FALSE(EndsWithText(0, 0, ">"));
}

TEST(Prompt, ExchangePromptsComeBeforeSubCommandPrompts) {
  struct {
    const char* line;
    const char* prompts;
    const char* subPrompts;
    int kind;
  } rows[] = {
      {"<", "<\0", ":\0", PROMPT_EXCHANGE},
      {"NAME:", "<\0", ":\0", PROMPT_SUBCOMMAND},
      {"< ", "<\0", ":\0", PROMPT_NONE},
      {"", "<\0", ":\0", PROMPT_NONE},
      // A text in both lists is an exchange prompt.
      {"X<", "<\0", "<\0", PROMPT_EXCHANGE},
      {":", kEmptyBlock, ":\0", PROMPT_SUBCOMMAND},
      {"<", kEmptyBlock, kEmptyBlock, PROMPT_NONE},
      {"<", 0, 0, PROMPT_NONE},
  };
  for (const auto& row : rows) {
    TListKeys prompts, subPrompts;
    prompts.Build(row.prompts);
    subPrompts.Build(row.subPrompts);
    int length = Length(row.line);
    SCOPED_TRACE(Shown(row.line));
    EXPECT_EQ(row.kind, PromptKindOf(row.line, length, row.prompts, row.subPrompts));
    EXPECT_EQ(row.kind, PromptKindOf(row.line, length, VectorOf(row.prompts), VectorOf(row.subPrompts)));
    EXPECT_EQ(row.kind, PromptKindOf(row.line, length, prompts, subPrompts));
  }
}

TEST(Blank, OnlySpacesAndTabsAreBlank) {
  struct {
    const char* line;
    bool blank;
  } rows[] = {{"", true},       {" ", true},     {"\t \t", true}, {"  x", false},
              {"x  ", false},   {"\f", false},   {" \v", false},  {";", false}};
  for (const auto& row : rows) EXPECT_EQ(row.blank, IsBlankLine(row.line)) << Shown(row.line);
  EXPECT_TRUE(IsBlankLine(0));
  EXPECT_STREQ("X", SkipLeadingBlanks("  X", BLANKS_SPACES));
  EXPECT_STREQ("\tX", SkipLeadingBlanks(" \tX", BLANKS_SPACES));
  EXPECT_STREQ("X", SkipLeadingBlanks(" \t X", BLANKS_SPACES_AND_TABS));
  EXPECT_EQ(nullptr, SkipLeadingBlanks(0, BLANKS_SPACES));
}

TEST(Echo, TheTwoEnginesTellAnEchoTheirOwnWay) {
  struct {
    const char* line;
    const char* command;
    bool lacks;  // cmdcore: one character of the command may be missing
    bool adds;   // the channel window: one character may follow the command
  } rows[] = {
      {"ZZTEST;", "ZZTEST;", true, true},
      {"   ZZTEST;", "ZZTEST;", true, true},
      {"ZZTES;", "ZZTEST;", true, false},
      {"ZTEST;", "ZZTEST;", true, false},
      {"ZZTEST", "ZZTEST;", true, false},
      {"ZZTEST;X", "ZZTEST;", false, true},
      {"ZZTEST;XY", "ZZTEST;", false, false},
      {"ZZTES", "ZZTEST;", false, false},
      {"ZXTEST;", "ZZTEST;", false, false},
      // Only cmdcore trims the command.
      {"ZZTEST;", "  ZZTEST;  ", true, false},
      // Tabs are not passed over.
      {"\tZZTEST;", "ZZTEST;", false, false},
      // No command: only an empty line is its echo, and only for cmdcore.
      {"", "", true, false},
      {"X", "", false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Shown(row.line) + " / " + Shown(row.command));
    EXPECT_EQ(row.lacks, EchoLacksAtMostOne(row.line, row.command));
    EXPECT_EQ(row.lacks, EchoLacksAtMostOne(row.line, strlen(row.line), row.command)) << "with its length";
    EXPECT_EQ(row.adds, EchoAddsAtMostOne(row.line, row.command));
  }
}
