// Files of a foreign UDF volume made by mkudffs: opened with a made-up
// record and read, while every write, create, delete and rename is
// refused with 10 and the volume's bytes stay as they were.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "../../volume/tests/odudffiles.h"
#include "odfilewrite.h"
#include "pxtest_dir.h"
#include "pxtest_peer.h"
#include "scsitarget.h"

namespace {

// Mounts a copy of a volume made by mkudffs and opens its root directory, which has no record of
// this file layer, so one is made up from what the volume says. One block is read, then each
// writing call is tried and must give kFmsWriteError. The image's bytes are compared before and
// after, once the drive is gone.
const int kUnit = 8;

TEST(ForeignFiles, ReadWithAMadeUpRecordAndNeverWritten) {
  for (const char* revision : {"1.02", "2.01"}) {
    SCOPED_TRACE(revision);
    std::string file = UdfFile(revision);
    if (file.empty()) PX_SKIP_WITHOUT_PEER("no volumes of mkudffs (udftools)");
    // The test works on a copy, which it deletes at the end, so the made volume stays as it was.
    const std::string copyPath = UdfCopy(file);
    ASSERT_FALSE(copyPath.empty());
    const char* copy = copyPath.c_str();
    const std::string before = ReadFileBytes(copy);
    {
      // The target, drive and unit live in this inner block, so they are closed before the image
      // is compared and deleted.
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
      odmt& volume = *unit.Volume();
      ASSERT_GE(volume.Vtoc().size(), 2u);
      TOdFileHandle* root = OdOpenFile(volume, volume.Vtoc()[1].fileNumber, nullptr, nullptr, rc);
      ASSERT_TRUE(root);
      EXPECT_EQ(512u, root->record.blockLength);
      EXPECT_EQ(0, root->record.version);
      EXPECT_EQ(std::string(32, ' '), root->record.name);
      // The length is rounded up to whole 512-byte blocks: 2048 bytes give 2047 / 512 + 1 = 4, and
      // 2049 give 5.
      EXPECT_EQ((uint32_t)((root->informationLength - 1) / 512 + 1), root->record.blocks);
      std::vector<uint8_t> back;
      // Without a block map no block can count as unwritten, so the read goes by the length alone.
      EXPECT_EQ(1, OdReadFileBlocks(volume, root, 1, 1, back, rc)) << "no block map to ask";
      std::vector<uint8_t> block(512, 0x5A);
      EXPECT_EQ(kFmsWriteError, OdWriteFileBlock(volume, root, 1, block.data()));
      EXPECT_EQ(kFmsWriteError, OdWriteFileBlocks(volume, root, 1, block.data(), 1));
      EXPECT_EQ(kFmsWriteError, OdRenameFile(volume, root, "\\X", nullptr, 1, "   "));
      EXPECT_EQ(kFmsWriteError, OdDeleteFile(volume, root));
      TOdCreateRequest q;
      q.path = std::string(volume.Vtoc()[1].name, 32) + "NEW";
      q.blockLength = 512;
      q.blocks = 1;
      uint32_t fileNumber = 0;
      EXPECT_EQ(kFmsWriteError, OdCreateFile(volume, q, fileNumber, nullptr));
      OdCloseFile(volume, root, rc);
      EXPECT_EQ(kFmsOk, rc);
      unit.Dismount(unit.Ref(), rc);
    }
    EXPECT_TRUE(before == ReadFileBytes(copy)) << "the volume's bytes are as they were";
    DeleteFileA(copy);
  }
}

}  // namespace
