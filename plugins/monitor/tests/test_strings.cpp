// The monitor's text class and the number rule of its edit fields.
#include <gtest/gtest.h>

#include "monitorhost.h"
#include "qvcontrols.h"
#include "qvstring.h"

namespace {

TEST(Strings, NoneAndEmptyDifferOnlyWhereTheyShould) {
  // A null text equals only null and an empty one only "", yet IsEmpty and Length treat both
  // alike.
  KvString none, empty("");
  EXPECT_FALSE(none.Equals(""));
  EXPECT_TRUE(none.Equals(nullptr));
  EXPECT_TRUE(empty.Equals(""));
  EXPECT_FALSE(empty.Equals(nullptr));
  EXPECT_TRUE(none.IsEmpty());
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(0, none.Length());
  EXPECT_FALSE(KvString("ab").Equals("AB"));
}

TEST(Strings, OccursIn) {
  // An empty needle occurs in a line that has text but not in an empty line, and case counts.
  struct {
    const char* needle;
    const char* line;
    int expected;
  } cases[] = {
      {"ALARM", "*** ALARM 12 ***", 1}, {"", "any line", 1}, {"", "", 0},
      {"x", "", 0},                     {"x", nullptr, 0},   {"alarm", "ALARM", 0},
  };
  // Streaming a null char pointer is undefined, so the null line is printed as a word.
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, KvString(c.needle).OccursIn(c.line)) << c.needle << " in " << (c.line ? c.line : "(none)");
  EXPECT_FALSE(KvString().OccursIn("abc"));
}

TEST(Strings, FindMidLeftRight) {
  KvString text("abcdef");
  EXPECT_EQ(2, text.Find("cd"));
  EXPECT_LT(text.Find("x"), 0);
  EXPECT_EQ(-1, KvString().Find("a"));
  KvString out;
  // A count of -1 takes everything from the start position on.
  text.Mid(out, 2, -1);
  EXPECT_STREQ("cdef", out.Text());
  text.Mid(out, 1, 2);
  EXPECT_STREQ("bc", out.Text());
  // A start past the six characters gives an empty text, not a null one.
  text.Mid(out, 9, 2);
  EXPECT_STREQ("", out.Text());
  KvString().Mid(out, 0, 2);
  EXPECT_STREQ("", out.Text());
  text.Left(out, 10);
  EXPECT_STREQ("abcdef", out.Text());
  text.Right(out, 2);
  EXPECT_STREQ("ef", out.Text());
}

TEST(Strings, AppendReserveAndErrors) {
  KvString text;
  text.Append(nullptr);
  EXPECT_TRUE(text.Text() == nullptr);
  text.Append("ab");
  text.Append("cd");
  EXPECT_STREQ("abcd", text.Text());
  // Four characters are already held, so asking for three keeps the text; the larger request below
  // returns a buffer that reads as empty.
  EXPECT_STREQ("abcd", text.Reserve(3));
  char* buffer = text.Reserve(10);
  EXPECT_STREQ("", buffer);
  QvString error;
  // Bit 29 is set in this code, which marks it as application-defined; the system has no message
  // for it and the fallback text appears.
  error.FormatError(0xE1234567);
  EXPECT_STREQ("Unknown error: 0xE1234567", error.Text());
  error.FormatError(ERROR_FILE_NOT_FOUND);
  // The system's wording depends on its language, so only the length is checked.
  EXPECT_GT(error.Length(), 0);
  EXPECT_EQ(0, error.ReadRegistry(HKEY_CURRENT_USER, "Software\\NoSuchKeyOfTheMonitor", "x"));
}

TEST(Strings, GetNumber) {
  struct {
    const char* text;
    int ok;
    int value;
  } cases[] = {
      {" 7", 1, 7}, {"7a", 0, 7}, {"abc", 0, 0}, {"", 1, 0}, {"12 ", 1, 12}, {"  ", 1, 0}, {"3 4", 0, 3},
  };
  for (const auto& c : cases) {
    // Starting at -1 shows that the value is stored on failure too: "abc" gives 0, and "7a" and "3
    // 4" give the number read before the offending character.
    int value = -1;
    EXPECT_EQ(c.ok, QvEdit::ParseNumber(c.text, value)) << "'" << c.text << "'";
    EXPECT_EQ(c.value, value) << "'" << c.text << "'";
  }
}

}  // namespace
