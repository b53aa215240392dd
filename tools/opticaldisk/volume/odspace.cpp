// Reading and checking a partition's space list.
#include "odspace.h"

#include <set>

#include "odexcept.h"
#include "odfileset.h"
#include "odvolfmt.h"

// Checks block ranges against a partition's length and turns its record of free space into
// extents. OdReadSpaceList follows the chain of space blocks and keeps them in the slot's list;
// OdFreeExtents later walks that list without repeating the range checks, so the read has to
// succeed first. A slot with a bitmap and no list goes through OdBitmapExtents instead. The length
// comes from the slot's partition descriptor, and a slot without one is refused.
int32_t OdSlotLength(int unit, int slot) {
  TOdCached* pd = OdUnitPartitions(unit).slots[slot].descriptor;
  if (!pd) throw BAD_MEDIA(" No partition ");
  return (int32_t)OdGet32(pd->Data() + 192);
}

void OdCheckExtent(int unit, int16_t partition, uint32_t position, uint32_t bytes) {
  if (partition < 0 || partition > 3) throw BAD_MEDIA(" Partition reference ");
  uint32_t s = (uint32_t)OdUnitGeometry(unit).sectorSize;
  // A part block counts as a whole one: 2049 bytes in 2048-byte sectors give (2049 + 2047) / 2048
  // = 2. The sum is done in 64 bits because a length near 4 GB would wrap in 32.
  uint64_t blocks = ((uint64_t)bytes + s - 1) / s, length = (uint32_t)OdSlotLength(unit, partition);
  if (position >= length || blocks > length - position) throw BAD_MEDIA(" Extent outside the partition ");
}

int OdSpaceListOffset(const TOdCached* block) {
  return OdGet16(const_cast<TOdCached*>(block)->Data()) == TI__UNALLOC_SPACE_ENTRY ? 40 : 24;
}

int OdSpaceListRoom(const TOdCached* block) {
  uint8_t* d = const_cast<TOdCached*>(block)->Data();
  int offset = OdSpaceListOffset(block);
  uint32_t bytes = OdGet32(d + (offset == 40 ? 36 : 20));
  // The smaller of the bytes left in the block and the bytes it claims, so a damaged count cannot
  // lead past the end: a 2048-byte space entry claiming 5000 bytes has room for 2008 / 8 = 251.
  int room = (int)((uint32_t)(block->length - offset) < bytes ? (uint32_t)(block->length - offset) : bytes) / 8;
  return room < 0 ? 0 : room;
}

void OdReadSpaceList(int unit, int slot, uint32_t firstBlock) {
  TOdPartitionSlot& ps = OdUnitPartitions(unit).slots[slot];
  if (ps.space) OdList::Destroy(ps.space);
  ps.space = OdList::Create(true);
  const uint32_t length = (uint32_t)OdSlotLength(unit, slot);
  const int32_t s = OdUnitGeometry(unit).sectorSize;
  std::set<uint32_t> seen;
  uint32_t block = firstBlock, end = 0;
  uint16_t wanted = TI__UNALLOC_SPACE_ENTRY;
  for (;;) {
    if (block >= length || !seen.insert(block).second) throw BAD_MEDIA(" Space list outside or looping ");
    TOdCached* entry = OdReadDescriptorAtBlock(unit, (int32_t)block, (int16_t)slot);
    entry->length = s;  // a whole block, rewritten whole
    // The list takes the entry before its tag is tested, so a refusal below does not leave it
    // without an owner.
    ps.space->Append(entry);
    if (OdGet16(entry->Data()) != wanted) throw BAD_MEDIA(" Space list tag ");
    wanted = TI_ALLOC_EXT_DESC;
    std::vector<TOdExtent> list =
        OdReadExtents(entry->Data() + OdSpaceListOffset(entry), OdSpaceListRoom(entry) * 8, 0);
    bool next = false;
    for (const TOdExtent& e : list) {
      if (e.type == kOdNextExtent) {
        block = e.position;
        next = true;
        break;
      }
      uint32_t blocks = e.length / (uint32_t)s;
      // The end is carried across continuation blocks, so extents must ascend without overlap
      // through the whole chain: after 10 blocks at 100 the next may start at 110, not at 109.
      if (e.position < end || e.position >= length || blocks > length - e.position)
        throw BAD_MEDIA(" Free extent outside the partition ");
      end = e.position + blocks;
    }
    if (!next) return;
  }
}

void OdCheckBitmap(const uint8_t* d, uint64_t room, uint32_t partitionLength) {
  if (room < 24 || OdGet16(d) != TI_SPACE_BITMAP_DESC) throw BAD_MEDIA(" Space bitmap tag ");
  uint32_t bits = OdGet32(d + 16), bytes = OdGet32(d + 20);
  if (bytes > room - 24 || bits > (uint64_t)bytes * 8 || bits > partitionLength)
    throw BAD_MEDIA(" Space bitmap longer than its extent ");
}

std::vector<TOdFreeExtent> OdBitmapExtents(const uint8_t* d, uint64_t room, uint32_t partitionLength) {
  OdCheckBitmap(d, room, partitionLength);
  std::vector<TOdFreeExtent> out;
  const uint32_t bits = OdGet32(d + 16);
  const uint8_t* map = d + 24;
  for (uint32_t b = 0; b < bits; ++b) {
    if (!(map[b >> 3] & (1u << (b & 7)))) continue;  // a set bit is a free block
    // A free block that touches the last run lengthens it: a map byte of 0x1D (bits 0, 2, 3 and 4)
    // gives one block at 0 and three at 2.
    if (!out.empty() && out.back().position + out.back().blocks == b)
      ++out.back().blocks;
    else
      out.push_back({b, 1});
  }
  return out;
}

std::vector<TOdFreeExtent> OdFreeExtents(int unit, int slot) {
  std::vector<TOdFreeExtent> out;
  TOdPartitionSlot& ps = OdUnitPartitions(unit).slots[slot];
  OdList* list = ps.space;
  const int32_t s = OdUnitGeometry(unit).sectorSize;
  // A list takes precedence even when it is empty; the bitmap is used only when there is no list
  // at all.
  if (!list && ps.bitmap)
    return OdBitmapExtents(ps.bitmap->Data(), (uint32_t)ps.bitmap->length, (uint32_t)OdSlotLength(unit, slot));
  if (!list || !list->First()) return out;
  do {
    void* data = nullptr;
    list->Current(data);
    TOdCached* block = (TOdCached*)data;
    for (const TOdExtent& e : OdReadExtents(block->Data() + OdSpaceListOffset(block), OdSpaceListRoom(block) * 8, 0)) {
      if (e.type == kOdNextExtent) break;
      out.push_back({e.position, e.length / (uint32_t)s});
    }
  } while (list->Next());
  return out;
}
