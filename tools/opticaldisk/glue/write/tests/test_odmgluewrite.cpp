// The glue end to end on an image file: format, create volume, a
// directory and files through paths, block writes read back, search,
// rename, delete, and the volume renamed.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "oddrives.h"
#include "odmglue.h"
#include "pxtest_dir.h"
#include "scsifile.h"

namespace {

// The parameter is the layout word handed to FormatOdVolume; the whole scenario runs once for each
// value.
class GlueWriteTest : public ::testing::TestWithParam<uint16_t> {};

TEST_P(GlueWriteTest, FilesThroughPaths) {
  std::string folder = NewTestFolder("odmgluewrite");
  ASSERT_FALSE(folder.empty());
  const std::string path = folder + "\\g.img";
  {
    SCSIFileObj image;
    // Starts non-zero so that a status left unwritten fails the check.
    int32_t status = -1;
    image.CreateImage(path, 2048, 19999, status);
    ASSERT_EQ(0, status);
  }
  ASSERT_TRUE(ProbeImageFile(path));
  const std::string d = path.substr(0, 2);
  ASSERT_EQ(0, FormatOdVolume(path, false, true, GetParam()));
  ASSERT_NO_THROW(CreateOdVolume(path, "volname", "", true, 90, "2030-01-02"));
  TOdGlueVolumeInfo info;
  ASSERT_EQ(kFmsOk, GetOdVolumeInfo(path, info));
  EXPECT_EQ("VOLNAME     ", info.name);
  EXPECT_EQ("2030-01-02", info.expires);
  // The trailing backslash leaves the file name empty, which makes this entry a directory. It has
  // to exist before PROG.BIN is created in it.
  OdFileHandle dir = OdFileCreate(d + "\\VOLNAME\\DATA\\", 0, 112, 112, nullptr, false, 0);
  ASSERT_NE(kNoOdFile, dir);
  OdFileClose(dir);
  OdFileHandle f = OdFileCreate(d + "\\VOLNAME\\DATA\\PROG.BIN", 3, 512, 128, nullptr, false, 0);
  ASSERT_NE(kNoOdFile, f);
  std::vector<uint8_t> data(3 * 512);
  for (size_t i = 0; i < data.size(); ++i) data[i] = (uint8_t)(i * 13);
  // Block numbers start at 1, so this fills blocks 1 to 3 and the next write lands just past the
  // requested size.
  EXPECT_EQ(3 * 512, OdFileWrite(f, data.data(), 1, 3));
  EXPECT_EQ(512, OdFileWriteBlock(f, data.data(), 4)) << "the expansion of 1";
  OdFileClose(f);
  // Closing the volume and checking it again puts a reopened volume between the writes and the
  // read back.
  EXPECT_EQ(0, CloseVolume(path));
  EXPECT_EQ(0, CheckVolume(path));
  f = OdFileOpen(d + "\\VOLNAME\\DATA\\PROG.BIN");
  ASSERT_NE(kNoOdFile, f);
  uint8_t* buffer = nullptr;
  ASSERT_EQ(3 * 512, OdFileRead(f, buffer, 1, 3));
  EXPECT_EQ(0, memcmp(buffer, data.data(), data.size()));
  free(buffer);
  OdFileClose(f);
  TOdGlueFileInfo fi;
  ASSERT_EQ(kFmsOk, GetOdFileInfo(d + "\\VOLNAME\\DATA\\PROG.BIN", fi));
  // The 3 blocks asked for plus the one gained by expansion.
  EXPECT_EQ(4u, fi.blocks);
  EXPECT_EQ(128u, fi.recordLength);
  // Block length over record length: 512 / 128 = 4.
  EXPECT_EQ(4u, fi.blockingFactor);
  TOdSearchRec s;
  // The pattern names only the drive, yet finds a file inside DATA: the search is not confined to
  // the root.
  ASSERT_EQ(0, OdFindFirst(d + "\\*.BIN", 0, s));
  EXPECT_EQ("PROG.BIN", s.name);
  ASSERT_NO_THROW(RenameOdFile(d + "\\VOLNAME\\DATA\\PROG.BIN", "other.bin"));
  EXPECT_EQ(kNoOdFile, OdFileOpen(d + "\\VOLNAME\\DATA\\PROG.BIN"));
  // Tried while OTHER.BIN is still in the directory, so the order of these two deletes matters.
  EXPECT_EQ(-1, OdFileDelete(d + "\\VOLNAME\\DATA\\"));
  EXPECT_EQ(0, OdFileDelete(d + "\\VOLNAME\\DATA\\OTHER.BIN"));
  EXPECT_EQ(-1, OdFindFirst(d + "\\*.BIN", 0, s));
  ASSERT_NO_THROW(RenameOdVolume(path, "NEWNAME", "OWNR", "2031-01-01", 1));
  ASSERT_EQ(kFmsOk, GetOdVolumeInfo(path, info));
  EXPECT_EQ("NEWNAME     ", info.name);
  CloseOdUnits();
}

INSTANTIATE_TEST_SUITE_P(Layouts, GlueWriteTest, ::testing::Values(0x0102, 0x0100));

}  // namespace
