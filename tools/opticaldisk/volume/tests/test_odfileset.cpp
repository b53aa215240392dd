// The file set format: identifiers of both layouts, file entries with the
// FMS record, the free list of a new volume, the indirect entries and the
// allocation descriptor lists.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "odexcept.h"
#include "odfileset.h"
#include "odvolfmt.h"

namespace {

// Checks the builders and decoders of the file set on plain memory buffers, with no image or unit
// behind them. Descriptors are built, put through OdCheckDescriptor and then read at literal byte
// offsets, so a field that moves is caught even when builder and decoder move together. Several
// tests run over both layouts, since these differ in identifier padding, extent lengths and extent
// types.
SYSTEMTIME Time(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0) {
  SYSTEMTIME t = {};
  t.wYear = year;
  t.wMonth = month;
  t.wDay = day;
  t.wHour = hour;
  t.wMinute = minute;
  t.wSecond = second;
  return t;
}

TEST(FileSetFormat, FileIdentifiers) {
  struct {
    bool old;
    const char* name;
    const char* type;
    int lengthFi, lengthIu;
    const char* text;
  } rows[] = {
      {false, "ABC", "ELM", 8, 64, "ABC.ELM"},
      {false, "ABC", "   ", 4, 68, "ABC"},
      {false, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "ELM", 37, 36, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345.ELM"},
      {false, "", "   ", 0, 72, ""},
      {true, "ABC", "ELM", 73, 0, "ABC                             .ELM"},
      {true, "ABC", "   ", 73, 0, "ABC                             .   "},
  };
  for (auto& row : rows) {
    uint8_t d[112];
    // A slot full of 0xCC shows a length or text byte the builder fails to set.
    memset(d, 0xCC, sizeof d);
    OdBuildFileIdentifier(d, 10, row.old, row.name, row.type, 0, 12, 2048);
    SCOPED_TRACE(row.text);
    EXPECT_EQ(row.lengthFi, d[19]);
    EXPECT_EQ(row.lengthIu, OdGet16(d + 36));
    EXPECT_EQ(112, OdDescriptorLength(d));
    EXPECT_TRUE(OdCheckDescriptor(d, 112));
    EXPECT_EQ(std::string(row.text), OdFileIdentifierText(d));
    // In the old layout the extent covers the file entry and the indirect entry behind it.
    EXPECT_EQ(row.old ? 2u * 2048 : 2048u, OdGet32(d + 20));
    EXPECT_EQ(12u, OdGet32(d + 24));
    if (!row.old) EXPECT_EQ(0, memcmp(d + 39, kOdImplementationId, 23));
    if (row.lengthFi) EXPECT_EQ(row.old ? 16 : 8, d[38 + row.lengthIu]);
  }
  uint8_t parent[112];
  OdBuildParentIdentifier(parent, 10, 10, 2048);
  EXPECT_EQ(0x0A, parent[18]);
  EXPECT_EQ(0, parent[19]);
  EXPECT_EQ(73, OdGet16(parent + 36));
  EXPECT_TRUE(OdCheckDescriptor(parent, 112));
  // A damaged length never reads past the descriptor.
  parent[19] = 200;
  // 38 + 73 + 200 is 311, past the 112 bytes, so the text is given up.
  EXPECT_EQ("", OdFileIdentifierText(parent));
}

// A year counts as 12 months of 31 days, 372 * 86400 = 32140800 seconds, so a stamp is no true
// count of seconds. 134 such years give 4306867200, which wraps to 11899904.
TEST(FileSetFormat, TimeStamps) {
  EXPECT_EQ(0u, OdTimeStamp(Time(1980, 1, 1)));
  EXPECT_EQ(32140800u + 2678400u + 86400u + 3600u + 60u + 1u, OdTimeStamp(Time(1981, 2, 2, 1, 1, 1)));
  // Far years wrap modulo 2^32.
  EXPECT_EQ((uint32_t)(134ull * 32140800ull), OdTimeStamp(Time(2114, 1, 1)));
}

TEST(FileSetFormat, FileRecordIsBigEndian) {
  TOdFileRecord r;
  r.name = "LOAD";
  r.type = "ELM";
  r.version = 2;
  r.fileNumber = 0x12345678;
  r.blocks = 300;
  r.blockLength = 2048;
  r.created = "2026-12-25";
  OdFileAttributes a;
  a.recordLength = 512;
  a.blockingFactor = 4;
  OdEncodeAttributes(r.attributes, a);
  uint8_t f[100];
  OdEncodeFileRecord(f, r);
  EXPECT_EQ(0, memcmp(f, "LOAD                            ELM", 35));
  EXPECT_EQ(0x12, f[38]);
  EXPECT_EQ(0x78, f[41]);
  // As four bytes 512 is 00 00 02 00, so the 2 stands in the third.
  EXPECT_EQ(0x02, f[58 + 2]) << "record length 512, big-endian";
  EXPECT_EQ(0, memcmp(f + 90, "2026-12-25", 10));
  TOdFileRecord back = OdDecodeFileRecord(f);
  EXPECT_EQ(300u, back.blocks);
  EXPECT_EQ(2048u, back.blockLength);
  EXPECT_EQ(4u, OdDecodeAttributes(back.attributes).blockingFactor);
  OdFileAttributes foreign = OdForeignAttributes(Time(1980, 1, 2));
  EXPECT_EQ(512u, foreign.recordLength);
  EXPECT_EQ(3, foreign.protection);
  EXPECT_EQ(86400u, foreign.revised);
}

TEST(FileSetFormat, FileEntry) {
  for (bool old : {false, true}) {
    SCOPED_TRACE(old ? "old" : "1.02");
    std::vector<uint8_t> b(2048);
    TOdFileRecord dir = OdDirectoryRecord("", kOdRootFileNumber, "2026-12-25");
    OdBuildFileEntry(b.data(), 10, 2048, old, true, dir, 0, Time(2026, 12, 25));
    EXPECT_TRUE(OdCheckDescriptor(b.data(), 2048));
    EXPECT_TRUE(OdCheckDescriptor(b.data() + 176, 24)) << "the attribute header";
    // Allocation descriptors begin at 428: (2048 - 428) / 8 leaves room for 202.
    EXPECT_EQ(202u * 8, OdGet32(b.data() + 172));
    // The old layout marks a directory with 5, the standard's file type for plain files, where
    // 1.02 uses 4.
    EXPECT_EQ(old ? 5 : 4, b[27]);
    EXPECT_EQ(old ? 4096 : 4, OdGet16(b.data() + 20));
    EXPECT_EQ(0u, OdGet64(b.data() + 160));
    EXPECT_EQ(3u, OdGet64(b.data() + 64)) << "50 x 112 bytes in 2048-byte blocks";
    TOdFileRecord back = OdDecodeFileRecord(b.data() + kOdFileRecordOffset);
    EXPECT_EQ(112u, back.blockLength);
    EXPECT_EQ(50u, back.blocks);
    EXPECT_EQ(10u, back.expansion);
    EXPECT_EQ(2048u, OdGet32(b.data() + 176 + 24));
    EXPECT_EQ(0, memcmp(b.data() + 176 + 41, kOdImplementationId, 23));
  }
}

TEST(FileSetFormat, BlockMapHasTenExtents) {
  // The 16 extra bytes lie past the block and reveal a write beyond its end.
  std::vector<uint8_t> b(2048 + 16, 0xAB);
  OdBuildFileEntry(b.data(), 20, 2048, false, false, TOdFileRecord(), 16, Time(2026, 1, 1));
  std::vector<uint8_t> before = b;
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(OdSetBlockMapExtent(b.data(), i, 2048, 100 + i));
  EXPECT_EQ(109u, OdGet32(b.data() + 348 + 76));
  std::vector<uint8_t> ten = b;
  // Ten extents of 8 bytes fill 348 to 427; the next would overwrite the allocation descriptors.
  EXPECT_FALSE(OdSetBlockMapExtent(b.data(), 10, 2048, 200)) << "an eleventh";
  EXPECT_FALSE(OdSetBlockMapExtent(b.data(), -1, 2048, 200));
  EXPECT_EQ(ten, b);
  EXPECT_EQ(0, memcmp(b.data() + 428, before.data() + 428, 2048 - 428 + 16));
}

TEST(FileSetFormat, SmallBlocksAreRefused) {
  for (int32_t s : {128, 256}) {
    std::vector<uint8_t> b(s, 0x5A);
    EXPECT_THROW(OdBuildFileEntry(b.data(), 20, s, false, false, TOdFileRecord(), 16, Time(2026, 1, 1)),
                 BAD_MEDIA);
    // The size check must come before the first write.
    EXPECT_EQ(std::vector<uint8_t>(s, 0x5A), b) << "nothing written";
  }
  EXPECT_NO_THROW(OdCheckBlockSize(512));
}

TEST(FileSetFormat, SpaceEntryOfNewVolume) {
  for (bool old : {false, true}) {
    std::vector<uint8_t> b(2048);
    OdBuildSpaceEntry(b.data(), 8, 2048, old, 654846);
    EXPECT_TRUE(OdCheckDescriptor(b.data(), 2048));
    EXPECT_EQ((2048u - 40) / 8 * 8, OdGet32(b.data() + 36));
    std::vector<TOdExtent> free = OdReadExtents(b.data() + 40, (int)OdGet32(b.data() + 36), 0);
    ASSERT_EQ(2u, free.size());
    // An extent length has 30 bits, so one extent holds at most 0x3FFFFFFF / 2048 = 524287 blocks.
    // The 654836 free blocks from block 10 on therefore split into 524287 and 130549.
    EXPECT_EQ(10u, free[0].position);
    EXPECT_EQ(524287u * 2048, free[0].length);
    EXPECT_EQ(old ? 0u : 1u, free[0].type);
    EXPECT_EQ(10u + 524287, free[1].position);
    EXPECT_EQ((654846u - 10 - 524287) * 2048, free[1].length);
  }
}

TEST(FileSetFormat, FileSetAndIndirectEntries) {
  uint8_t lvd[500];
  uint32_t sequence = 0;
  TOdVolumeRecord r;
  r.name = "VOL1";
  OdBuildLogicalVolume(lvd, 151, sequence, 2048, true, r);
  uint8_t fsd[512];
  OdBuildFileSet(fsd, 0, true, 2048, lvd, Time(2026, 1, 1));
  EXPECT_TRUE(OdCheckDescriptor(fsd, 512));
  EXPECT_EQ(2u * 2048, OdGet32(fsd + 400));
  EXPECT_EQ(10u, OdGet32(fsd + 404));
  EXPECT_EQ(0x02, fsd[416 + 24]) << "revision 1.02 in both layouts";
  // The last byte of the d-string is its used length: a compression byte and the 12 characters of
  // the padded name at two bytes each.
  EXPECT_EQ(25, fsd[304 + 31]);
  uint8_t ie[52];
  OdBuildIndirectEntry(ie, 9, 1, 0, 10, 2048);
  EXPECT_TRUE(OdCheckDescriptor(ie, 52));
  EXPECT_EQ(1u, OdGet32(ie + 16));
  EXPECT_EQ(3, ie[27]);
  EXPECT_EQ(10u, OdGet32(ie + 40));
  uint8_t aed[2048];
  OdBuildAllocationExtent(aed, 30, 8, 2048);
  EXPECT_TRUE(OdCheckDescriptor(aed, 2048));
  // The header takes 24 of the 2048 bytes.
  EXPECT_EQ(2024u, OdGet32(aed + 20));
}

TEST(FileSetFormat, ExtentLists) {
  uint8_t list[64] = {};
  OdPutShortExtent(list, {1, 4096, 10});
  OdPutShortExtent(list + 8, {0, 2048, 20});
  OdPutShortExtent(list + 16, {3, 2048, 99});
  OdPutShortExtent(list + 24, {0, 2048, 40});
  std::vector<TOdExtent> e = OdReadExtents(list, 64, 0);
  ASSERT_EQ(3u, e.size()) << "a continuation ends the block's list";
  EXPECT_EQ(kOdNextExtent, e[2].type);
  EXPECT_EQ(99u, e[2].position);
  // Zeroing the second descriptor leaves the first as the whole list, though filled ones follow.
  memset(list + 8, 0, 8);
  EXPECT_EQ(1u, OdReadExtents(list, 64, 0).size()) << "length 0 ends it";
  uint8_t longList[32] = {};
  OdPut32(longList, 2048);
  OdPut32(longList + 4, 77);
  ASSERT_EQ(1u, OdReadExtents(longList, 32, 1).size());
  EXPECT_EQ(77u, OdReadExtents(longList, 32, 1)[0].position);
  // An unknown descriptor type yields no extents.
  EXPECT_TRUE(OdReadExtents(list, 64, 5).empty());
}

}  // namespace
