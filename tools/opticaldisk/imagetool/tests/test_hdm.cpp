// The APN reader and copy on disks the test assembles from the layout:
// partition chains, volume records, the volume map's free-space chain (a
// loop included), the properties of an image, and the copy of a disk served
// by the SCSI target into a new image of its used and top regions.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "diskcopy.h"
#include "hdm.h"
#include "imageops.h"
#include "odcopy.h"
#include "oddrives.h"
#include "pxtest_dir.h"
#include "recview.h"
#include "scsifile.h"
#include "scsitarget.h"

namespace {

const int32_t kSize = 512;

// Stores a number with its high byte first: 1990 becomes 00 00 07 C6.
void Put32(std::vector<uint8_t>& d, size_t at, int32_t v) {
  d[at] = (uint8_t)(v >> 24);
  d[at + 1] = (uint8_t)(v >> 16);
  d[at + 2] = (uint8_t)(v >> 8);
  d[at + 3] = (uint8_t)v;
}

// A disk of sectors held in memory, written as a raw file for the target.
struct ApnDisk {
  int32_t sectors;
  std::vector<uint8_t> bytes;
  explicit ApnDisk(int32_t n) : sectors(n), bytes((size_t)n * kSize, 0) {
    // Division comes first, so the mark depends on the sector number alone: sector 6 gets 19,
    // sector 1000 gets 3001 mod 256 = 185. Marks repeat after 256 sectors.
    for (size_t i = 0; i < bytes.size(); ++i)
      if (i % kSize >= 400) bytes[i] = (uint8_t)(i / kSize * 3 + 1);  // a mark per sector past the headers
  }
  std::vector<uint8_t> Sector(int32_t s) const {
    return std::vector<uint8_t>(bytes.begin() + (size_t)s * kSize, bytes.begin() + (size_t)(s + 1) * kSize);
  }
  void SetSector(int32_t s, const std::vector<uint8_t>& d) { memcpy(&bytes[(size_t)s * kSize], d.data(), kSize); }
  // Writes the label into the partition's first sector and replaces that sector whole, its mark
  // included. The label holds the length but not the start, so the next partition has to be placed
  // at start + length for the chain to be found. Type 1 gives a volume, type 0 does not.
  void Partition(int32_t start, int32_t length, uint8_t type, int32_t sectorSize = kSize) {
    std::vector<uint8_t> h(kSize, 0);
    memcpy(h.data(), "NVR HDM", 7);
    Put32(h, 20, length);
    memset(&h[24], ' ', 12);
    h[56] = type;
    memcpy(&h[58], "APNVOLUME   ", 12);
    Put32(h, 70, 3);
    memcpy(&h[74], "OWN1", 4);
    memcpy(&h[78], "2030-01-01", 10);
    memcpy(&h[88], "2024-05-06", 10);
    Put32(h, 98, sectorSize);
    SetSector(start, h);
  }
  // Volume 1 at vstart: the map file at relative 7 and 8, its descriptor at
  // relative 6; chain: head -> (1,2) -> (2,1) -> end.
  void VolumeMap(int32_t vstart, int32_t free1First, int32_t free1Length, int32_t free2First, int32_t free2Length,
                 bool loop = false) {
    std::vector<uint8_t> d(kSize, 0);
    Put32(d, 4, 2);
    d[60] = 1;
    Put32(d, 102, 1);
    Put32(d, 106, 7);
    Put32(d, 110, 2);
    // Relative sectors count from 1, so relative 6 is vstart + 5. With vstart 10 the descriptor
    // lies in sector 15 and the map in 16 and 17.
    SetSector(vstart + 5, d);
    std::vector<uint8_t> m1(kSize, 0), m2(kSize, 0);
    // Map entries are 14 bytes apart: first sector and length, then the map sector and entry
    // number of the next one. Entry 1 of m1 is the head and leads to entry 2 at offset 14, which
    // leads to entry 1 of m2 at offset 0. A next of (0, 0) ends the chain.
    Put32(m1, 8, 1);  // head
    m1[12] = 2;
    Put32(m1, 14, free1First);
    Put32(m1, 18, free1Length);
    Put32(m1, 22, 2);
    m1[26] = 1;
    Put32(m2, 0, free2First);
    Put32(m2, 4, free2Length);
    Put32(m2, 8, loop ? 1 : 0);  // a loop leads back to the first free entry
    m2[12] = loop ? 2 : 0;
    SetSector(vstart + 6, m1);
    SetSector(vstart + 7, m2);
  }
  void Save(const std::string& path) const {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    WriteFile(h, bytes.data(), (DWORD)bytes.size(), &put, nullptr);
    // Opened without sharing, so the file has to be closed before the target can serve it.
    CloseHandle(h);
  }
};

class HdmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = NewTestFolder("hdm");
    ASSERT_FALSE(folder_.empty());
  }
  void TearDown() override { ClearOdDrives(); }
  // The disk served on a new letter; the status of the scan.
  int Scan(const ApnDisk& disk, hdm& reader) {
    // A fresh letter per scan lets one test serve several disks. The drive objects stay in drives_
    // because the reader is given a bare pointer, and being declared after target_ they are
    // destroyed before it.
    char letter = next_++;
    std::string file = folder_ + "\\" + letter + ".raw";
    disk.Save(file);
    EXPECT_TRUE(target_.AddUnit(letter, file, kSize, disk.sectors));
    drives_.emplace_back(new SCSIObj(target_));
    EXPECT_TRUE(drives_.back()->OpenUnit(std::string(1, letter) + ":"));
    return reader.OpenUnit(drives_.back().get(), 1);
  }
  std::string folder_;
  TScsiTarget target_;
  std::vector<std::unique_ptr<SCSIObj>> drives_;
  char next_ = 'M';
};

TEST_F(HdmTest, APartitionedDiskGivesItsVolume) {
  ApnDisk disk(2000);
  disk.Partition(0, 10, 0);
  disk.Partition(10, 1990, 1);
  disk.VolumeMap(10, 100, 50, 1000, 990);
  hdm reader;
  ASSERT_EQ(0, Scan(disk, reader));
  ASSERT_EQ(2u, reader.Partitions().size());
  ASSERT_EQ(1u, reader.Volumes().size());
  EXPECT_EQ(10, reader.Volumes()[0].start);
  // Extents start at offset 106 and are ten bytes apart, so a sector of 512 bytes has room for 406
  // / 10 = 40 whole ones.
  EXPECT_EQ(40, reader.Volumes()[0].geometry.extentsPerDescriptor);
  ASSERT_TRUE(reader.LoadVolumeMap(1));
  ApnFreeSpace space = reader.FreeSpace();
  EXPECT_TRUE(space.ended);
  // The two free extents give 50 + 990 = 1040 sectors; the volume's 1990 less these leaves the 950
  // used ones expected below. The high extent is the one at 1000, which runs to the volume's end.
  EXPECT_EQ(1040, space.freeSectors);
  EXPECT_EQ(1000, space.highStart);
  EXPECT_EQ(990, space.highLength);
  std::string name, date;
  int32_t size = 0, total = 0, used = 0;
  ASSERT_EQ(0, reader.VolumeInfo(1, name, date, size, total, used));
  EXPECT_EQ("APNVOLUME   ", name);
  EXPECT_EQ("2024-05-06", date);
  EXPECT_EQ(512, size);
  EXPECT_EQ(1990, total);
  EXPECT_EQ(950, used);
}

// The lengths have to add up to the disk exactly: 10 + 1989 leaves one of 2000 sectors over and
// fails. The pairs 200 and 201, and 32 and 33, hold the limits from both sides: a volume needs
// more than 200 sectors, and a disk has at most 32 partitions.
TEST_F(HdmTest, InconsistentPartitionsFailTheScan) {
  struct Case {
    const char* what;
    int32_t sectors;
    std::vector<std::pair<int32_t, uint8_t>> parts;  // lengths and types
    int status;
  } cases[] = {
      {"one sector short", 2000, {{10, 0}, {1989, 1}}, 4},
      {"a volume of 200", 1200, {{1000, 0}, {200, 1}}, 4},
      {"a volume of 201", 1201, {{1000, 0}, {201, 1}}, 0},
      {"32 partitions", 320, std::vector<std::pair<int32_t, uint8_t>>(32, {10, 0}), 0},
      {"33 partitions", 330, std::vector<std::pair<int32_t, uint8_t>>(33, {10, 0}), 4},
      {"type 2", 20, {{10, 0}, {10, 2}}, 4},
      {"length 0", 20, {{10, 0}, {0, 0}}, 4},
  };
  for (const Case& c : cases) {
    ApnDisk disk(c.sectors);
    int32_t at = 0;
    for (auto& p : c.parts) {
      // Each label goes where the lengths before it end, which is where the scan looks for it.
      disk.Partition(at, p.first, p.second);
      at += p.first;
    }
    hdm reader;
    EXPECT_EQ(c.status, Scan(disk, reader)) << c.what;
  }
  ApnDisk bare(300);
  hdm reader;
  EXPECT_EQ(4, Scan(bare, reader)) << "no label";
  ApnDisk wrongSize(300);
  wrongSize.Partition(0, 300, 1, 1024);
  EXPECT_EQ(4, Scan(wrongSize, reader)) << "a volume's sector size differs from the unit's";
}

TEST_F(HdmTest, AFreeSpaceChainThatLoopsFailsTheVolumeInformation) {
  ApnDisk disk(2000);
  disk.Partition(0, 2000, 1);
  disk.VolumeMap(0, 100, 50, 1000, 1000, true);
  hdm reader;
  ASSERT_EQ(0, Scan(disk, reader));
  ASSERT_TRUE(reader.LoadVolumeMap(1));
  // Loading the map succeeds because its sectors are well formed; the walk along the chain has to
  // stop by itself and report that it found no end.
  EXPECT_FALSE(reader.FreeSpace().ended);
  std::string name, date;
  int32_t size = 0, total = 0, used = 0;
  EXPECT_EQ(4, reader.VolumeInfo(1, name, date, size, total, used));
}

TEST_F(HdmTest, AnIllFormedMapDescriptorIsRefused) {
  ApnDisk disk(2000);
  disk.Partition(0, 2000, 1);
  disk.VolumeMap(0, 100, 50, 1000, 1000);
  // With vstart 0 the descriptor is sector 5. Offset 116 is the extent entry right after the one
  // at 106. The label stays as it was, so the scan still passes and the refusal comes from
  // LoadVolumeMap.
  std::vector<uint8_t> d = disk.Sector(5);
  Put32(d, 116, 9);  // a used extent after the end of the list
  Put32(d, 120, 1);
  disk.SetSector(5, d);
  hdm reader;
  ASSERT_EQ(0, Scan(disk, reader));
  EXPECT_FALSE(reader.LoadVolumeMap(1));
}

TEST_F(HdmTest, ANewImageHoldsNoApnVolumeButGivesItsMediaSize) {
  std::string path = folder_ + "\\new.odi";
  ASSERT_TRUE(CreateImageFile(path, 2048, 163840));
  std::string name, date;
  int32_t size = 0, total = 0, used = 0;
  EXPECT_EQ(4, ApnVolumeInfo(path, name, date, size, total, used));
  // Size and total are filled in despite status 4, and GatherImageProperties relies on that for an
  // unformatted image. The image is created with its last sector number, and sectors count from 0,
  // so 163840 gives a total of 163841.
  EXPECT_EQ(2048, size);
  EXPECT_EQ(163841, total);
  EXPECT_TRUE(OdDriveLetters().empty());
}

TEST_F(HdmTest, TheCopyTakesTheTopRegionAndTheUsedLowRegion) {
  // The top area is the last 257 sectors, 1999 - 256 = 1743 to 1999. The low area runs from 0 up
  // to and including 1000, where the high free extent starts.
  std::vector<ApnArea> two = ApnCopyAreas(1999, ApnFreeSpace{999, 1000, 1000, true});
  ASSERT_EQ(2u, two.size());
  EXPECT_EQ(1743, two[0].first);
  EXPECT_EQ(1999, two[0].last);
  EXPECT_EQ(0, two[1].first);
  EXPECT_EQ(1000, two[1].last);
  // A free extent that starts at 1800 lies beyond 1743, so the low and top areas would overlap; a
  // single area to the last sector takes their place.
  std::vector<ApnArea> one = ApnCopyAreas(1999, ApnFreeSpace{100, 1800, 100, true});
  ASSERT_EQ(1u, one.size());
  EXPECT_EQ(1999, one[0].last);

  ApnDisk disk(2000);
  disk.Partition(0, 2000, 1);
  disk.VolumeMap(0, 100, 50, 1000, 1000);
  std::string raw = folder_ + "\\Q.raw", image = folder_ + "\\copy.odi";
  disk.Save(raw);
  ASSERT_TRUE(target_.AddUnit('Q', raw, kSize, disk.sectors));
  ASSERT_EQ(0, ApnCopyIn("Q:", image, nullptr, target_));
  SCSIFileObj copy;
  ASSERT_TRUE(copy.OpenReadOnly(image));
  EXPECT_EQ(1999, copy.Header().lastSector);
  ASSERT_EQ(2, copy.AreaMap().count);
  EXPECT_EQ(1743, copy.AreaMap().areas[0].first);
  // The areas' data follow each other in the file from offset 1024 on, the top area first. Its 257
  // sectors take 131584 bytes, so the low area starts at 132608.
  EXPECT_EQ(1024, copy.AreaMap().areas[0].offset);
  EXPECT_EQ(1000, copy.AreaMap().areas[1].last);
  EXPECT_EQ(1024 + 257 * kSize, copy.AreaMap().areas[1].offset);
  // Both ends of each area, and sector 6 with the first part of the volume map.
  for (int32_t s : {0, 6, 1000, 1743, 1999}) {
    void* buffer = nullptr;
    int32_t count = kSize, status = -1;
    copy.ReadSectors(s, count, status, buffer);
    ASSERT_EQ(0, status) << s;
    EXPECT_EQ(disk.Sector(s), std::vector<uint8_t>((uint8_t*)buffer, (uint8_t*)buffer + kSize)) << s;
    // ReadSectors hands back a buffer that the caller has to free.
    free(buffer);
  }
  // Copied in over an existing image on Yes: the APN copy, then replaced.
  std::string old = folder_ + "\\old.odi";
  ASSERT_TRUE(CreateImageFile(old, 2048, 4000));
  TRecordingView yes;
  // A single answer is queued and a single message expected: a successful copy shows nothing
  // beyond the question.
  yes.answers = {true};
  ASSERT_TRUE(CopyInFromOd("Q:", old, yes, nullptr, target_));
  ASSERT_EQ(1u, yes.shown.size());
  EXPECT_EQ("ask File: \"old.odi\" allready exist, overwrite?", yes.shown[0]);
  // Equal bytes prove that the APN copy was used here too and that nothing of the old image, which
  // had another sector size, is left.
  EXPECT_EQ(ReadFileBytes(image), ReadFileBytes(old));
  // Not an APN disk: nothing is copied.
  ApnDisk bare(300);
  // The sectors carry their marks but no label. The copy has to give up before it creates the
  // destination, hence the check that no file exists.
  bare.Save(folder_ + "\\R.raw");
  ASSERT_TRUE(target_.AddUnit('R', folder_ + "\\R.raw", kSize, 300));
  EXPECT_EQ(-1, ApnCopyIn("R:", folder_ + "\\bare.odi", nullptr, target_));
  EXPECT_FALSE(FileExistsAt(folder_ + "\\bare.odi"));
}

}  // namespace
