// Allocation and release: the list rules as tables, then on an image
// file's space list, written back and read again as a mount reads it.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "odalloc.h"
#include "odexcept.h"
#include "odvolfmt.h"
#include "pxtest_dir.h"
#include "scsifile.h"

namespace {

typedef std::vector<TOdFreeExtent> TList;
const uint32_t kMax = 524287;

TEST(Allocation, FirstFitTable) {
  struct {
    const char* what;
    TList free;
    uint32_t wanted;
    TOdFreeExtent taken;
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
    TList free = row.free;
    TOdFreeExtent taken = OdTakeExtent(free, row.wanted, kMax);
    EXPECT_EQ(row.taken, taken) << row.what;
    EXPECT_EQ(row.left, free) << row.what;
  }
  TList empty;
  EXPECT_THROW(OdTakeExtent(empty, 1, kMax), MEDIA_FULL);
}

TEST(Allocation, ReleaseMergesTable) {
  struct {
    const char* what;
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

class SpaceTest : public ::testing::Test {
 protected:
  const int kUnit = 3;
  void Open(int32_t s, int32_t n) {
    std::string folder = NewTestFolder("odalloc");
    ASSERT_FALSE(folder.empty());
    int32_t status = -1;
    image_.CreateImage(folder + "\\v.img", s, n, status);
    ASSERT_EQ(0, status) << image_.GetErrorText();
    OdResetUnitTables(kUnit, nullptr);
    OdUnitEntry(kUnit).device = &image_;
    OdUnitGeometry(kUnit).sectorSize = s;
    uint32_t sequence = 0;
    TOdCached* pd = OdNewCached(512, 152, -1, kOdOnDisk);
    OdBuildPartition(pd->Data(), 152, sequence, s, n);
    OdUnitGeometry(kUnit).descriptors->Append(pd);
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
    OdReadSpaceList(kUnit, 0);
    TOdUnitStatus& status0 = OdUnitStatus(kUnit);
    status0.state = kOdStateMounted;
    status0.sectorSize = s;
    status0.totalSectors = OdPartitionLength(n);
    status0.usedSectors = 10;
  }
  void TearDown() override { OdUnitEntry(kUnit).device = nullptr; }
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
  EXPECT_EQ(3u * 2048, OdAllocate(kUnit, 0, 3 * 2048 - 100, got));
  EXPECT_EQ(11u, got.position);
  EXPECT_EQ(before - 4, Free());
  EXPECT_EQ(14, OdUnitStatus(kUnit).usedSectors);
  EXPECT_EQ(0u, OdGet32(lvid_->Data() + 28)) << "open";
  // Releasing the first block leaves it apart; releasing the next three joins all.
  OdReleaseExtents(kUnit, 0, {{10, 1}});
  EXPECT_EQ((TList{{10, 1}, {14, (uint32_t)OdPartitionLength(20000) - 14}}), OdFreeExtents(kUnit, 0));
  OdReleaseExtents(kUnit, 0, {{11, 3}});
  EXPECT_EQ((TList{{10, (uint32_t)OdPartitionLength(20000) - 10}}), OdFreeExtents(kUnit, 0));
  EXPECT_EQ(before, Free());
  // What was written is what a mount reads.
  OdFlushList(kUnit, OdUnitPartitions(kUnit).slots[0].space, true);
  OdReadSpaceList(kUnit, 0);
  EXPECT_EQ((TList{{10, (uint32_t)OdPartitionLength(20000) - 10}}), OdFreeExtents(kUnit, 0));
}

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
  TList free = OdFreeExtents(kUnit, 0);
  // The continuation block took the first hole.
  EXPECT_EQ(60u, free.size());
  EXPECT_EQ(12u, free[0].position);
  ASSERT_EQ(2, OdUnitPartitions(kUnit).slots[0].space->Count());
  void* added = nullptr;
  OdUnitPartitions(kUnit).slots[0].space->Last();
  OdUnitPartitions(kUnit).slots[0].space->Current(added);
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
    OdCompleteTag(entry.data());
    OdWriteBlocks(kUnit, 8, 0, 2048, entry.data());
    EXPECT_THROW(OdReadSpaceList(kUnit, 0), BAD_MEDIA) << row.what;
  }
  // Continuation blocks that loop among themselves.
  std::vector<uint8_t> entry(2048), next(2048);
  OdBuildSpaceEntry(entry.data(), 8, 2048, false, OdPartitionLength(20000));
  OdPutShortExtent(entry.data() + 48, {3, 2048, 30});
  OdCompleteTag(entry.data());
  OdBuildAllocationExtent(next.data(), 30, 8, 2048);
  OdPutShortExtent(next.data() + 24, {3, 2048, 30});
  OdCompleteTag(next.data());
  OdWriteBlocks(kUnit, 8, 0, 2048, entry.data());
  OdWriteBlocks(kUnit, 30, 0, 2048, next.data());
  EXPECT_THROW(OdReadSpaceList(kUnit, 0), BAD_MEDIA) << "a looping continuation";
}

TEST_F(SpaceTest, Reserve) {
  Open(2048, 20000);
  TOdUnitStatus& status = OdUnitStatus(kUnit);
  int64_t room = (int64_t)(status.totalSectors - status.usedSectors - 51) * 2048;
  EXPECT_TRUE(OdReserveOk(kUnit, room));
  EXPECT_FALSE(OdReserveOk(kUnit, room + 1));
  status.state = kOdStateInstalled;
  EXPECT_TRUE(OdReserveOk(kUnit, room * 10));
}

}  // namespace
