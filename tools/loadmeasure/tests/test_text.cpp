// The load-measurement program's text and date functions against their
// tables of cases: comma fields, date readings, number texts, placeholders,
// replacements and line ends.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "lmtext.h"
#include "test_text_res.h"

namespace {

// Null prints bare and a real field in quotes, so an empty field ('') and a field holding the word
// null ('null') both stay distinct from the end of the text.
std::string Field(const char* field) { return field ? std::string("'") + field + "'" : "null"; }

// One call with the text gives the first field, and each call with null gives the next. A comma
// always has a field on both sides, even an empty one, so "a," gives 'a' and '' before the null,
// and an empty text still gives one empty field.
TEST(NextCommaToken, SplitsFieldsAndEndsWithNull) {
  struct Case {
    const char* text;
    std::vector<const char*> fields;  // then null
  } cases[] = {
      {"a,,c", {"a", "", "c"}},
      {"CP,12,ON", {"CP", "12", "ON"}},
      {"single", {"single"}},
      {"", {""}},
      {"a,", {"a", ""}},
      {",b", {"", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> got;
    got.push_back(Field(NextCommaToken(c.text)));
    // The bound of six further calls stops the loop if the splitter never returns null. No case
    // has more than three fields, so a correct run ends on the null well before that.
    for (int i = 0; i < 6 && got.back() != "null"; ++i) got.push_back(Field(NextCommaToken(nullptr)));
    std::vector<std::string> want;
    for (const char* f : c.fields) want.push_back(Field(f));
    want.push_back("null");
    EXPECT_EQ(want, got);
    // Exhausted stays exhausted.
    EXPECT_EQ(nullptr, NextCommaToken(nullptr));
  }
}

// The splitter keeps its place between calls. Passing "x,y" while "1,2" still has a field left
// drops the "2", so two texts cannot be split in alternation.
TEST(NextCommaToken, ContinuesWherePreviousTextStopped) {
  EXPECT_STREQ("1", NextCommaToken("1,2"));
  EXPECT_STREQ("x", NextCommaToken("x,y"));  // a new text starts over
  EXPECT_STREQ("y", NextCommaToken(nullptr));
  EXPECT_EQ(nullptr, NextCommaToken(nullptr));
}

TEST(NextCommaToken, CutsTextPastItsBufferInsteadOfOverrunning) {
  // 1200 characters with the first comma at 1100: only 999 are kept, so
  // the first field is those 999 and the text ends there.
  std::string text(1100, 'a');
  text += ",";
  text += std::string(99, 'b');
  const char* first = NextCommaToken(text.c_str());
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(std::string(kCommaTextMax, 'a'), first);
  EXPECT_EQ(nullptr, NextCommaToken(nullptr));
  // A comma inside the kept part still splits.
  std::string close(kCommaTextMax - 2, 'c');
  // The text is 997 + 3 = 1000 characters and 999 are kept. The last d falls off, which is why the
  // second field is "d" and not "dd".
  close += ",dd";
  EXPECT_EQ(std::string(kCommaTextMax - 2, 'c'), NextCommaToken(close.c_str()));
  EXPECT_STREQ("d", NextCommaToken(nullptr));
}

// Rows for failing readings give only date, time and ok. The remaining numbers are then zero and
// CheckReader does not look at them.
struct DateCase {
  const char* date;
  const char* time;
  int ok;
  int year, month, day, hour, minute, second;
};

// Shared by the three readers that have the same signature. The output starts at a time that no
// case expects, so a reader that writes its result before it has checked both texts is caught.
void CheckReader(int (*reader)(const char*, const char*, CTime&), const DateCase& c) {
  SCOPED_TRACE(std::string("date '") + c.date + "' time '" + c.time + "'");
  CTime sentinel(1999, 1, 2, 3, 4, 5);
  CTime out = sentinel;
  EXPECT_EQ(c.ok, reader(c.date, c.time, out));
  if (!c.ok) {
    EXPECT_EQ(sentinel, out) << "a failed reading leaves the time alone";
    return;
  }
  EXPECT_EQ(CTime(c.year, c.month, c.day, c.hour, c.minute, c.second), out);
  // The parts are compared one by one as well, so that a failure names the part that was read
  // wrongly.
  EXPECT_EQ(c.year, out.GetYear());
  EXPECT_EQ(c.month, out.GetMonth());
  EXPECT_EQ(c.day, out.GetDay());
  EXPECT_EQ(c.hour, out.GetHour());
  EXPECT_EQ(c.minute, out.GetMinute());
  EXPECT_EQ(c.second, out.GetSecond());
}

// The century turns between 72 and 73: 72 reads as 2072 and 73 as 1973. The time has only hours
// and minutes, so the seconds come out as zero.
TEST(ParseShortDateTime, TwoDigitYearsAndFailures) {
  const DateCase cases[] = {
      {"720315", "0930", 1, 2072, 3, 15, 9, 30, 0},
      {"730315", "0930", 1, 1973, 3, 15, 9, 30, 0},
      {"010829", "1430", 1, 2001, 8, 29, 14, 30, 0},
      {"991231", "2359", 1, 1999, 12, 31, 23, 59, 0},
      {"", "1430", 0},
      {"010829", "", 0},
      {"xx0829", "1430", 0},
      {"010829", "hh30", 0},
  };
  for (const DateCase& c : cases) CheckReader(ParseShortDateTime, c);
}

// The year is taken as written, so 2072 needs no century rule. Both '-' and '/' are accepted
// between the parts of the date, while the time has six digits without separators.
TEST(ParseLongDateTime, FourDigitYearWithSeparators) {
  const DateCase cases[] = {
      {"2001-08-29", "143015", 1, 2001, 8, 29, 14, 30, 15},
      {"2072/01/02", "000001", 1, 2072, 1, 2, 0, 0, 1},
      {"", "143015", 0},
      {"2001-08-29", "", 0},
  };
  for (const DateCase& c : cases) CheckReader(ParseLongDateTime, c);
}

TEST(ParseClockDateTime, TwoDigitYearWithSeconds) {
  const DateCase cases[] = {
      {"720101", "010203", 1, 2072, 1, 1, 1, 2, 3},
      {"730101", "235959", 1, 1973, 1, 1, 23, 59, 59},
      {"", "", 0},
  };
  for (const DateCase& c : cases) CheckReader(ParseClockDateTime, c);
}

// This reader has no result code: a text with fewer than five fields gives a default CTime, which
// is what callers have to compare with.
TEST(ParseTimestamp, ReadsFiveFieldsWithAnySeparator) {
  EXPECT_EQ(CTime(2001, 8, 29, 14, 30, 0), ParseTimestamp("2001-08-29 14:30"));
  EXPECT_EQ(CTime(2010, 1, 2, 3, 4, 0), ParseTimestamp("2010/01/02-03.04"));
  EXPECT_EQ(CTime(), ParseTimestamp("2001-08-29"));
  EXPECT_EQ(CTime(), ParseTimestamp(""));
}

// Padding gives one leading zero to a single digit. -3 is already two characters long and stays as
// it is.
TEST(IntToText, PadsOnlyZeroToNine) {
  struct Case {
    int value;
    BOOL pad;
    const char* text;
  } cases[] = {
      {7, TRUE, "07"}, {-3, TRUE, "-3"}, {12, TRUE, "12"}, {0, TRUE, "00"},
      {9, TRUE, "09"}, {7, FALSE, "7"},  {-2147483647 - 1, FALSE, "-2147483648"},
  };
  for (const Case& c : cases) {
    // IntToText replaces what the string held, so "old" must vanish, whereas AppendIntText has to
    // keep the "x=" before the number.
    CString text("old");
    IntToText(c.value, text, c.pad);
    EXPECT_STREQ(c.text, text) << "value " << c.value << " pad " << c.pad;
    CString appended("x=");
    AppendIntText(c.value, appended, c.pad);
    EXPECT_EQ(std::string("x=") + c.text, (const char*)appended) << "value " << c.value;
  }
}

// The prefix selects the base: "010" is octal 8, "0x1F" is 31, and "09" fails because 9 is no
// octal digit. Leading blanks are skipped but trailing ones fail. An empty text succeeds with 0,
// while a lone blank does not.
TEST(TextToInt, WholeTextOnly) {
  struct Case {
    const char* text;
    int ok;
    int value;
  } cases[] = {
      {"010", 1, 8},   {"0x1F", 1, 31},  {"42", 1, 42},  {" 42", 1, 42},         {"-17", 1, -17},
      {"", 1, 0},      {"12 ", 0, 0},    {"12a", 0, 0},  {"abc", 0, 0},          {"09", 0, 0},
      {" ", 0, 0},     {"99999999999", 0, 0},            {"2147483647", 1, 2147483647},
  };
  for (const Case& c : cases) {
    // No case has -999 as its value, so finding it afterwards proves that a failed reading stored
    // nothing.
    int value = -999;
    EXPECT_EQ(c.ok, TextToInt(c.text, value)) << "'" << c.text << "'";
    EXPECT_EQ(c.ok ? c.value : -999, value) << "'" << c.text << "': stored only on success";
  }
}

TEST(LoadResString, TextOrEmpty) {
  EXPECT_STREQ("plain", LoadResString(IDS_NO_PLACE));
  EXPECT_STREQ("", LoadResString(999));
}

// Each letter of the format stands for one position and tells the type of the argument behind it.
// The first case uses one position twice in the text, and a single argument fills both.
TEST(FormatVarText, FillsPlaceholdersByPosition) {
  CString out;
  FormatVarText(out, IDS_TWO_PLACES, "Si", CString("CPL1"), 24);
  EXPECT_STREQ("Defining CPL1 with 24 periods (CPL1)", out);

  // An unknown letter counts as a position but takes no value.
  FormatVarText(out, IDS_SKIPPED_PLACE, "xsi", "first", -5);
  // The x uses up position 0 without an argument, so "first" goes to position 1 and -5 to position
  // 2, and the first placeholder stays in the text.
  EXPECT_STREQ("[<VAR_0>][first][-5]", out);

  FormatVarText(out, IDS_CHAR_PLACE, "ci", 'Q', 7);
  EXPECT_STREQ("Q:7", out);

  // A value holding its own placeholder is not filled again; the places
  // are filled in turn, so one holding a later placeholder is.
  FormatVarText(out, IDS_CHAR_PLACE, "SS", "<VAR_0>", "b");
  EXPECT_STREQ("<VAR_0>:b", out);
  FormatVarText(out, IDS_CHAR_PLACE, "SS", "<VAR_1>", "b");
  EXPECT_STREQ("b:b", out);

  // A string id without a resource leaves the output empty, and the earlier "b:b" must not
  // survive.
  FormatVarText(out, 999, "S", "x");
  EXPECT_STREQ("", out);
}

// The search goes left to right and resumes behind each replacement: in "aaa" the first two
// letters become b and the last a is left. An empty or null search text changes nothing, and a
// null replacement deletes.
TEST(ReplaceAll, CountsAndDoesNotRescanReplacement) {
  struct Case {
    const char* text;
    const char* find;
    const char* with;
    const char* result;
    int count;
  } cases[] = {
      {"aXa", "a", "aa", "aaXaa", 2},
      {"abcabc", "bc", "", "aa", 2},
      {"none", "z", "y", "none", 0},
      {"aaa", "aa", "b", "ba", 1},
      {"same", "", "x", "same", 0},
      {"", "a", "b", "", 0},
      {"<V>-<V>", "<V>", "<V><V>", "<V><V>-<V><V>", 2},
      {"abab", "bab", "B", "aB", 1},
      {"text", nullptr, "x", "text", 0},
      {"ab", "b", nullptr, "a", 1},
  };
  for (const Case& c : cases) {
    CString text(c.text);
    EXPECT_EQ(c.count, ReplaceAll(text, c.find, c.with)) << c.text << " / " << (c.find ? c.find : "null");
    EXPECT_STREQ(c.result, text) << c.text << " / " << (c.find ? c.find : "null");
  }
}

// The count is the number of carriage returns inserted. A line feed that already has one is left
// alone, and so is one at the very start of the text.
TEST(NormalizeLineEnds, AddsCarriageReturnsExceptAtStart) {
  struct Case {
    const char* text;
    const char* result;
    int count;
  } cases[] = {
      {"\nab\ncd\r\nef", "\nab\r\ncd\r\nef", 1},
      {"a\n\n", "a\r\n\r\n", 2},
      {"\r\n", "\r\n", 0},
      {"", "", 0},
      {"\n", "\n", 0},
      {"plain", "plain", 0},
  };
  for (const Case& c : cases) {
    CString text(c.text);
    EXPECT_EQ(c.count, NormalizeLineEnds(text)) << "case '" << c.text << "'";
    EXPECT_STREQ(c.result, text) << "case '" << c.text << "'";
  }
}

TEST(WindowInt, WritesAndReadsTheWindowText) {
  CWnd edit;
  RECT r = {0, 0, 80, 20};
  ASSERT_TRUE(edit.CreateEx(0, "EDIT", "", WS_POPUP, r, nullptr, 0));
  SetWindowInt(-42, &edit);
  CString text;
  edit.GetWindowText(text);
  EXPECT_STREQ("-42", text);
  EXPECT_EQ(-42, GetWindowInt(&edit));
  // The window text is read by the octal rule too: 017 is 1 * 8 + 7 = 15.
  edit.SetWindowText("017");
  EXPECT_EQ(15, GetWindowInt(&edit));
  edit.SetWindowText("12x");
  // A text that is no number reads as 0, so the caller cannot tell it from an entered zero.
  EXPECT_EQ(0, GetWindowInt(&edit));
  edit.SetWindowText("");
  EXPECT_EQ(0, GetWindowInt(&edit));
  edit.DestroyWindow();
  EXPECT_EQ(nullptr, edit.m_hWnd);
}

}  // namespace
