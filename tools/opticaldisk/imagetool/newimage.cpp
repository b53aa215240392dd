/*
 * Holds the presets, whose position is the index NewImage receives, and checks a typed image size.
 */
#include "newimage.h"

#include "imageops.h"
#include "sysutils.h"

const TImagePreset kImagePresets[kImagePresetCount] = {
    {"&3.1/2\", 320 MB", "3.1/2 inch OD, 320MB", 2048, 163840, false},
    {"3.1/&2\", 640 MB", "3.1/2 inch OD, 640MB", 2048, 310351, false},
    {"3.1/2\", 1.3 GB", "3.1/2 inch OD, 1.3 GB", 2048, 605845, false},
    {"3.1/2\", 2.3 GB", "3.1/2 inch OD, 2.3 GB", 2048, 1063146, false},
    {"User defined ...", "3.1/2 inch OD, User defined", 2048, 327680, true},
};

bool ImageSizeText(const std::string& sectorSizeText, int64_t sectors, std::string& text) {
  text.clear();
  int size;
  if (!TryStrToInt(Trim(sectorSizeText), size) || size <= 0) return false;
  if (sectors < kMinImageSectors || sectors > kMaxImageSectors) return false;
  // Multiplied in 64 bits so that overflow shows: 2048 x 163840 is 335544320, "320MB", while 2048
  // x 4096000 is 8388608000 and is refused.
  uint64_t product = (uint64_t)size * (uint64_t)sectors;
  if (product > 0xFFFFFFFFull) return false;
  text = SizeText((uint32_t)product);
  return true;
}
