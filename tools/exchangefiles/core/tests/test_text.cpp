// The file tool's message text helpers against their tables: placeholders
// by type letter, line ends with the leading line feed converted, number
// texts, whole-text integers; and the operation result's texts and
// comparisons and the path splitting.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "xdpath.h"
#include "xdresult.h"
#include "xdtext.h"

namespace {

std::string S(const KqString& s) { return s.Text() ? std::string(s.Text(), s.Length()) : std::string(); }

TEST(FormatVarText, FillsPlaceholdersByTypeLetter) {
  struct Case {
    const char* what;
    CString got;
    const char* expected;
  } cases[] = {
      {"ii with 10 and 2000",
       FormatVarText("'The 'Delay' must be a number between <VAR_0> and <VAR_1> ms.", "ii", 10, 2000),
       "'The 'Delay' must be a number between 10 and 2000 ms."},
      {"a placeholder used twice", FormatVarText("<VAR_0> and <VAR_0>", "s", "x"), "x and x"},
      {"a value holding its own placeholder", FormatVarText("[<VAR_0>]", "S", CString("<VAR_0>")), "[<VAR_0>]"},
      {"s leaves <VAR_1>", FormatVarText("<VAR_0>/<VAR_1>", "s", "a"), "a/<VAR_1>"},
      {"s with a value holding <VAR_1>", FormatVarText("<VAR_0>|<VAR_1>", "s", "v<VAR_1>"), "v<VAR_1>|<VAR_1>"},
      {"unknown letter takes no value", FormatVarText("<VAR_0>,<VAR_1>", "?i", 7), "<VAR_0>,7"},
      {"a character and a negative number", FormatVarText("<VAR_0><VAR_1>", "ci", 'Q', -12), "Q-12"},
      {"a string object", FormatVarText("File '<VAR_0>'", "S", CString("F1")), "File 'F1'"},
      {"no types", FormatVarText("as is <VAR_0>", ""), "as is <VAR_0>"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.expected, c.got) << c.what;
}

TEST(ReplaceAll, CountsAndNeverRescans) {
  CString text("<VAR_0>-<VAR_0>");
  EXPECT_EQ(2, ReplaceAll(text, "<VAR_0>", "<VAR_0><VAR_0>"));
  EXPECT_STREQ("<VAR_0><VAR_0>-<VAR_0><VAR_0>", text);
  CString none("abc");
  EXPECT_EQ(0, ReplaceAll(none, "x", "y"));
  EXPECT_STREQ("abc", none);
}

TEST(NormalizeLineEnds, ConvertsEveryBareLineFeed) {
  struct Case {
    const char* text;
    const char* result;
    int count;
  } cases[] = {
      {"a\r\nb\nc", "a\r\nb\r\nc", 1}, {"\nstart", "\r\nstart", 1}, {"\n\n", "\r\n\r\n", 2},
      {"\r\n", "\r\n", 0},             {"", "", 0},                 {"plain", "plain", 0},
  };
  for (const Case& c : cases) {
    CString text(c.text);
    EXPECT_EQ(c.count, NormalizeLineEnds(text)) << "case '" << c.text << "'";
    EXPECT_STREQ(c.result, text) << "case '" << c.text << "'";
  }
}

TEST(FormatNumber, TwoDigitFlag) {
  struct Case {
    int value;
    bool two;
    const char* text;
  } cases[] = {{7, true, "07"}, {-7, true, "-7"}, {12, true, "12"}, {0, true, "00"}, {7, false, "7"},
               {-2147483647 - 1, true, "-2147483648"}};
  for (const Case& c : cases) {
    CString text("old");
    FormatNumber(c.value, text, c.two);
    EXPECT_STREQ(c.text, text) << c.value << " " << c.two;
    CString appended("n=");
    AppendNumber(c.value, appended, c.two);
    EXPECT_EQ(std::string("n=") + c.text, (const char*)appended) << c.value << " " << c.two;
  }
}

TEST(ParseInteger, WholeTextAsStrtolBaseZero) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"0x1F", true, 31}, {"010", true, 8},   {"", true, 0},     {"  42", true, 42}, {"-5", true, -5},
      {"0X10", true, 16}, {"12 ", false, 0},  {"12a", false, 0}, {"08", false, 0},   {"99999999999", false, 0},
  };
  for (const Case& c : cases) {
    int value = 1234;
    EXPECT_EQ(c.ok, ParseInteger(c.text, value)) << "'" << c.text << "'";
    EXPECT_EQ(c.ok ? c.value : 1234, value) << "'" << c.text << "': untouched on failure";
  }
}

TEST(COpResult, StandardTextsByCode) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {0, "No error detected"},
      {1, "The command was not successfully sent and processed."},
      {2, "MML error:\n"},
      {3, "The MML module could not send the data."},
      {4, "The command could not be properly handled by the switch"},
      {5, "Timed out."},
      {6, "The printout could not be parsed."},
      {7, "The PPM file needed to parse this operation could no be found."},
      {8, "Could not enter sub command mode."},
      {9, "The command was not accepted:\n"},
      {10, "The program is busy sending or receiving. Wait for the operation to finish or select 'Cancel'."},
      {11, "The command was not executed:\n"},
      {12, "Could not leave sub command mode."},
      {13, "Invalid parameters in command."},
      {14, "This object does not support this operation."},
      {15, "Invalid file parameters."},
      {16, "Invalid channel type."},
      {-1, "Canceled"},
      {-77, "Canceled"},
  };
  for (const Case& c : cases) {
    COpResult result(c.code);
    EXPECT_EQ(c.code, result.Code());
    EXPECT_STREQ(c.text, result.CStr()) << "code " << c.code;
    EXPECT_STREQ(c.text, result.ToCString()) << "code " << c.code;
    EXPECT_EQ(c.code == 0, result.Succeeded()) << "code " << c.code;
  }
  EXPECT_STREQ("No error detected", COpResult().CStr());
}

TEST(COpResult, GivenTextAndComparisons) {
  COpResult reply(9, "NOT ACCEPTED\nFAULT CODE 3");
  EXPECT_STREQ("NOT ACCEPTED\nFAULT CODE 3", reply.CStr()) << "the reply, not the standard text";
  EXPECT_TRUE(reply > 0);
  EXPECT_TRUE(0 < reply);
  EXPECT_TRUE(reply == 9);
  EXPECT_TRUE(reply != 0);
  COpResult cancelled(-1);
  EXPECT_TRUE(cancelled < 0);
  EXPECT_TRUE(0 > cancelled);
  EXPECT_TRUE(cancelled.Cancelled());
  COpResult copy = reply;
  EXPECT_EQ(9, copy.Code());
  EXPECT_STREQ(reply.CStr(), copy.CStr());
  copy = COpResult(0);
  EXPECT_TRUE(copy == 0);
  EXPECT_STREQ("No error detected", copy.CStr());
  EXPECT_STREQ("", COpResult(0, KqString()).CStr()) << "an empty given text";
}

TEST(SplitPath, DirectoryBaseNameAndExtension) {
  struct Case {
    const char* path;
    bool ok;
    const char* directory;
    const char* base;
    const char* extension;
  } cases[] = {
      {"C:\\dir\\file.txt", true, "C:\\dir", "file", "txt"},
      {"C:\\dir\\.profile", true, "C:\\dir", ".profile", "old-ext"},
      {"C:\\dir\\noext", true, "C:\\dir", "noext", "old-ext"},
      {"C:\\a.b\\c.d.e", true, "C:\\a.b", "c.d", "e"},
      {"C:\\dir\\", true, "C:\\dir", "", "old-ext"},
      {"file.txt", false, "old-dir", "old-base", "old-ext"},
      {"\\file.txt", false, "old-dir", "old-base", "old-ext"},
      {"", false, "old-dir", "old-base", "old-ext"},
  };
  for (const Case& c : cases) {
    KqString directory("old-dir"), base("old-base"), extension("old-ext");
    EXPECT_EQ(c.ok, SplitPath(c.path, directory, base, extension)) << c.path;
    EXPECT_EQ(c.directory, S(directory)) << c.path;
    EXPECT_EQ(c.base, S(base)) << c.path;
    EXPECT_EQ(c.extension, S(extension)) << c.path;
  }
}

}  // namespace
