// The probe of a unit: capacity, recognition sequence, anchors and the
// volume descriptor and integrity sequences.
#include <stdlib.h>
#include <string.h>

#include <set>

#include "odexcept.h"
#include "odmount.h"
#include "odvolfmt.h"

namespace {

// Bounds the walks of a damaged medium.
const int kMaxStructures = 64;
// Bounds the jumps to further extents, counted apart for the volume descriptors and for each
// integrity sequence: the 17th jump throws.
const int kMaxExtents = 16;

std::string StructureId(int unit, int32_t sector) {
  uint8_t* s = OdReadSectors(unit, sector, kOdRecognitionBytes);
  std::string id((const char*)s + 1, 5);
  free(s);
  return id;
}

// Accepts one or more BEA01, then one or more NSR02 or NSR03, then one or more TEA01. The counter
// n runs on through the three loops, so together they stay below the limit; a run cut off by it in
// the first two fails the id check that follows.
void ReadRecognition(int unit) {
  TOdGeometry& g = OdUnitGeometry(unit);
  const int32_t k = OdStructureSectors(g.sectorSize);
  int32_t sector = g.recognitionSector;
  // Stores a structure built anew from the id, not the bytes read, and moves the captured sector
  // on to the next one.
  auto keep = [&](const std::string& id) {
    TOdCached* e = OdNewCached(kOdRecognitionBytes, sector, -1, kOdOnDisk);
    OdBuildRecognition(e->Data(), id.c_str());
    g.recognition->Append(e);
    sector += k;
  };
  std::string id = StructureId(unit, sector);
  if (id != "BEA01") throw ILLEGAL_STANDARD_ID(" Illegal standard id ");
  int n = 0;
  while (id == "BEA01" && ++n < kMaxStructures) {
    keep(id);
    id = StructureId(unit, sector);
  }
  if (id != "NSR02" && id != "NSR03") throw ILLEGAL_STANDARD_ID(" Illegal standard id ");
  while ((id == "NSR02" || id == "NSR03") && ++n < kMaxStructures) {
    keep(id);
    id = StructureId(unit, sector);
  }
  if (id != "TEA01") throw ILLEGAL_STANDARD_ID(" Illegal standard id ");
  while (id == "TEA01" && ++n < kMaxStructures) {
    keep(id);
    id = StructureId(unit, sector);
  }
}

// Tries three places and needs two anchors, so one damaged place is tolerated. A bad checksum or
// another tag skips the place; other errors leave the function.
void ReadAnchors(int unit) {
  TOdGeometry& g = OdUnitGeometry(unit);
  const int32_t places[] = {kOdFirstAnchor, OdSecondAnchor(g.lastSector), g.lastSector};
  for (int32_t sector : places) {
    if (sector < 0) continue;
    try {
      TOdCached* anchor = OdReadDescriptorAtSector(unit, sector);
      if (OdGet16(anchor->Data()) == TI_ANCH_VOL_DESC_PTR)
        g.anchors->Append(anchor);
      else
        free(anchor);
    } catch (const CHECKSUM_ERROR&) {
    }
  }
  if (g.anchors->Count() < 2) throw FORMAT_ERROR(" Format error ");
}

int32_t Advance(int unit, const TOdCached* d) { return OdSectorsFor(unit, d->length); }

// The latest integrity descriptor of the sequence at the extent.
TOdCached* ReadIntegrity(int unit, uint32_t length, uint32_t location) {
  const int32_t s = OdUnitGeometry(unit).sectorSize;
  // Owned here until it is returned; the caller then has to keep or free it.
  TOdCached* latest = nullptr;
  int extents = 0;
  try {
    // The length is rounded down to whole sectors: 5000 bytes at 2048 a sector make 2.
    int32_t sector = (int32_t)location, end = (int32_t)location + (int32_t)(length / (uint32_t)s);
    while (sector < end) {
      TOdCached* d = OdReadDescriptorAtSector(unit, sector);
      uint16_t tag = OdGet16(d->Data());
      if (tag == TI_TERM_DESC) {
        free(d);
        if (!latest) throw MISSING_TERMINATOR(" Missing terminator ");
        return latest;
      }
      if (tag != TI__LOG_VOL_INT_DESC) {
        free(d);
        throw ILLEGAL_TAG_ID(" Illegal tag id ");
      }
      uint32_t nextLength = OdGet32(d->Data() + 32), nextLocation = OdGet32(d->Data() + 36);
      // A descriptor that names a next extent serves as a link and does not become the latest one;
      // the rest of its own extent is not read.
      if (nextLength) {
        free(d);
        if (++extents > kMaxExtents) throw MISSING_TERMINATOR(" Missing terminator ");
        sector = (int32_t)nextLocation;
        end = sector + (int32_t)(nextLength / (uint32_t)s);
        continue;
      }
      // Each later descriptor replaces the one before. On the first pass the pointer is null,
      // which free accepts.
      free(latest);
      latest = d;
      sector += Advance(unit, d);
    }
  } catch (...) {
    free(latest);
    throw;
  }
  // This lies outside the try block, so the handler above does not free the same descriptor again.
  free(latest);
  throw MISSING_TERMINATOR(" Missing terminator ");
}

// Follows the sequence named by the first anchor kept and sorts its descriptors into the unit's
// list. A terminator is the one good end, and by then a primary and a logical volume descriptor
// must have been seen.
void ReadVolumeDescriptors(int unit) {
  TOdGeometry& g = OdUnitGeometry(unit);
  TOdPartitionContext& p = OdUnitPartitions(unit);
  const int32_t s = g.sectorSize;
  void* first = nullptr;
  g.anchors->First();
  g.anchors->Current(first);
  const uint8_t* anchor = ((TOdCached*)first)->Data();
  int32_t sector = (int32_t)OdGet32(anchor + 20), end = sector + (int32_t)(OdGet32(anchor + 16) / (uint32_t)s);
  int primaries = 0, extents = 0;
  while (sector < end) {
    TOdCached* d = OdReadDescriptorAtSector(unit, sector);
    uint16_t tag = OdGet16(d->Data());
    switch (tag) {
      case TI_PRIM_VOL_DESC:
        ++primaries;
      // fall through: kept for its volume sequence number and date
      case TI_UNALLOC_SPACE_DESC:
      case TI_IMPL_USE_VOL_DESC:
      case TI_PART_DESC:
        g.descriptors->Append(d);
        sector += Advance(unit, d);
        break;
      case TI_VOL_DESC_PTR:
        g.descriptors->Append(d);
        // The pointer is already in the list here, so the throw need not free it.
        if (++extents > kMaxExtents) throw MISSING_TERMINATOR(" Missing terminator ");
        sector = (int32_t)OdGet32(d->Data() + 24);
        end = sector + (int32_t)(OdGet32(d->Data() + 20) / (uint32_t)s);
        break;
      case TI_LOG_VOL_DESC: {
        uint32_t length = OdGet32(d->Data() + 432), location = OdGet32(d->Data() + 436);
        if (length) {
          TOdCached* lvid = nullptr;
          try {
            // Read before the logical volume descriptor goes into the list, so that one is still
            // owned here and freed if this fails.
            lvid = ReadIntegrity(unit, length, location);
          } catch (...) {
            free(d);
            throw;
          }
          g.descriptors->Append(lvid);
          // Without an integrity extent this stays null, and LoadVolume then refuses the volume.
          p.integrity = lvid;
        }
        g.descriptors->Append(d);
        // If the sequence holds several, the last one counts.
        p.logicalVolume = d;
        sector += Advance(unit, d);
        break;
      }
      case TI_TERM_DESC:
        free(d);
        if (!primaries || !p.logicalVolume) throw MISSING_TERMINATOR(" No primary or logical volume ");
        return;
      default:
        free(d);
        throw ILLEGAL_TAG_ID(" Illegal tag id ");
    }
  }
  throw MISSING_TERMINATOR(" Missing terminator ");
}

}  // namespace

// Does nothing when recognition is 2 or 4; SetUp puts it back to 1 so that the next call reads. A
// unit without a device, or with a capacity or sector size outside the limits, counts as not
// installed.
uint8_t OdProbeUnit(int unit) {
  TOdUnitEntry& e = OdUnitEntry(unit);
  if (e.recognition == 2 || e.recognition == 4) return kFmsOk;
  TOdGeometry& g = OdUnitGeometry(unit);
  SCSIObj* device = e.device;
  if (!device) return kFmsNotInstalled;
  int32_t last = 0, size = 0, status = -1;
  bool ok = device->ReadCapacity(last, size, status);
  // One more try after status 0 or 6; another status fails at once.
  if (!ok && (status == 0 || status == 6)) ok = device->ReadCapacity(last, size, status);
  if (!ok || (size != 128 && size != 256 && size != 512 && size != 1024 && size != 2048) || last < 1024)
    return kFmsNotInstalled;  // ASK_ERROR
  // A probe reads the volume afresh.
  TOdPartitionContext& p = OdUnitPartitions(unit);
  for (OdList** list : {&g.recognition, &g.anchors, &g.descriptors}) {
    if (*list) OdList::Destroy(*list);
    *list = OdList::Create(true);
  }
  // These and the slots' descriptors pointed into the list just destroyed.
  p.logicalVolume = p.integrity = nullptr;
  for (TOdPartitionSlot& slot : p.slots) slot.descriptor = nullptr;
  // Set before the first read, as the readers below take the sector size and the last sector from
  // here.
  g.sectorSize = e.sectorSize = size;
  g.lastSector = last;
  g.recognitionSector = OdRecognitionSector(size);
  uint8_t rc = kFmsOk;
  try {
    // A trial read, its data thrown away: a medium that cannot be read gives a read error and
    // leaves recognition at 1.
    free(OdReadSectors(unit, kOdFirstAnchor, 512));
  } catch (const EOdLibError&) {
    e.recognition = 1;
    return kFmsReadError;
  }
  // Stays at 4 if a later step fails and becomes 2 once the volume descriptors are in.
  e.recognition = 4;
  FmsGuard(rc, [&] {
    ReadRecognition(unit);
    ReadAnchors(unit);
  });
  // In these two steps a read error keeps its code and other failures mean an unusable medium; a
  // failure in the volume descriptors is reported as a read error.
  if (rc) return rc == kFmsReadError ? kFmsReadError : kFmsMediaNotUsable;
  if (!FmsGuard(rc, [&] { ReadVolumeDescriptors(unit); })) return kFmsReadError;
  e.recognition = 2;
  return kFmsOk;
}
