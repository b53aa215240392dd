// The project's SCSI target.
#include "scsitarget.h"

#include <ctype.h>
#include <string.h>

#include "scsiblocks.h"

namespace {

// A handle is this base plus the unit's index in units_, so the third unit gets 0x5C5C0002. No
// kernel object stands behind it.
const uintptr_t kHandleBase = 0x5C5C0000;

// Each byte is widened before its shift, since a byte of 0x80 or more moved up 24 bits would not
// fit a signed int. Bytes 00 01 00 02 give 65538.
uint32_t BigEndian32(const uint8_t* p) {
  return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

void PutBigEndian32(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)(v >> 24);
  p[1] = (uint8_t)(v >> 16);
  p[2] = (uint8_t)(v >> 8);
  p[3] = (uint8_t)v;
}

// Clears the whole sense buffer first, so bytes not set here read as zero. It returns the status
// so that a caller can fill the sense and leave in one statement.
uint8_t CheckCondition(uint8_t* sense, int responseCode, int key, int asc, int ascq) {
  memset(sense, 0, kSenseLength);
  sense[0] = (uint8_t)responseCode;
  sense[2] = (uint8_t)key;
  sense[7] = 10;
  sense[12] = (uint8_t)asc;
  sense[13] = (uint8_t)ascq;
  return kScsiStatusCheckCondition;
}

// The offset travels in the OVERLAPPED, so no seek comes first and the file pointer left by
// AddUnit doesn't matter. A short transfer, such as a read across the end of the file, counts as
// failure.
bool FileAt(HANDLE file, uint64_t offset, void* data, uint32_t length, bool write) {
  OVERLAPPED at = {};
  at.Offset = (DWORD)offset;
  at.OffsetHigh = (DWORD)(offset >> 32);
  DWORD done = 0;
  BOOL ok = write ? WriteFile(file, data, length, &done, &at) : ReadFile(file, data, length, &done, &at);
  return ok && done == length;
}

}  // namespace

TScsiTarget::~TScsiTarget() {
  for (auto& unit : units_)
    if (unit->file != INVALID_HANDLE_VALUE) CloseHandle(unit->file);
}

bool TScsiTarget::AddUnit(char letter, const std::string& file, int32_t sectorSize, int32_t sectors) {
  std::unique_ptr<TUnit> unit(new TUnit);
  unit->letter = (char)toupper((unsigned char)letter);
  unit->sectorSize = sectorSize;
  unit->sectors = sectors;
  // OPEN_ALWAYS keeps what an existing file holds. Only its length is then forced to the unit's
  // size.
  unit->file = CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (unit->file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  // Widened before multiplying: 2048 bytes times 2000000 sectors is 4096000000, more than an
  // int32_t holds.
  size.QuadPart = (LONGLONG)sectorSize * sectors;
  if (!SetFilePointerEx(unit->file, size, nullptr, FILE_BEGIN) || !SetEndOfFile(unit->file)) return false;
  units_.push_back(std::move(unit));
  return true;
}

TScsiTarget::TUnit* TScsiTarget::UnitOf(char letter) const {
  for (auto& unit : units_)
    if (unit->letter == toupper((unsigned char)letter)) return unit.get();
  return nullptr;
}

// A handle below the base wraps round to a huge index, so the one comparison turns away values on
// both sides of the range.
TScsiTarget::TUnit* TScsiTarget::UnitOfHandle(HANDLE device) const {
  uintptr_t index = (uintptr_t)device - kHandleBase;
  return index < units_.size() ? units_[index].get() : nullptr;
}

// The letter must belong to a unit already added, as the result of UnitOf is used without a test.
// The same holds for the other calls by letter below.
void TScsiTarget::SetWriteProtected(char letter, bool on) { UnitOf(letter)->writeProtected = on; }

void TScsiTarget::SetOverstated(char letter, bool on) { UnitOf(letter)->overstated = on; }

// Answers are used up in the order they were added, and only the front one is looked at: one
// waiting for another opcode holds back those behind it. Opcode 0 matches any command. A negative
// key makes Control itself fail instead of returning sense.
void TScsiTarget::Script(char letter, uint8_t opcode, int key, int asc, int ascq, int responseCode,
                         int movedSectors) {
  UnitOf(letter)->script.push_back(TSense{opcode, key, asc, ascq, responseCode, movedSectors});
}

std::vector<TScsiTarget::TRequest> TScsiTarget::Requests(char letter) const { return UnitOf(letter)->requests; }

int TScsiTarget::Opens(char letter) const { return UnitOf(letter)->opens; }

HANDLE TScsiTarget::Open(const std::string& devicePath) {
  // \\.\E: and nothing else names a unit.
  if (devicePath.size() == 6 && devicePath.compare(0, 4, "\\\\.\\") == 0 && devicePath[5] == ':') {
    for (size_t i = 0; i < units_.size(); ++i)
      if (units_[i]->letter == toupper((unsigned char)devicePath[4])) {
        ++units_[i]->opens;
        return (HANDLE)(kHandleBase + i);
      }
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return INVALID_HANDLE_VALUE;
}

// Nothing to release: the handle is only a number, and the backing file stays open until the
// target is destroyed. Opens therefore counts every successful open and never goes down.
void TScsiTarget::Close(HANDLE) {}

uint8_t TScsiTarget::Execute(TUnit& unit, const uint8_t* cdb, uint8_t* data, uint32_t length, uint8_t* sense,
                             uint32_t& moved) {
  moved = 0;
  const uint8_t opcode = cdb[0];
  const uint32_t size = (uint32_t)unit.sectorSize;
  if (!unit.script.empty() && (unit.script.front().opcode == 0 || unit.script.front().opcode == opcode)) {
    // Copied, because pop_front destroys the queued entry.
    TSense answer = unit.script.front();
    unit.script.pop_front();
    // A scripted error can come after part of the transfer. With movedSectors 3 and 2048-byte
    // sectors, 6144 bytes are moved, or fewer if the buffer is shorter, and then the error is
    // reported.
    if (answer.movedSectors > 0 && (opcode == kScsiRead10 || opcode == kScsiWrite10)) {
      uint32_t part = (uint32_t)answer.movedSectors * size;
      if (part > length) part = length;
      FileAt(unit.file, (uint64_t)BigEndian32(cdb + 2) * size, data, part, opcode == kScsiWrite10);
      moved = part;
    }
    return CheckCondition(sense, answer.responseCode, answer.key, answer.asc, answer.ascq);
  }
  switch (opcode) {
    case kScsiRead10:
    case kScsiWrite10: {
      uint32_t lba = BigEndian32(cdb + 2), blocks = ((uint32_t)cdb[7] << 8) | cdb[8];
      if (opcode == kScsiWrite10 && unit.writeProtected) return CheckCondition(sense, 0x70, 7, 0x27, 0);
      // Summed in 64 bits, or lba 0xFFFFFFFF plus one block would wrap to 0 and pass. On a unit of
      // 100 sectors, lba 99 with one block passes and lba 100 with one block is refused.
      if ((uint64_t)lba + blocks > (uint64_t)unit.sectors) return CheckCondition(sense, 0x70, 5, 0x21, 0);
      // No more than the initiator's buffer holds, as an adapter moves.
      uint32_t bytes = blocks * size < length ? blocks * size : length;
      if (!FileAt(unit.file, (uint64_t)lba * size, data, bytes, opcode == kScsiWrite10))
        return CheckCondition(sense, 0x70, 3, opcode == kScsiWrite10 ? 0x0C : 0x11, 0);
      moved = bytes;
      return kScsiStatusGood;
    }
    case kScsiReadCapacity:
      if (length < 8) return CheckCondition(sense, 0x70, 5, 0x24, 0);
      // The answer holds the last sector's address, not the count: 1000 sectors are reported as
      // 999.
      PutBigEndian32(data, (uint32_t)unit.sectors - 1);
      PutBigEndian32(data + 4, size);
      moved = 8;
      return kScsiStatusGood;
    case kScsiFormatUnit: {
      if (unit.writeProtected) return CheckCondition(sense, 0x70, 7, 0x27, 0);
      std::vector<uint8_t> zeros(size);
      for (int32_t s = 0; s < unit.sectors; ++s) FileAt(unit.file, (uint64_t)s * size, zeros.data(), size, true);
      return kScsiStatusGood;
    }
    default:
      return CheckCondition(sense, 0x70, 5, 0x20, 0);
  }
}

// Failure has two levels. FALSE with a last error means the request never ran as a command; TRUE
// means it did, and the caller must still look at ScsiStatus. Each request on a valid handle is
// recorded once, whichever way it ends.
BOOL TScsiTarget::Control(HANDLE device, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize,
                          DWORD* returned) {
  TUnit* unit = UnitOfHandle(device);
  if (!unit) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  TRequest seen = {code, 0, 0, 0, 0, 0, 0, 0, nullptr, inSize, outSize};
  if (code == kIoctlScsiGetInquiryData) {
    unit->requests.push_back(seen);
    if (!out || outSize < 64) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    // One bus holding one target: the adapter's bus count and the unit's
    // inquiry, a direct-access removable optical device.
    memset(out, 0, outSize);
    uint8_t* answer = (uint8_t*)out;
    answer[0] = 1;
    answer[8] = 1;
    *returned = 64;
    return TRUE;
  }
  if ((code != kIoctlScsiPassThrough && code != kIoctlScsiPassThroughDirect) || !in || inSize < 44 || !out ||
      outSize < 44) {
    unit->requests.push_back(seen);
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The request is read from the input and answered in the output, as the
  // system copies a buffered control request.
  SCSI_PASS_THROUGH_DIRECT request;
  // Worked on as a copy, because in and out may be the same buffer and the answer written there
  // would change fields still needed afterwards, such as the sense offset.
  memcpy(&request, in, sizeof request);
  const uint8_t* cdb = request.Cdb;
  seen.opcode = cdb[0];
  seen.lba = BigEndian32(cdb + 2);
  seen.blocks = ((uint32_t)cdb[7] << 8) | cdb[8];
  seen.transfer = request.DataTransferLength;
  seen.timeout = request.TimeOutValue;
  seen.dataIn = request.DataIn;
  seen.cdbLength = request.CdbLength;
  uint8_t* data;
  if (code == kIoctlScsiPassThroughDirect) {
    data = (uint8_t*)request.DataBuffer;
    seen.data = data;
  } else {
    // In the buffered form this field is an offset from the start of the buffer, not a pointer.
    // Offset 80 with 2048 bytes of data needs an outSize of at least 2128.
    uintptr_t at = (uintptr_t)request.DataBuffer;
    if (at + request.DataTransferLength > outSize) {
      unit->requests.push_back(seen);
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // Must come before Execute: a write takes its data from out, and copying later would overwrite
    // what a read put there.
    if (out != in) memcpy(out, in, inSize < outSize ? inSize : outSize);
    data = (uint8_t*)out + at;
  }
  unit->requests.push_back(seen);
  // Negative keys are consumed here, after the request is recorded and before Execute, which would
  // otherwise turn them into sense data.
  if (!unit->script.empty() && unit->script.front().key < 0 &&
      (unit->script.front().opcode == 0 || unit->script.front().opcode == seen.opcode)) {
    // The request itself fails, as when the adapter is gone.
    unit->script.pop_front();
    SetLastError(ERROR_IO_DEVICE);
    return FALSE;
  }
  uint8_t sense[kSenseLength] = {};
  uint32_t moved = 0;
  uint8_t status = Execute(*unit, cdb, data, request.DataTransferLength, sense, moved);
  if (out != in && code == kIoctlScsiPassThroughDirect) memcpy(out, in, inSize < outSize ? inSize : outSize);
  SCSI_PASS_THROUGH_DIRECT* answer = (SCSI_PASS_THROUGH_DIRECT*)out;
  answer->ScsiStatus = status;
  // An overstated unit claims twice what it moved, 4096 for 2048, while the returned byte count
  // below still follows the true figure.
  answer->DataTransferLength = unit->overstated ? moved * 2 : moved;
  // Sense is left out when the output can't hold a full kSenseLength at the caller's offset;
  // otherwise it is cut to the length the caller asked for.
  if (status == kScsiStatusCheckCondition && request.SenseInfoOffset + kSenseLength <= outSize)
    memcpy((uint8_t*)out + request.SenseInfoOffset, sense,
           request.SenseInfoLength < kSenseLength ? request.SenseInfoLength : kSenseLength);
  *returned = code == kIoctlScsiPassThroughDirect ? sizeof(TDirectBlock) : kDataOffset + moved;
  return TRUE;
}
