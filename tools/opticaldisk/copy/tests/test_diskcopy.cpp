// Whole-disk copies between drives of the SCSI target and image files: the
// regions copied, where an image's top area lands on another disk, reads
// that fail once or twice, and the size checks.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "../../volume/tests/odtestvolume.h"
#include "classes.h"
#include "diskcopy.h"
#include "oddrives.h"
#include "odmglue.h"
#include "pxtest_dir.h"
#include "pxtest_odimage.h"
#include "scsiblocks.h"
#include "scsitarget.h"
#include "sysutils.h"

namespace {

// A missing file gives an empty vector, just as an empty file does; the callers' size and content
// checks then fail.
std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return bytes;
  char chunk[65536];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  fclose(f);
  return bytes;
}

// ASSERT_ macros need a void function and leave only this helper, not the test that called it.
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  ASSERT_EQ(bytes.size(), fwrite(bytes.data(), 1, bytes.size(), f));
  fclose(f);
}

// Each test gets its own folder, SCSI target and volume. A drive is a raw file in that folder,
// named after its letter, so a test can compare what really reached the disk with volume_.disk.
class DiskCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = NewTestFolder("diskcopy");
    ASSERT_FALSE(folder_.empty());
    // The copy functions are handed target_ as an argument, but OpenOdUnit and OdFindFirst open
    // their devices through the glue's port, which has to be the same target.
    SetOdDrivePort(target_);
    volume_.Build();
    // Unused sectors with something in them, which no copy takes along.
    for (int32_t sector = 300; sector < n_ - 300; ++sector) memset(volume_.Sector(sector), 0x5A, 16);
  }
  // The glue's units hold devices made on target_, so they are closed here, while that member
  // still exists.
  void TearDown() override { CloseOdUnits(); }
  // A drive on the letter holding the bytes, sectors of 2048.
  void AddDrive(char letter, const std::vector<uint8_t>& bytes, int32_t sectors, int32_t sectorSize = 2048) {
    // The unit's size comes from sectors, not from the length of bytes: tests pass an empty vector
    // where the disk's first content does not matter.
    std::string file = folder_ + "\\" + std::string(1, letter) + ".raw";
    WriteFileBytes(file, bytes);
    ASSERT_TRUE(target_.AddUnit(letter, file, sectorSize, sectors));
    // Without the letter in the drive list, OdDriveIndex would raise "Cannot find Drive" for every
    // path on this unit.
    AddOdDrive(letter);
  }
  std::vector<uint8_t> Raw(char letter) { return ReadFileBytes(folder_ + "\\" + std::string(1, letter) + ".raw"); }
  // Both ends are included, so Sectors(disk, 0, 277) is 278 sectors. The disk must hold at least
  // (last + 1) * 2048 bytes, or the iterators run past its end.
  std::vector<uint8_t> Sectors(const std::vector<uint8_t>& disk, int32_t first, int32_t last) {
    return std::vector<uint8_t>(disk.begin() + (size_t)first * 2048, disk.begin() + (size_t)(last + 1) * 2048);
  }
  // Counts just the WRITE(10) commands sent by direct pass-through; zero means that a refused copy
  // left the disk alone.
  int Writes(char letter) {
    int n = 0;
    for (auto& r : target_.Requests(letter))
      if (r.code == kIoctlScsiPassThroughDirect && r.opcode == kScsiWrite10) ++n;
    return n;
  }
  std::string folder_;
  TScsiTarget target_;
  TTestVolume volume_;
  // n_ is the number of the last sector, so the disk has 20000 of them. The regions a copy takes
  // follow from the two values: 0 to used_ + 257 = 277, and n_ - 256 = 19743 to 19999, which is
  // 257 sectors.
  const int32_t n_ = 19999, used_ = 20;
};

TEST_F(DiskCopyTest, DiskToImageStoresTheUsedRegionAndTheTopThenRestores) {
  AddDrive('E', volume_.disk, n_ + 1);
  const std::string image = folder_ + "\\copy.img";
  ASSERT_EQ(0, DiskToImage("E:\\", image, target_));
  OdImageAreaMap map;
  {
    SCSIFileObj file;
    ASSERT_TRUE(file.OpenUnit(image));
    EXPECT_EQ(2048, file.Header().sectorSize);
    EXPECT_EQ(n_, file.Header().lastSector);
    map = file.AreaMap();
  }
  // The top area is stored first. Its data starts at 1024, behind the 512-byte header and the
  // 512-byte map, and its 257 sectors put the used region at 1024 + 257 * 2048 = 527360.
  ASSERT_EQ(2, map.count);
  EXPECT_EQ(n_ - 256, map.areas[0].first);
  EXPECT_EQ(n_, map.areas[0].last);
  EXPECT_EQ(1024, map.areas[0].offset);
  EXPECT_EQ(0, map.areas[1].first);
  EXPECT_EQ(used_ + 257, map.areas[1].last);
  EXPECT_EQ(1024 + 257 * 2048, map.areas[1].offset);
  std::vector<uint8_t> bytes = ReadFileBytes(image);
  // 257 top sectors and 278 used ones are 535 sectors, so the file has 1024 + 535 * 2048 = 1096704
  // bytes and nothing behind its last area.
  ASSERT_EQ((size_t)1024 + (257 + used_ + 258) * 2048, bytes.size());
  EXPECT_TRUE(std::vector<uint8_t>(bytes.begin() + 1024, bytes.begin() + 1024 + 257 * 2048) ==
              Sectors(volume_.disk, n_ - 256, n_));
  EXPECT_TRUE(std::vector<uint8_t>(bytes.begin() + 1024 + 257 * 2048, bytes.end()) ==
              Sectors(volume_.disk, 0, used_ + 257));
  // Back onto a disk of the same size: the same sectors, the rest untouched.
  std::vector<uint8_t> blank((size_t)(n_ + 1) * 2048, 0xEE);
  AddDrive('F', blank, n_ + 1);
  ASSERT_EQ(0, ImageToDisk(image, "F:\\", target_));
  std::vector<uint8_t> f = Raw('F');
  EXPECT_TRUE(Sectors(f, 0, used_ + 257) == Sectors(volume_.disk, 0, used_ + 257));
  EXPECT_TRUE(Sectors(f, n_ - 256, n_) == Sectors(volume_.disk, n_ - 256, n_));
  EXPECT_EQ(0xEE, f[(size_t)(used_ + 258) * 2048]) << "past the used region";
  // The restored disk is mounted again; so does the image.
  TOdSearchRec found;
  ASSERT_EQ(0, OdFindFirst("F:\\*.*", 0, found));
  EXPECT_EQ("ABC.ELM", found.name);
  ASSERT_TRUE(ProbeImageFile(image));
  // The image has to be opened as an image before the search: OdFindFirst opens a letter as a real
  // drive unless its slot is already filled.
  ASSERT_TRUE(OpenOdUnit(image, true));
  // An image is listed under the letter of the drive its file lies on, so the search path is made
  // from the first two characters of the image's path.
  ASSERT_EQ(0, OdFindFirst(image.substr(0, 2) + "\\*.*", 0, found));
  EXPECT_EQ("ABC.ELM", found.name);
}

TEST_F(DiskCopyTest, ACancelledCopyIntoAnImageEndsWhereItsDataEnds) {
  AddDrive('E', volume_.disk, n_ + 1);
  const std::string image = folder_ + "\\cancelled.img";
  {
    // The inner block destroys the copy object, whose image base closes the file, before the size
    // is read below.
    TCancelAfter cancel(3);
    TDiskFileCopy copy(&cancel, target_);
    copy.Copy("E:\\", image);
  }
  // The header, the map and the two chunks copied before the cancel (the
  // copy asks once for its first area, then before each chunk).
  EXPECT_EQ((size_t)1024 + 2 * 16 * 2048, ReadFileBytes(image).size());
}

TEST_F(DiskCopyTest, DiskToDiskCopiesTheRegionsAndMounts) {
  AddDrive('E', volume_.disk, n_ + 1);
  AddDrive('F', std::vector<uint8_t>((size_t)(n_ + 1) * 2048, 0xEE), n_ + 1);
  ASSERT_EQ(0, DiskToDisk("E:\\", "F:\\", target_));
  std::vector<uint8_t> f = Raw('F');
  // Used end + 256 + 1: sectors 0 to 277, then N - 256 to N.
  EXPECT_TRUE(Sectors(f, 0, used_ + 257) == Sectors(volume_.disk, 0, used_ + 257));
  // This sector, 278, and 19742 on the next line are the first and last of the gap between the
  // regions. Their 0xEE fill shows a copy that runs one sector too far on either side.
  EXPECT_EQ(0xEE, f[(size_t)(used_ + 258) * 2048]);
  EXPECT_EQ(0xEE, f[(size_t)(n_ - 257) * 2048]);
  EXPECT_TRUE(Sectors(f, n_ - 256, n_) == Sectors(volume_.disk, n_ - 256, n_));
  TOdSearchRec found;
  ASSERT_EQ(0, OdFindFirst("F:\\*.*", 0, found));
  EXPECT_EQ("ABC.ELM", found.name);
}

TEST_F(DiskCopyTest, AUsedRegionThatReachesTheTopCopiesTheWholeDisk) {
  // The free space ends short of the partition's end: all of it counts as used.
  OdPut32(volume_.Block(8) + 40, (1u << 30) | (uint32_t)(volume_.PartitionLength() - 30) * 2048u);
  OdCompleteTag(volume_.Block(8));
  AddDrive('E', volume_.disk, n_ + 1);
  const std::string image = folder_ + "\\whole.img";
  ASSERT_EQ(0, DiskToImage("E:\\", image, target_));
  {
    SCSIFileObj file;
    ASSERT_TRUE(file.OpenUnit(image));
    // One area from 0 to n_ takes the place of the usual two, so sectors where the regions meet
    // are not stored twice.
    ASSERT_EQ(1, file.AreaMap().count);
    EXPECT_EQ(0, file.AreaMap().areas[0].first);
    EXPECT_EQ(n_, file.AreaMap().areas[0].last);
  }
  // 20000 sectors and the 1024 bytes in front of them: 40961024 bytes.
  EXPECT_EQ((size_t)1024 + (size_t)(n_ + 1) * 2048, ReadFileBytes(image).size());
  // Onto a smaller disk a single area does not fit: nothing is written.
  AddDrive('G', std::vector<uint8_t>(), n_ - 100);
  // G ends at sector 19898 and the only area at 19999. This refusal is a return value of -1, while
  // unequal disks in DiskToDisk raise an error.
  EXPECT_EQ(-1, ImageToDisk(image, "G:\\", target_));
  EXPECT_EQ(0, Writes('G'));
}

TEST_F(DiskCopyTest, AnImageOntoALargerDiskPutsItsTopAreaAtTheEnd) {
  AddDrive('E', volume_.disk, n_ + 1);
  const std::string image = folder_ + "\\copy.img";
  ASSERT_EQ(0, DiskToImage("E:\\", image, target_));
  // The new disk ends 10000 sectors later, so the top area moves from 19743..19999 to
  // 29743..29999.
  const int32_t big = 29999;
  AddDrive('F', std::vector<uint8_t>(), big + 1);
  ASSERT_EQ(0, ImageToDisk(image, "F:\\", target_));
  std::vector<uint8_t> f = Raw('F');
  EXPECT_TRUE(Sectors(f, big - 256, big) == Sectors(volume_.disk, n_ - 256, n_));
  EXPECT_TRUE(Sectors(f, 0, used_ + 257) == Sectors(volume_.disk, 0, used_ + 257));
  // Sector 19743 is where the area lay on the old disk; it keeps the zero it had before the copy.
  EXPECT_EQ(0, f[(size_t)(n_ - 256) * 2048]) << "not at the old place";
  EXPECT_EQ(0, f[(size_t)(n_ - 400) * 2048]) << "past the used region";
}

TEST_F(DiskCopyTest, FitAreasTable) {
  struct {
    int32_t imageLast, diskLast;
    int count;
    OdImageArea areas[3];
    bool fits;
    int32_t movedFirst, movedLast;  // of the highest area
  } rows[] = {
      {999, 999, 2, {{743, 999, 1024}, {0, 300, 0}}, true, 743, 999},
      {999, 1999, 2, {{743, 999, 1024}, {0, 300, 0}}, true, 1743, 1999},
      {999, 799, 2, {{743, 999, 1024}, {0, 300, 0}}, true, 543, 799},
      {999, 500, 2, {{743, 999, 1024}, {0, 300, 0}}, false, 244, 500},
      {999, 1999, 1, {{0, 999, 1024}}, true, 0, 999},
      {999, 900, 1, {{0, 999, 1024}}, false, 0, 999},
      // Two areas sharing the highest sector: the first moves.
      {999, 1999, 2, {{900, 999, 0}, {950, 999, 0}}, true, 1900, 1999},
  };
  for (auto& row : rows) {
    // Gives the test access to the protected map. No drive or image is opened: FitAreas gets its
    // input from the map and the two last-sector fields set below.
    struct TOpen : TFileDiskCopy {
      using TFileDiskCopy::TFileDiskCopy;
      OdImageAreaMap& Map() { return map_; }
    } copy(nullptr, target_);
    copy.sourceLast = row.imageLast;
    copy.targetLast = row.diskLast;
    copy.Map().count = row.count;
    for (int a = 0; a < row.count; ++a) copy.Map().areas[a] = row.areas[a];
    EXPECT_EQ(row.fits, copy.FitAreas()) << row.diskLast << " " << row.count;
    EXPECT_EQ(row.movedFirst, copy.Map().areas[0].first) << row.diskLast;
    EXPECT_EQ(row.movedLast, copy.Map().areas[0].last) << row.diskLast;
  }
}

TEST_F(DiskCopyTest, AReadThatFailsOnceDoesNotStopTheCopy) {
  AddDrive('E', volume_.disk, n_ + 1);
  AddDrive('F', std::vector<uint8_t>(), n_ + 1);
  ASSERT_TRUE(OpenOdUnit("E:\\", false));  // the mount's reads are done
  // One scripted failure meets the copy's first read of a chunk; the second attempt succeeds and
  // the copy goes on. On a drive not yet mounted, the mount's own reads would have used the
  // failure up.
  target_.Script('E', kScsiRead10, 3, 0x11, 0);
  ASSERT_EQ(0, DiskToDisk("E:\\", "F:\\", target_));
  EXPECT_TRUE(Sectors(Raw('F'), 0, used_ + 257) == Sectors(volume_.disk, 0, used_ + 257));
}

TEST_F(DiskCopyTest, AReadThatFailsTwiceStopsBeforeWriting) {
  AddDrive('E', volume_.disk, n_ + 1);
  AddDrive('F', std::vector<uint8_t>(), n_ + 1);
  ASSERT_TRUE(OpenOdUnit("E:\\", false));
  // Taken before the copy, so that the check at the end compares counts instead of relying on a
  // drive without earlier writes.
  const int before = Writes('F');
  // Two failures in a row use up both the read and its repetition.
  target_.Script('E', kScsiRead10, 3, 0x11, 0);
  target_.Script('E', kScsiRead10, 3, 0x11, 0);
  try {
    DiskToDisk("E:\\", "F:\\", target_);
    ADD_FAILURE() << "no error";
  } catch (const EReadError& e) {
    // A find result of 0 means that the message starts with this text; the unit status behind it
    // is left open.
    EXPECT_EQ(0u, std::string(e.what()).find("Cannot open file E:\\ Read, Unit Status: ")) << e.what();
  }
  EXPECT_EQ(before, Writes('F')) << "the failed chunk's buffer is never written";
}

TEST_F(DiskCopyTest, SizeChecks) {
  AddDrive('E', volume_.disk, n_ + 1);
  // Four times as many sectors of a quarter of the size: F holds as many bytes as E, yet is
  // refused. Its sector count differs too, so the message also shows that the sector size is
  // checked first.
  AddDrive('F', std::vector<uint8_t>(), 4 * (n_ + 1), 512);
  AddDrive('G', std::vector<uint8_t>(), 200);
  struct {
    const char* target;
    const char* text;
  } rows[] = {
      {"F:\\", "Cannot open file E: F : Sector size is not equal "},
      {"G:\\", "Cannot open file E: G : Number of sectors are not equal "},
  };
  for (auto& row : rows) {
    try {
      DiskToDisk("E:\\", row.target, target_);
      ADD_FAILURE() << row.target;
    } catch (const EFOpenError& e) {
      // Compares the whole text, including the blank at its end.
      EXPECT_STREQ(row.text, e.what());
    }
  }
}

TEST_F(DiskCopyTest, BadImages) {
  AddDrive('F', std::vector<uint8_t>(), n_ + 1);
  const std::string bad = folder_ + "\\bad.img";
  // Room for exactly the header and the area map, 512 bytes each; the rows need no sector data
  // because they are refused before any is read.
  std::vector<uint8_t> bytes(1024, 0);
  memcpy(bytes.data(), "NOTANIMAGE", 10);
  WriteFileBytes(bad, bytes);
  struct {
    const char* label;
    int32_t version, sectorSize, count, format;
    const char* text;
  } rows[] = {
      {"NOTANIMAGE", 1, 2048, 1, 1, "Illegal file label version: "},
      {kOdImageLabel, 2, 2048, 1, 1, "Not compatible version: "},
      {kOdImageLabel, 1, 512, 1, 1, "Cannot open file "},
      {kOdImageLabel, 1, 2048, 43, 1, "Incompatible File: "},
      {kOdImageLabel, 1, 2048, 1, -2, "Not compatible format: "},
  };
  // Each row spoils one value and keeps the others acceptable, so the message can be traced to the
  // check that raised it.
  for (auto& row : rows) {
    OdImageHeader h = {};
    memcpy(h.label, row.label, 10);
    h.version = row.version;
    h.sectorSize = row.sectorSize;
    // The disk's own last sector, so that a size difference cannot be the reason for a refusal.
    h.lastSector = n_;
    OdImageAreaMap m = {};
    m.format = row.format;
    m.count = row.count;
    m.areas[0] = {0, 10, 1024};
    memcpy(bytes.data(), &h, 512);
    memcpy(bytes.data() + 512, &m, 512);
    WriteFileBytes(bad, bytes);
    try {
      ImageToDisk(bad, "F:\\", target_);
      ADD_FAILURE() << row.text;
    } catch (const Exception& e) {
      EXPECT_EQ(0u, std::string(e.what()).find(row.text)) << e.what();
    }
    // The checks have to come before the first write, or a bad image would damage the destination.
    EXPECT_EQ(0, Writes('F')) << row.text;
  }
  try {
    ImageToDisk(folder_ + "\\none.img", "F:\\", target_);
    ADD_FAILURE();
  } catch (const EFOpenError& e) {
    EXPECT_EQ("Cannot open file " + folder_ + "\\none.img", std::string(e.what()));
  }
  // A file that is still open after a failed copy could not be replaced.
  EXPECT_TRUE(DeleteFileA(bad.c_str()));
}

}  // namespace
