// The name rules the file tool checks before it names a file to the
// exchange, and the shortening of PC paths for display.
#include <gtest/gtest.h>

#include <string>

#include "xdnames.h"

namespace {

// Runs tables of names and paths through the checks and compares the code, the full message and
// any name handed back. Refusals share the frame made of the first two constants, followed by one
// of three reasons; the path checks add messages of their own. No exchange or channel is needed.
const std::string kPrefix = "The name '";
// Messages are compared character by character, spelling and line break included, so this text can
// change only together with the one the checks produce.
const std::string kInvalid = "' is not a vaild name for an Ravix file.\n";
const std::string kLength = "The length must be greater than 0";
const std::string kChars = "Only the characters A-Z and the numbers 0-9 may be used.";
const std::string kFirst = "The first character must not be a number.";

std::string Text(const COpResult& result) { return result.CStr(); }

// A file name follows the rules of a name and must also not begin with a digit, so "1A" passes the
// first check and fails the second. Bad characters are reported before a leading digit: "1-A"
// gives the reason about characters in both. Twenty letters still pass, as these checks set no
// such upper limit.
TEST(NameRules, NamesAndFileNames) {
  struct {
    const char* name;
    const std::string* nameReason;  // null: accepted
    const std::string* fileReason;
  } cases[] = {
      {"", &kLength, &kLength},       {"A1", nullptr, nullptr},     {"1A", nullptr, &kFirst},
      {"ab", &kChars, &kChars},       {"FILE-1", &kChars, &kChars}, {"1-A", &kChars, &kChars},
      {"A B", &kChars, &kChars},      {"ABCDEFGHIJKLMNOPQRST", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    COpResult name = ValidateName(c.name);
    COpResult file = ValidateFileName(c.name);
    EXPECT_EQ(c.nameReason ? 13 : 0, name.Code());
    EXPECT_EQ(c.fileReason ? 13 : 0, file.Code());
    if (c.nameReason) {
      // For "ab" the text is "The name 'ab'", the middle part and then the reason about
      // characters.
      EXPECT_EQ(kPrefix + c.name + kInvalid + *c.nameReason, Text(name));
    }
    if (c.fileReason) {
      EXPECT_EQ(kPrefix + c.name + kInvalid + *c.fileReason, Text(file));
    }
  }
}

// The base name comes back in upper case without its extension, even when it is refused, as with
// 1REPORT. A path without a drive is refused earlier and hands back an empty name.
TEST(NameRules, SourcePaths) {
  struct {
    const char* path;
    int code;
    const char* name;  // the base name handed back
    std::string text;  // for a refusal
  } cases[] = {
      {"C:\\data\\report.txt", 0, "REPORT", ""},
      {"C:\\data\\report", 0, "REPORT", ""},
      {"C:\\ABCDEFGHIJKL.txt", 0, "ABCDEFGHIJKL", ""},
      {"C:\\ABCDEFGHIJKLM.txt", 13, "ABCDEFGHIJKLM",
       "The source filename must not be more than 12 characters long, not including the path and the file "
       "extension."},
      {"C:\\data\\1report.txt", 13, "1REPORT", kPrefix + "1REPORT" + kInvalid + kFirst},
      {"C:\\data\\my-file.txt", 13, "MY-FILE", kPrefix + "MY-FILE" + kInvalid + kChars},
      {"report.txt", 13, "", "Unable to process the source path 'report.txt'. It does not seem to be a valid path "
                             "with drive definition."},
      {"\\report.txt", 13, "", "Unable to process the source path '\\report.txt'. It does not seem to be a valid "
                               "path with drive definition."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    KqString name;
    // The 12 is the longest base name allowed: the one ending in L has 12 letters and passes, the
    // one ending in M has 13.
    COpResult result = ValidateSourcePath(c.path, name, 12);
    EXPECT_EQ(c.code, result.Code());
    EXPECT_EQ(KqString(c.name), name);
    if (c.code) {
      EXPECT_EQ(c.text, Text(result));
    }
  }
}

// Folders are dropped from the front until the rest fits; the limit itself is allowed. The long
// path has 33 characters. For 28 it becomes C:\...\folder\name\file.txt with 27, for 20 the form
// with name has exactly 20, and for 15 the file alone has exactly 15. For 14 nothing fits: the
// result is false and the path comes back unchanged.
TEST(NameRules, CompactPath) {
  struct {
    const char* path;
    int max;
    bool fits;
    const char* out;
  } cases[] = {
      {"C:\\very\\long\\folder\\name\\file.txt", 20, true, "C:\\...\\name\\file.txt"},
      {"C:\\short.txt", 20, true, "C:\\short.txt"},
      {"C:\\very\\long\\folder\\name\\file.txt", 15, true, "C:\\...\\file.txt"},
      {"C:\\very\\long\\folder\\name\\file.txt", 34, true, "C:\\very\\long\\folder\\name\\file.txt"},
      {"C:\\very\\long\\folder\\name\\file.txt", 28, true, "C:\\...\\folder\\name\\file.txt"},
      {"C:\\very\\long\\folder\\name\\file.txt", 14, false, "C:\\very\\long\\folder\\name\\file.txt"},
      {"\\\\server\\share\\deep\\file.txt", 24, true, "\\\\...\\deep\\file.txt"},
      {"nobackslashatallhere", 5, false, "nobackslashatallhere"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    KqString out;
    EXPECT_EQ(c.fits, CompactPath(c.path, out, c.max));
    EXPECT_EQ(KqString(c.out), out);
  }
}

}  // namespace
