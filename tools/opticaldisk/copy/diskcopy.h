// Whole-disk copies: a disk onto a disk, a disk into a new image file, an
// image file onto a disk. Only what the volume holds is copied: sector 0
// up to just past the last used block, and the top 257 sectors.
#pragma once

#include <windows.h>
#include <stdint.h>

#include <string>

#include "scsifile.h"
#include "scsilib.h"

// What a copy shows of its progress; the progress window implements it.
class TCopyProgress {
 public:
  virtual ~TCopyProgress() {}
  virtual void Start(const std::string& caption) = 0;
  virtual void SetFile(const std::string& name, int step, int total) = 0;
  virtual void StepIt() = 0;
  // Serves pending messages; true once Cancel was pressed.
  virtual bool Aborted() = 0;
  virtual void Hide() = 0;
};

class TDiskCopy {
 public:
  // The drive objects talk through the port; progress may be null.
  explicit TDiskCopy(TCopyProgress* progress, TScsiPort& port = SystemScsiPort());
  virtual ~TDiskCopy();
  TDiskCopy(const TDiskCopy&) = delete;
  TDiskCopy& operator=(const TDiskCopy&) = delete;

  virtual void OpenSource(const std::string& name);
  virtual void OpenTarget(const std::string& name) = 0;
  virtual void CheckSizes() = 0;
  virtual void CopyRange(int32_t first, int32_t last, int32_t sectorSize);
  // The buffer is malloc'd; the caller frees it, also after a failure.
  virtual bool ReadChunk(int32_t start, int32_t& bytes, void*& buffer);
  virtual bool WriteChunk(int32_t start, int32_t bytes, void*& buffer) = 0;
  virtual int Copy(const std::string& source, const std::string& destination) = 0;

  int32_t sourceLast = 0, sourceSectorSize = 0;
  int32_t targetLast = 0, targetSectorSize = 0;
  int32_t usedEnd = 0, topStart = 0, topEnd = 0;

 protected:
  // A drive object opened on the path's letter with its capacity read.
  SCSIObj* OpenDrive(const std::string& name, int32_t& last, int32_t& sectorSize);
  void FreeDrives();
  SCSIObj* source_ = nullptr;
  SCSIObj* target_ = nullptr;
  int32_t status_ = 0;
  TCopyProgress* progress_;
  TScsiPort& port_;
};

class TDiskDiskCopy : public TDiskCopy {
 public:
  using TDiskCopy::TDiskCopy;
  void OpenSource(const std::string& name) override;
  void OpenTarget(const std::string& name) override;
  void CheckSizes() override;
  bool WriteChunk(int32_t start, int32_t bytes, void*& buffer) override;
  int Copy(const std::string& source, const std::string& destination) override;
  // The destination volume's code after the copy.
  uint8_t VolumeStatus() const { return volumeStatus_; }

 protected:
  int32_t volumeAddress_[2] = {9, 0};
  char volumeId_[12];
  uint8_t volumeStatus_ = 0;
  std::string sourceName_, targetName_;
};

// The image side of a copy: the file, its name, header and area map.
class TOdImageFile {
 public:
  ~TOdImageFile() { CloseImage(); }
  const OdImageAreaMap& AreaMap() const { return map_; }

 protected:
  void CloseImage();
  // A new image's header (version 1) and an empty area map of format 1.
  void StartImage(int32_t sectorSize, int32_t lastSector);
  HANDLE image_ = INVALID_HANDLE_VALUE;
  std::string imageName_;
  OdImageHeader header_;
  OdImageAreaMap map_;
};

// Disk to image.
class TDiskFileCopy : public TDiskDiskCopy, public TOdImageFile {
 public:
  using TDiskDiskCopy::TDiskDiskCopy;
  void OpenTarget(const std::string& name) override;
  bool WriteChunk(int32_t start, int32_t bytes, void*& buffer) override;
  int Copy(const std::string& source, const std::string& destination) override;
};

// Image to disk.
class TFileDiskCopy : public TDiskDiskCopy, public TOdImageFile {
 public:
  using TDiskDiskCopy::TDiskDiskCopy;
  void OpenSource(const std::string& name) override;
  void CheckSizes() override;
  bool ReadChunk(int32_t start, int32_t& bytes, void*& buffer) override;
  int Copy(const std::string& source, const std::string& destination) override;
  // Moves the highest area to the destination's end when the disks differ
  // in size; false when they then overlap or one area does not fit.
  bool FitAreas();
};

int DiskToDisk(const std::string& source, const std::string& destination, TScsiPort& port = SystemScsiPort());
int DiskToImage(const std::string& source, const std::string& image, TScsiPort& port = SystemScsiPort());
// Re-checks the destination's volume afterwards.
int ImageToDisk(const std::string& image, const std::string& destination, TScsiPort& port = SystemScsiPort());
