// Foreign UDF volumes made by mkudffs (revisions 1.02 and 2.01, 2,048-byte
// blocks), served by the SCSI target from the plain files the test command
// writes: they mount read-only with the label data of a foreign volume.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>

#include "odmount.h"
#include "odvolfmt.h"
#include "pxtest_peer.h"
#include "scsitarget.h"

namespace {

std::string UdfFile(const char* revision) {
  const char* dir = getenv("TELLARC_TEST_UDF_DIR");
  if (!dir) return std::string();
  std::string path = std::string(dir) + "\\udf" + revision + ".raw";
  return GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES ? std::string() : path;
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
    EXPECT_GE(status.usedSectors, 0);
    ASSERT_GE(unit.Volume()->Vtoc().size(), 2u);
    EXPECT_EQ("\\FOREIGNVOL\\", std::string(unit.Volume()->Vtoc()[1].name, 12));
    unit.Dismount(unit.Ref(), rc);
    EXPECT_EQ(0, rc);
    EXPECT_EQ(kOdStateInstalled, status.state);
  }
}

}  // namespace
