// The volume format: places, tags, strings and the volume-level
// descriptors as the builders write them and the checks take them back.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "odvolfmt.h"

namespace {

SYSTEMTIME Noon() {
  SYSTEMTIME t = {};
  t.wYear = 2026;
  t.wMonth = 12;
  t.wDay = 25;
  t.wHour = 12;
  t.wMinute = 30;
  t.wSecond = 7;
  return t;
}

// The name is shorter than its 12-byte field. Encoding pads it with spaces and decoding keeps
// them, so the name does not come back equal to this one.
TOdVolumeRecord Record() {
  TOdVolumeRecord r;
  r.name = "VOL1";
  r.owner = "PCID";
  r.revision = 3;
  r.expires = "2030-01-31";
  r.created = "2026-12-25";
  r.alarmThreshold = 90;
  return r;
}

// The recognition area starts at byte 32768 for each sector size here: 16 * 2048 = 128 * 256. A
// structure takes 2048 bytes, 8 sectors of 256, and a descriptor 512 bytes, 2 sectors of 256, but
// at least one whole sector.
TEST(VolumeFormat, PlacesByGeometry) {
  struct {
    int32_t s, v, k, d;
  } rows[] = {{2048, 16, 1, 1}, {1024, 32, 2, 1}, {512, 64, 4, 1}, {256, 128, 8, 2}, {128, 256, 16, 4}};
  for (auto& row : rows) {
    EXPECT_EQ(row.v, OdRecognitionSector(row.s)) << row.s;
    EXPECT_EQ(row.k, OdStructureSectors(row.s)) << row.s;
    EXPECT_EQ(row.d, OdDescriptorSectors(row.s)) << row.s;
  }
  // The three recognition structures of 2048 and 512-byte sectors.
  EXPECT_EQ(18, OdRecognitionSector(2048) + 2 * OdStructureSectors(2048));
  EXPECT_EQ(72, OdRecognitionSector(512) + 2 * OdStructureSectors(512));
  // S 256: the volume descriptor sequence 150, 152 ... 160.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(150 + 2 * i, kOdMainSequence + i * OdDescriptorSectors(256));
  // The partition starts at sector 257 and ends right before the second anchor: 257 + 654846 =
  // 655103, which is 256 below the sector count. An extent length has 30 bits, so whole blocks of
  // 2048 stop at 524287.
  EXPECT_EQ(654846, OdPartitionLength(655359));
  EXPECT_EQ(655103, OdSecondAnchor(655359));
  EXPECT_EQ(524287, OdMaxExtentBlocks(2048));
}

TEST(VolumeFormat, CrcAndChecksum) {
  const char* text = "123456789";
  // 0x31C3 is the well-known check value of the CRC with polynomial 0x1021 and initial value 0.
  // That start value is also why empty input gives 0.
  EXPECT_EQ(0x31C3, OdCrc16((const uint8_t*)text, 9));
  EXPECT_EQ(0, OdCrc16((const uint8_t*)text, 0));
  uint8_t d[512];
  OdBuildTerminating(d, 155);
  EXPECT_TRUE(OdCheckDescriptor(d, 512));
  // The CRC covers all that follows the 16-byte tag: 512 - 16 = 496.
  EXPECT_EQ(496, OdGet16(d + 10));
  EXPECT_EQ(155u, OdGet32(d + 12));
  unsigned sum = 0;
  // Byte 4 holds the sum itself, so it is left out. The sum is kept modulo 256.
  for (int i = 0; i < 16; ++i)
    if (i != 4) sum += d[i];
  EXPECT_EQ((uint8_t)sum, d[4]);
}

TEST(VolumeFormat, DamagedDescriptorsAreRefused) {
  uint8_t good[512];
  uint32_t sequence = 0;
  OdBuildPrimary(good, 150, sequence, "VOL1", Noon());
  ASSERT_TRUE(OdCheckDescriptor(good, 512));
  struct {
    const char* what;
    int offset;
    uint8_t value;
  } rows[] = {
      {"a body byte (CRC)", 300, 0x55}, {"the checksum", 4, 0x00}, {"the CRC length", 10, 0x10},
      {"the CRC", 8, 0x99},            {"the tag id", 0, 0x63},   {"the last byte", 511, 0x01},
  };
  for (auto& row : rows) {
    uint8_t d[512];
    memcpy(d, good, 512);
    // XOR with 0 would change nothing, so a row with value 0 flips all the bits instead. Changes
    // within the first 16 bytes upset the tag checksum, while those at 300 and 511 are caught by
    // the CRC alone.
    d[row.offset] ^= row.value ? row.value : 0xFF;
    EXPECT_FALSE(OdCheckDescriptor(d, 512)) << row.what;
  }
  EXPECT_FALSE(OdCheckDescriptor(good, 300)) << "cut short";
  // An unknown tag with its tag and CRC intact is never accepted.
  uint8_t d[512] = {};
  OdInitTag(d, 77, 0);
  OdPut16(d + 10, 496);
  // The CRC has to be stored before the checksum is taken, since the checksum covers the CRC bytes
  // too.
  OdPut16(d + 8, OdCrc16(d + 16, 496));
  d[4] = OdTagChecksum(d);
  EXPECT_EQ(0, OdDescriptorLength(d));
  EXPECT_FALSE(OdCheckDescriptor(d, 512));
  // A space bitmap is taken without checks.
  memset(d, 0xEE, 32);
  OdPut16(d, TI_SPACE_BITMAP_DESC);
  EXPECT_TRUE(OdCheckDescriptor(d, 32));
}

TEST(VolumeFormat, DescriptorLengths) {
  uint8_t d[512] = {};
  // Variable lengths are a fixed part plus what the field counts: 440 + 6 = 446 counts bytes, 24 +
  // 3 * 8 = 48 counts extents and 80 + 1 * 8 = 88 counts partitions. Rows of width 0 have a fixed
  // length and set no field.
  struct {
    uint16_t id;
    int field, width;
    uint32_t value;
    int length;
  } rows[] = {
      {TI_LOG_VOL_DESC, 264, 4, 6, 446},        {TI_LOG_VOL_DESC, 264, 4, 60, 500},
      {TI_UNALLOC_SPACE_DESC, 20, 4, 3, 48},    {TI__LOG_VOL_INT_DESC, 72, 4, 1, 88},
      {TI_ALLOC_EXT_DESC, 20, 4, 2016, 2040},   {TI_IND_ENTRY, 0, 0, 0, 52},
      {TI_TERM_ENTRY, 0, 0, 0, 36},             {TI_EXT_ATTR_HEAD_DESC, 0, 0, 0, 24},
      {TI__UNALLOC_SPACE_ENTRY, 36, 4, 8, 48},  {TI_FILE_SET_DESC, 0, 0, 0, 512},
      {TI_PART_INT_ENTRY, 0, 0, 0, 512},
  };
  for (auto& row : rows) {
    // Clears the previous row's field, which could otherwise add to this row's length.
    memset(d, 0, sizeof d);
    OdPut16(d, row.id);
    if (row.width) OdPut32(d + row.field, row.value);
    EXPECT_EQ(row.length, OdDescriptorLength(d)) << row.id;
  }
}

TEST(VolumeFormat, Strings) {
  uint8_t field[32];
  OdSetDString(field, 32, "VOL1        ");
  // Code 16 stores two bytes per character, high byte first. The last byte of the field is the
  // used length with the code byte included: 1 + 12 * 2 = 25. With code 8 below it is 1 + 7 = 8.
  EXPECT_EQ(16, field[0]);
  EXPECT_EQ(25, field[31]);
  EXPECT_EQ(0, field[1]);
  EXPECT_EQ('V', field[2]);
  EXPECT_EQ("VOL1        ", OdGetDString(field, 32));
  OdSetDString(field, 32, "ABC.ELM", 8);
  EXPECT_EQ(8, field[31]);
  EXPECT_EQ("ABC.ELM", OdGetDString(field, 32));
  field[0] = 9;
  EXPECT_EQ("", OdGetDString(field, 32)) << "unknown compression";
  // A d-string never runs into its length byte.
  OdSetDString(field, 32, std::string(40, 'X'));
  // Of the 40 characters 15 fit: 1 + 15 * 2 = 31 bytes, and the length byte stays free.
  EXPECT_EQ(31, field[31]);
  EXPECT_EQ(23u, strlen(kOdImplementationId));
  EXPECT_EQ(std::string("NORVALIS TELECOM  AB   "), kOdImplementationId);
}

TEST(VolumeFormat, VolumeRecordIsBigEndian) {
  uint8_t f[52];
  OdEncodeVolumeRecord(f, Record());
  EXPECT_EQ(0, memcmp(f, "VOL1        ", 12));
  // Big-endian puts the low byte last, so a revision of 3 in bytes 12 to 15 shows up in byte 15.
  EXPECT_EQ(3, f[15]);
  EXPECT_EQ(0, memcmp(f + 16, "PCID", 4));
  EXPECT_EQ(1, f[20]) << "the little-endian word";
  EXPECT_EQ(1, f[27]);
  EXPECT_EQ(0, memcmp(f + 28, "2030-01-31", 10));
  EXPECT_EQ(90, f[51]);
  TOdVolumeRecord back = OdDecodeVolumeRecord(f);
  EXPECT_EQ("VOL1        ", back.name);
  EXPECT_EQ(3u, back.revision);
  EXPECT_EQ("2026-12-25", back.created);
  EXPECT_EQ(90u, back.alarmThreshold);
}

TEST(VolumeFormat, VolumeDescriptorsOfBothLayouts) {
  for (bool old : {false, true}) {
    SCOPED_TRACE(old ? "old layout" : "revision 1.02");
    const int32_t s = 2048, n = 655359;
    // Each of the first five builders takes the next number, from 0 for the primary to 4 for
    // implementation use. The logical volume must be built before the latter, which copies 128
    // bytes out of it.
    uint32_t sequence = 0;
    std::vector<uint8_t> pvd(512), lvd(500), pd(512), usd(s), iuvd(512), lvid(512);
    OdBuildPrimary(pvd.data(), 150, sequence, "VOL1", Noon());
    OdBuildLogicalVolume(lvd.data(), 151, sequence, s, old, Record());
    OdBuildPartition(pd.data(), 152, sequence, s, n);
    OdBuildUnallocatedSpace(usd.data(), 153, sequence, s, old);
    OdBuildImplementationUse(iuvd.data(), 154, sequence, old, lvd.data());
    OdBuildIntegrity(lvid.data(), 200, n, Noon());
    EXPECT_EQ(5u, sequence);
    EXPECT_EQ(0u, OdGet32(pvd.data() + 16));
    EXPECT_EQ(4u, OdGet32(iuvd.data() + 16));
    EXPECT_TRUE(OdCheckDescriptor(pvd.data(), 512));
    EXPECT_TRUE(OdCheckDescriptor(lvd.data(), 500));
    EXPECT_TRUE(OdCheckDescriptor(pd.data(), 512));
    EXPECT_TRUE(OdCheckDescriptor(usd.data(), s));
    EXPECT_TRUE(OdCheckDescriptor(iuvd.data(), 512));
    EXPECT_TRUE(OdCheckDescriptor(lvid.data(), 512));
    // With the tag added these are the full lengths: 430 + 16 = 446 and 484 + 16 = 500.
    EXPECT_EQ(old ? 484 : 430, OdGet16(lvd.data() + 10));
    EXPECT_EQ(old, OdIsOldFormat(lvd.data()));
    EXPECT_TRUE(OdIsOwnVolume(lvd.data()));
    EXPECT_EQ(0, memcmp(lvd.data() + 273, kOdImplementationId, 23));
    EXPECT_EQ(0, memcmp(lvd.data() + 217, "OSTA UDF Compliant     ", 23));
    EXPECT_EQ(0, memcmp(lvd.data() + 304, "VOL1        ", 12));
    EXPECT_EQ(25, pvd[24 + 31]);
    EXPECT_EQ(29, pvd[72 + 127]);
    // The old layout fills the sector with extents, (2048 - 24) / 8 = 253 of them. Each is a
    // length in bytes and then a position, so offset 44 is where the third one starts.
    EXPECT_EQ(old ? (uint32_t)(s - 24) / 8 : 3u, OdGet32(usd.data() + 20));
    EXPECT_EQ(112u * s, OdGet32(usd.data() + 24));
    EXPECT_EQ(208u, OdGet32(usd.data() + 44));
    EXPECT_EQ(654846u, OdGet32(pd.data() + 192));
    EXPECT_EQ(257u, OdGet32(pd.data() + 188));
    EXPECT_EQ(8u, OdGet32(pd.data() + 60));
    // Ten blocks in use on a new volume.
    EXPECT_EQ(10u, OdGet32(lvid.data() + 84) - OdGet32(lvid.data() + 80));
    EXPECT_EQ(16u, OdGet64(lvid.data() + 40));
    EXPECT_EQ(0, memcmp(iuvd.data() + 116, lvd.data() + 84, 128));
    EXPECT_EQ(old ? 0x00 : 0x02, iuvd[44]);
  }
}

TEST(VolumeFormat, AnchorAndRecognition) {
  uint8_t d[512];
  OdBuildAnchor(d, 256, 2048);
  EXPECT_TRUE(OdCheckDescriptor(d, 512));
  EXPECT_EQ(16u * 2048, OdGet32(d + 16));
  EXPECT_EQ(150u, OdGet32(d + 20));
  EXPECT_EQ(150u, OdGet32(d + 28)) << "the reserve names the main sequence";
  std::vector<uint8_t> vrs(2048);
  OdBuildRecognition(vrs.data(), "NSR02");
  EXPECT_EQ(0, vrs[0]);
  EXPECT_EQ(0, memcmp(vrs.data() + 1, "NSR02", 5));
  EXPECT_EQ(1, vrs[6]);
}

TEST(VolumeFormat, IntegrityUpdate) {
  uint8_t d[512];
  OdBuildIntegrity(d, 200, 655359, Noon());
  uint32_t free = OdGet32(d + 80);
  // The call returns the current id and stores the next, so two calls take it from 16 to 18. The
  // fourth argument picks the count that the fifth is added to: 0x00 the one at 120, 0x02 the one
  // at 124.
  EXPECT_EQ(16u, OdUpdateIntegrity(d, 0, -3, 0x00, 1, Noon()));
  EXPECT_EQ(0u, OdGet32(d + 28));
  EXPECT_EQ(free - 3, OdGet32(d + 80));
  EXPECT_EQ(1u, OdGet32(d + 120));
  OdUpdateIntegrity(d, 1, 0, 0x02, 1, Noon());
  EXPECT_EQ(1u, OdGet32(d + 124));
  EXPECT_EQ(1u, OdGet32(d + 28));
  EXPECT_EQ(18u, OdGet64(d + 40));
  OdPut64(d + 40, 0x7FFFFFFF);
  // The id wraps after 0x7FFFFFFF: that value is still handed out, and the next one stored is 16,
  // the start value of a new volume.
  EXPECT_EQ(0x7FFFFFFFu, OdUpdateIntegrity(d, 0, 0, 0, 0, Noon()));
  EXPECT_EQ(16u, OdGet64(d + 40));
  OdCompleteTag(d);
  EXPECT_TRUE(OdCheckDescriptor(d, 512));
  // A damaged count of partitions never moves the counts out of the block.
  OdPut32(d + 72, 0x7FFFFFF0);
  // The counts lie behind the partition tables, so their place depends on the number at 72. For
  // one partition it is 80 + 8 + 32 = 120.
  OdUpdateIntegrity(d, 0, 0, 0, 1, Noon());
}

}  // namespace
