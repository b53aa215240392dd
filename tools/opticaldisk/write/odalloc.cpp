// First-fit allocation, release with merge, accounting and the reserve.
#include "odalloc.h"

#include <string.h>

#include <algorithm>

#include "odexcept.h"
#include "odfilewalk.h"
#include "odvolfmt.h"

// Free space is handled as a vector of extents in position order, each at most a given number of
// blocks long. Allocation and release both read the slot's present free space, change the vector,
// and put the result back either as short extents in the slot's space blocks or as bits in its
// bitmap. Both then report the block count to the integrity descriptor and the used count of the
// status record. Releasing a file first collects what it holds from its entry, then takes the same
// release path. The joining helpers rely on the position order, so a change to the vector has to
// keep it.
static void JoinAfter(std::vector<TOdFreeExtent>& free, size_t i, uint32_t max) {
  while (i + 1 < free.size()) {
    TOdFreeExtent& here = free[i];
    TOdFreeExtent& next = free[i + 1];
    if (here.position + here.blocks != next.position) return;
    if (here.blocks + next.blocks <= max) {
      here.blocks += next.blocks;
      free.erase(free.begin() + (ptrdiff_t)i + 1);
      continue;
    }
    uint32_t moved = max - here.blocks;
    here.blocks = max;
    next.position += moved;
    next.blocks -= moved;
    return;
  }
}

// One pass looks for the first extent that is long enough and remembers the largest, the earliest
// one among equals. With {10,3} and {20,8}, a wish for 5 returns {20,5} and leaves {25,3}.
TOdFreeExtent OdTakeExtent(std::vector<TOdFreeExtent>& free, uint32_t wanted, uint32_t max) {
  if (free.empty()) throw MEDIA_FULL(" Media full ");
  if (wanted == 0) wanted = 1;
  size_t largest = 0;
  for (size_t i = 0; i < free.size(); ++i) {
    if (free[i].blocks > free[largest].blocks) largest = i;
    if (free[i].blocks < wanted) continue;
    // An extent of exactly max blocks may be one piece of a longer run, so its neighbour can touch
    // it. Once its front is cut off it has room again: with max 100, taking 10 from
    // {0,100},{100,40} gives {10,90},{100,40}, which JoinAfter turns into {10,100},{110,30}.
    bool wasMax = free[i].blocks == max;
    TOdFreeExtent taken = {free[i].position, wanted};
    free[i].position += wanted;
    free[i].blocks -= wanted;
    if (free[i].blocks == 0) {
      free.erase(free.begin() + (ptrdiff_t)i);
    } else if (wasMax) {
      JoinAfter(free, i, max);
    }
    return taken;
  }
  // Nothing was long enough, so the caller gets fewer blocks than it wanted and has to check the
  // length.
  TOdFreeExtent taken = free[largest];
  free.erase(free.begin() + (ptrdiff_t)largest);
  return taken;
}

static void AppendJoined(std::vector<TOdFreeExtent>& out, TOdFreeExtent e, uint32_t max) {
  if (e.blocks == 0) return;
  if (!out.empty()) {
    TOdFreeExtent& last = out.back();
    if (last.position + last.blocks == e.position) {
      if (last.blocks + e.blocks <= max) {
        last.blocks += e.blocks;
        return;
      }
      // The two touch but exceed max together: the earlier one is filled up and the rest becomes
      // an extent of its own. If the earlier one is full already, moved is 0 and e is added
      // unchanged.
      uint32_t moved = max - last.blocks;
      last.blocks = max;
      e.position += moved;
      e.blocks -= moved;
    }
  }
  out.push_back(e);
}

void OdMergeReleased(std::vector<TOdFreeExtent>& free, std::vector<TOdFreeExtent> released, uint32_t max) {
  std::sort(released.begin(), released.end(),
            [](const TOdFreeExtent& a, const TOdFreeExtent& b) { return a.position < b.position; });
  std::vector<TOdFreeExtent> joined;
  // The released extents are joined among themselves first, which leaves two sorted lists for the
  // merge below.
  for (const TOdFreeExtent& e : released) AppendJoined(joined, e, max);
  std::vector<TOdFreeExtent> merged;
  size_t i = 0, j = 0;
  while (i < free.size() || j < joined.size()) {
    // The lower position goes first, so AppendJoined sees neighbours one after the other. Free
    // {10,5},{20,5} with {15,5} released becomes the single extent {10,15}.
    bool takeFree = j >= joined.size() || (i < free.size() && free[i].position <= joined[j].position);
    AppendJoined(merged, takeFree ? free[i++] : joined[j++], max);
  }
  free.swap(merged);
}

static TOdPartitionSlot& Slot(int unit, int slot) {
  if (slot < 0 || slot > 3) throw PARAMETER_ERROR(" Partition slot ");
  return OdUnitPartitions(unit).slots[slot];
}

static OdList* SpaceList(int unit, int slot) { return Slot(unit, slot).space; }

// Blocks of a space bitmap set free or cleared; the bitmap is written with
// the volume.
static void SetBitmap(TOdCached* bitmap, const TOdFreeExtent& e, bool isFree) {
  // The bits start 24 bytes into the descriptor, lowest bit first, and a set bit means free. Block
  // 13 is bit 5 of byte 1.
  uint8_t* map = bitmap->Data() + 24;
  for (uint32_t b = e.position; b < e.position + e.blocks; ++b) {
    if (isFree)
      map[b >> 3] |= (uint8_t)(1u << (b & 7));
    else
      map[b >> 3] &= (uint8_t)~(1u << (b & 7));
  }
  if (bitmap->state == kOdOnDisk) bitmap->state = kOdChanged;
}

// Space handed back that is free already, or that no free list may hold,
// would be handed out twice later.
static void CheckReleased(const std::vector<TOdFreeExtent>& free, const std::vector<TOdFreeExtent>& released,
                          uint32_t first, uint32_t limit) {
  // The check works on a copy, so a refusal leaves the caller's free list as it was.
  std::vector<TOdFreeExtent> all = free;
  for (const TOdFreeExtent& e : released) {
    // The position is compared with limit first, so the subtraction cannot wrap, and no sum of
    // position and blocks can overflow.
    if (e.position < first || e.position >= limit || e.blocks > limit - e.position)
      throw BAD_MEDIA(" Released space outside the free area ");
    all.push_back(e);
  }
  std::sort(all.begin(), all.end(),
            [](const TOdFreeExtent& a, const TOdFreeExtent& b) { return a.position < b.position; });
  // After sorting, an overlap shows between neighbours, whether with free space or between two
  // released extents. {10,5} followed by {14,2} is refused, while {15,2} only touches and passes.
  for (size_t i = 1; i < all.size(); ++i)
    if ((uint64_t)all[i - 1].position + all[i - 1].blocks > all[i].position)
      throw BAD_MEDIA(" Released space is free already ");
}

static std::vector<TOdCached*> Blocks(OdList* list) {
  std::vector<TOdCached*> blocks;
  if (list && list->First()) do {
      void* data = nullptr;
      list->Current(data);
      blocks.push_back((TOdCached*)data);
    } while (list->Next());
  return blocks;
}

void OdStoreFreeExtents(int unit, int slot, std::vector<TOdFreeExtent> free) {
  OdList* list = SpaceList(unit, slot);
  const int32_t s = OdUnitGeometry(unit).sectorSize;
  const uint32_t type = OdUnitEntry(unit).oldFormat ? kOdRecorded : kOdNotRecorded;
  std::vector<TOdCached*> blocks = Blocks(list);
  if (blocks.empty()) return;
  // Every block but the last gives its last place to the continuation.
  auto capacity = [&]() {
    size_t room = 0;
    // Two blocks with 10 and 12 places hold 21 extents, because the first gives one place to the
    // link.
    for (size_t b = 0; b < blocks.size(); ++b) room += (size_t)OdSpaceListRoom(blocks[b]) - (b + 1 < blocks.size());
    return room;
  };
  while (free.size() > capacity()) {
    TOdFreeExtent place;
    try {
      // The continuation block comes out of the very list being stored, so the list changes while
      // the capacity grows and both are compared again on each turn.
      place = OdTakeExtent(free, 1, (uint32_t)OdMaxExtentBlocks(s));
    } catch (const MEDIA_FULL&) {
      break;  // the list keeps what fits
    }
    // The block now holds part of the list and counts as used, apart from what the caller
    // accounts.
    OdAccount(unit, -(int32_t)place.blocks);
    TOdCached* added = OdNewCached(s, (int32_t)place.position, (int16_t)slot, kOdBuilt);
    OdBuildAllocationExtent(added->Data(), place.position, (uint32_t)blocks.back()->address, s);
    list->Append(added);
    blocks.push_back(added);
  }
  size_t next = 0;
  for (size_t b = 0; b < blocks.size(); ++b) {
    TOdCached* block = blocks[b];
    int offset = OdSpaceListOffset(block), room = OdSpaceListRoom(block);
    uint8_t* list8 = block->Data() + offset;
    // Places beyond the new, perhaps shorter, list must read as empty, so the old descriptors are
    // wiped first.
    memset(list8, 0, (size_t)room * 8);
    bool more = b + 1 < blocks.size();
    int usable = room - (more ? 1 : 0);
    int at = 0;
    for (; at < usable && next < free.size(); ++at, ++next)
      OdPutShortExtent(list8 + 8 * at, {type, free[next].blocks * (uint32_t)s, free[next].position});
    // The link is written only while extents remain. Later blocks that are not needed are still
    // cleared by the loop.
    if (more && next < free.size())
      OdPutShortExtent(list8 + 8 * at, {kOdNextExtent, (uint32_t)s, (uint32_t)blocks[b + 1]->address});
    // Only a block that matches the disk becomes changed; one in another state, such as newly
    // built, keeps it.
    if (block->state == kOdOnDisk) block->state = kOdChanged;
  }
}

void OdAccount(int unit, int32_t blocks) {
  TOdCached* lvid = OdUnitPartitions(unit).integrity;
  if (lvid) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    OdAccountIntegrity(lvid->Data(), 0, blocks, now);
    if (lvid->state == kOdOnDisk) lvid->state = kOdChanged;
  }
  // The signs are opposite: taking 5 blocks passes -5 and raises the used count by 5, even without
  // an integrity descriptor.
  OdUnitStatus(unit).usedSectors -= blocks;
}

uint32_t OdAllocate(int unit, int slot, uint32_t wantedBytes, TOdExtent& result) {
  result = TOdExtent();
  TOdPartitionSlot& ps = Slot(unit, slot);
  const int32_t s = OdUnitGeometry(unit).sectorSize;
  if ((!ps.space && !ps.bitmap) || wantedBytes == 0 || s <= 0) return 0;
  std::vector<TOdFreeExtent> free = OdFreeExtents(unit, slot);
  const uint32_t max = (uint32_t)OdMaxExtentBlocks(s);
  // Rounded up in 64 bits, so a request near the 32-bit limit cannot wrap: 5000 bytes in 2048-byte
  // sectors become 3 blocks. The cap keeps the result within one extent.
  uint32_t wanted = (uint32_t)std::min<uint64_t>(((uint64_t)wantedBytes + (uint32_t)s - 1) / (uint32_t)s, max);
  // An empty free vector makes this throw MEDIA_FULL rather than return 0, and nothing has been
  // changed by then.
  TOdFreeExtent taken = OdTakeExtent(free, wanted, max);
  if (ps.space)
    OdStoreFreeExtents(unit, slot, free);
  else
    SetBitmap(ps.bitmap, taken, false);
  OdAccount(unit, -(int32_t)taken.blocks);
  result.length = taken.blocks * (uint32_t)s;
  result.position = taken.position;
  return result.length;
}

void OdReleaseExtents(int unit, int slot, const std::vector<TOdFreeExtent>& extents) {
  TOdPartitionSlot& ps = Slot(unit, slot);
  if (!ps.space && !ps.bitmap) return;
  const int32_t s = OdUnitGeometry(unit).sectorSize;
  std::vector<TOdFreeExtent> free = OdFreeExtents(unit, slot);
  std::vector<TOdFreeExtent> released;
  int64_t blocks = 0;
  for (const TOdFreeExtent& e : extents) {
    if (!e.blocks) continue;
    released.push_back(e);
    blocks += e.blocks;
  }
  // A free list's partition keeps its fixed structures in its first blocks;
  // a bitmap marks wherever another system put its own as used.
  if (ps.space)
    CheckReleased(free, released, (uint32_t)kOdRootBlock, (uint32_t)OdSlotLength(unit, slot));
  else
    CheckReleased(free, released, 0, OdGet32(ps.bitmap->Data() + 16));
  if (!ps.space) {
    // Bits need no merging, since adjacent set bits already form one run.
    for (const TOdFreeExtent& e : released) SetBitmap(ps.bitmap, e, true);
    OdAccount(unit, (int32_t)blocks);
    return;
  }
  OdMergeReleased(free, released, (uint32_t)OdMaxExtentBlocks(s));
  OdAccount(unit, (int32_t)blocks);
  OdStoreFreeExtents(unit, slot, free);
}

std::vector<TOdFreeExtent> OdCollectFileExtents(int unit, uint32_t fileNumber) {
  const uint32_t s = (uint32_t)OdUnitGeometry(unit).sectorSize;
  TOdFileEntryRead fe = OdReadFileEntry(unit, fileNumber);
  auto blocksOf = [s](uint32_t bytes) { return (uint32_t)(((uint64_t)bytes + s - 1) / s); };
  std::vector<TOdFreeExtent> out;
  // The old layout allocates each entry with its indirect entry after it.
  const uint32_t entryBlocks = OdUnitEntry(unit).oldFormat ? 2 : 1;
  OdCheckExtent(unit, fe.partition, fe.block, entryBlocks * s);
  out.push_back({fe.block, entryBlocks});
  OdWalkAllocation(unit, fe, [&](const TOdExtent& e) {
    // A continuation block counts as at least one block even if its length is 0. Extents of other
    // types hold no space to release and are passed over.
    if (e.type == kOdNextExtent)
      out.push_back({e.position, std::max<uint32_t>(1, blocksOf(e.length))});
    else if (e.type == kOdRecorded || e.type == kOdNotRecorded)
      out.push_back({e.position, blocksOf(e.length)});
    return true;
  });
  // The block map extents sit in this format's extended attribute.
  if (OdGet16(fe.bytes.data()) == TI_FILE_ENTRY && fe.eaLength >= 252) {
    for (int i = 0; i < kOdBlockMapExtents; ++i) {
      const uint8_t* map = fe.bytes.data() + kOdBlockMapOffset + 8 * i;
      uint32_t length = OdGet32(map), block = OdGet32(map + 4);
      // An unused map slot is skipped, not taken as the end, so later slots are still read.
      if (!length) continue;
      OdCheckExtent(unit, fe.partition, block, length);
      out.push_back({block, blocksOf(length)});
    }
  }
  return out;
}

void OdReleaseFile(int unit, int slot, uint32_t fileNumber) {
  // The top four bits of a file number name its slot: 0x10000105 belongs to slot 1.
  if ((int)(fileNumber >> 28) != slot) throw PARAMETER_ERROR(" File not in the partition ");
  OdReleaseExtents(unit, slot, OdCollectFileExtents(unit, fileNumber));
}

bool OdReserveOk(int unit, int64_t bytes) {
  const TOdUnitStatus& status = OdUnitStatus(unit);
  if (status.state != kOdStateMounted && status.state != kOdStateFilesOpen) return true;
  int32_t s = status.sectorSize > 0 ? status.sectorSize : OdUnitGeometry(unit).sectorSize;
  if (s <= 0) return true;
  int64_t sectors = (bytes + s - 1) / s;
  // The comparison is strict: with 1000 sectors and 900 used, 49 more are accepted and 50 are
  // refused.
  return sectors + 50 < (int64_t)status.totalSectors - status.usedSectors;
}
