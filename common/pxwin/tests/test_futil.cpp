// File, path and date utility functions (pxutil.h): tables of cases for the
// string and path routines, buffers at and over the 260-byte limit, regional
// time and date formats, date arithmetic, file-type registration, files in a
// temporary folder and path shortening in a real window.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include <shlwapi.h>

#include "pxtest_dir.h"
#include "pxutil.h"
#include "pxwnd.h"

namespace {

// Fills buffers before a call, so that a byte the routine wrote can be told from one it left
// alone.
const char kGuard = '\x5A';

// A buffer of 260 bytes followed by guard bytes that no routine may touch.
struct TGuarded {
  // Size is the room a routine may use, terminator included. The 64 bytes after it catch a write
  // that runs over the end.
  enum { Size = PX_PATHSIZE, Extra = 64 };
  char bytes[Size + Extra];
  // The usable part is filled too, so the buffer holds no zero byte until the routine under test
  // writes its terminator.
  TGuarded() { memset(bytes, kGuard, sizeof bytes); }
  char* p() { return bytes; }
  bool GuardIntact() const {
    for (int i = Size; i < Size + Extra; ++i)
      if (bytes[i] != kGuard) return false;
    return true;
  }
};

// A path of exactly len characters: "C:\", folders of 9 letters, one folder
// of 1 to 10 letters that makes up the length, and the file name.
std::string PathOfLength(size_t len, const char* file = "f.txt") {
  // For length 250 and the file "dir", the first loop goes from 3 to 243 characters in steps of
  // 10, the second adds three "e" up to 246, and the backslash and "dir" make 250. The 2 in the
  // first condition keeps room for at least one "e" and its backslash. The length must be at least
  // 5 more than that of the file name.
  const size_t fileLen = strlen(file);
  std::string path = "C:\\";
  while (path.size() + 10 + 2 + fileLen <= len) path += "ddddddddd\\";
  while (path.size() + 1 + fileLen < len) path += 'e';
  path += "\\";
  path += file;
  EXPECT_EQ(path.size(), len);
  return path;
}

// A null pointer cannot go into a std::string, so it is shown as the bare word null. The quotes
// keep an empty string visible beside it in a failure message.
std::string Show(const char* s) { return s ? "\"" + std::string(s) + "\"" : "null"; }

// ------------------------------------------------------------ strings

TEST(StrEqual, Table) {
  // Case counts in this comparison. Two null pointers are equal, but null and the empty string are
  // not.
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"abc", "abc", 1}, {"abc", "ABC", 0}, {"abc", "abd", 0}, {"", "", 1},
      {"abc", "ab", 0},  {nullptr, nullptr, 1}, {"abc", nullptr, 0}, {nullptr, "", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StrEqual(c.a, c.b), c.expected) << Show(c.a) << " vs " << Show(c.b);
}

TEST(SaveStrnCpy, Table) {
  // n counts characters without the terminator, so dest needs n + 1 bytes: "abcdef" with n 3
  // writes four bytes. An n below 1 or a null source is refused.
  struct Case {
    const char* source;
    int n;
    const char* expected;  // null: returns null and copies nothing
  } cases[] = {
      {"abcdef", 3, "abc"},  // three letters and a terminator
      {"abc", 3, "abc"},     {"ab", 5, "ab"},     {"", 4, ""},          {"abcdef", 1, "a"},
      {"abcdef", 0, nullptr}, {"abcdef", -1, nullptr}, {nullptr, 3, nullptr},
  };
  for (const Case& c : cases) {
    char dest[16];
    memset(dest, kGuard, sizeof dest);
    char* r = SaveStrnCpy(dest, c.source, c.n);
    if (!c.expected) {
      EXPECT_EQ(r, nullptr) << Show(c.source) << " n " << c.n;
      // A refusal must leave the target alone, so a caller's old text survives it.
      EXPECT_EQ(dest[0], kGuard) << "copied although refused";
      continue;
    }
    ASSERT_EQ(r, dest) << Show(c.source) << " n " << c.n;
    EXPECT_STREQ(dest, c.expected);
    size_t len = strlen(c.expected);
    // Unlike strncpy, the routine must not pad the rest with zeros: "ab" with n 5 writes three
    // bytes, and byte 3 onwards keeps the guard value.
    for (size_t i = len + 1; i < sizeof dest; ++i)
      EXPECT_EQ(dest[i], kGuard) << "byte " << i << " written for " << Show(c.source);
  }
  EXPECT_EQ(SaveStrnCpy(nullptr, "abc", 3), nullptr);
}

TEST(SaveStrnCpy, SourceIsNotReadBeyondN) {
  // A source without terminator within the first n characters.
  char source[4] = {'w', 'x', 'y', 'z'};
  char dest[8];
  ASSERT_EQ(SaveStrnCpy(dest, source, 4), dest);
  EXPECT_STREQ(dest, "wxyz");
}

TEST(GetFilePart, Table) {
  // Only a backslash separates the file part. A colon does not, so "C:a.txt" gives null just like
  // a plain name, while a path that ends in a backslash gives an empty string.
  struct Case {
    const char* path;
    const char* expected;  // null: no backslash
  } cases[] = {
      {"C:\\data\\a.txt", "a.txt"}, {"\\a", "a"}, {"C:\\data\\", ""},
      {"a.txt", nullptr},           {"C:a.txt", nullptr}, {"", nullptr},
  };
  for (const Case& c : cases) {
    // GetFilePart takes a writable string and returns a pointer into it, so the literal is copied
    // first. With an empty path &copy[0] still points to a valid terminator.
    std::string copy = c.path;
    char* r = GetFilePart(&copy[0]);
    if (!c.expected) {
      EXPECT_EQ(r, nullptr) << c.path;
    } else {
      ASSERT_NE(r, nullptr) << c.path;
      EXPECT_STREQ(r, c.expected) << c.path;
      // "C:\data\a.txt" has 13 characters and its file part 5, so the result must point to index 8
      // of the same buffer, not to a copy.
      EXPECT_EQ(r, &copy[0] + (copy.size() - strlen(c.expected))) << "points into the path";
    }
  }
  EXPECT_EQ(GetFilePart(nullptr), nullptr);
}

// ------------------------------------------------------------ DirPlusFile

TEST(DirPlusFile, Table) {
  // A backslash is put between the two parts when the folder is longer than 2 characters and does
  // not end in one, or when it is "." or "..". "C:" gets none, because "C:a.txt" means the drive's
  // current folder and "C:\a.txt" its root.
  struct Case {
    const char* dir;
    const char* file;
    int size;
    const char* expected;  // null: does not fit
  } cases[] = {
      {"C:", "a.txt", 260, "C:a.txt"},
      {"C:\\data", "a.txt", 260, "C:\\data\\a.txt"},
      {"..", "a.txt", 260, "..\\a.txt"},
      // More folders.
      {".", "a.txt", 260, ".\\a.txt"},
      {"C:\\", "a.txt", 260, "C:\\a.txt"},
      {"C:\\data\\", "a.txt", 260, "C:\\data\\a.txt"},
      {"ab", "x", 260, "abx"},  // 2 characters, not "." or "..": no backslash
      {"a", "x", 260, "ax"},
      {"", "x", 260, "x"},
      {nullptr, "x", 260, "x"},
      {"abc", "x", 260, "abc\\x"},
      // A null file gives the folder with its backslash.
      {"C:\\data", nullptr, 260, "C:\\data\\"},
      {"C:", nullptr, 260, "C:"},
      {"..", nullptr, 260, "..\\"},
      {".", nullptr, 260, ".\\"},
      // "C:\data\a.txt" is 13 characters: it needs 14 bytes.
      {"C:\\data", "a.txt", 14, "C:\\data\\a.txt"},
      {"C:\\data", "a.txt", 13, nullptr},
      {"C:\\data", "a.txt", 1, nullptr},
      {"", "", 1, ""},
      {"C:\\data", "a.txt", 0, nullptr},
      {"C:\\data", "a.txt", -5, nullptr},
  };
  for (const Case& c : cases) {
    // Larger than any size in the table, so a routine that ignores its size argument writes into
    // guard bytes of this array and not over other data.
    char out[300];
    memset(out, kGuard, sizeof out);
    char* r = DirPlusFile(out, c.size, c.dir, c.file);
    std::string what = Show(c.dir) + " + " + Show(c.file) + " size " + std::to_string(c.size);
    if (!c.expected) {
      EXPECT_EQ(r, nullptr) << what;
      // The length is checked before anything is copied: a result that does not fit leaves the
      // first byte as it was, so no cut path can be taken for a real one.
      EXPECT_EQ(out[0], kGuard) << what << ": written although refused";
    } else {
      ASSERT_EQ(r, out) << what;
      EXPECT_STREQ(out, c.expected) << what;
      for (size_t i = strlen(c.expected) + 1; i < sizeof out; ++i)
        ASSERT_EQ(out[i], kGuard) << what << ": byte " << i;
    }
  }
}

TEST(DirPlusFile, At260AndOneOver) {
  // The folder ends in "dir" without a backslash, so one is added. With 8 letters the result has
  // 259 characters and fills the 260 bytes with its terminator; with 9 letters it would need 261
  // bytes and is refused.
  const std::string dir = PathOfLength(250, "dir");
  struct Case {
    size_t fileLen;
    bool fits;
  } cases[] = {{7, true}, {8, true}, {9, false}, {20, false}};  // 250 + 1 + 8 = 259
  for (const Case& c : cases) {
    std::string file(c.fileLen, 'f');
    TGuarded out;
    char* r = DirPlusFile(out.p(), TGuarded::Size, dir.c_str(), file.c_str());
    size_t total = dir.size() + 1 + c.fileLen;
    if (c.fits) {
      ASSERT_EQ(r, out.p()) << total;
      EXPECT_EQ(strlen(out.p()), total);
      EXPECT_EQ(std::string(out.p()), dir + "\\" + file);
    } else {
      EXPECT_EQ(r, nullptr) << total;
    }
    EXPECT_TRUE(out.GuardIntact()) << total;
  }
}

TEST(DirPlusFile, OutMayBeTheFolderBuffer) {
  // Input and output overlap here. In the second call the folder with its backslash is 5
  // characters, as long as "b.txt", so writing the folder first would wipe out the file name
  // before it was copied. The routine has to move or save the name beforehand.
  char buffer[260] = "C:\\data";
  ASSERT_EQ(DirPlusFile(buffer, sizeof buffer, buffer, "a.txt"), buffer);
  EXPECT_STREQ(buffer, "C:\\data\\a.txt");
  char file[260] = "b.txt";
  ASSERT_EQ(DirPlusFile(file, sizeof file, "C:\\x", file), file);
  EXPECT_STREQ(file, "C:\\x\\b.txt");
}

// ------------------------------------------------------------ FileExpand

std::string FullPath(const char* name) {
  // The system resolves relative names against the current folder, so expected values are worked
  // out at run time. On success the count is the length without the terminator; if the buffer is
  // too small it is the size needed, which the second check catches.
  char full[1024];
  DWORD n = GetFullPathNameA(name, sizeof full, full, nullptr);
  EXPECT_GT(n, 0u) << name;
  EXPECT_LT(n, sizeof full) << name;
  return full;
}

TEST(FileExpand, Table) {
  // The folder is used only for a name that has no backslash and no colon as its second character.
  // The joined text is then turned into a full path. Joining differs from DirPlusFile for "." and
  // "..", which are not longer than 2 characters and get no backslash here.
  struct Case {
    const char* name;
    const char* dir;
    int size;
    // The size limit applies to the finished path with its terminator: a path of 13 characters
    // passes with size 14 and is refused with 13.
    const char* fullOf;  // expected: the system's full path of this; null: refused
  } cases[] = {
      {"a.txt", "C:\\data", 260, "C:\\data\\a.txt"},
      {"a.txt", "C:\\data\\", 260, "C:\\data\\a.txt"},
      {"a.txt", "C:\\", 260, "C:\\a.txt"},
      {"a.txt", "C:", 260, "C:a.txt"},                 // a drive: no backslash added
      {"C:\\other\\a.txt", "C:\\data", 260, "C:\\other\\a.txt"},  // has a backslash
      {"sub\\a.txt", "C:\\data", 260, "sub\\a.txt"},   // relative with a backslash: not joined
      {"C:a.txt", "C:\\data", 260, "C:a.txt"},         // colon as second character
      {"a.txt", nullptr, 260, "a.txt"},
      {"a.txt", "", 260, "a.txt"},
      {"a.txt", ".", 260, ".a.txt"},  // only a folder longer than 2 gets "\"
      {"C:\\x\\..\\y.txt", nullptr, 260, "C:\\y.txt"},
      {"", nullptr, 260, nullptr},
      {"", "C:\\data", 260, "C:\\data\\"},
      // "C:\data\a.txt" is 13 characters.
      {"a.txt", "C:\\data", 14, "C:\\data\\a.txt"},
      {"a.txt", "C:\\data", 13, nullptr},
      {"C:\\data\\a.txt", nullptr, 14, "C:\\data\\a.txt"},
      {"C:\\data\\a.txt", nullptr, 13, nullptr},
      {"a.txt", nullptr, 3, nullptr},
      {"a.txt", "C:\\data", 0, nullptr},
  };
  for (const Case& c : cases) {
    char out[300];
    memset(out, kGuard, sizeof out);
    char* r = FileExpand(out, c.size, c.name, c.dir);
    std::string what = Show(c.name) + " in " + Show(c.dir) + " size " + std::to_string(c.size);
    if (!c.fullOf) {
      EXPECT_EQ(r, nullptr) << what << " gave " << (r ? r : "");
    } else {
      ASSERT_EQ(r, out) << what;
      EXPECT_EQ(std::string(out), FullPath(c.fullOf)) << what;
    }
    // Bytes from size onwards must stay untouched, also after a refusal. For size 0 that is the
    // whole buffer. What a refused call leaves inside its size is not checked.
    for (int i = c.size > 0 ? c.size : 0; i < (int)sizeof out; ++i)
      ASSERT_EQ(out[i], kGuard) << what << ": byte " << i;
  }
  EXPECT_EQ(FileExpand(nullptr, 260, "a", "C:\\"), nullptr);
  // The output is a string literal, which must not be written to, so the null name has to be
  // refused before the first write.
  EXPECT_EQ(FileExpand((char*)"x", 260, nullptr, "C:\\"), nullptr);
}

TEST(FileExpand, At260AndOneOver) {
  const char* file = "a.txt";
  // The file name and the backslash add 6 characters, so a folder of 253 gives 259 and still fits,
  // while 254 gives 260 and leaves no room for the terminator.
  struct Case {
    size_t dirLen;
    bool fits;
  } cases[] = {{252, true}, {253, true}, {254, false}, {300, false}};  // 253 + 1 + 5 = 259
  for (const Case& c : cases) {
    std::string dir = PathOfLength(c.dirLen, "dir");
    TGuarded out;
    char* r = FileExpand(out.p(), TGuarded::Size, file, dir.c_str());
    if (c.fits) {
      ASSERT_EQ(r, out.p()) << c.dirLen;
      EXPECT_EQ(std::string(out.p()), dir + "\\" + file);
      EXPECT_EQ(strlen(out.p()), c.dirLen + 6);
    } else {
      EXPECT_EQ(r, nullptr) << c.dirLen;
    }
    EXPECT_TRUE(out.GuardIntact()) << c.dirLen;
  }
  // A name that is already a full path, at and over the limit.
  for (size_t len : {258u, 259u, 260u, 261u}) {
    // These paths contain backslashes and are complete, so no folder is joined and the length
    // alone decides: 259 passes, 260 does not.
    std::string path = PathOfLength(len);
    TGuarded out;
    char* r = FileExpand(out.p(), TGuarded::Size, path.c_str(), nullptr);
    if (len <= 259) {
      ASSERT_EQ(r, out.p()) << len;
      EXPECT_EQ(std::string(out.p()), path);
    } else {
      EXPECT_EQ(r, nullptr) << len;
    }
    EXPECT_TRUE(out.GuardIntact()) << len;
  }
}

TEST(FileExpand, OutMayBeTheNameBuffer) {
  // The name is read from the buffer that receives the result, so the routine must be done with it
  // before it writes there.
  char buffer[260] = "a.txt";
  ASSERT_EQ(FileExpand(buffer, sizeof buffer, buffer, "C:\\data"), buffer);
  EXPECT_STREQ(buffer, "C:\\data\\a.txt");
}

// ------------------------------------------------------------ FileEqual

TEST(FileEqual, Table) {
  // Both variables exist only in this process. They are set so that a name can be compared in its
  // expanded form, without regard to case.
  ASSERT_TRUE(SetEnvironmentVariableA("PXTESTDIR", "C:\\Some Dir"));
  // With 300 characters the expansion is over the limit and the text is compared as it stands.
  // "%PXTESTLONG%" therefore equals its own lower-case spelling but not the value it stands for.
  std::string longValue(300, 'v');
  ASSERT_TRUE(SetEnvironmentVariableA("PXTESTLONG", longValue.c_str()));
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"C:\\A.TXT", "c:\\a.txt", 1},
      {"C:\\a.txt", "C:\\b.txt", 0},
      {"%PXTESTDIR%\\x.txt", "c:\\some dir\\X.TXT", 1},
      {"%PXTESTDIR%\\x.txt", "%pxtestdir%\\x.txt", 1},
      {"%PXTESTDIR%\\x.txt", "C:\\Other\\x.txt", 0},
      // An expansion of 256 characters or more is not used.
      {"%PXTESTLONG%", "%pxtestlong%", 1},
      {"%PXTESTLONG%", longValue.c_str(), 0},
      {"", "", 1},
      {nullptr, "a", 0},
      {"a", nullptr, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FileEqual(c.a, c.b), c.expected) << Show(c.a) << " vs " << Show(c.b);
  // A null value deletes the variable, so the tests that follow in this program do not see it.
  SetEnvironmentVariableA("PXTESTDIR", nullptr);
  SetEnvironmentVariableA("PXTESTLONG", nullptr);
}

// ------------------------------------------------------------ command line

TEST(GetCmdLinePrm, NamedTable) {
  // A switch starts at "/", and an unquoted value runs up to the next blank, tab or "/". Quotes
  // let blanks and slashes into the value, and a missing closing quote is accepted. The name has
  // to be passed in upper case, since only the command line is converted for the comparison.
  struct Case {
    const char* cmdLine;
    const char* name;
    int expected;
    const char* value;
  } cases[] = {
      {"prog.exe /X /Lfile.log /Y", "L", 1, "file.log"},
      {"/L=\"a b\" /X", "L", 1, "a b"},
      // Command-line characters are upper-cased before the comparison.
      {"/lfile.log", "L", 1, "file.log"},
      {"/Lfile.log", "/L", 1, "file.log"},  // a leading "/" of the name is ignored
      {"/Lfile.log", "l", 0, ""},           // the name itself is not upper-cased
      {"/LOG=x", "LOG", 1, "x"},
      {"/LOG=x", "L", 1, "OG=x"},  // prefix match: the rest is the value
      {"/L==x", "L", 1, "=x"},     // only one "=" is skipped
      {"/Lone/Mtwo", "M", 1, "two"},
      {"/Lone/Mtwo", "L", 1, "one"},
      {"/L=a\tb", "L", 1, "a"},
      {"/L=\"unterminated", "L", 1, "unterminated"},
      {"/L=\"a/b c\"rest", "L", 1, "a/b c"},
      {"/L", "L", 1, ""},
      {"/L /M", "L", 1, ""},
      {"/X /Y", "L", 0, ""},
      {"L=x", "L", 0, ""},
      {"", "L", 0, ""},
  };
  for (const Case& c : cases) {
    TGuarded value;
    strcpy(value.p(), "<untouched>");
    int r = GetCmdLinePrm(c.cmdLine, c.name, value.p());
    EXPECT_EQ(r, c.expected) << Show(c.cmdLine) << " name " << c.name;
    // The buffer is compared only when the switch was found. A found switch without a value must
    // give an empty string, so the text put in beforehand has to be gone.
    if (c.expected) {
      EXPECT_STREQ(value.p(), c.value) << Show(c.cmdLine) << " name " << c.name;
    }
    EXPECT_TRUE(value.GuardIntact());
    // Without a value buffer only the presence counts.
    EXPECT_EQ(GetCmdLinePrm(c.cmdLine, c.name, nullptr), c.expected) << Show(c.cmdLine);
  }
}

TEST(GetCmdLinePrm, UnnamedTable) {
  // Without a name the routine skips the switches and returns the first other argument. It reports
  // 0 only when the line ends directly in a switch: "/X" gives 0, but "/X " and an empty line give
  // 1 with an empty value.
  struct Case {
    const char* cmdLine;
    const char* name;  // null or empty
    int expected;
    const char* value;
  } cases[] = {
      {"file.txt", nullptr, 1, "file.txt"},
      {"/X /Y file.txt /Z", "", 1, "file.txt"},
      {"/X /Y file.txt /Z", nullptr, 1, "file.txt"},
      {"\"my file.txt\" /X", nullptr, 1, "my file.txt"},
      {"/X \"a b  \"", nullptr, 1, "a b"},  // trailing blanks removed
      {"   a", nullptr, 1, "a"},
      {"a/b", nullptr, 1, "a"},
      {"a b", nullptr, 1, "a"},
      {"/X /Y", nullptr, 0, ""},
      {"/X", nullptr, 0, ""},
      {"/X ", nullptr, 1, ""},   // blanks after the last switch: empty argument
      {"/X   ", nullptr, 1, ""},
      {"", nullptr, 1, ""},
      {"\t/X\tfile", nullptr, 1, "file"},
  };
  for (const Case& c : cases) {
    TGuarded value;
    strcpy(value.p(), "<untouched>");
    EXPECT_EQ(GetCmdLinePrm(c.cmdLine, c.name, value.p()), c.expected) << Show(c.cmdLine);
    if (c.expected) {
      EXPECT_STREQ(value.p(), c.value) << Show(c.cmdLine);
    }
    EXPECT_TRUE(value.GuardIntact());
  }
  char value[8] = "x";
  // A missing command line is refused in both modes, with a name and without.
  EXPECT_EQ(GetCmdLinePrm(nullptr, "L", value), 0);
  EXPECT_EQ(GetCmdLinePrm(nullptr, nullptr, value), 0);
}

TEST(GetCmdLinePrm, ValueStopsAt259Characters) {
  struct Case {
    size_t len;
    const char* prefix;
    const char* suffix;
    const char* name;
  } forms[] = {
      {0, "/L", " /X", "L"},
      {0, "/L=\"", "\" /X", "L"},
      {0, "", " /X", nullptr},
      {0, "\"", "\"", nullptr},
  };
  for (const Case& form : forms) {
    // The lengths lie just below, at and just above the limit, and far beyond it. Each form
    // reaches the value in its own way, quoted or not and with a switch or not, so each needs its
    // own check of the cut.
    for (size_t len : {258u, 259u, 260u, 261u, 1000u}) {
      std::string text;
      // The letters contain no blank, quote or slash that could end the value early. They also
      // change from place to place, so a shifted copy would differ from the expected text.
      for (size_t i = 0; i < len; ++i) text += (char)('a' + i % 26);
      std::string cmdLine = std::string(form.prefix) + text + form.suffix;
      TGuarded value;
      ASSERT_EQ(GetCmdLinePrm(cmdLine.c_str(), form.name, value.p()), 1) << form.prefix << len;
      // A value of 260 letters is cut to 259 and the call still returns 1, so a caller cannot tell
      // from the result that something was lost.
      size_t expected = len < 259 ? len : 259;
      EXPECT_EQ(strlen(value.p()), expected) << form.prefix << len;
      EXPECT_EQ(std::string(value.p()), text.substr(0, expected));
      EXPECT_TRUE(value.GuardIntact()) << form.prefix << len;
    }
  }
}

// ------------------------------------------------------------ dates

TEST(IsLeapYear, Table) {
  // Years divisible by 4 are leap years, except full centuries that 400 does not divide: 1900 and
  // 2100 are common years, 2000 and 2400 are leap years.
  struct Case {
    unsigned year;
    int leap;
  } cases[] = {{1900, 0}, {2000, 1}, {2024, 1}, {2100, 0}, {2023, 0},
               {1996, 1}, {2400, 1}, {1600, 1}, {1, 0},    {4, 1}};
  // Both sides are reduced to true or false, so any nonzero result counts as a leap year.
  for (const Case& c : cases) EXPECT_EQ(IsLeapYear(c.year) != 0, c.leap != 0) << c.year;
}

TEST(DaysInMonth, Table) {
  // Months count from 0, so index 1 is February, the only one that depends on the year.
  const unsigned common[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (unsigned year : {1900u, 2023u, 2100u})
    for (unsigned m = 0; m < 12; ++m) EXPECT_EQ(DaysInMonth(m, year), common[m]) << year << "/" << m;
  for (unsigned year : {2000u, 2024u, 1996u})
    for (unsigned m = 0; m < 12; ++m)
      EXPECT_EQ(DaysInMonth(m, year), m == 1 ? 29u : common[m]) << year << "/" << m;
  // A month past 11 gives 0 days, also for the largest unsigned value, so it must be checked
  // before it is used as a table index.
  for (unsigned m : {12u, 13u, 100u, 0xFFFFFFFFu}) EXPECT_EQ(DaysInMonth(m, 2024), 0u) << m;
}

TEST(GetDayOfWeek, KnownDates) {
  struct Case {
    // February 29 is therefore written as month 1, day 28. The result counts from 0 for Sunday,
    // and 0 is also the answer for a month out of range, so callers have to check the date
    // themselves if they need to tell the two apart.
    unsigned y, m, d;  // month 0-11, day 0-based
    unsigned expected;
    const char* what;
  } cases[] = {
      {2000, 0, 0, 6, "2000-01-01 Saturday"},
      {1900, 0, 0, 1, "1900-01-01 Monday"},  // a single century step gives Sunday
      {1900, 2, 0, 4, "1900-03-01 Thursday"},
      {1900, 11, 30, 1, "1900-12-31 Monday"},
      {1901, 0, 0, 2, "1901-01-01 Tuesday"},
      {2024, 1, 28, 4, "2024-02-29 Thursday"},
      {2024, 2, 0, 5, "2024-03-01 Friday"},
      {1999, 11, 30, 5, "1999-12-31 Friday"},
      {2100, 2, 0, 1, "2100-03-01 Monday"},
      {2102, 0, 0, 0, "2102-01-01 Sunday"},
      {2200, 0, 0, 3, "2200-01-01 Wednesday"},
      {2400, 1, 28, 2, "2400-02-29 Tuesday"},
      {1899, 11, 30, 0, "before 1900: 0"},
      {2024, 12, 0, 0, "month 12: 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(GetDayOfWeek(c.y, c.m, c.d), c.expected) << c.what;
}

// Every day from 1900 to 2400 against the system's own calendar.
TEST(GetDayOfWeek, AgreesWithTheSystemFrom1900To2400) {
  int wrong = 0;
  for (unsigned y = 1900; y <= 2400; ++y) {
    for (unsigned m = 0; m < 12; ++m) {
      // The day loop takes its end from DaysInMonth, so a month that is too long there would also
      // show up here, as a date the system refuses to convert.
      for (unsigned d = 0; d < DaysInMonth(m, y); ++d) {
        SYSTEMTIME st = {};
        st.wYear = (WORD)y;
        st.wMonth = (WORD)(m + 1);
        st.wDay = (WORD)(d + 1);
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
        // The system ignores the weekday on the way to a FILETIME and works it out on the way
        // back, which makes back.wDayOfWeek independent of the routine under test.
        SYSTEMTIME back;
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        // The counter goes up only after a mismatch, because && stops at the first false operand.
        // The first five are reported one by one; the total is checked at the end, so a broken
        // formula does not print thousands of lines.
        if (GetDayOfWeek(y, m, d) != back.wDayOfWeek && ++wrong <= 5)
          ADD_FAILURE() << y << "-" << m + 1 << "-" << d + 1 << ": " << GetDayOfWeek(y, m, d)
                        << " instead of " << back.wDayOfWeek;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// ------------------------------------------------------------ regional settings

// Values of "Control Panel\International"; null ones are deleted.
struct TSettings {
  // "0" stands for the 12-hour clock and "1" for the 24-hour clock. The next value works the same
  // way: "1" puts a leading zero before a one-digit hour.
  const char* iTime;
  const char* iTLZero;
  const char* sTime;
  const char* s1159;
  const char* s2359;
  const char* sShortDate;
};

// Holds the mutex that the test programs changing the regional settings
// share, keeps the values it changes and puts them back.
class IntlTest : public ::testing::Test {
 protected:
  static constexpr const char* kKey = "Control Panel\\International";
  // The position of a name here is also its index in saved, which has room for six. A new name
  // needs a larger array there, and a new field in TSettings with its line in Apply.
  static constexpr const char* kNames[] = {"iTime", "iTLZero", "sTime", "s1159", "s2359",
                                           "sShortDate"};

  // present separates a value that did not exist from one that was empty. The type is kept too, so
  // that the value goes back exactly as it was found.
  struct TSaved {
    bool present = false;
    DWORD type = 0;
    std::vector<BYTE> data;
  };

  void SetUp() override {
    // Checked before the registry is touched. If another program holds the lock, the test fails
    // here without having changed a setting.
    ASSERT_TRUE(lock.Held());
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_READ | KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    for (size_t i = 0; i < sizeof kNames / sizeof kNames[0]; ++i) {
      DWORD size = 0;
      TSaved& s = saved[i];
      if (RegQueryValueExA(key, kNames[i], nullptr, &s.type, nullptr, &size) == ERROR_SUCCESS) {
        // The first query only asks for the size. The extra byte keeps the vector from being
        // empty, so data() gives a usable pointer even for a value of zero bytes; the resize after
        // the second query takes the byte away again.
        s.data.resize(size + 1);
        ASSERT_EQ(RegQueryValueExA(key, kNames[i], nullptr, &s.type, s.data.data(), &size),
                  ERROR_SUCCESS);
        s.data.resize(size);
        s.present = true;
      }
    }
    // Set only after every value was read. Google Test calls TearDown even when SetUp stopped at a
    // failed check, and without this flag it would delete settings that had merely not been read
    // yet.
    savedOk = true;
  }

  void TearDown() override {
    if (savedOk) {
      for (size_t i = 0; i < sizeof kNames / sizeof kNames[0]; ++i) {
        const TSaved& s = saved[i];
        // A value that was there is written back with its old type. One that was missing is
        // deleted, so nothing the test has set stays in the user's settings.
        if (s.present)
          EXPECT_EQ(RegSetValueExA(key, kNames[i], 0, s.type, s.data.data(), (DWORD)s.data.size()),
                    ERROR_SUCCESS);
        else
          RegDeleteValueA(key, kNames[i]);
      }
    }
    if (key) RegCloseKey(key);
  }

  // Sets the values; a null value is deleted.
  void Set(const char* name, const char* value) {
    // The size written includes the terminator, as a REG_SZ value requires.
    if (value)
      ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)value, (DWORD)strlen(value) + 1),
                ERROR_SUCCESS);
    else
      RegDeleteValueA(key, name);
  }
  // Writes or deletes all six values, so nothing remains from an earlier Apply in the same test. A
  // single Set afterwards changes one value and leaves the other five as they are.
  void Apply(const TSettings& s) {
    Set("iTime", s.iTime);
    Set("iTLZero", s.iTLZero);
    Set("sTime", s.sTime);
    Set("s1159", s.s1159);
    Set("s2359", s.s2359);
    Set("sShortDate", s.sShortDate);
  }

  // A member of the fixture lives until after TearDown, so the old settings are put back while the
  // lock is still there.
  TTestLock lock{"pxtest-international"};
  bool savedOk = false;
  HKEY key = nullptr;
  TSaved saved[6];
};

// Passed as the seconds, this value makes FormatTime leave the seconds out: 9 and 5 give "9:05
// am", whereas a real 0 is printed, as in "10:30:00 am".
const unsigned kNoSeconds = 0xFFFFFFFF;

// Region A: 12-hour clock, no leading zero, ":", default designators,
// "dd.MM.yyyy". Region B: 24-hour clock, leading zero, ".", "M/d/yy".
const TSettings kRegionA = {"0", "0", ":", nullptr, nullptr, "dd.MM.yyyy"};
// The designators are set on purpose although the clock runs over 24 hours: the expected "13.07"
// shows that they are then not printed.
const TSettings kRegionB = {"1", "1", ".", "AM", "PM", "M/d/yy"};

struct TTimeCase {
  unsigned h, m, s;
  const char* expected;
};

// Expects the settings to be in the registry already. Tests change them between two calls, so
// FormatTime must work from the current values and not from ones it read earlier.
void CheckTimes(const char* region, const std::vector<TTimeCase>& cases) {
  for (const TTimeCase& c : cases) {
    TGuarded out;
    EXPECT_EQ(FormatTime(out.p(), c.h, c.m, c.s), 1);
    EXPECT_STREQ(out.p(), c.expected) << region << " " << c.h << ":" << c.m << ":" << (int)c.s;
    EXPECT_TRUE(out.GuardIntact());
  }
}

// Month and day count from 1 here, unlike in GetDayOfWeek, where both start at 0.
struct TDateCase {
  unsigned y, m, d;
  const char* expected;
};

void CheckDates(const char* region, const std::vector<TDateCase>& cases) {
  for (const TDateCase& c : cases) {
    TGuarded out;
    EXPECT_EQ(FormatDate(out.p(), c.y, c.m, c.d, 0), 1);
    EXPECT_STREQ(out.p(), c.expected) << region << " " << c.y << "-" << c.m << "-" << c.d;
    EXPECT_TRUE(out.GuardIntact());
  }
}

TEST_F(IntlTest, FormatTimeInTwoRegions) {
  // Hours above 12 lose 12 and get the second designator, so 13:07 becomes "1:07 pm". Minutes and
  // seconds have two digits in either region; the leading-zero setting concerns the hour alone.
  Apply(kRegionA);
  CheckTimes("A", {
                      {9, 5, kNoSeconds, "9:05 am"},
                      {12, 0, kNoSeconds, "12:00 am"},  // 12 is morning
                      {0, 0, kNoSeconds, "0:00 am"},
                      {13, 7, kNoSeconds, "1:07 pm"},
                      {23, 59, 58, "11:59:58 pm"},
                      {9, 5, 3, "9:05:03 am"},
                      {10, 30, 0, "10:30:00 am"},
                  });
  Apply(kRegionB);
  CheckTimes("B", {
                      {9, 5, kNoSeconds, "09.05"},
                      {12, 0, kNoSeconds, "12.00"},
                      {0, 0, kNoSeconds, "00.00"},
                      {13, 7, kNoSeconds, "13.07"},
                      {23, 59, 58, "23.59.58"},
                  });
}

TEST_F(IntlTest, FormatTimeDesignators) {
  // The leading zero is added after the change to 12 hours, so 20:15:01 becomes 8 and then
  // "08:15:01".
  Apply({"0", "1", ":", "vorm.", "nachm.", nullptr});
  CheckTimes("own designators", {{8, 0, kNoSeconds, "08:00 vorm."}, {20, 15, 1, "08:15:01 nachm."}});
  // Designators are cut to 14 characters.
  Apply({"0", "0", ":", "ABCDEFGHIJKLMNOPQRST", "abcdefghijklmnopqrst", nullptr});
  CheckTimes("long designators",
             {{8, 0, kNoSeconds, "8:00 ABCDEFGHIJKLMN"}, {20, 0, kNoSeconds, "8:00 abcdefghijklmn"}});
  // Only the first character of the separator counts.
  Apply({"1", "0", " h ", nullptr, nullptr, nullptr});
  // The separator " h " starts with a blank, so only that blank stands between the numbers.
  CheckTimes("long separator", {{8, 5, 9, "8 05 09"}});
  // Huge numbers stay within the buffer.
  Apply({"0", "1", ":", "ABCDEFGHIJKLMN", "abcdefghijklmn", nullptr});
  // Numbers are not checked for their range: the hour is above 12, so 4000000000 - 12 = 3999999988
  // is printed. Together with a designator of full length this is close to the longest text the
  // routine can produce.
  CheckTimes("huge", {{4000000000u, 4000000000u, 4000000000u,
                       "3999999988:4000000000:4000000000 abcdefghijklmn"}});
}

TEST_F(IntlTest, FormatTimeWithMissingValuesUsesDefaults) {
  Apply({nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
  // 24-hour clock, no leading zero, ":".
  CheckTimes("missing", {{9, 5, kNoSeconds, "9:05"}, {21, 5, 7, "21:05:07"}});
  // 12-hour clock set, designators missing: " am" and " pm".
  Set("iTime", "0");
  // Only iTime was set again; the other values are still deleted from the Apply above, so the
  // designators come from the defaults.
  CheckTimes("designators missing", {{9, 5, kNoSeconds, "9:05 am"}, {21, 5, kNoSeconds, "9:05 pm"}});
}

TEST_F(IntlTest, FormatDateInTwoRegions) {
  // Years up to 50 are moved to 2000 and those from 51 to 99 to 1900. From 100 on a year is taken
  // as given and filled up to four digits, so 100 prints as "0100".
  Apply(kRegionA);
  CheckDates("A", {
                      {99, 12, 31, "31.12.1999"},
                      {2005, 12, 31, "31.12.2005"},
                      {5, 1, 2, "02.01.2005"},
                      {50, 6, 7, "07.06.2050"},  // 50 and below: 2000 + year
                      {51, 6, 7, "07.06.1951"},
                      {0, 6, 7, "07.06.2000"},
                      {100, 6, 7, "07.06.0100"},
                  });
  // With "yy" only the last two digits appear, so 2100 prints as "00". A single "M" or "d" leaves
  // out the leading zero.
  Apply(kRegionB);
  CheckDates("B", {
                      {2005, 12, 31, "12/31/05"},
                      {99, 12, 31, "12/31/99"},
                      {2009, 1, 2, "1/2/09"},
                      {2100, 3, 1, "3/1/00"},
                  });
}

TEST_F(IntlTest, FormatDatePatterns) {
  // The length of a run of equal letters picks the format. One "d" or "M" gives the bare number
  // and two or more give two digits; one or two "y" give two digits and three or more the full
  // year. Other characters are copied.
  struct Case {
    const char* pattern;
    unsigned y, m, d;
    const char* expected;
  } cases[] = {
      {"yyyy-MM-dd", 2024, 2, 9, "2024-02-09"},
      {"d/M/y", 2024, 2, 9, "9/2/24"},
      {"yyy", 2024, 2, 9, "2024"},
      {"DDDD MMMM", 2024, 2, 9, "09 02"},  // runs of 2 or more: two digits
      {"dd-xx-MM", 2024, 2, 9, "09-XX-02"},  // the pattern is upper-cased
      {"ddMMyy", 1987, 11, 30, "301187"},
  };
  for (const Case& c : cases) {
    Set("sShortDate", c.pattern);
    TGuarded out;
    EXPECT_EQ(FormatDate(out.p(), c.y, c.m, c.d, 3), 1);
    EXPECT_STREQ(out.p(), c.expected) << c.pattern;
  }
}

TEST_F(IntlTest, FormatDateWithMissingValueUsesDefault) {
  // The default pattern gives year, month and day without separators. The year 99 still becomes
  // 1999 first, so the short-year rule does not depend on the pattern.
  Set("sShortDate", nullptr);
  CheckDates("missing", {{99, 12, 31, "19991231"}, {2024, 2, 9, "20240209"}});
  Set("sShortDate", "");
  CheckDates("empty", {{99, 12, 31, "19991231"}});
  // Longer than 80 characters: not read.
  Set("sShortDate", std::string(81, 'd').c_str());
  CheckDates("81 characters", {{99, 12, 31, "19991231"}});
}

TEST_F(IntlTest, FormatDateStaysWithin260Bytes) {
  // 80 characters, 40 day fields of 10 digits: 440 characters without the cut.
  std::string pattern;
  while (pattern.size() < 80) pattern += "d-";
  // Each "d-" becomes "4000000000-", 11 characters. In 259 characters there is room for 23 whole
  // fields and 6 characters of the next, so the text is cut in the middle of a number and still
  // gets its terminator.
  Set("sShortDate", pattern.c_str());
  TGuarded out;
  EXPECT_EQ(FormatDate(out.p(), 2024, 1, 4000000000u, 0), 1);
  EXPECT_EQ(strlen(out.p()), 259u);
  EXPECT_EQ(std::string(out.p(), 11), "4000000000-");
  EXPECT_TRUE(out.GuardIntact());
}

// ------------------------------------------------------------ file types

class FileTypeTest : public ::testing::Test {
 protected:
  // Cleaned before the test as well, since a run that was broken off may have left its keys
  // behind.
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }
  static void Clean() {
    for (const char* k : {".pxtst", "pxtstfile", ".pxtst2", "pxtst2file"}) {
      // Deletes the key with everything below it. A key that does not exist only gives an error
      // code, which is ignored because either way the key is gone.
      SHDeleteKeyA(HKEY_CLASSES_ROOT, k);
    }
    // These two belong to ExtensionOf35CharactersAtMost, which registers the longest extension
    // allowed.
    SHDeleteKeyA(HKEY_CLASSES_ROOT, ("." + std::string(35, 'q')).c_str());
    SHDeleteKeyA(HKEY_CLASSES_ROOT, (std::string(35, 'q') + "file").c_str());
  }
  // Reads the default value of a key. The marker "<missing>" keeps a failed read apart from a
  // value that exists but is empty.
  static std::string Value(const char* key) {
    char text[512];
    LONG size = sizeof text;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, key, text, &size) != ERROR_SUCCESS) return "<missing>";
    return text;
  }
  static bool KeyExists(const char* name) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, name, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
};

TEST_F(FileTypeTest, RoundTrip) {
  char description[64] = "";
  EXPECT_EQ(FileTypeRegistered("pxtst", description, sizeof description), 0);
  // The extension is given without its dot. The icon number 3 is stored as "-3", which Windows
  // reads as a resource id and not as a position in the file, and the quoted "%1" for the file
  // name is added to the command.
  ASSERT_EQ(RegisterFileType("pxtst", "Panelux test file", "C:\\px\\icons.dll", 3,
                             "C:\\px\\viewer.exe /open"),
            1);
  EXPECT_EQ(Value(".pxtst"), "pxtstfile");
  EXPECT_EQ(Value("pxtstfile"), "Panelux test file");
  EXPECT_EQ(Value("pxtstfile\\DefaultIcon"), "C:\\px\\icons.dll,-3");
  EXPECT_EQ(Value("pxtstfile\\Shell\\Open"), "&Open");
  EXPECT_EQ(Value("pxtstfile\\Shell\\Open\\command"), "C:\\px\\viewer.exe /open \"%1\"");

  ASSERT_EQ(FileTypeRegistered("pxtst", description, sizeof description), 1);
  EXPECT_STREQ(description, "Panelux test file");
  // Without a buffer the call only answers whether the type is registered.
  EXPECT_EQ(FileTypeRegistered("pxtst", nullptr, 0), 1);

  // Registering again starts from an empty class: no command this time.
  HKEY extra;
  // Planted by hand: this key is not one that RegisterFileType writes, so its absence later proves
  // that the old class was removed whole and not merely overwritten.
  ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "pxtstfile\\Shell\\Print\\command", &extra),
            ERROR_SUCCESS);
  RegCloseKey(extra);
  ASSERT_EQ(RegisterFileType("pxtst", "Second", "icons.dll", 0, nullptr), 1);
  EXPECT_EQ(Value("pxtstfile"), "Second");
  EXPECT_EQ(Value("pxtstfile\\DefaultIcon"), "icons.dll,-0");
  EXPECT_EQ(Value("pxtstfile\\Shell\\Open"), "&Open");
  // A null command still creates the Open entry but no command key, and the one from the first
  // registration must not survive.
  EXPECT_FALSE(KeyExists("pxtstfile\\Shell\\Open\\command"));
  EXPECT_FALSE(KeyExists("pxtstfile\\Shell\\Print"));
  ASSERT_EQ(FileTypeRegistered("pxtst", description, sizeof description), 1);
  EXPECT_STREQ(description, "Second");
}

TEST_F(FileTypeTest, DescriptionIsCutToTheBuffer) {
  ASSERT_EQ(RegisterFileType("pxtst", "Panelux test file", "i.dll", 1, nullptr), 1);
  // size includes the terminator: the description has 17 characters, so 18 holds all of it, 17
  // loses the last letter and 1 leaves an empty string. With 0 nothing is written, yet the type
  // still counts as registered.
  struct Case {
    int size;
    const char* expected;
  } cases[] = {{5, "Pane"}, {1, ""}, {18, "Panelux test file"}, {17, "Panelux test fil"}, {0, nullptr}};
  for (const Case& c : cases) {
    char buffer[32];
    memset(buffer, kGuard, sizeof buffer);
    EXPECT_EQ(FileTypeRegistered("pxtst", buffer, c.size), 1) << c.size;
    if (c.expected) {
      EXPECT_STREQ(buffer, c.expected) << c.size;
      for (size_t i = strlen(c.expected) + 1; i < sizeof buffer; ++i)
        ASSERT_EQ(buffer[i], kGuard) << c.size << ": byte " << i;
    } else {
      EXPECT_EQ(buffer[0], kGuard);
    }
  }
}

TEST_F(FileTypeTest, MissingClassOrDescription) {
  // ".pxtst2" names a class that does not exist.
  HKEY key;
  ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, ".pxtst2", &key), ERROR_SUCCESS);
  // 11 bytes are the 10 characters of "pxtst2file" and the terminator.
  ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, (const BYTE*)"pxtst2file", 11), ERROR_SUCCESS);
  RegCloseKey(key);
  char description[32];
  EXPECT_EQ(FileTypeRegistered("pxtst2", description, sizeof description), 0);
  // The class exists without a default value.
  ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "pxtst2file", &key), ERROR_SUCCESS);
  RegCloseKey(key);
  // The class key alone is not enough: without a description the type counts as not registered.
  EXPECT_EQ(FileTypeRegistered("pxtst2", description, sizeof description), 0);
  EXPECT_EQ(FileTypeRegistered("", description, sizeof description), 0);
  EXPECT_EQ(FileTypeRegistered(nullptr, description, sizeof description), 0);
}

TEST_F(FileTypeTest, ExtensionOf35CharactersAtMost) {
  std::string ext35(35, 'q');
  std::string ext36(36, 'q');
  // An extension that is too long has to be refused before the first key is written. The two
  // checks that follow make sure that neither the extension nor the class was left half
  // registered.
  EXPECT_EQ(RegisterFileType(ext36.c_str(), "too long", "i.dll", 1, "x.exe"), 0);
  EXPECT_FALSE(KeyExists(("." + ext36).c_str()));
  EXPECT_FALSE(KeyExists((ext36 + "file").c_str()));
  EXPECT_EQ(FileTypeRegistered(ext36.c_str(), nullptr, 0), 0);
  EXPECT_EQ(RegisterFileType(std::string(300, 'q').c_str(), "too long", "i.dll", 1, "x.exe"), 0);
  EXPECT_EQ(RegisterFileType("", "empty", "i.dll", 1, "x.exe"), 0);
  EXPECT_EQ(RegisterFileType(nullptr, "null", "i.dll", 1, "x.exe"), 0);

  ASSERT_EQ(RegisterFileType(ext35.c_str(), "longest", "i.dll", 1, "x.exe"), 1);
  EXPECT_EQ(Value(("." + ext35).c_str()), ext35 + "file");
  char description[16];
  ASSERT_EQ(FileTypeRegistered(ext35.c_str(), description, sizeof description), 1);
  EXPECT_STREQ(description, "longest");
}

// ------------------------------------------------------------ files

class FilesTest : public ::testing::Test {
 protected:
  // The handle is closed before the test begins, because it was opened without sharing and would
  // keep the tests from opening the file.
  void SetUp() override {
    dir = NewTestFolder("pxfutil");
    ASSERT_FALSE(dir.empty());
    file = dir + "\\file.txt";
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done;
    WriteFile(h, "hello", 5, &done, nullptr);
    CloseHandle(h);
  }
  void TearDown() override {
    // The order matters: Windows does not delete a read-only file, and RemoveDirectoryA removes
    // only empty folders, so the file and "sub" have to go before the folder itself. Calls for
    // things a test did not make or has already deleted simply fail.
    SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(file.c_str());
    RemoveDirectoryA((dir + "\\sub").c_str());
    RemoveDirectoryA(dir.c_str());
  }
  std::string dir, file;
};

TEST_F(FilesTest, ExistsTable) {
  ASSERT_TRUE(CreateDirectoryA((dir + "\\sub").c_str(), nullptr));
  // A path is a file or a folder, never both: FileExists gives 0 for a folder and DirExists gives
  // 0 for a file. A backslash at the end of a folder does no harm.
  struct Case {
    std::string path;
    int file, folder;
  } cases[] = {
      {file, 1, 0},
      {dir, 0, 1},
      {dir + "\\", 0, 1},
      {dir + "\\sub", 0, 1},
      {dir + "\\missing.txt", 0, 0},
      {dir + "\\missing\\x.txt", 0, 0},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileExists(c.path.c_str()), c.file) << c.path;
    EXPECT_EQ(DirExists(c.path.c_str()), c.folder) << c.path;
  }
  EXPECT_EQ(FileExists(nullptr), 0);
  EXPECT_EQ(DirExists(nullptr), 0);
}

TEST_F(FilesTest, HasWriteAccess) {
  EXPECT_EQ(HasWriteAccess(file.c_str()), 1);
  EXPECT_EQ(HasWriteAccess(dir.c_str()), 1);
  // The attribute alone must turn the answer to 0. It is taken off again to show that the answer
  // follows the current state of the file.
  ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(HasWriteAccess(file.c_str()), 0);
  ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(HasWriteAccess(file.c_str()), 1);
  EXPECT_EQ(HasWriteAccess((dir + "\\missing.txt").c_str()), 0);
  EXPECT_EQ(HasWriteAccess(nullptr), 0);
}

TEST_F(FilesTest, GetFileTimeReturnsLastWriteAndClosesTheFile) {
  // 2001-02-03 04:05:06 UTC.
  SYSTEMTIME st = {2001, 2, 0, 3, 4, 5, 6, 0};
  FILETIME written;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &written));
  HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &written));
  CloseHandle(h);

  // The call is repeated because a handle left open by one of them would make the exclusive open
  // below fail. This GetFileTime takes a path, unlike the Windows function of the same name, which
  // takes a handle.
  for (int i = 0; i < 50; ++i) {
    FILETIME got = {};
    ASSERT_EQ(GetFileTime(file.c_str(), &got), 1);
    EXPECT_EQ(CompareFileTime(&got, &written), 0);
  }
  // No handle stays open: the file opens without sharing and can be deleted.
  h = CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE) << "a handle of GetFileTime is still open";
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);

  // Another handle that denies reading makes it fail.
  h = CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // The share mode of 0 shuts out every other open, so GetFileTime cannot get at the file and has
  // to return 0.
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME got;
  EXPECT_EQ(GetFileTime(file.c_str(), &got), 0);
  CloseHandle(h);

  FILETIME missing;
  EXPECT_EQ(GetFileTime((dir + "\\missing.txt").c_str(), &missing), 0);
  EXPECT_EQ(GetFileTime(file.c_str(), nullptr), 0);
  EXPECT_EQ(GetFileTime(nullptr, &got), 0);
  // Deleting works only if the failed calls above left no handle open either.
  EXPECT_TRUE(DeleteFileA(file.c_str())) << GetLastError();
}

// ------------------------------------------------------------ ShortenPath

int TextWidth(HDC dc, const char* text) {
  // Measures in the font that is selected in dc at the moment. The size starts at zero, so a
  // failed measurement gives a width of 0.
  SIZE size = {};
  GetTextExtentPoint32A(dc, text, (int)strlen(text), &size);
  return size.cx;
}

class ShortenPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wnd = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 300, 60, nullptr, nullptr,
                        GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(wnd, nullptr);
    // A negative height sets the size of the characters themselves, here 40 pixels. The font is
    // this large so that it is clearly wider than the default font in MeasuresInTheWindowsFont.
    font = CreateFontA(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    ASSERT_NE(font, nullptr);
    SendMessageA(wnd, WM_SETFONT, (WPARAM)font, 0);
    win = new TWin(wnd, 0);
    dc = GetDC(wnd);
    // The same font goes into the window and into dc, so Width measures what the window form of
    // ShortenPath is expected to measure.
    oldFont = SelectObject(dc, font);
  }
  void TearDown() override {
    // The old font goes back before the context is released, and the new one is deleted last, when
    // neither the context nor the window uses it any more. A SetUp that stopped early leaves null
    // pointers, which are skipped.
    if (dc) {
      SelectObject(dc, oldFont);
      ReleaseDC(wnd, dc);
    }
    delete win;
    if (wnd) DestroyWindow(wnd);
    if (font) DeleteObject(font);
  }
  // Width in the window's font.
  int Width(const char* text) { return TextWidth(dc, text); }

  HWND wnd = nullptr;
  HFONT font = nullptr;
  TWin* win = nullptr;
  HDC dc = nullptr;
  HGDIOBJ oldFont = nullptr;
};

TEST_F(ShortenPathTest, ShortPathIsUnchanged) {
  struct Case {
    const char* path;
  } cases[] = {{"C:\\a.txt"}, {"a.txt"}, {""}, {"C:\\data\\sub\\report.doc"}};
  for (const Case& c : cases) {
    TGuarded out;
    // A width equal to that of the path still counts as fitting; one pixel less is tried in the
    // next test.
    ASSERT_EQ(ShortenPath(out.p(), c.path, win, Width(c.path)), out.p()) << c.path;
    EXPECT_STREQ(out.p(), c.path);
    ASSERT_EQ(ShortenPath(out.p(), c.path, win, 100000), out.p());
    EXPECT_STREQ(out.p(), c.path);
    EXPECT_TRUE(out.GuardIntact());
  }
  TGuarded out;
  // A null path is treated as an empty one and is not an error: the buffer is returned with an
  // empty string.
  EXPECT_EQ(ShortenPath(out.p(), nullptr, win, 100), out.p());
  EXPECT_STREQ(out.p(), "");
}

TEST_F(ShortenPathTest, LongPathKeepsTheFileNameAndFits) {
  const char* path =
      "C:\\Program Files\\Some Rather Long Folder Name\\Another Long Folder\\Deeper\\report.txt";
  ASSERT_GT(Width("report.txt"), 0) << "no text metrics in this display";
  int minimum = Width("C:\\...\\report.txt");
  // The widths are just above the smallest form, somewhere in between, and one pixel short of the
  // whole path, where as little as possible has to go.
  for (int width : {minimum + 2, minimum + Width("Program"), Width(path) - 1}) {
    TGuarded out;
    ASSERT_EQ(ShortenPath(out.p(), path, win, width), out.p());
    std::string result = out.p();
    EXPECT_NE(result, path) << width;
    EXPECT_NE(result.find("..."), std::string::npos) << result;
    // Must stop the test if it fails: with a shorter result the subtraction below would wrap
    // around. 11 is the length of "\report.txt".
    ASSERT_GE(result.size(), 11u) << result;
    EXPECT_EQ(result.substr(result.size() - 11), "\\report.txt") << result;
    EXPECT_LE(Width(out.p()), width) << result;
    EXPECT_TRUE(out.GuardIntact());
  }
}

TEST_F(ShortenPathTest, MeasuresInTheWindowsFont) {
  const char* path = "C:\\Folder\\Subfolder\\name.txt";
  // A context with the default font: narrower than the window's 40-pixel font.
  HDC plain = GetDC(nullptr);
  int plainWidth = TextWidth(plain, path);
  ASSERT_GT(plainWidth, 0);
  // Makes sure the test means something: only if the window's font is wider can the same width be
  // enough for one and too small for the other.
  ASSERT_GT(Width(path), plainWidth);
  TGuarded out;
  ASSERT_EQ(ShortenPath(out.p(), path, plain, plainWidth), out.p());
  EXPECT_STREQ(out.p(), path) << "fits the default font";
  ReleaseDC(nullptr, plain);
  // The same path and the same width as above; only the font differs, so the path must be
  // shortened this time.
  ASSERT_EQ(ShortenPath(out.p(), path, win, plainWidth), out.p());
  EXPECT_STRNE(out.p(), path) << "the window's font is wider";
  EXPECT_EQ(std::string(out.p()).substr(strlen(out.p()) - 9), "\\name.txt");
  // The HDC form with the window's font selected does the same.
  TGuarded out2;
  ASSERT_EQ(ShortenPath(out2.p(), path, dc, plainWidth), out2.p());
  EXPECT_STREQ(out2.p(), out.p());
}

TEST_F(ShortenPathTest, PathsAtAndOverTheBufferSize) {
  // 259 characters and the terminator fill the buffer exactly, so both paths pass unchanged when
  // the width allows it.
  for (size_t len : {258u, 259u}) {
    std::string path = PathOfLength(len, "last.txt");
    TGuarded out;
    ASSERT_EQ(ShortenPath(out.p(), path.c_str(), win, 1000000), out.p());
    EXPECT_EQ(std::string(out.p()), path) << "fits the buffer and the width";
    EXPECT_TRUE(out.GuardIntact());
  }
  // From 260 characters on the path must be cut for the buffer, whatever the width. The start is
  // dropped, drive included, and "...\" takes its place.
  for (size_t len : {260u, 261u, 400u, 2000u}) {
    std::string path = PathOfLength(len, "last.txt");
    TGuarded out;
    // Wide enough for anything: only cut to the buffer.
    ASSERT_EQ(ShortenPath(out.p(), path.c_str(), win, 1000000), out.p()) << len;
    std::string result = out.p();
    EXPECT_LE(result.size(), 259u) << len;
    EXPECT_EQ(result.substr(0, 4), "...\\") << len;
    EXPECT_EQ(result.substr(result.size() - 9), "\\last.txt") << len;
    // Behind the 4 characters of "...\" the rest must match the end of the path letter for letter,
    // so nothing may be left out in the middle.
    EXPECT_EQ(path.substr(path.size() - (result.size() - 4)), result.substr(4)) << "a tail of the path";
    EXPECT_TRUE(out.GuardIntact()) << len;
    // Narrow: shortened further, the file name kept.
    int width = Width("C:\\...\\last.txt") + 40;
    ASSERT_EQ(ShortenPath(out.p(), path.c_str(), win, width), out.p()) << len;
    result = out.p();
    EXPECT_EQ(result.substr(result.size() - 9), "\\last.txt") << len;
    EXPECT_LE(Width(out.p()), width) << result;
    EXPECT_TRUE(out.GuardIntact()) << len;
  }
  // A file name that does not fit the buffer: refused.
  std::string path = "C:\\" + std::string(300, 'n');
  TGuarded out;
  // The file name is never cut. If it alone is too long, the result is null and the buffer holds
  // an empty string, so it is safe to read even when the caller ignores the result.
  EXPECT_EQ(ShortenPath(out.p(), path.c_str(), win, 100), nullptr);
  EXPECT_STREQ(out.p(), "");
  EXPECT_TRUE(out.GuardIntact());
  // The same without a folder: there is no backslash to cut at, and the name must still be
  // refused.
  path = std::string(300, 'n');
  EXPECT_EQ(ShortenPath(out.p(), path.c_str(), win, 100), nullptr);
  EXPECT_TRUE(out.GuardIntact());
}

}  // namespace
