// The new-image presets and the dialog's size check, and the image a
// preset makes.
#include <gtest/gtest.h>

#include <string>

#include "imageops.h"
#include "newimage.h"
#include "pxtest_dir.h"
#include "scsifile.h"

namespace {

// Checks the new-image presets against the size text the dialog shows, then the sector counts the
// same function refuses, and finally the image file that the first preset creates. The sector
// count handed over is the address of the last sector, so 163840 comes back unchanged from
// ReadCapacity.
TEST(NewImage, PresetsAndTheirSizes) {
  const char* sizes[] = {"320MB", "606MB", "1183MB", "2076MB", "640MB"};
  for (int i = 0; i < kImagePresetCount; ++i) {
    std::string text;
    EXPECT_TRUE(ImageSizeText("2048", kImagePresets[i].sectors, text)) << i;
    EXPECT_EQ(sizes[i], text) << kImagePresets[i].typeText;
    EXPECT_EQ(i == 4, kImagePresets[i].editable);
  }
  EXPECT_EQ(163840, kImagePresets[0].sectors);
  EXPECT_STREQ("&3.1/2\", 320 MB", kImagePresets[0].menuCaption);
}

TEST(NewImage, CountsOutOfRangeOrOverflowingDisableOk) {
  // The upper limit depends on the sector size: at 2048 bytes, 2097152 sectors make 4294967296
  // bytes, which no longer fits in 32 bits, while 4096000 sectors of 512 bytes pass.
  struct {
    int64_t sectors;
    bool ok;
  } cases[] = {{1023, false}, {1024, true},     {2097151, true}, {2097152, false},
               {3000000, false}, {4096000, false}, {4096001, false}};
  for (auto& c : cases) {
    // The text starts non-empty so that a refused count is seen to clear it.
    std::string text = "x";
    EXPECT_EQ(c.ok, ImageSizeText("2048", c.sectors, text)) << c.sectors;
    if (!c.ok) EXPECT_EQ("", text);
  }
  std::string text;
  EXPECT_TRUE(ImageSizeText("512", 4096000, text));
  EXPECT_FALSE(ImageSizeText("abc", 2048, text));
}

TEST(NewImage, ThePresetMakesItsImage) {
  std::string folder = NewTestFolder("newimage");
  ASSERT_FALSE(folder.empty());
  // A bare name gains ".odi"; an extension already there is kept in either case.
  for (const char* name : {"first", "second.odi", "third.ODI"}) {
    std::string path = folder + "\\" + EnsureOdiExtension(name);
    ASSERT_TRUE(CreateImageFile(path, 2048, kImagePresets[0].sectors)) << name;
    SCSIFileObj image;
    ASSERT_TRUE(image.OpenReadOnly(path));
    int32_t last = 0, size = 0, status = -1;
    ASSERT_TRUE(image.ReadCapacity(last, size, status));
    EXPECT_EQ(2048, size);
    EXPECT_EQ(163840, last);
  }
  EXPECT_TRUE(FileExistsAt(folder + "\\first.odi"));
  EXPECT_TRUE(FileExistsAt(folder + "\\third.ODI"));
}

}  // namespace
