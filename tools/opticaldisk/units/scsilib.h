// A drive unit: an optical disk drive reached by raw SCSI commands through
// the system's pass-through requests on its device path (\\.\E:). The six
// unit operations are virtual: the image file (SCSIFileObj) overrides them
// and looks like a drive to every layer above.
#pragma once

#include <windows.h>
#include <stdint.h>

#include <string>

#include "scsiport.h"

struct TBufferedBlock;

// Buffers the read operations hand out are malloc'd: the caller frees them
// with free(), also after a failure when not null.
class SCSIObj {
 public:
  // Closed: handle 0, no path, drive letter blank, sector size 0.
  explicit SCSIObj(TScsiPort& port = SystemScsiPort());
  virtual ~SCSIObj();
  SCSIObj(const SCSIObj&) = delete;
  SCSIObj& operator=(const SCSIObj&) = delete;

  // The status of every operation: 0 success, 1-15 a sense key, otherwise
  // -1 or a SCSI status byte.
  virtual void ReadSectors(int32_t start, int32_t& count, int32_t& status, void*& buffer);
  virtual void WriteSectors(int32_t start, int32_t& count, const void* buffer, int32_t& status, int32_t& asc,
                            int32_t& ascq);
  // lastSector is the highest sector's number.
  virtual bool ReadCapacity(int32_t& lastSector, int32_t& sectorSize, int32_t& status);
  virtual void FormatUnit(int32_t& status);
  // Only the name's first character, the drive letter, is used.
  virtual bool OpenUnit(const std::string& name);
  virtual bool SelectUnit(char letter);

  std::string GetErrorText() const { return errorText_; }
  char DriveLetter() const { return driveLetter_; }
  int32_t SectorSize() const { return sectorSize_; }
  int32_t LastOsError() const { return osError_; }
  std::string DevicePath() const { return devicePath_; }
  HANDLE Handle() const { return handle_; }

  // The thread's last error and its system message (at most 80 characters).
  void SetOsError();
  // A fixed-format current-error sense area into status, ASC, ASCQ and the
  // error text; any other response code changes nothing.
  void DecodeSense(const uint8_t* sense, int32_t& status, int32_t& asc, int32_t& ascq);

 protected:
  virtual bool EnsureOpen();
  void CloseHandle();
  bool HandleValid() const { return handle_ != 0 && handle_ != INVALID_HANDLE_VALUE; }

  char driveLetter_ = ' ';
  int32_t osError_ = 0;
  HANDLE handle_ = 0;
  std::string errorText_;
  int32_t sectorSize_ = 0;
  std::string devicePath_;

 private:
  // One READ(10) or WRITE(10) chunk; the bytes the driver says it moved.
  DWORD SendDirect(uint8_t opcode, int32_t start, int32_t sectors, void* data, int32_t& status, int32_t& asc,
                   int32_t& ascq);
  // The chunks of a read or write, at most 32 KB a request, each where the
  // last one's bytes ended; room is the bytes at data (a read's buffer, a
  // write's bytes of the caller).
  void SendChunks(uint8_t opcode, int32_t start, int32_t count, uint8_t* data, int32_t room, int32_t& status,
                  int32_t& asc, int32_t& ascq);
  // The buffered form; false when the request itself failed.
  bool SendBuffered(uint8_t opcode, int cdbLength, uint32_t transfer, uint32_t timeout, TBufferedBlock& block);
  TScsiPort& port_;
};

// The device path of a drive letter: \\.\E:
std::string DevicePathOf(char letter);
// The text of a sense key.
std::string SenseKeyText(int key);
