// Foreign UDF volumes made by mkudffs (revisions 1.02 and 2.01, 2,048-byte
// blocks), served by the SCSI target from the plain files the test command
// writes: they mount read-only with the label data of a foreign volume.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "odmount.h"
#include "odexcept.h"
#include "odudffiles.h"
#include "odspace.h"
#include "odvolfmt.h"
#include "pxtest_peer.h"
#include "scsitarget.h"

namespace {

std::vector<uint8_t> ReadImage(const std::string& file, uint32_t sector, uint32_t sectors) {
  std::vector<uint8_t> out((size_t)sectors * 2048);
  FILE* f = fopen(file.c_str(), "rb");
  if (!f) return std::vector<uint8_t>();
  if (fseek(f, (long)sector * 2048, SEEK_SET) || fread(out.data(), 1, out.size(), f) != out.size()) out.clear();
  fclose(f);
  return out;
}

// A bitmap whose byte count or bit count outruns its extent, the bytes read
// or the partition is refused, never read past.
TEST(ForeignVolume, CutBitmapIsRefused) {
  std::vector<uint8_t> d(24 + 4, 0);
  OdPut16(d.data(), TI_SPACE_BITMAP_DESC);
  OdPut32(d.data() + 16, 32);
  OdPut32(d.data() + 20, 4);
  d[24] = 0xF0;
  d[27] = 0x80;
  std::vector<TOdFreeExtent> good = OdBitmapExtents(d.data(), d.size(), 32);
  ASSERT_EQ(2u, good.size());
  EXPECT_EQ((TOdFreeExtent{4, 4}), good[0]);
  EXPECT_EQ((TOdFreeExtent{31, 1}), good[1]);
  struct {
    uint32_t bits, bytes;
    uint64_t room;
    uint32_t partition;
  } cases[] = {
      {32, 5, 28, 32},           // more bytes than were read
      {33, 4, 28, 64},           // more bits than bytes
      {32, 4, 28, 31},           // more bits than the partition has blocks
      {32, 0xFFFFFFF0u, 28, 32}, // a byte count that wraps
      {32, 4, 20, 32},           // not even the header
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    OdPut32(d.data() + 16, c.bits);
    OdPut32(d.data() + 20, c.bytes);
    EXPECT_THROW(OdBitmapExtents(d.data(), c.room, c.partition), Exception);
  }
}

// The same on a whole volume: mkudffs's bitmap made to claim more bytes
// than its extent holds; the mount fails cleanly.
TEST(ForeignVolume, MountRefusesOverlongBitmap) {
  std::string file = UdfFile("2.01");
  if (file.empty()) PX_SKIP_WITHOUT_PEER("no volumes of mkudffs (udftools)");
  const std::string copyPath = UdfCopy(file);
  ASSERT_FALSE(copyPath.empty());
  const char* copy = copyPath.c_str();
  // The partition descriptor: the first sector tagged 5 that names itself as its location.
  std::vector<uint8_t> vds = ReadImage(copy, 0, 300);
  ASSERT_FALSE(vds.empty());
  const uint8_t* pd = nullptr;
  for (uint32_t at = 16; at < 300 && !pd; ++at)
    if (OdGet16(vds.data() + at * 2048) == TI_PART_DESC && OdGet32(vds.data() + at * 2048 + 12) == at)
      pd = vds.data() + at * 2048;
  ASSERT_TRUE(pd);
  uint32_t extent = OdGet32(pd + 64);
  uint32_t sector = OdGet32(pd + 188) + OdGet32(pd + 68);
  ASSERT_GT(extent, 0u);
  FILE* f = fopen(copy, "r+b");
  ASSERT_TRUE(f);
  uint8_t bytes[4];
  OdPut32(bytes, extent);  // 24 + extent is past the extent
  fseek(f, (long)sector * 2048 + 20, SEEK_SET);
  fwrite(bytes, 1, 4, f);
  fclose(f);
  {
    TScsiTarget target;
    ASSERT_TRUE(target.AddUnit('E', copy, 2048, 20000));
    SCSIObj drive(target);
    ASSERT_TRUE(drive.OpenUnit("E:\\"));
    uint8_t rc = 99;
    odmc unit(&drive, 6, rc);
    char name[12];
    memset(name, ' ', 12);
    unit.Mount(unit.Ref(), name, rc);
    EXPECT_EQ(kFmsMediaNotUsable, rc);
    EXPECT_NE(std::string::npos, unit.Volume()->Failure().find("bitmap")) << unit.Volume()->Failure();
  }
  DeleteFileA(copy);
}

TEST(ForeignVolume, MountsReadOnly) {
  for (const char* revision : {"1.02", "2.01"}) {
    SCOPED_TRACE(revision);
    std::string file = UdfFile(revision);
    if (file.empty()) PX_SKIP_WITHOUT_PEER("no volumes of mkudffs (udftools)");
    TScsiTarget target;
    ASSERT_TRUE(target.AddUnit('E', file, 2048, 20000));
    SCSIObj drive(target);
    ASSERT_TRUE(drive.OpenUnit("E:\\"));
    uint8_t rc = 99;
    odmc unit(&drive, 6, rc);
    EXPECT_EQ(0, rc);
    char name[12];
    memset(name, ' ', 12);
    unit.Mount(unit.Ref(), name, rc);
    ASSERT_EQ(0, rc) << unit.Volume()->Failure();
    const TOdUnitStatus& status = OdUnitStatus(6);
    EXPECT_EQ("FOREIGNVOL  ", std::string(name, 12));
    EXPECT_EQ(0, status.ownVolume);
    EXPECT_EQ("EXT ", std::string(status.owner, 4));
    EXPECT_EQ(1, status.revision);
    EXPECT_FALSE(OdUnitEntry(6).oldFormat);
    EXPECT_EQ(kFmsWriteError, unit.Volume()->CheckWritable());
    unit.ChangeVolume(unit.Ref(), "MINE", "PCID", 2, "2030-01-01", 90, rc);
    EXPECT_EQ(kFmsWriteError, rc) << "a foreign volume is not changed";
    EXPECT_EQ("FOREIGNVOL  ", std::string(status.name, 12));
    EXPECT_LE(status.totalSectors, OdPartitionLength(19999));
    {
      // The free space is the bitmap's set bits, read here from the image itself.
      const uint8_t* pd = OdUnitPartitions(6).slots[0].descriptor->Data();
      ASSERT_EQ(0u, OdGet32(pd + 56)) << "mkudffs describes its space by a bitmap";
      uint32_t start = OdGet32(pd + 188), length = OdGet32(pd + 192);
      std::vector<uint8_t> image = ReadImage(file, start + OdGet32(pd + 68), 4);
      ASSERT_EQ(TI_SPACE_BITMAP_DESC, OdGet16(image.data()));
      uint32_t bits = OdGet32(image.data() + 16);
      ASSERT_LE(24 + (bits + 7) / 8, image.size());
      uint32_t expected = 0, lastFreeRun = length;
      for (uint32_t b = 0; b < bits; ++b) {
        bool isFree = (image[24 + b / 8] >> (b % 8)) & 1;
        expected += isFree;
        if (!isFree) lastFreeRun = b + 1;
      }
      ASSERT_GT(expected, 0u);
      // The totals come from the integrity tables, which mkudffs keeps as its bitmap says.
      EXPECT_EQ((int32_t)length, status.totalSectors);
      EXPECT_EQ((int32_t)(length - expected), status.usedSectors);
      uint32_t counted = 0;
      for (const TOdFreeExtent& e : OdFreeExtents(6, 0)) counted += e.blocks;
      EXPECT_EQ(expected, counted);
      int32_t usedEnd = 0, last = 0, anchor = 0;
      unit.VolumeSpace(unit.Ref(), name, usedEnd, last, anchor, rc);
      EXPECT_EQ(0, rc);
      EXPECT_EQ(bits == length ? (int32_t)lastFreeRun : (int32_t)length, usedEnd);
      EXPECT_LT(usedEnd, (int32_t)length) << "not the partition length";
      EXPECT_EQ(19999, last);
    }
    ASSERT_GE(unit.Volume()->Vtoc().size(), 2u);
    EXPECT_EQ("\\FOREIGNVOL\\", std::string(unit.Volume()->Vtoc()[1].name, 12));
    unit.Dismount(unit.Ref(), rc);
    EXPECT_EQ(0, rc);
    EXPECT_EQ(kOdStateInstalled, status.state);
  }
}

}  // namespace
