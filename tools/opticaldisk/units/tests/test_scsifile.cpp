// The optical disk image file: a new image's layout, reads and writes by
// area, format, open modes, and damaged images, as files in the test's
// folder.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "pxtest_dir.h"
#include "scsifile.h"

namespace {

// kN is the number of the last sector, not a count, and kS is the sector size in bytes.
const int32_t kN = 655360, kS = 1024;

class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = NewTestFolder("scsifile");
    ASSERT_FALSE(folder_.empty());
  }
  std::string Path(const char* name) { return folder_ + "\\" + name; }
  // A new image, closed again.
  std::string NewImage(const char* name, int32_t sectorSize = kS, int32_t last = kN) {
    std::string path = Path(name);
    // The object is local, so its destructor closes the file on return. CreateImage leaves the
    // image open for that object alone, and a test could not open the path otherwise.
    SCSIFileObj image;
    int32_t status = -1;
    image.CreateImage(path, sectorSize, last, status);
    EXPECT_EQ(0, status) << image.GetErrorText();
    return path;
  }
  std::vector<uint8_t> Pattern(size_t bytes, uint8_t seed) {
    std::vector<uint8_t> data(bytes);
    for (size_t i = 0; i < bytes; ++i) data[i] = (uint8_t)(i * 13 + seed + 1);
    return data;
  }
  int32_t Write(SCSIFileObj& image, int32_t start, const std::vector<uint8_t>& data) {
    // 99 is a status no test expects, so a call that leaves status untouched shows up as a
    // failure.
    int32_t count = (int32_t)data.size(), status = 99, asc = 0, ascq = 0;
    image.WriteSectors(start, count, data.data(), status, asc, ascq);
    return status;
  }
  std::vector<uint8_t> Read(SCSIFileObj& image, int32_t start, int32_t count, int32_t& status) {
    void* buffer = nullptr;
    image.ReadSectors(start, count, status, buffer);
    std::vector<uint8_t> data;
    // The count is the one ReadSectors returns, not the one asked for. A refused read gives a null
    // buffer, and the tests see an empty vector.
    if (buffer) data.assign((uint8_t*)buffer, (uint8_t*)buffer + count);
    free(buffer);
    return data;
  }
  std::string folder_;
};

std::string Bytes(const std::string& file, size_t offset, size_t length) {
  std::string all = ReadFileBytes(file);
  // An offset past the end gives an empty string and a length past the end is cut, so a short file
  // fails the comparison instead of throwing.
  return offset < all.size() ? all.substr(offset, length) : std::string();
}

// The return type has to be void for ASSERT_TRUE, which leaves this function but not the test that
// called it.
void WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_TRUE(file) << path;
  fwrite(bytes.data(), 1, bytes.size(), file);
  fclose(file);
}

std::string AsText(const std::vector<uint8_t>& data) { return std::string(data.begin(), data.end()); }

}  // namespace

TEST_F(ImageTest, NewImageLayout) {
  std::string path = Path("new.img");
  // Held by pointer so that reset() can close the file in the middle of the test, before the bytes
  // are read from outside.
  std::unique_ptr<SCSIFileObj> image(new SCSIFileObj);
  int32_t status = -1;
  image->CreateImage(path, kS, kN, status);
  ASSERT_EQ(0, status) << image->GetErrorText();
  int32_t last = 0, size = 0;
  EXPECT_TRUE(image->ReadCapacity(last, size, status));
  EXPECT_EQ(kN, last);
  EXPECT_EQ(kS, size);
  EXPECT_EQ(0, status);
  const OdImageAreaMap& map = image->AreaMap();
  EXPECT_EQ(1, map.format);
  EXPECT_EQ(2, map.count);
  // Area 1 takes the last 257 sectors, 655104 to 655360, and starts behind two blocks of 512
  // bytes, the header and the area map.
  EXPECT_EQ(kN - 256, map.areas[0].first);
  EXPECT_EQ(kN, map.areas[0].last);
  EXPECT_EQ(1024, map.areas[0].offset);
  EXPECT_EQ(0, map.areas[1].first);
  EXPECT_EQ(259, map.areas[1].last);
  // Area 2 follows area 1 directly: 1024 + 257 x 1024 = 264192.
  EXPECT_EQ(264192, map.areas[1].offset);
  // Areas are numbered from 1 here, so area 2 is areas[1].
  EXPECT_EQ(264192, image->AreaOffset(2, 0));
  // The new image is open in the object, for it alone.
  SCSIFileObj again;
  EXPECT_FALSE(again.OpenUnit(path));
  image.reset();

  // The file as another program reads it.
  std::string file = ReadFileBytes(path);
  // The file holds 259 of area 2's 260 sectors, 529408 bytes in all. Sector 259 starts exactly at
  // the end of the file.
  ASSERT_EQ(264192u + 259u * kS, file.size());
  EXPECT_EQ("NVXODIMAGE", file.substr(0, 10));
  int32_t words[4];
  // The four words from byte 12 on are version, a word that is 1 in a new image, sector size and
  // last sector. The damaged images below hit the same offsets.
  memcpy(words, file.data() + 12, sizeof words);
  EXPECT_EQ(1, words[0]);
  EXPECT_EQ(1, words[1]);
  EXPECT_EQ(kS, words[2]);
  EXPECT_EQ(kN, words[3]);
  int32_t mapWords[8];
  memcpy(mapWords, file.data() + 512, sizeof mapWords);
  // The map is format and count, then first sector, last sector and file offset for each area, as
  // 32-bit numbers.
  const int32_t wantMap[8] = {1, 2, kN - 256, kN, 1024, 0, 259, 264192};
  EXPECT_EQ(0, memcmp(wantMap, mapWords, sizeof wantMap));

  ASSERT_TRUE(again.OpenUnit(path)) << again.GetErrorText();
  EXPECT_EQ(kS, again.SectorSize());
  EXPECT_TRUE(again.ReadCapacity(last, size, status));
  EXPECT_EQ(kN, last);
  // An image has no drive letters to choose between, so selecting any unit, here Q, succeeds.
  EXPECT_TRUE(again.SelectUnit('Q'));
}

TEST_F(ImageTest, SectorsOutsideTheAreas) {
  std::string path = NewImage("grow.img");
  SCSIFileObj image;
  ASSERT_TRUE(image.OpenUnit(path));
  int32_t status = -1;
  // Sector 300 lies between area 2, which ends at 259, and area 1. Such a sector reads as zeros
  // with status 0.
  std::vector<uint8_t> data = Read(image, 300, kS, status);
  EXPECT_EQ(0, status);
  EXPECT_EQ(std::vector<uint8_t>(kS, 0), data);

  std::vector<uint8_t> sector = Pattern(kS, 1);
  EXPECT_EQ(0, Write(image, 300, sector));
  // A write behind area 2 stretches that area up to the sector written, from 259 to 300.
  EXPECT_EQ(300, image.AreaMap().areas[1].last);
  EXPECT_EQ(sector, Read(image, 300, kS, status));
  // Open for writing, the image can still be read by others.
  EXPECT_EQ(AsText(sector), Bytes(path, 264192 + 300 * kS, kS));
  int32_t last2;
  // The map's copy in the file must have grown too. The last sector of area 2 is at 512 for the
  // map, 8 for format and count, 12 for area 1's entry and 4 for area 2's first sector, byte 536.
  memcpy(&last2, ReadFileBytes(path).data() + 512 + 8 + 12 + 4, 4);
  EXPECT_EQ(300, last2);
}

TEST_F(ImageTest, AWriteSplitBetweenAreas) {
  // Area 1 = 344..600 at 1024, area 2 = 0..259 at 1024 + 257 x 512.
  const int32_t s = 512;
  std::string path = NewImage("split.img", s, 600);
  SCSIFileObj image;
  ASSERT_TRUE(image.OpenUnit(path));
  EXPECT_EQ(0, Write(image, 342, Pattern(s, 9)));  // area 2 now reaches 342
  std::vector<uint8_t> data = Pattern(4 * s, 5);
  EXPECT_EQ(0, Write(image, 342, data));  // 342..345: two sectors in each area
  // Only sector 343 is added to area 2. Sector 344 already belongs to area 1, so the write changes
  // areas there instead of stretching area 2 over it.
  EXPECT_EQ(343, image.AreaMap().areas[1].last);
  EXPECT_EQ(600, image.AreaMap().areas[0].last);
  int32_t status = -1;
  EXPECT_EQ(data, Read(image, 342, 4 * s, status));
  EXPECT_EQ(0, status);
  // Area 2 starts at byte 132608, and as its first sector is 0, sector 342 lies 342 x 512 bytes
  // further on, at 307712.
  const size_t area2 = 1024 + 257 * s;
  EXPECT_EQ(AsText(data).substr(0, 2 * s), Bytes(path, area2 + 342 * s, 2 * s));
  EXPECT_EQ(AsText(data).substr(2 * s), Bytes(path, 1024, 2 * s));
}

TEST_F(ImageTest, TheLastSectors) {
  std::string path = NewImage("top.img");
  SCSIFileObj image;
  ASSERT_TRUE(image.OpenUnit(path));
  // Reads reach the last sector, but writes stop two sectors earlier: kN - 2 is the highest sector
  // that takes one.
  struct {
    int32_t start;
    bool reads, writes;
  } rows[] = {
      {kN, true, false},      {kN - 1, true, false}, {kN - 2, true, true},
      {kN + 1, false, false}, {-1, false, false},    {0, true, true},
  };
  for (const auto& row : rows) {
    int32_t status = 99;
    std::vector<uint8_t> data = Read(image, row.start, kS, status);
    EXPECT_EQ(row.reads ? 0 : -1, status) << "read " << row.start;
    EXPECT_EQ(row.reads ? (size_t)kS : 0u, data.size()) << "read " << row.start;
    EXPECT_EQ(row.writes ? 0 : -1, Write(image, row.start, Pattern(kS, 2))) << "write " << row.start;
  }
  // The refused read hands out no buffer and a count of 0.
  int32_t count = kS, status = 0;
  void* buffer = (void*)1;
  image.ReadSectors(kN + 1, count, status, buffer);
  EXPECT_EQ(nullptr, buffer);
  EXPECT_EQ(0, count);
}

TEST_F(ImageTest, FormatZeroes260Sectors) {
  std::string path = NewImage("format.img");
  SCSIFileObj image;
  ASSERT_TRUE(image.OpenUnit(path));
  // 301 sectors are 41 more than the format clears, so sectors 260 to 300 show whether it stops in
  // time.
  std::vector<uint8_t> data = Pattern(301 * kS, 3);
  ASSERT_EQ(0, Write(image, 0, data));
  int32_t status = -1;
  image.FormatUnit(status);
  EXPECT_EQ(0, status);
  std::vector<uint8_t> after = Read(image, 0, 301 * kS, status);
  ASSERT_EQ(data.size(), after.size());
  EXPECT_EQ(std::vector<uint8_t>(260 * kS, 0), std::vector<uint8_t>(after.begin(), after.begin() + 260 * kS));
  EXPECT_TRUE(std::equal(after.begin() + 260 * kS, after.end(), data.begin() + 260 * kS));
  EXPECT_EQ(300, image.AreaMap().areas[1].last);  // the map is not changed
}

TEST_F(ImageTest, ReadOnlyFile) {
  std::string path = NewImage("readonly.img");
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  {
    SCSIFileObj image;
    // The open has to succeed although Windows refuses write access to a file with this attribute.
    EXPECT_TRUE(image.OpenUnit(path)) << image.GetErrorText();
    SCSIFileObj reader;  // shared with all
    EXPECT_TRUE(reader.OpenUnit(path)) << reader.GetErrorText();
    int32_t status = -1;
    Read(image, 0, kS, status);
    EXPECT_EQ(0, status);
    // Status 7 is the value a write-protected drive gives as its sense key, so callers can treat
    // image and drive alike.
    EXPECT_EQ(7, Write(image, 0, Pattern(kS, 1)));
    EXPECT_EQ(ERROR_ACCESS_DENIED, image.LastOsError());
    image.FormatUnit(status);
    EXPECT_EQ(7, status);
  }
  // Windows does not delete or overwrite a file while it is read-only. The block above has closed
  // both objects by now.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(ImageTest, ASecondWriterCannotOpen) {
  std::string path = NewImage("shared.img");
  std::unique_ptr<SCSIFileObj> first(new SCSIFileObj);
  ASSERT_TRUE(first->OpenUnit(path));
  SCSIFileObj second;
  EXPECT_FALSE(second.OpenUnit(path));
  // The second open must report the system's own error and must not fall back to reading, as it
  // does for a read-only file.
  EXPECT_EQ(ERROR_SHARING_VIOLATION, second.LastOsError());
  EXPECT_FALSE(second.GetErrorText().empty());
  first.reset();
  SCSIFileObj third;
  EXPECT_TRUE(third.OpenUnit(path)) << third.GetErrorText();
}

TEST_F(ImageTest, DamagedImagesDoNotOpen) {
  std::string good = ReadFileBytes(NewImage("good.img", 512, 600));
  ASSERT_GT(good.size(), 2048u);
  struct {
    const char* name;
    size_t offset;  // where the damage goes
    int32_t value;
    size_t cut;  // the file's length, 0 for all of it
  } rows[] = {
      {"wrong label", 0, 0x5858, 0},   {"version 2", 12, 2, 0},       {"43 areas", 516, 43, 0},
      {"no areas", 516, 0, 0},         {"sector size 0", 20, 0, 0},   {"no area map", 0, 0, 700},
      {"header cut short", 0, 0, 300}, {"empty", 0, 0, 1},
  };
  for (const auto& row : rows) {
    std::string bytes = good;
    if (row.cut) {
      // A cut of 0 means no cut, so the row for an empty file uses 1, which comes out as length 0.
      // Length 700 ends inside the area map and 300 inside the header.
      bytes.resize(row.cut - (row.cut == 1));
    } else {
      // The damage is four bytes, low byte first. The map block is 512 bytes with 8 for format and
      // count, so 42 entries of 12 bytes fill it and a count of 43 runs past its end.
      memcpy(&bytes[row.offset], &row.value, 4);
    }
    std::string path = Path(row.name);
    WriteBytes(path, bytes);
    {
      SCSIFileObj image;
      EXPECT_FALSE(image.OpenUnit(path)) << row.name;
      EXPECT_FALSE(image.GetErrorText().empty()) << row.name;
      int32_t last = 0, size = 0, status = 0;
      EXPECT_FALSE(image.ReadCapacity(last, size, status)) << row.name;
      // After a failed open the object must refuse writes, and the comparison below then proves
      // that the file was left alone.
      EXPECT_EQ(-1, Write(image, 0, Pattern(512, 1))) << row.name;
    }
    EXPECT_EQ(bytes, ReadFileBytes(path)) << row.name << ": opening writes nothing";
  }
}

TEST_F(ImageTest, ACutImageReadsZerosPastItsEnd) {
  std::string path = NewImage("cut.img");
  {
    SCSIFileObj image;
    ASSERT_TRUE(image.OpenUnit(path));
    ASSERT_EQ(0, Write(image, 0, Pattern(12 * kS, 4)));
  }
  // The file ends 100 bytes into area 2's sector 10.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  LARGE_INTEGER end;
  end.QuadPart = 264192 + 10 * kS + 100;
  ASSERT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file));
  CloseHandle(file);

  SCSIFileObj image;
  ASSERT_TRUE(image.OpenUnit(path));
  int32_t status = -1;
  // Sectors 8 to 11: two whole sectors and 100 bytes are still in the file, 2148 bytes, and the
  // other 1948 must come back as zeros with status 0.
  std::vector<uint8_t> data = Read(image, 8, 4 * kS, status);
  EXPECT_EQ(0, status);
  ASSERT_EQ((size_t)4 * kS, data.size());
  std::vector<uint8_t> want = Pattern(12 * kS, 4);
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 2 * kS + 100, want.begin() + 8 * kS));
  EXPECT_TRUE(std::all_of(data.begin() + 2 * kS + 100, data.end(), [](uint8_t b) { return b == 0; }));
  // Area 1 lies before area 2 in the file, so it was pre-sized; past the
  // end of the file a read stays zero too.
  data = Read(image, 200, kS, status);
  EXPECT_EQ(0, status);
  EXPECT_EQ(std::vector<uint8_t>(kS, 0), data);
}

TEST_F(ImageTest, OverlappingAreasStayInTheBuffer) {
  // Area 1 = 0..10 and area 2 = 5..20: a read from 8 to 12 starts in area
  // 1 and ends in area 2, whose first sector lies before the start.
  const int32_t s = 512;
  std::string bytes(1024 + 32 * s, '\0');
  OdImageHeader header = {};
  memcpy(header.label, kOdImageLabel, kOdImageLabelLength);
  header.version = 1;
  header.sectorSize = s;
  header.lastSector = 100;
  OdImageAreaMap map = {};
  map.format = 1;
  map.count = 2;
  map.areas[0] = {0, 10, 1024};
  // Area 1 has 11 sectors, so area 2 starts at file sector 11, counted from 0 behind the map. Its
  // own first sector is number 5.
  map.areas[1] = {5, 20, 1024 + 11 * s};
  memcpy(&bytes[0], &header, 512);
  memcpy(&bytes[512], &map, 512);
  // Each file sector is filled with its index plus 1, so one byte tells where a sector was read
  // from and none can be mistaken for zero filling.
  for (int i = 0; i < 32 * s; ++i) bytes[1024 + i] = (char)(i / s + 1);
  std::string path = Path("overlap.img");
  WriteBytes(path, bytes);

  SCSIFileObj image;
  ASSERT_TRUE(image.OpenUnit(path));
  int32_t status = -1;
  std::vector<uint8_t> data = Read(image, 8, 5 * s, status);
  EXPECT_EQ(0, status);
  ASSERT_EQ((size_t)5 * s, data.size());
  // 8, 9, 10 from area 1 (file sectors 9..11), 11 and 12 from area 2
  // (its sectors 6 and 7 from its start: file sectors 18, 19).
  const int want[5] = {9, 10, 11, 18, 19};
  // Sector 11 is the sixth after area 2's first sector, 5, so it lies at file sector 11 + 6 = 17
  // and holds 18.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(want[i], data[i * s]) << "sector " << 8 + i;
}

TEST(ImageErrors, SystemErrorsAsStatus) {
  struct {
    DWORD error;
    int32_t status;
  } rows[] = {
      {ERROR_ACCESS_DENIED, 7}, {ERROR_WRITE_PROTECT, 7}, {ERROR_HANDLE_DISK_FULL, 13},
      {ERROR_DISK_FULL, 13},    {ERROR_SHARING_VIOLATION, -1}, {ERROR_FILE_NOT_FOUND, -1},
  };
  for (const auto& row : rows) {
    SCSIFileObj image;
    // SetOsError picks up the thread's last error, so the object is built first and no other call
    // may come between these two lines.
    SetLastError(row.error);
    image.SetOsError();
    EXPECT_EQ((int32_t)row.error, image.LastOsError());
    EXPECT_FALSE(image.GetErrorText().empty()) << row.error;
    // The text is kept to 80 characters on one line, while the system's own messages usually end
    // in a line break.
    EXPECT_LE(image.GetErrorText().size(), 80u) << row.error;
    EXPECT_EQ(std::string::npos, image.GetErrorText().find('\n')) << row.error;
    int32_t status = -1;
    // The statuses follow the SCSI sense keys, 7 for data protect and 13 for volume overflow.
    // Errors without such a match stay at -1.
    image.MapOsError(status);
    EXPECT_EQ(row.status, status) << row.error;
  }
}
