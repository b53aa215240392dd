// Test helpers: a formatted OD image with volume VOL in a new test
// folder, OD files of given blocks made in it, and a progress that
// cancels (the optical disk tests).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diskcopy.h"
#include "odmglue.h"
#include "oddrives.h"
#include "pxtest_dir.h"
#include "scsifile.h"

// Cancels once the copy has asked this many times.
struct TCancelAfter : TCopyProgress {
  int left;
  explicit TCancelAfter(int n) : left(n) {}
  void Start(const std::string&) override {}
  void SetFile(const std::string&, int, int) override {}
  void StepIt() override {}
  bool Aborted() override { return left-- <= 0; }
  void Hide() override {}
};

class OdImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = NewTestFolder("odimage");
    ASSERT_FALSE(folder_.empty());
    image_ = folder_ + "\\t.img";
    {
      SCSIFileObj image;
      int32_t status = -1;
      image.CreateImage(image_, 2048, 19999, status);
      ASSERT_EQ(0, status);
    }
    ASSERT_TRUE(ProbeImageFile(image_));
    ASSERT_EQ(0, FormatOdVolume(image_, false, true, 0x0102));
    ASSERT_NO_THROW(CreateOdVolume(image_, "VOL", "", true, 90, "2030-01-02"));
    d_ = image_.substr(0, 2) + "\\VOL\\";
  }
  void TearDown() override { CloseOdUnits(); }
  // Block b's byte i is (b * 7 + i) mod 256.
  static std::vector<uint8_t> Pattern(int blocks, int blockLength) {
    std::vector<uint8_t> data((size_t)blocks * blockLength);
    for (size_t i = 0; i < data.size(); ++i) data[i] = (uint8_t)((i / blockLength + 1) * 7 + i % blockLength);
    return data;
  }
  void MakeFile(const std::string& name, int blocks, int blockLength) {
    OdFileHandle f = OdFileCreate(d_ + name, blocks, blockLength, blockLength, nullptr, false, 1);
    ASSERT_NE(kNoOdFile, f);
    std::vector<uint8_t> data = Pattern(blocks, blockLength);
    if (blocks) ASSERT_EQ(blocks * blockLength, OdFileWrite(f, data.data(), 1, blocks));
    OdFileClose(f);
  }
  std::vector<uint8_t> ReadBlock(const std::string& name, int block) {
    std::vector<uint8_t> out;
    OdFileHandle f = OdFileOpen(d_ + name);
    if (f == kNoOdFile) return out;
    uint8_t* buffer = nullptr;
    int32_t n = OdFileRead(f, buffer, block, 1);
    if (n > 0) out.assign(buffer, buffer + n);
    free(buffer);
    OdFileClose(f);
    return out;
  }
  std::string folder_, image_, d_;
};
