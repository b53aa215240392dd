// Format, quick format and create volume.
#include "odformat.h"

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "odexcept.h"
#include "odfilewrite.h"
#include "odvolfmt.h"

namespace {

// Index i places a string i structures after the recognition sector. Format writes them in this
// order and create volume expects them in it, so the two must change together.
const char* const kRecognition[] = {"BEA01", "NSR02", "TEA01"};

// Both entry points ask this first. The recognition must be 1 as well, so a unit in another state
// is still refused when its recognition is anything else.
bool Idle(int unit) {
  const uint8_t state = OdUnitStatus(unit).state;
  return OdUnitEntry(unit).recognition == 1 && state != kOdStateMounted && state != kOdStateFilesOpen &&
         state != kOdStateBusy;
}

// A cached sector structure of the descriptor list.
TOdCached* Descriptor(int unit, int32_t sector, int32_t length) {
  const int32_t s = OdUnitGeometry(unit).sectorSize;
  // The structure joins the list before its contents are built; callers fill the returned data,
  // and OdFlushList in CreateSteps writes the whole list.
  TOdCached* d = OdNewCached(length, sector, -1, kOdBuilt, s);
  OdUnitGeometry(unit).descriptors->Append(d);
  return d;
}

// Block numbers count from the start of the partition, while OdWriteSectors takes sectors of the
// medium, hence the added partition start.
void WriteBlock(int unit, int32_t block, int32_t bytes, const uint8_t* data) {
  OdWriteSectors(unit, kOdPartitionStart + block, bytes, data);
}

// Checks the medium, writes the anchors, builds the descriptors in memory and flushes them, writes
// the partition's first blocks, then loads the result to create the root in it. A failure raises
// and leaves what is already written; OdCreateVolume turns it into a return code.
void CreateSteps(odmc& unit, const TOdNewVolume& nv) {
  const int u = unit.Unit();
  TOdGeometry& g = OdUnitGeometry(u);
  TOdPartitionContext& p = OdUnitPartitions(u);
  const bool old = OdUnitEntry(u).oldFormat;
  const int32_t s = g.sectorSize, n = g.lastSector;
  for (OdList** list : {&g.recognition, &g.anchors, &g.descriptors}) {
    if (*list) OdList::Destroy(*list);
    *list = OdList::Create(true);
  }
  // These two point into the descriptor list just destroyed; they are set again once their
  // descriptors are rebuilt.
  p.logicalVolume = p.integrity = nullptr;
  // Only a formatted medium takes a volume.
  const int32_t v = OdRecognitionSector(s), k = OdStructureSectors(s), d = OdDescriptorSectors(s);
  for (int i = 0; i < 3; ++i) {
    uint8_t* r = OdReadSectors(u, v + i * k, kOdRecognitionBytes);
    bool ok = memcmp(r + 1, kRecognition[i], 5) == 0;
    // The sector copy is freed before the check can raise, so a medium without the strings leaks
    // nothing.
    free(r);
    if (!ok) throw BAD_MEDIA(" Not formatted ");
  }
  std::vector<uint8_t> buffer((size_t)s, 0);
  for (int32_t anchor : {kOdFirstAnchor, OdSecondAnchor(n)}) {
    OdBuildAnchor(buffer.data(), (uint32_t)anchor, s);
    OdWriteSectors(u, anchor, kOdDescriptorBytes, buffer.data());
  }
  SYSTEMTIME now;
  GetLocalTime(&now);
  uint32_t sequence = 0;
  // The main sequence lies at steps of d sectors: primary at 0, logical volume at 1, partition at
  // 2, unallocated space at 3, implementation use at 4 and the terminating one at 5.
  TOdCached* pvd = Descriptor(u, kOdMainSequence, kOdDescriptorBytes);
  OdBuildPrimary(pvd->Data(), kOdMainSequence, sequence, nv.name, now);
  TOdCached* lvid = Descriptor(u, kOdIntegritySequence, kOdDescriptorBytes);
  OdBuildIntegrity(lvid->Data(), kOdIntegritySequence, n, now);
  // Blocks 0 to 9 hold the file set, the free list and the first indirect entry.
  OdPut32(lvid->Data() + 80, OdGet32(lvid->Data() + 80) - (uint32_t)kOdRootBlock);
  // The tag is completed after the free count was lowered, so that it covers the final contents.
  OdCompleteTag(lvid->Data());
  OdBuildTerminating(Descriptor(u, kOdIntegritySequence + d, kOdDescriptorBytes)->Data(), kOdIntegritySequence + d);
  TOdVolumeRecord record;
  record.name = OdPadded(nv.name, 12);
  record.owner = OdPadded(nv.owner, 4);
  record.revision = 1;
  record.recordWord24 = 1;
  record.expires = OdPadded(nv.expires, 10);
  record.created = OdDateText(now);
  record.alarmThreshold = nv.alarmThreshold;
  TOdCached* lvd = Descriptor(u, kOdMainSequence + d, kOdLogicalVolumeBytes);
  // Takes a word from the primary descriptor, and the implementation use descriptor below takes
  // the logical volume's data, so the three must be built in this order.
  OdBuildLogicalVolume(lvd->Data(), kOdMainSequence + d, sequence, s, old, record, OdGet16(pvd->Data() + 56));
  OdBuildPartition(Descriptor(u, kOdMainSequence + 2 * d, kOdDescriptorBytes)->Data(), kOdMainSequence + 2 * d,
                   sequence, s, n);
  OdBuildUnallocatedSpace(Descriptor(u, kOdMainSequence + 3 * d, s)->Data(), kOdMainSequence + 3 * d, sequence, s,
                          old);
  OdBuildImplementationUse(Descriptor(u, kOdMainSequence + 4 * d, kOdDescriptorBytes)->Data(),
                           kOdMainSequence + 4 * d, sequence, old, lvd->Data());
  OdBuildTerminating(Descriptor(u, kOdMainSequence + 5 * d, kOdDescriptorBytes)->Data(), kOdMainSequence + 5 * d);
  p.integrity = lvid;
  p.logicalVolume = lvd;
  g.nextSequence = sequence;
  OdFlushList(u, g.descriptors, true);
  std::fill(buffer.begin(), buffer.end(), 0);
  OdBuildFileSet(buffer.data(), kOdFileSetBlock, old, s, lvd->Data(), now);
  WriteBlock(u, kOdFileSetBlock, kOdDescriptorBytes, buffer.data());
  std::fill(buffer.begin(), buffer.end(), 0);
  OdBuildTerminating(buffer.data(), (uint32_t)d);
  WriteBlock(u, d, kOdDescriptorBytes, buffer.data());
  OdBuildSpaceEntry(buffer.data(), kOdSpaceEntryBlock, s, old, OdPartitionLength(n));
  WriteBlock(u, kOdSpaceEntryBlock, s, buffer.data());
  if (old) {
    std::fill(buffer.begin(), buffer.end(), 0);
    OdBuildIndirectEntry(buffer.data(), kOdFirstIndirectBlock, 1, 0, 0, s);
    WriteBlock(u, kOdFirstIndirectBlock, 52, buffer.data());
  }
  // The root is the first allocation of the partition.
  odmt& volume = *unit.Volume();
  // The root goes through the ordinary file creation, which needs a loaded volume, so everything
  // above must already be on the medium.
  volume.LoadVolume();
  TOdFileRecord root = OdDirectoryRecord("", 0, OdDateText(now));
  root.type = "   ";
  root.version = 1;
  std::string failure;
  TOdFileHandle* h = OdNewFile(volume, kOdDirectory, root, &failure);
  try {
    // The root's place is fixed, so an allocation that put it elsewhere would give a volume whose
    // root cannot be found.
    if (h->fileNumber != kOdRootFileNumber) throw BAD_MEDIA(" Root not at block 10 ");
    // The newer layout starts the root with a parent identifier that carries the root's own
    // number. Block 1 is marked in the block map, and the position is set to 0 so that the
    // identifier lands at the start of the first extent.
    if (!old) {
      uint8_t fid[kOdFileIdBytes];
      OdBuildParentIdentifier(fid, (uint32_t)OdHandleExtents(*h).at(0).position, kOdRootFileNumber, s);
      OdSetBlockBit(*h, 1, true);
      h->position = 0;
      OdWriteBytes(u, *h, fid, kOdFileIdBytes);
    }
    // The code is raised rather than returned, so the handler below frees the handle on this path
    // too.
    if (uint8_t rc = OdFlushVolume(u, h->entries, h->blockMaps)) throw _ERROR(" Flush ", rc);
  } catch (...) {
    OdFreeHandle(h);
    throw;
  }
  OdFreeHandle(h);
}

}  // namespace

uint8_t OdFormatVolume(odmc& unit, const TOdUnitEntry* image, uint16_t revision, int kind) {
  const int u = unit.Unit();
  if (u < 1 || u > kOdMaxUnits) return kFmsParameterError;
  if (!Idle(u)) return kFmsRetry;
  TOdUnitEntry& e = OdUnitEntry(u);
  if (image) {
    SCSIObj* device = e.device;
    e = *image;
    // An image without a device keeps the one the unit had; the format below calls through this
    // pointer.
    if (!e.device) e.device = device;
  }
  e.oldFormat = revision == kOdRevisionOld;
  const bool old = e.oldFormat;
  uint8_t rc = kFmsOk;
  try {
    OdProbeUnit(u);
    const TOdGeometry& g = OdUnitGeometry(u);
    if (g.sectorSize <= 0) {
      rc = kFmsNotInstalled;
    } else if (kind == 1) {
      // Preset to a failure, so a device call that leaves the status alone does not pass as a
      // success.
      int32_t status = -1;
      e.device->FormatUnit(status);
      if (status) rc = kFmsMediaNotUsable;
    } else {
      // The bound is inclusive: the sector of the first anchor is zeroed too, so an earlier volume
      // is not found through it.
      for (int32_t sector = 0; sector <= kOdFirstAnchor; ++sector) OdWriteZeroSector(u, sector);
    }
    if (!rc) {
      const int32_t v = OdRecognitionSector(g.sectorSize), k = OdStructureSectors(g.sectorSize);
      // Reached only when the step before succeeded. Whatever code the guard stores is replaced
      // below by the one for unusable media.
      FmsGuard(rc, [&] {
        std::vector<uint8_t> structure(kOdRecognitionBytes, 0);
        for (int i = 0; i < 3; ++i) {
          OdBuildRecognition(structure.data(), kRecognition[i]);
          OdWriteSectors(u, v + i * k, kOdRecognitionBytes, structure.data());
        }
      });
      if (rc) rc = kFmsMediaNotUsable;
    }
  } catch (...) {
    // The unit is set up again and keeps the chosen layout even when the error is passed on.
    unit.SetUp();
    OdUnitEntry(u).oldFormat = old;
    throw;
  }
  unit.SetUp();
  // The layout chosen stays for the create volume that follows.
  OdUnitEntry(u).oldFormat = old;
  return rc;
}

uint8_t OdCreateVolume(odmc& unit, const TOdNewVolume& volume, char* name12, std::string* failure) {
  const int u = unit.Unit();
  if (u < 1 || u > kOdMaxUnits) return kFmsParameterError;
  const uint8_t state = OdUnitStatus(u).state;
  if (state == kOdStateMounted || state == kOdStateFilesOpen) return kFmsAlreadyOpen;
  if (!Idle(u)) return kFmsNotPermitted;
  // Kept in a local and put back after the probe and after each SetUp, since the layout was chosen
  // by the format and decides what is built here.
  const bool old = OdUnitEntry(u).oldFormat;
  OdProbeUnit(u);
  OdUnitEntry(u).oldFormat = old;
  // A file entry needs a block of at least 512 bytes.
  if (OdUnitGeometry(u).sectorSize < 512) {
    unit.SetUp();
    OdUnitEntry(u).oldFormat = old;
    if (failure) *failure = "Sectors below 512 bytes";
    return kFmsMediaNotUsable;
  }
  // Makes Idle refuse another format or create on this unit while the steps run.
  OdUnitStatus(u).state = kOdStateBusy;
  uint8_t rc = kFmsOk;
  bool ok = false;
  try {
    ok = FmsGuard(rc, [&] { CreateSteps(unit, volume); });
    if (!ok && failure) *failure = "Create volume failed";
  } catch (const std::exception& error) {
    // A platform failure (the image or the device) ends it as a bad medium too.
    if (failure) *failure = error.what();
  }
  // Done on success as well: the volume loaded to create the root does not stay mounted.
  if (unit.Volume()) unit.Volume()->Reset();
  unit.SetUp();
  OdUnitEntry(u).oldFormat = old;
  // Filled on failure too, with 12 characters and no terminating zero.
  if (name12) memcpy(name12, OdPadded(volume.name, 12).data(), 12);
  if (!ok) {
    // Set after SetUp, which could otherwise replace the state.
    OdUnitStatus(u).state = kOdStateBadMedium;
    return kFmsMediaNotUsable;
  }
  return kFmsOk;
}
