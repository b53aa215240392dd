// The pass-through request blocks of a drive unit, as the system defines
// them: 44 bytes of request, the sense area at 48 and, in the buffered
// form, the data area at 80.
#pragma once

#include <windows.h>
#include <winioctl.h>
#include <ntddscsi.h>
#include <stddef.h>
#include <stdint.h>

const DWORD kIoctlScsiPassThrough = 0x4D004;
const DWORD kIoctlScsiGetInquiryData = 0x4100C;
const DWORD kIoctlScsiPassThroughDirect = 0x4D014;
static_assert(IOCTL_SCSI_PASS_THROUGH == kIoctlScsiPassThrough, "buffered request code");
static_assert(IOCTL_SCSI_GET_INQUIRY_DATA == kIoctlScsiGetInquiryData, "inquiry request code");
static_assert(IOCTL_SCSI_PASS_THROUGH_DIRECT == kIoctlScsiPassThroughDirect, "direct request code");

const uint8_t kScsiRead10 = 0x28;
const uint8_t kScsiWrite10 = 0x2A;
const uint8_t kScsiReadCapacity = 0x25;
const uint8_t kScsiFormatUnit = 0x04;

const uint8_t kScsiStatusGood = 0;
const uint8_t kScsiStatusCheckCondition = 2;

const int kSenseLength = 24;
const int kSenseOffset = 48;
const int kDataOffset = 80;
const int kInquiryAnswerSize = 2048;
// What one direct request carries at most.
const int kChunkBytes = 0x8000;

// Read and write: the caller's buffer is the data.
struct TDirectBlock {
  SCSI_PASS_THROUGH_DIRECT request;
  uint8_t pad[kSenseOffset - sizeof(SCSI_PASS_THROUGH_DIRECT)];
  uint8_t sense[kSenseLength];
  uint8_t pad2[kDataOffset - kSenseOffset - kSenseLength];
};

// Capacity and format: the data travels in the block.
struct TBufferedBlock {
  SCSI_PASS_THROUGH request;
  uint8_t pad[kSenseOffset - sizeof(SCSI_PASS_THROUGH)];
  uint8_t sense[kSenseLength];
  uint8_t pad2[kDataOffset - kSenseOffset - kSenseLength];
  uint8_t data[512];
};

static_assert(sizeof(SCSI_PASS_THROUGH) == 44, "buffered request record");
static_assert(sizeof(SCSI_PASS_THROUGH_DIRECT) == 44, "direct request record");
static_assert(offsetof(SCSI_PASS_THROUGH, ScsiStatus) == 2, "status byte");
static_assert(offsetof(SCSI_PASS_THROUGH, DataTransferLength) == 12, "transfer length");
static_assert(offsetof(SCSI_PASS_THROUGH, Cdb) == 28, "cdb");
static_assert(offsetof(TDirectBlock, sense) == kSenseOffset, "direct sense area");
static_assert(sizeof(TDirectBlock) == 80, "direct block");
static_assert(offsetof(TBufferedBlock, sense) == kSenseOffset, "buffered sense area");
static_assert(offsetof(TBufferedBlock, data) == kDataOffset, "buffered data area");
static_assert(sizeof(TBufferedBlock) == 592, "buffered block");

// The sectors of a transfer of count bytes: count div (size + 1) + 1, exact
// for whole multiples of the size up to size x size bytes, one for 0.
inline int32_t SectorsFor(int32_t count, int32_t sectorSize) { return count / (sectorSize + 1) + 1; }
