// The local directory file "nc.cnf": real files with good and bad lines,
// read into server and directory definitions and the time limit. The
// reader is compiled in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "confile.cpp"
#include "direntry.cpp"
#include "nctest_files.h"

namespace {

// "server|port|base|directory" per group, joined by ";".
std::string Groups(const std::vector<TConfGroup>& groups) {
  // A field that was not set stays empty between its bars, so a group holding just a directory
  // reads "|||d" and one without a directory ends in a bar, as in "a|1|b|".
  std::string text;
  for (const TConfGroup& g : groups) {
    if (!text.empty()) text += ";";
    text += g.server + "|" + g.port + "|" + g.searchBase + "|" + g.directory;
  }
  return text;
}

}  // namespace

// A group is complete once server, port and search base are all there, or as soon as a directory
// is named. The directory also discards server keys still open: a, 1, then DIRECTORY=d gives
// "|||d" alone, and the SEARCHBASE after it completes nothing.
TEST(ConfFile, GroupsAndTimeLimitFromLines) {
  struct Case {
    const char* name;
    const char* text;
    const char* groups;
    // 5000 is expected wherever at least one pair was read but no TIMEOUT among them; a file that
    // yields no pair at all gives 0, the same as an explicit TIMEOUT = 0.
    DWORD timeLimit;
  } cases[] = {
      {"one server", "DIRSERVER = ldap1\r\nDIRPORT = 389\r\nSEARCHBASE = \"o=x\"\r\n", "ldap1|389|o=x|", 5000},
      {"resource manager", "DIRSERVER = Rm.Manager\nDIRPORT = COM\nSEARCHBASE = root\n", "Rm.Manager|COM|root|",
       5000},
      {"directory", "DIRECTORY = C:\\Channels\n", "|||C:\\Channels", 5000},
      {"quoted directory with blanks", "DIRECTORY = \"C:\\My Channels\"\n", "|||C:\\My Channels", 5000},
      {"no search base", "DIRSERVER = ldap1\nDIRPORT = 389\n", "", 5000},
      {"time limit", "TIMEOUT = 1500\nDIRECTORY = d\n", "|||d", 1500},
      {"time limit none", "TIMEOUT = 0\nDIRECTORY = d\n", "|||d", 0},
      {"first time limit counts", "TIMEOUT=10 TIMEOUT=20\n", "", 10},
      {"keys any case, pairs on one line", "dirserver=a dirport=1 searchbase=b DirServer=c DIRPORT=2 SEARCHBASE=e\n",
       "a|1|b|;c|2|e|", 5000},
      {"a later value replaces", "DIRSERVER=a\nDIRSERVER=b\nDIRPORT=1\nSEARCHBASE=s\n", "b|1|s|", 5000},
      {"directory drops open server keys", "DIRSERVER=a\nDIRPORT=1\nDIRECTORY=d\nSEARCHBASE=s\n", "|||d", 5000},
      {"incomplete last group ignored", "DIRECTORY=d\nDIRSERVER=a\nSEARCHBASE=s\n", "|||d", 5000},
      {"accepted keys without effect", "LOOKUP=1 MODULE=m NUMBER=2 OBJECT=o\nDIRECTORY=d\n", "|||d", 5000},
      {"lines without pairs are ignored", "# a remark\nDIRECTORY d\n\n   \nDIRECTORY=d2\n", "|||d2", 5000},
      {"trailing semicolons and quotes dropped", "DIRSERVER=h;\nDIRPORT=389\"\nSEARCHBASE=o=x\n", "", 5000},
      {"unterminated quote", "DIRECTORY=\"open\nDIRECTORY=ok\n", "|||ok", 5000},
      // An unquoted "=" in a value makes the line unreadable; quotes keep it.
      {"unquoted equal sign in value", "DIRSERVER=h\nDIRPORT=1\nSEARCHBASE=o=x\n", "", 5000},
      {"quoted search base", "DIRSERVER=h DIRPORT=1 SEARCHBASE=\"ou=a,o=x\"\n", "h|1|ou=a,o=x|", 5000},
      {"no pairs at all", "nothing here\n", "", 0},
      {"empty file", "", "", 0},
      {"last line without line end", "DIRECTORY=last", "|||last", 5000},
  };
  std::string folder = NewTestFolder("ncconf");
  // Numbers the files nc0.cnf, nc1.cnf and so on, so no row reads what an earlier one wrote.
  int row = 0;
  for (const Case& c : cases) {
    std::string path = folder + "\\nc" + std::to_string(row++) + ".cnf";
    ASSERT_TRUE(WriteBytes(path, c.text));
    std::vector<TConfGroup> groups;
    // No row expects 12345, so a reader that left the argument untouched would fail in each of
    // them.
    DWORD timeLimit = 12345;
    // True means the file could be read, not that it held anything: the empty file succeeds too,
    // with no groups.
    ASSERT_TRUE(NCReadConfFile(path.c_str(), groups, timeLimit)) << c.name;
    EXPECT_EQ(c.groups, Groups(groups)) << c.name;
    EXPECT_EQ(c.timeLimit, timeLimit) << c.name;
  }
}

TEST(ConfFile, MissingFileAndLongLines) {
  std::string folder = NewTestFolder("ncconf_long");
  std::vector<TConfGroup> groups;
  // Starts at a value other than 0 to show that a failed read also sets the limit, to 0.
  DWORD timeLimit = 7;
  EXPECT_FALSE(NCReadConfFile((folder + "\\absent.cnf").c_str(), groups, timeLimit));
  EXPECT_TRUE(groups.empty());
  EXPECT_EQ(0u, timeLimit);

  // A line over 2047 characters is cut there; the next line stands alone.
  std::string path = folder + "\\nc.cnf";
  std::string longValue(3000, 'x');
  ASSERT_TRUE(WriteBytes(path, "DIRECTORY=" + longValue + " TIMEOUT=99\nDIRECTORY=short\n"));
  ASSERT_TRUE(NCReadConfFile(path.c_str(), groups, timeLimit));
  // Two groups, not three: the part of the long line beyond the cut is dropped and not read as a
  // line of its own.
  ASSERT_EQ(2u, groups.size());
  // The ten characters of "DIRECTORY=" count towards the line length, hence the 10 taken off the
  // value.
  EXPECT_EQ(std::string(NC_CONF_LINE_LENGTH - 10, 'x'), groups[0].directory);
  EXPECT_EQ("short", groups[1].directory);
  // TIMEOUT=99 stood beyond the cut and was lost with it, which leaves the default.
  EXPECT_EQ(5000u, timeLimit);
}

TEST(ConfFile, AtMost256Groups) {
  std::string folder = NewTestFolder("ncconf_many");
  std::string path = folder + "\\nc.cnf";
  std::string text;
  for (int i = 0; i < 300; ++i) text += "DIRECTORY=d" + std::to_string(i) + "\n";
  ASSERT_TRUE(WriteBytes(path, text));
  std::vector<TConfGroup> groups;
  DWORD timeLimit = 0;
  ASSERT_TRUE(NCReadConfFile(path.c_str(), groups, timeLimit));
  // The groups past the limit are dropped without failing the call. The first ones in the file
  // win, d0 to d255, and d256 to d299 are lost.
  ASSERT_EQ(256u, groups.size());
  EXPECT_EQ("d255", groups.back().directory);
}

TEST(ConfFile, NextGroupWalksTheList) {
  TAttribute* list = nullptr;
  ReadPairs("DIRSERVER=a DIRPORT=1 SEARCHBASE=b DIRECTORY=d DIRSERVER=c", list, TOKEN_LINE_MODE);
  TConfGroup group;
  // The returned position is where the next call resumes, so the walk feeds each result into the
  // following call.
  const TAttribute* position = TConfFile::NextGroup(list, group);
  EXPECT_EQ("a|1|b|", Groups({group}));
  ASSERT_TRUE(position != nullptr);
  position = TConfFile::NextGroup(position, group);
  EXPECT_EQ("|||d", Groups({group}));
  ASSERT_TRUE(position != nullptr);
  // DIRSERVER=c alone never completes a group: the walk ends with null, and the group comes back
  // empty rather than holding the leftover server or the previous directory.
  position = TConfFile::NextGroup(position, group);
  EXPECT_TRUE(position == nullptr);
  EXPECT_EQ("|||", Groups({group}));
  EXPECT_EQ(5000u, TConfFile::GetTimeout(list));
  TAttribute::FreeList(list);
}
