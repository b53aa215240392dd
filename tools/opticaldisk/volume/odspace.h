// The free space of a partition as the reading half knows it: the space
// list (the unallocated space entry at block 8 and its continuation
// blocks) read and checked at mount, and its free extents.
#pragma once

#include <stdint.h>

#include <vector>

#include "odunittab.h"

struct TOdFreeExtent {
  uint32_t position;  // logical block
  uint32_t blocks;
  bool operator==(const TOdFreeExtent& o) const { return position == o.position && blocks == o.blocks; }
};

// Reads the space list of a slot from its first block (8 on volumes of
// this format) into the slot's list. A list
// that is not a space entry and continuation blocks, that points outside
// the partition, is out of order, or loops is refused (BAD_MEDIA).
void OdReadSpaceList(int unit, int slot, uint32_t firstBlock = 8);
// The free extents of a slot's list, in list order.
std::vector<TOdFreeExtent> OdFreeExtents(int unit, int slot);
// The partition length of a slot, from its partition descriptor.
int32_t OdSlotLength(int unit, int slot);
// Where a block's descriptors begin, and how many fit.
int OdSpaceListOffset(const TOdCached* block);
int OdSpaceListRoom(const TOdCached* block);
