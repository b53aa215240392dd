/*
 * Reads the APN layout from a drive or an image file and copies such a disk into an image.
 * OpenUnit scans the partition headers into lists, LoadVolumeMap then reads one volume's map
 * sectors, and FreeSpace and VolumeInfo work on that loaded map, so the calls must come in this
 * order. Sector numbers inside a volume are relative and start at 1, while those on the unit start
 * at 0; ReadRelative converts between them. The copy uses the free space at the end of the disk to
 * decide which sectors it can leave out.
 */
#include "hdm.h"

#include <stdlib.h>
#include <string.h>

#include "classes.h"
#include "diskcopy.h"
#include "oddrives.h"
#include "odexcept.h"
#include "scsifile.h"

namespace {

// In each row the descriptor's bytes are 106 + 10 per extent, for example 106 + 10 * 40 = 506. The
// map entries take 14 bytes each and must fit the sector: 36 * 14 = 504 of 512.
const ApnGeometry kGeometries[] = {
    {256, 14, 18, 246},
    {512, 40, 36, 506},
    {1024, 91, 73, 1016},
    {2048, 194, 146, 2046},
};

// The first byte is widened to unsigned before the shift, so a set top bit does not overflow an
// int. Such a number comes out negative and fails the range checks of the callers: 00 00 02 00
// gives 512.
int32_t Be32(const uint8_t* p) { return (int32_t)((uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]); }

// A scan that found the layout inconsistent.
class illegal_lable : public Exception {
 public:
  explicit illegal_lable(const AnsiString& m) : Exception(m) {}
};

// Padding may be spaces or zero bytes, also mixed.
bool Blank(const uint8_t* p, int n) {
  for (int i = 0; i < n; ++i)
    if (p[i] != ' ' && p[i] != 0) return false;
  return true;
}

}  // namespace

// The slots exist from the start and are never resized, so FreeSpace may look at map_[0] before a
// map is loaded.
hdm::hdm() : map_(kApnMapSlots) {}

std::vector<uint8_t> hdm::ReadAbsolute(int32_t sector, int32_t bytes) {
  for (int attempt = 0;; ++attempt) {
    void* buffer = nullptr;
    // The read is rounded up to whole sectors: 146 bytes on 512-byte sectors ask for 512, and 1016
    // bytes on 256-byte sectors ask for 1024. Only the bytes asked for are returned.
    int32_t count = sectorSize_ * ((bytes + sectorSize_ - 1) / sectorSize_), status = -1;
    unit_->ReadSectors(sector, count, status, buffer);
    if (status == 0 && buffer && count >= bytes) {
      std::vector<uint8_t> data((uint8_t*)buffer, (uint8_t*)buffer + bytes);
      free(buffer);
      return data;
    }
    // A failed try may still have handed over a buffer; it is released before the retry or the
    // throw, and free accepts null.
    free(buffer);
    if (attempt == 1)
      throw READ_ERROR("Stream read error " + std::string(1, unit_->DriveLetter()) + ":\\ Unit Status: " +
                       unit_->GetErrorText());
    Sleep(50);
  }
}

// The unit is kept by pointer and not owned, so it must outlive the reads. A failed scan empties
// both lists, so no half-read layout remains.
int hdm::OpenUnit(SCSIObj* unit, int unitNumber) {
  unit_ = unit;
  unitNumber_ = unitNumber;
  partitions_.clear();
  volumes_.clear();
  try {
    ScanPartitions();
    return 0;
  } catch (const std::exception&) {
    partitions_.clear();
    volumes_.clear();
    return 4;
  }
}

void hdm::ScanPartitions() {
  int32_t last = 0, size = 0, status = -1;
  if (!unit_->ReadCapacity(last, size, status) || status != 0 || size <= 0) throw BAD_MEDIA("BAD_MEDIA");
  total_ = last + 1;
  sectorSize_ = size;
  int32_t sector = 0, accounted = 0;
  // The partitions must follow each other without gaps until they cover the unit. Each length is
  // at least 1 and no more than what is left, so the scan advances and cannot run past the end.
  // With 1000 sectors and partitions of 300 and 700, the second header is read at sector 300.
  while (accounted < total_) {
    std::vector<uint8_t> h = ReadAbsolute(sector, 146);
    int32_t length = Be32(&h[20]);
    uint8_t type = h[56];
    if (memcmp(h.data(), "NVR HDM", 7) != 0 || length < 1 || length > total_ - accounted || type > 1)
      throw illegal_lable("illegal_lable");
    if ((int)partitions_.size() == kApnMaxPartitions) throw illegal_lable("illegal_lable");
    ApnPartition p;
    p.type = type;
    memcpy(p.volumeName, &h[58], 12);
    p.start = sector;
    p.length = length;
    partitions_.push_back(p);
    // Type 0 partitions are listed but get no volume, so a volume's number can differ from its
    // partition's.
    if (type == 1) {
      int32_t volumeSize = Be32(&h[98]);
      if (length < kApnMinVolumeSectors || volumeSize != sectorSize_) throw illegal_lable("illegal_lable");
      ApnVolume v;
      memset(&v.record, 0, sizeof v.record);
      v.record.state = 1;
      v.record.ownVolume = 1;
      v.record.zero = 2;
      memcpy(v.record.name, &h[58], 12);
      memcpy(v.record.owner, &h[74], 4);
      v.record.revision = Be32(&h[70]);
      memcpy(v.record.created, &h[88], 10);
      memcpy(v.record.expires, &h[78], 10);
      v.record.sectorSize = volumeSize;
      v.record.sectorsPerTrack = Be32(&h[102]);
      // A field that is not blank leaves the total at 0, and the disk copy refuses a first volume
      // with that total.
      v.record.totalSectors = Blank(&h[24], 12) ? length : 0;
      v.unit = unitNumber_;
      v.start = sector;
      v.length = length;
      // The geometry row can be the 256-byte one although the sectors are larger. The volume then
      // keeps its real sector size in the record, and only the descriptor and map layout follow
      // the smaller row.
      int32_t row = Be32(&h[138]) == 1 ? 256 : volumeSize;
      bool found = false;
      for (const ApnGeometry& g : kGeometries)
        if (g.sectorSize == row) {
          v.geometry = g;
          found = true;
        }
      if (!found) throw illegal_lable("illegal_lable");
      volumes_.push_back(v);
    }
    sector += length;
    accounted += length;
  }
}

const ApnVolume* hdm::Volume(int volume) const {
  return volume >= 1 && volume <= (int)volumes_.size() ? &volumes_[volume - 1] : nullptr;
}

std::vector<uint8_t> hdm::ReadRelative(int volume, int32_t relative, int32_t bytes) {
  const ApnVolume* v = Volume(volume);
  if (!v || relative < 1 || relative > v->length) throw READ_ERROR("Stream read error");
  // Relative sector 1 is the volume's first, hence the - 1: in a volume starting at 300, relative
  // 6 is unit sector 305.
  return ReadAbsolute(v->start + relative - 1, bytes);
}

// The length and attributes are filled in before the checks, so they are set even when a
// descriptor read in full is answered with false. A read error is thrown, not answered.
bool hdm::ReadDescriptor(int volume, int32_t relative, ApnFileInfo& info) {
  const ApnVolume* v = Volume(volume);
  if (!v) return false;
  const ApnGeometry& g = v->geometry;
  std::vector<uint8_t> d = ReadRelative(volume, relative, g.descriptorBytes);
  info.length = Be32(&d[4]);
  info.attributes[0] = d[60];
  info.attributes[1] = d[66];
  info.attributes[2] = d[67];
  info.attributes[3] = d[68];
  info.extents.clear();
  if (Be32(&d[0]) != 0) return false;
  int64_t sum = 0, limit = ((int64_t)Be32(&d[4]) + Be32(&d[62])) * d[60];
  bool ended = false;
  // Extents lie 10 bytes apart from offset 106 and use 8 of them. A start of 0 ends the list, and
  // an entry in use after that makes the descriptor ill-formed.
  for (int i = 0; i < g.extentsPerDescriptor && 106 + 10 * i + 8 <= g.descriptorBytes; ++i) {
    ApnExtent e{Be32(&d[106 + 10 * i]), Be32(&d[110 + 10 * i])};
    if (e.first == 0) {
      ended = true;
      continue;
    }
    if (ended || e.first < 1 || e.length < 1) return false;
    // Summed in 64 bits, because two large values from the disk could overflow 32. An extent at 10
    // of length 5 ends at 14, which must lie in the volume.
    if ((int64_t)e.first + e.length - 1 > v->length) return false;
    sum += e.length;
    info.extents.push_back(e);
  }
  return sum <= limit;
}

bool hdm::LoadVolumeMap(int volume) {
  for (auto& slot : map_) slot.clear();
  // Cleared first and set only at the end, so after a failed or broken-off load VolumeInfo refuses
  // to answer.
  mapVolume_ = 0;
  const ApnVolume* v = Volume(volume);
  ApnFileInfo info;
  if (!v || !ReadDescriptor(volume, 6, info) || info.length <= 0) return false;
  int entries = v->geometry.mapEntriesPerSector;
  size_t slot = 0;
  for (const ApnExtent& e : info.extents)
    for (int32_t s = 0; s < e.length && slot < map_.size(); ++s, ++slot) {
      std::vector<uint8_t> data;
      try {
        data = ReadRelative(volume, e.first + s, entries * 14);
      } catch (const std::exception&) {
        throw READ_ERROR("Bad file volmap ");
      }
      for (int k = 0; k < entries; ++k) {
        const uint8_t* p = &data[14 * k];
        map_[slot].push_back(ApnMapEntry{Be32(p), Be32(p + 4), Be32(p + 8), p[12]});
      }
    }
  mapVolume_ = volume;
  return true;
}

ApnFreeSpace hdm::FreeSpace() const {
  ApnFreeSpace out;
  if (map_[0].empty()) return out;
  size_t bound = 0;
  for (const auto& slot : map_) bound += slot.size();
  // The first entry of the first map sector is the head: the walk starts at its link, and its own
  // extent is not counted.
  int32_t sector = map_[0][0].nextSector;
  int entry = map_[0][0].nextEntry;
  bool any = false;
  for (size_t steps = 0; steps <= bound; ++steps) {
    if (sector == 0) {
      out.ended = true;
      return out;
    }
    // A link to an unread slot or a missing entry returns with ended still false, so callers can
    // tell the partial sum from a complete one.
    if (sector < 1 || sector > kApnMapSlots || map_[sector - 1].empty() || entry < 1 ||
        entry > (int)map_[sector - 1].size())
      return out;
    const ApnMapEntry& e = map_[sector - 1][entry - 1];
    if (e.first != 0) {
      out.freeSectors += e.length;
      if (!any || e.first > out.highStart) {
        out.highStart = e.first;
        out.highLength = e.length;
        any = true;
      }
    }
    sector = e.nextSector;
    entry = e.nextEntry;
  }
  return out;  // more steps than entries: the chain loops
}

// Needs the map of this very volume loaded and a free chain that ended properly. The outputs are
// written only after these checks. Name and date have fixed widths and keep their padding.
int hdm::VolumeInfo(int volume, std::string& name, std::string& date, int32_t& sectorSize, int32_t& total,
                    int32_t& used) {
  const ApnVolume* v = Volume(volume);
  if (!v || mapVolume_ != volume) return 4;
  ApnFreeSpace space = FreeSpace();
  if (!space.ended) return 4;
  name.assign(v->record.name, 12);
  date.assign(v->record.created, 10);
  sectorSize = v->record.sectorSize;
  total = v->record.totalSectors;
  used = total - space.freeSectors;
  return 0;
}

int ApnVolumeInfo(const std::string& image, std::string& name, std::string& date, int32_t& sectorSize,
                  int32_t& total, int32_t& used) {
  ClearOdDrives();
  // Clears the drive table on each way out, exceptions included. Declared before the file and the
  // reader, it is destroyed after them.
  struct Cleanup {
    ~Cleanup() { ClearOdDrives(); }
  } cleanup;
  int unitNumber = 0;
  if (ProbeImageFile(image)) unitNumber = OdDriveIndex(image);
  SCSIFileObj file;
  if (!file.OpenReadOnly(image)) return 4;
  int32_t last = 0, size = 0, status = -1;
  if (!file.ReadCapacity(last, size, status) || status != 0) return 4;
  // Set from the capacity before the scan, so the caller has the media size even when 4 is
  // returned; VolumeInfo replaces both values on success.
  sectorSize = size;
  total = last + 1;
  hdm reader;
  if (reader.OpenUnit(&file, unitNumber) != 0) return 4;
  if (!reader.LoadVolumeMap(1)) return 4;
  return reader.VolumeInfo(1, name, date, sectorSize, total, used);
}

// Only a highest free extent that reaches the disk's end shortens the used region. With last 9999
// and free space from 3000 for 7000 sectors, the areas are 9743 to 9999 and then 0 to 3000. If the
// used end reaches 9743 or more, one area covers the disk, so the two never overlap.
std::vector<ApnArea> ApnCopyAreas(int32_t last, const ApnFreeSpace& space) {
  int32_t top = last - 256;
  int32_t highEnd = space.highStart + space.highLength - 1;
  int32_t usedEnd = space.highLength > 0 && highEnd >= last ? space.highStart : last;
  if (usedEnd < top) return {{top, last}, {0, usedEnd}};
  return {{0, last}};
}

namespace {

// The disk to image copy over the APN layout: the source opened as a plain
// drive, the areas from the volume map.
class TApnFileCopy : public TDiskFileCopy {
 public:
  using TDiskFileCopy::TDiskFileCopy;
  void OpenSource(const std::string& name) override { TDiskCopy::OpenSource(name); }
  int Copy(const std::string& source, const std::string& destination) override {
    int result = -1;
    try {
      OpenSource(source);
      hdm reader;
      if (reader.OpenUnit(source_, 0) != 0 || !reader.LoadVolumeMap(1)) throw EReadError("Not an APN disk");
      ApnFreeSpace space = reader.FreeSpace();
      if (!space.ended || reader.Volumes().empty() || reader.Volumes()[0].record.totalSectors <= 0)
        throw EReadError("Not an APN disk");
      const int32_t last = sourceLast, size = sourceSectorSize;
      std::vector<ApnArea> areas = ApnCopyAreas(last, space);
      // The target is opened only once the layout and the free chain have proved good, so another
      // kind of disk fails before the destination is touched.
      OpenTarget(destination);
      StartImage(size, last);
      if (progress_) progress_->Start("Copy in OD");
      map_.count = (int32_t)areas.size();
      int32_t offset = kOdImageDataOffset, steps = 0;
      for (size_t i = 0; i < areas.size(); ++i) {
        // An area's offset is where the previous one's data ends. With 512-byte sectors a top
        // region of 257 sectors puts the second area 131584 bytes after the first.
        map_.areas[i] = OdImageArea{areas[i].first, areas[i].last, offset};
        offset += (areas[i].last - areas[i].first + 1) * size;
        steps += areas[i].last - areas[i].first;
      }
      if (progress_) progress_->SetFile(destination, 1, steps);
      void* block = &header_;
      WriteChunk(0, sizeof header_, block);
      block = &map_;
      WriteChunk(0, sizeof map_, block);
      for (size_t i = 0; i < areas.size(); ++i) {
        // Each area is sought explicitly at the offset recorded in the map, so the data lies where
        // the written map says.
        LARGE_INTEGER to, at;
        to.QuadPart = map_.areas[i].offset;
        if (!SetFilePointerEx(image_, to, &at, FILE_BEGIN) || at.QuadPart != to.QuadPart)
          throw EWriteError("File: " + destination + " is corrupt");
        CopyRange(areas[i].first, areas[i].last, size);
      }
      result = progress_ && progress_->Aborted() ? -1 : 0;
    } catch (const std::exception&) {
      result = -1;
    }
    FreeDrives();
    CloseImage();
    return result;
  }
};

}  // namespace

int ApnCopyIn(const std::string& drive, const std::string& image, TCopyProgress* progress, TScsiPort& port) {
  if (drive.empty() || !ProbeOdDrive(drive[0], false, port)) return -1;
  TApnFileCopy copy(progress, port);
  return copy.Copy(drive, image);
}
