// The glue's reading half, linked without the writing half as the disk
// manager links it: the FMS times, the search patterns, name splitting,
// and a search and a read on a volume assembled on an image file.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>

#include "../../volume/tests/odtestvolume.h"
#include "oddrives.h"
#include "odmglue.h"
#include "pxtest_dir.h"

namespace {

// The expected stamp is not a calendar second count: it fits months counted as 31 days each from
// 1980. For 3 February 1981 that is 13 months * 31 + 2 = 405 days, times 86400, plus 14706 seconds
// for 04:05:06, giving 35006706. True calendar days would be 399.
TEST(Glue, TimeStamps) {
  SYSTEMTIME t = {};
  t.wYear = 1980;
  t.wMonth = t.wDay = 1;
  EXPECT_EQ(0u, OdTimeStamp(t));
  t = {};
  t.wYear = 1981, t.wMonth = 2, t.wDay = 3, t.wHour = 4, t.wMinute = 5, t.wSecond = 6;
  EXPECT_EQ(35006706u, OdTimeStamp(t));
  SYSTEMTIME back = SplitOdTime(35006706u);
  EXPECT_EQ(1981, back.wYear);
  EXPECT_EQ(2, back.wMonth);
  EXPECT_EQ(3, back.wDay);
  EXPECT_EQ(6, back.wSecond);
  EXPECT_EQ("", OdTimeToText(kOdNoTime)) << "no date";
  EXPECT_FALSE(OdTimeToText(35006706u).empty());
}

// The rows pin three rules: case is ignored on both sides, "*.*" also takes a name without a dot,
// and a trailing "*" runs across the dot, so "PROG*" takes PROGRAM.ELM. Without a star the whole
// name must agree.
TEST(Glue, PatternTable) {
  struct {
    const char* pattern;
    const char* name;
    bool match;
  } rows[] = {
      {"*.BIN", "PROG.BIN", true}, {"*.BIN", "X.bin", true},     {"*.BIN", "X.ELM", false},
      {"PROG*", "PROGRAM.ELM", true}, {"PROG*", "PRO.ELM", false}, {"A.*", "A.X", true},
      {"A.*", "AB.X", false},       {"*.*", "ANY", true},        {"*", "ANY.X", true},
      {"abc.elm", "ABC.ELM", true}, {"ABC.ELM", "ABC.EL", false},
  };
  for (auto& row : rows) EXPECT_EQ(row.match, OdPatternMatches(row.pattern, row.name)) << row.pattern << " " << row.name;
}

TEST(Glue, SplitName) {
  std::string name, type;
  // Starts at 9 so that the check for 0 proves the call writes the version.
  uint16_t version = 9;
  SplitOdFileName("LONGNAME.BINARY", name, type, version);
  EXPECT_EQ(OdPadded("LONGNAME", 32), name);
  EXPECT_EQ("BIN", type);
  EXPECT_EQ(0, version);
  SplitOdFileName("\\V.1\\NOTYPE", name, type, version);
  EXPECT_EQ(OdPadded("\\V.1\\NOTYPE", 32), name) << "a dot of a directory is no type";
  EXPECT_EQ("   ", type);
  EXPECT_EQ("\\A\\B", StripDrive("E:\\A\\B"));
}

TEST(Glue, SearchAndReadOnAnImage) {
  std::string folder = NewTestFolder("odmglue");
  ASSERT_FALSE(folder.empty());
  TTestVolume volume;
  volume.Build();
  const std::string path = folder + "\\v.img";
  {
    // The inner scope ends the writer's life before the probe and the unit open the same path.
    SCSIFileObj writer;
    ASSERT_TRUE(volume.Write(writer, path));
  }
  ASSERT_TRUE(ProbeImageFile(path));
  ASSERT_TRUE(OpenOdUnit(path, true));
  // The unit is opened by the full image path, but later calls name it by the drive letter and
  // colon alone, so the test folder needs a drive-letter path.
  const std::string drive = path.substr(0, 2);
  TOdGlueVolumeInfo info;
  ASSERT_EQ(kFmsOk, GetOdVolumeInfo(path, info));
  EXPECT_EQ("VOL1        ", info.name);
  EXPECT_TRUE(IsVolumeName(drive + "\\VOL1"));
  // Two searches at once keep their own places.
  TOdSearchRec files, all;
  ASSERT_EQ(0, OdFindFirst(drive + "\\*.*", 0, files));
  EXPECT_EQ("ABC.ELM", files.name);
  ASSERT_EQ(0, OdFindFirst(drive + "\\*", FILE_ATTRIBUTE_DIRECTORY, all));
  EXPECT_EQ("ABC.ELM", all.name) << "the root is hidden";
  ASSERT_EQ(0, OdFindNext(files));
  EXPECT_EQ("X.DAT", files.name) << "directories only with their bit in the mask";
  EXPECT_EQ(-1, OdFindNext(files));
  // The other search has already run out here; this one must still go on from its own cursor.
  ASSERT_EQ(0, OdFindNext(all));
  EXPECT_EQ("SUB", all.name);
  EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, all.attributes);
  TOdSearchRec one;
  EXPECT_EQ(-1, OdFindFirst(drive + "\\NONE.*", 0xFF, one));
  OdFileHandle h = OdFileOpen(drive + "\\VOL1\\SUB\\X.DAT");
  ASSERT_NE(kNoOdFile, h);
  // The file number shows that the path led through SUB to the intended entry.
  EXPECT_EQ(19u, h->file->fileNumber);
  OdFileClose(h);
  EXPECT_EQ(kNoOdFile, OdFileOpen(drive + "\\VOL1\\NONE.DAT"));
  CloseOdUnits();
}

}  // namespace
