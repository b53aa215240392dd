// Unit tables, sector I/O with retries, descriptor reads and flushes.
#include "odunittab.h"

#include <stdlib.h>
#include <string.h>

#include <stdexcept>

#include "odexcept.h"
#include "odvolfmt.h"
#include "soundout.h"

namespace {

// Holds the state of every unit in one set of tables and carries out the sector traffic for them.
// Callers reach a table through a checked unit number; partition blocks are turned into sectors by
// the slot's descriptor, and the unit's base sector is added last, in the read or write itself.
// Descriptors come in through ReadDescriptor as cached entries, are altered in memory, and go out
// again through the flush functions, which skip what is already on disk. Device and sector size
// must be set before any transfer.
struct TOdUnitTables {
  TOdUnitEntry entries[kOdMaxUnits + 1];
  TOdGeometry geometry[kOdMaxUnits + 1];
  TOdPartitionContext partitions[kOdMaxUnits + 1];
  TOdUnitStatus status[kOdMaxUnits + 1];
};

// Allocated zero-filled on the first call and not freed, so references handed out stay valid. Zero
// is also kOdStateNotInstalled, which makes an untouched unit read as not installed.
TOdUnitTables& Tables() {
  static TOdUnitTables* tables = [] {
    TOdUnitTables* t = (TOdUnitTables*)calloc(1, sizeof(TOdUnitTables));
    return t;
  }();
  return *tables;
}

int Checked(int unit) {
  if (unit < 1 || unit > kOdMaxUnits) throw std::out_of_range("optical disk unit outside 1-16");
  return unit;
}

void RemakeList(OdList*& list) {
  if (list) OdList::Destroy(list);
  list = OdList::Create(true);
}

// The pointer is not cleared here; OdResetUnitTables does that with the memset that follows.
void DropList(OdList*& list) {
  if (list) OdList::Destroy(list);
}

}  // namespace

TOdCached* OdNewCached(int32_t length, int32_t address, int16_t partition, uint8_t state, int32_t roundTo) {
  // Rounding enlarges the allocation only, while the entry's length stays as given: 700 bytes
  // rounded to 2048 get 2048 bytes of room and a length of 700.
  int32_t room = roundTo > 0 ? (length + roundTo - 1) / roundTo * roundTo : length;
  TOdCached* entry = (TOdCached*)calloc(1, sizeof(TOdCached) + (size_t)(room > 0 ? room : 1));
  if (!entry) throw std::bad_alloc();
  entry->length = length;
  entry->address = address;
  entry->partition = partition;
  entry->state = state;
  return entry;
}

TOdUnitEntry& OdUnitEntry(int unit) { return Tables().entries[Checked(unit)]; }
TOdGeometry& OdUnitGeometry(int unit) { return Tables().geometry[Checked(unit)]; }
TOdPartitionContext& OdUnitPartitions(int unit) { return Tables().partitions[Checked(unit)]; }
TOdUnitStatus& OdUnitStatus(int unit) { return Tables().status[Checked(unit)]; }

void OdResetUnitTables(int unit, void* owner) {
  TOdUnitStatus& status = OdUnitStatus(unit);
  // The volume pointer, like the device pointer further down, is saved and put back, since the
  // memset would lose it.
  void* volume = status.volume;
  memset(&status, 0, sizeof status);
  memset(status.name, ' ', sizeof status.name);
  memset(status.owner, ' ', sizeof status.owner);
  memcpy(status.created, "0000-00-00", 10);
  memcpy(status.expires, "0000-00-00", 10);
  status.ownerUnit = owner;
  status.volume = volume;
  TOdPartitionContext& p = OdUnitPartitions(unit);
  DropList(p.fileSets);
  DropList(p.indirect);
  for (TOdPartitionSlot& slot : p.slots) DropList(slot.space);
  // Must come after the lists are dropped, as it wipes the only pointers to them held here.
  memset(&p, 0, sizeof p);
  TOdUnitEntry& e = OdUnitEntry(unit);
  SCSIObj* device = e.device;
  memset(&e, 0, sizeof e);
  memset(e.description, ' ', sizeof e.description);
  e.device = device;
  e.sectorsPerTrack = 1;
  TOdGeometry& g = OdUnitGeometry(unit);
  RemakeList(g.recognition);
  RemakeList(g.anchors);
  RemakeList(g.descriptors);
  RemakeList(g.spare);
  // A sector size of zero makes SectorSizeOf refuse all transfers until a new size has been set.
  g.sectorSize = g.lastSector = g.recognitionSector = 0;
  g.nextSequence = 0;
}

bool OdReferredByOtherVolume(int unit) {
  // Needed for its range check alone: without it a bad number would match no slot and quietly
  // return false.
  Checked(unit);
  for (int other = 1; other <= kOdMaxUnits; ++other) {
    const TOdUnitStatus& status = Tables().status[other];
    if (other == unit || (status.state != kOdStateMounted && status.state != kOdStateFilesOpen)) continue;
    for (const TOdSlotStatus& slot : status.slots)
      if (slot.kind == 9 && slot.unit == unit) return true;
  }
  return false;
}

TOdUnitState TOdUnitTableStates::State(int unit) const {
  switch (OdUnitStatus(unit).state) {
    case kOdStateInstalled: return odInstalled;
    case kOdStateMounted: return odMounted;
    case kOdStateFilesOpen: return odFileOpen;
    case kOdStateBusy: return odBusy;
    case kOdStateBadMedium: return odBadMedium;
  }
  // Any status value not named above also ends here.
  return odNotInstalled;
}

static SCSIObj& DeviceOf(int unit) {
  SCSIObj* device = OdUnitEntry(unit).device;
  if (!device) throw BAD_MEDIA(" No unit ");
  return *device;
}

// Guards the divisions in OdSectorsFor, which would otherwise divide by zero on a reset unit.
static int32_t SectorSizeOf(int unit) {
  int32_t s = OdUnitGeometry(unit).sectorSize;
  if (s <= 0) throw BAD_MEDIA(" No sector size ");
  return s;
}

// With 2048-byte sectors, 5000 bytes need 3 sectors and leave a remainder of 904 in the last one.
int32_t OdSectorsFor(int unit, int32_t bytes, int32_t* remainder) {
  int32_t s = SectorSizeOf(unit);
  if (remainder) *remainder = bytes % s;
  return (bytes + s - 1) / s;
}

uint8_t* OdReadSectors(int unit, int32_t first, int32_t bytes) {
  SCSIObj& device = DeviceOf(unit);
  int32_t whole = OdSectorsFor(unit, bytes) * SectorSizeOf(unit);
  int32_t start = OdUnitEntry(unit).baseSector + first;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt) SoundOutput().Beep(MB_OK);
    // Set afresh for each try; a status of -1 means that a call which reports nothing counts as
    // failed.
    int32_t count = whole, status = -1;
    void* buffer = nullptr;
    device.ReadSectors(start, count, status, buffer);
    if (status == 0 && buffer) return (uint8_t*)buffer;
    // A failed try may still have handed back a buffer, which must go before the next try replaces
    // the pointer.
    free(buffer);
  }
  throw READ_ERROR(AnsiString(std::string(1, device.DriveLetter()) + ":\\ Unit Status: " + device.GetErrorText()));
}

void OdWriteSectors(int unit, int32_t first, int32_t bytes, const void* data) {
  SCSIObj& device = DeviceOf(unit);
  int32_t whole = OdSectorsFor(unit, bytes) * SectorSizeOf(unit);
  // The device is given whole sectors, so the data is copied into a zeroed buffer; writing from
  // the caller's memory would read past its end when the length is not a multiple of the sector
  // size.
  uint8_t* padded = (uint8_t*)calloc(1, (size_t)(whole > 0 ? whole : 1));
  if (!padded) throw std::bad_alloc();
  if (bytes > 0) memcpy(padded, data, (size_t)bytes);
  int32_t start = OdUnitEntry(unit).baseSector + first;
  bool written = false;
  for (int attempt = 0; attempt < 4 && !written; ++attempt) {
    int32_t count = whole, status = -1, asc = 0, ascq = 0;
    device.WriteSectors(start, count, padded, status, asc, ascq);
    written = status == 0;
    // The first failure is silent, so four failed tries give three beeps.
    if (!written && attempt > 0) SoundOutput().Beep(MB_OK);
    // A changed or missing medium is not written again.
    if (!written && (asc == 0x28 || asc == 0x3A)) break;
  }
  free(padded);
  if (!written) throw WRITE_ERROR(AnsiString("Write. Unit Status: " + device.GetErrorText()));
}

void OdWriteZeroSector(int unit, int32_t sector) {
  std::string zeros((size_t)SectorSizeOf(unit), '\0');
  OdWriteSectors(unit, sector, (int32_t)zeros.size(), zeros.data());
}

// The result is relative to the unit's base sector, which the sector functions add: with a
// partition start of 300, block 8 gives 308.
int32_t OdBlockSector(int unit, int32_t block, int16_t partition) {
  if (partition < 0 || partition > 3) throw BAD_MEDIA(" Partition reference ");
  TOdCached* pd = OdUnitPartitions(unit).slots[partition].descriptor;
  if (!pd) throw BAD_MEDIA(" No partition ");
  return (int32_t)OdGet32(pd->Data() + 188) + block;
}

uint8_t* OdReadBlocks(int unit, int32_t block, int16_t partition, int32_t bytes) {
  return OdReadSectors(unit, OdBlockSector(unit, block, partition), bytes);
}

void OdWriteBlocks(int unit, int32_t block, int16_t partition, int32_t bytes, const void* data) {
  OdWriteSectors(unit, OdBlockSector(unit, block, partition), bytes, data);
}

// One sector is read to learn the length, then more if needed. A 3000-byte descriptor with
// 2048-byte sectors is read again as 4096 bytes and cached with length 3000.
static TOdCached* ReadDescriptor(int unit, int32_t sector, int32_t address, int16_t partition) {
  int32_t s = SectorSizeOf(unit);
  uint8_t* first = OdReadSectors(unit, sector, s);
  int length = OdDescriptorLength(first);
  uint8_t* data = first;
  int32_t have = s;
  if (length > s) {
    // A descriptor longer than a block: read again with its length.
    free(first);
    first = nullptr;
    data = OdReadSectors(unit, sector, length);
    have = OdSectorsFor(unit, length) * s;
  }
  bool sound = length > 0 && OdCheckDescriptor(data, have);
  TOdCached* entry = nullptr;
  if (sound) {
    // Room is rounded up to whole sectors, which lets OdReadSpaceList raise the length to a full
    // block without reallocating.
    entry = OdNewCached(length, address, partition, kOdOnDisk, s);
    memcpy(entry->Data(), data, (size_t)length);
  }
  // Freed on both paths, before the throw. For a short descriptor this is the first buffer itself.
  free(data);
  if (!sound) throw CHECKSUM_ERROR("Checksum error ");
  return entry;
}

// Partition -1 marks the address as a sector, and OdFlushEntry chooses its write function by that
// sign.
TOdCached* OdReadDescriptorAtSector(int unit, int32_t sector) { return ReadDescriptor(unit, sector, sector, -1); }

TOdCached* OdReadDescriptorAtBlock(int unit, int32_t block, int16_t partition) {
  return ReadDescriptor(unit, OdBlockSector(unit, block, partition), block, partition);
}

void OdFlushEntry(int unit, TOdCached* entry, bool retag) {
  if (!entry || entry->state >= kOdOnDisk) return;
  // Data without a known tag has length 0 and is written as it stands, since a tag would overwrite
  // its first 16 bytes.
  if (retag && OdDescriptorLength(entry->Data()) > 0) OdCompleteTag(entry->Data());
  if (entry->partition < 0)
    OdWriteSectors(unit, entry->address, entry->length, entry->Data());
  else
    OdWriteBlocks(unit, entry->address, entry->partition, entry->length, entry->Data());
  // Set only once the write has returned; a write that throws leaves the entry pending for the
  // next flush.
  entry->state = kOdOnDisk;
}

void OdFlushList(int unit, OdList* list, bool retag) {
  if (!list || !list->First()) return;
  do {
    void* data = nullptr;
    list->Current(data);
    OdFlushEntry(unit, (TOdCached*)data, retag);
  } while (list->Next());
}

uint8_t OdFlushVolume(int unit, OdList* fileEntries, OdList* blockMaps) {
  TOdPartitionContext& p = OdUnitPartitions(unit);
  uint8_t rc = kFmsOk;
  bool ok = FmsGuard(rc, [&] {
    OdFlushList(unit, OdUnitGeometry(unit).descriptors, true);
    OdFlushList(unit, fileEntries, true);
    OdFlushList(unit, blockMaps, false);
    OdFlushList(unit, p.slots[0].space, true);
    // A space bitmap's tag covers its counts only, which do not change.
    OdFlushEntry(unit, p.slots[0].bitmap, false);
    OdFlushList(unit, p.indirect, true);
  });
  // The code left in rc is not used: a failure of any kind inside the guard is reported as a write
  // error.
  return ok ? kFmsOk : kFmsWriteError;
}
