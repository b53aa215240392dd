// The per-unit tables of the volume layer (units 1 to 16), the unit status
// record, sector and partition-block I/O with retries, descriptor reads,
// and the write-back lists through which every cached structure reaches
// the disk.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "fmscodes.h"
#include "listlib.h"
#include "scsilib.h"

// A cached block or descriptor: one malloc'd block, this header and then
// the bytes, so that a list owning its data frees both.
struct TOdCached {
  int32_t length;
  int32_t address;    // a sector, or a logical block
  int16_t partition;  // the partition reference; -1 for a sector entry
  uint8_t state;      // 0 built, 1 changed, 2 equal to the disk
  uint8_t spare;
  uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
};
enum : uint8_t { kOdBuilt = 0, kOdChanged = 1, kOdOnDisk = 2 };
// Zero-filled bytes, rounded up to roundTo (a block) when given.
TOdCached* OdNewCached(int32_t length, int32_t address, int16_t partition, uint8_t state, int32_t roundTo = 0);

enum : uint8_t {
  kOdStateNotInstalled = 0,
  kOdStateInstalled = 1,
  kOdStateMounted = 2,
  kOdStateFilesOpen = 3,
  kOdStateBadMedium = 4,
  kOdStateBusy = 7,
};

struct TOdSlotStatus {
  int32_t kind;  // 9 when used
  int32_t unit;
  int32_t start;
  int32_t length;
};

// Copied whole to callers by the volume information.
struct TOdUnitStatus {
  uint8_t state;
  uint8_t ownVolume;
  uint8_t zero;
  char name[12];
  char owner[4];
  uint8_t unset;
  int32_t revision;
  char created[10];
  char expires[10];
  int32_t openFiles;
  int32_t zero48;
  int32_t sectorSize;
  int32_t baseSector;
  int32_t sectorsPerTrack;
  int32_t totalSectors;
  int32_t zero68;
  int32_t usedSectors;
  int32_t zero76;
  void* ownerUnit;
  void* volume;
  TOdSlotStatus slots[4];
};
static_assert(sizeof(TOdUnitStatus) == 152, "unit status record");
static_assert(offsetof(TOdUnitStatus, revision) == 20, "status revision");
static_assert(offsetof(TOdUnitStatus, openFiles) == 44, "status open files");
static_assert(offsetof(TOdUnitStatus, totalSectors) == 64, "status total");
static_assert(offsetof(TOdUnitStatus, usedSectors) == 72, "status used");
static_assert(offsetof(TOdUnitStatus, slots) == 88, "status slots");

struct TOdUnitEntry {
  bool oldFormat;
  uint8_t setUp;
  uint8_t recognition;  // 1 idle, 2 a volume found, 4 no usable volume
  char description[24];
  SCSIObj* device;
  int32_t address[2];
  int32_t sectorSize;
  int32_t baseSector;
  int32_t sectorsPerTrack;
  struct {
    int32_t kind, unit;
  } slots[4];
};

struct TOdGeometry {
  int32_t sectorSize;
  int32_t lastSector;
  uint32_t nextSequence;
  int32_t recognitionSector;
  OdList* recognition;
  OdList* anchors;
  OdList* descriptors;  // the volume descriptors, the integrity descriptor and its terminator
  OdList* spare;
};

struct TOdPartitionSlot {
  int32_t unit;
  TOdCached* descriptor;  // the partition descriptor (in the descriptor list)
  OdList* space;          // the space entry and its continuation blocks
  TOdCached* bitmap;
};

struct TOdPartitionContext {
  int32_t unit;
  TOdCached* logicalVolume;
  TOdCached* integrity;
  OdList* fileSets;
  TOdCached* fileSet;
  OdList* indirect;
  TOdPartitionSlot slots[4];
};

// The tables of a unit 1-16; another number is a range error of the
// program (std::out_of_range).
TOdUnitEntry& OdUnitEntry(int unit);
TOdGeometry& OdUnitGeometry(int unit);
TOdPartitionContext& OdUnitPartitions(int unit);
TOdUnitStatus& OdUnitStatus(int unit);
// Empties a unit's tables (lists freed and made again); the owner recorded.
void OdResetUnitTables(int unit, void* owner);

// Whether a volume mounted on another unit has a partition slot on this
// one: its tables are then still in use and are not set up afresh.
bool OdReferredByOtherVolume(int unit);

// The unit states the rest of the library asks for, from the status records.
class TOdUnitTableStates : public TOdUnitStates {
 public:
  TOdUnitState State(int unit) const override;
};

// Sector I/O at the unit's base sector. A read is tried twice with a beep
// between (READ_ERROR after the second); a write up to four times, with a
// beep after each failed retry, and never again once the medium changed
// or is gone (WRITE_ERROR). Buffers handed out are malloc'd, whole sectors.
uint8_t* OdReadSectors(int unit, int32_t first, int32_t bytes);
// A length short of a sector is written zero-padded.
void OdWriteSectors(int unit, int32_t first, int32_t bytes, const void* data);
void OdWriteZeroSector(int unit, int32_t sector);
// A partition block's sector through the slot its reference names.
int32_t OdBlockSector(int unit, int32_t block, int16_t partition);
uint8_t* OdReadBlocks(int unit, int32_t block, int16_t partition, int32_t bytes);
void OdWriteBlocks(int unit, int32_t block, int16_t partition, int32_t bytes, const void* data);
// A descriptor, checked (CHECKSUM_ERROR), as a cached entry of its own
// length in state 2.
TOdCached* OdReadDescriptorAtSector(int unit, int32_t sector);
TOdCached* OdReadDescriptorAtBlock(int unit, int32_t block, int16_t partition);
// Writes every entry below state 2 and marks it so, tags recomputed first
// when asked; a failure stops at that entry (WRITE_ERROR).
void OdFlushList(int unit, OdList* list, bool retag);
void OdFlushEntry(int unit, TOdCached* entry, bool retag);

// Flushes a volume: its descriptor list, then a file's entry list and
// block map list when given, the space list (or space bitmap) of slot 0,
// and the indirect entries; 10 at the first write that fails, 0 otherwise.
uint8_t OdFlushVolume(int unit, OdList* fileEntries = nullptr, OdList* blockMaps = nullptr);

// Whole sectors (or blocks, of the same size) for a byte count.
int32_t OdSectorsFor(int unit, int32_t bytes, int32_t* remainder = nullptr);
