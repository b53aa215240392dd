// The properties of images: a new one unformatted with its preset's media
// size, one formatted by the volume layer, a bootable one, and the write
// protection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imageops.h"
#include "oddrives.h"
#include "odmglue.h"
#include "properties.h"
#include "pxtest_dir.h"
#include "scsifile.h"

namespace {

// Creates images in a fresh folder and compares the gathered properties with what was done to each
// file: nothing, a format with a volume, a hand-written boot sector, or a changed write
// protection. The drive list and the open units are shared by the whole process, so TearDown
// closes the units and clears the list to keep one test from seeing the drives of another.
class PropertiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = NewTestFolder("properties");
    ASSERT_FALSE(folder_.empty());
  }
  void TearDown() override {
    CloseOdUnits();
    ClearOdDrives();
  }
  std::string folder_;
};

TEST_F(PropertiesTest, ANewImageIsUnformattedWithItsMediaSize) {
  std::string path = folder_ + "\\new.odi";
  ASSERT_TRUE(CreateImageFile(path, 2048, 163840));
  TImageProperties p = GatherImageProperties(path);
  EXPECT_EQ("new.odi", p.fileName);
  EXPECT_EQ("Unformatted", p.format);
  EXPECT_EQ("320MB", p.mediaSize);
  // The count given at creation is the last sector's address, hence one sector more here: 163840
  // becomes 163841.
  EXPECT_EQ("163841 Sectors", p.volumeSectors);
  EXPECT_EQ("2048 Bytes", p.sectorSize);
  EXPECT_EQ("", p.volumeName);
  EXPECT_FALSE(p.writeProtected);
}

TEST_F(PropertiesTest, AFormattedImageShowsItsVolumeAndBootMark) {
  std::string path = folder_ + "\\vol.odi";
  ASSERT_TRUE(CreateImageFile(path, 2048, 19999));
  ASSERT_TRUE(ProbeImageFile(path));
  // The volume can only be created on a formatted image, so the order is probe, format, create.
  // 0x0102 is 258, the value the manager passes for UDF 1.02.
  ASSERT_EQ(0, FormatOdVolume(path, false, true, 0x0102));
  ASSERT_NO_THROW(CreateOdVolume(path, "VOL", "", true, 90, "2030-01-02"));
  // Closing the units and emptying the list makes the reads below start from the file alone, not
  // from the drive registered by the probe.
  CloseOdUnits();
  ClearOdDrives();
  {
    std::string n, d;
    int32_t u = 0, t = 0, s = 0;
    // The start value -7 is kept when the call throws, so the check after the block fails as well
    // as the recorded message.
    int rc = -7;
    try {
      rc = ReadUdfImageInfo(path, n, d, u, t, s);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
    EXPECT_EQ(0, rc);
  }
  TImageProperties p = GatherImageProperties(path);
  EXPECT_EQ("NSR02", p.format);
  EXPECT_EQ("VOL", p.volumeName.substr(0, 3));
  EXPECT_NE("", p.usedSectors);
  // Gathering properties must not leave a drive letter registered.
  EXPECT_TRUE(OdDriveLetters().empty());
  {
    SCSIFileObj image;
    ASSERT_TRUE(image.OpenUnit(path));
    std::vector<uint8_t> sector(2048, 0);
    // With these four bytes in sector 2, the format text gains "Marked Bootable".
    sector[0] = 0x04, sector[1] = 0xD2, sector[254] = 0xFB, sector[255] = 0x2E;
    int32_t count = 2048, status = -1, asc = 0, ascq = 0;
    image.WriteSectors(2, count, sector.data(), status, asc, ascq);
    ASSERT_EQ(0, status);
  }
  EXPECT_EQ("NSR02  Marked Bootable", GatherImageProperties(path).format);
}

TEST_F(PropertiesTest, WriteProtectionIsSetAndCleared) {
  std::string path = folder_ + "\\p.odi", error;
  ASSERT_TRUE(CreateImageFile(path, 2048, 2000));
  ASSERT_TRUE(SetWriteProtected(path, true, error));
  EXPECT_TRUE(GatherImageProperties(path).writeProtected);
  ASSERT_TRUE(SetWriteProtected(path, false, error));
  EXPECT_FALSE(GatherImageProperties(path).writeProtected);
  // A missing file gives false and an error that names the full path.
  EXPECT_FALSE(SetWriteProtected(folder_ + "\\none.odi", true, error));
  EXPECT_EQ("Cannot change File Attributes " + folder_ + "\\none.odi", error);
}

}  // namespace
