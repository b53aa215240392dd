// Allocation on the space bitmap of a foreign UDF volume made by mkudffs:
// blocks are taken by first fit over the bitmap's set bits and given back,
// and a foreign volume, read-only here, is never written by it.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "../../volume/tests/odudffiles.h"
#include "odalloc.h"
#include "odmount.h"
#include "odvolfmt.h"
#include "pxtest_dir.h"
#include "pxtest_peer.h"
#include "scsitarget.h"

namespace {

const int kUnit = 7;

TEST(ForeignSpace, AllocationFollowsTheBitmapAndIsNeverWritten) {
  for (const char* revision : {"1.02", "2.01"}) {
    SCOPED_TRACE(revision);
    std::string file = UdfFile(revision);
    if (file.empty()) PX_SKIP_WITHOUT_PEER("no volumes of mkudffs (udftools)");
    const std::string copyPath = UdfCopy(file);
    ASSERT_FALSE(copyPath.empty());
    const char* copy = copyPath.c_str();
    const std::string before = ReadFileBytes(copy);
    {
      TScsiTarget target;
      ASSERT_TRUE(target.AddUnit('E', copy, 2048, 20000));
      SCSIObj drive(target);
      ASSERT_TRUE(drive.OpenUnit("E:\\"));
      uint8_t rc = 99;
      odmc unit(&drive, kUnit, rc);
      char name[12];
      memset(name, ' ', 12);
      unit.Mount(unit.Ref(), name, rc);
      ASSERT_EQ(0, rc) << unit.Volume()->Failure();
      ASSERT_TRUE(OdUnitPartitions(kUnit).slots[0].bitmap) << "mkudffs describes its space by a bitmap";
      const std::vector<TOdFreeExtent> free = OdFreeExtents(kUnit, 0);
      ASSERT_FALSE(free.empty());
      // The first run of three free blocks, as the bitmap says.
      std::vector<TOdFreeExtent> left = free;
      TOdFreeExtent first = OdTakeExtent(left, 3, (uint32_t)OdMaxExtentBlocks(2048));
      const int32_t used = OdUnitStatus(kUnit).usedSectors;
      TOdExtent got;
      EXPECT_EQ(3u * 2048, OdAllocate(kUnit, 0, 3 * 2048 - 1, got));
      EXPECT_EQ(first.position, got.position);
      EXPECT_EQ(left, OdFreeExtents(kUnit, 0));
      EXPECT_EQ(used + 3, OdUnitStatus(kUnit).usedSectors);
      OdReleaseExtents(kUnit, 0, {{got.position, 3}});
      EXPECT_EQ(free, OdFreeExtents(kUnit, 0));
      EXPECT_EQ(used, OdUnitStatus(kUnit).usedSectors);
      EXPECT_EQ(kFmsWriteError, unit.Volume()->CheckWritable());
      unit.Dismount(unit.Ref(), rc);
      EXPECT_EQ(0, rc);
    }
    EXPECT_TRUE(before == ReadFileBytes(copy)) << "a foreign volume is not written";
    DeleteFileA(copy);
  }
}

}  // namespace
