// The unit tables' sector I/O against the SCSI target (retries, beeps and
// sense codes) and image files (padding, descriptors, flushes).
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "odexcept.h"
#include "odunittab.h"
#include "odvolfmt.h"
#include "pxtest_dir.h"
#include "scsiblocks.h"
#include "scsifile.h"
#include "scsitarget.h"
#include "soundout.h"

namespace {

// Binds unit 1 to a simulated drive, so a test can queue SCSI failures and count the commands and
// beeps that follow. gtest builds a fresh fixture for each test, so the request counts start at
// zero.
class UnitIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = NewTestFolder("odunittab");
    ASSERT_FALSE(folder_.empty());
    ASSERT_TRUE(target_.AddUnit('E', folder_ + "\\e.raw", 2048, 400));
    ASSERT_TRUE(drive_.OpenUnit("E:\\"));
    soundLog_ = folder_ + "\\sound.log";
    UseSoundOutput(&SoundLog(soundLog_.c_str()));
    OdResetUnitTables(1, nullptr);
    OdUnitEntry(1).device = &drive_;
    OdUnitGeometry(1).sectorSize = 2048;
  }
  // The unit tables are reached through free functions and outlive the fixture, so the entry must
  // drop its pointer before drive_ is destroyed.
  void TearDown() override {
    UseSoundOutput(nullptr);
    OdUnitEntry(1).device = nullptr;
  }
  // Counts over the whole log, so the beeps of a single step are the difference of two readings.
  int Beeps() {
    std::string log = ReadFileBytes(soundLog_);
    int n = 0;
    for (size_t at = log.find("beep"); at != std::string::npos; at = log.find("beep", at + 1)) ++n;
    return n;
  }
  int Requests(uint8_t opcode) {
    int n = 0;
    for (auto& r : target_.Requests('E'))
      if (r.code == kIoctlScsiPassThroughDirect && r.opcode == opcode) ++n;
    return n;
  }
  std::string folder_, soundLog_;
  TScsiTarget target_;
  // Must stay declared after target_, which has to be constructed first and destroyed last.
  SCSIObj drive_{target_};
};

TEST_F(UnitIoTest, ReadFailingOnceIsTriedAgainAfterABeep) {
  std::vector<uint8_t> data(2048, 0x5C);
  OdWriteSectors(1, 20, 2048, data.data());
  // Sense key 3 is a medium error and 0x11 an unrecovered read error. The first READ(10) uses up
  // this one failure and the second succeeds, hence two requests.
  target_.Script('E', kScsiRead10, 3, 0x11, 0);
  uint8_t* back = OdReadSectors(1, 20, 2048);
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(0, memcmp(back, data.data(), 2048));
  free(back);
  EXPECT_EQ(1, Beeps());
  EXPECT_EQ(2, Requests(kScsiRead10));
  // Two failures use up both attempts: the running count goes from 2 to 4, so no third read is
  // sent before the throw.
  target_.Script('E', kScsiRead10, 3, 0x11, 0);
  target_.Script('E', kScsiRead10, 3, 0x11, 0);
  EXPECT_THROW(OdReadSectors(1, 20, 2048), READ_ERROR);
  EXPECT_EQ(4, Requests(kScsiRead10));
}

TEST_F(UnitIoTest, WriteRetries) {
  struct {
    int asc, failures, requests, beeps;
    bool written;
  } rows[] = {
      {0x0C, 3, 4, 2, true},   // three failures, the last retry writes
      {0x0C, 4, 4, 3, false},  // all four fail
      {0x3A, 1, 1, 0, false},  // medium not present: no retry
      {0x28, 1, 1, 0, false},  // medium changed: no retry
  };
  std::vector<uint8_t> data(2048, 0x11);
  for (auto& row : rows) {
    SCOPED_TRACE(row.asc);
    // Both counters run on from row to row. No row queues more failures than it sends requests, so
    // none is left over for the next row.
    int before = Requests(kScsiWrite10), beeps = Beeps();
    for (int i = 0; i < row.failures; ++i) target_.Script('E', kScsiWrite10, 3, row.asc, 0);
    if (row.written) {
      EXPECT_NO_THROW(OdWriteSectors(1, 30, 2048, data.data()));
    } else {
      EXPECT_THROW(OdWriteSectors(1, 30, 2048, data.data()), WRITE_ERROR);
    }
    EXPECT_EQ(row.requests, Requests(kScsiWrite10) - before);
    EXPECT_EQ(row.beeps, Beeps() - beeps);
  }
}

// Units count from 1, so 0 is refused just as 17 is. The rest checks how a unit's state turns into
// a reply code.
TEST_F(UnitIoTest, UnitsOutsideTheTablesAreARangeError) {
  EXPECT_THROW(OdUnitEntry(0), std::out_of_range);
  EXPECT_THROW(OdUnitStatus(17), std::out_of_range);
  OdUnitStatus(1).state = kOdStateBusy;
  uint8_t code = 0;
  EXPECT_TRUE(UnitStateCode(1, TOdUnitTableStates(), code));
  EXPECT_EQ(kFmsRetry, code);
  OdUnitStatus(1).state = kOdStateMounted;
  EXPECT_TRUE(UnitStateCode(1, TOdUnitTableStates(), code));
  EXPECT_EQ(kFmsAlreadyOpen, code);
}

class ImageIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string folder = NewTestFolder("odunitimg");
    ASSERT_FALSE(folder.empty());
    int32_t status = -1;
    image_.CreateImage(folder + "\\v.img", 2048, 2000, status);
    ASSERT_EQ(0, status) << image_.GetErrorText();
    OdResetUnitTables(2, nullptr);
    OdUnitEntry(2).device = &image_;
    OdUnitGeometry(2).sectorSize = 2048;
  }
  void TearDown() override { OdUnitEntry(2).device = nullptr; }
  SCSIFileObj image_;
};

TEST_F(ImageIoTest, ShortWritesArePaddedWithZeros) {
  // With the sector full of 0xFF first, zeros in bytes 512 to 2047 can only come from the padding
  // of the short write, not from an untouched image.
  std::vector<uint8_t> full(2048, 0xFF);
  OdWriteSectors(2, 300, 2048, full.data());
  std::vector<uint8_t> half(512, 0x42);
  OdWriteSectors(2, 300, 512, half.data());
  uint8_t* back = OdReadSectors(2, 300, 2048);
  EXPECT_EQ(0, memcmp(back, half.data(), 512));
  EXPECT_EQ(std::vector<uint8_t>(1536, 0), std::vector<uint8_t>(back + 512, back + 2048));
  free(back);
  OdWriteZeroSector(2, 300);
  // One byte is asked for, yet the buffer holds the whole sector, because reads are rounded up to
  // full sectors. The caller frees it.
  back = OdReadSectors(2, 300, 1);
  EXPECT_EQ(std::vector<uint8_t>(2048, 0), std::vector<uint8_t>(back, back + 2048));
  free(back);
}

TEST_F(ImageIoTest, DescriptorsAreChecked) {
  uint8_t d[512];
  OdBuildAnchor(d, 256, 2048);
  OdWriteSectors(2, 256, 512, d);
  TOdCached* anchor = OdReadDescriptorAtSector(2, 256);
  EXPECT_EQ(512, anchor->length);
  EXPECT_EQ(kOdOnDisk, anchor->state);
  EXPECT_EQ(0, memcmp(anchor->Data(), d, 512));
  free(anchor);
  // Byte 100 lies behind the 16-byte tag, so this flip leaves the tag checksum right and breaks
  // only the CRC.
  d[100] ^= 1;
  OdWriteSectors(2, 257, 512, d);
  EXPECT_THROW(OdReadDescriptorAtSector(2, 257), CHECKSUM_ERROR);
  // An unknown tag, intact, is refused too.
  d[100] ^= 1;
  OdPut16(d, 99);
  // The new id changes the tag's byte sum, so the checksum is redone. The CRC covers only the body
  // and still holds, which leaves the id as the sole reason for refusal.
  d[4] = OdTagChecksum(d);
  OdWriteSectors(2, 258, 512, d);
  EXPECT_THROW(OdReadDescriptorAtSector(2, 258), CHECKSUM_ERROR);
  EXPECT_THROW(OdReadDescriptorAtSector(2, 900), CHECKSUM_ERROR) << "zeros";
}

TEST_F(ImageIoTest, FlushWritesWhatChangedThroughThePartition) {
  uint32_t sequence = 0;
  TOdCached* pd = OdNewCached(512, 152, -1, kOdBuilt);
  OdBuildPartition(pd->Data(), 152, sequence, 2048, 2000);
  OdUnitGeometry(2).descriptors->Append(pd);
  OdUnitPartitions(2).slots[0].descriptor = pd;
  EXPECT_EQ(257 + 8, OdBlockSector(2, 8, 0));
  TOdCached* term = OdNewCached(512, 3, 0, kOdChanged);
  OdBuildTerminating(term->Data(), 3);
  // Without a new CRC at flush time, the read back below would throw CHECKSUM_ERROR. Block 3 of
  // partition 0 is sector 257 + 3 = 260.
  term->Data()[200] = 7;  // a change the retag must cover
  OdList* blocks = OdList::Create(true);
  blocks->Append(term);
  OdFlushList(2, OdUnitGeometry(2).descriptors, true);
  OdFlushList(2, blocks, true);
  EXPECT_EQ(kOdOnDisk, pd->state);
  EXPECT_EQ(kOdOnDisk, term->state);
  TOdCached* back = OdReadDescriptorAtBlock(2, 3, 0);
  EXPECT_EQ(7, back->Data()[200]);
  free(back);
  back = OdReadDescriptorAtSector(2, 152);
  EXPECT_EQ(TI_PART_DESC, OdGet16(back->Data()));
  free(back);
  OdList::Destroy(blocks);
  EXPECT_THROW(OdBlockSector(2, 1, 1), BAD_MEDIA) << "an empty slot";
}

}  // namespace

namespace {

TEST_F(UnitIoTest, AFailedFlushStopsAndKeepsWhatIsNotWritten) {
  TOdCached* first = OdNewCached(512, 150, -1, kOdChanged);
  TOdCached* second = OdNewCached(512, 151, -1, kOdChanged);
  OdBuildTerminating(first->Data(), 150);
  OdBuildTerminating(second->Data(), 151);
  OdUnitGeometry(1).descriptors->Append(first);
  OdUnitGeometry(1).descriptors->Append(second);
  // Medium not present is not retried, so one queued failure is enough to fail the flush. A write
  // of the second descriptor would have succeeded, so its unchanged state proves that the flush
  // stopped at the first. The next flush then writes both.
  target_.Script('E', kScsiWrite10, 2, 0x3A, 0);
  EXPECT_EQ(kFmsWriteError, OdFlushVolume(1));
  EXPECT_EQ(kOdChanged, first->state);
  EXPECT_EQ(kOdChanged, second->state);
  EXPECT_EQ(kFmsOk, OdFlushVolume(1));
  EXPECT_EQ(kOdOnDisk, first->state);
  EXPECT_EQ(kOdOnDisk, second->state);
}

}  // namespace
