// Quick format and create volume on a drive unit of the SCSI target: the
// sectors written and their order, and a create volume whose writes the
// target fails.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "odfilewrite.h"
#include "odformat.h"
#include "odvolfmt.h"
#include "pxtest_dir.h"
#include "scsitarget.h"

namespace {

const int kUnit = 7;
const uint8_t kWrite10 = 0x2A;

std::vector<uint32_t> Writes(const TScsiTarget& target, size_t from) {
  std::vector<uint32_t> lbas;
  std::vector<TScsiTarget::TRequest> all = target.Requests('E');
  for (size_t i = from; i < all.size(); ++i)
    if (all[i].opcode == kWrite10) lbas.push_back(all[i].lba);
  return lbas;
}

TEST(FormatOnADrive, QuickFormatThenACreateVolumeTheTargetFails) {
  std::string folder = NewTestFolder("odformat");
  ASSERT_FALSE(folder.empty());
  TScsiTarget target;
  ASSERT_TRUE(target.AddUnit('E', folder + "\\e.raw", 2048, 20000));
  SCSIObj drive(target);
  ASSERT_TRUE(drive.OpenUnit("E:\\"));
  uint8_t rc = 99;
  odmc unit(&drive, kUnit, rc);
  size_t from = target.Requests('E').size();
  ASSERT_EQ(kFmsOk, OdFormatVolume(unit, nullptr, kOdRevision, 0));
  std::vector<uint32_t> expected;
  for (uint32_t sector = 0; sector <= 256; ++sector) expected.push_back(sector);
  for (uint32_t sector : {16u, 17u, 18u}) expected.push_back(sector);
  EXPECT_EQ(expected, Writes(target, from)) << "sectors 0 to 256, then the recognition sequence";
  // Every try of the first write fails: the unit is left with a bad medium.
  for (int i = 0; i < 4; ++i) target.Script('E', kWrite10, 3, 0x0C, 0);
  char name[12];
  std::string failure;
  EXPECT_EQ(kFmsMediaNotUsable, OdCreateVolume(unit, {"VOLNAME", "PCID", "2030-01-01", 90}, name, &failure));
  EXPECT_FALSE(failure.empty());
  EXPECT_EQ(kOdStateBadMedium, OdUnitStatus(kUnit).state);
  memset(name, ' ', 12);
  unit.Mount(unit.Ref(), name, rc);
  EXPECT_EQ(kFmsMediaNotUsable, rc) << "a mount refuses cleanly";
  // The unit is idle again: once the medium writes again, the volume can be made and mounted.
  ASSERT_EQ(kFmsOk, OdCreateVolume(unit, {"VOLNAME", "PCID", "2030-01-01", 90}, name, &failure)) << failure;
  memset(name, ' ', 12);
  unit.Mount(unit.Ref(), name, rc);
  EXPECT_EQ(kFmsOk, rc);
  EXPECT_EQ(0, memcmp(name, "VOLNAME     ", 12));
  // A file create whose first write fails says what stays taken; the volume still mounts.
  TOdCreateRequest q;
  q.path = "\\VOLNAME\\F";
  q.blockLength = 512;
  q.blocks = 4;
  q.type = "BIN";
  uint32_t fileNumber = 0;
  for (int i = 0; i < 4; ++i) target.Script('E', kWrite10, 3, 0x0C, 0);
  failure.clear();
  EXPECT_EQ(kFmsWriteError, OdCreateFile(*unit.Volume(), q, fileNumber, nullptr, &failure));
  EXPECT_NE(std::string::npos, failure.find("stay allocated")) << failure;
  unit.Dismount(unit.Ref(), rc);
  EXPECT_EQ(kFmsOk, rc);
  memset(name, ' ', 12);
  unit.Mount(unit.Ref(), name, rc);
  EXPECT_EQ(kFmsOk, rc);
  EXPECT_EQ(kFmsOk, OdCreateFile(*unit.Volume(), q, fileNumber, nullptr)) << "the name is still free";
  unit.Dismount(unit.Ref(), rc);
}

}  // namespace
