// The reader of the older APN disk layout: a chain of partitions that fill
// the disk, each with a "NVR HDM" header; type-1 partitions hold a volume
// whose map file chains the free space. Numbers on the disk are big-endian.
// Works on any unit object (a drive or an image file) and only reads.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "odunittab.h"
#include "scsilib.h"

class TCopyProgress;

const int kApnMaxPartitions = 32;
const int kApnMapSlots = 200;
const int kApnMinVolumeSectors = 201;

struct ApnGeometry {
  int32_t sectorSize;
  int32_t extentsPerDescriptor;
  int32_t mapEntriesPerSector;
  int32_t descriptorBytes;
};

struct ApnPartition {
  uint8_t type;
  char volumeName[12];
  int32_t start;
  int32_t length;
};

struct ApnVolume {
  TOdUnitStatus record;
  int32_t unit;
  int32_t start;
  int32_t length;
  ApnGeometry geometry;
};

struct ApnExtent {
  int32_t first;  // relative; 0 ends the list
  int32_t length;
};

struct ApnFileInfo {
  int32_t length;
  uint8_t attributes[4];
  std::vector<ApnExtent> extents;
};

struct ApnMapEntry {
  int32_t first;
  int32_t length;
  int32_t nextSector;  // 1-based map sector, 0 ends the chain
  uint8_t nextEntry;   // 1-based entry within it
};

struct ApnFreeSpace {
  int32_t freeSectors = 0;
  int32_t highStart = 0, highLength = 0;  // the free extent with the highest start
  bool ended = false;                     // the chain reached a next sector of 0
};

class hdm {
 public:
  hdm();
  // 0, or 4 when the unit holds no consistent APN layout or cannot be read.
  int OpenUnit(SCSIObj* unit, int unitNumber);
  // Two tries 50 ms apart; READ_ERROR "Stream read error" after the second.
  std::vector<uint8_t> ReadRelative(int volume, int32_t relative, int32_t bytes);
  // BAD_FILE-style failures (an ill-formed descriptor) answer false.
  bool ReadDescriptor(int volume, int32_t relative, ApnFileInfo& info);
  bool LoadVolumeMap(int volume);
  // Follows the chain at most once round all entries read, so a loop on a
  // damaged disk ends the walk as a failure.
  ApnFreeSpace FreeSpace() const;
  int VolumeInfo(int volume, std::string& name, std::string& date, int32_t& sectorSize, int32_t& total,
                 int32_t& used);

  const std::vector<ApnPartition>& Partitions() const { return partitions_; }
  const std::vector<ApnVolume>& Volumes() const { return volumes_; }
  int32_t Total() const { return total_; }
  int32_t UnitSectorSize() const { return sectorSize_; }

 private:
  void ScanPartitions();
  std::vector<uint8_t> ReadAbsolute(int32_t sector, int32_t bytes);
  const ApnVolume* Volume(int volume) const;
  SCSIObj* unit_ = nullptr;
  int unitNumber_ = 0;
  int32_t total_ = 0, sectorSize_ = 0;
  std::vector<ApnPartition> partitions_;
  std::vector<ApnVolume> volumes_;
  std::vector<std::vector<ApnMapEntry>> map_;  // read slots; an unread one is empty
  int mapVolume_ = 0;
};

// The properties of an image: its capacity as the media size (set even when
// the image holds no APN volume) and volume 1's information. 0 when the
// image holds an APN volume. A read error after the scan escapes.
int ApnVolumeInfo(const std::string& image, std::string& name, std::string& date, int32_t& sectorSize,
                  int32_t& total, int32_t& used);
// Copies an APN disk on a drive into a new image of its used low region and
// its top 257 sectors; 0 on success, -1 on failure.
int ApnCopyIn(const std::string& drive, const std::string& image, TCopyProgress* progress,
              TScsiPort& port = SystemScsiPort());
struct ApnArea {
  int32_t first, last;
};
// The copy's plan from the disk's last sector and highest free extent: the
// areas in the order they lie in the image, the top region first when the
// used region ends below it.
std::vector<ApnArea> ApnCopyAreas(int32_t last, const ApnFreeSpace& space);
