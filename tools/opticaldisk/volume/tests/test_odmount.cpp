// Set-up, recognition, mount and dismount of volumes assembled on image
// files, whole and damaged.
#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "odmount.h"
#include "odspace.h"
#include "odtestvolume.h"
#include "pxtest_dir.h"

namespace {

// Mounts volumes from image files and checks both the return codes and what the mount leaves
// behind. A test alters volume_ in memory, Start writes it to a new image and runs the set-up, and
// Mount reads the volume through the unit. Results are read from the unit's tables, which are
// reached by unit number, and from the volume object with its table of contents. Rows that do
// damage rebuild the volume first, because changes stay in its memory. MountCut shortens the image
// file itself instead.
const int kUnit = 4;

// The unit works on a bare pointer to the image, so it has to go before the image does, in
// TearDown, in Start and in MountCut.
class MountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = NewTestFolder("odmount");
    ASSERT_FALSE(folder_.empty());
    volume_.Build();
  }
  void TearDown() override {
    unit_.reset();
    image_.reset();
  }
  // Writes the volume to a new image and sets the unit up on it.
  uint8_t Start() {
    unit_.reset();
    image_.reset(new SCSIFileObj);
    // The counter gives each write a file of its own, so nothing of an earlier volume is left in
    // it.
    EXPECT_TRUE(volume_.Write(*image_, folder_ + "\\v" + std::to_string(++images_) + ".img"));
    uint8_t rc = 99;
    unit_.reset(new odmc(image_.get(), kUnit, rc));
    return rc;
  }
  uint8_t Mount(const char* name = "            ") {
    // Takes exactly 12 characters, so shorter names must be blank-padded. Twelve blanks accept
    // whatever volume is there, and a successful mount puts its name in name_.
    memcpy(name_, name, 12);
    uint8_t rc = 99;
    unit_->Mount(unit_->Ref(), name_, rc);
    return rc;
  }
  struct TCut {
    int32_t block;  // the first block cut
    int32_t bytes;  // and the bytes of it kept
    uint8_t rc;
    size_t entries;  // of the table of contents when mounted
  };
  // Writes the volume, cuts the image file inside the partition and mounts.
  void MountCut(const TCut& row) {
    SCOPED_TRACE(testing::Message() << "cut at block " << row.block << " + " << row.bytes);
    std::string path = folder_ + "\\cut" + std::to_string(++images_) + ".img";
    {
      // The writer's life ends with this scope, before the file is opened again to be cut.
      SCSIFileObj writer;
      ASSERT_TRUE(volume_.Write(writer, path));
    }
    // Area 2 holds sectors 0 onwards after the tail's 257 sectors.
    const int32_t s = volume_.s;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    LARGE_INTEGER at;
    // With 2048-byte sectors a cut at block 10 + 432 lies (257 + 257 + 10) * 2048 + 432 = 1073584
    // bytes past the start of the image's data.
    at.QuadPart = kOdImageDataOffset + 257LL * s + (int64_t)(kOdPartitionStart + row.block) * s + row.bytes;
    ASSERT_TRUE(SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file));
    CloseHandle(file);
    unit_.reset();
    image_.reset(new SCSIFileObj);
    ASSERT_TRUE(image_->OpenUnit(path));
    uint8_t rc = 99;
    unit_.reset(new odmc(image_.get(), kUnit, rc));
    EXPECT_EQ(0, rc) << "the anchors and descriptors lie before the cut";
    rc = Mount();
    EXPECT_EQ(row.rc, rc) << unit_->Volume()->Failure();
    EXPECT_EQ(row.entries, unit_->Volume()->Vtoc().size());
    if (rc == 0) {
      unit_->Dismount(unit_->Ref(), rc);
      EXPECT_EQ(0, rc);
    } else {
      EXPECT_EQ(kOdStateBadMedium, OdUnitStatus(kUnit).state);
    }
  }
  // Drops the trailing blanks of the 32-character name. For a blank name find_last_not_of gives
  // npos, and npos + 1 is 0, so the result is empty.
  std::string Name(const TOdVtocEntry& e) { return std::string(e.name, 32).substr(0, std::string(e.name, 32).find_last_not_of(' ') + 1); }
  std::string folder_;
  int images_ = 0;
  TTestVolume volume_;
  std::unique_ptr<SCSIFileObj> image_;
  std::unique_ptr<odmc> unit_;
  char name_[13] = {};
};

TEST_F(MountTest, OwnVolumeMountsWithItsTree) {
  ASSERT_EQ(0, Start());
  EXPECT_EQ(kOdStateInstalled, OdUnitStatus(kUnit).state);
  ASSERT_EQ(0, Mount());
  EXPECT_EQ("VOL1        ", std::string(name_, 12));
  const TOdUnitStatus& status = OdUnitStatus(kUnit);
  EXPECT_EQ(kOdStateMounted, status.state);
  EXPECT_EQ(1, status.ownVolume);
  EXPECT_EQ("PCID", std::string(status.owner, 4));
  EXPECT_EQ("2026-12-25", std::string(status.created, 10));
  EXPECT_EQ(volume_.PartitionLength(), status.totalSectors);
  // The size is 19999 - 513 = 19486 and the free count 19466, leaving 20: blocks 0 to 19.
  EXPECT_EQ(20, status.usedSectors);
  EXPECT_EQ(9, status.slots[0].kind);
  EXPECT_EQ(257, status.slots[0].start);
  const auto& vtoc = unit_->Volume()->Vtoc();
  ASSERT_EQ(5u, vtoc.size());
  EXPECT_EQ("vtoc1", Name(vtoc[0]));
  EXPECT_EQ("\\VOL1\\", Name(vtoc[1]));
  EXPECT_EQ(10u, vtoc[1].fileNumber);
  EXPECT_EQ("\\VOL1\\ABC", Name(vtoc[2]));
  EXPECT_EQ("ELM", std::string(vtoc[2].type, 3));
  EXPECT_EQ(14u, vtoc[2].fileNumber);
  // Slots count from 1 and the parent identifier takes the first.
  EXPECT_EQ(2u, vtoc[2].slot);
  EXPECT_EQ(10u, vtoc[2].directory);
  EXPECT_EQ("\\VOL1\\SUB\\", Name(vtoc[3]));
  EXPECT_EQ("\\VOL1\\SUB\\X", Name(vtoc[4]));
  EXPECT_EQ("DAT", std::string(vtoc[4].type, 3));
  EXPECT_EQ(15u, vtoc[4].directory);
  EXPECT_EQ(4u, unit_->Volume()->VtocRecord().blocks);
  EXPECT_EQ(kFmsOk, unit_->Volume()->CheckWritable());

  TOdUnitStatus info;
  bool old = true;
  uint8_t rc = 99;
  unit_->VolumeInformation({9, 0}, "VOL1        ", info, old, rc);
  EXPECT_EQ(0, rc);
  EXPECT_FALSE(old);
  EXPECT_EQ(0, memcmp(&info, &status, sizeof info));
  unit_->VolumeInformation({9, 0}, "NOSUCH      ", info, old, rc);
  EXPECT_EQ(kFmsNotFound, rc);
  int32_t usedEnd = 0, last = 0, anchor = 0;
  unit_->VolumeSpace(unit_->Ref(), "            ", usedEnd, last, anchor, rc);
  EXPECT_EQ(0, rc);
  EXPECT_EQ(20, usedEnd);
  EXPECT_EQ(volume_.n, last);
  EXPECT_EQ(volume_.n - 256, anchor);
}

// The totals come from the integrity descriptor's size and free space
// tables; sizes past N - 513 are taken off the total and the free space.
TEST_F(MountTest, TotalsFromTheIntegrityTables) {
  const int32_t length = volume_.PartitionLength();
  // In the second row the size exceeds the partition by 100. That excess comes off both numbers:
  // the total is 19486 and the free space 19486 - 20 - 100 = 19366, so 120 are used. Free space
  // above the total counts as the total, hence 0 used in the last two rows.
  struct {
    const char* what;
    uint32_t free, size;
    int32_t total, used;
  } rows[] = {
      {"as built", (uint32_t)length - 20, (uint32_t)length, length, 20},
      {"sizes past the partition", (uint32_t)length - 20, (uint32_t)length + 100, length, 120},
      {"a smaller size", 500, 1000, 1000, 500},
      {"more free than the size", 2000, 1000, 1000, 0},
      {"free space past the partition", 0xFFFFFF00u, (uint32_t)length + 10, length, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    volume_.Build();
    OdPut32(volume_.Sector(200) + 80, row.free);
    OdPut32(volume_.Sector(200) + 84, row.size);
    OdCompleteTag(volume_.Sector(200));
    ASSERT_EQ(0, Start());
    ASSERT_EQ(0, Mount());
    EXPECT_EQ(row.total, OdUnitStatus(kUnit).totalSectors);
    EXPECT_EQ(row.used, OdUnitStatus(kUnit).usedSectors);
  }
}

TEST_F(MountTest, NamesAndDismount) {
  ASSERT_EQ(0, Start());
  EXPECT_EQ(kFmsNotFound, Mount("OTHER       ")) << "a wrong name";
  EXPECT_TRUE(unit_->Volume()->Vtoc().empty());
  ASSERT_EQ(0, Mount("VOL1        "));
  EXPECT_EQ(kFmsNotFound, Mount("OTHER       "));
  EXPECT_EQ(kOdStateMounted, OdUnitStatus(kUnit).state) << "the mounted volume is left";
  EXPECT_EQ(5u, unit_->Volume()->Vtoc().size());
  EXPECT_EQ(kFmsAlreadyOpen, Mount("VOL1        "));
  uint8_t rc = 99;
  unit_->Dismount(unit_->Ref(), rc);
  EXPECT_EQ(0, rc);
  EXPECT_EQ(kOdStateInstalled, OdUnitStatus(kUnit).state);
  // After a dismount the set-up has run anew and leaves 1; a mount raises it to 2, as the next
  // test shows.
  EXPECT_EQ(1, OdUnitEntry(kUnit).recognition);
  // The integrity descriptor on the disk says closed, and the volume mounts again.
  int32_t count = 2048, status = -1;
  void* buffer = nullptr;
  image_->ReadSectors(200, count, status, buffer);
  ASSERT_EQ(0, status);
  // Byte 28 is the integrity type, behind the 16-byte tag and the 12-byte time.
  EXPECT_EQ(1, ((uint8_t*)buffer)[28]);
  EXPECT_TRUE(OdCheckDescriptor((uint8_t*)buffer, 512));
  free(buffer);
  EXPECT_EQ(0, Mount());
}

// A volume mounted on another unit with a partition on this one keeps
// this unit's tables in use: dismount and a failed mount leave them (the
// probe's findings stay), and the volume mounts again from them.
TEST_F(MountTest, TablesAnotherVolumeRefersToStay) {
  const int other = kUnit + 1;
  ASSERT_EQ(0, Start());
  ASSERT_EQ(0, Mount());
  struct {
    const char* what;
    uint8_t state;
    int32_t slotUnit;
    bool kept;
  } rows[] = {
      {"a mounted volume with a slot here", kOdStateMounted, kUnit, true},
      {"files open on it", kOdStateFilesOpen, kUnit, true},
      {"not mounted", kOdStateInstalled, kUnit, false},
      {"its slots elsewhere", kOdStateMounted, other, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Each row begins with the other unit's tables cleared, so no slot of the row before counts.
    OdResetUnitTables(other, nullptr);
    OdUnitStatus(other).state = row.state;
    OdUnitStatus(other).slots[1] = {9, row.slotUnit, 257, 1000};
    // Both are needed: a state of mounted or files open, and a slot naming this unit.
    EXPECT_EQ(row.kept, OdReferredByOtherVolume(kUnit));
    uint8_t rc = 99;
    unit_->Dismount(unit_->Ref(), rc);
    EXPECT_EQ(0, rc);
    EXPECT_EQ(kOdStateInstalled, OdUnitStatus(kUnit).state);
    EXPECT_EQ(row.kept ? 2 : 1, OdUnitEntry(kUnit).recognition) << "the set-up redone or not";
    // The three structures are BEA01, NSR02 and TEA01; a new set-up has not read them in yet.
    EXPECT_EQ(row.kept ? 3 : 0, OdUnitGeometry(kUnit).recognition->Count()) << "the recognition sequence read";
    if (row.kept) {
      EXPECT_EQ(nullptr, unit_->Volume()) << "the volume object is gone";
    }
    // A failed mount (a wrong name) leaves the tables alike.
    EXPECT_EQ(kFmsNotFound, Mount("OTHER       "));
    EXPECT_EQ(kOdStateBadMedium, OdUnitStatus(kUnit).state);
    EXPECT_EQ(row.kept ? 2 : 1, OdUnitEntry(kUnit).recognition);
    EXPECT_TRUE(unit_->Volume()->Vtoc().empty());
    ASSERT_EQ(0, Mount());
    EXPECT_EQ(5u, unit_->Volume()->Vtoc().size());
  }
  // The tables belong to unit numbers and not to the fixture, so a slot left here could keep this
  // unit's tables in use in a later test.
  OdResetUnitTables(other, nullptr);
}

TEST_F(MountTest, RecognitionAndSequences) {
  // At 2048 bytes the recognition structures are sectors 16 to 18. A fault in them or in the
  // anchors gives 4, one in a descriptor sequence 11. No anchor is written at N, so the two others
  // must both be sound.
  struct {
    const char* what;
    void (*change)(TTestVolume&);
    uint8_t probe;
  } rows[] = {
      {"NSR03", [](TTestVolume& t) { memcpy(t.Sector(17) + 1, "NSR03", 5); }, 0},
      {"BEA01 then TEA01", [](TTestVolume& t) { memcpy(t.Sector(17) + 1, "TEA01", 5); }, 4},
      {"no BEA01", [](TTestVolume& t) { memcpy(t.Sector(16) + 1, "CD001", 5); }, 4},
      {"anchor at 256 damaged", [](TTestVolume& t) { t.Sector(256)[40] ^= 1; }, 4},
      {"anchor at N - 256 damaged", [](TTestVolume& t) { t.Sector(OdSecondAnchor(t.n))[40] ^= 1; }, 4},
      {"integrity descriptors only",
       [](TTestVolume& t) {
         // Sector 201 held the terminator; overwriting 200 to 207 removes it.
         for (int i = 0; i < 8; ++i) OdBuildIntegrity(t.Sector(200 + i), 200 + i, t.n, SYSTEMTIME());
       },
       11},
      {"no terminator",
       [](TTestVolume& t) {
         uint32_t seq = 9;
         // The terminator at 155 gives way to partition descriptors with sound tags, up to sector
         // 165.
         for (int i = 5; i < 16; ++i) OdBuildPartition(t.Sector(150 + i), 150 + i, seq, t.s, t.n);
       },
       11},
      {"a damaged primary", [](TTestVolume& t) { t.Sector(150)[100] ^= 4; }, 11},
      {"an unknown tag",
       [](TTestVolume& t) {
         // Sector 154 held the implementation use descriptor; 77 is no identifier of the format.
         OdPut16(t.Sector(154), 77);
         OdCompleteTag(t.Sector(154));
       },
       11},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.what);
    volume_.Build();
    row.change(volume_);
    EXPECT_EQ(row.probe, Start()) << "the set-up's probe";
    uint8_t rc = Mount();
    EXPECT_EQ(row.probe, rc);
    if (row.probe) EXPECT_TRUE(unit_->Volume()->Vtoc().empty());
  }
}

TEST_F(MountTest, DamagedTreesFailWithAnEmptyTable) {
  struct {
    const char* what;
    void (*change)(TTestVolume&);
  } rows[] = {
      {"root data outside the partition",
       [](TTestVolume& t) {
         OdPutShortExtent(t.Block(10) + 428, {0, 50 * 112, 900000});
         OdCompleteTag(t.Block(10));
       }},
      {"a directory holding its parent",
       [](TTestVolume& t) { t.Identifier(16, 2, "UP", "   ", kOdDirectory, 10); }},
      {"a looping continuation",
       [](TTestVolume& t) {
         // Type 3 sends the root's list on to block 25, whose own list leads back to 25. The
         // reader has to notice the circle, or it would never finish.
         OdPutShortExtent(t.Block(10) + 428, {3, 2048, 25});
         OdCompleteTag(t.Block(10));
         OdBuildAllocationExtent(t.Block(25), 25, 10, t.s);
         OdPutShortExtent(t.Block(25) + 24, {3, 2048, 25});
         OdCompleteTag(t.Block(25));
       }},
      {"a damaged identifier", [](TTestVolume& t) { t.Block(11)[112 + 60] ^= 1; }},
      {"a looping free list",
       [](TTestVolume& t) {
         // Offset 48 is the second descriptor of the free list, here a continuation into its own
         // block.
         OdPutShortExtent(t.Block(8) + 48, {3, 2048, 8});
         OdCompleteTag(t.Block(8));
       }},
      {"no file set", [](TTestVolume& t) { OdPut32(t.Block(0) + 40, 1), OdCompleteTag(t.Block(0)); }},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.what);
    volume_.Build();
    row.change(volume_);
    EXPECT_EQ(0, Start());
    EXPECT_EQ(kFmsMediaNotUsable, Mount());
    EXPECT_TRUE(unit_->Volume()->Vtoc().empty());
    EXPECT_EQ(kOdStateBadMedium, OdUnitStatus(kUnit).state);
    EXPECT_EQ("            ", std::string(name_, 12));
  }
}

TEST_F(MountTest, FlippedBytesNeverCrash) {
  // Each of the volume's structures with a byte flipped here and there.
  const int32_t sectors[] = {16, 17, 150, 151, 152, 153, 200, 256, 257, 265, 267, 268, 273};
  int mounted = 0, runs = 0;
  for (int32_t sector : sectors) {
    for (int offset : {0, 4, 12, 19, 36, 56, 172, 180, 264, 268, 430, 440}) {
      volume_.Build();
      volume_.Sector(sector)[offset] ^= 0x5A;
      OdCompleteTag(volume_.Sector(sector));  // a sound tag over damaged fields
      Start();
      uint8_t rc = Mount();
      ++runs;
      if (rc == 0) ++mounted;
      else EXPECT_TRUE(unit_->Volume()->Vtoc().empty());
    }
  }
  EXPECT_GT(runs, mounted);
}

TEST_F(MountTest, FlippedBytesInTheFileTreeNeverCrash) {
  // The file set (block 0), the file entries (10, 14, 15, 19) and the
  // directory data (11, 16: the file identifiers in their 112-byte slots),
  // at offsets spread over each structure, with the tag made sound again
  // or left broken.
  // Besides the spread offsets, the lengths and locations each holds.
  const std::vector<int> entry = {56, 59, 168, 171, 172, 175, 428, 431, 432, 435};
  const std::vector<int> ids = {19, 20, 23, 24, 36, 112 + 19, 112 + 23, 112 + 36, 224 + 19, 224 + 23};
  struct {
    int32_t block;
    int span;
    const std::vector<int>& fields;
  } places[] = {{0, 512, {400, 403, 404, 407, 448, 452}}, {10, 512, entry}, {14, 512, entry}, {15, 512, entry},
                {19, 512, entry}, {11, 3 * 112, ids}, {16, 3 * 112, ids}};
  uint32_t seed = 12345;
  int mounted = 0, runs = 0;
  for (const auto& place : places) {
    const int spread = 24;
    // Takes 24 pseudo-random offsets, then each listed field twice: for i = 24 and 25 the index (i
    // - 24) / 2 is 0.
    for (int i = 0; i < spread + 2 * (int)place.fields.size(); ++i) {
      seed = seed * 1103515245u + 12345u;
      int offset = i < spread ? (int)((seed >> 8) % (uint32_t)place.span) : place.fields[(i - spread) / 2];
      // One bit, joined on odd runs by the top bit. Joining with OR keeps the mask from becoming 0
      // when both are the same bit.
      uint8_t flip = (uint8_t)(1u << ((seed >> 4) % 8)) | (uint8_t)(i & 1 ? 0x80 : 0);
      volume_.Build();
      volume_.Block(place.block)[offset] ^= flip;
      // Every third run leaves the tag broken, so both the tag check and the field checks behind
      // it are reached.
      if (i % 3) {
        // Re-tag the descriptor the byte lies in (its block or slot), when
        // the lengths it now claims still fit the block the builder has.
        int start = place.span == 512 ? 0 : offset / 112 * 112;
        // In directory data the descriptor begins at its slot: offset 135 lies in the one at 112.
        uint8_t* d = volume_.Block(place.block) + start;
        int length = OdDescriptorLength(d);
        // An unknown tag has length 0 and is left alone; a length beyond the block would carry the
        // CRC past it.
        if (length >= 16 && length <= volume_.s - start) OdCompleteTag(d);
      }
      SCOPED_TRACE(testing::Message() << "block " << place.block << " offset " << offset);
      Start();
      uint8_t rc = Mount();
      ++runs;
      if (rc == 0) {
        ++mounted;
        EXPECT_FALSE(unit_->Volume()->Vtoc().empty());
        unit_->Dismount(unit_->Ref(), rc);
      } else {
        EXPECT_EQ(kFmsMediaNotUsable, rc);
        EXPECT_TRUE(unit_->Volume()->Vtoc().empty());
      }
    }
  }
  EXPECT_GT(runs, mounted);
  // Some flips must hit bytes whose change does no harm, so that both outcomes occur.
  EXPECT_GT(mounted, 0);
}

}  // namespace

#include "odtestvolume_old.h"

namespace {

class OldMountTest : public MountTest {
 protected:
  void SetUp() override {
    MountTest::SetUp();
    old_.BuildOld();
    // Start and MountCut write volume_, so old_ has to be copied into it after each change; the
    // copy takes just the base part, which holds the disk.
    volume_ = old_;
  }
  TOldTestVolume old_;
};

TEST_F(OldMountTest, OldLayoutMountsThroughItsChain) {
  ASSERT_EQ(0, Start());
  ASSERT_EQ(0, Mount());
  EXPECT_TRUE(OdUnitEntry(kUnit).oldFormat);
  EXPECT_EQ(3, OdUnitPartitions(kUnit).indirect->Count());
  const auto& vtoc = unit_->Volume()->Vtoc();
  ASSERT_EQ(3u, vtoc.size());
  EXPECT_EQ("\\VOL1\\ABC", Name(vtoc[2]));
  EXPECT_EQ("ELM", std::string(vtoc[2].type, 3));
  // No parent identifier precedes it in the old layout, so it has slot 1.
  EXPECT_EQ(1u, vtoc[2].slot);
}

TEST_F(OldMountTest, DamagedChainsFail) {
  // The sound chain has positions 1, 2 and 3 and ends with 0 as the next block. Each row rebuilds
  // the block of one entry with a sound tag, so the chain itself must be checked.
  struct {
    const char* what;
    void (*change)(TOldTestVolume&);
  } rows[] = {
      {"a chain that loops", [](TOldTestVolume& t) { OdBuildIndirectEntry(t.Block(16), 16, 3, 10, 10, t.s); }},
      {"a wrong position", [](TOldTestVolume& t) { OdBuildIndirectEntry(t.Block(11), 11, 5, 8, 15, t.s); }},
      {"not an indirect entry", [](TOldTestVolume& t) { OdBuildTerminating(t.Block(11), 11); }},
      {"a chain outside", [](TOldTestVolume& t) { OdBuildIndirectEntry(t.Block(16), 16, 3, 10, 900000, t.s); }},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.what);
    old_.BuildOld();
    row.change(old_);
    volume_ = old_;
    EXPECT_EQ(0, Start());
    EXPECT_EQ(kFmsMediaNotUsable, Mount());
    EXPECT_TRUE(unit_->Volume()->Vtoc().empty());
  }
}

// The old layout's chain runs through blocks 9, 11 and 16; the root's
// data is 12-14.
TEST_F(OldMountTest, CutFilesInTheChain) {
  // An indirect entry is 52 bytes long: cut after 20 the last one is broken, cut after 52 nothing
  // is lost. Three entries are vtoc1, the root and ABC.
  const TCut rows[] = {
      {9, 0, 4, 0}, {11, 0, 4, 0}, {12, 0, 4, 0}, {16, 0, 4, 0}, {16, 20, 4, 0}, {16, 52, 0, 3}, {17, 0, 0, 3},
  };
  for (const TCut& row : rows) MountCut(row);
}

TEST_F(MountTest, CutImagesNeverCrash) {
  // The image's sectors end early: reads past them give zeros or fail.
  for (int32_t keep : {0, 100, 160, 210, 258, 262, 270}) {
    SCOPED_TRACE(keep);
    volume_.Build();
    // Zeroing to the end takes the second anchor as well, unlike MountCut, whose files still hold
    // it.
    for (size_t at = (size_t)keep * volume_.s; at < volume_.disk.size(); ++at) volume_.disk[at] = 0;
    Start();
    EXPECT_NE(0, Mount());
    EXPECT_TRUE(unit_->Volume()->Vtoc().empty());
  }
}

// Image files cut short inside the partition (the image keeps the tail
// with the second anchor first, then the sectors from 0): reads past the
// cut give zeros. Blocks 0 (file set), 1 (its terminator), 8 (free list),
// 10 (root), 11-13 (root data), 15 (SUB) and 16-18 (SUB data) are read.
TEST_F(MountTest, CutFilesInThePartition) {
  // Zeros in place of directory data read as empty slots, so {11, 0} mounts with vtoc1 and the
  // root, and {11, 224} adds ABC, whose entry at block 14 is not needed. {11, 336} also keeps SUB,
  // whose entry at 15 is lost, and fails. {11, 200} cuts ABC's slot in two and breaks its CRC. In
  // the root's entry the one extent ends at 436, so a cut at 432 loses its position and one at 500
  // costs nothing.
  const TCut rows[] = {
      {0, 0, 4, 0},     {0, 300, 4, 0},   {1, 0, 4, 0},    {8, 0, 4, 0},     {8, 40, 4, 0},   {9, 0, 4, 0},
      {10, 0, 4, 0},    {10, 300, 4, 0},  {10, 432, 4, 0}, {10, 500, 0, 2},  {11, 0, 0, 2},   {11, 112, 0, 2},
      {11, 200, 4, 0},  {11, 224, 0, 3},  {11, 336, 4, 0}, {12, 0, 4, 0},    {13, 0, 4, 0},   {14, 0, 4, 0},
      {15, 0, 4, 0},    {15, 100, 4, 0},  {16, 0, 0, 4},   {16, 112, 0, 4},  {16, 150, 4, 0}, {16, 224, 0, 5},
      {17, 0, 0, 5},    {19, 0, 0, 5},    {20, 0, 0, 5},   {40, 0, 0, 5},
  };
  for (const TCut& row : rows) MountCut(row);
}

}  // namespace

namespace {

TEST_F(MountTest, ChangeVolume) {
  ASSERT_EQ(0, Start());
  ASSERT_EQ(0, Mount());
  uint8_t rc = 99;
  OdUnitStatus(kUnit).state = kOdStateFilesOpen;
  unit_->ChangeVolume(unit_->Ref(), "NEWNAME", "OWN2", 7, "2031-02-03", 80, rc);
  EXPECT_EQ(kFmsAlreadyOpen, rc) << "files open";
  OdUnitStatus(kUnit).state = kOdStateMounted;
  unit_->ChangeVolume(unit_->Ref(), "NEWNAME", "OWN2", 7, "2031-02-03", 80, rc);
  ASSERT_EQ(0, rc);
  EXPECT_EQ("NEWNAME     ", std::string(OdUnitStatus(kUnit).name, 12));
  // Dismounting and mounting again makes the values below come from the disk, not from the tables
  // of the change.
  unit_->Dismount(unit_->Ref(), rc);
  ASSERT_EQ(0, rc);
  ASSERT_EQ(0, Mount());
  const TOdUnitStatus& status = OdUnitStatus(kUnit);
  EXPECT_EQ("NEWNAME     ", std::string(name_, 12));
  EXPECT_EQ("OWN2", std::string(status.owner, 4));
  EXPECT_EQ(7, status.revision);
  EXPECT_EQ("2031-02-03", std::string(status.expires, 10));
  EXPECT_EQ("2026-12-25", std::string(status.created, 10)) << "kept";
  TOdVolumeRecord record = OdDecodeVolumeRecord(OdUnitPartitions(kUnit).logicalVolume->Data() + 304);
  EXPECT_EQ(80u, record.alarmThreshold);
}

}  // namespace
