// A drive unit against the project's SCSI target: the requests it sends,
// the sense answers it decodes, and the buffers it fills.
#include <gtest/gtest.h>

#include <malloc.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "pxtest_dir.h"
#include "scsiblocks.h"
#include "scsilib.h"
#include "scsitarget.h"

namespace {

// Gives a test two units on one target: E with 1000 sectors of 2048 bytes and F with 2000 sectors
// of 512. googletest builds a new fixture object for each test, so request logs and scripted
// answers do not carry over from one test to the next.
class DriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = NewTestFolder("scsidrive");
    ASSERT_FALSE(folder_.empty());
    ASSERT_TRUE(target_.AddUnit('E', folder_ + "\\e.raw", 2048, 1000));
    ASSERT_TRUE(target_.AddUnit('F', folder_ + "\\f.raw", 512, 2000));
  }
  // The READ(10) and WRITE(10) requests the unit sent, from the index on.
  std::vector<TScsiTarget::TRequest> Transfers(char letter, size_t from = 0) {
    // Sector transfers are told from other requests by their control code: OpenUnit's inquiry and
    // capacity read go out under two different codes and drop out here. The index counts requests
    // of any kind, so it has to come from Requests().size(), not from the length of an earlier
    // result.
    std::vector<TScsiTarget::TRequest> seen, all = target_.Requests(letter);
    for (size_t i = from; i < all.size(); ++i)
      if (all[i].code == kIoctlScsiPassThroughDirect) seen.push_back(all[i]);
    return seen;
  }
  std::vector<uint8_t> Pattern(size_t bytes, uint8_t seed) {
    std::vector<uint8_t> data(bytes);
    // The cast wraps at 256: with seed 3 the bytes run 3, 10, 17 and so on to 255 at index 36,
    // then 6.
    for (size_t i = 0; i < bytes; ++i) data[i] = (uint8_t)(i * 7 + seed);
    return data;
  }
  std::string folder_;
  TScsiTarget target_;
};

}  // namespace

TEST_F(DriveTest, OpenUnitReadsTheCapacity) {
  SCSIObj drive(target_);
  // An object without an open unit answers with a blank letter and a sector size of 0.
  EXPECT_EQ(' ', drive.DriveLetter());
  EXPECT_EQ(0, drive.SectorSize());
  ASSERT_TRUE(drive.OpenUnit("E:\\"));
  EXPECT_EQ("\\\\.\\E:", drive.DevicePath());
  EXPECT_EQ(2048, drive.SectorSize());
  auto requests = target_.Requests('E');
  // Opening costs exactly two requests, in this order: the inquiry, which sends no input, and then
  // one capacity read.
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ(kIoctlScsiGetInquiryData, requests[0].code);
  EXPECT_EQ(0u, requests[0].inSize);
  EXPECT_EQ(2048u, requests[0].outSize);
  EXPECT_EQ(kIoctlScsiPassThrough, requests[1].code);
  EXPECT_EQ(kScsiReadCapacity, requests[1].opcode);
  EXPECT_EQ(10, requests[1].cdbLength);
  // The READ CAPACITY(10) answer is two four-byte numbers, the last sector and the sector size,
  // hence 8 bytes.
  EXPECT_EQ(8u, requests[1].transfer);
  EXPECT_EQ(4u, requests[1].timeout);
  EXPECT_EQ(44u, requests[1].inSize);
  EXPECT_EQ(88u, requests[1].outSize);

  int32_t last = 0, size = 0, status = -1;
  EXPECT_TRUE(drive.ReadCapacity(last, size, status));
  // The capacity names the last sector, not the number of sectors: 1000 sectors counted from 0 end
  // at 999.
  EXPECT_EQ(999, last);
  EXPECT_EQ(2048, size);
  EXPECT_EQ(0, status);

  // The current letter is not opened again; another letter is.
  EXPECT_TRUE(drive.SelectUnit('E'));
  EXPECT_EQ(1, target_.Opens('E'));
  EXPECT_TRUE(drive.SelectUnit('F'));
  EXPECT_EQ(512, drive.SectorSize());
  EXPECT_EQ(1, target_.Opens('F'));
}

TEST_F(DriveTest, OpenUnitAnswers) {
  struct {
    const char* name;
    // Key and ASC of the scripted answer. In a row with -1 there is no sense to decode, so the
    // test looks at the system error instead of a fixed text.
    int key, asc;  // the first capacity answer; -1: the request fails
    int second;    // a second answer, 0 for none
    bool opens;
    size_t capacityReads;
    const char* text;
  } rows[] = {
      {"unit attention, then success", 6, 0x28, 0, true, 2, "Unit Attention  (SC =  06H ASC =  28H ASCQ =  00H)"},
      {"unit attention twice", 6, 0x28, 6, false, 2, "Unit Attention  (SC =  06H ASC =  28H ASCQ =  00H)"},
      {"no medium", 2, 0x3A, 0, false, 1, "Not Ready. Make sure that disk is inserted.  (SC =  02H ASC =  3AH ASCQ =  00H)"},
      // Key 0 is success, but the answer carries no capacity: read again.
      {"sense key 0", 0, 0, 0, true, 2, "No Sense  (SC =  00H ASC =  00H ASCQ =  00H)"},
      // The status the capacity read leaves is set first: a failed request
      // is not taken for success and read again.
      {"the request fails", -1, 0, 0, false, 1, nullptr},
  };
  for (const auto& row : rows) {
    // Each row has its own target, so a scripted answer that a row does not use up cannot reach
    // the next one.
    TScsiTarget target;
    ASSERT_TRUE(target.AddUnit('E', folder_ + "\\e.raw", 2048, 1000)) << row.name;
    target.Script('E', kScsiReadCapacity, row.key, row.asc, 0);
    // Scripted answers are used up in order. With one scripted the second capacity read gets the
    // real capacity and the unit opens; with a second unit attention the open gives up after two
    // reads.
    if (row.second) target.Script('E', kScsiReadCapacity, row.second, 0x28, 0);
    SCSIObj drive(target);
    // A bare lower-case letter must open the same unit as "E:\\" does.
    EXPECT_EQ(row.opens, drive.OpenUnit("e")) << row.name;
    size_t reads = 0;
    for (const auto& request : target.Requests('E')) reads += request.opcode == kScsiReadCapacity;
    EXPECT_EQ(row.capacityReads, reads) << row.name;
    if (row.text) {
      // The text of the last decoded sense outlives a successful retry: the first row opens the
      // unit and still reports the unit attention.
      EXPECT_EQ(row.text, drive.GetErrorText()) << row.name;
    } else {
      EXPECT_EQ(ERROR_IO_DEVICE, drive.LastOsError()) << row.name;
      EXPECT_FALSE(drive.GetErrorText().empty()) << row.name;
    }
  }
}

TEST_F(DriveTest, AnUnknownLetterDoesNotOpen) {
  SCSIObj drive(target_);
  EXPECT_FALSE(drive.OpenUnit("Q"));
  EXPECT_EQ(INVALID_HANDLE_VALUE, drive.Handle());
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, drive.LastOsError());
  int32_t count = 2048, status = 0;
  // Buffer and status start with values that the refused read must replace; a null pointer and -1
  // at the start would prove nothing.
  void* buffer = (void*)1;
  drive.ReadSectors(0, count, status, buffer);
  EXPECT_EQ(nullptr, buffer);
  EXPECT_EQ(-1, status);
}

TEST_F(DriveTest, SectorCountsAndChunks) {
  struct {
    char letter;
    int32_t start, count;
    // A chunk carries at most 32768 bytes, which is 16 sectors on E and 64 on F. A count of 70000
    // on F needs 137 sectors, as 136 hold just 69632 bytes, and goes out as 64 + 64 + 9. A count
    // of 0 still reads one sector.
    std::vector<uint32_t> blocks;  // of each READ(10)
  } rows[] = {
      {'E', 3, 0, {1}},
      {'E', 3, 2048, {1}},
      {'E', 3, 6144, {3}},
      {'E', 0, 65536, {16, 16}},
      {'F', 5, 70000, {64, 64, 9}},
      {'F', 0, 512 * 64, {64}},
      // Past 512 x 512 bytes the sector rule counts fewer sectors than the
      // bytes fill: the buffer holds all the chunks bring.
      {'F', 0, 300000, {64, 64, 64, 64, 64, 64, 64, 64, 64, 10}},
  };
  for (const auto& row : rows) {
    SCSIObj drive(target_);
    ASSERT_TRUE(drive.OpenUnit(std::string(1, row.letter)));
    // Taken after the open, so that the inquiry and the capacity read lie before the index.
    size_t from = target_.Requests(row.letter).size();
    int32_t count = row.count, status = -1;
    void* buffer = nullptr;
    drive.ReadSectors(row.start, count, status, buffer);
    EXPECT_EQ(0, status) << row.count;
    ASSERT_NE(nullptr, buffer) << row.count;
    auto reads = Transfers(row.letter, from);
    ASSERT_EQ(row.blocks.size(), reads.size()) << row.count;
    // Chunks must follow each other without gap or overlap: the 70000-byte row starts at sector 5
    // and goes on at 69 and 133.
    uint32_t lba = (uint32_t)row.start;
    for (size_t i = 0; i < reads.size(); ++i) {
      EXPECT_EQ(kScsiRead10, reads[i].opcode) << row.count << " chunk " << i;
      EXPECT_EQ(1, reads[i].dataIn);
      EXPECT_EQ(8u, reads[i].timeout);
      EXPECT_EQ(80u, reads[i].inSize);
      EXPECT_EQ(80u, reads[i].outSize);
      EXPECT_EQ(lba, reads[i].lba) << row.count << " chunk " << i;
      EXPECT_EQ(row.blocks[i], reads[i].blocks) << row.count << " chunk " << i;
      EXPECT_EQ(row.blocks[i] * (uint32_t)drive.SectorSize(), reads[i].transfer) << row.count << " chunk " << i;
      lba += row.blocks[i];
    }
    // Every answer lands inside the buffer handed out, which holds the count.
    const uint8_t* end = (const uint8_t*)buffer + _msize(buffer);
    EXPECT_GE(_msize(buffer), (size_t)row.count);
    for (const auto& read : reads) EXPECT_LE((const uint8_t*)read.data + read.transfer, end) << row.count;
    // The buffer comes from the C heap and belongs to the caller, who releases it with free after
    // each read.
    free(buffer);
  }
}

TEST_F(DriveTest, WrittenSectorsReadBack) {
  SCSIObj drive(target_);
  ASSERT_TRUE(drive.OpenUnit("F"));
  // 70000 bytes end inside a sector: the last chunk goes out of a padded
  // copy, not past the caller's bytes.
  std::vector<uint8_t> data = Pattern(70000, 3);
  // The outputs start at -1, a value that a successful write has to overwrite in status.
  int32_t count = (int32_t)data.size(), status = -1, asc = -1, ascq = -1;
  drive.WriteSectors(100, count, data.data(), status, asc, ascq);
  EXPECT_EQ(0, status);
  auto writes = Transfers('F');
  ASSERT_EQ(3u, writes.size());
  for (const auto& write : writes) {
    EXPECT_EQ(kScsiWrite10, write.opcode);
    EXPECT_EQ(0, write.dataIn);
    const uint8_t* at = (const uint8_t*)write.data;
    // A chunk sent straight from the caller's memory must end inside it. A chunk sent from a copy
    // has an address elsewhere and is passed over. After two chunks of 32768 bytes 4464 are left,
    // while 9 sectors take 4608.
    if (at >= data.data() && at < data.data() + data.size()) {
      EXPECT_LE(at + write.transfer, data.data() + data.size()) << "the write at " << write.lba;
    }
  }
  // Two chunks of 64 sectors come first, so the third starts at 100 + 128 = 228.
  EXPECT_EQ(228u, writes[2].lba);
  EXPECT_EQ(9u, writes[2].blocks);

  void* buffer = nullptr;
  // 137 whole sectors of 512 bytes, so that the filling behind the caller's last byte is read back
  // as well.
  count = 70144;
  drive.ReadSectors(100, count, status, buffer);
  ASSERT_EQ(0, status);
  ASSERT_NE(nullptr, buffer);
  EXPECT_EQ(0, memcmp(data.data(), buffer, data.size()));
  // The last sector is filled up with zeros: 70144 - 70000 = 144 bytes, not whatever lay behind
  // the caller's data.
  std::vector<uint8_t> zeros(144, 0);
  EXPECT_EQ(0, memcmp(zeros.data(), (uint8_t*)buffer + 70000, 144));
  free(buffer);
}

TEST_F(DriveTest, AnswersTheBufferCannotHoldStayInIt) {
  // A driver that claims more bytes than it moved must not push the next
  // chunk past the buffer.
  target_.SetOverstated('F', true);
  SCSIObj drive(target_);
  ASSERT_TRUE(drive.OpenUnit("F"));
  int32_t count = 70000, status = -1;
  void* buffer = nullptr;
  drive.ReadSectors(0, count, status, buffer);
  ASSERT_NE(nullptr, buffer);
  // 70000 bytes rounded up to 137 sectors of 512. With no spare room behind them, a chunk placed
  // by the claimed byte count would end past the block.
  EXPECT_EQ(70144u, _msize(buffer));
  const uint8_t* end = (const uint8_t*)buffer + _msize(buffer);
  for (const auto& read : Transfers('F'))
    EXPECT_LE((const uint8_t*)read.data + read.transfer, end) << "the read at " << read.lba;
  free(buffer);
}

TEST_F(DriveTest, SenseAnswers) {
  // One drive object serves the whole test on purpose: the later steps check what an earlier
  // decoded answer left in it.
  SCSIObj drive(target_);
  ASSERT_TRUE(drive.OpenUnit("E"));
  int32_t count = 4096, status = 0, asc = 0, ascq = 0;
  void* buffer = nullptr;

  // A medium error once, then the read succeeds.
  target_.Script('E', kScsiRead10, 3, 0x11, 0);
  drive.ReadSectors(0, count, status, buffer);
  EXPECT_EQ(3, status);
  EXPECT_EQ("Medium error  (SC =  03H ASC =  11H ASCQ =  00H)", drive.GetErrorText());
  // Releasing after a failed read holds in either case, because free accepts a null pointer.
  free(buffer);
  drive.ReadSectors(0, count, status, buffer);
  EXPECT_EQ(0, status);
  free(buffer);

  // Sense areas in another format change nothing.
  for (int code : {0x71, 0x72}) {
    target_.Script('E', kScsiRead10, 4, 0x44, 0, code);
    drive.ReadSectors(0, count, status, buffer);
    EXPECT_EQ(-1, status) << code;
    // The text is still that of the medium error from the first read. The good read in between did
    // not clear it, and the undecoded answers did not replace it.
    EXPECT_EQ("Medium error  (SC =  03H ASC =  11H ASCQ =  00H)", drive.GetErrorText()) << code;
    free(buffer);
  }

  // A medium error in the middle of a transfer ends it there.
  target_.Script('E', kScsiWrite10, 3, 0x0C, 2, 0x70, 4);
  size_t before = Transfers('E').size();
  // 40960 bytes are 20 sectors of 2048, more than the 16 of one chunk. A second request would
  // therefore follow if the error did not end the transfer.
  std::vector<uint8_t> data = Pattern(40960, 1);
  count = (int32_t)data.size();
  drive.WriteSectors(0, count, data.data(), status, asc, ascq);
  EXPECT_EQ(3, status);
  EXPECT_EQ(0x0C, asc);
  EXPECT_EQ(2, ascq);
  EXPECT_EQ(before + 1, Transfers('E').size());

  // A write-protected unit.
  target_.SetWriteProtected('E', true);
  count = 2048;
  drive.WriteSectors(0, count, data.data(), status, asc, ascq);
  // Sense key 7 is data protect, and ASC 27H says that the medium is write protected.
  EXPECT_EQ(7, status);
  EXPECT_EQ(0x27, asc);
  // The format request decodes its sense as the transfers do, so the same key comes back in
  // status.
  drive.FormatUnit(status);
  EXPECT_EQ(7, status);
  target_.SetWriteProtected('E', false);
  drive.FormatUnit(status);
  EXPECT_EQ(0, status);
  auto requests = target_.Requests('E');
  EXPECT_EQ(kScsiFormatUnit, requests.back().opcode);
  EXPECT_EQ(6, requests.back().cdbLength);
  // Formatting gets a far longer limit than the other requests, 4000 against 8 for a sector read
  // and 4 for the capacity.
  EXPECT_EQ(4000u, requests.back().timeout);
  EXPECT_EQ(0u, requests.back().transfer);
}

// Feeds sense bytes straight to the decoder. The target has no units and nothing is opened, so the
// decoder must work without a device.
TEST(DecodeSense, Formats) {
  struct {
    uint8_t response, key, asc, ascq;
    int32_t status;
    const char* text;
  } rows[] = {
      {0x70, 2, 0x3A, 0, 2, "Not Ready. Make sure that disk is inserted.  (SC =  02H ASC =  3AH ASCQ =  00H)"},
      {0xF0, 0x37, 0x28, 1, 7, "Data protect  (SC =  07H ASC =  28H ASCQ =  01H)"},  // valid bit and flags
      {0x70, 15, 0xAB, 0xCD, 15, "Reserved  (SC =  0FH ASC =  ABH ASCQ =  CDH)"},
      {0x71, 3, 0x11, 0, -1, "before"},
      {0x72, 3, 0x11, 0, -1, "before"},
  };
  for (const auto& row : rows) {
    TScsiTarget target;
    SCSIObj drive(target);
    // Fixed format: byte 0 holds the response code, the low four bits of byte 2 the key, bytes 12
    // and 13 ASC and ASCQ. The row with 0xF0 and 0x37 must therefore decode as response 0x70 and
    // key 7.
    uint8_t sense[24] = {row.response, 0, row.key};
    sense[12] = row.asc;
    sense[13] = row.ascq;
    int32_t status = -1, asc = -1, ascq = -1;
    drive.DecodeSense(sense, status, asc, ascq);
    EXPECT_EQ(row.status, status) << (int)row.response;
    // A refused format must leave the outputs as they were, and a fresh object then has an empty
    // text; the row's own text is not compared.
    if (row.status == -1) {
      EXPECT_EQ(-1, asc);
      EXPECT_EQ("", drive.GetErrorText());
    } else {
      EXPECT_EQ(row.text, drive.GetErrorText());
      EXPECT_EQ(row.asc, asc);
      EXPECT_EQ(row.ascq, ascq);
    }
  }
}
