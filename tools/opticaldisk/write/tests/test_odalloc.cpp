// Allocation and release: the list rules as tables, then on an image
// file's space list, written back and read again as a mount reads it.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "odalloc.h"
#include "odexcept.h"
#include "odfileset.h"
#include "odvolfmt.h"
#include "pxtest_dir.h"
#include "scsifile.h"

namespace {

typedef std::vector<TOdFreeExtent> TList;
// The longest extent in blocks. An extent's length has 30 bits, so with 2048-byte blocks 524287
// still fits, while 524288 would be exactly 2^30 bytes.
const uint32_t kMax = 524287;

// The first extent large enough is cut from its front; when none is, the largest is handed out
// whole and the caller asks again. Wanting 7 from (10, 5) and (20, 3) gives the 5 blocks at 10,
// and the next row fetches the other 2 at 20.
TEST(Allocation, FirstFitTable) {
  struct {
    const char* what;
    TList free;
    uint32_t wanted;
    TOdFreeExtent taken;
    // Cutting a maximum extent makes room to join what touches it. After 8 blocks are taken from
    // (10, kMax), kMax - 8 remain at 18; the 5 blocks that follow bring it to kMax - 3. If a
    // second maximum extent follows, only 8 of its blocks move over, so it then starts at 18 +
    // kMax.
    TList left;
  } rows[] = {
      {"8 blocks", {{10, 5}, {20, 100}}, 8, {20, 8}, {{10, 5}, {28, 92}}},
      {"3 blocks", {{10, 5}, {20, 100}}, 3, {10, 3}, {{13, 2}, {20, 100}}},
      {"7, the largest whole", {{10, 5}, {20, 3}}, 7, {10, 5}, {{20, 3}}},
      {"then the rest", {{20, 3}}, 2, {20, 2}, {{22, 1}}},
      {"an exact fit removes", {{10, 5}, {20, 3}}, 5, {10, 5}, {{20, 3}}},
      {"the first of equal largest", {{10, 4}, {20, 4}}, 9, {10, 4}, {{20, 4}}},
      {"a maximum extent joins what follows", {{10, kMax}, {10 + kMax, 5}, {20 + kMax, 5}}, 8, {10, 8},
       {{18, kMax - 3}, {20 + kMax, 5}}},
      {"up to the maximum", {{10, kMax}, {10 + kMax, kMax}}, 8, {10, 8},
       {{18, kMax}, {18 + kMax, kMax - 8}}},
      {"no join across a gap", {{10, kMax}, {11 + kMax, 5}}, 8, {10, 8}, {{18, kMax - 8}, {11 + kMax, 5}}},
  };
  for (auto& row : rows) {
    // OdTakeExtent changes the list it is given, so it works on a copy of the row.
    TList free = row.free;
    TOdFreeExtent taken = OdTakeExtent(free, row.wanted, kMax);
    EXPECT_EQ(row.taken, taken) << row.what;
    EXPECT_EQ(row.left, free) << row.what;
  }
  TList empty;
  EXPECT_THROW(OdTakeExtent(empty, 1, kMax), MEDIA_FULL);
}

// Released extents may come in any order and may touch each other as well as the free ones; the
// result is sorted and joined.
TEST(Allocation, ReleaseMergesTable) {
  struct {
    const char* what;
    // In the last row kMax - 1 free blocks meet 3 released ones. One fills the first extent up to
    // kMax, and the other 2 start a new extent at 10 + kMax.
    TList free, released, merged;
  } rows[] = {
      {"after a free extent", {{10, 5}}, {{15, 3}}, {{10, 8}}},
      {"between two", {{10, 5}, {20, 5}}, {{15, 5}}, {{10, 15}}},
      {"unsorted and apart", {{50, 5}}, {{30, 2}, {10, 2}, {12, 3}}, {{10, 5}, {30, 2}, {50, 5}}},
      {"empty ones dropped", {}, {{10, 0}, {20, 1}}, {{20, 1}}},
      {"the join stops at the maximum", {{10, kMax - 1}}, {{10 + kMax - 1, 3}}, {{10, kMax}, {10 + kMax, 2}}},
  };
  for (auto& row : rows) {
    TList free = row.free;
    OdMergeReleased(free, row.released, kMax);
    EXPECT_EQ(row.merged, free) << row.what;
  }
}

// Sets up by hand the state a mounted volume has: a partition in slot 0, an integrity descriptor
// and a space list read from a fresh image. No mount code runs, so a test that needs another table
// filled must do it itself.
class SpaceTest : public ::testing::Test {
 protected:
  const int kUnit = 3;
  void Open(int32_t s, int32_t n) {
    std::string folder = NewTestFolder("odalloc");
    ASSERT_FALSE(folder.empty());
    int32_t status = -1;
    image_.CreateImage(folder + "\\v.img", s, n, status);
    ASSERT_EQ(0, status) << image_.GetErrorText();
    // The unit tables outlive a test, and some tests call Open repeatedly, so they are cleared
    // before the device and the sector size are entered.
    OdResetUnitTables(kUnit, nullptr);
    OdUnitEntry(kUnit).device = &image_;
    OdUnitGeometry(kUnit).sectorSize = s;
    uint32_t sequence = 0;
    TOdCached* pd = OdNewCached(512, 152, -1, kOdOnDisk);
    OdBuildPartition(pd->Data(), 152, sequence, s, n);
    OdUnitGeometry(kUnit).descriptors->Append(pd);
    // The list and the slot hold the same pointer, so a change through the slot is also a change
    // to the listed descriptor. The integrity descriptor below is shared in the same way.
    OdUnitPartitions(kUnit).slots[0].descriptor = pd;
    lvid_ = OdNewCached(512, 200, -1, kOdOnDisk);
    SYSTEMTIME now = {};
    now.wYear = 2026;
    now.wMonth = now.wDay = 1;
    OdBuildIntegrity(lvid_->Data(), 200, n, now);
    OdUnitGeometry(kUnit).descriptors->Append(lvid_);
    OdUnitPartitions(kUnit).integrity = lvid_;
    std::vector<uint8_t> entry(s);
    OdBuildSpaceEntry(entry.data(), 8, s, false, OdPartitionLength(n));
    OdWriteBlocks(kUnit, 8, 0, s, entry.data());
    // Comes after the device, the sector size and the partition are in place, as the list is read
    // back from the image through them.
    OdReadSpaceList(kUnit, 0);
    TOdUnitStatus& status0 = OdUnitStatus(kUnit);
    status0.state = kOdStateMounted;
    status0.sectorSize = s;
    status0.totalSectors = OdPartitionLength(n);
    // Agrees with the space entry, whose free space starts at block 10: blocks 0 to 9 count as
    // used.
    status0.usedSectors = 10;
  }
  // The image is a member and goes away with the fixture, while the unit table stays; without this
  // it would keep a pointer to a destroyed object.
  void TearDown() override { OdUnitEntry(kUnit).device = nullptr; }
  // The free count in the integrity descriptor is kept apart from the free list, so the tests
  // check both after each change.
  uint32_t Free() { return OdGet32(lvid_->Data() + 80); }
  SCSIFileObj image_;
  TOdCached* lvid_ = nullptr;
};

TEST_F(SpaceTest, AllocateAndReleaseOnAVolume) {
  Open(2048, 20000);
  const uint32_t before = Free();
  TOdExtent got;
  EXPECT_EQ(2048u, OdAllocate(kUnit, 0, 1, got)) << "1 byte takes a whole block";
  EXPECT_EQ(10u, got.position);
  // 6044 bytes round up to 3 blocks. With the single block before, 4 are gone, which moves the
  // used count from 10 to 14.
  EXPECT_EQ(3u * 2048, OdAllocate(kUnit, 0, 3 * 2048 - 100, got));
  EXPECT_EQ(11u, got.position);
  EXPECT_EQ(before - 4, Free());
  EXPECT_EQ(14, OdUnitStatus(kUnit).usedSectors);
  EXPECT_EQ(0u, OdGet32(lvid_->Data() + 28)) << "open";
  // Releasing the first block leaves it apart; releasing the next three joins all.
  OdReleaseExtents(kUnit, 0, {{10, 1}});
  // Blocks 11 to 13 are still in use between the two, so the freed block 10 cannot join the rest
  // at 14.
  EXPECT_EQ((TList{{10, 1}, {14, (uint32_t)OdPartitionLength(20000) - 14}}), OdFreeExtents(kUnit, 0));
  OdReleaseExtents(kUnit, 0, {{11, 3}});
  EXPECT_EQ((TList{{10, (uint32_t)OdPartitionLength(20000) - 10}}), OdFreeExtents(kUnit, 0));
  EXPECT_EQ(before, Free());
  // What was written is what a mount reads.
  OdFlushList(kUnit, OdUnitPartitions(kUnit).slots[0].space, true);
  // Replaces the list in memory by what the image holds, so the comparison below tests the flush
  // and not the cache.
  OdReadSpaceList(kUnit, 0);
  EXPECT_EQ((TList{{10, (uint32_t)OdPartitionLength(20000) - 10}}), OdFreeExtents(kUnit, 0));
}

// The entry's extents start at byte 40 and take 8 bytes each, so a 512-byte block has (512 - 40) /
// 8 = 59 places. The 120 allocations cover blocks 10 to 129, and freeing every second one leaves
// 60 holes and the free tail from 130.
TEST_F(SpaceTest, ReleaseBeyondOneBlockAddsAContinuation) {
  Open(512, 4000);
  // Sixty one-block holes: more than the entry's 59 places.
  std::vector<TOdFreeExtent> taken;
  TOdExtent got;
  for (int i = 0; i < 120; ++i) {
    OdAllocate(kUnit, 0, 512, got);
    if (i % 2 == 0) taken.push_back({got.position, 1});
  }
  OdReleaseExtents(kUnit, 0, taken);
  // 61 free extents less the hole at 10, which the continuation itself occupies, leave 60, and the
  // first is now the hole at 12.
  TList free = OdFreeExtents(kUnit, 0);
  // The continuation block took the first hole.
  EXPECT_EQ(60u, free.size());
  EXPECT_EQ(12u, free[0].position);
  ASSERT_EQ(2, OdUnitPartitions(kUnit).slots[0].space->Count());
  void* added = nullptr;
  OdUnitPartitions(kUnit).slots[0].space->Last();
  OdUnitPartitions(kUnit).slots[0].space->Current(added);
  // The address is a block of the partition: the continuation sits in the very space being
  // released.
  EXPECT_EQ(10, ((TOdCached*)added)->address);
  OdFlushList(kUnit, OdUnitPartitions(kUnit).slots[0].space, true);
  OdReadSpaceList(kUnit, 0);
  EXPECT_EQ(free, OdFreeExtents(kUnit, 0));
  EXPECT_EQ(2, OdUnitPartitions(kUnit).slots[0].space->Count());
}

TEST_F(SpaceTest, DamagedSpaceListsAreRefused) {
  Open(2048, 20000);
  struct {
    const char* what;
    // The top two bits of word0 are the extent's type and the other 30 its length in bytes; word1
    // is the first block. Type 3 points to a continuation, so the third row sends the entry at
    // block 8 back to itself.
    uint32_t word0, word1;  // the entry's first descriptor
  } rows[] = {
      {"past the partition", 1u << 30 | 2048u * 10, 19990},
      {"longer than the partition", 1u << 30 | 2048u * 30000, 10},
      {"a continuation to itself", 3u << 30 | 2048, 8},
      {"a continuation outside", 3u << 30 | 2048, 900000},
  };
  for (auto& row : rows) {
    std::vector<uint8_t> entry(2048);
    OdBuildSpaceEntry(entry.data(), 8, 2048, false, OdPartitionLength(20000));
    OdPut32(entry.data() + 40, row.word0);
    OdPut32(entry.data() + 44, row.word1);
    // Completed after the damage, so the entry is refused for its extent and not for a tag that
    // does not match.
    OdCompleteTag(entry.data());
    OdWriteBlocks(kUnit, 8, 0, 2048, entry.data());
    EXPECT_THROW(OdReadSpaceList(kUnit, 0), BAD_MEDIA) << row.what;
  }
  // Continuation blocks that loop among themselves.
  std::vector<uint8_t> entry(2048), next(2048);
  OdBuildSpaceEntry(entry.data(), 8, 2048, false, OdPartitionLength(20000));
  // The first place, at byte 40, keeps its valid free extent and the second leads to block 30.
  // That block's own first place, at byte 24, leads to 30 again, so a reader that does not notice
  // the repeat would never finish.
  OdPutShortExtent(entry.data() + 48, {3, 2048, 30});
  OdCompleteTag(entry.data());
  OdBuildAllocationExtent(next.data(), 30, 8, 2048);
  OdPutShortExtent(next.data() + 24, {3, 2048, 30});
  OdCompleteTag(next.data());
  OdWriteBlocks(kUnit, 8, 0, 2048, entry.data());
  OdWriteBlocks(kUnit, 30, 0, 2048, next.data());
  EXPECT_THROW(OdReadSpaceList(kUnit, 0), BAD_MEDIA) << "a looping continuation";
}

// A file on the volume: its entry at 12 with data (20, 3 blocks) recorded
// and (23, 2) allocated, a continuation at 40 holding (50, 1), (60, 4, the
// last block part-used) and an extent neither allocated nor recorded, and
// block map extents (77, 100 bytes) and (78, 2 blocks).
class FileReleaseTest : public SpaceTest {
 protected:
  // Takes blocks 10 to 79, so every block the file names is in use before it is released. Free
  // space then starts at 80, right behind the block map's last extent.
  void SetUp() override {
    Open(2048, 20000);
    TOdExtent got;
    ASSERT_EQ(70u * 2048, OdAllocate(kUnit, 0, 70 * 2048, got));
    ASSERT_EQ(10u, got.position);
  }
  // The change runs on the finished structures but before the tags are completed, so a damaged
  // file still carries matching tags. Both blocks go straight to the image.
  void WriteFile(void (*change)(uint8_t* fe, uint8_t* aed) = nullptr) {
    const uint32_t s = 2048;
    std::vector<uint8_t> fe(s), aed(s);
    TOdFileRecord r;
    r.name = "F";
    r.blockLength = 512;
    SYSTEMTIME now = {};
    now.wYear = 2026;
    now.wMonth = now.wDay = 1;
    OdBuildFileEntry(fe.data(), 12, s, false, false, r, 16, now);
    OdPutShortExtent(fe.data() + 428, {kOdRecorded, 3 * s, 20});
    OdPutShortExtent(fe.data() + 436, {kOdNotRecorded, 2 * s, 23});
    OdPutShortExtent(fe.data() + 444, {kOdNextExtent, s, 40});
    OdSetBlockMapExtent(fe.data(), 0, 100, 77);
    OdSetBlockMapExtent(fe.data(), 1, 2 * s, 78);
    OdBuildAllocationExtent(aed.data(), 40, 12, s);
    OdPutShortExtent(aed.data() + 24, {kOdRecorded, s, 50});
    // 8182 bytes, which still occupy 4 blocks. The extent after it has a length but no blocks
    // behind it, so it must not show up among those collected.
    OdPutShortExtent(aed.data() + 32, {kOdRecorded, 4 * s - 10, 60});
    OdPutShortExtent(aed.data() + 40, {2, 5 * s, 0});
    if (change) change(fe.data(), aed.data());
    OdCompleteTag(fe.data());
    OdCompleteTag(aed.data());
    OdWriteBlocks(kUnit, 12, 0, s, fe.data());
    OdWriteBlocks(kUnit, 40, 0, s, aed.data());
  }
};

TEST_F(FileReleaseTest, CollectsThroughEntryContinuationsAndBlockMap) {
  WriteFile();
  // Fifteen blocks in all, with the entry at 12 and the continuation at 40 counted beside the
  // data. The 100 bytes of block map at 77 take one whole block.
  const TList held = {{12, 1}, {20, 3}, {23, 2}, {40, 1}, {50, 1}, {60, 4}, {77, 1}, {78, 2}};
  EXPECT_EQ(held, OdCollectFileExtents(kUnit, 12));
  OdUnitEntry(kUnit).oldFormat = true;
  EXPECT_EQ((TOdFreeExtent{12, 2}), OdCollectFileExtents(kUnit, 12).at(0)) << "the entry and its indirect entry";
  OdUnitEntry(kUnit).oldFormat = false;
  const uint32_t before = Free();
  const int32_t used = OdUnitStatus(kUnit).usedSectors;
  OdReleaseFile(kUnit, 0, 12);
  // Neighbours joined; the block map's last extent joins the free space after it.
  const uint32_t length = (uint32_t)OdPartitionLength(20000);
  // (20, 3) and (23, 2) become (20, 5), and 77 to 79 run into the free space from 80. Block 12
  // stays alone, since its neighbours 11 and 13 are still in use.
  EXPECT_EQ((TList{{12, 1}, {20, 5}, {40, 1}, {50, 1}, {60, 4}, {77, length - 77}}), OdFreeExtents(kUnit, 0));
  EXPECT_EQ(before + 15, Free());
  EXPECT_EQ(used - 15, OdUnitStatus(kUnit).usedSectors);
  // Written back, the list reads as a mount reads it.
  ASSERT_EQ(0, OdFlushVolume(kUnit));
  OdReadSpaceList(kUnit, 0);
  EXPECT_EQ((TList{{12, 1}, {20, 5}, {40, 1}, {50, 1}, {60, 4}, {77, length - 77}}), OdFreeExtents(kUnit, 0));
}

// A release has to check the whole file before it frees anything: after each refusal both the free
// list and the free count must be as they were.
TEST_F(FileReleaseTest, DamagedFilesReleaseNothing) {
  struct {
    const char* what;
    // Each row spoils one extent. Block 100 is free because only 10 to 79 are taken, block 5 lies
    // below the first allocated one, block 20 holds data instead of a continuation, and block 21
    // lies inside the data at 20 to 22.
    void (*change)(uint8_t* fe, uint8_t* aed);
  } rows[] = {
      {"data that is free already", [](uint8_t* fe, uint8_t*) { OdPutShortExtent(fe + 428, {0, 2048, 100}); }},
      {"data among the first blocks", [](uint8_t* fe, uint8_t*) { OdPutShortExtent(fe + 428, {0, 2048, 5}); }},
      {"data past the partition", [](uint8_t* fe, uint8_t*) { OdPutShortExtent(fe + 428, {0, 20 * 2048, 19480}); }},
      {"the same data twice", [](uint8_t* fe, uint8_t*) { OdPutShortExtent(fe + 436, {0, 3 * 2048, 20}); }},
      {"data over its own entry", [](uint8_t* fe, uint8_t*) { OdPutShortExtent(fe + 436, {1, 2048, 12}); }},
      {"a continuation to itself", [](uint8_t*, uint8_t* aed) { OdPutShortExtent(aed + 48, {3, 2048, 40}); }},
      {"a continuation that is none", [](uint8_t* fe, uint8_t*) { OdPutShortExtent(fe + 444, {3, 2048, 20}); }},
      {"a block map outside", [](uint8_t* fe, uint8_t*) { OdSetBlockMapExtent(fe, 2, 2048, 900000); }},
      {"a block map over the data", [](uint8_t* fe, uint8_t*) { OdSetBlockMapExtent(fe, 2, 2048, 21); }},
      {"not a file entry", [](uint8_t* fe, uint8_t*) { OdPut16(fe, TI_FILE_SET_DESC); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Rebuilds the entry and the continuation in full, so no damage carries over from the row
    // before.
    WriteFile(row.change);
    const TList free = OdFreeExtents(kUnit, 0);
    const uint32_t before = Free();
    EXPECT_THROW(OdReleaseFile(kUnit, 0, 12), EOdLibError);
    EXPECT_EQ(free, OdFreeExtents(kUnit, 0));
    EXPECT_EQ(before, Free());
  }
  WriteFile();
  EXPECT_THROW(OdReleaseFile(kUnit, 0, 12 | 1u << 28), PARAMETER_ERROR) << "a file of another partition";
  OdReleaseFile(kUnit, 0, 12);
  // The first release has put these blocks on the free list, so taking them back again would count
  // them twice.
  EXPECT_THROW(OdReleaseFile(kUnit, 0, 12), BAD_MEDIA) << "released twice";
}

// A partition described by a space bitmap (as other systems make them):
// blocks 1-2 hold the bitmap, whose set bits are the free blocks.
class BitmapSpaceTest : public SpaceTest {
 protected:
  // Turns the volume made by Open into one with a bitmap in place of the space list. The free
  // count and the used sectors keep the values from Open and do not match the bitmap, so the tests
  // compare differences only.
  void OpenBitmap(const TList& free, int32_t n = 20000) {
    n_ = n;
    Open(2048, n);
    TOdPartitionSlot& slot = OdUnitPartitions(kUnit).slots[0];
    // Open has read a space list into the slot; it is removed so that the bitmap is the slot's
    // only record of free space.
    OdList::Destroy(slot.space);
    slot.space = nullptr;
    const uint32_t bits = (uint32_t)OdPartitionLength(n), bytes = (bits + 7) / 8;
    // 24 bytes of header and one bit per block, rounded up to whole blocks. A partition of 19000
    // blocks needs 2375 + 24 = 2399 bytes and so takes 4096.
    bytes_ = (24 + bytes + 2047) / 2048 * 2048;
    uint8_t* pd = slot.descriptor->Data();
    // Clears the reference to the space entry; the next two words give the bitmap's length in
    // bytes and its first block.
    memset(pd + 56, 0, 8);
    OdPut32(pd + 64, (uint32_t)bytes_);
    OdPut32(pd + 68, 1);
    std::vector<uint8_t> bitmap(bytes_);
    OdInitTag(bitmap.data(), TI_SPACE_BITMAP_DESC, 1);
    OdPut32(bitmap.data() + 16, bits);
    OdPut32(bitmap.data() + 20, bytes);
    // The lowest bit of a byte is its first block: blocks 10 to 14 are bits 2 to 6 of the second
    // byte, 0x7C.
    for (const TOdFreeExtent& e : free)
      for (uint32_t b = e.position; b < e.position + e.blocks; ++b) bitmap[24 + b / 8] |= (uint8_t)(1u << (b % 8));
    OdCompleteTag(bitmap.data());
    OdWriteBlocks(kUnit, 1, 0, bytes_, bitmap.data());
    slot.bitmap = OdReadDescriptorAtBlock(kUnit, 1, 0);
    ASSERT_EQ(free, OdFreeExtents(kUnit, 0));
  }
  // The bitmap as the image holds it.
  TList OnDisk() {
    uint8_t* data = OdReadBlocks(kUnit, 1, 0, bytes_);
    TList out = OdBitmapExtents(data, (uint32_t)bytes_, (uint32_t)OdPartitionLength(n_));
    free(data);
    return out;
  }
  int32_t n_ = 0, bytes_ = 0;
};

TEST_F(BitmapSpaceTest, AllocatesFromTheBitmapByFirstFit) {
  struct {
    const char* what;
    TList free;
    uint32_t bytes;
    TOdFreeExtent taken;
    // The last row asks for 2097150 blocks. The run of 529000 is the only one, so it gives 524287
    // from block 10 and keeps 4713 at 524297.
    TList left;
    int32_t n;
  } rows[] = {
      {"8 blocks", {{10, 5}, {20, 100}}, 8 * 2048, {20, 8}, {{10, 5}, {28, 92}}, 20000},
      {"3 blocks", {{10, 5}, {20, 100}}, 3 * 2048, {10, 3}, {{13, 2}, {20, 100}}, 20000},
      {"7, the largest whole", {{10, 5}, {20, 3}}, 7 * 2048, {10, 5}, {{20, 3}}, 20000},
      {"1 byte", {{10, 5}}, 1, {10, 1}, {{11, 4}}, 20000},
      // A bitmap's runs are not cut at the longest extent; what is handed out is.
      {"more than the longest extent", {{10, 529000}}, 0xFFFFF000u, {10, 524287}, {{524297, 4713}}, 530000},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    OpenBitmap(row.free, row.n);
    const uint32_t before = Free();
    const int32_t used = OdUnitStatus(kUnit).usedSectors;
    TOdExtent got;
    EXPECT_EQ(row.taken.blocks * 2048, OdAllocate(kUnit, 0, row.bytes, got));
    EXPECT_EQ(row.taken.position, got.position);
    EXPECT_EQ(row.left, OdFreeExtents(kUnit, 0));
    EXPECT_EQ(before - row.taken.blocks, Free());
    EXPECT_EQ(used + (int32_t)row.taken.blocks, OdUnitStatus(kUnit).usedSectors);
    // The allocation has changed only the cached bitmap, so the image still shows the old free
    // blocks until the flush.
    EXPECT_EQ(row.free, OnDisk()) << "written with the volume only";
    ASSERT_EQ(0, OdFlushVolume(kUnit));
    EXPECT_EQ(row.left, OnDisk());
  }
  OpenBitmap({});
  TOdExtent got;
  EXPECT_THROW(OdAllocate(kUnit, 0, 2048, got), MEDIA_FULL);
}

TEST_F(BitmapSpaceTest, ReleaseSetsTheBlocksFree) {
  OpenBitmap({{10, 5}, {20, 100}});
  const uint32_t before = Free();
  // Blocks 15 to 19 close the gap between 10 to 14 and 20 to 119, which makes one run of 110; with
  // the 2 blocks at 200, 7 are released.
  OdReleaseExtents(kUnit, 0, {{15, 5}, {200, 2}});
  EXPECT_EQ((TList{{10, 110}, {200, 2}}), OdFreeExtents(kUnit, 0));
  EXPECT_EQ(before + 7, Free());
  // Free already, twice, or past the bitmap: refused, nothing changed.
  for (const TList& bad : {TList{{119, 2}}, TList{{300, 1}, {300, 1}}, TList{{19480, 10}}, TList{{19486, 2}}, TList{{0xFFFFFFF0u, 0x20}}}) {
    // Block 119 is free while 120 is not, so one bad block refuses the whole extent. In the last
    // case start and length wrap around to 0x10 in 32 bits, so a check of the end alone would let
    // it through.
    EXPECT_THROW(OdReleaseExtents(kUnit, 0, bad), BAD_MEDIA) << bad[0].position;
    EXPECT_EQ((TList{{10, 110}, {200, 2}}), OdFreeExtents(kUnit, 0));
  }
  EXPECT_EQ(before + 7, Free());
  ASSERT_EQ(0, OdFlushVolume(kUnit));
  EXPECT_EQ((TList{{10, 110}, {200, 2}}), OnDisk());
}

TEST_F(SpaceTest, Reserve) {
  Open(2048, 20000);
  TOdUnitStatus& status = OdUnitStatus(kUnit);
  // The largest request that still passes: exactly 51 sectors stay free, and one byte more is
  // refused.
  int64_t room = (int64_t)(status.totalSectors - status.usedSectors - 51) * 2048;
  EXPECT_TRUE(OdReserveOk(kUnit, room));
  EXPECT_FALSE(OdReserveOk(kUnit, room + 1));
  // Outside the mounted state the reserve does not apply, so even ten times the room is accepted.
  status.state = kOdStateInstalled;
  EXPECT_TRUE(OdReserveOk(kUnit, room * 10));
}

}  // namespace
