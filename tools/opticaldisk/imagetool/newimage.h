// The new-image presets and the size check of the new-image dialog.
#pragma once

#include <stdint.h>

#include <string>

struct TImagePreset {
  const char* menuCaption;
  const char* typeText;
  int32_t sectorSize;
  int32_t sectors;
  bool editable;
};

const int kImagePresetCount = 5;
extern const TImagePreset kImagePresets[kImagePresetCount];

const int32_t kMinImageSectors = 1024;
const int32_t kMaxImageSectors = 4096000;

// The size of sectorSizeText x sectors: false (text empty) when the size
// text is no number, the count is out of range, or the 32-bit product
// overflows; otherwise the SizeText of the product.
bool ImageSizeText(const std::string& sectorSizeText, int64_t sectors, std::string& text);
