// The file tool's message text helpers against their tables: placeholders
// by type letter, line ends with the leading line feed converted, number
// texts, whole-text integers; and the operation result's texts and
// comparisons, the summary of several results, the path splitting and the
// file and directory tests.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "pxtest_program.h"
#include "xdpath.h"
#include "xdresult.h"
#include "xdtext.h"

namespace {

// A string without text gives an empty std::string, since building one from a null pointer is
// undefined. Passing the length keeps characters behind an embedded zero, which a plain C string
// copy would drop.
std::string S(const KqString& s) { return s.Text() ? std::string(s.Text(), s.Length()) : std::string(); }

TEST(FormatVarText, FillsPlaceholdersByTypeLetter) {
  // The letter at position n describes the value for <VAR_n>: i an integer, c a character, s a C
  // string, S a string object. In "?i" the unknown letter holds position 0 but takes no value, so
  // 7 goes to <VAR_1> and <VAR_0> stays as it is. A placeholder without a letter is left in the
  // text.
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
  // Two places are found and each becomes two placeholders, four in the result, yet the count is
  // 2. If the search went on inside the inserted text, it would find a new match each time and
  // never end.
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
    // Counts the line feeds that lacked a carriage return, not the line ends in the text.
    // "a\r\nb\nc" has two line ends and gives 1, while "\n\n" gives 2 because a line feed before
    // another does not stand in for the carriage return.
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
    // The flag pads the single digits 0 to 9: 7 becomes "07" and 0 becomes "00". A negative number
    // gets no zero, so -7 stays "-7". The smallest int has a row of its own because its positive
    // counterpart does not fit in an int.
    bool two;
    const char* text;
  } cases[] = {{7, true, "07"}, {-7, true, "-7"}, {12, true, "12"}, {0, true, "00"}, {7, false, "7"},
               {-2147483647 - 1, true, "-2147483648"}};
  for (const Case& c : cases) {
    // The two functions treat the target differently: FormatNumber has to replace "old",
    // AppendNumber has to leave "n=" in front of the number.
    CString text("old");
    FormatNumber(c.value, text, c.two);
    EXPECT_STREQ(c.text, text) << c.value << " " << c.two;
    CString appended("n=");
    AppendNumber(c.value, appended, c.two);
    EXPECT_EQ(std::string("n=") + c.text, (const char*)appended) << c.value << " " << c.two;
  }
}

TEST(ParseInteger, WholeTextAsStrtolBaseZero) {
  // Base zero lets the prefix choose: "0x1F" is hexadecimal 31 and "010" is octal 8. In "08" the
  // reading stops at the 8, which is no octal digit, and the remainder makes it fail. Leading
  // blanks are skipped but trailing ones refused, and the empty text counts as 0.
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"0x1F", true, 31}, {"010", true, 8},   {"", true, 0},     {"  42", true, 42}, {"-5", true, -5},
      {"0X10", true, 16}, {"12 ", false, 0},  {"12a", false, 0}, {"08", false, 0},   {"99999999999", false, 0},
  };
  for (const Case& c : cases) {
    // A value that none of the rows expects, so that a failed call which still writes its output
    // is noticed.
    int value = 1234;
    EXPECT_EQ(c.ok, ParseInteger(c.text, value)) << "'" << c.text << "'";
    EXPECT_EQ(c.ok ? c.value : 1234, value) << "'" << c.text << "': untouched on failure";
  }
}

TEST(COpResult, StandardTextsByCode) {
  // The rows fix the texts by code. Those of 2, 9 and 11 end in a colon and a line feed, and both
  // negative codes, -1 and -77, read "Canceled". Success is code 0 alone; a cancel does not count
  // as one.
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
  // The comparisons work on the code with the number on either side, so callers can tell failure
  // (above 0), success (0) and cancel (below 0) apart without calling Code().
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
  // Assignment has to replace the text along with the code; otherwise the switch's old reply would
  // be shown beside a success.
  copy = COpResult(0);
  EXPECT_TRUE(copy == 0);
  EXPECT_STREQ("No error detected", copy.CStr());
  // A text that is given wins even when it is empty. It does not fall back to "No error detected",
  // which the code alone would produce.
  EXPECT_STREQ("", COpResult(0, KqString()).CStr()) << "an empty given text";
}

TEST(SplitPath, DirectoryBaseNameAndExtension) {
  // The last backslash ends the directory and the last dot behind it starts the extension, so
  // "C:\\a.b\\c.d.e" gives "C:\\a.b", "c.d" and "e". A dot at the very start of the name belongs
  // to the name, as in ".profile". Without a directory part, as in "file.txt" or "\\file.txt", the
  // split fails.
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
    // The old values show what is left untouched: the three outputs on failure, and the extension
    // on success when the name has none. A caller that reuses its strings has to clear the
    // extension first.
    KqString directory("old-dir"), base("old-base"), extension("old-ext");
    EXPECT_EQ(c.ok, SplitPath(c.path, directory, base, extension)) << c.path;
    EXPECT_EQ(c.directory, S(directory)) << c.path;
    EXPECT_EQ(c.base, S(base)) << c.path;
    EXPECT_EQ(c.extension, S(extension)) << c.path;
  }
}

TEST(COpSummary, OutcomeAndTextOfTheResultsAdded) {
  struct Case {
    const char* what;
    std::vector<int> codes;  // the results of the objects A, B, C ... in turn
    // As the rows show, 0 stands for no failure, 1 for nothing but failures, 2 for a mixture and 3
    // for a cancel, which outweighs the results before it. The text lists the failures; successes
    // and the cancel itself add nothing to it.
    int outcome;
    bool notCancelled;
    const char* text;
  } cases[] = {
      {"empty", {}, 0, true, ""},
      {"0, 6, 0", {0, 6, 0}, 2, true, "B: \nThe printout could not be parsed.\n"},
      {"all succeeded", {0, 0}, 0, true, ""},
      {"all failed", {9, 14}, 1, true, "A: \nThe command was not accepted:\n\nB: \nThis object does not support this operation.\n"},
      {"a cancel after successes", {0, 0, -1}, 3, false, ""},
      {"a cancel after a failure", {5, -1}, 3, false, "A: \nTimed out.\n"},
      {"a cancel alone", {-1}, 3, false, ""},
  };
  for (const Case& c : cases) {
    COpSummary summary;
    char name[2] = "A";
    for (int code : c.codes) {
      summary.Add(COpResult(code), name);
      // The letter moves on after successes too, so a failure is reported under its own object's
      // name. With the codes 0, 6, 0 the failure belongs to "B".
      ++name[0];
    }
    EXPECT_EQ(c.outcome, summary.Outcome()) << c.what;
    EXPECT_EQ(c.notCancelled, summary.NotCancelled()) << c.what;
    EXPECT_EQ(c.text, S(summary.Text())) << c.what;
  }
  // A failure's own text, not the standard one.
  COpSummary replies;
  replies.Add(COpResult(11, "NOT EXECUTED"), "F1");
  EXPECT_EQ("F1: \nNOT EXECUTED\n", S(replies.Text()));
  EXPECT_EQ(COpSummary::kAllFailed, replies.Outcome());
}

std::string CurrentDirectory() {
  char path[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof path, path);
  return path;
}

TEST(PathTests, FilesAndDirectoriesAreFoundWhereTheyAre) {
  const std::string folder = BesideTest("xdpath-folder");
  // The result is not looked at because the folder may remain from an earlier run, in which case
  // the call fails and the folder can still be used.
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string file = folder + "\\present.txt";
  HANDLE made = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, made);
  CloseHandle(made);
  const std::string missing = folder + "\\missing.txt";
  // Removes a file of this name left by an earlier run, which would turn the "missing" row into a
  // false failure.
  DeleteFileA(missing.c_str());
  struct Case {
    std::string path;
    bool file, directory;
  } cases[] = {
      {file, true, false},
      {missing, false, false},
      {folder, false, true},
      {folder + "\\", false, true},
      {folder + "\\nowhere", false, false},
      {"", false, false},
  };
  const std::string before = CurrentDirectory();
  for (const Case& c : cases) {
    EXPECT_EQ(c.file, FileExists(c.path.c_str())) << c.path;
    EXPECT_EQ(c.directory, DirectoryExists(c.path.c_str())) << c.path;
  }
  // A test that opened the path with a creating mode would give the right answer and leave a file
  // behind, so the path is asked once more after the loop.
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(missing.c_str())) << "nothing created";
  EXPECT_EQ(before, CurrentDirectory());
}

// Another thread (the FTP worker) keeps its current directory while the
// user interface asks about directories.
TEST(PathTests, DirectoryTestLeavesTheCurrentDirectoryToOtherThreads) {
  const std::string folder = BesideTest("xdpath-other");
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string before = CurrentDirectory();
  // Both threads touch these three values without a lock, so they have to be atomic.
  std::atomic<bool> done(false);
  std::atomic<int> moved(0), looks(0);
  // Windows keeps one current directory for the whole process. A directory test that changed it
  // and put it back would look harmless on its own thread, but this one could see the value in
  // between.
  std::thread watcher([&] {
    while (!done) {
      if (CurrentDirectory() != before) ++moved;
      ++looks;
    }
  });
  // Until the watcher has looked often, a while after it started.
  int found = 0, asked = 0;
  // The loop needs both 2000 questions and 2000 looks before it ends. A watcher that starts late
  // just makes it run longer, so the two threads really overlap. Each answer adds 1 to found when
  // the directory was seen.
  for (; asked < 2000 || looks < 2000; ++asked) found += DirectoryExists(folder.c_str());
  // Set before the join, since the watcher leaves its loop on this flag alone and the join would
  // otherwise wait forever.
  done = true;
  watcher.join();
  // The number of questions depends on timing, so the successes are compared with asked rather
  // than with a fixed 2000.
  EXPECT_EQ(asked, found);
  EXPECT_EQ(0, moved.load());
  EXPECT_EQ(before, CurrentDirectory());
}

}  // namespace
