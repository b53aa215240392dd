// Copies in from a drive served by the SCSI target: onto a read-only image
// nothing is copied, an existing image is replaced only on Yes and kept
// when the copy fails.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "odcopy.h"
#include "imageops.h"
#include "oddrives.h"
#include "odmglue.h"
#include "pxtest_dir.h"
#include "recview.h"
#include "scsifile.h"
#include "scsitarget.h"

namespace {

class OdCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = NewTestFolder("odcopy");
    ASSERT_FALSE(folder_.empty());
    // A blank disk: neither layout, so both copies are tried.
    std::string raw = folder_ + "\\Q.raw";
    HANDLE h = CreateFileA(raw.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(h);
    ASSERT_TRUE(target_.AddUnit('Q', raw, 512, 2000));
    SetOdDrivePort(target_);
  }
  void TearDown() override {
    CloseOdUnits();
    ClearOdDrives();
    SetOdDrivePort(SystemScsiPort());
  }
  void Existing(const std::string& path, bool readOnly) {
    ASSERT_TRUE(CreateImageFile(path, 2048, 4000));
    if (readOnly) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
  }
  std::string folder_;
  TScsiTarget target_;
  TRecordingView view_;
};

TEST_F(OdCopyTest, AReadOnlyImageStopsTheCopyWithNothingCopied) {
  std::string dest = folder_ + "\\ro.odi";
  Existing(dest, true);
  std::string before = ReadFileBytes(dest);
  EXPECT_FALSE(CopyInFromOd("Q:", dest, view_, nullptr, target_));
  ASSERT_EQ(1u, view_.shown.size());
  EXPECT_EQ("error File: \"ro.odi\" is write protected", view_.shown[0]);
  EXPECT_EQ(before, ReadFileBytes(dest));
  EXPECT_TRUE(target_.Requests('Q').empty());
  SetFileAttributesA(dest.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(OdCopyTest, AnExistingImageIsReplacedOnlyOnYes) {
  std::string dest = folder_ + "\\old.odi";
  Existing(dest, false);
  std::string before = ReadFileBytes(dest);
  view_.answers = {false};
  EXPECT_FALSE(CopyInFromOd("Q:", dest, view_, nullptr, target_));
  EXPECT_EQ("ask File: \"old.odi\" allready exist, overwrite?", view_.shown.back());
  EXPECT_EQ(before, ReadFileBytes(dest));
  // On Yes a copy that fails (a blank disk holds neither layout) is
  // reported and leaves the old image.
  view_.answers = {true};
  EXPECT_FALSE(CopyInFromOd("Q:", dest, view_, nullptr, target_));
  EXPECT_EQ(0u, view_.shown.back().find("error Cannot open file Q:")) << view_.shown.back();
  EXPECT_EQ(before, ReadFileBytes(dest));
  EXPECT_FALSE(FileExistsAt(dest + ".new"));
}

}  // namespace
