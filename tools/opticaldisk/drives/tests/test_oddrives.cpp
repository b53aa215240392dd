// The optical disk drive list: letters found by probing drives (on the
// project's SCSI target) and image files, and unit numbers of paths.
#include <gtest/gtest.h>

#include <string>

#include "classes.h"
#include "oddrives.h"
#include "pxtest_dir.h"
#include "scsifile.h"
#include "scsitarget.h"

// The list is the process's: the tests run in this order on one list.
TEST(OdDrives, LettersAndUnitNumbers) {
  EXPECT_EQ("", OdDriveLetters());
  EXPECT_FALSE(IsOdPath("D:\\x"));
  AddOdDrive('d');
  AddOdDrive('e');
  AddOdDrive('D');  // listed already
  AddOdDrive('e');  // as given, lower case: the same drive
  EXPECT_EQ("DE", OdDriveLetters());
  struct {
    const char* path;
    int unit;  // 0: raises
    bool odPath;
  } rows[] = {
      {"E:\\VOL\\FILE", 2, true}, {"e:", 2, true}, {"D:\\", 1, true},
      {"E\\no colon", 0, false},  {"F:\\", 0, false}, {"", 0, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.odPath, IsOdPath(row.path)) << row.path;
    if (row.unit) {
      EXPECT_EQ(row.unit, OdDriveIndex(row.path)) << row.path;
    } else {
      try {
        OdDriveIndex(row.path);
        ADD_FAILURE() << row.path << ": no error";
      } catch (const EFOpenError& error) {
        EXPECT_EQ(std::string("Cannot find Drive: ") + row.path, error.Message);
      }
    }
  }
}

TEST(OdDrives, Probes) {
  std::string folder = NewTestFolder("oddrives");
  ASSERT_FALSE(folder.empty());
  TScsiTarget target;
  ASSERT_TRUE(target.AddUnit('G', folder + "\\g.raw", 2048, 100));
  EXPECT_TRUE(ProbeOdDrive('G', false, target));
  EXPECT_FALSE(ProbeOdDrive('H', false, target));
  auto requests = target.Requests('G');
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ(0x4100Cu, requests[0].code);
  EXPECT_EQ(3, OdDriveIndex("G:\\"));

  // An image's drive joins the list; another file does not, and a file too
  // short to hold a header cannot be read.
  int32_t status = -1;
  std::string path = folder + "\\probe.img";
  SCSIFileObj().CreateImage(path, 2048, 1000, status);
  ASSERT_EQ(0, status);
  SCSIFileObj image;
  ASSERT_TRUE(image.OpenUnit(path));
  std::string drive = path.substr(0, 1);
  EXPECT_TRUE(ProbeImageFile(path));  // open in the image object, shared for reading
  EXPECT_NE(std::string::npos, OdDriveLetters().find(drive));
  std::string other = folder + "\\other.bin";
  FILE* file = fopen(other.c_str(), "wb");
  ASSERT_TRUE(file);
  for (int i = 0; i < 600; ++i) fputc('N', file);
  fclose(file);
  EXPECT_FALSE(ProbeImageFile(other));
  std::string shortFile = folder + "\\short.bin";
  file = fopen(shortFile.c_str(), "wb");
  fputs("NVXODIMAGE", file);
  fclose(file);
  try {
    ProbeImageFile(shortFile);
    ADD_FAILURE() << "no read error";
  } catch (const EReadError& error) {
    EXPECT_EQ("Cannot read from file: " + shortFile, error.Message);
  }
  EXPECT_FALSE(ProbeImageFile(folder + "\\missing.img"));
}
