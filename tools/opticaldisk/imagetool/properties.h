// What the properties dialog shows of an image: the volume format found
// (the APN layout first, then the library's own), the sizes, the boot mark
// and the file's write protection.
#pragma once

#include <stdint.h>

#include <string>

struct TImageProperties {
  std::string fileName, volumeName, mediaSize, volumeSectors, sectorSize, usedSize, usedSectors, date;
  std::string format;  // "Unformatted", "APN" or "NSR02", and "  Marked Bootable"
  bool writeProtected = false;
};

// The volume layer's view of a formatted image, the image added as the only
// unit and released again; 0 on success.
int ReadUdfImageInfo(const std::string& path, std::string& name, std::string& date, int32_t& used,
                     int32_t& total, int32_t& sectorSize);
// Errors of the readers after the APN partition scan escape.
TImageProperties GatherImageProperties(const std::string& path);
// Sets or clears the read-only attribute; false with "Cannot change File
// Attributes " + path.
bool SetWriteProtected(const std::string& path, bool on, std::string& error);
