// The shared message text steps against their tables: placeholders filled
// by type letters, line ends with and without the leading line feed, number
// texts and whole-text integers. The replacement is tested through the
// load-measurement program's ReplaceAll.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textfill.h"

namespace {

// Runs each text step over a table of inputs and expected results, most of them edge cases. Here a
// letter that takes no value still uses up a position: with "xsi" the first value lands in <VAR_1>
// and the second in <VAR_2>, while <VAR_0> stays. The steps that change their argument get a fresh
// variable for each case, so the result and the returned count or flag can be checked together.
TEST(FillVarText, FillsPlaceholdersByTypeLetter) {
  struct Case {
    const char* text;
    const char* types;
    std::vector<TFillValue> values;
    const char* result;
  } cases[] = {
      {"between <VAR_0> and <VAR_1> ms.", "ii", {10, 2000}, "between 10 and 2000 ms."},
      {"<VAR_0>/<VAR_0>", "s", {"x"}, "x/x"},
      {"[<VAR_0>]", "S", {"<VAR_0>"}, "[<VAR_0>]"},
      {"<VAR_0>:<VAR_1>", "s", {"a<VAR_1>"}, "a<VAR_1>:<VAR_1>"},
      {"<VAR_0>-<VAR_1>-<VAR_2>", "xsi", {"first", -5}, "<VAR_0>-first--5"},
      {"<VAR_0><VAR_1>", "ci", {'Q', 7}, "Q7"},
      {"<VAR_0>", "i", {'A'}, "65"},
      {"<VAR_0>,<VAR_1>", "ss", {"only"}, "only,<VAR_1>"},
      {"none", "", {}, "none"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.result, FillVarText(c.text, c.types, c.values.data(), (int)c.values.size()))
        << c.text << " / " << c.types;
}

// In "\n\n" the second line feed follows a line feed, not a carriage return, so it is converted
// either way; the flag decides only about the first, hence counts of 2 and 1.
TEST(NormalizeLineEndsText, LeadingLineFeedByChoice) {
  struct Case {
    const char* text;
    bool leading;
    const char* result;
    int count;
  } cases[] = {
      {"a\r\nb\nc", false, "a\r\nb\r\nc", 1}, {"a\r\nb\nc", true, "a\r\nb\r\nc", 1},
      {"\nab", false, "\nab", 0},             {"\nab", true, "\r\nab", 1},
      {"\n\n", true, "\r\n\r\n", 2},          {"\n\n", false, "\n\r\n", 1},
      {"", true, "", 0},                      {"\r\n", true, "\r\n", 0},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(c.count, NormalizeLineEndsText(text, c.leading)) << "case '" << c.text << "' " << c.leading;
    EXPECT_EQ(c.result, text) << "case '" << c.text << "' " << c.leading;
  }
}

// The minus sign already fills a place, so -7 is not padded. The smallest int is written as a
// subtraction because 2147483648 does not fit an int literal.
TEST(NumberText, TwoDigitsForZeroToNine) {
  struct Case {
    int value;
    bool two;
    const char* text;
  } cases[] = {{7, true, "07"}, {-7, true, "-7"}, {12, true, "12"}, {0, true, "00"}, {7, false, "7"},
               {-2147483647 - 1, false, "-2147483648"}};
  for (const Case& c : cases) EXPECT_EQ(c.text, NumberText(c.value, c.two)) << c.value << " " << c.two;
}

// "09" fails because the leading 0 selects octal, where 9 is no digit. An empty text leaves
// nothing unread and gives 0, while a single blank stays unread and fails.
TEST(ParseWholeInteger, WholeTextOnlyAndValueKeptOnFailure) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"0x1F", true, 31}, {"010", true, 8},  {"", true, 0},     {" -17", true, -17}, {"12 ", false, 0},
      {"12a", false, 0},  {"09", false, 0},  {" ", false, 0},   {"2147483647", true, 2147483647},
      {"99999999999", false, 0},             {nullptr, false, 0},
  };
  for (const Case& c : cases) {
    // No case yields -999, so finding it afterwards proves that a failed call stored nothing.
    int value = -999;
    EXPECT_EQ(c.ok, ParseWholeInteger(c.text, value)) << (c.text ? c.text : "null");
    EXPECT_EQ(c.ok ? c.value : -999, value) << (c.text ? c.text : "null");
  }
}

}  // namespace
