// Commands read from a command file source: joining continued lines,
// comments, the first line, skipping and single step; and the line rules the
// transmission applies. The source code is compiled in: none of it needs a
// channel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../source.cpp"
#include "mmltest.h"

namespace {

// Hands back a path that the tests pass to TSourceFile. The content is given with its line ends,
// because several tests depend on exact bytes and on physical line numbers.
std::string WriteCommandFile(const std::string& content) { return MmlCommandFile(content); }

// Zeroes the whole record, so single step is off unless a test turns it on. The size word is set
// after the memset, which would otherwise wipe it.
TrafficSettings Defaults() {
  TrafficSettings settings;
  memset(&settings, 0, sizeof settings);
  settings.size = sizeof settings;
  settings.semicolonCheck = 1;
  return settings;
}

// Every command of the file, as a transmission reads them; a final entry
// "<too long>" when the source ended on an over-long joined command.
std::vector<std::string> ReadAll(const std::string& content, int firstLine = 1, int skip = 0,
                                 std::vector<int>* results = 0) {
  std::vector<std::string> commands;
  TrafficSettings settings = Defaults();
  TSourceFile* source = new TSourceFile(0, WriteCommandFile(content).c_str(), firstLine);
  TTransmission* run = new TTransmission(&settings, source);
  // The transmission holds a reference of its own, so the source stays alive after this release
  // and goes when run is deleted.
  source->Release();
  run->linesToSkip = skip;
  // The bound turns a reader that never reports its end into a failed comparison instead of a
  // hanging test.
  for (int guard = 0; guard < 1000; guard++) {
    char command[MML_LINE_SIZE];
    // Filled with 'x' so that a command returned without its terminator shows up as extra text
    // rather than passing on zeroed memory.
    memset(command, 'x', sizeof command);
    int result = run->ReadCommand(command);
    if (results) results->push_back(result);
    if (result == READ_TOO_LONG) commands.push_back("<too long>");
    // Both closing codes leave before the buffer is used: READ_END adds nothing, and READ_TOO_LONG
    // has already added its marker instead of the partial command.
    if (result == READ_END || result == READ_TOO_LONG) break;
    commands.push_back(command);
  }
  delete run;
  return commands;
}

struct TReadCase {
  const char* name;
  std::string content;
  std::vector<std::string> commands;
};

// A line joins the next when its last text outside a comment is a comma; the line end goes but
// trailing blanks and comments stay. A closing parenthesis also joins, though not when an earlier
// comma stands outside the parentheses. A semicolon, or an @ as the first text, prevents joining.
// A command still waiting for its continuation at the end of the file is dropped.
TEST(CommandFile, JoinsContinuedLinesAndKeepsOthersApart) {
  // Sized for the limit of 255 characters: 200 + comma + 53 + semicolon makes 255 and is accepted,
  // one more B makes 256 and ends the reading. A single physical line of 300 is not an error; it
  // comes back as pieces of 255 and 45.
  const std::string longPart(200, 'A');
  const TReadCase cases[] = {
      {"one per line", "CMD1;\nCMD2;\n", {"CMD1;", "CMD2;"}},
      {"comma joins", "CRCMP:A=1,\nB=2;\n", {"CRCMP:A=1,B=2;"}},
      {"three lines", "X:A=1,\nB=2,\nC=3;\nY;\n", {"X:A=1,B=2,C=3;", "Y;"}},
      {"blanks after comma", "X:A=1, \t\nB=2;\n", {"X:A=1, \tB=2;"}},
      {"comment after comma", "X:A=1, ! note !\nB=2;\n", {"X:A=1, ! note !B=2;"}},
      {"comment to the end", "X:A=1, ! note\nB=2;\n", {"X:A=1, ! noteB=2;"}},
      {"comma in comment", "X:A=1 ! a, !\nB=2;\n", {"X:A=1 ! a, !", "B=2;"}},
      {"comma in comment to end", "X:A ! note,\nY;\n", {"X:A ! note,", "Y;"}},
      {"text after comma", "X:A=1,B\nY;\n", {"X:A=1,B", "Y;"}},
      {"semicolon stops", "X:A=1;,\nY;\n", {"X:A=1;,", "Y;"}},
      {"semicolon ends comment", "X:A ! c ; B=1,\nC;\n", {"X:A ! c ; B=1,", "C;"}},
      {"closing parenthesis joins", "X:A=(1)\nB;\n", {"X:A=(1)B;"}},
      {"parenthesis after comma", "X:A=1,B=(2)\nC;\n", {"X:A=1,B=(2)", "C;"}},
      {"parenthesis then text", "X:A=(1) B\nC;\n", {"X:A=(1) B", "C;"}},
      {"at line", "@X,\nY;\n", {"@X,", "Y;"}},
      {"at line after blanks", "  @X,\nY;\n", {"  @X,", "Y;"}},
      {"comment line", "! a comment\nY;\n", {"! a comment", "Y;"}},
      {"blank lines", "\n  \nY;\n", {"", "  ", "Y;"}},
      {"crlf", "A:B=1,\r\nC=2;\r\nD;\r\n", {"A:B=1,C=2;", "D;"}},
      {"no final line end", "A;\nB;", {"A;", "B;"}},
      {"unfinished at the end", "A;\nB,\n", {"A;"}},
      {"ctrl-z ends", "A;\n\x1a" "B;\n", {"A;"}},
      {"empty file", "", {}},
      {"joined too long", longPart + ",\n" + longPart + ";\n", {"<too long>"}},
      {"joined to 256", longPart + ",\n" + std::string(54, 'B') + ";\nC;\n", {"<too long>"}},
      {"joined to 255", longPart + ",\n" + std::string(53, 'B') + ";\nC;\n",
       {longPart + "," + std::string(53, 'B') + ";", "C;"}},
      {"line of 300", std::string(300, 'L') + "\nE;\n",
       {std::string(255, 'L'), std::string(45, 'L'), "E;"}},
  };
  for (const TReadCase& row : cases) {
    EXPECT_EQ(row.commands, ReadAll(row.content)) << row.name;
  }
}

TEST(CommandFile, FirstLineAndSkipping) {
  struct {
    const char* name;
    int firstLine, skip;
    std::vector<std::string> commands;
  } cases[] = {
      {"from line 1", 1, 0, {"A;", "B,C;", "D;"}},
      {"from line 2", 2, 0, {"B,C;", "D;"}},
      {"from inside a joined command", 3, 0, {"C;", "D;"}},
      {"from the last line", 4, 0, {"D;"}},
      {"beyond the end", 5, 0, {}},
      {"far beyond the end", 50, 0, {}},
      {"skip one", 1, 1, {"B,C;", "D;"}},
      {"skip two", 1, 2, {"C;", "D;"}},
      {"skip all", 1, 9, {}},
      {"end at once", 1, -1, {}},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(row.commands, ReadAll("A;\nB,\nC;\nD;\n", row.firstLine, row.skip)) << row.name;
  }
}

// Starting beyond the end is no error: lastError stays 0, yet the source has no file and is at its
// end. A null name gives another error code than a path that cannot be opened.
TEST(CommandFile, OpenErrors) {
  std::string path = WriteCommandFile("A;\nB;\n");
  struct {
    const char* name;
    const char* file;
    int firstLine;
    DWORD error;
    bool open;
  } cases[] = {
      {"good", path.c_str(), 1, 0, true},
      {"first line 0", path.c_str(), 0, MMLERR_SOURCE_READ, false},
      {"first line -3", path.c_str(), -3, MMLERR_SOURCE_READ, false},
      {"no name", 0, 1, MMLERR_FILE_READ, false},
      {"missing file", "C:\\no\\such\\folder\\commands.mml", 1, MMLERR_SOURCE_READ, false},
      {"beyond the end", path.c_str(), 4, 0, false},
  };
  for (const auto& row : cases) {
    TSourceFile source(0, row.file, row.firstLine);
    EXPECT_EQ(row.error, source.lastError) << row.name;
    EXPECT_EQ(row.open, source.file != 0) << row.name;
    EXPECT_EQ(row.open, !source.EndReached()) << row.name;
    if (row.file) {
      EXPECT_STREQ(row.file, source.Name()) << row.name;
    }
    char line[MML_LINE_SIZE];
    // A source that failed to open can still be asked for a line; it answers 0, just as at a
    // normal end.
    EXPECT_EQ(row.open ? 1 : 0, source.NextLine(line)) << row.name;
    EXPECT_EQ(SOURCE_KIND_FILE, source.Kind()) << row.name;
    EXPECT_EQ(nullptr, source.UserName()) << row.name;
  }
}

TEST(CommandFile, SizeFromTheFirstLineAndPosition) {
  TSourceFile source(0, WriteCommandFile("AB;\r\nCDE;\r\nF;\r\n").c_str(), 2);
  ASSERT_TRUE(source.file);
  // The total counts from the first line on, line ends included: 15 bytes in the file less the 5
  // of "AB;\r\n" leaves 10.
  EXPECT_EQ(10u, source.Total());
  EXPECT_EQ(0u, source.Current());
  char line[MML_LINE_SIZE];
  ASSERT_EQ(1, source.NextLine(line));
  EXPECT_STREQ("CDE;", line);
  // "CDE;" is 4 characters, and its carriage return and line feed count too, which gives 6.
  EXPECT_EQ(6u, source.Current());
  ASSERT_EQ(1, source.NextLine(line));
  // The end is known as soon as the last line has been read, before another read fails.
  EXPECT_TRUE(source.EndReached());
  EXPECT_EQ(0, source.NextLine(line));
  EXPECT_EQ(1, source.PrevLine(line));
}

TEST(CommandFile, LinesAreConvertedFromTheOemCharacterSet) {
  // Byte 0x8E in the OEM set; whatever it is in ANSI is what reaches the
  // exchange side of the send table.
  char expected[2] = {0};
  // The expected byte is converted at run time by the same Windows call, so the test holds
  // whatever code pages the machine uses.
  OemToCharBuffA("\x8e", expected, 1);
  TSourceFile source(0, WriteCommandFile("\x8e;\n").c_str(), 1);
  char line[MML_LINE_SIZE];
  ASSERT_EQ(1, source.NextLine(line));
  EXPECT_EQ(expected[0], line[0]);
  EXPECT_STREQ(";", line + 1);
}

// The result code tells whether more follows: READ_COMMAND_PAUSE while lines remain, plain
// READ_COMMAND for the last command, so a single step run does not stop with nothing left to
// confirm.
TEST(CommandFile, SingleStepPausesBeforeEveryCommandButTheLast) {
  std::vector<int> results;
  TrafficSettings settings = Defaults();
  settings.singleStep = 1;
  TSourceFile* source = new TSourceFile(0, WriteCommandFile("A;\nB,\nC;\nD;\n").c_str(), 1);
  TTransmission run(&settings, source);
  source->Release();
  char command[MML_LINE_SIZE];
  EXPECT_EQ(READ_COMMAND_PAUSE, run.ReadCommand(command));
  EXPECT_EQ(READ_COMMAND_PAUSE, run.ReadCommand(command));
  EXPECT_STREQ("B,C;", command);
  EXPECT_EQ(READ_COMMAND, run.ReadCommand(command));
  EXPECT_STREQ("D;", command);
  EXPECT_EQ(READ_END, run.ReadCommand(command));
  // Physical lines are counted: "B," and "C;" are one command but two lines.
  EXPECT_EQ(4, run.linesRead);
}

TEST(CommandFile, SourceLivesAsLongAsItsTransmission) {
  // Counts its own destruction. The override on the destructor also makes the compiler check that
  // the base destructor is virtual, which deletion through a base pointer needs.
  struct TCountedSource : TSourceFile {
    TCountedSource(int* deleted) : TSourceFile(0, 0, 1), deleted(deleted) {}
    ~TCountedSource() override { ++*deleted; }
    int* deleted;
  };
  int deleted = 0;
  TrafficSettings settings = Defaults();
  TCountedSource* source = new TCountedSource(&deleted);
  TTransmission* run = new TTransmission(&settings, source);
  // Must come after the transmission has been built and holds its reference; released earlier, the
  // source would be gone before it could be shared.
  source->Release();
  EXPECT_EQ(0, deleted);
  delete run;
  EXPECT_EQ(1, deleted);
}

// A semicolon inside a comment counts as present. The exemption needs "!@" directly together, with
// blanks allowed in front only: "! @X" is reported as missing.
TEST(LineRules, MissingSemicolon) {
  struct {
    const char* line;
    bool missing;
  } cases[] = {
      {"CMD;", false}, {"CMD", true},        {"", true},          {"!@LOCAL", false},
      {"  \t!@LOCAL", false}, {"! @X", true}, {"@X", true},        {"A ! c; !", false},
      {"!comment", true},
  };
  for (const auto& row : cases) EXPECT_EQ(row.missing, MissingSemicolon(row.line)) << "\"" << row.line << "\"";
}

// An empty line is blank but not a comment, and a "!" after other text does not make a comment
// line. "!@LOCAL" is a comment here although the semicolon rule exempts it.
TEST(LineRules, BlankAndCommentLines) {
  struct {
    const char* line;
    bool blank, comment;
  } cases[] = {
      {"", true, false},        {" \t ", true, false},  {"A;", false, false},
      {"!x", false, true},      {" \t!x", false, true}, {"A!x", false, false},
      {"!@LOCAL", false, true},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(row.blank, BlankLine(row.line)) << "\"" << row.line << "\"";
    EXPECT_EQ(row.comment, CommentLine(row.line)) << "\"" << row.line << "\"";
  }
}

// A tab fills up to the next column divisible by four and takes at least one column: after "ABC"
// it is one blank, after "ABCD" it is four.
TEST(LineRules, TabsExpandToStopsOfFourAndAreCut) {
  struct {
    const char* line;
    std::string expanded;
  } cases[] = {
      {"A\tB", "A   B"},         {"\tB", "    B"},       {"ABCD\tE", "ABCD    E"},
      {"ABC\tD", "ABC D"},       {"A\t\tB", "A       B"}, {"", ""},
      {"NO TABS;", "NO TABS;"},
  };
  for (const auto& row : cases) {
    char out[MML_LINE_SIZE];
    ExpandTabs(row.line, out, sizeof out);
    EXPECT_EQ(row.expanded, out) << "\"" << row.line << "\"";
  }
  // 100 tabs would need 400 columns: the expansion stops at 255.
  std::string tabs(100, '\t');
  char out[MML_LINE_SIZE];
  memset(out, 'x', sizeof out);
  ExpandTabs(tabs.c_str(), out, sizeof out);
  EXPECT_EQ(std::string(255, ' '), out);
  // The tab at column 254 would reach 256. One blank fits before the terminator, and the B behind
  // it is cut off.
  std::string text = std::string(254, 'A') + "\tB";
  ExpandTabs(text.c_str(), out, sizeof out);
  EXPECT_EQ(std::string(254, 'A') + " ", out);
}

}  // namespace
