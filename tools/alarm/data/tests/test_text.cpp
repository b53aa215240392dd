// The printout text routines, the class and category printouts and the
// printout recognisers.
#include <gtest/gtest.h>

#include "alarmtext.h"

// Checks the text routines and the readers of small printouts: tokens, fields and splits, the
// class and category tables, and the lines that tell of a lost connection or a busy function. The
// table tests build a printout with Lines, pass it to Parse and read the result back by index or
// by number. They use the same table for several printouts in turn, so they also show what a
// failed parse leaves behind.
static TStringList Lines(std::initializer_list<const char*> lines) {
  TStringList list;
  for (const char* line : lines) list.Add(line);
  return list;
}

// Tokens are counted from 0 and a run of delimiters separates just once, so in a text with two
// tabs between A and B token 1 is B.
TEST(TextRoutines, GetToken) {
  struct Row {
    const char* text;
    int n;
    bool ok;
    const char* token;
  } rows[] = {
      {"  A1/APT  \"SLOGAN TEXT\" 17", 1, true, "\"SLOGAN"},  // a quoted slogan with a blank
      {"  A1/APT  \"SLOGAN TEXT\" 17", 2, true, "TEXT\""},
      {"\tA\t\tB ", 1, true, "B"},
      {"A B", 2, false, ""},
      {"A B", 7, false, ""},
      {"", 0, false, ""},
      {"   ", 0, false, ""},
      {"A", -1, false, ""},
  };
  for (const Row& row : rows) {
    // The old text shows that a failed call empties the output, since the refused rows expect an
    // empty token.
    AnsiString token = "stale";
    EXPECT_EQ(row.ok, GetToken(row.text, TabAndBlank(), row.n, token)) << row.text << " " << row.n;
    EXPECT_EQ(row.token, token) << row.text << " " << row.n;
  }
  AnsiString token;
  // Splitting at the quote gives the class part, the slogan and the rest, so token 1 is the whole
  // slogan with its blank. Splitting at blanks would cut it in two.
  EXPECT_TRUE(GetTokenByChars("A1/APT \"SLOGAN X\" 17", "\"", 1, token));
  EXPECT_EQ("SLOGAN X", token);
}

TEST(TextRoutines, DigitsFieldsAndSplits) {
  // An empty text passes as digits, so a caller that needs a number has to test for empty itself.
  EXPECT_TRUE(IsDigits(""));
  EXPECT_TRUE(IsDigits("0123"));
  EXPECT_FALSE(IsDigits("12a"));
  EXPECT_FALSE(IsDigits("-1"));
  // Fields are counted from 1 and each delimiter counts, unlike tokens: in "a,,c" field 2 is empty
  // and field 3 is c. A field out of range is empty too.
  struct Row {
    const char* text;
    char delimiter;
    int n;
    const char* field;
  } rows[] = {{"ACLNO  NAME", ' ', 1, "ACLNO"}, {"ACLNO", ' ', 1, "ACLNO"}, {"a,,c", ',', 2, ""},
              {"a,,c", ',', 3, "c"},          {"a,,c", ',', 4, ""},       {"", ' ', 1, ""},
              {"a b", ' ', 0, ""}};
  for (const Row& row : rows) EXPECT_EQ(row.field, GetField(row.text, row.delimiter, row.n)) << row.text << row.n;
  TStringList pieces;
  // A delimiter at the end adds no empty piece, but one in the middle does: three pieces, not
  // four.
  EXPECT_TRUE(SplitText("a\n\nb\n", '\n', &pieces));
  ASSERT_EQ(3, pieces.Count());
  EXPECT_EQ("", pieces[1]);
  EXPECT_EQ("b", pieces[2]);
  // The list still holds three pieces here, so a count of 0 shows that it is cleared first.
  EXPECT_TRUE(SplitText("", '\n', &pieces));
  EXPECT_EQ(0, pieces.Count());
  EXPECT_FALSE(SplitText("a", '\n', nullptr));
}

TEST(NameNumberPairs, SetGetAssign) {
  TNameNumberPairs pairs;
  // Setting number 3 in an empty table grows it to four entries, with 0 to 2 left empty. Reading
  // outside the table gives an empty text and no error.
  pairs.Set(3, "THREE");
  EXPECT_EQ(4, pairs.Count());
  EXPECT_EQ("", pairs.Get(0));
  EXPECT_EQ("THREE", pairs.Get(3));
  EXPECT_EQ("", pairs.Get(4));
  EXPECT_EQ("", pairs.Get(-1));
  TNameNumberPairs copy;
  copy.Set(0, "old");
  copy.Assign(pairs);
  EXPECT_EQ(4, copy.Count());
  EXPECT_EQ("THREE", copy.Get(3));
}

// Rows count only after the ACLNO header. The printed number 1 is read back at index 0, a tab
// separates as well as blanks do, and the row without a number is skipped.
TEST(AlarmClasses, Parse) {
  TAlarmClasses classes;
  TStringList printout = Lines({"ALARM CLASSES", "", "ACLNO  ACLASS", "  1  A1", "2 A2", "x junk", "3\tA10", "END"});
  EXPECT_TRUE(classes.Parse(printout));
  ASSERT_EQ(3, classes.Count());
  EXPECT_EQ("A1", classes.Get(0));
  EXPECT_EQ("A10", classes.Get(2));
  // No header: fails though it ends with END.
  TStringList headless = Lines({"1 A1", "END"});
  EXPECT_FALSE(classes.Parse(headless));
  // The three classes of the first parse are gone although this one failed.
  EXPECT_EQ(0, classes.Count());
  // No END after the header: fails, keeping what was read.
  TStringList cut = Lines({"ACLNO ACLASS", "1 A1"});
  EXPECT_FALSE(classes.Parse(cut));
  EXPECT_EQ(1, classes.Count());
}

// The categories have two views. By index each name stands once, so the second CATA adds nothing
// and CATD gets index 2; by printed number all rows are kept, so 3 still gives CATA with its own
// TEXTC.
TEST(AlarmCategories, Parse) {
  TAlarmCategories categories;
  TStringList printout = Lines({"ALCATNO ALCAT TEXT", "1 CATA TEXTA", "2 CATB TEXTB", "3 CATA TEXTC", "4 CATD", "END"});
  ASSERT_TRUE(categories.Parse(printout));
  ASSERT_EQ(3, categories.Count());
  EXPECT_EQ("CATA", categories.Get(0));
  EXPECT_EQ("CATB", categories.Get(1));
  EXPECT_EQ("CATD", categories.Get(2));
  EXPECT_EQ("CATA", categories.NameByNumber(3));
  EXPECT_EQ("TEXTC", categories.TextByNumber(3));
  EXPECT_EQ("", categories.TextByNumber(4));  // a row of a number and a name only
  // The printed numbers run from 1 to 4, and the unused number 0 is counted with them.
  EXPECT_EQ(5, categories.NameCount());
  TAlarmCategories copy;
  copy.Assign(categories);
  EXPECT_EQ(3, copy.Count());
  EXPECT_EQ("TEXTB", copy.TextByNumber(2));
  TStringList noEnd = Lines({"ALCATNO", "1 CATA TEXTA"});
  EXPECT_FALSE(categories.Parse(noEnd));
  // A number too large for an integer is an error: the parse fails.
  TStringList huge = Lines({"ALCATNO", "99999999999 CATA TEXTA", "END"});
  EXPECT_FALSE(categories.Parse(huge));
}

// The whole line must match apart from the blanks around it, with case: a full stop at the end or
// small letters make it an ordinary line.
TEST(PrintoutAnalyzer, ConnectionLossAndBusy) {
  struct Row {
    const char* line;
    bool loss;
  } rows[] = {{"  LOGGED OFF  ", true}, {"LOGGED OFF.", false}, {"CP not obtainable", true},
              {"cp not obtainable", false}, {"SYSTEM RESTARTED", true}, {"", false}};
  for (const Row& row : rows) EXPECT_EQ(row.loss, TGeneralPrintoutAnalyzer::IsCpNotObtainableLine(row.line)) << row.line;
  TStringList busy = Lines({"NOT ACCEPTED", " FUNCTION BUSY "});
  EXPECT_TRUE(TGeneralPrintoutAnalyzer::IsFunctionBusy(busy));
  TStringList notBusy = Lines({"NOT ACCEPTED", "FAULT CODE 1"});
  EXPECT_FALSE(TGeneralPrintoutAnalyzer::IsFunctionBusy(notBusy));
  // The matching line is the second one, so the search must go past the first.
  TStringList loss = Lines({"x", "MML SERVER UNREACHABLE"});
  EXPECT_TRUE(TGeneralPrintoutAnalyzer::HasCpNotObtainable(loss));
  EXPECT_FALSE(TGeneralPrintoutAnalyzer::HasCpNotObtainable(notBusy));
}
