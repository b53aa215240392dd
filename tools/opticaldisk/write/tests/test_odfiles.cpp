// Files end to end on an image file, in both layouts: quick format,
// create volume, directories and files, block writes read back, rename,
// delete, and a mount again; then the refusals the file layer gives.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "odfilewrite.h"
#include "odformat.h"
#include "odvolfmt.h"
#include "pxtest_dir.h"
#include "scsifile.h"

namespace {

// Exercises the file layer on a real image file: format, create volume and mount, then create,
// open, write, read, rename and delete files by path. The parameter is the layout's revision, so
// each test runs once for the old layout and once for the newer one. The helpers work on the
// mounted volume, so a test calls them after Start. Checks that reach below the file layer ask for
// the unit's state by kUnit, and a dismount followed by a mount shows what really reached the
// image.
const int kUnit = 6;

// The unit is built on a raw pointer to the image. Declaring image_ before unit_ makes the unit go
// first on destruction as well.
class FilesTest : public ::testing::TestWithParam<uint16_t> {
 protected:
  void SetUp() override {
    folder_ = NewTestFolder("odfiles");
    ASSERT_FALSE(folder_.empty());
  }
  void TearDown() override {
    // The unit goes first because it still holds the image's raw pointer.
    unit_.reset();
    image_.reset();
  }
  // A new image of s-byte sectors, formatted, with a volume, mounted.
  void Start(int32_t s = 2048, int32_t n = 19999) {
    image_.reset(new SCSIFileObj);
    int32_t status = -1;
    // The counter gives each image its own name, beginning with v1.img.
    image_->CreateImage(folder_ + "\\v" + std::to_string(++images_) + ".img", s, n, status);
    ASSERT_EQ(0, status) << image_->GetErrorText();
    uint8_t rc = 99;
    unit_.reset(new odmc(image_.get(), kUnit, rc));
    ASSERT_EQ(kFmsOk, OdFormatVolume(*unit_, nullptr, GetParam(), 0));
    char name[12];
    std::string failure;
    ASSERT_EQ(kFmsOk, OdCreateVolume(*unit_, {"VOLNAME", "", "2030-01-01", 90}, name, &failure)) << failure;
    EXPECT_EQ(kOdStateInstalled, OdUnitStatus(kUnit).state);
    ASSERT_EQ(kFmsOk, Mount());
  }
  uint8_t Mount() {
    char name[12];
    // The name field is 12 characters padded with blanks, with no closing zero.
    memset(name, ' ', 12);
    uint8_t rc = 99;
    unit_->Mount(unit_->Ref(), name, rc);
    return rc;
  }
  uint8_t Dismount() {
    uint8_t rc = 99;
    unit_->Dismount(unit_->Ref(), rc);
    return rc;
  }
  odmt& Volume() { return *unit_->Volume(); }
  // A path that ends in a backslash makes a directory, any other a file of 512-byte blocks. The
  // number is handed back even when the create is refused, so the return code has to be looked at
  // first.
  uint8_t Create(const std::string& path, uint32_t blocks = 4, uint32_t expansion = 10, uint16_t version = 1,
                 uint32_t* number = nullptr) {
    TOdCreateRequest q;
    q.path = path;
    q.blockLength = 512;
    q.blocks = blocks;
    q.expansion = expansion;
    q.version = version;
    q.type = "BIN";
    uint32_t fn = 0;
    uint8_t rc = OdCreateFile(Volume(), q, fn, nullptr);
    if (number) *number = fn;
    return rc;
  }
  // Finds the number by path and type, then opens by number. A path that is not found gives null,
  // with rc as the lookup set it. Directories are looked up with a type of three blanks.
  TOdFileHandle* Open(const std::string& path, const std::string& type, uint8_t& rc) {
    std::string t = type;
    uint16_t version = 0;
    uint32_t fn = OdFindFile(Volume(), path, t, version, rc);
    if (!fn) return nullptr;
    return OdOpenFile(Volume(), fn, nullptr, nullptr, rc);
  }
  void Close(TOdFileHandle* h) {
    uint8_t rc = 99;
    OdCloseFile(Volume(), h, rc);
    EXPECT_EQ(kFmsOk, rc);
  }
  // Byte i is seed + 7 * i, cut to eight bits: seed 1 gives 1, 8, 15 and so on. Seeds 1 and 9
  // differ by 8 at each position, so blocks made from them cannot be mistaken for each other.
  static std::vector<uint8_t> Pattern(size_t bytes, uint8_t seed) {
    std::vector<uint8_t> out(bytes);
    for (size_t i = 0; i < bytes; ++i) out[i] = (uint8_t)(seed + i * 7);
    return out;
  }
  std::string folder_;
  int images_ = 0;
  std::unique_ptr<SCSIFileObj> image_;
  std::unique_ptr<odmc> unit_;
};

TEST_P(FilesTest, CreateWriteRenameDeleteAndMountAgain) {
  Start();
  uint32_t dataDir = 0, file = 0;
  ASSERT_EQ(kFmsOk, Create("\\VOLNAME\\DATA\\", 0, 0, 1, &dataDir));
  uint8_t rc = 99;
  TOdFileHandle* d = Open("\\VOLNAME\\DATA\\", "   ", rc);
  ASSERT_TRUE(d);
  // The request asked for 0 blocks of 512 bytes and expansion 0, but a directory gets its own
  // values: 50 entries of 112 bytes, growing by 10. That is 5600 bytes, which take up 3 blocks of
  // 2048, or 6144 bytes; the size check below expects one or the other by layout.
  EXPECT_EQ(112u, d->record.blockLength);
  EXPECT_EQ(50u, d->record.blocks);
  EXPECT_EQ(10u, d->record.expansion);
  // The information length is what was allocated; the old layout counts the FMS blocks.
  EXPECT_EQ(GetParam() == kOdRevisionOld ? 50 * 112 : 3 * 2048, OdFileSize(Volume(), d).bytes);
  Close(d);
  ASSERT_EQ(kFmsOk, Create("\\VOLNAME\\DATA\\F", 4, 10, 1, &file));
  ASSERT_EQ(kFmsOk, Create("\\VOLNAME\\DATA\\KEEP", 2, 1));
  TOdFileHandle* f = Open("\\VOLNAME\\DATA\\F", "BIN", rc);
  ASSERT_TRUE(f);
  EXPECT_EQ(file, f->fileNumber);
  // Blocks 1 to 3 and then block 5 of a four-block file: it grows by its expansion.
  std::vector<uint8_t> three = Pattern(3 * 512, 1), fifth = Pattern(512, 9);
  ASSERT_EQ(kFmsOk, OdWriteFileBlocks(Volume(), f, 1, three.data(), 3));
  ASSERT_EQ(kFmsOk, OdWriteFileBlock(Volume(), f, 5, fifth.data()));
  // 4 blocks plus one expansion of 10 make 14, which covers block 5.
  EXPECT_EQ(14u, f->record.blocks);
  std::vector<uint8_t> back;
  // A read stops at the first block that was never written, so four blocks asked for give three.
  EXPECT_EQ(3, OdReadFileBlocks(Volume(), f, 1, 4, back, rc)) << "block 4 is not present";
  EXPECT_EQ(three, back);
  // When the very first block asked for is missing, the result is -1 and not a count of 0.
  EXPECT_EQ(-1, OdReadFileBlocks(Volume(), f, 4, 1, back, rc));
  EXPECT_EQ(kFmsIllegalBlock, rc);
  EXPECT_EQ(1, OdReadFileBlocks(Volume(), f, 5, 1, back, rc));
  EXPECT_EQ(fifth, back);
  TOdFileInfo info;
  ASSERT_TRUE(OdFileInformation(Volume(), f, info, rc));
  // Only written blocks count: 1, 2, 3 and 5, not the 14 allocated.
  EXPECT_EQ(4u, info.blocksInUse);
  EXPECT_EQ(std::string("VOLNAME     "), info.volume);
  // Rename within the directory keeps the number and the data.
  ASSERT_EQ(kFmsOk, OdRenameFile(Volume(), f, "\\VOLNAME\\DATA\\G", nullptr, 1, "BIN"));
  EXPECT_EQ(kFmsParameterError, OdRenameFile(Volume(), f, "\\VOLNAME\\G", nullptr, 1, "BIN"))
      << "to another directory";
  Close(f);
  EXPECT_EQ(kFmsOk, Dismount());
  // The new mount has to find the rename and the data on the image, not in what the first mount
  // held in memory.
  ASSERT_EQ(kFmsOk, Mount());
  EXPECT_FALSE(Open("\\VOLNAME\\DATA\\F", "BIN", rc));
  EXPECT_EQ(kFmsNotFound, rc);
  f = Open("\\VOLNAME\\DATA\\G", "BIN", rc);
  ASSERT_TRUE(f);
  EXPECT_EQ(file, f->fileNumber);
  EXPECT_EQ(3, OdReadFileBlocks(Volume(), f, 1, 3, back, rc));
  EXPECT_EQ(three, back);
  // Delete: the slot keeps its descriptor, marked deleted, with no ICB.
  const size_t before = Volume().Vtoc().size();
  // A delete works on an open handle. No Close follows it, and the dismount below still succeeds.
  ASSERT_EQ(kFmsOk, OdDeleteFile(Volume(), f));
  EXPECT_EQ(before - 1, Volume().Vtoc().size());
  // This loads the directory by number, apart from the opened files, and so it is released with
  // OdFreeHandle and not with Close.
  TOdFileHandle* raw = OdLoadFile(kUnit, dataDir, kOdDirectory, true);
  std::vector<uint8_t> slots = OdReadBytes(kUnit, *raw, 3 * 112);
  OdFreeHandle(raw);
  const uint8_t* fid = slots.data();  // F.BIN was the directory's first entry
  EXPECT_EQ(TI_FILE_ID_DESC, OdGet16(fid));
  // Byte 18 of a file identifier descriptor holds the file characteristics. The ICB address starts
  // at byte 20 with a four-byte length, so byte 24 is its block number, cleared by the delete.
  EXPECT_TRUE(fid[18] & kOdDeleted);
  EXPECT_EQ(0u, OdGet32(fid + 24));
  EXPECT_EQ(kFmsOk, Dismount());
  ASSERT_EQ(kFmsOk, Mount());
  EXPECT_FALSE(Open("\\VOLNAME\\DATA\\G", "BIN", rc));
  TOdFileHandle* keep = Open("\\VOLNAME\\DATA\\KEEP", "BIN", rc);
  ASSERT_TRUE(keep) << "the file after the deleted one in the chain";
  Close(keep);
  // The freed slot takes the next file.
  ASSERT_EQ(kFmsOk, Create("\\VOLNAME\\DATA\\H"));
  // F held the directory's first slot, and slots count from 1. H is the newest entry of the table,
  // hence back(), yet it sits in slot 1 ahead of KEEP.
  EXPECT_EQ(1u, Volume().Vtoc().back().slot);
  // A renamed directory takes the paths of its files along, now and after a mount.
  d = Open("\\VOLNAME\\DATA\\", "   ", rc);
  ASSERT_TRUE(d);
  ASSERT_EQ(kFmsOk, OdRenameFile(Volume(), d, "\\VOLNAME\\OTHER\\", nullptr, 1, "   "));
  Close(d);
  // Pass 0 looks at the volume as the rename left it in memory; it ends with a mount, so pass 1
  // looks at what was read from the image.
  for (int pass = 0; pass < 2; ++pass) {
    keep = Open("\\VOLNAME\\OTHER\\KEEP", "BIN", rc);
    EXPECT_TRUE(keep) << "pass " << pass;
    if (keep) Close(keep);
    EXPECT_FALSE(Open("\\VOLNAME\\DATA\\KEEP", "BIN", rc));
    EXPECT_EQ(kFmsOk, Dismount());
    ASSERT_EQ(kFmsOk, Mount());
  }
}

TEST_P(FilesTest, Refusals) {
  Start();
  ASSERT_EQ(kFmsOk, Create("\\VOLNAME\\DATA\\"));
  // Two blocks and expansion 0: the block limits refused below rest on these values.
  ASSERT_EQ(kFmsOk, Create("\\VOLNAME\\DATA\\A", 2, 0));
  struct {
    const char* what;
    const char* path;
    uint16_t version;
    uint8_t rc;
  } creates[] = {
      {"an existing name", "\\VOLNAME\\DATA\\A", 1, kFmsAlreadyExists},
      {"an existing name, version 0", "\\VOLNAME\\DATA\\A", 0, kFmsAlreadyExists},
      {"version 2", "\\VOLNAME\\DATA\\B", 2, kFmsParameterError},
      {"no such directory", "\\VOLNAME\\NONE\\B", 1, kFmsNotFound},
  };
  for (auto& row : creates) EXPECT_EQ(row.rc, Create(row.path, 2, 0, row.version)) << row.what;
  uint8_t rc = 99;
  TOdFileHandle* a = Open("\\VOLNAME\\DATA\\A", "BIN", rc);
  ASSERT_TRUE(a);
  // A second open reports kFmsAlreadyOpen but still returns the handle, and it needs a Close of
  // its own. That is why two closes follow further down.
  TOdFileHandle* again = Open("\\VOLNAME\\DATA\\A", "BIN", rc);
  EXPECT_EQ(kFmsAlreadyOpen, rc);
  EXPECT_EQ(a, again) << "one handle";
  std::vector<uint8_t> block = Pattern(512, 3), back;
  // With 2 blocks, block 3 is blocks + 1 and block 4 lies beyond it.
  EXPECT_EQ(kFmsIllegalBlock, OdWriteFileBlock(Volume(), a, 4, block.data())) << "past blocks + 1";
  EXPECT_EQ(2u, a->record.blocks) << "the file untouched";
  // Both blocks must be written here, or the file would not be full for the next refusal.
  ASSERT_EQ(kFmsOk, OdWriteFileBlocks(Volume(), a, 1, Pattern(1024, 5).data(), 2));
  EXPECT_EQ(kFmsIllegalBlock, OdWriteFileBlock(Volume(), a, 0, block.data())) << "full, expansion 0";
  EXPECT_EQ(kFmsIllegalBlock, OdWriteFileBlock(Volume(), a, 3, block.data())) << "expansion 0";
  // Past the end the code is kFmsEndOfData, unlike the kFmsIllegalBlock for an unwritten block
  // inside the file.
  EXPECT_EQ(-1, OdReadFileBlocks(Volume(), a, 3, 1, back, rc));
  EXPECT_EQ(kFmsEndOfData, rc) << "past the last block";
  EXPECT_EQ(-1, OdSeekFile(Volume(), a, -1, 0, rc));
  EXPECT_EQ(kFmsParameterError, rc);
  // The two blocks hold 1024 bytes, but the end is that of the allocated 2048-byte block.
  EXPECT_EQ(2048, OdSeekFile(Volume(), a, 0, 2, rc)) << "the end of the one logical block";
  Close(again);
  Close(a);
  EXPECT_EQ(kFmsBadFileReference, OdDeleteFile(Volume(), a)) << "closed";
  TOdFileHandle* dir = Open("\\VOLNAME\\DATA\\", "   ", rc);
  ASSERT_TRUE(dir);
  EXPECT_EQ(kFmsNotPermitted, OdDeleteFile(Volume(), dir)) << "a directory with an entry";
  Close(dir);
  // The table of contents' own entry is hidden.
  TOdFileHandle* vtoc = OdOpenFile(Volume(), kOdVtocFileNumber, nullptr, nullptr, rc);
  ASSERT_TRUE(vtoc);
  EXPECT_EQ(-1, OdReadFileBlocks(Volume(), vtoc, 1, 1, back, rc));
  EXPECT_EQ(kFmsIllegalBlock, rc);
  // A new volume's table has two entries, the root being the second. DATA and A come after them,
  // so A is block 4, with its path at byte 32.
  EXPECT_EQ(1, OdReadFileBlocks(Volume(), vtoc, 4, 1, back, rc)) << "DATA\\A.BIN";
  EXPECT_EQ(0, memcmp(back.data() + 32, "\\VOLNAME\\DATA\\A", 15));
  Close(vtoc);
  // Unit operations on a mounted unit.
  EXPECT_EQ(kFmsRetry, OdFormatVolume(*unit_, nullptr, GetParam(), 0));
  EXPECT_EQ(kFmsAlreadyOpen, OdCreateVolume(*unit_, {"X", "", "2030-01-01", 90}, nullptr));
}

TEST_P(FilesTest, VolumeValues) {
  Start();
  const uint8_t* lvd = OdUnitPartitions(kUnit).logicalVolume->Data();
  TOdVolumeRecord r = OdDecodeVolumeRecord(lvd + 304);
  EXPECT_EQ("    ", r.owner) << "an empty owner";
  EXPECT_EQ(GetParam() == kOdRevisionOld, OdUnitEntry(kUnit).oldFormat);
  // The domain identifier starts at byte 216 of the descriptor, and its suffix, 24 bytes in,
  // begins with the UDF revision: 216 + 24 = 240. The two checks with + 24 below read the same
  // field of other identifiers.
  EXPECT_EQ(GetParam(), OdGet16(lvd + 240));
  // The implementation use descriptor names the layout; the file set always 1.02.
  uint8_t* iuvd = OdReadSectors(kUnit, 150 + 4, 512);
  EXPECT_EQ(TI_IMPL_USE_VOL_DESC, OdGet16(iuvd));
  EXPECT_EQ(GetParam(), OdGet16(iuvd + 20 + 24));
  free(iuvd);
  uint8_t* fsd = OdReadBlocks(kUnit, kOdFileSetBlock, 0, 512);
  EXPECT_EQ(TI_FILE_SET_DESC, OdGet16(fsd));
  EXPECT_EQ(kOdRevision, OdGet16(fsd + 416 + 24));
  free(fsd);
  const std::vector<TOdVtocEntry>& vtoc = Volume().Vtoc();
  // A fresh volume lists the table itself and the root directory.
  ASSERT_EQ(2u, vtoc.size());
  EXPECT_EQ(kOdRootFileNumber, vtoc[1].fileNumber);
  TOdFileHandle* root = OdLoadFile(kUnit, kOdRootFileNumber, kOdDirectory, true);
  EXPECT_EQ(0u, OdGet64(root->Entry()->Data() + 160)) << "unique id";
  OdFreeHandle(root);
}

TEST_P(FilesTest, NoVolumeOnSmallSectorsOrUnformatted) {
  image_.reset(new SCSIFileObj);
  int32_t status = -1;
  image_->CreateImage(folder_ + "\\blank.img", 2048, 19999, status);
  ASSERT_EQ(0, status);
  uint8_t rc = 99;
  unit_.reset(new odmc(image_.get(), kUnit, rc));
  EXPECT_EQ(kFmsMediaNotUsable, OdCreateVolume(*unit_, {"V", "PCID", "2030-01-01", 90}, nullptr))
      << "never formatted";
  EXPECT_EQ(kOdStateBadMedium, OdUnitStatus(kUnit).state);
  unit_.reset();
  image_.reset(new SCSIFileObj);
  // Formatting accepts 256-byte sectors; it is the create volume that refuses them.
  image_->CreateImage(folder_ + "\\small.img", 256, 40000, status);
  ASSERT_EQ(0, status);
  unit_.reset(new odmc(image_.get(), kUnit, rc));
  ASSERT_EQ(kFmsOk, OdFormatVolume(*unit_, nullptr, GetParam(), 0));
  EXPECT_EQ(kFmsMediaNotUsable, OdCreateVolume(*unit_, {"V", "PCID", "2030-01-01", 90}, nullptr));
}

TEST_P(FilesTest, DeleteGivesBackEverythingWrittenSinceTheLastFlush) {
  Start();
  ASSERT_EQ(kFmsOk, Create("\\VOLNAME\\DATA\\"));
  // Taken after the directory exists, so that only the file's own space has to come back.
  const std::vector<TOdFreeExtent> before = OdFreeExtents(kUnit, 0);
  const int32_t used = OdUnitStatus(kUnit).usedSectors;
  ASSERT_EQ(kFmsOk, Create("\\VOLNAME\\DATA\\A", 2, 3));
  uint8_t rc = 99;
  TOdFileHandle* a = Open("\\VOLNAME\\DATA\\A", "BIN", rc);
  ASSERT_TRUE(a);
  // Many expansions, each with block map pieces and extents not yet on the disk.
  std::vector<uint8_t> blocks = Pattern(512 * 24, 4);
  ASSERT_EQ(kFmsOk, OdWriteFileBlocks(Volume(), a, 1, blocks.data(), 24));
  // 2 blocks grow by 3 at a time: seven expansions give 23, too few for 24, and the eighth gives
  // 26.
  EXPECT_EQ(26u, a->record.blocks);
  std::vector<uint8_t> back;
  EXPECT_EQ(24, OdReadFileBlocks(Volume(), a, 1, 30, back, rc));
  EXPECT_EQ(blocks, back);
  ASSERT_EQ(kFmsOk, OdDeleteFile(Volume(), a));
  // The extents must match one for one and in order, so freed pieces have to be merged back into
  // the runs they came from.
  EXPECT_EQ(before, OdFreeExtents(kUnit, 0));
  EXPECT_EQ(used, OdUnitStatus(kUnit).usedSectors);
  EXPECT_EQ(kOdStateMounted, OdUnitStatus(kUnit).state);
}

TEST_P(FilesTest, DeletesAcrossTheChainAndAFullBlockMap) {
  Start();
  ASSERT_EQ(kFmsOk, Create("\\VOLNAME\\DATA\\"));
  for (const char* name : {"A", "B", "C", "D"}) ASSERT_EQ(kFmsOk, Create(std::string("\\VOLNAME\\DATA\\") + name, 1, 1));
  uint8_t rc = 99;
  // In the old layout: an entry inside the chain, then the last one.
  int32_t files = 4;
  for (const char* name : {"A", "D"}) {
    TOdFileHandle* h = Open(std::string("\\VOLNAME\\DATA\\") + name, "BIN", rc);
    ASSERT_TRUE(h) << name;
    // Copied before the delete, after which the handle is not used again. In the old layout the
    // check below looks for this number plus one among the chain's addresses.
    const uint32_t entry = h->fileNumber;
    ASSERT_EQ(kFmsOk, OdDeleteFile(Volume(), h)) << name;
    --files;
    EXPECT_EQ(kFmsOk, Dismount());
    ASSERT_EQ(kFmsOk, Mount()) << "after deleting " << name;
    if (GetParam() != kOdRevisionOld) continue;
    // The chain as the mount read it: the first entry, the root's, the directory's and one a file left.
    OdList* chain = OdUnitPartitions(kUnit).indirect;
    ASSERT_TRUE(chain);
    // Three entries belong to the volume and its directories and one to each file left: 6 after A
    // is deleted, 5 after D.
    EXPECT_EQ(3 + files, chain->Count()) << name;
    chain->First();
    do {
      void* data = nullptr;
      chain->Current(data);
      EXPECT_NE(entry + 1, (uint32_t)((TOdCached*)data)->address) << "the deleted file's entry left the chain";
    } while (chain->Next());
  }
  for (const char* name : {"B", "C"}) {
    TOdFileHandle* h = Open(std::string("\\VOLNAME\\DATA\\") + name, "BIN", rc);
    ASSERT_TRUE(h) << name;
    Close(h);
  }
  // Ten block map pieces and no eleventh: each expansion of one block past a piece's bits takes one.
  TOdFileHandle* b = Open("\\VOLNAME\\DATA\\B", "BIN", rc);
  ASSERT_TRUE(b);
  std::vector<uint8_t> block = Pattern(512, 1);
  uint32_t n = 1;
  // The bound of 200 only ends the loop should no write be refused.
  for (; n <= 200; ++n)
    if ((rc = OdWriteFileBlock(Volume(), b, n, block.data())) != kFmsOk) break;
  EXPECT_EQ(kFmsNoSpace, rc);
  // Each piece is one byte and so covers 8 blocks. Ten pieces cover 80, and block 81 would need an
  // eleventh.
  EXPECT_EQ(81u, n) << "ten pieces of one byte";
  EXPECT_EQ(10, b->blockMaps->Count());
  std::vector<uint8_t> back;
  EXPECT_EQ(80, OdReadFileBlocks(Volume(), b, 1, 100, back, rc));
  Close(b);
}

INSTANTIATE_TEST_SUITE_P(Layouts, FilesTest, ::testing::Values(kOdRevision, kOdRevisionOld));

}  // namespace
