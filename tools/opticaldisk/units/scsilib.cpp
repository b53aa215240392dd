// A drive unit over SCSI pass-through.
#include "scsilib.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "scsiblocks.h"

namespace {

// Turns reads, writes, capacity queries and formats into SCSI commands for one drive letter.
// OpenUnit builds the device path and EnsureOpen opens it through the port; the handle is then
// shared by the later operations. Reads and writes go through SendChunks, which cuts them into
// pass-through requests sent by SendDirect, while capacity and format use SendBuffered. A capacity
// query has to succeed before sectors can be moved, because it is what sets sectorSize_. Drive
// errors come back as sense data that DecodeSense turns into the status and the error text.
const char* const kSenseTexts[16] = {
    "No Sense",       "Recovered error",  "Not Ready. Make sure that disk is inserted.",
    "Medium error",   "Hardware Error",   "Illegal Request",
    "Unit Attention", "Data protect",     "Blank check",
    "Vendor Uniq",    "Copy aborted",     "Aborted command",
    "Equal",          "Volume overflow",  "Miscompare",
    "Reserved",
};

// SCSI puts the high byte first whatever the host's order: 0x12345678 is stored as 12 34 56 78.
void PutBigEndian32(uint8_t* to, uint32_t value) {
  to[0] = (uint8_t)(value >> 24);
  to[1] = (uint8_t)(value >> 16);
  to[2] = (uint8_t)(value >> 8);
  to[3] = (uint8_t)value;
}

// Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more cannot run into
// the sign of an int.
uint32_t GetBigEndian32(const uint8_t* from) {
  return ((uint32_t)from[0] << 24) | ((uint32_t)from[1] << 16) | ((uint32_t)from[2] << 8) | from[3];
}

// Sets the fields that both pass-through forms share. The rest is left alone, so the caller has to
// zero the block first.
template <class Request>
void FillRequest(Request& request, int cdbLength) {
  request.Length = sizeof request;
  request.PathId = 0;
  request.TargetId = 1;
  request.Lun = 0;
  request.CdbLength = (UCHAR)cdbLength;
  request.SenseInfoLength = kSenseLength;
  request.SenseInfoOffset = kSenseOffset;
}

}  // namespace

std::string DevicePathOf(char letter) { return std::string("\\\\.\\") + letter + ":"; }

// The mask keeps the index inside the 16 texts: 0x16 gives entry 6.
std::string SenseKeyText(int key) { return kSenseTexts[key & 0x0F]; }

// The port is held by reference and the destructor still closes through it, so it has to outlive
// the unit.
SCSIObj::SCSIObj(TScsiPort& port) : port_(port) {}

SCSIObj::~SCSIObj() { CloseHandle(); }

// The handle goes back to 0 even after a failed open, which lets EnsureOpen try again.
void SCSIObj::CloseHandle() {
  if (HandleValid()) port_.Close(handle_);
  handle_ = 0;
}

// A failed open leaves INVALID_HANDLE_VALUE in handle_, so later calls return false without
// another attempt until CloseHandle has reset it.
bool SCSIObj::EnsureOpen() {
  if (handle_ == 0) {
    handle_ = port_.Open(devicePath_);
    if (handle_ == INVALID_HANDLE_VALUE) SetOsError();
  }
  return HandleValid();
}

void SCSIObj::SetOsError() {
  // Read before anything else, since a later system call could replace the thread's last error.
  osError_ = (int32_t)GetLastError();
  char text[512] = "";
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, (DWORD)osError_,
                           MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
  // Callers put the text into one line of their own.
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n')) text[--n] = 0;
  errorText_.assign(text, n < 80 ? n : 80);
}

void SCSIObj::DecodeSense(const uint8_t* sense, int32_t& status, int32_t& asc, int32_t& ascq) {
  // The top bit is only a flag, so 0x70 and 0xF0 both pass. For any other format the caller's
  // status stays as it was set beforehand.
  if ((sense[0] & 0x7F) != 0x70) return;
  int key = sense[2] & 0x0F;
  status = key;
  asc = sense[12];
  ascq = sense[13];
  // Key 6 with ASC 28H and ASCQ 0 gives "Unit Attention  (SC =  06H ASC =  28H ASCQ =  00H)".
  char codes[64];
  snprintf(codes, sizeof codes, "(SC =  %.2XH ASC =  %.2XH ASCQ =  %.2XH)", key, (unsigned)asc, (unsigned)ascq);
  errorText_ = SenseKeyText(key) + "  " + codes;
}

DWORD SCSIObj::SendDirect(uint8_t opcode, int32_t start, int32_t sectors, void* data, int32_t& status, int32_t& asc,
                          int32_t& ascq) {
  TDirectBlock block;
  memset(&block, 0, sizeof block);
  FillRequest(block.request, 10);
  block.request.DataIn = opcode == kScsiRead10 ? 1 : 0;
  block.request.DataTransferLength = (ULONG)(sectors * sectorSize_);
  block.request.TimeOutValue = 8;
  block.request.DataBuffer = data;
  block.request.Cdb[0] = opcode;
  PutBigEndian32(block.request.Cdb + 2, (uint32_t)start);
  // Only the low byte of the 10-byte command's sector count is filled, so a chunk must stay below
  // 256 sectors; 32 KB of 512-byte sectors is 64.
  block.request.Cdb[8] = (UCHAR)sectors;
  // Stays -1 if the request fails, or if the drive answers with a status that is neither good nor
  // a decodable check condition.
  status = -1;
  DWORD returned = 0;
  if (!port_.Control(handle_, kIoctlScsiPassThroughDirect, &block, sizeof block, &block, sizeof block,
                     &returned)) {
    SetOsError();
    return 0;
  }
  if (block.request.ScsiStatus == kScsiStatusCheckCondition)
    DecodeSense(block.sense, status, asc, ascq);
  else if (block.request.ScsiStatus == kScsiStatusGood)
    status = 0;
  // The block is both input and output of the request, so this is the length as the driver left
  // it.
  return block.request.DataTransferLength;
}

// True means only that the request reached the drive. The caller still has to look at ScsiStatus,
// since a check condition also returns true.
bool SCSIObj::SendBuffered(uint8_t opcode, int cdbLength, uint32_t transfer, uint32_t timeout,
                           TBufferedBlock& block) {
  memset(&block, 0, sizeof block);
  FillRequest(block.request, cdbLength);
  block.request.DataIn = 1;
  block.request.DataTransferLength = transfer;
  block.request.TimeOutValue = timeout;
  block.request.DataBufferOffset = kDataOffset;
  block.request.Cdb[0] = opcode;
  DWORD returned = 0;
  if (!port_.Control(handle_, kIoctlScsiPassThrough, &block, sizeof block.request, &block, kDataOffset + transfer,
                     &returned)) {
    SetOsError();
    return false;
  }
  return true;
}

void SCSIObj::ReadSectors(int32_t start, int32_t& count, int32_t& status, void*& buffer) {
  status = -1;
  buffer = nullptr;
  if (!EnsureOpen() || sectorSize_ <= 0 || count < 0) return;
  const int32_t size = sectorSize_;
  // The sectors the chunks ask for: the sector rule's count for up to
  // size x size bytes; past that the rule falls short of the count, and
  // the buffer holds what the chunks bring.
  int32_t total = 0;
  // count is in bytes. With 65536 the loop adds two 32 KB chunks and stops at exactly 32768 left,
  // so no empty third chunk is counted.
  for (int32_t left = count;; left -= kChunkBytes) {
    total += SectorsFor(left < kChunkBytes ? left : kChunkBytes, size) * size;
    if (left <= kChunkBytes) break;
  }
  // Zero-filled, so bytes that no chunk delivers read as zeros. The buffer goes to the caller even
  // when the read then fails.
  buffer = calloc((size_t)total, 1);
  if (!buffer) return;
  int32_t asc = 0, ascq = 0;
  SendChunks(kScsiRead10, start, count, (uint8_t*)buffer, total, status, asc, ascq);
}

void SCSIObj::WriteSectors(int32_t start, int32_t& count, const void* buffer, int32_t& status, int32_t& asc,
                           int32_t& ascq) {
  status = -1;
  if (!EnsureOpen() || sectorSize_ <= 0 || count < 0 || (!buffer && count > 0)) return;
  // The cast drops const, but a write only reads from the buffer. Passing count as the room is
  // what makes SendChunks pad a partial last sector.
  SendChunks(kScsiWrite10, start, count, (uint8_t*)buffer, count, status, asc, ascq);
}

void SCSIObj::SendChunks(uint8_t opcode, int32_t start, int32_t count, uint8_t* data, int32_t room, int32_t& status,
                         int32_t& asc, int32_t& ascq) {
  const int32_t size = sectorSize_;
  int32_t remaining = count, offset = 0;
  std::vector<uint8_t> tail;
  // A count of 0 still moves its one sector.
  do {
    int32_t chunk = remaining < kChunkBytes ? remaining : kChunkBytes;
    int32_t sectors = SectorsFor(chunk, size);
    uint8_t* at = data + offset;
    if (sectors * size > room - offset) {
      if (opcode == kScsiRead10) {
        // No answer lands past the buffer.
        sectors = (room - offset) / size;
        if (sectors <= 0) break;
      } else {
        // The last chunk's whole sectors reach past the caller's bytes:
        // they go out from a copy padded with zeros.
        tail.assign((size_t)(sectors * size), 0);
        // If three 2048-byte sectors are sent for 5000 caller bytes, 1144 zeros follow them. A
        // count of 0 copies nothing, so a null buffer is not touched.
        if (room > offset) memcpy(tail.data(), at, (size_t)(room - offset));
        at = tail.data();
      }
    }
    DWORD moved = SendDirect(opcode, start, sectors, at, status, asc, ascq);
    remaining -= chunk;
    if (remaining > 0 && status == 0) {
      // A driver's count is not trusted past what was asked.
      if (moved > (DWORD)(sectors * size)) moved = (DWORD)(sectors * size);
      offset += (int32_t)moved;
      // A full 32768-byte chunk of 2048-byte sectors moves the start on by 16.
      start += (int32_t)moved / size;
    }
  } while (remaining > 0 && status == 0);
}

// When the unit is not open or the request fails, status is not written, so the caller should
// preset it.
bool SCSIObj::ReadCapacity(int32_t& lastSector, int32_t& sectorSize, int32_t& status) {
  if (!EnsureOpen()) return false;
  TBufferedBlock block;
  if (!SendBuffered(kScsiReadCapacity, 10, 8, 4, block)) return false;
  int32_t asc = 0, ascq = 0;
  status = block.request.ScsiStatus;
  if (status == kScsiStatusCheckCondition) DecodeSense(block.sense, status, asc, ascq);
  lastSector = (int32_t)GetBigEndian32(block.data);
  sectorSize = (int32_t)GetBigEndian32(block.data + 4);
  // A failed answer carries no size: the one known is kept.
  if (status == 0 && sectorSize != 0) sectorSize_ = sectorSize;
  return status == 0 && sectorSize != 0 && lastSector != 0;
}

void SCSIObj::FormatUnit(int32_t& status) {
  errorText_.clear();
  status = -1;
  if (!EnsureOpen()) return;
  TBufferedBlock block;
  if (!SendBuffered(kScsiFormatUnit, 6, 0, 4000, block)) return;
  int32_t asc = 0, ascq = 0;
  // TimeOutValue counts seconds: a format may take 4000, a read or write chunk 8.
  status = block.request.ScsiStatus;
  if (status == kScsiStatusCheckCondition) DecodeSense(block.sense, status, asc, ascq);
}

bool SCSIObj::OpenUnit(const std::string& name) {
  errorText_.clear();
  if (name.empty()) return false;
  std::string path = DevicePathOf(name[0]);
  // Another letter drops the old handle so that EnsureOpen opens the new path; the same letter
  // keeps the open one.
  if (path != devicePath_) CloseHandle();
  devicePath_ = path;
  driveLetter_ = name[0];
  if (!EnsureOpen()) return false;
  errorText_.clear();
  std::vector<uint8_t> answer(kInquiryAnswerSize);
  DWORD returned = 0;
  if (!port_.Control(handle_, kIoctlScsiGetInquiryData, nullptr, 0, answer.data(), kInquiryAnswerSize, &returned))
    return true;
  int32_t last = 0, size = 0, status = -1;  // a failed request leaves it: not 0
  // Status 0 can still come with false, when the last sector or the size is 0; that case gets the
  // same single retry as a disk change.
  if (ReadCapacity(last, size, status)) return true;
  // A disk change answers UNIT ATTENTION once.
  if (status == 0 || status == 6) return ReadCapacity(last, size, status);
  return false;
}

bool SCSIObj::SelectUnit(char letter) {
  // The current letter is accepted without looking at the handle. The comparison is
  // case-sensitive, so 'e' after 'E' reopens the drive.
  if (letter == driveLetter_) return true;
  CloseHandle();
  return OpenUnit(std::string(1, letter));
}
