// What the documentation look-ups find in a window's lines: the keyword of
// the last command or job printout, the help context of "@" lines, the word
// and parameter of a typed line and the document-type dialog's keywords.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "doctext.h"

namespace {

// Lines of a window: "<" alone is the prompt, and "FAULT CODE n" lines
// carry fault code n for the target.
class TLines : public TDocLines {
 public:
  TLines(std::initializer_list<const char*> lines) : lines(lines.begin(), lines.end()) {}
  int Count() const override { return (int)lines.size(); }
  // at() throws for an index outside the window, so a look-up that runs past either end fails its
  // test instead of reading stray memory.
  std::string Line(int index) const override { return lines.at(index); }
  bool IsPrompt(const std::string& text) const override { return text == "<"; }
  int FaultCode(const std::string& text) const override {
    // The prefix is 11 characters with its blank, so "FAULT CODE 12" gives 12. Without digits atoi
    // gives 0, the same answer as for a line that is no fault line.
    return text.compare(0, 11, "FAULT CODE ") == 0 ? atoi(text.c_str() + 11) : 0;
  }
  // "*** ALARM" lines are alarms, "CEASING" ones their end, "HEAD" ones
  // printout headers.
  int LineKind(const std::string& text) const override {
    // Each count is the length of the prefix beside it. A text shorter than the prefix compares
    // unequal, so short and empty lines fall through to KindOther.
    if (text.compare(0, 9, "*** ALARM") == 0) return KindAlarm;
    if (text.compare(0, 7, "CEASING") == 0) return KindCeasing;
    if (text.compare(0, 4, "HEAD") == 0) return KindHeader;
    return KindOther;
  }
  bool StartsWithReplyWord(const std::string& text) const override {
    // The comparison starts at the text's first character, so an indented line matches only if the
    // caller has stripped its blanks. An empty list matches nothing.
    for (const std::string& word : replyWords)
      if (text.compare(0, word.size(), word) == 0) return true;
    return false;
  }
  int ManualPageMarks() const override { return marks; }
  std::vector<std::string> lines;
  std::vector<std::string> replyWords;
  // With this default a window offers no manual pages unless a test sets the marks itself.
  int marks = ManPagesNone;
};

// Category 7 goes with a word taken as a command and 0 with a printout's own text. The last
// command decides: in the first row CRE wins over the earlier EXIDP, and a last command with no
// line below it gives 0 rather than falling back to an older one.
TEST(ExtractPrintoutKeyword, FindsTheLastCommandAndWhatItsReplySays) {
  struct Row {
    const char* what;
    TLines lines;
    int found;
    const char* keyword;
    int category;
    const char* fault;
  } rows[] = {
      {"rejected, with the fault code after NOT ACCEPTED",
       {"<EXIDP;", "EXECUTED", "<CRE:DEV=X;", "NOT ACCEPTED", "FAULT CODE 12", "<"}, 1, "CRE", 7, "FAULT CODE 12"},
      {"a printout names itself", {"<allip;", "", "ALARM LIST", "A1  APT"}, 1, "ALARM LIST", 0, ""},
      {"prompts and lines without letters are passed", {"<RLCRP:CELL=A;", "<", "123", "EXECUTED"}, 1, "RLCRP", 7, ""},
      {"a long word that ends the line is no command description", {"; LONGCOMMAND", "EXECUTED"}, 1,
       "LONGCOMMAND", 0, ""},
      {"a short one is", {"; ALLIP", "EXECUTED"}, 1, "ALLIP", 7, ""},
      {"a word stopped by the semicolon is", {"LONGCOMMAND;", "EXECUTED"}, 1, "LONGCOMMAND", 7, ""},
      {"a job's printout after ORDERED and the prompt",
       {"<CACLP;", "ORDERED", "<", "  Time Data Printout", "FAULT CODE 7"}, 1, "Time Data Printout", 0, "FAULT CODE 7"},
      {"the window ends before the reply", {"<EXIDP;", "EXECUTED", "<ALLIP;"}, 0, "", 0, ""},
      {"no command at all", {"JUST TEXT", "MORE TEXT"}, 0, "", 0, ""},
  };
  for (const Row& row : rows) {
    // A new result for each row, so the rows that find nothing also prove that keyword, category
    // and fault code stay empty or zero.
    TDocKeyword found;
    EXPECT_EQ(row.found, ExtractPrintoutKeyword(row.lines, found)) << row.what;
    EXPECT_EQ(row.keyword, found.keyword) << row.what;
    EXPECT_EQ(row.category, found.category) << row.what;
    EXPECT_EQ(row.fault, found.faultCode) << row.what;
  }
  // The automatic look-up forms its own fault-code text.
  TDocKeyword found;
  TLines rejected{"<CRE:DEV=X;", "NOT ACCEPTED", "FAULT CODE 12"};
  // The same three lines gave "FAULT CODE 12" in the first row. With false as the last argument
  // the command is still found, but the fault text is left empty.
  ASSERT_EQ(1, ExtractPrintoutKeyword(rejected, found, false));
  EXPECT_EQ("", found.faultCode);
}

// Leading blanks and tabs are skipped and the letter's case is ignored. "@L" gives 1457, but in
// "@LOOP" another letter follows and the result is 406, as for "@" alone or the unlisted "@Q". The
// slash is an exception: "@/SET" still gives 1464.
TEST(AtCommandHelpContext, TheLetterCountsWhenAWordEndsAfterIt) {
  struct Row {
    const char* line;
    int context;
  } rows[] = {{"@L", 1457},      {"@l", 1457},      {"  \t@L", 1457}, {"@LOOP", 406},  {"@L 3", 1457},
              {"@L!c", 1457},    {"@L/x", 1457},    {"@L+", 1457},    {"@L-", 1457},   {"@/", 1464},
              {"@/SET", 1464},   {"@E", 1452},      {"@x", 1452},     {"@O", 1461},    {"@S", 1461},
              {"@P", 1459},      {"@R", 1460},      {"@W", 1463},     {"@Q", 406},     {"@", 406},
              {"@SET {A}", 406}, {"@A", 1448},      {"@T", 1462}};
  for (const Row& row : rows) EXPECT_EQ(row.context, AtCommandHelpContext(row.line)) << row.line;
  // A line without "@" gives 0, which callers can tell from the 406 of an "@" line that matches no
  // letter.
  EXPECT_EQ(0, AtCommandHelpContext("EXIDP;"));
}

// In "CRE:DEV=X,CELL=A;" caret 12 lies in CELL and gives "CELL=A", caret 6 lies in DEV and gives
// "DEV=X". A caret in the command word or past the semicolon gives no parameter. A bare word is
// category 7 when short, like ALLIP, and 0 when it is as long as ALLOCATE or other text follows
// it. With block set the whole text is the word.
TEST(FirstWordRequest, TheWordTheCategoryAndTheParameterUnderTheCaret) {
  struct Row {
    const char* text;
    bool block;
    int caret;
    int result;
    const char* word;
    int category;
    bool hasParameter;
    const char* parameter;
  } rows[] = {
      {"CRE:DEV=X;", false, 1, 1, "CRE", 7, false, ""},
      {"CRE:DEV=X,CELL=A;", false, 12, 1, "CRE", 7, true, "CELL=A"},
      {"CRE:DEV=X,CELL=A;", false, 6, 1, "CRE", 7, true, "DEV=X"},
      {"  CRE: DEV=X;", false, 9, 1, "CRE", 7, true, "DEV=X"},
      {"CRE:DEV=X;  ", false, 12, 1, "CRE", 7, false, ""},
      {"ALLIP", false, 0, 1, "ALLIP", 7, false, ""},
      {"ALLOCATE", false, 0, 1, "ALLOCATE", 0, false, ""},
      {"LIST ALL", false, 0, 1, "LIST", 0, false, ""},
      {"CRE:DEV=X;", true, 0, 1, "CRE:DEV=X;", 7, false, ""},
      {"", false, 0, 0, "", 0, false, ""},
      {"   ", false, 0, 0, "", 0, false, ""},
      {"#comment", false, 0, 0, "", 0, false, ""},
      {"!comment", false, 0, 0, "", 0, false, ""},
  };
  for (const Row& row : rows) {
    TDocTextRequest request;
    EXPECT_EQ(row.result, FirstWordRequest(row.text, row.block, row.caret, false, request)) << row.text;
    EXPECT_EQ(row.word, request.text) << row.text;
    EXPECT_EQ(row.category, request.category) << row.text;
    EXPECT_EQ(row.hasParameter, request.hasParameter) << row.text << " at " << row.caret;
    EXPECT_EQ(row.parameter, request.parameter) << row.text << " at " << row.caret;
  }
  TDocTextRequest request;
  EXPECT_EQ(0, FirstWordRequest("/* note */", false, 0, true, request)) << "a comment of a /* target";
}

// The word needs a start character before it and something after it: "<ALLIP" fails because the
// line ends with the word, "<AB;" because two characters are too few. A "!" after the start
// character is passed over.
TEST(CommandWordSpan, ACommandStartThenAWordOfThreeCharactersOrMore) {
  struct Row {
    const char* text;
    bool slash;
    int found;
    const char* word;
  } rows[] = {{"<CRE:DEV=X;", false, 1, "CRE"},  {"  :ALLIP;", false, 1, "ALLIP"}, {"<!EXIDP;", false, 1, "EXIDP"},
              {"CRE:DEV=X;", false, 0, ""},     {"<AB;", false, 0, ""},          {"<ALLIP", false, 0, ""},
              {"*/*RLCRP;", true, 1, "RLCRP"},  {"*RLCRP;", false, 0, ""}};
  for (const Row& row : rows) {
    int start = -1, end = -1;
    EXPECT_EQ(row.found, CommandWordSpan(row.text, row.slash, start, end)) << row.text;
    if (row.found) {
      // The end is one past the word's last character: "<CRE:DEV=X;" gives 1 and 4, hence a length
      // of 3.
      EXPECT_EQ(row.word, std::string(row.text + start, end - start)) << row.text;
    }
  }
}

TEST(BuildDocKeywordList, CommandsAndTheFirstLineOfEachPrintout) {
  TLines lines{"OLD PRINTOUT",         "<EXIDP;",        "EXCHANGE IDENTITY DATA", "IDENTITY  NODE1", "END",
               "SECOND PRINTOUT HEAD", "<ALLIP:ACAT=X;", "*** ALARM 12 A1",        "cp fault",         "MORE",
               "<CRE:DEV=X;",          "NOT ACCEPTED",   "FAULT CODE 4",           "<",                "<EXIDP;",
               "<END;",                "<EXECUTED",      "X"};
  std::vector<TDocListItem> items;
  BuildDocKeywordList(lines, 2, 17, items);
  std::vector<std::pair<std::string, int>> got;
  for (const TDocListItem& item : items) got.push_back({item.keyword, item.category});
  // Comparing whole vectors checks order as well as content. Commands have category 7, printout
  // heads 8, and the text under the alarm 6, with "cp fault" turned into capitals.
  std::vector<std::pair<std::string, int>> expected = {{"EXIDP", 7},   {"EXCHANGE IDENTITY DATA", 8},
                                                       {"SECOND PRINTOUT HEAD", 8}, {"ALLIP", 7},
                                                       {"CP FAULT", 6}, {"CRE", 7}};
  EXPECT_EQ(expected, got);
}

TEST(BuildDocKeywordList, PromptsAloneGiveNoKeyword) {
  TLines prompts{"<", "<", "<"};
  std::vector<TDocListItem> items;
  BuildDocKeywordList(prompts, 0, 2, items);
  EXPECT_TRUE(items.empty());
  // Without a command above, a printout line counts only after one.
  TLines printout{"A PRINTOUT LINE", "ANOTHER"};
  // The list is the one used above, still empty, so an entry here could only come from this call.
  BuildDocKeywordList(printout, 0, 1, items);
  EXPECT_TRUE(items.empty());
}

// A command line is recognised by itself; other texts depend on what stands above them. Blank and
// header lines are passed on the way up to a command or END, but an ordinary line such as
// SOMETHING stops the search. "123 LINES" is refused because its first character sorts before A.
TEST(ClassifyDocText, WhatTheLinesAboveMakeOfAText) {
  struct Row {
    const char* what;
    TLines lines;  // the text is the last line
    int kind;
    const char* span;
  } rows[] = {
      {"a command line", {"X", "  <CRE:DEV=X;"}, DocKindCommand, "CRE"},
      {"a command line without its start character", {"X", "CRE:DEV=X;"}, DocKindNone, ""},
      {"a printout line under its command", {"<EXIDP;", "", "HEAD 1", "  EXCHANGE DATA  "}, DocKindPrintout,
       "EXCHANGE DATA"},
      {"a printout line after END", {"END", "NEXT PRINTOUT"}, DocKindPrintout, "NEXT PRINTOUT"},
      {"below an alarm", {"*** ALARM 12", "CP FAULT"}, DocKindInstruction, "CP FAULT"},
      {"below an alarm's ceasing", {"CEASING 12", "CP FAULT"}, DocKindInstruction, "CP FAULT"},
      {"below a line with a slash third and a quoted part", {"A1/APT \"EXCH\" 123", "RP FAULT"},
       DocKindInstruction, "RP FAULT"},
      {"below BLADE", {"BLADE", "RP FAULT"}, DocKindInstruction, "RP FAULT"},
      {"CLUSTER below BLADE", {"<X;", "BLADE", "CLUSTER"}, DocKindNone, ""},
      {"below SOURCE CP", {"SOURCE CP A", "RP FAULT"}, DocKindInstruction, "RP FAULT"},
      {"TIME OUT is no printout", {"<EXIDP;", "TIME OUT"}, DocKindNone, ""},
      {"nor WAIT", {"<EXIDP;", "WAIT"}, DocKindNone, ""},
      {"nor an authority class notice", {"<EXIDP;", "AUTHORITY CLASS 3"}, DocKindNone, ""},
      {"nor a prompt", {"<EXIDP;", "<"}, DocKindNone, ""},
      {"nor a text below A", {"<EXIDP;", "123 LINES"}, DocKindNone, ""},
      {"nor one character", {"<EXIDP;", "X"}, DocKindNone, ""},
      {"another line above ends the search", {"<EXIDP;", "SOMETHING", "TEXT"}, DocKindNone, ""},
      {"the first line of the document", {"EXCHANGE DATA"}, DocKindNone, ""},
  };
  for (const Row& row : rows) {
    const std::string text = row.lines.lines.back();
    int start = -1, end = -1;
    EXPECT_EQ(row.kind, ClassifyDocText(row.lines, text, row.lines.Count() - 1, false, start, end)) << row.what;
    // DocKindNone has to be zero for this test to work. The span is checked only when a kind was
    // found, and it leaves out the blanks around the text.
    if (row.kind) {
      EXPECT_EQ(row.span, text.substr(start, end - start)) << row.what;
    }
  }
  int start, end;
  // With false in place of true these lines would make a printout, so the flag alone causes the
  // different result.
  TLines slashTarget{"<EXIDP;", "EXCHANGE DATA"};
  EXPECT_EQ(DocKindNone, ClassifyDocText(slashTarget, "EXCHANGE DATA", 1, true, start, end))
      << "targets with /* comments have no printout search";
  // Kinds 0 to 4 map to these categories in turn; 7, 8 and 6 are the numbers the keyword list uses
  // too.
  EXPECT_EQ((std::vector<int>{0, 7, 8, 6, 14}),
            (std::vector<int>{DocKindCategory(0), DocKindCategory(1), DocKindCategory(2), DocKindCategory(3),
                              DocKindCategory(4)}));
}


// The name starts after the first mark and runs to the next blank, so "a$ls#chmod" gives
// "ls#chmod". In "user% chmod 644 f" the mark is at 4, one more character is skipped and the name
// spans 6 to 11. A name under three characters is refused and the text goes on to the printout
// search.
TEST(ClassifyDocText, ManualPagesAndReplyWordsOfTheTarget) {
  struct Row {
    const char* what;
    int marks;
    const char* text;
    int kind;
    const char* span;
  } rows[] = {
      {"a page after a prompt mark", TDocLines::ManPagesMarked, "host>grep -i x", DocKindManualPage, "grep"},
      {"the first of the marks counts", TDocLines::ManPagesMarked, "a$ls#chmod", DocKindManualPage, "ls#chmod"},
      {"one character more skipped", TDocLines::ManPagesMarkedSkipOne, "user% chmod 644 f", DocKindManualPage,
       "chmod"},
      {"a name of two characters is none", TDocLines::ManPagesMarked, "host#ls -l", DocKindPrintout,
       "host#ls -l"},
      {"a mark at the end is none", TDocLines::ManPagesMarkedSkipOne, "CP STATE >", DocKindPrintout,
       "CP STATE >"},
      {"without a mark the printout search goes on", TDocLines::ManPagesMarked, "EXCHANGE DATA", DocKindPrintout,
       "EXCHANGE DATA"},
      {"a target without marks has no pages", TDocLines::ManPagesNone, "host>grep", DocKindPrintout, "host>grep"},
      {"a reply word of the target", TDocLines::ManPagesNone, "  DONE WITH IT", DocKindNone, ""},
      {"a page before the reply words", TDocLines::ManPagesMarked, "DONE>mount", DocKindManualPage, "mount"},
  };
  for (const Row& row : rows) {
    // The command line above makes a printout the fallback for each row, so DocKindNone for the
    // DONE text comes from the reply word.
    TLines lines{"<EXIDP;", row.text};
    lines.marks = row.marks;
    lines.replyWords = {"DONE"};
    int start = -1, end = -1;
    EXPECT_EQ(row.kind, ClassifyDocText(lines, row.text, 1, false, start, end)) << row.what;
    if (row.kind) EXPECT_EQ(row.span, std::string(row.text).substr(start, end - start)) << row.what;
  }
  int start, end;
  TLines first{"host>grep"};
  first.marks = TDocLines::ManPagesMarked;
  EXPECT_EQ(DocKindNone, ClassifyDocText(first, "host>grep", 0, false, start, end)) << "nothing on the first line";
  // Index 1 is one past the only line held here. The text is passed separately, and just the lines
  // above the index have to exist.
  EXPECT_EQ(DocKindNone, ClassifyDocText(first, "host>grep", 1, true, start, end)) << "nor for /* targets";
  // The ">" in this text is also a mark, so the row shows that the command check runs before the
  // manual-page one.
  EXPECT_EQ(DocKindCommand, ClassifyDocText(first, "<CRE>X;", 1, false, start, end)) << "a command line first";
}

}  // namespace
