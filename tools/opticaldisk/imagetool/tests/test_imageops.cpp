// The image tool's common operations: names, size texts, plain copies
// (replacing only when complete), new images and the boot block, on files
// in the test's folder.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "classes.h"
#include "imageops.h"
#include "pxtest_dir.h"
#include "scsifile.h"

namespace {

TEST(EnsureOdiExtension, KeepsOdiAndReplacesOthers) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"disk", "disk.odi"},         {"disk.odi", "disk.odi"}, {"disk.ODI", "disk.ODI"},
      {"disk.img", "disk.odi"},     {"C:\\a.b\\disk", "C:\\a.b\\disk.odi"},
      {"C:\\d\\x.img", "C:\\d\\x.odi"},
  };
  for (auto& c : cases) EXPECT_EQ(c.out, EnsureOdiExtension(c.in)) << c.in;
}

// Sizes are cut, not rounded, and KB begins just above 1024: 1024 is still bytes, 1025 is 1KB.
// 2048 * 1063146 is 2177323008, past the signed 32-bit range, hence the unsigned factors; over
// 1048576 it is about 2076.5, shown as 2076MB.
TEST(SizeText, UnitsByThousandTwentyFour) {
  struct {
    uint32_t bytes;
    const char* text;
  } cases[] = {{0, "0Bytes"},      {1024, "1024Bytes"},      {1025, "1KB"},   {655360, "640KB"},
               {2048u * 163840, "320MB"}, {2048u * 1063146u, "2076MB"}, {0xFFFFFFFFu, "4095MB"}};
  for (auto& c : cases) EXPECT_EQ(c.text, SizeText(c.bytes)) << c.bytes;
}

class ImageOpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = NewTestFolder("imageops");
    ASSERT_FALSE(folder_.empty());
  }
  std::string Path(const char* name) { return folder_ + "\\" + name; }
  // The file is opened without sharing, so the handle must be closed before the code under test
  // opens the path. A failed ASSERT leaves this helper, not the calling test.
  void Write(const std::string& path, const std::string& bytes) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    DWORD put = 0;
    WriteFile(h, bytes.data(), (DWORD)bytes.size(), &put, nullptr);
    CloseHandle(h);
  }
  std::string folder_;
};

// The returned number counts reads, the last empty one included: 16384 bytes are two pieces of
// 8192 plus the empty read, so 3, and an empty source gives 1.
TEST_F(ImageOpsTest, APlainCopyOfTwoFullPiecesEndsOnAnEmptyRead) {
  std::string data(16384, 0);
  for (size_t i = 0; i < data.size(); ++i) data[i] = (char)(i * 7 + 3);
  Write(Path("a.odi"), data);
  Write(Path("b.odi"), "old");
  EXPECT_EQ(3, CopyPlainFile(Path("a.odi"), Path("b.odi")));
  EXPECT_EQ(data, ReadFileBytes(Path("b.odi")));
  EXPECT_FALSE(FileExistsAt(Path("b.odi.new")));
  Write(Path("c.odi"), "");
  EXPECT_EQ(1, CopyPlainFile(Path("c.odi"), Path("d.odi")));
  EXPECT_EQ("", ReadFileBytes(Path("d.odi")));
}

TEST_F(ImageOpsTest, APlainCopyThatFailsLeavesTheOldFile) {
  EXPECT_THROW(CopyPlainFile(Path("missing.odi"), Path("b.odi")), EFOpenError);
  Write(Path("a.odi"), "new bytes");
  EXPECT_THROW(CopyPlainFile(Path("a.odi"), Path("nodir\\b.odi")), EFCreateError);
  // A destination that cannot be replaced keeps its bytes.
  Write(Path("ro.odi"), "kept");
  // The read-only attribute makes the final replacement fail, after the source could be opened.
  ASSERT_TRUE(SetFileAttributesA(Path("ro.odi").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_THROW(CopyPlainFile(Path("a.odi"), Path("ro.odi")), EFCreateError);
  EXPECT_FALSE(CreateImageFile(Path("ro.odi"), 2048, 19999));
  EXPECT_EQ("kept", ReadFileBytes(Path("ro.odi")));
  EXPECT_FALSE(FileExistsAt(Path("ro.odi.new")));
  // Windows refuses to delete a read-only file, so the attribute is taken off again.
  SetFileAttributesA(Path("ro.odi").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(ImageOpsTest, ANewImageHoldsItsSizesAndReplacesOnlyWhenMade) {
  Write(Path("n.odi"), "old image");
  ASSERT_TRUE(CreateImageFile(Path("n.odi"), 2048, 163840));
  SCSIFileObj image;
  ASSERT_TRUE(image.OpenReadOnly(Path("n.odi")));
  EXPECT_EQ(2048, image.Header().sectorSize);
  EXPECT_EQ(163840, image.Header().lastSector);
  EXPECT_FALSE(FileExistsAt(Path("n.odi.new")));
  std::string error;
  // The folder nodir does not exist, so creation fails and the optional last argument receives the
  // reason.
  EXPECT_FALSE(CreateImageFile(Path("nodir\\m.odi"), 2048, 163840, &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(ImageOpsTest, TheBootBlockIsMarkedWhenItsWordsSumToZero) {
  uint8_t block[256] = {};
  // A block of zeros also sums to zero, yet it does not count as marked.
  EXPECT_FALSE(IsBootBlockMarked(block));
  // 127 words summing to 1234, then 64302 (0xFB2E).
  for (int i = 0; i < 127; ++i) block[2 * i + 1] = i < 4 ? (i == 0 ? 0xD2 : 0) : 0;
  block[0] = 0x04;  // word 0 = 0x04D2 = 1234
  // Words are big-endian and the sum is kept to 16 bits: 1234 + 64302 = 65536, which leaves 0.
  // With 0x2F as the last byte the sum is 65537, which leaves 1.
  block[254] = 0xFB;
  block[255] = 0x2E;
  EXPECT_TRUE(IsBootBlockMarked(block));
  block[255] = 0x2F;
  EXPECT_FALSE(IsBootBlockMarked(block));
  // Only the last word set: the first 127 are all 0.
  uint8_t last[256] = {};
  last[254] = 0xFF;
  EXPECT_FALSE(IsBootBlockMarked(last));
}

TEST_F(ImageOpsTest, TheBootBlockIsReadFromSectorTwo) {
  std::string path = Path("boot.odi");
  ASSERT_TRUE(CreateImageFile(path, 2048, 19999));
  uint8_t block[256];
  ASSERT_TRUE(ReadBootBlock(path, block));
  EXPECT_FALSE(IsBootBlockMarked(block));
  {
    // The inner scope ends this object's use of the file before ReadBootBlock opens the path
    // again.
    SCSIFileObj image;
    ASSERT_TRUE(image.OpenUnit(path));
    std::vector<uint8_t> sector(2048, 0);
    sector[0] = 0x04;
    sector[1] = 0xD2;
    sector[254] = 0xFB;
    sector[255] = 0x2E;
    // The count is in bytes, one sector here. Status starts at -1 so that the 0 checked below must
    // come from the write.
    int32_t count = 2048, status = -1, asc = 0, ascq = 0;
    image.WriteSectors(2, count, sector.data(), status, asc, ascq);
    ASSERT_EQ(0, status);
  }
  ASSERT_TRUE(ReadBootBlock(path, block));
  EXPECT_TRUE(IsBootBlockMarked(block));
  EXPECT_FALSE(ReadBootBlock(Path("none.odi"), block));
}

TEST_F(ImageOpsTest, RenameAndDeleteReportTheirFailures) {
  ASSERT_TRUE(CreateImageFile(Path("a.odi"), 2048, 2000));
  std::string error;
  // The folder and the extension of the new name are dropped: C:\elsewhere\b.img becomes b.odi in
  // the image's own folder.
  ASSERT_TRUE(RenameImage(folder_, "a.odi", "C:\\elsewhere\\b.img", error));
  EXPECT_TRUE(FileExistsAt(Path("b.odi")));
  EXPECT_FALSE(FileExistsAt(Path("a.odi")));
  EXPECT_FALSE(RenameImage(folder_, "a.odi", "c", error));
  // a.odi was renamed above, so this attempt has no source. Just the start of the message is
  // compared, which leaves room for more text after the path.
  EXPECT_EQ(0u, error.find("Cannot rename a.odi to " + Path("c.odi")));
  EXPECT_TRUE(DeleteImage(Path("b.odi"), error));
  EXPECT_FALSE(DeleteImage(Path("b.odi"), error));
  EXPECT_EQ("Cannot delete " + Path("b.odi"), error);
}

}  // namespace
