// The dangerous-command lists and their files: real files in a folder of
// the test, read, looked up, changed and written back.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>

#include <string>

#include "cmdcheck.h"
#include "cmdlist.h"
#include "pxtest_dir.h"

namespace {

std::string Entry(const std::string& command, const std::string& warning) {
  return "\r\nEntryBegin\r\nCommand = \"" + command + "\"\r\nWarningText =\r\n\"" + warning + "\"\r\nEntryEnd\r\n";
}

class ListFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = NewTestFolder("rgdlists");
    ASSERT_FALSE(folder.empty());
  }
  void TearDown() override {
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      do DeleteFileA((folder + "\\" + found.cFileName).c_str());
      while (FindNextFileA(find, &found));
      FindClose(find);
    }
    RemoveDirectoryA(folder.c_str());
  }
  std::string Put(const char* name, const std::string& bytes) {
    std::string path = folder + "\\" + name;
    FILE* file = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
    return path;
  }
  std::string Get(const std::string& path) {
    return GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES ? "(none)" : ReadFileBytes(path);
  }
  std::string Warning(const DangerousCommandList& list, const char* name) {
    const DangerousCommandEntry* entry = list.Lookup(name);
    return entry ? entry->warning->text : "(none)";
  }
  std::string folder;
};

TEST_F(ListFiles, ReaderCases) {
  struct Case {
    const char* what;
    std::string file;
    const char* lookup;
    std::string warning;
  } cases[] = {
      {"small letters on the command line", Entry("rlcmp", "Removes a route"), "RLCMP", "Removes a route"},
      {"looked up in small letters", Entry("RLCMP", "Removes a route"), "rlcmp", "Removes a route"},
      {"the first of two entries wins", Entry("EXDEP", "first") + Entry("exdep", "second"), "EXDEP", "first"},
      {"three warning lines of four", "EntryBegin\r\nCommand = \"SYRES\"\r\nWarningText =\r\n\"one\r\ntwo\r\nthree\r\nfour\"\r\nEntryEnd\r\n",
       "SYRES", "one\\ntwo\\nthree"},
      {"a digit first: the last bucket", Entry("4AB", "digits"), "4AB", "digits"},
      {"a warning of 300 characters", Entry("LONG", std::string(300, 'w')), "LONG", std::string(254, 'w')},
      {"no warning line", "EntryBegin\r\nCommand = \"NOWARN\"\r\nWarningText =\r\nEntryEnd\r\n", "NOWARN", "(none)"},
      {"a warning without quotes keeps its blank", "EntryBegin\r\nCommand = \"BARE\"\r\nWarningText =\r\nplain text\r\nEntryEnd\r\n",
       "BARE", " plain text"},
      {"a line break at the end goes", "EntryBegin\r\nCommand = \"ENDBR\"\r\nWarningText =\r\n\"a\r\n\r\nEntryEnd\r\n", "ENDBR",
       "a"},
      {"EntryBegin inside an entry does not start another",
       "EntryBegin\r\nCommand = \"OUTER\"\r\nEntryBegin\r\nWarningText =\r\n\"kept\"\r\nEntryEnd\r\n", "OUTER", "kept"},
      {"a header before the entries", "FileInfoBegin\r\nEntryBegin in the header\r\nFileInfoEnd\r\n" + Entry("HDR", "x"),
       "HDR", "x"},
      {"a warning ended early by EntryEnd", "EntryBegin\r\nCommand = \"EARLY\"\r\nWarningText =\r\n\"one\r\nEntryEnd\r\n" +
       Entry("NEXT", "n"), "NEXT", "n"},
  };
  for (const Case& c : cases) {
    std::string path = Put("read.txt", c.file);
    DangerousCommandList list(path.c_str());
    EXPECT_TRUE(list.Loaded()) << c.what;
    EXPECT_EQ(c.warning, Warning(list, c.lookup)) << c.what;
  }
}

TEST_F(ListFiles, BucketsAndLookups) {
  DangerousCommandList list;
  list.Add("4AB", "d");
  list.Add("ZZZ", "z");
  list.Add("ABC", "a");
  EXPECT_EQ(26, DangerousCommandList::BucketOf("4AB"));
  EXPECT_EQ(26, DangerousCommandList::BucketOf("_X"));
  EXPECT_EQ(0, DangerousCommandList::BucketOf("ABC"));
  EXPECT_EQ(25, DangerousCommandList::BucketOf("ZZZ"));
  ASSERT_NE(nullptr, list.Bucket(26));
  EXPECT_EQ("4AB", list.Bucket(26)->command);
  EXPECT_NE(nullptr, list.Lookup("abc"));
  EXPECT_EQ(nullptr, list.Lookup("AB"));
  // Equal warnings share one text.
  DangerousCommandEntry* one = list.Add("ONE", "same");
  DangerousCommandEntry* two = list.Add("TWO", "same");
  EXPECT_EQ(one->warning, two->warning);
}

TEST_F(ListFiles, PurgeAppliesOrCancelsTheMarks) {
  DangerousCommandList list;
  EXPECT_FALSE(list.Purge(DCE_DELETED));
  list.Add("KEEP", "k");
  list.Add("ADDED", "a")->flags = DCE_ADDED;
  list.Add("GONE", "g")->flags = DCE_DELETED;
  // Deleted entries are no longer found, even before the purge.
  EXPECT_EQ(nullptr, list.Lookup("GONE"));
  EXPECT_TRUE(list.Purge(DCE_DELETED));
  EXPECT_EQ(2, list.Count());
  EXPECT_EQ(0u, list.Lookup("ADDED")->flags);
  EXPECT_FALSE(list.Purge(DCE_ADDED));
  list.Lookup("ADDED")->flags = DCE_ADDED;
  EXPECT_TRUE(list.Purge(DCE_ADDED));
  EXPECT_EQ(nullptr, list.Lookup("ADDED"));
  EXPECT_EQ(1, list.Count());
}

TEST_F(ListFiles, AMissingFileOrPathLeavesTheListEmptyAndNotLoaded) {
  for (std::string path : {std::string(""), folder + "\\none.txt"}) {
    DangerousCommandList list(path.c_str());
    EXPECT_FALSE(list.Loaded()) << path;
    EXPECT_EQ(0, list.Count()) << path;
  }
}

TEST_F(ListFiles, WriterKeepsTheHeaderAndReplacesTheEntries) {
  const std::string header = "FileInfoBegin\r\nAuthor: ops\r\nEntryBegin is only a word here\r\nFileInfoEnd\r\n";
  struct Case {
    const char* what;
    std::string old;
    std::string kept;
  } cases[] = {
      {"framed header", header + Entry("OLD", "old one"), header},
      {"plain lines before the first entry", "my list\r\n" + Entry("OLD", "old"), "my list\r\n"},
      {"no header", Entry("OLD", "old"), ""},
      {"an empty file", "", ""},
      {"a frame without its end keeps the whole file", "FileInfoBegin\r\nEntryBegin\r\n", "FileInfoBegin\r\nEntryBegin\r\n"},
      {"neither word: all of it", "just notes\r\n", "just notes\r\n"},
  };
  for (const Case& c : cases) {
    std::string path = Put("write.txt", c.old);
    DangerousCommandList list;
    list.Add("RLCMP", "line one\\nline two");
    ASSERT_TRUE(list.Write(path.c_str())) << c.what;
    EXPECT_EQ(c.kept + Entry("RLCMP", "line one\r\nline two"), Get(path)) << c.what;
    // Read back: the same entry.
    DangerousCommandList back(path.c_str());
    EXPECT_EQ("line one\\nline two", Warning(back, "RLCMP")) << c.what;
    EXPECT_EQ(1, back.Count()) << c.what;
  }
  // Written again and again, the file stays the same.
  std::string path = Put("again.txt", "notes\r\n");
  DangerousCommandList twice;
  twice.Add("RLCMP", "r");
  ASSERT_TRUE(twice.Write(path.c_str()));
  std::string first = Get(path);
  ASSERT_TRUE(twice.Write(path.c_str()));
  EXPECT_EQ(first, Get(path));
  // A new file; an empty path writes nothing and succeeds.
  DangerousCommandList list;
  list.Add("NEW", "n");
  ASSERT_TRUE(list.Write((folder + "\\fresh.txt").c_str()));
  EXPECT_EQ(Entry("NEW", "n"), Get(folder + "\\fresh.txt"));
  EXPECT_TRUE(list.Write(""));
}

// A file that cannot be replaced keeps what it held: the new one is
// written beside it first and thrown away.
TEST_F(ListFiles, AFailedWriteLeavesTheOldFileWhole) {
  const std::string old = "FileInfoBegin\r\nx\r\nFileInfoEnd\r\n" + Entry("OLD", "old");
  std::string path = Put("locked.txt", old);
  HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  DangerousCommandList list;
  list.Add("NEW", "n");
  EXPECT_FALSE(list.Write(path.c_str()));
  CloseHandle(held);
  EXPECT_EQ(old, Get(path));
  EXPECT_EQ("(none)", Get(path + ".new"));
  // A folder that does not exist.
  EXPECT_FALSE(list.Write((folder + "\\no\\such.txt").c_str()));
}

// Characters beyond ASCII are kept in the OEM code page in the file.
TEST_F(ListFiles, TextsAreOemInTheFile) {
  DangerousCommandList list;
  list.Add("DEL", "L\xF6schen");  // "Löschen" in the ANSI page
  std::string path = folder + "\\oem.txt";
  ASSERT_TRUE(list.Write(path.c_str()));
  char oem[16];
  CharToOemA("L\xF6schen", oem);
  EXPECT_NE(std::string::npos, Get(path).find(oem));
  DangerousCommandList back(path.c_str());
  EXPECT_EQ("L\xF6schen", Warning(back, "DEL"));
}

TEST(CommandNames, TakenFromTheLine) {
  struct Case {
    const char* line;
    const char* name;
  } cases[] = {
      {"  rlcmp:abc;", "RLCMP"},    {"!note! rlcmp;", "RLCMP"}, {"!note!rlcmp", "RLCMP"},
      {"!rlcmp", "RLCMP"},          {"RLCMP ABC", "RLCMP"},     {"exdep;", "EXDEP"},
      {"  ", ""},                   {"", ""},                   {"!open comment", "OPEN"},
      {"! ! syres", "SYRES"},       {"4ab:x=1;", "4AB"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.name, CommandNameOf(c.line)) << c.line;
}

TEST(CommandNames, SendKindsNeverChecked) {
  for (int kind = 0; kind <= 16; ++kind) {
    bool unchecked = kind == 1 || kind == 2 || kind == 12 || kind == 13 || kind == 14;
    EXPECT_EQ(unchecked, UncheckedSendKind(kind)) << kind;
  }
}

}  // namespace
