// An optical disk image file behind the drive unit's six operations: the
// volume layer reads, writes and formats an image as it does a drive.
// An image stores areas, runs of sectors kept contiguously in the file;
// sectors in no area read as zeros.
#pragma once

#include <windows.h>
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "scsilib.h"

const char kOdImageLabel[] = "NVXODIMAGE";
const int kOdImageLabelLength = 10;
const int kOdImageMaxAreas = 42;
const int kOdImageDataOffset = 1024;

// Block 0, at offset 0.
struct OdImageHeader {
  char label[kOdImageLabelLength];
  uint8_t zero[2];
  int32_t version;     // 1
  int32_t headerWord;  // 1, written, not checked
  int32_t sectorSize;
  int32_t lastSector;  // what the capacity query reports
  uint8_t rest[484];
};

struct OdImageArea {
  int32_t first;
  int32_t last;    // the highest sector stored so far
  int32_t offset;  // of the first sector's data
};

// Block 1, at offset 512. Areas are numbered from 1.
struct OdImageAreaMap {
  int32_t format;  // 1; -2 marks a map the image-to-disk copy refuses
  int32_t count;   // 1 to 42
  OdImageArea areas[kOdImageMaxAreas];
};

static_assert(sizeof(OdImageHeader) == 512, "image header");
static_assert(offsetof(OdImageHeader, version) == 12, "header version");
static_assert(offsetof(OdImageHeader, sectorSize) == 20, "header sector size");
static_assert(offsetof(OdImageHeader, lastSector) == 24, "header last sector");
static_assert(sizeof(OdImageAreaMap) == 512, "area map");
static_assert(offsetof(OdImageAreaMap, areas) == 8, "first area");

class SCSIFileObj : public SCSIObj {
 public:
  SCSIFileObj();
  ~SCSIFileObj() override;

  void ReadSectors(int32_t start, int32_t& count, int32_t& status, void*& buffer) override;
  // asc and ascq are not set.
  void WriteSectors(int32_t start, int32_t& count, const void* buffer, int32_t& status, int32_t& asc,
                    int32_t& ascq) override;
  bool ReadCapacity(int32_t& lastSector, int32_t& sectorSize, int32_t& status) override;
  // Zeroes the first 260 sectors of the last area, where the volume layer
  // keeps its recognition and descriptor sequences.
  void FormatUnit(int32_t& status) override;
  // Reads the header and the area map; writes nothing.
  bool OpenUnit(const std::string& fileName) override;
  // The same with the file opened for reading only, shared with writers.
  bool OpenReadOnly(const std::string& fileName);
  bool SelectUnit(char) override { return true; }

  // A new image of two areas, replacing any file of the name, left open.
  void CreateImage(const std::string& fileName, int32_t sectorSize, int32_t lastSector, int32_t& status);

  // Opened for reading only and shared with every other opener (a server
  // that reads an image another program keeps open); before OpenUnit.
  void SetReadShared() {
    access_ = GENERIC_READ;
    share_ = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  }
  std::string FileName() const { return fileName_; }
  const OdImageHeader& Header() const { return header_; }
  const OdImageAreaMap& AreaMap() const { return map_; }

  // The area (1-based) that holds the sector, 0 when none; the first match wins.
  int FindArea(int32_t sector) const;
  // The area that holds first, 0 when none, and whether last lies in it.
  int FindAreaRange(int32_t first, int32_t last, bool& sameArea) const;
  // The file offset of a sector of an area; "Corrupt file: " below its first.
  int64_t AreaOffset(int area, int32_t sector) const;
  // Sets the status from the last system error: 7 for access denied or
  // write protect, 13 for a full disk; others leave it.
  void MapOsError(int32_t& status) const;

 protected:
  bool EnsureOpen() override;
  // The file is made at least offset + bytes long.
  void ExtendFile(int64_t offset, int64_t bytes);

 private:
  void CloseFile();
  // A failure of the system (its last error kept for the error text), and
  // one of the image itself.
  template <class E>
  [[noreturn]] void Raise(const std::string& text) const;
  template <class E>
  [[noreturn]] void Fail(const std::string& text) const;
  // The error text of a caught failure: the system's message for the last
  // error, the failure's own text when there is none.
  void TakeError(const std::string& text);
  bool SeekTo(int64_t offset);
  uint32_t ReadAt(int64_t offset, void* data, uint32_t length);
  void WriteAt(int64_t offset, const void* data, uint32_t length);
  void WriteAreaMap();
  bool HeaderValid() const;

  std::string fileName_;
  OdImageHeader header_;
  OdImageAreaMap map_;
  DWORD access_ = GENERIC_READ | GENERIC_WRITE;
  DWORD share_ = FILE_SHARE_READ;
  mutable DWORD failError_ = 0;
  int64_t position_ = -1;  // the file pointer, -1 when not known
};
